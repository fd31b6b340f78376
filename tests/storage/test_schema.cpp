/*
 * Checks the schema code against SQLite files built in a temporary directory. A new database must
 * match a fixture of CREATE TABLE statements, a fixed list of indexes, its status rows and the
 * default visit types. Old layouts are rebuilt by removing later columns from the fixture, and
 * then RunUpgradeSteps brings them to a chosen version. CheckVersion must then upgrade them to the
 * same columns as a new file, and a failing upgrade must leave the file as it was. Fee migration
 * from settings and visit type inserts are checked too, with results read through sqliteShell.
 */
#include "storage/DatabaseSchema.h"
#include "storage/DatabaseUnit.h"
#include "storage/SettingsUnit.h"
#include "tests/support/TestSupport.h"
#include "visits/VisitTypeUnit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

class TestSchema : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void newDatabaseTables();
    void newDatabaseIndexesAndStatus();
    void defaultVisitTypes();
    void upgradePaths_data();
    void upgradePaths();
    void failedUpgradeChangesNothing();
    void migrateVisitTypeFees();
    void visitTypeSortKeys();

private:
    // Test names map to files in the shared temporary directory, so "new", "old" and "reference"
    // are reused by several tests and data rows.
    QString path(const QString& name) const { return m_dir.filePath(name + QLatin1String(".db")); }
    QString newDatabase(const QString& name);
    void makeVersion3(const QString& file);
    static QString columns(const QString& file);

    QTemporaryDir m_dir;
};

// Empties the directory before every test and every data row, so a file left by an earlier run is
// never opened as if it were new.
void TestSchema::init()
{
    for (const QString& name : QDir(m_dir.path()).entryList(QDir::Files))
        QFile::remove(m_dir.filePath(name));
}

// The local object is destroyed on return, so its connection is closed before the caller reads the
// file with sqliteShell.
QString TestSchema::newDatabase(const QString& name)
{
    TRuvoDatabase db;
    db.FileName = path(name);
    db.CreateDatabase();
    return db.FileName;
}

