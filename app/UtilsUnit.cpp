/*
 * Gathers helpers shared across the program. TDateTime is a double: whole days counted from
 * kEpoch, with the time of day as a fraction. The file converts these values to and from
 * QDateTime, SQL text and locale text. It also handles money amounts as integer hundredths, Base64
 * for files and pictures, reversible encryption of stored settings, per-user folders, parsing of
 * delimited lines, and change-log XML. Its shared state is a fixed "now" that overrides the clock,
 * plus two message hooks; until SetMessageHooks is called, ShowMessage does nothing and AskYesNo
 * answers false. File and folder failures are thrown as ERuvoError.
 */
#include "app/UtilsUnit.h"

#include <QBuffer>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QImage>
#include <QLocale>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QXmlStreamWriter>

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <limits>

ERuvoError::ERuvoError(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8())
{}

// --- date-times ---------------------------------------------------------------------------------

namespace {

// Day zero of every TDateTime value.
const QDate kEpoch(1899, 12, 30);
constexpr qint64 kMsecsPerDay = 86400000;

// NullDate means no fixed time is set, and Now reads the clock.
TDateTime s_fixedNow = NullDate;

// The sign of days gives the direction from kEpoch, while the fraction always counts forward from
// midnight. One day after kEpoch at 06:00 is 1.25; one day before it at 06:00 is -1.25.
TDateTime composeDateTime(qint64 days, qint64 msecOfDay)
{
    const double time = double(msecOfDay) / double(kMsecsPerDay);
    // Before the epoch the fraction still counts forward from midnight, so it is subtracted.
    return days < 0 ? double(days) - time : double(days) + time;
}

} // namespace

// An impossible date such as month 13 yields NullDate. Otherwise the result is a whole number of
// days from kEpoch.
TDateTime EncodeDate(int year, int month, int day)
{
    const QDate date(year, month, day);
    return date.isValid() ? double(kEpoch.daysTo(date)) : NullDate;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec)
{
    const QDate date(year, month, day);
    if (!date.isValid() || !QTime::isValid(hour, minute, second, msec))
        return NullDate;
    // Milliseconds since midnight: 12:30:00.500 gives (750 * 60) * 1000 + 500 = 45000500.
    const qint64 ms = ((qint64(hour) * 60 + minute) * 60 + second) * 1000 + msec;
    return composeDateTime(kEpoch.daysTo(date), ms);
}

// An invalid QDateTime yields NullDate. The date and time are taken as they stand, with no
// time-zone conversion.
TDateTime QDateTimeToDateTime(const QDateTime& dt)
{
    if (!dt.isValid())
        return NullDate;
    return composeDateTime(kEpoch.daysTo(dt.date()), dt.time().msecsSinceStartOfDay());
}

// Invalid values pass through unchanged. A valid one is read as UTC, converted to local time, then
// encoded again.
TDateTime UTCToLocalDateTime(TDateTime utc)
{
    if (!IsValidDate(utc))
        return utc;
    return QDateTimeToDateTime(DateTimeToQDateTime(utc).toLocalTime());
}

// The fraction's absolute value is used, because negative values also count their time forward
// from midnight (see composeDateTime).
QDateTime DateTimeToQDateTime(TDateTime d)
{
    const double days = std::trunc(d);
    qint64 ms = std::llround(std::fabs(d - days) * double(kMsecsPerDay));
    qint64 wholeDays = qint64(days);
    // Rounding can reach a whole day: 0.9999999999 rounds to 86400000 ms. That is carried into the
    // next day, away from kEpoch, and the milliseconds become zero.
    if (ms >= kMsecsPerDay) {
        ms -= kMsecsPerDay;
        wholeDays += d < 0 ? -1 : 1;
    }
    // A wall-clock value: no time zone, so no daylight-saving gap can make it invalid.
    return QDateTime(kEpoch.addDays(wholeDays), QTime::fromMSecsSinceStartOfDay(int(ms)), Qt::UTC);
}

// trunc works toward zero, so a negative value also keeps its own day: -1.25 gives -1.
TDateTime DateOf(TDateTime d)
{
    return std::trunc(d);
}

// A fixed value set by SetFixedNow wins over the clock. Otherwise this is the local wall-clock
// time.
TDateTime Now()
{
    if (s_fixedNow != NullDate)
        return s_fixedNow;
    return QDateTimeToDateTime(QDateTime::currentDateTime());
}

