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
#include <QLocale>

namespace {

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
    SetFixedNow(EncodeDateTime(2025, 3, 14, 12, 0, 0));
    m_db = std::make_unique<TRuvoDatabase>();
    m_db->FileName = m_dir.filePath(QStringLiteral("%1.db").arg(QTest::currentTestFunction()));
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
    m_db->Query(
        QStringLiteral("insert into Client (Deleted, LastName, FirstNames) values (0, 'Asiakas', '%1')").arg(number));
    const qint64 client = m_db->LastInsertID();
    m_db->Query(QStringLiteral("insert into Visit (ClientID, Date, Deleted, Payment, Paid, PaymentVAT) "
                               "values (%1, '2025-01-02 10:00:00', 0, %2, 0, 2400)")
                    .arg(client)
                    .arg(cents));
    const qint64 visit = m_db->LastInsertID();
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
    return int(invoice);
}

int TestPaymentImport::status(int invoiceID) const
{
    return TInvoice(*m_db, invoiceID).Status();
}

void TestPaymentImport::references_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("reference");
    QTest::newRow("grouped") << "101 23456"
                             << "10123456";
    QTest::newRow("statement's leading zeros") << "0000 0000 0000 0010 1234"
                                               << "101234";
    QTest::newRow("no-break spaces") << QString::fromUtf16(u"101\u00a023456") << "10123456";
    QTest::newRow("zeros only") << "0000 000"
                                << "";
    QTest::newRow("blank") << "   "
                           << "";
    QTest::newRow("zero inside kept") << "0100"
                                      << "100";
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
    QTest::newRow("whole euros") << "45" << true << 4500;
    QTest::newRow("two decimals") << "45,50" << true << 4550;
    QTest::newRow("one decimal is taken as cents") << "45,5" << true << 455;
    QTest::newRow("statement's plus sign") << "+45,00" << true << 4500;
    QTest::newRow("thousands with a space") << "1 250,00" << true << 125000;
    QTest::newRow("thousands with a no-break space") << QString::fromUtf16(u"1\u00a0250,00") << true << 125000;
    QTest::newRow("outgoing") << "-45,00" << true << -4500;
    QTest::newRow("point is no decimal separator here") << "45.00" << false << 0;
    QTest::newRow("currency sign") << "45,00 €" << false << 0;
    QTest::newRow("text") << "neljäkymmentä" << false << 0;
    QTest::newRow("too large") << "99999999999" << false << 0;
}

void TestPaymentImport::amounts()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(int, cents);
    int value = 0;
    QCOMPARE(PaymentAmountToCents(text, value), ok);
    if (ok)
        QCOMPARE(value, cents);
}

void TestPaymentImport::dates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("date"); // yyyy-MM-dd, empty when none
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
    QTest::newRow("long letters") << "13.01.2025"
                                  << "dd.mm.yyyy"
                                  << "2025-01-13";
    QTest::newRow("two-digit year") << "13.1.25"
                                    << "d.m.y"
                                    << "2025-01-13";
    QTest::newRow("two-digit year of the last century") << "1.1.80"
                                                        << "d.m.y"
                                                        << "1980-01-01";
    QTest::newRow("no such day") << "31.02.2025"
                                 << "d.m.y"
                                 << "";
    QTest::newRow("other separator") << "02/01/2025"
                                     << "d.m.y"
                                     << "";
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
    const QString shown = DateToText(date);
    const TDateTime read = ParsePaymentDate(shown);
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
    QCOMPARE(read, date);
}

void TestPaymentImport::settings_data()
{
    QTest::addColumn<int>("columnChoice");
    QTest::addColumn<int>("quoteChoice");
    QTest::addColumn<QChar>("delimiter");
    QTest::addColumn<QChar>("quote");
    QTest::newRow("missing keys") << -1 << -1 << QChar(u';') << QChar();
    QTest::newRow("comma, apostrophe") << 1 << 1 << QChar(u',') << QChar(u'\'');
    QTest::newRow("tab, double quote") << 2 << 2 << QChar(u'\t') << QChar(u'"');
    QTest::newRow("unknown choices") << 7 << 9 << QChar(u';') << QChar();
}

