/*
 * Checks the invoice rules, each test function and data row against a new SQLite database. The
 * areas covered are reference numbers (compared with a second computation in
 * independentReference), changing invoice numbers, overdue interest and fees with their text form
 * and parsing, marking invoices sent and paid, and making an invoice for a client or the client's
 * guardian. It also checks that a process killed between statements leaves each change whole or
 * absent. init creates the database file and cleanup drops the object, addClient and addVisit
 * write rows directly with SQL, and invoiceOf turns a client's open visits into a stored sent
 * invoice through TInvoice. FixedClock pins the time where a result depends on today, and
 * MessageRecorder catches the messages a rule shows.
 */
#include "app/ResourceStrings.h"
#include "clients/ClientUnit.h"
#include "invoicing/InvoiceRules.h"
#include "invoicing/InvoiceUnit.h"
#include "storage/DatabaseUnit.h"
#include "storage/SettingsUnit.h"
#include "tests/support/TestSupport.h"
#include "visits/VisitTypeUnit.h"
#include "visits/VisitUnit.h"

#include <QCoreApplication>
#include <QLocale>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The reference the other way round: the digits of "10" and the number by integer division, weights taken by
// position from the right, then the digits cut into fives from the end.
QString independentReference(qint64 number)
{
    // The digit string is "10" followed by the decimal digits of number. For zero or less the tail
    // stays empty.
    std::string digits = "10";
    std::string tail;
    for (qint64 n = number; n > 0; n /= 10)
        tail.insert(tail.begin(), char('0' + n % 10));
    digits += tail;
    // The weights 7, 3, 1 repeat from the rightmost digit. For 99, the digits 1099 give 9·7 + 9·3
    // + 0·1 + 1·7 = 97, so the check digit is (10 − 7) % 10 = 3 and the result is 10993, as
    // referenceNumbers expects.
    const int weight[3] = {7, 3, 1};
    int sum = 0;
    for (size_t position = 0; position < digits.size(); ++position)
        sum += (digits[digits.size() - 1 - position] - '0') * weight[position % 3];
    // The outer % 10 makes a sum that already ends in 0 give check digit 0 rather than 10.
    digits += char('0' + (10 - sum % 10) % 10);
    QStringList groups;
    // Only the front group can be short: 10123456 becomes 101 23456, and five or fewer digits stay
    // one group.
    for (auto end = qsizetype(digits.size()); end > 0; end -= 5) {
        const qsizetype begin = std::max<qsizetype>(0, end - 5);
        groups.prepend(QString::fromStdString(digits.substr(size_t(begin), size_t(end - begin))));
    }
    return groups.join(QLatin1Char(' '));
}

} // namespace

class TestInvoiceRules : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void referenceNumbers_data();
    void referenceNumbers();
    void referenceNumbersAgreeWithIndependentCheck();
    void changeInvoiceNumber_data();
    void changeInvoiceNumber();
    void overdueFees_data();
    void overdueFees();
    void overdueFeesOfInvoice();
    void typedFees_data();
    void typedFees();
    void hundredthsFromText_data();
    void hundredthsFromText();
    void markSent_data();
    void markSent();
    void markPaid();
    void invoiceForClientBillsGuardian();
    void invoiceForClientWithoutVisits();
    void killedBetweenStatements_data();
    void killedBetweenStatements();
    void newInvoiceSkipsNumbersInUse();
    void paymentDays_data();
    void paymentDays();

private:
    int addClient(const QString& lastName, int guardianID = 0);
    int addVisit(int clientID, const QString& date, int payment = 5500, int paid = 0, bool deleted = false);
    int invoiceOf(int clientID);
    // Recreated in init for every data row. Held in a unique_ptr so that cleanup and
    // killedBetweenStatements can destroy it before the file is used elsewhere.
    std::unique_ptr<TRuvoDatabase> m_db;
    QTemporaryDir m_dir;
};

void TestInvoiceRules::init()
{
    // init runs before every data row, and all rows of one function share this file name. The
    // remove therefore gives each row an empty database instead of the previous row's.
    m_db = std::make_unique<TRuvoDatabase>();
    m_db->FileName = m_dir.filePath(QStringLiteral("%1.db").arg(QTest::currentTestFunction()));
    QFile::remove(m_db->FileName);
    m_db->CreateDatabase();
}

void TestInvoiceRules::cleanup()
{
    m_db.reset();
}

