/*
 * Stores and reads visit types in the VisitType table, each with a name, description, fee, VAT,
 * three encoded field lists and an optional NextId link to another type. It also seeds the seven
 * default types, maps legacy form type numbers to field lists and descriptions, and picks the type
 * of a client's new visit. TVisitType holds one row and tracks edits through assign; Save inserts
 * the row when the ID is -1 and updates it otherwise. TVisitTypes keeps the IDs of one Select and
 * reads the other columns by row index through its own cloned connection. ChooseNewVisitType
 * matches the client's latest other visit to a type, follows that type's NextId and saves the
 * visit; CreateVisitOfNextType does this inside a transaction.
 */
#include "visits/VisitTypeUnit.h"

#include "app/ResourceStrings.h"
#include "app/UtilsUnit.h"
#include "storage/DatabaseUnit.h"
#include "visits/VisitFieldUnit.h"
#include "visits/VisitUnit.h"

namespace {

// Builds an SQL string literal by putting the SQLQuote result between single quotes.
QString quoted(const QString& text)
{
    return QLatin1Char('\'') + SQLQuote(text) + QLatin1Char('\'');
}

// A next ID of zero or less means "no next type" and is written as SQL NULL; for example, 12 gives
// "12" and 0 gives "NULL".
QString nextIdText(qint64 nextID)
{
    return nextID > 0 ? QString::number(nextID) : QStringLiteral("NULL");
}

// Inserts one enabled default type with fee and VAT 0 and the resource string as its name. The
// same string is used as the description only when withDescription is set. It returns the new
// row's ID so that a first-visit type can point its NextId at it.
qint64 insertDefault(TRuvoDatabase& db, int sortKey, TResourceString name, bool withDescription,
                     const TVisitTypeFields& fields, qint64 nextID)
{
    db.ExecSQL(QLatin1String("insert into VisitType (Enabled, SortKey, Name, Description, Fee, VAT, Fields1, Fields2, "
                             "Fields3, NextId) values (1, ") +
               QString::number(sortKey) + QLatin1String(", ") + quoted(RS(name)) + QLatin1String(", ") +
               quoted(withDescription ? RS(name) : QString()) + QLatin1String(", 0, 0, ") +
               quoted(EncodeFieldList(fields.Fields1)) + QLatin1String(", ") + quoted(EncodeFieldList(fields.Fields2)) +
               QLatin1String(", ") + quoted(EncodeFieldList(fields.Fields3)) + QLatin1String(", ") +
               nextIdText(nextID) + QLatin1String(")"));
    // Read right after the insert on the same connection, so it is this row's ID.
    return db.LastInsertID();
}

} // namespace

// The numbers follow the insert order in InsertDefaultVisitTypes: 1, 3 and 5 are subsequent-visit
// types, 2, 4 and 6 are first-visit types, and 7 is the type with most fields. Every result puts
// vfSummary alone on the third tab.
TVisitTypeFields DefaultVisitTypeFields(int insertOrder)
{
    const TVisitFieldList summary = {vfSummary};
    const TVisitFieldList firstVisit1 = {vfDate,      vfPainAssessment, vfVisitReason, vfAgeWeightHeight,
                                         vfInterview, vfExamination,    vfFindings,    vfPayment,
                                         vfImage};
    const TVisitFieldList firstVisit2 = {vfDiagnosis,      vfEtiology,  vfPrognosis, vfPlan,
                                         vfConsiderations, vfTreatment, vfInfo};
    const TVisitFieldList animal1 = {vfDate, vfVisitReason, vfAgeWeightHeight, vfInterview, vfExamination, vfPayment};
    const TVisitFieldList animal2 = {vfTreatment, vfInfo};
    // Cases 2 and 4 share the first-visit lists and 5 and 6 share the animal lists; 1 and 3 differ
    // only by vfAgeWeightHeight.
    switch (insertOrder) {
    case 1:
        return {{vfDate, vfPainAssessment, vfVisitReason, vfInterview, vfExamination, vfTreatment, vfChanges, vfPayment,
                 vfImage},
                {vfInfo},
                summary};
    case 2:
    case 4:
        return {firstVisit1, firstVisit2, summary};
    case 3:
        return {{vfDate, vfPainAssessment, vfVisitReason, vfAgeWeightHeight, vfInterview, vfExamination, vfTreatment,
                 vfChanges, vfPayment, vfImage},
                {vfInfo},
                summary};
    case 5:
    case 6:
        return {animal1, animal2, summary};
    case 7:
        return {{vfDate, vfPainAssessment, vfVisitReason, vfAgeWeightHeight, vfHistory, vfInterview, vfIrritants,
                 vfMitigants, vfExamination, vfFindings, vfPayment, vfImage},
                {vfDiagnosis, vfEtiology, vfPrognosis, vfPlan, vfConsiderations, vfTreatment, vfChanges, vfInfo},
                summary};
    // Any other number gives three empty lists, which LegacyFieldLists passes on.
    default:
        return {};
    }
}

