/*
 * Exercises the attachment store against a real database file. It covers adding files for a client
 * or a visit, listing them, changing descriptions, deleting, and saving the stored bytes back to a
 * file. It also covers the size limit, old Base64 text rows next to new blob rows, and failures in
 * the middle of streaming a file in pieces. init gives each test function a fresh file with two
 * clients and two visits of the first. Results are checked through the store and also with
 * sqliteShell reading the file directly, so a failed write must leave neither a row nor a larger
 * file. pattern supplies index-dependent bytes, and BrokenSource supplies a source that ends or
 * fails at a chosen offset.
 */
#include "attachments/AttachmentUnit.h"
#include "storage/DatabaseUnit.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstring>

namespace {

// Bytes that differ from piece to piece, so that a piece written twice or out of place shows.
QByteArray pattern(qsizetype size)
{
    // Uninitialized skips the zero fill, since the loop writes every byte.
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((quint64(i) * 2654435761u) >> 13);
    return bytes;
}

// Sizes around the pieces the store streams: 192 KiB of the file become 256 KiB of Base64 text.
constexpr qsizetype kPiece = 192 * 1024;

// A file that gives its bytes up to a point, then a read error or its end.
class BrokenSource final : public QIODevice
{
public:
    // Opens itself in the constructor so it can go straight to AddAttachment.
    BrokenSource(QByteArray bytes, qint64 stopAt, bool readError)
        : m_bytes(std::move(bytes)), m_stopAt(stopAt), m_readError(readError)
    {
        open(QIODevice::ReadOnly);
    }
    // Sequential: no seeking and no size of its own, so the reader must rely on the size passed
    // beside it.
    bool isSequential() const override { return true; }

protected:
    // Copies the smallest of the request, the bytes left before m_stopAt and the bytes left in the
    // array. From m_stopAt on, it returns 0 for an end or -1 with an error string. With m_stopAt
    // at 2 * kPiece + 100 and reads of kPiece, the calls return 196608, 196608 and 100, then the
    // end or the error.
    qint64 readData(char* data, qint64 maxSize) override
    {
        if (m_position >= m_stopAt) {
            if (!m_readError)
                return 0;
            setErrorString(QStringLiteral("Input/output error"));
            return -1;
        }
        const qint64 n = std::min({maxSize, m_stopAt - m_position, qint64(m_bytes.size()) - m_position});
        memcpy(data, m_bytes.constData() + m_position, size_t(n));
        m_position += n;
        return n;
    }
    // Writing is refused; the device is only ever read.
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    qint64 m_stopAt;
    bool m_readError;
    qint64 m_position = 0;
};

} // namespace

class TestAttachments : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void ownersAndLists();
    void descriptionKeepsChangeDate();
    void roundTrip_data();
    void roundTrip();
    void unspecifiedOwner();
    void tooLarge_data();
    void tooLarge();
    void failureLeavesNoRow_data();
    void failureLeavesNoRow();
    void oldAndNewRows_data();
    void oldAndNewRows();
    void missingValue();
    void damagedValue();
    void idsSurviveOtherStatements();
    void sizeText_data();
    void sizeText();

private:
    QString writeFile(const QString& name, const QByteArray& bytes);
    QByteArray readFile(const QString& path);
    QTemporaryDir m_dir;
    std::unique_ptr<TRuvoDatabase> m_db;
};

// Each function gets its own file, with clients 1 and 2 and two visits of client 1 that
// ownersAndLists expects as visits 1 and 2.
void TestAttachments::init()
{
    m_db = std::make_unique<TRuvoDatabase>();
    m_db->FileName = m_dir.filePath(QStringLiteral("%1.db").arg(QTest::currentTestFunction()));
    QFile::remove(m_db->FileName);
    m_db->CreateDatabase();
    m_db->ExecSQL(QStringLiteral("insert into Client (LastName) values ('Virtanen'), ('Laine')"));
    m_db->ExecSQL(QStringLiteral("insert into Visit (ClientID, Date) values (1, '2024-01-01'), (1, '2024-02-01')"));
}