int TestInvoiceRules::addClient(const QString& lastName, int guardianID)
{
    // A guardianID of 0 is stored as NULL rather than as client 0. Every client gets the first
    // name Anna, so names read back as, for example, Huoltaja, Anna.
    m_db->Query(QStringLiteral("insert into Client (Deleted, LastName, FirstNames, Address, GuardianID) "
                               "values (0, '%1', 'Anna', 'Kotikatu 1', %2)")
                    .arg(lastName, guardianID ? QString::number(guardianID) : QStringLiteral("NULL")));
    return int(m_db->LastInsertID());
}

int TestInvoiceRules::addVisit(int clientID, const QString& date, int payment, int paid, bool deleted)
{
    // The defaults give a 55,00 visit at 24 % VAT, with nothing paid, at 10:00 on the given date.
    // Passing deleted stores Deleted=1.
    m_db->Query(QStringLiteral("insert into Visit (ClientID, Date, Deleted, Payment, Paid, PaymentVAT) "
                               "values (%1, '%2 10:00:00', %3, %4, %5, 2400)")
                    .arg(clientID)
                    .arg(date)
                    .arg(deleted ? 1 : 0)
                    .arg(payment)
                    .arg(paid));
    return int(m_db->LastInsertID());
}

// A sent invoice of every uninvoiced visit of the client.
int TestInvoiceRules::invoiceOf(int clientID)
{
    const TClient client(*m_db, clientID);
    TVisits visits(*m_db);
    visits.Select(0, true, clientID, false, true, true);
    TInvoice invoice(*m_db, -1, &client, &visits);
    // Saved as sent. ID is read after Save, because the invoice starts from -1 and only Save
    // stores the row.
    invoice.SetStatus(isSent);
    invoice.Save();
    return invoice.ID();
}

void TestInvoiceRules::referenceNumbers_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("reference");
    QTest::newRow("1") << 1 << "1012";
    QTest::newRow("99: five digits, no space") << 99 << "10993";
    QTest::newRow("12345") << 12345 << "101 23456";
    // 100000 gives nine digits with the prefix and check digit, so the front group holds four.
    QTest::newRow("100000") << 100000 << "1010 00006";
    QTest::newRow("1234567890: leftover group in front") << 1234567890 << "101 23456 78906";
    QTest::newRow("largest number") << 2147483647 << "102 14748 36477";
}

void TestInvoiceRules::referenceNumbers()
{
    QFETCH(int, number);
    QFETCH(QString, reference);
    QCOMPARE(MakeReferenceNumber(number), reference);
}

void TestInvoiceRules::referenceNumbersAgreeWithIndependentCheck()
{
    // Every number up to 100000, then a sparse run downward from the largest int.
    QList<qint64> numbers;
    for (qint64 n = 1; n <= 100000; ++n)
        numbers << n;
    // Each step multiplies by 7/11, so about twenty values cover the range above 100000. qint64
    // keeps n * 7 from overflowing, since 2147483647 * 7 is beyond an int.
    for (qint64 n = 2147483647; n > 100000; n = n * 7 / 11)
        numbers << n;
    for (const qint64 n : numbers) {
        const QString made = MakeReferenceNumber(int(n));
        const QString expected = independentReference(n);
        // Stops at the first mismatch and reports the number and both strings, instead of running
        // one comparison per number.
        if (made != expected)
            QFAIL(qPrintable(QStringLiteral("%1: %2, expected %3").arg(n).arg(made, expected)));
    }
}

void TestInvoiceRules::changeInvoiceNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<QString>("message");
    const QString invalid = QStringLiteral("Virheellinen laskun numero.");
    QTest::newRow("a number") << "42" << true << "";
    QTest::newRow("with blanks") << " 42 " << true << "";
    // Empty text changes nothing and shows no message, unlike the invalid inputs.
    QTest::newRow("empty") << "" << false << "";
    QTest::newRow("zero") << "0" << false << invalid;
    QTest::newRow("negative") << "-5" << false << invalid;
    QTest::newRow("not a number") << "abc" << false << invalid;
    QTest::newRow("decimal") << "4,2" << false << invalid;
    // One past the largest int.
    QTest::newRow("beyond 32 bits") << "2147483648" << false << invalid;
    QTest::newRow("quote") << "1'" << false << invalid;
    // Two invoices of one number would share a reference and neither payment could be marked.
    QTest::newRow("another invoice's number") << "77" << false << "Laskun numero 77 on jo käytössä.";
    QTest::newRow("a deleted invoice's number") << "78" << false << "Laskun numero 78 on jo käytössä.";
}

