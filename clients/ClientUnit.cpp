/*
 * Maps client records between the Client table and memory, and searches them. TClient keeps two
 * value sets: the current values, changed through SetText and SetInteger, and the remembered
 * values from the start of the editing period. Save writes the current values together with a
 * change-log row comparing the two sets, and the destructor writes whatever is still pending.
 * TClients builds one search statement from its criteria and sort column and keeps the rows in a
 * TClientRows. Visit dates, address and birth date come from extra result columns when the search
 * fetched them, otherwise from a lookup per row.
 */
#include "clients/ClientUnit.h"

#include "app/ResourceStrings.h"
#include "storage/DatabaseUnit.h"

namespace {

// The array is indexed by TClientField, so its order has to match the enum. ClientFieldName, the
// change log and the background-field loops in load and Save all read through it.
const char* const kFieldNames[cfCount] = {
    "Deleted",
    "BloodType",
    "Gender",
    "Children",
    "DateOfBirth",
    "FirstNames",
    "LastName",
    "IdentityNumber",
    "MaritalStatus",
    "Occupation",
    "Phone",
    "Address",
    "PlaceOfBirth",
    "AdditionalInfo",
    "Email",
    "InitialVisitReason",
    "Height",
    "Weight",
    "Activities",
    "HealthState",
    "StressState",
    "SmokingAndIntoxicants",
    "Allergies",
    "FamilyDiseases",
    "Traumas",
    "Medication",
    "EyesAndEars",
    "HeartAndCirculatory",
    "RespiratoryAndSkin",
    "DigestiveSystem",
    "UrinarySystem",
    "GynecologyUrology",
    "Neurology",
    "Endochrinology",
    "AdditionalMedicalInfo",
    "GuardianID",
};

// The background and medical history fields: in the field order they are also the columns written after
// ChangeDate and read after InitialVisitReason.
constexpr TClientField kFirstBackgroundField = cfHeight;
// Height through AdditionalMedicalInfo are 19 fields. load reads them from columns 15 to 33, which
// leaves Gender at column 34.
constexpr TClientField kLastBackgroundField = cfAdditionalMedicalInfo;

// SQLQuote escapes the text and the result is wrapped in single quotes, so each text value becomes
// one SQL literal.
QString quoted(const QString& text)
{
    return QLatin1Char('\'') + SQLQuote(text) + QLatin1Char('\'');
}

QString number(int value)
{
    return QString::number(value);
}

// A client's first and last visit that is not deleted; the visit index answers each with one look.
QString firstVisitSQL(const QString& client)
{
    // The subquery takes the client expression as text: Client.ID inside a client query, or a
    // plain id number in Details.
    return QLatin1String("(select min(Date) from Visit where Visit.ClientID = ") + client +
           QLatin1String(" and Deleted = 0)");
}

QString lastVisitSQL(const QString& client)
{
    return QLatin1String("(select max(Date) from Visit where Visit.ClientID = ") + client +
           QLatin1String(" and Deleted = 0)");
}

} // namespace

QString ClientFieldName(TClientField field)
{
    return QLatin1String(kFieldNames[field]);
}

// The six integer, flag and date fields are not text. Any value outside 0 to cfCount - 1 is also
// refused, so SetText cannot index past the text array.
bool IsClientTextField(TClientField field)
{
    switch (field) {
    case cfDeleted:
    case cfBloodType:
    case cfGender:
    case cfDateOfBirth:
    case cfMaritalStatus:
    case cfGuardianID:
        return false;
    default:
        return field >= 0 && field < cfCount;
    }
}

QStringList GenderItems()
{
    return {QStringLiteral("-"), RS(rsfemale), RS(rsmale)};
}

QStringList MaritalStatusItems()
{
    return {QStringLiteral("-"), RS(rssingle),  RS(rsnotmarried), RS(rsregisteredrelationship),
            RS(rscohabitating),  RS(rsmarried), RS(rsseparated),  RS(rsdivorced),
            RS(rswidowed),       RS(rsengaged), RS(rsannulled),   RS(rsdeceased)};
}

