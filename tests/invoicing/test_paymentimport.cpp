/*
 * Tests payment import. It covers reading references, amounts and dates from bank statement text,
 * reading the file format from the settings, and turning statement files and lines into
 * TPaymentRow values. It also covers MarkPaymentsAsPaid, which finds each row's invoice by
 * reference, compares the amount, stores the payment and writes a result text into the row. init
 * fixes the current time to 14.3.2025 at noon and creates a fresh database for every test function
 * and data row; cleanup releases the clock. The last tests cover a batch that fails part-way
 * through and a statement of 10,000 rows.
 */
#include "app/CsvUnit.h"
#include "app/ResourceStrings.h"
#include "invoicing/InvoiceRules.h"
#include "invoicing/InvoiceUnit.h"
#include "invoicing/PaymentImportUnit.h"
#include "storage/DatabaseUnit.h"
#include "storage/SettingsUnit.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QLocale>

namespace {

// Joins each row's date, amount and reference with |, so the amount keeps its sign and separators
// exactly as read.
QStringList rowTexts(const QList<TPaymentRow>& rows)
{
    QStringList texts;
    for (const TPaymentRow& row : rows)
        texts.append(row.Date + QLatin1Char('|') + row.Amount + QLatin1Char('|') + row.Reference);
    return texts;
}

QStringList results(const QList<TPaymentRow>& rows)
{
    QStringList texts;
    for (const TPaymentRow& row : rows)
        texts.append(row.Result);
    return texts;
}

// The reference as a bank statement prints it: twenty digits with leading zeros.
QString statementReference(int invoiceNumber)
{
    // The spaces that MakeReferenceNumber prints are removed, and a reference of n digits then
    // gets 20 − n zeros in front.
    return MakeReferenceNumber(invoiceNumber).remove(QLatin1Char(' ')).rightJustified(20, QLatin1Char('0'));
}

} // namespace

class TestPaymentImport : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void references_data();
    void references();
    void amounts_data();
    void amounts();
    void dates_data();
    void dates();
    void shownDatesReadBack_data();
    void shownDatesReadBack();
    void settings_data();
    void settings();
    void statementFiles_data();
    void statementFiles();
    void lineLayouts_data();
    void lineLayouts();
    void unreadableFile();
    void statementLines_data();
    void statementLines();
    void everyResult();
    void failedBatchClaimsNoMark();
    void tenThousandRows();

private:
    int addInvoice(int number, int status, int cents, int fees = 0, bool deleted = false);
    int status(int invoiceID) const;
    std::unique_ptr<TRuvoDatabase> m_db;
    QTemporaryDir m_dir;
};

void TestPaymentImport::init()
{
    // Fixed before every test so that rows without a date are paid on a known day; cleanup passes
    // NullDate to release it.
    SetFixedNow(EncodeDateTime(2025, 3, 14, 12, 0, 0));
    m_db = std::make_unique<TRuvoDatabase>();
    m_db->FileName = m_dir.filePath(QStringLiteral("%1.db").arg(QTest::currentTestFunction()));
    // Every data row of a function reuses the file name, so the previous row's file is removed
    // first.
    QFile::remove(m_db->FileName);
    m_db->CreateDatabase();
}

void TestPaymentImport::cleanup()
{
    m_db.reset();
    SetFixedNow(NullDate);
}

// A sent invoice of one visit of the given charge for a client of its own.
int TestPaymentImport::addInvoice(int number, int status, int cents, int fees, bool deleted)
{
    // Each invoice gets a client of its own, whose first names are the number, and one visit
    // charging cents with VAT 2400.
    m_db->Query(
        QStringLiteral("insert into Client (Deleted, LastName, FirstNames) values (0, 'Asiakas', '%1')").arg(number));
    const qint64 client = m_db->LastInsertID();
    m_db->Query(QStringLiteral("insert into Visit (ClientID, Date, Deleted, Payment, Paid, PaymentVAT) "
                               "values (%1, '2025-01-02 10:00:00', 0, %2, 0, 2400)")
                    .arg(client)
                    .arg(cents));
    const qint64 visit = m_db->LastInsertID();
    // The invoice number and the reference both come from number, the fees go into OverdueFees,
    // and the paid date is the zero date.
    m_db->Query(
        QStringLiteral("insert into Invoice (Deleted, ClientID, CreateDate, ChangeDate, Status, InvoiceNumber, "
                       "ReferenceNumber, OverdueFees, DueDate, PaidDate) values (%1, %2, '2025-01-02 10:00:00', "
                       "'2025-01-02 10:00:00', %3, %4, '%5', %6, '2025-01-16 00:00:00', '1899-12-30 00:00:00')")
            .arg(deleted ? 1 : 0)
            .arg(client)
            .arg(status)
            .arg(number)
            .arg(MakeReferenceNumber(number))
            .arg(fees));
    const qint64 invoice = m_db->LastInsertID();
    m_db->Query(QStringLiteral("insert into InvoiceItem (InvoiceID, VisitID) values (%1, %2)").arg(invoice).arg(visit));
    // Returns the invoice's row ID, not its number.
    return int(invoice);
}

