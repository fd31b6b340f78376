#pragma once

#include "app/UtilsUnit.h"
#include "storage/ChangeLogRow.h"
#include "storage/DatabaseUnit.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>

// The remembered fields of a client, in change-log order.
enum TClientField : int
{
    cfDeleted,
    cfBloodType,
    cfGender,
    cfChildren,
    cfDateOfBirth,
    cfFirstNames,
    cfLastName,
    cfIdentityNumber,
    cfMaritalStatus,
    cfOccupation,
    cfPhone,
    cfAddress,
    cfPlaceOfBirth,
    cfAdditionalInfo,
    cfEmail,
    cfInitialVisitReason,
    cfHeight,
    cfWeight,
    cfActivities,
    cfHealthState,
    cfStressState,
    cfSmokingAndIntoxicants,
    cfAllergies,
    cfFamilyDiseases,
    cfTraumas,
    cfMedication,
    cfEyesAndEars,
    cfHeartAndCirculatory,
    cfRespiratoryAndSkin,
    cfDigestiveSystem,
    cfUrinarySystem,
    cfGynecologyUrology,
    cfNeurology,
    cfEndochrinology,
    cfAdditionalMedicalInfo,
    cfGuardianID,
    cfCount
};

// The column of the Client table a field is stored in.
QString ClientFieldName(TClientField field);
// True for the fields held as free text.
bool IsClientTextField(TClientField field);

// Choice lists of the client page; the stored number is the position.
QStringList GenderItems();
QStringList MaritalStatusItems();
QStringList BloodTypeItems();

// One row of the client change log.
struct TClientChange
{
    TDateTime Date = NullDate;
    QString Data;
};

// A client change log document as readable lines: " field: old --> new " for each changed field.
QString ClientChangeSummary(const QString& xml);

// One row of the Client table in memory. A new client (ID -1) gets its row at once.
class TClient final
{
    Q_DISABLE_COPY_MOVE(TClient)
public:
    TClient(TRuvoDatabase& database, int id);
    // Writes the change log of everything changed since loading.
    ~TClient();

    int ID() const { return m_id; }
    bool Modified() const { return m_modified; }
    TDateTime CreateDate() const { return m_createDate; }
    TDateTime ChangeDate() const { return m_changeDate; }
    TDateTime FirstVisitDate() const { return m_firstVisitDate; }
    TDateTime LastVisitDate() const { return m_lastVisitDate; }
    bool Deleted() const { return m_values.deleted; }
    TDateTime DateOfBirth() const { return m_values.dateOfBirth; }