QString TestAttachments::writeFile(const QString& name, const QByteArray& bytes)
{
    const QString path = m_dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write the fixture");
    file.write(bytes);
    return path;
}

// Returns a marker rather than failing, so a missing file shows up in the compare that follows.
QByteArray TestAttachments::readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "(missing)";
    return file.readAll();
}

// A visit of 0 attaches to the client alone. Select with client 0 lists a visit's attachments, and
// Select returns false when nothing matches, as for client 2.
void TestAttachments::ownersAndLists()
{
    TAttachments store(*m_db);
    const QString path = writeFile(QStringLiteral("kuva.png"), "png");
    store.AddAttachment(1, 0, path, QStringLiteral("oma"), QStringLiteral("kuva.png"));
    store.AddAttachment(1, 1, path, QStringLiteral("käynti 1"), QStringLiteral("kuva.png"));
    store.AddAttachment(1, 2, path, QStringLiteral("käynti 2 a"), QStringLiteral("kuva.png"));
    store.AddAttachment(1, 2, path, QStringLiteral("käynti 2 b"), QStringLiteral("kuva.png"));
    auto descriptions = [&](int client, int visit) {
        QStringList list;
        store.Select(client, visit);
        for (int i = 0; i < store.Count(); ++i)
            list << store.Description(i);
        return list;
    };
    QCOMPARE(descriptions(1, 0), QStringList{"oma"});
    QCOMPARE(descriptions(0, 1), QStringList{"käynti 1"});
    QCOMPARE(descriptions(0, 2), (QStringList{"käynti 2 a", "käynti 2 b"}));
    QVERIFY(!store.Select(2, 0));
    // A visit's attachment belongs to the visit's client.
    QCOMPARE(sqliteShell(m_db->FileName, QStringLiteral("select ClientID, ifnull(VisitID, '-') from Attachment")),
             QStringLiteral("1|-\n1|1\n1|2\n1|2"));
}

// ChangeDate is pushed back by plain SQL, so a SetDescription that touched it would no longer
// compare equal. The quotes in the new description must survive the round trip.
void TestAttachments::descriptionKeepsChangeDate()
{
    TAttachments store(*m_db);
    store.AddAttachment(1, 0, writeFile(QStringLiteral("a.txt"), "a"), QStringLiteral("vanha"),
                        QStringLiteral("a.txt"));
    m_db->ExecSQL(QStringLiteral("update Attachment set ChangeDate='2020-01-01 00:00:00'"));
    store.Select(1, 0);
    store.SetDescription(store.ID(0), QStringLiteral("Uusi 'kuvaus'"));
    store.Select(1, 0);
    QCOMPARE(store.Description(0), QStringLiteral("Uusi 'kuvaus'"));
    QCOMPARE(store.ChangeDate(0), EncodeDate(2020, 1, 1));
    QVERIFY(store.DeleteAttachment(store.ID(0)));
    QVERIFY(!store.Select(1, 0));
}

// Sizes straddle the piece boundary: exactly one piece, one byte over, three pieces and two bytes,
// and a large odd size. Beside them are an empty file, quotes in the name and a single byte with
// the high bit set.
void TestAttachments::roundTrip_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty file") << "tyhjä.txt" << QByteArray();
    QTest::newRow("quote in the name") << "O'Brien \"lausunto\".pdf" << QByteArray("%PDF-1.4\n\x00\xff", 11);
    QTest::newRow("one byte") << "a" << QByteArray("\x80", 1);
    QTest::newRow("exactly one piece") << "yksi.bin" << pattern(kPiece);
    QTest::newRow("one piece and a byte") << "yksi+1.bin" << pattern(kPiece + 1);
    QTest::newRow("three pieces and two bytes") << "kolme+2.bin" << pattern(3 * kPiece + 2);
    QTest::newRow("50 MB") << "röntgen.dcm" << pattern(50 * 1024 * 1024 + 7);
}