int TestPaymentImport::status(int invoiceID) const
{
    // Builds a new TInvoice on each call, so the stored status is what gets compared.
    return TInvoice(*m_db, invoiceID).Status();
}

void TestPaymentImport::references_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("reference");
    // Spaces between the groups are dropped.
    QTest::newRow("grouped") << "101 23456"
                             << "10123456";
    // Leading zeros, as a statement pads references, are stripped once the spaces are gone.
    QTest::newRow("statement's leading zeros") << "0000 0000 0000 0010 1234"
                                               << "101234";
    QTest::newRow("no-break spaces") << QString::fromUtf16(u"101\u00a023456") << "10123456";
    // Zeros alone strip down to an empty reference.
    QTest::newRow("zeros only") << "0000 000"
                                << "";
    QTest::newRow("blank") << "   "
                           << "";
    // Only leading zeros go: 0100 becomes 100.
    QTest::newRow("zero inside kept") << "0100"
                                      << "100";
    // A reference that starts with letters loses only its spaces.
    QTest::newRow("creditor reference kept as it is") << "RF47 1010 060"
                                                      << "RF471010060";
}

void TestPaymentImport::references()
{
    QFETCH(QString, text);
    QFETCH(QString, reference);
    QCOMPARE(NormalizeReferenceNumber(text), reference);
}

void TestPaymentImport::amounts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("cents");
    // Whole euros times 100: 45 is 4500 cents.
    QTest::newRow("whole euros") << "45" << true << 4500;
    QTest::newRow("two decimals") << "45,50" << true << 4550;
    // One decimal counts as tenths, so 45,5 is 4550 cents, not 4505.
    QTest::newRow("one decimal is tenths") << "45,5" << true << 4550;
    QTest::newRow("statement's plus sign") << "+45,5" << true << 4550;
    // Zeros past the second decimal are allowed: 72,000 is 7200 cents.
    QTest::newRow("zeros past the cents") << "+72,000" << true << 7200;
    // A third decimal other than zero would be a fraction of a cent, so the text is refused.
    QTest::newRow("a third decimal") << "72,005" << false << 0;
    QTest::newRow("two decimal commas") << "+4,5,00" << false << 0;
    QTest::newRow("comma without decimals") << "45," << false << 0;
    // Thousands groups must have exactly three digits, joined by a space, a no-break space, a
    // narrow no-break space or a dot.
    QTest::newRow("thousands with a space") << "1 250,00" << true << 125000;
    QTest::newRow("thousands with a no-break space") << QString::fromUtf16(u"1\u00a0250,00") << true << 125000;
    QTest::newRow("thousands with a narrow no-break space") << QString::fromUtf16(u"1\u202f250,00") << true << 125000;
    QTest::newRow("thousands with a dot") << "1.250,00" << true << 125000;
    QTest::newRow("millions") << "1.250.000,00" << true << 125000000;
    QTest::newRow("a group of two") << "1.25,00" << false << 0;
    QTest::newRow("a group of four") << "1 2500,00" << false << 0;
    // One amount may not mix two group separators.
    QTest::newRow("mixed separators") << "1.250 000,00" << false << 0;
    // The leading group may not have four digits.
    QTest::newRow("a leading group of four") << "1250.000,00" << false << 0;
    QTest::newRow("a point is no decimal separator") << "45.50" << false << 0;
    // Outgoing amounts read as negative cents.
    QTest::newRow("outgoing") << "-45,00" << true << -4500;
    QTest::newRow("two signs") << "++45" << false << 0;
    QTest::newRow("a sign alone") << "+" << false << 0;
    QTest::newRow("currency sign") << "45,00 €" << false << 0;
    QTest::newRow("text") << "neljäkymmentä" << false << 0;
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("blank") << "   " << false << 0;
    // 99,999,999,999 euros is far more cents than an int holds, and the text is refused.
    QTest::newRow("too large") << "99999999999" << false << 0;
}

void TestPaymentImport::amounts()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(int, cents);
    // The file's format whatever the desktop's.
    for (const QLocale& locale : {QLocale(QLocale::Finnish, QLocale::Finland),
                                  QLocale(QLocale::English, QLocale::UnitedStates), QLocale::c()}) {
        QLocale::setDefault(locale);
        int value = 0;
        const bool read = BankAmountToCents(text, value);
        // The default is set back before the comparisons, which return on failure and would
        // otherwise leave this locale in place for the tests that follow.
        QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
        QCOMPARE(read, ok);
        if (ok)
            QCOMPARE(value, cents);
    }
}

