#pragma once

#include <QString>

#include <functional>

class TRuvoDatabase;

// The change-log row of one editing period of a record: inserted by the first save that changes something, updated
// in place by the later ones, and removed when the record is back as it was loaded. Its statements run in one
// transaction with the record's own.
class TChangeLogRow final
{
public:
    // The log table ("VisitChangeLog"), its column of the record's id ("VisitID"), and the record's id, read
    // whenever the row is written (a new record has it only once its row is inserted).
    TChangeLogRow(TRuvoDatabase& database, const char* table, const char* recordColumn, const int& recordID)
        : m_database(database), m_table(table), m_recordColumn(recordColumn), m_recordID(recordID)
    {}

    // Runs the record's statements, then brings the row in line with the document xml() gives (empty: nothing
    // differs), all in one transaction. True when the log changed. The row's date is the engine's clock (UTC), as
    // every log row has had it.
    bool StoreWith(const std::function<void()>& statements, const std::function<QString()>& xml);
    // The same without statements of the record's own; nothing runs when the row already holds the document.
    bool Store(const QString& xml);
    // A new editing period: its first change gets a row of its own.
    void StartPeriod();

private:
    TRuvoDatabase& m_database;
    const char* m_table;
    const char* m_recordColumn;
    const int& m_recordID;
    qint64 m_id = 0;
    QString m_xml;
};
