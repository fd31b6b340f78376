/*
 * Tests TClients, the client search. Setters collect criteria, SearchSQL builds the select
 * statement from them, and Search runs it with a sort column and direction and reports whether any
 * rows came back. Readers such as ID, LastName and Count then read the result by index. Most tests
 * share one database from initTestCase, holding three live clients, one deleted client and four
 * visits. Tests that add clients remove them again, so later counts hold. Some tests build their
 * own databases: one with invoices, a sixty-client one checked against a plain reference
 * statement, a 20,000-client one for query plans, and a fixed guardian graph.
 */
#include "app/ResourceStrings.h"
#include "clients/ClientUnit.h"
#include "storage/DatabaseUnit.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>

class TestClients : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void noCriteriaOneCondition();
    void conditionsInOrder();
    void names_data();
    void names();
    void phones_data();
    void phones();
    void visitDates_data();
    void visitDates();
    void sortOrders_data();
    void sortOrders();
    void rowReaders();
    void visitReasonIncludesDeletedVisits();
    void uninvoicedOnly();
    void dependents();
    void hostileTerms_data();
    void hostileTerms();
    void nothingFound();
    void sameRowsAsPlainStatement_data();
    void sameRowsAsPlainStatement();
    void listQueriesUseIndexes_data();
    void listQueriesUseIndexes();
    void overlongTerm();
    void guardianRefusal_data();
    void guardianRefusal();

private:
    // Saving through TClient fills the normalised names. The extra text is a raw SQL assignment
    // list, used for columns without a setter here and to force values such as Deleted=1.
    int addClient(const QString& last, const QString& first, const QString& extra = QString());
    // Inserts a visit straight into the table. The reason and its normalised form go through
    // SQLQuote, so terms with quotes stay inside the literal, and NormalizedReason is the column
    // that reason searches match.
    void addVisit(int client, const QString& date, bool deleted = false, const QString& reason = QString());
    // Runs the search and returns the last names in result order. The default, column 1 ascending,
    // sorts by normalised full name.
    QStringList found(TClients& clients, int sort = 1, bool ascending = true) const;

    QTemporaryDir m_dir;
    std::unique_ptr<TRuvoDatabase> m_db;
    int m_virtanen = 0, m_oneil = 0, m_maki = 0, m_deleted = 0;
};

int TestClients::addClient(const QString& last, const QString& first, const QString& extra)
{
    TClient client(*m_db, -1);
    client.SetLastName(last);
    client.SetFirstNames(first);
    client.Save();
    if (!extra.isEmpty())
        m_db->ExecSQL(QStringLiteral("update Client set %1 where ID=%2").arg(extra).arg(client.ID()));
    return client.ID();
}

void TestClients::addVisit(int client, const QString& date, bool deleted, const QString& reason)
{
    m_db->ExecSQL(QStringLiteral("insert into Visit (ClientID, Date, Deleted, Reason, NormalizedReason) values "
                                 "(%1, '%2', %3, '%4', '%5')")
                      .arg(client)
                      .arg(date)
                      .arg(deleted ? 1 : 0)
                      .arg(SQLQuote(reason), SQLQuote(NormalizeForSearch(reason))));
}

QStringList TestClients::found(TClients& clients, int sort, bool ascending) const
{
    clients.Search(sort, ascending);
    QStringList names;
    for (int i = 0; i < clients.Count(); ++i)
        names << clients.LastName(i);
    return names;
}

void TestClients::initTestCase()
{
    m_db = std::make_unique<TRuvoDatabase>();
    m_db->FileName = m_dir.filePath(QStringLiteral("clients.db"));
    m_db->CreateDatabase();
    m_virtanen = addClient(QStringLiteral("Virtanen"), QStringLiteral("Matti"),
                           QStringLiteral("Phone='040-123 45 67', Address='Koulukatu 1', Email='matti@example.fi', "
                                          "IdentityNumber='010170-123A', Occupation='Opettaja', "
                                          "DateOfBirth='1970-01-01 00:00:00'"));
    m_oneil = addClient(QStringLiteral("O'Neil"), QStringLiteral("Sean"),
                        QStringLiteral("Phone='+358 (40) 1234567', Address='Asemakatu 2', "
                                       "DateOfBirth='1985-05-05 00:00:00'"));
    m_maki = addClient(QStringLiteral("Mäki-Hakola"), QStringLiteral("Åsa"),
                       QStringLiteral("Phone='0401234567', Address='Puistotie 3', DateOfBirth='1960-06-06 00:00:00'"));
    m_deleted = addClient(QStringLiteral("Poistettu"), QStringLiteral("Pekka"), QStringLiteral("Deleted=1"));
    addVisit(m_virtanen, QStringLiteral("2024-01-10 10:00:00"), false, QStringLiteral("Niskakipu"));
    addVisit(m_virtanen, QStringLiteral("2024-03-10 10:00:00"));
    addVisit(m_oneil, QStringLiteral("2024-02-10 10:00:00"));
    addVisit(m_maki, QStringLiteral("2024-06-10 10:00:00"), true, QStringLiteral("Alaselkä"));
}