void TestPaymentImport::dates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("date"); // yyyy-MM-dd, empty when none
    // The separator passed along comes from ImportDateSeparator of the same format.
    QTest::newRow("d.m.y") << "02.01.2025"
                           << "d.m.y"
                           << "2025-01-02";
    QTest::newRow("without zeros") << "9.1.2025"
                                   << "d.m.y"
                                   << "2025-01-09";
    QTest::newRow("spaces around") << " 9.1.2025 "
                                   << "d.m.y"
                                   << "2025-01-09";
    QTest::newRow("y/m/d") << "2025/01/13"
                           << "y/m/d"
                           << "2025-01-13";
    QTest::newRow("m.d.y") << "01.13.2025"
                           << "m.d.y"
                           << "2025-01-13";
    QTest::newRow("y-m-d") << "2025-01-13"
                           << "y-m-d"
                           << "2025-01-13";
    // Doubled letters in the format read the same as single ones.
    QTest::newRow("long letters") << "13.01.2025"
                                  << "dd.mm.yyyy"
                                  << "2025-01-13";
    // Two-digit years: 25 reads as 2025, while 80 reads as 1980.
    QTest::newRow("two-digit year") << "13.1.25"
                                    << "d.m.y"
                                    << "2025-01-13";
    QTest::newRow("two-digit year of the last century") << "1.1.80"
                                                        << "d.m.y"
                                                        << "1980-01-01";
    // A day the month lacks gives no date.
    QTest::newRow("no such day") << "31.02.2025"
                                 << "d.m.y"
                                 << "";
    // The separator must be the format's own.
    QTest::newRow("other separator") << "02/01/2025"
                                     << "d.m.y"
                                     << "";
    // Anything after the date makes it unreadable.
    QTest::newRow("time after it") << "02.01.2025 10:00"
                                   << "d.m.y"
                                   << "";
    QTest::newRow("title") << "Kirjauspäivä"
                           << "d.m.y"
                           << "";
    QTest::newRow("two parts") << "02.01"
                               << "d.m.y"
                               << "";
    QTest::newRow("empty") << ""
                           << "d.m.y"
                           << "";
}

void TestPaymentImport::dates()
{
    QFETCH(QString, text);
    QFETCH(QString, format);
    QFETCH(QString, date);
    const TDateTime parsed = ParseImportDate(text, format, ImportDateSeparator(format));
    // The ISO text of a valid date, or an empty string otherwise, so both cases compare against
    // the expected column.
    QCOMPARE(IsValidDate(parsed) ? DateTimeToQDateTime(parsed).date().toString(Qt::ISODate) : QString(), date);
}

void TestPaymentImport::shownDatesReadBack_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::newRow("Finnish") << QLocale(QLocale::Finnish, QLocale::Finland);
    QTest::newRow("US English, two-digit year") << QLocale(QLocale::English, QLocale::UnitedStates);
    QTest::newRow("Hungarian, year first") << QLocale(QLocale::Hungarian, QLocale::Hungary);
    QTest::newRow("C, month name") << QLocale::c();
}

void TestPaymentImport::shownDatesReadBack()
{
    // The window shows a loaded file's dates in the user's short form and reads them back from there.
    QFETCH(QLocale, locale);
    QLocale::setDefault(locale);
    const TDateTime date = EncodeDate(2025, 2, 3);
    // DateToText writes the default locale's short form. ParsePaymentDate must read it back to the
    // same day, whether the year comes first, has two digits or the month is a name.
    const QString shown = DateToText(date);
    const TDateTime read = ParsePaymentDate(shown);
    // Restored before the comparison, for the same reason as in amounts.
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
    QCOMPARE(read, date);
}

void TestPaymentImport::settings_data()
{
    QTest::addColumn<int>("columnChoice");
    QTest::addColumn<int>("quoteChoice");
    QTest::addColumn<QChar>("delimiter");
    QTest::addColumn<QChar>("quote");
    // With both keys unset: a semicolon, and no quote character, which is a null QChar.
    QTest::newRow("missing keys") << -1 << -1 << QChar(u';') << QChar();
    // Choice 1 gives comma and apostrophe; choice 2 gives tab and double quote.
    QTest::newRow("comma, apostrophe") << 1 << 1 << QChar(u',') << QChar(u'\'');
    QTest::newRow("tab, double quote") << 2 << 2 << QChar(u'\t') << QChar(u'"');
    // Choices out of range fall back to the defaults.
    QTest::newRow("unknown choices") << 7 << 9 << QChar(u';') << QChar();
}

void TestPaymentImport::settings()
{
    QFETCH(int, columnChoice);
    QFETCH(int, quoteChoice);
    QFETCH(QChar, delimiter);
    QFETCH(QChar, quote);
    TRuvoSettings settings(*m_db);
    // -1 marks the row that leaves both keys unset.
    if (columnChoice >= 0) {
        settings.SetValue(QStringLiteral("ImportColumnDelimiter"), columnChoice);
        settings.SetValue(QStringLiteral("ImportTextDelimiter"), quoteChoice);
    }
    const TPaymentFileFormat format = PaymentFileFormat(settings);
    QCOMPARE(format.ColumnDelimiter, delimiter);
    QCOMPARE(format.TextDelimiter, quote);
    // These fields keep fixed values here: one skipped header row, the d.m.y format, and columns
    // 1, 3 and 8, counted from 1.
    QCOMPARE(format.SkippedRows, 1);
    QCOMPARE(format.DateFormat, QStringLiteral("d.m.y"));
    QCOMPARE(QList<int>({format.DateColumn, format.PaymentColumn, format.ReferenceColumn}), QList<int>({1, 3, 8}));
}

