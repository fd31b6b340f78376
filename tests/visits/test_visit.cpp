/*
 * Tests the visit record: creating and loading it, setters and Modified, round trips of every
 * column and of awkward texts, the XML change log, undo, rollback to a log entry, and payment
 * columns that another writer changes behind an open object. Each test function gets its own
 * database file and makes its clients with newClient. Many tests let a TVisit go out of scope
 * without Save and still find the row and a new log entry written, so leaving a scope is part of
 * the order of steps. Rows are read back with sqliteShell on the database file, so the checks see
 * the stored values independently of any TVisit object. ChangeLog lists entries newest first, so
 * index 0 is the latest entry and the highest index the oldest.
 */
#include "storage/DatabaseUnit.h"
#include "tests/support/TestSupport.h"
#include "visits/VisitUnit.h"

#include <QCoreApplication>
#include <QDomDocument>

class TestVisit : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void newVisitHasRowAndLogsItsDate();
    void newVisitNeedsClient();
    void missingVisit();
    void setterMarksOnlyRealChanges();
    void everyColumnRoundTrips();
    void textsRoundTrip_data();
    void textsRoundTrip();
    void saveKeepsDeletedVisitDeleted();
    void oneLogRowHoldsNetDifference();
    void paidVisitLogsNoPayment();
    void undoRestoresLoadedValues();
    void rollback_data();
    void rollback();
    void rollbackStopsAtUnreadableEntry_data();
    void rollbackStopsAtUnreadableEntry();
    void rollbackKeepsWhatNoEntryLogs();
    void rollbackPastAnEntryWithoutOldValues();
    void rollbackAndPayments_data();
    void rollbackAndPayments();
    void paymentSurvivesStaleVisit_data();
    void paymentSurvivesStaleVisit();
    void ownPaymentEditIsStored();
    void fieldText_data();
    void fieldText();
    void copyVisit_data();
    void copyVisit();

private:
    int newClient();
    int logRows(int visitId) const;
    QString row(int visitId, const QString& columns) const;
    // Three log rows: the new visit (reason, payment, lists), then the pain assessment with a new reason, then
    // the plan and a deletion that was undone.
    int visitWithHistory();
    std::unique_ptr<TRuvoDatabase> m_db;
    QTemporaryDir m_dir;
};

void TestVisit::init()
{
    m_db = std::make_unique<TRuvoDatabase>();
    // Data rows of one function share this name, so the remove drops the previous row's file
    // before CreateDatabase builds a new one.
    m_db->FileName = m_dir.filePath(QStringLiteral("%1.db").arg(QTest::currentTestFunction()));
    QFile::remove(m_db->FileName);
    m_db->CreateDatabase();
}

void TestVisit::cleanup()
{
    m_db.reset();
}

int TestVisit::newClient()
{
    // A client that is not deleted; its row ID becomes the client of the visits created below.
    m_db->Query(QStringLiteral("insert into Client (Deleted, LastName, FirstNames) values (0, 'Mäki', 'Anna')"));
    return int(m_db->LastInsertID());
}

int TestVisit::logRows(int visitId) const
{
    // Counts the visit's change-log rows through the shell, independently of what a TVisit object
    // has cached.
    return sqliteShell(m_db->FileName,
                       QStringLiteral("select count(*) from VisitChangeLog where VisitID=%1").arg(visitId))
        .toInt();
}

QString TestVisit::row(int visitId, const QString& columns) const
{
    // Both arguments are pasted into the SQL as text; the shell prints the values joined by '|',
    // which is how every expected string is spelt.
    return sqliteShell(m_db->FileName, QStringLiteral("select %1 from Visit where ID=%2").arg(columns).arg(visitId));
}

void TestVisit::newVisitHasRowAndLogsItsDate()
{
    // With the clock fixed, the create and change dates carry the full time, while the new visit's
    // date is that day at midnight.
    FixedClock clock(EncodeDateTime(2026, 3, 4, 5, 6, 7));
    const int client = newClient();
    int id = 0;
    {
        TVisit visit(*m_db, -1, client);
        id = visit.ID();
        QVERIFY(id > 0);
        QVERIFY(!visit.Modified());
        QCOMPARE(visit.Date(), EncodeDate(2026, 3, 4));
        QCOMPARE(visit.ClientID(), client);
        QCOMPARE(row(id, QStringLiteral("Deleted, CreateDate, ChangeDate, Date, ClientID")),
                 QStringLiteral("0|2026-03-04 05:06:07|2026-03-04 05:06:07|2026-03-04 00:00:00|%1").arg(client));
    }
    // Leaving the scope wrote exactly one entry, and it names only the date: "-" as the old value
    // of a new visit, and the stored date text as the new one.
    TVisit loaded(*m_db, id);
    QCOMPARE(loaded.ChangeLog().size(), 1);
    QDomDocument document;
    QVERIFY(document.setContent(loaded.ChangeLog()[0].Data));
    const QDomElement root = document.documentElement();
    QCOMPARE(root.tagName(), QStringLiteral("visit"));
    QCOMPARE(root.attribute(QStringLiteral("id")), QString::number(id));
    QCOMPARE(root.childNodes().size(), 1);
    const QDomElement date = root.firstChildElement(QStringLiteral("date"));
    QCOMPARE(date.attribute(QStringLiteral("old")), QStringLiteral("-"));
    QCOMPARE(date.attribute(QStringLiteral("new")), QStringLiteral("2026-03-04 00:00:00"));
}

