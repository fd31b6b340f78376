/*
 * Qt Test cases for the two settings stores: TRuvoSettings, which keeps name/value rows in the
 * Settings table of a database made by TRuvoDatabase, and TRuvoLocalSettings, which keeps values
 * as attributes of a configuration XML file. Each test gets its own emptied folder from init, so
 * files from one test never reach another. The file tests often open a store in an inner block so
 * its destructor writes the file, then reopen the store or read the raw text to check what reached
 * disk. They cover escaping of key parts, nested keys, the .bak and .new side files, recovery from
 * damaged or missing files, and character repair.
 */
#include "storage/DatabaseUnit.h"
#include "storage/SettingsUnit.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

// Holds the per-test paths shared by the slots; init fills them before each slot runs.
class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function, so every test starts from an empty folder
    // named after itself, such as settings-freshFile under the temp path.
    void init();
    void databaseValues();
    void databaseReplaceIsAtomic();
    void databaseBadInteger();
    void escapeNames_data();
    void escapeNames();
    void emptySegmentRaises();
    void freshFile();
    void localValueTypes();
    void nestedKeys();
    void sameValueNotModified();
    void flushKeepsBackup();
    void missingFileRestoredFromBackup();
    void damagedFile_data();
    void damagedFile();
    void wrongRoot();
    void characterRepair();
    void otherEncodingsRoundTrip_data();
    void otherEncodingsRoundTrip();
    void writeFailures();

private:
    // The per-test folder, removed and recreated by init.
    QString m_dir;
    // The XML settings path inside m_dir; init does not create the file, so tests start without
    // one.
    QString m_file;
    // Returns the file decoded as UTF-8, or an empty string when it cannot be opened, so an absent
    // file compares as empty.
    static QString readFile(const QString& path);
    // Replaces a file with raw bytes, letting tests plant content in any encoding or in a damaged
    // form.
    static void writeFile(const QString& path, const QByteArray& bytes);
};

void TestSettings::init()
{
    m_dir = QDir::tempPath() + QLatin1String("/settings-") + QLatin1String(QTest::currentTestFunction());
    // Removing first discards anything a previous run left under the same name.
    QDir(m_dir).removeRecursively();
    QDir().mkpath(m_dir);
    m_file = m_dir + QLatin1String("/settings.xml");
}

QString TestSettings::readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void TestSettings::writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // QVERIFY returns only from this helper on failure; the failure is still recorded against the
    // running test.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Checks that absent names yield the given default, that the default's type picks the return type,
// and how booleans are stored.
void TestSettings::databaseValues()
{
    TRuvoDatabase db;
    db.FileName = m_dir + QLatin1String("/ruvo.db");
    db.CreateDatabase();
    TRuvoSettings settings(db);
    // With an empty table every lookup falls back to its default.
    QCOMPARE(settings.GetValue(QStringLiteral("CompanyName"), "oletus"), QStringLiteral("oletus"));
    QCOMPARE(settings.GetValue(QStringLiteral("PaymentDays"), 14), 14);
    QCOMPARE(settings.GetValue(QStringLiteral("VisitTypeFeesMigrated"), false), false);

    // A single quote in both the name and the value must round-trip unchanged.
    settings.SetValue(QStringLiteral("Company'Name"), QStringLiteral("Hoitola 'Kipinä' Oy"));
    settings.SetValue(QStringLiteral("PaymentDays"), 21);
    settings.SetValue(QStringLiteral("VisitTypeFeesMigrated"), true);
    QCOMPARE(settings.GetValue(QStringLiteral("Company'Name"), QString()), QStringLiteral("Hoitola 'Kipinä' Oy"));
    QCOMPARE(settings.GetValue(QStringLiteral("PaymentDays"), 14), 21);
    QCOMPARE(settings.GetValue(QStringLiteral("VisitTypeFeesMigrated"), false), true);
    // A stored true reads back as the text 1 when asked for as a string.
    QCOMPARE(settings.GetValue(QStringLiteral("VisitTypeFeesMigrated"), QString()), QStringLiteral("1"));
    settings.SetValue(QStringLiteral("VisitTypeFeesMigrated"), false);
    // Setting false replaces the stored 1, so the true default is not what comes back.
    QCOMPARE(settings.GetValue(QStringLiteral("VisitTypeFeesMigrated"), true), false);

    // A row whose Data is NULL counts as present: the lookup returns an empty string, not the
    // default.
    db.ExecSQL(QStringLiteral("insert into Settings (Name, Data) values ('Empty', NULL)"));
    QCOMPARE(settings.GetValue(QStringLiteral("Empty"), "oletus"), QString());
}