void TestPaymentImport::statementFiles_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("dateFormat");
    QTest::addColumn<int>("quoteChoice");
    QTest::addColumn<int>("paymentColumn");
    QTest::addColumn<int>("referenceColumn");
    QTest::addColumn<QStringList>("rows");
    // Windows-1252, CR LF, the defaults of the settings; outgoing rows, a row without a reference and the closing
    // sum line are left out, and a short line is shown refused.
    QTest::newRow("OP style") << "statement-op-style.csv"
                              << "d.m.y" << 0 << 3 << 8
                              << QStringList{"2.1.2025|+45,00|1010015", "3.1.2025|+67,20|1010028",
                                             "8.1.2025|+1 250,00|1010031", "9.1.2025|+55,00|1010044",
                                             "10.1.2025|+55,00|"};
    // UTF-8 with a byte-order mark, LF, year first.
    QTest::newRow("Nordea style") << "statement-nordea-style.csv"
                                  << "y/m/d" << 0 << 2 << 7
                                  << QStringList{"13.1.2025|45,00|1010057", "14.1.2025|120,00|RF471010060",
                                                 "16.1.2025|38,50|1010060"};
    // Every field in double quotes; delimiters and doubled quotes inside the fields before the reference.
    QTest::newRow("quoted fields") << "statement-quoted.csv"
                                   << "d.m.y" << 2 << 3 << 8
                                   << QStringList{"20.1.2025|+45,00|1010073", "21.1.2025|+72,00|1010086"};
    // The same with the default of no quote character: the quotes are seen and read.
    QTest::newRow("quoted fields, no quote character chosen")
        << "statement-quoted.csv"
        << "d.m.y" << 0 << 3 << 8 << QStringList{"20.1.2025|+45,00|1010073", "21.1.2025|+72,00|1010086"};
}

void TestPaymentImport::statementFiles()
{
    QFETCH(QString, file);
    QFETCH(QString, dateFormat);
    QFETCH(int, quoteChoice);
    QFETCH(int, paymentColumn);
    QFETCH(int, referenceColumn);
    QFETCH(QStringList, rows);
    TRuvoSettings settings(*m_db);
    settings.SetValue(QStringLiteral("ImportDateFormat"), dateFormat);
    settings.SetValue(QStringLiteral("ImportTextDelimiter"), quoteChoice);
    settings.SetValue(QStringLiteral("ImportPaymentColumn"), paymentColumn);
    settings.SetValue(QStringLiteral("ImportReferenceNumberColumn"), referenceColumn);
    QCOMPARE(rowTexts(ReadPaymentFile(testDataPath(QStringLiteral("payments/") + file), PaymentFileFormat(settings))),
             rows);
}

void TestPaymentImport::lineLayouts_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QChar>("delimiter");
    QTest::addColumn<QChar>("quote");
    QTest::addColumn<int>("skipped");
    QTest::addColumn<QList<int>>("columns"); // date, amount, reference
    QTest::addColumn<QStringList>("rows");
    const QList<int> defaults = {1, 3, 8};
    // A doubled apostrophe inside a quoted field is an escaped quote. The first line is the one
    // skipped, and the reference loses its space.
    QTest::newRow("tabs and apostrophes")
        << QStringList{"a", "'5.3.2025'\t'x'\t'45,00'\t'Hauta''la'\t\t\t\t'101 0015'"} << QChar(u'\t') << QChar(u'\'')
        << 1 << defaults << QStringList{"5.3.2025|45,00|1010015"};
    QTest::newRow("no rows skipped") << QStringList{"5.3.2025;;45;;;;;1010015", "6.3.2025;;46;;;;;1010028"}
                                     << QChar(u';') << QChar() << 0 << defaults
                                     << QStringList{"5.3.2025|45|1010015", "6.3.2025|46|1010028"};
    // Skipping more lines than there are gives no rows and no error.
    QTest::newRow("more rows skipped than there are")
        << QStringList{"5.3.2025;;45;;;;;1010015"} << QChar(u';') << QChar() << 5 << defaults << QStringList{};
    // With no quote character, the quotes are plain text and the semicolon inside them splits the
    // field. That is why the amount and reference sit in columns 4 and 5.
    QTest::newRow("quote with no quote character is text")
        << QStringList{"h", "5.3.2025;\"a;b\";45;1010015"} << QChar(u';') << QChar() << 1 << QList<int>{1, 4, 5}
        << QStringList{"5.3.2025|45|1010015"};
    // An empty field after the last delimiter leaves the reference in column 3 readable.
    QTest::newRow("reference in the last column, trailing delimiter")
        << QStringList{"h", "5.3.2025;45;1010015;"} << QChar(u';') << QChar() << 1 << QList<int>{1, 2, 3}
        << QStringList{"5.3.2025|45|1010015"};
    // Columns count from 1, so column 0 is in no line and no row results.
    QTest::newRow("column zero is in no line") << QStringList{"h", "5.3.2025;45;1010015"} << QChar(u';') << QChar() << 1
                                               << QList<int>{0, 2, 3} << QStringList{};
    QTest::newRow("10,000-character field")
        << QStringList{"h", "5.3.2025;" + QString(10000, QLatin1Char('x')) + ";45;1"} << QChar(u';') << QChar() << 1
        << QList<int>{1, 3, 4} << QStringList{"5.3.2025|45|1"};
}

