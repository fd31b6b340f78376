#pragma once

#include "app/UtilsUnit.h"

#include <QStringList>

class TRuvoDatabase;

// The files kept in the database for a client or for one of its visits.
class TAttachments final
{
    Q_DISABLE_COPY_MOVE(TAttachments)
public:
    explicit TAttachments(TRuvoDatabase& database) : m_database(database) {}

    // A visit's attachments when visitID is set (clientID 0), else the client's own.
    bool Select(int clientID, int visitID);
    int Count() const { return int(m_ids.size()); }

    // ID comes from the list kept at Select, so it stays right whatever runs on the connection since.
    int ID(int i) const;
    // The other columns are read from the open result: read them right after Select.
    TDateTime CreateDate(int i) const;
    TDateTime ChangeDate(int i) const;
    QString FileName(int i) const;
    QString Description(int i) const;
    qint64 Size(int i) const;

    // clientID is the client the file belongs to, for a visit's attachment the visit's client (visitID 0: the
    // client's own attachment).
    void AddAttachment(int clientID, int visitID, const QString& path, const QString& description,
                       const QString& fileName);
    void SetDescription(int id, const QString& description);
    bool DeleteAttachment(int id);
    // Writes the file through a connection of its own, so that the open list result is left alone.
    void SaveToFile(int id, const QString& path) const;

private:
    TRuvoDatabase& m_database;
    QStringList m_ids;
};

// "1023 B", "1 kB", "1 MB": whole units, no decimals.
QString SizeText(qint64 bytes);
