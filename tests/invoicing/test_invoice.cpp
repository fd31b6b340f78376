/*
 * Tests TInvoice and the invoice rules: creating an invoice from a client and their uninvoiced
 * visits, loading, the Modified flag, storing every field, status date stamps, paying visits and
 * giving the payment back, deleting, undo, the XML change log, grouping visits into items and the
 * rounding of totals. Each test function works on its own database file named after it; rows are
 * seeded through TClient or straight SQL. Results are read from the file with sqliteShell, which
 * prints a row's values joined by '|' and rows by line breaks, so checks see what is stored and
 * not what the object holds. FixedClock scopes pin the time used for stamps.
 */
#include "clients/ClientUnit.h"
#include "invoicing/InvoiceRules.h"
#include "invoicing/InvoiceUnit.h"
#include "storage/DatabaseUnit.h"
#include "tests/support/TestSupport.h"
#include "visits/VisitUnit.h"

#include <QCoreApplication>
#include <QDomDocument>

#include <ctime>

#include <functional>

// One visit as an invoice line sees it.
struct VisitCharge
{
    QString description;
    // The full price of the visit.
    int payment;
    // The part of payment already paid; only the rest is open for invoicing.
    int paid;
    int vat;
};
// Needed to use these lists as Qt Test data columns.
Q_DECLARE_METATYPE(QList<VisitCharge>)
Q_DECLARE_METATYPE(QList<TInvoiceItem>)

bool operator==(const TInvoiceItem& a, const TInvoiceItem& b)
{
    // Equality over the six fields the expected items set, so QCOMPARE can compare item lists.
    return a.Count == b.Count && a.Description == b.Description && a.OriginalPayment == b.OriginalPayment &&
           a.Payment == b.Payment && a.Paid == b.Paid && a.VATPercent == b.VATPercent;
}

char* toString(const TInvoiceItem& item)
{
    // Lets Qt Test print a mismatching item as count x "description" original/payment/paid @VAT.
    return QTest::toString(QStringLiteral("%1 x \"%2\" %3/%4/%5 @%6")
                               .arg(item.Count)
                               .arg(item.Description)
                               .arg(item.OriginalPayment)
                               .arg(item.Payment)
                               .arg(item.Paid)
                               .arg(item.VATPercent));
}

// Each test function runs on a fresh database in m_dir; the helpers read stored rows directly from
// its file.
class TestInvoice : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void newInvoiceCopiesClientAndLinksVisits_data();
    void newInvoiceCopiesClientAndLinksVisits();
    void newInvoiceNeedsClientAndVisits();
    void missingInvoice();
    void setterMarksOnlyRealChanges();
    void everyFieldRoundTrips_data();
    void everyFieldRoundTrips();
    void statusStamps_data();
    void statusStamps();
    void paidInvoicePaysItsVisits();
    void deleteStaysUntilUndone();
    void undoRestoresLoadedValues();
    void changeLog();
    void logWrittenWithEachSave();
    void paymentGivenBackWhenNoLongerPaid_data();
    void paymentGivenBackWhenNoLongerPaid();
    void logDatesInLocalTime();
    void items_data();
    void items();
    void totals_data();
    void totals();
    void invoiceTotalsUseOpenAmounts();
    void visitByIndex();

private:
    // Saves through TClient with a fixed address and phone and returns the new ID.
    int addClient(const QString& lastName, const QString& firstNames, int guardianID = 0);
    // Inserts the visit with straight SQL, bypassing TVisit, and returns its row ID.
    int addVisit(int clientID, const QString& date, const VisitCharge& charge);
    // A new invoice of the client's uninvoiced visits, with its dependents'.
    std::unique_ptr<TInvoice> newInvoice(int clientID);
    // The chosen columns of one invoice as sqliteShell prints them, for example "0|3" for two
    // columns.
    QString row(int invoiceId, const QString& columns) const;
    QString visitRow(int visitId, const QString& columns) const;
    // Counts the log rows stored for one invoice.
    int logRows(int invoiceId) const;
    std::unique_ptr<TRuvoDatabase> m_db;
    QTemporaryDir m_dir;
};

void TestInvoice::init()
{
    m_db = std::make_unique<TRuvoDatabase>();
    // Named after the test function; each data row calls init again with the same name, so the
    // file is removed before it is created.
    m_db->FileName = m_dir.filePath(QStringLiteral("%1.db").arg(QTest::currentTestFunction()));
    QFile::remove(m_db->FileName);
    m_db->CreateDatabase();
}

void TestInvoice::cleanup()
{
    m_db.reset();
}

int TestInvoice::addClient(const QString& lastName, const QString& firstNames, int guardianID)
{
    // -1 makes a new client.
    TClient client(*m_db, -1);
    client.SetLastName(lastName);
    client.SetFirstNames(firstNames);
    client.SetAddress(QStringLiteral("Kotikatu 1\n33100 Tampere"));
    client.SetPhone(QStringLiteral("040 123 4567"));
    // The e-mail is built from NormalizeForSearch of the last name.
    client.SetEmail(QStringLiteral("%1@example.fi").arg(NormalizeForSearch(lastName)));
    client.SetGuardianID(guardianID);
    client.Save();
    return client.ID();
}

int TestInvoice::addVisit(int clientID, const QString& date, const VisitCharge& charge)
{
    m_db->Query(QStringLiteral("insert into Visit (ClientID, Date, Deleted, Description, Payment, Paid, PaymentVAT) "
                               "values (%1, '%2', 0, '%3', %4, %5, %6)")
                    .arg(clientID)
                    .arg(date, SQLQuote(charge.description))
                    .arg(charge.payment)
                    .arg(charge.paid)
                    .arg(charge.vat));
    return int(m_db->LastInsertID());
}

