/*
 * Builds one SQLite invoice database with three clients' invoices and checks the CSV text that
 * InvoiceExportText makes from them at three levels of detail, in UTF-8 and in Windows-1252.
 * initTestCase fills the database once through the add helpers and runs the search that every
 * later export reads. exportFile encodes the text and writes it into the temporary directory under
 * the current data tag. levels reads each file back as rows and compares every field, fileBytes
 * checks the raw bytes for quoting, encoding and line ends, and noInvoices checks the output of a
 * search that finds nothing.
 */
#include "app/CsvUnit.h"
#include "invoicing/InvoiceExportData.h"
#include "invoicing/InvoiceRules.h"
#include "invoicing/InvoiceUnit.h"
#include "storage/DatabaseUnit.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QFile>

using Rows = QList<QStringList>;

class TestInvoiceExport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void levels_data();
    void levels();
    void fileBytes_data();
    void fileBytes();
    void noInvoices();

private:
    int addClient(const QString& lastName, const QString& firstNames);
    int addInvoice(int clientID, int number, int status, int fees, const QString& created);
    void addVisit(int invoiceID, int clientID, const QString& date, const QString& description, int payment, int vat);
    QString exportFile(int level, bool titleLine, TCsvCharset charset);

    // Shared by every test function: initTestCase fills it once and no later function writes to
    // it, so every data row exports the same three invoices.
    TRuvoDatabase m_db;
    // Holds the database file and every exported CSV; the directory and its contents go when the
    // test object is destroyed.
    QTemporaryDir m_dir;
    // Made only after all rows are inserted, because its Search result is what each export reads.
    std::unique_ptr<TInvoices> m_invoices;
};

int TestInvoiceExport::addClient(const QString& lastName, const QString& firstNames)
{
    // Names go through SQLQuote because the test names hold quotes and non-ASCII letters. The new
    // row's ID is returned so that invoices and visits can point to it.
    m_db.Query(QStringLiteral("insert into Client (Deleted, LastName, FirstNames) values (0, '%1', '%2')")
                   .arg(SQLQuote(lastName), SQLQuote(firstNames)));
    return int(m_db.LastInsertID());
}

int TestInvoiceExport::addInvoice(int clientID, int number, int status, int fees, const QString& created)
{
    // The created text fills both CreateDate and ChangeDate, since %2 appears twice. The creation
    // date is what the export shows as the invoice date: 2025-02-03 09:15:00 becomes 3.2.2025.
    m_db.Query(QStringLiteral("insert into Invoice (Deleted, ClientID, CreateDate, ChangeDate, Status, InvoiceNumber, "
                              "ReferenceNumber, OverdueFees) values (0, %1, '%2', '%2', %3, %4, '%5', %6)")
                   .arg(clientID)
                   .arg(created)
                   .arg(status)
                   .arg(number)
                   .arg(MakeReferenceNumber(number))
                   .arg(fees));
    return int(m_db.LastInsertID());
}

void TestInvoiceExport::addVisit(int invoiceID, int clientID, const QString& date, const QString& description,
                                 int payment, int vat)
{
    // Payment is the gross amount in cents with VAT included, and PaymentVAT is the rate in
    // hundredths of a percent. For example, 12400 at 2400 is 124,00 at 24 %, which is exported as
    // 100,00 net plus 24,00 VAT.
    m_db.Query(QStringLiteral("insert into Visit (ClientID, Date, Deleted, Payment, Paid, PaymentVAT, Description) "
                              "values (%1, '%2', 0, %3, 0, %4, '%5')")
                   .arg(clientID)
                   .arg(date)
                   .arg(payment)
                   .arg(vat)
                   .arg(SQLQuote(description)));
    // Must follow the Visit insert directly, because LastInsertID still returns the Visit row's ID
    // here.
    m_db.Query(QStringLiteral("insert into InvoiceItem (InvoiceID, VisitID) values (%1, %2)")
                   .arg(invoiceID)
                   .arg(m_db.LastInsertID()));
}

