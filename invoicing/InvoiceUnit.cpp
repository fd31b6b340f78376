/*
 * Loads, edits and stores invoice rows with their links to visits, sums their lines, and builds
 * the invoice search. A TInvoice is either made by create, which inserts the row, picks its number
 * and links the visits in one transaction, or read by load. The setters only mark it modified.
 * Save writes every field in one update, pays the visits or restores their payments when the
 * status enters or leaves paid, and stores a change-log row comparing m_remembered with m_values.
 * The destructor saves pending edits and the log, so an invoice whose storing failed must be
 * abandoned first. TInvoices turns its terms into one select and keeps the result rows.
 */
#include "invoicing/InvoiceUnit.h"

#include "app/ResourceStrings.h"
#include "clients/ClientUnit.h"
#include "visits/VisitUnit.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

QString quoted(const QString& text)
{
    // SQLQuote's output is wrapped in single quotes, so the result is a complete string literal.
    return QLatin1Char('\'') + SQLQuote(text) + QLatin1Char('\'');
}

QString number(qint64 value)
{
    return QString::number(value);
}

// A date becomes a quoted SQL literal in the same way.
QString dateText(TDateTime value)
{
    return QLatin1Char('\'') + DateTimeToSQL(value) + QLatin1Char('\'');
}

// Halves go to the even neighbour, as in the rounding of the totals.
qint64 divideRoundingHalfEven(qint64 value, qint64 divisor)
{
    // C++ division truncates toward zero, so the remainder has value's sign. Twice its size is
    // compared with the divisor, and away moves the quotient further from zero. With divisor
    // 10000: 35000 gives 4, 25000 gives 2, 15001 gives 2 and -35000 gives -4. The divisor is
    // assumed positive.
    qint64 quotient = value / divisor;
    const qint64 remainder = value % divisor;
    const qint64 twice = 2 * (remainder < 0 ? -remainder : remainder);
    const qint64 away = value < 0 ? -1 : 1;
    if (twice > divisor || (twice == divisor && quotient % 2 != 0))
        quotient += away;
    return quotient;
}

} // namespace

QString InvoiceStatusText(int status)
{
    // An unknown status gives an empty text.
    switch (status) {
    case isUnsent:
        return RS(rsinvoicestatusunsent);
    case isSent:
        return RS(rsinvoicestatussent);
    case isFirstReminder:
        return RS(rsinvoicestatusfirstreminder);
    case isSecondReminder:
        return RS(rsinvoicestatussecondreminder);
    case isInCollection:
        return RS(rsinvoicestatusincollection);
    case isPaid:
        return RS(rsinvoicestatuspaid);
    case isAnnulled:
        return RS(rsinvoicestatusannulled);
    default:
        return QString();
    }
}

QStringList InvoiceStatusTexts()
{
    // Each list position is the status value it names, so a combo index can be used as the status
    // directly.
    QStringList texts;
    for (int status = 0; status < InvoiceStatusCount; ++status)
        texts.append(InvoiceStatusText(status));
    return texts;
}

bool IsOpenInvoiceStatus(int status)
{
    return status != isPaid && status != isAnnulled;
}

int InvoiceItemsTotal(const QList<TInvoiceItem>& items, TItemAmount amount, TAmountPart part)
{
    // Amounts are summed in cents × 10000, so each line's net keeps four extra digits and is
    // rounded only once, after all lines have been added.
    qint64 gross = 0;
    qint64 net = 0;
    for (const TInvoiceItem& item : items) {
        const int perVisit = amount == iaPayment           ? item.Payment
                             : amount == iaOriginalPayment ? item.OriginalPayment
                                                           : item.Paid;
        // For example, 2 visits of 5000 cents at VATPercent 2400 (24 %) give a lineGross of
        // 100000000. The net is 100000000 / 1.24 ≈ 80645161. That makes 10000 cents gross and 8065
        // cents net, which leaves 1935 cents of VAT.
        const qint64 lineGross = qint64(item.Count) * 10000 * perVisit;
        const long double divisor = 1.0L + static_cast<long double>(item.VATPercent) / 10000.0L;
        // A rate of -100 % or less has no net amount; such a line is taken as it stands.
        gross += lineGross;
        net += divisor > 0 ? qint64(std::llrintl(static_cast<long double>(lineGross) / divisor)) : lineGross;
    }
    // Rounding half to even here means that a total landing exactly on half a cent does not always
    // round up.
    const qint64 grossCents = divideRoundingHalfEven(gross, 10000);
    const qint64 netCents = divideRoundingHalfEven(net, 10000);
    switch (part) {
    case apGross:
        return int(grossCents);
    case apNet:
        return int(netCents);
    case apVAT:
        // The VAT is what the net amount leaves of the gross, so that the two always add up.
        return int(grossCents - netCents);
    }
    return 0;
}

