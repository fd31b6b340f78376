/*
 * Evaluates the small expression language of report texts and turns values into printed text. A
 * Lexer splits a text into tokens (numbers, quoted texts, bracketed variables, names, operators),
 * and a recursive-descent Parser takes them through the levels or, and, not, comparison, sum,
 * product and sign down to single values, asking the caller's lookup for every bracketed or bare
 * name. Any syntax or evaluation error gives an invalid QVariant instead of a value.
 * ReportValueToNumber and ReportValueText are the conversions every level and FormatReportValue
 * share, and ExpandReportVariables hands each bracketed part of a line to a resolver.
 */
#include "printing/ReportExpression.h"

#include "app/UtilsUnit.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Deeper nesting than this is refused rather than risking the stack.
constexpr int kMaxDepth = 100;

// Bad marks text the lexer cannot read, such as an unclosed quote or bracket; the parser fails
// when it meets one.
enum class Tok
{
    End,
    Number,
    Text,
    Bracket, // [ ... ] with its inner text
    Name,
    Op, // + - * / = <> < > <= >= ( ) ,
    Bad
};

// number is set only for Number; text holds a Text's unquoted contents, a Bracket's inner text, a
// Name, or an Op's characters.
struct Token
{
    Tok kind = Tok::End;
    QString text;
    double number = 0;
};

// Holds a reference to the string it reads, which must outlive it; each next call returns one
// token, and End over and over once the string is used up.
class Lexer
{
public:
    explicit Lexer(const QString& s) : m_s(s) {}

    Token next()
    {
        while (m_i < m_s.size() && m_s.at(m_i).isSpace())
            ++m_i;
        Token t;
        if (m_i >= m_s.size())
            return t;
        const QChar c = m_s.at(m_i);
        if (c.isDigit() || (c == QLatin1Char('.') && m_i + 1 < m_s.size() && m_s.at(m_i + 1).isDigit())) {
            const qsizetype start = m_i;
            while (m_i < m_s.size() && (m_s.at(m_i).isDigit() || m_s.at(m_i) == QLatin1Char('.')))
                ++m_i;
            bool ok = false;
            t.number = m_s.mid(start, m_i - start).toDouble(&ok);
            t.kind = ok ? Tok::Number : Tok::Bad;
            return t;
        }
        // Two quotes in a row stand for one, so 'it''s' gives it's; reaching the end without a
        // closing quote gives Bad.
        if (c == QLatin1Char('\'')) {
            ++m_i;
            while (m_i < m_s.size()) {
                if (m_s.at(m_i) == QLatin1Char('\'')) {
                    if (m_i + 1 < m_s.size() && m_s.at(m_i + 1) == QLatin1Char('\'')) {
                        t.text += QLatin1Char('\'');
                        m_i += 2;
                        continue;
                    }
                    ++m_i;
                    t.kind = Tok::Text;
                    return t;
                }
                t.text += m_s.at(m_i++);
            }
            t.kind = Tok::Bad;
            return t;
        }
        // The token runs to the matching ']', counting nested brackets and ignoring brackets
        // inside single or double quotes, so [a[b]] is one token whose text is a[b].
        if (c == QLatin1Char('[')) {
            int depth = 0;
            const qsizetype start = m_i;
            bool inSingle = false;
            bool inDouble = false;
            for (; m_i < m_s.size(); ++m_i) {
                const QChar d = m_s.at(m_i);
                if (!inSingle && d == QLatin1Char('"'))
                    inDouble = !inDouble;
                else if (!inDouble && d == QLatin1Char('\''))
                    inSingle = !inSingle;
                else if (!inSingle && !inDouble && d == QLatin1Char('['))
                    ++depth;
                else if (!inSingle && !inDouble && d == QLatin1Char(']') && --depth == 0)
                    break;
            }
            if (m_i >= m_s.size()) {
                t.kind = Tok::Bad;
                return t;
            }
            t.kind = Tok::Bracket;
            t.text = m_s.mid(start + 1, m_i - start - 1);
            ++m_i;
            return t;
        }
        // A name may hold letters, digits, '_', '#' and '.', as in PAGE# or Table.Field, and a
        // double-quoted stretch is taken whole, spaces included; words such as and, or, mod and
        // div also arrive here as names.
        if (c.isLetter() || c == QLatin1Char('_')) {
            const qsizetype start = m_i;
            bool quoted = false;
            while (m_i < m_s.size()) {
                const QChar d = m_s.at(m_i);
                if (d == QLatin1Char('"'))
                    quoted = !quoted;
                else if (!quoted && !(d.isLetterOrNumber() || d == QLatin1Char('_') || d == QLatin1Char('#') ||
                                      d == QLatin1Char('.')))
                    break;
                ++m_i;
            }
            t.kind = Tok::Name;
            t.text = m_s.mid(start, m_i - start);
            return t;
        }
        // Two-character operators are tried first, so '<=' is not read as '<' followed by '='.
        static const QString twoChar[] = {QStringLiteral("<>"), QStringLiteral("<="), QStringLiteral(">=")};
        for (const QString& op : twoChar) {
            if (QStringView(m_s).mid(m_i).startsWith(op)) {
                m_i += 2;
                t.kind = Tok::Op;
                t.text = op;
                return t;
            }
        }
        if (QStringLiteral("+-*/=<>(),").contains(c)) {
            ++m_i;
            t.kind = Tok::Op;
            t.text = c;
            return t;
        }
        t.kind = Tok::Bad;
        return t;
    }

private:
    const QString& m_s;
    qsizetype m_i = 0;
};

