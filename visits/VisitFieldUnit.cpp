/*
 * Maps each visit field to its stored token and its caption through one table indexed by the enum,
 * and turns lists of fields into comma-separated tokens and back again. Decoding skips empty
 * tokens and leaves out unknown ones, reporting each distinct unknown token only once per run.
 */
#include "visits/VisitFieldUnit.h"

#include "app/ResourceStrings.h"

#include "app/UtilsUnit.h"

#include <QSet>
#include <QStringList>

namespace {

struct FieldInfo
{
    const char* name;
    TResourceString caption;
};

// Indexed by TVisitFieldType, so the rows must stay in the enum's order; each token is the
// enumerator's own name.
constexpr FieldInfo kFields[VisitFieldCount] = {
    {"vfDate", rsdate},
    {"vfPainAssessment", rspainassessment},
    {"vfVisitReason", rsvisitreason},
    {"vfHistory", rshistory},
    {"vfIrritants", rsirritants},
    {"vfMitigants", rsmitigants},
    {"vfExamination", rsexamination},
    {"vfInterview", rsinterview},
    {"vfFindings", rsfindings},
    {"vfImage", rsimages},
    {"vfAgeWeightHeight", rsageweightheight},
    {"vfPayment", rspayment},
    {"vfDiagnosis", rsdiagnosis},
    {"vfPrognosis", rsprognosis},
    {"vfPlan", rsplan},
    {"vfTreatment", rstreatment},
    {"vfInfo", rsinfo},
    {"vfConsiderations", rsconsiderations},
    {"vfEtiology", rsetiology},
    {"vfChanges", rschanges},
    {"vfSummary", rssummary},
};

// A stored list naming a field this program does not know is shown to the user once per token, not at
// every decode of it.
void reportUnknownField(const QString& token)
{
    // Static for the whole run, so a token is reported once however many stored lists contain it.
    static QSet<QString> reported;
    if (reported.contains(token))
        return;
    reported.insert(token);
    ShowMessage(RSFormat(rsunknownvisitfield, {token}));
}

} // namespace

QString VisitFieldCaption(TVisitFieldType field)
{
    // There is no range check: field must be a valid enumerator.
    return RS(kFields[field].caption);
}

QString VisitFieldName(TVisitFieldType field)
{
    return QLatin1String(kFields[field].name);
}

int VisitFieldFromName(const QString& name)
{
    // An exact, case-sensitive match against the table's names.
    for (int i = 0; i < VisitFieldCount; ++i) {
        if (name == QLatin1String(kFields[i].name))
            return i;
    }
    return -1;
}

QString EncodeFieldList(const TVisitFieldList& list)
{
    QStringList names;
    names.reserve(list.size());
    for (const TVisitFieldType field : list)
        names.append(VisitFieldName(field));
    // For example {vfHistory, vfPlan} becomes "vfHistory,vfPlan"; an empty list gives an empty
    // string.
    return names.join(QLatin1Char(','));
}

TVisitFieldList DecodeFieldList(const QString& text)
{
    TVisitFieldList list;
    if (text.isEmpty())
        return list;
    // Tokens are not trimmed: "vfHistory,,vfPlan" gives two fields, but in "vfHistory, vfPlan" the
    // token " vfPlan" is reported as unknown.
    for (const QString& token : text.split(QLatin1Char(','))) {
        if (token.isEmpty())
            continue;
        const int field = VisitFieldFromName(token);
        if (field >= 0)
            list.append(TVisitFieldType(field));
        else
            reportUnknownField(token);
    }
    return list;
}

bool FieldListContains(const TVisitFieldList& list, TVisitFieldType field)
{
    return list.contains(field);
}
