/*
 * Tests the CSV export path. It checks how TCsvWriter quotes single fields and that whole rows
 * read back unchanged through Python's csv reader. It checks how EncodeText turns text into
 * Windows-1252 or UTF-8 bytes and which characters are reported as missing from Windows-1252. It
 * also checks that WriteFileAtomically replaces a file whole, or leaves the folder as it was when
 * the write fails. The write tests share m_dir but each works in a subfolder of its own, so the
 * file listing a test checks holds only what that test wrote.
 */
#include "app/CsvUnit.h"
#include "app/ResourceStrings.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace {

// A text with NUL characters in it, which a plain literal would end at.
template <size_t N> QString text(const char16_t (&literal)[N])
{
    return QString::fromUtf16(literal, N - 1);
}

} // namespace

class TestCsv : public QObject
{
    Q_OBJECT

private slots:
    void fields_data();
    void fields();
    void anyTextReadsBack_data();
    void anyTextReadsBack();
    void windows1252_data();
    void windows1252();
    void missingCharacters();
    void writeNewAndReplace();
    void failedWriteKeepsOldFile();
    void failedWriteLeavesNoFile_data();
    void failedWriteLeavesNoFile();

private:
    // Hidden files are listed too, so a leftover file whose name starts with a dot is not missed
    // by the checks that a folder holds only the expected file.
    QStringList filesIn(const QString& folder) const { return QDir(folder).entryList(QDir::Files | QDir::Hidden); }
    QTemporaryDir m_dir;
};

void TestCsv::fields_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("field");
    // Each row pairs a value with the exact field text Field must give. A value is wrapped in
    // double quotes when it holds a comma, a double quote, a line feed, a carriage return, or
    // leading or trailing white space, and each quote inside is doubled. A semicolon is left bare,
    // so only the comma is the delimiter.
    QTest::newRow("plain") << "Virtanen Anna"
                           << "Virtanen Anna";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("delimiter") << "Virtanen, Anna"
                               << "\"Virtanen, Anna\"";
    QTest::newRow("quotes") << "Apteekki \"Kaisla\""
                            << "\"Apteekki \"\"Kaisla\"\"\"";
    QTest::newRow("line break") << "Katu 1\nHelsinki"
                                << "\"Katu 1\nHelsinki\"";
    QTest::newRow("carriage return") << "a\rb"
                                     << "\"a\rb\"";
    QTest::newRow("leading space") << " 040 123"
                                   << "\" 040 123\"";
    QTest::newRow("trailing tab") << "x\t"
                                  << "\"x\t\"";
    QTest::newRow("semicolon is no delimiter") << "a;b"
                                               << "a;b";
    // NUL, BEL, the C1 control U+0085 and DEL are removed rather than quoted, and a value made
    // only of such characters becomes an empty, unquoted field.
    QTest::newRow("NUL and controls dropped") << text(u"a\u0000b\u0007c\u0085d\u007f") << "abcd";
    QTest::newRow("only controls") << text(u"\u0000\u0001") << "";
}

void TestCsv::fields()
{
    QFETCH(QString, value);
    QFETCH(QString, field);
    QCOMPARE(TCsvWriter().Field(value), field);
}

void TestCsv::anyTextReadsBack_data()
{
    QTest::addColumn<QStringList>("row");
    QTest::addColumn<QStringList>("readBack");
    // The second list is what the reader must give back: quotes, commas, a line break, a
    // formula-like text and a backslash all return unchanged, so the writer adds no escaping
    // beyond quoting.
    QTest::newRow("awkward texts") << QStringList{"\"", "\"\"", ",", "a,\"b\"\r\nc", " ", "", "=1+1", "\\"}
                                   << QStringList{"\"", "\"\"", ",", "a,\"b\"\r\nc", " ", "", "=1+1", "\\"};
    QTest::newRow("controls") << QStringList{text(u"x\u0000y"), text(u"\u001b[31m")} << QStringList{"xy", "[31m"};
    QTest::newRow("long paste") << QStringList{QString(10000, QLatin1Char('"')) + QString(10000, QLatin1Char(','))}
                                << QStringList{QString(10000, QLatin1Char('"')) + QString(10000, QLatin1Char(','))};
}

