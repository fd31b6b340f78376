/*
 * Turns invoices into CSV rows at one of three levels. The levels are: one row per invoice item,
 * with overdue fees added as an item; one row per visit; or, for any other level, one summary row
 * per invoice. All three levels begin with the same five invoice columns. TInvoiceExport caches
 * client names, so one exporter serves a whole export, and InvoiceExportText feeds its header and
 * rows to a CSV writer. Amounts are whole cents, and VAT rates are hundredths of a percent. At
 * every level the VAT is gross minus the rounded net, so the columns add up.
 */
#include "invoicing/InvoiceExportData.h"

#include "app/CsvUnit.h"
#include "app/ResourceStrings.h"
#include "app/UtilsUnit.h"
#include "invoicing/InvoiceUnit.h"
#include "storage/DatabaseUnit.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace {

QLocale numberLocale()
{
    QLocale locale;
    // Spreadsheets read "1234,50"; a group separator would make the amount a text.
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return locale;
}

QString euros(long double value)
{
    // Example: -0.001 formats as "-0.00" with the locale's decimal mark, and it becomes "0.00".
    QString text = numberLocale().toString(double(value), 'f', 2);
    // A tiny negative remainder is no negative amount.
    if (text.startsWith(QLatin1Char('-')) &&
        !std::any_of(text.begin(), text.end(), [](QChar c) { return c.isDigit() && c != u'0'; }))
        text.remove(0, 1);
    return text;
}

QString vatPercent(int hundredths)
{
    // The shortest form, with no trailing zeros: 2400 gives "24" and 1050 gives "10.5", with the
    // locale's decimal mark.
    return numberLocale().toString(double(hundredths) / 100.0, 'g', QLocale::FloatingPointShortest);
}

long double netOf(long double gross, int vat)
{
    // Example: a gross of 12400 at a vat of 2400 (24 %) gives 12400 / 1.24 = 10000.
    return gross / (1.0L + static_cast<long double>(vat) / 10000.0L);
}

// Net, VAT and gross in euros of an amount in whole cents with VAT included. The net amount is rounded to the cent
// (halves to even) and the VAT is what it leaves of the gross, so that the two columns add up to the third.
QStringList amounts(long double cents, int vat)
{
    // Example: 12345 cents at 2400 gives 12345 / 1.24 = 9955.64…, so the net is 9956 and the VAT
    // is 2389. The output is 99.56, 23.89 and 123.45.
    const long double net = std::nearbyintl(netOf(cents, vat));
    return {euros(net / 100.0L), euros((cents - net) / 100.0L), euros(cents / 100.0L)};
}

struct VisitLine
{
    TDateTime date = NullDate;
    QString description;
    int payment = 0;
    int vat = 0;
};

// The invoice's visits in its order, read in one statement.
QList<VisitLine> visitLines(TRuvoDatabase& database, const TInvoice& invoice)
{
    QList<VisitLine> lines;
    if (invoice.VisitIDs().isEmpty())
        return lines;
    QStringList ids;
    for (const QString& id : invoice.VisitIDs())
        ids.append(QString::number(id.toInt()));
    const TResultRows rows =
        database.QueryRows(QLatin1String("select ID, Date, Description, Payment, PaymentVAT from Visit where ID in (") +
                           ids.join(QLatin1Char(',')) + QLatin1Char(')'));
    // The query returns rows in no set order, so this map restores the invoice's visit order.
    QHash<int, int> rowOfVisit;
    for (int row = 0; row < rows.RowCount(); ++row)
        rowOfVisit.insert(rows.Field(row, 0).AsInteger(), row);
    for (const QString& id : ids) {
        const auto found = rowOfVisit.constFind(id.toInt());
        if (found == rowOfVisit.constEnd())
            throw ERuvoError(QLatin1String("Failed to find an existing visit with ID ") + id);
        const int row = *found;
        lines.append({SQLToDateTime(rows.Field(row, 1).AsString()), rows.Field(row, 2).AsString(),
                      rows.Field(row, 3).AsInteger(), rows.Field(row, 4).AsInteger()});
    }
    return lines;
}

} // namespace

QStringList InvoiceExportLevelTexts()
{
    return {RS(rsexportinvoicegrouped), RS(rsexportinvoiceitems), RS(rsexportinvoicesummary)};
}