void TestInvoiceRules::changeInvoiceNumber()
{
    QFETCH(QString, text);
    QFETCH(bool, changed);
    QFETCH(QString, message);
    const int client = addClient(QStringLiteral("Mäki"));
    addVisit(client, QStringLiteral("2026-01-10"));
    // Invoices of two other clients take the numbers 77 and 78, and the one with 78 is then
    // deleted. Both numbers must still count as in use.
    for (const int number : {77, 78}) {
        const int other = addClient(QStringLiteral("Muu"));
        addVisit(other, QStringLiteral("2026-01-11"));
        TInvoice earlier(*m_db, invoiceOf(other));
        earlier.SetInvoiceNumber(number);
        earlier.Save();
        if (number == 78)
            earlier.Delete();
    }
    TInvoice invoice(*m_db, invoiceOf(client));
    // Gives the invoice the reference of its current number, so that a refused change can be shown
    // to leave both number and reference as they were.
    invoice.SetReferenceNumber(MakeReferenceNumber(invoice.InvoiceNumber()));
    invoice.Save();
    const int oldNumber = invoice.InvoiceNumber();
    const QString oldReference = invoice.ReferenceNumber();
    MessageRecorder recorder;
    // On success the number becomes 42 and the reference is recomputed from it as 10427 (2·7 + 4·3
    // + 0·1 + 1·7 = 33, check digit 7). Nothing is saved, so Modified is true. On refusal neither
    // field moves and Modified stays false.
    QCOMPARE(ChangeInvoiceNumber(invoice, text), changed);
    QCOMPARE(invoice.InvoiceNumber(), changed ? 42 : oldNumber);
    QCOMPARE(invoice.ReferenceNumber(), changed ? QStringLiteral("10427") : oldReference);
    QCOMPARE(invoice.Modified(), changed);
    QCOMPARE(recorder.messages, message.isEmpty() ? QStringList() : QStringList{message});
}

void TestInvoiceRules::overdueFees_data()
{
    QTest::addColumn<int>("openTotal");
    QTest::addColumn<int>("daysPastDue");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("fee");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("cents");
    // No interest or fee is charged on the due day itself.
    QTest::newRow("due today") << 10000 << 0 << 1150 << 500 << "0,00" << 0;
    // Amounts are in cents and rates in hundredths of a percent. 100,00 at 11,50 % for one day of
    // a 360-day year is 10000 · 0,115 / 360 ≈ 3,19 cents, so 3 cents of interest plus the 500 fee
    // give 503.
    QTest::newRow("due yesterday") << 10000 << 1 << 1150 << 500 << "5,03" << 503;
    QTest::newRow("due tomorrow: no negative interest, no fee") << 10000 << -1 << 1150 << 500 << "0,00" << 0;
    QTest::newRow("a year of 360 days") << 100000 << 360 << 1000 << 0 << "100,00" << 10000;
    QTest::newRow("one fee whatever the days") << 10000 << 90 << 0 << 500 << "5,00" << 500;
    QTest::newRow("large amounts have no group separator") << 10000000 << 360 << 2000 << 0 << "20000,00" << 2000000;
    // 124,95 at 10 % for a year is 12,495 exactly: whole cents, half up, every time.
    QTest::newRow("half a cent rounds up") << 12495 << 360 << 1000 << 0 << "12,50" << 1250;
    QTest::newRow("under half a cent rounds down") << 12494 << 360 << 1000 << 0 << "12,49" << 1249;
    // An unset due date is some 46,000 days back: no overflow.
    QTest::newRow("46,000 days") << 10000 << 46000 << 1150 << 500 << "1474,44" << 147444;
}

void TestInvoiceRules::overdueFees()
{
    QFETCH(int, openTotal);
    QFETCH(int, daysPastDue);
    QFETCH(int, rate);
    QFETCH(int, fee);
    QFETCH(QString, text);
    QFETCH(int, cents);
    const TDateTime today = EncodeDate(2026, 3, 10);
    // The due date is today minus daysPastDue. The fee is then shown as text and parsed back,
    // which must give the same cents.
    const int fees = OverdueFees(openTotal, today - daysPastDue, today, rate, fee);
    QCOMPARE(fees, cents);
    const QString shown = OverdueFeesText(fees);
    QCOMPARE(shown, text);
    int read = -1;
    QVERIFY(OverdueFeesFromText(shown, read));
    QCOMPARE(read, cents);
}