void TestVisit::newVisitNeedsClient()
{
    try {
        // Client 0 is refused with ERuvoError, and the count below shows that no row was inserted
        // before the throw.
        TVisit visit(*m_db, -1, 0);
        QFAIL("a visit without a client was created");
    } catch (const ERuvoError& e) {
        QCOMPARE(e.Message(), QStringLiteral("Cannot create a new visit for unspecified client"));
    }
    QCOMPARE(sqliteShell(m_db->FileName, QStringLiteral("select count(*) from Visit")), QStringLiteral("0"));
}

void TestVisit::missingVisit()
{
    try {
        // An ID with no row throws, and the message names the ID.
        TVisit visit(*m_db, 4711);
        QFAIL("a missing visit loaded");
    } catch (const ERuvoError& e) {
        QCOMPARE(e.Message(), QStringLiteral("Failed to find an existing visit with ID 4711"));
    }
}

void TestVisit::setterMarksOnlyRealChanges()
{
    TVisit visit(*m_db, -1, newClient());
    visit.SetReason(QStringLiteral("Niska"));
    visit.SetPayment(5500);
    visit.SetPaidDate(EncodeDate(2026, 1, 2));
    visit.SetDisplayFields1({vfDate, vfVisitReason});
    QVERIFY(visit.Modified());
    QVERIFY(visit.Save());
    QVERIFY(!visit.Modified());
    // Setting the saved values again, including SetDate(Date()) and an empty text into an empty
    // plan, must leave the visit unmodified.
    visit.SetReason(QStringLiteral("Niska"));
    visit.SetPayment(5500);
    visit.SetPaidDate(EncodeDate(2026, 1, 2));
    visit.SetDate(visit.Date());
    visit.SetDisplayFields1({vfDate, vfVisitReason});
    visit.SetText(vcPlan, QString());
    QVERIFY(!visit.Modified());
    // The display fields are an ordered list, so the same two fields in another order count as a
    // change.
    visit.SetDisplayFields1({vfVisitReason, vfDate});
    QVERIFY(visit.Modified());
    // SetText refuses Birth, which has no setter, and Paid, which is an amount with its own
    // setter; both throw ERuvoError.
    QVERIFY_THROWS_EXCEPTION(ERuvoError, visit.SetText(vcBirth, QStringLiteral("x")));
    QVERIFY_THROWS_EXCEPTION(ERuvoError, visit.SetText(vcPaid, QStringLiteral("1")));
}

