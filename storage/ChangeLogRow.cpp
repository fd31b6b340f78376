/*
 * Holds one log row per editing period in step with the record: m_id is the row's ID, zero until
 * one is inserted, and m_xml the document it holds. StoreWith compares the new document with m_xml
 * and then deletes, updates or inserts; both fields change only after the commit. StartPeriod
 * clears them so the next change inserts a fresh row.
 */
#include "storage/ChangeLogRow.h"

#include "app/UtilsUnit.h"
#include "storage/DatabaseUnit.h"

bool TChangeLogRow::StoreWith(const std::function<void()>& statements, const std::function<QString()>& xml)
{
    TTransaction transaction(m_database);
    if (statements)
        statements();
    const QString document = xml();
    // An unchanged document still commits the record's own statements; only the log is left alone.
    if (document == m_xml) {
        transaction.Commit();
        return false;
    }
    const QString table = QLatin1String(m_table);
    qint64 id = m_id;
    if (document.isEmpty()) {
        m_database.ExecSQL(QLatin1String("delete from ") + table + QLatin1String(" where ID=") + QString::number(id));
        id = 0;
    } else if (id != 0) {
        m_database.Query(QLatin1String("update ") + table + QLatin1String(" set Data='") + SQLQuote(document) +
                         QLatin1String("', Date=CURRENT_TIMESTAMP where ID=") + QString::number(id));
    } else {
        // m_recordID is read here, after statements() ran, so a new record's ID given by those
        // statements is the one stored.
        m_database.Query(QLatin1String("insert into ") + table + QLatin1String(" (") + QLatin1String(m_recordColumn) +
                         QLatin1String(", Data) values ('") + QString::number(m_recordID) + QLatin1String("', '") +
                         SQLQuote(document) + QLatin1String("')"));
        id = m_database.LastInsertID();
    }
    transaction.Commit();
    // Taken over only once stored: a transaction taken back leaves the row as it was.
    m_id = id;
    m_xml = document;
    return true;
}

bool TChangeLogRow::Store(const QString& xml)
{
    // An unchanged document returns before any transaction is opened.
    if (xml == m_xml)
        return false;
    return StoreWith({}, [&xml] { return xml; });
}

void TChangeLogRow::StartPeriod()
{
    m_id = 0;
    m_xml.clear();
}