void TestInvoiceRules::typedFees_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("cents");
    const QLocale finnish(QLocale::Finnish, QLocale::Finland);
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    QTest::newRow("comma") << finnish << "5,03" << true << 503;
    QTest::newRow("point on a Finnish desktop") << finnish << "5.03" << true << 503;
    QTest::newRow("comma on an English desktop") << english << "5,03" << true << 503;
    QTest::newRow("one decimal") << finnish << "5,5" << true << 550;
    QTest::newRow("zeros past the cents") << finnish << "5,030" << true << 503;
    QTest::newRow("a third decimal") << finnish << "5,035" << false << 0;
    QTest::newRow("negative") << finnish << "-5,00" << false << 0;
    QTest::newRow("two separators") << english << "1,234.50" << false << 0;
    // Thousands, or a decimal with a zero after the cents? Not guessed.
    QTest::newRow("three digits after the group separator") << english << "1,500" << false << 0;
    QTest::newRow("three digits after a point on a Finnish desktop") << finnish << "1.500" << false << 0;
    QTest::newRow("zeros past the cents on an English desktop") << english << "5.030" << true << 503;
    QTest::newRow("spaces between groups") << finnish << "1 234,50" << true << 123450;
    QTest::newRow("text") << finnish << "viisi" << false << 0;
    QTest::newRow("no decimals after the separator") << finnish << "5," << false << 0;
}

void TestInvoiceRules::typedFees()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(int, cents);
    // The default locale stands in for the desktop's. It is set back to Finnish before any
    // QCOMPARE, because a failing comparison returns from the function and would leave later rows
    // on the wrong locale.
    QLocale::setDefault(locale);
    int read = -1;
    const bool result = OverdueFeesFromText(text, read);
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
    QCOMPARE(result, ok);
    if (ok)
        QCOMPARE(read, cents);
}

void TestInvoiceRules::overdueFeesOfInvoice()
{
    // One day past the due date set below, late in the afternoon. The time of day adds nothing, so
    // the result matches the due-yesterday row, 5,03.
    FixedClock clock(EncodeDateTime(2026, 3, 10, 16, 45, 0));
    const int client = addClient(QStringLiteral("Mäki"));
    // 124,00 with VAT, of which 24,00 paid: 100,00 open. The fees already on it do not count.
    addVisit(client, QStringLiteral("2026-01-10"), 12400, 2400);
    TInvoice invoice(*m_db, invoiceOf(client));
    invoice.SetDueDate(EncodeDate(2026, 3, 9));
    invoice.SetOverdueFees(1000);
    TRuvoSettings settings(*m_db);
    // With neither setting stored, both the rate and the fee act as 0.
    QCOMPARE(OverdueFeesText(CalculateOverdueFees(invoice, settings)), QStringLiteral("0,00"));
    settings.SetValue(QStringLiteral("InterestOnArrears"), 1150);
    settings.SetValue(QStringLiteral("NotificationFee"), 500);
    QCOMPARE(OverdueFeesText(CalculateOverdueFees(invoice, settings)), QStringLiteral("5,03"));
}

void TestInvoiceRules::hundredthsFromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("hundredths");
    QTest::newRow("two decimals") << "5,03" << 503;
    // 0,29 has no exact binary value, yet the expected result is 29, not 28.
    QTest::newRow("a hair below in binary") << "0,29" << 29;
    QTest::newRow("truncated, not rounded") << "9,999" << 999;
    QTest::newRow("negative truncates toward zero") << "-1,239" << -123;
    QTest::newRow("whole") << "12" << 1200;
    QTest::newRow("group separator") << QStringLiteral("1\u00a0234,50") << 123450;
    // A point is not read as a decimal separator here, so the text gives 0 like any other
    // unreadable input.
    QTest::newRow("point is no decimal separator here") << "5.03" << 0;
    QTest::newRow("not a number") << "abc" << 0;
    QTest::newRow("empty") << "" << 0;
    // A value too large for an int gives 0 instead of overflowing.
    QTest::newRow("beyond an integer") << "1e30" << 0;
}