QStringList BloodTypeItems()
{
    return {QStringLiteral("-"),  QStringLiteral("O+"),  QStringLiteral("O-"),
            QStringLiteral("A+"), QStringLiteral("A-"),  QStringLiteral("B+"),
            QStringLiteral("B-"), QStringLiteral("AB+"), QStringLiteral("AB-") + QString(10, QLatin1Char(' '))};
}

QString ClientChangeSummary(const QString& xml)
{
    return ChangeLogText(xml, QStringLiteral(" --> "));
}

// --- TClient --------------------------------------------------------------------------------------

TClient::TClient(TRuvoDatabase& database, int id) : m_database(database)
{
    // Remembering first makes both value sets start equal and opens a log period. The id -1 path
    // inserts a row at once, with CreateDate and ChangeDate both set to Now, and takes its id from
    // the insert. Any other id is loaded, and load remembers again.
    RememberValues();
    if (id == -1) {
        m_createDate = Now();
        m_changeDate = m_createDate;
        m_database.Query(QLatin1String("insert into Client (Deleted, CreateDate, ChangeDate) values (0, '") +
                         DateTimeToSQL(m_createDate) + QLatin1String("', '") + DateTimeToSQL(m_changeDate) +
                         QLatin1String("')"));
        m_id = int(m_database.LastInsertID());
    } else {
        m_id = id;
        load();
    }
}

TClient::~TClient()
{
    // Unsaved edits are saved here, and an unlogged period is logged.
    try {
        WriteChangeLog();
    } catch (const std::exception& e) {
        // Nothing may leave a destructor; the user still has to hear that the last edits were not stored.
        ShowMessage(QString::fromUtf8(e.what()));
    } catch (...) {
        ShowMessage(QStringLiteral("The change log of client %1 could not be written").arg(m_id));
    }
}

void TClient::load()
{
    // The f[...] indexes below rely on this column order, 40 columns numbered 0 to 39, with the
    // two visit-date subqueries last.
    const QString sql =
        QLatin1String("select LastName, FirstNames, Phone, Occupation, MaritalStatus, Children, DateOfBirth, "
                      "PlaceOfBirth, BloodType, AdditionalInfo, Deleted, CreateDate, ChangeDate, Email, "
                      "InitialVisitReason, ") +
        QLatin1String("Height, Weight, Activities, HealthState, StressState, SmokingAndIntoxicants, Allergies, "
                      "FamilyDiseases, Traumas, Medication,  EyesAndEars, HeartAndCirculatory, RespiratoryAndSkin, "
                      "DigestiveSystem, ") +
        QLatin1String("UrinarySystem, GynecologyUrology, Neurology, Endochrinology, AdditionalMedicalInfo, Gender, "
                      "IdentityNumber, Address, GuardianID, ") +
        firstVisitSQL(QStringLiteral("Client.ID")) + QLatin1String(" as FirstVisitDate, ") +
        lastVisitSQL(QStringLiteral("Client.ID")) + QLatin1String(" as LastVisitDate") +
        QLatin1String(" from Client where ID = ") + number(m_id);
    // A false result means no row has this id, which is reported as an error.
    if (!m_database.Query(sql))
        throw ERuvoError(QLatin1String("Failed to find an existing client with ID ") + number(m_id));
    const TFields f = m_database.Fields();
    Values& v = m_values;
    v.text[cfLastName] = f[0].AsString();
    v.text[cfFirstNames] = f[1].AsString();
    v.text[cfPhone] = f[2].AsString();
    v.text[cfOccupation] = f[3].AsString();
    v.maritalStatus = f[4].AsInteger();
    v.text[cfChildren] = f[5].AsString();
    v.dateOfBirth = SQLToDateTime(f[6].AsString());
    v.text[cfPlaceOfBirth] = f[7].AsString();
    v.bloodType = f[8].AsInteger();
    v.text[cfAdditionalInfo] = f[9].AsString();
    v.deleted = f[10].AsBoolean();
    m_createDate = SQLToDateTime(f[11].AsString());
    m_changeDate = SQLToDateTime(f[12].AsString());
    v.text[cfEmail] = f[13].AsString();
    v.text[cfInitialVisitReason] = f[14].AsString();
    // column runs from 15 to 33 over the 19 background fields, in the order the select lists them.
    int column = 15;
    for (int field = kFirstBackgroundField; field <= kLastBackgroundField; ++field)
        v.text[field] = f[column++].AsString();
    v.gender = f[34].AsInteger();
    v.text[cfIdentityNumber] = f[35].AsString();
    v.text[cfAddress] = f[36].AsString();
    v.guardianID = f[37].AsInteger();
    m_firstVisitDate = SQLToDateTime(f[38].AsString());
    m_lastVisitDate = SQLToDateTime(f[39].AsString());
    RememberValues();
}

