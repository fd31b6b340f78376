/*
 * Exercises TRuvoDatabase against real SQLite files in a temporary directory: running statements
 * and walking results, error messages, version checks, status dates, periodic maintenance, damaged
 * files, and waiting on another connection's lock. Each test function, and each data row, gets a
 * fresh object from init pointing at a file named after the function, and the object is destroyed
 * in cleanup. Tables come either from plain statements or from CreateDatabase. Many checks read
 * the file through sqliteShell, so what is on disk is seen apart from the object under test. Busy
 * timings and the busy observer are static, so cleanup resets the timings after every test.
 */
#include "storage/DatabaseUnit.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <thread>

class TestDatabase : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void emptyResult();
    void statementKinds_data();
    void statementKinds();
    void seek();
    void queryList();
    void readWithoutQuery();
    void failingInsertMessage();
    void textColumnsReadWhole();
    void lastInsertIdAndClone();
    void notADatabase();
    void checkVersion_data();
    void checkVersion();
    void missingFileNotCreated();
    void statusDates();
    void vacuumSchedule();
    void damagedFile();
    void extraIndexesAtStart();
    void resultRowsOutliveLaterStatements();
    void nulInText();
    void busyLockWaitedOut_data();
    void busyLockWaitedOut();
    void busyLockAsksUser_data();
    void busyLockAsksUser();

private:
    void makeTable();
    // One directory serves the whole run; the per-test files pile up in it until the fixture
    // object is destroyed.
    QTemporaryDir m_dir;
    QString m_path;
    // Replaced in init and released in cleanup, so no connection or open result carries over into
    // the next test.
    std::unique_ptr<TRuvoDatabase> m_db;
};

void TestDatabase::init()
{
    // Every data row of a data-driven function gets the same name, so the remove below is what
    // makes each row start without a file.
    m_path = m_dir.filePath(QStringLiteral("test-%1.db").arg(QTest::currentTestFunction()));
    QFile::remove(m_path);
    m_db = std::make_unique<TRuvoDatabase>();
    m_db->FileName = m_path;
}

void TestDatabase::cleanup()
{
    m_db.reset();
    // The timings are static and outlive the object, so a test that shortens them would otherwise
    // leave the short values for every later test.
    TRuvoDatabase::SetBusyTimings(10000, 1000);
}

// Leaves two rows: ID 1 with 'a' and 1, and ID 2 with 'b' and 2. Later tests rely on these values
// and on the order of the IDs.
void TestDatabase::makeTable()
{
    m_db->ExecSQL(
        QStringLiteral("create table T (ID INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT NOT NULL, N INTEGER)"));
    m_db->ExecSQL(QStringLiteral("insert into T (Name, N) values ('a', 1)"));
    m_db->ExecSQL(QStringLiteral("insert into T (Name, N) values ('b', 2)"));
}

// A query with no rows returns false, but it still leaves a readable result: RowIndex is 0, not
// -1, and fields read as null and empty instead of throwing.
void TestDatabase::emptyResult()
{
    makeTable();
    QVERIFY(!m_db->Query(QStringLiteral("select Name from T where N > 5")));
    QCOMPARE(m_db->RowIndex(), 0);
    QVERIFY(!m_db->Next());
    QCOMPARE(m_db->Fields()[0].AsString(), QString());
    QVERIFY(m_db->Fields()[0].IsNull());
}

// The result column is what Query returns, and rowsLeft is the row count afterwards. For example,
// the update matches only row 'a', so the count stays 2 and Query returns true. The delete is the
// one statement here for which Query returns false, while its row is still removed, leaving 1.
void TestDatabase::statementKinds_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("result");
    QTest::addColumn<int>("rowsLeft");
    QTest::newRow("update in capitals") << "UPDATE T set N = 5 where N = 1" << true << 2;
    QTest::newRow("insert") << "insert into T (Name) values ('c')" << true << 3;
    QTest::newRow("delete goes through open") << "delete from T where N = 1" << false << 1;
    QTest::newRow("select") << "select * from T" << true << 2;
}