void TestCsv::anyTextReadsBack()
{
    QFETCH(QStringList, row);
    QFETCH(QStringList, readBack);
    TCsvWriter writer;
    writer.AddRow(row);
    // A row after the awkward one shows whether that row's record ended where it should; a stray
    // quote or line break would merge or split rows and change the expected count of two.
    writer.AddRow({QStringLiteral("last")});
    const QString path = m_dir.filePath(QStringLiteral("back.csv"));
    WriteFileAtomically(path, EncodeText(writer.Text(), csUTF8));
    QString error;
    const QList<QStringList> rows = pythonCsvRows(path, QStringLiteral("utf-8"), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(rows, (QList<QStringList>{readBack, {QStringLiteral("last")}}));
}

void TestCsv::windows1252_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("Finnish letters") << "Ärrä Öljy Åke" << QByteArray("\xC4rr\xE4 \xD6ljy \xC5ke");
    QTest::newRow("code page's own extras") << "€ – “x” Šž" << QByteArray("\x80 \x96 \x93x\x94 \x8A\x9E");
    // The byte literal is split because a hex escape takes every hex digit after it, and the d
    // would join the escape. The row also shows that ź and Ő keep their base letters, while Ł,
    // which has none, becomes a question mark.
    QTest::newRow("accented letters it lacks") << "Łódź Őry"
                                               << QByteArray("?\xF3"
                                                             "dz Ory");
    QTest::newRow("ligature") << "ﬁlmi" << QByteArray("filmi");
    // Characters with no base letter become one question mark each, the emoji included although it
    // takes two UTF-16 units.
    QTest::newRow("no base letter") << "Ω 😀 中" << QByteArray("? ? ?");
    QTest::newRow("C1 control is no byte of its own") << text(u"a\u0081b") << QByteArray("a?b");
    QTest::newRow("line ends kept") << "a\r\nb" << QByteArray("a\r\nb");
}

void TestCsv::windows1252()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(EncodeText(text, csWindows1252), bytes);
    // The UTF-8 branch must match Qt's own encoding for every row, so nothing is replaced or
    // dropped there, the C1 control included.
    QCOMPARE(EncodeText(text, csUTF8), text.toUtf8());
}

void TestCsv::missingCharacters()
{
    const QStringList missing = CharactersMissingFromWindows1252(QStringLiteral("Ärrä Łukasz 😀 Ł € 😀 ő"));
    // Each missing character is listed once, in order of first appearance: Ł and the emoji occur
    // twice but appear once, and Ä and € are absent because the code page has them.
    QCOMPARE(missing, (QStringList{"Ł", "😀", "ő"}));
    QVERIFY(CharactersMissingFromWindows1252(QStringLiteral("Ärrä € “x”")).isEmpty());
    QString many;
    for (char16_t c = 0x0410; c < 0x0430; ++c) // 32 Cyrillic letters
        many += QChar(c);
    // With 32 missing letters the text built from the list ends in an ellipsis, so a long list is
    // shortened rather than shown whole.
    QVERIFY(MissingCharactersText(CharactersMissingFromWindows1252(many)).endsWith(QChar(0x2026)));
}

void TestCsv::writeNewAndReplace()
{
    const QString folder = m_dir.filePath(QStringLiteral("replace"));
    QDir().mkpath(folder);
    const QString path = folder + QLatin1String("/out.csv");
    WriteFileAtomically(path, "first\r\n");
    WriteFileAtomically(path, "second\r\n");
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("second\r\n"));
    QCOMPARE(filesIn(folder), QStringList{QStringLiteral("out.csv")});
}

void TestCsv::failedWriteKeepsOldFile()
{
    const QString folder = m_dir.filePath(QStringLiteral("old"));
    QDir().mkpath(folder);
    const QString path = folder + QLatin1String("/export.csv");
    const QByteArray old("the export of last month\r\n");
    WriteFileAtomically(path, old);
    QString message;
    {
        // The limit object is destroyed at the end of this block, before the old file is read
        // back.
        FileSizeLimit limit(4096);
        try {
            WriteFileAtomically(path, QByteArray(100000, 'x'));
        } catch (const ERuvoError& e) {
            message = e.Message();
        }
    }
    QVERIFY2(message.startsWith(QLatin1String("Tiedostoon \"") + QDir::toNativeSeparators(path) +
                                QStringLiteral("\" kirjoittaminen epäonnistui (File too large)")),
             qPrintable(message));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), old);
    QCOMPARE(filesIn(folder), QStringList{QStringLiteral("export.csv")});
}

void TestCsv::failedWriteLeavesNoFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("limit");
    QTest::newRow("disk full") << "big.csv" << qint64(4096);
    // A limit of -1 creates no size limit, so this row fails only because the subfolder does not
    // exist.
    QTest::newRow("no such folder") << "missing/new.csv" << qint64(-1);
}

void TestCsv::failedWriteLeavesNoFile()
{
    QFETCH(QString, name);
    QFETCH(qint64, limit);
    // Each row gets a folder named after its data tag, so the empty-folder check at the end sees
    // only this row's files.
    const QString folder = m_dir.filePath(QLatin1String(QTest::currentDataTag()));
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + name;
    bool failed = false;
    {
        std::unique_ptr<FileSizeLimit> sizeLimit;
        if (limit > 0)
            sizeLimit = std::make_unique<FileSizeLimit>(limit);
        try {
            WriteFileAtomically(path, QByteArray(100000, 'x'));
        } catch (const ERuvoError&) {
            failed = true;
        }
    }
    QVERIFY(failed);
    QVERIFY(!QFile::exists(path));
    QVERIFY(filesIn(folder).isEmpty());
}

RUVO_TEST_MAIN(TestCsv, QCoreApplication)
#include "test_csv.moc"