void TestPaymentImport::lineLayouts()
{
    QFETCH(QStringList, lines);
    QFETCH(QChar, delimiter);
    QFETCH(QChar, quote);
    QFETCH(int, skipped);
    QFETCH(QList<int>, columns);
    QFETCH(QStringList, rows);
    // Fields not set below keep the defaults of TPaymentFileFormat itself.
    TPaymentFileFormat format;
    format.ColumnDelimiter = delimiter;
    format.TextDelimiter = quote;
    format.SkippedRows = skipped;
    format.DateColumn = columns.at(0);
    format.PaymentColumn = columns.at(1);
    format.ReferenceColumn = columns.at(2);
    QCOMPARE(rowTexts(ParsePaymentLines(lines, format)), rows);
}

void TestPaymentImport::unreadableFile()
{
    const QString path = m_dir.filePath(QStringLiteral("no-such-statement.csv"));
    // Reading must throw; reaching QFAIL means a missing file gave rows.
    try {
        ReadPaymentFile(path, TPaymentFileFormat());
        QFAIL("a missing file read");
    } catch (const ERuvoError& e) {
        // The message begins with the path in quotes.
        QVERIFY(e.Message().startsWith(QLatin1String("Tiedostoa \"") + path + QLatin1String("\" ei voitu lukea")));
    }
}

void TestPaymentImport::statementLines_data()
{
    // One line of an OP-style statement (ten columns: dates, amount, kind, text, payer, account, reference,
    // message, archive id) after the header, against six open invoices. No line may mark an invoice whose amount
    // and reference it does not match exactly.
    QTest::addColumn<QString>("amount");
    QTest::addColumn<int>("reference");  // invoice number
    QTest::addColumn<int>("columns");    // the line's column count, 10 like the header
    QTest::addColumn<QString>("result"); // empty: the line gives no row
    QTest::addColumn<int>("marked");     // invoice number, 0 for none
    // The result texts that a line may leave in its row.
    const QString missing = QStringLiteral("Maksun määrä puuttuu");
    const QString invalid = QStringLiteral("Maksun muoto tuntematon");
    const QString mismatch = QStringLiteral("Maksun määrä ei täsmää");
    const QString marked = QStringLiteral("Merkitty maksetuksi");
    // 1001: 4,55; 1002: 45,50; 1003: 720,00; 1004: 72,00; 1005: 45,00; 1006: 1 250,00; 1007: 45,00
    QTest::newRow("empty amount (a withdrawal column)") << "" << 1005 << 10 << missing << 0;
    QTest::newRow("blank amount") << "   " << 1005 << 10 << missing << 0;
    // 45,5 is 4550 cents, which is not invoice 1001's 455.
    QTest::newRow("45,5 is no 4,55") << "+45,5" << 1001 << 10 << mismatch << 0;
    QTest::newRow("45,5 is 45,50") << "+45,5" << 1002 << 10 << marked << 1002;
    // 72,000 is 7200 cents, against invoice 1003's 72000.
    QTest::newRow("72,000 is no 720,00") << "+72,000" << 1003 << 10 << mismatch << 0;
    QTest::newRow("72,000 is 72,00") << "+72,000" << 1004 << 10 << marked << 1004;
    QTest::newRow("two decimal commas") << "+4,5,00" << 1005 << 10 << invalid << 0;
    QTest::newRow("a decimal point") << "+45.00" << 1005 << 10 << invalid << 0;
    QTest::newRow("a third decimal") << "+45,001" << 1005 << 10 << invalid << 0;
    QTest::newRow("a currency") << "+45,00 EUR" << 1005 << 10 << invalid << 0;
    // Groups must have three digits, so 12.50 is refused.
    QTest::newRow("groups of two") << "+12.50,00" << 1006 << 10 << invalid << 0;
    QTest::newRow("thousands with a dot") << "+1.250,00" << 1006 << 10 << marked << 1006;
    QTest::newRow("thousands with a space") << "+1 250,00" << 1006 << 10 << marked << 1006;
    QTest::newRow("thousands with a no-break space")
        << QString::fromUtf16(u"+1\u00a0250,00") << 1006 << 10 << marked << 1006;
    QTest::newRow("whole euros") << "+45" << 1005 << 10 << marked << 1005;
    // An outgoing line gives no row at all: no result and nothing marked.
    QTest::newRow("outgoing") << "-45,00" << 1005 << 10 << "" << 0;
    // The reference column dropped: the message, which names invoice 1007, would stand in its place.
    QTest::newRow("a column fewer") << "+45,00" << 1007 << 9 << "Rivillä on 9 saraketta, tiedoston riveillä 10" << 0;
    // An eleventh field shifts the reference one column to the right.
    QTest::newRow("a column more") << "+45,00" << 1007 << 11 << "Rivillä on 11 saraketta, tiedoston riveillä 10" << 0;
}

