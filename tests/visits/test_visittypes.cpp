/*
 * Qt Test cases for visit types, each run against a fresh database file that init creates per test
 * function. The tests drive three things. TVisitType loads one row by ID, is edited through
 * setters, and is saved, copied or deleted. TVisitTypes reads a selected list by row index. The
 * free functions ChooseNewVisitType and LegacyFieldLists are called directly. Results are mostly
 * checked by querying the database file through the sqlite shell, not through the classes under
 * test. Most assertions rely on the seven default types CreateDatabase writes, in the order listed
 * in selectOrderAndSortKeys.
 */
#include "storage/DatabaseUnit.h"
#include "tests/support/TestSupport.h"
#include "visits/VisitTypeUnit.h"
#include "visits/VisitUnit.h"

#include <QCoreApplication>

// Each private slot is a test that QTest runs with init before it and cleanup after it. Each slot
// ending in _data supplies the rows for the slot of the same name without that suffix.
class TestVisitTypes : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void loadAndUpdate();
    void missingType();
    void newTypeStoredEnabledLast_data();
    void newTypeStoredEnabledLast();
    void saveAsNewKeepsOriginal();
    void deleteClearsNextID();
    void selectOrderAndSortKeys();
    void rowAccessors();
    void resetToDefaults();
    void findVisitType_data();
    void findVisitType();
    void chooseNewVisitType_data();
    void chooseNewVisitType();
    void legacyFieldLists_data();
    void legacyFieldLists();

private:
    int typeID(const QString& name) const;
    int newClient();
    // Runs SQL against the database file directly and returns its text output. As the expected
    // strings show, columns are joined by '|' and rows by newlines.
    QString shell(const QString& sql) const { return sqliteShell(m_db->FileName, sql); }
    // Recreated by init for every test and released by cleanup, so no test sees another's changes
    // through this object.
    std::unique_ptr<TRuvoDatabase> m_db;
    // Kept for the whole test object, so all test databases share one directory and are told apart
    // by file name.
    QTemporaryDir m_dir;
};

void TestVisitTypes::init()
{
    m_db = std::make_unique<TRuvoDatabase>();
    // The file is named after the running test function. All data rows of one function reuse that
    // name.
    m_db->FileName = m_dir.filePath(QStringLiteral("%1.db").arg(QTest::currentTestFunction()));
    // Removing the file left by an earlier data row of the same function makes CreateDatabase
    // start from the defaults each time.
    QFile::remove(m_db->FileName);
    m_db->CreateDatabase();
}

void TestVisitTypes::cleanup()
{
    // Releases the database before the next init creates another.
    m_db.reset();
}

int TestVisitTypes::typeID(const QString& name) const
{
    // SQLQuote keeps names containing quotes matchable. A name with no row gives empty output,
    // which toInt turns into 0; chooseNewVisitType relies on that.
    return shell(QStringLiteral("select ID from VisitType where Name='%1'").arg(SQLQuote(name))).toInt();
}

int TestVisitTypes::newClient()
{
    m_db->Query(QStringLiteral("insert into Client (Deleted, LastName) values (0, 'Mäki')"));
    // The new client's ID, for visits that must belong to someone.
    return int(m_db->LastInsertID());
}

void TestVisitTypes::loadAndUpdate()
{
    const int adultFirst = typeID(QStringLiteral("Aikuinen, ensimmäinen käynti"));
    const int adultNext = typeID(QStringLiteral("Aikuinen, jatkokäynti"));
    TVisitType type(*m_db, adultFirst);
    QVERIFY(!type.Modified());
    QCOMPARE(type.Name(), QStringLiteral("Aikuinen, ensimmäinen käynti"));
    QCOMPARE(type.Description(), QStringLiteral("Aikuinen, ensimmäinen käynti"));
    QCOMPARE(type.NextID(), adultNext);
    QCOMPARE(type.SortKey(), 1);
    QVERIFY(type.Enabled());
    QCOMPARE(type.Fields3(), TVisitFieldList{vfSummary});
    // Setting values the type already holds must not mark it modified. Only real changes do, and
    // Save clears the flag again.
    type.SetName(type.Name());
    type.SetFields3({vfSummary});
    type.SetNextID(adultNext);
    QVERIFY(!type.Modified());

    type.SetName(QStringLiteral("Aikuisen 'eka'"));
    type.SetEnabled(false);
    type.SetFee(6550);
    type.SetVAT(1000);
    type.SetFields1({vfVisitReason, vfDate});
    type.SetFields2({});
    // NextID 0 is stored as NULL, as the ifnull in the query below shows.
    type.SetNextID(0);
    QVERIFY(type.Modified());
    type.Save();
    QVERIFY(!type.Modified());
    // Field lists are stored as comma-joined names, and an empty list as empty text. The name with
    // quotes round-trips unchanged and SortKey is untouched.
    QCOMPARE(shell(QStringLiteral("select Name, Enabled, SortKey, Fee, VAT, Fields1, Fields2, Fields3, "
                                  "ifnull(NextID, 'NULL') from VisitType where ID=%1")
                       .arg(adultFirst)),
             QStringLiteral("Aikuisen 'eka'|0|1|6550|1000|vfVisitReason,vfDate||vfSummary|NULL"));
}

