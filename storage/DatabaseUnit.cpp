/*
 * Wraps the SQLite engine for the program's database. Each TRuvoDatabase opens one connection
 * (TRuvoSqlite3Dataset) the first time it needs it; every statement's rows are copied at once into
 * a packed TDatasetResult, which TField, TFields and TResultRows read without going back to the
 * engine. When another program holds the lock, a busy handler tells an observer; once the engine
 * timeout passes, a yes/no prompt lets the user wait again or give the step up. Engine failures
 * become EDatabaseError, or EDatabaseDamaged for a corrupt file. TTransaction wraps work in a
 * named savepoint, and TValueStream uses a connection of its own to read and write large values in
 * pieces. Observers and timings are process-wide statics, while the wait state belongs to each
 * thread.
 */
#include "storage/DatabaseUnit.h"

#include "app/ResourceStrings.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>

#include <sqlite3.h>

#include <bit>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Called with the text of each statement that succeeded, from both execute and open; one observer
// serves every connection in the process.
std::function<void(const QString&)> s_statementObserver;
// Told true when a lock wait starts and false when it ends; s_waitShown keeps it from hearing the
// same state twice in a row.
std::function<void(bool)> s_busyObserver;
// How long busyHandler keeps retrying before the engine gives up with SQLITE_BUSY; TValueStream
// also reads it, but only when it is built.
int s_engineTimeoutMs = 10000;
// Sleep between retries inside busyHandler, shortened to whatever is left of the timeout.
int s_retryPauseMs = 50;
// The wait for another program's lock has been told to the user and not yet ended. Each thread waits on its own
// connections.
thread_local bool s_waitShown = false;
// Restarted at the start of each wait and compared against s_engineTimeoutMs.
thread_local QElapsedTimer s_waited;

// Reports only changes, so callers may end a wait that never began: a plain statement followed by
// tellWaiting(false) does nothing.
void tellWaiting(bool waiting)
{
    if (s_waitShown == waiting)
        return;
    s_waitShown = waiting;
    // The state is recorded even with no observer, so a later start and end still pair up.
    if (!s_busyObserver)
        return;
    try {
        s_busyObserver(waiting);
    } catch (...) {
        // Telling the user is no reason to fail the statement.
    }
}

// The engine's wait for another program's lock: told to the user at once, given up after the engine timeout.
// Runs inside the engine, so nothing may leave it.
int busyHandler(void*, int count)
{
    // count is the engine's number of earlier calls for this lock, so zero marks a new wait; a
    // retry the user asks for after the prompt begins again at zero and restarts the timer.
    if (count == 0) {
        s_waited.start();
        tellWaiting(true);
    }
    // Returning 0 makes the engine give up with SQLITE_BUSY; returning 1 makes it try the lock
    // again.
    if (s_waited.elapsed() >= s_engineTimeoutMs)
        return 0;
    // With a 10000 ms timeout and a 50 ms pause, after 9980 ms it sleeps min(50, 20) = 20 ms;
    // max(1, …) keeps the pause at 1 ms or more.
    sqlite3_sleep(std::max(1, std::min(s_retryPauseMs, int(s_engineTimeoutMs - s_waited.elapsed()))));
    return 1;
}

// The mask drops the extended part of a code, so an extended busy code still counts as busy.
bool isBusy(int code)
{
    return (code & 0xff) == SQLITE_BUSY;
}

// Another program kept the file locked past the wait: the user may wait again, or give the step up.
bool retryAfterBusy()
{
    // The wait notice ends before the prompt appears; a yes answer makes the caller run the
    // statement again.
    tellWaiting(false);
    return AskYesNo(RS(rsdatabasebusytitle), RS(rsdatabasebusyprompt));
}

