/*
 * Tests the general helpers of UtilsUnit. It covers quoting for SQL and folding text for searches,
 * and the date encoding as a count of days with the time of day as the fraction, with its text
 * forms for SQL and for the user. It also covers small string helpers and the delimited-text
 * parser, and Base64 for bytes, files and images. The rest checks the encryption of stored
 * settings against the openssl command, the private temporary folder, and how error details are
 * shown. Most tests are data driven, one row per case.
 */
#include "app/UtilsUnit.h"
#include "tests/support/TestSupport.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>

class TestUtils : public QObject
{
    Q_OBJECT

private slots:
    void sqlQuote_data();
    void sqlQuote();
    void normalizeForSearch_data();
    void normalizeForSearch();
    void dateEncoding_data();
    void dateEncoding();
    void dateTimeToSQL_data();
    void dateTimeToSQL();
    void sqlToDateTime_data();
    void sqlToDateTime();
    void isValidDate_data();
    void isValidDate();
    void textInUserLocale();
    void appendWithComma_data();
    void appendWithComma();
    void format();
    void parseDelimited_data();
    void parseDelimited();
    void base64SkipsForeignCharacters();
    void fileBase64RoundTrip();
    void fileErrorsRaise();
    void imageBase64();
    void encryptSetting_data();
    void encryptSetting();
    void encryptMatchesOpenSslTool();
    void privateTempDir();
    void showErrorDetails();
};

void TestUtils::sqlQuote_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    // Only apostrophes are doubled; double quotes, LIKE wildcards and backslashes pass through
    // unchanged.
    QTest::newRow("apostrophe") << "O'Brien"
                                << "O''Brien";
    QTest::newRow("two") << "'a'"
                         << "''a''";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("others untouched") << "a\"b%_\\c"
                                      << "a\"b%_\\c";
}

void TestUtils::sqlQuote()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(SQLQuote(input), expected);
}

void TestUtils::normalizeForSearch_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    // The rows show that search text is trimmed and lower-cased, Finnish letters included. Hyphen,
    // comma, space, apostrophe, underscore, percent, brackets, braces, at sign, semicolon and
    // control characters are dropped, while the colon is kept.
    QTest::newRow("spaces") << "  Virtanen "
                            << "virtanen";
    QTest::newRow("colon kept") << "12:00"
                                << "12:00";
    QTest::newRow("umlaut lowered") << QStringLiteral("Ärrä") << QStringLiteral("ärrä");
    QTest::newRow("punctuation") << QStringLiteral("Mäki-Hakola, Åsa") << QStringLiteral("mäkihakolaåsa");
    QTest::newRow("quote and wildcards") << "O'Neil_%[x]{y}@;"
                                         << "oneilxy";
    QTest::newRow("control") << "a\tb\nc"
                             << "abc";
}

void TestUtils::normalizeForSearch()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(NormalizeForSearch(input), expected);
}

void TestUtils::dateEncoding_data()
{
    QTest::addColumn<QDateTime>("moment");
    QTest::addColumn<double>("value");
    // Values count days from the epoch row's moment, with the time as a fraction of a day: the
    // noon row is 45322 plus 0.5.
    QTest::newRow("epoch") << QDateTime(QDate(1899, 12, 30), QTime(0, 0)) << 0.0;
    QTest::newRow("2024-01-31") << QDateTime(QDate(2024, 1, 31), QTime(0, 0)) << 45322.0;
    QTest::newRow("noon") << QDateTime(QDate(2024, 1, 31), QTime(12, 0)) << 45322.5;
    // Before the epoch the whole value is negative, but the fraction still counts forward through
    // the day. So -1.25 is day -1 at a quarter day in, not -1 + 0.25 = -0.75.
    QTest::newRow("before epoch") << QDateTime(QDate(1899, 12, 29), QTime(6, 0)) << -1.25;
}

void TestUtils::dateEncoding()
{
    QFETCH(QDateTime, moment);
    QFETCH(double, value);
    QCOMPARE(QDateTimeToDateTime(moment), value);
    // Both directions are checked, so each row must survive the round trip exactly.
    QCOMPARE(DateTimeToQDateTime(value), moment);
}

