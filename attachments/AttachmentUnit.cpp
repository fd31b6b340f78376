#include "attachments/AttachmentUnit.h"

#include "app/ResourceStrings.h"
#include "storage/DatabaseUnit.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Whole Base64 groups per piece: 192 KiB of the file become 256 KiB of text, small enough to stay in the cache.
constexpr qint64 kFilePiece = 192 * 1024;
constexpr qint64 kTextPiece = 256 * 1024;
// The row's header and its columns beside FileName, Description and Data, with room to spare.
constexpr qint64 kRowOverhead = 128;

const char* const kTable = "Attachment";
const char* const kDataColumn = "Data";

qint64 base64Length(qint64 bytes)
{
    return (bytes + 2) / 3 * 4;
}

// How the database file holds text: bytes per Base64 character and, for two, on which side the zero byte stands.
struct TextWidth
{
    int bytes = 1;
    bool bigEndian = false;
};

TextWidth textWidth(TValueStream& stream)
{
    const QString encoding = stream.TextEncoding();
    if (encoding.startsWith(QLatin1String("UTF-16"), Qt::CaseInsensitive))
        return {2, encoding.endsWith(QLatin1String("be"), Qt::CaseInsensitive)};
    return {};
}

qint64 storedLength(const QString& text, TextWidth width)
{
    return width.bytes == 2 ? text.size() * 2 : text.toUtf8().size();
}

qint64 largestFile(TValueStream& stream, TextWidth width, const QString& fileName, const QString& description)
{
    const qint64 room =
        stream.LengthLimit() - kRowOverhead - storedLength(fileName, width) - storedLength(description, width);
    return room <= 0 ? 0 : room / width.bytes / 4 * 3;
}

QString tooLargeMessage(TValueStream& stream, TextWidth width, qint64 size, const QString& fileName,
                        const QString& description)
{
    const qint64 largest = largestFile(stream, width, fileName, description);
    return size > largest ? RSFormat(rsattachmenttoolarge, {SizeText(largest)}) : QString();
}

// Writes the Base64 text of the bytes to out, which has room for base64Length(length) characters; gives its length.
qsizetype encodeBase64(const uchar* in, qsizetype length, char* out)
{
    // Two characters for each 12 bits: two look-ups per group of three bytes.
    static const std::array<std::array<char, 2>, 4096> pairs = [] {
        static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::array<std::array<char, 2>, 4096> table;
        for (int i = 0; i < 4096; ++i)
            table[size_t(i)] = {alphabet[i >> 6], alphabet[i & 63]};
        return table;
    }();
    char* const start = out;
    qsizetype i = 0;
    for (; i + 3 <= length; i += 3) {
        const quint32 group = quint32(in[i]) << 16 | quint32(in[i + 1]) << 8 | in[i + 2];
        std::memcpy(out, pairs[group >> 12].data(), 2);
        std::memcpy(out + 2, pairs[group & 0xfff].data(), 2);
        out += 4;
    }
    if (i < length) {
        const QByteArray tail = QByteArray::fromRawData(reinterpret_cast<const char*>(in + i), length - i).toBase64();
        std::memcpy(out, tail.constData(), size_t(tail.size()));
        out += tail.size();
    }
    return out - start;
}