// Gives the primary code's name for result texts; extended codes map through the mask, and any
// code not listed gives SQLITE_UNKNOWN.
const char* codeName(int code)
{
    switch (code & 0xff) {
    case SQLITE_OK:
        return "SQLITE_OK";
    case SQLITE_ERROR:
        return "SQLITE_ERROR";
    case SQLITE_INTERNAL:
        return "SQLITE_INTERNAL";
    case SQLITE_PERM:
        return "SQLITE_PERM";
    case SQLITE_ABORT:
        return "SQLITE_ABORT";
    case SQLITE_BUSY:
        return "SQLITE_BUSY";
    case SQLITE_LOCKED:
        return "SQLITE_LOCKED";
    case SQLITE_NOMEM:
        return "SQLITE_NOMEM";
    case SQLITE_READONLY:
        return "SQLITE_READONLY";
    case SQLITE_INTERRUPT:
        return "SQLITE_INTERRUPT";
    case SQLITE_IOERR:
        return "SQLITE_IOERR";
    case SQLITE_CORRUPT:
        return "SQLITE_CORRUPT";
    case SQLITE_NOTFOUND:
        return "SQLITE_NOTFOUND";
    case SQLITE_FULL:
        return "SQLITE_FULL";
    case SQLITE_CANTOPEN:
        return "SQLITE_CANTOPEN";
    case SQLITE_PROTOCOL:
        return "SQLITE_PROTOCOL";
    case SQLITE_EMPTY:
        return "SQLITE_EMPTY";
    case SQLITE_SCHEMA:
        return "SQLITE_SCHEMA";
    case SQLITE_TOOBIG:
        return "SQLITE_TOOBIG";
    case SQLITE_CONSTRAINT:
        return "SQLITE_CONSTRAINT";
    case SQLITE_MISMATCH:
        return "SQLITE_MISMATCH";
    case SQLITE_MISUSE:
        return "SQLITE_MISUSE";
    case SQLITE_NOLFS:
        return "SQLITE_NOLFS";
    case SQLITE_AUTH:
        return "SQLITE_AUTH";
    case SQLITE_FORMAT:
        return "SQLITE_FORMAT";
    case SQLITE_RANGE:
        return "SQLITE_RANGE";
    case SQLITE_NOTADB:
        return "SQLITE_NOTADB";
    case SQLITE_NOTICE:
        return "SQLITE_NOTICE";
    case SQLITE_WARNING:
        return "SQLITE_WARNING";
    case SQLITE_ROW:
        return "SQLITE_ROW";
    case SQLITE_DONE:
        return "SQLITE_DONE";
    default:
        return "SQLITE_UNKNOWN";
    }
}

} // namespace

// Keeps the engine's result text apart from the message meant for the user.
EDatabaseError::EDatabaseError(QString message, QString resultText)
    : ERuvoError(std::move(message)), m_resultText(std::move(resultText))
{}

// The user message comes from the rsdatabasedamaged resource with the result text filled in.
EDatabaseDamaged::EDatabaseDamaged(const QString& resultText)
    : EDatabaseError(RSFormat(rsdatabasedamaged, {resultText}), resultText)
{}

namespace {

// Like isBusy, this also matches extended corruption codes through their primary code.
bool isDamage(int code)
{
    return (code & 0xff) == SQLITE_CORRUPT;
}

// A damaged file is reported as such whatever statement found it.
[[noreturn]] void raise(int code, const QString& message, const QString& resultText)
{
    // Every engine failure in this file passes through here, so a caller catching EDatabaseDamaged
    // sees corruption whichever statement found it.
    if (isDamage(code))
        throw EDatabaseDamaged(resultText);
    throw EDatabaseError(message, resultText);
}

} // namespace

// The rows of one result, packed: one cell per column and row, texts in one byte arena.
struct TDatasetResult
{
    // Tells how a Cell's value and length are to be read.
    enum CellType : quint8
    {
        ctNull,
        ctInteger,
        ctFloat,
        ctText
    };
    struct Cell
    {
        qint64 value; // integer, float bits, or offset into the arena
        // Byte count of a text or blob in the arena; zero for the other types.
        quint32 length;
        CellType type;
    };

    // cells holds rowCount × columnCount entries, row by row: cell (r, c) is at r × columnCount +
    // c.
    int columnCount = 0;
    int rowCount = 0;
    std::vector<Cell> cells;
    // All texts and blobs of the result, back to back with no terminators; cells find them by
    // offset and length.
    std::string arena;

    // Used both to drop a result and to give a moved-from result a known empty state.
    void clear()
    {
        columnCount = 0;
        rowCount = 0;
        cells.clear();
        arena.clear();
    }
};

// One connection to the file and the result of its last statement.
class TRuvoSqlite3Dataset
{
public:
    // The file is opened only on first use, inside connect.
    explicit TRuvoSqlite3Dataset(QString fileName) : m_fileName(std::move(fileName)) {}
    ~TRuvoSqlite3Dataset()
    {
        if (m_db)
            sqlite3_close_v2(m_db);
    }
    Q_DISABLE_COPY_MOVE(TRuvoSqlite3Dataset)