// Reason search is a case-insensitive substring match, for example "SELKÄ" inside "Alaselkä". The
// visit it matches is deleted, yet its client is still found.
void TestClients::visitReasonIncludesDeletedVisits()
{
    TClients clients(*m_db);
    clients.SetVisitReason(QStringLiteral("SELKÄ"));
    QCOMPARE(found(clients), QStringList{"Mäki-Hakola"});
    clients.SetVisitReason(QStringLiteral("kipu"));
    QCOMPARE(found(clients), QStringList{"Virtanen"});
}

// With no criteria, the only condition is Deleted = 0, so the deleted client appears only when
// deleted clients are included.
void TestClients::noCriteriaOneCondition()
{
    TClients clients(*m_db);
    const QString sql = clients.SearchSQL(1, true);
    QVERIFY(sql.endsWith(QLatin1String(" from Client where Deleted = 0 order by NormalizedFullName")));
    QCOMPARE(found(clients), (QStringList{"Mäki-Hakola", "O'Neil", "Virtanen"}));
    clients.SetIncludeDeleted(true);
    QCOMPARE(found(clients).size(), 4);
}

// Conditions come out in a fixed order, whatever order the setters were called in. The name is
// lower-cased and matched with glob on three columns, and the phone term and the stored phone both
// lose - + space ( ), so "040-1" becomes '0401%'. The other text fields are prefix likes. Visit
// dates, the uninvoiced filter and the guardian come last.
void TestClients::conditionsInOrder()
{
    TClients clients(*m_db);
    clients.SetOccupation(QStringLiteral("Opettaja"));
    clients.SetName(QStringLiteral("Vir"));
    clients.SetGuardianID(7);
    clients.SetUninvoicedOnly(true);
    clients.SetVisitDateFrom(EncodeDate(2024, 1, 1));
    clients.SetPhone(QStringLiteral("040-1"));
    clients.SetEmail(QStringLiteral("m"));
    clients.SetVisitReason(QStringLiteral("Selkä"));
    clients.SetAddress(QStringLiteral("K"));
    clients.SetIdentityNumber(QStringLiteral("01"));
    const QString sql = clients.SearchSQL(4, false);
    // 12 is the length of " from Client", so what remains starts at " where".
    const QString conditions = sql.mid(sql.indexOf(QLatin1String(" from Client")) + 12);
    const QStringList expected = {
        " where Deleted = 0",
        " and (NormalizedLastName glob 'vir*' or NormalizedFirstNames glob 'vir*' or NormalizedFullName glob 'vir*')",
        " and REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(Phone, '-', ''), '+', ''), ' ', ''), '(', ''), ')', '') like "
        "'0401%'",
        " and Email like 'm%'",
        " and ID in (select ClientID from Visit where NormalizedReason like '%selkä%')",
        " and Address like 'K%'",
        " and IdentityNumber like '01%'",
        " and Occupation like 'Opettaja%'",
        " and ID in (select ClientID from Visit where Date >= '2024-01-01 00:00:00')",
        " and ID in (select ClientID from Visit where Deleted=0 and Payment != 0 and Paid < Payment and ID not in "
        "(select VisitID from InvoiceItem where InvoiceID not in (select ID from Invoice where Deleted=1 or "
        "Status=6)))",
        " and GuardianID=7",
        " order by +NormalizedFullName desc"};
    QCOMPARE(conditions, expected.join(QString()));
    // Column 9 adds no order by clause, so the guardian condition ends the statement.
    QCOMPARE(clients.SearchSQL(9, true).endsWith(QLatin1String(" and GuardianID=7")), true); // no order
}