// Integer and SetInteger share this one map from a field to its int. Any other field throws,
// naming the field.
int& TClient::integerRef(Values& values, TClientField field) const
{
    switch (field) {
    case cfBloodType:
        return values.bloodType;
    case cfGender:
        return values.gender;
    case cfMaritalStatus:
        return values.maritalStatus;
    case cfGuardianID:
        return values.guardianID;
    default:
        throw ERuvoError(QLatin1String("Client field ") + ClientFieldName(field) + QLatin1String(" is no number"));
    }
}

int TClient::Integer(TClientField field) const
{
    // The const_cast only lets the const reader share integerRef; nothing is written through it.
    return integerRef(const_cast<Values&>(m_values), field);
}

void TClient::SetInteger(TClientField field, int value)
{
    int& current = integerRef(m_values, field);
    // Setting an equal value leaves m_modified as it was, so no extra save or log entry follows.
    if (current == value)
        return;
    current = value;
    m_modified = true;
}

void TClient::SetText(TClientField field, const QString& value)
{
    if (!IsClientTextField(field))
        throw ERuvoError(QLatin1String("Client field ") + ClientFieldName(field) + QLatin1String(" is no text"));
    QString& current = m_values.text[field];
    if (current == value)
        return;
    current = value;
    m_modified = true;
}

// The snapshot becomes the "before" side of the next log row, and a new log period starts with it.
void TClient::RememberValues()
{
    m_remembered = m_values;
    m_logRow.StartPeriod();
}

// One update writes every column, the normalised search names and a fresh ChangeDate. StoreWith
// runs it together with this period's log row. When that stores, the cached change list is dropped
// so Changes() reads it again. The result is true unless something throws.
bool TClient::Save()
{
    if (m_id == -1)
        throw ERuvoError(QStringLiteral("Cannot save uncreated client (in other words, creating the record failed in "
                                        "the first place)"));
    m_changeDate = Now();
    const Values& v = m_values;
    QString sql = QLatin1String("update Client set Deleted=") + QLatin1Char(v.deleted ? '1' : '0') +
                  QLatin1String(", LastName=") + quoted(v.text[cfLastName]) + QLatin1String(", FirstNames=") +
                  quoted(v.text[cfFirstNames]) + QLatin1String(", NormalizedLastName=") +
                  quoted(NormalizeForSearch(v.text[cfLastName])) + QLatin1String(", NormalizedFirstNames=") +
                  quoted(NormalizeForSearch(v.text[cfFirstNames])) + QLatin1String(", NormalizedFullName=") +
                  quoted(NormalizeForSearch(v.text[cfLastName] + QLatin1String(", ") + v.text[cfFirstNames])) +
                  QLatin1String(", IdentityNumber=") + quoted(v.text[cfIdentityNumber]) + QLatin1String(", Phone=") +
                  quoted(v.text[cfPhone]) + QLatin1String(", Address=") + quoted(v.text[cfAddress]) +
                  QLatin1String(", Occupation=") + quoted(v.text[cfOccupation]) + QLatin1String(", MaritalStatus='") +
                  number(v.maritalStatus) + QLatin1String("', Children=") + quoted(v.text[cfChildren]) +
                  QLatin1String(", DateOfBirth='") + DateTimeToSQL(v.dateOfBirth) + QLatin1String("', PlaceOfBirth=") +
                  quoted(v.text[cfPlaceOfBirth]) + QLatin1String(", BloodType='") + number(v.bloodType) +
                  QLatin1String("', Gender='") + number(v.gender) + QLatin1String("', AdditionalInfo=") +
                  quoted(v.text[cfAdditionalInfo]) + QLatin1String(", Email=") + quoted(v.text[cfEmail]) +
                  QLatin1String(", InitialVisitReason=") + quoted(v.text[cfInitialVisitReason]) +
                  QLatin1String(", ChangeDate='") + DateTimeToSQL(m_changeDate) + QLatin1Char('\'');
    for (int field = kFirstBackgroundField; field <= kLastBackgroundField; ++field)
        sql += QLatin1String(", ") + ClientFieldName(TClientField(field)) + QLatin1Char('=') + quoted(v.text[field]);
    // A guardian of 0 is stored as NULL.
    sql += QLatin1String(", GuardianID=") +
           (v.guardianID == 0 ? QStringLiteral("NULL") : QLatin1Char('\'') + number(v.guardianID) + QLatin1Char('\''));
    sql += QLatin1String(" where ID=") + number(m_id);
    // The row and this editing period's log row together.
    if (m_logRow.StoreWith([&] { m_database.Query(sql); }, [this] { return changeLogXml(); }))
        m_changes.reset();
    m_modified = false;
    return true;
}