std::unique_ptr<TInvoice> TestInvoice::newInvoice(int clientID)
{
    // Loaded from the database, so the invoice copies what addClient saved.
    const TClient client(*m_db, clientID);
    TVisits visits(*m_db);
    // The tests use this same call to list a client's visits that are still open for invoicing.
    visits.Select(0, true, clientID, false, true, true);
    // Creating with -1 and a client and visits writes the invoice row and its links at once,
    // before any Save.
    return std::make_unique<TInvoice>(*m_db, -1, &client, &visits);
}

QString TestInvoice::row(int invoiceId, const QString& columns) const
{
    return sqliteShell(m_db->FileName,
                       QStringLiteral("select %1 from Invoice where ID=%2").arg(columns).arg(invoiceId));
}

QString TestInvoice::visitRow(int visitId, const QString& columns) const
{
    return sqliteShell(m_db->FileName, QStringLiteral("select %1 from Visit where ID=%2").arg(columns).arg(visitId));
}

int TestInvoice::logRows(int invoiceId) const
{
    return sqliteShell(m_db->FileName,
                       QStringLiteral("select count(*) from InvoiceChangeLog where InvoiceID=%1").arg(invoiceId))
        .toInt();
}

void TestInvoice::newInvoiceCopiesClientAndLinksVisits_data()
{
    QTest::addColumn<QString>("lastName");
    QTest::addColumn<QString>("firstNames");
    QTest::addColumn<QString>("name");
    // Both names give "Last, First"; either name alone is used without a comma.
    QTest::newRow("both names") << "Mäki"
                                << "Anna Liisa"
                                << "Mäki, Anna Liisa";
    QTest::newRow("last name only") << "Mäki"
                                    << ""
                                    << "Mäki";
    QTest::newRow("first names only") << ""
                                      << "Anna"
                                      << "Anna";
}

void TestInvoice::newInvoiceCopiesClientAndLinksVisits()
{
    QFETCH(QString, lastName);
    QFETCH(QString, firstNames);
    QFETCH(QString, name);
    // The creation time stored as CreateDate, 00:30 on 4.3.2026.
    FixedClock clock(EncodeDateTime(2026, 3, 4, 0, 30, 0));
    const int client = addClient(lastName, firstNames);
    // The later visit is added first, so the visit list is ordered by visit date, not by ID.
    const int later = addVisit(client, QStringLiteral("2026-02-10 10:00:00"), {QStringLiteral("Käynti"), 5500, 0, 0});
    const int earlier = addVisit(client, QStringLiteral("2026-01-10 10:00:00"), {QStringLiteral("Käynti"), 5500, 0, 0});
    // A deleted invoice takes ID 1, so the new one gets ID 2, and its invoice number follows its
    // ID.
    m_db->Query(QStringLiteral("insert into Invoice (ClientID, Deleted) values (%1, 1)").arg(client)); // ID 1
    int id = 0;
    {
        const std::unique_ptr<TInvoice> invoice = newInvoice(client);
        id = invoice->ID();
        QCOMPARE(id, 2);
        QCOMPARE(invoice->InvoiceNumber(), id);
        QCOMPARE(invoice->ClientID(), client);
        QCOMPARE(invoice->Name(), name);
        QCOMPARE(invoice->Address(), QStringLiteral("Kotikatu 1\n33100 Tampere"));
        QCOMPARE(invoice->Phone(), QStringLiteral("040 123 4567"));
        QCOMPARE(invoice->Status(), int(isUnsent));
        // No due date and no reference until they are set.
        QVERIFY(!IsValidDate(invoice->DueDate()));
        QVERIFY(invoice->ReferenceNumber().isEmpty());
        // Modified right after creation, before any setter.
        QVERIFY(invoice->Modified());
        QCOMPARE(invoice->VisitIDs(), (QStringList{QString::number(earlier), QString::number(later)}));
        // The row and its links are there before any save.
        QCOMPARE(row(id, QStringLiteral("Deleted, ClientID")), QStringLiteral("0|%1").arg(client));
        QCOMPARE(sqliteShell(m_db->FileName, QStringLiteral("select VisitID from InvoiceItem where InvoiceID=%1 "
                                                            "order by ID")
                                                 .arg(id)),
                 QStringLiteral("%1\n%2").arg(earlier).arg(later));
    }
    // Released: saved, and nothing logged, as nothing changed since it was made.
    QCOMPARE(row(id, QStringLiteral("Name, InvoiceNumber, CreateDate")),
             QStringLiteral("%1|%2|2026-03-04 00:30:00").arg(name).arg(id));
    QCOMPARE(logRows(id), 0);
    const TInvoice loaded(*m_db, id);
    // CreateDate loads back to the time of the clock.
    QCOMPARE(loaded.CreateDate(), EncodeDateTime(2026, 3, 4, 0, 30, 0));
    QCOMPARE(loaded.VisitIDs(), (QStringList{QString::number(earlier), QString::number(later)}));
}

void TestInvoice::newInvoiceNeedsClientAndVisits()
{
    const int client = addClient(QStringLiteral("Mäki"), QStringLiteral("Anna"));
    const TClient loaded(*m_db, client);
    TVisits none(*m_db);
    // Select returns false when the client has no open visits.
    QVERIFY(!none.Select(0, true, client, false, true, true));
    // Returns the message of the thrown ERuvoError, or an empty string if the invoice was made.
    auto failure = [&](const TClient* c, const TVisits* v) {
        try {
            TInvoice invoice(*m_db, -1, c, v);
        } catch (const ERuvoError& e) {
            return e.Message();
        }
        return QString();
    };
    QCOMPARE(failure(nullptr, &none), QStringLiteral("Cannot create a new invoice for unspecified client"));
    QCOMPARE(failure(&loaded, nullptr), QStringLiteral("Cannot create a new invoice for unspecified visits"));
    // An empty visit list is refused with the same message as a missing one.
    QCOMPARE(failure(&loaded, &none), QStringLiteral("Cannot create a new invoice for unspecified visits"));
    // None of the three refusals leaves an invoice row.
    QCOMPARE(sqliteShell(m_db->FileName, QStringLiteral("select count(*) from Invoice")), QStringLiteral("0"));
}

