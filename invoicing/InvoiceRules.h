#pragma once

#include "app/UtilsUnit.h"

#include <QString>

#include <memory>

class TClient;
class TInvoice;
class TInvoices;
class TRuvoDatabase;
class TRuvoSettings;

// Days to pay a new invoice when the setting is missing.
inline constexpr int DefaultPaymentDays = 14;

// The Finnish domestic payment reference of an invoice number: "10", the number and a 7-3-1 check digit, in
// groups of five digits from the right ("101 23456").
QString MakeReferenceNumber(int invoiceNumber);

// The due date of an invoice made today: today (midnight) plus the PaymentDays setting.
TDateTime NewInvoiceDueDate(TRuvoSettings& settings);

// A new invoice number typed by the user. A positive integer becomes the invoice's number and rebuilds its
// reference number, unless another invoice has it ("Laskun numero %1 on jo käytössä."); any other non-empty text
// shows "Virheellinen laskun numero." and changes nothing; an empty text does nothing. Answers whether the number
// was changed.
bool ChangeInvoiceNumber(TInvoice& invoice, const QString& text);

// Overdue fees in cents for an open total (cents, VAT included) due on dueDate, once the due date has passed:
// simple interest at the yearly rate (hundredths of a percent) over a 360-day year for the days past due, in whole
// cents rounded half up, plus one notification fee (cents). 0 on or before the due date.
int OverdueFees(int openTotal, TDateTime dueDate, TDateTime today, int interestOnArrears, int notificationFee);
// The same for an invoice today, with the InterestOnArrears and NotificationFee settings.
int CalculateOverdueFees(const TInvoice& invoice, TRuvoSettings& settings);
// The text the overdue-fee field shows: the euros with two decimals in the user's locale.
QString OverdueFeesText(int cents);
// The cents of the overdue-fee field's text, with either decimal separator; false for a text that is no amount and
// for a negative one.
bool OverdueFeesFromText(const QString& text, int& cents);

// Asks before a status change that changes the invoice's visits, naming what becomes of them: becoming paid marks
// them paid, leaving paid gives them back their payments, annulling frees them for a new invoice, and leaving
// annulled takes them back (some perhaps billed again meanwhile). True for any other change, and when the user
// agrees.
bool ConfirmInvoiceStatusChange(const TInvoice& invoice, int status);

// The question to ask before a change of the charge, VAT or paid amount of a visit on an invoice, naming the
// invoice and its status; empty when the visit is on no invoice (deleted and annulled ones aside).
QString InvoicedVisitQuestion(TRuvoDatabase& database, int visitID);

// A printed or e-mailed invoice that was unsent becomes sent and is saved. Answers whether it changed.
bool MarkInvoiceSent(TInvoice& invoice);
// A payment found for the invoice: paid on paidDate (unset: today when saved), saved, its visits paid with it.
void MarkInvoicePaid(TInvoice& invoice, TDateTime paidDate);

// Makes an invoice of the uninvoiced visits of a client, billing its guardian when it has one: the visits of
// the billed client and of everyone it is the guardian of, oldest first, with a due date and reference number,
// saved. Without such visits it shows "Ei laskutettavia käyntejä" and returns no invoice.
std::unique_ptr<TInvoice> MakeInvoiceForClient(TInvoices& invoices, TRuvoSettings& settings, const TClient& client);