void TestVisit::everyColumnRoundTrips()
{
    const int client = newClient();
    // Birth and FormType have no setters; older rows carry them.
    int id = 0;
    {
        TVisit visit(*m_db, -1, client);
        id = visit.ID();
        // Birth and FormType are written by SQL, since no setter reaches them; the object loaded
        // next must carry them through its own save unchanged.
        m_db->Query(QStringLiteral("update Visit set Birth='vanha', FormType=3 where ID=%1").arg(id));
    }
    {
        TVisit visit(*m_db, id);
        QCOMPARE(visit.Birth(), QStringLiteral("vanha"));
        QCOMPARE(visit.FormType(), 3);
        for (int i = 0; i < vcCount; ++i) {
            const auto column = TVisitColumn(i);
            // Every text column except Birth and the three display-field lists gets "<column name>
            // text"; the lists are set through their own setters below.
            if (IsVisitTextColumn(column) && column != vcBirth && column != vcDisplayFields1 &&
                column != vcDisplayFields2 && column != vcDisplayFields3)
                visit.SetText(column, VisitColumnName(column) + QLatin1String(" text"));
        }
        visit.SetDate(EncodeDateTime(2025, 12, 31, 14, 30, 0));
        visit.SetPaidDate(EncodeDate(2026, 1, 15));
        visit.SetPaid(1234);
        visit.SetPayment(5678);
        visit.SetPaymentVAT(2400);
        visit.SetDisplayFields1({vfDate});
        visit.SetDisplayFields2({vfPlan, vfInfo});
        visit.SetDisplayFields3({vfSummary});
        // One Save writes them all; a new object then reads them back from the row.
        QVERIFY(visit.Save());
    }
    TVisit loaded(*m_db, id);
    for (int i = 0; i < vcCount; ++i) {
        const auto column = TVisitColumn(i);
        if (IsVisitTextColumn(column) && column != vcBirth && column != vcDisplayFields1 &&
            column != vcDisplayFields2 && column != vcDisplayFields3)
            QCOMPARE(loaded.Text(column), VisitColumnName(column) + QLatin1String(" text"));
    }
    QCOMPARE(loaded.Birth(), QStringLiteral("vanha"));
    QCOMPARE(loaded.FormType(), 3);
    QCOMPARE(loaded.ClientID(), client);
    QCOMPARE(loaded.Date(), EncodeDateTime(2025, 12, 31, 14, 30, 0));
    QCOMPARE(loaded.PaidDate(), EncodeDate(2026, 1, 15));
    QCOMPARE(loaded.Paid(), 1234);
    QCOMPARE(loaded.Payment(), 5678);
    QCOMPARE(loaded.PaymentVAT(), 2400);
    QCOMPARE(loaded.DisplayFields1(), TVisitFieldList{vfDate});
    QCOMPARE(loaded.DisplayFields2(), (TVisitFieldList{vfPlan, vfInfo}));
    QCOMPARE(loaded.DisplayFields3(), TVisitFieldList{vfSummary});
    // Raw column texts: NormalizedReason holds a form derived from the reason, the display fields
    // are stored as comma-joined field names, and PaidDate as date-time text.
    QCOMPARE(row(id, QStringLiteral("NormalizedReason, DisplayFields2, Paid, PaidDate")),
             QStringLiteral("reasontext|vfPlan,vfInfo|1234|2026-01-15 00:00:00"));
    // The log names every changed field by its key, in the fixed order.
    QStringList keys = {"deleted",
                        "date",
                        "reason",
                        "painassessment",
                        "history",
                        "irritatingfactors",
                        "mitigatingfactors",
                        "additionalinfo",
                        "bodyimage",
                        "bodyimageformat",
                        "bodyimage2",
                        "bodyimage2format",
                        "image3",
                        "image3format",
                        "examination",
                        "diagnosis",
                        "prognosis",
                        "plan",
                        "treatment",
                        "birth",
                        "paid",
                        "payment",
                        "paymentvat",
                        "paiddate",
                        "formtype",
                        "height",
                        "weight",
                        "age",
                        "etiology",
                        "significantfindings",
                        "specialconsiderations",
                        "changes",
                        "summary",
                        "interview",
                        "displayfields1",
                        "displayfields2",
                        "displayfields3",
                        "description"};
    // These three were not changed by the saving object, so its entry has no element for them.
    for (const char* unchanged : {"deleted", "birth", "formtype"})
        keys.removeOne(QLatin1String(unchanged));
    QDomDocument document;
    // Index 0 is the entry of the edit session; the creation entry, holding only the date, comes
    // after it.
    QVERIFY(document.setContent(loaded.ChangeLog()[0].Data));
    QStringList logged;
    for (QDomElement e = document.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        logged << e.tagName();
    QCOMPARE(logged, keys);
    const QDomElement paidDate = document.documentElement().firstChildElement(QStringLiteral("paiddate"));
    // A paid date that was never set is logged as "-", as the creation entry logs the date.
    QCOMPARE(paidDate.attribute(QStringLiteral("old")), QStringLiteral("-"));
    QCOMPARE(paidDate.attribute(QStringLiteral("new")), QStringLiteral("2026-01-15 00:00:00"));
}

void TestVisit::textsRoundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stored");
    QString longText;
    // 10,000 characters cycling through a to z, well beyond any short field.
    for (int i = 0; i < 10000; ++i)
        longText += QChar(u'a' + i % 26);
    // The row name is the text's first 20 characters.
    auto same = [](const QString& text) { QTest::newRow(qPrintable(text.left(20))) << text << text; };
    same(QStringLiteral("O'Brien's 'niska'"));
    same(QStringLiteral("<b>\"Ä&Ö\"</b> '; drop table Visit; --"));
    same(QStringLiteral("rivi 1\nrivi 2\r\n\tsisennys"));
    // The literal is split after \x01 because a hex escape takes every hex digit that follows it,
    // and "b" would otherwise join it.
    same(QStringLiteral("a\x01"
                        "b\x1b[0m\x0b"));
    same(QStringLiteral("😀 𝄞 ÅÄÖ"));
    same(longText);
    // A NUL would end the statement's text; it is left out, the rest is stored.
    QTest::newRow("NUL") << QStringLiteral("ennen") + QChar(u'\0') + QStringLiteral("'jälkeen") << "ennen'jälkeen";
}

void TestVisit::textsRoundTrip()
{
    QFETCH(QString, text);
    QFETCH(QString, stored);
    int id = 0;
    {
        TVisit visit(*m_db, -1, newClient());
        id = visit.ID();
        // One text goes into three columns, and the log entry written on Save must still parse as
        // XML with the history element in it.
        visit.SetReason(text);
        visit.SetHistory(text);
        visit.SetDescription(text);
        QVERIFY(visit.Save());
    }
    TVisit loaded(*m_db, id);
    QCOMPARE(loaded.Reason(), stored);
    QCOMPARE(loaded.History(), stored);
    QCOMPARE(loaded.Description(), stored);
    // The change log stays readable whatever the texts hold.
    QCOMPARE(loaded.ChangeLog().size(), 1);
    QDomDocument document;
    QVERIFY(document.setContent(loaded.ChangeLog()[0].Data));
    QVERIFY(!document.documentElement().firstChildElement(QStringLiteral("history")).isNull());
}

void TestVisit::saveKeepsDeletedVisitDeleted()
{
    int id = 0;
    {
        TVisit visit(*m_db, -1, newClient());
        id = visit.ID();
        // Delete writes Deleted = 1 and a log row at once, without a Save.
        QVERIFY(visit.Delete());
        QVERIFY(visit.Deleted());
        QCOMPARE(row(id, QStringLiteral("Deleted")), QStringLiteral("1"));
        QCOMPARE(logRows(id), 1);
        // An edit saved after the delete stays deleted.
        visit.SetPlan(QStringLiteral("Myöhemmin"));
        QVERIFY(visit.Save());
        QVERIFY(visit.Deleted());
        // The edit saved after the delete is stored, and the row stays deleted.
        QCOMPARE(row(id, QStringLiteral("Deleted, Plan")), QStringLiteral("1|Myöhemmin"));
    }
    {
        // Loaded, shown and saved again: still deleted.
        TVisit visit(*m_db, id);
        visit.SetPlan(QStringLiteral("Vielä"));
        visit.Save();
        // An object that loads a deleted row and saves an edit keeps the row deleted.
        QCOMPARE(row(id, QStringLiteral("Deleted")), QStringLiteral("1"));
        // Undoing is restoring: deliberate, and logged as such.
        visit.UndoChanges();
        QVERIFY(!visit.Deleted());
        visit.Save();
        // Plan returns to the value this object loaded, and Deleted is cleared; the entry written
        // by Save records deleted going from 1 to 0.
        QCOMPARE(row(id, QStringLiteral("Deleted, Plan")), QStringLiteral("0|Myöhemmin"));
        QVERIFY2(visit.ChangeLog()[0].Data.contains(QStringLiteral("<deleted old=\"1\" new=\"0\"/>")),
                 qPrintable(visit.ChangeLog()[0].Data));
    }
}