void TestUtils::dateTimeToSQL_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("moment") << EncodeDateTime(2024, 1, 31, 12, 30, 0) << "2024-01-31 12:30:00";
    // A value with no whole days counts as unset and its time is dropped too: 0.75 still gives
    // midnight of the epoch day.
    QTest::newRow("unset") << 0.0 << "1899-12-30 00:00:00";
    QTest::newRow("unset with time") << 0.75 << "1899-12-30 00:00:00";
    QTest::newRow("last second") << EncodeDateTime(2023, 12, 31, 23, 59, 59) << "2023-12-31 23:59:59";
}

void TestUtils::dateTimeToSQL()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    // The Finnish locale writes times with dots; the stored form must not follow it.
    QCOMPARE(DateTimeToSQL(value), expected);
    // For values IsValidDate rejects, the dash form gives "-" instead of the epoch text.
    QCOMPARE(DateTimeToSQLOrDash(value), IsValidDate(value) ? expected : QStringLiteral("-"));
}

void TestUtils::sqlToDateTime_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");
    const double moment = EncodeDateTime(2024, 1, 31, 12, 30, 0);
    QTest::newRow("colons") << "2024-01-31 12:30:00" << moment;
    // Dots between the time parts, as the Finnish locale writes them, are read the same as colons.
    QTest::newRow("dots") << "2024-01-31 12.30.00" << moment;
    QTest::newRow("date only") << "2024-01-31" << EncodeDate(2024, 1, 31);
    // Empty text, a dash, the word null, unreadable text, an impossible month and the stored form
    // of an unset date all read as 0.0.
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("dash") << "-" << 0.0;
    QTest::newRow("null") << "null" << 0.0;
    QTest::newRow("garbage") << "tomorrow" << 0.0;
    QTest::newRow("bad month") << "2024-13-01 00:00:00" << 0.0;
    QTest::newRow("stored unset") << "1899-12-30 00:00:00" << 0.0;
}

void TestUtils::sqlToDateTime()
{
    QFETCH(QString, text);
    QFETCH(double, expected);
    QCOMPARE(SQLToDateTime(text), expected);
}

void TestUtils::isValidDate_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("valid");
    QTest::newRow("zero") << 0.0 << false;
    // In these rows a value is valid when its whole-day part is nonzero: 0.5 and -0.5 are not
    // dates, while -1.25 is.
    QTest::newRow("half day") << 0.5 << false;
    QTest::newRow("minus half") << -0.5 << false;
    QTest::newRow("day one") << 1.0 << true;
    QTest::newRow("before epoch") << -1.25 << true;
    QTest::newRow("today") << 46000.3 << true;
}

void TestUtils::isValidDate()
{
    QFETCH(double, value);
    QFETCH(bool, valid);
    QCOMPARE(IsValidDate(value), valid);
}

void TestUtils::textInUserLocale()
{
    // The expected texts use day.month.year without leading zeros and dots in the time; NullDate
    // and 0.25 give empty text.
    QCOMPARE(DateToText(EncodeDateTime(2024, 1, 31, 12, 30, 0)), QStringLiteral("31.1.2024"));
    QCOMPARE(DateToText(NullDate), QString());
    QCOMPARE(DateTimeToText(EncodeDateTime(2024, 1, 31, 12, 30, 0)), QStringLiteral("31.1.2024 12.30"));
    QCOMPARE(DateTimeToText(0.25), QString());
}

void TestUtils::appendWithComma_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<QString>("expected");
    // The comma and space are added only when both parts are non-empty.
    QTest::newRow("both") << "Virtanen"
                          << "Anna"
                          << "Virtanen, Anna";
    QTest::newRow("first only") << "Virtanen"
                                << ""
                                << "Virtanen";
    QTest::newRow("second only") << ""
                                 << "Anna"
                                 << "Anna";
    QTest::newRow("none") << ""
                          << ""
                          << "";
}

void TestUtils::appendWithComma()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(QString, expected);
    QCOMPARE(AppendWithComma(a, b), expected);
}

void TestUtils::format()
{
    // %d and %s are replaced in order by the arguments. A substituted argument is not scanned
    // again, so its %s stays, and %% gives one percent sign.
    QCOMPARE(Format(QStringLiteral("Asiakkaan %d muutoshistoria"), {QStringLiteral("12")}),
             QStringLiteral("Asiakkaan 12 muutoshistoria"));
    QCOMPARE(Format(QStringLiteral("%s (%s) 100%%"), {QStringLiteral("a"), QStringLiteral("%s")}),
             QStringLiteral("a (%s) 100%"));
    // A missing argument is replaced by empty text.
    QCOMPARE(Format(QStringLiteral("%s and %s"), {QStringLiteral("one")}), QStringLiteral("one and "));
}