// Setting a name twice must leave one row holding the second value, and a failed write must leave
// the old value.
void TestSettings::databaseReplaceIsAtomic()
{
    TRuvoDatabase db;
    db.FileName = m_dir + QLatin1String("/ruvo.db");
    db.CreateDatabase();
    TRuvoSettings settings(db);
    settings.SetValue(QStringLiteral("TermsOfPayment"), QStringLiteral("14 pv netto"));
    settings.SetValue(QStringLiteral("TermsOfPayment"), QStringLiteral("7 pv netto"));
    // A separate sqlite3 process sees only committed data; two rows would print two lines and fail
    // this compare.
    QCOMPARE(sqliteShell(db.FileName, QStringLiteral("select Data from Settings where Name='TermsOfPayment'")),
             QStringLiteral("7 pv netto"));
    // A write that fails leaves the old value in place.
    db.ExecSQL(
        QStringLiteral("create trigger NoWrites before insert on Settings begin select raise(abort, 'no'); end"));
    // The trigger aborts every insert, so the old value surviving shows that the replacement is
    // undone as a whole when its insert fails.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, settings.SetValue(QStringLiteral("TermsOfPayment"), QStringLiteral("x")));
    QCOMPARE(settings.GetValue(QStringLiteral("TermsOfPayment"), QString()), QStringLiteral("7 pv netto"));
}

// An integer lookup on stored text that is not a number throws ERuvoError naming the setting and
// its value, rather than returning the default.
void TestSettings::databaseBadInteger()
{
    TRuvoDatabase db;
    db.FileName = m_dir + QLatin1String("/ruvo.db");
    db.CreateDatabase();
    TRuvoSettings settings(db);
    settings.SetValue(QStringLiteral("PaymentDays"), QStringLiteral("neljätoista"));
    try {
        settings.GetValue(QStringLiteral("PaymentDays"), 14);
        // Reached only when GetValue returns normally.
        QFAIL("expected an exception");
    } catch (const ERuvoError& e) {
        QCOMPARE(e.Message(), QStringLiteral("The setting PaymentDays holds \"neljätoista\", which is not an integer"));
    }
}

void TestSettings::escapeNames_data()
{
    // Each row pairs a key part with the attribute name it must become in the file.
    QTest::addColumn<QString>("segment");
    QTest::addColumn<QString>("escaped");
    QTest::newRow("plain") << "MainWindowLeft"
                           << "MainWindowLeft";
    QTest::newRow("dash") << "Visit-Field2"
                          << "Visit-Field2";
    // Letters, digits, dash, dot and a leading underscore are kept as they are when nothing else
    // needs escaping.
    QTest::newRow("underscore first") << "_x.y"
                                      << "_x.y";
    // A space becomes _20 and any escaping adds a leading underscore, so last vacuum gives
    // _last_20vacuum.
    QTest::newRow("space") << "last vacuum"
                           << "_last_20vacuum";
    // Once escaping is needed, an underscore inside is escaped too, as _5F, so the name reads back
    // without ambiguity.
    QTest::newRow("underscore inside escaped") << "a_b c"
                                               << "_a_5Fb_20c";
    // A leading digit only forces the prefix: 9lives becomes _9lives.
    QTest::newRow("digit first") << "9lives"
                                 << "_9lives";
    // Non-ASCII is escaped per UTF-8 byte: ä is the bytes C3 and A4, giving the prefix followed by
    // _C3_A4.
    QTest::newRow("non-ASCII") << QStringLiteral("ä") << "__C3_A4";
}

// Checks EscapeSettingName directly, then that the escaped form is the attribute name written to
// the file and that a lookup by the plain part finds it again.
void TestSettings::escapeNames()
{
    QFETCH(QString, segment);
    QFETCH(QString, escaped);
    QCOMPARE(EscapeSettingName(segment), escaped);
    {
        TRuvoLocalSettings settings;
        settings.SetFileName(m_file);
        settings.SetValue(segment, QStringLiteral("arvo"));
    }
    // The inner block has closed, so the store's destructor has written the file; on failure the
    // file text is printed.
    QVERIFY2(readFile(m_file).contains(escaped + QLatin1String("=\"arvo\"")), qPrintable(readFile(m_file)));
    TRuvoLocalSettings settings;
    settings.SetFileName(m_file);
    QCOMPARE(settings.GetValue(segment, QString()), QStringLiteral("arvo"));
}