// Each subsequent-visit type is inserted before its first-visit type, because the first-visit row
// stores the subsequent row's ID as NextId. The sort keys still list the first-visit type first,
// for example 1 before 2. Subsequent types get NextId NULL, so ChooseNewVisitType proposes them
// again; the all-fields type also gets an empty description.
void InsertDefaultVisitTypes(TRuvoDatabase& db)
{
    const qint64 adultNext = insertDefault(db, 2, rsadultsubsequentvisit, true, DefaultVisitTypeFields(1), 0);
    insertDefault(db, 1, rsadultfirstvisit, true, DefaultVisitTypeFields(2), adultNext);
    const qint64 childNext = insertDefault(db, 4, rschildsubsequentvisit, true, DefaultVisitTypeFields(3), 0);
    insertDefault(db, 3, rschildfirstvisit, true, DefaultVisitTypeFields(4), childNext);
    const qint64 animalNext = insertDefault(db, 6, rsanimalsubsequentvisit, true, DefaultVisitTypeFields(5), 0);
    insertDefault(db, 5, rsanimalfirstvisit, true, DefaultVisitTypeFields(6), animalNext);
    insertDefault(db, 7, rsallfields, false, DefaultVisitTypeFields(7), 0);
}

// Legacy numbers list the first visit before the subsequent one, while the insert order does the
// reverse, so each pair is swapped. For example, legacy 1 (adult first visit) maps to insert order
// 2, and legacy 0 maps to the all-fields type 7.
TVisitTypeFields LegacyFieldLists(int formType)
{
    switch (formType) {
    case 0:
        return DefaultVisitTypeFields(7);
    case 1:
        return DefaultVisitTypeFields(2);
    case 2:
        return DefaultVisitTypeFields(1);
    case 3:
        return DefaultVisitTypeFields(4);
    case 4:
        return DefaultVisitTypeFields(3);
    case 6:
        return DefaultVisitTypeFields(6);
    case 7:
        return DefaultVisitTypeFields(5);
    default:
        return {};
    }
}

// Legacy numbers 1 to 7 each have their own text; 0 and every other number fall back to
// rsinvoicetypevisit.
QString FormTypeDescription(int formType)
{
    switch (formType) {
    case 1:
        return RS(rsadultfirstvisit);
    case 2:
        return RS(rsadultsubsequentvisit);
    case 3:
        return RS(rschildfirstvisit);
    case 4:
        return RS(rschildsubsequentvisit);
    case 5:
        return RS(rsoverduefees);
    case 6:
        return RS(rsanimalfirstvisit);
    case 7:
        return RS(rsanimalsubsequentvisit);
    default:
        return RS(rsinvoicetypevisit);
    }
}

// The engine computes the sort key inside the statement, so no separate read is needed; for
// example, keys 1 to 7 give the new row key 8. Enabled is always written as 1.
QString VisitTypeInsertSQL(const QString& name, const QString& description, int fee, int vat, const QString& fields1,
                           const QString& fields2, const QString& fields3, int nextID)
{
    return QLatin1String("insert into VisitType (Name, Enabled, SortKey, Description, Fee, VAT, Fields1, Fields2, "
                         "Fields3, NextID) values (") +
           quoted(name) + QLatin1String(", 1, (select coalesce(max(SortKey), 0) + 1 from VisitType), ") +
           quoted(description) + QLatin1String(", ") + QString::number(fee) + QLatin1String(", ") +
           QString::number(vat) + QLatin1String(", ") + quoted(fields1) + QLatin1String(", ") + quoted(fields2) +
           QLatin1String(", ") + quoted(fields3) + QLatin1String(", ") + nextIdText(nextID) + QLatin1String(")");
}

