/*
 * Checks the invoice search object TInvoices against a database file created afresh for every test
 * function and data row. Each test inserts clients, invoices and visits through TClient or plain
 * SQL, sets search terms on a TInvoices, runs Search through the search() helper and compares the
 * invoice IDs found. The fresh file makes IDs run 1, 2, 3 and so on in insertion order, and every
 * expected list relies on that. Each data-driven slot pairs a _data table with the test of the
 * same name. listQueriesUseIndexes instead keeps one large shared database and checks SQLite's
 * query plans for the SQL that SearchSQL builds.
 */
#include "clients/ClientUnit.h"
#include "invoicing/InvoiceRules.h"
#include "invoicing/InvoiceUnit.h"
#include "storage/DatabaseUnit.h"
#include "tests/support/TestSupport.h"
#include "visits/VisitUnit.h"

#include <QCoreApplication>

#include <algorithm>

class TestInvoices : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void statusFilters_data();
    void statusFilters();
    void orders_data();
    void orders();
    void nameTerm_data();
    void nameTerm();
    void referenceTerm_data();
    void referenceTerm();
    void visitDates_data();
    void visitDates();
    void visitReason_data();
    void visitReason();
    void sendDates_data();
    void sendDates();
    void hostileTerms_data();
    void hostileTerms();
    void rowsAndInvoices();
    void listQueriesUseIndexes_data();
    void listQueriesUseIndexes();

private:
    // One Invoice row as addInvoice writes it. The defaults give a sent invoice whose send date is
    // the zero date, due two weeks after it was created, with an empty reference.
    struct InvoiceRow
    {
        // Not explicit, so a client ID alone converts to a row, as in addInvoice({client}).
        InvoiceRow(int clientID) : client(clientID) {}
        int client;
        int status = isSent;
        QString created = QStringLiteral("2026-01-01 10:00:00");
        QString sent = QStringLiteral("1899-12-30 00:00:00");
        QString due = QStringLiteral("2026-01-15 00:00:00");
        QString reference;
        bool deleted = false;
    };
    int addClient(const QString& lastName, const QString& firstNames, int guardianID = 0);
    int addInvoice(const InvoiceRow& row);
    int addVisit(int invoiceID, int clientID, const QString& date, const QString& reason = QString());
    // Returns the IDs of the found rows in result order. When order is ioNone they are sorted
    // ascending, so that unordered results compare as sets.
    QList<int> search(TInvoices& invoices, int order = ioNone, bool ascending = true);
    // Invoices 1-8, each of a client of its own (by name: 2 Aalto, 5 Berg, 8 Heino, 7 Koski, 1 Mäki, 4 Niemi,
    // 6 Virta, 3 Öhman) with statuses 0-6 and 1, the last one deleted; created 1.1.-8.1. at ten, sent 1.2.-8.2. at
    // noon, due 20.3.-13.3.
    void addEightInvoices();
    // Rebuilt by init for each test function and data row, and released by cleanup.
    std::unique_ptr<TRuvoDatabase> m_db;
    // One temporary directory for the whole run; each database file in it is named after its test
    // function.
    QTemporaryDir m_dir;
};

void TestInvoices::init()
{
    m_db = std::make_unique<TRuvoDatabase>();
    m_db->FileName = m_dir.filePath(QStringLiteral("%1.db").arg(QTest::currentTestFunction()));
    // Every data row of one function gets the same file name, so the previous row's file is
    // removed first and the new database starts empty, with IDs from 1.
    QFile::remove(m_db->FileName);
    m_db->CreateDatabase();
}

void TestInvoices::cleanup()
{
    m_db.reset();
}

// Builds the client through TClient with ID -1 and returns the ID it holds after Save; guardianID
// 0 is passed for a client without a guardian.
int TestInvoices::addClient(const QString& lastName, const QString& firstNames, int guardianID)
{
    TClient client(*m_db, -1);
    client.SetLastName(lastName);
    client.SetFirstNames(firstNames);
    client.SetGuardianID(guardianID);
    client.Save();
    return client.ID();
}