void TestDatabase::statementKinds()
{
    QFETCH(QString, sql);
    QFETCH(bool, result);
    QFETCH(int, rowsLeft);
    makeTable();
    QCOMPARE(m_db->Query(sql), result);
    // This reuses the same object, which also shows that a statement run by Query does not leave
    // it in a state that blocks the next query.
    m_db->Query(QStringLiteral("select count(*) from T"));
    QCOMPARE(m_db->Fields()[0].AsInteger(), rowsLeft);
}

// Walks a two-row result. Seek(3) is past the end, so it returns false, sets RowIndex to -1 and
// leaves null fields. Next at the last row returns false and keeps the index at 1. A negative
// index throws instead.
void TestDatabase::seek()
{
    makeTable();
    QVERIFY(m_db->Query(QStringLiteral("select Name, N from T order by ID")));
    QVERIFY(!m_db->Seek(3));
    QCOMPARE(m_db->RowIndex(), -1);
    QVERIFY(m_db->Fields()[0].IsNull());
    QVERIFY(m_db->Seek(0));
    QCOMPARE(m_db->Fields()[0].AsString(), QStringLiteral("a"));
    QVERIFY(m_db->Seek(1));
    QCOMPARE(m_db->Fields()[1].AsInteger(), 2);
    QVERIFY(m_db->Seek(0));
    QVERIFY(m_db->Next());
    QCOMPARE(m_db->RowIndex(), 1);
    QCOMPARE(m_db->Fields()[0].AsString(), QStringLiteral("b"));
    QVERIFY(!m_db->Next());
    QCOMPARE(m_db->RowIndex(), 1);
    // A statement run with ExecSQL while walking a result leaves the result where it was.
    QVERIFY(m_db->Seek(0));
    // The copy follows the cursor: it is taken at row 0, yet after Next it reads 'b'. So a TFields
    // refers to the live result and does not hold the values of one row.
    const TFields fields = m_db->Fields();
    m_db->ExecSQL(QStringLiteral("update T set N = N + 10"));
    QVERIFY(m_db->Next());
    QCOMPARE(fields[0].AsString(), QStringLiteral("b"));
    QVERIFY_THROWS_EXCEPTION(ERuvoError, m_db->Seek(-1));
    // The macro above only checks the exception type, so the seek is repeated to check the message
    // text.
    try {
        m_db->Seek(-1);
    } catch (const ERuvoError& e) {
        QCOMPARE(e.Message(), QStringLiteral("Index out of bounds"));
    }
}

// Only the first column is collected, in the query's order. The list is cleared first, so 'stale'
// is gone. Afterwards the cursor is back on the first row. With no rows the call returns false and
// the list is left empty.
void TestDatabase::queryList()
{
    makeTable();
    QStringList list{QStringLiteral("stale")};
    QVERIFY(m_db->QueryList(QStringLiteral("select Name, N from T order by N desc"), list));
    QCOMPARE(list, (QStringList{"b", "a"}));
    QCOMPARE(m_db->Fields()[0].AsString(), QStringLiteral("b")); // back at the first row
    QVERIFY(!m_db->QueryList(QStringLiteral("select Name from T where 0"), list));
    QVERIFY(list.isEmpty());
}

void TestDatabase::readWithoutQuery()
{
    // Each of these four reads must throw "Invalid state" when no query has run, and none of them
    // may create the file.
    const std::function<void()> reads[] = {
        [&] { m_db->Next(); },
        [&] { m_db->Fields(); },
        [&] { m_db->ReturnCode(); },
        [&] { m_db->LastInsertID(); },
    };
    for (const auto& read : reads) {
        try {
            read();
            QFAIL("expected an exception");
        } catch (const ERuvoError& e) {
            QCOMPARE(e.Message(), QStringLiteral("Invalid state"));
        }
    }
    QVERIFY(!QFileInfo::exists(m_path));
}

