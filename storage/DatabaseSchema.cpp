/*
 * Creates and upgrades the program's SQLite database. A new file gets the current tables, the
 * default visit types, the version and creation date in Status, and both sets of indexes in one
 * transaction, and is removed again when that fails. An existing file has its version read from
 * Status; when it is older than SchemaVersion every upgrade step above it runs in order, then the
 * version is rewritten, all in one transaction. Each step expects the layout the steps before it
 * left, which is why the older table layouts stay here beside the current ones.
 */
#include "storage/DatabaseSchema.h"

#include "app/ResourceStrings.h"
#include "storage/DatabaseUnit.h"
#include "storage/SettingsUnit.h"
#include "visits/VisitTypeUnit.h"

#include <QFileInfo>

namespace {

// The creation statements of the current layout; their text is what every database holds.
const char* const kCreateStatus =
    "CREATE TABLE [Status] ([ID] INTEGER  PRIMARY KEY AUTOINCREMENT NOT NULL,[Name] VARCHAR NOT NULL,"
    "[Value] VARCHAR NOT NULL);";
const char* const kCreateClient =
    "CREATE TABLE [Client] ([ID] INTEGER  PRIMARY KEY AUTOINCREMENT NOT NULL,"
    "[Deleted] BOOLEAN DEFAULT '' NOT NULL,[CreateDate] TIMESTAMP DEFAULT CURRENT_TIMESTAMP NOT NULL,"
    "[ChangeDate] TIMESTAMP DEFAULT CURRENT_TIMESTAMP NOT NULL,[NormalizedLastName] VARCHAR(500)  NULL,"
    "[NormalizedFirstNames] VARCHAR(500)  NULL,[NormalizedFullName] VARCHAR(500)  NULL,"
    "[LastName] VARCHAR(500)  NULL,[FirstNames] VARCHAR(500)  NULL,[IdentityNumber] VARCHAR(500)  NULL,"
    "[Gender] INTEGER DEFAULT '0' NOT NULL,[Phone] VARCHAR(500)  NULL,[Address] VARCHAR(500)  NULL,"
    "[Occupation] VARCHAR(500)  NULL,[MaritalStatus] INTEGER DEFAULT '0' NOT NULL,"
    "[Children] VARCHAR(500)  NULL,[DateOfBirth] TIMESTAMP  NULL,[PlaceOfBirth] VARCHAR(500)  NULL,"
    "[BloodType] INTEGER DEFAULT '0' NOT NULL,[AdditionalInfo] TEXT  NULL,[Email] VARCHAR(500)  NULL,"
    "[InitialVisitReason] VARCHAR(500)  NULL,[Height] VARCHAR(500)  NULL,[Weight] VARCHAR(500)  NULL,"
    "[Activities] VARCHAR(500)  NULL,[HealthState] VARCHAR(500)  NULL,[StressState] VARCHAR(500)  NULL,"
    "[SmokingAndIntoxicants] VARCHAR(500)  NULL,[Allergies] VARCHAR(500)  NULL,"
    "[FamilyDiseases] VARCHAR(500)  NULL,[Traumas] VARCHAR(500)  NULL,[Medication] VARCHAR(500)  NULL,"
    "[EyesAndEars] VARCHAR(500)  NULL,[HeartAndCirculatory] VARCHAR(500)  NULL,"
    "[RespiratoryAndSkin] VARCHAR(500)  NULL,[DigestiveSystem] VARCHAR(500)  NULL,"
    "[UrinarySystem] VARCHAR(500)  NULL,[GynecologyUrology] VARCHAR(500)  NULL,"
    "[Neurology] VARCHAR(500)  NULL,[Endochrinology] VARCHAR(500)  NULL,"
    "[AdditionalMedicalInfo] VARCHAR(500)  NULL,[GuardianID] INTEGER NULL);";
const char* const kCreateClientChangeLog =
    "CREATE TABLE [ClientChangeLog] ([ID] INTEGER  PRIMARY KEY AUTOINCREMENT NOT NULL,"
    "[Date] TIMESTAMP DEFAULT CURRENT_TIMESTAMP NOT NULL,[Data] TEXT  NOT NULL,"
    "[ClientID] INTEGER  NOT NULL);";
const char* const kCreateVisit =
    "CREATE TABLE [Visit] ([ID] INTEGER  PRIMARY KEY AUTOINCREMENT NOT NULL,"
    "[Deleted] BOOLEAN DEFAULT '' NOT NULL,[CreateDate] TIMESTAMP DEFAULT CURRENT_TIMESTAMP NOT NULL,"
    "[ChangeDate] TIMESTAMP DEFAULT CURRENT_TIMESTAMP NOT NULL,[FormType] INTEGER DEFAULT '0' NOT NULL,"
    "[Date] TIMESTAMP  NOT NULL,[Reason] VARCHAR(500)  NULL,[NormalizedReason] VARCHAR(500)  NULL,"
    "[Height] VARCHAR(500)  NULL,[Weight] VARCHAR(500)  NULL,[Age] VARCHAR(500)  NULL,"
    "[PainAssessment] VARCHAR(500)  NULL,[History] TEXT  NULL,[IrritatingFactors] TEXT  NULL,"
    "[MitigatingFactors] TEXT  NULL,[AdditionalInfo] TEXT  NULL,[ClientID] INTEGER  NOT NULL,"
    "[BodyImage] TEXT  NULL,[BodyImageFormat] VARCHAR(500)  NULL,[BodyImage2] TEXT  NULL,"
    "[BodyImage2Format] VARCHAR(500)  NULL,[Image3] TEXT  NULL,[Image3Format] VARCHAR(500)  NULL,"
    "[Examination] VARCHAR(500)  NULL,[Diagnosis] VARCHAR(500)  NULL,[Prognosis] VARCHAR(500)  NULL,"
    "[Plan] VARCHAR(500)  NULL,[Treatment] VARCHAR(500)  NULL,[Birth] VARCHAR(500)  NULL,"
    "[Payment] INTEGER  NULL,[PaymentVAT] INTEGER  NULL,[Paid] INTEGER  NULL,[PaidDate] TIMESTAMP  NULL,"
    "[Etiology] VARCHAR(500)  NULL,[SignificantFindings] VARCHAR(500)  NULL,"
    "[SpecialConsiderations] VARCHAR(500)  NULL,[Changes] VARCHAR(500)  NULL,"
    "[TickMarks] VARCHAR(500)  NULL,[Interview] VARCHAR(500)  NULL,[Summary] VARCHAR(500)  NULL,"
    "[DisplayFields1] VARCHAR(500)  NULL,[DisplayFields2] VARCHAR(500)  NULL,"
    "[DisplayFields3] VARCHAR(500)  NULL,[Description] VARCHAR(500)  NULL);";
const char* const kCreateVisitChangeLog =
    "CREATE TABLE [VisitChangeLog] ([ID] INTEGER  NOT NULL PRIMARY KEY AUTOINCREMENT,"
    "[Date] TIMESTAMP DEFAULT CURRENT_TIMESTAMP NOT NULL,[Data] TEXT  NULL,[VisitID] INTEGER  NOT NULL);";
const char* const kCreateReports =
    "CREATE TABLE [Reports] ([ID] INTEGER  PRIMARY KEY AUTOINCREMENT NOT NULL,"
    "[Date] TIMESTAMP DEFAULT CURRENT_TIMESTAMP NOT NULL,[Type] VARCHAR NOT NULL,[Name] VARCHAR NOT NULL,"
    "[Data] TEXT NOT NULL);";
const char* const kCreateInvoice =
    "CREATE TABLE [Invoice] ([ID] INTEGER  PRIMARY KEY AUTOINCREMENT NOT NULL,"
    "[Deleted] BOOLEAN DEFAULT '' NOT NULL,[CreateDate] TIMESTAMP DEFAULT CURRENT_TIMESTAMP NOT NULL,"
    "[ChangeDate] TIMESTAMP DEFAULT CURRENT_TIMESTAMP NOT NULL,[ClientID] INTEGER NOT NULL,"
    "[InvoiceNumber] INTEGER NULL,[Name] VARCHAR(500)  NULL,[Address] VARCHAR(500)  NULL,"
    "[Phone] VARCHAR(500)  NULL,[Email] VARCHAR(500)  NULL,[SendDate] TIMESTAMP,[DueDate] TIMESTAMP,"
    "[FirstReminderDate] TIMESTAMP,[SecondReminderDate] TIMESTAMP,[CollectionDate] TIMESTAMP,"
    "[PaidDate] TIMESTAMP,[Status] INTEGER DEFAULT 0 NOT NULL,[ReferenceNumber] VARCHAR(500) NULL,"
    "[VATPercent] INTEGER DEFAULT 0 NOT NULL,[OverdueFees] INTEGER DEFAULT 0 NOT NULL);";
const char* const kCreateInvoiceItem = "CREATE TABLE [InvoiceItem] ([ID] INTEGER  PRIMARY KEY AUTOINCREMENT NOT NULL,"
                                       "[InvoiceID] INTEGER NOT NULL,[VisitID] INTEGER NOT NULL);";
const char* const kCreateInvoiceChangeLog =
    "CREATE TABLE [InvoiceChangeLog] ([ID] INTEGER  NOT NULL PRIMARY KEY AUTOINCREMENT,"
    "[Date] TIMESTAMP DEFAULT CURRENT_TIMESTAMP NOT NULL,[Data] TEXT  NULL,"
    "[InvoiceID] INTEGER  NOT NULL);";
const char* const kCreateSettings = "CREATE TABLE [Settings] ([ID] INTEGER  NOT NULL PRIMARY KEY AUTOINCREMENT,"
                                    "[Name] VARCHAR(500) NOT NULL UNIQUE,[Data] TEXT  NULL);";
const char* const kCreateAttachment =
    "CREATE TABLE [Attachment] ([ID] INTEGER  NOT NULL PRIMARY KEY AUTOINCREMENT,"
    "[ClientID] INTEGER NOT NULL,[VisitID] INTEGER NULL,"
    "[CreateDate] TIMESTAMP DEFAULT CURRENT_TIMESTAMP NOT NULL,"
    "[ChangeDate] TIMESTAMP DEFAULT CURRENT_TIMESTAMP NOT NULL,[FileName] VARCHAR(500) NOT NULL,"
    "[Description] VARCHAR(500) NOT NULL,[Size] INTEGER NULL,[Data] TEXT NULL);";
const char* const kCreateVisitType =
    "CREATE TABLE [VisitType] ([ID] INTEGER  NOT NULL PRIMARY KEY AUTOINCREMENT,"
    "[Name] VARCHAR(500) NOT NULL,[Enabled] BOOLEAN NOT NULL,[SortKey] INTEGER NOT NULL,"
    "[Description] VARCHAR(500) NOT NULL,[Fee] INTEGER NULL,[VAT] INTEGER NULL,"
    "[Fields1] VARCHAR(500) NULL,[Fields2] VARCHAR(500) NULL,[Fields3] VARCHAR(500) NULL,"
    "[NextID] INTEGER,CONSTRAINT fk_NextID FOREIGN KEY (NextID) REFERENCES [VisitType](ID) ON DELETE SET NULL);";

// Invoice as upgrade step 9 created it: steps 12 and 14 add OverdueFees and InvoiceNumber.
const char* const kCreateInvoiceVersion9 =
    "CREATE TABLE [Invoice] ([ID] INTEGER  PRIMARY KEY AUTOINCREMENT NOT NULL,[Deleted] BOOLEAN DEFAULT '' NOT NULL,"
    "[CreateDate] TIMESTAMP DEFAULT CURRENT_TIMESTAMP NOT NULL,[ChangeDate] TIMESTAMP DEFAULT CURRENT_TIMESTAMP NOT "
    "NULL,"
    "[ClientID] INTEGER NOT NULL,[Name] VARCHAR(500)  NULL,[Address] VARCHAR(500)  NULL,[Phone] VARCHAR(500)  NULL,"
    "[Email] VARCHAR(500)  NULL,[SendDate] TIMESTAMP,[DueDate] TIMESTAMP,[FirstReminderDate] TIMESTAMP,"
    "[SecondReminderDate] TIMESTAMP,[CollectionDate] TIMESTAMP,[PaidDate] TIMESTAMP,[Status] INTEGER DEFAULT 0 NOT "
    "NULL,"
    "[ReferenceNumber] VARCHAR(500) NULL,[VATPercent] INTEGER DEFAULT 0 NOT NULL);";

// Reports as upgrade step 5 created it; step 11 turns Data into TEXT.
const char* const kCreateReportsVersion5 =
    "CREATE TABLE [Reports] ([ID] INTEGER  PRIMARY KEY AUTOINCREMENT NOT NULL,"
    "[Date] TIMESTAMP DEFAULT CURRENT_TIMESTAMP NOT NULL,[Type] VARCHAR NOT NULL,[Name] VARCHAR NOT NULL,"
    "[Data] VARCHAR NOT NULL);";

// Given without "create index", so CreateIndexes can put the plain form or the "if not exists"
// form in front.
const char* const kIndexes[] = {
    "VisitClientID on Visit(ClientID);",
    "VisitDate on Visit(Date);",
    "ClientNormalizedLastName on Client(NormalizedLastName);",
    "ClientNormalizedFirstNames on Client(NormalizedFirstNames);",
    "ClientNormalizedFullName on Client(NormalizedFullName);",
    "InvoiceClientID on Invoice(ClientID);",
    "InvoiceItemInvoiceID on InvoiceItem(InvoiceID);",
    "AttachmentClientID on Attachment(ClientID);",
    "AttachmentVisitID on Attachment(VisitID);",
};

// Lists stay fast on large files with these; the layout's own nine stay as they are.
const char* const kExtraIndexes[] = {
    // The first and last visit of a client, and a client's visits in date order.
    "VisitClientIDDeletedDate on Visit(ClientID, Deleted, Date)",
    // Almost every client has no guardian; only the dependents are worth an index.
    "ClientGuardianID on Client(GuardianID) where GuardianID is not null",
    // The client list reads these columns in name order without visiting the table.
    "ClientListNames on Client(NormalizedFullName, Deleted, LastName, FirstNames)",
    // A record's history, and an invoice giving back the payments it made, read one record's log rows.
    "VisitChangeLogVisitID on VisitChangeLog(VisitID)",
    "InvoiceChangeLogInvoiceID on InvoiceChangeLog(InvoiceID)",
    // The invoice a visit is on, asked before its charge is changed.
    "InvoiceItemVisitID on InvoiceItem(VisitID)",
    // A new or changed invoice number is checked against every other.
    "InvoiceNumber on Invoice(InvoiceNumber)",
};

// The value goes into the literal unescaped; callers pass only a number or a date text.
QString statusInsert(const char* name, const QString& value)
{
    return QLatin1String("insert into Status ('Name', 'Value') values ('") + QLatin1String(name) +
           QLatin1String("', '") + value + QLatin1String("');");
}

// The statements are ASCII text, decoded as UTF-8.
void exec(TRuvoDatabase& db, const char* sql)
{
    db.ExecSQL(QString::fromUtf8(sql));
}

void execAll(TRuvoDatabase& db, std::initializer_list<const char*> statements)
{
    for (const char* sql : statements)
        exec(db, sql);
}

// Step N brings the database from version N-1 to N; any other number does nothing. Example: a
// database at "0.3" reads as version 3 and runs steps 4 up to SchemaVersion.
void runUpgradeStep(TRuvoDatabase& db, int step)
{
    switch (step) {
    case 4:
        execAll(db,
                {"alter table Client add IdentityNumber VARCHAR(500)", "alter table Client add Traumas VARCHAR(500)",
                 "alter table Visit add BodyImageFormat VARCHAR(500)",
                 "alter table Visit add BodyImage2Format VARCHAR(500)"});
        break;
    case 5:
        // Data is created as VARCHAR; step 11 rebuilds the table with TEXT.
        exec(db, kCreateReportsVersion5);
        break;
    case 6:
        exec(db, "alter table Client add Address VARCHAR(500)");
        break;
    case 7:
        // Kept for databases that reach step 7; the current layout does not list this index.
        exec(db, "create index ClientIDDeleted on Visit(ClientID, Deleted)");
        break;
    case 8:
        // A database older than step 8 gets the time of its upgrade as its creation date.
        db.ExecSQL(statusInsert("creationdate", DateTimeToSQL(Now())));
        break;
    case 9:
        // Invoice is created in its step-9 shape, so steps 12 and 14 can add their columns; the
        // current layout would make those alter statements fail on existing columns.
        execAll(db, {"alter table Visit add Payment INTEGER NULL", kCreateInvoiceVersion9, kCreateInvoiceItem,
                     kCreateInvoiceChangeLog});
        break;
    case 10:
        exec(db, kCreateSettings);
        break;
    case 11:
        // SQLite's ALTER TABLE cannot change a column's type, so the table is renamed, created
        // anew, refilled with the same IDs and the old copy dropped.
        execAll(db,
                {"ALTER TABLE [Reports] Rename to [ReportsOld]", kCreateReports,
                 "INSERT INTO Reports (ID, Date, Type, Name, Data) SELECT ID, Date, Type, Name, Data FROM ReportsOld",
                 "DROP TABLE [ReportsOld]"});
        break;
    case 12:
        exec(db, "alter table Invoice add OverdueFees INTEGER DEFAULT 0 NOT NULL");
        break;
    case 13:
        exec(db, "alter table Client add GuardianID INTEGER NULL");
        break;
    case 14:
        // Existing invoices are numbered by their ID.
        execAll(db, {"alter table Invoice add InvoiceNumber INTEGER NULL", "update Invoice set InvoiceNumber = ID"});
        break;
    case 15:
        // Any Deleted value other than 1, such as the empty text the column's default gives,
        // becomes 0.
        execAll(db,
                {"update Client set Deleted = 0 where Deleted != 1", "update Visit set Deleted = 0 where Deleted != 1",
                 "update Invoice set Deleted = 0 where Deleted != 1"});
        break;
    case 16:
        exec(db, kCreateAttachment);
        break;
    case 17:
        execAll(db, {"alter table Visit add PaymentVAT INTEGER NULL", "alter table Visit add PaidDate TIMESTAMP NULL"});
        break;
    case 18:
        // A visit takes the latest paid date among its invoices with Status 5; visits that already
        // have a date are left as they are.
        exec(db, "update Visit set PaidDate = (select max(i.PaidDate) from invoice i where i.Status=5 and i.ID in "
                 "(select ii.invoiceid from invoiceitem ii where ii.VisitID = visit.ID)) where PaidDate is null");
        break;
    case 19:
        exec(db, "update Visit set PaymentVAT = 0 where PaymentVAT is null");
        break;
    case 20:
        execAll(db,
                {"alter table Visit add Image3 TEXT  NULL", "alter table Visit add Image3Format VARCHAR(500) NULL"});
        break;
    case 21:
        exec(db, kCreateVisitType);
        // The default visit types are inserted in the same upgrade transaction.
        InsertDefaultVisitTypes(db);
        break;
    case 22:
        execAll(db, {"alter table Visit add DisplayFields1 VARCHAR(500) NULL",
                     "alter table Visit add DisplayFields2 VARCHAR(500) NULL",
                     "alter table Visit add DisplayFields3 VARCHAR(500) NULL",
                     "alter table Visit add Description VARCHAR(500) NULL"});
        break;
    case 23:
        // Each form type from 0 to 7 gets its description text, quoted with SQLQuote.
        for (int formType = 0; formType <= 7; ++formType)
            db.ExecSQL(QLatin1String("update Visit set Description='") + SQLQuote(FormTypeDescription(formType)) +
                       QLatin1String("' where FormType=") + QString::number(formType));
        break;
    case 24:
        // With "if not exists", so indexes already present do not fail the step.
        db.CreateIndexes(true);
        break;
    default:
        break;
    }
}

// Ends a failed transaction; the engine may already have ended it, so a failure here says nothing new.
void rollback(TRuvoDatabase& db) noexcept
{
    try {
        // Runs even when the engine may have rolled back already, so errors are swallowed here.
        db.ExecSQL(QStringLiteral("ROLLBACK"));
    } catch (const ERuvoError&) {
    }
}

} // namespace

