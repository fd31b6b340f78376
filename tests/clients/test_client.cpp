/*
 * Tests TClient, the record for a single client, against a fresh SQLite database that init builds
 * for every test function. A test opens a TClient with -1 to insert a new row, or with an existing
 * ID to load one. It then changes fields through setters and checks the getters, the Client row
 * read back through sqliteShell, and the ClientChangeLog entries. Many tests let a TClient leave
 * its scope before checking, because letting go of a client that has unsaved edits stores them and
 * logs them, while letting go of one without edits writes nothing. FixedClock pins the time that
 * the code stamps as the create and change dates.
 */
#include "clients/ClientUnit.h"
#include "storage/DatabaseUnit.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDomDocument>

class TestClient : public QObject
{
    Q_OBJECT

private slots:
    // Gives each test function its own database file named after the function, for example
    // "newClientHasRow.db". Any leftover file of that name is removed first, so the schema always
    // starts empty.
    void init();
    // Drops the database object after each test. Every TClient in a test is local and has already
    // been destroyed by then.
    void cleanup();
    void newClientHasRow();
    void releaseWithoutChangesWritesNoLog();
    void setterMarksOnlyRealChanges();
    void saveNormalisesNames();
    void textsRoundTrip_data();
    void textsRoundTrip();
    void deleteLogsOnce();
    void undoRightAfterLoad();
    void undoSwapsValues();
    void guardianStoredAsNull();
    void missingClient();
    void changeLogNewestFirst();
    void deletedClientLoads();

private:
    // Counts a client's log entries by reading the file through the sqlite shell rather than
    // through m_db, so only rows already written to disk are counted.
    int changeLogRows(int clientId) const;
    std::unique_ptr<TRuvoDatabase> m_db;
    // Lives for the whole test case. Every per-test database file is created inside it.
    QTemporaryDir m_dir;
};

void TestClient::init()
{
    m_db = std::make_unique<TRuvoDatabase>();
    m_db->FileName = m_dir.filePath(QStringLiteral("%1.db").arg(QTest::currentTestFunction()));
    QFile::remove(m_db->FileName);
    m_db->CreateDatabase();
}

void TestClient::cleanup()
{
    m_db.reset();
}

int TestClient::changeLogRows(int clientId) const
{
    return sqliteShell(m_db->FileName,
                       QStringLiteral("select count(*) from ClientChangeLog where ClientID=%1").arg(clientId))
        .toInt();
}

void TestClient::newClientHasRow()
{
    // The clock stays fixed until the function returns, so the create date and both stored dates
    // all equal this moment.
    FixedClock clock(EncodeDateTime(2026, 3, 4, 5, 6, 7));
    // Passing -1 inserts the row at once, which is why the ID is positive before any Save and the
    // object is not yet Modified.
    TClient client(*m_db, -1);
    QVERIFY(client.ID() > 0);
    QVERIFY(!client.Modified());
    QCOMPARE(client.CreateDate(), EncodeDateTime(2026, 3, 4, 5, 6, 7));
    // Dates are stored as "YYYY-MM-DD hh:mm:ss" text and a live client has Deleted 0.
    QCOMPARE(
        sqliteShell(m_db->FileName,
                    QStringLiteral("select Deleted, CreateDate, ChangeDate from Client where ID=%1").arg(client.ID())),
        QStringLiteral("0|2026-03-04 05:06:07|2026-03-04 05:06:07"));
}

void TestClient::releaseWithoutChangesWritesNoLog()
{
    int id = 0;
    {
        TClient client(*m_db, -1);
        id = client.ID();
    }
    {
        TClient client(*m_db, id);
        // A new client has no last name, so setting an empty one is no change, and releasing the
        // client adds no log row.
        client.SetLastName(QString());
    }
    QCOMPARE(changeLogRows(id), 0);
}

