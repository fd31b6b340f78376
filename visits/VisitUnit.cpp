/*
 * Reads, edits and saves rows of the Visit table and keeps each row's history in VisitChangeLog as
 * XML documents of old and new values. TVisit loads a row into a Values set and remembers a copy
 * at the start of each editing period. Its setters mark it modified, and Save writes one update
 * together with a log row through m_logRow; the destructor writes whatever is still pending. The
 * log is read back newest first, parsed with QDomDocument and replayed to undo or roll back, while
 * payments that invoices wrote through WriteInvoicePayment are kept out of those replays. TVisits
 * selects a client's visit IDs in a chosen order and reads list columns by row.
 */
#include "visits/VisitUnit.h"

#include "app/ResourceStrings.h"
#include "storage/DatabaseUnit.h"
#include "visits/VisitTypeUnit.h"

#include <QDomDocument>

#include <optional>

namespace {

// Indexed directly by TVisitColumn, so the entries must follow the enum order. The log uses the
// lower-cased names as element tags, and Save's range loop from vcBodyImage to vcBirth depends on
// this order.
const char* const kColumnNames[vcCount] = {
    "Deleted",
    "Date",
    "Reason",
    "PainAssessment",
    "History",
    "IrritatingFactors",
    "MitigatingFactors",
    "AdditionalInfo",
    "BodyImage",
    "BodyImageFormat",
    "BodyImage2",
    "BodyImage2Format",
    "Image3",
    "Image3Format",
    "Examination",
    "Diagnosis",
    "Prognosis",
    "Plan",
    "Treatment",
    "Birth",
    "Paid",
    "Payment",
    "PaymentVAT",
    "PaidDate",
    "FormType",
    "Height",
    "Weight",
    "Age",
    "Etiology",
    "SignificantFindings",
    "SpecialConsiderations",
    "Changes",
    "Summary",
    "Interview",
    "DisplayFields1",
    "DisplayFields2",
    "DisplayFields3",
    "Description",
};

// Text columns in the order the update statement writes them after PaidDate and FormType.
constexpr TVisitColumn kTrailingSaveColumns[] = {
    vcHeight,     vcWeight,    vcAge,     vcEtiology,       vcSignificantFindings, vcSpecialConsiderations,
    vcChanges,    vcInterview, vcSummary, vcDisplayFields1, vcDisplayFields2,      vcDisplayFields3,
    vcDescription};

// Builds an SQL string literal by putting the SQLQuote result between single quotes.
QString quoted(const QString& text)
{
    return QLatin1Char('\'') + SQLQuote(text) + QLatin1Char('\'');
}

QString number(int value)
{
    return QString::number(value);
}

QString outOfBounds()
{
    return QStringLiteral("Index out of bounds");
}

// The root attributes of a visit's log entry that an invoice wrote.
const QString kInvoiceAttribute = QStringLiteral("invoice");
const QString kPaymentAttribute = QStringLiteral("payment");
// Values of the payment attribute: "marked" when the invoice set the payment and "restored" when
// it gave the payment back.
const QString kMarked = QStringLiteral("marked");
const QString kRestored = QStringLiteral("restored");

} // namespace

// The column must be within 0 to vcCount-1.
QString VisitColumnName(TVisitColumn column)
{
    return QLatin1String(kColumnNames[column]);
}

// The seven columns that have their own Values members are not text. Every other column in range
// is text, including the image, image format, Birth and display list columns.
bool IsVisitTextColumn(TVisitColumn column)
{
    switch (column) {
    case vcDeleted:
    case vcDate:
    case vcPaid:
    case vcPayment:
    case vcPaymentVAT:
    case vcPaidDate:
    case vcFormType:
        return false;
    default:
        return column >= 0 && column < vcCount;
    }
}

// --- TVisit ---------------------------------------------------------------------------------------

TVisit::TVisit(TRuvoDatabase& database, int id, int clientID) : m_database(database)
{
    // An existing visit is only loaded; no row or log entry is written.
    if (id != -1) {
        m_id = id;
        load();
        return;
    }
    // A new visit needs a client ID of at least 1.
    if (clientID < 1)
        throw ERuvoError(QStringLiteral("Cannot create a new visit for unspecified client"));
    m_clientID = clientID;
    Clear();
    // Remembered before the date is set, so the first log entry shows the date as changed from its
    // cleared value.
    RememberValues();
    m_createDate = Now();
    m_changeDate = m_createDate;
    m_values.date = Today();
    // The row and its first log entry (the date set) are stored together.
    m_logRow.StoreWith(
        [this] {
            m_database.Query(
                QLatin1String("insert into Visit (CreateDate, ChangeDate, Date, Deleted, ClientID) values ('") +
                DateTimeToSQL(m_createDate) + QLatin1String("', '") + DateTimeToSQL(m_changeDate) +
                QLatin1String("', '") + DateTimeToSQL(m_values.date) + QLatin1String("', 0, ") + number(m_clientID) +
                QLatin1Char(')'));
            // Taken inside the store callback, right after the insert on the same connection.
            m_id = int(m_database.LastInsertID());
        },
        [this] { return changeLogXml(); });
}