void TestInvoiceRules::hundredthsFromText()
{
    QFETCH(QString, text);
    QFETCH(int, hundredths);
    QCOMPARE(DecimalTextToHundredths(text), hundredths);
}

void TestInvoiceRules::markSent_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("after");
    QTest::newRow("unsent becomes sent") << int(isUnsent) << int(isSent);
    QTest::newRow("sent stays") << int(isSent) << int(isSent);
    QTest::newRow("reminded stays") << int(isFirstReminder) << int(isFirstReminder);
    QTest::newRow("annulled stays") << int(isAnnulled) << int(isAnnulled);
}

void TestInvoiceRules::markSent()
{
    QFETCH(int, status);
    QFETCH(int, after);
    const int client = addClient(QStringLiteral("Mäki"));
    addVisit(client, QStringLiteral("2026-01-10"));
    const int id = invoiceOf(client);
    // Status and a fixed SendDate are written with SQL rather than through TInvoice, so every data
    // row starts from a known row.
    m_db->Query(
        QStringLiteral("update Invoice set Status=%1, SendDate='1899-12-30 00:00:00' where ID=%2").arg(status).arg(id));
    FixedClock clock(EncodeDateTime(2026, 3, 10, 16, 45, 0));
    TInvoice invoice(*m_db, id);
    // Returns true only when the status changes. Either way the result is already stored: Modified
    // is false, and the row read through sqliteShell shows it. SendDate takes the clock time only
    // on a change.
    QCOMPARE(MarkInvoiceSent(invoice), status != after);
    QVERIFY(!invoice.Modified());
    QCOMPARE(sqliteShell(m_db->FileName, QStringLiteral("select Status, SendDate from Invoice where ID=%1").arg(id)),
             QStringLiteral("%1|%2").arg(after).arg(status != after ? QStringLiteral("2026-03-10 16:45:00")
                                                                    : QStringLiteral("1899-12-30 00:00:00")));
}

void TestInvoiceRules::markPaid()
{
    const int client = addClient(QStringLiteral("Mäki"));
    const int visit = addVisit(client, QStringLiteral("2026-01-10"), 5500, 1000);
    TInvoice dated(*m_db, invoiceOf(client));
    // The invoice gets status 5 and the given date. The visit's Paid becomes the full 5500,
    // although 1000 of it was already paid.
    MarkInvoicePaid(dated, EncodeDate(2026, 2, 20));
    QCOMPARE(
        sqliteShell(m_db->FileName, QStringLiteral("select Status, PaidDate from Invoice where ID=%1").arg(dated.ID())),
        QStringLiteral("5|2026-02-20 00:00:00"));
    QCOMPARE(sqliteShell(m_db->FileName, QStringLiteral("select Paid, PaidDate from Visit where ID=%1").arg(visit)),
             QStringLiteral("5500|2026-02-20 00:00:00"));

    // Without a payment date the day of marking is the payment date.
    FixedClock clock(EncodeDateTime(2026, 3, 10, 16, 45, 0));
    // The first visit is already on an invoice, so invoiceOf bills only this new one.
    const int other = addVisit(client, QStringLiteral("2026-01-11"));
    TInvoice undated(*m_db, invoiceOf(client));
    MarkInvoicePaid(undated, NullDate);
    QCOMPARE(sqliteShell(m_db->FileName, QStringLiteral("select Paid, PaidDate from Visit where ID=%1").arg(other)),
             QStringLiteral("5500|2026-03-10 16:45:00"));
}

