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

private:
    int addClient(const QString& last, const QString& first, const QString& extra = QString());
    void addVisit(int client, const QString& date, bool deleted = false, const QString& reason = QString());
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

void TestClients::visitReasonIncludesDeletedVisits()
{
    TClients clients(*m_db);
    clients.SetVisitReason(QStringLiteral("SELKÄ"));
    QCOMPARE(found(clients), QStringList{"Mäki-Hakola"});
    clients.SetVisitReason(QStringLiteral("kipu"));
    QCOMPARE(found(clients), QStringList{"Virtanen"});
}

void TestClients::noCriteriaOneCondition()
{
    TClients clients(*m_db);
    const QString sql = clients.SearchSQL(1, true);
    QVERIFY(sql.endsWith(QLatin1String(" from Client where Deleted = 0 order by NormalizedFullName")));
    QCOMPARE(found(clients), (QStringList{"Mäki-Hakola", "O'Neil", "Virtanen"}));
    clients.SetIncludeDeleted(true);
    QCOMPARE(found(clients).size(), 4);
}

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
    const QString conditions = sql.mid(sql.indexOf(QLatin1String(" from Client")) + 12);
    const QStringList expected = {
        " where Deleted = 0",
        " and (NormalizedLastName like 'vir%' or NormalizedFirstNames like 'vir%' or NormalizedFullName like 'vir%')",
        " and REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(Phone, '-', ''), '+', ''), ' ', ''), '(', ''), ')', '') like "
        "'0401%' escape '\\'",
        " and Email like 'm%' escape '\\'",
        " and ID in (select ClientID from Visit where NormalizedReason like '%selkä%')",
        " and Address like 'K%' escape '\\'",
        " and IdentityNumber like '01%' escape '\\'",
        " and Occupation like 'Opettaja%' escape '\\'",
        " and ID in (select ClientID from Visit where Date >= '2024-01-01 00:00:00')",
        " and ID in (select ClientID from Visit where Deleted=0 and Payment != 0 and Paid < Payment and ID not in "
        "(select VisitID from InvoiceItem where InvoiceID not in (select ID from Invoice where Deleted=1 or "
        "Status=6)))",
        " and GuardianID=7",
        " order by NormalizedFullName desc"};
    QCOMPARE(conditions, expected.join(QString()));
    QCOMPARE(clients.SearchSQL(9, true).endsWith(QLatin1String(" and GuardianID=7")), true); // no order
}

void TestClients::names_data()
{
    QTest::addColumn<QString>("term");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("apostrophe") << "O'Neil" << QStringList{"O'Neil"};
    QTest::newRow("normalised") << "oneil" << QStringList{"O'Neil"};
    QTest::newRow("first names") << "åsa" << QStringList{"Mäki-Hakola"};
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

void TestClients::phones_data()
{
    QTest::addColumn<QString>("term");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("separators ignored") << "040 123-45" << QStringList{"Mäki-Hakola", "Virtanen"};
    QTest::newRow("brackets") << "(040) 1234567" << QStringList{"Mäki-Hakola", "Virtanen"};
    QTest::newRow("country code") << "+358 40" << QStringList{"O'Neil"};
    QTest::newRow("country code misses leading 0") << "+358 40 123" << QStringList{"O'Neil"};
    QTest::newRow("no match") << "050" << QStringList{};
}

void TestClients::phones()
{
    QFETCH(QString, term);
    QFETCH(QStringList, expected);
    TClients clients(*m_db);
    clients.SetPhone(term);
    QCOMPARE(found(clients), expected);
}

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
    db.ExecSQL(QStringLiteral("insert into InvoiceItem (InvoiceID, VisitID) values (1, 2), (2, 3)"));
    TClients clients(db);
    clients.SetUninvoicedOnly(true);
    QCOMPARE(found(clients), (QStringList{"Avoin", "Mitätöity"}));
}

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
                               "Zq\\x"};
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
    // its quotes and matches only the client that holds it; no quote ends the text, no "%" or "_" is a wildcard.
    QString effective = term;
    if (criterion == QLatin1String("Name") || criterion == QLatin1String("VisitReason"))
        effective = NormalizeForSearch(term);
    else if (criterion == QLatin1String("Phone"))
        for (const char c : {'-', '+', ' ', '(', ')'})
            effective.remove(QLatin1Char(c));
    if (!effective.isEmpty())
        QCOMPARE(ids, QList<int>{target});
    QCOMPARE(sqliteShell(m_db->FileName, QStringLiteral("select count(*) from Client")), QStringLiteral("4"));
}

void TestClients::nothingFound()
{
    TClients clients(*m_db);
    clients.SetName(QStringLiteral("Ketään ei ole"));
    QVERIFY(!clients.Search(1, true));
    QCOMPARE(clients.Count(), 0);
}

RUVO_TEST_MAIN(TestClients, QCoreApplication)
#include "test_clients.moc"