// --- TVisitType -----------------------------------------------------------------------------------

TVisitType::TVisitType(TRuvoDatabase& database, int id) : m_database(database), m_id(id)
{
    // ID -1 keeps the member defaults: enabled, fee and VAT 0, and modified, so that Save is
    // expected.
    if (id == -1)
        return;
    // Query is false when no row matches, and then the constructor throws.
    if (!m_database.Query(QLatin1String("select Name, SortKey, Enabled, Description, Fee, VAT, Fields1, Fields2, "
                                        "Fields3, NextId from VisitType where ID = ") +
                          QString::number(id)))
        throw ERuvoError(QLatin1String("Failed to find an existing visit type with ID ") + QString::number(id));
    // The indices follow the column order of the select above.
    const TFields f = m_database.Fields();
    m_name = f[0].AsString();
    m_sortKey = f[1].AsInteger();
    m_enabled = f[2].AsBoolean();
    m_description = f[3].AsString();
    m_fee = f[4].AsInteger();
    m_vat = f[5].AsInteger();
    m_fields1 = f[6].AsString();
    m_fields2 = f[7].AsString();
    m_fields3 = f[8].AsString();
    m_nextID = f[9].AsInteger();
    // A freshly loaded type counts as unmodified; only a setter that changes a value marks it
    // again.
    m_modified = false;
}

// Compares before assigning, so a setter given the current value leaves m_modified alone; for
// example, SetFee(500) on a fee of 500 keeps a loaded type unmodified.
template <typename T> void TVisitType::assign(T& field, const T& value)
{
    if (field == value)
        return;
    field = value;
    m_modified = true;
}

void TVisitType::SetName(const QString& value)
{
    assign(m_name, value);
}

void TVisitType::SetNextID(int value)
{
    assign(m_nextID, value);
}

void TVisitType::SetEnabled(bool value)
{
    assign(m_enabled, value);
}

void TVisitType::SetDescription(const QString& value)
{
    assign(m_description, value);
}

void TVisitType::SetFee(int value)
{
    assign(m_fee, value);
}

void TVisitType::SetVAT(int value)
{
    assign(m_vat, value);
}

// The lists are held encoded, so the comparison is on the encoded text, and the getters decode
// them again on each call.
void TVisitType::SetFields1(const TVisitFieldList& value)
{
    assign(m_fields1, EncodeFieldList(value));
}

void TVisitType::SetFields2(const TVisitFieldList& value)
{
    assign(m_fields2, EncodeFieldList(value));
}

void TVisitType::SetFields3(const TVisitFieldList& value)
{
    assign(m_fields3, EncodeFieldList(value));
}

// New rows go through VisitTypeInsertSQL, which ignores m_enabled and m_sortKey. The new ID is
// adopted so that the next Save updates the row. The update does not write SortKey;
// TVisitTypes::SetSortKey changes it.
void TVisitType::Save()
{
    if (m_id == -1) {
        m_database.Query(
            VisitTypeInsertSQL(m_name, m_description, m_fee, m_vat, m_fields1, m_fields2, m_fields3, m_nextID));
        m_id = int(m_database.LastInsertID());
        return;
    }
    m_database.Query(QLatin1String("update VisitType set Name=") + quoted(m_name) + QLatin1String(", Enabled=") +
                     (m_enabled ? QLatin1String("1") : QLatin1String("0")) + QLatin1String(", Description=") +
                     quoted(m_description) + QLatin1String(", Fee=") + QString::number(m_fee) +
                     QLatin1String(", VAT=") + QString::number(m_vat) + QLatin1String(", Fields1=") +
                     quoted(m_fields1) + QLatin1String(", Fields2=") + quoted(m_fields2) + QLatin1String(", Fields3=") +
                     quoted(m_fields3) + QLatin1String(", NextId=") + nextIdText(m_nextID) +
                     QLatin1String(" where ID=") + QString::number(m_id));
    m_modified = false;
}