    // Runs a statement that returns no rows; never raises, the outcome is in returnCode.
    int execute(const QString& sql)
    {
        // A failed open leaves the sqlite3_open_v2 code in m_returnCode, so the caller sees it as
        // it would a statement error.
        if (!connect())
            return m_returnCode;
        const QByteArray utf8 = sql.toUtf8();
        // sqlite3_exec runs every statement in the text and stops at the first error; rows from
        // any select are thrown away.
        m_returnCode = sqlite3_exec(m_db, utf8.constData(), nullptr, nullptr, nullptr);
        m_message = m_returnCode == SQLITE_OK ? QString() : QString::fromUtf8(sqlite3_errmsg(m_db));
        if (m_returnCode == SQLITE_OK && s_statementObserver)
            s_statementObserver(sql);
        return m_returnCode;
    }

    // Runs any statement and keeps its rows; raises with the result text on an engine error.
    void open(const QString& sql)
    {
        // The previous rows are dropped first, so after any failure the result is empty.
        close();
        if (!connect())
            raise(m_returnCode, resultText(), resultText());
        const QByteArray utf8 = sql.toUtf8();
        sqlite3_stmt* stmt = nullptr;
        // Only the first statement in the text is prepared; anything after it is ignored.
        int rc = sqlite3_prepare_v2(m_db, utf8.constData(), int(utf8.size()), &stmt, nullptr);
        if (rc == SQLITE_OK && stmt) {
            result.columnCount = sqlite3_column_count(stmt);
            // All rows are copied before returning, so the statement can be finalized at once. The
            // loop stops on SQLITE_DONE or on the first error, whose code then stays in rc.
            while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
                copyRow(stmt);
        } else if (rc == SQLITE_OK) {
            // prepare succeeds with a null statement for empty text, which is treated as a
            // finished statement with no rows.
            rc = SQLITE_DONE; // nothing but blanks or comments
        }
        m_returnCode = rc;
        m_message = rc == SQLITE_DONE ? QString() : QString::fromUtf8(sqlite3_errmsg(m_db));
        sqlite3_finalize(stmt);
        cursor = 0;
        // The cursor starts on the first row; eof is set only when there is none.
        eof = result.rowCount == 0;
        if (rc != SQLITE_DONE) {
            // Rows copied before an error partway through stepping are dropped.
            close();
            raise(rc, resultText(), resultText());
        }
        if (s_statementObserver)
            s_statementObserver(sql);
    }

    void close()
    {
        result.clear();
        cursor = 0;
        eof = true;
    }

    QString resultText() const
    {
        // For example "SQLITE_BUSY - database is locked"; sqlite3_errstr fills in when no message
        // was kept, as after an open that produced no handle.
        const QString message = m_message.isEmpty() ? QString::fromUtf8(sqlite3_errstr(m_returnCode)) : m_message;
        return QString::fromLatin1(codeName(m_returnCode)) + QLatin1String(" - ") + message;
    }

    int returnCode() const { return m_returnCode; }
    // Rowid of the last insert on this connection, or 0 before the file is opened.
    qint64 lastInsertId() const { return m_db ? sqlite3_last_insert_rowid(m_db) : 0; }

