#include "clients/ClientExportData.h"

#include "app/CsvUnit.h"
#include "app/ResourceStrings.h"
#include "clients/ClientUnit.h"

#include <algorithm>

QStringList ClientExportFieldTexts()
{
    return {RS(rsexportcolumnclientname), RS(rsexportcolumnclientemail), RS(rsexportcolumnclientphone),
            RS(rsexportcolumnclientaddress)};
}

QString ClientExportText(TRuvoDatabase& database, const TClientRows& clients, const QList<int>& fields, bool titleLine,
                         const std::function<void(int)>& progress)
{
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
    for (int i = 0; i < clients.Count(); ++i) {
        if (progress)
            progress(i);
        QStringList values;
        {
            const TClient client(database, clients.ID(i));
            for (const int field : chosen) {
                switch (field) {
                case efClientName:
                    values.append(AppendWithComma(client.LastName(), client.FirstNames()));
                    break;
                case efEmail:
                    values.append(client.Email());
                    break;
                case efPhone:
                    values.append(client.Phone());
                    break;
                default:
                    values.append(client.Address());
                    break;
                }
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