// --- TInvoice -------------------------------------------------------------------------------------

TInvoice::TInvoice(TRuvoDatabase& database, int id, const TClient* client, const TVisits* visits) : m_database(database)
{
    // An id of -1 creates a new row for the client and visits. Any other id loads that row and
    // throws if it is missing.
    if (id == -1) {
        create(client, visits);
    } else {
        m_id = id;
        load();
    }
}

TInvoice::~TInvoice()
{
    // WriteChangeLog saves any edits not yet stored, so dropping an edited invoice still stores
    // it.
    try {
        WriteChangeLog();
    } catch (const std::exception& e) {
        // Nothing may leave a destructor; the user still has to hear that the last edits were not stored.
        ShowMessage(QString::fromUtf8(e.what()));
    } catch (...) {
        ShowMessage(QStringLiteral("The change log of invoice %1 could not be written").arg(m_id));
    }
}

void TInvoice::create(const TClient* client, const TVisits* visits)
{
    // Both checks come before the transaction, so a refused call leaves nothing to roll back.
    if (!client)
        throw ERuvoError(QStringLiteral("Cannot create a new invoice for unspecified client"));
    if (!visits || visits->Count() == 0)
        throw ERuvoError(QStringLiteral("Cannot create a new invoice for unspecified visits"));
    m_createDate = Now();
    m_changeDate = m_createDate;
    // The row, its number and its visits are stored together or not at all.
    TTransaction transaction(m_database);
    // The program's own clock, in local time like every other date it writes; the table default would be UTC and
    // date an invoice made after midnight on the day before.
    m_database.Query(QLatin1String("insert into Invoice (Deleted, ClientID, CreateDate, ChangeDate) values (0, ") +
                     number(client->ID()) + QLatin1String(", ") + dateText(m_createDate) + QLatin1String(", ") +
                     dateText(m_changeDate) + QLatin1Char(')'));
    // The insert stores only the client and the dates. The number comes next, and the names and
    // contact details are written by the first Save.
    const int id = int(m_database.LastInsertID());
    // The number is the row's id, unless an earlier invoice was given that number by hand.
    m_values.invoiceNumber = FreeInvoiceNumber(m_database, id);
    // The chosen number is written inside the same transaction as the insert, so no committed row
    // is ever left without a number.
    m_database.Query(QLatin1String("update Invoice set InvoiceNumber=") + number(m_values.invoiceNumber) +
                     QLatin1String(" where ID=") + number(id));
    m_clientID = client->ID();
    // The name is the last name and first names joined by ", " when both are present; otherwise it
    // is whichever one is set.
    m_values.name = client->LastName();
    if (!client->LastName().isEmpty() && !client->FirstNames().isEmpty())
        m_values.name += QLatin1String(", ");
    m_values.name += client->FirstNames();
    m_values.address = client->Address();
    m_values.phone = client->Phone();
    m_values.email = client->Email();
    // The copied client details exist only in memory until a Save. Marking the invoice modified
    // makes WriteChangeLog save them even if the caller never does.
    m_modified = true;
    QStringList visitIDs;
    for (int i = 0; i < visits->Count(); ++i) {
        const QString visitID = number(visits->ID(i));
        m_database.Query(QLatin1String("insert into InvoiceItem (InvoiceID, VisitID) values (") + number(id) +
                         QLatin1Char(',') + visitID + QLatin1Char(')'));
        visitIDs.append(visitID);
    }
    transaction.Commit();
    // The id and the visit list are set only after the commit, so a failure part way does not give
    // the object the new row's id.
    m_id = id;
    m_visitIDs = visitIDs;
    // The copied client details become the log's starting point, so the first log row does not
    // list them as changes.
    RememberValues();
}

void TInvoice::Abandon()
{
    // Once abandoned, the object has no row: Save and Delete throw, and WriteChangeLog does
    // nothing.
    m_id = -1;
    m_modified = false;
}