TDateTime Today()
{
    return DateOf(Now());
}

void SetFixedNow(TDateTime now)
{
    s_fixedNow = now;
}

// Zero, which is kEpoch at midnight, is invalid, and so is any time on the same day as NullDate.
bool IsValidDate(TDateTime d)
{
    return d != 0.0 && std::trunc(d) != std::trunc(NullDate);
}

QString DateTimeToSQL(TDateTime d)
{
    // An invalid value is written as kEpoch at midnight rather than as an empty string.
    const QDateTime dt = DateTimeToQDateTime(IsValidDate(d) ? d : 0.0);
    // Fixed digits, so the stored form never depends on the user's locale.
    return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString DateTimeToSQLOrDash(TDateTime d)
{
    return IsValidDate(d) ? DateTimeToSQL(d) : QStringLiteral("-");
}

// Accepts a date of three '-'-separated integers, then after the first space an optional time of
// two to four parts: hours, minutes, seconds, milliseconds. Empty text, "-" and "null" give
// NullDate.
TDateTime SQLToDateTime(const QString& s)
{
    const QString text = s.trimmed();
    if (text.isEmpty() || text == QLatin1String("-") || text == QLatin1String("null"))
        return NullDate;
    QString normal = text;
    // Dots become colons, so a time written "13.45.10" reads like "13:45:10".
    normal.replace(QLatin1Char('.'), QLatin1Char(':'));

    const qsizetype space = normal.indexOf(QLatin1Char(' '));
    const QString datePart = space < 0 ? normal : normal.left(space);
    const QString timePart = space < 0 ? QString() : normal.mid(space + 1).trimmed();

    const QStringList ymd = datePart.split(QLatin1Char('-'));
    if (ymd.size() != 3)
        return NullDate;
    int date[3];
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        date[i] = ymd[i].toInt(&ok);
        if (!ok || ymd[i].isEmpty())
            return NullDate;
    }
    int hms[4] = {0, 0, 0, 0};
    if (!timePart.isEmpty()) {
        const QStringList parts = timePart.split(QLatin1Char(':'));
        // Only the count of parts is checked here. Out-of-range values such as hour 25 or day 31
        // of a 30-day month are rejected by EncodeDateTime, which returns NullDate.
        if (parts.size() < 2 || parts.size() > 4)
            return NullDate;
        for (qsizetype i = 0; i < parts.size(); ++i) {
            bool ok = false;
            hms[i] = parts[i].toInt(&ok);
            if (!ok)
                return NullDate;
        }
    }
    return EncodeDateTime(date[0], date[1], date[2], hms[0], hms[1], hms[2], hms[3]);
}

QString DateToText(TDateTime d)
{
    if (!IsValidDate(d))
        return QString();
    // Short date in the user's locale. Invalid values give an empty string.
    return QLocale().toString(DateTimeToQDateTime(d).date(), QLocale::ShortFormat);
}

QString DateTimeToText(TDateTime d)
{
    if (!IsValidDate(d))
        return QString();
    const QDateTime dt = DateTimeToQDateTime(d);
    const QLocale locale;
    QString text = locale.toString(dt.date(), QLocale::ShortFormat);
    // A time of exactly midnight is left out, so date-only values show just the date.
    if (dt.time().msecsSinceStartOfDay() != 0)
        text += QLatin1Char(' ') + locale.toString(dt.time(), QLocale::ShortFormat);
    return text;
}

// --- texts ----------------------------------------------------------------------------------------

QString SQLQuote(const QString& s)
{
    // Returns the text for use inside a quoted SQL literal; it adds no surrounding quotes. For
    // example, it's becomes it''s.
    QString result = s;
    // The engine reads statement text up to the first NUL: one would cut the statement short.
    result.remove(QChar(u'\0'));
    result.replace(QLatin1Char('\''), QLatin1String("''"));
    return result;
}