void TestDatabase::failingInsertMessage()
{
    makeTable();
    const QString sql = QStringLiteral("insert into T (Name) values (NULL)");
    // Both ways of running the failing insert must raise the same EDatabaseError, and ReturnCode
    // must keep the engine's code, 19, after each failure.
    for (const bool viaQuery : {false, true}) {
        try {
            // The void cast gives both branches of the conditional the same type, so ExecSQL,
            // which returns nothing, can stand opposite Query.
            viaQuery ? void(m_db->Query(sql)) : m_db->ExecSQL(sql);
            QFAIL("expected an exception");
        } catch (const EDatabaseError& e) {
            // The message wraps the engine's text as "Database error <code> (<text>) during <word>
            // operation", where the word here is "insert".
            QCOMPARE(e.Message(),
                     QStringLiteral("Database error 19 (SQLITE_CONSTRAINT - NOT NULL constraint failed: T.Name) during "
                                    "insert operation"));
            QCOMPARE(e.ResultText(), QStringLiteral("SQLITE_CONSTRAINT - NOT NULL constraint failed: T.Name"));
        }
        QCOMPARE(m_db->ReturnCode(), 19);
    }
    try {
        // A select on a table that does not exist shows a different form: the message is just the
        // engine's text, with no wrapper.
        m_db->Query(QStringLiteral("select Name from nowhere"));
        QFAIL("expected an exception");
    } catch (const EDatabaseError& e) {
        QCOMPARE(e.Message(), QStringLiteral("SQLITE_ERROR - no such table: nowhere"));
    }
}

// Checks that text columns come back whole and unaltered, that a missing integer is null but reads
// as 0, that a float literal reads both as a number and as "2.5", that the blob column is counted,
// and that index 4 of 4 columns throws.
void TestDatabase::textColumnsReadWhole()
{
    makeTable();
    QString longText;
    for (int i = 0; i < 100000; ++i)
        longText += QChar(u'a' + i % 26);
    longText += QStringLiteral("Äyräpää 😀 '\"%_");
    m_db->ExecSQL(QLatin1String("insert into T (Name) values ('") + SQLQuote(longText) + QLatin1String("')"));
    // The order is descending by ID, so the first row is the new one, whose N was never set.
    QVERIFY(m_db->Query(QStringLiteral("select Name, N, 2.5, x'00ff' from T order by ID desc")));
    QCOMPARE(m_db->Fields()[0].AsString(), longText);
    QVERIFY(m_db->Fields()[1].IsNull());
    QCOMPARE(m_db->Fields()[1].AsInteger(), 0);
    QCOMPARE(m_db->Fields()[2].AsFloat(), 2.5);
    QCOMPARE(m_db->Fields()[2].AsString(), QStringLiteral("2.5"));
    QCOMPARE(m_db->Fields().Count(), 4);
    QVERIFY_THROWS_EXCEPTION(ERuvoError, m_db->Fields()[4]);
}

void TestDatabase::lastInsertIdAndClone()
{
    makeTable();
    // The insert runs through Query. After the two rows from makeTable, the new ID is 3.
    m_db->Query(QStringLiteral("insert into T (Name) values ('c')"));
    QCOMPARE(m_db->LastInsertID(), 3);
    QVERIFY(m_db->Query(QStringLiteral("select Name from T order by ID")));
    // The clone points at the same file but has its own result, so its count query does not move
    // the original's cursor.
    auto clone = m_db->Clone();
    QCOMPARE(clone->FileName, m_path);
    QVERIFY(clone->Query(QStringLiteral("select count(*) from T")));
    QCOMPARE(clone->Fields()[0].AsInteger(), 3);
    // The clone's result does not disturb the original's.
    QCOMPARE(m_db->Fields()[0].AsString(), QStringLiteral("a"));
    QVERIFY(m_db->EngineVersion().startsWith(QLatin1String("SQLite3 3.")));
}