void TestInvoiceRules::invoiceForClientBillsGuardian()
{
    // Due dates count from this clock: 10.3.2026 plus the 14 days that apply with no PaymentDays
    // setting gives 24.3.2026.
    FixedClock clock(EncodeDateTime(2026, 3, 10, 16, 45, 0));
    const int guardian = addClient(QStringLiteral("Huoltaja"));
    const int child = addClient(QStringLiteral("Lapsi"), guardian);
    const int sibling = addClient(QStringLiteral("Sisarus"), guardian);
    const int grandchild = addClient(QStringLiteral("Lapsenlapsi"), child);
    const int stranger = addClient(QStringLiteral("Muu"));
    const int g1 = addVisit(guardian, QStringLiteral("2026-02-01"));
    const int c1 = addVisit(child, QStringLiteral("2026-01-15"));
    const int s1 = addVisit(sibling, QStringLiteral("2026-02-20"));
    addVisit(child, QStringLiteral("2026-01-16"), 5500, 0, true); // deleted
    addVisit(child, QStringLiteral("2026-01-17"), 5500, 5500);    // paid at the visit
    addVisit(child, QStringLiteral("2026-01-18"), 0, 0);          // free
    addVisit(grandchild, QStringLiteral("2026-01-19"));           // the child's, not the guardian's
    addVisit(stranger, QStringLiteral("2026-01-20"));
    const TClient billedFor(*m_db, child);
    TInvoices invoices(*m_db);
    TRuvoSettings settings(*m_db);
    MessageRecorder recorder;
    // Asked for the child, the invoice goes to the child's guardian. It takes the open visits of
    // the guardian and of each client whose guardian that is, one level down only, so the
    // grandchild's and the stranger's visits stay out.
    std::unique_ptr<TInvoice> invoice = MakeInvoiceForClient(invoices, settings, billedFor);
    QVERIFY(invoice);
    QCOMPARE(invoice->ClientID(), guardian);
    QCOMPARE(invoice->Name(), QStringLiteral("Huoltaja, Anna"));
    // The visit IDs come ordered by visit date: 15.1, then 1.2, then 20.2.
    QCOMPARE(invoice->VisitIDs(), (QStringList{QString::number(c1), QString::number(g1), QString::number(s1)}));
    QCOMPARE(invoice->DueDate(), EncodeDate(2026, 3, 24));
    QCOMPARE(invoice->ReferenceNumber(), MakeReferenceNumber(invoice->InvoiceNumber()));
    QVERIFY(recorder.messages.isEmpty());
    // Stored at once.
    QVERIFY(!invoice->Modified());
    QCOMPARE(sqliteShell(
                 m_db->FileName,
                 QStringLiteral("select Name, DueDate, ReferenceNumber from Invoice where ID=%1").arg(invoice->ID())),
             QStringLiteral("Huoltaja, Anna|2026-03-24 00:00:00|%1").arg(invoice->ReferenceNumber()));

    // Billed already: nothing is left, for the child or for the guardian.
    for (const int id : {child, guardian}) {
        const TClient again(*m_db, id);
        // Every open visit is already on the first invoice, so both calls return null and record
        // one message each, and no new row is stored.
        QVERIFY(!MakeInvoiceForClient(invoices, settings, again));
    }
    QCOMPARE(recorder.messages, (QStringList{RS(rsnoinvoicablevisits), RS(rsnoinvoicablevisits)}));
    QCOMPARE(sqliteShell(m_db->FileName, QStringLiteral("select count(*) from Invoice")), QStringLiteral("1"));

    // Annulled, it frees its visits for a new invoice.
    invoice->SetStatus(isAnnulled);
    invoice->Save();
    const std::unique_ptr<TInvoice> second = MakeInvoiceForClient(invoices, settings, billedFor);
    QVERIFY(second);
    QCOMPARE(second->VisitIDs(), invoice->VisitIDs());
}

void TestInvoiceRules::invoiceForClientWithoutVisits()
{
    const int client = addClient(QStringLiteral("Mäki"));
    addVisit(client, QStringLiteral("2026-01-10"), 5500, 5500);
    const TClient loaded(*m_db, client);
    TInvoices invoices(*m_db);
    TRuvoSettings settings(*m_db);
    MessageRecorder recorder;
    // A visit paid in full at the visit leaves nothing to bill: no invoice, one message and no
    // Invoice row.
    QVERIFY(!MakeInvoiceForClient(invoices, settings, loaded));
    QCOMPARE(recorder.messages, QStringList{QStringLiteral("Ei laskutettavia käyntejä")});
    QCOMPARE(sqliteShell(m_db->FileName, QStringLiteral("select count(*) from Invoice")), QStringLiteral("0"));
}