int TestInvoices::addInvoice(const InvoiceRow& row)
{
    // Writes the row straight into Invoice without going through TInvoice. Only the reference
    // passes through SQLQuote, and the multi-argument arg fills %3 to %6 in a single pass.
    m_db->Query(QStringLiteral("insert into Invoice (ClientID, Status, CreateDate, SendDate, DueDate, "
                               "ReferenceNumber, Deleted) values (%1, %2, '%3', '%4', '%5', '%6', %7)")
                    .arg(row.client)
                    .arg(row.status)
                    .arg(row.created, row.sent, row.due, SQLQuote(row.reference))
                    .arg(row.deleted ? 1 : 0));
    // The rowid of the new invoice: on a fresh database 1 for the first, 2 for the second and so
    // on.
    return int(m_db->LastInsertID());
}

int TestInvoices::addVisit(int invoiceID, int clientID, const QString& date, const QString& reason)
{
    // Inserts an unpaid visit charging 5500, with NormalizeForSearch of the reason kept in
    // NormalizedReason.
    m_db->Query(QStringLiteral("insert into Visit (ClientID, Date, Deleted, Reason, NormalizedReason, Payment, Paid) "
                               "values (%1, '%2', 0, '%3', '%4', 5500, 0)")
                    .arg(clientID)
                    .arg(date, SQLQuote(reason), SQLQuote(NormalizeForSearch(reason))));
    const int visit = int(m_db->LastInsertID());
    // The link goes through InvoiceItem only, so the visit's client may differ from the invoice's,
    // as with a child's visit on a guardian's invoice.
    m_db->Query(
        QStringLiteral("insert into InvoiceItem (InvoiceID, VisitID) values (%1, %2)").arg(invoiceID).arg(visit));
    return visit;
}

QList<int> TestInvoices::search(TInvoices& invoices, int order, bool ascending)
{
    const bool found = invoices.Search(order, ascending);
    QList<int> ids;
    for (int i = 0; i < invoices.Count(); ++i)
        ids << invoices.ID(i);
    // Called directly rather than through QVERIFY, whose failure branch returns without a value
    // and cannot be used in a function returning a list. A failure is recorded here and the IDs
    // are still returned.
    QTest::qVerify(found == !ids.isEmpty(), "found == !ids.isEmpty()", "Search answers whether rows were found",
                   __FILE__, __LINE__);
    if (order == ioNone)
        std::sort(ids.begin(), ids.end());
    return ids;
}

void TestInvoices::addEightInvoices()
{
    // The names are UTF-8 in the source and are read with fromUtf8, so Ä and Ö arrive intact for
    // the name order.
    const char* names[][2] = {{"Mäki", "Anna"}, {"Aalto", "Pekka"}, {"Öhman", "Eeva"},  {"Niemi", "Juha"},
                              {"Berg", "Aino"}, {"Virta", "Oskar"}, {"Koski", "Helmi"}, {"Heino", "Sanna"}};
    for (int i = 0; i < 8; ++i) {
        InvoiceRow row{addClient(QString::fromUtf8(names[i][0]), QString::fromUtf8(names[i][1]))};
        // The eighth invoice repeats isSent, which gives the status order a tie that the name then
        // breaks.
        row.status = i < 7 ? i : isSent;
        // The single-digit day pattern holds only because i + 1 stays at most 8.
        row.created = QStringLiteral("2026-01-0%1 10:00:00").arg(i + 1);
        row.sent = QStringLiteral("2026-02-0%1 12:00:00").arg(i + 1);
        // Due dates fall as IDs rise: invoice 1 is due 20.3. and invoice 8 is due 13.3.
        row.due = QStringLiteral("2026-03-%1 00:00:00").arg(20 - i);
        row.reference = MakeReferenceNumber(i + 1);
        row.deleted = i == 7;
        addInvoice(row);
    }
}

void TestInvoices::statusFilters_data()
{
    QTest::addColumn<int>("filter");
    QTest::addColumn<QList<int>>("expected");
    // 1 unsent, 2 sent due today, 3 sent due yesterday, 4 first and 5 second reminder, 6 in collection, 7 paid,
    // 8 annulled, 9 sent due yesterday but deleted.
    QTest::newRow("open") << int(sfOpen) << QList<int>{1, 2, 3, 4, 5, 6};
    // sfAll covers every status but leaves out the deleted invoice 9.
    QTest::newRow("all") << int(sfAll) << QList<int>{1, 2, 3, 4, 5, 6, 7, 8};
    QTest::newRow("unsent") << int(sfUnsent) << QList<int>{1};
    QTest::newRow("sent") << int(sfSent) << QList<int>{2, 3};
    QTest::newRow("only overdue sent: due yesterday, not today") << int(sfOverdueSent) << QList<int>{3};
    QTest::newRow("reminded") << int(sfReminded) << QList<int>{4, 5};
    QTest::newRow("in collection") << int(sfInCollection) << QList<int>{6};
    QTest::newRow("paid") << int(sfPaid) << QList<int>{7};
}