void TInvoice::load()
{
    // The field indexes below follow the column order of this select.
    if (!m_database.Query(
            QLatin1String("select Deleted, CreateDate, ChangeDate, ClientID, Name, Address, Phone, Email, Status, "
                          "SendDate, FirstReminderDate, SecondReminderDate, CollectionDate, DueDate, PaidDate, "
                          "InvoiceNumber, ReferenceNumber, OverdueFees from Invoice where ID = ") +
            number(m_id)))
        throw ERuvoError(QLatin1String("Failed to find an existing invoice with ID ") + number(m_id));
    const TFields f = m_database.Fields();
    Values& v = m_values;
    v.deleted = f[0].AsBoolean();
    m_createDate = SQLToDateTime(f[1].AsString());
    m_changeDate = SQLToDateTime(f[2].AsString());
    m_clientID = f[3].AsInteger();
    v.name = f[4].AsString();
    v.address = f[5].AsString();
    v.phone = f[6].AsString();
    v.email = f[7].AsString();
    v.status = f[8].AsInteger();
    v.sendDate = SQLToDateTime(f[9].AsString());
    v.firstReminderDate = SQLToDateTime(f[10].AsString());
    v.secondReminderDate = SQLToDateTime(f[11].AsString());
    v.collectionDate = SQLToDateTime(f[12].AsString());
    v.dueDate = SQLToDateTime(f[13].AsString());
    v.paidDate = SQLToDateTime(f[14].AsString());
    v.invoiceNumber = f[15].AsInteger();
    v.referenceNumber = f[16].AsString();
    v.overdueFees = f[17].AsInteger();
    // Save compares the status with this stored one to detect entering or leaving paid.
    m_storedStatus = v.status;
    m_createdBy.clear();
    // Ordering by InvoiceItem ID keeps the visits in the order they were linked.
    m_database.QueryList(QLatin1String("select VisitID from InvoiceItem where InvoiceID=") + number(m_id) +
                             QLatin1String(" order by ID"),
                         m_visitIDs);
    RememberValues();
}

void TInvoice::setText(QString& field, const QString& value)
{
    // Setting an equal value leaves m_modified alone, so re-entering a field causes no save or log
    // row. The two setters below work the same way.
    if (field == value)
        return;
    field = value;
    m_modified = true;
}

void TInvoice::setInteger(int& field, int value)
{
    if (field == value)
        return;
    field = value;
    m_modified = true;
}

void TInvoice::setDateTime(TDateTime& field, TDateTime value)
{
    if (field == value)
        return;
    field = value;
    m_modified = true;
}

void TInvoice::SetName(const QString& value)
{
    setText(m_values.name, value);
}

void TInvoice::SetAddress(const QString& value)
{
    setText(m_values.address, value);
}

void TInvoice::SetPhone(const QString& value)
{
    setText(m_values.phone, value);
}

void TInvoice::SetEmail(const QString& value)
{
    setText(m_values.email, value);
}

void TInvoice::SetDueDate(TDateTime value)
{
    setDateTime(m_values.dueDate, value);
}

void TInvoice::SetPaidDate(TDateTime value)
{
    setDateTime(m_values.paidDate, value);
}

void TInvoice::SetInvoiceNumber(int value)
{
    setInteger(m_values.invoiceNumber, value);
}

void TInvoice::SetReferenceNumber(const QString& value)
{
    setText(m_values.referenceNumber, value);
}

void TInvoice::SetStatus(int value)
{
    setInteger(m_values.status, value);
}

void TInvoice::SetOverdueFees(int value)
{
    setInteger(m_values.overdueFees, value);
}

void TInvoice::RememberValues()
{
    // The remembered values are the "old" side of the next log row, and a new logging period
    // starts from them.
    m_remembered = m_values;
    m_logRow.StartPeriod();
}