// A process killed between any two statements of a change leaves the whole change or nothing of it: making an
// invoice (row, number, reference, due date, every visit), marking it paid with its visits, giving the payments
// back, making a visit with its type, copying a visit.
void TestInvoiceRules::killedBetweenStatements_data()
{
    // state is a query whose text result the parent compares. before and after are its values with
    // the change absent and with the change complete.
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("inside"); // kills at the least that fall inside the change and are taken back
    // With four visits, the change is complete when there is one invoice with a number, reference,
    // due date and four items. The middle count is of invoices lacking any of these.
    QTest::newRow("making an invoice")
        << "make"
        << "select (select count(*) from Invoice) || '|' || (select count(*) from Invoice where InvoiceNumber is null "
           "or ifnull(ReferenceNumber, '') = '' or DueDate is null or (select count(*) from InvoiceItem where "
           "InvoiceID = Invoice.ID) != 4) || '|' || (select count(*) from InvoiceItem)"
        << "0|0|0"
        << "1|0|4" << 4;
    // Paying sets status 5, sets Paid to 4 × 5500 = 22000, writes one log line per visit
    // mentioning invoice= and gives each visit a PaidDate later than 1900-01-01. Giving the
    // payments back returns status to 1, Paid to 0 and the dates to none, and writes four more log
    // lines, eight in all.
    const QString payment = QStringLiteral(
        "select (select Status from Invoice) || '|' || (select sum(Paid) from Visit) || '|' || (select count(*) from "
        "VisitChangeLog where Data like '%invoice=%') || '|' || (select count(*) from Visit where PaidDate > "
        "'1900-01-01')");
    QTest::newRow("marking an invoice paid") << "pay" << payment << "1|0|0|0"
                                             << "5|22000|4|4" << 2;
    QTest::newRow("giving the payments back") << "unpay" << payment << "5|22000|4|4"
                                              << "1|0|8|0" << 2;
    // Done when there is one more visit, and that visit has a non-empty Description.
    QTest::newRow("a new visit with its type")
        << "visit"
        << "select count(*) || '|' || count(nullif(ifnull(Description, ''), '')) from Visit"
        << "4|0"
        << "5|1" << 2;
    // The first visit gets a History beforehand, so a copy made with vfHistory becomes the second
    // visit that has one.
    QTest::newRow("copying a visit") << "copy"
                                     << "select count(*) || '|' || count(nullif(ifnull(History, ''), '')) from Visit"
                                     << "4|1"
                                     << "5|2" << 2;
}

void TestInvoiceRules::killedBetweenStatements()
{
    QFETCH(QString, change);
    QFETCH(QString, state);
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(int, inside);
    const int client = addClient(QStringLiteral("Mäki"));
    QList<int> visits;
    for (int day = 1; day <= 4; ++day)
        visits.append(addVisit(client, QStringLiteral("2026-01-%1").arg(day, 2, 10, QLatin1Char('0'))));
    int invoice = 0;
    // Only pay and unpay need an invoice, and unpay starts from one already marked paid.
    if (change == QLatin1String("pay") || change == QLatin1String("unpay"))
        invoice = invoiceOf(client);
    if (change == QLatin1String("unpay")) {
        TInvoice paid(*m_db, invoice);
        MarkInvoicePaid(paid, EncodeDate(2026, 2, 1));
    }
    if (change == QLatin1String("copy"))
        m_db->ExecSQL(QStringLiteral("update Visit set History = 'Pitkä historia' where ID = %1").arg(visits.first()));
    // The parent's database object is destroyed before any fork. Each child opens the file through
    // its own TRuvoDatabase.
    const QString path = m_db->FileName;
    m_db.reset();
    QCOMPARE(sqliteShell(path, state), before);
    // Every try starts from the same file.
    const QString start = path + QLatin1String(".start");
    QFile::remove(start);
    QVERIFY(QFile::copy(path, start));

    bool completed = false;
    int takenBack = 0;
    // Each try allows one more statement before the kill: 1, 2, 3 and so on. The loop ends at the
    // first child that finishes before reaching its limit, since that child ran the whole change.
    // The limit of 200 bounds the loop.
    for (int statements = 1; statements < 200 && !completed; ++statements) {
        QFile::remove(path);
        QVERIFY(QFile::copy(start, path));
        // Each try runs in its own process, which can be killed outright while the test process
        // survives to inspect the file.
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            int seen = 0;
            // Counts every statement the database runs in the child and raises SIGKILL on
            // statement number statements. SIGKILL cannot be caught, so nothing after it runs.
            TRuvoDatabase::SetStatementObserver([&seen, statements](const QString&) {
                if (++seen == statements)
                    raise(SIGKILL);
            });
            TRuvoDatabase db;
            db.FileName = path;
            if (change == QLatin1String("make")) {
                TInvoices invoices(db);
                TRuvoSettings settings(db);
                const TClient billed(db, client);
                // A make that returns no invoice exits with 1, which the parent rejects as neither
                // killed nor successful.
                _exit(MakeInvoiceForClient(invoices, settings, billed) ? 0 : 1);
            } else if (change == QLatin1String("pay")) {
                TInvoice paid(db, invoice);
                MarkInvoicePaid(paid, EncodeDate(2026, 2, 1));
            } else if (change == QLatin1String("unpay")) {
                TInvoice sent(db, invoice);
                sent.SetStatus(isSent);
                sent.Save();
            } else if (change == QLatin1String("visit")) {
                CreateVisitOfNextType(db, client, true);
            } else {
                TVisit(db, visits.first()).CopyVisit({vfHistory}, true);
            }
            // _exit leaves without running the exit handlers of the copied test process.
            _exit(0);
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        // Only a SIGKILL or a clean exit 0 is accepted; any other status is printed.
        const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        QVERIFY2(killed || (WIFEXITED(status) && WEXITSTATUS(status) == 0), qPrintable(QString::number(status)));
        // A child that was not killed ran the whole change, so this is the last try.
        completed = !killed;
        // The engine takes back what the killed process left half done when the file is next opened.
        const QString now = sqliteShell(path, state);
        QVERIFY2(now == before || now == after,
                 qPrintable(QStringLiteral("killed after %1 statements: %2").arg(statements).arg(now)));
        // Counts kills that left the before state, whether they came before the change began or
        // inside it. inside is the least this count must reach.
        takenBack += killed && now == before ? 1 : 0;
    }
    QFile::remove(start);
    QVERIFY(completed);
    QCOMPARE(sqliteShell(path, state), after);
    // Kills fell inside the change too, not only before it.
    QVERIFY2(takenBack >= inside, qPrintable(QString::number(takenBack)));
}