void TestInvoices::statusFilters()
{
    QFETCH(int, filter);
    QFETCH(QList<int>, expected);
    // The clock stands one second after midnight on 10.3. Invoice 2, due at midnight that day, is
    // already a second past its due time, yet the overdue filter must not take it, so due dates
    // count by whole days.
    FixedClock clock(EncodeDateTime(2026, 3, 10, 0, 0, 1));
    const int client = addClient(QStringLiteral("Mäki"), QStringLiteral("Anna"));
    const int statuses[] = {isUnsent,       isSent, isSent,     isFirstReminder, isSecondReminder,
                            isInCollection, isPaid, isAnnulled, isSent};
    const char* dues[] = {"2026-03-01", "2026-03-10", "2026-03-09", "2026-03-01", "2026-03-01",
                          "2026-03-01", "2026-03-01", "2026-03-01", "2026-03-09"};
    // Nine invoices of one client; the ninth is sent and due yesterday like invoice 3, but
    // deleted.
    for (int i = 0; i < 9; ++i) {
        InvoiceRow row{client};
        row.status = statuses[i];
        row.due = QLatin1String(dues[i]) + QLatin1String(" 00:00:00");
        row.deleted = i == 8;
        addInvoice(row);
    }
    TInvoices invoices(*m_db);
    invoices.SetStatusFilter(filter);
    QCOMPARE(search(invoices), expected);
    // Shown deleted, the deleted invoice joins the sent ones it belongs with.
    invoices.SetShowDeleted(true);
    // Invoice 9 joins only the filters that take sent or overdue invoices. Its ID is the highest,
    // so it goes last in the sorted list.
    if (filter == sfOverdueSent || filter == sfSent || filter == sfOpen || filter == sfAll)
        expected << 9;
    QCOMPARE(search(invoices), expected);
}

void TestInvoices::orders_data()
{
    QTest::addColumn<int>("order");
    QTest::addColumn<bool>("ascending");
    QTest::addColumn<QList<int>>("expected");
    QTest::newRow("name") << int(ioName) << true << QList<int>{2, 5, 8, 7, 1, 4, 6, 3};
    QTest::newRow("name desc") << int(ioName) << false << QList<int>{3, 6, 4, 1, 7, 8, 5, 2};
    QTest::newRow("created") << int(ioCreateDate) << true << QList<int>{1, 2, 3, 4, 5, 6, 7, 8};
    QTest::newRow("created, newest first") << int(ioCreateDate) << false << QList<int>{8, 7, 6, 5, 4, 3, 2, 1};
    // Send dates run from 1.2. to 8.2. with the IDs, so descending gives 8 down to 1.
    QTest::newRow("sent") << int(ioSendDate) << false << QList<int>{8, 7, 6, 5, 4, 3, 2, 1};
    // Statuses are 0-6 for invoices 1-7, and invoice 8 shares invoice 2's status. Those two tie,
    // and the name puts Aalto (2) before Heino (8).
    QTest::newRow("status, then name") << int(ioStatus) << true << QList<int>{1, 2, 8, 3, 4, 5, 6, 7};
    // Descending applies to the name as well, so Heino (8) now precedes Aalto (2).
    QTest::newRow("status desc, then name desc") << int(ioStatus) << false << QList<int>{7, 6, 5, 4, 3, 8, 2, 1};
    // Due dates fall from 20.3. to 13.3. as IDs rise, so ascending due order is 8 down to 1.
    QTest::newRow("due") << int(ioDueDate) << true << QList<int>{8, 7, 6, 5, 4, 3, 2, 1};
    QTest::newRow("reference") << int(ioReferenceNumber) << true << QList<int>{1, 2, 3, 4, 5, 6, 7, 8};
    // The seven kept invoices come in name order, followed by the deleted invoice 8.
    QTest::newRow("deleted, then name") << int(ioDeleted) << true << QList<int>{2, 5, 7, 1, 4, 6, 3, 8};
    QTest::newRow("deleted desc, then name desc") << int(ioDeleted) << false << QList<int>{8, 3, 6, 4, 1, 7, 5, 2};
}

