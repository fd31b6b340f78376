/*
 * Holds each message's built-in name and Finnish text in a table expanded from the message list,
 * with a parallel table of translations where an empty text means none.
 */
#include "app/ResourceStrings.h"

#include "app/UtilsUnit.h"

#include <array>

namespace {

struct Entry
{
    const char* name;
    const char* finnish;
};

constexpr std::array<Entry, rsCount> kEntries = {{
#define RUVO_RS_ENTRY(name, text) {#name, text},
    RUVO_RESOURCE_STRINGS(RUVO_RS_ENTRY)
#undef RUVO_RS_ENTRY
}};

std::array<QString, rsCount>& translations()
{
    // A function-local static, built on first use and empty until a translation is applied.
    static std::array<QString, rsCount> table;
    return table;
}

} // namespace

QString RS(TResourceString id)
{
    const QString& translated = translations()[id];
    // An empty translation falls back to Finnish, so untranslated messages still read.
    return translated.isEmpty() ? QString::fromUtf8(kEntries[id].finnish) : translated;
}

QString RSFormat(TResourceString id, const QStringList& args)
{
    return Format(RS(id), args);
}

const char* ResourceStringName(TResourceString id)
{
    return kEntries[id].name;
}

QString ResourceStringFinnish(TResourceString id)
{
    return QString::fromUtf8(kEntries[id].finnish);
}

void TranslateResourceStrings(const std::function<QString(const QByteArray& key, const QString& finnish)>& lookup)
{
    for (int i = 0; i < rsCount; ++i) {
        // The key for rsok is "mainform.rsok".
        const QByteArray key = QByteArrayLiteral("mainform.") + kEntries[i].name;
        const QString text = lookup(key, QString::fromUtf8(kEntries[i].finnish));
        if (!text.isEmpty())
            translations()[i] = text;
    }
}

void ResetResourceStrings()
{
    for (QString& text : translations())
        text.clear();
}