void TestInvoiceExport::initTestCase()
{
    // The database file is placed in the temporary directory, so every run starts from a new
    // database.
    m_db.FileName = m_dir.filePath(QStringLiteral("export.db"));
    m_db.CreateDatabase();
    // Two like massages and a VAT-free home visit, with overdue fees.
    const int anna = addClient(QStringLiteral("Virtanen"), QStringLiteral("Anna"));
    // Anna's invoice carries 500 cents of overdue fees. The grouped export shows them as a
    // separate 0 % row, and the summary leaves them out.
    const int first = addInvoice(anna, 2001, isSent, 500, QStringLiteral("2025-02-03 09:15:00"));
    addVisit(first, anna, QStringLiteral("2025-01-20 10:00:00"), QStringLiteral("Hieronta"), 12400, 2400);
    // A midnight time: the visit-level export prints this date without a time, as 27.1.2025, while
    // 10:00 on the 20th prints as 20.1.2025 10.00.
    addVisit(first, anna, QStringLiteral("2025-01-27 00:00:00"), QStringLiteral("Hieronta"), 12400, 2400);
    addVisit(first, anna, QStringLiteral("2025-01-30 14:30:00"), QStringLiteral("Kotikäynti"), 5000, 0);
    // A name Windows-1252 cannot hold, with quotes; a description with a comma; rates of 14 and 25.5 %.
    const int jan = addClient(QStringLiteral("Łukasiewicz \"Jan\""), QString());
    // The first names are empty, so the exported name is the last name alone, with no comma as in
    // Virtanen, Anna.
    const int second = addInvoice(jan, 2002, isPaid, 0, QStringLiteral("2025-02-04 12:00:00"));
    addVisit(second, jan, QStringLiteral("2025-02-01 00:00:00"), QStringLiteral("Konsultaatio, etä"), 8000, 1400);
    // 1255 cents at 25,5 % splits exactly into 10,00 net and 2,55 VAT. 8000 at 14 % splits into
    // 70,18 and 9,82 only after rounding.
    addVisit(second, jan, QStringLiteral("2025-02-02 00:00:00"), QStringLiteral("Lausunto"), 1255, 2550);
    // Three visits of 10,00 at 24 %: the totals are rounded as they are summed, not per visit.
    const int eero = addClient(QStringLiteral("Salo"), QStringLiteral("Eero"));
    const int third = addInvoice(eero, 2003, isFirstReminder, 0, QStringLiteral("2025-02-05 08:00:00"));
    // Each visit is 10,00 gross and 8,06 net, so three of them sum to 24,18 net. The grouped and
    // summary rows expect 24,19, which is the net of 30,00 at 24 %.
    for (int day = 3; day <= 5; ++day)
        addVisit(third, eero, QStringLiteral("2025-02-0%1 00:00:00").arg(day), QStringLiteral("Jatkokäynti"), 1000,
                 2400);
    m_invoices = std::make_unique<TInvoices>(m_db);
    // Every expected row below is written for exactly these three invoices, in the order 2001,
    // 2002, 2003.
    m_invoices->Search(ioCreateDate, true);
    QCOMPARE(m_invoices->Count(), 3);
}

QString TestInvoiceExport::exportFile(int level, bool titleLine, TCsvCharset charset)
{
    // The data tag names the file, so data rows do not overwrite one another's CSV.
    const QString path = m_dir.filePath(QStringLiteral("invoices-%1.csv").arg(QLatin1String(QTest::currentDataTag())));
    WriteFileAtomically(path, EncodeText(InvoiceExportText(m_db, m_invoices->Result(), level, titleLine), charset));
    return path;
}

void TestInvoiceExport::levels_data()
{
    // The charset is kept as an int column and cast back to TCsvCharset where it is used.
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("charset");
    QTest::addColumn<Rows>("rows");
    const QString ref1 = MakeReferenceNumber(2001);
    const QString ref2 = MakeReferenceNumber(2002);
    const QString ref3 = MakeReferenceNumber(2003);
    const QStringList anna = {"Virtanen, Anna", "2001", "3.2.2025", "Lähetetty", ref1};
    const QStringList jan = {"Łukasiewicz \"Jan\"", "2002", "4.2.2025", "Maksettu", ref2};
    const QStringList eero = {"Salo, Eero", "2003", "5.2.2025", "1. huomautus", ref3};
    // Grouped by VAT, like visits of one invoice become one row. Anna's two Hieronta visits give
    // 200,00 + 48,00 = 248,00, and her overdue fees come first as a 0 % row of their own.
    QTest::newRow("grouped by VAT, UTF-8")
        << int(elGroupedByVAT) << int(csUTF8)
        << Rows{{"Asiakkaan nimi", "Laskun numero", "Laskun pvm", "Laskun tila", "Viitenumero", "Kuvaus", "ALV%",
                 "Veroton yhteensä", "ALV", "Verollinen yhteensä"},
                anna + QStringList{"Viivästysmaksut", "0", "5,00", "0,00", "5,00"},
                anna + QStringList{"Hieronta", "24", "200,00", "48,00", "248,00"},
                anna + QStringList{"Kotikäynti", "0", "50,00", "0,00", "50,00"},
                jan + QStringList{"Konsultaatio, etä", "14", "70,18", "9,82", "80,00"},
                jan + QStringList{"Lausunto", "25,5", "10,00", "2,55", "12,55"},
                eero + QStringList{"Jatkokäynti", "24", "24,19", "5,81", "30,00"}};
    // The visit level adds a visit date column and writes one row per visit, with nothing summed.
    QTest::newRow("visits, UTF-8")
        << int(elItems) << int(csUTF8)
        << Rows{{"Asiakkaan nimi", "Laskun numero", "Laskun pvm", "Laskun tila", "Viitenumero", "Käyntipvm", "Kuvaus",
                 "ALV%", "Veroton yhteensä", "ALV", "Verollinen yhteensä"},
                anna + QStringList{"20.1.2025 10.00", "Hieronta", "24", "100,00", "24,00", "124,00"},
                anna + QStringList{"27.1.2025", "Hieronta", "24", "100,00", "24,00", "124,00"},
                anna + QStringList{"30.1.2025 14.30", "Kotikäynti", "0", "50,00", "0,00", "50,00"},
                jan + QStringList{"1.2.2025", "Konsultaatio, etä", "14", "70,18", "9,82", "80,00"},
                jan + QStringList{"2.2.2025", "Lausunto", "25,5", "10,00", "2,55", "12,55"},
                eero + QStringList{"3.2.2025", "Jatkokäynti", "24", "8,06", "1,94", "10,00"},
                eero + QStringList{"4.2.2025", "Jatkokäynti", "24", "8,06", "1,94", "10,00"},
                eero + QStringList{"5.2.2025", "Jatkokäynti", "24", "8,06", "1,94", "10,00"}};
    // Overdue fees are no part of the totals.
    QTest::newRow("totals, Windows-1252")
        << int(elSummary) << int(csWindows1252)
        << Rows{{"Asiakkaan nimi", "Laskun numero", "Laskun pvm", "Laskun tila", "Viitenumero", "Veroton yhteensä",
                 "ALV", "Verollinen yhteensä"},
                anna + QStringList{"250,00", "48,00", "298,00"},
                QStringList{"?ukasiewicz \"Jan\"", "2002", "4.2.2025", "Maksettu", ref2, "80,18", "12,37", "92,55"},
                eero + QStringList{"24,19", "5,81", "30,00"}};
}