// The term goes through the same normalisation as the names, so the apostrophe is dropped and case
// is ignored. Matching is by prefix only, so a term from the middle of a name finds nothing.
void TestClients::names_data()
{
    QTest::addColumn<QString>("term");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("apostrophe") << "O'Neil" << QStringList{"O'Neil"};
    QTest::newRow("normalised") << "oneil" << QStringList{"O'Neil"};
    QTest::newRow("first names") << "åsa" << QStringList{"Mäki-Hakola"};
    // Normalised, this term is a prefix of the normalised full name, the last name followed by the
    // first names.
    QTest::newRow("last and first run together") << "Mäki-Hakola, Å" << QStringList{"Mäki-Hakola"};
    QTest::newRow("upper-case umlaut") << "MÄKI" << QStringList{"Mäki-Hakola"};
    QTest::newRow("prefix only") << "tanen" << QStringList{};
}

void TestClients::names()
{
    QFETCH(QString, term);
    QFETCH(QStringList, expected);
    TClients clients(*m_db);
    clients.SetName(term);
    QCOMPARE(found(clients), expected);
}

// Separators are removed from both sides. A country code is not turned into a leading 0: "+358 40"
// becomes "35840" and matches only the number that was stored with that code. % and _ pass through
// as like wildcards, so "040_2" matches "040" followed by any one character and then "2".
void TestClients::phones_data()
{
    QTest::addColumn<QString>("term");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("separators ignored") << "040 123-45" << QStringList{"Mäki-Hakola", "Virtanen"};
    QTest::newRow("brackets") << "(040) 1234567" << QStringList{"Mäki-Hakola", "Virtanen"};
    QTest::newRow("country code") << "+358 40" << QStringList{"O'Neil"};
    QTest::newRow("country code misses leading 0") << "+358 40 123" << QStringList{"O'Neil"};
    QTest::newRow("no match") << "050" << QStringList{};
    QTest::newRow("% is a wildcard") << "040%567" << QStringList{"Mäki-Hakola", "Virtanen"};
    QTest::newRow("_ is a wildcard") << "040_2" << QStringList{"Mäki-Hakola", "Virtanen"};
}

void TestClients::phones()
{
    QFETCH(QString, term);
    QFETCH(QStringList, expected);
    TClients clients(*m_db);
    clients.SetPhone(term);
    QCOMPARE(found(clients), expected);
}

// A value of 0.0 means no bound. The lower bound is inclusive and also counts deleted visits. The
// upper bound takes its whole day, so a bound on the day of a 10:00 visit still includes that
// visit, while the day before does not.
void TestClients::visitDates_data()
{
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("lower bound includes deleted visits") << EncodeDate(2024, 5, 1) << 0.0 << QStringList{"Mäki-Hakola"};
    QTest::newRow("upper bound") << 0.0 << EncodeDate(2024, 2, 1) << QStringList{"Virtanen"};
    QTest::newRow("both bounds") << EncodeDate(2024, 2, 1) << EncodeDate(2024, 3, 1) << QStringList{"O'Neil"};
    QTest::newRow("the exact moment") << EncodeDateTime(2024, 2, 10, 10, 0, 0) << EncodeDateTime(2024, 2, 10, 10, 0, 0)
                                      << QStringList{"O'Neil"};
    QTest::newRow("upper bound takes the whole day")
        << 0.0 << EncodeDate(2024, 2, 10) << QStringList{"O'Neil", "Virtanen"};
    QTest::newRow("one whole day") << EncodeDate(2024, 2, 10) << EncodeDate(2024, 2, 10) << QStringList{"O'Neil"};
    QTest::newRow("the day before is not it") << 0.0 << EncodeDate(2024, 2, 9) << QStringList{"Virtanen"};
}

void TestClients::visitDates()
{
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(QStringList, expected);
    TClients clients(*m_db);
    clients.SetVisitDateFrom(from);
    clients.SetVisitDateTo(to);
    QCOMPARE(found(clients), expected);
}

// Deleted clients are not listed, hence the first three names only. A client whose only visit is
// deleted has no first visit date and sorts first ascending, and clients without visits sort last
// when the order is descending.
void TestClients::sortOrders_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("ascending");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("name desc") << 1 << false << QStringList{"Virtanen", "O'Neil", "Mäki-Hakola", "Poistettu"}.mid(0, 3);
    QTest::newRow("first visit") << 2 << true << QStringList{"Mäki-Hakola", "Virtanen", "O'Neil"};
    QTest::newRow("last visit desc, no visits last") << 3 << false << QStringList{"Virtanen", "O'Neil", "Mäki-Hakola"};
    QTest::newRow("address") << 6 << true << QStringList{"O'Neil", "Virtanen", "Mäki-Hakola"};
    QTest::newRow("date of birth desc") << 7 << false << QStringList{"O'Neil", "Virtanen", "Mäki-Hakola"};
}

