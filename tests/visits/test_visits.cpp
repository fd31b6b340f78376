/*
 * Exercises the visit list against a database built afresh for each test function. init creates
 * the schema in a file of its own, and the helpers insert Client and Visit rows with raw SQL and
 * return the new row IDs. select runs TVisits::Select and flattens the result to visit IDs in row
 * order. Data-driven functions pin the sort orders, how a client's dependents are folded in and
 * the uninvoiced filter, and rowAccessors checks the per-row getters and their errors. cleanup
 * drops the database object before the next init.
 */
#include "storage/DatabaseUnit.h"
#include "tests/support/TestSupport.h"
#include "visits/VisitUnit.h"

#include <QCoreApplication>

#include <algorithm>

// m_dir lives as long as the fixture object, while m_db is rebuilt by init and dropped by cleanup,
// so every helper needs init to have run.
class TestVisits : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void orders_data();
    void orders();
    void dependents_data();
    void dependents();
    void uninvoiced_data();
    void uninvoiced();
    void rowAccessors();

private:
    int addClient(const QString& normalizedName, int guardianID = 0);
    int addVisit(int clientID, const QString& date, const QString& reason, int payment = 0, int paid = 0,
                 bool deleted = false);
    // order picks the sort key by number; going by orders_data, 0 and 5 sort by date, 1 by reason,
    // 2 by paid amount then date, 3 by payment, 4 by deleted then date and 6 by client name then
    // reason.
    QList<int> select(int order, bool ascending, int clientID, bool includeDeleted, bool uninvoicedOnly,
                      bool includeDependents);
    std::unique_ptr<TRuvoDatabase> m_db;
    QTemporaryDir m_dir;
};

void TestVisits::init()
{
    m_db = std::make_unique<TRuvoDatabase>();
    // Data rows of one function reuse the same file name, so the old file is removed first; each
    // row then starts with empty tables and IDs from 1, which orders asserts.
    m_db->FileName = m_dir.filePath(QStringLiteral("%1.db").arg(QTest::currentTestFunction()));
    QFile::remove(m_db->FileName);
    m_db->CreateDatabase();
}

void TestVisits::cleanup()
{
    m_db.reset();
}

int TestVisits::addClient(const QString& normalizedName, int guardianID)
{
    // A guardianID of 0 is written as NULL, so 0 means no guardian; the name goes in unquoted, so
    // a test name must contain no apostrophe.
    m_db->Query(QStringLiteral("insert into Client (Deleted, NormalizedFullName, GuardianID) values (0, '%1', %2)")
                    .arg(normalizedName, guardianID ? QString::number(guardianID) : QStringLiteral("NULL")));
    return int(m_db->LastInsertID());
}

int TestVisits::addVisit(int clientID, const QString& date, const QString& reason, int payment, int paid, bool deleted)
{
    // Dates are passed as yyyy-mm-dd and stored at midnight; amounts are cents, so 5500 is 55 €.
    // Only the reason passes through SQLQuote, which the O'Niska row in rowAccessors depends on.
    m_db->Query(QStringLiteral("insert into Visit (ClientID, Date, Reason, Payment, Paid, Deleted) "
                               "values (%1, '%2 00:00:00', '%3', %4, %5, %6)")
                    .arg(clientID)
                    .arg(date, SQLQuote(reason))
                    .arg(payment)
                    .arg(paid)
                    .arg(deleted ? 1 : 0));
    return int(m_db->LastInsertID());
}

QList<int> TestVisits::select(int order, bool ascending, int clientID, bool includeDeleted, bool uninvoicedOnly,
                              bool includeDependents)
{
    // A new TVisits per call keeps one select's rows from leaking into the next.
    TVisits visits(*m_db);
    visits.Select(order, ascending, clientID, includeDeleted, uninvoicedOnly, includeDependents);
    QList<int> ids;
    for (int i = 0; i < visits.Count(); ++i)
        ids.append(visits.ID(i));
    return ids;
}