// Bool counts as numeric, so true is 1 and false is 0 in arithmetic and truth tests.
bool isNumeric(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

// Finite, without a fraction and below 9e15 in size, where a double holds whole numbers exactly
// and the qint64 conversion is exact: 3.0 qualifies, 3.5 and 1e16 do not.
bool isWhole(double d)
{
    return std::isfinite(d) && std::floor(d) == d && std::fabs(d) < 9.0e15;
}

// An overflow or NaN becomes an invalid QVariant, which every caller turns into failure; 1e308 *
// 10 fails this way.
QVariant number(double d)
{
    if (!std::isfinite(d))
        return {};
    return d;
}

// One token of lookahead sits in m_tok, read first by the constructor. Each level passes depth + 1
// to the next, and parentheses re-enter orExpr, so every nested '(' adds 8: with kMaxDepth 100, 11
// nested parentheses work and the 12th fails at the unary check. Once m_failed is set the loops
// stop.
class Parser
{
public:
    Parser(const QString& text, const ReportValueLookup& lookup) : m_lexer(text), m_lookup(lookup) { advance(); }

    // Tokens left after a whole expression, as in '1 2', make the result invalid just as an error
    // does.
    QVariant parse()
    {
        QVariant v = orExpr(0);
        if (m_failed || m_tok.kind != Tok::End)
            return {};
        return v;
    }

private:
    void advance() { m_tok = m_lexer.next(); }

    bool isOp(const char* op) const { return m_tok.kind == Tok::Op && m_tok.text == QLatin1String(op); }
    bool isWord(const char* word) const
    {
        return m_tok.kind == Tok::Name && m_tok.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }

    QVariant fail()
    {
        m_failed = true;
        return {};
    }

    QVariant orExpr(int depth)
    {
        if (depth > kMaxDepth)
            return fail();
        QVariant left = andExpr(depth + 1);
        while (!m_failed && isWord("or")) {
            advance();
            const QVariant right = andExpr(depth + 1);
            // Both sides are always evaluated, with no short-circuit, so an error on the right
            // fails the whole even when the left is true; the result is a bool.
            left = truth(left) || truth(right);
        }
        return left;
    }

    QVariant andExpr(int depth)
    {
        QVariant left = notExpr(depth + 1);
        while (!m_failed && isWord("and")) {
            advance();
            const QVariant right = notExpr(depth + 1);
            left = truth(left) && truth(right);
        }
        return left;
    }

    QVariant notExpr(int depth)
    {
        if (depth > kMaxDepth)
            return fail();
        if (isWord("not")) {
            advance();
            return !truth(notExpr(depth + 1));
        }
        return comparison(depth + 1);
    }

    // Only one comparison is taken per level: in 'a < b < c' the second '<' is left unread and
    // parse fails on it.
    QVariant comparison(int depth)
    {
        QVariant left = additive(depth + 1);
        static const char* const ops[] = {"=", "<>", "<", ">", "<=", ">="};
        for (const char* op : ops) {
            if (!m_failed && isOp(op)) {
                advance();
                const QVariant right = additive(depth + 1);
                int order = 0;
                double a = 0;
                double b = 0;
                // Two values that both read as numbers compare numerically, otherwise their texts
                // compare case-sensitively: '10' = 10.0 is true, and 'abc' < 'abd' is true.
                if (ReportValueToNumber(left, a) && ReportValueToNumber(right, b))
                    order = a < b ? -1 : (a > b ? 1 : 0);
                else
                    order = ReportValueText(left).compare(ReportValueText(right));
                const QLatin1String o(op);
                if (o == QLatin1String("="))
                    return order == 0;
                if (o == QLatin1String("<>"))
                    return order != 0;
                if (o == QLatin1String("<"))
                    return order < 0;
                if (o == QLatin1String(">"))
                    return order > 0;
                if (o == QLatin1String("<="))
                    return order <= 0;
                return order >= 0;
            }
        }
        return left;
    }

    // '+' adds when both sides read as numbers and otherwise joins the texts: 'A' + 1 gives 'A1',
    // while '2' + 3 gives 5 because '2' reads as a number. '-' needs numbers on both sides.
    QVariant additive(int depth)
    {
        QVariant left = multiplicative(depth + 1);
        while (!m_failed && (isOp("+") || isOp("-"))) {
            const bool plus = isOp("+");
            advance();
            const QVariant right = multiplicative(depth + 1);
            double a = 0;
            double b = 0;
            const bool numbers = ReportValueToNumber(left, a) && ReportValueToNumber(right, b);
            // An invalid side fails here rather than joining as empty text.
            if (!left.isValid() || !right.isValid())
                return fail();
            if (plus && !numbers)
                left = QString(ReportValueText(left) + ReportValueText(right));
            else if (!numbers)
                return fail();
            else
                left = number(plus ? a + b : a - b);
            if (!left.isValid())
                return fail();
        }
        return left;
    }

    // All four operators need numbers, and '/', mod and div fail on a zero divisor. mod and div
    // work on whole numbers with qint64 arithmetic, truncating toward zero: 7 mod 3 gives 1, 7 div
    // 2 gives 3, -7 div 2 gives -3, and 7.5 div 2 fails.
    QVariant multiplicative(int depth)
    {
        QVariant left = unary(depth + 1);
        while (!m_failed && (isOp("*") || isOp("/") || isWord("mod") || isWord("div"))) {
            // Lower-cased, so MOD and Div match as well.
            const QString op = m_tok.text.toLower();
            advance();
            const QVariant right = unary(depth + 1);
            double a = 0;
            double b = 0;
            if (!ReportValueToNumber(left, a) || !ReportValueToNumber(right, b))
                return fail();
            if (op == QLatin1String("*")) {
                left = number(a * b);
            } else if (b == 0) {
                return fail();
            } else if (op == QLatin1String("/")) {
                left = number(a / b);
            } else {
                if (!isWhole(a) || !isWhole(b))
                    return fail();
                const qint64 x = static_cast<qint64>(a);
                const qint64 y = static_cast<qint64>(b);
                left = number(static_cast<double>(op == QLatin1String("mod") ? x % y : x / y));
            }
            if (!left.isValid())
                return fail();
        }
        return left;
    }

    // Signs may repeat, so '--2' gives 2, and need a number: -'abc' fails.
    QVariant unary(int depth)
    {
        if (depth > kMaxDepth)
            return fail();
        if (isOp("-") || isOp("+")) {
            const bool minus = isOp("-");
            advance();
            const QVariant v = unary(depth + 1);
            double d = 0;
            if (!ReportValueToNumber(v, d))
                return fail();
            return number(minus ? -d : d);
        }
        return primary(depth + 1);
    }

    // Bracketed variables and bare names both go to the lookup, with the flag telling which they
    // were. A name followed by '(' fails, and so does a name the lookup leaves invalid, or any
    // name when there is no lookup, so unknown names make the whole expression invalid.
    QVariant primary(int depth)
    {
        const Token t = m_tok;
        switch (t.kind) {
        case Tok::Number:
            advance();
            return t.number;
        case Tok::Text:
            advance();
            return t.text;
        case Tok::Bracket:
        case Tok::Name: {
            advance();
            if (t.kind == Tok::Name && isOp("("))
                return fail(); // no functions
            const QVariant v = m_lookup ? m_lookup(t.text, t.kind == Tok::Bracket) : QVariant();
            if (!v.isValid())
                return fail();
            return v;
        }
        case Tok::Op:
            // The inner expression starts again at the loosest level, keeping the depth count.
            if (t.text == QLatin1String("(")) {
                advance();
                QVariant v = orExpr(depth + 1);
                if (!isOp(")"))
                    return fail();
                advance();
                return v;
            }
            return fail();
        case Tok::End:
        case Tok::Bad:
            break;
        }
        return fail();
    }

    // Numbers are true when non-zero; texts are true only when they read 'true' in any case, so
    // 'yes', empty text and invalid values are false.
    static bool truth(const QVariant& v)
    {
        double d = 0;
        if (ReportValueToNumber(v, d))
            return d != 0;
        const QString s = ReportValueText(v);
        return s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    }

    Lexer m_lexer;
    // Refers to the caller's lookup, which must outlive the parser.
    const ReportValueLookup& m_lookup;
    Token m_tok;
    bool m_failed = false;
};

// Digits of a whole number with a thousands separator every three digits.
QString grouped(const QString& digits, const QString& separator)
{
    // A separator goes before each position with a multiple of three digits left: '1234567' with '
    // ' gives '1 234 567'.
    if (separator.isEmpty())
        return digits;
    QString result;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            result += separator;
        result += digits.at(i);
    }
    return result;
}