void TestInvoice::missingInvoice()
{
    try {
        // An ID with no row throws from the constructor.
        TInvoice invoice(*m_db, 99);
        QFAIL("loaded a missing invoice");
    } catch (const ERuvoError& e) {
        QCOMPARE(e.Message(), QStringLiteral("Failed to find an existing invoice with ID 99"));
    }
}

void TestInvoice::setterMarksOnlyRealChanges()
{
    const int client = addClient(QStringLiteral("Mäki"), QStringLiteral("Anna"));
    addVisit(client, QStringLiteral("2026-01-10 10:00:00"), {QStringLiteral("Käynti"), 5500, 0, 0});
    const int id = newInvoice(client)->ID();
    // A freshly loaded invoice starts unmodified.
    TInvoice invoice(*m_db, id);
    QVERIFY(!invoice.Modified());
    const QList<std::function<void(TInvoice&)>> sameValues = {
        [](TInvoice& i) { i.SetName(i.Name()); },
        [](TInvoice& i) { i.SetAddress(i.Address()); },
        [](TInvoice& i) { i.SetPhone(i.Phone()); },
        [](TInvoice& i) { i.SetEmail(i.Email()); },
        [](TInvoice& i) { i.SetDueDate(i.DueDate()); },
        [](TInvoice& i) { i.SetPaidDate(i.PaidDate()); },
        [](TInvoice& i) { i.SetInvoiceNumber(i.InvoiceNumber()); },
        [](TInvoice& i) { i.SetReferenceNumber(i.ReferenceNumber()); },
        [](TInvoice& i) { i.SetStatus(i.Status()); },
        [](TInvoice& i) { i.SetOverdueFees(i.OverdueFees()); },
    };
    // Setting each field to its current value leaves the object unmodified.
    for (const auto& set : sameValues)
        set(invoice);
    QVERIFY(!invoice.Modified());
    invoice.SetOverdueFees(1);
    QVERIFY(invoice.Modified());
}

void TestInvoice::everyFieldRoundTrips_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stored");
    QTest::newRow("plain") << "Mäki, Anna"
                           << "Mäki, Anna";
    QTest::newRow("quotes") << "O'Brien \"Bob\"; drop table Invoice; --"
                            << "O'Brien \"Bob\"; drop table Invoice; --";
    QTest::newRow("control characters") << "a\tb\r\nc\x01"
                                        << "a\tb\r\nc\x01";
    // The only case where the stored text differs from the text set: the NUL character is dropped.
    QTest::newRow("NUL is dropped") << QStringLiteral("ab") + QChar(u'\0') + QStringLiteral("c") << "abc";
    // 10 000 characters of a non-ASCII letter, stored and read back whole.
    QTest::newRow("10,000 characters") << QString(10000, QChar(u'ä')) << QString(10000, QChar(u'ä'));
}

void TestInvoice::everyFieldRoundTrips()
{
    QFETCH(QString, text);
    QFETCH(QString, stored);
    const int client = addClient(QStringLiteral("Mäki"), QStringLiteral("Anna"));
    addVisit(client, QStringLiteral("2026-01-10 10:00:00"), {QStringLiteral("Käynti"), 5500, 0, 0});
    const TDateTime due = EncodeDate(2026, 2, 1);
    const TDateTime paid = EncodeDateTime(2026, 2, 3, 12, 15, 0);
    int id = 0;
    {
        const std::unique_ptr<TInvoice> invoice = newInvoice(client);
        id = invoice->ID();
        invoice->SetName(text);
        invoice->SetAddress(text);
        invoice->SetPhone(text);
        invoice->SetEmail(text);
        invoice->SetReferenceNumber(text);
        invoice->SetDueDate(due);
        invoice->SetPaidDate(paid);
        // The largest int, stored and read back unchanged.
        invoice->SetInvoiceNumber(2147483647);
        invoice->SetStatus(isAnnulled);
        // Negative overdue fees are kept as they are.
        invoice->SetOverdueFees(-503);
        // Save returns true and clears Modified.
        QVERIFY(invoice->Save());
        QVERIFY(!invoice->Modified());
    }
    const TInvoice loaded(*m_db, id);
    QCOMPARE(loaded.Name(), stored);
    QCOMPARE(loaded.Address(), stored);
    QCOMPARE(loaded.Phone(), stored);
    QCOMPARE(loaded.Email(), stored);
    QCOMPARE(loaded.ReferenceNumber(), stored);
    QCOMPARE(loaded.DueDate(), due);
    QCOMPARE(loaded.PaidDate(), paid);
    QCOMPARE(loaded.InvoiceNumber(), 2147483647);
    QCOMPARE(loaded.Status(), int(isAnnulled));
    QCOMPARE(loaded.OverdueFees(), -503);
    // Setting the status straight to annulled stamps no send date.
    QVERIFY(!IsValidDate(loaded.SendDate()));
    QVERIFY(!loaded.Deleted());
}

void TestInvoice::statusStamps_data()
{
    // The status set and the one column it must stamp.
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("column");
    QTest::newRow("sent") << int(isSent) << "SendDate";
    QTest::newRow("first reminder") << int(isFirstReminder) << "FirstReminderDate";
    QTest::newRow("second reminder") << int(isSecondReminder) << "SecondReminderDate";
    QTest::newRow("in collection") << int(isInCollection) << "CollectionDate";
    QTest::newRow("paid") << int(isPaid) << "PaidDate";
}