void TestInvoiceRules::newInvoiceSkipsNumbersInUse()
{
    const int first = addClient(QStringLiteral("Ensimmäinen"));
    const int second = addClient(QStringLiteral("Toinen"));
    addVisit(first, QStringLiteral("2026-01-10"));
    addVisit(second, QStringLiteral("2026-01-11"));
    // The first invoice was given number 3 by hand, and a deleted one has 4.
    const int id = invoiceOf(first);
    {
        TInvoice invoice(*m_db, id);
        // With id 1, the first invoice is renumbered 3, the deleted row below gets ID 2 and number
        // 4, and the new invoice gets ID 3. Since 3 and 4 are taken, the new invoice is expected
        // to get number 5.
        QVERIFY(ChangeInvoiceNumber(invoice, QString::number(id + 2)));
    }
    // Inserted with SQL and marked deleted. It takes the next row ID and the number id + 3.
    m_db->ExecSQL(QStringLiteral("insert into Invoice (Deleted, ClientID, InvoiceNumber) values (1, %1, %2)")
                      .arg(first)
                      .arg(id + 3));
    TInvoices invoices(*m_db);
    TRuvoSettings settings(*m_db);
    const TClient billed(*m_db, second);
    const std::unique_ptr<TInvoice> invoice = MakeInvoiceForClient(invoices, settings, billed);
    QVERIFY(invoice);
    QCOMPARE(invoice->ID(), id + 2);
    // Its own id is taken; so is the next (by a deleted invoice, which may come back).
    QCOMPARE(invoice->InvoiceNumber(), id + 4);
    QCOMPARE(invoice->ReferenceNumber(), MakeReferenceNumber(id + 4));
}

void TestInvoiceRules::paymentDays_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<int>("days");
    // With no stored setting, the payment time is 14 days.
    QTest::newRow("missing") << QString() << 14;
    QTest::newRow("30") << "30" << 30;
    QTest::newRow("0: due at once") << "0" << 0;
}

void TestInvoiceRules::paymentDays()
{
    QFETCH(QString, setting);
    QFETCH(int, days);
    // One minute before the year ends. The due date counts from the date alone, so 0 days gives
    // 31.12.2026 and 30 days falls into the next year.
    FixedClock clock(EncodeDateTime(2026, 12, 31, 23, 59, 0));
    TRuvoSettings settings(*m_db);
    if (!setting.isNull())
        settings.SetValue(QStringLiteral("PaymentDays"), setting);
    QCOMPARE(NewInvoiceDueDate(settings), EncodeDate(2026, 12, 31) + days);
}

RUVO_TEST_MAIN(TestInvoiceRules, QCoreApplication)
#include "test_invoicerules.moc"
