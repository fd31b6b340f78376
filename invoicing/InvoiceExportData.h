#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class TInvoiceRows;
class TRuvoDatabase;

// How much of each invoice an export writes, in the order of its choice list.
enum TInvoiceExportLevel : int
{
    elGroupedByVAT = 0, // a row per invoice line, the overdue fees first
    elItems = 1,        // a row per visit
    elSummary = 2       // a row per invoice
};

QStringList InvoiceExportLevelTexts();

// The CSV rows of invoices at one level of detail. Amounts are euros with two decimals in the user's locale.
class TInvoiceExport final
{
public:
    TInvoiceExport(TRuvoDatabase& database, int level);

    QStringList Header() const;
    // The rows of one invoice.
    QList<QStringList> Rows(int invoiceID);

private:
    QString clientName(int clientID);

    TRuvoDatabase& m_database;
    int m_level;
    QHash<int, QString> m_clientNames;
};

// The CSV text of the invoices of a search result, in its order; progress(i) is called before invoice i.
QString InvoiceExportText(TRuvoDatabase& database, const TInvoiceRows& invoices, int level, bool titleLine,
                          const std::function<void(int)>& progress = {});