void TestVisit::oneLogRowHoldsNetDifference()
{
    int id = 0;
    {
        TVisit visit(*m_db, -1, newClient());
        id = visit.ID();
        // Not saved; the scope's end stores the plan as part of the creation entry.
        visit.SetPlan(QStringLiteral("Alkuperäinen"));
    }
    {
        TVisit visit(*m_db, id);
        visit.SetReason(QStringLiteral("Selkä"));
        visit.SetPlan(QStringLiteral("Väliaikainen"));
        // Two saves by one object: the plan goes away and comes back to its loaded value, so it
        // drops out of the entry.
        QVERIFY(visit.Save());
        visit.SetPlan(QStringLiteral("Alkuperäinen"));
        visit.SetHistory(QStringLiteral("Pitkä"));
        QVERIFY(visit.Save());
    }
    TVisit loaded(*m_db, id);
    // Two entries: the creation one and a single entry for this object's two saves.
    QCOMPARE(loaded.ChangeLog().size(), 2);
    QDomDocument document;
    QVERIFY(document.setContent(loaded.ChangeLog()[0].Data));
    QStringList keys;
    for (QDomElement e = document.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        keys << e.tagName() + QLatin1Char(':') + e.attribute(QStringLiteral("old")) + QLatin1Char('>') +
                    e.attribute(QStringLiteral("new"));
    // Only the reason and the history differ from the values this object loaded; both old values
    // are empty, giving "reason:>Selkä".
    QCOMPARE(keys, (QStringList{"reason:>Selkä", "history:>Pitkä"}));
}

void TestVisit::paidVisitLogsNoPayment()
{
    int id = 0;
    {
        TVisit visit(*m_db, -1, newClient());
        id = visit.ID();
        visit.SetPayment(5500);
        visit.SetPaid(5500);
        visit.SetPaidDate(EncodeDate(2026, 2, 1));
    }
    {
        TVisit visit(*m_db, id);
        visit.SetTreatment(QStringLiteral("Hieronta"));
    }
    TVisit loaded(*m_db, id);
    QCOMPARE(loaded.ChangeLog().size(), 2);
    // The payment fields are logged in the creation entry, index 1.
    QVERIFY(loaded.ChangeLog()[1].Data.contains(QLatin1String("<paiddate")));
    // "<paid" also matches "<paiddate", so this rules out both elements in the later entry that
    // changed only the treatment.
    QVERIFY(!loaded.ChangeLog()[0].Data.contains(QLatin1String("<paid")));
    QVERIFY(loaded.ChangeLog()[0].Data.contains(QLatin1String("<treatment")));
}

void TestVisit::undoRestoresLoadedValues()
{
    int id = 0;
    {
        TVisit visit(*m_db, -1, newClient());
        id = visit.ID();
        visit.SetReason(QStringLiteral("Ennen"));
    }
    TVisit visit(*m_db, id);
    visit.SetReason(QStringLiteral("Jälkeen"));
    visit.SetPlan(QStringLiteral("Uusi"));
    visit.UndoChanges();
    QCOMPARE(visit.Reason(), QStringLiteral("Ennen"));
    QCOMPARE(visit.Plan(), QString());
    QVERIFY(visit.Modified());
    // The edits were stored and logged before the undo; the next log row records the reversal.
    QCOMPARE(row(id, QStringLiteral("Reason, Plan")), QStringLiteral("Jälkeen|Uusi"));
    QCOMPARE(logRows(id), 2);
    // Writes the undone values and adds a third entry recording the reason going back.
    visit.WriteChangeLog();
    QCOMPARE(row(id, QStringLiteral("Reason, Plan")), QStringLiteral("Ennen|"));
    QCOMPARE(logRows(id), 3);
    QVERIFY(visit.ChangeLog()[0].Data.contains(QStringLiteral("<reason old=\"Jälkeen\" new=\"Ennen\"")));
}

int TestVisit::visitWithHistory()
{
    int id = 0;
    {
        TVisit visit(*m_db, -1, newClient());
        id = visit.ID();
        visit.SetReason(QStringLiteral("Niska"));
        visit.SetPayment(5500);
        visit.SetDisplayFields1({vfDate, vfVisitReason});
    }
    {
        TVisit visit(*m_db, id);
        visit.SetPainAssessment(QStringLiteral("7/10"));
        visit.SetReason(QStringLiteral("Niska ja hartiat"));
    }
    {
        TVisit visit(*m_db, id);
        visit.SetPlan(QStringLiteral("Kolme käyntiä"));
        visit.Delete();
    }
    // Rows written within one second: the log must still come back newest first.
    m_db->Query(QStringLiteral("update VisitChangeLog set Date = '2026-01-01 10:00:00'"));
    return id;
}

void TestVisit::rollback_data()
{
    // Rolling back to index n restores the row as it stood right after that entry, counted from
    // the newest.
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("expected");
    // The newest entry deleted the visit: right after it, the visit was deleted.
    QTest::newRow("newest") << 0 << QStringLiteral("1|Niska ja hartiat|7/10|Kolme käyntiä|5500|vfDate,vfVisitReason");
    // Right after the middle entry: not deleted, the changed reason and the pain assessment set,
    // and no plan yet; the oldest entry leaves only the first reason with the payment and the
    // display fields.
    QTest::newRow("middle") << 1 << QStringLiteral("0|Niska ja hartiat|7/10||5500|vfDate,vfVisitReason");
    QTest::newRow("oldest") << 2 << QStringLiteral("0|Niska|||5500|vfDate,vfVisitReason");
}

void TestVisit::rollback()
{
    QFETCH(int, index);
    QFETCH(QString, expected);
    const int id = visitWithHistory();
    const QString columns = QStringLiteral("Deleted, Reason, PainAssessment, Plan, Payment, DisplayFields1");
    TVisit visit(*m_db, id);
    QCOMPARE(visit.ChangeLog().size(), 3);
    // RollbackToChange writes the row itself, so the object is unmodified afterwards and the
    // stored row already matches.
    visit.RollbackToChange(index);
    QCOMPARE(visit.Deleted(), expected.startsWith(QLatin1Char('1')));
    QVERIFY(!visit.Modified());
    QCOMPARE(row(id, columns), expected);
    // The rollback is logged as one more entry, which the same object then lists first.
    visit.WriteChangeLog();
    // Rolling back to the newest entry changes nothing and adds no entry; any other index adds
    // one, pushing the earlier entries down by one.
    QCOMPARE(visit.ChangeLog().size(), index == 0 ? 3 : 4);
    // After an added entry, index 1 is the old newest entry, so rolling back to it must bring back
    // the full newest state.
    visit.RollbackToChange(index == 0 ? 0 : 1);
    QCOMPARE(row(id, columns), QStringLiteral("1|Niska ja hartiat|7/10|Kolme käyntiä|5500|vfDate,vfVisitReason"));
}

void TestVisit::rollbackStopsAtUnreadableEntry_data()
{
    QTest::addColumn<QString>("data");
    // Three kinds of entry that cannot be replayed: cut-off XML, text that is not XML, and an
    // amount that is not a number.
    QTest::newRow("cut short") << QStringLiteral("<visit id=\"1\"><plan old=\"\" new=\"Uusi");
    QTest::newRow("not xml") << QStringLiteral("plan: --> Uusi");
    QTest::newRow("amount not a number") << QStringLiteral("<visit id=\"1\"><paid old=\"0\" new=\"viisi\"/></visit>");
}

void TestVisit::rollbackStopsAtUnreadableEntry()
{
    QFETCH(QString, data);
    const int id = visitWithHistory();
    // The broken entry sits between the oldest and the newest one.
    m_db->Query(QStringLiteral("update VisitChangeLog set Data='%1' where ID=(select ID from VisitChangeLog where "
                               "VisitID=%2 order by ID limit 1 offset 1)")
                    .arg(SQLQuote(data))
                    .arg(id));
    // ChangeDate is included, so any write to the row at all would show in the comparison.
    const QString columns = QStringLiteral("Deleted, Reason, PainAssessment, Plan, Payment, ChangeDate");
    const QString before = row(id, columns);
    TVisit visit(*m_db, id);
    // An unsaved edit that must still be in the object after the failed rollback.
    visit.SetSummary(QStringLiteral("Kesken"));
    try {
        visit.RollbackToChange(0);
        QFAIL("an unreadable entry was replayed");
    } catch (const ERuvoError& e) {
        // Both checks look for substrings, so the rest of the message may vary.
        QVERIFY2(e.Message().contains(QLatin1String("ei voitu lukea")), qPrintable(e.Message()));
        QVERIFY2(e.Message().contains(QStringLiteral("Käyntiä ei palautettu")), qPrintable(e.Message()));
    }
    // Nothing was written: the row keeps every value, and the object keeps its loaded values and
    // its unsaved summary.
    QCOMPARE(row(id, columns), before);
    QCOMPARE(visit.Reason(), QStringLiteral("Niska ja hartiat"));
    QCOMPARE(visit.Summary(), QStringLiteral("Kesken"));
    QVERIFY(visit.Deleted());
    // Every entry tells where a field stood before its first change, so the oldest entry cannot be reached past
    // the broken one either.
    QVERIFY_THROWS_EXCEPTION(ERuvoError, visit.RollbackToChange(2));
    QCOMPARE(row(id, columns), before);
}

void TestVisit::rollbackKeepsWhatNoEntryLogs()
{
    // A visit of an earlier version: every field written without a log entry, and the description the upgrade
    // gave it.
    m_db->ExecSQL(QStringLiteral("insert into Visit (ClientID, Date, Deleted, Reason, History, Payment, PaymentVAT, "
                                 "Description, DisplayFields1) values (%1, '2019-05-02 00:00:00', 0, 'Selkä', "
                                 "'Pitkä historia', 4500, 2400, 'Aikuinen, jatkokäynti', 'vfDate,vfHistory')")
                      .arg(newClient()));
    // The row has no log entries; each of the two scopes below adds one, the plan first and then
    // the plan together with the summary.
    const int id = int(m_db->LastInsertID());
    const QString columns = QStringLiteral("Date, Reason, History, Payment, Description, Plan, Summary");
    {
        TVisit visit(*m_db, id);
        visit.SetPlan(QStringLiteral("Ensin"));
    }
    {
        TVisit visit(*m_db, id);
        visit.SetPlan(QStringLiteral("Sitten"));
        visit.SetSummary(QStringLiteral("Yhteenveto"));
    }
    TVisit visit(*m_db, id);
    // Index 1 is the older of the two entries.
    visit.RollbackToChange(1);
    // Back to right after the first entry: the plan it set, no summary yet, and everything else as it stood.
    QCOMPARE(row(id, columns), QStringLiteral("2019-05-02 00:00:00|Selkä|Pitkä historia|4500|Aikuinen, jatkokäynti|"
                                              "Ensin|"));
}

void TestVisit::rollbackPastAnEntryWithoutOldValues()
{
    // The temporary object creates the row and is destroyed at the end of the statement, leaving
    // the creation entry.
    const int id = TVisit(*m_db, -1, newClient()).ID();
    {
        TVisit visit(*m_db, id);
        visit.SetPlan(QStringLiteral("Ensin"));
    }
    // A later entry of an earlier version names only the new reason.
    m_db->ExecSQL(QStringLiteral("update Visit set Reason = 'Olkapää' where ID = %1").arg(id));
    m_db->ExecSQL(QStringLiteral("insert into VisitChangeLog (VisitID, Data) values (%1, '<visit id=\"%1\"><reason "
                                 "new=\"Olkapää\"/></visit>')")
                      .arg(id));
    TVisit visit(*m_db, id);
    visit.RollbackToChange(1);
    // What the reason was before it is not known: it is kept, not emptied.
    QCOMPARE(row(id, QStringLiteral("Reason, Plan")), QStringLiteral("Olkapää|Ensin"));
}

void TestVisit::rollbackAndPayments_data()
{
    QTest::addColumn<QString>("payment");
    QTest::addColumn<QString>("expected");
    // The invoice rows write Paid and PaidDate by SQL with no log entry; the typed rows use the
    // setters, whose changes are logged.
    QTest::newRow("marked paid by an invoice") << "invoice"
                                               << "5500|2026-05-04 00:00:00";
    // Typed in a newer entry than the chosen one, so the payment goes back to the 0 and 1899-12-30
    // a new row holds; typed by the chosen entry, 3000 stays.
    QTest::newRow("typed in after the chosen entry") << "typed later"
                                                     << "0|1899-12-30 00:00:00";
    QTest::newRow("typed in by the chosen entry") << "typed"
                                                  << "3000|2026-05-04 00:00:00";
    // An invoice written after the chosen entry still keeps its amount and its own date.
    QTest::newRow("typed in, then marked paid by an invoice") << "typed, invoice"
                                                              << "5500|2026-05-06 00:00:00";
    // Typed into the open visit and not yet saved: no invoice's payment, and gone with the rollback.
    QTest::newRow("typed in this editing period") << "typed now"
                                                  << "0|1899-12-30 00:00:00";
}

void TestVisit::rollbackAndPayments()
{
    QFETCH(QString, payment);
    QFETCH(QString, expected);
    const int id = visitWithHistory();
    if (payment == QLatin1String("invoice")) {
        m_db->Query(
            QStringLiteral("update Visit set Paid = 5500, PaidDate = '2026-05-04 00:00:00' where ID = %1").arg(id));
    } else if (payment == QLatin1String("typed now")) {
        TVisit visit(*m_db, id);
        visit.SetPaid(3000);
        visit.SetPaidDate(EncodeDate(2026, 5, 4));
        // Rolls back with the typed payment still unsaved in the object; the expected row shows no
        // payment.
        visit.RollbackToChange(0);
        QCOMPARE(row(id, QStringLiteral("Paid, PaidDate, Plan, Summary")),
                 expected + QStringLiteral("|Kolme käyntiä|"));
        return;
    } else {
        TVisit visit(*m_db, id);
        visit.SetPaid(3000);
        visit.SetPaidDate(EncodeDate(2026, 5, 4));
    }
    if (payment == QLatin1String("typed") || payment == QLatin1String("typed, invoice")) {
        TVisit visit(*m_db, id);
        visit.SetSummary(QStringLiteral("Myöhemmin"));
    }
    if (payment == QLatin1String("typed, invoice"))
        m_db->Query(
            QStringLiteral("update Visit set Paid = 5500, PaidDate = '2026-05-06 00:00:00' where ID = %1").arg(id));
    TVisit visit(*m_db, id);
    // The newest entry from before the payment, or the payment's own entry.
    visit.RollbackToChange(payment == QLatin1String("invoice") ? 0 : 1);
    // The plan and the empty summary show that the rollback itself ran, whatever became of the
    // payment.
    QCOMPARE(row(id, QStringLiteral("Paid, PaidDate, Plan, Summary")), expected + QStringLiteral("|Kolme käyntiä|"));
}

void TestVisit::paymentSurvivesStaleVisit_data()
{
    QTest::addColumn<QString>("action");
    // Each action runs on an object loaded before another writer marks the visit paid; "release"
    // only lets the object go out of scope.
    QTest::addColumn<bool>("olderRow"); // Paid and PaidDate empty, as upgraded rows of unpaid visits have them
    QTest::newRow("save") << "save" << false;
    QTest::newRow("delete") << "delete" << false;
    QTest::newRow("undo") << "undo" << false;
    QTest::newRow("rollback") << "rollback" << false;
    QTest::newRow("release") << "release" << false;
    QTest::newRow("own payment stored, then undo") << "paid, undo" << false;
    QTest::newRow("save, older row") << "save" << true;
    QTest::newRow("release, older row") << "release" << true;
}

void TestVisit::paymentSurvivesStaleVisit()
{
    QFETCH(QString, action);
    QFETCH(bool, olderRow);
    int id = 0;
    {
        TVisit visit(*m_db, -1, newClient());
        id = visit.ID();
        visit.SetPayment(5500);
        visit.SetReason(QStringLiteral("Niska"));
    }
    // An unpaid new row holds Paid 0 and this date.
    QCOMPARE(row(id, QStringLiteral("Paid, PaidDate")), QStringLiteral("0|1899-12-30 00:00:00"));
    if (olderRow)
        m_db->Query(QStringLiteral("update Visit set Paid = NULL, PaidDate = NULL where ID = %1").arg(id));
    {
        TVisit visit(*m_db, id);
        visit.SetTreatment(QStringLiteral("Hieronta"));
        if (action == QLatin1String("paid, undo")) {
            visit.SetPaid(2000);
            visit.SetPaidDate(EncodeDate(2026, 5, 1));
            QVERIFY(visit.Save());
        }
        // Meanwhile an invoice holding the visit is saved as paid.
        m_db->Query(QStringLiteral("update Visit set Paid = Payment, PaidDate = '2026-05-04 00:00:00' where ID in (%1)")
                        .arg(id));
        if (action == QLatin1String("save")) {
            QVERIFY(visit.Save());
        } else if (action == QLatin1String("delete")) {
            QVERIFY(visit.Delete());
        } else if (action == QLatin1String("undo") || action == QLatin1String("paid, undo")) {
            visit.UndoChanges();
            visit.Save();
        } else if (action == QLatin1String("rollback")) {
            visit.Save();
            // The highest index is the oldest entry, the one written when the visit was created.
            visit.RollbackToChange(visit.ChangeLog().size() - 1);
        }
    }
    // Whatever the action, the outside payment and date survive.
    QCOMPARE(row(id, QStringLiteral("Paid, PaidDate")), QStringLiteral("5500|2026-05-04 00:00:00"));
    // Saving, and letting the object go, also keep the treatment edit.
    if (action == QLatin1String("save") || action == QLatin1String("release"))
        QCOMPARE(row(id, QStringLiteral("Treatment")), QStringLiteral("Hieronta"));
    // An empty column is still filled when nothing else wrote it.
    if (olderRow) {
        m_db->Query(QStringLiteral("update Visit set Paid = NULL, PaidDate = NULL where ID = %1").arg(id));
        TVisit visit(*m_db, id);
        QVERIFY(visit.Save());
        // An object loaded from empty payment columns fills them with 0 and the unpaid date when
        // nothing else wrote them.
        QCOMPARE(row(id, QStringLiteral("Paid, PaidDate")), QStringLiteral("0|1899-12-30 00:00:00"));
    }
}

void TestVisit::ownPaymentEditIsStored()
{
    TVisit visit(*m_db, -1, newClient());
    visit.SetPayment(5500);
    QVERIFY(visit.Save());
    m_db->Query(
        QStringLiteral("update Visit set Paid = 5500, PaidDate = '2026-05-04 00:00:00' where ID = %1").arg(visit.ID()));
    // What the user typed into the visit is the newer word on its own payment.
    visit.SetPaid(2000);
    // After an outside write, the column this object's setter changed wins: Paid becomes 2000,
    // while PaidDate keeps the outside date until SetPaidDate changes it.
    QVERIFY(visit.Save());
    QCOMPARE(row(visit.ID(), QStringLiteral("Paid, PaidDate")), QStringLiteral("2000|2026-05-04 00:00:00"));
    visit.SetPaidDate(EncodeDate(2026, 5, 6));
    QVERIFY(visit.Save());
    QCOMPARE(row(visit.ID(), QStringLiteral("Paid, PaidDate")), QStringLiteral("2000|2026-05-06 00:00:00"));
}

void TestVisit::fieldText_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("age");
    QTest::addColumn<QString>("weight");
    QTest::addColumn<QString>("height");
    QTest::addColumn<QString>("expected");
    // Age, weight and height are joined with ", " and each empty one shows as "-": "", "70 kg", ""
    // gives "-, 70 kg, -".
    QTest::newRow("weight only") << int(vfAgeWeightHeight) << ""
                                 << "70 kg"
                                 << ""
                                 << "-, 70 kg, -";
    // When all three are empty, the text is empty rather than "-, -, -".
    QTest::newRow("none") << int(vfAgeWeightHeight) << ""
                          << ""
                          << ""
                          << "";
    QTest::newRow("all, age weight height") << int(vfAgeWeightHeight) << "42"
                                            << "70"
                                            << "180"
                                            << "42, 70, 180";
    // Drawings and payment give no text even though both are set below.
    QTest::newRow("drawings") << int(vfImage) << "42"
                              << ""
                              << ""
                              << "";
    QTest::newRow("payment") << int(vfPayment) << "42"
                             << ""
                             << ""
                             << "";
    QTest::newRow("findings") << int(vfFindings) << ""
                              << ""
                              << ""
                              << "Löydös";
    QTest::newRow("info") << int(vfInfo) << ""
                          << ""
                          << ""
                          << "Lisää";
    // The date shows day.month.year with no time, as the rows expect.
    QTest::newRow("date at midnight") << int(vfDate) << ""
                                      << ""
                                      << ""
                                      << "3.4.2026";
}