bool TInvoice::Save()
{
    // Entering a status stamps its date with the current time when no date is stored yet, so a
    // paid date given beforehand is kept.
    Values& v = m_values;
    if (v.status == isSent && v.sendDate == 0)
        v.sendDate = Now();
    if (v.status == isFirstReminder && !IsValidDate(v.firstReminderDate))
        v.firstReminderDate = Now();
    if (v.status == isSecondReminder && !IsValidDate(v.secondReminderDate))
        v.secondReminderDate = Now();
    if (v.status == isInCollection && !IsValidDate(v.collectionDate))
        v.collectionDate = Now();
    if (v.status == isPaid && !IsValidDate(v.paidDate))
        v.paidDate = Now();
    // No longer paid, it has no payment date either; paid again, it gets the date of that payment.
    if (v.status != isPaid && m_storedStatus == isPaid)
        v.paidDate = NullDate;
    // The dates above are filled in before this check, and nothing is written when the check
    // throws.
    if (m_id == -1)
        throw ERuvoError(QStringLiteral("Cannot save uncreated invoice (in other words, creating the record failed "
                                        "in the first place)"));
    m_changeDate = Now();
    // Every field is written, whether it changed or not, so the row always matches m_values after
    // the update.
    const QString sql =
        QLatin1String("update Invoice set Deleted=") + QLatin1Char(v.deleted ? '1' : '0') +
        QLatin1String(", ChangeDate=") + dateText(m_changeDate) + QLatin1String(", Name=") + quoted(v.name) +
        QLatin1String(", Address=") + quoted(v.address) + QLatin1String(", Phone=") + quoted(v.phone) +
        QLatin1String(", Email=") + quoted(v.email) + QLatin1String(", SendDate=") + dateText(v.sendDate) +
        QLatin1String(", FirstReminderDate=") + dateText(v.firstReminderDate) + QLatin1String(", SecondReminderDate=") +
        dateText(v.secondReminderDate) + QLatin1String(", CollectionDate=") + dateText(v.collectionDate) +
        QLatin1String(", DueDate=") + dateText(v.dueDate) + QLatin1String(", PaidDate=") + dateText(v.paidDate) +
        QLatin1String(", InvoiceNumber=") + number(v.invoiceNumber) + QLatin1String(", ReferenceNumber=") +
        quoted(v.referenceNumber) + QLatin1String(", Status=") + number(v.status) + QLatin1String(", OverdueFees='") +
        number(v.overdueFees) + QLatin1String("' where ID=") + number(m_id);
    // The paid date has already been stamped above, so the visits are paid with the same date as
    // the invoice.
    const auto statements = [&] {
        m_database.Query(sql);
        // Becoming paid pays the visits once; a visit's payment changed while the invoice stays paid is the user's.
        if (v.status == isPaid && m_storedStatus != isPaid)
            markVisitsPaid();
        else if (v.status != isPaid && m_storedStatus == isPaid)
            restoreVisitPayments();
    };
    // StoreWith gets the statements and the log builder together. When it answers true, the cached
    // list of changes is dropped, so Changes reads it again.
    if (m_logRow.StoreWith(statements, [this] { return changeLogXml(); }))
        m_changes.reset();
    // From here on the stored status is the one just written, so a second Save does not pay the
    // visits again.
    m_storedStatus = v.status;
    m_modified = false;
    return true;
}

namespace {

struct VisitPayment
{
    // Here id is the visit's ID, payment is its charge, and paid is its current paid amount and
    // date.
    int id = 0;
    int payment = 0;
    TVisitPayment paid;
};

QList<VisitPayment> invoiceVisitPayments(TRuvoDatabase& database, int invoiceID)
{
    const TResultRows rows = database.QueryRows(
        QLatin1String("select ID, Paid, Payment, PaidDate from Visit where ID in (select VisitID from InvoiceItem "
                      "where InvoiceID = ") +
        number(invoiceID) + QLatin1String(") order by ID"));
    QList<VisitPayment> visits;
    // The columns are read out of select order: Payment is column 2, while Paid and PaidDate are
    // columns 1 and 3.
    for (int i = 0; i < rows.RowCount(); ++i)
        visits.append({rows.Field(i, 0).AsInteger(),
                       rows.Field(i, 2).AsInteger(),
                       {rows.Field(i, 1).AsInteger(), SQLToDateTime(rows.Field(i, 3).AsString())}});
    return visits;
}

} // namespace

void TInvoice::markVisitsPaid()
{
    // Each visit becomes paid in full on the invoice's paid date. Visits already in that state are
    // skipped, so no payment is written for them.
    for (const VisitPayment& visit : invoiceVisitPayments(m_database, m_id)) {
        const TVisitPayment paid{visit.payment, m_values.paidDate};
        if (visit.paid != paid)
            WriteInvoicePayment(m_database, visit.id, visit.paid, paid, m_id, true);
    }
}

void TInvoice::restoreVisitPayments()
{
    for (const VisitPayment& visit : invoiceVisitPayments(m_database, m_id)) {
        // A visit for which PaymentBeforeInvoice gives no earlier payment is left as it is.
        if (const std::optional<TVisitPayment> before = PaymentBeforeInvoice(m_database, visit.id, m_id, visit.paid))
            WriteInvoicePayment(m_database, visit.id, visit.paid, *before, m_id, false);
    }
}

bool TInvoice::Delete()
{
    // A failed Save resets the deleted mark, so the object still matches the stored row.
    if (m_id == -1)
        throw ERuvoError(QStringLiteral("Cannot delete unsaved invoice"));
    // The edits, the mark and the log row in one transaction.
    m_values.deleted = true;
    try {
        Save();
    } catch (...) {
        m_values.deleted = false;
        throw;
    }
    // After a successful delete, the next log period starts from the deleted state.
    RememberValues();
    return true;
}