    // Public so that the database, its fields and its result rows can read it directly.
    TDatasetResult result;
    // Index of the current row; TFields reads the cell of this row.
    int cursor = 0;
    bool eof = true;

private:
    // Opens the file only once; a failed open leaves m_db null, so the next call tries again.
    bool connect()
    {
        if (m_db)
            return true;
        const QByteArray path = m_fileName.toUtf8();
        // A connection is only ever used by the thread that made it, so the engine need not lock each call.
        m_returnCode = sqlite3_open_v2(path.constData(), &m_db,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (m_returnCode != SQLITE_OK) {
            // With no handle the message stays empty, and resultText falls back to the code's
            // general text.
            m_message = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString();
            sqlite3_close_v2(m_db);
            m_db = nullptr;
            return false;
        }
        // Every connection waits for another program's lock, not only the one that ran the maintenance.
        sqlite3_busy_handler(m_db, busyHandler, nullptr);
        return true;
    }

    // Appends one row of cells and is called once for each SQLITE_ROW.
    void copyRow(sqlite3_stmt* stmt)
    {
        for (int c = 0; c < result.columnCount; ++c) {
            TDatasetResult::Cell cell{0, 0, TDatasetResult::ctNull};
            const int type = sqlite3_column_type(stmt, c);
            switch (type) {
            case SQLITE_INTEGER:
                cell.type = TDatasetResult::ctInteger;
                cell.value = sqlite3_column_int64(stmt, c);
                break;
            case SQLITE_FLOAT:
                cell.type = TDatasetResult::ctFloat;
                // The double's bits are stored unchanged in the 64-bit value, and TField turns
                // them back with bit_cast.
                cell.value = std::bit_cast<qint64>(sqlite3_column_double(stmt, c));
                break;
            case SQLITE_TEXT:
            // A blob is stored like a text, so reading it as a string decodes its raw bytes as
            // UTF-8.
            case SQLITE_BLOB: {
                // The pointer lasts only until the next step, so the bytes are copied into the
                // arena now.
                const char* text = type == SQLITE_TEXT ? reinterpret_cast<const char*>(sqlite3_column_text(stmt, c))
                                                       : static_cast<const char*>(sqlite3_column_blob(stmt, c));
                const int bytes = sqlite3_column_bytes(stmt, c);
                cell.type = TDatasetResult::ctText;
                // The offset is taken before appending; an empty text gets length 0 at the current
                // arena size.
                cell.value = qint64(result.arena.size());
                cell.length = quint32(bytes);
                if (bytes > 0)
                    result.arena.append(text, size_t(bytes));
                break;
            }
            // A NULL column keeps its ctNull cell.
            default:
                break;
            }
            result.cells.push_back(cell);
        }
        ++result.rowCount;
    }

    QString m_fileName;
    sqlite3* m_db = nullptr;
    int m_returnCode = SQLITE_OK;
    QString m_message;
};

// --- fields -----------------------------------------------------------------------------------------

bool TField::IsNull() const
{
    // m_cell is -1 when there is no current row or the index was out of range; such a field reads
    // as null, empty or zero.
    return m_cell < 0 || m_result->cells[size_t(m_cell)].type == TDatasetResult::ctNull;
}

QString TField::AsString() const
{
    if (m_cell < 0)
        return QString();
    const TDatasetResult::Cell& cell = m_result->cells[size_t(m_cell)];
    switch (cell.type) {
    case TDatasetResult::ctInteger:
        return QString::number(cell.value);
    case TDatasetResult::ctFloat:
        // Fifteen significant digits, so 0.1 prints as "0.1".
        return QString::number(std::bit_cast<double>(cell.value), 'g', 15);
    case TDatasetResult::ctText:
        return QString::fromUtf8(m_result->arena.data() + cell.value, qsizetype(cell.length));
    default:
        return QString();
    }
}

qint64 TField::AsLargeInt() const
{
    if (m_cell < 0)
        return 0;
    const TDatasetResult::Cell& cell = m_result->cells[size_t(m_cell)];
    switch (cell.type) {
    case TDatasetResult::ctInteger:
        return cell.value;
    case TDatasetResult::ctFloat:
        // Rounds to the nearest integer with halves going away from zero: 2.5 gives 3 and -2.5
        // gives -3.
        return std::llround(std::bit_cast<double>(cell.value));
    case TDatasetResult::ctText: {
        // Numbers stored as text (and the empty text of an unset flag) read the way the engine reads them.
        const QByteArray text = QByteArray::fromRawData(m_result->arena.data() + cell.value, cell.length).trimmed();
        bool ok = false;
        // For example, " 42 " reads 42 after trimming, "3.9" fails as an integer and falls through
        // to the double parse, and "abc" or "" read 0.
        const qint64 value = text.toLongLong(&ok);
        if (ok)
            return value;
        const double d = text.toDouble(&ok);
        // Text truncates toward zero, so "-3.9" gives -3, while a float cell of -3.9 rounds to -4.
        return ok ? qint64(std::trunc(d)) : 0;
    }
    default:
        return 0;
    }
}

double TField::AsFloat() const
{
    if (m_cell < 0)
        return 0.0;
    const TDatasetResult::Cell& cell = m_result->cells[size_t(m_cell)];
    switch (cell.type) {
    case TDatasetResult::ctInteger:
        return double(cell.value);
    case TDatasetResult::ctFloat:
        return std::bit_cast<double>(cell.value);
    case TDatasetResult::ctText: {
        bool ok = false;
        const double d =
            QByteArray::fromRawData(m_result->arena.data() + cell.value, cell.length).trimmed().toDouble(&ok);
        // Text that is not a number reads as 0.0.
        return ok ? d : 0.0;
    }
    default:
        return 0.0;
    }
}

int TFields::Count() const
{
    // The column count of the connection's current result, even when it has no rows.
    return m_dataset->result.columnCount;
}

TField TFields::operator[](int column) const
{
    const TDatasetResult& result = m_dataset->result;
    // A bad column raises, while a missing row only gives a null field.
    if (column < 0 || column >= result.columnCount)
        throw ERuvoError(QStringLiteral("Field index %1 out of bounds").arg(column));
    if (m_dataset->eof || m_dataset->cursor >= result.rowCount)
        return TField(&result, -1);
    // For example, row 2 and column 1 of a three-column result is cell 2 × 3 + 1 = 7.
    return TField(&result, qsizetype(m_dataset->cursor) * result.columnCount + column);
}

std::unique_ptr<QLockFile> LockDatabaseFile(const QString& fileName)
{
    // The lock file sits beside the database, under its name plus ".lock".
    auto lock = std::make_unique<QLockFile>(fileName + QLatin1String(".lock"));
    // Held for the whole run: only a holder that is gone makes it stale, never its age.
    lock->setStaleLockTime(0);
    // A folder where no lock can be made (read-only) has no second writer to fear from this program either.
    if (!lock->tryLock(0) && lock->error() == QLockFile::LockFailedError)
        return nullptr;
    // Null comes back only when another holder has the lock; a lock that could not be made for any
    // other reason is returned unheld. The caller keeps it for the whole run.
    return lock;
}

// --- the connection -------------------------------------------------------------------------------

TRuvoDatabase::TRuvoDatabase() = default;
TRuvoDatabase::~TRuvoDatabase() = default;

// busyHandler reads these statics on every call, so the change reaches connections already open;
// TValueStream reads the timeout only when it is built.
void TRuvoDatabase::SetBusyTimings(int engineTimeoutMs, int retryPauseMs)
{
    s_engineTimeoutMs = engineTimeoutMs;
    s_retryPauseMs = retryPauseMs;
}

void TRuvoDatabase::SetStatementObserver(std::function<void(const QString& sql)> observer)
{
    // Replaces any earlier observer; an empty function turns it off.
    s_statementObserver = std::move(observer);
}

TTransaction::TTransaction(TRuvoDatabase& database) : m_database(database)
{
    // Nested TTransactions reuse the name, and the engine's rollback to and release act on the
    // most recent savepoint with that name.
    m_database.ExecSQL(QStringLiteral("savepoint ruvo"));
}

TTransaction::~TTransaction()
{
    // Without Commit, everything since the savepoint is undone. The savepoint is then released,
    // because rollback to leaves it in place.
    if (!m_open)
        return;
    try {
        m_database.ExecSQL(QStringLiteral("rollback to ruvo"));
        m_database.ExecSQL(QStringLiteral("release ruvo"));
    } catch (const std::exception&) {
        // A failed statement may have ended the transaction itself; then there is nothing left to take back.
    }
}

void TTransaction::Commit()
{
    m_database.ExecSQL(QStringLiteral("release ruvo"));
    // If release raises, m_open stays true, so the destructor still rolls back.
    m_open = false;
}

TRuvoSqlite3Dataset& TRuvoDatabase::dataset()
{
    // The connection takes FileName as it is now; a later change of FileName does not reach it
    // until CloseDataset.
    if (!m_dataset)
        m_dataset = std::make_unique<TRuvoSqlite3Dataset>(FileName);
    return *m_dataset;
}

// For reading state only: raises if this object has never run a statement.
const TRuvoSqlite3Dataset& TRuvoDatabase::openDataset() const
{
    if (!m_dataset)
        throw ERuvoError(QStringLiteral("Invalid state"));
    return *m_dataset;
}

void TRuvoDatabase::SetBusyObserver(std::function<void(bool waiting)> observer)
{
    s_busyObserver = std::move(observer);
}

void TRuvoDatabase::ExecSQL(const QString& sql)
{
    // Repeats the statement after each busy timeout for as long as the user answers yes.
    TRuvoSqlite3Dataset& ds = dataset();
    int code = ds.execute(sql);
    while (isBusy(code) && retryAfterBusy())
        code = ds.execute(sql);
    // Ends any wait notice whatever the outcome.
    tellWaiting(false);
    // A busy code left here means the user said no; it is reported with the busy-failed message.
    if (isBusy(code))
        throw EDatabaseError(RS(rsdatabasebusyfailed), ds.resultText());
    // SQLITE_OK (0), SQLITE_ROW (100) and SQLITE_DONE (101) pass, and codes from 1 to 99 raise.
    if (code > 0 && code < 100) {
        const QString text = ds.resultText();
        // The message names the first six characters of the statement, as in "Database error 19
        // (SQLITE_CONSTRAINT - …) during insert operation".
        raise(code,
              QLatin1String("Database error ") + QString::number(code) + QLatin1String(" (") + text +
                  QLatin1String(") during ") + sql.left(6) + QLatin1String(" operation"),
              text);
    }
}

// Returns whether at least one row came back.
bool TRuvoDatabase::Query(const QString& sql)
{
    TRuvoSqlite3Dataset& ds = dataset();
    ds.close();
    // Only a start of exactly "update " or "insert ", in any case, goes to ExecSQL and returns
    // true with no rows. "delete …" or " insert …" with a leading blank goes through open instead.
    const QString start = sql.left(7).toLower();
    if (start == QLatin1String("update ") || start == QLatin1String("insert ")) {
        ExecSQL(sql);
        return true;
    }
    m_rowIndex = 0;
    openWithBusyRetry(sql);
    return !ds.eof;
}

namespace {

// Runs a select on a connection, waiting again for another program's lock as long as the user wants to.
void openWaiting(TRuvoSqlite3Dataset& ds, const QString& sql)
{
    // Loops until open succeeds, a non-busy error occurs or the user declines.
    for (;;) {
        try {
            ds.open(sql);
            tellWaiting(false);
            return;
        } catch (const EDatabaseError& e) {
            if (!isBusy(ds.returnCode())) {
                tellWaiting(false);
                // The catch is by reference, so throw; passes on an EDatabaseDamaged with its type
                // intact.
                throw;
            }
            // On a no, the busy-failed message is raised with the engine's text kept.
            if (!retryAfterBusy())
                throw EDatabaseError(RS(rsdatabasebusyfailed), e.ResultText());
        }
    }
}

} // namespace

void TRuvoDatabase::openWithBusyRetry(const QString& sql)
{
    openWaiting(dataset(), sql);
}

// Fills list with the first column of each row as text; returns false, with the list empty, when
// there are no rows.
bool TRuvoDatabase::QueryList(const QString& sql, QStringList& list)
{
    TRuvoSqlite3Dataset& ds = dataset();
    ds.close();
    list.clear();
    openWithBusyRetry(sql);
    m_rowIndex = 0;
    if (ds.eof)
        return false;
    list.reserve(ds.result.rowCount);
    // This walks the shared cursor, which is set back to 0 afterwards so that Fields() reads the
    // first row.
    for (ds.cursor = 0; ds.cursor < ds.result.rowCount; ++ds.cursor)
        list.append(TFields(&ds)[0].AsString());
    ds.cursor = 0;
    return true;
}

// Moves the rows out of the connection into a shared result, so they outlive later statements on
// this database; the connection is left with no rows.
TResultRows TRuvoDatabase::QueryRows(const QString& sql)
{
    TRuvoSqlite3Dataset& ds = dataset();
    ds.close();
    m_rowIndex = 0;
    openWithBusyRetry(sql);
    auto rows = std::make_shared<TDatasetResult>(std::move(ds.result));
    // Brings the moved-from result back to a known empty state, so Fields() reads null from here
    // on.
    ds.close();
    TResultRows result;
    result.m_result = std::move(rows);
    return result;
}

int TResultRows::RowCount() const
{
    return m_result ? m_result->rowCount : 0;
}

int TResultRows::ColumnCount() const
{
    return m_result ? m_result->columnCount : 0;
}

TField TResultRows::Field(int row, int column) const
{
    // Out of range gives a null field here, while TFields raises on a bad column.
    if (!m_result || row < 0 || row >= m_result->rowCount || column < 0 || column >= m_result->columnCount)
        return TField(m_result.get(), -1);
    return TField(m_result.get(), qsizetype(row) * m_result->columnCount + column);
}

// At the last row it sets eof and stays put, so Fields() then reads null fields.
bool TRuvoDatabase::Next()
{
    TRuvoSqlite3Dataset& ds = const_cast<TRuvoSqlite3Dataset&>(openDataset());
    // For example, with three rows and the cursor at 2, 2 + 1 >= 3 ends the walk.
    if (ds.eof || ds.cursor + 1 >= ds.result.rowCount) {
        ds.eof = true;
        return false;
    }
    ++ds.cursor;
    ++m_rowIndex;
    return true;
}

bool TRuvoDatabase::Seek(int index)
{
    if (index < 0)
        throw ERuvoError(QStringLiteral("Index out of bounds"));
    TRuvoSqlite3Dataset& ds = const_cast<TRuvoSqlite3Dataset&>(openDataset());
    if (index < ds.result.rowCount) {
        ds.cursor = index;
        ds.eof = false;
        m_rowIndex = index;
        return true;
    }
    // Past the end, eof is set and m_rowIndex becomes -1.
    ds.eof = true;
    m_rowIndex = -1;
    return false;
}

TField TRuvoDatabase::FieldAt(int row, int column)
{
    // A negative row raises, and a row past the end gives a null field through eof.
    Seek(row);
    return Fields()[column];
}

TFields TRuvoDatabase::Fields() const
{
    return TFields(&openDataset());
}

int TRuvoDatabase::RecordCount() const
{
    return openDataset().result.rowCount;
}

qint64 TRuvoDatabase::LastInsertID() const
{
    return openDataset().lastInsertId();
}

int TRuvoDatabase::ReturnCode() const
{
    return openDataset().returnCode();
}

QString TRuvoDatabase::EngineVersion()
{
    // Creates the connection object without opening the file; the version comes from the linked
    // library.
    dataset();
    return QLatin1String("SQLite3 ") + QString::fromLatin1(sqlite3_libversion());
}

std::unique_ptr<TRuvoDatabase> TRuvoDatabase::Clone() const
{
    // The copy shares only the file name and opens a connection of its own, with its own result
    // and cursor.
    auto copy = std::make_unique<TRuvoDatabase>();
    copy->FileName = FileName;
    return copy;
}

void TRuvoDatabase::CloseDataset()
{
    // Destroying the connection closes the file; the next statement opens it afresh.
    m_dataset.reset();
    m_rowIndex = 0;
}

// --- maintenance and Status rows ------------------------------------------------------------------

void TRuvoDatabase::Maintain()
{
    ExecSQL(QStringLiteral("pragma cache_size = 10000"));
    CreateExtraIndexes();
    // The row stays in the shared dataset, where Fields()[0] reads it.
    const bool found = Query(QStringLiteral("select value from Status where Name='last vacuum'"));
    const TDateTime today = Today();
    // A missing row, or a stored date earlier than today - 2, starts the check and the vacuum.
    if (!found || today - 2 > SQLToDateTime(Fields()[0].AsString())) {
        // Vacuuming a damaged file can lose what is still readable in it: check it first.
        Query(QStringLiteral("pragma quick_check"));
        const QString verdict = Fields()[0].AsString();
        if (verdict != QLatin1String("ok"))
            throw EDatabaseDamaged(QLatin1String("SQLITE_CORRUPT - ") + verdict);
        ExecSQL(QStringLiteral("vacuum"));
        // Deleting before inserting keeps one row for each name.
        ExecSQL(QStringLiteral("delete from Status where Name='last vacuum'"));
        ExecSQL(QLatin1String("insert into Status ('Name', 'Value') values ('last vacuum', '") + DateTimeToSQL(today) +
                QLatin1String("');"));
    }
}

TDateTime TRuvoDatabase::statusDate(const char* name) const
{
    // A connection of its own, so that the caller's open result stays as it is.
    TRuvoSqlite3Dataset ds(FileName);
    // openWaiting still asks the user during lock waits; NullDate comes back when the row is
    // missing.
    openWaiting(ds, QLatin1String("select value from Status where Name='") + QLatin1String(name) + QLatin1String("'"));
    if (ds.eof)
        return NullDate;
    return SQLToDateTime(TFields(&ds)[0].AsString());
}

TDateTime TRuvoDatabase::CreationDate() const
{
    return statusDate("creationdate");
}

TDateTime TRuvoDatabase::LastBackupDate() const
{
    return statusDate("lastbackupdate");
}

void TRuvoDatabase::SetLastBackupDate(TDateTime date)
{
    // Deleting before inserting keeps a single lastbackupdate row.
    ExecSQL(QStringLiteral("delete from Status where Name='lastbackupdate'"));
    ExecSQL(QLatin1String("insert into Status ('Name', 'Value') values ('lastbackupdate', '") + DateTimeToSQL(date) +
            QLatin1String("');"));
}

// --- large values in pieces -----------------------------------------------------------------------

std::unique_ptr<TValueStream> TRuvoDatabase::OpenValueStream() const
{
    // A connection of its own, so its transaction stays apart from the dataset's.
    return std::unique_ptr<TValueStream>(new TValueStream(FileName));
}

TValueStream::TValueStream(const QString& fileName)
{
    const QByteArray path = fileName.toUtf8();
    // No SQLITE_OPEN_CREATE: the database exists, a wrong path must not leave an empty file behind.
    const int rc = sqlite3_open_v2(path.constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const QString text = QString::fromLatin1(codeName(rc)) + QLatin1String(" - ") +
                             QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc));
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw EDatabaseError(text, text);
    }
    // Uses the engine's own busy timeout instead of busyHandler, so waits here are neither shown
    // nor asked about.
    sqlite3_busy_timeout(m_db, s_engineTimeoutMs);
}