void TestInvoices::orders()
{
    QFETCH(int, order);
    QFETCH(bool, ascending);
    QFETCH(QList<int>, expected);
    addEightInvoices();
    TInvoices invoices(*m_db);
    // Showing the deleted invoice 8 lets every order place all eight.
    invoices.SetShowDeleted(true);
    QCOMPARE(search(invoices, order, ascending), expected);
}

void TestInvoices::nameTerm_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QList<int>>("expected");
    // Matching is by prefix, and case does not matter.
    QTest::newRow("last name prefix") << "mäk" << QList<int>{1};
    QTest::newRow("case and accents as typed") << "MÄKI-LEHTO" << QList<int>{1};
    // The space and the comma are dropped like the hyphen, so the term runs on from the last name
    // into the first names.
    QTest::newRow("hyphen and space are not matched") << "mäki lehto, an" << QList<int>{1};
    // A prefix of Aalto's first names; Aalto owns invoices 2 and 3.
    QTest::newRow("first names") << "Pek" << QList<int>{2, 3};
    // "lehto" begins the second part of the hyphenated name, but it is no prefix of the whole last
    // name.
    QTest::newRow("no prefix inside a name") << "lehto" << QList<int>{};
    // Normalizing leaves nothing, so no name condition is set and all three invoices are found.
    QTest::newRow("only punctuation: no condition") << "-, " << QList<int>{1, 2, 3};
}

void TestInvoices::nameTerm()
{
    QFETCH(QString, name);
    QFETCH(QList<int>, expected);
    const int maki = addClient(QStringLiteral("Mäki-Lehto"), QStringLiteral("Anna"));
    const int aalto = addClient(QStringLiteral("Aalto"), QStringLiteral("Pekka Juhani"));
    addInvoice({maki});
    addInvoice({aalto});
    addInvoice({aalto});
    TInvoices invoices(*m_db);
    invoices.SetName(name);
    QCOMPARE(search(invoices), expected);
    // Name() returns the term as NormalizeForSearch turned it.
    QCOMPARE(invoices.Name(), NormalizeForSearch(name));
}

void TestInvoices::referenceTerm_data()
{
    QTest::addColumn<QString>("term");
    QTest::addColumn<QList<int>>("expected");
    QTest::newRow("as printed") << "101 23456" << QList<int>{1};
    QTest::newRow("without spaces") << "10123456" << QList<int>{1};
    // Spaces are ignored wherever they stand, but the digits must match the whole number. A prefix
    // such as 1012345 finds nothing.
    QTest::newRow("spaced otherwise") << " 1012 3456 " << QList<int>{1};
    QTest::newRow("a part is no match") << "1012345" << QList<int>{};
    // Invoices 2 and 3 carry the same reference, and both are found.
    QTest::newRow("the same number twice") << "1012" << QList<int>{2, 3};
}

void TestInvoices::referenceTerm()
{
    QFETCH(QString, term);
    QFETCH(QList<int>, expected);
    const int client = addClient(QStringLiteral("Mäki"), QStringLiteral("Anna"));
    InvoiceRow row{client};
    row.reference = MakeReferenceNumber(12345);
    addInvoice(row);
    row.reference = MakeReferenceNumber(1);
    addInvoice(row);
    addInvoice(row); // numbers need not be unique
    TInvoices invoices(*m_db);
    invoices.SetReferenceNumber(term);
    QCOMPARE(search(invoices), expected);
}

void TestInvoices::visitDates_data()
{
    QTest::addColumn<TDateTime>("begin");
    QTest::addColumn<TDateTime>("end");
    QTest::addColumn<QList<int>>("expected");
    // Invoice 1: visits 3.2. 9:00 and 10.2. 15:00; invoice 2 of the guardian: its child's visit 10.2. 8:00;
    // invoice 3: visit 11.2. 0:00.
    QTest::newRow("end day included whole") << EncodeDate(2026, 2, 4) << EncodeDate(2026, 2, 10) << QList<int>{1, 2};
    // An end at noon still takes the 15:00 visit of that day.
    QTest::newRow("end with a time of day") << NullDate << EncodeDateTime(2026, 2, 10, 12, 0, 0) << QList<int>{1, 2};
    // NullDate leaves that bound open; only the visit of 3.2. lies before the end.
    QTest::newRow("end only") << NullDate << EncodeDate(2026, 2, 9) << QList<int>{1};
    // A visit at midnight at the start of the begin day is included.
    QTest::newRow("begin only") << EncodeDate(2026, 2, 11) << NullDate << QList<int>{3};
    QTest::newRow("one day") << EncodeDate(2026, 2, 10) << EncodeDate(2026, 2, 10) << QList<int>{1, 2};
    // A range that falls between invoice 1's two visits finds nothing.
    QTest::newRow("none in range") << EncodeDate(2026, 2, 5) << EncodeDate(2026, 2, 9) << QList<int>{};
}

