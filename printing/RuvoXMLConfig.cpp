/*
 * Keeps the settings document as a DOM tree under a CONFIG root and maps slash-separated paths
 * onto it: every part but the last names a nested element, matched exactly or else regardless of
 * case, and the last part names an attribute. Getters go through FindElement and return the
 * caller's default when the element, the attribute or a parsable value is missing; setters go
 * through Element with create, so missing elements are added on the way. Loading parses into a
 * separate document and replaces the tree only when parsing succeeds. Saving writes the tree with
 * sorted attributes and drops characters XML 1.0 cannot carry, so the same document always gives
 * the same text.
 */
#include "printing/RuvoXMLConfig.h"

#include "app/UtilsUnit.h"

#include <QBuffer>
#include <QIODevice>
#include <QXmlStreamWriter>

#include <cmath>

namespace {

const QString kRootName = QStringLiteral("CONFIG");

// Splits "a/b/c/Value" into the element path ("a", "b", "c") and the attribute ("Value").
QStringList elementNames(const QString& path, QString* attribute)
{
    // The attribute is taken before empty parts are removed, so "Pages/Page1/" gives elements
    // Pages, Page1 and an empty attribute, while "a//b/Value" gives a, b and Value.
    QStringList parts = path.split(QLatin1Char('/'));
    QString last = parts.takeLast();
    if (attribute)
        *attribute = last;
    parts.removeAll(QString());
    return parts;
}

QDomElement childNamed(const QDomElement& parent, const QString& name)
{
    // The exact name wins; among several names differing only in case, the first in document order
    // is used.
    QDomElement exact = parent.firstChildElement(name);
    if (!exact.isNull())
        return exact;
    // Templates written by hand may differ in case ("Margins/Left" for "Margins/left").
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.tagName().compare(name, Qt::CaseInsensitive) == 0)
            return e;
    }
    return {};
}

bool isXmlChar(char32_t c)
{
    // The Char ranges of XML 1.0: tab, newline, carriage return and most of the rest, leaving out
    // the other control characters, the surrogate block and U+FFFE and U+FFFF.
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

void writeElement(QXmlStreamWriter& writer, const QDomElement& element)
{
    // Names pass through XmlSafeText too, so text read from anywhere cannot make the writer emit
    // characters a parser would reject.
    writer.writeStartElement(XmlSafeText(element.tagName()));
    const QDomNamedNodeMap attributes = element.attributes();
    QStringList names;
    for (int i = 0; i < attributes.count(); ++i)
        names << attributes.item(i).nodeName();
    names.sort(); // the DOM keeps attributes in hash order; sorting makes the text repeatable
    for (const QString& name : names)
        writer.writeAttribute(XmlSafeText(name), XmlSafeText(element.attribute(name)));
    for (QDomNode n = element.firstChild(); !n.isNull(); n = n.nextSibling()) {
        if (n.isElement())
            writeElement(writer, n.toElement());
        else if (n.isText() || n.isCDATASection()) {
            const QString text = n.nodeValue();
            // Whitespace-only text is dropped, so the indentation added by auto-formatting is not
            // read back and doubled on the next save; text with content is written whole, and
            // CDATA is written as ordinary characters.
            if (!text.trimmed().isEmpty())
                writer.writeCharacters(XmlSafeText(text));
        }
    }
    writer.writeEndElement();
}

} // namespace

QString XmlSafeText(const QString& text)
{
    QString result;
    result.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A valid surrogate pair is copied as one character; a lone half, such as a high surrogate
        // as the last unit, is dropped.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            result += c;
            result += text.at(++i);
        } else if (!c.isSurrogate() && isXmlChar(c.unicode())) {
            result += c;
        }
    }
    return result;
}

TRuvoXMLConfig::TRuvoXMLConfig()
{
    // A new config holds only the empty CONFIG root, so setters always have an element to build
    // under.
    m_doc.appendChild(m_doc.createElement(kRootName));
}

void TRuvoXMLConfig::LoadFromStream(QIODevice& stream)
{
    QDomDocument doc;
    QString message;
    int line = 0;
    int column = 0;
    // The existing document is kept when the text is not well-formed; the error gives the parser's
    // line and column.
    if (!doc.setContent(stream.readAll(), &message, &line, &column))
        throw ERuvoError(QStringLiteral("XML error at line %1, column %2: %3").arg(line).arg(column).arg(message));
    if (doc.documentElement().isNull())
        throw ERuvoError(QStringLiteral("XML error: no root element"));
    m_doc = doc;
}