TVisit::~TVisit()
{
    try {
        // Saves pending edits or stores the log row of the editing period.
        WriteChangeLog();
    } catch (const std::exception& e) {
        // Nothing may leave a destructor; the user still has to hear that the last edits were not stored.
        ShowMessage(QString::fromUtf8(e.what()));
    } catch (...) {
        ShowMessage(QStringLiteral("The change log of visit %1 could not be written").arg(m_id));
    }
}

// The field indices follow the select list, not the TVisitColumn order; a new column needs both
// updated together.
void TVisit::load()
{
    const QString sql =
        QLatin1String("select ClientID, Date, Reason, PainAssessment, History, IrritatingFactors, MitigatingFactors, "
                      "AdditionalInfo, Deleted, CreateDate, ChangeDate, BodyImage, BodyImage2, Examination, ") +
        QLatin1String("Diagnosis, Prognosis, Plan, Treatment, Birth, Paid, FormType, Height, Weight, Age, Etiology, "
                      "SignificantFindings, SpecialConsiderations, Changes, Interview, ") +
        QLatin1String("Summary, BodyImageFormat, BodyImage2Format, Payment, PaymentVAT, PaidDate, Image3, "
                      "Image3Format, DisplayFields1, DisplayFields2, DisplayFields3, Description from Visit where "
                      "ID = ") +
        number(m_id);
    if (!m_database.Query(sql))
        throw ERuvoError(QLatin1String("Failed to find an existing visit with ID ") + number(m_id));
    const TFields f = m_database.Fields();
    Values& v = m_values;
    m_clientID = f[0].AsInteger();
    v.date = SQLToDateTime(f[1].AsString());
    v.text[vcReason] = f[2].AsString();
    v.text[vcPainAssessment] = f[3].AsString();
    v.text[vcHistory] = f[4].AsString();
    v.text[vcIrritatingFactors] = f[5].AsString();
    v.text[vcMitigatingFactors] = f[6].AsString();
    v.text[vcAdditionalInfo] = f[7].AsString();
    v.deleted = f[8].AsBoolean();
    m_createDate = SQLToDateTime(f[9].AsString());
    m_changeDate = SQLToDateTime(f[10].AsString());
    v.text[vcBodyImage] = f[11].AsString();
    v.text[vcBodyImage2] = f[12].AsString();
    v.text[vcExamination] = f[13].AsString();
    v.text[vcDiagnosis] = f[14].AsString();
    v.text[vcPrognosis] = f[15].AsString();
    v.text[vcPlan] = f[16].AsString();
    v.text[vcTreatment] = f[17].AsString();
    v.text[vcBirth] = f[18].AsString();
    v.paid = f[19].AsInteger();
    v.formType = f[20].AsInteger();
    v.text[vcHeight] = f[21].AsString();
    v.text[vcWeight] = f[22].AsString();
    v.text[vcAge] = f[23].AsString();
    v.text[vcEtiology] = f[24].AsString();
    v.text[vcSignificantFindings] = f[25].AsString();
    v.text[vcSpecialConsiderations] = f[26].AsString();
    v.text[vcChanges] = f[27].AsString();
    v.text[vcInterview] = f[28].AsString();
    v.text[vcSummary] = f[29].AsString();
    v.text[vcBodyImageFormat] = f[30].AsString();
    v.text[vcBodyImage2Format] = f[31].AsString();
    v.payment = f[32].AsInteger();
    v.paymentVAT = f[33].AsInteger();
    v.paidDate = SQLToDateTime(f[34].AsString());
    v.text[vcImage3] = f[35].AsString();
    v.text[vcImage3Format] = f[36].AsString();
    v.text[vcDisplayFields1] = f[37].AsString();
    v.text[vcDisplayFields2] = f[38].AsString();
    v.text[vcDisplayFields3] = f[39].AsString();
    v.text[vcDescription] = f[40].AsString();
    // Records what the row holds, so that Save and adoptOutsidePayment can tell a payment changed
    // here from one written elsewhere.
    m_storedPaid = v.paid;
    m_storedPaidDate = v.paidDate;
    m_createdBy.clear();
    // The loaded values start the editing period that the next log row compares against.
    RememberValues();
}

const QString& TVisit::Text(TVisitColumn column) const
{
    if (!IsVisitTextColumn(column))
        throw ERuvoError(QLatin1String("Visit field ") + VisitColumnName(column) + QLatin1String(" is no text"));
    return m_values.text[column];
}

// Birth and the display lists are refused here; the lists change only through SetDisplayFields,
// TakeDisplayFields and copyInto, which encode or copy them.
void TVisit::SetText(TVisitColumn column, const QString& value)
{
    if (!IsVisitTextColumn(column) || column == vcBirth || column == vcDisplayFields1 || column == vcDisplayFields2 ||
        column == vcDisplayFields3)
        throw ERuvoError(QLatin1String("Visit field ") + VisitColumnName(column) +
                         QLatin1String(" has no text setter"));
    setText(column, value);
}

// Does nothing when the value is equal, so m_modified records only real changes.
void TVisit::setText(TVisitColumn column, const QString& value)
{
    QString& current = m_values.text[column];
    if (current == value)
        return;
    current = value;
    m_modified = true;
}

void TVisit::setInteger(int& field, int value)
{
    if (field == value)
        return;
    field = value;
    m_modified = true;
}

void TVisit::setDateTime(TDateTime& field, TDateTime value)
{
    if (field == value)
        return;
    field = value;
    m_modified = true;
}