void TestInvoices::visitDates()
{
    QFETCH(TDateTime, begin);
    QFETCH(TDateTime, end);
    QFETCH(QList<int>, expected);
    const int maki = addClient(QStringLiteral("Mäki"), QStringLiteral("Anna"));
    const int guardian = addClient(QStringLiteral("Aalto"), QStringLiteral("Pekka"));
    const int child = addClient(QStringLiteral("Aalto"), QStringLiteral("Eino"), guardian);
    const int first = addInvoice({maki});
    addVisit(first, maki, QStringLiteral("2026-02-03 09:00:00"));
    addVisit(first, maki, QStringLiteral("2026-02-10 15:00:00"));
    addVisit(addInvoice({guardian}), child, QStringLiteral("2026-02-10 08:00:00"));
    addVisit(addInvoice({maki}), maki, QStringLiteral("2026-02-11 00:00:00"));
    TInvoices invoices(*m_db);
    invoices.SetVisitDateBegin(begin);
    invoices.SetVisitDateEnd(end);
    QCOMPARE(search(invoices), expected);
}

void TestInvoices::visitReason_data()
{
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QList<int>>("expected");
    QTest::newRow("typed as shown") << "Alaselän kipu" << QList<int>{1, 2};
    // Matches anywhere inside the reason, not only at its start.
    QTest::newRow("a part") << "selä" << QList<int>{1, 2};
    // Lowercase finds "Niskakipu", so case is ignored here too.
    QTest::newRow("another reason") << "niska" << QList<int>{3};
    QTest::newRow("no such") << "polvi" << QList<int>{};
}

void TestInvoices::visitReason()
{
    QFETCH(QString, reason);
    QFETCH(QList<int>, expected);
    const int guardian = addClient(QStringLiteral("Aalto"), QStringLiteral("Pekka"));
    const int child = addClient(QStringLiteral("Aalto"), QStringLiteral("Eino"), guardian);
    addVisit(addInvoice({guardian}), guardian, QStringLiteral("2026-02-03 09:00:00"), QStringLiteral("Alaselän kipu"));
    // The child's visit on the guardian's invoice.
    addVisit(addInvoice({guardian}), child, QStringLiteral("2026-02-04 09:00:00"), QStringLiteral("Alaselän kipu"));
    addVisit(addInvoice({guardian}), guardian, QStringLiteral("2026-02-05 09:00:00"), QStringLiteral("Niskakipu"));
    TInvoices invoices(*m_db);
    invoices.SetVisitReason(reason);
    QCOMPARE(search(invoices), expected);
}

void TestInvoices::sendDates_data()
{
    QTest::addColumn<TDateTime>("begin");
    QTest::addColumn<TDateTime>("end");
    QTest::addColumn<int>("filter");
    QTest::addColumn<QList<int>>("expected");
    // Sent 1.2.-7.2. at noon (invoice 1 is unsent, its date is the zero date; 8 is deleted, shown here).
    QTest::newRow("range, whole end day")
        << EncodeDate(2026, 2, 2) << EncodeDate(2026, 2, 4) << int(sfAll) << QList<int>{2, 3, 4};
    // Invoice 1's zero date lies before the end date, yet the unsent invoice is not found by a
    // send-date range.
    QTest::newRow("end only: never the unsent") << NullDate << EncodeDate(2026, 2, 3) << int(sfAll) << QList<int>{2, 3};
    // Invoice 8 is deleted but shown, since sendDates turns ShowDeleted on.
    QTest::newRow("begin only") << EncodeDate(2026, 2, 7) << NullDate << int(sfAll) << QList<int>{7, 8};
    // Of the invoices sent in February, only 2 and 8 pass the sfSent filter.
    QTest::newRow("with a status filter")
        << EncodeDate(2026, 2, 1) << EncodeDate(2026, 2, 28) << int(sfSent) << QList<int>{2, 8};
}

