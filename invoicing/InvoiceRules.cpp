#include "invoicing/InvoiceRules.h"

#include "app/ResourceStrings.h"
#include "clients/ClientUnit.h"
#include "invoicing/InvoiceUnit.h"
#include "storage/SettingsUnit.h"
#include "visits/VisitUnit.h"

#include <QLocale>

#include <cmath>

QString MakeReferenceNumber(int invoiceNumber)
{
    // Only a positive number is ever given; a negative one is taken without its sign rather than as "10-5".
    const QString base = QLatin1String("10") + QString::number(std::abs(qint64(invoiceNumber)));
    static constexpr int weights[] = {7, 3, 1};
    int sum = 0;
    for (qsizetype i = base.size() - 1, w = 0; i >= 0; --i, ++w)
        sum += base.at(i).digitValue() * weights[w % 3];
    QString reference = base + QString::number((1000 - sum) % 10);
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
    if (!ok || value <= 0) {
        ShowMessage(RS(rsinvalidinvoicenumber));
        return false;
    }
    invoice.SetInvoiceNumber(value);
    invoice.SetReferenceNumber(MakeReferenceNumber(value));
    return true;
}

double OverdueFees(int openTotal, TDateTime dueDate, TDateTime today, int interestOnArrears, int notificationFee)
{
    const double days = std::trunc(today - dueDate);
    const double base = double(openTotal) / 100.0;
    double fees = double(interestOnArrears) * base / 10000.0 * days / 360.0;
    if (fees < 0)
        fees = 0;
    if (days > 0)
        fees += double(notificationFee) / 100.0;
    return fees;
}

double CalculateOverdueFees(const TInvoice& invoice, TRuvoSettings& settings)
{
    const int rate = settings.GetValue(QStringLiteral("InterestOnArrears"), 0);
    const int fee = settings.GetValue(QStringLiteral("NotificationFee"), 0);
    return OverdueFees(invoice.TotalPayment(apGross), invoice.DueDate(), Today(), rate, fee);
}

QString OverdueFeesText(double euros)
{
    QLocale locale;
    // The field's text is read back as a number: no group separators.
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return locale.toString(euros, 'f', 2);
}

int OverdueFeesFromText(const QString& text)
{
    return DecimalTextToHundredths(text);
}

bool MarkInvoiceSent(TInvoice& invoice)
{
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
    if (!visits.Select(0, true, billed.ID(), false, true, true)) {
        ShowMessage(RS(rsnoinvoicablevisits));
        return nullptr;
    }
    const TDateTime dueDate = NewInvoiceDueDate(settings);
    std::unique_ptr<TInvoice> invoice = invoices.CreateInvoice(&billed, &visits);
    invoice->SetDueDate(dueDate);
    invoice->SetReferenceNumber(MakeReferenceNumber(invoice->InvoiceNumber()));
    // Stored at once, so that the row never stays without its name, due date and reference.
    invoice->Save();
    return invoice;
}