// Modified turns true only when a setter stores a value that differs from the current one, and
// Save clears it. The repeated name, gender 0 and guardian 0 all match what is already held, so
// none of them marks the client.
void TestClient::setterMarksOnlyRealChanges()
{
    TClient client(*m_db, -1);
    client.SetLastName(QStringLiteral("Virtanen"));
    QVERIFY(client.Modified());
    client.Save();
    QVERIFY(!client.Modified());
    client.SetLastName(QStringLiteral("Virtanen"));
    client.SetGender(0);
    client.SetGuardianID(0);
    QVERIFY(!client.Modified());
    client.SetMaritalStatus(11);
    QVERIFY(client.Modified());
}

// Save fills the normalised columns: lower case with spaces removed, and the full name is the last
// name followed by the first names. For example, the last name and "Anna Liisa" give "annaliisa"
// and "mäkiannaliisa".
void TestClient::saveNormalisesNames()
{
    TClient client(*m_db, -1);
    client.SetLastName(QStringLiteral("Mäki"));
    client.SetFirstNames(QStringLiteral("Anna Liisa"));
    QVERIFY(client.Save());
    QCOMPARE(sqliteShell(m_db->FileName, QStringLiteral("select NormalizedLastName, NormalizedFirstNames, "
                                                        "NormalizedFullName from Client where ID=%1")
                                             .arg(client.ID())),
             QStringLiteral("mäki|annaliisa|mäkiannaliisa"));
}

// Each row is written to three text fields at once. The rows cover quotes and statement text,
// markup, like wildcards and a backslash, mixed line breaks and tabs, characters outside the basic
// plane, and a long text.
void TestClient::textsRoundTrip_data()
{
    QTest::addColumn<QString>("text");
    QString longText;
    // 10,000 characters cycling a to z, so the text is long but every character is known.
    for (int i = 0; i < 10000; ++i)
        longText += QChar(u'a' + i % 26);
    QTest::newRow("apostrophe") << QStringLiteral("O'Brien");
    QTest::newRow("markup and quotes") << QStringLiteral("<b>\"Ä&Ö\"</b> '; drop table Client; --");
    QTest::newRow("wildcards") << QStringLiteral("100% _x_ \\n");
    QTest::newRow("lines and tabs") << QStringLiteral("rivi 1\nrivi 2\r\n\tsisennys");
    QTest::newRow("beyond the basic plane") << QStringLiteral("😀 𝄞 Ωmega ÅÄÖ");
    QTest::newRow("10,000 characters") << longText;
}

void TestClient::textsRoundTrip()
{
    QFETCH(QString, text);
    int id = 0;
    {
        TClient client(*m_db, -1);
        id = client.ID();
        client.SetLastName(text);
        client.SetAdditionalInfo(text);
        client.SetTraumas(text);
        QVERIFY(client.Save());
    }
    // Everything set on the new client goes into one save, so there is exactly one log entry. The
    // old value in that entry is empty.
    TClient loaded(*m_db, id);
    QCOMPARE(loaded.LastName(), text);
    QCOMPARE(loaded.AdditionalInfo(), text);
    QCOMPARE(loaded.Traumas(), text);
    // The change log carries the new values escaped and gives them back unchanged.
    const QList<TClientChange>& changes = loaded.Changes();
    QCOMPARE(changes.size(), 1);
    QDomDocument document;
    // The entry's Data is XML with a client root element carrying the ID, and one child element
    // per changed field that holds old and new attributes.
    QVERIFY(document.setContent(changes[0].Data));
    QCOMPARE(document.documentElement().tagName(), QStringLiteral("client"));
    QCOMPARE(document.documentElement().attribute(QStringLiteral("id")), QString::number(id));
    const QDomElement lastName = document.documentElement().firstChildElement(QStringLiteral("lastname"));
    QCOMPARE(lastName.attribute(QStringLiteral("old")), QString());
    QCOMPARE(lastName.attribute(QStringLiteral("new")), text);
}