void TestInvoices::sendDates()
{
    QFETCH(TDateTime, begin);
    QFETCH(TDateTime, end);
    QFETCH(int, filter);
    QFETCH(QList<int>, expected);
    addEightInvoices();
    // Sets invoice 1's send date to the zero date that a never-sent invoice has.
    m_db->Query(QStringLiteral("update Invoice set SendDate='1899-12-30 00:00:00' where ID=1"));
    TInvoices invoices(*m_db);
    invoices.SetShowDeleted(true);
    invoices.SetSendDateBegin(begin);
    invoices.SetSendDateEnd(end);
    // All four settings apply to one search, so the date range and the status filter must both
    // hold.
    invoices.SetStatusFilter(filter);
    QCOMPARE(search(invoices), expected);
}

void TestInvoices::hostileTerms_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QList<int>>("expected");
    // A one-character string holding NUL.
    const QString nul = QString(QChar(u'\0'));
    // The quote is matched as text, so only O'Brien's invoice 2 is found.
    QTest::newRow("quote in a name") << "O'Brien"
                                     << ""
                                     << "" << QList<int>{2};
    // A term holding SQL must find nothing and leave the table as it was; the count after the
    // search checks that.
    QTest::newRow("statement in a name") << "x'); drop table Invoice; --"
                                         << ""
                                         << "" << QList<int>{};
    QTest::newRow("quote in a reason") << ""
                                       << "ei'kä"
                                       << "" << QList<int>{};
    // The row expects both invoices, so these characters put no restriction on the reason.
    QTest::newRow("wildcards in a reason") << ""
                                           << "%_*"
                                           << "" << QList<int>{1, 2};
    // Matched as a text like any other: only the invoice that carries it.
    QTest::newRow("quote in a reference") << ""
                                          << ""
                                          << "1012' or '1'='1" << QList<int>{2};
    // With the NUL dropped, the term reads as 1012, which is invoice 1's reference in
    // referenceTerm.
    QTest::newRow("NUL in a reference") << ""
                                        << "" << QStringLiteral("10") + nul + QStringLiteral("12") << QList<int>{1};
    // The NUL is dropped, and the rest, o'bri, is a prefix of O'Brien.
    QTest::newRow("NUL in a name") << QStringLiteral("o") + nul + QStringLiteral("'bri") << ""
                                   << "" << QList<int>{2};
    // Ten thousand characters in every term must not make the query fail; nothing matches.
    QTest::newRow("10,000 characters") << QString(10000, QLatin1Char('a')) << QString(10000, QLatin1Char('%'))
                                       << QString(10000, QLatin1Char('1')) << QList<int>{};
    QTest::newRow("control characters") << "\t\r\n"
                                        << "\x01\x02"
                                        << "\x7f" << QList<int>{};
}

void TestInvoices::hostileTerms()
{
    QFETCH(QString, name);
    QFETCH(QString, reason);
    QFETCH(QString, reference);
    QFETCH(QList<int>, expected);
    // Invoice 1: Mäki, with the reference of number 1 and a visit for Niska.
    InvoiceRow row{addClient(QStringLiteral("Mäki"), QStringLiteral("Anna"))};
    row.reference = MakeReferenceNumber(1);
    addVisit(addInvoice(row), row.client, QStringLiteral("2026-02-03 09:00:00"), QStringLiteral("Niska"));
    // Invoice 2: O'Brien, with a reference that is itself SQL text and a visit for Selkä.
    row.client = addClient(QStringLiteral("O'Brien"), QStringLiteral("Bob"));
    row.reference = QStringLiteral("1012' or '1'='1");
    addVisit(addInvoice(row), row.client, QStringLiteral("2026-02-03 09:00:00"), QStringLiteral("Selkä"));
    TInvoices invoices(*m_db);
    invoices.SetName(name);
    invoices.SetVisitReason(reason);
    invoices.SetReferenceNumber(reference);
    // Searching by name runs the ordered query with these terms too. The IDs are sorted afterwards
    // because the expected lists are ascending.
    QList<int> found = search(invoices, ioName, true);
    std::sort(found.begin(), found.end());
    QCOMPARE(found, expected);
    // The count goes through a separate sqlite shell on the file, so both rows must really be
    // stored there.
    QCOMPARE(sqliteShell(m_db->FileName, QStringLiteral("select count(*) from Invoice")), QStringLiteral("2"));
}