QStringList CurrentTableStatements()
{
    QStringList list;
    // The creation order of a new database; VisitType, whose foreign key points to itself, comes
    // last.
    for (const char* sql : {kCreateStatus, kCreateClient, kCreateClientChangeLog, kCreateVisit, kCreateVisitChangeLog,
                            kCreateReports, kCreateInvoice, kCreateInvoiceItem, kCreateInvoiceChangeLog,
                            kCreateSettings, kCreateAttachment, kCreateVisitType})
        list.append(QString::fromUtf8(sql));
    return list;
}

void RunUpgradeSteps(TRuvoDatabase& db, int fromVersion, int toVersion)
{
    // A fromVersion at or above toVersion runs nothing.
    for (int step = fromVersion + 1; step <= toVersion; ++step)
        runUpgradeStep(db, step);
}

void TRuvoDatabase::CreateIndexes(bool ifNotExists)
{
    const QString prefix =
        ifNotExists ? QStringLiteral("create index if not exists ") : QStringLiteral("create index ");
    // The plain form fails on an index that exists already, so it only suits a new database.
    for (const char* index : kIndexes)
        ExecSQL(prefix + QLatin1String(index));
}

void TRuvoDatabase::CreateExtraIndexes()
{
    QStringList missing;
    for (const char* index : kExtraIndexes) {
        // The index name is the first word of its entry, as in "InvoiceNumber".
        const QString name = QString::fromLatin1(index).section(QLatin1Char(' '), 0, 0);
        // Only indexes not yet in sqlite_master are created, so a start with all of them present
        // does no work.
        if (!Query(QLatin1String("select name from sqlite_master where type='index' and name='") + name +
                   QLatin1String("'")))
            missing.append(QString::fromLatin1(index));
    }
    if (missing.isEmpty())
        return;
    // Created only now, after every name was checked.
    for (const QString& index : missing)
        ExecSQL(QLatin1String("create index if not exists ") + index);
    // Where the planner has statistics, the new indexes need theirs too, or it passes them over.
    if (Query(QStringLiteral("select name from sqlite_master where name='sqlite_stat1'")))
        for (const QString& index : missing)
            ExecSQL(QLatin1String("analyze ") + index.section(QLatin1Char(' '), 0, 0));
}

