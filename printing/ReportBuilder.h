#pragma once

#include "printing/ReportEngine.h"

// The report ran past the engine's limits (pages, records); the message says which.
class EReportLimit : public ERuvoError
{
public:
    using ERuvoError::ERuvoError;
};

// Lays out the sheets of a report, asking for its data. totalPages is what [TOTALPAGES] prints.
PreparedReport BuildReport(const Report& report, int totalPages);

// Whether any text of the template asks for the number of pages (which needs a second pass).
bool ReportUsesTotalPages(const ReportTemplate& report);