void TestInvoices::rowsAndInvoices()
{
    FixedClock clock(EncodeDateTime(2026, 3, 10, 9, 0, 0));
    addEightInvoices();
    // Gives invoice 7 dates for both reminders and for collection, which the row accessors below
    // read back.
    m_db->Query(QStringLiteral("update Invoice set FirstReminderDate='2026-02-20 00:00:00', "
                               "SecondReminderDate='2026-02-27 00:00:00', CollectionDate='2026-03-06 00:00:00' "
                               "where ID=7"));
    TInvoices invoices(*m_db);
    invoices.SetShowDeleted(true);
    // Newest created first, so row 0 is invoice 8 and row 1 is invoice 7.
    QVERIFY(invoices.Search(ioCreateDate, false));
    QCOMPARE(invoices.Count(), 8);
    // Rows stay readable whatever runs on the connection after the search.
    const std::unique_ptr<TInvoice> newest = invoices.Invoice(0);
    // The accessors of the result rows take a row index, not an invoice ID.
    const TInvoiceRows& rows = invoices.Result();
    QCOMPARE(rows.ID(0), 8);
    QCOMPARE(rows.LastName(0), QStringLiteral("Heino"));
    QCOMPARE(rows.FirstNames(0), QStringLiteral("Sanna"));
    QVERIFY(rows.Deleted(0));
    QVERIFY(!rows.Deleted(1));
    QCOMPARE(rows.CreateDate(0), EncodeDateTime(2026, 1, 8, 10, 0, 0));
    // A due date stored at midnight compares equal to the bare date.
    QCOMPARE(rows.DueDate(0), EncodeDate(2026, 3, 13));
    QCOMPARE(rows.FirstReminderDate(1), EncodeDate(2026, 2, 20));
    QCOMPARE(rows.SecondReminderDate(1), EncodeDate(2026, 2, 27));
    QCOMPARE(rows.CollectionDate(1), EncodeDate(2026, 3, 6));
    QCOMPARE(rows.ReferenceNumber(0), MakeReferenceNumber(8));
    // Row 1 is invoice 7, which addEightInvoices gave status 6.
    QCOMPARE(invoices.Status(1), 6);
    QCOMPARE(invoices.StatusText(1), QStringLiteral("Mitätöity"));
    // Row 2 is invoice 6.
    QCOMPARE(invoices.StatusText(2), QStringLiteral("Maksettu"));
    QCOMPARE(newest->ID(), 8);
    QVERIFY(newest->Deleted());
    // Index 8 is one past the last of the eight rows, and it must throw.
    QVERIFY_THROWS_EXCEPTION(ERuvoError, invoices.Invoice(8));

    // A new invoice through the search object, for the page that makes one.
    const TClient client(*m_db, 1);
    TVisits visits(*m_db);
    m_db->Query(QStringLiteral("insert into Visit (ClientID, Date, Deleted, Payment, Paid) values (1, '2026-03-01', "
                               "0, 5500, 0)"));
    QVERIFY(visits.Select(0, true, 1, false, true, false));
    // The new invoice takes the next ID, 9.
    const std::unique_ptr<TInvoice> created = invoices.CreateInvoice(&client, &visits);
    QCOMPARE(created->ID(), 9);
    QCOMPARE(invoices.Count(), 8); // the rows of the search are as they were
    // ClearTerms resets the status filter to sfAll and hides deleted rows again. A new search
    // therefore finds invoices 1-7 and the new 9, but not the deleted 8.
    invoices.ClearTerms();
    QCOMPARE(invoices.StatusFilter(), int(sfAll));
    QVERIFY(!invoices.ShowDeleted());
    QCOMPARE(search(invoices), (QList<int>{1, 2, 3, 4, 5, 6, 7, 9}));
}