void TestPaymentImport::statementLines()
{
    QFETCH(QString, amount);
    QFETCH(int, reference);
    QFETCH(int, columns);
    QFETCH(QString, result);
    QFETCH(int, marked);
    // Invoice numbers with their charges in cents; each becomes a sent invoice.
    const std::pair<int, int> charges[] = {{1001, 455},  {1002, 4550},   {1003, 72000}, {1004, 7200},
                                           {1005, 4500}, {1006, 125000}, {1007, 4500}};
    QHash<int, int> ids;
    for (const auto& [number, cents] : charges)
        ids.insert(number, addInvoice(number, isSent, cents));
    // Another invoice's number in the message: where a short line moves it, nothing may be marked by it.
    QStringList fields = {"05.02.2025",
                          "05.02.2025",
                          amount,
                          "106",
                          "TILISIIRTO",
                          "ASIAKAS",
                          "FI21 1234 5600 0007 85",
                          statementReference(reference),
                          "Lasku " + MakeReferenceNumber(1007),
                          "20250205/1"};
    // Dropping the reference moves the message into column 8.
    if (columns < 10)
        fields.removeAt(7);
    // An extra field before the payer shifts every later column right.
    if (columns > 10)
        fields.insert(5, QStringLiteral("LISÄ"));
    const QStringList lines = {QStringLiteral("Kirjauspäivä;Arvopäivä;Määrä EUROA;Laji;Selitys;Saaja/Maksaja;Saajan "
                                              "tilinumero ja pankin BIC;Viite;Viesti;Arkistointitunnus"),
                               fields.join(QLatin1Char(';')),
                               // A usual line, so that the file's own count is plain.
                               QStringLiteral("06.02.2025;06.02.2025;-19,90;162;PKORTTIMAKSU;KAUPPA;;;;20250206/2")};
    // A Finnish file on an English desktop: read in its own format.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QList<TPaymentRow> rows = ParsePaymentLines(lines, TPaymentFileFormat());
    // Marking is tried only when the line gave a row; the outgoing case gives none.
    if (!rows.isEmpty())
        MarkPaymentsAsPaid(*m_db, rows);
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
    // At most one row results, from the middle line.
    QCOMPARE(results(rows), result.isEmpty() ? QStringList() : QStringList{result});
    for (const auto& [number, cents] : charges)
        QCOMPARE(status(ids.value(number)), number == marked ? int(isPaid) : int(isSent));
    if (marked != 0)
        QCOMPARE(TInvoice(*m_db, ids.value(marked)).PaidDate(), EncodeDate(2025, 2, 5));
}