// Delete stores the pending phone edit together with the deletion as one log entry. Releasing the
// client afterwards logs nothing more.
void TestClient::deleteLogsOnce()
{
    int id = 0;
    {
        TClient client(*m_db, -1);
        id = client.ID();
        client.SetPhone(QStringLiteral("040 123"));
        QVERIFY(client.Delete());
        QVERIFY(client.Deleted());
        QCOMPARE(changeLogRows(id), 1);
    }
    QCOMPARE(changeLogRows(id), 1); // releasing afterwards adds nothing
    TClient client(*m_db, id);
    QVERIFY(client.Deleted());
    // ClientChangeSummary gives one " field: old --> new \r\n" line per changed field, with the
    // deletion listed before the phone.
    QCOMPARE(ClientChangeSummary(client.Changes().at(0).Data),
             QStringLiteral(" deleted: 0 --> 1 \r\n phone:  --> 040 123 \r\n"));
    // A later save keeps it deleted; undo restores it, and logs that.
    client.SetPhone(QStringLiteral("040 124"));
    // Saving a deleted client keeps Deleted at 1 in both the object and the row.
    client.Save();
    QVERIFY(client.Deleted());
    QCOMPARE(sqliteShell(m_db->FileName, QStringLiteral("select Deleted from Client where ID=%1").arg(id)),
             QStringLiteral("1"));
    // After the save there is no unsaved edit left to undo, so the visible effect of this undo is
    // the undeletion. Saving it then puts an entry with deleted going from 1 to 0 at the head of
    // Changes.
    client.UndoChanges();
    client.Save();
    QVERIFY(!client.Deleted());
    QCOMPARE(sqliteShell(m_db->FileName, QStringLiteral("select Deleted from Client where ID=%1").arg(id)),
             QStringLiteral("0"));
    QVERIFY(client.Changes().at(0).Data.contains(QStringLiteral("<deleted old=\"1\" new=\"0\"/>")));
}

// An undo right after loading has no edits to revert. Releasing the client then adds nothing,
// unless the client was deleted: in that case the undo clears Deleted and that alone is logged.
void TestClient::undoRightAfterLoad()
{
    int id = 0;
    {
        TClient client(*m_db, -1);
        id = client.ID();
        client.SetLastName(QStringLiteral("Laine"));
    }
    // The count left by the first block is kept, so the later checks do not depend on how many
    // entries that block wrote.
    const int rows = changeLogRows(id);
    {
        TClient client(*m_db, id);
        client.UndoChanges();
        QCOMPARE(client.LastName(), QStringLiteral("Laine"));
    }
    QCOMPARE(changeLogRows(id), rows);

    // A deleted client comes back; only that is logged.
    TClient(*m_db, id).Delete();
    {
        TClient client(*m_db, id);
        client.UndoChanges();
        QCOMPARE(client.LastName(), QStringLiteral("Laine"));
        QVERIFY(!client.Deleted());
    }
    // One entry comes from the Delete and one from the undeletion on release.
    QCOMPARE(changeLogRows(id), rows + 2);
    QCOMPARE(sqliteShell(m_db->FileName, QStringLiteral("select Deleted, LastName from Client where ID=%1").arg(id)),
             QStringLiteral("0|Laine"));
    TClient client(*m_db, id);
    QCOMPARE(ClientChangeSummary(client.Changes().at(0).Data), QStringLiteral(" deleted: 1 --> 0 \r\n"));
}

// UndoChanges exchanges the current values with the ones that were loaded. The guardian goes back
// to 0, the client stays Modified because its values now differ from the stored ones, and a second
// undo swaps the edits back in.
void TestClient::undoSwapsValues()
{
    int id = 0;
    {
        TClient client(*m_db, -1);
        id = client.ID();
        client.SetLastName(QStringLiteral("Niemi"));
        client.SetBloodType(3);
    }
    TClient client(*m_db, id);
    client.SetLastName(QStringLiteral("Nieminen"));
    client.SetBloodType(5);
    client.SetGuardianID(id);
    client.UndoChanges();
    QCOMPARE(client.LastName(), QStringLiteral("Niemi"));
    QCOMPARE(client.BloodType(), 3);
    QCOMPARE(client.GuardianID(), 0);
    QVERIFY(client.Modified());
    client.UndoChanges(); // a second undo swaps back
    QCOMPARE(client.LastName(), QStringLiteral("Nieminen"));
    QCOMPARE(client.BloodType(), 5);
}