void TInvoice::UndoChanges()
{
    // Pending edits and the log are stored first, so the undo begins from a fully stored state.
    Save();
    WriteChangeLog();
    // The remembered set keeps the row's deleted mark, so that the next log row records a restore.
    const bool stored = m_values.deleted;
    // After the swap, m_values holds the earlier values (restored and undeleted) and m_remembered
    // holds the stored ones. The next Save writes the earlier values back and logs the difference,
    // and m_modified makes sure that Save happens.
    std::swap(m_values, m_remembered);
    m_values.deleted = false;
    m_remembered.deleted = stored;
    m_logRow.StartPeriod();
    m_modified = true;
}

QString TInvoice::changeLogXml() const
{
    QList<TLoggedField> fields;
    auto field = [&](const char* name, const QString& oldText, const QString& newText) {
        fields.append({QLatin1String(name), oldText, newText});
    };
    auto date = [&](const char* name, TDateTime oldValue, TDateTime newValue) {
        field(name, DateTimeToSQLOrDash(oldValue), DateTimeToSQLOrDash(newValue));
    };
    auto integer = [&](const char* name, int oldValue, int newValue) {
        field(name, number(oldValue), number(newValue));
    };
    const Values& o = m_remembered;
    const Values& n = m_values;
    // Every field is passed with its old and new text; dates are written as SQL text or a dash.
    integer("deleted", o.deleted ? 1 : 0, n.deleted ? 1 : 0);
    field("name", o.name, n.name);
    field("address", o.address, n.address);
    field("phone", o.phone, n.phone);
    field("email", o.email, n.email);
    date("senddate", o.sendDate, n.sendDate);
    date("firstreminderdate", o.firstReminderDate, n.firstReminderDate);
    date("secondreminderdate", o.secondReminderDate, n.secondReminderDate);
    date("collectiondate", o.collectionDate, n.collectionDate);
    date("duedate", o.dueDate, n.dueDate);
    date("paiddate", o.paidDate, n.paidDate);
    integer("invoicenumber", o.invoiceNumber, n.invoiceNumber);
    field("referencenumber", o.referenceNumber, n.referenceNumber);
    integer("status", o.status, n.status);
    integer("overduefees", o.overdueFees, n.overdueFees);
    // The document is keyed by the invoice's id.
    return ChangeLogDocument(QStringLiteral("invoice"), m_id, fields);
}

void TInvoice::WriteChangeLog()
{
    // An abandoned or uncreated invoice has nothing to log.
    if (m_id == -1)
        return;
    // Unsaved edits go through Save, which stores the log row together with them.
    if (m_modified) {
        Save();
        return;
    }
    // With nothing unsaved, only the log row of the current period is stored.
    if (m_logRow.Store(changeLogXml()))
        m_changes.reset();
}

const QList<TInvoiceChange>& TInvoice::Changes()
{
    // The list is read once and then cached until a stored log row resets the cache.
    if (!m_changes) {
        auto changes = std::make_unique<QList<TInvoiceChange>>();
        // Rows of the same second come newest first too.
        const TResultRows rows =
            m_database.QueryRows(QLatin1String("select Date, Data from InvoiceChangeLog where InvoiceID=") +
                                 number(m_id) + QLatin1String(" order by Date desc, ID desc"));
        // The third value of each change is left empty here.
        for (int i = 0; i < rows.RowCount(); ++i)
            // The engine's clock wrote the dates in UTC.
            changes->append({UTCToLocalDateTime(SQLToDateTime(rows.Field(i, 0).AsString())),
                             rows.Field(i, 1).AsString(), QString()});
        m_changes = std::move(changes);
    }
    return *m_changes;
}

std::unique_ptr<TVisit> TInvoice::Visit(int index) const
{
    // Each call loads a new TVisit from the database; the caller owns it.
    if (index < 0 || index >= m_visitIDs.size())
        throw ERuvoError(QStringLiteral("Index out of bounds"));
    return std::make_unique<TVisit>(m_database, m_visitIDs.at(index).toInt());
}