// Delete relies on Save to write the mark. The new snapshot afterwards makes the next log period
// start from the deleted state.
bool TClient::Delete()
{
    if (m_id == -1)
        throw ERuvoError(QStringLiteral("Cannot delete unsaved client"));
    // The edits, the mark and the log row in one transaction.
    m_values.deleted = true;
    try {
        Save();
    } catch (...) {
        // If saving fails, the deleted flag is turned back so memory does not show a deletion the
        // table lacks.
        m_values.deleted = false;
        throw;
    }
    RememberValues();
    return true;
}

void TClient::UndoChanges()
{
    // The current edits are stored and logged first. After the swap, the remembered set holds
    // those stored values, and the current set holds the ones from the start of the period.
    Save();
    WriteChangeLog();
    // Undo restores a deleted client; the remembered mark stays the row's, so the next log row records it.
    const bool stored = m_values.deleted;
    m_values.deleted = false;
    m_remembered.deleted = stored;
    m_logRow.StartPeriod();
    Values& a = m_values;
    Values& b = m_remembered;
    // Swapping instead of copying makes the next log row run from the stored values back to the
    // restored ones. m_modified then makes the next save or destructor write them.
    Swap(a.bloodType, b.bloodType);
    Swap(a.gender, b.gender);
    Swap(a.maritalStatus, b.maritalStatus);
    Swap(a.guardianID, b.guardianID);
    Swap(a.dateOfBirth, b.dateOfBirth);
    Swap(a.text, b.text);
    m_modified = true;
}

// Flags are logged as 1 or 0 and numbers in decimal. The birth date goes through
// DateTimeToSQLOrDash, and every other field is logged as its text.
QString TClient::logText(const Values& values, TClientField field)
{
    switch (field) {
    case cfDeleted:
        return values.deleted ? QStringLiteral("1") : QStringLiteral("0");
    case cfBloodType:
        return number(values.bloodType);
    case cfGender:
        return number(values.gender);
    case cfMaritalStatus:
        return number(values.maritalStatus);
    case cfGuardianID:
        return number(values.guardianID);
    case cfDateOfBirth:
        return DateTimeToSQLOrDash(values.dateOfBirth);
    default:
        return values.text[field];
    }
}

QString TClient::changeLogXml() const
{
    // Every field goes in under its lower-case column name, with its remembered and current text.
    QList<TLoggedField> fields;
    for (int i = 0; i < cfCount; ++i) {
        const auto field = TClientField(i);
        fields.append({ClientFieldName(field).toLower(), logText(m_remembered, field), logText(m_values, field)});
    }
    return ChangeLogDocument(QStringLiteral("client"), m_id, fields);
}

