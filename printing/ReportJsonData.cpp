/*
 * Reads a JSON object and serves it to the report engine as variables and as datasets that can
 * nest. Attach registers one dataset for each array key found anywhere in the data. Their First,
 * Next and Eof closures, and the get-value handler, all work on one shared State: a stack of
 * cursors, one per started dataset. First on a dataset looks for its array in the nearest current
 * record that has it, before the top level. Value reads scalars from the current records,
 * innermost first, then from the top level.
 */
#include "printing/ReportJsonData.h"

#include "app/UtilsUnit.h"
#include "printing/ReportEngine.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

namespace {

// Converts a scalar to a QVariant; arrays, objects and undefined give an invalid QVariant.
QVariant jsonToVariant(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool();
    case QJsonValue::Double: {
        const double d = value.toDouble();
        // Whole numbers below 9e15 in magnitude become qlonglong, so 3.0 prints as "3"; 2.5 or
        // 1e20 stay double.
        if (std::floor(d) == d && std::fabs(d) < 9.0e15)
            return static_cast<qlonglong>(d);
        return d;
    }
    // Null becomes an empty text, so a null key still counts as found and hides outer or top-level
    // values of the same name.
    case QJsonValue::Null:
        return QString();
    case QJsonValue::Array:
    case QJsonValue::Object:
    case QJsonValue::Undefined:
        break;
    }
    return {};
}

// The value of key in an object, matched without regard to case.
QJsonValue member(const QJsonObject& object, const QString& key)
{
    // Exact match first. Among keys that differ only in case, the first in the object's sorted key
    // order wins.
    const auto exact = object.constFind(key);
    if (exact != object.constEnd())
        return *exact;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (it.key().compare(key, Qt::CaseInsensitive) == 0)
            return *it;
    }
    return QJsonValue(QJsonValue::Undefined);
}

// Every array-valued key becomes a name, whatever its elements hold. Recursion stops past depth
// 32. The set compares case-sensitively, so a name seen at several levels registers once, but
// "Items" and "items" both register.
void collectDatasetNames(const QJsonObject& object, std::set<QString>& names, int depth)
{
    if (depth > 32)
        return;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (!it->isArray())
            continue;
        names.insert(it.key());
        for (const QJsonValue& record : it->toArray()) {
            if (record.isObject())
                collectDatasetNames(record.toObject(), names, depth + 1);
        }
    }
}

} // namespace

struct ReportJsonData::State
{
    // Position equal to Records.size() means the dataset is at its end.
    struct Cursor
    {
        QString Name;
        QJsonArray Records;
        int Position = 0;
    };

    QJsonObject Root;
    // Datasets in the order they were started: the last is the innermost.
    std::vector<Cursor> Active;

    Cursor* find(const QString& name)
    {
        for (Cursor& c : Active) {
            if (c.Name.compare(name, Qt::CaseInsensitive) == 0)
                return &c;
        }
        return nullptr;
    }

    // Skipping the cursor of the same name keeps a restart from finding its own records. Skipping
    // cursors at their end keeps a finished parent from supplying the array.
    void first(const QString& name)
    {
        QJsonArray records;
        bool found = false;
        for (auto it = Active.rbegin(); it != Active.rend() && !found; ++it) {
            if (it->Name.compare(name, Qt::CaseInsensitive) == 0 || it->Position >= it->Records.size())
                continue;
            const QJsonValue v = member(it->Records.at(it->Position).toObject(), name);
            if (v.isArray()) {
                records = v.toArray();
                found = true;
            }
        }
        // A name absent from the top level gives an empty array, so Eof is true at once.
        if (!found)
            records = member(Root, name).toArray();
        // Dropping the old cursor moves a restarted dataset to the innermost place with Position
        // 0. After Next on "orders", First on "lines" takes the next order's lines.
        Active.erase(std::remove_if(Active.begin(), Active.end(),
                                    [&](const Cursor& c) { return c.Name.compare(name, Qt::CaseInsensitive) == 0; }),
                     Active.end());
        Active.push_back({name, records, 0});
    }
};

ReportJsonData::ReportJsonData(const QJsonObject& root) : m_state(std::make_unique<State>())
{
    m_state->Root = root;
}

ReportJsonData::~ReportJsonData() = default;

std::unique_ptr<ReportJsonData> ReportJsonData::FromFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ERuvoError(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError)
        throw ERuvoError(
            QStringLiteral("%1: JSON error at offset %2: %3").arg(path).arg(error.offset).arg(error.errorString()));
    if (!doc.isObject())
        throw ERuvoError(QStringLiteral("%1: the data must be a JSON object").arg(path));
    return std::make_unique<ReportJsonData>(doc.object());
}

// The closures hold a raw State pointer and the handler holds this, so they are usable only while
// this object lives.
void ReportJsonData::Attach(Report& report)
{
    std::set<QString> names;
    collectDatasetNames(m_state->Root, names, 0);
    State* state = m_state.get();
    for (const QString& name : names) {
        ReportDataset dataset;
        dataset.First = [state, name] { state->first(name); };
        // Next on a dataset not yet started does nothing, and Eof reports true for it.
        dataset.Next = [state, name] {
            if (State::Cursor* c = state->find(name))
                ++c->Position;
        };
        dataset.Eof = [state, name] {
            const State::Cursor* c = state->find(name);
            return !c || c->Position >= c->Records.size();
        };
        report.AddDataset(name, dataset);
    }
    // Only found values are written, so names unknown here leave value untouched.
    report.OnGetValue = [this](const QString& name, QVariant& value) {
        const QVariant v = Value(name);
        if (v.isValid())
            value = v;
    };
}

QVariant ReportJsonData::Value(const QString& name) const
{
    for (auto it = m_state->Active.rbegin(); it != m_state->Active.rend(); ++it) {
        // An array or object under the name is passed over, so a detail array does not hide a
        // scalar of that name further out.
        if (it->Position >= it->Records.size())
            continue;
        const QJsonValue v = member(it->Records.at(it->Position).toObject(), name);
        if (!v.isUndefined() && !v.isArray() && !v.isObject())
            return jsonToVariant(v);
    }
    const QJsonValue v = member(m_state->Root, name);
    if (!v.isUndefined() && !v.isArray() && !v.isObject())
        return jsonToVariant(v);
    return {};
}