// The target starts with longer content, so the size compare catches a save that fails to
// truncate.
void TestAttachments::roundTrip()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    TAttachments store(*m_db);
    store.AddAttachment(1, 0, writeFile(name, bytes), QStringLiteral("kuvaus"), name);
    QVERIFY(store.Select(1, 0));
    QCOMPARE(store.FileName(0), name);
    QCOMPARE(store.Size(0), bytes.size());
    const QString target = m_dir.filePath(QStringLiteral("takaisin.bin"));
    writeFile(QStringLiteral("takaisin.bin"), "vanha sisältö, joka korvataan");
    store.SaveToFile(store.ID(0), target);
    const QByteArray back = readFile(target);
    QCOMPARE(back.size(), bytes.size());
    QCOMPARE(QCryptographicHash::hash(back, QCryptographicHash::Sha256),
             QCryptographicHash::hash(bytes, QCryptographicHash::Sha256));
    // Whoever reads the column as text gets the file's Base64, as before.
    m_db->Query(QStringLiteral("select Data from Attachment"));
    QVERIFY(m_db->Fields()[0].AsString() == QString::fromLatin1(bytes.toBase64()));
    // Only small values go through the shell, keeping its output short.
    if (bytes.size() < 100)
        QCOMPARE(sqliteShell(m_db->FileName, QStringLiteral("select Data from Attachment")),
                 QString::fromLatin1(bytes.toBase64()));
}

// Client 0 is refused with a fixed message and a missing source file throws; neither leaves a row.
void TestAttachments::unspecifiedOwner()
{
    TAttachments store(*m_db);
    try {
        store.AddAttachment(0, 0, writeFile(QStringLiteral("x"), "x"), QString(), QStringLiteral("x"));
        QFAIL("expected an exception");
    } catch (const ERuvoError& e) {
        QCOMPARE(e.Message(), QStringLiteral("Cannot create a new attachment for unspecified client"));
    }
    QVERIFY_THROWS_EXCEPTION(ERuvoError, store.AddAttachment(1, 0, m_dir.filePath(QStringLiteral("puuttuu")), QString(),
                                                             QStringLiteral("puuttuu")));
    QCOMPARE(sqliteShell(m_db->FileName, QStringLiteral("select count(*) from Attachment")), QStringLiteral("0"));
}

void TestAttachments::tooLarge_data()
{
    // The engine stores no row longer than 1,000,000,000 bytes; 750,000,000 bytes are that many Base64 characters
    // before the row's other columns.
    QTest::addColumn<qint64>("size");
    // 740000000 bytes take 246666667 Base64 groups, which is 986666668 characters and leaves room
    // under the engine's limit. 750000000 bytes take exactly the limit before any other column.
    QTest::addColumn<bool>("fits");
    QTest::newRow("740 MB fits") << qint64(740000000) << true;
    QTest::newRow("750 MB is over the engine's limit") << qint64(750000000) << false;
    QTest::newRow("beyond 32-bit sizes") << qint64(5) * 1024 * 1024 * 1024 << false;
}