// Drops ASCII control characters, the space and the ASCII punctuation in the listed ranges.
// Letters, digits and all non-ASCII characters are kept, then the result is lowercased: "Ab-12 c"
// becomes "ab12c".
QString NormalizeForSearch(const QString& s)
{
    QString kept;
    kept.reserve(s.size());
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        const bool dropped =
            u <= 0x2F || (u >= 0x3B && u <= 0x40) || (u >= 0x5B && u <= 0x60) || (u >= 0x7B && u <= 0x7F);
        if (!dropped)
            kept.append(c);
    }
    return kept.toLower();
}

// Writes one child element per field whose text changed, named after the field, with old and new
// attributes. For id 5 with A→B, that is <root id="5"><A old="…" new="…"/></root>. When no field
// changed, the result is an empty string, not an element with no children.
QString ChangeLogDocument(const QString& root, int id, const QList<TLoggedField>& fields,
                          const QList<std::pair<QString, QString>>& rootAttributes)
{
    QString xml;
    QXmlStreamWriter writer(&xml);
    writer.writeStartElement(root);
    writer.writeAttribute(QStringLiteral("id"), QString::number(id));
    for (const auto& [name, value] : rootAttributes)
        writer.writeAttribute(name, value);
    bool changed = false;
    for (const TLoggedField& field : fields) {
        if (field.oldText == field.newText)
            continue;
        writer.writeStartElement(field.name);
        writer.writeAttribute(QStringLiteral("old"), field.oldText);
        writer.writeAttribute(QStringLiteral("new"), field.newText);
        writer.writeEndElement();
        changed = true;
    }
    writer.writeEndElement();
    return changed ? xml : QString();
}

QString AppendWithComma(const QString& a, const QString& b)
{
    // A comma is added only between two non-empty parts: ("a", "") gives "a" and ("a", "b") gives
    // "a, b".
    if (!a.isEmpty() && !b.isEmpty())
        return a + QLatin1String(", ") + b;
    return a + b;
}

// Both %s and %d are replaced, in order, by the next argument as given, and %% gives %. A missing
// argument adds nothing but still uses up its slot, and any other % sequence is copied as is. For
// example, "%s of %d%%" with {"3", "5"} gives "3 of 5%".
QString Format(const QString& pattern, const QStringList& args)
{
    QString result;
    result.reserve(pattern.size() + 16);
    qsizetype next = 0;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == QLatin1Char('%') && i + 1 < pattern.size()) {
            const QChar kind = pattern[i + 1];
            if (kind == QLatin1Char('s') || kind == QLatin1Char('d')) {
                if (next < args.size())
                    result += args[next];
                ++next;
                ++i;
                continue;
            }
            if (kind == QLatin1Char('%')) {
                result += QLatin1Char('%');
                ++i;
                continue;
            }
        }
        result += c;
    }
    return result;
}

int DecimalTextToHundredths(const QString& text)
{
    bool ok = false;
    // Parsed with the user's locale. Unparsable, infinite or out-of-range input gives 0 rather
    // than an error.
    const double value = QLocale().toDouble(text, &ok);
    if (!ok || !std::isfinite(value))
        return 0;
    // The binary value of a typed decimal lies a hair off it (0,29 is 0,28999...): rounded to a millionth of a
    // hundredth first, the truncation takes the digits as typed.
    const double hundredths = std::trunc(std::round(value * 1e8) / 1e6);
    if (hundredths > std::numeric_limits<int>::max() || hundredths < std::numeric_limits<int>::min())
        return 0;
    return int(hundredths);
}

// Accepts an optional sign, at most 12 whole digits, single spaces between digit groups, one ','
// or '.' after at least one digit, and then digits. "1 234,5" gives whole 1234 and decimals "5",
// so 123450.
bool TypedAmountToHundredths(const QString& text, int& hundredths)
{
    QString amount = text.trimmed();
    bool negative = false;
    if (!amount.isEmpty() && (amount.at(0) == u'+' || amount.at(0) == u'-')) {
        negative = amount.at(0) == u'-';
        amount.remove(0, 1);
    }
    qsizetype point = -1;
    qint64 whole = 0;
    int digits = 0;
    QString decimals;
    for (qsizetype i = 0; i < amount.size(); ++i) {
        const QChar c = amount.at(i);
        if (c >= u'0' && c <= u'9') {
            if (point >= 0) {
                decimals += c;
                continue;
            }
            if (++digits > 12)
                return false;
            whole = whole * 10 + c.digitValue();
        } else if ((c == u',' || c == u'.') && point < 0 && digits > 0) {
            point = i;
        } else if (c.isSpace() && point < 0 && digits > 0 && i + 1 < amount.size() && amount.at(i + 1).isDigit()) {
            continue;
        } else {
            return false;
        }
    }
    // A sign with no digits, or a separator with no digits after it such as "5,", is rejected.
    if (digits == 0 || (point >= 0 && decimals.isEmpty()))
        return false;
    // Past the cents only zeros, and only after the locale's own decimal separator: "1,500" on an English desktop,
    // or "1.500" on a Finnish one, may well mean fifteen hundred.
    const bool ownSeparator = point >= 0 && QLocale().decimalPoint() == amount.at(point);
    // "1,500" on a Finnish desktop has three decimals after its own separator and gives 150. On an
    // English desktop the same text is rejected.
    if (decimals.size() > 2 && !ownSeparator)
        return false;
    return WholeAndDecimalsToHundredths(whole, decimals, negative, hundredths);
}

