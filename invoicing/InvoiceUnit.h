#pragma once

#include "app/UtilsUnit.h"
#include "storage/ChangeLogRow.h"
#include "storage/DatabaseUnit.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class TClient;
class TVisit;
class TVisits;

// Stored in Invoice.Status. An invoice is open while it is neither paid nor annulled.
enum TInvoiceStatus : int
{
    isUnsent = 0,
    isSent = 1,
    isFirstReminder = 2,
    isSecondReminder = 3,
    isInCollection = 4,
    isPaid = 5,
    isAnnulled = 6
};

inline constexpr int InvoiceStatusCount = 7;

// The display text of a status; empty for a value that is no status.
QString InvoiceStatusText(int status);
// The texts of every status in value order, as the status choice lists show them.
QStringList InvoiceStatusTexts();
bool IsOpenInvoiceStatus(int status);

enum TAmountPart : int
{
    apGross = 0, // including VAT
    apNet = 1,   // excluding VAT
    apVAT = 2    // the VAT alone
};

// One printable line of an invoice: like visits counted together. Amounts are per visit, in cents.
struct TInvoiceItem
{
    int Count = 0;
    QString Description;
    int OriginalPayment = 0; // the visit's charge
    int Payment = 0;         // still open: the charge less what is paid
    int Paid = 0;
    int VATPercent = 0; // hundredths of a percent
};

// Which amount of the items a total adds up.
enum TItemAmount : int
{
    iaPayment,
    iaOriginalPayment,
    iaPaid
};

// The total of the items in cents. Each line's net amount is rounded before it is added; the sum is rounded at
// the end, halves to even both times.
int InvoiceItemsTotal(const QList<TInvoiceItem>& items, TItemAmount amount, TAmountPart part);

// One row of an invoice's change log.
struct TInvoiceChange
{
    TDateTime Date = NullDate;
    QString Data;
    QString UserName;
};

// One row of the Invoice table with its visits. A new invoice (ID -1) gets its row and visit links at once.
class TInvoice final
{
    Q_DISABLE_COPY_MOVE(TInvoice)
public:
    // ID -1 creates a new invoice billing client for the visits of the result; any other ID loads that invoice.
    TInvoice(TRuvoDatabase& database, int id, const TClient* client = nullptr, const TVisits* visits = nullptr);
    // Writes the change log of everything changed since loading, saving first when needed.
    ~TInvoice();

    int ID() const { return m_id; }
    TRuvoDatabase& Database() const { return m_database; }
    int ClientID() const { return m_clientID; }
    bool Modified() const { return m_modified; }
    bool Deleted() const { return m_values.deleted; }
    TDateTime CreateDate() const { return m_createDate; }
    TDateTime ChangeDate() const { return m_changeDate; }
    const QString& CreatedBy() const { return m_createdBy; }
    const QString& Name() const { return m_values.name; }
    const QString& Address() const { return m_values.address; }
    const QString& Phone() const { return m_values.phone; }
    const QString& Email() const { return m_values.email; }
    int Status() const { return m_values.status; }
    // The status UndoChanges would go back to.
    int RememberedStatus() const { return m_remembered.status; }
    TDateTime SendDate() const { return m_values.sendDate; }
    TDateTime FirstReminderDate() const { return m_values.firstReminderDate; }
    TDateTime SecondReminderDate() const { return m_values.secondReminderDate; }
    TDateTime CollectionDate() const { return m_values.collectionDate; }
    TDateTime DueDate() const { return m_values.dueDate; }
    TDateTime PaidDate() const { return m_values.paidDate; }
    int InvoiceNumber() const { return m_values.invoiceNumber; }
    const QString& ReferenceNumber() const { return m_values.referenceNumber; }
    int OverdueFees() const { return m_values.overdueFees; }
    // The linked visits' ids as decimal text, in the order they were added.
    const QStringList& VisitIDs() const { return m_visitIDs; }

    void SetName(const QString& value);
    void SetAddress(const QString& value);
    void SetPhone(const QString& value);
    void SetEmail(const QString& value);
    void SetDueDate(TDateTime value);
    void SetPaidDate(TDateTime value);
    void SetInvoiceNumber(int value);
    void SetReferenceNumber(const QString& value);
    void SetStatus(int value);
    void SetOverdueFees(int value);