void TestVisitTypes::missingType()
{
    // Loading an ID that has no row throws ERuvoError with the ID in its message instead of giving
    // an empty type.
    try {
        TVisitType type(*m_db, 999);
        QFAIL("a missing type loaded");
    } catch (const ERuvoError& e) {
        QCOMPARE(e.Message(), QStringLiteral("Failed to find an existing visit type with ID 999"));
    }
    TVisitTypes types(*m_db);
    // A type from NewVisitType is unsaved, with ID -1, so deleting it throws.
    QVERIFY_THROWS_EXCEPTION(ERuvoError, types.NewVisitType()->Delete());
}

void TestVisitTypes::newTypeStoredEnabledLast_data()
{
    QTest::addColumn<bool>("emptyTable");
    QTest::addColumn<int>("sortKey");
    // A new type gets the sort key one past the existing ones. That is 8 after the seven defaults
    // and 1 in an emptied table.
    QTest::newRow("after the defaults") << false << 8;
    QTest::newRow("into an empty table") << true << 1;
}

void TestVisitTypes::newTypeStoredEnabledLast()
{
    QFETCH(bool, emptyTable);
    QFETCH(int, sortKey);
    if (emptyTable)
        m_db->ExecSQL(QStringLiteral("delete from VisitType"));
    TVisitTypes types(*m_db);
    const std::unique_ptr<TVisitType> type = types.NewVisitType();
    QCOMPARE(type->ID(), -1);
    QVERIFY(type->Enabled());
    QVERIFY(type->Modified());
    type->SetName(QStringLiteral("Koira"));
    type->SetDescription(QStringLiteral("Koiran hoito"));
    // SetEnabled(false) before the first Save is not what gets stored: the row comes back enabled,
    // as the expected '1' shows.
    type->SetEnabled(false);
    type->SetFee(4000);
    type->SetFields1({vfDate});
    type->Save();
    QVERIFY(type->ID() > 0);
    // VAT was never set and is stored as 0. NextID stays NULL.
    QCOMPARE(shell(QStringLiteral("select Name, Description, Enabled, SortKey, Fee, VAT, Fields1, ifnull(NextID, "
                                  "'NULL') from VisitType where ID=%1")
                       .arg(type->ID())),
             QStringLiteral("Koira|Koiran hoito|1|%1|4000|0|vfDate|NULL").arg(sortKey));
}

void TestVisitTypes::saveAsNewKeepsOriginal()
{
    const int animalFirst = typeID(QStringLiteral("Eläin, ensimmäinen käynti"));
    TVisitType type(*m_db, animalFirst);
    type.SetName(QStringLiteral("Kopio: Eläin"));
    // SaveAsNew inserts another row and moves the object to its ID, leaving the loaded row as it
    // was. The copy gets sort key 8 after the defaults and keeps the same NextID.
    QVERIFY(type.SaveAsNew());
    QVERIFY(type.ID() > animalFirst);
    // The third column is 1 when a row's NextID equals the original's, so both rows show 1.
    QCOMPARE(shell(QStringLiteral("select Name, SortKey, NextID = (select NextID from VisitType where ID=%1) from "
                                  "VisitType where ID in (%1, %2) order by ID")
                       .arg(animalFirst)
                       .arg(type.ID())),
             QStringLiteral("Eläin, ensimmäinen käynti|5|1\nKopio: Eläin|8|1"));
}