void TestUtils::parseDelimited_data()
{
    QTest::addColumn<bool>("strict");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("fields");
    // The quote character is Q so that the cases read like the documented example.
    QTest::newRow("quoted example") << false << "a;Qb;QQcQQQ;;d" << QStringList{"a", "b;QcQ", "", "d"};
    // Empty text gives no fields, while a lone delimiter gives two empty ones.
    QTest::newRow("empty") << false << "" << QStringList{};
    QTest::newRow("single delimiter") << false << ";" << QStringList{"", ""};
    QTest::newRow("trailing delimiter") << false << "a;b;" << QStringList{"a", "b", ""};
    QTest::newRow("spaces kept") << false << " a b ; c" << QStringList{" a b ", " c"};
    // An unclosed quote takes the rest of the text, delimiters included, into one field.
    QTest::newRow("unclosed quote") << false << "x;Qy;z" << QStringList{"x", "y;z"};
    QTest::newRow("quoted last") << false << "x;QyQ" << QStringList{"x", "y"};
    QTest::newRow("strict empty") << true << "" << QStringList{};
    QTest::newRow("strict trailing") << true << "a;b;" << QStringList{"a", "b", ""};
    // In strict mode quote characters are ordinary characters and do not group.
    QTest::newRow("strict quotes plain") << true << "Qa;bQ" << QStringList{"Qa", "bQ"};
}

void TestUtils::parseDelimited()
{
    QFETCH(bool, strict);
    QFETCH(QString, text);
    QFETCH(QStringList, fields);
    TRuvoStringList list;
    list.Delimiter = QLatin1Char(';');
    list.QuoteChar = QLatin1Char('Q');
    list.StrictDelimiter = strict;
    // The list has content before parsing, so each row also checks that ParseDelimited replaces it
    // rather than adding to it.
    list << QStringLiteral("old content");
    list.ParseDelimited(text);
    QCOMPARE(QStringList(list), fields);
}

void TestUtils::base64SkipsForeignCharacters()
{
    // The length is given because the data starts with a NUL byte, where the plain constructor
    // would stop.
    const QByteArray bytes("\x00\x01\xfe\xffRuvo", 8);
    const QString encoded = BytesToBase64(bytes);
    QVERIFY(!encoded.contains(QLatin1Char('\n')));
    QString noisy;
    // After every third character, starting with the first, a line break, a space, an asterisk and
    // a non-ASCII letter are inserted; decoding must skip them all.
    for (qsizetype i = 0; i < encoded.size(); ++i)
        noisy += encoded[i] + (i % 3 ? QString() : QStringLiteral("\r\n *ä"));
    QCOMPARE(Base64ToBytes(noisy), bytes);
}

void TestUtils::fileBase64RoundTrip()
{
    QByteArray bytes;
    // 769 bytes is one more than a multiple of three, so the Base64 text ends in padding; i * 7
    // wraps in char and spreads the bytes over many values.
    for (int i = 0; i < 3 * 256 + 1; ++i)
        bytes.append(char(i * 7));
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("lähde.bin"));
    QFile file(source);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();

    const QString target = dir.filePath(QStringLiteral("kohde.bin"));
    Base64ToFile(FileToBase64(source), target);
    QFile copy(target);
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), bytes);

    // Empty Base64 still writes the target, leaving an empty file in place of the earlier copy.
    Base64ToFile(QString(), target);
    QCOMPARE(QFileInfo(target).size(), 0);
}

void TestUtils::fileErrorsRaise()
{
    QTemporaryDir dir;
    // A missing source file and a target in a missing folder both raise ERuvoError.
    QVERIFY_THROWS_EXCEPTION(ERuvoError, FileToBase64(dir.filePath(QStringLiteral("missing"))));
    QVERIFY_THROWS_EXCEPTION(ERuvoError, Base64ToFile(QStringLiteral("AA=="), dir.filePath(QStringLiteral("no/dir"))));
}

