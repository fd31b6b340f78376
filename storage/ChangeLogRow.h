#pragma once

#include <QString>

class TRuvoDatabase;

// The change-log row of one editing period of a record: inserted by the first save that changes something, updated
// in place by the later ones, and removed when the record is back as it was loaded. The statements run inside the
// caller's transaction; what they wrote is taken over once that transaction is stored.
class TChangeLogRow final
{
public:
    // The log table ("VisitChangeLog") and its column of the record's id ("VisitID").
    TChangeLogRow(const char* table, const char* recordColumn) : m_table(table), m_recordColumn(recordColumn) {}

    struct Written
    {
        qint64 id = 0;
        QString xml;
    };
    // Brings the row in line with the document (empty: nothing differs). The row's date is the engine's clock
    // (UTC), as every log row has had it.
    Written Write(TRuvoDatabase& database, int recordID, const QString& xml) const;
    // Takes over what Write wrote; true when the log changed.
    bool Take(const Written& written);
    // Outside a save: Write and Take in a transaction of their own; true when the log changed.
    bool Store(TRuvoDatabase& database, int recordID, const QString& xml);
    // What the row holds now.
    const QString& Xml() const { return m_xml; }
    // A new editing period: its first change gets a row of its own.
    void StartPeriod();

private:
    const char* m_table;
    const char* m_recordColumn;
    qint64 m_id = 0;
    QString m_xml;
};