void TestInvoices::listQueriesUseIndexes_data()
{
    QTest::addColumn<QString>("term");
    QTest::addColumn<int>("order");
    QTest::addColumn<QStringList>("plan");
    // Each expected step must appear somewhere in the plan text. With no term, Invoice is scanned
    // and each invoice's client is fetched by its key.
    QTest::newRow("open invoices, newest first")
        << "" << int(ioCreateDate) << QStringList{"SCAN Invoice", "SEARCH Client USING INTEGER PRIMARY KEY (rowid=?)"};
    // With a client set, invoices come through the InvoiceClientID index.
    QTest::newRow("one client's invoices")
        << "client" << int(ioCreateDate) << QStringList{"SEARCH Invoice USING INDEX InvoiceClientID (ClientID=?)"};
    // A name prefix is a range search on each of the three normalized name indexes, followed by
    // the clients' invoices through InvoiceClientID.
    QTest::newRow("name prefix") << "name" << int(ioCreateDate)
                                 << QStringList{"USING INDEX ClientNormalizedLastName (NormalizedLastName>? AND",
                                                "USING INDEX ClientNormalizedFirstNames (NormalizedFirstNames>? AND",
                                                "USING INDEX ClientNormalizedFullName (NormalizedFullName>? AND",
                                                "SEARCH Invoice USING INDEX InvoiceClientID (ClientID=?)"};
    // Sorting by name has no fitting index, so SQLite sorts the found rows in a temporary B-tree.
    QTest::newRow("by name: rows found are sorted")
        << "" << int(ioName) << QStringList{"SCAN Invoice", "USE TEMP B-TREE FOR ORDER BY"};
    // Visit dates reach InvoiceItem (alias ii) by invoice and each visit (alias v) by its key.
    QTest::newRow("visit dates") << "visits" << int(ioCreateDate)
                                 << QStringList{"SEARCH ii USING INDEX InvoiceItemInvoiceID (InvoiceID=?)",
                                                "SEARCH v USING INTEGER PRIMARY KEY (rowid=?)"};
}

void TestInvoices::listQueriesUseIndexes()
{
    QFETCH(QString, term);
    QFETCH(int, order);
    QFETCH(QStringList, plan);
    // The planner weighs the size of the tables: the plans are those of a practice of real size.
    static QTemporaryDir dir;
    static TRuvoDatabase db;
    if (db.FileName.isEmpty()) {
        db.FileName = dir.filePath(QStringLiteral("plans.db"));
        db.CreateDatabase();
        // 20,000 clients come from a recursive counter, with 50 distinct first names among them.
        db.ExecSQL(QStringLiteral(
            "with recursive n(i) as (select 1 union all select i + 1 from n where i < 20000) "
            "insert into Client (LastName, FirstNames, NormalizedLastName, NormalizedFirstNames, NormalizedFullName, "
            "Deleted) select 'Suku' || i, 'Etu' || (i % 50), 'suku' || i, 'etu' || (i % 50), "
            "'suku' || i || 'etu' || (i % 50), 0 from n"));
        // One visit per client.
        db.ExecSQL(QStringLiteral("insert into Visit (ClientID, Date, Deleted) select ID, '2024-01-01 10:00:00', 0 "
                                  "from Client"));
        // An invoice for every client with an even ID, 10,000 in all, with statuses cycling
        // through ID % 7.
        db.ExecSQL(QStringLiteral("insert into Invoice (ClientID, Deleted, Status, CreateDate) select ID, 0, ID % 7, "
                                  "'2024-01-02 10:00:00' from Client where ID % 2 = 0"));
        // Links each invoice to the single visit of its client.
        db.ExecSQL(QStringLiteral("insert into InvoiceItem (InvoiceID, VisitID) select Invoice.ID, Visit.ID from "
                                  "Invoice join Visit on Visit.ClientID = Invoice.ClientID"));
    }
    TInvoices invoices(db);
    invoices.SetStatusFilter(sfOpen);
    if (term == QLatin1String("client"))
        invoices.SetClientID(42);
    if (term == QLatin1String("name"))
        invoices.SetName(QStringLiteral("suku12"));
    if (term == QLatin1String("visits")) {
        invoices.SetVisitDateBegin(EncodeDate(2024, 1, 1));
        invoices.SetVisitDateEnd(EncodeDate(2024, 1, 31));
    }
    // SearchSQL gives the SQL that Search would run; the shell only explains it and does not run
    // it.
    const QString explained =
        sqliteShell(db.FileName, QLatin1String("explain query plan ") + invoices.SearchSQL(order, false));
    // On failure the whole plan is printed.
    for (const QString& step : plan)
        QVERIFY2(explained.contains(step), qPrintable(explained));
}

RUVO_TEST_MAIN(TestInvoices, QCoreApplication)
#include "test_invoices.moc"