// A modified client is saved, which writes the log row with the update. Otherwise only the log row
// is stored, if there is one to store.
void TClient::WriteChangeLog()
{
    if (m_id == -1)
        return;
    if (m_modified) {
        Save();
        return;
    }
    if (m_logRow.Store(changeLogXml()))
        m_changes.reset();
}

const QList<TClientChange>& TClient::Changes()
{
    // The list is loaded once and cached until Save or WriteChangeLog stores a log row and resets
    // it.
    if (!m_changes) {
        auto changes = std::make_unique<QList<TClientChange>>();
        if (m_database.Query(QLatin1String("select Date, Data from ClientChangeLog where ClientID=") + number(m_id) +
                             QLatin1String(" order by Date desc, ID desc"))) {
            // Query already stands on the first row, so the loop reads before it calls Next.
            do {
                // The engine's clock wrote the dates in UTC.
                changes->append({UTCToLocalDateTime(SQLToDateTime(m_database.Fields()[0].AsString())),
                                 m_database.Fields()[1].AsString()});
            } while (m_database.Next());
        }
        m_changes = std::move(changes);
    }
    return *m_changes;
}

// The result is empty when the choice is allowed, otherwise the refusal text. The walk follows
// GuardianID upward. For example, client 5 choosing 8, whose guardian is 5: 8 is not 5, then 5 is,
// so the answer is the dependent refusal. A missing row or a NULL guardian reads as 0 and ends the
// walk.
QString GuardianRefusal(TRuvoDatabase& database, int clientID, int guardianID)
{
    if (guardianID == clientID)
        return RS(rsguardianisself);
    // Up the chosen one's guardians; a loop already in older data ends the walk.
    QList<int> seen;
    for (int id = guardianID; id != 0 && !seen.contains(id);) {
        if (id == clientID)
            return RS(rsguardianisdependent);
        seen.append(id);
        id = database.Query(QLatin1String("select GuardianID from Client where ID = ") + number(id))
                 ? database.Fields()[0].AsInteger()
                 : 0;
    }
    return QString();
}

// --- TClients -------------------------------------------------------------------------------------

namespace {

// The result is a quoted like pattern matching values that start with the term.
QString likePrefix(const QString& term)
{
    return QLatin1Char('\'') + SQLQuote(term) + QLatin1String("%'");
}

// A prefix of a normalised name column. The column and the term are both lower case and hold no wildcard,
// so the case-sensitive glob finds what a like would, and the engine serves it from the column's index.
QString namePrefix(const char* column, const QString& name)
{
    return QLatin1String(column) + QLatin1String(" glob '") + SQLQuote(name) + QLatin1String("*'");
}

} // namespace

// These column positions are valid only when Search set them; the Has... checks in TClients guard
// each read.
TDateTime TClientRows::FirstVisitDate(int i) const
{
    return SQLToDateTime(m_rows.Field(i, m_firstVisitColumn).AsString());
}

TDateTime TClientRows::LastVisitDate(int i) const
{
    return SQLToDateTime(m_rows.Field(i, m_lastVisitColumn).AsString());
}

QString TClientRows::Address(int i) const
{
    return m_rows.Field(i, m_detailColumn).AsString();
}

TDateTime TClientRows::DateOfBirth(int i) const
{
    // The birth date is the column right after Address.
    return SQLToDateTime(m_rows.Field(i, m_detailColumn + 1).AsString());
}

TClients::TClients(TRuvoDatabase& database) : m_database(database)
{
    ClearCriteria();
}

TClients::~TClients() = default;

void TClients::ClearCriteria()
{
    m_includeDeleted = false;
    m_email.clear();
    m_guardianID = 0;
    m_name.clear();
    m_phone.clear();
    m_uninvoicedOnly = false;
    m_visitDateFrom = NullDate;
    m_visitDateTo = NullDate;
    m_visitReason.clear();
    m_address.clear();
    m_identityNumber.clear();
    m_occupation.clear();
}