void TestVisitTypes::deleteClearsNextID()
{
    const int adultNext = typeID(QStringLiteral("Aikuinen, jatkokäynti"));
    const int childFirst = typeID(QStringLiteral("Lapsi, ensimmäinen käynti"));
    const int childNext = typeID(QStringLiteral("Lapsi, jatkokäynti"));
    // A copy that also proposes the adult follow-up visit.
    TVisitType copy(*m_db, typeID(QStringLiteral("Aikuinen, ensimmäinen käynti")));
    // The copy also points at the adult follow-up, so deleting that type must clear two
    // references.
    copy.SaveAsNew();
    TVisitType type(*m_db, adultNext);
    QVERIFY(type.Delete());
    QCOMPARE(shell(QStringLiteral("select count(*) from VisitType where ID=%1").arg(adultNext)), QStringLiteral("0"));
    // No row may still refer to the deleted ID.
    QCOMPARE(shell(QStringLiteral("select count(*) from VisitType where NextID=%1").arg(adultNext)),
             QStringLiteral("0"));
    // Both adult first-visit rows, the original and its copy, now have a NULL NextID. The child
    // pair below keeps its link.
    QCOMPARE(shell(QStringLiteral("select Name from VisitType where NextID is null and Name like 'Aikuinen%'")),
             QStringLiteral("Aikuinen, ensimmäinen käynti\nAikuinen, ensimmäinen käynti"));
    QCOMPARE(shell(QStringLiteral("select NextID from VisitType where ID=%1").arg(childFirst)),
             QString::number(childNext));
}

void TestVisitTypes::selectOrderAndSortKeys()
{
    const QStringList defaults = {"Aikuinen, ensimmäinen käynti",
                                  "Aikuinen, jatkokäynti",
                                  "Lapsi, ensimmäinen käynti",
                                  "Lapsi, jatkokäynti",
                                  "Eläin, ensimmäinen käynti",
                                  "Eläin, jatkokäynti",
                                  "Kaikki tiedot"};
    TVisitTypes types(*m_db);
    // Reselects and collects the names in list order. Select(true) leaves out disabled types.
    auto names = [&](bool enabledOnly) {
        types.Select(enabledOnly);
        QStringList list;
        for (int i = 0; i < types.Count(); ++i)
            list << types.Name(i);
        return list;
    };
    QCOMPARE(names(false), defaults);
    m_db->ExecSQL(QStringLiteral("update VisitType set Enabled = 0 where Name = 'Lapsi, jatkokäynti'"));
    QStringList enabled = defaults;
    // Index 3 is the child follow-up disabled just above.
    enabled.removeAt(3);
    QCOMPARE(names(true), enabled);
    QCOMPARE(names(false), defaults);

    // Moving "Kaikki tiedot" up swaps its sort key with its neighbour's.
    const int all = types.ID(6);
    const int animalNext = types.ID(5);
    // SetSortKey writes by type ID. SortKey(5) comes from the last Select, so it is still the
    // animal follow-up's key, 6 with the defaults. The two calls swap keys 6 and 7.
    types.SetSortKey(all, types.SortKey(5));
    types.SetSortKey(animalNext, 7);
    QCOMPARE(names(false).mid(5), (QStringList{"Kaikki tiedot", "Eläin, jatkokäynti"}));
    // Equal sort keys keep the order of the IDs.
    m_db->ExecSQL(QStringLiteral("update VisitType set SortKey = 1"));
    // The expected order is taken straight from the table sorted by ID.
    QStringList byID = shell(QStringLiteral("select Name from VisitType order by ID")).split(QLatin1Char('\n'));
    QCOMPARE(names(false), byID);
}

void TestVisitTypes::rowAccessors()
{
    // Only row 0 of the selection, the adult first visit, has SortKey 1, so only it changes.
    m_db->ExecSQL(QStringLiteral("update VisitType set Fee = 5500, VAT = 2400, Enabled = 0 where SortKey = 1"));
    TVisitTypes types(*m_db);
    QVERIFY(types.Select(false));
    QCOMPARE(types.Count(), 7);
    QCOMPARE(types.ID(0), typeID(QStringLiteral("Aikuinen, ensimmäinen käynti")));
    QCOMPARE(types.Name(0), QStringLiteral("Aikuinen, ensimmäinen käynti"));
    QCOMPARE(types.Description(0), QStringLiteral("Aikuinen, ensimmäinen käynti"));
    QVERIFY(!types.Enabled(0));
    QCOMPARE(types.Fee(0), 5500);
    QCOMPARE(types.VAT(0), 2400);
    QCOMPARE(types.SortKey(6), 7);
    // The last default type has no description.
    QCOMPARE(types.Description(6), QString());
    QCOMPARE(types.Fields2(1), TVisitFieldList{vfInfo});
    QCOMPARE(types.Fields3(1), TVisitFieldList{vfSummary});
    QCOMPARE(types.Fields1(4),
             (TVisitFieldList{vfDate, vfVisitReason, vfAgeWeightHeight, vfInterview, vfExamination, vfPayment}));
    // An index outside the selection throws ERuvoError.
    QVERIFY_THROWS_EXCEPTION(ERuvoError, types.Name(-1));
    // Get builds a full TVisitType for a row, which also carries NextID and the fee written above.
    const std::unique_ptr<TVisitType> type = types.Get(0);
    QCOMPARE(type->NextID(), typeID(QStringLiteral("Aikuinen, jatkokäynti")));
    QCOMPARE(type->Fee(), 5500);
    m_db->ExecSQL(QStringLiteral("delete from VisitType"));
    // Select returns false when no row is found, and Count drops to 0.
    QVERIFY(!types.Select(false));
    QCOMPARE(types.Count(), 0);
}