// Visits 1 to 5 of one client: 1 "Niska" 10.1. unpaid 55 €, 2 "Alaselkä" 20.1. paid 60 €, 3 "Polvi" 1.2.
// 10 € of 30 € paid, 4 "Olkapää" 24.12. free and deleted, 5 "Hartia" 25.1. 5 € of 20 € paid.
void TestVisits::orders_data()
{
    QTest::addColumn<int>("order");
    QTest::addColumn<bool>("ascending");
    QTest::addColumn<QList<int>>("expected");
    // The deleted visit leads because 2025-12-24 is before every January date.
    QTest::newRow("date") << 0 << true << QList<int>{4, 1, 2, 5, 3};
    QTest::newRow("date desc") << 0 << false << QList<int>{3, 5, 2, 1, 4};
    QTest::newRow("reason") << 1 << true << QList<int>{2, 5, 1, 4, 3};
    QTest::newRow("reason desc") << 1 << false << QList<int>{3, 4, 1, 5, 2};
    // Paid amounts 0, 0, 500, 1000 and 6000 give 4 and 1 (tied at 0, split by date), then 5, 3, 2.
    QTest::newRow("paid, then date") << 2 << true << QList<int>{4, 1, 5, 3, 2};
    // Both keys descend: of the two unpaid visits the later one comes first.
    QTest::newRow("paid desc, then date desc") << 2 << false << QList<int>{2, 3, 5, 1, 4};
    // Payments 0, 2000, 3000, 5500 and 6000 give 4, 5, 3, 1, 2.
    QTest::newRow("payment") << 3 << true << QList<int>{4, 5, 3, 1, 2};
    QTest::newRow("payment desc") << 3 << false << QList<int>{2, 1, 3, 5, 4};
    // The four live visits come first in date order, and the deleted one comes last.
    QTest::newRow("deleted, then date") << 4 << true << QList<int>{1, 2, 5, 3, 4};
    QTest::newRow("deleted desc, then date desc") << 4 << false << QList<int>{4, 3, 5, 2, 1};
    QTest::newRow("5 is date") << 5 << true << QList<int>{4, 1, 2, 5, 3};
    // With a single client the name never differs, so this falls through to reason order, the same
    // as row "reason".
    QTest::newRow("client name, then reason") << 6 << true << QList<int>{2, 5, 1, 4, 3};
}

void TestVisits::orders()
{
    QFETCH(int, order);
    QFETCH(bool, ascending);
    QFETCH(QList<int>, expected);
    const int client = addClient(QStringLiteral("maki anna"));
    QCOMPARE(addVisit(client, QStringLiteral("2026-01-10"), QStringLiteral("Niska"), 5500, 0), 1);
    addVisit(client, QStringLiteral("2026-01-20"), QStringLiteral("Alaselkä"), 6000, 6000);
    addVisit(client, QStringLiteral("2026-02-01"), QStringLiteral("Polvi"), 3000, 1000);
    addVisit(client, QStringLiteral("2025-12-24"), QStringLiteral("Olkapää"), 0, 0, true);
    addVisit(client, QStringLiteral("2026-01-25"), QStringLiteral("Hartia"), 2000, 500);
    // Another client's visit must never show up; the sorted check at the end also catches a stray
    // ID 6.
    addVisit(addClient(QStringLiteral("muu")), QStringLiteral("2026-01-15"), QStringLiteral("Toisen"), 100, 0);

    QCOMPARE(select(order, ascending, client, true, false, false), expected);
    // Dropping 4 from the expected list checks that excluding deleted visits leaves the remaining
    // order as it was.
    expected.removeAll(4);
    QCOMPARE(select(order, ascending, client, false, false, false), expected);
    // Without an order clause the rows are the same, in the engine's order.
    QList<int> unordered = select(99, true, client, true, false, false);
    // The engine's order is unspecified, so only the set of IDs is compared.
    std::sort(unordered.begin(), unordered.end());
    QCOMPARE(unordered, (QList<int>{1, 2, 3, 4, 5}));
}

