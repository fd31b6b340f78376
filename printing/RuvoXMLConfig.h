#pragma once

#include <QDomDocument>
#include <QString>

class QIODevice;

// A document of settings addressed by paths, as report templates are stored: "report/Pages/Page1/Width/Value"
// names the attribute "Value" of the element Width under Page1 under Pages under report, below the root element
// CONFIG. Reading is forgiving (missing or malformed values give the default); writing creates what is missing.
class TRuvoXMLConfig final
{
public:
    TRuvoXMLConfig();

    // Replaces the document with the XML read from the stream; raises ERuvoError when it is not well-formed.
    void LoadFromStream(QIODevice& stream);
    void LoadFromText(const QString& text);
    // Writes the whole document as UTF-8 XML.
    void SaveToStream(QIODevice& stream) const;
    QString SaveToText() const;

    QString GetValue(const QString& path, const QString& defaultValue) const;
    int GetInt(const QString& path, int defaultValue) const;
    bool GetBool(const QString& path, bool defaultValue) const;
    double GetFloat(const QString& path, double defaultValue) const;
    bool HasValue(const QString& path) const;

    void SetValue(const QString& path, const QString& value);
    void SetInt(const QString& path, int value);
    void SetBool(const QString& path, bool value);
    void SetFloat(const QString& path, double value);

    // The element a path ending in "/" names (null when missing); with create, missing elements are added.
    QDomElement Element(const QString& path, bool create = false);
    QDomElement FindElement(const QString& path) const;
    QDomDocument& Document() { return m_doc; }
    const QDomDocument& Document() const { return m_doc; }

private:
    QDomDocument m_doc;
};

// Text that XML 1.0 can carry: characters it cannot hold at all (NUL, most control characters, lone
// surrogates) are dropped.
QString XmlSafeText(const QString& text);