void TestInvoice::statusStamps()
{
    QFETCH(int, status);
    QFETCH(QString, column);
    // All five stamp columns; only the matching one may hold a date.
    const QStringList columns = {"SendDate", "FirstReminderDate", "SecondReminderDate", "CollectionDate", "PaidDate"};
    const int client = addClient(QStringLiteral("Mäki"), QStringLiteral("Anna"));
    addVisit(client, QStringLiteral("2026-01-10 10:00:00"), {QStringLiteral("Käynti"), 5500, 0, 0});
    const std::unique_ptr<TInvoice> invoice = newInvoice(client);
    {
        FixedClock clock(EncodeDateTime(2026, 3, 1, 9, 0, 0));
        // The stamp takes the clock's time at the save, 1.3.2026 09:00.
        invoice->SetStatus(status);
        invoice->Save();
    }
    {
        // A later save keeps the first stamp.
        FixedClock clock(EncodeDateTime(2026, 4, 1, 9, 0, 0));
        invoice->SetName(QStringLiteral("Toinen"));
        invoice->Save();
    }
    for (const QString& c : columns) {
        const QString expected =
            c == column ? QStringLiteral("2026-03-01 09:00:00") : QStringLiteral("1899-12-30 00:00:00");
        QCOMPARE(row(invoice->ID(), c), expected);
    }
    // ChangeDate follows the latest save, unlike the stamp.
    QCOMPARE(row(invoice->ID(), QStringLiteral("ChangeDate")), QStringLiteral("2026-04-01 09:00:00"));
}

void TestInvoice::paidInvoicePaysItsVisits()
{
    const int client = addClient(QStringLiteral("Mäki"), QStringLiteral("Anna"));
    const int unpaid = addVisit(client, QStringLiteral("2026-01-10 10:00:00"), {QStringLiteral("Käynti"), 5500, 0, 0});
    // 3000 with 1000 already paid and 24 % VAT.
    const int partly =
        addVisit(client, QStringLiteral("2026-01-20 10:00:00"), {QStringLiteral("Käynti"), 3000, 1000, 2400});
    // The invoice is made before the third visit, so that visit is not on it.
    const std::unique_ptr<TInvoice> invoice = newInvoice(client);
    const int other = addVisit(client, QStringLiteral("2026-01-30 10:00:00"), {QStringLiteral("Käynti"), 4000, 0, 0});
    // Open on the visit editor while the invoice is paid: its own save must not take the payment back.
    auto open = std::make_unique<TVisit>(*m_db, partly);
    open->SetReason(QStringLiteral("Niska"));

    FixedClock clock(EncodeDateTime(2026, 3, 1, 9, 0, 0));
    // The paid date is set before the status; the visits take this date, not the clock's.
    invoice->SetPaidDate(EncodeDate(2026, 2, 15));
    invoice->SetStatus(isPaid);
    QVERIFY(invoice->Save());
    QCOMPARE(row(invoice->ID(), QStringLiteral("PaidDate")), QStringLiteral("2026-02-15 00:00:00"));
    // Each visit on the invoice becomes paid in full: 5500 and 3000.
    QCOMPARE(visitRow(unpaid, QStringLiteral("Paid, PaidDate")), QStringLiteral("5500|2026-02-15 00:00:00"));
    QCOMPARE(visitRow(partly, QStringLiteral("Paid, PaidDate")), QStringLiteral("3000|2026-02-15 00:00:00"));
    // A visit not on the invoice is untouched, with an empty PaidDate.
    QCOMPARE(visitRow(other, QStringLiteral("Paid, PaidDate")), QStringLiteral("0|"));
    // The editor was opened with Paid 1000; its save stores the reason and keeps the invoice's
    // 3000.
    open->Save();
    QCOMPARE(visitRow(partly, QStringLiteral("Paid, Reason")), QStringLiteral("3000|Niska"));
    // Paid in full, the visits are no longer open for invoicing.
    TVisits visits(*m_db);
    visits.Select(0, true, client, false, true, true);
    QCOMPARE(visits.Count(), 1);
    QCOMPARE(visits.ID(0), other);
}

void TestInvoice::deleteStaysUntilUndone()
{
    const int client = addClient(QStringLiteral("Mäki"), QStringLiteral("Anna"));
    addVisit(client, QStringLiteral("2026-01-10 10:00:00"), {QStringLiteral("Käynti"), 5500, 0, 0});
    // The temporary invoice is released at the end of the statement, after which it is loaded
    // again.
    const int id = newInvoice(client)->ID();
    TInvoice invoice(*m_db, id);
    invoice.SetName(QStringLiteral("Uusi nimi"));
    // Delete also stores the pending name change and writes one log row.
    QVERIFY(invoice.Delete());
    QVERIFY(invoice.Deleted());
    QCOMPARE(row(id, QStringLiteral("Deleted, Name")), QStringLiteral("1|Uusi nimi"));
    QCOMPARE(logRows(id), 1);
    // The visit links stay, yet the visit may be invoiced again.
    QCOMPARE(sqliteShell(m_db->FileName, QStringLiteral("select count(*) from InvoiceItem")), QStringLiteral("1"));
    TVisits visits(*m_db);
    QVERIFY(visits.Select(0, true, client, false, true, true));
    QVERIFY(TInvoice(*m_db, id).Deleted()); // a deleted invoice loads like any other

    // An edit saved after the delete, or by another copy loaded since, leaves it deleted.
    invoice.SetPhone(QStringLiteral("040 1"));
    QVERIFY(invoice.Save());
    QVERIFY(invoice.Deleted());
    {
        TInvoice loaded(*m_db, id);
        loaded.SetPhone(QStringLiteral("040 2"));
        loaded.Save();
    }
    QCOMPARE(row(id, QStringLiteral("Deleted, Phone")), QStringLiteral("1|040 2"));

    // Undo is the way back, and logs the return.
    invoice.UndoChanges();
    QVERIFY(!invoice.Deleted());
    invoice.Save();
    QCOMPARE(row(id, QStringLiteral("Deleted")), QStringLiteral("0"));
}

