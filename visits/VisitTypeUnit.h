#pragma once

#include "visits/VisitFieldUnit.h"

#include <QString>
#include <QStringList>

#include <memory>

class TRuvoDatabase;
class TVisit;

// The three field lists of a visit type: the visit editor's three tabs.
struct TVisitTypeFields
{
    TVisitFieldList Fields1;
    TVisitFieldList Fields2;
    TVisitFieldList Fields3;
    bool operator==(const TVisitTypeFields&) const = default;
};

// The seven visit types of a new database.
void InsertDefaultVisitTypes(TRuvoDatabase& db);

// The lists of a default type by its insert order, 1 to 7 (also the presets of the type dialog); empty otherwise.
TVisitTypeFields DefaultVisitTypeFields(int insertOrder);

// The lists of a visit stored with a legacy form type number; empty for 5 and unknown numbers.
TVisitTypeFields LegacyFieldLists(int formType);

// The description text of a visit stored with a legacy form type number.
QString FormTypeDescription(int formType);

// Inserts a visit type after every existing one; the first type of an empty table gets sort key 1.
QString VisitTypeInsertSQL(const QString& name, const QString& description, int fee, int vat, const QString& fields1,
                           const QString& fields2, const QString& fields3, int nextID);

// One row of the VisitType table. ID -1 is a new type that Save inserts.
class TVisitType final
{
    Q_DISABLE_COPY_MOVE(TVisitType)
public:
    TVisitType(TRuvoDatabase& database, int id);

    int ID() const { return m_id; }
    bool Modified() const { return m_modified; }
    const QString& Name() const { return m_name; }
    int NextID() const { return m_nextID; }
    int SortKey() const { return m_sortKey; }
    bool Enabled() const { return m_enabled; }
    const QString& Description() const { return m_description; }
    int Fee() const { return m_fee; }
    int VAT() const { return m_vat; }
    TVisitFieldList Fields1() const { return DecodeFieldList(m_fields1); }
    TVisitFieldList Fields2() const { return DecodeFieldList(m_fields2); }
    TVisitFieldList Fields3() const { return DecodeFieldList(m_fields3); }

    void SetName(const QString& value);
    void SetNextID(int value);
    void SetEnabled(bool value);
    void SetDescription(const QString& value);
    void SetFee(int value);
    void SetVAT(int value);
    void SetFields1(const TVisitFieldList& value);
    void SetFields2(const TVisitFieldList& value);
    void SetFields3(const TVisitFieldList& value);

    // Inserts a new type (stored enabled, after every other one) or updates a stored one.
    void Save();
    bool SaveAsNew();
    // Deletes for good; types that proposed this one as the next type propose themselves again.
    bool Delete();

private:
    template <typename T> void assign(T& field, const T& value);

    TRuvoDatabase& m_database;
    int m_id = -1;
    QString m_name;
    int m_nextID = 0;
    int m_sortKey = 0;
    bool m_enabled = true;
    QString m_description;
    int m_fee = 0;
    int m_vat = 0;
    QString m_fields1;
    QString m_fields2;
    QString m_fields3;
    bool m_modified = true;
};

// The visit types as the screens list them, read through a connection of its own. Get loads through that
// connection and so ends the kept result: read the rows first.
class TVisitTypes final
{
    Q_DISABLE_COPY_MOVE(TVisitTypes)
public:
    explicit TVisitTypes(TRuvoDatabase& database);
    ~TVisitTypes();

    // Sorted by SortKey, then ID.
    bool Select(bool enabledOnly);
    int Count() const { return int(m_ids.size()); }

    int ID(int i) const;
    QString Name(int i) const;
    bool Enabled(int i) const;
    QString Description(int i) const;
    int Fee(int i) const;
    int VAT(int i) const;
    int SortKey(int i) const;
    TVisitFieldList Fields1(int i) const;
    TVisitFieldList Fields2(int i) const;
    TVisitFieldList Fields3(int i) const;

    std::unique_ptr<TVisitType> Get(int i) const;
    std::unique_ptr<TVisitType> NewVisitType() const;
    void SetSortKey(int id, int sortKey);
    // Replaces every type with the seven defaults; visits keep the values they copied.
    void ResetToDefaults();
    // The selected type a visit was made from: same description, fee, VAT and lists first, then the same
    // description, fee and VAT, then the same description and lists. Its ID when returnID, else its row; -1 when
    // none matches.
    int FindVisitType(const TVisit& visit, bool returnID) const;

private:
    std::unique_ptr<TRuvoDatabase> m_database;
    QStringList m_ids;
};

// Gives a new visit, already created for its client, the type of the client's next visit and saves it.
// clientHasVisits: the client had visits before this one.
void ChooseNewVisitType(TRuvoDatabase& database, TVisit& visit, bool clientHasVisits);
// A new visit of the client with the type of its next visit, its row and type stored together.
std::unique_ptr<TVisit> CreateVisitOfNextType(TRuvoDatabase& database, int clientID, bool clientHasVisits);