// Forgetting the ID makes Save insert a copy at the end of the sort order; the row this type was
// loaded from stays as it was.
bool TVisitType::SaveAsNew()
{
    m_id = -1;
    Save();
    return true;
}

bool TVisitType::Delete()
{
    if (m_id == -1)
        throw ERuvoError(QStringLiteral("Cannot delete unsaved visit type"));
    // What "on delete set null" declares, also where the engine does not enforce foreign keys.
    m_database.ExecSQL(QLatin1String("update VisitType set NextID=NULL where NextID=") + QString::number(m_id));
    // Runs after the references are cleared, so no NextId is left pointing at the removed row.
    m_database.ExecSQL(QLatin1String("delete from VisitType where ID=") + QString::number(m_id));
    return true;
}

// --- TVisitTypes ----------------------------------------------------------------------------------

TVisitTypes::TVisitTypes(TRuvoDatabase& database) : m_database(database.Clone())
{}

// Defined here, where TRuvoDatabase is a complete type, because the unique_ptr member's deleter
// needs the full type.
TVisitTypes::~TVisitTypes() = default;

// ID is the first column, so QueryList collects it into m_ids. The accessors below read columns 1
// to 9 of the same kept result by row through FieldAt.
bool TVisitTypes::Select(bool enabledOnly)
{
    m_database->QueryList(QLatin1String("select ID, Name, Enabled, Description, Fee, VAT, Fields1, Fields2, Fields3, "
                                        "SortKey from VisitType") +
                              (enabledOnly ? QLatin1String(" where Enabled = 1") : QLatin1String()) +
                              QLatin1String(" order by SortKey, ID"),
                          m_ids);
    return !m_ids.isEmpty();
}

// The IDs are kept as text; this throws when the row is out of range or the text is not an
// integer.
int TVisitTypes::ID(int i) const
{
    if (i < 0 || i >= m_ids.size())
        throw ERuvoError(QStringLiteral("Index out of bounds"));
    bool ok = false;
    const int id = m_ids.at(i).toInt(&ok);
    if (!ok)
        throw ERuvoError(QStringLiteral("\"%1\" is not a valid integer").arg(m_ids.at(i)));
    return id;
}

// Each column index matches the position of its column in Select's statement.
QString TVisitTypes::Name(int i) const
{
    return m_database->FieldAt(i, 1).AsString();
}

bool TVisitTypes::Enabled(int i) const
{
    return m_database->FieldAt(i, 2).AsBoolean();
}

QString TVisitTypes::Description(int i) const
{
    return m_database->FieldAt(i, 3).AsString();
}

int TVisitTypes::Fee(int i) const
{
    return m_database->FieldAt(i, 4).AsInteger();
}

int TVisitTypes::VAT(int i) const
{
    return m_database->FieldAt(i, 5).AsInteger();
}

// Decoded again on every call; FindVisitType compares these decoded lists.
TVisitFieldList TVisitTypes::Fields1(int i) const
{
    return DecodeFieldList(m_database->FieldAt(i, 6).AsString());
}

TVisitFieldList TVisitTypes::Fields2(int i) const
{
    return DecodeFieldList(m_database->FieldAt(i, 7).AsString());
}

TVisitFieldList TVisitTypes::Fields3(int i) const
{
    return DecodeFieldList(m_database->FieldAt(i, 8).AsString());
}

int TVisitTypes::SortKey(int i) const
{
    return m_database->FieldAt(i, 9).AsInteger();
}

std::unique_ptr<TVisitType> TVisitTypes::Get(int i) const
{
    return std::make_unique<TVisitType>(*m_database, ID(i));
}

// Nothing is stored until Save inserts the row.
std::unique_ptr<TVisitType> TVisitTypes::NewVisitType() const
{
    return std::make_unique<TVisitType>(*m_database, -1);
}

// Works by ID, not by row, and does not refresh the kept result; call Select again to see the new
// order.
void TVisitTypes::SetSortKey(int id, int sortKey)
{
    m_database->Query(QLatin1String("update VisitType set SortKey=") + QString::number(sortKey) +
                      QLatin1String(" where ID=") + QString::number(id));
}