    // Stamps the date of the status when it is still unset and stores the row, deleted or not, with this editing
    // period's change-log row, in one transaction. Becoming paid marks every visit paid (each visit's log keeps what
    // it had); no longer paid gives each visit back the payment it had before, unless it was changed since.
    bool Save();
    bool Delete();
    // Back to the values of the last load or delete: a deleted invoice is restored.
    void UndoChanges();
    // Takes the current values as the remembered ones; the next change starts a change-log row of its own.
    void RememberValues();
    void WriteChangeLog();
    // The row of a new invoice was never stored (its transaction was taken back): forget it, writing nothing.
    void Abandon();
    // Newest first. Writing a new change-log row makes the next call read the log again.
    const QList<TInvoiceChange>& Changes();

    int VisitCount() const { return int(m_visitIDs.size()); }
    // The visit of the given position, loaded.
    std::unique_ptr<TVisit> Visit(int index) const;
    // The visits grouped into lines, in the order of their first visit.
    QList<TInvoiceItem> Items() const;
    int TotalPayment(TAmountPart part) const;
    int OriginalTotalPayment(TAmountPart part) const;
    int TotalPaid(TAmountPart part) const;

private:
    struct Values
    {
        bool deleted = false;
        QString name;
        QString address;
        QString phone;
        QString email;
        TDateTime sendDate = NullDate;
        TDateTime firstReminderDate = NullDate;
        TDateTime secondReminderDate = NullDate;
        TDateTime collectionDate = NullDate;
        TDateTime dueDate = NullDate;
        TDateTime paidDate = NullDate;
        int invoiceNumber = 0;
        QString referenceNumber;
        int status = isUnsent;
        int overdueFees = 0;
    };
    void create(const TClient* client, const TVisits* visits);
    void load();
    QString changeLogXml() const;
    void markVisitsPaid();
    void restoreVisitPayments();
    void setText(QString& field, const QString& value);
    void setInteger(int& field, int value);
    void setDateTime(TDateTime& field, TDateTime value);

    TRuvoDatabase& m_database;
    int m_id = -1;
    int m_clientID = 0;
    bool m_modified = false;
    TDateTime m_createDate = NullDate;
    TDateTime m_changeDate = NullDate;
    QString m_createdBy;
    QStringList m_visitIDs;
    Values m_values;
    Values m_remembered;
    // The status the row holds, as this object last read or wrote it.
    int m_storedStatus = isUnsent;
    TChangeLogRow m_logRow{m_database, "InvoiceChangeLog", "InvoiceID", m_id};
    std::unique_ptr<QList<TInvoiceChange>> m_changes;
};

// The invoice a visit is on: not deleted and not annulled, the newest when there are several.
struct TVisitInvoice
{
    int ID = 0;
    int Number = 0;
    int Status = isUnsent;
};
std::optional<TVisitInvoice> FindVisitInvoice(TRuvoDatabase& database, int visitID);
// How many of an invoice's visits are on another invoice that is neither deleted nor annulled.
int VisitsOnOtherInvoices(TRuvoDatabase& database, int invoiceID);

// The lowest invoice number from first on that no invoice has, deleted ones included.
int FreeInvoiceNumber(TRuvoDatabase& database, int first);
// Whether an invoice other than the one with exceptID has the number, deleted ones included.
bool InvoiceNumberInUse(TRuvoDatabase& database, int number, int exceptID);

// The status choices of the invoice search, in the order of its choice list.
enum TInvoiceStatusFilter : int
{
    sfOpen = 0,
    sfAll = 1,
    sfUnsent = 2,
    sfSent = 3,
    sfOverdueSent = 4, // sent and past the due date
    sfReminded = 5,
    sfInCollection = 6,
    sfPaid = 7
};

QStringList InvoiceStatusFilterTexts();

enum TInvoiceOrder : int
{
    ioNone = 0,
    ioName = 1,
    ioCreateDate = 2,
    ioSendDate = 3,
    ioStatus = 4,
    ioDueDate = 5,
    ioReferenceNumber = 6,
    ioDeleted = 7
};