void TestClients::sortOrders()
{
    QFETCH(int, column);
    QFETCH(bool, ascending);
    QFETCH(QStringList, expected);
    TClients clients(*m_db);
    QCOMPARE(found(clients, column, ascending), expected);
}

// Sort column 5 descending orders by Deleted, so with deleted clients included the deleted one
// comes first. That client has no visits, so its visit date reads as NullDate. Client(i) loads a
// full TClient and hands it to the caller.
void TestClients::rowReaders()
{
    TClients clients(*m_db);
    clients.SetIncludeDeleted(true);
    QVERIFY(clients.Search(5, false)); // deleted first
    QCOMPARE(clients.Count(), 4);
    QCOMPARE(clients.ID(0), m_deleted);
    QVERIFY(clients.Deleted(0));
    QVERIFY(!clients.Deleted(1));
    int virtanen = -1;
    for (int i = 0; i < clients.Count(); ++i)
        if (clients.ID(i) == m_virtanen)
            virtanen = i;
    QVERIFY(virtanen >= 0);
    QCOMPARE(clients.FirstNames(virtanen), QStringLiteral("Matti"));
    QCOMPARE(clients.Address(virtanen), QStringLiteral("Koulukatu 1"));
    QCOMPARE(clients.DateOfBirth(virtanen), EncodeDate(1970, 1, 1));
    QCOMPARE(clients.FirstVisitDate(virtanen), EncodeDateTime(2024, 1, 10, 10, 0, 0));
    QCOMPARE(clients.LastVisitDate(virtanen), EncodeDateTime(2024, 3, 10, 10, 0, 0));
    QCOMPARE(clients.FirstVisitDate(0), NullDate); // a client without visits
    const std::unique_ptr<TClient> client = clients.Client(virtanen);
    QCOMPARE(client->Email(), QStringLiteral("matti@example.fi"));
}

// A visit counts as uninvoiced when it is not deleted, has a payment, is not fully paid, and is on
// no invoice other than a deleted one or one with status 6. The client whose invoice has status 6
// is therefore listed, while the invoiced client and the fully paid one are not.
void TestClients::uninvoicedOnly()
{
    QTemporaryDir dir;
    TRuvoDatabase db;
    db.FileName = dir.filePath(QStringLiteral("invoices.db"));
    db.CreateDatabase();
    auto client = [&](const char* name) {
        TClient c(db, -1);
        c.SetLastName(QString::fromUtf8(name));
        c.Save();
        return c.ID();
    };
    const int open = client("Avoin");
    const int invoiced = client("Laskutettu");
    const int annulled = client("Mitätöity");
    const int paid = client("Maksettu");
    db.ExecSQL(QStringLiteral("insert into Visit (ClientID, Date, Deleted, Payment, Paid) values "
                              "(%1, '2024-01-01', 0, 5000, 0), (%2, '2024-01-01', 0, 5000, 0), "
                              "(%3, '2024-01-01', 0, 5000, 0), (%4, '2024-01-01', 0, 5000, 5000)")
                   .arg(open)
                   .arg(invoiced)
                   .arg(annulled)
                   .arg(paid));
    db.ExecSQL(
        QStringLiteral("insert into Invoice (ClientID, Status) values (%1, 1), (%2, 6)").arg(invoiced).arg(annulled));
    // The database is fresh, so the invoice IDs are 1 and 2 and the second and third visits have
    // IDs 2 and 3.
    db.ExecSQL(QStringLiteral("insert into InvoiceItem (InvoiceID, VisitID) values (1, 2), (2, 3)"));
    TClients clients(db);
    clients.SetUninvoicedOnly(true);
    QCOMPARE(found(clients), (QStringList{"Avoin", "Mitätöity"}));
}