void TestDatabase::notADatabase()
{
    // 4096 bytes of 'x' give a file that exists but has no SQLite header.
    QFile file(m_path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    file.close();
    try {
        m_db->CheckVersion();
        QFAIL("expected an exception");
    } catch (const ERuvoError& e) {
        QCOMPARE(e.Message(), QStringLiteral("SQLITE_NOTADB - file is not a database"));
    }
    // The size is unchanged, so the failed check neither rewrote nor truncated the file.
    QCOMPARE(QFileInfo(m_path).size(), 4096);
}

// A state of -1 marks the row that must throw; it is never compared. A version above 24 still
// reports dbsCurrent. No version row gives dbsInvalid. A non-numeric value throws with the value
// quoted.
void TestDatabase::checkVersion_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("error");
    QTest::newRow("current") << "24" << int(dbsCurrent) << "";
    QTest::newRow("newer") << "31" << int(dbsCurrent) << "";
    QTest::newRow("no version row") << "" << int(dbsInvalid) << "";
    QTest::newRow("not a number") << "vanha" << -1 << "\"vanha\" is not a valid version number";
}

void TestDatabase::checkVersion()
{
    QFETCH(QString, version);
    QFETCH(int, state);
    QFETCH(QString, error);
    m_db->ExecSQL(QStringLiteral("CREATE TABLE [Status] ([ID] INTEGER  PRIMARY KEY AUTOINCREMENT NOT NULL,"
                                 "[Name] VARCHAR NOT NULL,[Value] VARCHAR NOT NULL);"));
    // An empty version in the data stands for no version row at all.
    if (!version.isEmpty())
        m_db->ExecSQL(QLatin1String("insert into Status (Name, Value) values ('version', '") + version +
                      QLatin1String("')"));
    try {
        // When no exception occurs, the expected error must be empty. When one occurs, its message
        // must equal the expected error.
        QCOMPARE(int(m_db->CheckVersion()), state);
        QVERIFY(error.isEmpty());
    } catch (const ERuvoError& e) {
        QCOMPARE(e.Message(), error);
    }
}

// Checking a file that is absent reports dbsMissing without creating the file as a side effect.
void TestDatabase::missingFileNotCreated()
{
    QCOMPARE(m_db->CheckVersion(), dbsMissing);
    QVERIFY(!QFileInfo::exists(m_path));
}

void TestDatabase::statusDates()
{
    // CreateDatabase stores a creation date. The last backup date reads as NullDate until one is
    // set.
    m_db->CreateDatabase();
    QVERIFY(IsValidDate(m_db->CreationDate()));
    QCOMPARE(m_db->LastBackupDate(), NullDate);

    const TDateTime first = EncodeDateTime(2026, 3, 1, 10, 0, 0);
    const TDateTime second = EncodeDateTime(2026, 4, 2, 11, 30, 15);
    m_db->SetLastBackupDate(first);
    // The second set replaces the first. The count below shows that a single lastbackupdate row
    // remains.
    m_db->SetLastBackupDate(second);
    QVERIFY(m_db->Query(QStringLiteral("select Name from Status order by ID")));
    QCOMPARE(m_db->LastBackupDate(), second);
    // Reading the dates does not move the caller's open result.
    QCOMPARE(m_db->Fields()[0].AsString(), QStringLiteral("version"));
    m_db->Query(QStringLiteral("select count(*) from Status where Name = 'lastbackupdate'"));
    QCOMPARE(m_db->Fields()[0].AsInteger(), 1);

    // With its row gone, the creation date falls back to NullDate instead of throwing.
    m_db->ExecSQL(QStringLiteral("delete from Status where Name = 'creationdate'"));
    QCOMPARE(m_db->CreationDate(), NullDate);
}