// Keys split on slashes; an empty key or an empty part, as in a//b or a trailing slash, must throw
// with the same message.
void TestSettings::emptySegmentRaises()
{
    TRuvoLocalSettings settings;
    settings.SetFileName(m_file);
    for (const QString& key : {QString(), QStringLiteral("a//b"), QStringLiteral("a/")}) {
        try {
            settings.SetValue(key, 1);
            QFAIL("expected an exception");
        } catch (const ERuvoError& e) {
            QCOMPARE(e.Message(), QStringLiteral("A part of the pathname is invalid (missing)"));
        }
    }
}

// Reading only defaults from a missing file still creates it holding just the marked root, with no
// side files left behind.
void TestSettings::freshFile()
{
    {
        TRuvoLocalSettings settings;
        settings.SetFileName(m_file);
        QCOMPARE(settings.GetValue(QStringLiteral("ClientTabs"), true), true);
        QCOMPARE(settings.GetValue(QStringLiteral("SMTPServerPort"), 25), 25);
        QCOMPARE(settings.GetValue(QStringLiteral("MainWindowState"), -1), -1);
    }
    const QString text = readFile(m_file);
    // The UTF-8 marker attribute is written even though no value was set.
    QVERIFY2(text.contains(QLatin1String("<configuration UTF-8=\"True\"/>")), qPrintable(text));
    QVERIFY(!QFileInfo::exists(m_file + QLatin1String(".bak")));
    QVERIFY(!QFileInfo::exists(m_file + QLatin1String(".new")));
}

// Booleans parse true and false in any case, and any other text yields the default, which C shows
// with both defaults. Integers need the whole text numeric: 12a yields the default 7, unlike the
// database store, which throws.
void TestSettings::localValueTypes()
{
    writeFile(m_file, "<configuration UTF-8=\"True\" A=\"tRuE\" B=\"false\" C=\"kyllä\" N=\"12\" M=\"12a\"/>");
    TRuvoLocalSettings settings;
    settings.SetFileName(m_file);
    QCOMPARE(settings.GetValue(QStringLiteral("A"), false), true);
    QCOMPARE(settings.GetValue(QStringLiteral("B"), true), false);
    QCOMPARE(settings.GetValue(QStringLiteral("C"), true), true);
    QCOMPARE(settings.GetValue(QStringLiteral("C"), false), false);
    QCOMPARE(settings.GetValue(QStringLiteral("N"), 0), 12);
    QCOMPARE(settings.GetValue(QStringLiteral("M"), 7), 7);
    // Written booleans come back as True and False and integers as their decimal text when read as
    // strings.
    settings.SetValue(QStringLiteral("D"), true);
    settings.SetValue(QStringLiteral("E"), false);
    settings.SetValue(QStringLiteral("F"), -3);
    QCOMPARE(settings.GetValue(QStringLiteral("D"), QString()), QStringLiteral("True"));
    QCOMPARE(settings.GetValue(QStringLiteral("E"), QString()), QStringLiteral("False"));
    QCOMPARE(settings.GetValue(QStringLiteral("F"), QString()), QStringLiteral("-3"));
}

// Slash-separated keys become nested elements with the last part as an attribute:
// Visit/Window/Left set to 40 becomes a Window element carrying Left="40".
void TestSettings::nestedKeys()
{
    {
        TRuvoLocalSettings settings;
        settings.SetFileName(m_file);
        settings.SetValue(QStringLiteral("Visit/Window/Left"), 40);
    }
    QVERIFY(readFile(m_file).contains(QLatin1String("<Window Left=\"40\"/>")));
    TRuvoLocalSettings settings;
    settings.SetFileName(m_file);
    QCOMPARE(settings.GetValue(QStringLiteral("Visit/Window/Left"), 0), 40);
    // A branch that does not exist yields the default, not an error.
    QCOMPARE(settings.GetValue(QStringLiteral("Visit/Other/Left"), 5), 5);
}

// Setting the value already stored must leave Modified false and make Flush write nothing.
void TestSettings::sameValueNotModified()
{
    {
        TRuvoLocalSettings settings;
        settings.SetFileName(m_file);
        settings.SetValue(QStringLiteral("Language"), QStringLiteral("en"));
    }
    const QDateTime written = QFileInfo(m_file).lastModified();
    // Removing the backup from the first save lets any new save show itself by recreating it.
    QFile::remove(m_file + QLatin1String(".bak"));
    TRuvoLocalSettings settings;
    settings.SetFileName(m_file);
    settings.SetValue(QStringLiteral("Language"), QStringLiteral("en"));
    QVERIFY(!settings.Modified());
    settings.Flush();
    QVERIFY(!QFileInfo::exists(m_file + QLatin1String(".bak"))); // nothing was written
    // An unchanged modification time also shows the file was not rewritten.
    QCOMPARE(QFileInfo(m_file).lastModified(), written);
}

