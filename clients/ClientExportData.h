#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class TClientRows;
class TRuvoDatabase;

// The columns a client list export offers, in the order of its check list and of the file.
enum TClientExportField : int
{
    efClientName = 0,
    efEmail = 1,
    efPhone = 2,
    efAddress = 3,
    efCount
};

QStringList ClientExportFieldTexts();

// The CSV text of the clients of a search result, in its order, with the chosen fields in field order. A client
// whose chosen fields are all empty gets no line. progress(i) is called before client i.
QString ClientExportText(TRuvoDatabase& database, const TClientRows& clients, const QList<int>& fields, bool titleLine,
                         const std::function<void(int)>& progress = {});
