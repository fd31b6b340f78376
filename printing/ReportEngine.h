#pragma once

#include "app/UtilsUnit.h"
#include "printing/ReportPrepared.h"
#include "printing/ReportTemplate.h"

#include <QImage>
#include <QString>
#include <QVariant>

#include <functional>
#include <map>

class TRuvoXMLConfig;

// The objects of a design page where they stand, with their texts as written ("[Name]"), ready for
// RenderReportPage: what a designer shows. Bands are not drawn.
PreparedPage DrawReportDesign(const ReportPage& page);

// A user dataset: the engine calls First before the records of a band, Next after each record, and asks
// Eof before each record.
struct ReportDataset
{
    std::function<void()> First;
    std::function<void()> Next;
    std::function<bool()> Eof;

    // A dataset of count records that only counts.
    static ReportDataset Counted(int count);
};

// What an enter-object handler sees, and may change, just before an object prints.
struct ReportEnteredObject
{
    const ReportObject& View;
    QString Text;   // the memo text before its variables are filled in; a handler that changes it prints it as is
    QImage Picture; // the picture of a picture object
};

// A report: a template, the data it asks for, and the sheets it makes. Variables in memo texts are asked
// from OnGetValue first; [PAGE#], [DATE], [TIME], [LINE#], [LINETHROUGH#], [TOTALPAGES] and
// [REPORTTITLE] are the engine's own; anything else is evaluated as an expression; what has no value
// prints empty.
class Report final
{
    Q_DISABLE_COPY_MOVE(Report)

public:
    Report() = default;

    ReportTemplate Template;
    // The report's own dataset, used by master data bands that name none.
    QString Dataset;
    // Records of a dataset that no AddDataset call supplies (0: such bands print nothing).
    int UnknownDatasetRecords = 0;
    // The date [DATE] and [TIME] print; NullDate means the moment of preparing.
    TDateTime PrintDate = NullDate;
    // Limits that stop a broken template or endless data: sheets, and records read from all datasets.
    int MaxPages = 20000;
    qint64 MaxRecords = 5000000;

    std::function<void(const QString& name, QVariant& value)> OnGetValue;
    std::function<void(ReportEnteredObject& object)> OnEnterRect;

    // Loads a template text (see LoadReportTemplate); raises EReportLoadError and keeps the current
    // template when the text cannot be loaded.
    void LoadFromText(const QString& text);
    QString SaveToText() const;
    void LoadFromXML(const TRuvoXMLConfig& config, const QString& path);
    void SaveToXML(TRuvoXMLConfig& config, const QString& path) const;

    // Dataset names are matched without regard to case.
    void AddDataset(const QString& name, ReportDataset dataset);
    void ClearDatasets();
    const ReportDataset* FindDataset(const QString& name) const;

    // Lays out every sheet. False when the report runs past the engine's limits (LastError says which);
    // exceptions of the handlers pass through.
    bool PrepareReport();
    const PreparedReport& Prepared() const { return m_prepared; }
    QString LastError() const { return m_lastError; }
    // Writes the prepared sheets to a PDF file; raises ERuvoError when it cannot be written.
    void ExportToPdf(const QString& path) const;

private:
    std::map<QString, ReportDataset> m_datasets;
    PreparedReport m_prepared;
    QString m_lastError;
};