void TVisit::SetDate(TDateTime value)
{
    setDateTime(m_values.date, value);
}

void TVisit::SetPaidDate(TDateTime value)
{
    setDateTime(m_values.paidDate, value);
}

void TVisit::SetPaid(int value)
{
    setInteger(m_values.paid, value);
}

void TVisit::SetPayment(int value)
{
    setInteger(m_values.payment, value);
}

void TVisit::SetPaymentVAT(int value)
{
    setInteger(m_values.paymentVAT, value);
}

void TVisit::SetDisplayFields1(const TVisitFieldList& value)
{
    setText(vcDisplayFields1, EncodeFieldList(value));
}

void TVisit::SetDisplayFields2(const TVisitFieldList& value)
{
    setText(vcDisplayFields2, EncodeFieldList(value));
}

void TVisit::SetDisplayFields3(const TVisitFieldList& value)
{
    setText(vcDisplayFields3, EncodeFieldList(value));
}

// Takes a type's lists only for columns still equal to their remembered value. For example, if the
// user edited list 2, lists 1 and 3 are replaced and list 2 stays. The remembered copy is updated
// too, so the taken list does not appear in the log as an edit, and m_modified is not set.
void TVisit::TakeDisplayFields(const TVisitFieldList& list1, const TVisitFieldList& list2, const TVisitFieldList& list3)
{
    const std::pair<TVisitColumn, const TVisitFieldList*> lists[] = {
        {vcDisplayFields1, &list1}, {vcDisplayFields2, &list2}, {vcDisplayFields3, &list3}};
    for (const auto& [column, list] : lists) {
        // A list the user changed in this editing period is the user's.
        if (m_values.text[column] != m_remembered.text[column])
            continue;
        m_values.text[column] = EncodeFieldList(*list);
        m_remembered.text[column] = m_values.text[column];
    }
}

// Starts a new editing period: later log rows compare against this copy.
void TVisit::RememberValues()
{
    m_remembered = m_values;
    m_logRow.StartPeriod();
}

void TVisit::Clear()
{
    // A cleared visit keeps its deleted mark.
    const bool deleted = m_values.deleted;
    m_values = Values();
    m_values.deleted = deleted;
    m_createdBy.clear();
}

// Takes over a payment that another writer stored in the row since this object loaded or saved it.
// For example, loaded paid 0 and row now 500 sets the value and the stored paid to 500. Nothing
// changes when the row is gone or still holds the stored values.
void TVisit::adoptOutsidePayment()
{
    const TResultRows row =
        m_database.QueryRows(QLatin1String("select Paid, PaidDate from Visit where ID=") + number(m_id));
    if (row.RowCount() == 0)
        return;
    const int paid = row.Field(0, 0).AsInteger();
    const TDateTime paidDate = SQLToDateTime(row.Field(0, 1).AsString());
    if (paid == m_storedPaid && paidDate == m_storedPaidDate)
        return;
    m_values.paid = m_storedPaid = paid;
    m_values.paidDate = m_storedPaidDate = paidDate;
}

bool TVisit::Save()
{
    if (m_id == -1)
        throw ERuvoError(
            QStringLiteral("Cannot save uncreated visit (in other words, creating the record failed in the "
                           "first place)"));
    m_changeDate = Now();
    const Values& v = m_values;
    // Compared with what the row held at load or last save, not with the remembered values.
    const bool writePaid = m_storedPaid != v.paid;
    const bool writePaidDate = m_storedPaidDate != v.paidDate;
    // The normalized reason is stored next to the reason itself for searching.
    QString sql = QLatin1String("update Visit set Deleted=") + QLatin1Char(v.deleted ? '1' : '0') +
                  QLatin1String(", Date='") + DateTimeToSQL(v.date) + QLatin1String("', Reason=") +
                  quoted(v.text[vcReason]) + QLatin1String(", NormalizedReason=") +
                  quoted(NormalizeForSearch(v.text[vcReason]));
    auto text = [&](TVisitColumn column) {
        sql += QLatin1String(", ") + VisitColumnName(column) + QLatin1Char('=') + quoted(v.text[column]);
    };
    auto integer = [&](const char* column, int value) {
        sql += QLatin1String(", ") + QLatin1String(column) + QLatin1String("='") + number(value) + QLatin1Char('\'');
    };
    for (const TVisitColumn column :
         {vcPainAssessment, vcHistory, vcIrritatingFactors, vcMitigatingFactors, vcAdditionalInfo})
        text(column);
    sql += QLatin1String(", ChangeDate='") + DateTimeToSQL(m_changeDate) + QLatin1Char('\'');
    // Relies on the enum order from BodyImage to Birth: the images and their formats, then
    // Examination to Treatment, then Birth.
    for (int column = vcBodyImage; column <= vcBirth; ++column)
        text(TVisitColumn(column));
    // Unchanged here, the row keeps what an invoice may have written meanwhile; only an empty column is filled.
    if (writePaid)
        integer("Paid", v.paid);
    else
        sql += QLatin1String(", Paid=ifnull(Paid, '") + number(v.paid) + QLatin1String("')");
    integer("Payment", v.payment);
    integer("PaymentVAT", v.paymentVAT);
    if (writePaidDate)
        sql += QLatin1String(", PaidDate='") + DateTimeToSQL(v.paidDate) + QLatin1Char('\'');
    else
        sql += QLatin1String(", PaidDate=ifnull(PaidDate, '") + DateTimeToSQL(v.paidDate) + QLatin1String("')");
    integer("FormType", v.formType);
    for (const TVisitColumn column : kTrailingSaveColumns)
        text(column);
    sql += QLatin1String(" where ID=") + number(m_id);
    // When a log row was stored, the cached log is dropped so that ChangeLog reads it again.
    if (m_logRow.StoreWith([&] { m_database.Query(sql); }, [this] { return changeLogXml(); }))
        m_changeLog.reset();
    m_modified = false;
    // The row now holds these payment values, so the next Save writes them only if they change
    // again.
    m_storedPaid = v.paid;
    m_storedPaidDate = v.paidDate;
    return true;
}