void TestVisitTypes::resetToDefaults()
{
    const int client = newClient();
    int visitID = 0;
    {
        TVisitType type(*m_db, typeID(QStringLiteral("Lapsi, jatkokäynti")));
        type.SetFee(3000);
        type.SetVAT(1000);
        type.Save();
        // A visit charged from the edited child follow-up. The type is then deleted, so the
        // visit's values have no stored type behind them.
        TVisit visit(*m_db, -1, client);
        visitID = visit.ID();
        visit.ApplyVisitType(type);
        QVERIFY(type.Delete());
    }
    // All rows written by the reset must have IDs above this maximum, so IDs are never reused.
    const int oldMax = shell(QStringLiteral("select max(ID) from VisitType")).toInt();
    TVisitTypes types(*m_db);
    types.ResetToDefaults();
    // The reset writes seven types with zero fee and VAT, and three of them carry a next type.
    QCOMPARE(shell(QStringLiteral("select count(*), sum(Fee), sum(VAT), min(ID) > %1 from VisitType").arg(oldMax)),
             QStringLiteral("7|0|0|1"));
    QCOMPARE(shell(QStringLiteral("select count(*) from VisitType where NextID is not null")), QStringLiteral("3"));
    // Visits keep the payment, VAT and description they copied; resetting the types leaves them
    // alone.
    QCOMPARE(shell(QStringLiteral("select Payment, PaymentVAT, Description from Visit where ID=%1").arg(visitID)),
             QStringLiteral("3000|1000|Lapsi, jatkokäynti"));
}

// Two enabled types with the same description, fee and VAT: "Ensin" (sorted first, lists A) and "Toinen" (lists B).
void TestVisitTypes::findVisitType_data()
{
    // Lists names the field lists set on the visit: "A", "B", "B reversed" or anything else for
    // none. An empty expected name means no type is found.
    QTest::addColumn<QString>("description");
    QTest::addColumn<int>("payment");
    QTest::addColumn<int>("vat");
    QTest::addColumn<QString>("lists");
    QTest::addColumn<QString>("expected");
    // With equal description, fee and VAT, exactly matching lists pick that type. Lists in another
    // order, or no lists, fall back to the first type by sort order.
    QTest::newRow("same lists as the later type") << "Hoito" << 5000 << 2400 << "B"
                                                  << "Toinen";
    QTest::newRow("same lists as the earlier type") << "Hoito" << 5000 << 2400 << "A"
                                                    << "Ensin";
    QTest::newRow("lists in another order") << "Hoito" << 5000 << 2400 << "B reversed"
                                            << "Ensin";
    QTest::newRow("other lists") << "Hoito" << 5000 << 2400 << ""
                                 << "Ensin";
    // Charged otherwise than its type: the description and the lists still tell the type.
    QTest::newRow("other fee") << "Hoito" << 4000 << 2400 << "B"
                               << "Toinen";
    // A VAT that differs counts like a fee that differs: the matching lists still find the type.
    QTest::newRow("other VAT") << "Hoito" << 5000 << 1000 << "B"
                               << "Toinen";
    // Once the charge differs, only exactly matching lists find a type. Reversed lists or none
    // find nothing.
    QTest::newRow("other fee, lists in another order") << "Hoito" << 4000 << 2400 << "B reversed"
                                                       << "";
    QTest::newRow("other fee, other lists") << "Hoito" << 4000 << 2400 << ""
                                            << "";
    // The description must match in case as well.
    QTest::newRow("description differs in case") << "hoito" << 5000 << 2400 << "B"
                                                 << "";
    // The only type described as "Pois" is disabled, and Select(true) leaves it out.
    QTest::newRow("only a disabled type matches") << "Pois" << 5000 << 2400 << "A"
                                                  << "";
}