void TestDatabase::vacuumSchedule()
{
    m_db->CreateDatabase();
    // group_concat joins every matching row, so a duplicate row would show up as a comma-joined
    // value and fail the comparison.
    auto lastVacuum = [this] {
        return sqliteShell(m_path, QStringLiteral("select group_concat(Value) from Status where Name='last vacuum'"));
    };
    {
        // Each FixedClock only lives inside its own braces. The first run stores the day at
        // midnight, not the clock's hour. 2 days 23 hours after that midnight the vacuum is not
        // due yet. At 3 days 8 hours it is due, and the stored day moves to the new date.
        FixedClock clock(EncodeDateTime(2026, 5, 10, 14, 0, 0));
        m_db->Maintain();
        QCOMPARE(lastVacuum(), QStringLiteral("2026-05-10 00:00:00"));
    }
    {
        FixedClock clock(EncodeDateTime(2026, 5, 12, 23, 0, 0));
        m_db->Maintain();
        QCOMPARE(lastVacuum(), QStringLiteral("2026-05-10 00:00:00"));
    }
    {
        FixedClock clock(EncodeDateTime(2026, 5, 13, 8, 0, 0));
        m_db->Maintain();
        QCOMPARE(lastVacuum(), QStringLiteral("2026-05-13 00:00:00"));
    }
}

void TestDatabase::damagedFile()
{
    m_db->CreateDatabase();
    // An old last-vacuum row makes the periodic vacuum due when Maintain runs further down.
    m_db->ExecSQL(QStringLiteral("insert into Status (Name, Value) values ('last vacuum', '2026-05-01 00:00:00')"));
    // 400 rows, each with a 300-character address, spread the table over many pages, so damaging
    // one page leaves the rest readable.
    for (int i = 0; i < 400; ++i)
        m_db->ExecSQL(
            QStringLiteral(
                "insert into Client (LastName, FirstNames, Deleted, Address) values ('x', 'x', 0, 'Merkki%1%2')")
                .arg(i)
                .arg(QString(300, QLatin1Char('y'))));
    // This releases the object's hold on the file before damageTablePage rewrites bytes in it.
    m_db->CloseDataset();
    const QByteArray damaged = damageTablePage(m_path, "Merkki200y");
    // The returned bytes are the damaged file, kept for the byte-for-byte comparison at the end.
    // An empty result means no page was damaged.
    QVERIFY(!damaged.isEmpty());

    // Any statement that meets the damage says so in words the user can act on.
    try {
        m_db->Query(QStringLiteral("select LastName from Client order by ID"));
        QFAIL("the damaged page was read without a complaint");
    } catch (const EDatabaseDamaged& e) {
        QVERIFY(e.Message().startsWith(QStringLiteral("Tietokantatiedosto on vahingoittunut.")));
        QVERIFY(e.ResultText().startsWith(QStringLiteral("SQLITE_CORRUPT")));
    }
    // The periodic vacuum is due, but a damaged file is never vacuumed.
    FixedClock clock(EncodeDateTime(2026, 5, 10, 9, 0, 0));
    // Maintain must refuse with EDatabaseDamaged, and the file bytes must match the damaged copy
    // exactly, so nothing was written.
    QVERIFY_THROWS_EXCEPTION(EDatabaseDamaged, m_db->Maintain());
    m_db->CloseDataset();
    QFile after(m_path);
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), damaged);
}