// A number with between minDecimals and maxDecimals decimals, at least minInteger digits before the
// separator, grouped when a thousands separator is given.
QString formatNumber(double d, int minDecimals, int maxDecimals, int minInteger, const QString& decimalSeparator,
                     const QString& thousands)
{
    const bool negative = d < 0;
    // QString::number rounds to maxDecimals, clamped to 0..20, and always writes '.', which the
    // section calls split on; trailing zeros are then trimmed down to minDecimals: 3.1 with one to
    // three decimals gives '3.100' and prints '3.1'.
    QString fixed = QString::number(std::fabs(d), 'f', std::clamp(maxDecimals, 0, 20));
    QString integer = fixed.section(QLatin1Char('.'), 0, 0);
    QString fraction = fixed.section(QLatin1Char('.'), 1, 1);
    while (fraction.size() > minDecimals && fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    while (integer.size() < minInteger)
        integer.prepend(QLatin1Char('0'));
    // With no required integer digits a lone leading zero goes, so 0.5 prints '.5' with the given
    // separator; when nothing at all is left, '0' is printed.
    if (minInteger == 0 && integer == QLatin1String("0"))
        integer.clear();
    QString result = grouped(integer, thousands);
    if (!fraction.isEmpty())
        result += decimalSeparator + fraction;
    if (result.isEmpty())
        result = QStringLiteral("0");
    // A value that rounds to zero loses its sign: -0.001 with at most two decimals prints '0', not
    // '-0'.
    const bool zero =
        std::none_of(result.begin(), result.end(), [](QChar c) { return c.isDigit() && c != QLatin1Char('0'); });
    return negative && !zero ? QLatin1Char('-') + result : result;
}

// A number through a pattern such as "#,##0.00" (';' separates the patterns of positive, negative and zero).
QString formatFloatPattern(double d, const QString& pattern, const QString& decimalSeparator)
{
    // A non-empty negative section prints the absolute value, leaving the sign to its own
    // literals, and the zero section is used only for an exact zero: '#,##0.00;(#,##0.00)' prints
    // -5 as '(5.00)' with '.' as decimal separator. Otherwise the first section is used and a
    // negative value gets '-' before its digits, after any prefix.
    const QStringList sections = pattern.split(QLatin1Char(';'));
    QString section = sections.value(0);
    bool signHandled = false;
    if (d < 0 && sections.size() > 1 && !sections.at(1).isEmpty()) {
        section = sections.at(1);
        signHandled = true;
    } else if (d == 0 && sections.size() > 2 && !sections.at(2).isEmpty()) {
        section = sections.at(2);
    }
    // Literal text before and after the digit placeholders.
    qsizetype first = -1;
    qsizetype last = -1;
    bool inQuote = false;
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section.at(i);
        if (c == QLatin1Char('"') || c == QLatin1Char('\''))
            inQuote = !inQuote;
        else if (!inQuote &&
                 (c == QLatin1Char('0') || c == QLatin1Char('#') || c == QLatin1Char('.') || c == QLatin1Char(','))) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    // A section without placeholders prints as itself, without its quote marks.
    if (first < 0) {
        QString literal = section;
        return literal.remove(QLatin1Char('"')).remove(QLatin1Char('\''));
    }
    auto unquote = [](QString s) { return s.remove(QLatin1Char('"')).remove(QLatin1Char('\'')); };
    const QString prefix = unquote(section.left(first));
    const QString suffix = unquote(section.mid(last + 1));
    const QString body = section.mid(first, last - first + 1);
    const qsizetype point = body.indexOf(QLatin1Char('.'));
    const QString integerPart = point < 0 ? body : body.left(point);
    const QString fractionPart = point < 0 ? QString() : body.mid(point + 1);
    // A '0' is a required digit and a '#' an optional one: '0.0#' gives at least one integer digit
    // and one to two decimals. Any ',' in the integer part turns on grouping by threes with the
    // locale's separator, wherever the ',' stands.
    const int minInteger = static_cast<int>(integerPart.count(QLatin1Char('0')));
    const int minDecimals = static_cast<int>(fractionPart.count(QLatin1Char('0')));
    const int maxDecimals =
        static_cast<int>(fractionPart.count(QLatin1Char('0')) + fractionPart.count(QLatin1Char('#')));
    const QString thousands = integerPart.contains(QLatin1Char(',')) ? QLocale().groupSeparator() : QString();
    const double value = signHandled ? std::fabs(d) : d;
    return prefix + formatNumber(value, minDecimals, maxDecimals, minInteger, decimalSeparator, thousands) + suffix;
}

// A date pattern of the layout ("dd.mm.yyyy hh:nn") in Qt's terms.
QString qtDatePattern(const QString& pattern)
{
    // Works on runs of one letter, case-insensitive: y becomes yy for one or two letters and yyyy
    // otherwise, m becomes the month (M) and n the minute (m), d, h and s keep their length, other
    // letters are quoted as literal text, and other characters are copied, so 'dd.mm.yyyy hh:nn'
    // becomes 'dd.MM.yyyy hh:mm'.
    QString result;
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern.at(i).toLower();
        qsizetype run = 1;
        while (i + run < pattern.size() && pattern.at(i + run).toLower() == c)
            ++run;
        const QString chunk = pattern.mid(i, run);
        if (c == QLatin1Char('y'))
            result += run <= 2 ? QStringLiteral("yy") : QStringLiteral("yyyy");
        else if (c == QLatin1Char('m'))
            result += QString(run, QLatin1Char('M'));
        else if (c == QLatin1Char('d'))
            result += QString(run, QLatin1Char('d'));
        else if (c == QLatin1Char('h'))
            result += QString(run, QLatin1Char('h'));
        else if (c == QLatin1Char('n'))
            result += QString(run, QLatin1Char('m'));
        else if (c == QLatin1Char('s'))
            result += QString(run, QLatin1Char('s'));
        else if (c.isLetter())
            result += QLatin1Char('\'') + chunk + QLatin1Char('\'');
        else
            result += chunk;
        i += run;
    }
    return result;
}