QList<TInvoiceItem> TInvoice::Items() const
{
    QList<TInvoiceItem> items;
    // With no visits there is no statement at all, since "in ()" would not be valid SQL.
    if (m_visitIDs.isEmpty())
        return items;
    // The four columns of every visit in one statement instead of loading each visit whole.
    QStringList ids;
    // Each id goes through toInt and back, so the in-list holds only integers.
    for (const QString& id : m_visitIDs)
        ids.append(number(id.toInt()));
    const TResultRows rows = m_database.QueryRows(
        QLatin1String("select ID, Description, Payment, Paid, PaymentVAT from Visit where ID in (") +
        ids.join(QLatin1Char(',')) + QLatin1Char(')'));
    // The rows come back in the engine's order, so they are mapped by visit ID and then walked in
    // the invoice's own order.
    QHash<int, int> rowOfVisit;
    for (int row = 0; row < rows.RowCount(); ++row)
        rowOfVisit.insert(rows.Field(row, 0).AsInteger(), row);
    for (const QString& idText : m_visitIDs) {
        const int id = idText.toInt();
        const auto found = rowOfVisit.constFind(id);
        if (found == rowOfVisit.constEnd())
            throw ERuvoError(QLatin1String("Failed to find an existing visit with ID ") + number(id));
        const int row = *found;
        const QString description = rows.Field(row, 1).AsString();
        const int payment = rows.Field(row, 2).AsInteger();
        const int paid = rows.Field(row, 3).AsInteger();
        const int vat = rows.Field(row, 4).AsInteger();
        // Visits with the same description, charge, paid amount and VAT rate share one line, and
        // its count goes up. Lines keep the order in which each kind first appears; for example,
        // three equal visits and one partly paid one make two lines, with counts 3 and 1.
        bool grouped = false;
        for (TInvoiceItem& item : items) {
            if (item.Description == description && item.OriginalPayment == payment && item.Paid == paid &&
                item.VATPercent == vat) {
                ++item.Count;
                grouped = true;
                break;
            }
        }
        // A new line counts one visit and holds the visit's charge, that charge less what is paid,
        // the paid amount and the VAT rate.
        if (!grouped)
            items.append({1, description, payment, payment - paid, paid, vat});
    }
    return items;
}

int TInvoice::TotalPayment(TAmountPart part) const
{
    // Each total reloads the visits through Items, so each call runs a query.
    return InvoiceItemsTotal(Items(), iaPayment, part);
}

int TInvoice::OriginalTotalPayment(TAmountPart part) const
{
    return InvoiceItemsTotal(Items(), iaOriginalPayment, part);
}

int TInvoice::TotalPaid(TAmountPart part) const
{
    return InvoiceItemsTotal(Items(), iaPaid, part);
}

// --- TInvoices ------------------------------------------------------------------------------------

QStringList InvoiceStatusFilterTexts()
{
    return {RS(rsinvoicesearchstatusopen),
            RS(rsinvoicesearchstatusall),
            RS(rsinvoicesearchstatusunsent),
            RS(rsinvoicesearchstatussent),
            RS(rsinvoicesearchstatusonlyoverduesent),
            RS(rsinvoicesearchstatusreminded),
            RS(rsinvoicesearchstatusincollection),
            RS(rsinvoicesearchstatuspaid)};
}

TInvoices::TInvoices(TRuvoDatabase& database) : m_database(database)
{
    // A new search starts with no terms: every invoice of every status, deleted ones left out.
    ClearTerms();
}

void TInvoices::ClearTerms()
{
    m_clientID = 0;
    m_showDeleted = false;
    m_name.clear();
    m_visitDateBegin = NullDate;
    m_visitDateEnd = NullDate;
    m_sendDateBegin = NullDate;
    m_sendDateEnd = NullDate;
    m_dueDateBegin = NullDate;
    m_dueDateEnd = NullDate;
    m_referenceNumber.clear();
    m_statusFilter = sfAll;
    m_visitReason.clear();
}

namespace {

// A prefix of a normalised name column. Column and term are both lower case and hold no wildcard, so the glob
// finds what a like would, and the engine can serve it from the column's index.
QString namePrefix(const char* column, const QString& name)
{
    return QLatin1String(column) + QLatin1String(" glob '") + SQLQuote(name) + QLatin1String("*'");
}

// An end bound without a time of day means the whole of that day.
QString endBound(const char* column, TDateTime end)
{
    // An end at midnight of a day D gives "< D + 1", so anything on D counts. An end with a time
    // of day gives "<= that moment".
    if (DateOf(end) == end)
        return QLatin1String(column) + QLatin1String(" < ") + dateText(end + 1);
    return QLatin1String(column) + QLatin1String(" <= ") + dateText(end);
}

// Invoices with at least one of their own visits meeting the condition, whoever of the family the visit was for.
QString ownVisit(const QString& condition)
{
    return QLatin1String("exists (select 1 from InvoiceItem ii join Visit v on v.ID = ii.VisitID where "
                         "ii.InvoiceID = Invoice.ID and ") +
           condition + QLatin1Char(')');
}

} // namespace