bool TVisit::Delete()
{
    if (m_id == -1)
        throw ERuvoError(QStringLiteral("Cannot delete unsaved visit"));
    // The edits, the mark and the log row in one statement pair.
    m_values.deleted = true;
    try {
        Save();
    } catch (...) {
        m_values.deleted = false;
        throw;
    }
    // The deleted state becomes the base of the next editing period.
    RememberValues();
    return true;
}

void TVisit::UndoChanges()
{
    // The current edits and their log row are stored first, so that the undo becomes an entry of
    // its own.
    Save();
    WriteChangeLog();
    // The remembered set keeps the row's deleted mark, so that the next log row records a restore.
    const bool stored = m_values.deleted;
    // After the swap, the values hold the state at the start of the period, and the remembered set
    // holds what the row now stores.
    std::swap(m_values, m_remembered);
    m_values.deleted = false;
    m_remembered.deleted = stored;
    m_logRow.StartPeriod();
    // Undoing the user's own edits never takes back a payment an invoice made meanwhile.
    adoptOutsidePayment();
    // Marked so that the next Save writes the undone state and logs it.
    m_modified = true;
}

// Formats any column as it appears in the log: deleted as "1" or "0", dates through
// DateTimeToSQLOrDash, integers in decimal; applyValue reads these back.
QString TVisit::logText(const Values& values, TVisitColumn column)
{
    switch (column) {
    case vcDeleted:
        return values.deleted ? QStringLiteral("1") : QStringLiteral("0");
    case vcDate:
        return DateTimeToSQLOrDash(values.date);
    case vcPaidDate:
        return DateTimeToSQLOrDash(values.paidDate);
    case vcPaid:
        return number(values.paid);
    case vcPayment:
        return number(values.payment);
    case vcPaymentVAT:
        return number(values.paymentVAT);
    case vcFormType:
        return number(values.formType);
    default:
        return values.text[column];
    }
}

// Lists every column, with the old value from the remembered set and the new one from the current
// values.
QString TVisit::changeLogXml() const
{
    QList<TLoggedField> fields;
    for (int i = 0; i < vcCount; ++i) {
        const auto column = TVisitColumn(i);
        fields.append({VisitColumnName(column).toLower(), logText(m_remembered, column), logText(m_values, column)});
    }
    return ChangeLogDocument(QStringLiteral("visit"), m_id, fields);
}

// Nothing is written for a visit that has no row. With pending edits Save stores both the update
// and the log row; otherwise only the log row is stored.
void TVisit::WriteChangeLog()
{
    if (m_id == -1)
        return;
    if (m_modified) {
        Save();
        return;
    }
    if (m_logRow.Store(changeLogXml()))
        m_changeLog.reset();
}

// Cached until a Save or WriteChangeLog stores a log row; index 0 is the newest entry.
const QList<TVisitChange>& TVisit::ChangeLog()
{
    if (!m_changeLog) {
        auto log = std::make_unique<QList<TVisitChange>>();
        // Rows of the same second come newest first too, so that a rollback replays them in the order written.
        if (m_database.Query(QLatin1String("select Date, Data from VisitChangeLog where VisitID=") + number(m_id) +
                             QLatin1String(" order by Date desc, ID desc"))) {
            do {
                const TFields f = m_database.Fields();
                // The engine's clock wrote the dates in UTC.
                log->append({f[1].AsString(), UTCToLocalDateTime(SQLToDateTime(f[0].AsString())), QString()});
            } while (m_database.Next());
        }
        m_changeLog = std::move(log);
    }
    return *m_changeLog;
}