// The name and reason terms are normalised in place, so the members keep the normalised text.
// Columns 0 to 3 are fixed, then the optional visit date, then the details, and Search must
// compute the same positions.
QString TClients::SearchSQL(int sortColumn, bool ascending)
{
    m_name = NormalizeForSearch(m_name);
    m_visitReason = NormalizeForSearch(m_visitReason);

    // The list needs the names at once; a visit date only to sort by it, else per row shown (Details).
    QString sql = QStringLiteral("select ID, LastName, FirstNames, Deleted");
    if (sortColumn == 2)
        sql += QLatin1String(", ") + firstVisitSQL(QStringLiteral("Client.ID")) + QLatin1String(" as FirstVisitDate");
    if (sortColumn == 3)
        sql += QLatin1String(", ") + lastVisitSQL(QStringLiteral("Client.ID")) + QLatin1String(" as LastVisitDate");
    if (m_withDetails)
        sql += QLatin1String(", Address, DateOfBirth");
    sql += QLatin1String(" from Client");
    bool first = true;
    auto condition = [&](const QString& text) {
        sql += (first ? QLatin1String(" where ") : QLatin1String(" and ")) + text;
        first = false;
    };
    if (!m_includeDeleted)
        condition(QStringLiteral("Deleted = 0"));
    if (!m_name.isEmpty())
        condition(QLatin1Char('(') + namePrefix("NormalizedLastName", m_name) + QLatin1String(" or ") +
                  namePrefix("NormalizedFirstNames", m_name) + QLatin1String(" or ") +
                  namePrefix("NormalizedFullName", m_name) + QLatin1Char(')'));
    if (!m_phone.isEmpty()) {
        QString term = m_phone;
        // The punctuation is stripped from both the term and the stored phone. For example, a term
        // of 040-123 45 becomes 04012345 and matches a stored 040 123 4567.
        for (const char c : {'-', '+', ' ', '(', ')'})
            term.remove(QLatin1Char(c));
        condition(QLatin1String("REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(Phone, '-', ''), '+', ''), ' ', ''), "
                                "'(', ''), ')', '') like ") +
                  likePrefix(term));
    }
    if (!m_email.isEmpty())
        condition(QLatin1String("Email like ") + likePrefix(m_email));
    // The visit reason is matched anywhere in the text (a leading %), while the other text
    // criteria only match a prefix.
    if (!m_visitReason.isEmpty())
        condition(QLatin1String("ID in (select ClientID from Visit where NormalizedReason like '%") +
                  SQLQuote(m_visitReason) + QLatin1String("%')"));
    if (!m_address.isEmpty())
        condition(QLatin1String("Address like ") + likePrefix(m_address));
    if (!m_identityNumber.isEmpty())
        condition(QLatin1String("IdentityNumber like ") + likePrefix(m_identityNumber));
    if (!m_occupation.isEmpty())
        condition(QLatin1String("Occupation like ") + likePrefix(m_occupation));
    QStringList dates;
    // A client matches when at least one of its visits lies within both bounds.
    if (IsValidDate(m_visitDateFrom))
        dates << QLatin1String("Date >= '") + DateTimeToSQL(m_visitDateFrom) + QLatin1Char('\'');
    if (IsValidDate(m_visitDateTo)) {
        // A bound without a time of day means the whole of that day.
        if (DateOf(m_visitDateTo) == m_visitDateTo)
            dates << QLatin1String("Date < '") + DateTimeToSQL(m_visitDateTo + 1) + QLatin1Char('\'');
        else
            dates << QLatin1String("Date <= '") + DateTimeToSQL(m_visitDateTo) + QLatin1Char('\'');
    }
    if (!dates.isEmpty())
        condition(QLatin1String("ID in (select ClientID from Visit where ") + dates.join(QLatin1String(" and ")) +
                  QLatin1Char(')'));
    // A visit counts when it is not deleted, has a payment, is not fully paid, and is on no
    // invoice other than deleted ones or ones with status 6.
    if (m_uninvoicedOnly)
        condition(QStringLiteral(
            "ID in (select ClientID from Visit where Deleted=0 and Payment != 0 and Paid < Payment and ID not in "
            "(select VisitID from InvoiceItem where InvoiceID not in (select ID from Invoice where Deleted=1 or "
            "Status=6)))"));
    if (m_guardianID != 0)
        condition(QLatin1String("GuardianID=") + number(m_guardianID));

    const QString desc = ascending ? QString() : QStringLiteral(" desc");
    // With a name term the three name indexes find the few rows and they are sorted after; ordering through the
    // list's index instead would walk every client. The "+" keeps the engine from that index, and orders the same.
    const QString nameKey =
        m_name.isEmpty() ? QStringLiteral("NormalizedFullName") : QStringLiteral("+NormalizedFullName");
    const QString byName = QLatin1String(", ") + nameKey + desc;
    // Columns 1 and 4 sort by name, and any other value leaves the order to the engine. Every
    // other sorted column falls back to the name for ties.
    switch (sortColumn) {
    case 1:
    case 4:
        sql += QLatin1String(" order by ") + nameKey + desc;
        break;
    case 2:
        sql += QLatin1String(" order by FirstVisitDate") + desc + byName;
        break;
    case 3:
        sql += QLatin1String(" order by LastVisitDate") + desc + byName;
        break;
    case 5:
        sql += QLatin1String(" order by Deleted") + desc + byName;
        break;
    case 6:
        sql += QLatin1String(" order by Address") + desc + byName;
        break;
    case 7:
        sql += QLatin1String(" order by DateOfBirth") + desc + byName;
        break;
    default:
        break;
    }
    return sql;
}