namespace {

// The fixture has one statement per line, and their order matters: makeVersion3 uses indices 0 to
// 4 as fixed tables, and newDatabaseTables compares them in creation order. A missing fixture
// aborts the whole run.
QStringList fixtureStatements()
{
    QFile file(testDataPath(QStringLiteral("schema-tables.sql")));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("schema fixture missing");
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Each name is removed as ",[Name]" plus everything up to the next ",[" or the closing ");". For
// example, ",[Address] VARCHAR,[X]" loses ",[Address] VARCHAR". This only works for a column that
// is not first and whose definition holds no '['. A name that is not found aborts the run, so the
// fixture and this list cannot drift apart unseen.
QString withoutColumns(QString statement, const QStringList& names)
{
    for (const QString& name : names) {
        const QRegularExpression column(QLatin1String(",\\[") + name + QLatin1String("\\][^\\[]*?(?=,\\[|\\);$)"));
        if (!column.match(statement).hasMatch())
            qFatal("column %s not in the fixture", qPrintable(name));
        statement.remove(column);
    }
    return statement;
}

} // namespace

// The layout that versions up to "0.3" created: today's tables minus everything the upgrades add.
void TestSchema::makeVersion3(const QString& file)
{
    const QStringList statements = fixtureStatements();
    TRuvoDatabase db;
    db.FileName = file;
    db.ExecSQL(statements[0]); // Status
    // These are the Client columns that the upgrades add.
    db.ExecSQL(withoutColumns(statements[1], {"IdentityNumber", "Traumas", "Address", "GuardianID"}));
    db.ExecSQL(statements[2]); // ClientChangeLog
    // The same is done for the Visit table, minus the columns that later versions added.
    db.ExecSQL(withoutColumns(statements[3],
                              {"BodyImageFormat", "BodyImage2Format", "Payment", "PaymentVAT", "PaidDate", "Image3",
                               "Image3Format", "DisplayFields1", "DisplayFields2", "DisplayFields3", "Description"}));
    db.ExecSQL(statements[4]); // VisitChangeLog
    // The version is the text "0.3", not a number, as these old files stored it.
    db.ExecSQL(QStringLiteral("insert into Status (Name, Value) values ('version', '0.3')"));
    // One client has a doubled quote and non-ASCII letters. The other has Deleted set to 1 and no
    // first names, so the upgrade must keep nulls and flags apart.
    db.ExecSQL(QStringLiteral("insert into Client (LastName, FirstNames) values ('O''Brien', 'Åsa')"));
    db.ExecSQL(QStringLiteral("insert into Client (Deleted, LastName) values (1, 'Poistettu')"));
    // One visit per FormType from 0 to 7, which the upgrade turns into descriptions. The month is
    // formType + 1 after a literal 0, which stays a two-digit month only up to 7.
    for (int formType = 0; formType <= 7; ++formType)
        db.ExecSQL(QStringLiteral("insert into Visit (ClientID, FormType, Date, Reason) values (1, %1, "
                                  "'2008-0%2-01 10:00:00', 'Selkä')")
                       .arg(formType)
                       .arg(formType + 1));
}

// Builds one line per user table, ordered by name, in the form "Table: col; col". Each entry gives
// the column's name, type, notnull, default and pk. The entries are sorted, so files whose columns
// were added in a different order still compare equal.
QString TestSchema::columns(const QString& file)
{
    QStringList rows;
    const QStringList tables =
        sqliteShell(file, QStringLiteral("select name from sqlite_master where type='table' and name not like "
                                         "'sqlite_%' order by name"))
            .split(QLatin1Char('\n'));
    for (const QString& table : tables) {
        QStringList tableRows = sqliteShell(file, QStringLiteral("select name, type, \"notnull\", dflt_value, pk from "
                                                                 "pragma_table_info('%1')")
                                                      .arg(table))
                                    .split(QLatin1Char('\n'));
        tableRows.sort();
        rows << table + QLatin1String(": ") + tableRows.join(QLatin1String("; "));
    }
    return rows.join(QLatin1Char('\n'));
}

void TestSchema::newDatabaseTables()
{
    const QString file = newDatabase(QStringLiteral("new"));
    QStringList expected;
    // The comparison below is in rowid order, so the fixture lines must be in the order
    // CreateDatabase creates the tables.
    for (QString statement : fixtureStatements()) {
        statement.chop(1); // the engine keeps the text without its final semicolon
        expected << statement;
    }
    const QString actual =
        sqliteShell(file, QStringLiteral("select sql from sqlite_master where type='table' and name not like "
                                         "'sqlite_%' order by rowid"));
    QCOMPARE(actual.split(QLatin1Char('\n')), expected);
}

void TestSchema::newDatabaseIndexesAndStatus()
{
    // The fixed clock makes the creationdate row predictable.
    FixedClock clock(EncodeDateTime(2026, 2, 3, 4, 5, 6));
    const QString file = newDatabase(QStringLiteral("new"));
    // The engine keeps the index text exactly as written, so spacing and case in the creating
    // statements matter here.
    QCOMPARE(sqliteShell(file, QStringLiteral("select name || ' ' || sql from sqlite_master where type='index' "
                                              "order by rowid")),
             QStringLiteral("VisitClientID CREATE INDEX VisitClientID on Visit(ClientID)\n"
                            "VisitDate CREATE INDEX VisitDate on Visit(Date)\n"
                            "ClientNormalizedLastName CREATE INDEX ClientNormalizedLastName on "
                            "Client(NormalizedLastName)\n"
                            "ClientNormalizedFirstNames CREATE INDEX ClientNormalizedFirstNames on "
                            "Client(NormalizedFirstNames)\n"
                            "ClientNormalizedFullName CREATE INDEX ClientNormalizedFullName on "
                            "Client(NormalizedFullName)\n"
                            "InvoiceClientID CREATE INDEX InvoiceClientID on Invoice(ClientID)\n"
                            "InvoiceItemInvoiceID CREATE INDEX InvoiceItemInvoiceID on InvoiceItem(InvoiceID)\n"
                            "AttachmentClientID CREATE INDEX AttachmentClientID on Attachment(ClientID)\n"
                            "AttachmentVisitID CREATE INDEX AttachmentVisitID on Attachment(VisitID)\n"
                            "VisitClientIDDeletedDate CREATE INDEX VisitClientIDDeletedDate on Visit(ClientID, "
                            "Deleted, Date)\n"
                            "ClientGuardianID CREATE INDEX ClientGuardianID on Client(GuardianID) where GuardianID "
                            "is not null\n"
                            "ClientListNames CREATE INDEX ClientListNames on Client(NormalizedFullName, Deleted, "
                            "LastName, FirstNames)\n"
                            "VisitChangeLogVisitID CREATE INDEX VisitChangeLogVisitID on VisitChangeLog(VisitID)\n"
                            "InvoiceChangeLogInvoiceID CREATE INDEX InvoiceChangeLogInvoiceID on "
                            "InvoiceChangeLog(InvoiceID)\n"
                            "InvoiceItemVisitID CREATE INDEX InvoiceItemVisitID on InvoiceItem(VisitID)\n"
                            "InvoiceNumber CREATE INDEX InvoiceNumber on Invoice(InvoiceNumber)"));
    // Only the version row and the creationdate row exist, in that order.
    QCOMPARE(sqliteShell(file, QStringLiteral("select Name, Value from Status order by ID")),
             QStringLiteral("version|24\ncreationdate|2026-02-03 04:05:06"));

    TRuvoDatabase db;
    db.FileName = file;
    // A new file must check as current and must not be upgraded.
    QCOMPARE(db.CheckVersion(), dbsCurrent);
}

void TestSchema::defaultVisitTypes()
{
    const QString file = newDatabase(QStringLiteral("types"));
    const QString adultNext = QStringLiteral("vfDate,vfPainAssessment,vfVisitReason,vfInterview,vfExamination,"
                                             "vfTreatment,vfChanges,vfPayment,vfImage");
    const QString first1 = QStringLiteral("vfDate,vfPainAssessment,vfVisitReason,vfAgeWeightHeight,vfInterview,"
                                          "vfExamination,vfFindings,vfPayment,vfImage");
    const QString first2 = QStringLiteral("vfDiagnosis,vfEtiology,vfPrognosis,vfPlan,vfConsiderations,vfTreatment,"
                                          "vfInfo");
    const QString childNext = QStringLiteral("vfDate,vfPainAssessment,vfVisitReason,vfAgeWeightHeight,vfInterview,"
                                             "vfExamination,vfTreatment,vfChanges,vfPayment,vfImage");
    const QString animal1 =
        QStringLiteral("vfDate,vfVisitReason,vfAgeWeightHeight,vfInterview,vfExamination,vfPayment");
    const QString all1 = QStringLiteral("vfDate,vfPainAssessment,vfVisitReason,vfAgeWeightHeight,vfHistory,vfInterview,"
                                        "vfIrritants,vfMitigants,vfExamination,vfFindings,vfPayment,vfImage");
    const QString all2 = QStringLiteral("vfDiagnosis,vfEtiology,vfPrognosis,vfPlan,vfConsiderations,vfTreatment,"
                                        "vfChanges,vfInfo");
    // Columns are joined by '|', and a null shows as nothing between the bars. Each first visit
    // points its NextID at the matching follow-up: 2 to 1, 4 to 3, 6 to 5. The sort keys swap each
    // pair, so the first visit sorts ahead. Type 7 has no description and no next type, and every
    // fee and VAT is 0.
    const QStringList expected = {
        QStringLiteral("1|Aikuinen, jatkokäynti|Aikuinen, jatkokäynti|2|1|0|0|%1|vfInfo|vfSummary|").arg(adultNext),
        QStringLiteral("2|Aikuinen, ensimmäinen käynti|Aikuinen, ensimmäinen käynti|1|1|0|0|%1|%2|vfSummary|1")
            .arg(first1, first2),
        QStringLiteral("3|Lapsi, jatkokäynti|Lapsi, jatkokäynti|4|1|0|0|%1|vfInfo|vfSummary|").arg(childNext),
        QStringLiteral("4|Lapsi, ensimmäinen käynti|Lapsi, ensimmäinen käynti|3|1|0|0|%1|%2|vfSummary|3")
            .arg(first1, first2),
        QStringLiteral("5|Eläin, jatkokäynti|Eläin, jatkokäynti|6|1|0|0|%1|vfTreatment,vfInfo|vfSummary|").arg(animal1),
        QStringLiteral(
            "6|Eläin, ensimmäinen käynti|Eläin, ensimmäinen käynti|5|1|0|0|%1|vfTreatment,vfInfo|vfSummary|5")
            .arg(animal1),
        QStringLiteral("7|Kaikki tiedot||7|1|0|0|%1|%2|vfSummary|").arg(all1, all2),
    };
    QCOMPARE(sqliteShell(file, QStringLiteral("select ID, Name, Description, SortKey, Enabled, Fee, VAT, Fields1, "
                                              "Fields2, Fields3, NextID from VisitType order by ID"))
                 .split(QLatin1Char('\n')),
             expected);
}

void TestSchema::upgradePaths_data()
{
    QTest::addColumn<int>("from");
    // A start of 3 means the "0.3" layout exactly as makeVersion3 leaves it, with no steps run and
    // the version still the text "0.3".
    QTest::newRow("0.3") << 3;
    QTest::newRow("8") << 8;
    QTest::newRow("13") << 13;
    QTest::newRow("21") << 21;
}

void TestSchema::upgradePaths()
{
    QFETCH(int, from);
    // The reference columns come from a new file, so any drift between creation and upgrade shows
    // up as a difference.
    const QString reference = columns(newDatabase(QStringLiteral("reference")));
    const QString file = path(QStringLiteral("old"));
    makeVersion3(file);
    {
        TRuvoDatabase db;
        db.FileName = file;
        // This only brings the layout to the chosen version. The version row is then written by
        // hand, since these steps leave it as it was.
        RunUpgradeSteps(db, 3, from);
        if (from > 3)
            db.ExecSQL(QStringLiteral("update Status set Value='%1' where Name='version'").arg(from));
        // Indexes that already exist must not make the upgrade fail.
        if (from >= 13) // databases of these versions may already hold some of the indexes
            db.ExecSQL(QStringLiteral("create index VisitClientID on Visit(ClientID)"));
        if (from >= 21) {
            db.ExecSQL(QStringLiteral("create index InvoiceClientID on Invoice(ClientID)"));
            // A fee set before the upgrade must survive it; this is the 123 in the sum checked
            // below.
            db.ExecSQL(QStringLiteral("update VisitType set Fee = 123 where ID = 1"));
        }
    }

    TRuvoDatabase db;
    db.FileName = file;
    // The first check upgrades and reports dbsUpgraded, and the second finds nothing more to do.
    QCOMPARE(db.CheckVersion(), dbsUpgraded);
    QCOMPARE(columns(file), reference);
    QCOMPARE(sqliteShell(file, QStringLiteral("select Value from Status where Name='version'")), QStringLiteral("24"));
    QCOMPARE(db.CheckVersion(), dbsCurrent);

    // Data survives; the old form types got their descriptions; unset flags became 0.
    QCOMPARE(sqliteShell(file, QStringLiteral("select LastName, FirstNames, Deleted from Client order by ID")),
             QStringLiteral("O'Brien|Åsa|0\nPoistettu||1"));
    QCOMPARE(sqliteShell(file, QStringLiteral("select FormType || ':' || Description || ':' || Deleted from Visit "
                                              "order by FormType"))
                 .split(QLatin1Char('\n')),
             (QStringList{"0:Käynti:0", "1:Aikuinen, ensimmäinen käynti:0", "2:Aikuinen, jatkokäynti:0",
                          "3:Lapsi, ensimmäinen käynti:0", "4:Lapsi, jatkokäynti:0", "5:Viivästysmaksut:0",
                          "6:Eläin, ensimmäinen käynti:0", "7:Eläin, jatkokäynti:0"}));
    QCOMPARE(sqliteShell(file, QStringLiteral("select count(*), sum(Fee) from VisitType")),
             from >= 21 ? QStringLiteral("7|123") : QStringLiteral("7|0"));
    QVERIFY(!sqliteShell(file, QStringLiteral("select Value from Status where Name='creationdate'")).isEmpty());
    // All ten names must exist after an upgrade. This includes ClientIDDeleted, which is not in
    // the list of indexes a new file holds.
    QCOMPARE(sqliteShell(file, QStringLiteral("select count(*) from sqlite_master where type='index' and name in "
                                              "('VisitClientID','VisitDate','ClientNormalizedLastName',"
                                              "'ClientNormalizedFirstNames','ClientNormalizedFullName',"
                                              "'InvoiceClientID','InvoiceItemInvoiceID','AttachmentClientID',"
                                              "'AttachmentVisitID','ClientIDDeleted')")),
             QStringLiteral("10"));
}

void TestSchema::failedUpgradeChangesNothing()
{
    const QString file = path(QStringLiteral("broken"));
    makeVersion3(file);
    {
        TRuvoDatabase db;
        db.FileName = file;
        // This stops at 13, so the steps after it still lie ahead when CheckVersion runs.
        RunUpgradeSteps(db, 3, 13);
        db.ExecSQL(QStringLiteral("update Status set Value='13' where Name='version'"));
        // A table that step 16 will try to create again.
        db.ExecSQL(QStringLiteral("create table Attachment (ID INTEGER)"));
    }
    // The .dump text captures the schema and all rows, so comparing two dumps shows whether the
    // failed upgrade changed anything at all.
    const QString before = sqliteShell(file, QStringLiteral(".dump"));

    TRuvoDatabase db;
    db.FileName = file;
    try {
        db.CheckVersion();
        QFAIL("expected the upgrade to fail");
    } catch (const ERuvoError& e) {
        // The message is the engine's own text, with no wrapper.
        QCOMPARE(e.Message(), QStringLiteral("SQLITE_ERROR - table [Attachment] already exists"));
    }
    // This releases the file before sqliteShell reads it again. Equal dumps mean the steps that
    // had already run were undone as well.
    db.CloseDataset();
    QCOMPARE(sqliteShell(file, QStringLiteral(".dump")), before);
}

// Every fee and VAT is first set to 999, so each type changed by the migration is easy to see.
// Types matched by name get their values from the settings, with 0 for any unset key: the adult
// first visit gets 5500 and 2400, and the child follow-up gets 3000 and VAT 0. The renamed type
// and the "all fields" type keep their values.
void TestSchema::migrateVisitTypeFees()
{
    TRuvoDatabase db;
    db.FileName = newDatabase(QStringLiteral("fees"));
    TRuvoSettings settings(db);
    settings.SetValue(QStringLiteral("AdultFirstVisitFee"), 5500);
    settings.SetValue(QStringLiteral("AdultFirstVisitVAT"), 2400);
    settings.SetValue(QStringLiteral("ChildSubsequentVisitFee"), 3000);
    db.ExecSQL(QStringLiteral("update VisitType set Fee=999, VAT=999"));
    // A type the user renamed is not matched and keeps its fee.
    db.ExecSQL(QStringLiteral("update VisitType set Fee=777, VAT=1, Name='Koira' where Name='Eläin, jatkokäynti'"));

    MigrateVisitTypeFees(db, settings);

    QCOMPARE(sqliteShell(db.FileName, QStringLiteral("select Name, Fee, VAT from VisitType order by ID"))
                 .split(QLatin1Char('\n')),
             (QStringList{"Aikuinen, jatkokäynti|0|0", "Aikuinen, ensimmäinen käynti|5500|2400",
                          "Lapsi, jatkokäynti|3000|0", "Lapsi, ensimmäinen käynti|0|0", "Koira|777|1",
                          "Eläin, ensimmäinen käynti|0|0", "Kaikki tiedot|999|999"}));
}

void TestSchema::visitTypeSortKeys()
{
    TRuvoDatabase db;
    db.FileName = newDatabase(QStringLiteral("sortkeys"));
    // All default types are deleted, so the sort keys and IDs below start from an empty table.
    db.ExecSQL(QStringLiteral("delete from VisitType"));
    // A NextID of 0 is stored as NULL. The second insert points at the first through LastInsertID,
    // and its quoted name must be escaped by VisitTypeInsertSQL.
    db.Query(VisitTypeInsertSQL(QStringLiteral("Ensimmäinen"), QString(), 100, 2400, QStringLiteral("vfDate"),
                                QString(), QString(), 0));
    db.Query(VisitTypeInsertSQL(QStringLiteral("O'Toinen"), QStringLiteral("Kuvaus"), 0, 0, QString(), QString(),
                                QString(), int(db.LastInsertID())));
    // The expected first ID is the last ID minus one, which assumes the two inserts got
    // consecutive IDs. The sort keys follow the order of insertion, 1 then 2, and both types start
    // out enabled.
    QCOMPARE(sqliteShell(db.FileName, QStringLiteral("select Name, SortKey, Enabled, ifnull(NextID, 'NULL') from "
                                                     "VisitType order by ID")),
             QStringLiteral("Ensimmäinen|1|1|NULL\nO'Toinen|2|1|%1").arg(db.LastInsertID() - 1));
}

RUVO_TEST_MAIN(TestSchema, QCoreApplication)
#include "test_schema.moc"