void TestInvoice::undoRestoresLoadedValues()
{
    const int client = addClient(QStringLiteral("Mäki"), QStringLiteral("Anna"));
    addVisit(client, QStringLiteral("2026-01-10 10:00:00"), {QStringLiteral("Käynti"), 5500, 0, 0});
    const int id = newInvoice(client)->ID();
    // The stored values before any change, compared after the undo.
    const QString before = row(id, QStringLiteral("Name, Status, SendDate, DueDate, OverdueFees"));
    {
        TInvoice invoice(*m_db, id);
        invoice.SetName(QStringLiteral("Toinen"));
        invoice.SetDueDate(EncodeDate(2026, 5, 1));
        invoice.SetOverdueFees(250);
        invoice.SetStatus(isSent);
        invoice.Save(); // stamps the send date
        // Undo returns to the values as loaded, even though the save already stored the new ones,
        // and the object is modified again.
        invoice.UndoChanges();
        QVERIFY(invoice.Modified());
        QCOMPARE(invoice.Name(), QStringLiteral("Mäki, Anna"));
        QCOMPARE(invoice.Status(), int(isUnsent));
        QVERIFY(!IsValidDate(invoice.SendDate()));
        QVERIFY(!IsValidDate(invoice.DueDate()));
        QCOMPARE(invoice.OverdueFees(), 0);
        // One log row, from the save.
        QCOMPARE(logRows(id), 1);
    }
    // Releasing stores the undone values and logs the way back.
    QCOMPARE(row(id, QStringLiteral("Name, Status, SendDate, DueDate, OverdueFees")), before);
    // The undo's way back is a second row.
    QCOMPARE(logRows(id), 2);
    TInvoice invoice(*m_db, id);
    QDomDocument back;
    // Changes() lists the newest first, so index 0 is the way back: status from 1 to 0.
    QVERIFY(back.setContent(invoice.Changes().at(0).Data));
    const QDomElement status = back.documentElement().firstChildElement(QStringLiteral("status"));
    QCOMPARE(status.attribute(QStringLiteral("old")), QStringLiteral("1"));
    QCOMPARE(status.attribute(QStringLiteral("new")), QStringLiteral("0"));
}

void TestInvoice::changeLog()
{
    const int client = addClient(QStringLiteral("Mäki"), QStringLiteral("Anna"));
    addVisit(client, QStringLiteral("2026-01-10 10:00:00"), {QStringLiteral("Käynti"), 5500, 0, 0});
    const int id = newInvoice(client)->ID();
    {
        // Loaded and released without changes: nothing is logged.
        TInvoice untouched(*m_db, id);
    }
    {
        TInvoice changedBack(*m_db, id);
        changedBack.SetName(QStringLiteral("Toinen"));
        changedBack.Save();
        // Saved with a new name, then set back before release: the editing period ends with no
        // change and no log row.
        changedBack.SetName(QStringLiteral("Mäki, Anna"));
    }
    QCOMPARE(logRows(id), 0);
    {
        FixedClock clock(EncodeDateTime(2026, 3, 1, 9, 0, 0));
        // Changed and released without Save: the release writes one log row.
        TInvoice invoice(*m_db, id);
        invoice.SetOverdueFees(503);
        // XML special characters come back unchanged from the parsed attribute.
        invoice.SetName(QStringLiteral("O'Brien <&>"));
        invoice.SetDueDate(EncodeDate(2026, 3, 15));
        invoice.SetStatus(isSent);
    }
    QCOMPARE(logRows(id), 1);
    TInvoice invoice(*m_db, id);
    QCOMPARE(invoice.Changes().size(), 1);
    QDomDocument document;
    QVERIFY(document.setContent(invoice.Changes().at(0).Data));
    const QDomElement root = document.documentElement();
    QCOMPARE(root.tagName(), QStringLiteral("invoice"));
    QCOMPARE(root.attribute(QStringLiteral("id")), QString::number(id));
    QStringList logged;
    // Each child element is one changed field, with old and new attributes.
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        logged << e.tagName() + QLatin1Char('|') + e.attribute(QStringLiteral("old")) + QLatin1Char('|') +
                      e.attribute(QStringLiteral("new"));
    // The fields appear in this fixed order, not in the order they were set; an unset date is
    // logged as "-", and the send date is the one stamped at the clock's time.
    QCOMPARE(logged, (QStringList{"name|Mäki, Anna|O'Brien <&>", "senddate|-|2026-03-01 09:00:00",
                                  "duedate|-|2026-03-15 00:00:00", "status|0|1", "overduefees|0|503"}));

    // Newest first, and a new row is seen by the same object.
    invoice.SetPhone(QStringLiteral("050"));
    // Written without Save; the same object's Changes() lists the new row first.
    invoice.WriteChangeLog();
    QCOMPARE(invoice.Changes().size(), 2);
    QVERIFY(invoice.Changes().at(0).Data.contains(QLatin1String("<phone")));
}