void TRuvoDatabase::CreateDatabase()
{
    // Checked before any statement runs, so a failure removes only a file this call created.
    const bool existed = QFileInfo::exists(FileName);
    // One transaction, so that a failure leaves no half-made database that every later start would refuse.
    ExecSQL(QStringLiteral("BEGIN IMMEDIATE"));
    // Everything up to COMMIT is one transaction; any exception leads to the rollback below.
    try {
        for (const QString& sql : CurrentTableStatements())
            ExecSQL(sql);
        InsertDefaultVisitTypes(*this);
        ExecSQL(statusInsert("version", QString::number(SchemaVersion)));
        ExecSQL(statusInsert("creationdate", DateTimeToSQL(Now())));
        CreateIndexes(false);
        CreateExtraIndexes();
        ExecSQL(QStringLiteral("COMMIT"));
    } catch (...) {
        rollback(*this);
        // Closed before the file is removed, and rethrown unchanged.
        CloseDataset();
        if (!existed)
            QFile::remove(FileName);
        throw;
    }
    CloseDataset();
}

TDatabaseState TRuvoDatabase::CheckVersion()
{
    if (!QFileInfo::exists(FileName))
        return dbsMissing;
    // A database with no version row in Status is refused as invalid.
    if (!Query(QStringLiteral("select value from Status where Name='version'")))
        return dbsInvalid;
    bool inTransaction = false;
    try {
        // "0.3" is the one version written as text with a decimal point; every other version is an
        // integer.
        const QString text = Fields()[0].AsString();
        int version = 0;
        if (text == QLatin1String("0.3")) {
            version = 3;
        } else {
            bool ok = false;
            // Spaces around the number are allowed: " 12 " reads as 12.
            version = text.trimmed().toInt(&ok);
            if (!ok)
                throw ERuvoError(QStringLiteral("\"%1\" is not a valid version number").arg(text));
        }
        // A version newer than this program knows also counts as current and is left untouched.
        if (version >= SchemaVersion)
            return dbsCurrent;
        // The whole upgrade is one transaction: a failing step leaves the database as it was.
        ExecSQL(QStringLiteral("BEGIN IMMEDIATE"));
        inTransaction = true;
        // Every step from version + 1 to SchemaVersion runs before the new version is written.
        RunUpgradeSteps(*this, version, SchemaVersion);
        ExecSQL(QLatin1String("update Status set value='") + QString::number(SchemaVersion) +
                QLatin1String("' where Name='version'"));
        ExecSQL(QStringLiteral("COMMIT"));
        return dbsUpgraded;
    } catch (const EDatabaseDamaged&) {
        if (inTransaction)
            rollback(*this);
        throw;
    } catch (const EDatabaseError& e) {
        if (inTransaction)
            rollback(*this);
        throw ERuvoError(e.ResultText());
    } catch (const ERuvoError&) {
        if (inTransaction)
            rollback(*this);
        throw;
    }
}