// One search's rows, kept apart from the connection and from later searches.
class TInvoiceRows
{
public:
    int Count() const { return m_rows.RowCount(); }
    int ID(int i) const { return m_rows.Field(i, 0).AsInteger(); }
    QString LastName(int i) const { return m_rows.Field(i, 1).AsString(); }
    QString FirstNames(int i) const { return m_rows.Field(i, 2).AsString(); }
    bool Deleted(int i) const { return m_rows.Field(i, 3).AsBoolean(); }
    TDateTime CreateDate(int i) const { return SQLToDateTime(m_rows.Field(i, 4).AsString()); }
    TDateTime DueDate(int i) const { return SQLToDateTime(m_rows.Field(i, 5).AsString()); }
    TDateTime FirstReminderDate(int i) const { return SQLToDateTime(m_rows.Field(i, 6).AsString()); }
    TDateTime SecondReminderDate(int i) const { return SQLToDateTime(m_rows.Field(i, 7).AsString()); }
    TDateTime CollectionDate(int i) const { return SQLToDateTime(m_rows.Field(i, 8).AsString()); }
    QString ReferenceNumber(int i) const { return m_rows.Field(i, 9).AsString(); }
    int Status(int i) const { return m_rows.Field(i, 10).AsInteger(); }
    QString StatusText(int i) const { return InvoiceStatusText(Status(i)); }

private:
    friend class TInvoices;
    TResultRows m_rows;
};

// Searches over invoices; the rows found are kept until the next search and read by index.
class TInvoices final
{
    Q_DISABLE_COPY_MOVE(TInvoices)
public:
    explicit TInvoices(TRuvoDatabase& database);

    // Longest text a term takes; the engine's pattern limit stays far off.
    static constexpr int MaxTermLength = 1000;

    TRuvoDatabase& Database() const { return m_database; }

    void ClearTerms();
    void SetClientID(int value) { m_clientID = value; }
    void SetShowDeleted(bool value) { m_showDeleted = value; }
    void SetName(const QString& value) { m_name = value.left(MaxTermLength); }
    void SetVisitDateBegin(TDateTime value) { m_visitDateBegin = value; }
    void SetVisitDateEnd(TDateTime value) { m_visitDateEnd = value; }
    void SetSendDateBegin(TDateTime value) { m_sendDateBegin = value; }
    void SetSendDateEnd(TDateTime value) { m_sendDateEnd = value; }
    void SetDueDateBegin(TDateTime value) { m_dueDateBegin = value; }
    void SetDueDateEnd(TDateTime value) { m_dueDateEnd = value; }
    void SetReferenceNumber(const QString& value) { m_referenceNumber = value.left(MaxTermLength); }
    void SetStatusFilter(int value) { m_statusFilter = value; }
    void SetVisitReason(const QString& value) { m_visitReason = value.left(MaxTermLength); }

    int ClientID() const { return m_clientID; }
    bool ShowDeleted() const { return m_showDeleted; }
    const QString& Name() const { return m_name; }
    TDateTime VisitDateBegin() const { return m_visitDateBegin; }
    TDateTime VisitDateEnd() const { return m_visitDateEnd; }
    TDateTime SendDateBegin() const { return m_sendDateBegin; }
    TDateTime SendDateEnd() const { return m_sendDateEnd; }
    TDateTime DueDateBegin() const { return m_dueDateBegin; }
    TDateTime DueDateEnd() const { return m_dueDateEnd; }
    const QString& ReferenceNumber() const { return m_referenceNumber; }
    int StatusFilter() const { return m_statusFilter; }
    const QString& VisitReason() const { return m_visitReason; }

    // The statement Search runs for these terms and order (TInvoiceOrder).
    QString SearchSQL(int order, bool ascending);
    bool Search(int order, bool ascending);
    int Count() const { return m_result.Count(); }
    const TInvoiceRows& Result() const { return m_result; }

    int ID(int i) const { return m_result.ID(i); }
    QString LastName(int i) const { return m_result.LastName(i); }
    QString FirstNames(int i) const { return m_result.FirstNames(i); }
    bool Deleted(int i) const { return m_result.Deleted(i); }
    TDateTime CreateDate(int i) const { return m_result.CreateDate(i); }
    QString ReferenceNumber(int i) const { return m_result.ReferenceNumber(i); }
    int Status(int i) const { return m_result.Status(i); }
    QString StatusText(int i) const { return m_result.StatusText(i); }

    std::unique_ptr<TInvoice> Invoice(int i) const;
    std::unique_ptr<TInvoice> CreateInvoice(const TClient* client, const TVisits* visits) const;

private:
    TRuvoDatabase& m_database;
    int m_clientID = 0;
    bool m_showDeleted = false;
    QString m_name;
    TDateTime m_visitDateBegin = NullDate;
    TDateTime m_visitDateEnd = NullDate;
    TDateTime m_sendDateBegin = NullDate;
    TDateTime m_sendDateEnd = NullDate;
    TDateTime m_dueDateBegin = NullDate;
    TDateTime m_dueDateEnd = NullDate;
    QString m_referenceNumber;
    int m_statusFilter = sfAll;
    QString m_visitReason;
    TInvoiceRows m_result;
};