void TestPaymentImport::everyResult()
{
    // Paid by the first row: 45 in whole euros, with the reference padded to 20 digits.
    const int paid = addInvoice(1001, isSent, 4500);
    const int partial = addInvoice(1002, isSent, 4500);
    const int badAmount = addInvoice(1003, isSent, 4500);
    // The amount due is the charge plus 500 cents of fees, 5000 in all. The row's 50,00 matches
    // that, so a reminded invoice is paid too.
    const int withFees = addInvoice(1004, isFirstReminder, 4500, 500);
    // Its row has neither date nor amount, and the invoice stays in collection.
    const int noAmount = addInvoice(1005, isInCollection, 4500);
    // A deleted invoice is not found, so its row reports no invoice with that reference.
    addInvoice(1006, isSent, 4500, 0, true);
    const int twinA = addInvoice(1007, isSent, 4500);
    const int twinB = addInvoice(1008, isSent, 4500);
    // twinB takes twinA's reference, so that reference names two invoices and neither is marked.
    m_db->Query(QStringLiteral("update Invoice set ReferenceNumber = '%1' where ID = %2")
                    .arg(MakeReferenceNumber(1007))
                    .arg(twinB));
    const int paidBefore = addInvoice(1009, isPaid, 4500);
    const int unsent = addInvoice(1010, isUnsent, 4500);
    const int annulled = addInvoice(1011, isAnnulled, 4500);
    // Its row's date, 31.2., does not exist, so the invoice keeps its status.
    const int secondReminder = addInvoice(1012, isSecondReminder, 4500);

    // Paid by a row with an empty date, so it is paid on the fixed today, 14.3.2025.
    const int noDate = addInvoice(1013, isSent, 4500);
    // The fields are date, amount, reference and prior result. A row whose reference is empty once
    // normalized, and the row given prColumns, keep the result they came with.
    QList<TPaymentRow> rows = {
        {"3.2.2025", "45", statementReference(1001), ""},
        {"3.2.2025", "45,5", MakeReferenceNumber(1002), ""},
        {"3.2.2025", "45 euroa", MakeReferenceNumber(1003), ""},
        {"3.2.2025", "50,00", MakeReferenceNumber(1004), ""},
        {"", "", MakeReferenceNumber(1005), ""},
        {"3.2.2025", "45,00", MakeReferenceNumber(1006), ""},
        {"3.2.2025", "45,00", MakeReferenceNumber(1007), ""},
        {"3.2.2025", "45,00", MakeReferenceNumber(1009), ""},
        {"3.2.2025", "45,00", MakeReferenceNumber(1010), ""},
        {"3.2.2025", "45,00", MakeReferenceNumber(1011), ""},
        {"31.2.2025", "45,00", MakeReferenceNumber(1012), ""},
        {"3.2.2025", "45,00", "9999999", ""},
        {"3.2.2025", "45,00", " 000 ", "earlier result"},
        {"4.2.2025", "45,00", MakeReferenceNumber(1001), ""},
        {"", "45,00", MakeReferenceNumber(1013), ""},
        {"3.2.2025", "45,00", MakeReferenceNumber(1013), "refused when read", prColumns},
    };
    // Rows run in order, so the second row for 1001, dated 4.2., finds the invoice already paid by
    // the first.
    MarkPaymentsAsPaid(*m_db, rows);
    QCOMPARE(results(rows), (QStringList{"Merkitty maksetuksi", "Maksun määrä ei täsmää", "Maksun muoto tuntematon",
                                         "Merkitty maksetuksi", "Maksun määrä puuttuu", "Ei laskua viitenumerolla",
                                         "Useita samalla viitenumerolla!", "Merkitty maksetuksi aiemmin",
                                         "Lasku väärässä tilassa (Lähettämättä)", "Lasku väärässä tilassa (Mitätöity)",
                                         "Päivämäärän muoto tuntematon", "Ei laskua viitenumerolla", "earlier result",
                                         "Merkitty maksetuksi aiemmin", "Merkitty maksetuksi", "refused when read"}));

    QCOMPARE(status(paid), int(isPaid));
    QCOMPARE(status(withFees), int(isPaid));
    QCOMPARE(status(noDate), int(isPaid));
    // A row without an amount is no payment.
    QCOMPARE(status(noAmount), int(isInCollection));
    for (const int sent : {partial, badAmount, twinA, twinB})
        QCOMPARE(status(sent), int(isSent));
    QCOMPARE(status(secondReminder), int(isSecondReminder));
    QCOMPARE(status(unsent), int(isUnsent));
    QCOMPARE(status(annulled), int(isAnnulled));
    QCOMPARE(status(paidBefore), int(isPaid));
    // The row's date is the payment date; without one, today. The visits are paid with the invoice, and the change
    // is logged.
    QCOMPARE(TInvoice(*m_db, paid).PaidDate(), EncodeDate(2025, 2, 3));
    QCOMPARE(DateOf(TInvoice(*m_db, noDate).PaidDate()), EncodeDate(2025, 3, 14));
    // The visit's Paid is set to its full charge of 4500.
    QCOMPARE(sqliteShell(m_db->FileName, QStringLiteral("select Paid from Visit where ID = (select VisitID from "
                                                        "InvoiceItem where InvoiceID = %1)")
                                             .arg(paid)),
             QStringLiteral("4500"));
    // One log entry for each invoice marked. The total below shows that no other row added one,
    // whether a refusal or the repeat for 1001.
    QCOMPARE(sqliteShell(m_db->FileName,
                         QStringLiteral("select count(*) from InvoiceChangeLog where InvoiceID in (%1, %2, %3)")
                             .arg(paid)
                             .arg(withFees)
                             .arg(noDate)),
             QStringLiteral("3"));
    QCOMPARE(sqliteShell(m_db->FileName, QStringLiteral("select count(*) from InvoiceChangeLog")), QStringLiteral("3"));

    // Marking again finds them paid.
    MarkPaymentsAsPaid(*m_db, rows);
    QCOMPARE(results(rows).mid(0, 5),
             (QStringList{"Merkitty maksetuksi aiemmin", "Maksun määrä ei täsmää", "Maksun muoto tuntematon",
                          "Merkitty maksetuksi aiemmin", "Maksun määrä puuttuu"}));
}