void MigrateVisitTypeFees(TRuvoDatabase& db, TRuvoSettings& settings)
{
    struct Kind
    {
        const char* fee;
        const char* vat;
        TResourceString name;
    };
    // Each pair of setting names maps to the visit type named by a resource string; a setting that
    // is missing reads as 0.
    static const Kind kinds[] = {
        {"AdultFirstVisitFee", "AdultFirstVisitVAT", rsadultfirstvisit},
        {"AdultSubsequentVisitFee", "AdultSubsequentVisitVAT", rsadultsubsequentvisit},
        {"ChildFirstVisitFee", "ChildFirstVisitVAT", rschildfirstvisit},
        {"ChildSubsequentVisitFee", "ChildSubsequentVisitVAT", rschildsubsequentvisit},
        {"AnimalFirstVisitFee", "AnimalFirstVisitVAT", rsanimalfirstvisit},
        {"AnimalSubsequentVisitFee", "AnimalSubsequentVisitVAT", rsanimalsubsequentvisit},
    };
    for (const Kind& kind : kinds) {
        const int fee = settings.GetValue(QLatin1String(kind.fee), 0);
        const int vat = settings.GetValue(QLatin1String(kind.vat), 0);
        // Matched by the name text in the program's current language; a visit type under any other
        // name keeps its fee and VAT.
        db.Query(QLatin1String("update VisitType set Fee=") + QString::number(fee) + QLatin1String(", VAT=") +
                 QString::number(vat) + QLatin1String(" where Name='") + SQLQuote(RS(kind.name)) + QLatin1String("'"));
    }
}