// Throws rsvisitchangeunreadable, with the entry's date and a detail, when the XML or a number is
// unreadable. Elements whose tag matches no column name, ignoring case, are skipped.
TVisit::ParsedChange TVisit::parseChange(const TVisitChange& entry)
{
    auto unreadable = [&](const QString& detail) {
        return ERuvoError(RSFormat(rsvisitchangeunreadable, {DateTimeToText(entry.Date), detail}));
    };
    QDomDocument document;
    QString message;
    int line = 0;
    int column = 0;
    if (!document.setContent(entry.Data, &message, &line, &column))
        throw unreadable(QStringLiteral("%1 (%2:%3)").arg(message).arg(line).arg(column));
    ParsedChange change;
    const QDomElement root = document.documentElement();
    // Any entry with an invoice attribute counts as the invoice's, but only payment="marked"
    // counts as an invoice payment.
    change.byInvoice = root.hasAttribute(kInvoiceAttribute);
    change.invoicePayment = change.byInvoice && root.attribute(kPaymentAttribute) == kMarked;
    for (QDomElement element = root.firstChildElement(); !element.isNull(); element = element.nextSiblingElement()) {
        const QString key = element.tagName().toLower();
        for (int i = 0; i < vcCount; ++i) {
            const auto target = TVisitColumn(i);
            if (key != VisitColumnName(target).toLower())
                continue;
            if (target == vcPaid || target == vcPayment || target == vcPaymentVAT || target == vcFormType) {
                // An old value that is not there, or empty, reads as none; a new one must be a number.
                for (const QString& attribute : {QStringLiteral("old"), QStringLiteral("new")}) {
                    const QString value = element.attribute(attribute);
                    bool ok = false;
                    // Converted only for its ok flag.
                    static_cast<void>(value.toInt(&ok));
                    if (!ok && !(attribute == QLatin1String("old") && value.isEmpty()))
                        throw unreadable(key + QLatin1String(" = \"") + value + QLatin1Char('"'));
                }
            }
            // hasOld lets rollbackTarget tell a missing old value from an empty one.
            change.values.append({target, element.attribute(QStringLiteral("old")),
                                  element.attribute(QStringLiteral("new")),
                                  element.hasAttribute(QStringLiteral("old"))});
            break;
        }
    }
    return change;
}

// Reads values in the form logText writes: only "1" marks the visit deleted, and an integer that
// fails to parse becomes 0.
void TVisit::applyValue(Values& values, TVisitColumn column, const QString& value)
{
    switch (column) {
    case vcDeleted:
        values.deleted = value == QLatin1String("1");
        break;
    case vcDate:
        values.date = SQLToDateTime(value);
        break;
    case vcPaidDate:
        values.paidDate = SQLToDateTime(value);
        break;
    case vcPaid:
        values.paid = value.toInt();
        break;
    case vcPayment:
        values.payment = value.toInt();
        break;
    case vcPaymentVAT:
        values.paymentVAT = value.toInt();
        break;
    case vcFormType:
        values.formType = value.toInt();
        break;
    default:
        values.text[column] = value;
        break;
    }
}

void TVisit::applyParsed(const ParsedChange& change)
{
    for (const LoggedValue& logged : change.values)
        applyValue(m_values, logged.column, logged.newValue);
}

// Writes the entry's new values straight into the current values, without marking the visit
// modified.
void TVisit::ApplyChange(const TVisitChange& entry)
{
    if (m_id == -1)
        return;
    applyParsed(parseChange(entry));
}

// The index counts from the newest entry, as in ChangeLog. chosen is the same entry counted from
// the oldest; for example, with 5 entries, index 0 gives chosen 4 and index 4 gives chosen 0.
TVisit::Values TVisit::rollbackTarget(int index)
{
    const QList<TVisitChange>& log = ChangeLog();
    if (index < 0 || index >= log.size())
        throw ERuvoError(outOfBounds());
    // Oldest first.
    QList<ParsedChange> entries;
    entries.reserve(log.size());
    for (qsizetype i = log.size() - 1; i >= 0; --i)
        entries.append(parseChange(log[i]));
    const qsizetype chosen = log.size() - 1 - index;

    // Each field starts from the value its oldest entry changed it from: a field first changed after the chosen
    // entry goes back to its value before that change, and a field no entry logs (written by an earlier version,
    // or by an upgrade) keeps the value it was loaded with. What invoices wrote is theirs, never replayed.
    Values target = m_remembered;
    // Marks the columns whose starting value was already taken from their oldest non-invoice
    // entry.
    std::array<bool, vcCount> based{};
    for (const ParsedChange& entry : entries) {
        if (entry.byInvoice)
            continue;
        for (const LoggedValue& logged : entry.values) {
            if (based[size_t(logged.column)])
                continue;
            based[size_t(logged.column)] = true;
            if (logged.hasOld)
                applyValue(target, logged.column, logged.oldValue);
        }
    }
    // Replays the new values from the oldest entry up to and including the chosen one, skipping
    // invoice entries.
    for (qsizetype i = 0; i <= chosen; ++i) {
        if (entries.at(i).byInvoice)
            continue;
        for (const LoggedValue& logged : entries.at(i).values)
            applyValue(target, logged.column, logged.newValue);
    }

    // A payment an invoice made stays: the newest entry that logs the payment is the invoice's, or the row's payment
    // is not the one the log ends with (an earlier version marked it without an entry).
    const TResultRows row =
        m_database.QueryRows(QLatin1String("select Paid, PaidDate from Visit where ID=") + number(m_id));
    const int rowPaid = row.Field(0, 0).AsInteger();
    const TDateTime rowPaidDate = SQLToDateTime(row.Field(0, 1).AsString());
    std::optional<QString> loggedPaid;
    std::optional<QString> loggedPaidDate;
    std::optional<bool> byInvoice;
    // Walks from newest to oldest, invoice entries included, to find the last logged paid and paid
    // date; byInvoice comes from the entry that holds the first of these found.
    for (qsizetype i = entries.size() - 1; i >= 0; --i) {
        for (const LoggedValue& logged : entries.at(i).values) {
            if (logged.column == vcPaid && !loggedPaid)
                loggedPaid = logged.newValue;
            else if (logged.column == vcPaidDate && !loggedPaidDate)
                loggedPaidDate = logged.newValue;
            else
                continue;
            if (!byInvoice)
                byInvoice = entries.at(i).invoicePayment;
        }
    }
    // For example, if the log ends with paid 0 but the row holds 500, the row's payment was
    // written without an entry and is kept.
    const bool unloggedPayment = (loggedPaid && loggedPaid->toInt() != rowPaid) ||
                                 (loggedPaidDate && SQLToDateTime(*loggedPaidDate) != rowPaidDate);
    if (byInvoice.value_or(false) || unloggedPayment) {
        target.paid = rowPaid;
        target.paidDate = rowPaidDate;
    }
    // Nothing in the log changes a payment it never recorded.
    if (!loggedPaid)
        target.paid = rowPaid;
    if (!loggedPaidDate)
        target.paidDate = rowPaidDate;
    return target;
}

