#pragma once

#include <QHash>
#include <QString>
#include <QTranslator>

// One gettext catalogue: translations by Finnish text (msgid) and by identifier (the "#:"
// reference, such as "mainform.rssaving"). Fuzzy and untranslated entries are left out.
class TRuvoPoCatalogue final
{
public:
    // False, with the reason in Error(), when the file is missing or does not parse.
    bool Load(const QString& path);
    const QString& Error() const { return m_error; }

    QString ByText(const QString& finnish) const { return m_byText.value(finnish); }
    QString ById(const QString& identifier) const { return m_byId.value(identifier.toLower()); }
    // By identifier first, then by the Finnish text; empty when neither is translated.
    QString Lookup(const QString& identifier, const QString& finnish) const;
    bool HasText(const QString& finnish) const { return m_byText.contains(finnish); }
    bool HasId(const QString& identifier) const { return m_byId.contains(identifier.toLower()); }

private:
    QHash<QString, QString> m_byText;
    QHash<QString, QString> m_byId;
    QString m_error;
};

// Translates window texts by their Finnish wording, whatever window or widget they belong to.
class TRuvoPoTranslator final : public QTranslator
{
    Q_OBJECT
public:
    explicit TRuvoPoTranslator(TRuvoPoCatalogue catalogue) : m_catalogue(std::move(catalogue)) {}

    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return false; }

private:
    TRuvoPoCatalogue m_catalogue;
};