// The guardian filter returns only the clients whose GuardianID equals the given ID. The dependent
// is removed afterwards so the shared database keeps its four clients.
void TestClients::dependents()
{
    const int child =
        addClient(QStringLiteral("Virtanen"), QStringLiteral("Ville"), QStringLiteral("GuardianID=%1").arg(m_virtanen));
    TClients clients(*m_db);
    clients.SetGuardianID(m_virtanen);
    QVERIFY(clients.Search(1, true));
    QCOMPARE(clients.Count(), 1);
    QCOMPARE(clients.ID(0), child);
    m_db->ExecSQL(QStringLiteral("delete from Client where ID=%1").arg(child));
}

// Seven criteria times sixteen terms give 112 rows. The terms include quotes, statement text, like
// and glob wildcards, a backslash, and NUL characters.
void TestClients::hostileTerms_data()
{
    QTest::addColumn<QString>("criterion");
    QTest::addColumn<QString>("term");
    const QStringList criteria = {"Name", "Phone", "Email", "VisitReason", "Address", "IdentityNumber", "Occupation"};
    const QStringList terms = {"'",
                               "''",
                               "x'; drop table Client; --",
                               "%",
                               "_",
                               "\\",
                               "a' or '1'='1",
                               "\"",
                               "Ö%_'\\",
                               "*",
                               "Zq'x",
                               "Zq%x",
                               "Zq_x",
                               "Zq\\x",
                               QStringLiteral("Zq") + QChar(u'\0') + QStringLiteral("x'"),
                               QString(QChar(u'\0'))};
    for (const QString& criterion : criteria)
        for (const QString& term : terms)
            QTest::newRow(qPrintable(criterion + QLatin1Char(' ') + term)) << criterion << term;
}

void TestClients::hostileTerms()
{
    QFETCH(QString, criterion);
    QFETCH(QString, term);
    // A client whose every searchable text is exactly the term.
    const int target = addClient(term, term,
                                 QStringLiteral("Phone='%1', Email='%1', Address='%1', IdentityNumber='%1', "
                                                "Occupation='%1'")
                                     .arg(SQLQuote(term)));
    addVisit(target, QStringLiteral("2024-01-01 10:00:00"), false, term);

    TClients clients(*m_db);
    if (criterion == QLatin1String("Name"))
        clients.SetName(term);
    else if (criterion == QLatin1String("Phone"))
        clients.SetPhone(term);
    else if (criterion == QLatin1String("Email"))
        clients.SetEmail(term);
    else if (criterion == QLatin1String("VisitReason"))
        clients.SetVisitReason(term);
    else if (criterion == QLatin1String("Address"))
        clients.SetAddress(term);
    else if (criterion == QLatin1String("IdentityNumber"))
        clients.SetIdentityNumber(term);
    else
        clients.SetOccupation(term);
    clients.Search(1, true);
    QList<int> ids;
    for (int i = 0; i < clients.Count(); ++i)
        ids << clients.ID(i);
    QVERIFY(ids.contains(target));
    m_db->ExecSQL(QStringLiteral("delete from Visit where ClientID=%1").arg(target));
    m_db->ExecSQL(QStringLiteral("delete from Client where ID=%1").arg(target));
    // What is left of the term after normalisation (names, reasons) or separator removal (phones) stays inside
    // its quotes and matches only the client that holds it: no quote ends the text, no NUL cuts the statement.
    // In the typed terms "%" and "_" are the engine's wildcards, which users know and use.
    QString effective = term;
    effective.remove(QChar(u'\0'));
    if (criterion == QLatin1String("Name") || criterion == QLatin1String("VisitReason"))
        effective = NormalizeForSearch(term);
    else if (criterion == QLatin1String("Phone"))
        for (const char c : {'-', '+', ' ', '(', ')'})
            effective.remove(QLatin1Char(c));
    const bool wildcard = effective.contains(QLatin1Char('%')) || effective.contains(QLatin1Char('_'));
    // Terms that leave a wildcard only have to find the target. An empty term adds no condition at
    // all, so every client is listed.
    if (!effective.isEmpty() && !wildcard)
        QCOMPARE(ids, QList<int>{target});
    // After the target is deleted, exactly the four shared clients must remain, so no term can
    // have changed the table.
    QCOMPARE(sqliteShell(m_db->FileName, QStringLiteral("select count(*) from Client")), QStringLiteral("4"));
}

void TestClients::nothingFound()
{
    TClients clients(*m_db);
    clients.SetName(QStringLiteral("Ketään ei ole"));
    // Search returns false when no row matches, and Count is then 0.
    QVERIFY(!clients.Search(1, true));
    QCOMPARE(clients.Count(), 0);
}

