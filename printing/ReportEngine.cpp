/*
 * Carries a Report's template to and from text and XML, keeps its user datasets in a map keyed by
 * the trimmed, lower-cased name so that adding and finding ignore case and outer spaces, and
 * prepares the sheets through BuildReport, keeping the result and any limit error for Prepared,
 * LastError and ExportToPdf.
 */
#include "printing/ReportEngine.h"

#include "printing/ReportBuilder.h"
#include "printing/RuvoXMLConfig.h"

ReportDataset ReportDataset::Counted(int count)
{
    // The counter lives in a shared int so that the three copied lambdas step and test the same
    // position; count 3 gives Eof false at 0, 1 and 2 and true at 3.
    auto position = std::make_shared<int>(0);
    ReportDataset d;
    d.First = [position] { *position = 0; };
    d.Next = [position] { ++*position; };
    d.Eof = [position, count] { return *position >= count; };
    return d;
}

void Report::LoadFromText(const QString& text)
{
    Template = LoadReportTemplate(text);
}

QString Report::SaveToText() const
{
    return SaveReportTemplate(Template);
}

void Report::LoadFromXML(const TRuvoXMLConfig& config, const QString& path)
{
    ReportTemplate t;
    t.LoadFromXML(config, path);
    Template = std::move(t);
}

void Report::SaveToXML(TRuvoXMLConfig& config, const QString& path) const
{
    Template.SaveToXML(config, path);
}

void Report::AddDataset(const QString& name, ReportDataset dataset)
{
    m_datasets[name.trimmed().toLower()] = std::move(dataset);
}

void Report::ClearDatasets()
{
    m_datasets.clear();
}

const ReportDataset* Report::FindDataset(const QString& name) const
{
    const auto it = m_datasets.find(name.trimmed().toLower());
    return it == m_datasets.end() ? nullptr : &it->second;
}

bool Report::PrepareReport()
{
    m_lastError.clear();
    try {
        // The first pass gets 0; when the template uses total pages, a second pass gets the first
        // pass's sheet count, and only that second result is kept.
        PreparedReport prepared = BuildReport(*this, 0);
        if (ReportUsesTotalPages(Template))
            prepared = BuildReport(*this, static_cast<int>(prepared.Pages.size()));
        m_prepared = std::move(prepared);
        return true;
    } catch (const EReportLimit& e) {
        m_prepared = PreparedReport();
        m_lastError = e.Message();
        return false;
    }
}

void Report::ExportToPdf(const QString& path) const
{
    ExportReportToPdf(m_prepared, path);
}
