#pragma once

#include "app/UtilsUnit.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

enum TDatabaseState
{
    dbsCurrent = 0,
    dbsMissing = 1,
    dbsInvalid = 2,
    dbsUpgraded = 3
};

inline constexpr int SchemaVersion = 24;

// A failure reported by the engine; ResultText() is "CODE_NAME - engine message".
class EDatabaseError : public ERuvoError
{
public:
    EDatabaseError(QString message, QString resultText);
    const QString& ResultText() const { return m_resultText; }

private:
    QString m_resultText;
};

// The engine found the file damaged; the message tells the user so, ResultText() has the engine's words.
class EDatabaseDamaged : public EDatabaseError
{
public:
    explicit EDatabaseDamaged(const QString& resultText);
};

class QLockFile;

// Holds the lock file beside a database file ("<file>.lock") for as long as the program uses the file, so that a
// second program does not write over its changes. Null when another running program holds it; a lock left by a
// program that is no longer running is taken over. Where no lock file can be made at all, the object holds none.
std::unique_ptr<QLockFile> LockDatabaseFile(const QString& fileName);

class TRuvoSqlite3Dataset;
struct TDatasetResult;
class TValueStream;

// One column of the current row. Reading a column of no row gives the empty value.
class TField
{
public:
    bool IsNull() const;
    QString AsString() const;
    qint64 AsLargeInt() const;
    int AsInteger() const { return int(AsLargeInt()); }
    double AsFloat() const;
    bool AsBoolean() const { return AsLargeInt() != 0; }

private:
    friend class TFields;
    friend class TResultRows;
    TField(const TDatasetResult* result, qsizetype cell) : m_result(result), m_cell(cell) {}
    const TDatasetResult* m_result;
    qsizetype m_cell; // -1: no row
};

// The columns of the current row, by their 0-based position in the select list; always the row
// the connection is on at the moment of reading. Valid until CloseDataset.
class TFields
{
public:
    int Count() const;
    TField operator[](int column) const;

private:
    friend class TRuvoDatabase;
    explicit TFields(const TRuvoSqlite3Dataset* dataset) : m_dataset(dataset) {}
    const TRuvoSqlite3Dataset* m_dataset;
};

// The rows of a result taken off the connection: they stay readable whatever runs on it later, and
// copies share them.
class TResultRows
{
public:
    int RowCount() const;
    int ColumnCount() const;
    // A row or column outside the result reads as the empty value.
    TField Field(int row, int column) const;

private:
    friend class TRuvoDatabase;
    std::shared_ptr<const TDatasetResult> m_result;
};

// The program's one way to its database file: runs SQL text and keeps the rows of the last
// result in memory, so that any row is reached at once.
class TRuvoDatabase final
{
    Q_DISABLE_COPY_MOVE(TRuvoDatabase)
public:
    TRuvoDatabase();
    ~TRuvoDatabase();

    QString FileName;

    void ExecSQL(const QString& sql);
    bool Query(const QString& sql);
    bool QueryList(const QString& sql, QStringList& list);
    // Runs a select and hands its rows over; the connection is left with no open result.
    TResultRows QueryRows(const QString& sql);
    bool Next();
    bool Seek(int index);
    TFields Fields() const;
    // Column of the given row of the open result: Seek and read in one step, for readers that walk a result.
    TField FieldAt(int row, int column);
    qint64 LastInsertID() const;
    int ReturnCode() const;
    int RowIndex() const { return m_rowIndex; }
    int RecordCount() const;
    QString EngineVersion();

    TDatabaseState CheckVersion();
    void CreateDatabase();
    void CreateIndexes(bool ifNotExists);
    // Indexes beyond the layout's own that the lists need; made when missing, so any version opens the file.
    void CreateExtraIndexes();
    void Maintain();

    TDateTime CreationDate() const;
    TDateTime LastBackupDate() const;
    void SetLastBackupDate(TDateTime date);

    std::unique_ptr<TRuvoDatabase> Clone() const;
    // Reads or writes one large value in pieces, on a connection of its own (TValueStream).
    std::unique_ptr<TValueStream> OpenValueStream() const;
    void CloseDataset();

    // Waiting for another program's lock: how long the engine waits before the user is asked whether to wait
    // again, and the pause between its looks at the lock. Tests shorten them; the program keeps 10 s and 50 ms.
    static void SetBusyTimings(int engineTimeoutMs, int retryPauseMs);
    // Told true when a statement starts waiting for another program's lock, false when the wait ends. Called from
    // inside the engine: it may paint, but must not run events that use the database.
    static void SetBusyObserver(std::function<void(bool waiting)> observer);
    // Called after every statement the engine has run to its end; tests stop a process there.
    static void SetStatementObserver(std::function<void(const QString& sql)> observer);

private:
    TRuvoSqlite3Dataset& dataset();
    const TRuvoSqlite3Dataset& openDataset() const;
    void openWithBusyRetry(const QString& sql);
    TDateTime statusDate(const char* name) const;

    std::unique_ptr<TRuvoSqlite3Dataset> m_dataset;
    int m_rowIndex = 0;
};

// Statements that make one change together: every one of them is stored, or none. A scope opened inside another
// takes part in the outer one's transaction (a savepoint of its own), so a record's save can run alone or as part
// of a larger change. Left without Commit, by an exception or a return, the scope takes its statements back.
class TTransaction final
{
    Q_DISABLE_COPY_MOVE(TTransaction)
public:
    explicit TTransaction(TRuvoDatabase& database);
    ~TTransaction();
    void Commit();

private:
    TRuvoDatabase& m_database;
    bool m_open = true;
};

struct sqlite3;
struct sqlite3_blob;

// One large text or blob value read or written in pieces through the engine's incremental I/O, so that it is
// never held whole in memory. The stream has a connection of its own with the engine's small default page cache;
// the open result of the connection it came from stays as it is. A value is written inside Begin .. Commit: the
// insert reserves it with zeroblob(length), OpenValue and Write fill it. Destroyed before Commit, the stream rolls
// back, so a failure midway leaves nothing behind.
class TValueStream final
{
    Q_DISABLE_COPY_MOVE(TValueStream)
public:
    ~TValueStream();

    // The longest row the engine stores, in bytes (its value length limit).
    qint64 LengthLimit() const;
    // "UTF-8", "UTF-16le" or "UTF-16be": how the database file holds text.
    QString TextEncoding();

    void Begin();
    void ExecSQL(const QString& sql);
    qint64 LastInsertID() const;
    void Commit();

    // Opens table.column of the row; false when there is no such row. A NULL opens as an empty value.
    bool OpenValue(const char* table, const char* column, qint64 rowID, bool write);
    qint64 Size() const { return m_size; }
    void Read(qint64 offset, char* data, int length);
    void Write(qint64 offset, const char* data, int length);

private:
    friend class TRuvoDatabase;
    explicit TValueStream(const QString& fileName);
    void closeValue();
    [[noreturn]] void fail(int code, const QString& operation);

    sqlite3* m_db = nullptr;
    sqlite3_blob* m_blob = nullptr;
    qint64 m_size = 0;
};
