#pragma once

#include <QString>

#include <memory>

class TRuvoDatabase;
class QDomDocument;
class QDomElement;

// Practice-wide settings: rows of the Settings table.
class TRuvoSettings final
{
    Q_DISABLE_COPY_MOVE(TRuvoSettings)
public:
    explicit TRuvoSettings(TRuvoDatabase& database) : m_database(database) {}

    QString GetValue(const QString& key, const QString& defaultValue);
    QString GetValue(const QString& key, const char* defaultValue)
    {
        return GetValue(key, QString::fromUtf8(defaultValue));
    }
    // A stored text that is not an integer raises.
    int GetValue(const QString& key, int defaultValue);
    bool GetValue(const QString& key, bool defaultValue);

    void SetValue(const QString& key, const QString& value);
    void SetValue(const QString& key, const char* value) { SetValue(key, QString::fromUtf8(value)); }
    void SetValue(const QString& key, int value);
    void SetValue(const QString& key, bool value);

private:
    TRuvoDatabase& m_database;
};

// Per-machine settings: attributes of the root element of "settings.xml".
class TRuvoLocalSettings final
{
    Q_DISABLE_COPY_MOVE(TRuvoLocalSettings)
public:
    TRuvoLocalSettings();
    // Writes the file when it was changed.
    ~TRuvoLocalSettings();

    const QString& FileName() const { return m_fileName; }
    void SetFileName(const QString& path, bool forceReload = false);
    bool Modified() const { return m_modified; }

    QString GetValue(const QString& key, const QString& defaultValue) const;
    QString GetValue(const QString& key, const char* defaultValue) const
    {
        return GetValue(key, QString::fromUtf8(defaultValue));
    }
    int GetValue(const QString& key, int defaultValue) const;
    bool GetValue(const QString& key, bool defaultValue) const;

    void SetValue(const QString& key, const QString& value);
    void SetValue(const QString& key, const char* value) { SetValue(key, QString::fromUtf8(value)); }
    void SetValue(const QString& key, int value);
    void SetValue(const QString& key, bool value);

    void Flush();

private:
    void load();
    void repairCharacters();

    QString m_fileName;
    std::unique_ptr<QDomDocument> m_document;
    bool m_modified = false;
};

// The element or attribute name under which one segment of a key is stored.
QString EscapeSettingName(const QString& segment);