// A date becomes the start of its day; a value that reads as a number goes through
// DateTimeToQDateTime only when its size is below 3e6, and everything else is refused.
bool toDateTime(const QVariant& value, QDateTime& result)
{
    if (value.typeId() == QMetaType::QDateTime) {
        result = value.toDateTime();
        return result.isValid();
    }
    if (value.typeId() == QMetaType::QDate) {
        result = value.toDate().startOfDay();
        return result.isValid();
    }
    double d = 0;
    if (ReportValueToNumber(value, d) && std::fabs(d) < 3.0e6) {
        result = DateTimeToQDateTime(d);
        return result.isValid();
    }
    return false;
}

} // namespace

// Gives an invalid QVariant for any syntax or evaluation error, as with '1 +' or '1/0'.
QVariant EvaluateReportExpression(const QString& text, const ReportValueLookup& lookup)
{
    Parser parser(text, lookup);
    return parser.parse();
}

// Null and invalid values, blank texts and types other than the numeric ones and QString are not
// numbers. A text is tried first in the C locale ('1.5'), then in the default locale, where '1,5'
// can read when ',' is its decimal point; infinities and NaN are refused.
bool ReportValueToNumber(const QVariant& value, double& result)
{
    if (!value.isValid() || value.isNull())
        return false;
    if (isNumeric(value)) {
        result = value.toDouble();
        return std::isfinite(result);
    }
    if (value.typeId() != QMetaType::QString)
        return false;
    const QString s = value.toString().trimmed();
    if (s.isEmpty())
        return false;
    bool ok = false;
    result = s.toDouble(&ok);
    if (!ok)
        result = QLocale().toDouble(s, &ok);
    return ok && std::isfinite(result);
}