    // Text fields by their field; integers by theirs.
    const QString& Text(TClientField field) const { return m_values.text[field]; }
    void SetText(TClientField field, const QString& value);
    int Integer(TClientField field) const;
    void SetInteger(TClientField field, int value);

#define RUVO_CLIENT_TEXT(Name) \
    const QString& Name() const \
    { \
        return Text(cf##Name); \
    } \
    void Set##Name(const QString& value) \
    { \
        SetText(cf##Name, value); \
    }
    RUVO_CLIENT_TEXT(Children)
    RUVO_CLIENT_TEXT(FirstNames)
    RUVO_CLIENT_TEXT(LastName)
    RUVO_CLIENT_TEXT(IdentityNumber)
    RUVO_CLIENT_TEXT(Occupation)
    RUVO_CLIENT_TEXT(Phone)
    RUVO_CLIENT_TEXT(Address)
    RUVO_CLIENT_TEXT(PlaceOfBirth)
    RUVO_CLIENT_TEXT(AdditionalInfo)
    RUVO_CLIENT_TEXT(Email)
    RUVO_CLIENT_TEXT(InitialVisitReason)
    RUVO_CLIENT_TEXT(Height)
    RUVO_CLIENT_TEXT(Weight)
    RUVO_CLIENT_TEXT(Activities)
    RUVO_CLIENT_TEXT(HealthState)
    RUVO_CLIENT_TEXT(StressState)
    RUVO_CLIENT_TEXT(SmokingAndIntoxicants)
    RUVO_CLIENT_TEXT(Allergies)
    RUVO_CLIENT_TEXT(FamilyDiseases)
    RUVO_CLIENT_TEXT(Traumas)
    RUVO_CLIENT_TEXT(Medication)
    RUVO_CLIENT_TEXT(EyesAndEars)
    RUVO_CLIENT_TEXT(HeartAndCirculatory)
    RUVO_CLIENT_TEXT(RespiratoryAndSkin)
    RUVO_CLIENT_TEXT(DigestiveSystem)
    RUVO_CLIENT_TEXT(UrinarySystem)
    RUVO_CLIENT_TEXT(GynecologyUrology)
    RUVO_CLIENT_TEXT(Neurology)
    RUVO_CLIENT_TEXT(Endochrinology)
    RUVO_CLIENT_TEXT(AdditionalMedicalInfo)
#undef RUVO_CLIENT_TEXT

    int BloodType() const
    {
        return m_values.bloodType;
    }
    void SetBloodType(int value)
    {
        SetInteger(cfBloodType, value);
    }
    int Gender() const
    {
        return m_values.gender;
    }
    void SetGender(int value)
    {
        SetInteger(cfGender, value);
    }
    int MaritalStatus() const
    {
        return m_values.maritalStatus;
    }
    void SetMaritalStatus(int value)
    {
        SetInteger(cfMaritalStatus, value);
    }
    int GuardianID() const
    {
        return m_values.guardianID;
    }
    void SetGuardianID(int value)
    {
        SetInteger(cfGuardianID, value);
    }

    // Stores the row as it is, deleted or not, and in the same transaction this editing period's change-log row.
    bool Save();
    bool Delete();
    // Back to the values of the last load or delete: a deleted client is restored.
    void UndoChanges();
    // Takes the current values as the remembered ones; the next change starts a change-log row of its own.
    void RememberValues();
    void WriteChangeLog();
    const QList<TClientChange>& Changes();

private:
    struct Values
    {
        bool deleted = false;
        int bloodType = 0;
        int gender = 0;
        int maritalStatus = 0;
        int guardianID = 0;
        TDateTime dateOfBirth = NullDate;
        std::array<QString, cfCount> text;
    };
    static QString logText(const Values& values, TClientField field);
    QString changeLogXml() const;
    int& integerRef(Values& values, TClientField field) const;
    void load();

    TRuvoDatabase& m_database;
    bool m_modified = false;
    int m_id = -1;
    TDateTime m_createDate = NullDate;
    TDateTime m_changeDate = NullDate;
    TDateTime m_firstVisitDate = NullDate;
    TDateTime m_lastVisitDate = NullDate;
    std::unique_ptr<QList<TClientChange>> m_changes;
    TChangeLogRow m_logRow{m_database, "ClientChangeLog", "ClientID", m_id};
    Values m_values;
    Values m_remembered;
};

// Why a client may not have that guardian (itself, or a client it is the guardian of, at any depth); empty when
// it may.
QString GuardianRefusal(TRuvoDatabase& database, int clientID, int guardianID);

// One search's rows, kept apart from the connection and from later searches: a list can hold them as long
// as it shows them. Columns the search did not read are looked up per client.
class TClientRows
{
public:
    int Count() const { return m_rows.RowCount(); }
    int ID(int i) const { return m_rows.Field(i, 0).AsInteger(); }
    QString LastName(int i) const { return m_rows.Field(i, 1).AsString(); }
    QString FirstNames(int i) const { return m_rows.Field(i, 2).AsString(); }
    bool Deleted(int i) const { return m_rows.Field(i, 3).AsBoolean(); }
    // A visit date is in the rows when the search sorted by it.
    bool HasFirstVisitDate() const { return m_firstVisitColumn > 0; }
    bool HasLastVisitDate() const { return m_lastVisitColumn > 0; }
    TDateTime FirstVisitDate(int i) const;
    TDateTime LastVisitDate(int i) const;
    bool HasDetails() const { return m_detailColumn > 0; }
    QString Address(int i) const;
    TDateTime DateOfBirth(int i) const;

private:
    friend class TClients;
    TResultRows m_rows;
    int m_firstVisitColumn = -1;
    int m_lastVisitColumn = -1;
    int m_detailColumn = -1;
};

// What the client list shows beside the names, for one client.
struct TClientDetails
{
    TDateTime firstVisitDate = NullDate;
    TDateTime lastVisitDate = NullDate;
    QString address;
    TDateTime dateOfBirth = NullDate;
};

// Searches over clients; the rows found are kept until the next search and read by index.
class TClients final
{
    Q_DISABLE_COPY_MOVE(TClients)
public:
    explicit TClients(TRuvoDatabase& database);
    ~TClients();

    // Longest term a criterion takes; no real term comes near, and the engine's pattern limit stays far off.
    static constexpr int MaxTermLength = 1000;

    void ClearCriteria();
    void SetIncludeDeleted(bool value) { m_includeDeleted = value; }
    void SetEmail(const QString& value) { m_email = value.left(MaxTermLength); }
    void SetGuardianID(int value) { m_guardianID = value; }
    void SetName(const QString& value) { m_name = value.left(MaxTermLength); }
    void SetPhone(const QString& value) { m_phone = value.left(MaxTermLength); }
    void SetUninvoicedOnly(bool value) { m_uninvoicedOnly = value; }
    void SetVisitDateFrom(TDateTime value) { m_visitDateFrom = value; }
    void SetVisitDateTo(TDateTime value) { m_visitDateTo = value; }
    void SetVisitReason(const QString& value) { m_visitReason = value.left(MaxTermLength); }
    void SetAddress(const QString& value) { m_address = value.left(MaxTermLength); }
    void SetIdentityNumber(const QString& value) { m_identityNumber = value.left(MaxTermLength); }
    void SetOccupation(const QString& value) { m_occupation = value.left(MaxTermLength); }
    // Read address and date of birth with every row (for lists that show them all) instead of on demand.
    void SetWithDetails(bool value) { m_withDetails = value; }
    bool IncludeDeleted() const { return m_includeDeleted; }
    const QString& Name() const { return m_name; }
    const QString& VisitReason() const { return m_visitReason; }

    // The statement Search runs for these criteria and sort.
    QString SearchSQL(int sortColumn, bool ascending);
    bool Search(int sortColumn, bool ascending);
    int Count() const { return m_result.Count(); }
    const TClientRows& Result() const { return m_result; }

    int ID(int i) const { return m_result.ID(i); }
    QString LastName(int i) const { return m_result.LastName(i); }
    QString FirstNames(int i) const { return m_result.FirstNames(i); }
    bool Deleted(int i) const { return m_result.Deleted(i); }
    TDateTime FirstVisitDate(int i) const;
    TDateTime LastVisitDate(int i) const;
    QString Address(int i) const;
    TDateTime DateOfBirth(int i) const;

    // Read through a connection of its own, so that any result open on the main one stays as it is.
    TClientDetails Details(int clientID) const;

    std::unique_ptr<TClient> Client(int i) const;
    std::unique_ptr<TClient> NewClient() const;

private:
    bool m_includeDeleted = false;
    QString m_email;
    int m_guardianID = 0;
    QString m_name;
    QString m_phone;
    bool m_uninvoicedOnly = false;
    TDateTime m_visitDateFrom = NullDate;
    TDateTime m_visitDateTo = NullDate;
    QString m_visitReason;
    QString m_address;
    QString m_identityNumber;
    QString m_occupation;
    bool m_withDetails = false;
    TRuvoDatabase& m_database;
    mutable std::unique_ptr<TRuvoDatabase> m_lookup;
    TClientRows m_result;
};