void TVisit::RollbackToChange(int index)
{
    if (m_id == -1)
        return;
    // Every value is replaced, and the save logs the rollback as a new entry.
    m_values = rollbackTarget(index);
    m_modified = true;
    Save();
}

TVisitAmounts TVisit::RollbackAmounts(int index)
{
    // Computes the same target as RollbackToChange, reading the row and the log, but leaves the
    // visit unchanged.
    const Values target = rollbackTarget(index);
    return {target.payment, target.paymentVAT, target.paid};
}

// The amounts at the start of the editing period, before any payment that adoptOutsidePayment
// would take over.
TVisitAmounts TVisit::UndoAmounts() const
{
    return {m_remembered.payment, m_remembered.paymentVAT, m_remembered.paid};
}

// Goes through the setters, so each change marks the visit modified; unlike TakeDisplayFields, it
// replaces lists the user edited.
void TVisit::ApplyVisitType(const TVisitType& type)
{
    SetPayment(type.Fee());
    SetPaymentVAT(type.VAT());
    SetDisplayFields1(type.Fields1());
    SetDisplayFields2(type.Fields2());
    SetDisplayFields3(type.Fields3());
    SetDescription(type.Description());
}

// Age, weight and height are joined with "-" for empty parts, and all three empty give empty text;
// for example, age "40", no weight and height "180" give "40, -, 180".
QString TVisit::FieldText(TVisitFieldType field) const
{
    const Values& v = m_values;
    switch (field) {
    case vfDate:
        return DateTimeToText(v.date);
    case vfAgeWeightHeight: {
        auto part = [](const QString& s) { return s.isEmpty() ? QStringLiteral("-") : s; };
        const QString text = part(v.text[vcAge]) + QLatin1String(", ") + part(v.text[vcWeight]) + QLatin1String(", ") +
                             part(v.text[vcHeight]);
        return text == QLatin1String("-, -, -") ? QString() : text;
    }
    case vfImage:
    case vfPayment:
        return QString();
    case vfPainAssessment:
        return v.text[vcPainAssessment];
    case vfVisitReason:
        return v.text[vcReason];
    case vfHistory:
        return v.text[vcHistory];
    case vfIrritants:
        return v.text[vcIrritatingFactors];
    case vfMitigants:
        return v.text[vcMitigatingFactors];
    case vfExamination:
        return v.text[vcExamination];
    case vfInterview:
        return v.text[vcInterview];
    case vfFindings:
        return v.text[vcSignificantFindings];
    case vfDiagnosis:
        return v.text[vcDiagnosis];
    case vfPrognosis:
        return v.text[vcPrognosis];
    case vfPlan:
        return v.text[vcPlan];
    case vfTreatment:
        return v.text[vcTreatment];
    case vfInfo:
        return v.text[vcAdditionalInfo];
    case vfConsiderations:
        return v.text[vcSpecialConsiderations];
    case vfEtiology:
        return v.text[vcEtiology];
    case vfChanges:
        return v.text[vcChanges];
    case vfSummary:
        return v.text[vcSummary];
    }
    return QString();
}

std::unique_ptr<TVisit> TVisit::CopyVisit(const TVisitFieldList& fields, bool copyDescription) const
{
    // The new row and all it takes over are stored together, or nothing of the copy is.
    TTransaction transaction(m_database);
    auto copy = std::make_unique<TVisit>(m_database, -1, m_clientID);
    try {
        copyInto(*copy, fields, copyDescription);
        copy->Save();
        transaction.Commit();
    } catch (...) {
        copy->Abandon();
        throw;
    }
    return copy;
}

// Without an ID, Save throws and WriteChangeLog, and with it the destructor, writes nothing.
void TVisit::Abandon()
{
    m_id = -1;
    m_modified = false;
}

