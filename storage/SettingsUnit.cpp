/*
 * Keeps settings in two stores: TRuvoSettings reads and writes rows of the database's Settings
 * table by name, and TRuvoLocalSettings keeps an XML document in memory. For the XML store, a key
 * is split at '/' into escaped segments: the leading ones name nested elements and the last names
 * an attribute. Loading falls back to the ".bak" copy when the file is missing or unreadable. Each
 * change sets m_modified, and Flush (also run by the destructor) writes ".new", syncs it, moves
 * the old file to ".bak" and renames the new one into place.
 */
#include "storage/SettingsUnit.h"

#include "app/UtilsUnit.h"
#include "storage/DatabaseUnit.h"

#include <QDomDocument>
#include <QFile>
#include <QStringDecoder>

#include <unistd.h>

// --- database settings ----------------------------------------------------------------------------

QString TRuvoSettings::GetValue(const QString& key, const QString& defaultValue)
{
    // A false Query is taken as no stored row and gives the default. Fields()[0] reads the
    // connection's current row, so it must be read before anything else runs on the database.
    if (!m_database.Query(QLatin1String("select Data from Settings where Name = '") + SQLQuote(key) +
                          QLatin1String("'")))
        return defaultValue;
    return m_database.Fields()[0].AsString();
}

int TRuvoSettings::GetValue(const QString& key, int defaultValue)
{
    // The default goes in as text, so a missing key reads back as that number. Surrounding spaces
    // are ignored (" 7 " gives 7), but text such as "12a" raises instead of falling back.
    const QString text = GetValue(key, QString::number(defaultValue));
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok)
        throw ERuvoError(QStringLiteral("The setting %1 holds \"%2\", which is not an integer").arg(key, text));
    return value;
}

bool TRuvoSettings::GetValue(const QString& key, bool defaultValue)
{
    // Only a stored 1 is true: "2" reads false, and non-integer text raises through the int
    // overload.
    return GetValue(key, defaultValue ? 1 : 0) == 1;
}

void TRuvoSettings::SetValue(const QString& key, const QString& value)
{
    // One statement: the name is unique, so the old row is replaced without a moment with no row.
    m_database.Query(QLatin1String("insert or replace into Settings (Name, Data) values ('") + SQLQuote(key) +
                     QLatin1String("', '") + SQLQuote(value) + QLatin1String("')"));
}

void TRuvoSettings::SetValue(const QString& key, int value)
{
    SetValue(key, QString::number(value));
}

void TRuvoSettings::SetValue(const QString& key, bool value)
{
    // Stored as "1"/"0", unlike the local file's "True"/"False".
    SetValue(key, value ? 1 : 0);
}

// --- local settings ---------------------------------------------------------------------------------

