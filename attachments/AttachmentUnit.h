#pragma once

#include "app/UtilsUnit.h"

#include <QStringList>

class QIODevice;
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
    // The file is streamed into the row in pieces, in one transaction: memory stays small whatever its size, and a
    // failure midway stores nothing. A file too large for one row is refused before anything is written.
    void AddAttachment(int clientID, int visitID, const QString& path, const QString& description,
                       const QString& fileName);
    // The same from an open device that gives size bytes (a file, or a picture made in memory).
    void AddAttachment(int clientID, int visitID, QIODevice& source, qint64 size, const QString& description,
                       const QString& fileName);
    // Empty when a file of this size fits in one row with this name and description; else the message that
    // refuses it.
    QString TooLargeMessage(qint64 size, const QString& fileName, const QString& description) const;
    void SetDescription(int id, const QString& description);
    bool DeleteAttachment(int id);
    // Writes the file in pieces through a connection of its own, so that the open list result is left alone; a copy
    // that fails midway is removed.
    void SaveToFile(int id, const QString& path) const;

private:
    void store(int clientID, int visitID, QIODevice& source, const QString& sourceName, qint64 size,
               const QString& description, const QString& fileName);

    TRuvoDatabase& m_database;
    QStringList m_ids;
};

// "1023 B", "1 kB", "1 MB": whole units, no decimals.
QString SizeText(qint64 bytes);