// Each listed field is copied through its setter; vfAgeWeightHeight copies three columns, and
// vfPayment copies nothing.
void TVisit::copyInto(TVisit& c, const TVisitFieldList& fields, bool copyDescription) const
{
    for (const TVisitFieldType field : fields) {
        switch (field) {
        case vfDate:
            c.SetDate(Date());
            break;
        case vfPainAssessment:
            c.SetPainAssessment(PainAssessment());
            break;
        case vfVisitReason:
            c.SetReason(Reason());
            break;
        case vfHistory:
            c.SetHistory(History());
            break;
        case vfIrritants:
            c.SetIrritatingFactors(IrritatingFactors());
            break;
        case vfMitigants:
            c.SetMitigatingFactors(MitigatingFactors());
            break;
        case vfExamination:
            c.SetExamination(Examination());
            break;
        case vfInterview:
            c.SetInterview(Interview());
            break;
        case vfFindings:
            c.SetSignificantFindings(SignificantFindings());
            break;
        case vfAgeWeightHeight:
            c.SetAge(Age());
            c.SetWeight(Weight());
            c.SetHeight(Height());
            break;
        case vfDiagnosis:
            c.SetDiagnosis(Diagnosis());
            break;
        case vfPrognosis:
            c.SetPrognosis(Prognosis());
            break;
        case vfPlan:
            c.SetPlan(Plan());
            break;
        case vfTreatment:
            c.SetTreatment(Treatment());
            break;
        case vfInfo:
            c.SetAdditionalInfo(AdditionalInfo());
            break;
        case vfConsiderations:
            c.SetSpecialConsiderations(SpecialConsiderations());
            break;
        case vfEtiology:
            c.SetEtiology(Etiology());
            break;
        case vfChanges:
            c.SetChanges(Changes());
            break;
        case vfSummary:
            c.SetSummary(Summary());
            break;
        case vfImage:
            // The drawings as they are, to draw on further.
            for (const TVisitColumn column :
                 {vcBodyImage, vcBodyImageFormat, vcBodyImage2, vcBodyImage2Format, vcImage3, vcImage3Format})
                c.setText(column, m_values.text[column]);
            break;
        case vfPayment:
            // The charge and the payment belong to the visit they were made on.
            break;
        }
    }
    if (copyDescription)
        c.SetDescription(Description());
    // The copy is of the same type: its legacy form, and the lists below.
    c.m_values.formType = m_values.formType;
    c.setText(vcDisplayFields1, m_values.text[vcDisplayFields1]);
    c.setText(vcDisplayFields2, m_values.text[vcDisplayFields2]);
    c.setText(vcDisplayFields3, m_values.text[vcDisplayFields3]);
}

// --- payments an invoice made ---------------------------------------------------------------------

void WriteInvoicePayment(TRuvoDatabase& database, int visitID, const TVisitPayment& from, const TVisitPayment& to,
                         int invoiceID, bool marked)
{
    // Writes the payment and then a log row carrying the invoice ID and the payment attribute,
    // which parseChange and PaymentBeforeInvoice recognise. The old values in that row come from
    // the from argument, not from the row.
    database.Query(QLatin1String("update Visit set Paid=") + number(to.Paid) + QLatin1String(", PaidDate='") +
                   DateTimeToSQL(to.PaidDate) + QLatin1String("' where ID=") + number(visitID));
    const QString xml = ChangeLogDocument(
        QStringLiteral("visit"), visitID,
        {{QStringLiteral("paid"), number(from.Paid), number(to.Paid)},
         {QStringLiteral("paiddate"), DateTimeToSQLOrDash(from.PaidDate), DateTimeToSQLOrDash(to.PaidDate)}},
        {{kInvoiceAttribute, number(invoiceID)}, {kPaymentAttribute, marked ? kMarked : kRestored}});
    database.Query(QLatin1String("insert into VisitChangeLog (VisitID, Data) values ('") + number(visitID) +
                   QLatin1String("', ") + quoted(xml) + QLatin1Char(')'));
}

std::optional<TVisitPayment> PaymentBeforeInvoice(TRuvoDatabase& database, int visitID, int invoiceID,
                                                  const TVisitPayment& now)
{
    // The tag includes the closing quote, so invoice 1 does not match invoice="12".
    const QString tag = kInvoiceAttribute + QLatin1String("=\"") + number(invoiceID) + QLatin1Char('"');
    const TResultRows entries =
        database.QueryRows(QLatin1String("select Data from VisitChangeLog where VisitID=") + number(visitID) +
                           QLatin1String(" and Data like '%") + SQLQuote(tag) + QLatin1String("%' order by ID desc"));
    // Newest first: the newest says what the invoice wrote, the oldest what the visit had before.
    std::optional<QString> wrotePaid, wrotePaidDate, hadPaid, hadPaidDate;
    for (int i = 0; i < entries.RowCount(); ++i) {
        QDomDocument document;
        if (!document.setContent(entries.Field(i, 0).AsString()))
            continue;
        const QDomElement root = document.documentElement();
        // The text filter can match anywhere in the document, so the root attribute is checked
        // exactly.
        if (root.attribute(kInvoiceAttribute) != number(invoiceID))
            continue;
        // Going from newest to oldest, a restore stops the search: what is older was already given
        // back.
        if (root.attribute(kPaymentAttribute) != kMarked)
            break;
        const QDomElement paid = root.firstChildElement(QStringLiteral("paid"));
        const QDomElement paidDate = root.firstChildElement(QStringLiteral("paiddate"));
        // Changed in between by someone else: what came before that is not this invoice's to give back.
        if ((!paid.isNull() && hadPaid && paid.attribute(QStringLiteral("new")) != *hadPaid) ||
            (!paidDate.isNull() && hadPaidDate && paidDate.attribute(QStringLiteral("new")) != *hadPaidDate))
            break;
        // Of consecutive marked entries, the newest gives what the invoice wrote and the oldest
        // what the visit had before. For example, entries 200→500 and 0→200 give wrote 500 and had
        // 0.
        if (!paid.isNull()) {
            if (!wrotePaid)
                wrotePaid = paid.attribute(QStringLiteral("new"));
            hadPaid = paid.attribute(QStringLiteral("old"));
        }
        if (!paidDate.isNull()) {
            if (!wrotePaidDate)
                wrotePaidDate = paidDate.attribute(QStringLiteral("new"));
            hadPaidDate = paidDate.attribute(QStringLiteral("old"));
        }
    }
    // No marked entry of this invoice was found.
    if (!hadPaid && !hadPaidDate)
        return std::nullopt;
    // A payment changed since the invoice wrote it is no longer the invoice's to take back.
    if ((wrotePaid && wrotePaid->toInt() != now.Paid) ||
        (wrotePaidDate && SQLToDateTime(*wrotePaidDate) != now.PaidDate))
        return std::nullopt;
    // A value the invoice never changed stays at its current value.
    return TVisitPayment{hadPaid ? hadPaid->toInt() : now.Paid,
                         hadPaidDate ? SQLToDateTime(*hadPaidDate) : now.PaidDate};
}