bool WholeAndDecimalsToHundredths(qint64 whole, const QString& decimals, bool negative, int& hundredths)
{
    // Digits past the second decimal must be zeros. A single decimal counts as tens, so "5" adds
    // 50.
    for (qsizetype i = 2; i < decimals.size(); ++i)
        if (decimals.at(i) != u'0')
            return false;
    qint64 value = whole * 100;
    if (!decimals.isEmpty())
        value += decimals.at(0).digitValue() * 10 + (decimals.size() > 1 ? decimals.at(1).digitValue() : 0);
    // The caller's 12-digit limit keeps whole * 100 within qint64. This check then keeps the
    // result within int, so negating it cannot overflow.
    if (value > std::numeric_limits<int>::max())
        return false;
    hundredths = int(negative ? -value : value);
    return true;
}

QString CentsToText(qint64 hundredths)
{
    QLocale locale;
    // No group separator: 123456 prints as "1234,56" in a Finnish locale.
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    // Two decimals of a whole number of hundredths always print as those hundredths.
    return locale.toString(double(hundredths) / 100.0, 'f', 2);
}

// --- Base64, pictures, files ----------------------------------------------------------------------

QString BytesToBase64(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

QByteArray Base64ToBytes(const QString& text)
{
    // Drops everything outside the Base64 alphabet, such as line breaks and spaces, before
    // decoding.
    QByteArray alphabetOnly;
    alphabetOnly.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '+' || u == '/' ||
            u == '=')
            alphabetOnly.append(char(u));
    }
    return QByteArray::fromBase64(alphabetOnly);
}

QString ImageToBase64(const QImage& image)
{
    // Always stored as PNG, whatever format the picture came from.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return BytesToBase64(png);
}

void Base64ToImage(const QString& data, const QString& format, QImage& image)
{
    // Empty data leaves image untouched. Undecodable data replaces it with a null QImage, because
    // loaded is assigned whatever the two attempts produced.
    if (data.isEmpty())
        return;
    // With no format given, the bytes are first tried as BMP.
    const QByteArray type = format.isEmpty() ? QByteArrayLiteral("BMP") : format.toLatin1().toUpper();
    QImage loaded;
    // A picture stored under the wrong extension still loads when Qt recognises its bytes.
    const QByteArray bytes = Base64ToBytes(data);
    if (!loaded.loadFromData(bytes, type.constData()))
        loaded.loadFromData(bytes);
    image = loaded;
}

QString FileToBase64(const QString& path)
{
    QFile file(path);
    // Open failures are thrown as ERuvoError carrying Qt's error text.
    if (!file.open(QIODevice::ReadOnly))
        throw ERuvoError(QStringLiteral("Unable to open file \"%1\": %2").arg(path, file.errorString()));
    return BytesToBase64(file.readAll());
}

void Base64ToFile(const QString& data, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw ERuvoError(QStringLiteral("Unable to create file \"%1\": %2").arg(path, file.errorString()));
    const QByteArray bytes = Base64ToBytes(data);
    // A short write or a failed flush throws as well.
    if (file.write(bytes) != bytes.size() || !file.flush())
        throw ERuvoError(QStringLiteral("Unable to write file \"%1\": %2").arg(path, file.errorString()));
}