void TestInvoiceExport::levels()
{
    QFETCH(int, level);
    QFETCH(int, charset);
    QFETCH(Rows, rows);
    // Always exported with the title line, which is the first expected row.
    const QString path = exportFile(level, true, TCsvCharset(charset));
    QString error;
    // The codec name has to match the charset that was written, or the Finnish letters read back
    // differently.
    const Rows read =
        pythonCsvRows(path, charset == csUTF8 ? QStringLiteral("utf-8") : QStringLiteral("cp1252"), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(read, rows);
}

void TestInvoiceExport::fileBytes_data()
{
    QTest::addColumn<int>("charset");
    QTest::addColumn<QByteArray>("start");
    QTest::newRow("Windows-1252") << int(csWindows1252) << QByteArray("\"?ukasiewicz \"\"Jan\"\"\",2002,4.2.2025,");
    QTest::newRow("UTF-8, no byte-order mark")
        << int(csUTF8) << QByteArray("\"Łukasiewicz \"\"Jan\"\"\",2002,4.2.2025,");
}

void TestInvoiceExport::fileBytes()
{
    QFETCH(int, charset);
    QFETCH(QByteArray, start);
    // Without the title line the file starts with the first data row; every row ends in CR LF.
    QFile file(exportFile(elSummary, false, TCsvCharset(charset)));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Splitting on LF alone leaves each CR at the line end and an empty last piece after the final
    // CR LF, so three rows give four pieces.
    const QList<QByteArray> lines = file.readAll().split('\n');
    QCOMPARE(lines.size(), 4);
    // The check stops at the L of Lähetetty because the bytes of ä differ between the two
    // charsets. The quote as the first byte also shows that no byte-order mark comes first.
    QVERIFY2(lines.at(0).startsWith("\"Virtanen, Anna\",2001,3.2.2025,L"), lines.at(0).constData());
    // The name holds quotes, so the field is quoted and each inner quote is doubled.
    QVERIFY2(lines.at(1).startsWith(start), lines.at(1).constData());
    for (int i = 0; i < 3; ++i)
        QVERIFY(lines.at(i).endsWith('\r'));
    QVERIFY(lines.at(3).isEmpty());
}

void TestInvoiceExport::noInvoices()
{
    // A separate search over the same database, with a reference filter that the test expects to
    // match none of the three invoices.
    TInvoices none(m_db);
    none.SetReferenceNumber(QStringLiteral("1"));
    none.Search(ioNone, true);
    // No rows and no title give an empty string. With the title but no rows, the text is that
    // single line ending in CR LF.
    QCOMPARE(InvoiceExportText(m_db, none.Result(), elSummary, false), QString());
    QCOMPARE(InvoiceExportText(m_db, none.Result(), elItems, true).count(QLatin1String("\r\n")), 1);
}

RUVO_TEST_MAIN(TestInvoiceExport, QCoreApplication)
#include "test_invoiceexport.moc"