void TestUtils::imageBase64()
{
    QImage image(7, 5, QImage::Format_RGB32);
    image.fill(Qt::red);
    image.setPixel(3, 2, qRgb(0, 0, 255));
    const QString data = ImageToBase64(image);
    QVERIFY(Base64ToBytes(data).startsWith("\x89PNG"));

    // Starting at 1x1 makes the size check show that the decoded picture replaced the old one.
    QImage loaded(1, 1, QImage::Format_RGB32);
    Base64ToImage(data, QStringLiteral("png"), loaded);
    QCOMPARE(loaded.size(), image.size());
    QCOMPARE(loaded.pixel(3, 2), qRgb(0, 0, 255));

    // An empty text leaves the picture as it was.
    Base64ToImage(QString(), QStringLiteral("png"), loaded);
    QCOMPARE(loaded.size(), image.size());

    // Without a format the data is read as a bitmap.
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    QImage fromBmp;
    Base64ToImage(BytesToBase64(bmp), QString(), fromBmp);
    QCOMPARE(fromBmp.pixel(3, 2), qRgb(0, 0, 255));
}

void TestUtils::encryptSetting_data()
{
    QTest::addColumn<QString>("plain");
    QTest::newRow("empty") << QString();
    QTest::newRow("one byte") << "a";
    QTest::newRow("one block") << "0123456789abcdef";
    QTest::newRow("longer than a block") << "salasana-joka-on-pidempi-kuin-lohko";
    QTest::newRow("unicode") << QStringLiteral("Äyräpää €uro 😀");
}

void TestUtils::encryptSetting()
{
    QFETCH(QString, plain);
    const QString stored = EncryptSetting(plain);
    // Empty text stays empty and any other text gives non-empty stored text.
    QCOMPARE(stored.isEmpty(), plain.isEmpty());
    QCOMPARE(DecryptSetting(stored), plain);
    // Encrypting twice gives the same text, so no random element enters each call.
    QCOMPARE(EncryptSetting(plain), stored); // equal texts are stored equally
    if (!plain.isEmpty())
        QVERIFY(stored != plain);
}

void TestUtils::encryptMatchesOpenSslTool()
{
    // The same cipher computed by the openssl command: key = SHA-256 of the passphrase,
    // IV = the key's encryption of a zero block, AES-256 in CFB mode with 8-bit feedback.
    const QByteArray key = QCryptographicHash::hash("Kappa Vault Keyx9", QCryptographicHash::Sha256).toHex();
    // Sends the input to openssl on standard input and returns its standard output; -K and -iv
    // take hexadecimal, hence toHex on the key and the IV.
    auto openssl = [](const QStringList& args, const QByteArray& input) {
        QProcess process;
        process.start(QStringLiteral("openssl"), args);
        process.write(input);
        process.closeWriteChannel();
        process.waitForFinished();
        return process.readAllStandardOutput();
    };
    // With -nopad, one zero block in gives exactly one block out, the IV; the size check also
    // fails when openssl produced nothing.
    const QByteArray iv = openssl({"enc", "-aes-256-ecb", "-nopad", "-K", QString::fromLatin1(key)}, QByteArray(16, 0));
    QCOMPARE(iv.size(), 16);
    const QString plain = QStringLiteral("Sähköposti-salasana 2024");
    const QByteArray cipher =
        openssl({"enc", "-aes-256-cfb8", "-K", QString::fromLatin1(key), "-iv", QString::fromLatin1(iv.toHex())},
                plain.toUtf8());
    // CFB with 8-bit feedback needs no padding, so the cipher has as many bytes as the UTF-8 text,
    // and the stored setting is its Base64.
    QCOMPARE(EncryptSetting(plain), QString::fromLatin1(cipher.toBase64()));
}

void TestUtils::privateTempDir()
{
    const QString dir = GetPrivateTempDir();
    // The trailing slash lets callers append file names directly.
    QVERIFY(dir.endsWith(QLatin1Char('/')));
    QFileInfo info(dir);
    QVERIFY(info.isDir());
    const auto groupAndOthers =
        QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    // No permission bit for group or others may be set.
    QVERIFY(!(info.permissions() & groupAndOthers));
    // A folder left open to others is closed again.
    QVERIFY(QFile::setPermissions(dir, info.permissions() | groupAndOthers));
    QCOMPARE(GetPrivateTempDir(), dir);
    QFileInfo again(dir);
    again.refresh();
    QVERIFY(!(again.permissions() & groupAndOthers));
}

void TestUtils::showErrorDetails()
{
    MessageRecorder recorder;
    ShowErrorDetails(QStringLiteral("Virhe"), QStringLiteral("levy täynnä"));
    // The details follow the message in parentheses, as one recorded message.
    QCOMPARE(recorder.messages, QStringList{QStringLiteral("Virhe (levy täynnä)")});
}

RUVO_TEST_MAIN(TestUtils, QGuiApplication)
#include "test_utils.moc"
