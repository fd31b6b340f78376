/*
 * Holds the invoicing rules that sit above the stored invoice: reference numbers, due dates,
 * number changes, overdue fees, the questions asked before status and visit changes, and making a
 * new invoice. Each function works on a TInvoice or the database through their public calls and
 * shows its own messages. MakeInvoiceForClient picks the billed client, selects the visits and
 * stores the new invoice with its due date and reference inside one transaction, abandoning the
 * object if anything throws.
 */
#include "invoicing/InvoiceRules.h"

#include "app/ResourceStrings.h"
#include "clients/ClientUnit.h"
#include "invoicing/InvoiceUnit.h"
#include "storage/SettingsUnit.h"
#include "visits/VisitUnit.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>

QString MakeReferenceNumber(int invoiceNumber)
{
    // Only a positive number is ever given; a negative one is taken without its sign rather than as "10-5".
    const QString base = QLatin1String("10") + QString::number(std::abs(qint64(invoiceNumber)));
    static constexpr int weights[] = {7, 3, 1};
    int sum = 0;
    // The check digit weighs the digits from the right by 7, 3, 1, 7, 3 and so on. For number 123
    // the base is "10123", and the sum is 3·7 + 2·3 + 1·1 + 0·7 + 1·3 = 31.
    for (qsizetype i = base.size() - 1, w = 0; i >= 0; --i, ++w)
        sum += base.at(i).digitValue() * weights[w % 3];
    // The sum stays well below 1000 for any int's digits, so the operand is positive. For a sum of
    // 31 this gives 969 % 10 = 9, and the reference is "101239".
    QString reference = base + QString::number((1000 - sum) % 10);
    // Spaces are inserted from the right end leftwards, so each insertion leaves the positions
    // still to be handled unchanged. For "101239" the size is 6, so i starts at 2 and a space goes
    // in at 1, giving "1 01239"; the next i is -3 and the loop stops.
    for (qsizetype i = reference.size() - 4; i > 1; i -= 5)
        reference.insert(i - 1, QLatin1Char(' '));
    return reference;
}

TDateTime NewInvoiceDueDate(TRuvoSettings& settings)
{
    return Today() + settings.GetValue(QStringLiteral("PaymentDays"), DefaultPaymentDays);
}

bool ChangeInvoiceNumber(TInvoice& invoice, const QString& text)
{
    if (text.isEmpty())
        return false;
    bool ok = false;
    const int value = text.toInt(&ok);
    // Only a positive integer passes. Retyping the invoice's own number skips the in-use check and
    // simply rebuilds the same reference.
    if (!ok || value <= 0) {
        ShowMessage(RS(rsinvalidinvoicenumber));
        return false;
    }
    // Two invoices of one number would share a reference, and their payments could not be told apart.
    if (value != invoice.InvoiceNumber() && InvoiceNumberInUse(invoice.Database(), value, invoice.ID())) {
        ShowMessage(RSFormat(rsinvoicenumberinuse, {QString::number(value)}));
        return false;
    }
    invoice.SetInvoiceNumber(value);
    invoice.SetReferenceNumber(MakeReferenceNumber(value));
    return true;
}

int OverdueFees(int openTotal, TDateTime dueDate, TDateTime today, int interestOnArrears, int notificationFee)
{
    // The difference is in days; trunc drops the part of a day, so only whole days past the due
    // date count.
    const double dayCount = std::trunc(today - dueDate);
    if (dayCount <= 0)
        return 0;
    // Whole cents throughout: rate (hundredths of a percent a year) × open cents × days / (10000 × 360), rounded
    // half up. An unset due date gives so many days that the interest is capped rather than overflowing.
    const qint64 days = qint64(std::min(dayCount, 1e6));
    // For example, 100.00 € open (10000 cents) at 800 (8 %) for 36 days gives 800·10000·36 =
    // 288000000. Adding 1800000 and dividing by 3600000 gives 80 cents, and the notification fee
    // is added to that. The result is capped at the int maximum.
    const qint64 numerator = qint64(std::max(interestOnArrears, 0)) * std::max(openTotal, 0) * days;
    constexpr qint64 denominator = qint64(10000) * 360;
    const qint64 interest = (numerator + denominator / 2) / denominator;
    return int(std::min<qint64>(interest + std::max(notificationFee, 0), std::numeric_limits<int>::max()));
}