TValueStream::~TValueStream()
{
    // The value handle is closed before the connection; a transaction still open is rolled back.
    closeValue();
    if (!sqlite3_get_autocommit(m_db))
        sqlite3_exec(m_db, "rollback", nullptr, nullptr, nullptr);
    sqlite3_close_v2(m_db);
}

// Always raises, through raise, so corruption turns into EDatabaseDamaged.
void TValueStream::fail(int code, const QString& operation)
{
    const QString text =
        QString::fromLatin1(codeName(code)) + QLatin1String(" - ") + QString::fromUtf8(sqlite3_errmsg(m_db));
    raise(code,
          QLatin1String("Database error ") + QString::number(code) + QLatin1String(" (") + text +
              QLatin1String(") during ") + operation + QLatin1String(" operation"),
          text);
}

qint64 TValueStream::LengthLimit() const
{
    // The largest value the engine allows, in bytes; -1 reads the limit without changing it.
    return sqlite3_limit(m_db, SQLITE_LIMIT_LENGTH, -1);
}

QString TValueStream::TextEncoding()
{
    sqlite3_stmt* stmt = nullptr;
    // Gives one row naming the database's text encoding, such as "UTF-8".
    int rc = sqlite3_prepare_v2(m_db, "pragma encoding", -1, &stmt, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(stmt);
    const QString encoding =
        rc == SQLITE_ROW ? QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))) : QString();
    sqlite3_finalize(stmt);
    if (rc != SQLITE_ROW)
        fail(rc, QStringLiteral("pragma"));
    return encoding;
}

