#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>

// The character sets the exports offer, in the order of their choice lists.
enum TCsvCharset : int
{
    csWindows1252 = 0,
    csUTF8 = 1
};

// The texts of the character set choice lists.
QStringList CsvCharsetTexts();

// CSV text for spreadsheets and bookkeeping: fields separated by the delimiter, every row ended by CR LF. A field
// is quoted when it holds the delimiter, the quote or a line break, or begins or ends with white space; quotes
// inside are doubled. NUL and the other control characters (all but tab and line breaks) are left out.
class TCsvWriter final
{
public:
    explicit TCsvWriter(QChar delimiter = QLatin1Char(','), QChar quote = QLatin1Char('"'));

    // What is written of a value, before quoting.
    static QString CleanValue(const QString& value);
    // One field as it stands in the file.
    QString Field(const QString& value) const;
    void AddRow(const QStringList& values);
    const QString& Text() const { return m_text; }

private:
    QChar m_delimiter;
    QChar m_quote;
    QString m_text;
};

// The characters of the text that Windows-1252 cannot hold, each once, in the order they first appear.
QStringList CharactersMissingFromWindows1252(const QString& text);
// The first of them as the export's question lists them.
QString MissingCharactersText(const QStringList& missing);
// The text in the character set. In Windows-1252 a character the set lacks becomes its base letter when the set has
// that (ő gives o, ﬁ gives fi) and "?" otherwise.
QByteArray EncodeText(const QString& text, TCsvCharset charset);
QString DecodeWindows1252(const QByteArray& bytes);

// Writes the bytes through a temporary file in the target's folder that takes the file's name only once all of it
// is written: a failed write leaves no file under that name, or the earlier file as it was. A failure raises
// ERuvoError with the Finnish message that says so.
void WriteFileAtomically(const QString& path, const QByteArray& bytes);
