#include "attachments/AttachmentUnit.h"
#include "storage/DatabaseUnit.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>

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
    void idsSurviveOtherStatements();
    void sizeText_data();
    void sizeText();

private:
    QString writeFile(const QString& name, const QByteArray& bytes);
    QTemporaryDir m_dir;
    std::unique_ptr<TRuvoDatabase> m_db;
};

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

void TestAttachments::roundTrip_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty file") << "tyhjä.txt" << QByteArray();
    QTest::newRow("quote in the name") << "O'Brien \"lausunto\".pdf" << QByteArray("%PDF-1.4\n\x00\xff", 11);
    QByteArray large(50 * 1024 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < large.size(); ++i)
        large[i] = char((i * 2654435761u) >> 13);
    QTest::newRow("50 MB") << "röntgen.dcm" << large;
}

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
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray back = file.readAll();
    QCOMPARE(back.size(), bytes.size());
    QCOMPARE(QCryptographicHash::hash(back, QCryptographicHash::Sha256),
             QCryptographicHash::hash(bytes, QCryptographicHash::Sha256));
    if (bytes.isEmpty())
        QCOMPARE(sqliteShell(m_db->FileName, QStringLiteral("select length(Data) from Attachment")),
                 QStringLiteral("0"));
}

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

RUVO_TEST_MAIN(TestAttachments, QCoreApplication)
#include "test_attachments.moc"