void TestPaymentImport::settings()
{
    QFETCH(int, columnChoice);
    QFETCH(int, quoteChoice);
    QFETCH(QChar, delimiter);
    QFETCH(QChar, quote);
    TRuvoSettings settings(*m_db);
    if (columnChoice >= 0) {
        settings.SetValue(QStringLiteral("ImportColumnDelimiter"), columnChoice);
        settings.SetValue(QStringLiteral("ImportTextDelimiter"), quoteChoice);
    }
    const TPaymentFileFormat format = PaymentFileFormat(settings);
    QCOMPARE(format.ColumnDelimiter, delimiter);
    QCOMPARE(format.TextDelimiter, quote);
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
    // Windows-1252, CR LF, the defaults of the settings; outgoing rows, a row without a reference, a short line and
    // the closing sum line are left out.
    QTest::newRow("OP style") << "statement-op-style.csv"
                              << "d.m.y" << 0 << 3 << 8
                              << QStringList{"2.1.2025|+45,00|1010015", "3.1.2025|+67,20|1010028",
                                             "8.1.2025|+1 250,00|1010031", "9.1.2025|+55,00|1010044"};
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
    QTest::newRow("tabs and apostrophes")
        << QStringList{"a", "'5.3.2025'\t'x'\t'45,00'\t'Hauta''la'\t\t\t\t'101 0015'"} << QChar(u'\t') << QChar(u'\'')
        << 1 << defaults << QStringList{"5.3.2025|45,00|1010015"};
    QTest::newRow("no rows skipped") << QStringList{"5.3.2025;;45;;;;;1010015", "6.3.2025;;46;;;;;1010028"}
                                     << QChar(u';') << QChar() << 0 << defaults
                                     << QStringList{"5.3.2025|45|1010015", "6.3.2025|46|1010028"};
    QTest::newRow("more rows skipped than there are")
        << QStringList{"5.3.2025;;45;;;;;1010015"} << QChar(u';') << QChar() << 5 << defaults << QStringList{};
    QTest::newRow("quote with no quote character is text")
        << QStringList{"h", "5.3.2025;\"a;b\";45;1010015"} << QChar(u';') << QChar() << 1 << QList<int>{1, 4, 5}
        << QStringList{"5.3.2025|45|1010015"};
    QTest::newRow("reference in the last column, trailing delimiter")
        << QStringList{"h", "5.3.2025;45;1010015;"} << QChar(u';') << QChar() << 1 << QList<int>{1, 2, 3}
        << QStringList{"5.3.2025|45|1010015"};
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
    try {
        ReadPaymentFile(path, TPaymentFileFormat());
        QFAIL("a missing file read");
    } catch (const ERuvoError& e) {
        QVERIFY(e.Message().startsWith(QLatin1String("Tiedostoa \"") + path + QLatin1String("\" ei voitu lukea")));
    }
}

void TestPaymentImport::everyResult()
{
    const int paid = addInvoice(1001, isSent, 4500);
    const int partial = addInvoice(1002, isSent, 4500);
    const int badAmount = addInvoice(1003, isSent, 4500);
    const int withFees = addInvoice(1004, isFirstReminder, 4500, 500);
    const int noAmount = addInvoice(1005, isInCollection, 4500);
    addInvoice(1006, isSent, 4500, 0, true);
    const int twinA = addInvoice(1007, isSent, 4500);
    const int twinB = addInvoice(1008, isSent, 4500);
    m_db->Query(QStringLiteral("update Invoice set ReferenceNumber = '%1' where ID = %2")
                    .arg(MakeReferenceNumber(1007))
                    .arg(twinB));
    const int paidBefore = addInvoice(1009, isPaid, 4500);
    const int unsent = addInvoice(1010, isUnsent, 4500);
    const int annulled = addInvoice(1011, isAnnulled, 4500);
    const int secondReminder = addInvoice(1012, isSecondReminder, 4500);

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
    };
    MarkPaymentsAsPaid(*m_db, rows);
    QCOMPARE(results(rows), (QStringList{"Merkitty maksetuksi", "Maksun määrä ei täsmää", "Maksun muoto tuntematon",
                                         "Merkitty maksetuksi", "Merkitty maksetuksi", "Ei laskua viitenumerolla",
                                         "Useita samalla viitenumerolla!", "Merkitty maksetuksi aiemmin",
                                         "Lasku väärässä tilassa (Lähettämättä)", "Lasku väärässä tilassa (Mitätöity)",
                                         "Päivämäärän muoto tuntematon", "Ei laskua viitenumerolla", "earlier result",
                                         "Merkitty maksetuksi aiemmin"}));

    QCOMPARE(status(paid), int(isPaid));
    QCOMPARE(status(withFees), int(isPaid));
    QCOMPARE(status(noAmount), int(isPaid));
    for (const int sent : {partial, badAmount, twinA, twinB})
        QCOMPARE(status(sent), int(isSent));
    QCOMPARE(status(secondReminder), int(isSecondReminder));
    QCOMPARE(status(unsent), int(isUnsent));
    QCOMPARE(status(annulled), int(isAnnulled));
    QCOMPARE(status(paidBefore), int(isPaid));
    // The row's date is the payment date; without one, today. The visits are paid with the invoice, and the change
    // is logged.
    QCOMPARE(TInvoice(*m_db, paid).PaidDate(), EncodeDate(2025, 2, 3));
    QCOMPARE(DateOf(TInvoice(*m_db, noAmount).PaidDate()), EncodeDate(2025, 3, 14));
    QCOMPARE(sqliteShell(m_db->FileName, QStringLiteral("select Paid from Visit where ID = (select VisitID from "
                                                        "InvoiceItem where InvoiceID = %1)")
                                             .arg(paid)),
             QStringLiteral("4500"));
    QCOMPARE(sqliteShell(m_db->FileName,
                         QStringLiteral("select count(*) from InvoiceChangeLog where InvoiceID in (%1, %2, %3)")
                             .arg(paid)
                             .arg(withFees)
                             .arg(noAmount)),
             QStringLiteral("3"));
    QCOMPARE(sqliteShell(m_db->FileName, QStringLiteral("select count(*) from InvoiceChangeLog")), QStringLiteral("3"));

    // Marking again finds them paid.
    MarkPaymentsAsPaid(*m_db, rows);
    QCOMPARE(results(rows).mid(0, 5),
             (QStringList{"Merkitty maksetuksi aiemmin", "Maksun määrä ei täsmää", "Maksun muoto tuntematon",
                          "Merkitty maksetuksi aiemmin", "Merkitty maksetuksi aiemmin"}));
}