void TestDatabase::extraIndexesAtStart()
{
    // A file written by a version without the extra indexes, whose planner statistics exist.
    m_db->CreateDatabase();
    // These three indexes are dropped, while the other nine that CreateDatabase made are kept.
    for (const char* name : {"VisitClientIDDeletedDate", "ClientGuardianID", "ClientListNames"})
        m_db->ExecSQL(QLatin1String("drop index ") + QLatin1String(name));
    for (int i = 0; i < 20; ++i)
        m_db->ExecSQL(QStringLiteral("insert into Client (LastName, FirstNames, Deleted) values ('x', 'y', 0)"));
    m_db->ExecSQL(QStringLiteral("insert into Visit (ClientID, Date) values (1, '2026-01-01 10:00:00')"));
    // analyze fills sqlite_stat1, so the statistics table exists before Maintain runs.
    m_db->ExecSQL(QStringLiteral("analyze"));
    const QString nine = QStringLiteral("select count(*) from sqlite_master where type='index' and name in "
                                        "('VisitClientID', 'VisitDate', 'ClientNormalizedLastName', "
                                        "'ClientNormalizedFirstNames', 'ClientNormalizedFullName', 'InvoiceClientID', "
                                        "'InvoiceItemInvoiceID', 'AttachmentClientID', 'AttachmentVisitID')");
    m_db->Maintain();
    m_db->Maintain(); // a second start changes nothing
    // The three dropped indexes are back, the nine others are still there, and the version stays
    // 24. sqlite_stat1 gains rows for only two of the restored indexes.
    QCOMPARE(sqliteShell(m_path, QStringLiteral("select name from sqlite_master where type='index' and name in "
                                                "('VisitClientIDDeletedDate', 'ClientGuardianID', 'ClientListNames') "
                                                "order by name")),
             QStringLiteral("ClientGuardianID\nClientListNames\nVisitClientIDDeletedDate"));
    QCOMPARE(sqliteShell(m_path, nine), QStringLiteral("9"));
    QCOMPARE(sqliteShell(m_path, QStringLiteral("select Value from Status where Name='version'")),
             QStringLiteral("24"));
    QCOMPARE(sqliteShell(m_path, QStringLiteral("select count(*) from sqlite_stat1 where idx in "
                                                "('VisitClientIDDeletedDate', 'ClientListNames')")),
             QStringLiteral("2"));
}

// QueryRows copies the rows into a TResultRows that does not depend on the cursor, so a later
// query and a delete leave it intact. Reading outside its range, at row 2 or column 5, gives a
// null field instead of throwing as Fields()[4] does.
void TestDatabase::resultRowsOutliveLaterStatements()
{
    makeTable();
    const TResultRows rows = m_db->QueryRows(QStringLiteral("select Name, N from T order by ID"));
    m_db->Query(QStringLiteral("select 'other', 99"));
    m_db->ExecSQL(QStringLiteral("delete from T"));
    QCOMPARE(rows.RowCount(), 2);
    QCOMPARE(rows.ColumnCount(), 2);
    QCOMPARE(rows.Field(1, 0).AsString(), QStringLiteral("b"));
    QCOMPARE(rows.Field(1, 1).AsInteger(), 2);
    QVERIFY(rows.Field(2, 0).IsNull());
    QVERIFY(rows.Field(0, 5).IsNull());
    // Meanwhile the object's own cursor shows the latest query.
    QCOMPARE(m_db->Fields()[1].AsInteger(), 99);
}

// The NUL inside the text is dropped on the way into the file while the quote after it is kept, so
// "a", NUL, "'b" reads back as "a'b".
void TestDatabase::nulInText()
{
    makeTable();
    const QString typed = QStringLiteral("a") + QChar(u'\0') + QStringLiteral("'b");
    m_db->ExecSQL(QLatin1String("insert into T (Name, N) values ('") + SQLQuote(typed) + QLatin1String("', 3)"));
    QVERIFY(m_db->Query(QStringLiteral("select Name from T where N = 3")));
    QCOMPARE(m_db->Fields()[0].AsString(), QStringLiteral("a'b"));
}

namespace {

// Another program holding the write lock of the file for a while.
class LockHolder
{
public:
    // Starts a thread with its own TRuvoDatabase that holds an exclusive transaction for the given
    // time and then commits. The constructor spins until the lock is taken, so the caller's next
    // statement is certain to meet it. The destructor joins, so leaving scope waits for the
    // commit.
    LockHolder(const QString& path, int milliseconds)
    {
        m_thread = std::thread([this, path, milliseconds] {
            TRuvoDatabase other;
            other.FileName = path;
            other.ExecSQL(QStringLiteral("BEGIN EXCLUSIVE"));
            // This is set only after BEGIN EXCLUSIVE has returned, so a caller released by it
            // knows the lock is really held.
            m_locked = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
            other.ExecSQL(QStringLiteral("COMMIT"));
        });
        while (!m_locked)
            std::this_thread::yield();
    }
    ~LockHolder() { m_thread.join(); }

private:
    // It is atomic because the constructor's thread polls it while the worker thread writes it.
    std::atomic<bool> m_locked{false};
    std::thread m_thread;
};

} // namespace

