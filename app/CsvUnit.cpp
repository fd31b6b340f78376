#include "app/CsvUnit.h"

#include "app/ResourceStrings.h"
#include "app/UtilsUnit.h"

#include <QDir>
#include <QSaveFile>
#include <QSet>

#include <cerrno>

namespace {

// Windows-1252 bytes 0x80 to 0x9F; 0 where the code page leaves the byte undefined.
constexpr char16_t kHighBytes[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                     0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                     0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                     0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The Windows-1252 byte of a character, or -1 when the code page has none. The C1 controls (U+0080 to U+009F) have
// none: their Latin-1 bytes stand for other characters there.
int windows1252Byte(char16_t u)
{
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return u;
    for (int i = 0; i < 32; ++i)
        if (kHighBytes[i] != 0 && kHighBytes[i] == u)
            return 0x80 + i;
    return -1;
}

bool isControl(char16_t u)
{
    return (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') || (u >= 0x7F && u <= 0x9F);
}

// Calls visit(text of one character, its byte or -1) for every character; a surrogate pair is one character.
template <typename Visit> void forEachCharacter(const QString& text, Visit visit)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            visit(text.mid(i, 2), -1);
            ++i;
        } else {
            visit(QString(c), c.isSurrogate() ? -1 : windows1252Byte(c.unicode()));
        }
    }
}

} // namespace

QStringList CsvCharsetTexts()
{
    return {RS(rsexportcp1252), RS(rsexportutf8)};
}

TCsvWriter::TCsvWriter(QChar delimiter, QChar quote) : m_delimiter(delimiter), m_quote(quote)
{}

QString TCsvWriter::CleanValue(const QString& value)
{
    QString clean;
    clean.reserve(value.size());
    for (const QChar c : value)
        if (!isControl(c.unicode()))
            clean += c;
    return clean;
}

QString TCsvWriter::Field(const QString& value) const
{
    const QString clean = CleanValue(value);
    if (clean.isEmpty())
        return clean;
    const bool quoted = clean.contains(m_delimiter) || clean.contains(m_quote) || clean.contains(QLatin1Char('\n')) ||
                        clean.contains(QLatin1Char('\r')) || clean.front().isSpace() || clean.back().isSpace();
    if (!quoted)
        return clean;
    QString inner = clean;
    inner.replace(m_quote, QString(2, m_quote));
    return m_quote + inner + m_quote;
}

void TCsvWriter::AddRow(const QStringList& values)
{
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i > 0)
            m_text += m_delimiter;
        m_text += Field(values.at(i));
    }
    m_text += QLatin1String("\r\n");
}

QStringList CharactersMissingFromWindows1252(const QString& text)
{
    QStringList missing;
    QSet<QString> seen;
    forEachCharacter(text, [&](const QString& character, int byte) {
        if (byte < 0 && !seen.contains(character)) {
            seen.insert(character);
            missing.append(character);
        }
    });
    return missing;
}

QString MissingCharactersText(const QStringList& missing)
{
    constexpr int shown = 20;
    QString text = missing.mid(0, shown).join(QLatin1Char(' '));
    if (missing.size() > shown)
        text += QStringLiteral(" \u2026");
    return text;
}

QByteArray EncodeText(const QString& text, TCsvCharset charset)
{
    if (charset == csUTF8)
        return text.toUtf8();
    QByteArray bytes;
    bytes.reserve(text.size());
    forEachCharacter(text, [&](const QString& character, int byte) {
        if (byte >= 0) {
            bytes += char(byte);
            return;
        }
        // The base letters of a decomposed character, without its accents.
        QByteArray replacement;
        for (const QChar part : character.normalized(QString::NormalizationForm_KD)) {
            const int partByte = part.isMark() || part.isSurrogate() ? -1 : windows1252Byte(part.unicode());
            if (partByte >= 0 && !isControl(part.unicode()))
                replacement += char(partByte);
        }
        bytes += replacement.isEmpty() ? QByteArray("?") : replacement;
    });
    return bytes;
}

QString DecodeWindows1252(const QByteArray& bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (const char b : bytes) {
        const auto byte = static_cast<unsigned char>(b);
        const char16_t high = byte >= 0x80 && byte <= 0x9F ? kHighBytes[byte - 0x80] : 0;
        text += QChar(high != 0 ? high : char16_t(byte));
    }
    return text;
}

void WriteFileAtomically(const QString& path, const QByteArray& bytes)
{
    // No fallback to writing the file in place: that is what could leave half a file behind.
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    // The reason is read at the step that failed: committing afterwards forgets it.
    QString reason;
    if (!file.open(QIODevice::WriteOnly))
        reason = file.errorString();
    else if (errno = 0; file.write(bytes) != bytes.size() || !file.flush())
        // A write the disk cuts short is no error to the file object, only a short count (and errno).
        reason = file.error() != QFileDevice::NoError ? file.errorString() : qt_error_string(errno);
    else if (!file.commit())
        reason = file.errorString();
    else
        return;
    file.cancelWriting();
    throw ERuvoError(RSFormat(rsexportwritefailed, {QDir::toNativeSeparators(path), reason}));
}