// Whole doubles print without decimals or grouping (3.0 gives '3'), other doubles with up to 15
// significant digits in the default locale and no group separator; bools print True or False, and
// a date-time at midnight prints as a date alone.
QString ReportValueText(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        if (isWhole(d))
            return QString::number(static_cast<qint64>(d));
        QLocale locale;
        locale.setNumberOptions(QLocale::OmitGroupSeparator);
        return locale.toString(d, 'g', 15);
    }
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDate:
        return QLocale().toString(value.toDate(), QLocale::ShortFormat);
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        return dt.time() == QTime(0, 0) ? QLocale().toString(dt.date(), QLocale::ShortFormat)
                                        : QLocale().toString(dt, QLocale::ShortFormat);
    }
    default:
        return value.toString();
    }
}

// The format code packs four fields: bits 24-27 the kind (1 number, 2 date, 3 time, 4 yes/no),
// bits 16-23 the variant, bits 8-15 the decimals, clamped to 20, and bits 0-7 a decimal separator
// character, with the locale's used when that is zero, a space or not printable. 0x0103022C is a
// number with grouping, two decimals and ',', so 1234.5 prints '1<group>234,50'.
QString FormatReportValue(const QVariant& value, int format, const QString& formatStr)
{
    const int kind = (format >> 24) & 0x0F;
    const int variant = (format >> 16) & 0xFF;
    const int decimals = std::clamp((format >> 8) & 0xFF, 0, 20);
    const QChar separatorChar = QChar(format & 0xFF);
    const QString decimalSeparator = separatorChar.isPrint() && !separatorChar.isSpace() && separatorChar.unicode() != 0
                                         ? QString(separatorChar)
                                         : QLocale().decimalPoint();
    switch (kind) {
    case 1: { // number
        double d = 0;
        if (!ReportValueToNumber(value, d))
            return ReportValueText(value);
        const QString thousands = QLocale().groupSeparator();
        // Variants: 0 up to two decimals, 1 exactly the given decimals, 2 and 3 the same with
        // grouping, 4 the pattern in formatStr; a value that is not a number prints as plain text.
        switch (variant) {
        case 0:
            return formatNumber(d, 0, 2, 1, decimalSeparator, QString());
        case 1:
            return formatNumber(d, decimals, decimals, 1, decimalSeparator, QString());
        case 2:
            return formatNumber(d, 0, 2, 1, decimalSeparator, thousands);
        case 3:
            return formatNumber(d, decimals, decimals, 1, decimalSeparator, thousands);
        case 4:
            return formatFloatPattern(d, formatStr, decimalSeparator);
        default:
            return ReportValueText(value);
        }
    }
    // Variant 4 with a pattern uses it; otherwise a time prints in short form, and a date in long
    // form for variant 2 and short form for the others. A value that is not a date prints as plain
    // text.
    case 2:   // date
    case 3: { // time
        QDateTime dt;
        if (!toDateTime(value, dt))
            return ReportValueText(value);
        if (variant == 4 && !formatStr.isEmpty())
            return QLocale().toString(dt, qtDatePattern(formatStr));
        if (kind == 3)
            return QLocale().toString(dt.time(), QLocale::ShortFormat);
        return QLocale().toString(dt.date(), variant == 2 ? QLocale::LongFormat : QLocale::ShortFormat);
    }
    case 4: { // yes/no: "text for zero;text for other values"
        const QString choices = variant == 4 && !formatStr.isEmpty() ? formatStr : QStringLiteral("0;1");
        double d = 0;
        // A value that reads as a number is zero when it equals 0, any other value when its text
        // is empty. The second choice is everything after the first ';', so 'No;Yes;Maybe' prints
        // 'Yes;Maybe' for a non-zero value.
        const bool zero = ReportValueToNumber(value, d) ? d == 0 : ReportValueText(value).isEmpty();
        return zero ? choices.section(QLatin1Char(';'), 0, 0) : choices.section(QLatin1Char(';'), 1);
    }
    default:
        return ReportValueText(value);
    }
}