namespace {

const QString kRootName = QStringLiteral("configuration");

bool isAsciiLetter(char16_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isAsciiDigit(char16_t c)
{
    return c >= '0' && c <= '9';
}

// An empty segment, as in "a//b" or a trailing '/', raises. "Mail/Server" gives ["Mail",
// "Server"].
QStringList keySegments(const QString& key)
{
    QStringList segments = key.split(QLatin1Char('/'));
    for (QString& segment : segments) {
        if (segment.isEmpty())
            throw ERuvoError(QStringLiteral("A part of the pathname is invalid (missing)"));
        segment = EscapeSettingName(segment);
    }
    return segments;
}

QString boolText(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

} // namespace

// A segment that already is a valid name (ASCII letter or '_' first, then letters, digits, '-',
// '.', '_') is returned unchanged, e.g. "Mail".
QString EscapeSettingName(const QString& segment)
{
    bool valid = !segment.isEmpty() && (isAsciiLetter(segment[0].unicode()) || segment[0] == QLatin1Char('_'));
    for (qsizetype i = 1; valid && i < segment.size(); ++i) {
        const char16_t c = segment[i].unicode();
        valid = isAsciiLetter(c) || isAsciiDigit(c) || c == '-' || c == '.' || c == '_';
    }
    if (valid)
        return segment;
    // Otherwise the result starts with "_" and every other '_' in it begins a byte escape; '_'
    // itself becomes "_5F". "1st" gives "_1st", "a b" gives "_a_20b", "é" gives "__C3_A9".
    QString escaped = QStringLiteral("_");
    for (const QChar ch : segment) {
        const char16_t c = ch.unicode();
        if (isAsciiLetter(c) || isAsciiDigit(c) || c == '-' || c == '.') {
            escaped += ch;
        } else {
            // Characters beyond ASCII are written byte by byte of their UTF-8 form.
            for (const char byte : QString(ch).toUtf8())
                escaped +=
                    QLatin1Char('_') + QStringLiteral("%1").arg(uint(uchar(byte)), 2, 16, QLatin1Char('0')).toUpper();
        }
    }
    return escaped;
}

TRuvoLocalSettings::TRuvoLocalSettings() : m_document(std::make_unique<QDomDocument>())
{}

TRuvoLocalSettings::~TRuvoLocalSettings()
{
    Flush();
}

void TRuvoLocalSettings::SetFileName(const QString& path, bool forceReload)
{
    // The same path without forceReload keeps the loaded document and its unsaved changes.
    if (!forceReload && path == m_fileName)
        return;
    // Flushed first, because Flush writes to the current m_fileName, which is replaced below.
    Flush();
    m_document = std::make_unique<QDomDocument>();
    m_modified = false;
    m_fileName = path;
    try {
        load();
    } catch (...) {
        // Unbound, so that nothing is ever written over a file that could not be read.
        m_fileName.clear();
        throw;
    }
}

void TRuvoLocalSettings::load()
{
    const QString backup = m_fileName + QLatin1String(".bak");
    // A missing file beside a backup is what Flush leaves when it stops between its two renames,
    // so the backup is put back under the file's name.
    if (!QFile::exists(m_fileName) && QFile::exists(backup))
        QFile::rename(backup, m_fileName);

    // Returns an empty text on success, a message otherwise. A failed parse resets the document so
    // that no partial content is kept.
    auto parse = [this](const QString& path) -> QString {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return QStringLiteral("Unable to read %1: %2").arg(path, file.errorString());
        QString message;
        int line = 0;
        int column = 0;
        if (m_document->setContent(&file, &message, &line, &column))
            return QString();
        m_document = std::make_unique<QDomDocument>();
        return QStringLiteral("%1 is not a valid XML file (line %2, column %3: %4)")
            .arg(path)
            .arg(line)
            .arg(column)
            .arg(message);
    };

    // A damaged file is replaced by its backup, which is parsed in turn. When no file exists at
    // all, the document stays empty and gets its root below.
    if (QFile::exists(m_fileName)) {
        const QString error = parse(m_fileName);
        if (!error.isEmpty()) {
            if (!QFile::exists(backup))
                throw ERuvoError(error);
            QFile::remove(m_fileName);
            QFile::rename(backup, m_fileName);
            const QString backupError = parse(m_fileName);
            if (!backupError.isEmpty())
                throw ERuvoError(backupError);
        }
    }

    // The file is always written as UTF-8, so its declaration must say so whatever the file read said.
    const QDomNode first = m_document->firstChild();
    if (first.isProcessingInstruction() && first.nodeName() == QLatin1String("xml"))
        m_document->removeChild(first);
    m_document->insertBefore(m_document->createProcessingInstruction(
                                 QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"utf-8\"")),
                             m_document->firstChild());
    const QDomElement root = m_document->documentElement();
    // A root with another name throws, and SetFileName then leaves the object unbound.
    if (!root.isNull() && root.tagName() != kRootName)
        throw ERuvoError(QStringLiteral("XML file has wrong root element name"));
    if (root.isNull())
        m_document->appendChild(m_document->createElement(kRootName));

    repairCharacters();
}

void TRuvoLocalSettings::repairCharacters()
{
    // Runs once per file: the marker is set at the end, and setting it marks the document modified
    // so the file is written with it. Only the root element's attributes are checked.
    if (GetValue(QStringLiteral("UTF-8"), false))
        return;
    // Older versions wrote UTF-8 bytes as if each were a character. A value whose characters all fit
    // in one byte and whose bytes form valid UTF-8 is decoded; anything else is already right.
    QDomNamedNodeMap attributes = m_document->documentElement().attributes();
    for (int i = 0; i < attributes.count(); ++i) {
        QDomAttr attribute = attributes.item(i).toAttr();
        const QString value = attribute.value();
        if (value.isEmpty())
            continue;
        // For example "Ã©" (U+00C3 U+00A9) becomes bytes C3 A9 and decodes to "é". Plain ASCII
        // decodes to itself and is left unmarked, and a lone "é" (byte E9) is invalid UTF-8 and
        // stays as it is.
        bool singleBytes = true;
        for (const QChar c : value)
            singleBytes = singleBytes && c.unicode() <= 0xFF;
        if (!singleBytes)
            continue;
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString decoded = decoder.decode(value.toLatin1());
        if (!decoder.hasError() && decoded != value) {
            attribute.setValue(decoded);
            m_modified = true;
        }
    }
    SetValue(QStringLiteral("UTF-8"), true);
}

QString TRuvoLocalSettings::GetValue(const QString& key, const QString& defaultValue) const
{
    const QStringList segments = keySegments(key);
    QDomElement element = m_document->documentElement();
    if (element.isNull())
        return defaultValue;
    // Each leading segment moves to the first child element of that name. A missing one gives the
    // default without creating anything.
    for (qsizetype i = 0; i + 1 < segments.size(); ++i) {
        element = element.firstChildElement(segments[i]);
        if (element.isNull())
            return defaultValue;
    }
    const QString& name = segments.last();
    return element.hasAttribute(name) ? element.attribute(name) : defaultValue;
}

int TRuvoLocalSettings::GetValue(const QString& key, int defaultValue) const
{
    bool ok = false;
    // Unparsable text gives the default, unlike TRuvoSettings, which raises.
    const int value = GetValue(key, QString::number(defaultValue)).trimmed().toInt(&ok);
    return ok ? value : defaultValue;
}

bool TRuvoLocalSettings::GetValue(const QString& key, bool defaultValue) const
{
    const QString text = GetValue(key, boolText(defaultValue));
    // "true"/"false" in any case; any other text gives the default.
    if (text.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0)
        return false;
    return defaultValue;
}

void TRuvoLocalSettings::SetValue(const QString& key, const QString& value)
{
    const QStringList segments = keySegments(key);
    QDomElement element = m_document->documentElement();
    if (element.isNull()) {
        element = m_document->createElement(kRootName);
        m_document->appendChild(element);
    }
    // Creates the missing elements along the path, so a first write of "A/B/c" makes <A><B
    // c=".."/></A>.
    for (qsizetype i = 0; i + 1 < segments.size(); ++i) {
        QDomElement child = element.firstChildElement(segments[i]);
        if (child.isNull()) {
            child = m_document->createElement(segments[i]);
            element.appendChild(child);
        }
        element = child;
    }
    const QString& name = segments.last();
    // An equal value leaves m_modified untouched, so Flush has nothing to write.
    if (element.hasAttribute(name) && element.attribute(name) == value)
        return;
    element.setAttribute(name, value);
    m_modified = true;
}

void TRuvoLocalSettings::SetValue(const QString& key, int value)
{
    SetValue(key, QString::number(value));
}

void TRuvoLocalSettings::SetValue(const QString& key, bool value)
{
    SetValue(key, boolText(value));
}

void TRuvoLocalSettings::Flush()
{
    // An unbound object (never set, or its load failed) and an unchanged document are never
    // written.
    if (m_fileName.isEmpty() || !m_modified)
        return;
    const QString newFile = m_fileName + QLatin1String(".new");
    const QString backup = m_fileName + QLatin1String(".bak");

    QFile file(newFile);
    // Indented by 2. The declaration inserted at load makes the text say utf-8, which matches the
    // bytes toByteArray writes.
    const QByteArray bytes = m_document->toByteArray(2);
    // The owner's alone before anything is in it: it holds the mail password.
    const bool written = file.open(QIODevice::WriteOnly | QIODevice::Truncate) && RestrictToOwner(newFile) &&
                         file.write(bytes) == bytes.size() && file.flush() && fsync(file.handle()) == 0;
    file.close();
    // On every failure path m_modified stays true, so a later Flush or the destructor tries again.
    if (!written) {
        ShowMessage(QLatin1String("Could not write ") + newFile + QLatin1String(" - Unable to save settings"));
        return;
    }
    // QFile::rename does not overwrite an existing target, so the old backup is removed before the
    // current file takes its name.
    if (QFile::exists(backup))
        QFile::remove(backup);
    if (QFile::exists(m_fileName) && !QFile::rename(m_fileName, backup)) {
        ShowMessage(QLatin1String("Could not rename ") + m_fileName + QLatin1String(" to ") + backup +
                    QLatin1String(" - Unable to save settings"));
        return;
    }
    // Past this point the previous contents are in the backup, which load restores while the file
    // is missing.
    if (!QFile::rename(newFile, m_fileName)) {
        ShowMessage(QLatin1String("Could not rename ") + newFile + QLatin1String(" to ") + m_fileName +
                    QLatin1String(" - Settings file has been lost, old settings can be recovered from ") + backup);
        return;
    }
    m_modified = false;
}