// --- TVisits --------------------------------------------------------------------------------------

TVisits::TVisits(TRuvoDatabase& database) : m_database(database)
{}

// Orders 0 and 5 sort by date, 6 by client name, and any other order adds no sort. With
// uninvoicedOnly, a visit must be paid less than its charge and appear on no item of an invoice
// that is neither deleted nor at Status 6.
QString TVisits::SelectSQL(int order, bool ascending, int clientID, bool includeDeleted, bool uninvoicedOnly,
                           bool includeDependents)
{
    QString sql = QStringLiteral("select v.ID, v.Date, v.Reason, v.Deleted, v.Paid, v.Payment, v.ClientID, "
                                 "c.LastName, c.FirstNames from Visit v, Client c where v.ClientID = c.ID");
    if (!includeDeleted)
        sql += QLatin1String(" and v.Deleted = 0");
    if (includeDependents)
        sql += QLatin1String(" and (v.ClientID=") + number(clientID) +
               QLatin1String(" or v.ClientID in (select id from Client where GuardianID=") + number(clientID) +
               QLatin1String("))");
    else
        sql += QLatin1String(" and v.ClientID=") + number(clientID);
    if (uninvoicedOnly)
        sql += QLatin1String(" and v.Paid < v.Payment and v.ID not in (select VisitID from InvoiceItem where "
                             "InvoiceID not in (select ID from Invoice where Deleted=1 or Status=6))");
    const QString d = ascending ? QString() : QStringLiteral(" desc");
    switch (order) {
    case 0:
    case 5:
        sql += QLatin1String(" order by v.Date") + d + QLatin1String(", v.Reason") + d;
        break;
    case 1:
        sql += QLatin1String(" order by v.Reason") + d + QLatin1String(", v.Date") + d;
        break;
    case 2:
        sql += QLatin1String(" order by v.Paid") + d + QLatin1String(", v.Date") + d;
        break;
    case 3:
        sql += QLatin1String(" order by v.Payment") + d + QLatin1String(", v.Date") + d;
        break;
    case 4:
        sql += QLatin1String(" order by v.Deleted") + d + QLatin1String(", v.Date") + d;
        break;
    case 6:
        sql += QLatin1String(" order by c.NormalizedFullName") + d + QLatin1String(", v.Reason") + d;
        break;
    default:
        break;
    }
    return sql;
}

// The IDs go into m_ids; the other accessors read the kept result on the shared connection by row.
bool TVisits::Select(int order, bool ascending, int clientID, bool includeDeleted, bool uninvoicedOnly,
                     bool includeDependents)
{
    m_database.QueryList(SelectSQL(order, ascending, clientID, includeDeleted, uninvoicedOnly, includeDependents),
                         m_ids);
    return !m_ids.isEmpty();
}

// The IDs are kept as text; this throws when the row is out of range or the text is not an
// integer.
int TVisits::ID(int i) const
{
    if (i < 0 || i >= m_ids.size())
        throw ERuvoError(outOfBounds());
    bool ok = false;
    const int id = m_ids.at(i).toInt(&ok);
    if (!ok)
        throw ERuvoError(QStringLiteral("\"%1\" is not a valid integer").arg(m_ids.at(i)));
    return id;
}

TDateTime TVisits::Date(int i) const
{
    return SQLToDateTime(m_database.FieldAt(i, 1).AsString());
}

QString TVisits::Reason(int i) const
{
    return m_database.FieldAt(i, 2).AsString();
}

bool TVisits::Deleted(int i) const
{
    return m_database.FieldAt(i, 3).AsBoolean();
}

int TVisits::Paid(int i) const
{
    return m_database.FieldAt(i, 4).AsInteger();
}

int TVisits::Payment(int i) const
{
    return m_database.FieldAt(i, 5).AsInteger();
}

std::unique_ptr<TVisit> TVisits::Get(int i) const
{
    return std::make_unique<TVisit>(m_database, ID(i));
}

// Needs no Select; it loads the row by ID.
std::unique_ptr<TVisit> TVisits::GetByID(int id) const
{
    return std::make_unique<TVisit>(m_database, id);
}