void TestPaymentImport::failedBatchClaimsNoMark()
{
    // 300 invoices; storing the 280th fails. The first batch of 250 was stored and says so; the rows of the batch
    // that failed and the rows never reached are neither stored nor reported marked, nor keep an earlier result.
    m_db->ExecSQL(QStringLiteral("begin"));
    QList<int> ids;
    for (int n = 1; n <= 300; ++n)
        ids.append(addInvoice(n, isSent, 4500));
    m_db->ExecSQL(QStringLiteral("commit"));
    // Aborts any status update of the 280th invoice, which falls in the second batch of 250.
    m_db->ExecSQL(QStringLiteral("create trigger FailOne before update of Status on Invoice when new.ID = %1 "
                                 "begin select raise(abort, 'disk trouble'); end")
                      .arg(ids.at(279)));
    QList<TPaymentRow> rows;
    for (int n = 1; n <= 300; ++n)
        rows.append({"3.2.2025", "45,00", MakeReferenceNumber(n), "before"});
    MessageRecorder messages;
    bool failed = false;
    try {
        MarkPaymentsAsPaid(*m_db, rows);
    } catch (const EDatabaseError&) {
        failed = true;
    }
    QVERIFY(failed);
    // Rows 1-250 were stored as the first batch and keep the marked result.
    QCOMPARE(results(rows).mid(0, 250), QStringList(250, QStringLiteral("Merkitty maksetuksi")));
    // Rows 251-300 form the failed second batch; all 50 get the other result text, and none gets
    // the marked one.
    QCOMPARE(results(rows).mid(250), QStringList(50, QStringLiteral("Ei merkitty: tallennus keskeytyi")));
    QCOMPARE(sqliteShell(m_db->FileName, QStringLiteral("select count(*) from Invoice where Status = 5")),
             QStringLiteral("250"));
    // Visits are paid only with their stored invoices: 250 of them.
    QCOMPARE(sqliteShell(m_db->FileName, QStringLiteral("select count(*) from Visit where Paid > 0")),
             QStringLiteral("250"));
    // The connection is usable again: no transaction was left open.
    m_db->ExecSQL(QStringLiteral("drop trigger FailOne"));
    // Run again with the trigger gone: row 0's invoice is already paid, and the last row's invoice
    // is marked now.
    MarkPaymentsAsPaid(*m_db, rows);
    QCOMPARE(results(rows).at(0), QStringLiteral("Merkitty maksetuksi aiemmin"));
    QCOMPARE(results(rows).at(299), QStringLiteral("Merkitty maksetuksi"));
}

void TestPaymentImport::tenThousandRows()
{
    // A statement of 10,000 payments to 10,000 open invoices, with an outgoing payment after every tenth.
    constexpr int count = 10000;
    // The 10,000 inserts run in one transaction.
    m_db->ExecSQL(QStringLiteral("begin"));
    for (int n = 1; n <= count; ++n)
        addInvoice(n, isSent, 4000 + n % 100);
    m_db->ExecSQL(QStringLiteral("commit"));
    QStringList lines = {QStringLiteral("Kirjauspäivä;Arvopäivä;Määrä EUROA;Laji;Selitys;Saaja/Maksaja;Saajan "
                                        "tilinumero ja pankin BIC;Viite;Viesti;Arkistointitunnus")};
    for (int n = 1; n <= count; ++n) {
        // The day is 1 + n % 28 with two digits. For n = 10,000, 10,000 % 28 is 4, which gives
        // 05.02.2025.
        const QString day = QStringLiteral("%1.02.2025").arg(1 + n % 28, 2, 10, QLatin1Char('0'));
        lines.append(day + QLatin1Char(';') + day +
                     QStringLiteral(";+%1,%2;106;TILISIIRTO;ASIAKAS %3;;%4;;A%3")
                         .arg(40)
                         .arg(n % 100, 2, 10, QLatin1Char('0'))
                         .arg(n)
                         .arg(statementReference(n)));
        // An outgoing line follows every tenth payment, 1,000 of them in all.
        if (n % 10 == 0)
            lines.append(day + QLatin1Char(';') + day +
                         QStringLiteral(";-19,90;162;PKORTTIMAKSU;KAUPPA;;;;B%1").arg(n));
    }
    const QString path = m_dir.filePath(QStringLiteral("statement-10000.csv"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Written as Windows-1252 with CR LF line ends.
    file.write(EncodeText(lines.join(QLatin1String("\r\n")), csWindows1252));
    file.close();

    QList<TPaymentRow> rows = ReadPaymentFile(path, TPaymentFileFormat());
    // Only the payments give rows: the header is skipped and the 1,000 outgoing lines yield none.
    QCOMPARE(rows.size(), count);
    // The last row is for n = 10,000: day 5, amount +40,00 because n % 100 is 0, and the reference
    // without its spaces or the statement's leading zeros.
    QCOMPARE(rowTexts({rows.last()}),
             QStringList{QStringLiteral("5.2.2025|+40,00|") + MakeReferenceNumber(count).remove(QLatin1Char(' '))});
    int progressCalls = 0;
    // The callback only counts how often it is called.
    MarkPaymentsAsPaid(*m_db, rows, [&](int) { ++progressCalls; });
    QCOMPARE(results(rows), QStringList(count, QStringLiteral("Merkitty maksetuksi")));
    // One call per 250 rows: 10,000 / 250 = 40.
    QCOMPARE(progressCalls, count / 250);
    QCOMPARE(sqliteShell(m_db->FileName, QStringLiteral("select count(*) from Invoice where Status = 5")),
             QString::number(count));
}

RUVO_TEST_MAIN(TestPaymentImport, QCoreApplication)
#include "test_paymentimport.moc"