int ImageToPictureX(int pictureWidth, int controlWidth, int x)
{
    // Maps control coordinates to picture coordinates with integer division. With picture 800,
    // control 400 and x 100, the result is 200. A zero-sized control returns the coordinate
    // unchanged.
    return controlWidth == 0 ? x : x * pictureWidth / controlWidth;
}

int ImageToPictureY(int pictureHeight, int controlHeight, int y)
{
    return controlHeight == 0 ? y : y * pictureHeight / controlHeight;
}

// --- stored secrets -------------------------------------------------------------------------------

namespace {

// The key is the SHA-256 digest of a fixed passphrase. Because the key and initial vector are
// derived the same way on every construction, text encrypted by one instance decrypts with any
// other.
struct SettingCipher
{
    unsigned char key[SHA256_DIGEST_LENGTH];
    unsigned char iv[16];

    SettingCipher()
    {
        static const char passphrase[] = "Kappa Vault Keyx9";
        SHA256(reinterpret_cast<const unsigned char*>(passphrase), sizeof(passphrase) - 1, key);
        // The initial vector is the key's own encryption of a zero block.
        unsigned char zero[16] = {};
        EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
        int len = 0;
        EVP_EncryptInit_ex(ctx, EVP_aes_256_ecb(), nullptr, key, nullptr);
        EVP_CIPHER_CTX_set_padding(ctx, 0);
        EVP_EncryptUpdate(ctx, iv, &len, zero, sizeof(zero));
        EVP_CIPHER_CTX_free(ctx);
    }
    // The key material is wiped when the cipher goes out of scope.
    ~SettingCipher()
    {
        OPENSSL_cleanse(key, sizeof(key));
        OPENSSL_cleanse(iv, sizeof(iv));
    }

    // AES-256 in CFB8 mode works byte by byte, so the output is exactly as long as the input and
    // needs no padding or final call. Any failure, or an output length that differs, throws.
    QByteArray run(const QByteArray& input, bool encrypt) const
    {
        QByteArray output(input.size(), Qt::Uninitialized);
        EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
        int len = 0;
        bool ok = EVP_CipherInit_ex(ctx, EVP_aes_256_cfb8(), nullptr, key, iv, encrypt ? 1 : 0) == 1 &&
                  EVP_CipherUpdate(ctx, reinterpret_cast<unsigned char*>(output.data()), &len,
                                   reinterpret_cast<const unsigned char*>(input.constData()), int(input.size())) == 1;
        EVP_CIPHER_CTX_free(ctx);
        if (!ok || len != input.size())
            throw ERuvoError(QStringLiteral("Setting encryption failed"));
        return output;
    }
};

} // namespace

// Empty stays empty. Otherwise the text is encoded as UTF-8, encrypted, then turned into Base64.
QString EncryptSetting(const QString& plain)
{
    if (plain.isEmpty())
        return QString();
    const SettingCipher cipher;
    return BytesToBase64(cipher.run(plain.toUtf8(), true));
}

// The reverse of EncryptSetting. Stray characters outside the Base64 alphabet are ignored by
// Base64ToBytes.
QString DecryptSetting(const QString& text)
{
    if (text.isEmpty())
        return QString();
    const SettingCipher cipher;
    return QString::fromUtf8(cipher.run(Base64ToBytes(text), false));
}

// --- files and folders ----------------------------------------------------------------------------

QString GetSettingsDir()
{
    // The path ends with '/', so a file name can be appended directly.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1String("/ruvo/");
}