void TestVisits::dependents_data()
{
    QTest::addColumn<QString>("whose");
    QTest::addColumn<bool>("includeDependents");
    QTest::addColumn<int>("order");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("guardian alone") << "guardian" << false << 0 << QStringList{"g1", "g2"};
    // Only direct dependents join: by date g1 (5.1.), e1 (20.1.), d1 (1.2.), g2 (1.3.), and the
    // grandchild's o1 is left out.
    QTest::newRow("guardian with dependents, by date")
        << "guardian" << true << 0 << QStringList{"g1", "e1", "d1", "g2"};
    // Client names sort "aalto aapo", "korhonen eeli", "virtanen anna", and the guardian's two
    // visits then follow reason a before b.
    QTest::newRow("guardian with dependents, by client")
        << "guardian" << true << 6 << QStringList{"d1", "e1", "g1", "g2"};
    // A dependent's own dependent is the dependent's, not the guardian's.
    QTest::newRow("dependent with its dependent") << "dependent" << true << 0 << QStringList{"o1", "d1"};
}

void TestVisits::dependents()
{
    QFETCH(QString, whose);
    QFETCH(bool, includeDependents);
    QFETCH(int, order);
    QFETCH(QStringList, expected);
    const int guardian = addClient(QStringLiteral("virtanen anna"));
    const int dependent = addClient(QStringLiteral("aalto aapo"), guardian);
    const int other = addClient(QStringLiteral("korhonen eeli"), guardian);
    const int grandchild = addClient(QStringLiteral("aalto pieni"), dependent);
    QHash<int, QString> names;
    names[addVisit(guardian, QStringLiteral("2026-01-05"), QStringLiteral("a"))] = QStringLiteral("g1");
    names[addVisit(guardian, QStringLiteral("2026-03-01"), QStringLiteral("b"))] = QStringLiteral("g2");
    names[addVisit(dependent, QStringLiteral("2026-02-01"), QStringLiteral("c"))] = QStringLiteral("d1");
    names[addVisit(other, QStringLiteral("2026-01-20"), QStringLiteral("d"))] = QStringLiteral("e1");
    names[addVisit(grandchild, QStringLiteral("2026-01-10"), QStringLiteral("e"))] = QStringLiteral("o1");
    QStringList got;
    // An ID missing from names shows as its number, so an unexpected row still reads clearly in
    // the failure.
    for (const int id : select(order, true, whose == QLatin1String("guardian") ? guardian : dependent, false, false,
                               includeDependents))
        got << names.value(id, QString::number(id));
    QCOMPARE(got, expected);
}

void TestVisits::uninvoiced_data()
{
    QTest::addColumn<int>("payment");
    QTest::addColumn<int>("paid");
    QTest::addColumn<QString>("invoices"); // statuses of the invoices holding the visit; "d" marks a deleted one
    QTest::addColumn<bool>("visitDeleted");
    QTest::addColumn<bool>("listed");
    QTest::newRow("unpaid, on no invoice") << 5500 << 0 << "" << false << true;
    QTest::newRow("partly paid") << 5500 << 2000 << "" << false << true;
    QTest::newRow("payment 0") << 0 << 0 << "" << false << false;
    QTest::newRow("fully paid") << 5500 << 5500 << "" << false << false;
    QTest::newRow("paid above the charge") << 5500 << 6000 << "" << false << false;
    QTest::newRow("on an unsent invoice") << 5500 << 0 << "0" << false << false;
    QTest::newRow("on a reminded invoice") << 5500 << 0 << "2" << false << false;
    QTest::newRow("on a paid invoice, visit unpaid") << 5500 << 0 << "5" << false << false;
    // Going by these rows, only an annulled or a deleted invoice leaves the visit open, and one
    // live invoice among several, as in "6,1", is enough to hide it.
    QTest::newRow("on an annulled invoice") << 5500 << 0 << "6" << false << true;
    QTest::newRow("on a deleted invoice") << 5500 << 0 << "1d" << false << true;
    QTest::newRow("annulled, then invoiced again") << 5500 << 0 << "6,1" << false << false;
    QTest::newRow("deleted visit") << 5500 << 0 << "" << true << false;
}