QString TInvoices::SearchSQL(int order, bool ascending)
{
    // The stored name term is replaced by its normalised form, so it matches the lower-case
    // normalised columns.
    m_name = NormalizeForSearch(m_name);

    QString sql = QStringLiteral(
        "select Invoice.ID, Client.LastName, Client.FirstNames, Invoice.Deleted, Invoice.CreateDate, "
        "Invoice.DueDate, Invoice.FirstReminderDate, Invoice.SecondReminderDate, Invoice.CollectionDate,  "
        "Invoice.ReferenceNumber, Invoice.Status from Invoice inner join Client on (Client.ID = Invoice.ClientID)");
    // The first condition opens the where clause and each later one is joined with "and".
    bool first = true;
    auto condition = [&](const QString& text) {
        sql += (first ? QLatin1String(" where ") : QLatin1String(" and ")) + text;
        first = false;
    };
    if (!m_showDeleted)
        condition(QStringLiteral("Invoice.Deleted = 0"));
    if (m_clientID != 0)
        condition(QLatin1String("Invoice.ClientID = ") + number(m_clientID));
    if (!m_name.isEmpty())
        condition(QLatin1Char('(') + namePrefix("Client.NormalizedLastName", m_name) + QLatin1String(" or ") +
                  namePrefix("Client.NormalizedFirstNames", m_name) + QLatin1String(" or ") +
                  namePrefix("Client.NormalizedFullName", m_name) + QLatin1Char(')'));
    // Both visit-date bounds go into one subquery, so the same visit must fall inside the whole
    // range.
    QStringList visitDates;
    if (IsValidDate(m_visitDateBegin))
        visitDates << QLatin1String("v.Date >= ") + dateText(m_visitDateBegin);
    if (IsValidDate(m_visitDateEnd))
        visitDates << endBound("v.Date", m_visitDateEnd);
    if (!visitDates.isEmpty())
        condition(ownVisit(visitDates.join(QLatin1String(" and "))));
    // The reason is matched anywhere in the normalised text, which an index cannot serve.
    const QString reason = NormalizeForSearch(m_visitReason);
    if (!reason.isEmpty())
        condition(ownVisit(QLatin1String("v.NormalizedReason like '%") + SQLQuote(reason) + QLatin1String("%'")));
    if (IsValidDate(m_sendDateBegin))
        condition(QLatin1String("Invoice.SendDate >= ") + dateText(m_sendDateBegin));
    // With only an end bound, unsent invoices would otherwise pass as sent before the end.
    if (IsValidDate(m_sendDateEnd)) {
        // An unsent invoice holds the zero date, which is no sending before the end.
        if (!IsValidDate(m_sendDateBegin))
            condition(QLatin1String("Invoice.SendDate > ") + dateText(NullDate));
        condition(endBound("Invoice.SendDate", m_sendDateEnd));
    }
    switch (m_statusFilter) {
    case sfOpen:
        condition(QStringLiteral("Invoice.Status != 5 and Invoice.Status != 6"));
        break;
    case sfUnsent:
        condition(QStringLiteral("Invoice.Status = 0"));
        break;
    case sfSent:
        condition(QStringLiteral("Invoice.Status = 1"));
        break;
    case sfOverdueSent:
        // An invoice counts as overdue when its due date is before today's midnight, so one due
        // today is not yet overdue.
        condition(QLatin1String("Invoice.Status = 1 and Invoice.DueDate < ") + dateText(Today()));
        break;
    case sfReminded:
        condition(QStringLiteral("(Invoice.Status = 2 or Invoice.Status = 3)"));
        break;
    case sfInCollection:
        condition(QStringLiteral("Invoice.Status = 4"));
        break;
    case sfPaid:
        condition(QStringLiteral("Invoice.Status = 5"));
        break;
    default:
        break;
    }
    // Stored references carry spaces between their groups; the term may be typed with or without them.
    QString reference = m_referenceNumber;
    // Spaces are removed on both sides, so "101 23456" and "10123456" find the same invoice.
    reference.remove(QLatin1Char(' '));
    if (!reference.isEmpty())
        condition(QLatin1String("REPLACE(Invoice.ReferenceNumber, ' ', '') = ") + quoted(reference));

    // The direction applies both to the chosen column and to the name used to break ties.
    const QString d = ascending ? QString() : QStringLiteral(" desc");
    const QString byName = QLatin1String(", Client.NormalizedFullName") + d;
    switch (order) {
    case ioName:
        // Sorting the rows found is quicker than walking every client in the name index to find their invoices;
        // the "+" keeps the engine from that index and orders the same.
        sql += QLatin1String(" order by +Client.NormalizedFullName") + d;
        break;
    case ioCreateDate:
        sql += QLatin1String(" order by Invoice.CreateDate") + d + byName;
        break;
    case ioSendDate:
        sql += QLatin1String(" order by Invoice.SendDate") + d + byName;
        break;
    case ioStatus:
        sql += QLatin1String(" order by Invoice.Status") + d + byName;
        break;
    case ioDueDate:
        sql += QLatin1String(" order by Invoice.DueDate") + d + byName;
        break;
    case ioReferenceNumber:
        sql += QLatin1String(" order by Invoice.ReferenceNumber") + d + byName;
        break;
    case ioDeleted:
        sql += QLatin1String(" order by Invoice.Deleted") + d + byName;
        break;
    // An unknown order adds no order clause, and the engine's row order stands.
    default:
        break;
    }
    return sql;
}