// Text outside brackets is copied as it is, and each bracket's inner text, found with the same
// nesting and quote rules as the lexer, is replaced by what resolve returns: 'Sum: [a[b]] kr'
// calls resolve with 'a[b]'. An unmatched '[' is copied unchanged together with the rest of the
// line.
QString ExpandReportVariables(const QString& line, const std::function<QString(const QString& inner)>& resolve)
{
    QString result;
    qsizetype i = 0;
    while (i < line.size()) {
        const qsizetype open = line.indexOf(QLatin1Char('['), i);
        if (open < 0) {
            result += QStringView(line).mid(i);
            break;
        }
        result += QStringView(line).mid(i, open - i);
        int depth = 0;
        bool inSingle = false;
        bool inDouble = false;
        qsizetype j = open;
        for (; j < line.size(); ++j) {
            const QChar c = line.at(j);
            if (!inSingle && c == QLatin1Char('"'))
                inDouble = !inDouble;
            else if (!inDouble && c == QLatin1Char('\''))
                inSingle = !inSingle;
            else if (!inSingle && !inDouble && c == QLatin1Char('['))
                ++depth;
            else if (!inSingle && !inDouble && c == QLatin1Char(']') && --depth == 0)
                break;
        }
        if (j >= line.size()) {
            result += QStringView(line).mid(open);
            break;
        }
        result += resolve(line.mid(open + 1, j - open - 1));
        i = j + 1;
    }
    return result;
}
