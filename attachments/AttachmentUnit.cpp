#include "attachments/AttachmentUnit.h"

#include "app/ResourceStrings.h"
#include "storage/DatabaseUnit.h"

#include <QFileInfo>

bool TAttachments::Select(int clientID, int visitID)
{
    QString sql =
        QStringLiteral("select ID, CreateDate, ChangeDate, FileName, Description, Size from Attachment where ");
    if (clientID != 0)
        sql += QLatin1String("ClientID = ") + QString::number(clientID) + QLatin1String(" and ");
    sql += visitID != 0 ? QLatin1String("VisitID = ") + QString::number(visitID) : QStringLiteral("VisitID is null");
    sql += QLatin1String(" order by CreateDate");
    return m_database.QueryList(sql, m_ids);
}

int TAttachments::ID(int i) const
{
    return m_ids.at(i).toInt();
}

TDateTime TAttachments::CreateDate(int i) const
{
    return SQLToDateTime(m_database.FieldAt(i, 1).AsString());
}

TDateTime TAttachments::ChangeDate(int i) const
{
    return SQLToDateTime(m_database.FieldAt(i, 2).AsString());
}

QString TAttachments::FileName(int i) const
{
    return m_database.FieldAt(i, 3).AsString();
}

QString TAttachments::Description(int i) const
{
    return m_database.FieldAt(i, 4).AsString();
}

qint64 TAttachments::Size(int i) const
{
    return m_database.FieldAt(i, 5).AsLargeInt();
}

void TAttachments::AddAttachment(int clientID, int visitID, const QString& path, const QString& description,
                                 const QString& fileName)
{
    // Every attachment has its client, a visit's attachment too.
    if (clientID == 0)
        throw ERuvoError(QStringLiteral("Cannot create a new attachment for unspecified client"));
    QString sql;
    if (visitID != 0)
        sql = QLatin1String("insert into Attachment (ClientID, VisitID, FileName, Description, Size, Data) values (") +
              QString::number(clientID) + QLatin1String(", ") + QString::number(visitID);
    else
        sql = QLatin1String("insert into Attachment (ClientID, FileName, Description, Size, Data) values (") +
              QString::number(clientID);
    const QString data = FileToBase64(path); // raises when the file cannot be read
    sql += QLatin1String(", '") + SQLQuote(fileName) + QLatin1String("', '") + SQLQuote(description) +
           QLatin1String("', ") + QString::number(QFileInfo(path).size()) + QLatin1String(", '") + data +
           QLatin1String("')");
    m_database.Query(sql);
}

void TAttachments::SetDescription(int id, const QString& description)
{
    m_database.Query(QLatin1String("update Attachment set Description = '") + SQLQuote(description) +
                     QLatin1String("' where ID = ") + QString::number(id));
}

bool TAttachments::DeleteAttachment(int id)
{
    m_database.Query(QLatin1String("delete from Attachment where ID=") + QString::number(id));
    return true;
}

void TAttachments::SaveToFile(int id, const QString& path) const
{
    const std::unique_ptr<TRuvoDatabase> clone = m_database.Clone();
    if (!clone->Query(QLatin1String("select Data from Attachment where ID=") + QString::number(id)))
        throw ERuvoError(QStringLiteral("Failed to find an existing attachment with ID %1").arg(id));
    Base64ToFile(clone->Fields()[0].AsString(), path);
}

QString SizeText(qint64 bytes)
{
    if (bytes <= 1023)
        return QString::number(bytes) + QLatin1Char(' ') + RS(rssizebytes);
    if (bytes <= 1048575)
        return QString::number(bytes / 1024) + QLatin1Char(' ') + RS(rssizekilobytes);
    return QString::number(bytes / 1048576) + QLatin1Char(' ') + RS(rssizemegabytes);
}
