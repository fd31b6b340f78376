/*
 * Checks the CSV export of client search results. ClientExportText turns a TClients result and a
 * list of field codes into text, EncodeText converts that text to bytes in a chosen character set,
 * and WriteFileAtomically writes the file. pythonCsvRows parses the file back into rows and
 * reports any parse error. initTestCase saves five clients and searches once, sorted by name.
 * Between them they cover an address with a line break, a name with a comma, non-ASCII letters, a
 * quote inside an e-mail, a leading space and empty fields.
 */
#include "app/CsvUnit.h"
#include "clients/ClientExportData.h"
#include "clients/ClientUnit.h"
#include "storage/DatabaseUnit.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QFile>

using Rows = QList<QStringList>;

class TestClientExport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void columns_data();
    void columns();
    void characterSets_data();
    void characterSets();
    void emptyList();

private:
    void addClient(const QString& last, const QString& first, const QString& email, const QString& phone,
                   const QString& address);
    // Names the file after the current data tag, so each data row writes and reads its own file.
    QString exportFile(const QList<int>& fields, bool titleLine, TCsvCharset charset);

    TRuvoDatabase m_db;
    QTemporaryDir m_dir;
    // Searched once in initTestCase. Every test exports this same result.
    std::unique_ptr<TClients> m_clients;
};

void TestClientExport::addClient(const QString& last, const QString& first, const QString& email, const QString& phone,
                                 const QString& address)
{
    TClient client(m_db, -1);
    client.SetLastName(last);
    client.SetFirstNames(first);
    client.SetEmail(email);
    client.SetPhone(phone);
    client.SetAddress(address);
    client.Save();
}

void TestClientExport::initTestCase()
{
    m_db.FileName = m_dir.filePath(QStringLiteral("clients.db"));
    m_db.CreateDatabase();
    addClient(QStringLiteral("Aalto"), QStringLiteral("Aino"), QStringLiteral("aino@example.fi"),
              QStringLiteral(" 040 123 4567"), QStringLiteral("Kotikatu 1\r\n00100 Helsinki"));
    addClient(QStringLiteral("Berg"), QString(), QString(), QString(), QString());
    addClient(QStringLiteral("Ärrä"), QStringLiteral("Öljy"), QStringLiteral("arra@example.fi"), QString(), QString());
    addClient(QStringLiteral("Virtanen, Anna"), QString(), QString(), QStringLiteral("09 123"), QString());
    // This client has no name at all, so its empty full name sorts first in the result.
    addClient(QString(), QString(), QStringLiteral("o\"brien@example.ie"), QString(), QString());
    m_clients = std::make_unique<TClients>(m_db);
    // Sort column 1 ascending orders by normalised full name. None of the five clients is deleted,
    // so all five are found.
    m_clients->Search(1, true);
    QCOMPARE(m_clients->Count(), 5);
}

QString TestClientExport::exportFile(const QList<int>& fields, bool titleLine, TCsvCharset charset)
{
    const QString path = m_dir.filePath(QStringLiteral("clients-%1.csv").arg(QLatin1String(QTest::currentDataTag())));
    WriteFileAtomically(path, EncodeText(ClientExportText(m_db, m_clients->Result(), fields, titleLine), charset));
    return path;
}

void TestClientExport::columns_data()
{
    QTest::addColumn<QList<int>>("fields");
    QTest::addColumn<bool>("titleLine");
    QTest::addColumn<Rows>("rows");
    // The dialog's first choices: one address per line, clients without one left out, no title line.
    QTest::newRow("e-mail only") << QList<int>{efEmail} << false
                                 << Rows{{"o\"brien@example.ie"}, {"aino@example.fi"}, {"arra@example.fi"}};
    // Whatever order the field codes are given in, the columns come out as name, e-mail, phone,
    // address, with Finnish titles. The leading space and the line break inside the address
    // survive the round trip.
    QTest::newRow("every column, in field order")
        << QList<int>{efAddress, efClientName, efPhone, efEmail} << true
        << Rows{{"Asiakkaan nimi", "Sähköpostiosoite", "Puhelinnumero", "Osoite"},
                {"", "o\"brien@example.ie", "", ""},
                {"Aalto, Aino", "aino@example.fi", " 040 123 4567", "Kotikatu 1\r\n00100 Helsinki"},
                {"Berg", "", "", ""},
                {"Virtanen, Anna", "", "09 123", ""},
                {"Ärrä, Öljy", "arra@example.fi", "", ""}};
    // Even with a phone column present, only the client with no name is dropped. The others stay
    // whether or not they have a phone number.
    QTest::newRow("name and phone") << QList<int>{efClientName, efPhone} << false
                                    << Rows{{"Aalto, Aino", " 040 123 4567"},
                                            {"Berg", ""},
                                            {"Virtanen, Anna", "09 123"},
                                            {"Ärrä, Öljy", ""}};
}

void TestClientExport::columns()
{
    QFETCH(QList<int>, fields);
    QFETCH(bool, titleLine);
    QFETCH(Rows, rows);
    QString error;
    QCOMPARE(pythonCsvRows(exportFile(fields, titleLine, csUTF8), QStringLiteral("utf-8"), &error), rows);
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TestClientExport::characterSets_data()
{
    QTest::addColumn<int>("charset");
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<QByteArray>("line");
    // Each row gives the bytes that the file must end with in that character set: the name is
    // quoted because it contains a comma, and the line ends with CRLF.
    QTest::newRow("Windows-1252") << int(csWindows1252) << "cp1252" << QByteArray("\"\xC4rr\xE4, \xD6ljy\"\r\n");
    QTest::newRow("UTF-8") << int(csUTF8) << "utf-8" << QByteArray("\"\xC3\x84rr\xC3\xA4, \xC3\x96ljy\"\r\n");
}

void TestClientExport::characterSets()
{
    QFETCH(int, charset);
    QFETCH(QString, encoding);
    QFETCH(QByteArray, line);
    const QString path = exportFile({efClientName}, false, TCsvCharset(charset));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Compares raw bytes, so the character set is checked apart from any decoding.
    QVERIFY2(file.readAll().endsWith(line), line.constData());
    QString error;
    // The last row belongs to the client that sorts last by normalised name.
    QCOMPARE(pythonCsvRows(path, encoding, &error).last(), QStringList{QStringLiteral("Ärrä, Öljy")});
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

// With no clients found, a title line gives just the titles joined by a comma and followed by
// CRLF, and without a title line the text is empty.
void TestClientExport::emptyList()
{
    TClients none(m_db);
    none.SetName(QStringLiteral("Nobody by this name"));
    none.Search(1, true);
    QCOMPARE(ClientExportText(m_db, none.Result(), {efClientName, efEmail}, true),
             QStringLiteral("Asiakkaan nimi,Sähköpostiosoite\r\n"));
    QCOMPARE(ClientExportText(m_db, none.Result(), {efEmail}, false), QString());
}

RUVO_TEST_MAIN(TestClientExport, QCoreApplication)
#include "test_clientexport.moc"
