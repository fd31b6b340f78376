#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <utility>

class QImage;

// Days since 1899-12-30 with the time of day as the fraction.
using TDateTime = double;

inline constexpr TDateTime NullDate = 0.0;

// Every failure the program reports is one of these; the message is shown to the user as it stands.
class ERuvoError : public std::exception
{
public:
    explicit ERuvoError(QString message);
    const QString& Message() const { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// --- date-times ---------------------------------------------------------------------------------

TDateTime QDateTimeToDateTime(const QDateTime& dt);
QDateTime DateTimeToQDateTime(TDateTime d);
// A time the engine's clock wrote (UTC, as the change logs' dates are) in the local time every other date of the
// program is in.
TDateTime UTCToLocalDateTime(TDateTime utc);
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec = 0);
// The whole-day part, truncated toward zero.
TDateTime DateOf(TDateTime d);

// The one clock of the program; tests may fix it.
TDateTime Now();
TDateTime Today();
void SetFixedNow(TDateTime now); // NullDate returns to the system clock

bool IsValidDate(TDateTime d);
QString DateTimeToSQL(TDateTime d);
QString DateTimeToSQLOrDash(TDateTime d);
TDateTime SQLToDateTime(const QString& s);
QString DateToText(TDateTime d);
QString DateTimeToText(TDateTime d);

// --- texts ----------------------------------------------------------------------------------------

QString SQLQuote(const QString& s);
QString NormalizeForSearch(const QString& s);
QString AppendWithComma(const QString& a, const QString& b);
// Fills "%s" and "%d" place holders in order, as the message texts are written.
QString Format(const QString& pattern, const QStringList& args);
// An amount typed as a decimal number in the user's locale, in hundredths (cents, hundredths of a percent),
// truncated toward zero; a text that is not a number, or too large a number, gives 0.
int DecimalTextToHundredths(const QString& text);
// An amount or rate typed by the user, in hundredths: an optional sign, digits (spaces between groups allowed) and
// a decimal comma or point with at most two decimals (further ones only zeros, and only after the locale's own
// decimal separator). Either separator is read whatever the locale, as no group separator but a space is taken:
// "72,50" and "72.50" are 7250, while "1.500" on a Finnish desktop is refused, not guessed. False for anything
// else, an empty text included, and for a value past the 32-bit range.
bool TypedAmountToHundredths(const QString& text, int& hundredths);
// Whole units and the digits after their decimal separator as hundredths: two decimals count, further ones must be
// zeros. False for another digit past the cents and past the 32-bit range.
bool WholeAndDecimalsToHundredths(qint64 whole, const QString& decimals, bool negative, int& hundredths);
// Hundredths as a decimal number with two decimals in the user's locale, without group separators ("72,50").
QString CentsToText(qint64 hundredths);

// One field of a change-log document: its element name (the field in lower case), its remembered and current text.
struct TLoggedField
{
    QString name;
    QString oldText;
    QString newText;
};
// The change-log document of a record ("client", "visit", "invoice" with its id): one element per field whose
// texts differ, with the attributes "old" and "new". Empty when no field differs. The root takes the further
// attributes given, after its id.
QString ChangeLogDocument(const QString& root, int id, const QList<TLoggedField>& fields,
                          const QList<std::pair<QString, QString>>& rootAttributes = {});

// Sets a flag for the lifetime of the object, then gives it the value it had (or the one given), also when the
// scope is left by an exception.
class FlagScope
{
public:
    explicit FlagScope(bool& flag) : m_flag(flag), m_after(flag) { m_flag = true; }
    FlagScope(bool& flag, bool after) : m_flag(flag), m_after(after) { m_flag = true; }
    ~FlagScope() { m_flag = m_after; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& m_flag;
    bool m_after;
};

template <typename T> void Swap(T& a, T& b)
{
    std::swap(a, b);
}

// --- Base64, pictures, files ----------------------------------------------------------------------

QString BytesToBase64(const QByteArray& bytes);
// Characters outside the Base64 alphabet are skipped.
QByteArray Base64ToBytes(const QString& text);
QString ImageToBase64(const QImage& image);
void Base64ToImage(const QString& data, const QString& format, QImage& image);
QString FileToBase64(const QString& path);
void Base64ToFile(const QString& data, const QString& path);

int ImageToPictureX(int pictureWidth, int controlWidth, int x);
int ImageToPictureY(int pictureHeight, int controlHeight, int y);

// --- stored secrets -------------------------------------------------------------------------------

QString EncryptSetting(const QString& plain);
QString DecryptSetting(const QString& text);

// --- files and folders ----------------------------------------------------------------------------

// The per-user data folder, with a trailing "/".
QString GetSettingsDir();
// A folder under the system's temporary folder that only this user may read (mode 0700).
QString GetPrivateTempDir();
// Makes an existing file readable and writable by its owner alone (0600), or a folder (0700): health data and the
// mail password are no other user's to read. False when it cannot be done; a missing path is left alone.
bool RestrictToOwner(const QString& path);

// --- talking to the user -------------------------------------------------------------------------

// The core never opens a window: the window layer installs these hooks. Without them a message
// is dropped and a question is answered "no", which is what tests and tools need.
void ShowMessage(const QString& text);
bool AskYesNo(const QString& caption, const QString& text);
void SetMessageHooks(std::function<void(const QString& text)> show,
                     std::function<bool(const QString& caption, const QString& text)> ask);

// Shows "%s (%s)" filled with message and details in an information box.
void ShowErrorDetails(const QString& message, const QString& details);

// --- delimited lines ------------------------------------------------------------------------------

class TRuvoStringList : public QStringList
{
public:
    QChar Delimiter = QLatin1Char(',');
    QChar QuoteChar = QLatin1Char('"');
    bool StrictDelimiter = false;

    void ParseDelimited(const QString& text);
};

// --- change logs ----------------------------------------------------------------------------------

// The readable lines of a change-log document: for each changed field, in document order, " " + name + ": " +
// old value + arrow + new value + " " and CR LF. Empty when the document does not parse.
QString ChangeLogText(const QString& xml, const QString& arrow);

// --- amounts --------------------------------------------------------------------------------------

// Hundredths as the shortest decimal number of the user's locale, without group separators ("12,5" for 1250).
QString HundredthsToDecimalText(int value);