// Reads length bytes unless the source ends first; gives the count read.
qint64 readPiece(QIODevice& source, const QString& name, char* data, qint64 length)
{
    qint64 done = 0;
    while (done < length) {
        const qint64 n = source.read(data + done, length - done);
        if (n < 0)
            throw ERuvoError(QStringLiteral("Unable to read file \"%1\": %2").arg(name, source.errorString()));
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

// Fills the value reserved for the source's Base64 text, piece by piece.
void streamIn(QIODevice& source, const QString& name, qint64 size, TValueStream& stream, TextWidth width)
{
    const auto changed = [&] {
        return ERuvoError(QStringLiteral("The file \"%1\" changed while it was being stored").arg(name));
    };
    QByteArray piece(kFilePiece, Qt::Uninitialized);
    QByteArray text(base64Length(kFilePiece) * width.bytes, Qt::Uninitialized);
    qint64 offset = 0;
    for (qint64 done = 0; done < size;) {
        const qint64 length = std::min(kFilePiece, size - done);
        if (readPiece(source, name, piece.data(), length) != length)
            throw changed();
        qsizetype count = encodeBase64(reinterpret_cast<const uchar*>(piece.constData()), length, text.data());
        if (width.bytes == 2) {
            // From the end, so that each character is read before its place is written over.
            for (qsizetype i = count - 1; i >= 0; --i) {
                const char c = text[i];
                text[2 * i + (width.bigEndian ? 1 : 0)] = c;
                text[2 * i + (width.bigEndian ? 0 : 1)] = '\0';
            }
            count *= 2;
        }
        stream.Write(offset, text.constData(), int(count));
        offset += count;
        done += length;
    }
    // More than its size: what was stored is not the whole file.
    char more = 0;
    if (readPiece(source, name, &more, 1) != 0)
        throw changed();
}

// Decodes Base64 that comes in pieces exactly as Base64ToBytes decodes it whole: whatever is outside the alphabet
// ('=', line breaks, the zero bytes of UTF-16 text) is skipped wherever it stands, so a piece may end anywhere, even
// inside a group.
class Base64Pieces
{
public:
    // Writes the bytes that the piece completes to out, which has room for length * 3 / 4 + 1 of them; gives their
    // count.
    qsizetype Decode(const char* text, qsizetype length, char* out)
    {
        static const std::array<qint8, 256> value = [] {
            std::array<qint8, 256> table;
            table.fill(-1);
            const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
            for (int i = 0; i < 64; ++i)
                table[uchar(alphabet[i])] = qint8(i);
            return table;
        }();
        const auto* in = reinterpret_cast<const uchar*>(text);
        char* const start = out;
        qsizetype i = 0;
        while (i < length) {
            // Whole groups at once while no bits are pending, until a character outside the alphabet.
            if (m_bitCount == 0) {
#if defined(__SSE2__)
                while (i + 16 <= length && decode16(in + i, out)) {
                    i += 16;
                    out += 12;
                }
#endif
                while (i + 4 <= length) {
                    const int a = value[in[i]], b = value[in[i + 1]], c = value[in[i + 2]], d = value[in[i + 3]];
                    if ((a | b | c | d) < 0)
                        break;
                    const quint32 group = quint32(a) << 18 | quint32(b) << 12 | quint32(c) << 6 | quint32(d);
                    *out++ = char(group >> 16);
                    *out++ = char(group >> 8);
                    *out++ = char(group);
                    i += 4;
                }
            }
            if (i >= length)
                break;
            const int v = value[in[i++]];
            if (v < 0)
                continue;
            m_bits = m_bits << 6 | quint32(v);
            m_bitCount += 6;
            if (m_bitCount >= 8) {
                m_bitCount -= 8;
                *out++ = char(m_bits >> m_bitCount);
                m_bits &= (1u << m_bitCount) - 1;
            }
        }
        return out - start;
    }

private:
#if defined(__SSE2__)
    // Sixteen characters into twelve bytes (and one byte of room after them); false, with nothing written, when one
    // is outside the alphabet.
    static bool decode16(const uchar* in, char* out)
    {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        const auto range = [&](char first, char last) {
            return _mm_and_si128(_mm_cmpgt_epi8(x, _mm_set1_epi8(char(first - 1))),
                                 _mm_cmplt_epi8(x, _mm_set1_epi8(char(last + 1))));
        };
        const __m128i upper = range('A', 'Z');
        const __m128i lower = range('a', 'z');
        const __m128i digit = range('0', '9');
        const __m128i plus = _mm_cmpeq_epi8(x, _mm_set1_epi8('+'));
        const __m128i slash = _mm_cmpeq_epi8(x, _mm_set1_epi8('/'));
        const __m128i valid = _mm_or_si128(_mm_or_si128(upper, lower), _mm_or_si128(_mm_or_si128(digit, plus), slash));
        if (_mm_movemask_epi8(valid) != 0xffff)
            return false;
        // Each character plus what takes its range to its value: 'A' 0, 'a' 26, '0' 52, '+' 62, '/' 63.
        const __m128i offset = _mm_or_si128(
            _mm_or_si128(_mm_and_si128(upper, _mm_set1_epi8(-65)), _mm_and_si128(lower, _mm_set1_epi8(-71))),
            _mm_or_si128(
                _mm_and_si128(digit, _mm_set1_epi8(4)),
                _mm_or_si128(_mm_and_si128(plus, _mm_set1_epi8(19)), _mm_and_si128(slash, _mm_set1_epi8(16)))));
        const __m128i values = _mm_add_epi8(x, offset);
        // Two 6-bit values into 12 bits in each 16-bit lane, then two of those into 24 bits in each 32-bit lane.
        const __m128i pairs =
            _mm_or_si128(_mm_slli_epi16(_mm_and_si128(values, _mm_set1_epi16(0x00ff)), 6), _mm_srli_epi16(values, 8));
        alignas(16) quint32 groups[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(groups), _mm_madd_epi16(pairs, _mm_set1_epi32(0x00011000)));
        // Four bytes each, the fourth written over by the next group or left in the byte of room after the piece.
        for (const quint32 group : groups) {
            qToBigEndian(group << 8, out);
            out += 3;
        }
        return true;
    }
#endif

    quint32 m_bits = 0;
    int m_bitCount = 0;
};

} // namespace

bool TAttachments::Select(int clientID, int visitID)
{
    QString sql =
        QStringLiteral("select ID, CreateDate, ChangeDate, FileName, Description, Size from Attachment where ");
    if (clientID != 0)
        sql += QLatin1String("ClientID = ") + QString::number(clientID) + QLatin1String(" and ");
    sql += visitID != 0 ? QLatin1String("VisitID = ") + QString::number(visitID) : QStringLiteral("VisitID is null");
    sql += QLatin1String(" order by CreateDate");
    return m_database.QueryList(sql, m_ids);
}

int TAttachments::ID(int i) const
{
    return m_ids.at(i).toInt();
}

TDateTime TAttachments::CreateDate(int i) const
{
    return SQLToDateTime(m_database.FieldAt(i, 1).AsString());
}

TDateTime TAttachments::ChangeDate(int i) const
{
    return SQLToDateTime(m_database.FieldAt(i, 2).AsString());
}

QString TAttachments::FileName(int i) const
{
    return m_database.FieldAt(i, 3).AsString();
}

QString TAttachments::Description(int i) const
{
    return m_database.FieldAt(i, 4).AsString();
}

qint64 TAttachments::Size(int i) const
{
    return m_database.FieldAt(i, 5).AsLargeInt();
}

void TAttachments::AddAttachment(int clientID, int visitID, const QString& path, const QString& description,
                                 const QString& fileName)
{
    // Every attachment has its client, a visit's attachment too.
    if (clientID == 0)
        throw ERuvoError(QStringLiteral("Cannot create a new attachment for unspecified client"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ERuvoError(QStringLiteral("Unable to open file \"%1\": %2").arg(path, file.errorString()));
    store(clientID, visitID, file, path, file.size(), description, fileName);
}

void TAttachments::AddAttachment(int clientID, int visitID, QIODevice& source, qint64 size, const QString& description,
                                 const QString& fileName)
{
    if (clientID == 0)
        throw ERuvoError(QStringLiteral("Cannot create a new attachment for unspecified client"));
    store(clientID, visitID, source, fileName, size, description, fileName);
}

void TAttachments::store(int clientID, int visitID, QIODevice& source, const QString& sourceName, qint64 size,
                         const QString& description, const QString& fileName)
{
    const std::unique_ptr<TValueStream> stream = m_database.OpenValueStream();
    const TextWidth width = textWidth(*stream);
    const QString refusal = tooLargeMessage(*stream, width, size, fileName, description);
    if (!refusal.isEmpty())
        throw ERuvoError(refusal);
    QString sql;
    if (visitID != 0)
        sql = QLatin1String("insert into Attachment (ClientID, VisitID, FileName, Description, Size, Data) values (") +
              QString::number(clientID) + QLatin1String(", ") + QString::number(visitID);
    else
        sql = QLatin1String("insert into Attachment (ClientID, FileName, Description, Size, Data) values (") +
              QString::number(clientID);
    // The engine reserves room for a value without building it in memory only as a zeroblob: the Base64 text is
    // streamed into it, and whoever reads the column as text gets the same characters. An empty file stays an empty
    // text.
    sql += QLatin1String(", '") + SQLQuote(fileName) + QLatin1String("', '") + SQLQuote(description) +
           QLatin1String("', ") + QString::number(size) + QLatin1String(", ") +
           (size == 0
                ? QStringLiteral("''")
                : QLatin1String("zeroblob(") + QString::number(base64Length(size) * width.bytes) + QLatin1String(")")) +
           QLatin1String(")");
    stream->Begin();
    stream->ExecSQL(sql);
    if (size > 0)
        stream->OpenValue(kTable, kDataColumn, stream->LastInsertID(), true);
    streamIn(source, sourceName, size, *stream, width);
    stream->Commit();
}

QString TAttachments::TooLargeMessage(qint64 size, const QString& fileName, const QString& description) const
{
    const std::unique_ptr<TValueStream> stream = m_database.OpenValueStream();
    return tooLargeMessage(*stream, textWidth(*stream), size, fileName, description);
}

void TAttachments::SetDescription(int id, const QString& description)
{
    m_database.Query(QLatin1String("update Attachment set Description = '") + SQLQuote(description) +
                     QLatin1String("' where ID = ") + QString::number(id));
}

bool TAttachments::DeleteAttachment(int id)
{
    m_database.Query(QLatin1String("delete from Attachment where ID=") + QString::number(id));
    return true;
}

void TAttachments::SaveToFile(int id, const QString& path) const
{
    const std::unique_ptr<TValueStream> stream = m_database.OpenValueStream();
    if (!stream->OpenValue(kTable, kDataColumn, id, false))
        throw ERuvoError(QStringLiteral("Failed to find an existing attachment with ID %1").arg(id));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw ERuvoError(QStringLiteral("Unable to create file \"%1\": %2").arg(path, file.errorString()));
    try {
        Base64Pieces decoder;
        QByteArray text(kTextPiece, Qt::Uninitialized);
        QByteArray bytes(kTextPiece / 4 * 3 + 1, Qt::Uninitialized);
        for (qint64 offset = 0; offset < stream->Size();) {
            const int length = int(std::min(kTextPiece, stream->Size() - offset));
            stream->Read(offset, text.data(), length);
            const qsizetype count = decoder.Decode(text.constData(), length, bytes.data());
            if (file.write(bytes.constData(), count) != count)
                throw ERuvoError(QStringLiteral("Unable to write file \"%1\": %2").arg(path, file.errorString()));
            offset += length;
        }
        if (!file.flush())
            throw ERuvoError(QStringLiteral("Unable to write file \"%1\": %2").arg(path, file.errorString()));
    } catch (...) {
        // No half copy is left behind to be taken for the whole file.
        file.remove();
        throw;
    }
}

QString SizeText(qint64 bytes)
{
    if (bytes <= 1023)
        return QString::number(bytes) + QLatin1Char(' ') + RS(rssizebytes);
    if (bytes <= 1048575)
        return QString::number(bytes / 1024) + QLatin1Char(' ') + RS(rssizekilobytes);
    return QString::number(bytes / 1048576) + QLatin1Char(' ') + RS(rssizemegabytes);
}