void TestInvoice::logWrittenWithEachSave()
{
    const int client = addClient(QStringLiteral("Mäki"), QStringLiteral("Anna"));
    addVisit(client, QStringLiteral("2026-01-10 10:00:00"), {QStringLiteral("Käynti"), 5500, 0, 0});
    const int id = newInvoice(client)->ID();
    // The number of log rows and their Data joined, in one string.
    const QString logged = QStringLiteral("select count(*) || '|' || group_concat(Data) from InvoiceChangeLog where "
                                          "InvoiceID=%1")
                               .arg(id);
    TInvoice invoice(*m_db, id);
    invoice.SetStatus(isSent);
    invoice.Save();
    // In the row as soon as the save is: a kill now loses nothing of the log.
    QVERIFY(sqliteShell(m_db->FileName, logged).startsWith(QLatin1String("1|")));
    QVERIFY(sqliteShell(m_db->FileName, logged).contains(QLatin1String("<status old=\"0\" new=\"1\"/>")));
    // The same editing period updates its row.
    invoice.SetReferenceNumber(QStringLiteral("1012"));
    invoice.Save();
    const QString both = sqliteShell(m_db->FileName, logged);
    QVERIFY2(both.startsWith(QLatin1String("1|")) && both.contains(QLatin1String("<status")) &&
                 both.contains(QLatin1String("<referencenumber")),
             qPrintable(both));
    // Back as it was loaded (the send date stays stamped): the row holds only that.
    invoice.SetStatus(isUnsent);
    invoice.SetReferenceNumber(QString());
    invoice.Save();
    const QString back = sqliteShell(m_db->FileName, logged);
    QVERIFY2(back.startsWith(QLatin1String("1|")) && !back.contains(QLatin1String("<status")) &&
                 back.contains(QLatin1String("<senddate")),
             qPrintable(back));
    // A save in a transaction that is taken back takes its log row back too.
    invoice.SetPhone(QStringLiteral("040"));
    {
        TTransaction transaction(*m_db);
        // No commit is made before the scope ends.
        invoice.Save();
    }
    QVERIFY(!sqliteShell(m_db->FileName, logged).contains(QLatin1String("<phone")));
}

void TestInvoice::paymentGivenBackWhenNoLongerPaid_data()
{
    QTest::addColumn<int>("after");             // the status the paid invoice goes to
    QTest::addColumn<bool>("changedMeanwhile"); // the user changed a visit's payment after the invoice marked it
    QTest::newRow("sent again") << int(isSent) << false;
    QTest::newRow("annulled") << int(isAnnulled) << false;
    QTest::newRow("reminded") << int(isFirstReminder) << false;
    QTest::newRow("a payment changed since stays") << int(isSent) << true;
}

void TestInvoice::paymentGivenBackWhenNoLongerPaid()
{
    QFETCH(int, after);
    QFETCH(bool, changedMeanwhile);
    FixedClock clock(EncodeDateTime(2026, 3, 1, 9, 0, 0));
    const int client = addClient(QStringLiteral("Mäki"), QStringLiteral("Anna"));
    const int unpaid = addVisit(client, QStringLiteral("2026-01-10 10:00:00"), {QStringLiteral("Käynti"), 5500, 0, 0});
    const int partly =
        addVisit(client, QStringLiteral("2026-01-20 10:00:00"), {QStringLiteral("Käynti"), 3000, 1000, 2400});
    // The earlier payment date of the partly paid visit, which giving back must restore.
    m_db->ExecSQL(QStringLiteral("update Visit set PaidDate = '2026-01-20 00:00:00' where ID = %1").arg(partly));
    // "Paid PaidDate" for both visits in ID order, with '-' for a missing date.
    const QString payments = QStringLiteral("select group_concat(Paid || ' ' || ifnull(PaidDate, '-'), ', ') from "
                                            "(select Paid, PaidDate from Visit where ID in (%1, %2) order by ID)")
                                 .arg(unpaid)
                                 .arg(partly);
    const QString before = QStringLiteral("0 -, 1000 2026-01-20 00:00:00");
    QCOMPARE(sqliteShell(m_db->FileName, payments), before);
    const int id = newInvoice(client)->ID();
    {
        // A note written before the payment: the entry a rollback will go back to.
        TVisit visit(*m_db, partly);
        // Stored, with its log entry, when the visit is released at the end of the scope.
        visit.SetPlan(QStringLiteral("Ensin"));
    }
    {
        TInvoice invoice(*m_db, id);
        // Marks the invoice paid on 15.2.2026; the visits take that date.
        MarkInvoicePaid(invoice, EncodeDate(2026, 2, 15));
    }
    QCOMPARE(sqliteShell(m_db->FileName, payments),
             QStringLiteral("5500 2026-02-15 00:00:00, 3000 2026-02-15 00:00:00"));
    // Each visit's own log tells what the invoice did.
    {
        TVisit visit(*m_db, partly);
        // The newest entry records the invoice's change of Paid from 1000 to 3000.
        QVERIFY2(visit.ChangeLog().at(0).Data.contains(QStringLiteral("<paid old=\"1000\" new=\"3000\"/>")),
                 qPrintable(visit.ChangeLog().at(0).Data));
        // A rollback to the note from before leaves the invoice's payment as it is.
        visit.RollbackToChange(visit.ChangeLog().size() - 1);
        QCOMPARE(visit.Plan(), QStringLiteral("Ensin"));
    }
    QCOMPARE(sqliteShell(m_db->FileName, payments),
             QStringLiteral("5500 2026-02-15 00:00:00, 3000 2026-02-15 00:00:00"));
    if (changedMeanwhile) {
        TVisit visit(*m_db, unpaid);
        // A payment changed after the invoice marked it; giving back must keep it.
        visit.SetPaid(2000);
    }
    {
        TInvoice invoice(*m_db, id);
        invoice.SetStatus(after);
        invoice.Save();
        // Leaving paid clears the invoice's paid date.
        QCOMPARE(invoice.PaidDate(), NullDate);
    }
    const QString expected =
        changedMeanwhile ? QStringLiteral("2000 2026-02-15 00:00:00, 1000 2026-01-20 00:00:00") : before;
    if (!changedMeanwhile) {
        // Rolled back to the invoice's own entry, or to any entry since: never the payment the invoice gave back.
        TVisit visit(*m_db, partly);
        // Index 1 is the second-newest entry.
        visit.RollbackToChange(1);
        QCOMPARE(visit.Paid(), 1000);
    }
    // A date given back is stored as 1899-12-30 00:00:00, so it is shown as '-' to match a date
    // that was never set.
    QCOMPARE(sqliteShell(m_db->FileName, payments).replace(QLatin1String("1899-12-30 00:00:00"), QLatin1String("-")),
             expected);
    // Paid again and given back again: the visits end where they began, however often it goes back and forth.
    for (int round = 0; round < 2; ++round) {
        TInvoice invoice(*m_db, id);
        invoice.SetStatus(isPaid);
        invoice.Save();
        invoice.SetStatus(isSent);
        invoice.Save();
    }
    QCOMPARE(sqliteShell(m_db->FileName, payments).replace(QLatin1String("1899-12-30 00:00:00"), QLatin1String("-")),
             expected);
}

