#pragma once

#include <QList>
#include <QString>

// The fixed clinical fields a visit can show, in display-catalogue order.
enum TVisitFieldType : int
{
    vfDate,
    vfPainAssessment,
    vfVisitReason,
    vfHistory,
    vfIrritants,
    vfMitigants,
    vfExamination,
    vfInterview,
    vfFindings,
    vfImage,
    vfAgeWeightHeight,
    vfPayment,
    vfDiagnosis,
    vfPrognosis,
    vfPlan,
    vfTreatment,
    vfInfo,
    vfConsiderations,
    vfEtiology,
    vfChanges,
    vfSummary
};

inline constexpr int VisitFieldCount = vfSummary + 1;

using TVisitFieldList = QList<TVisitFieldType>;

QString VisitFieldCaption(TVisitFieldType field);
// The stored token: the enumerator's name.
QString VisitFieldName(TVisitFieldType field);
// -1 when the text names no field.
int VisitFieldFromName(const QString& name);

QString EncodeFieldList(const TVisitFieldList& list);
// Tokens that name no field are left out; each one is reported to the user once per run.
TVisitFieldList DecodeFieldList(const QString& text);
bool FieldListContains(const TVisitFieldList& list, TVisitFieldType field);