// Flush keeps the previous file as .bak, leaves no .new behind, and clears Modified.
void TestSettings::flushKeepsBackup()
{
    {
        TRuvoLocalSettings settings;
        settings.SetFileName(m_file);
        settings.SetValue(QStringLiteral("Language"), QStringLiteral("en"));
    }
    const QString first = readFile(m_file);
    {
        TRuvoLocalSettings settings;
        settings.SetFileName(m_file);
        settings.SetValue(QStringLiteral("Language"), QStringLiteral("fi"));
        settings.Flush();
        QVERIFY(!settings.Modified());
    }
    QCOMPARE(readFile(m_file + QLatin1String(".bak")), first);
    QVERIFY(readFile(m_file).contains(QLatin1String("Language=\"fi\"")));
    QVERIFY(!QFileInfo::exists(m_file + QLatin1String(".new")));
}

// With no settings file but a .bak present, opening reads the backup's values and puts a settings
// file back in place.
void TestSettings::missingFileRestoredFromBackup()
{
    writeFile(m_file + QLatin1String(".bak"), "<configuration UTF-8=\"True\" Password=\"salainen\"/>");
    TRuvoLocalSettings settings;
    settings.SetFileName(m_file);
    QCOMPARE(settings.GetValue(QStringLiteral("Password"), QString()), QStringLiteral("salainen"));
    QVERIFY(QFileInfo::exists(m_file));
}

void TestSettings::damagedFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("not XML") << QByteArray("this is not xml at all");
    QTest::newRow("truncated") << QByteArray("<configuration UTF-8=\"True\" Language=\"e");
    QTest::newRow("empty") << QByteArray();
}

void TestSettings::damagedFile()
{
    QFETCH(QByteArray, content);
    // Without a backup the error reaches the caller and the file stays for the user to inspect.
    writeFile(m_file, content);
    {
        TRuvoLocalSettings settings;
        QVERIFY_THROWS_EXCEPTION(ERuvoError, settings.SetFileName(m_file));
    }
    // The byte-for-byte compare shows that a failed open neither rewrites nor removes the damaged
    // file.
    QCOMPARE(readFile(m_file).toUtf8(), content);

    // With a backup the backup takes its place silently.
    writeFile(m_file + QLatin1String(".bak"), "<configuration UTF-8=\"True\" Language=\"en\"/>");
    TRuvoLocalSettings settings;
    settings.SetFileName(m_file);
    QCOMPARE(settings.GetValue(QStringLiteral("Language"), QString()), QStringLiteral("en"));
}

// Well-formed XML whose root is not configuration is rejected with its own message, and the file
// is left as it was.
void TestSettings::wrongRoot()
{
    writeFile(m_file, "<settings Language=\"en\"/>");
    {
        TRuvoLocalSettings settings;
        try {
            settings.SetFileName(m_file);
            QFAIL("expected an exception");
        } catch (const ERuvoError& e) {
            QCOMPARE(e.Message(), QStringLiteral("XML file has wrong root element name"));
        }
    }
    QCOMPARE(readFile(m_file), QStringLiteral("<settings Language=\"en\"/>"));
}

void TestSettings::characterRepair()
{
    // "Mäki" written by an old version: each UTF-8 byte became a character of its own.
    writeFile(m_file, "<configuration Name=\"M\xc3\x83\xc2\xa4ki\" Plain=\"abc\" Right=\"\xc3\xa4\"/>");
    {
        TRuvoLocalSettings settings;
        settings.SetFileName(m_file);
        QCOMPARE(settings.GetValue(QStringLiteral("Name"), QString()), QStringLiteral("Mäki"));
        // Plain ASCII and text that is already correct pass through the repair unchanged.
        QCOMPARE(settings.GetValue(QStringLiteral("Plain"), QString()), QStringLiteral("abc"));
        QCOMPARE(settings.GetValue(QStringLiteral("Right"), QString()), QStringLiteral("ä"));
        // The repair sets the marker, which reads like any other boolean setting.
        QCOMPARE(settings.GetValue(QStringLiteral("UTF-8"), false), true);
    }
    // Once marked, values are never decoded again.
    writeFile(m_file, "<configuration UTF-8=\"True\" Name=\"M\xc3\x83\xc2\xa4ki\"/>");
    TRuvoLocalSettings settings;
    settings.SetFileName(m_file);
    // With the marker present the text is returned exactly as stored, with no repair.
    QCOMPARE(settings.GetValue(QStringLiteral("Name"), QString()), QStringLiteral("M\u00c3\u00a4ki"));
}