void TestInvoice::logDatesInLocalTime()
{
    // The engine stamps log rows in UTC; the history shows them in the local time of "Lisätty".
    const QByteArray zone = qgetenv("TZ");
    // tzset makes the C time functions use the new zone; the old value is restored before the
    // comparison, so a failure leaves the zone unchanged.
    qputenv("TZ", "Europe/Helsinki");
    tzset();
    const int client = addClient(QStringLiteral("Mäki"), QStringLiteral("Anna"));
    addVisit(client, QStringLiteral("2026-01-10 10:00:00"), {QStringLiteral("Käynti"), 5500, 0, 0});
    const int id = newInvoice(client)->ID();
    // A log row with a UTC date 1.7.2026 09:30, inserted directly.
    m_db->ExecSQL(QStringLiteral("insert into InvoiceChangeLog (InvoiceID, Data, Date) values (%1, '<invoice id=\"%1\">"
                                 "<phone old=\"\" new=\"1\"/></invoice>', '2026-07-01 09:30:00')")
                      .arg(id));
    TInvoice invoice(*m_db, id);
    const TDateTime shown = invoice.Changes().at(0).Date;
    if (zone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", zone);
    tzset();
    QCOMPARE(shown, EncodeDateTime(2026, 7, 1, 12, 30, 0)); // summer time, UTC+3
}

void TestInvoice::items_data()
{
    QTest::addColumn<QList<VisitCharge>>("visits");
    QTest::addColumn<QList<TInvoiceItem>>("expected");
    const QString a = QStringLiteral("Aikuinen, jatkokäynti");
    const QString b = QStringLiteral("Lapsi, jatkokäynti");
    // Visits are merged into one item only when description, payment, paid and VAT all match; the
    // count adds up.
    QTest::newRow("two alike make one line") << QList<VisitCharge>{{a, 5500, 0, 2400}, {a, 5500, 0, 2400}}
                                             << QList<TInvoiceItem>{{2, a, 5500, 5500, 0, 2400}};
    QTest::newRow("description differs") << QList<VisitCharge>{{a, 5500, 0, 2400}, {b, 5500, 0, 2400}}
                                         << QList<TInvoiceItem>{{1, a, 5500, 5500, 0, 2400},
                                                                {1, b, 5500, 5500, 0, 2400}};
    QTest::newRow("payment differs") << QList<VisitCharge>{{a, 5500, 0, 2400}, {a, 6000, 0, 2400}}
                                     << QList<TInvoiceItem>{{1, a, 5500, 5500, 0, 2400}, {1, a, 6000, 6000, 0, 2400}};
    QTest::newRow("paid differs") << QList<VisitCharge>{{a, 5500, 0, 2400}, {a, 5500, 500, 2400}}
                                  << QList<TInvoiceItem>{{1, a, 5500, 5500, 0, 2400}, {1, a, 5500, 5000, 500, 2400}};
    QTest::newRow("VAT differs") << QList<VisitCharge>{{a, 5500, 0, 2400}, {a, 5500, 0, 0}}
                                 << QList<TInvoiceItem>{{1, a, 5500, 5500, 0, 2400}, {1, a, 5500, 5500, 0, 0}};
    // Lines appear in the order of the first visit of each.
    QTest::newRow("lines in the order of their first visit")
        << QList<VisitCharge>{{b, 4000, 0, 0}, {a, 5500, 0, 0}, {b, 4000, 0, 0}, {a, 5500, 0, 0}, {b, 4000, 0, 0}}
        << QList<TInvoiceItem>{{3, b, 4000, 4000, 0, 0}, {2, a, 5500, 5500, 0, 0}};
}

void TestInvoice::items()
{
    QFETCH(QList<VisitCharge>, visits);
    QFETCH(QList<TInvoiceItem>, expected);
    const int client = addClient(QStringLiteral("Mäki"), QStringLiteral("Anna"));
    QStringList ids;
    for (qsizetype i = 0; i < visits.size(); ++i)
        ids << QString::number(addVisit(client, QStringLiteral("2026-01-%1 10:00:00").arg(10 + i), visits[i]));
    // A visit paid in full is no longer invoiced: link the visits directly.
    m_db->Query(QStringLiteral("insert into Invoice (Deleted, ClientID) values (0, %1)").arg(client));
    const int id = int(m_db->LastInsertID());
    for (const QString& visit : ids)
        m_db->Query(QStringLiteral("insert into InvoiceItem (InvoiceID, VisitID) values (%1, %2)").arg(id).arg(visit));
    const TInvoice invoice(*m_db, id);
    QCOMPARE(invoice.Items(), expected);
}

void TestInvoice::totals_data()
{
    QTest::addColumn<QList<TInvoiceItem>>("items");
    QTest::addColumn<int>("gross");
    QTest::addColumn<int>("net");
    QTest::addColumn<int>("vat");
    const QString d = QStringLiteral("Käynti");
    // No items give zero for every part.
    QTest::newRow("no items") << QList<TInvoiceItem>{} << 0 << 0 << 0;
    // 10000 at 24 % is 8064,5… cents net, rounded to 8065; the VAT is the rest, 1935.
    QTest::newRow("100,00 at 24 %") << QList<TInvoiceItem>{{1, d, 10000, 10000, 0, 2400}} << 10000 << 8065 << 1935;
    QTest::newRow("VAT free") << QList<TInvoiceItem>{{3, d, 4500, 4500, 0, 0}} << 13500 << 13500 << 0;
    // Net 0,5 cent: halves go to the even cent, and the VAT is what the net leaves of the gross, so that the two
    // always add up to it.
    QTest::newRow("halves to even, down") << QList<TInvoiceItem>{{1, d, 1, 1, 0, 10000}} << 1 << 0 << 1;
    // 3 cents at 100 %: net 1,5 goes up to the even 2, VAT 1.
    QTest::newRow("halves to even, up") << QList<TInvoiceItem>{{1, d, 3, 3, 0, 10000}} << 3 << 2 << 1;
    // Line nets of 0,78125 and 11,71875 cents, in ten-thousandths 7812,5 and 117187,5: each goes to the even one
    // before the sum, 125000, which ends at 12 (half up per line would make 125001 and 13).
    QTest::newRow("line nets to even before the sum")
        << QList<TInvoiceItem>{{1, d, 1, 1, 0, 2800}, {1, d, 15, 15, 0, 2800}} << 16 << 12 << 4;
    // Line nets 13306, 2623 and 2000 sum to 17929 of 21490 gross, leaving 3561 VAT.
    QTest::newRow("several lines") << QList<TInvoiceItem>{{3, d, 5500, 5500, 0, 2400},
                                                          {1, d, 2990, 2990, 0, 1400},
                                                          {2, d, 1000, 1000, 0, 0}}
                                   << 21490 << 17929 << 3561;
    // A negative item mirrors the positive one exactly.
    QTest::newRow("a credit") << QList<TInvoiceItem>{{1, d, -10000, -10000, 0, 2400}} << -10000 << -8065 << -1935;
}

void TestInvoice::totals()
{
    QFETCH(QList<TInvoiceItem>, items);
    QFETCH(int, gross);
    QFETCH(int, net);
    QFETCH(int, vat);
    // iaPayment totals the open payment; the second argument picks gross, net or VAT.
    QCOMPARE(InvoiceItemsTotal(items, iaPayment, apGross), gross);
    QCOMPARE(InvoiceItemsTotal(items, iaPayment, apNet), net);
    QCOMPARE(InvoiceItemsTotal(items, iaPayment, apVAT), vat);
    // Net and VAT always add up to the gross.
    QCOMPARE(net + vat, gross);
}

void TestInvoice::invoiceTotalsUseOpenAmounts()
{
    const int client = addClient(QStringLiteral("Mäki"), QStringLiteral("Anna"));
    // 12400 with 2400 paid leaves 10000 open per visit: 20000 open, 16129 net after rounding
    // 16129,03, and 3871 VAT.
    addVisit(client, QStringLiteral("2026-01-10 10:00:00"), {QStringLiteral("Käynti"), 12400, 2400, 2400});
    addVisit(client, QStringLiteral("2026-01-11 10:00:00"), {QStringLiteral("Käynti"), 12400, 2400, 2400});
    const std::unique_ptr<TInvoice> invoice = newInvoice(client);
    QCOMPARE(invoice->TotalPayment(apGross), 20000);
    QCOMPARE(invoice->TotalPayment(apNet), 16129);
    QCOMPARE(invoice->TotalPayment(apVAT), 3871);
    // The original totals ignore what is paid: 24800 gross, 20000 net.
    QCOMPARE(invoice->OriginalTotalPayment(apGross), 24800);
    QCOMPARE(invoice->OriginalTotalPayment(apNet), 20000);
    QCOMPARE(invoice->TotalPaid(apGross), 4800);
    // Paid 4800 splits into 3871 net and 929 VAT.
    QCOMPARE(invoice->TotalPaid(apVAT), 929);
}

void TestInvoice::visitByIndex()
{
    const int client = addClient(QStringLiteral("Mäki"), QStringLiteral("Anna"));
    addVisit(client, QStringLiteral("2026-01-10 10:00:00"), {QStringLiteral("Ensimmäinen"), 5500, 0, 0});
    const int second = addVisit(client, QStringLiteral("2026-01-20 10:00:00"), {QStringLiteral("Toinen"), 5500, 0, 0});
    const std::unique_ptr<TInvoice> invoice = newInvoice(client);
    QCOMPARE(invoice->VisitCount(), 2);
    // Visits are indexed in visit order, so index 1 is the later one.
    const std::unique_ptr<TVisit> visit = invoice->Visit(1);
    QCOMPARE(visit->ID(), second);
    QCOMPARE(visit->Description(), QStringLiteral("Toinen"));
    // An index past the last visit or below zero throws.
    QVERIFY_THROWS_EXCEPTION(ERuvoError, invoice->Visit(2));
    QVERIFY_THROWS_EXCEPTION(ERuvoError, invoice->Visit(-1));
    // A visit row gone from under the invoice is an error, not a missing line.
    m_db->Query(QStringLiteral("update InvoiceItem set VisitID = 999 where VisitID = %1").arg(second));
    const TInvoice reloaded(*m_db, invoice->ID());
    QVERIFY_THROWS_EXCEPTION(ERuvoError, reloaded.Items());
}

RUVO_TEST_MAIN(TestInvoice, QCoreApplication)
#include "test_invoice.moc"