// A guardian of 0 is written as NULL, and a NULL column is read back as 0.
void TestClient::guardianStoredAsNull()
{
    TClient guardian(*m_db, -1);
    int id = 0;
    {
        TClient client(*m_db, -1);
        id = client.ID();
        client.SetGuardianID(guardian.ID());
        client.Save();
        QCOMPARE(sqliteShell(m_db->FileName, QStringLiteral("select GuardianID from Client where ID=%1").arg(id)),
                 QString::number(guardian.ID()));
        client.SetGuardianID(0);
        client.Save();
    }
    QCOMPARE(sqliteShell(m_db->FileName,
                         QStringLiteral("select ifnull(GuardianID, 'NULL') from Client where ID=%1").arg(id)),
             QStringLiteral("NULL"));
    TClient client(*m_db, id);
    QCOMPARE(client.GuardianID(), 0);
}

// Loading an ID that has no row throws ERuvoError with this message. QFAIL is reached only if the
// constructor returns.
void TestClient::missingClient()
{
    try {
        TClient client(*m_db, 999);
        QFAIL("expected an exception");
    } catch (const ERuvoError& e) {
        QCOMPARE(e.Message(), QStringLiteral("Failed to find an existing client with ID 999"));
    }
}

// Changes lists entries newest first. The three fields changed in the second session form a single
// entry.
void TestClient::changeLogNewestFirst()
{
    int id = 0;
    {
        TClient client(*m_db, -1);
        id = client.ID();
        client.SetEmail(QStringLiteral("a@example.fi"));
    }
    // Log dates come from the table default; make the first row clearly older.
    m_db->ExecSQL(QStringLiteral("update ClientChangeLog set Date='2020-01-01 10:00:00'"));
    {
        TClient client(*m_db, id);
        client.SetEmail(QStringLiteral("b@example.fi"));
        client.SetHeight(QStringLiteral("180"));
        client.SetWeight(QStringLiteral("80"));
    }
    TClient client(*m_db, id);
    const QList<TClientChange>& changes = client.Changes();
    QCOMPARE(changes.size(), 2);
    QCOMPARE(ClientChangeSummary(changes[0].Data),
             QStringLiteral(" email: a@example.fi --> b@example.fi \r\n height:  --> 180 \r\n weight:  --> 80 \r\n"));
    // The first entry keeps the date forced above, which shows it is the second item in the list.
    QCOMPARE(changes[1].Date, EncodeDateTime(2020, 1, 1, 10, 0, 0));
}

// A deleted client still loads. The visit dates skip the deleted visit even though it is the
// earliest, so the first date comes from the middle visit. The change date comes from the fixed
// clock at the time of Delete.
void TestClient::deletedClientLoads()
{
    FixedClock clock(EncodeDateTime(2026, 1, 2, 3, 4, 5));
    int id = 0;
    {
        TClient client(*m_db, -1);
        id = client.ID();
        client.Delete();
    }
    m_db->ExecSQL(QStringLiteral("insert into Visit (ClientID, Date, Deleted) values (%1, '2025-05-05 10:00:00', 0), "
                                 "(%1, '2024-04-04 10:00:00', 0), (%1, '2023-03-03 10:00:00', 1)")
                      .arg(id));
    TClient client(*m_db, id);
    QVERIFY(client.Deleted());
    QCOMPARE(client.FirstVisitDate(), EncodeDateTime(2024, 4, 4, 10, 0, 0));
    QCOMPARE(client.LastVisitDate(), EncodeDateTime(2025, 5, 5, 10, 0, 0));
    QCOMPARE(client.ChangeDate(), EncodeDateTime(2026, 1, 2, 3, 4, 5));
}

RUVO_TEST_MAIN(TestClient, QCoreApplication)
#include "test_client.moc"