// TooLargeMessage returns an empty string when the size fits, and the refusal text otherwise.
void TestAttachments::tooLarge()
{
    QFETCH(qint64, size);
    QFETCH(bool, fits);
    TAttachments store(*m_db);
    const QString expected = QStringLiteral("Tiedosto on liian suuri tallennettavaksi tietokantaan. Suurin mahdollinen "
                                            "koko on 715 MB.");
    QCOMPARE(store.TooLargeMessage(size, QStringLiteral("iso.bin"), QStringLiteral("kuvaus")),
             fits ? QString() : expected);
    if (fits)
        return; // storing 740 MB is for the benchmark, not the test run
    // A sparse file: refused from its size alone, before a byte of it is read.
    const QString path = m_dir.filePath(QStringLiteral("iso.bin"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QVERIFY(file.resize(size));
    }
    // Recorded so the last compare proves the refusal wrote nothing, not even free pages.
    const qint64 databaseSize = QFileInfo(m_db->FileName).size();
    try {
        store.AddAttachment(1, 0, path, QStringLiteral("kuvaus"), QStringLiteral("iso.bin"));
        QFAIL("expected an exception");
    } catch (const ERuvoError& e) {
        QCOMPARE(e.Message(), expected);
    }
    QFile::remove(path);
    QCOMPARE(sqliteShell(m_db->FileName, QStringLiteral("select count(*) from Attachment")), QStringLiteral("0"));
    QCOMPARE(QFileInfo(m_db->FileName).size(), databaseSize);
}

void TestAttachments::failureLeavesNoRow_data()
{
    QTest::addColumn<QString>("failure");
    QTest::newRow("the file cannot be read midway") << "read error";
    QTest::newRow("the file ends before its size") << "shorter";
    QTest::newRow("the file goes on past its size") << "longer";
    QTest::newRow("the disk fills up") << "disk full";
    QTest::newRow("another program keeps the commit waiting") << "busy";
}

// A first row goes in before the failure, so the checks can show that it stays untouched.
void TestAttachments::failureLeavesNoRow()
{
    QFETCH(QString, failure);
    TAttachments store(*m_db);
    store.AddAttachment(1, 0, writeFile(QStringLiteral("vanha.txt"), "vanha"), QStringLiteral("vanha"),
                        QStringLiteral("vanha.txt"));
    // Five pieces, the last holding one byte, so the failures at 2 * kPiece + 100 land in the
    // third piece.
    const QByteArray bytes = pattern(4 * kPiece + 1);
    const QString path = writeFile(QStringLiteral("uusi.bin"), bytes);
    const qint64 databaseSize = QFileInfo(m_db->FileName).size();
    const auto add = [&] { store.AddAttachment(1, 0, path, QStringLiteral("uusi"), QStringLiteral("uusi.bin")); };
    bool failed = false;
    // SIGXFSZ is ignored, so exceeding the file size limit makes the write fail with an error
    // instead of ending the process. The limit allows only 64 KiB of growth, and the old limit is
    // restored before any check.
    if (failure == QLatin1String("disk full")) {
        // No file of this process may grow past this size: the database file cannot take the new value.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit old = {};
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit limit = old;
        limit.rlim_cur = rlim_t(databaseSize + 64 * 1024);
        setrlimit(RLIMIT_FSIZE, &limit);
        try {
            add();
        } catch (const EDatabaseError&) {
            failed = true;
        }
        setrlimit(RLIMIT_FSIZE, &old);
    } else if (failure == QLatin1String("busy")) {
        // The reader's open read transaction makes the store's commit wait. The busy timings are
        // cut so the wait gives up quickly, then set back to 10000 and 1000.
        TRuvoDatabase::SetBusyTimings(200, 1);
        TRuvoDatabase reader;
        reader.FileName = m_db->FileName;
        reader.ExecSQL(QStringLiteral("begin"));
        reader.Query(QStringLiteral("select count(*) from Attachment"));
        try {
            add();
        } catch (const EDatabaseError&) {
            failed = true;
        }
        reader.ExecSQL(QStringLiteral("rollback"));
        TRuvoDatabase::SetBusyTimings(10000, 1000);
    } else {
        // Past the first pieces, so that part of the value is already written when the source fails.
        const qint64 stopAt = failure == QLatin1String("longer") ? bytes.size() : 2 * kPiece + 100;
        BrokenSource source(bytes, stopAt, failure == QLatin1String("read error"));
        const qint64 size = failure == QLatin1String("longer") ? bytes.size() - 1 : bytes.size();
        try {
            store.AddAttachment(1, 0, source, size, QStringLiteral("uusi"), QStringLiteral("uusi.bin"));
        } catch (const ERuvoError& e) {
            // Only an error whose message names the file counts as the expected failure.
            failed = e.Message().contains(QLatin1String("uusi.bin"));
        }
    }
    QVERIFY(failed);
    QCOMPARE(sqliteShell(m_db->FileName, QStringLiteral("select Description, Data from Attachment")),
             QStringLiteral("vanha|") + QString::fromLatin1(QByteArray("vanha").toBase64()));
    QCOMPARE(sqliteShell(m_db->FileName, QStringLiteral("pragma integrity_check")), QStringLiteral("ok"));
    // An equal size shows that the failed write left no growth behind.
    QCOMPARE(QFileInfo(m_db->FileName).size(), databaseSize);
    // The store works again once the cause is gone.
    add();
    QCOMPARE(sqliteShell(m_db->FileName, QStringLiteral("select count(*) from Attachment")), QStringLiteral("2"));
}

void TestAttachments::oldAndNewRows_data()
{
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<QString>("noise");
    QTest::addColumn<int>("every");
    QTest::newRow("plain Base64") << "UTF-8"
                                  << "" << 0;
    QTest::newRow("line breaks every 76") << "UTF-8"
                                          << "\r\n"
                                          << 76;
    QTest::newRow("spaces at odd places") << "UTF-8"
                                          << " " << 1001;
    QTest::newRow("stray padding") << "UTF-8"
                                   << "=" << 4099;
    QTest::newRow("UTF-16le database") << "UTF-16le"
                                       << "" << 0;
    QTest::newRow("UTF-16be database, line breaks") << "UTF-16be"
                                                    << "\n"
                                                    << 64;
}

void TestAttachments::oldAndNewRows()
{
    QFETCH(QString, encoding);
    QFETCH(QString, noise);
    QFETCH(int, every);
    if (encoding != QLatin1String("UTF-8")) {
        // A database that holds its text in UTF-16, made before the tables.
        m_db = std::make_unique<TRuvoDatabase>();
        m_db->FileName = m_dir.filePath(QStringLiteral("utf16.db"));
        QFile::remove(m_db->FileName);
        sqliteShell(m_db->FileName,
                    QStringLiteral("pragma encoding='%1'; create table Empty (x); drop table Empty;").arg(encoding));
        m_db->CreateDatabase();
        m_db->ExecSQL(QStringLiteral("insert into Client (LastName) values ('Virtanen')"));
        QCOMPARE(sqliteShell(m_db->FileName, QStringLiteral("pragma encoding")), encoding);
    }
    // An old row holds the whole Base64 text as one value, now and then with characters outside the alphabet
    // that the decoder skips; they move the piece boundaries off the groups of four.
    const QByteArray bytes = pattern(2 * kPiece + 5);
    const QString clean = QString::fromLatin1(bytes.toBase64());
    QString text;
    // Splits the clean text into runs of every characters joined by noise; every = 0 gives one run
    // and no noise. With 76 and "\r\n", the value becomes lines of 76 characters.
    for (qsizetype i = 0; i<clean.size(); i += every> 0 ? every : clean.size())
        text += (i > 0 ? noise : QString()) + clean.mid(i, every > 0 ? every : clean.size());
    // The old row is written by SQL as text, unlike the store's own blob, as the typeof check
    // below confirms.
    m_db->ExecSQL(QStringLiteral("insert into Attachment (ClientID, FileName, Description, Size, Data) values (1, "
                                 "'vanha.bin', 'vanha', %1, '%2')")
                      .arg(bytes.size())
                      .arg(text));
    TAttachments store(*m_db);
    store.AddAttachment(1, 0, writeFile(QStringLiteral("uusi.bin"), bytes), QStringLiteral("uusi"),
                        QStringLiteral("uusi.bin"));
    QCOMPARE(sqliteShell(m_db->FileName, QStringLiteral("select typeof(Data) from Attachment order by ID")),
             QStringLiteral("text\nblob"));
    QVERIFY(store.Select(1, 0));
    QCOMPARE(store.Count(), 2);
    for (int i = 0; i < 2; ++i) {
        const QString target = m_dir.filePath(QStringLiteral("takaisin%1.bin").arg(i));
        store.SaveToFile(store.ID(i), target);
        // Both rows must save to what the noisy text decodes to, and the check after the loop
        // shows that this equals the original bytes.
        QVERIFY2(readFile(target) == Base64ToBytes(text), qPrintable(store.FileName(i)));
    }
    QVERIFY(Base64ToBytes(text) == bytes);
    // The new row reads as the same text through the engine's text interface, whatever the file's encoding.
    QVERIFY(sqliteShell(m_db->FileName, QStringLiteral("select Data from Attachment where FileName = 'uusi.bin'")) ==
            QString::fromLatin1(bytes.toBase64()));
}

// A null value saves as an empty file that replaces the target's content. An ID with no row throws
// and leaves the target as it was.
void TestAttachments::missingValue()
{
    m_db->ExecSQL(QStringLiteral(
        "insert into Attachment (ClientID, FileName, Description, Size, Data) values (1, 'tyhjä', '', 0, null)"));
    TAttachments store(*m_db);
    QVERIFY(store.Select(1, 0));
    const QString target = writeFile(QStringLiteral("kohde.txt"), "ennallaan");
    store.SaveToFile(store.ID(0), target);
    QCOMPARE(readFile(target), QByteArray());
    writeFile(QStringLiteral("kohde.txt"), "ennallaan");
    QVERIFY_THROWS_EXCEPTION(ERuvoError, store.SaveToFile(store.ID(0) + 1, target));
    QCOMPARE(readFile(target), QByteArray("ennallaan"));
}

// 6000 is divisible by 3, so the marker's bytes start on a group boundary. Their Base64 text
// therefore appears verbatim in the stored value, where damageTablePage can find it.
void TestAttachments::damagedValue()
{
    // The first pages of the value are plain; the marker stands on a later page of it only.
    const QByteArray bytes = QByteArray(6000, 'a') + QByteArray("Merkki").repeated(5000);
    TAttachments store(*m_db);
    store.AddAttachment(1, 0, writeFile(QStringLiteral("kuva.png"), bytes), QString(), QStringLiteral("kuva.png"));
    // The connection's open dataset is closed before the file is altered underneath it.
    m_db->CloseDataset();
    QVERIFY(!damageTablePage(m_db->FileName, QByteArray("Merkki").repeated(4).toBase64()).isEmpty());
    QVERIFY(store.Select(1, 0));
    try {
        store.SaveToFile(store.ID(0), m_dir.filePath(QStringLiteral("takaisin.png")));
        QFAIL("the damaged value was read without a complaint");
    } catch (const EDatabaseDamaged& e) {
        QVERIFY(e.Message().startsWith(QStringLiteral("Tietokantatiedosto on vahingoittunut.")));
    }
}

// ID(1) comes from the Select made before the other statement, and it must still name row "b"
// afterwards.
void TestAttachments::idsSurviveOtherStatements()
{
    TAttachments store(*m_db);
    store.AddAttachment(1, 0, writeFile(QStringLiteral("a"), "a"), QStringLiteral("a"), QStringLiteral("a"));
    store.AddAttachment(1, 0, writeFile(QStringLiteral("b"), "b"), QStringLiteral("b"), QStringLiteral("b"));
    store.Select(1, 0);
    // Another part of the program runs its own statement on the shared connection, as the autosave does.
    m_db->Query(QStringLiteral("update Client set Phone='1' where ID=2"));
    store.DeleteAttachment(store.ID(1));
    QCOMPARE(sqliteShell(m_db->FileName, QStringLiteral("select Description from Attachment")), QStringLiteral("a"));
}

// Sizes are divided down and truncated: 1048575 bytes is 1023.999 KiB and shows as "1023 kB".
void TestAttachments::sizeText_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << qint64(0) << "0 B";
    QTest::newRow("1023") << qint64(1023) << "1023 B";
    QTest::newRow("1024") << qint64(1024) << "1 kB";
    QTest::newRow("1048575") << qint64(1048575) << "1023 kB";
    QTest::newRow("1048576") << qint64(1048576) << "1 MB";
    QTest::newRow("52428800") << qint64(52428800) << "50 MB";
}

void TestAttachments::sizeText()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(SizeText(bytes), text);
}

// QCoreApplication, since the store needs no widgets.
RUVO_TEST_MAIN(TestAttachments, QCoreApplication)
#include "test_attachments.moc"