namespace {

// The search as one plain statement, the slow way: both visit dates by subquery for every row, name prefixes by
// like. The quick statement must give the same rows in the same order.
QString plainStatement(const QString& name, TDateTime from, TDateTime to, bool includeDeleted, int guardianID,
                       int sortColumn, bool ascending)
{
    QStringList where;
    if (!includeDeleted)
        where << QStringLiteral("Deleted = 0");
    // A name prefix is matched with like here, where the quick statement uses glob.
    const QString n = NormalizeForSearch(name);
    if (!n.isEmpty())
        where << QStringLiteral("(NormalizedLastName like '%1%' or NormalizedFirstNames like '%1%' or "
                                "NormalizedFullName like '%1%')")
                     .arg(n);
    QStringList bounds;
    if (IsValidDate(from))
        bounds << QStringLiteral("Date >= '%1'").arg(DateTimeToSQL(from));
    if (IsValidDate(to))
        bounds << QStringLiteral("Date < '%1'").arg(DateTimeToSQL(to + 1));
    if (!bounds.isEmpty())
        where << QStringLiteral("ID in (select ClientID from Visit where %1)").arg(bounds.join(QLatin1String(" and ")));
    if (guardianID != 0)
        where << QStringLiteral("GuardianID=%1").arg(guardianID);
    const QString desc = ascending ? QString() : QStringLiteral(" desc");
    // Indexed by sort column, with index 0 unused. Every order ends on the normalised full name so
    // ties come out in a fixed order.
    const QStringList orders = {QString(),
                                QStringLiteral("NormalizedFullName%1"),
                                QStringLiteral("FirstVisitDate%1, NormalizedFullName%1"),
                                QStringLiteral("LastVisitDate%1, NormalizedFullName%1"),
                                QStringLiteral("NormalizedFullName%1"),
                                QStringLiteral("Deleted%1, NormalizedFullName%1"),
                                QStringLiteral("Address%1, NormalizedFullName%1"),
                                QStringLiteral("DateOfBirth%1, NormalizedFullName%1")};
    return QStringLiteral("select ID, (select min(Date) from Visit where not Deleted and Visit.ClientID = Client.ID) "
                          "as FirstVisitDate, (select max(Date) from Visit where not Deleted and Visit.ClientID = "
                          "Client.ID) as LastVisitDate from Client") +
           (where.isEmpty() ? QString() : QLatin1String(" where ") + where.join(QLatin1String(" and "))) +
           QLatin1String(" order by ") + orders[sortColumn].arg(desc);
}

} // namespace

void TestClients::sameRowsAsPlainStatement_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QTest::addColumn<bool>("includeDeleted");
    QTest::addColumn<bool>("dependents");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("ascending");
    // Eight searches, each run over seven sort columns in both directions, give 112 data rows.
    const struct
    {
        const char* tag;
        const char* name;
        double from;
        double to;
        bool includeDeleted;
        bool dependents;
    } searches[] = {
        {"every client", "", 0, 0, false, false},
        {"deleted too", "", 0, 0, true, false},
        {"name", "ko", 0, 0, false, false},
        {"name of first names", "an", 0, 0, true, false},
        {"full name", "korhonenaino", 0, 0, false, false},
        {"visit dates", "", EncodeDate(2021, 1, 1), EncodeDate(2022, 6, 30), false, false},
        {"upper bound only", "", 0, EncodeDate(2020, 3, 3), true, false},
        {"dependents", "", 0, 0, false, true},
    };
    for (const auto& search : searches)
        for (int column = 1; column <= 7; ++column)
            for (const bool ascending : {true, false})
                QTest::newRow(qPrintable(QStringLiteral("%1, sort %2 %3")
                                             .arg(QLatin1String(search.tag))
                                             .arg(column)
                                             .arg(ascending ? QLatin1String("asc") : QLatin1String("desc"))))
                    << QString::fromUtf8(search.name) << search.from << search.to << search.includeDeleted
                    << search.dependents << column << ascending;
}