void TestPaymentImport::failedBatchClaimsNoMark()
{
    // 300 invoices; storing the 280th fails. The first batch of 250 was stored and says so; the rows of the batch
    // that failed are neither stored nor reported marked.
    m_db->ExecSQL(QStringLiteral("begin"));
    QList<int> ids;
    for (int n = 1; n <= 300; ++n)
        ids.append(addInvoice(n, isSent, 4500));
    m_db->ExecSQL(QStringLiteral("commit"));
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
    QCOMPARE(results(rows).mid(0, 250), QStringList(250, QStringLiteral("Merkitty maksetuksi")));
    QCOMPARE(results(rows).mid(250), QStringList(50, QStringLiteral("before")));
    QCOMPARE(sqliteShell(m_db->FileName, QStringLiteral("select count(*) from Invoice where Status = 5")),
             QStringLiteral("250"));
    QCOMPARE(sqliteShell(m_db->FileName, QStringLiteral("select count(*) from Visit where Paid > 0")),
             QStringLiteral("250"));
    // The connection is usable again: no transaction was left open.
    m_db->ExecSQL(QStringLiteral("drop trigger FailOne"));
    MarkPaymentsAsPaid(*m_db, rows);
    QCOMPARE(results(rows).at(0), QStringLiteral("Merkitty maksetuksi aiemmin"));
    QCOMPARE(results(rows).at(299), QStringLiteral("Merkitty maksetuksi"));
}

void TestPaymentImport::tenThousandRows()
{
    // A statement of 10,000 payments to 10,000 open invoices, with an outgoing payment after every tenth.
    constexpr int count = 10000;
    m_db->ExecSQL(QStringLiteral("begin"));
    for (int n = 1; n <= count; ++n)
        addInvoice(n, isSent, 4000 + n % 100);
    m_db->ExecSQL(QStringLiteral("commit"));
    QStringList lines = {QStringLiteral("Kirjauspäivä;Arvopäivä;Määrä EUROA;Laji;Selitys;Saaja/Maksaja;Saajan "
                                        "tilinumero ja pankin BIC;Viite;Viesti;Arkistointitunnus")};
    for (int n = 1; n <= count; ++n) {
        const QString day = QStringLiteral("%1.02.2025").arg(1 + n % 28, 2, 10, QLatin1Char('0'));
        lines.append(day + QLatin1Char(';') + day +
                     QStringLiteral(";+%1,%2;106;TILISIIRTO;ASIAKAS %3;;%4;;A%3")
                         .arg(40)
                         .arg(n % 100, 2, 10, QLatin1Char('0'))
                         .arg(n)
                         .arg(statementReference(n)));
        if (n % 10 == 0)
            lines.append(day + QLatin1Char(';') + day +
                         QStringLiteral(";-19,90;162;PKORTTIMAKSU;KAUPPA;;;;B%1").arg(n));
    }
    const QString path = m_dir.filePath(QStringLiteral("statement-10000.csv"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(EncodeText(lines.join(QLatin1String("\r\n")), csWindows1252));
    file.close();

    QList<TPaymentRow> rows = ReadPaymentFile(path, TPaymentFileFormat());
    QCOMPARE(rows.size(), count);
    QCOMPARE(rowTexts({rows.last()}),
             QStringList{QStringLiteral("5.2.2025|+40,00|") + MakeReferenceNumber(count).remove(QLatin1Char(' '))});
    int progressCalls = 0;
    MarkPaymentsAsPaid(*m_db, rows, [&](int) { ++progressCalls; });
    QCOMPARE(results(rows), QStringList(count, QStringLiteral("Merkitty maksetuksi")));
    QCOMPARE(progressCalls, count / 250);
    QCOMPARE(sqliteShell(m_db->FileName, QStringLiteral("select count(*) from Invoice where Status = 5")),
             QString::number(count));
}

RUVO_TEST_MAIN(TestPaymentImport, QCoreApplication)
#include "test_paymentimport.moc"
