#pragma once

#include "app/UtilsUnit.h"
#include "storage/ChangeLogRow.h"
#include "visits/VisitFieldUnit.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <optional>

class TRuvoDatabase;
class TVisitType;

// The remembered columns of a visit, in change-log order.
enum TVisitColumn : int
{
    vcDeleted,
    vcDate,
    vcReason,
    vcPainAssessment,
    vcHistory,
    vcIrritatingFactors,
    vcMitigatingFactors,
    vcAdditionalInfo,
    vcBodyImage,
    vcBodyImageFormat,
    vcBodyImage2,
    vcBodyImage2Format,
    vcImage3,
    vcImage3Format,
    vcExamination,
    vcDiagnosis,
    vcPrognosis,
    vcPlan,
    vcTreatment,
    vcBirth,
    vcPaid,
    vcPayment,
    vcPaymentVAT,
    vcPaidDate,
    vcFormType,
    vcHeight,
    vcWeight,
    vcAge,
    vcEtiology,
    vcSignificantFindings,
    vcSpecialConsiderations,
    vcChanges,
    vcSummary,
    vcInterview,
    vcDisplayFields1,
    vcDisplayFields2,
    vcDisplayFields3,
    vcDescription,
    vcCount
};

// The column of the Visit table; its lower-case form is the change-log key.
QString VisitColumnName(TVisitColumn column);
// True for the columns held as text (the images and the encoded display lists included).
bool IsVisitTextColumn(TVisitColumn column);

// What a visit has paid, as an invoice sets it.
struct TVisitPayment
{
    int Paid = 0;
    TDateTime PaidDate = NullDate;
    bool operator==(const TVisitPayment&) const = default;
};

// Sets a visit's payment for an invoice and logs it in the visit's own log as the invoice's doing (root attributes
// invoice="ID" and payment="marked" when the invoice became paid, "restored" when it gave the payment back).
void WriteInvoicePayment(TRuvoDatabase& database, int visitID, const TVisitPayment& from, const TVisitPayment& to,
                         int invoiceID, bool marked);
// The payment a visit had before the invoice marked it paid: the oldest of the invoice's unbroken marks since it
// last gave the payment back, each having written what the next one found. None when there is nothing to give back,
// or when the payment (now) is no longer what the invoice wrote.
std::optional<TVisitPayment> PaymentBeforeInvoice(TRuvoDatabase& database, int visitID, int invoiceID,
                                                  const TVisitPayment& now);

// The amounts of a visit that an invoice bills.
struct TVisitAmounts
{
    int Payment = 0;
    int PaymentVAT = 0;
    int Paid = 0;
    bool operator==(const TVisitAmounts&) const = default;
};

// One row of a visit's change log.
struct TVisitChange
{
    QString Data;
    TDateTime Date = NullDate;
    QString UserName;
};

// One row of the Visit table in memory. A new visit (ID -1) gets its row at once.
class TVisit final
{
    Q_DISABLE_COPY_MOVE(TVisit)
public:
    // ID -1 creates a new visit for clientID; any other ID loads that visit.
    TVisit(TRuvoDatabase& database, int id, int clientID = 0);
    // Writes the change log of everything changed since loading, saving first when needed.
    ~TVisit();

    int ID() const { return m_id; }
    TRuvoDatabase& Database() const { return m_database; }
    int ClientID() const { return m_clientID; }
    bool Modified() const { return m_modified; }
    TDateTime CreateDate() const { return m_createDate; }
    TDateTime ChangeDate() const { return m_changeDate; }
    const QString& CreatedBy() const { return m_createdBy; }
    bool Deleted() const { return m_values.deleted; }
    TDateTime Date() const { return m_values.date; }
    TDateTime PaidDate() const { return m_values.paidDate; }
    int Paid() const { return m_values.paid; }
    int Payment() const { return m_values.payment; }
    int PaymentVAT() const { return m_values.paymentVAT; }
    TVisitAmounts Amounts() const { return {m_values.payment, m_values.paymentVAT, m_values.paid}; }
    int FormType() const { return m_values.formType; }
    const QString& Birth() const { return m_values.text[vcBirth]; }
    TVisitFieldList DisplayFields1() const { return DecodeFieldList(m_values.text[vcDisplayFields1]); }
    TVisitFieldList DisplayFields2() const { return DecodeFieldList(m_values.text[vcDisplayFields2]); }
    TVisitFieldList DisplayFields3() const { return DecodeFieldList(m_values.text[vcDisplayFields3]); }