QString GetPrivateTempDir()
{
    // One folder per user id in the system temporary folder. The returned path ends with '/'.
    const QString path = QDir::tempPath() + QStringLiteral("/ruvo-%1").arg(uint(getuid()));
    const QByteArray native = QFile::encodeName(path);
    // An existing folder is accepted here only because the checks below examine it.
    if (mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        throw ERuvoError(QStringLiteral("Unable to create the folder \"%1\"").arg(path));
    struct stat st = {};
    // Refuse a folder that another user made in our place or that is a link elsewhere.
    if (lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid())
        throw ERuvoError(QStringLiteral("The folder \"%1\" is not private to this user").arg(path));
    // Permissions on an existing folder are narrowed to 0700 when they differ.
    if ((st.st_mode & 0777) != 0700 && chmod(native.constData(), 0700) != 0)
        throw ERuvoError(QStringLiteral("The folder \"%1\" is not private to this user").arg(path));
    return path + QLatin1Char('/');
}

bool RestrictToOwner(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st = {};
    // A missing path counts as success. Any other stat error returns false.
    if (stat(native.constData(), &st) != 0)
        return errno == ENOENT;
    // Folders get 0700 and other entries 0600. chmod is called only when the mode differs.
    const mode_t wanted = S_ISDIR(st.st_mode) ? 0700 : 0600;
    return (st.st_mode & 0777) == wanted || chmod(native.constData(), wanted) == 0;
}

// --- talking to the user -------------------------------------------------------------------------

namespace {
// Empty until SetMessageHooks is called.
std::function<void(const QString&)> s_showMessage;
std::function<bool(const QString&, const QString&)> s_askYesNo;
} // namespace

void ShowMessage(const QString& text)
{
    if (s_showMessage)
        s_showMessage(text);
}

bool AskYesNo(const QString& caption, const QString& text)
{
    // With no hook installed, every question is answered "no".
    return s_askYesNo ? s_askYesNo(caption, text) : false;
}

void SetMessageHooks(std::function<void(const QString& text)> show,
                     std::function<bool(const QString& caption, const QString& text)> ask)
{
    s_showMessage = std::move(show);
    s_askYesNo = std::move(ask);
}

void ShowErrorDetails(const QString& message, const QString& details)
{
    // Shown as "message (details)".
    ShowMessage(Format(QStringLiteral("%s (%s)"), {message, details}));
}

// --- delimited lines ------------------------------------------------------------------------------

void TRuvoStringList::ParseDelimited(const QString& text)
{
    clear();
    if (text.isEmpty())
        return;
    // In strict mode the text is only split at Delimiter; quotes have no special meaning.
    if (StrictDelimiter) {
        append(text.split(Delimiter));
        return;
    }
    const qsizetype length = text.size();
    qsizetype i = 0;
    do {
        // After the first field, this skips the delimiter that ended the previous one. A text that
        // starts with a delimiter therefore begins with an empty field.
        if (!isEmpty() && text[i] == Delimiter)
            ++i;
        // A text ending in a delimiter gets a trailing empty field: "a," gives ["a", ""].
        if (i >= length) {
            if (!isEmpty())
                append(QString());
            break;
        }
        // A quoted field ends at the first quote that is not doubled. With ',' and '"', the text
        // "x,""y""",z yields x,"y" and z.
        if (text[i] == QuoteChar) {
            qsizetype close = i + 1;
            for (;;) {
                close = text.indexOf(QuoteChar, close);
                if (close < 0 || close + 1 >= length || text[close + 1] != QuoteChar)
                    break;
                close += 2;
            }
            // An unclosed quote takes the rest of the text as the field.
            const qsizetype end = close < 0 ? length : close;
            QString field = text.mid(i + 1, end - i - 1);
            field.replace(QString(2, QuoteChar), QString(QuoteChar));
            append(field);
            i = close < 0 ? length : close + 1;
        } else {
            qsizetype end = text.indexOf(Delimiter, i);
            if (end < 0)
                end = length;
            append(text.mid(i, end - i));
            i = end;
        }
    } while (i < length);
}

// --- change logs ----------------------------------------------------------------------------------

QString ChangeLogText(const QString& xml, const QString& arrow)
{
    // Reverses ChangeLogDocument, writing one line per child element in the form " name:
    // old<arrow>new \r\n". XML that does not parse gives an empty string.
    QDomDocument document;
    if (!document.setContent(xml))
        return QString();
    QString text;
    for (QDomElement element = document.documentElement().firstChildElement(); !element.isNull();
         element = element.nextSiblingElement()) {
        text += QLatin1Char(' ') + element.tagName() + QLatin1String(": ") + element.attribute(QStringLiteral("old")) +
                arrow + element.attribute(QStringLiteral("new")) + QLatin1String(" \r\n");
    }
    return text;
}

// --- amounts --------------------------------------------------------------------------------------

QString HundredthsToDecimalText(int value)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    // Shortest form, without trailing zeros or group separators: 150 gives "1,5" and 100 gives "1"
    // in a Finnish locale.
    return locale.toString(value / 100.0, 'f', QLocale::FloatingPointShortest);
}