TInvoiceExport::TInvoiceExport(TRuvoDatabase& database, int level) : m_database(database), m_level(level)
{}

QStringList TInvoiceExport::Header() const
{
    QStringList header = {RS(rsexportcolumnclientname), RS(rsexportcolumninvoicenumber), RS(rsexportcolumninvoicedate),
                          RS(rsexportcolumninvoicestatus), RS(rsexportcolumnreferencenumber)};
    if (m_level == elItems)
        header << RS(rsexportcolumnvisitdate);
    if (m_level == elGroupedByVAT || m_level == elItems)
        header << RS(rsexportcolumndescription) << RS(rsexportcolumnvatpercent);
    header << RS(rsexportcolumnnet) << RS(rsexportcolumnvat) << RS(rsexportcolumngross);
    return header;
}

QString TInvoiceExport::clientName(int clientID)
{
    // Each client is queried once per exporter, and later invoices of the same client read the
    // cache.
    auto found = m_clientNames.constFind(clientID);
    if (found == m_clientNames.constEnd()) {
        const TResultRows rows = m_database.QueryRows(
            QLatin1String("select LastName, FirstNames from Client where ID = ") + QString::number(clientID));
        found =
            m_clientNames.insert(clientID, AppendWithComma(rows.Field(0, 0).AsString(), rows.Field(0, 1).AsString()));
    }
    return *found;
}

QList<QStringList> TInvoiceExport::Rows(int invoiceID)
{
    const TInvoice invoice(m_database, invoiceID);
    const QStringList common = {clientName(invoice.ClientID()), QString::number(invoice.InvoiceNumber()),
                                DateToText(invoice.CreateDate()), InvoiceStatusText(invoice.Status()),
                                invoice.ReferenceNumber()};
    QList<QStringList> rows;
    switch (m_level) {
    case elGroupedByVAT: {
        QList<TInvoiceItem> items = invoice.Items();
        if (invoice.OverdueFees() > 0)
            items.prepend({1, RS(rsoverduefees), invoice.OverdueFees(), invoice.OverdueFees(), 0, 0});
        for (const TInvoiceItem& item : items) {
            // The item's gross in cents: for example, a count of 3 at 1500 gives 4500.
            const long double gross = static_cast<long double>(item.Count) * item.OriginalPayment;
            rows.append(common + QStringList{item.Description, vatPercent(item.VATPercent)} +
                        amounts(gross, item.VATPercent));
        }
        break;
    }
    case elItems:
        for (const VisitLine& visit : visitLines(m_database, invoice))
            rows.append(common + QStringList{DateTimeToText(visit.date), visit.description, vatPercent(visit.vat)} +
                        amounts(visit.payment, visit.vat));
        break;
    default: {
        // Sums in ten-thousandths of a cent, rounded after every visit, halves to even.
        qint64 net = 0;
        qint64 gross = 0;
        for (const VisitLine& visit : visitLines(m_database, invoice)) {
            const long double payment = static_cast<long double>(visit.payment) * 10000.0L;
            net = std::llrint(std::nearbyintl(static_cast<long double>(net) + netOf(payment, visit.vat)));
            gross = std::llrint(std::nearbyintl(static_cast<long double>(gross) + payment));
        }
        // The totals in cents; the VAT is what the net leaves of the gross.
        const long double netCents = std::nearbyintl(static_cast<long double>(net) / 10000.0L);
        const long double grossCents = std::nearbyintl(static_cast<long double>(gross) / 10000.0L);
        rows.append(common + QStringList{euros(netCents / 100.0L), euros((grossCents - netCents) / 100.0L),
                                         euros(grossCents / 100.0L)});
        break;
    }
    }
    return rows;
}

QString InvoiceExportText(TRuvoDatabase& database, const TInvoiceRows& invoices, int level, bool titleLine,
                          const std::function<void(int)>& progress)
{
    // One exporter for every invoice, so its client-name cache spans the whole export.
    TInvoiceExport exporter(database, level);
    TCsvWriter writer;
    if (titleLine)
        writer.AddRow(exporter.Header());
    for (int i = 0; i < invoices.Count(); ++i) {
        // The progress callback gets the zero-based index of each invoice before that invoice is
        // read.
        if (progress)
            progress(i);
        for (const QStringList& row : exporter.Rows(invoices.ID(i)))
            writer.AddRow(row);
    }
    return writer.Text();
}