void TRuvoXMLConfig::LoadFromText(const QString& text)
{
    // The text is handed to the parser as UTF-8 bytes.
    QByteArray bytes = text.toUtf8();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    LoadFromStream(buffer);
}

void TRuvoXMLConfig::SaveToStream(QIODevice& stream) const
{
    QXmlStreamWriter writer(&stream);
    // Indented by two spaces per level.
    writer.setAutoFormatting(true);
    writer.setAutoFormattingIndent(2);
    writer.writeStartDocument();
    writeElement(writer, m_doc.documentElement());
    writer.writeEndDocument();
}

QString TRuvoXMLConfig::SaveToText() const
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    SaveToStream(buffer);
    return QString::fromUtf8(bytes);
}

QDomElement TRuvoXMLConfig::FindElement(const QString& path) const
{
    QDomElement e = m_doc.documentElement();
    // Empty parts are skipped, so an empty path or "/" gives the root element.
    const QStringList names = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& name : names) {
        // Once an element is missing the result stays null; no deeper part can be found.
        if (e.isNull())
            break;
        e = childNamed(e, name);
    }
    return e;
}

QDomElement TRuvoXMLConfig::Element(const QString& path, bool create)
{
    if (!create)
        return FindElement(path);
    QDomElement e = m_doc.documentElement();
    const QStringList names = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& name : names) {
        QDomElement child = childNamed(e, name);
        // Added with the name as given, so a path written in another case than an existing element
        // reuses that element instead.
        if (child.isNull()) {
            child = m_doc.createElement(name);
            e.appendChild(child);
        }
        e = child;
    }
    return e;
}

bool TRuvoXMLConfig::HasValue(const QString& path) const
{
    QString attribute;
    const QStringList names = elementNames(path, &attribute);
    const QDomElement e = FindElement(names.join(QLatin1Char('/')));
    // True even when the attribute is present but empty.
    return !e.isNull() && e.hasAttribute(attribute);
}

QString TRuvoXMLConfig::GetValue(const QString& path, const QString& defaultValue) const
{
    QString attribute;
    const QStringList names = elementNames(path, &attribute);
    const QDomElement e = FindElement(names.join(QLatin1Char('/')));
    if (e.isNull() || !e.hasAttribute(attribute))
        return defaultValue;
    return e.attribute(attribute);
}

int TRuvoXMLConfig::GetInt(const QString& path, int defaultValue) const
{
    const QString text = GetValue(path, QString()).trimmed();
    bool ok = false;
    int value = text.toInt(&ok);
    // Also reads "$"-prefixed hexadecimal, as colours are written. Example: "$000000FF" gives 255;
    // a value above INT_MAX wraps negative through the cast.
    if (!ok && text.startsWith(QLatin1Char('$')))
        value = static_cast<int>(text.mid(1).toUInt(&ok, 16));
    return ok ? value : defaultValue;
}

bool TRuvoXMLConfig::GetBool(const QString& path, bool defaultValue) const
{
    const QString text = GetValue(path, QString()).trimmed();
    // Exactly "true", "false", "1" or "0", ignoring case and surrounding spaces; anything else,
    // "yes" included, gives the default.
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || text == QLatin1String("1"))
        return true;
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || text == QLatin1String("0"))
        return false;
    return defaultValue;
}

double TRuvoXMLConfig::GetFloat(const QString& path, double defaultValue) const
{
    bool ok = false;
    const double value = GetValue(path, QString()).trimmed().toDouble(&ok);
    // NaN and infinities read as missing and give the default.
    return ok && std::isfinite(value) ? value : defaultValue;
}

void TRuvoXMLConfig::SetValue(const QString& path, const QString& value)
{
    QString attribute;
    const QStringList names = elementNames(path, &attribute);
    QDomElement e = Element(names.join(QLatin1Char('/')), true);
    e.setAttribute(attribute, value);
}

void TRuvoXMLConfig::SetInt(const QString& path, int value)
{
    SetValue(path, QString::number(value));
}

void TRuvoXMLConfig::SetBool(const QString& path, bool value)
{
    // Written as "True" and "False", which GetBool reads back through its case-insensitive match.
    SetValue(path, value ? QStringLiteral("True") : QStringLiteral("False"));
}

void TRuvoXMLConfig::SetFloat(const QString& path, double value)
{
    // Fifteen significant digits, so a value read back with GetFloat is the same double for most
    // values.
    SetValue(path, QString::number(value, 'g', 15));
}
