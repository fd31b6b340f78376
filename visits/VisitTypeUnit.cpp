#include "visits/VisitTypeUnit.h"

#include "app/ResourceStrings.h"
#include "app/UtilsUnit.h"
#include "storage/DatabaseUnit.h"
#include "visits/VisitFieldUnit.h"

namespace {

QString quoted(const QString& text)
{
    return QLatin1Char('\'') + SQLQuote(text) + QLatin1Char('\'');
}

QString nextIdText(qint64 nextID)
{
    return nextID > 0 ? QString::number(nextID) : QStringLiteral("NULL");
}

qint64 insertDefault(TRuvoDatabase& db, int sortKey, TResourceString name, bool withDescription,
                     const TVisitFieldList& fields1, const TVisitFieldList& fields2, const TVisitFieldList& fields3,
                     qint64 nextID)
{
    db.ExecSQL(QLatin1String("insert into VisitType (Enabled, SortKey, Name, Description, Fee, VAT, Fields1, Fields2, "
                             "Fields3, NextId) values (1, ") +
               QString::number(sortKey) + QLatin1String(", ") + quoted(RS(name)) + QLatin1String(", ") +
               quoted(withDescription ? RS(name) : QString()) + QLatin1String(", 0, 0, ") +
               quoted(EncodeFieldList(fields1)) + QLatin1String(", ") + quoted(EncodeFieldList(fields2)) +
               QLatin1String(", ") + quoted(EncodeFieldList(fields3)) + QLatin1String(", ") + nextIdText(nextID) +
               QLatin1String(")"));
    return db.LastInsertID();
}

} // namespace

void InsertDefaultVisitTypes(TRuvoDatabase& db)
{
    const TVisitFieldList summary = {vfSummary};
    const TVisitFieldList firstVisit1 = {vfDate,      vfPainAssessment, vfVisitReason, vfAgeWeightHeight,
                                         vfInterview, vfExamination,    vfFindings,    vfPayment,
                                         vfImage};
    const TVisitFieldList firstVisit2 = {vfDiagnosis,      vfEtiology,  vfPrognosis, vfPlan,
                                         vfConsiderations, vfTreatment, vfInfo};
    const TVisitFieldList animal1 = {vfDate, vfVisitReason, vfAgeWeightHeight, vfInterview, vfExamination, vfPayment};
    const TVisitFieldList animal2 = {vfTreatment, vfInfo};

    const qint64 adultNext = insertDefault(db, 2, rsadultsubsequentvisit, true,
                                           {vfDate, vfPainAssessment, vfVisitReason, vfInterview, vfExamination,
                                            vfTreatment, vfChanges, vfPayment, vfImage},
                                           {vfInfo}, summary, 0);
    insertDefault(db, 1, rsadultfirstvisit, true, firstVisit1, firstVisit2, summary, adultNext);
    const qint64 childNext = insertDefault(db, 4, rschildsubsequentvisit, true,
                                           {vfDate, vfPainAssessment, vfVisitReason, vfAgeWeightHeight, vfInterview,
                                            vfExamination, vfTreatment, vfChanges, vfPayment, vfImage},
                                           {vfInfo}, summary, 0);
    insertDefault(db, 3, rschildfirstvisit, true, firstVisit1, firstVisit2, summary, childNext);
    const qint64 animalNext = insertDefault(db, 6, rsanimalsubsequentvisit, true, animal1, animal2, summary, 0);
    insertDefault(db, 5, rsanimalfirstvisit, true, animal1, animal2, summary, animalNext);
    insertDefault(db, 7, rsallfields, false,
                  {vfDate, vfPainAssessment, vfVisitReason, vfAgeWeightHeight, vfHistory, vfInterview, vfIrritants,
                   vfMitigants, vfExamination, vfFindings, vfPayment, vfImage},
                  {vfDiagnosis, vfEtiology, vfPrognosis, vfPlan, vfConsiderations, vfTreatment, vfChanges, vfInfo},
                  summary, 0);
}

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