int CalculateOverdueFees(const TInvoice& invoice, TRuvoSettings& settings)
{
    const int rate = settings.GetValue(QStringLiteral("InterestOnArrears"), 0);
    const int fee = settings.GetValue(QStringLiteral("NotificationFee"), 0);
    return OverdueFees(invoice.TotalPayment(apGross), invoice.DueDate(), Today(), rate, fee);
}

QString OverdueFeesText(int cents)
{
    return CentsToText(cents);
}

bool OverdueFeesFromText(const QString& text, int& cents)
{
    // A negative amount is still parsed into cents before false is returned.
    return TypedAmountToHundredths(text, cents) && cents >= 0;
}

bool ConfirmInvoiceStatusChange(const TInvoice& invoice, int status)
{
    const int from = invoice.Status();
    if (status == from)
        return true;
    const QStringList numbers = {QString::number(invoice.InvoiceNumber()), QString::number(invoice.VisitCount())};
    QStringList consequences;
    // The consequences add up: a change from paid to annulled names both the unpaid and the
    // annulled effect. A change between two other open statuses collects nothing and is allowed
    // without asking.
    if (from == isPaid)
        consequences.append(RSFormat(rsconfirminvoiceunpaid, numbers));
    if (from == isAnnulled) {
        consequences.append(RSFormat(rsconfirminvoicerevived, numbers));
        // Made free by the annulment, they may have been billed again since.
        const int billed = VisitsOnOtherInvoices(invoice.Database(), invoice.ID());
        // The count of such visits is named only when there is at least one.
        if (billed > 0)
            consequences.append(RSFormat(rsconfirminvoicerevivedbilled, {QString::number(billed)}));
    }
    if (status == isPaid)
        consequences.append(RSFormat(rsconfirminvoicepaid, numbers));
    if (status == isAnnulled)
        consequences.append(RSFormat(rsconfirminvoiceannulled, numbers));
    if (consequences.isEmpty())
        return true;
    consequences.append(RS(rsconfirmcontinue));
    return AskYesNo(RS(rsinvoicestatuschangetitle), consequences.join(QLatin1Char(' ')));
}

QString InvoicedVisitQuestion(TRuvoDatabase& database, int visitID)
{
    // A visit counts as invoiced by the invoice FindVisitInvoice picks: the newest one holding it,
    // not deleted and not of status 6.
    const std::optional<TVisitInvoice> invoice = FindVisitInvoice(database, visitID);
    if (!invoice)
        return QString();
    return RSFormat(rsconfirminvoicedvisitchange,
                    {QString::number(invoice->Number), InvoiceStatusText(invoice->Status)});
}

bool MarkInvoiceSent(TInvoice& invoice)
{
    // Only an unsent invoice changes, so printing it again does not move a sent or reminded
    // invoice back to sent.
    if (invoice.Status() != isUnsent)
        return false;
    invoice.SetStatus(isSent);
    invoice.Save();
    return true;
}

void MarkInvoicePaid(TInvoice& invoice, TDateTime paidDate)
{
    invoice.SetStatus(isPaid);
    invoice.SetPaidDate(paidDate);
    invoice.Save();
}

std::unique_ptr<TInvoice> MakeInvoiceForClient(TInvoices& invoices, TRuvoSettings& settings, const TClient& client)
{
    TRuvoDatabase& database = invoices.Database();
    std::unique_ptr<TClient> guardian;
    if (client.GuardianID() != 0)
        guardian = std::make_unique<TClient>(database, client.GuardianID());
    const TClient& billed = guardian ? *guardian : client;
    TVisits visits(database);
    // With no visit found, nothing is created and no transaction is opened.
    if (!visits.Select(0, true, billed.ID(), false, true, true)) {
        ShowMessage(RS(rsnoinvoicablevisits));
        return nullptr;
    }
    // The due date is read before the transaction starts, so the settings read stays outside it.
    const TDateTime dueDate = NewInvoiceDueDate(settings);
    // The row, its visits, number, reference and due date, and its log, are stored together or not at all.
    TTransaction transaction(database);
    std::unique_ptr<TInvoice> invoice = invoices.CreateInvoice(&billed, &visits);
    try {
        invoice->SetDueDate(dueDate);
        invoice->SetReferenceNumber(MakeReferenceNumber(invoice->InvoiceNumber()));
        invoice->Save();
        transaction.Commit();
    } catch (...) {
        // Without Abandon, the invoice's destructor would try to save and log a row that the
        // failed transaction never stored. Abandon makes WriteChangeLog return at once, and the
        // exception goes on to the caller.
        invoice->Abandon();
        throw;
    }
    return invoice;
}