void TestVisit::fieldText()
{
    QFETCH(int, field);
    QFETCH(QString, age);
    QFETCH(QString, weight);
    QFETCH(QString, height);
    QFETCH(QString, expected);
    // The visit is never saved; FieldText reads the values held by the object.
    TVisit visit(*m_db, -1, newClient());
    visit.SetDate(EncodeDate(2026, 4, 3));
    visit.SetAge(age);
    visit.SetWeight(weight);
    visit.SetHeight(height);
    visit.SetSignificantFindings(QStringLiteral("Löydös"));
    visit.SetAdditionalInfo(QStringLiteral("Lisää"));
    visit.SetPayment(5500);
    visit.SetBodyImage(QStringLiteral("iVBORw0KGgo="));
    QCOMPARE(visit.FieldText(TVisitFieldType(field)), expected);
}

void TestVisit::copyVisit_data()
{
    QTest::addColumn<bool>("copyDescription");
    QTest::addColumn<bool>("drawings");
    QTest::newRow("without description") << false << false;
    QTest::newRow("with description") << true << false;
    QTest::newRow("drawings chosen") << true << true;
}

void TestVisit::copyVisit()
{
    QFETCH(bool, copyDescription);
    QFETCH(bool, drawings);
    // The copy's date is the clock's day at midnight, not the source's date.
    FixedClock clock(EncodeDateTime(2026, 6, 1, 12, 0, 0));
    const int client = newClient();
    TVisit source(*m_db, -1, client);
    source.SetDate(EncodeDate(2026, 5, 1));
    source.SetReason(QStringLiteral("Niska"));
    source.SetHistory(QStringLiteral("Pitkä historia"));
    source.SetPlan(QStringLiteral("Ei kopioida"));
    source.SetAge(QStringLiteral("42"));
    source.SetWeight(QStringLiteral("70"));
    source.SetHeight(QStringLiteral("180"));
    source.SetBodyImage(QStringLiteral("iVBORw0KGgo="));
    source.SetBodyImageFormat(QStringLiteral("png"));
    source.SetImage3(QStringLiteral("iVBORw0KGgo="));
    source.SetPayment(5500);
    source.SetPaymentVAT(2400);
    source.SetPaid(5500);
    source.SetPaidDate(EncodeDate(2026, 5, 2));
    source.SetDescription(QStringLiteral("Aikuinen, jatkokäynti"));
    source.SetDisplayFields1({vfVisitReason, vfHistory, vfImage});
    source.SetDisplayFields2({vfPlan});
    source.SetDisplayFields3({vfSummary});
    QVERIFY(source.Save());
    // Written by SQL and then read back by loading, so the copy is made from the stored row,
    // FormType included.
    m_db->ExecSQL(QStringLiteral("update Visit set FormType = 2 where ID = %1").arg(source.ID()));
    const TVisit loaded(*m_db, source.ID());

    // Plan is not among the fields, so it is not copied; vfImage adds the three drawing columns.
    TVisitFieldList fields = {vfHistory, vfPayment, vfAgeWeightHeight, vfVisitReason};
    if (drawings)
        fields.append(vfImage);
    // Called on a const object; the copy gets a new row of its own with a higher ID.
    const std::unique_ptr<TVisit> copy = loaded.CopyVisit(fields, copyDescription);
    QVERIFY(copy->ID() > source.ID());
    QCOMPARE(copy->ClientID(), client);
    QCOMPARE(row(copy->ID(), QStringLiteral("ClientID, Date")), QStringLiteral("%1|2026-06-01 00:00:00").arg(client));
    QCOMPARE(copy->Date(), EncodeDate(2026, 6, 1));
    QCOMPARE(copy->Reason(), QStringLiteral("Niska"));
    QCOMPARE(copy->History(), QStringLiteral("Pitkä historia"));
    QCOMPARE(copy->FieldText(vfAgeWeightHeight), QStringLiteral("42, 70, 180"));
    QCOMPARE(copy->Plan(), QString());
    // The drawings when chosen, to draw on further.
    QCOMPARE(copy->BodyImage(), drawings ? QStringLiteral("iVBORw0KGgo=") : QString());
    QCOMPARE(copy->BodyImageFormat(), drawings ? QStringLiteral("png") : QString());
    QCOMPARE(copy->Image3(), drawings ? QStringLiteral("iVBORw0KGgo=") : QString());
    // The same type: its legacy form too.
    QCOMPARE(copy->FormType(), 2);
    // The amounts, the paid amount and the paid date start empty, even though vfPayment is among
    // the chosen fields.
    QCOMPARE(copy->Payment(), 0);
    QCOMPARE(copy->PaymentVAT(), 0);
    QCOMPARE(copy->Paid(), 0);
    QCOMPARE(copy->PaidDate(), NullDate);
    QCOMPARE(copy->Description(), copyDescription ? QStringLiteral("Aikuinen, jatkokäynti") : QString());
    // The display-field lists are copied whole, whichever fields were chosen.
    QCOMPARE(copy->DisplayFields1(), (TVisitFieldList{vfVisitReason, vfHistory, vfImage}));
    QCOMPARE(copy->DisplayFields2(), TVisitFieldList{vfPlan});
    QCOMPARE(copy->DisplayFields3(), TVisitFieldList{vfSummary});
    // Stored whole with its row.
    QVERIFY(!copy->Modified());
    QCOMPARE(row(copy->ID(), QStringLiteral("Reason, FormType")), QStringLiteral("Niska|2"));
}

RUVO_TEST_MAIN(TestVisit, QCoreApplication)
#include "test_visit.moc"