void TValueStream::Begin()
{
    // The write lock at once: the value is reserved and filled without another writer in between.
    ExecSQL(QStringLiteral("begin immediate"));
}

void TValueStream::ExecSQL(const QString& sql)
{
    const QByteArray utf8 = sql.toUtf8();
    // A failure raises with the first six characters as the operation name, such as "commit".
    const int rc = sqlite3_exec(m_db, utf8.constData(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        fail(rc, sql.left(6));
}

qint64 TValueStream::LastInsertID() const
{
    return sqlite3_last_insert_rowid(m_db);
}

void TValueStream::Commit()
{
    // The open value handle is closed before committing.
    closeValue();
    ExecSQL(QStringLiteral("commit"));
}

// Returns false when the row does not exist. Returns true with no handle open when the value is
// null, so Read and Write then raise out of bounds. Otherwise it opens a handle sized to the
// value.
bool TValueStream::OpenValue(const char* table, const char* column, qint64 rowID, bool write)
{
    closeValue();
    // The engine's incremental I/O opens text and blobs only: ask first whether the row is there and what it holds.
    const QByteArray sql = QByteArrayLiteral("select typeof(") + column + ") from " + table +
                           " where rowid = " + QByteArray::number(rowID);
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(m_db, sql.constData(), -1, &stmt, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(stmt);
    const bool isNull =
        rc == SQLITE_ROW && qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "null") == 0;
    sqlite3_finalize(stmt);
    if (rc == SQLITE_DONE)
        return false;
    if (rc != SQLITE_ROW)
        fail(rc, QStringLiteral("select"));
    if (isNull)
        return true;
    rc = sqlite3_blob_open(m_db, "main", table, column, rowID, write ? 1 : 0, &m_blob);
    if (rc != SQLITE_OK) {
        m_blob = nullptr;
        fail(rc, QStringLiteral("open value"));
    }
    // The size is fixed when the handle opens; Write cannot go past it.
    m_size = sqlite3_blob_bytes(m_blob);
    return true;
}

void TValueStream::Read(qint64 offset, char* data, int length)
{
    // With m_size 100, offset 90 and length 10 pass, while length 11 raises.
    if (!m_blob || offset < 0 || length < 0 || offset + length > m_size)
        throw ERuvoError(QStringLiteral("Value read out of bounds"));
    const int rc = sqlite3_blob_read(m_blob, data, length, int(offset));
    if (rc != SQLITE_OK)
        fail(rc, QStringLiteral("read value"));
}

void TValueStream::Write(qint64 offset, const char* data, int length)
{
    if (!m_blob || offset < 0 || length < 0 || offset + length > m_size)
        throw ERuvoError(QStringLiteral("Value write out of bounds"));
    const int rc = sqlite3_blob_write(m_blob, data, length, int(offset));
    if (rc != SQLITE_OK)
        fail(rc, QStringLiteral("write value"));
}

void TValueStream::closeValue()
{
    // Safe to call repeatedly: it resets the handle and the size even when nothing is open.
    if (m_blob)
        sqlite3_blob_close(m_blob);
    m_blob = nullptr;
    m_size = 0;
}