void TestClients::sameRowsAsPlainStatement()
{
    QFETCH(QString, name);
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(bool, includeDeleted);
    QFETCH(bool, dependents);
    QFETCH(int, column);
    QFETCH(bool, ascending);
    // Sixty clients with distinct names; some deleted, some dependents, some without visits or with deleted ones.
    static QTemporaryDir dir;
    static std::unique_ptr<TRuvoDatabase> db;
    static int guardian = 0;
    if (!db) {
        db = std::make_unique<TRuvoDatabase>();
        db->FileName = dir.filePath(QStringLiteral("plain.db"));
        db->CreateDatabase();
        const char* const lasts[] = {"Korhonen", "Virtanen", "Mäkinen", "Anttila", "Koski", "Laine"};
        const char* const firsts[] = {"Aino",  "Eero",  "Anna",  "Kalle", "Helmi",
                                      "Oskar", "Antti", "Sanna", "Juha",  "Ella"};
        for (int i = 0; i < 60; ++i) {
            TClient c(*db, -1);
            // The last name comes from i mod 6 and the first name from i div 6, which makes all
            // sixty pairs different.
            c.SetLastName(QString::fromUtf8(lasts[i % 6]));
            c.SetFirstNames(QString::fromUtf8(firsts[i / 6]));
            // (i * 7) mod 13 repeats addresses, so sorting by address relies on the name to break
            // ties.
            c.SetAddress(QStringLiteral("Katu %1").arg((i * 7) % 13));
            // Deletes clients 4, 13, 22, 31, 40, 49 and 58.
            if (i % 9 == 4)
                c.Delete();
            // The guardian is set when i is 3, so clients 51 to 59 become its dependents.
            if (i > 50 && guardian != 0)
                c.SetGuardianID(guardian);
            c.Save();
            db->ExecSQL(QStringLiteral("update Client set DateOfBirth='%1' where ID=%2")
                            .arg(DateTimeToSQL(EncodeDate(1950 + (i * 11) % 60, 1 + i % 12, 1)))
                            .arg(c.ID()));
            if (i == 3)
                guardian = c.ID();
            // Client i gets i mod 4 visits, and the third of these is deleted. Each visit time
            // lies 0.4 of a day into its date, so bounds that take whole days are actually
            // exercised.
            for (int v = 0; v < i % 4; ++v)
                db->ExecSQL(QStringLiteral("insert into Visit (ClientID, Date, Deleted) values (%1, '%2', %3)")
                                .arg(c.ID())
                                .arg(DateTimeToSQL(EncodeDate(2019, 1, 1) + (i * 37 + v * 101) % 1500 + 0.4))
                                .arg(v == 2 ? 1 : 0));
        }
    }
    TClients clients(*db);
    clients.SetName(name);
    clients.SetVisitDateFrom(from);
    clients.SetVisitDateTo(to);
    clients.SetIncludeDeleted(includeDeleted);
    clients.SetGuardianID(dependents ? guardian : 0);
    clients.Search(column, ascending);

    // A second database object on the same file runs the reference statement through the plain
    // query interface.
    TRuvoDatabase plain;
    plain.FileName = db->FileName;
    QStringList expected;
    if (plain.Query(plainStatement(name, from, to, includeDeleted, dependents ? guardian : 0, column, ascending)))
        do
            expected << QStringLiteral("%1 %2 %3")
                            .arg(plain.Fields()[0].AsString(), plain.Fields()[1].AsString(),
                                 plain.Fields()[2].AsString());
        while (plain.Next());
    QStringList actual;
    for (int i = 0; i < clients.Count(); ++i)
        actual << QStringLiteral("%1 %2 %3")
                      .arg(clients.ID(i))
                      .arg(DateTimeToSQL(clients.FirstVisitDate(i)), DateTimeToSQL(clients.LastVisitDate(i)))
                      .replace(QLatin1String("1899-12-30 00:00:00"), QString());
    // Without this check, two empty lists would compare equal and the row would pass without
    // testing anything.
    QVERIFY(!expected.isEmpty());
    QCOMPARE(actual, expected);
}

// Each entry is a fragment that must appear in the EXPLAIN QUERY PLAN output of the search
// statement.
void TestClients::listQueriesUseIndexes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("guardian");
    QTest::addColumn<int>("column");
    QTest::addColumn<QStringList>("plan");
    QTest::newRow("every client by name")
        << QString() << 0 << 1 << QStringList{"SCAN Client USING COVERING INDEX ClientListNames"};
    QTest::newRow("name prefix") << QStringLiteral("Vir") << 0 << 1
                                 << QStringList{"USING INDEX ClientNormalizedLastName (NormalizedLastName>? AND",
                                                "USING INDEX ClientNormalizedFirstNames (NormalizedFirstNames>? AND",
                                                "USING INDEX ClientNormalizedFullName (NormalizedFullName>? AND"};
    QTest::newRow("by last visit") << QString() << 0 << 3
                                   << QStringList{"SEARCH Visit USING COVERING INDEX VisitClientIDDeletedDate"};
    QTest::newRow("dependents") << QString() << 5 << 1
                                << QStringList{"SEARCH Client USING INDEX ClientGuardianID (GuardianID=?)"};
}

