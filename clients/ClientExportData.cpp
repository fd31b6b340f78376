/*
 * Turns a client search result into CSV text for export. The chosen field numbers are cleaned
 * first. Client rows are then fetched 500 ids at a time with one query per chunk, and each client
 * in the result's order is looked up by ID in that chunk. Each line holds the chosen fields in
 * field order, and a line whose cleaned values are all empty is skipped.
 */
#include "clients/ClientExportData.h"

#include "app/CsvUnit.h"
#include "app/ResourceStrings.h"
#include "clients/ClientUnit.h"
#include "storage/DatabaseUnit.h"

#include <QHash>

#include <algorithm>

QStringList ClientExportFieldTexts()
{
    return {RS(rsexportcolumnclientname), RS(rsexportcolumnclientemail), RS(rsexportcolumnclientphone),
            RS(rsexportcolumnclientaddress)};
}

QString ClientExportText(TRuvoDatabase& database, const TClientRows& clients, const QList<int>& fields, bool titleLine,
                         const std::function<void(int)>& progress)
{
    // The fields are sorted, de-duplicated and range-checked, so the column order is field order
    // whatever the caller passed. For example, {3, 1, 1, 7} becomes {1, 3}.
    QList<int> chosen = fields;
    std::sort(chosen.begin(), chosen.end());
    chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
    chosen.removeIf([](int field) { return field < 0 || field >= efCount; });

    TCsvWriter writer;
    if (titleLine) {
        const QStringList texts = ClientExportFieldTexts();
        QStringList header;
        for (const int field : chosen)
            header.append(texts.at(field));
        writer.AddRow(header);
    }
    // The chosen columns of a few hundred clients at a time, instead of every column of one client at a time.
    constexpr int chunk = 500;
    QHash<int, int> rowOfClient;
    TResultRows found;
    for (int i = 0; i < clients.Count(); ++i) {
        // A new query starts at each multiple of 500. For 1,200 clients, queries at 0, 500 and
        // 1,000 fetch 500, 500 and 200 ids.
        if (i % chunk == 0) {
            QStringList ids;
            for (int k = i; k < std::min(i + chunk, clients.Count()); ++k)
                ids.append(QString::number(clients.ID(k)));
            found = database.QueryRows(
                QLatin1String("select ID, LastName, FirstNames, Email, Phone, Address from Client where ID in (") +
                ids.join(QLatin1Char(',')) + QLatin1Char(')'));
            rowOfClient.clear();
            // The "in" query returns rows in no promised order, so a map from ID to row number
            // lets the output follow the search result's order.
            for (int row = 0; row < found.RowCount(); ++row)
                rowOfClient.insert(found.Field(row, 0).AsInteger(), row);
        }
        if (progress)
            progress(i);
        const auto at = rowOfClient.constFind(clients.ID(i));
        // A client listed in the result but missing from its chunk ends the export with an error
        // instead of writing a short line.
        if (at == rowOfClient.constEnd())
            throw ERuvoError(QLatin1String("Failed to find an existing client with ID ") +
                             QString::number(clients.ID(i)));
        const int row = *at;
        QStringList values;
        for (const int field : chosen) {
            switch (field) {
            case efClientName:
                values.append(AppendWithComma(found.Field(row, 1).AsString(), found.Field(row, 2).AsString()));
                break;
            case efEmail:
                values.append(found.Field(row, 3).AsString());
                break;
            case efPhone:
                values.append(found.Field(row, 4).AsString());
                break;
            // chosen holds only 0 to 3 after the filtering above, so the default case is
            // efAddress.
            default:
                values.append(found.Field(row, 5).AsString());
                break;
            }
        }
        // Nothing to write of this client: the line would hold only separators.
        if (std::all_of(values.begin(), values.end(),
                        [](const QString& value) { return TCsvWriter::CleanValue(value).isEmpty(); }))
            continue;
        writer.AddRow(values);
    }
    return writer.Text();
}
