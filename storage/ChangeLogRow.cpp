#include "storage/ChangeLogRow.h"

#include "app/UtilsUnit.h"
#include "storage/DatabaseUnit.h"

TChangeLogRow::Written TChangeLogRow::Write(TRuvoDatabase& database, int recordID, const QString& xml) const
{
    Written row{m_id, xml};
    if (xml == m_xml)
        return row;
    const QString table = QLatin1String(m_table);
    if (xml.isEmpty()) {
        database.ExecSQL(QLatin1String("delete from ") + table + QLatin1String(" where ID=") + QString::number(m_id));
        row.id = 0;
    } else if (m_id != 0) {
        database.Query(QLatin1String("update ") + table + QLatin1String(" set Data='") + SQLQuote(xml) +
                       QLatin1String("', Date=CURRENT_TIMESTAMP where ID=") + QString::number(m_id));
    } else {
        database.Query(QLatin1String("insert into ") + table + QLatin1String(" (") + QLatin1String(m_recordColumn) +
                       QLatin1String(", Data) values ('") + QString::number(recordID) + QLatin1String("', '") +
                       SQLQuote(xml) + QLatin1String("')"));
        row.id = database.LastInsertID();
    }
    return row;
}

bool TChangeLogRow::Take(const Written& written)
{
    if (written.id == m_id && written.xml == m_xml)
        return false;
    m_id = written.id;
    m_xml = written.xml;
    return true;
}

bool TChangeLogRow::Store(TRuvoDatabase& database, int recordID, const QString& xml)
{
    if (xml == m_xml)
        return false;
    TTransaction transaction(database);
    const Written written = Write(database, recordID, xml);
    transaction.Commit();
    return Take(written);
}

void TChangeLogRow::StartPeriod()
{
    m_id = 0;
    m_xml.clear();
}