void TestSettings::otherEncodingsRoundTrip_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // The same document in three encodings, each naming its own encoding in the XML declaration.
    const QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>\n"
                                        "<configuration UTF-8=\"True\" Database=\"/home/äijä/ruvo.db\"/>\n");
    // toLatin1 loses nothing here, because every character of the text, ä included, exists in
    // Latin-1.
    QTest::newRow("ISO-8859-1") << text.arg(QLatin1String("ISO-8859-1")).toLatin1();
    // The bytes FF FE are the little-endian byte-order mark; the text's UTF-16 code units follow
    // as they lie in memory, two bytes each.
    QByteArray utf16("\xff\xfe");
    const QString utf16Text = text.arg(QLatin1String("UTF-16"));
    utf16.append(reinterpret_cast<const char*>(utf16Text.utf16()), utf16Text.size() * 2);
    QTest::newRow("UTF-16") << utf16;
    QTest::newRow("UTF-8") << text.arg(QLatin1String("UTF-8")).toUtf8();
}

// Whatever encoding the file arrives in, the non-ASCII path must survive two read, change and save
// rounds, and the saved file is UTF-8 with a declaration saying so.
void TestSettings::otherEncodingsRoundTrip()
{
    QFETCH(QByteArray, bytes);
    writeFile(m_file, bytes);
    // Read, change, write, and read again twice: the value survives every round.
    for (int round = 0; round < 2; ++round) {
        TRuvoLocalSettings settings;
        settings.SetFileName(m_file);
        QCOMPARE(settings.GetValue(QStringLiteral("Database"), QString()), QStringLiteral("/home/äijä/ruvo.db"));
        settings.SetValue(QStringLiteral("Language"), round == 0 ? QStringLiteral("en") : QStringLiteral("fi"));
        settings.Flush();
    }
    const QString written = readFile(m_file);
    // The saved declaration names the encoding in lower case.
    QVERIFY2(written.startsWith(QLatin1String("<?xml version=\"1.0\" encoding=\"utf-8\"?>")), qPrintable(written));
    QVERIFY(written.contains(QStringLiteral("/home/äijä/ruvo.db")));
}

// Blocks the .bak name, then the .new name, with folders that hold a file, so that Flush fails.
// Each failure must be reported through the message hook and must keep the unsaved change for a
// later save.
void TestSettings::writeFailures()
{
    // Captures what the store would show the user, in arrival order.
    MessageRecorder recorder;
    {
        // The backup name is taken by a folder that cannot be removed or replaced.
        QDir().mkpath(m_file + QLatin1String(".bak/blocker"));
        writeFile(m_file, "<configuration UTF-8=\"True\"/>");
        TRuvoLocalSettings settings;
        settings.SetFileName(m_file);
        settings.SetValue(QStringLiteral("Language"), QStringLiteral("en"));
        settings.Flush();
        // Modified stays set after the failed save, so the destructor tries again.
        QVERIFY(settings.Modified());
        QCOMPARE(recorder.messages.value(0),
                 QStringLiteral("Could not rename %1 to %1.bak - Unable to save settings").arg(m_file));
        // The new content had already reached .new before the rename to .bak failed.
        QVERIFY(readFile(m_file + QLatin1String(".new")).contains(QLatin1String("Language=\"en\"")));
        // Cleared while the store is still alive, so the destructor's retry can succeed.
        QDir(m_file + QLatin1String(".bak")).removeRecursively();
    }
    // The destructor wrote the file once the way was clear.
    QVERIFY(readFile(m_file).contains(QLatin1String("Language=\"en\"")));

    // The second case starts from an empty record, so value(0) is its own first message.
    recorder.messages.clear();
    // This time .new is blocked, so writing the new content fails before any rename.
    QDir().mkpath(m_file + QLatin1String(".new/blocker"));
    {
        TRuvoLocalSettings settings;
        settings.SetFileName(m_file);
        settings.SetValue(QStringLiteral("Language"), QStringLiteral("fi"));
        settings.Flush();
        QCOMPARE(recorder.messages.value(0),
                 QStringLiteral("Could not write %1.new - Unable to save settings").arg(m_file));
        QDir(m_file + QLatin1String(".new")).removeRecursively();
    }
    QVERIFY(readFile(m_file).contains(QLatin1String("Language=\"fi\"")));
}

// Sets up the isolated environment before the QCoreApplication exists, then runs every slot.
RUVO_TEST_MAIN(TestSettings, QCoreApplication)
#include "test_settings.moc"