bool TClients::Search(int sortColumn, bool ascending)
{
    TClientRows result;
    result.m_rows = m_database.QueryRows(SearchSQL(sortColumn, ascending));
    // The optional columns start at 4. For example, sort column 3 with details puts the last visit
    // in column 4 and the address and birth date in columns 5 and 6.
    int column = 4;
    if (sortColumn == 2)
        result.m_firstVisitColumn = column++;
    if (sortColumn == 3)
        result.m_lastVisitColumn = column++;
    if (m_withDetails)
        result.m_detailColumn = column;
    m_result = std::move(result);
    return m_result.Count() > 0;
}

TClientDetails TClients::Details(int clientID) const
{
    // The lookup connection is cloned on first use and kept. Its own queries do not replace the
    // current result of m_database.
    if (!m_lookup)
        m_lookup = m_database.Clone();
    const QString id = number(clientID);
    TClientDetails details;
    // If no row has the id, the details keep their default values.
    if (!m_lookup->Query(QLatin1String("select Address, DateOfBirth, ") + firstVisitSQL(id) + QLatin1String(", ") +
                         lastVisitSQL(id) + QLatin1String(" from Client where ID = ") + id))
        return details;
    const TFields f = m_lookup->Fields();
    details.address = f[0].AsString();
    details.dateOfBirth = SQLToDateTime(f[1].AsString());
    details.firstVisitDate = SQLToDateTime(f[2].AsString());
    details.lastVisitDate = SQLToDateTime(f[3].AsString());
    return details;
}

TDateTime TClients::FirstVisitDate(int i) const
{
    // The result's column is used when the search fetched it; otherwise each call costs one lookup
    // query.
    return m_result.HasFirstVisitDate() ? m_result.FirstVisitDate(i) : Details(ID(i)).firstVisitDate;
}

TDateTime TClients::LastVisitDate(int i) const
{
    return m_result.HasLastVisitDate() ? m_result.LastVisitDate(i) : Details(ID(i)).lastVisitDate;
}

QString TClients::Address(int i) const
{
    return m_result.HasDetails() ? m_result.Address(i) : Details(ID(i)).address;
}

TDateTime TClients::DateOfBirth(int i) const
{
    return m_result.HasDetails() ? m_result.DateOfBirth(i) : Details(ID(i)).dateOfBirth;
}

std::unique_ptr<TClient> TClients::Client(int i) const
{
    return std::make_unique<TClient>(m_database, ID(i));
}

std::unique_ptr<TClient> TClients::NewClient() const
{
    // The -1 id makes the constructor insert a new row at once.
    return std::make_unique<TClient>(m_database, -1);
}