bool TInvoices::Search(int order, bool ascending)
{
    TInvoiceRows result;
    // The previous result is replaced even when nothing is found.
    result.m_rows = m_database.QueryRows(SearchSQL(order, ascending));
    m_result = std::move(result);
    return m_result.Count() > 0;
}

std::unique_ptr<TInvoice> TInvoices::Invoice(int i) const
{
    if (i < 0 || i >= Count())
        throw ERuvoError(QStringLiteral("Index out of bounds"));
    // Each call loads a new TInvoice, which the caller owns.
    return std::make_unique<TInvoice>(m_database, ID(i));
}

std::unique_ptr<TInvoice> TInvoices::CreateInvoice(const TClient* client, const TVisits* visits) const
{
    // The id of -1 takes the create path, which throws without a client or without visits.
    return std::make_unique<TInvoice>(m_database, -1, client, visits);
}

// --- numbers --------------------------------------------------------------------------------------

bool InvoiceNumberInUse(TRuvoDatabase& database, int number, int exceptID)
{
    // With an exceptID of 0, every row counts; passing the invoice's own ID lets it keep its
    // number.
    return database
               .QueryRows(QLatin1String("select ID from Invoice where InvoiceNumber = ") + QString::number(number) +
                          QLatin1String(" and ID != ") + QString::number(exceptID) + QLatin1String(" limit 1"))
               .RowCount() > 0;
}

int FreeInvoiceNumber(TRuvoDatabase& database, int first)
{
    // Counting starts at first (never below 1) and goes up to the first number no invoice holds.
    // For example, if row 42 finds 42 given by hand to an earlier invoice and 43 free, it gets 43.
    int number = std::max(first, 1);
    while (InvoiceNumberInUse(database, number, 0))
        ++number;
    return number;
}

std::optional<TVisitInvoice> FindVisitInvoice(TRuvoDatabase& database, int visitID)
{
    // Deleted invoices and those of status 6 are left out, and the newest invoice by ID wins when
    // the visit is on several.
    const TResultRows rows = database.QueryRows(
        QLatin1String("select i.ID, i.InvoiceNumber, i.Status from InvoiceItem ii join Invoice i on i.ID = "
                      "ii.InvoiceID where ii.VisitID = ") +
        QString::number(visitID) + QLatin1String(" and i.Deleted = 0 and i.Status != 6 order by i.ID desc limit 1"));
    if (rows.RowCount() == 0)
        return std::nullopt;
    return TVisitInvoice{rows.Field(0, 0).AsInteger(), rows.Field(0, 1).AsInteger(), rows.Field(0, 2).AsInteger()};
}

int VisitsOnOtherInvoices(TRuvoDatabase& database, int invoiceID)
{
    // Distinct counts a visit once, however many other invoices hold it.
    const QString id = QString::number(invoiceID);
    return database
        .QueryRows(QLatin1String("select count(distinct ii.VisitID) from InvoiceItem ii join Invoice i on i.ID = "
                                 "ii.InvoiceID where i.ID != ") +
                   id +
                   QLatin1String(" and i.Deleted = 0 and i.Status != 6 and ii.VisitID in (select VisitID from "
                                 "InvoiceItem where InvoiceID = ") +
                   id + QLatin1Char(')'))
        .Field(0, 0)
        .AsInteger();
}