void TestVisits::uninvoiced()
{
    QFETCH(int, payment);
    QFETCH(int, paid);
    QFETCH(QString, invoices);
    QFETCH(bool, visitDeleted);
    QFETCH(bool, listed);
    const int guardian = addClient(QStringLiteral("virtanen anna"));
    const int dependent = addClient(QStringLiteral("virtanen pieni"), guardian);
    // The guardian's own open visit, dated earlier, leads the date order in every row and shows
    // the guardian's rows survive both flags.
    const int always = addVisit(guardian, QStringLiteral("2026-01-01"), QStringLiteral("avoin"), 100, 0);
    const int visit =
        addVisit(dependent, QStringLiteral("2026-02-01"), QStringLiteral("x"), payment, paid, visitDeleted);
    // Each comma-separated entry is one invoice of the guardian: its first character is the status
    // and a trailing d marks it deleted, so "1d" gives Status 1 and Deleted 1.
    for (const QString& invoice : invoices.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const bool deleted = invoice.endsWith(QLatin1Char('d'));
        m_db->Query(QStringLiteral("insert into Invoice (ClientID, Status, Deleted) values (%1, %2, %3)")
                        .arg(guardian)
                        .arg(invoice.left(1))
                        .arg(deleted ? 1 : 0));
        // LastInsertID here is the invoice just inserted, so this insert must follow its invoice
        // directly.
        m_db->Query(QStringLiteral("insert into InvoiceItem (InvoiceID, VisitID) values (%1, %2)")
                        .arg(m_db->LastInsertID())
                        .arg(visit));
    }
    const QList<int> expected = listed ? QList<int>{always, visit} : QList<int>{always};
    // Date order without deleted visits, only uninvoiced ones, and with dependents included.
    QCOMPARE(select(0, true, guardian, false, true, true), expected);
}

void TestVisits::rowAccessors()
{
    const int client = addClient(QStringLiteral("maki anna"));
    addVisit(client, QStringLiteral("2026-01-10"), QStringLiteral("O'Niska"), 5500, 2000, true);
    TVisits visits(*m_db);
    // With a client ID that has no visits, Select returns false and Count stays 0.
    QVERIFY(!visits.Select(0, true, client + 1, true, false, false));
    QCOMPARE(visits.Count(), 0);
    QVERIFY(visits.Select(0, true, client, true, false, false));
    QCOMPARE(visits.Count(), 1);
    // Date compares equal to a plain EncodeDate value, even though addVisit stores a midnight
    // time.
    QCOMPARE(visits.Date(0), EncodeDate(2026, 1, 10));
    QCOMPARE(visits.Reason(0), QStringLiteral("O'Niska"));
    QVERIFY(visits.Deleted(0));
    QCOMPARE(visits.Paid(0), 2000);
    QCOMPARE(visits.Payment(0), 5500);
    // Index -1 is out of range and throws ERuvoError, both for Reason and for ID.
    QVERIFY_THROWS_EXCEPTION(ERuvoError, visits.Reason(-1));
    QVERIFY_THROWS_EXCEPTION(ERuvoError, visits.ID(-1));
    // Get hands back an owned TVisit built from row 0, whose fields match the list's accessors.
    const std::unique_ptr<TVisit> visit = visits.Get(0);
    QCOMPARE(visit->ID(), visits.ID(0));
    QCOMPARE(visit->Reason(), QStringLiteral("O'Niska"));
    QVERIFY(visit->Deleted());
    QCOMPARE(visits.GetByID(visits.ID(0))->Payment(), 5500);
    // An ID with no visit makes GetByID throw instead of returning a null pointer.
    QVERIFY_THROWS_EXCEPTION(ERuvoError, visits.GetByID(visits.ID(0) + 1));
}

RUVO_TEST_MAIN(TestVisits, QCoreApplication)
#include "test_visits.moc"