// The reinserted defaults get new IDs.
void TVisitTypes::ResetToDefaults()
{
    m_database->ExecSQL(QStringLiteral("delete from VisitType"));
    InsertDefaultVisitTypes(*m_database);
}

// Each pass returns the first match in Select order, so of two equal candidates the one with the
// lower SortKey, then the lower ID, wins. The list comparison is order-sensitive: the same fields
// in another order do not match. The passes read only through FieldAt and never call Get.
int TVisitTypes::FindVisitType(const TVisit& visit, bool returnID) const
{
    const TVisitTypeFields lists{visit.DisplayFields1(), visit.DisplayFields2(), visit.DisplayFields3()};
    auto sameCharge = [&](int i) {
        return Description(i) == visit.Description() && Fee(i) == visit.Payment() && VAT(i) == visit.PaymentVAT();
    };
    // Converts a matching row to the form the caller asked for: its ID or its row index.
    auto answer = [&](int i) { return returnID ? ID(i) : i; };
    for (int i = 0; i < Count(); ++i) {
        if (sameCharge(i) && TVisitTypeFields{Fields1(i), Fields2(i), Fields3(i)} == lists)
            return answer(i);
    }
    for (int i = 0; i < Count(); ++i) {
        if (sameCharge(i))
            return answer(i);
    }
    // A visit charged otherwise than its type still has the type's description and layout.
    for (int i = 0; i < Count(); ++i) {
        if (Description(i) == visit.Description() && TVisitTypeFields{Fields1(i), Fields2(i), Fields3(i)} == lists)
            return answer(i);
    }
    return -1;
}

// --- choosing the type of a new visit -------------------------------------------------------------

namespace {

// True when a row with this ID exists.
bool visitTypeExists(TRuvoDatabase& database, int id)
{
    return database.Query(QLatin1String("select ID from VisitType where ID = ") + QString::number(id));
}

} // namespace

// chosen 0 means that no type has been found yet.
void ChooseNewVisitType(TRuvoDatabase& database, TVisit& visit, bool clientHasVisits)
{
    int chosen = 0;
    if (clientHasVisits) {
        TVisits visits(database);
        // Order 0 descending sorts by date, newest first, without deleted visits and without
        // dependents, so the first row that is not the new visit is the latest one.
        visits.Select(0, false, visit.ClientID(), false, false, false);
        // The new visit already has its row, dated today; the client's latest visit is the latest other one.
        std::unique_ptr<TVisit> latest;
        for (int i = 0; i < visits.Count() && !latest; ++i) {
            if (visits.ID(i) != visit.ID())
                latest = visits.Get(i);
        }
        if (latest) {
            visit.SetReason(latest->Reason());
            TVisitTypes types(database);
            types.Select(true);
            // Only enabled types can match, because of Select(true).
            const int found = types.FindVisitType(*latest, true);
            if (found >= 0) {
                const TVisitType type(database, found);
                // A next type that no longer exists counts as "the same type".
                chosen = type.NextID() > 0 && visitTypeExists(database, type.NextID()) ? type.NextID() : found;
            }
        }
    }
    // Without a match, the first enabled type in SortKey order is used.
    if (chosen == 0) {
        TVisitTypes types(database);
        if (types.Select(true))
            chosen = types.ID(0);
    }
    // When no type is enabled, the visit keeps its cleared values, but it is still saved.
    if (chosen != 0) {
        const TVisitType type(database, chosen);
        visit.ApplyVisitType(type);
    }
    visit.Save();
}

// Abandon clears the visit's ID, so its WriteChangeLog, and with it the destructor, writes nothing
// for a row whose transaction was never committed.
std::unique_ptr<TVisit> CreateVisitOfNextType(TRuvoDatabase& database, int clientID, bool clientHasVisits)
{
    TTransaction transaction(database);
    auto visit = std::make_unique<TVisit>(database, -1, clientID);
    try {
        ChooseNewVisitType(database, *visit, clientHasVisits);
        transaction.Commit();
    } catch (...) {
        visit->Abandon();
        throw;
    }
    return visit;
}