void TestClients::listQueriesUseIndexes()
{
    QFETCH(QString, name);
    QFETCH(int, guardian);
    QFETCH(int, column);
    QFETCH(QStringList, plan);
    // The planner weighs the size of the tables: the plans are those of a register of real size.
    static QTemporaryDir dir;
    static TRuvoDatabase db;
    if (db.FileName.isEmpty()) {
        db.FileName = dir.filePath(QStringLiteral("plans.db"));
        db.CreateDatabase();
        // Inserts 20,000 clients. Every 50th is deleted and every 500th has guardian 5, which
        // gives 40 dependents. Each client then gets one visit.
        db.ExecSQL(QStringLiteral(
            "with recursive n(i) as (select 1 union all select i + 1 from n where i < 20000) "
            "insert into Client (LastName, FirstNames, NormalizedLastName, NormalizedFirstNames, NormalizedFullName, "
            "Deleted, GuardianID) select 'Suku' || i, 'Etu' || (i % 50), 'suku' || i, 'etu' || (i % 50), "
            "'suku' || i || 'etu' || (i % 50), i % 50 = 0, case when i % 500 = 0 then 5 end from n"));
        db.ExecSQL(QStringLiteral("insert into Visit (ClientID, Date, Deleted) select ID, '2024-01-01 10:00:00', 0 "
                                  "from Client"));
    }
    TClients clients(db);
    clients.SetName(name);
    clients.SetGuardianID(guardian);
    const QString explained =
        sqliteShell(db.FileName, QLatin1String("explain query plan ") + clients.SearchSQL(column, true));
    for (const QString& step : plan)
        QVERIFY2(explained.contains(step), qPrintable(explained));
}

void TestClients::overlongTerm()
{
    // Far beyond the engine's limit for a like pattern; the term is cut to what a search box takes.
    TClients clients(*m_db);
    clients.SetEmail(QString(60000, QLatin1Char('m')));
    clients.SetAddress(QString(60000, QLatin1Char('%')));
    // Search must finish and find nothing.
    QVERIFY(!clients.Search(1, true));
}

void TestClients::guardianRefusal_data()
{
    QTest::addColumn<int>("client");
    QTest::addColumn<int>("guardian");
    QTest::addColumn<QString>("refusal");
    // 1 is the guardian of 2, 2 of 3; 4 and 5 name each other (older data); 6 stands alone.
    QTest::newRow("itself") << 2 << 2 << RS(rsguardianisself);
    QTest::newRow("its dependent") << 1 << 2 << RS(rsguardianisdependent);
    QTest::newRow("dependent of its dependent") << 1 << 3 << RS(rsguardianisdependent);
    // Choosing a client's current guardian again is allowed.
    QTest::newRow("its own guardian again") << 3 << 2 << QString();
    QTest::newRow("someone else") << 6 << 1 << QString();
    // Client 6 may take client 4 as guardian: the check must finish and allow it, even though the
    // chain above 4 goes round in a circle.
    QTest::newRow("a loop in older data") << 6 << 4 << QString();
}

void TestClients::guardianRefusal()
{
    QFETCH(int, client);
    QFETCH(int, guardian);
    QFETCH(QString, refusal);
    // A separate database per row, with fixed IDs so the guardian graph is exactly as described
    // above.
    QTemporaryDir dir;
    TRuvoDatabase db;
    db.FileName = dir.filePath(QStringLiteral("guardians.db"));
    db.CreateDatabase();
    db.ExecSQL(QStringLiteral("insert into Client (ID, LastName, GuardianID) values (1, 'A', null), (2, 'B', 1), "
                              "(3, 'C', 2), (4, 'D', 5), (5, 'E', 4), (6, 'F', null)"));
    // GuardianRefusal returns the refusal text, or an empty string when the choice is allowed.
    QCOMPARE(GuardianRefusal(db, client, guardian), refusal);
}

RUVO_TEST_MAIN(TestClients, QCoreApplication)
#include "test_clients.moc"