void TestDatabase::busyLockWaitedOut_data()
{
    QTest::addColumn<bool>("write");
    QTest::newRow("reading") << false;
    QTest::newRow("writing") << true;
}

void TestDatabase::busyLockWaitedOut()
{
    QFETCH(bool, write);
    makeTable();
    // This leaves the object with no open result before the other connection takes its lock.
    m_db->CloseDataset();
    TRuvoDatabase::SetBusyTimings(10000, 20);
    QStringList told;
    // The observer captures told by reference, so it is cleared below before the function returns
    // and told goes out of scope.
    TRuvoDatabase::SetBusyObserver([&told](bool waiting) { told.append(waiting ? "waiting" : "done"); });
    MessageRecorder recorder;
    // The row count is read before the lock, so the check afterwards can tell whether exactly one
    // write landed.
    const int rows = sqliteShell(m_path, QStringLiteral("select count(*) from T")).toInt();
    {
        // The lock lasts 500 ms. With these timings the statement waits it out inside the engine
        // and succeeds, and the brace ends only after the holder has committed.
        LockHolder lock(m_path, 500);
        if (write)
            m_db->ExecSQL(QStringLiteral("insert into T (Name) values ('b')"));
        else
            QVERIFY(m_db->Query(QStringLiteral("select Name from T")));
    }
    TRuvoDatabase::SetBusyObserver({});
    // The wait is told while it lasts, and no question is asked within the engine's time.
    QCOMPARE(told, (QStringList{"waiting", "done"}));
    QVERIFY(recorder.questions.isEmpty());
    QCOMPARE(sqliteShell(m_path, QStringLiteral("select count(*) from T")).toInt(), write ? rows + 1 : rows);
}

void TestDatabase::busyLockAsksUser_data()
{
    QTest::addColumn<bool>("write");
    QTest::newRow("reading") << false;
    QTest::newRow("writing") << true;
}

// With timings of 0 and 5 the wait ends almost at once, so the user is asked. The first answer,
// true, retries, and the second, false, gives up. The 1500 ms lock outlasts both questions, so the
// statement fails with EDatabaseError, and exactly two questions were recorded.
void TestDatabase::busyLockAsksUser()
{
    QFETCH(bool, write);
    makeTable();
    m_db->CloseDataset();
    TRuvoDatabase::SetBusyTimings(0, 5);
    MessageRecorder recorder;
    recorder.answers = {true, false};
    // The holder lives until the function ends, so its destructor waits for the commit after the
    // checks.
    LockHolder lock(m_path, 1500);
    try {
        if (write)
            m_db->ExecSQL(QStringLiteral("insert into T (Name) values ('b')"));
        else
            m_db->Query(QStringLiteral("select Name from T"));
        QFAIL("expected an exception");
    } catch (const EDatabaseError& e) {
        // In Finnish, with the engine's words kept for the details.
        QCOMPARE(e.Message(), QStringLiteral("Tietokanta on toisen ohjelman käytössä, joten toimintoa ei voitu tehdä. "
                                             "Sulje toinen ohjelma ja yritä uudelleen."));
        QVERIFY(e.ResultText().startsWith(QLatin1String("SQLITE_BUSY")));
    }
    QCOMPARE(recorder.questions.size(), 2);
    QCOMPARE(recorder.questions[0],
             QStringLiteral("Tietokanta lukittu: Tietokanta on jonkin toisen ohjelman käytössä. Yritetään uudelleen?"));
}

RUVO_TEST_MAIN(TestDatabase, QCoreApplication)
#include "test_database.moc"