void TestVisitTypes::findVisitType()
{
    QFETCH(QString, description);
    QFETCH(int, payment);
    QFETCH(int, vat);
    QFETCH(QString, lists);
    QFETCH(QString, expected);
    const TVisitFieldList a = {vfDate, vfVisitReason};
    const TVisitFieldList b = {vfDate, vfPlan};
    auto addType = [&](const QString& name, const QString& typeDescription, const TVisitFieldList& fields1,
                       bool enabled) {
        // ID -1 starts a new, unsaved type.
        TVisitType type(*m_db, -1);
        type.SetName(name);
        type.SetDescription(typeDescription);
        type.SetFee(5000);
        type.SetVAT(2400);
        type.SetFields1(fields1);
        type.SetFields3({vfSummary});
        type.Save();
        // Disabled through a reload and a second save, because a new type is stored enabled
        // whatever SetEnabled said before the first Save.
        if (!enabled) {
            TVisitType stored(*m_db, type.ID());
            stored.SetEnabled(false);
            stored.Save();
        }
    };
    addType(QStringLiteral("Pois käytöstä"), QStringLiteral("Pois"), a, false);
    addType(QStringLiteral("Ensin"), QStringLiteral("Hoito"), a, true);
    addType(QStringLiteral("Toinen"), QStringLiteral("Hoito"), b, true);

    TVisit visit(*m_db, -1, newClient());
    visit.SetDescription(description);
    visit.SetPayment(payment);
    visit.SetPaymentVAT(vat);
    if (lists == QLatin1String("A"))
        visit.SetDisplayFields1(a);
    else if (lists == QLatin1String("B"))
        visit.SetDisplayFields1(b);
    else if (lists == QLatin1String("B reversed"))
        visit.SetDisplayFields1({vfPlan, vfDate});
    // Every visit that has lists also gets the third list that all three types share.
    if (!lists.isEmpty())
        visit.SetDisplayFields3({vfSummary});

    TVisitTypes types(*m_db);
    types.Select(true);
    // With false the result is a row of the selection, and with true a type ID. Both are -1 when
    // nothing matches.
    const int row = types.FindVisitType(visit, false);
    const int id = types.FindVisitType(visit, true);
    if (expected.isEmpty()) {
        QCOMPARE(row, -1);
        QCOMPARE(id, -1);
    } else {
        QCOMPARE(types.Name(row), expected);
        QCOMPARE(id, typeID(expected));
    }
}

void TestVisitTypes::chooseNewVisitType_data()
{
    QTest::addColumn<QString>("earlier"); // the types the client's earlier visits were made from, oldest first
    QTest::addColumn<bool>("clientHasVisits");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("reason");
    // A client without visits gets the adult first visit, the first type by sort order, and an
    // empty reason.
    QTest::newRow("first visit of a client") << "" << false << "Aikuinen, ensimmäinen käynti"
                                             << "";
    QTest::newRow("after a first visit") << "Lapsi, ensimmäinen käynti" << true << "Lapsi, jatkokäynti"
                                         << "Lapsi, ensimmäinen käynti";
    QTest::newRow("after a follow-up visit") << "Lapsi, jatkokäynti" << true << "Lapsi, jatkokäynti"
                                             << "Lapsi, jatkokäynti";
    QTest::newRow("the latest visit decides") << "Eläin, ensimmäinen käynti;Kaikki tiedot" << true << "Kaikki tiedot"
                                              << "Kaikki tiedot";
    // A latest reason that names no type gives the default type, but that reason is still copied.
    QTest::newRow("latest matches no type") << "Oma" << true << "Aikuinen, ensimmäinen käynti"
                                            << "Oma";
    // A NextID pointing at no row falls back to the latest visit's own type.
    QTest::newRow("next type no longer stored")
        << "Eläin, ensimmäinen käynti;deleted next" << true << "Eläin, ensimmäinen käynti"
        << "Eläin, ensimmäinen käynti";
    // A deleted visit is not used. With no other visit the default applies and the reason stays
    // empty.
    QTest::newRow("only a deleted earlier visit")
        << "Lapsi, ensimmäinen käynti;deleted" << true << "Aikuinen, ensimmäinen käynti"
        << "";
}