    // Text columns by their column. SetText refuses Birth and the display lists, which have no text setter.
    const QString& Text(TVisitColumn column) const;
    void SetText(TVisitColumn column, const QString& value);

    void SetDate(TDateTime value);
    void SetPaidDate(TDateTime value);
    void SetPaid(int value);
    void SetPayment(int value);
    void SetPaymentVAT(int value);
    void SetDisplayFields1(const TVisitFieldList& value);
    void SetDisplayFields2(const TVisitFieldList& value);
    void SetDisplayFields3(const TVisitFieldList& value);
    // The layout that showing the visit gives it (its type's lists as edited since, or the layout of its legacy
    // form): taken as if loaded so, without marking the visit modified; a later save stores it with the real change.
    void TakeDisplayFields(const TVisitFieldList& list1, const TVisitFieldList& list2, const TVisitFieldList& list3);

#define RUVO_VISIT_TEXT(Name) \
    const QString& Name() const \
    { \
        return m_values.text[vc##Name]; \
    } \
    void Set##Name(const QString& value) \
    { \
        setText(vc##Name, value); \
    }
    RUVO_VISIT_TEXT(Reason)
    RUVO_VISIT_TEXT(PainAssessment)
    RUVO_VISIT_TEXT(History)
    RUVO_VISIT_TEXT(IrritatingFactors)
    RUVO_VISIT_TEXT(MitigatingFactors)
    RUVO_VISIT_TEXT(AdditionalInfo)
    RUVO_VISIT_TEXT(BodyImage)
    RUVO_VISIT_TEXT(BodyImageFormat)
    RUVO_VISIT_TEXT(BodyImage2)
    RUVO_VISIT_TEXT(BodyImage2Format)
    RUVO_VISIT_TEXT(Image3)
    RUVO_VISIT_TEXT(Image3Format)
    RUVO_VISIT_TEXT(Examination)
    RUVO_VISIT_TEXT(Diagnosis)
    RUVO_VISIT_TEXT(Prognosis)
    RUVO_VISIT_TEXT(Plan)
    RUVO_VISIT_TEXT(Treatment)
    RUVO_VISIT_TEXT(Height)
    RUVO_VISIT_TEXT(Weight)
    RUVO_VISIT_TEXT(Age)
    RUVO_VISIT_TEXT(Etiology)
    RUVO_VISIT_TEXT(SignificantFindings)
    RUVO_VISIT_TEXT(SpecialConsiderations)
    RUVO_VISIT_TEXT(Changes)
    RUVO_VISIT_TEXT(Summary)
    RUVO_VISIT_TEXT(Interview)
    RUVO_VISIT_TEXT(Description)
#undef RUVO_VISIT_TEXT

    // Stores the row as it is, deleted or not, and in the same transaction this editing period's change-log row.
    bool Save();
    bool Delete();
    // Back to the values of the last load or delete: a deleted visit is restored.
    void UndoChanges();
    // Takes the current values as the remembered ones; the next change starts a change-log row of its own.
    void RememberValues();
    void WriteChangeLog();
    void Clear();
    // Sets the fields an entry names to its new values, without marking the visit modified.
    void ApplyChange(const TVisitChange& entry);
    // Gives every field the value it had right after ChangeLog()[index] and saves the visit: the value the oldest
    // entry logging the field changed it from, or the value as loaded when no entry logs it, with the entries up to
    // the chosen one replayed over that. Every entry is read before anything changes: an unreadable one stops the
    // rollback with the visit as it was. A payment that an invoice made stays as the row has it.
    void RollbackToChange(int index);
    // The charge, VAT and paid amount the visit would have after RollbackToChange(index), and after UndoChanges.
    TVisitAmounts RollbackAmounts(int index);
    TVisitAmounts UndoAmounts() const;
    // Newest first. Writing a new change-log row makes the next call read the log again.
    const QList<TVisitChange>& ChangeLog();

    void ApplyVisitType(const TVisitType& type);
    // The printable text of one field.
    QString FieldText(TVisitFieldType field) const;
    // A new visit of the same client of the same type (its layout and legacy form) with the chosen fields copied,
    // the drawings among them when vfImage is chosen, never the charge or the payment; stored in one transaction.
    std::unique_ptr<TVisit> CopyVisit(const TVisitFieldList& fields, bool copyDescription) const;
    // The row of a new visit was never stored (its transaction was taken back): forget it, writing nothing.
    void Abandon();

private:
    struct Values
    {
        bool deleted = false;
        TDateTime date = NullDate;
        TDateTime paidDate = NullDate;
        int paid = 0;
        int payment = 0;
        int paymentVAT = 0;
        int formType = 0;
        std::array<QString, vcCount> text;
    };
    struct LoggedValue
    {
        TVisitColumn column;
        QString oldValue;
        QString newValue;
        // Entries of earlier versions may name only the new value.
        bool hasOld = true;
    };
    struct ParsedChange
    {
        QList<LoggedValue> values;
        // Written by an invoice: its marking the visit paid, or its giving the payment back.
        bool byInvoice = false;
        bool invoicePayment = false;
    };
    Values rollbackTarget(int index);

    void copyInto(TVisit& copy, const TVisitFieldList& fields, bool copyDescription) const;
    static QString logText(const Values& values, TVisitColumn column);
    static ParsedChange parseChange(const TVisitChange& entry);
    static void applyValue(Values& values, TVisitColumn column, const QString& value);
    QString changeLogXml() const;
    void applyParsed(const ParsedChange& change);
    void setText(TVisitColumn column, const QString& value);
    void setInteger(int& field, int value);
    void setDateTime(TDateTime& field, TDateTime value);
    void load();

    TRuvoDatabase& m_database;
    bool m_modified = false;
    std::unique_ptr<QList<TVisitChange>> m_changeLog;
    int m_id = -1;
    TDateTime m_createDate = NullDate;
    TDateTime m_changeDate = NullDate;
    QString m_createdBy;
    int m_clientID = 0;
    Values m_values;
    Values m_remembered;
    TChangeLogRow m_logRow{m_database, "VisitChangeLog", "VisitID", m_id};
    // Paid and PaidDate as this object last read or wrote them. Marking an invoice paid changes them in the row
    // directly; a save writes them only when this object has changed them since, so an open visit never takes a
    // payment back.
    int m_storedPaid = 0;
    TDateTime m_storedPaidDate = NullDate;
    // Takes Paid and PaidDate from the row when something else has changed them since this object read or wrote
    // them.
    void adoptOutsidePayment();
};

// The visits of a client; the result stays open on the connection and is read row by row. Get and GetByID
// load through the same connection and so end that result: read the rows first.
class TVisits final
{
    Q_DISABLE_COPY_MOVE(TVisits)
public:
    explicit TVisits(TRuvoDatabase& database);

    // The statement Select runs. Orders: 0 and 5 date, 1 reason, 2 paid, 3 payment, 4 deleted, 6 client name.
    static QString SelectSQL(int order, bool ascending, int clientID, bool includeDeleted, bool uninvoicedOnly,
                             bool includeDependents);
    bool Select(int order, bool ascending, int clientID, bool includeDeleted, bool uninvoicedOnly,
                bool includeDependents);
    int Count() const { return int(m_ids.size()); }

    int ID(int i) const;
    TDateTime Date(int i) const;
    QString Reason(int i) const;
    bool Deleted(int i) const;
    int Paid(int i) const;
    int Payment(int i) const;

    std::unique_ptr<TVisit> Get(int i) const;
    std::unique_ptr<TVisit> GetByID(int id) const;

private:
    TRuvoDatabase& m_database;
    QStringList m_ids;
};
