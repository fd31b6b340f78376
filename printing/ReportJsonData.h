#pragma once

#include <QJsonObject>
#include <QString>
#include <QVariant>

#include <memory>

class Report;

// Report data given as JSON: the values of the top-level object are variables, and its arrays of objects
// are datasets whose records answer variables by their keys. An array inside a record is that record's own
// dataset (a detail of it); a band's dataset is looked up from the innermost current record outwards.
class ReportJsonData final
{
public:
    explicit ReportJsonData(const QJsonObject& root);
    ~ReportJsonData();
    ReportJsonData(const ReportJsonData&) = delete;
    ReportJsonData& operator=(const ReportJsonData&) = delete;

    // Raises ERuvoError when the file cannot be read or is not a JSON object.
    static std::unique_ptr<ReportJsonData> FromFile(const QString& path);

    // Gives the report every dataset named anywhere in the data and a get-value handler. The data must
    // outlive the report's use of them.
    void Attach(Report& report);

    // The value of a variable: the current records from the innermost outwards, then the top level.
    QVariant Value(const QString& name) const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};