void TestVisitTypes::chooseNewVisitType()
{
    QFETCH(QString, earlier);
    QFETCH(bool, clientHasVisits);
    QFETCH(QString, expected);
    QFETCH(QString, reason);
    // Fees that tell the types apart.
    m_db->ExecSQL(QStringLiteral("update VisitType set Fee = 1000 * SortKey, VAT = 2400"));
    const int client = newClient();
    // Each step is a type name, giving one visit on the next day. The marker "deleted" deletes the
    // previous visit, and "deleted next" breaks the animal first visit's NextID.
    const QStringList steps = earlier.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    int day = 1;
    int lastVisit = 0;
    for (const QString& step : steps) {
        if (step == QLatin1String("deleted")) {
            TVisit(*m_db, lastVisit).Delete();
            continue;
        }
        if (step == QLatin1String("deleted next")) {
            // Left behind by a deletion that did not clear it.
            m_db->ExecSQL(QStringLiteral("update VisitType set NextID = 999 where Name = 'Eläin, ensimmäinen käynti'"));
            continue;
        }
        TVisit visit(*m_db, -1, client);
        lastVisit = visit.ID();
        visit.SetDate(EncodeDate(2026, 1, day++));
        visit.SetReason(step);
        const int id = typeID(step);
        // A reason naming no type gives 0 here. Such a visit is charged 123, which no type's fee
        // equals.
        if (id > 0)
            visit.ApplyVisitType(TVisitType(*m_db, id));
        else
            visit.SetPayment(123);
    }

    // The fixed clock decides the new visit's date. The stored date keeps only the day.
    FixedClock clock(EncodeDateTime(2026, 3, 1, 9, 0, 0));
    TVisit visit(*m_db, -1, client);
    ChooseNewVisitType(*m_db, visit, clientHasVisits);
    // The shell query below already sees the values while the visit reports no changes, so
    // ChooseNewVisitType stores what it applies.
    QVERIFY(!visit.Modified());
    const TVisitType type(*m_db, typeID(expected));
    QCOMPARE(visit.Reason(), reason);
    QCOMPARE(visit.Payment(), type.Fee());
    QCOMPARE(visit.PaymentVAT(), 2400);
    QCOMPARE(visit.Description(), type.Description());
    QCOMPARE(visit.DisplayFields1(), type.Fields1());
    QCOMPARE(visit.DisplayFields2(), type.Fields2());
    QCOMPARE(visit.DisplayFields3(), type.Fields3());
    QCOMPARE(shell(QStringLiteral("select Reason, Payment, Date from Visit where ID=%1").arg(visit.ID())),
             QStringLiteral("%1|%2|2026-03-01 00:00:00").arg(reason).arg(type.Fee()));
}

void TestVisitTypes::legacyFieldLists_data()
{
    QTest::addColumn<int>("formType");
    QTest::addColumn<QString>("typeName");
    // Each form number maps to a default type whose field lists it must return. Numbers 5, 8 and
    // -1 map to none and give empty lists.
    QTest::newRow("0") << 0 << "Kaikki tiedot";
    QTest::newRow("1") << 1 << "Aikuinen, ensimmäinen käynti";
    QTest::newRow("2") << 2 << "Aikuinen, jatkokäynti";
    QTest::newRow("3") << 3 << "Lapsi, ensimmäinen käynti";
    QTest::newRow("4") << 4 << "Lapsi, jatkokäynti";
    QTest::newRow("5") << 5 << "";
    QTest::newRow("6") << 6 << "Eläin, ensimmäinen käynti";
    QTest::newRow("7") << 7 << "Eläin, jatkokäynti";
    QTest::newRow("8") << 8 << "";
    QTest::newRow("-1") << -1 << "";
}

void TestVisitTypes::legacyFieldLists()
{
    QFETCH(int, formType);
    QFETCH(QString, typeName);
    TVisitTypeFields expected;
    // With no type, the expected value stays default-constructed.
    if (!typeName.isEmpty()) {
        const TVisitType type(*m_db, typeID(typeName));
        expected = {type.Fields1(), type.Fields2(), type.Fields3()};
        // Guards against a vacuous match between two empty values.
        QVERIFY(!expected.Fields1.isEmpty());
    }
    QCOMPARE(LegacyFieldLists(formType), expected);
}

RUVO_TEST_MAIN(TestVisitTypes, QCoreApplication)
#include "test_visittypes.moc"
