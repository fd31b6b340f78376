#include "invoicing/PaymentImportUnit.h"

#include "app/CsvUnit.h"
#include "app/ResourceStrings.h"
#include "invoicing/InvoiceRules.h"
#include "invoicing/InvoiceUnit.h"
#include "storage/DatabaseUnit.h"
#include "storage/SettingsUnit.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <optional>

namespace {

// References looked up in one statement.
constexpr int kLookupChunk = 500;
// Rows marked in one transaction: one disk flush per batch instead of three per invoice.
constexpr int kRowsPerBatch = 250;

bool allDigits(const QString& text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

QString lettersOnly(const QString& format)
{
    QString letters;
    for (const QChar c : format.toLower())
        if (c == u'd' || c == u'm' || c == u'y')
            letters += c;
    return letters;
}

// Why a row's amount is no payment, empty when it is one (its cents given). No amount is no payment: a refund, or a
// bank's separate column for money going out.
QString amountRefusal(const QString& amount, int& cents)
{
    const QString text = amount.trimmed();
    if (text.isEmpty())
        return RS(rsinvoiceamountmissing);
    if (!BankAmountToCents(text, cents))
        return RS(rsinvoiceamountinvalid);
    return QString();
}

struct FoundInvoice
{
    int id = 0;
    int status = 0;
};

// Invoices not deleted, by their reference without spaces, as the invoice search matches a reference term.
QHash<QString, QList<FoundInvoice>> findInvoices(TRuvoDatabase& database, const QStringList& references)
{
    QHash<QString, QList<FoundInvoice>> found;
    for (qsizetype start = 0; start < references.size(); start += kLookupChunk) {
        QStringList quoted;
        for (const QString& reference : references.mid(start, kLookupChunk))
            quoted.append(QLatin1Char('\'') + SQLQuote(reference) + QLatin1Char('\''));
        const TResultRows rows = database.QueryRows(
            QLatin1String("select Invoice.ID, REPLACE(Invoice.ReferenceNumber, ' ', ''), Invoice.Status from Invoice "
                          "inner join Client on (Client.ID = Invoice.ClientID) where Invoice.Deleted = 0 and "
                          "REPLACE(Invoice.ReferenceNumber, ' ', '') in (") +
            quoted.join(QLatin1Char(',')) + QLatin1Char(')'));
        for (int i = 0; i < rows.RowCount(); ++i)
            found[rows.Field(i, 1).AsString()].append({rows.Field(i, 0).AsInteger(), rows.Field(i, 2).AsInteger()});
    }
    return found;
}

// Writes of a run of rows in one transaction; rolled back when a statement fails, so that no row's result claims
// a mark that was not stored.
class MarkingBatch
{
public:
    explicit MarkingBatch(TRuvoDatabase& database) : m_database(database) {}
    ~MarkingBatch()
    {
        if (m_open) {
            try {
                m_database.ExecSQL(QStringLiteral("rollback"));
            } catch (const std::exception&) {
                // The engine rolls back by itself when the statement that failed took the transaction with it.
            }
        }
    }
    void BeforeWrite()
    {
        if (!m_open) {
            m_database.ExecSQL(QStringLiteral("begin immediate"));
            m_open = true;
        }
    }
    void Commit()
    {
        if (m_open) {
            m_database.ExecSQL(QStringLiteral("commit"));
            m_open = false;
        }
    }

private:
    TRuvoDatabase& m_database;
    bool m_open = false;
};

} // namespace

TPaymentFileFormat PaymentFileFormat(TRuvoSettings& settings)
{
    TPaymentFileFormat format;
    format.SkippedRows = settings.GetValue(QStringLiteral("ImportSkippedRows"), 1);
    switch (settings.GetValue(QStringLiteral("ImportColumnDelimiter"), 0)) {
    case 1:
        format.ColumnDelimiter = QLatin1Char(',');
        break;
    case 2:
        format.ColumnDelimiter = QLatin1Char('\t');
        break;
    default:
        format.ColumnDelimiter = QLatin1Char(';');
        break;
    }
    switch (settings.GetValue(QStringLiteral("ImportTextDelimiter"), 0)) {
    case 1:
        format.TextDelimiter = QLatin1Char('\'');
        break;
    case 2:
        format.TextDelimiter = QLatin1Char('"');
        break;
    default:
        format.TextDelimiter = QChar();
        break;
    }
    format.DateFormat = settings.GetValue(QStringLiteral("ImportDateFormat"), "d.m.y");
    format.DateColumn = settings.GetValue(QStringLiteral("ImportDateColumn"), 1);
    format.PaymentColumn = settings.GetValue(QStringLiteral("ImportPaymentColumn"), 3);
    format.ReferenceColumn = settings.GetValue(QStringLiteral("ImportReferenceNumberColumn"), 8);
    return format;
}

QString NormalizeReferenceNumber(const QString& text)
{
    QString reference;
    reference.reserve(text.size());
    for (const QChar c : text)
        if (!c.isSpace())
            reference += c;
    qsizetype zeros = 0;
    while (zeros < reference.size() && reference.at(zeros) == u'0')
        ++zeros;
    return reference.mid(zeros);
}

bool BankAmountToCents(const QString& text, int& cents)
{
    const QString amount = text.trimmed();
    qsizetype at = 0;
    bool negative = false;
    if (at < amount.size() && (amount.at(at) == u'+' || amount.at(at) == u'-')) {
        negative = amount.at(at) == u'-';
        ++at;
    }
    auto isDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    auto isGroupSeparator = [](QChar c) { return c == u'.' || c == u' ' || c == u'\u00a0' || c == u'\u202f'; };

    // Whole euros: digits, or groups of three after the first with one kind of separator between them.
    qint64 euros = 0;
    int digits = 0;
    int groupDigits = 0;
    QChar separator;
    for (; at < amount.size() && amount.at(at) != u','; ++at) {
        const QChar c = amount.at(at);
        if (isDigit(c)) {
            if (++digits > 12)
                return false;
            euros = euros * 10 + c.digitValue();
            ++groupDigits;
            continue;
        }
        if (!isGroupSeparator(c) || groupDigits == 0 || (!separator.isNull() && (c != separator || groupDigits != 3)) ||
            (separator.isNull() && groupDigits > 3))
            return false;
        separator = c;
        groupDigits = 0;
    }
    if (digits == 0 || (!separator.isNull() && groupDigits != 3))
        return false;

    // The decimal comma, when there is one, with at least one decimal.
    const QString decimals = at < amount.size() ? amount.mid(at + 1) : QString();
    if (at < amount.size() && (decimals.isEmpty() || !std::all_of(decimals.begin(), decimals.end(), isDigit)))
        return false;
    return WholeAndDecimalsToHundredths(euros, decimals, negative, cents);
}

QChar ImportDateSeparator(const QString& format)
{
    for (qsizetype i = 1; i < format.size(); ++i) {
        const QChar c = format.at(i).toLower();
        if (c != u'd' && c != u'm' && c != u'y')
            return format.at(i);
    }
    return QLatin1Char('.');
}

TDateTime ParseImportDate(const QString& text, const QString& format, QChar separator)
{
    // The order of the parts: where d, m and y first appear in the format; a missing one goes last.
    const QString letters = lettersOnly(format);
    std::array<std::pair<qsizetype, int>, 3> order{};
    for (int part = 0; part < 3; ++part) {
        const qsizetype at = letters.indexOf(QLatin1Char("dmy"[part]));
        order[size_t(part)] = {at < 0 ? 100 + part : at, part};
    }
    std::sort(order.begin(), order.end());

    QStringList parts = text.trimmed().split(separator);
    // Some date forms end with the separator ("2024. 1. 31.").
    if (parts.size() == 4 && parts.last().trimmed().isEmpty())
        parts.removeLast();
    if (parts.size() != 3)
        return NullDate;
    int values[3] = {0, 0, 0}; // day, month, year
    bool shortYear = false;
    for (int i = 0; i < 3; ++i) {
        const QString part = parts.at(i).trimmed();
        if (!allDigits(part) || part.size() > 4)
            return NullDate;
        const int which = order[size_t(i)].second;
        values[which] = part.toInt();
        if (which == 2)
            shortYear = part.size() <= 2;
    }
    int year = values[2];
    if (shortYear) {
        const int thisYear = DateTimeToQDateTime(Today()).date().year();
        year += thisYear / 100 * 100;
        if (year > thisYear + 50)
            year -= 100;
        else if (year <= thisYear - 50)
            year += 100;
    }
    return EncodeDate(year, values[1], values[0]);
}

TDateTime ParsePaymentDate(const QString& text)
{
    // The user's short date form, such as "d.M.yyyy": its order of parts and its separator.
    const QLocale locale;
    const QString format = locale.dateFormat(QLocale::ShortFormat).toLower();
    static const QRegularExpression part(QStringLiteral("[dmy]"));
    const qsizetype first = format.indexOf(part);
    const TDateTime date = ParseImportDate(text, format, ImportDateSeparator(first < 0 ? format : format.mid(first)));
    if (IsValidDate(date))
        return date;
    // A short form with the month's name ("1 Feb 2025") is no run of numbers.
    return QDateTimeToDateTime(QDateTime(locale.toDate(text.trimmed(), QLocale::ShortFormat), QTime(0, 0)));
}

QList<TPaymentRow> ParsePaymentLines(const QStringList& lines, const TPaymentFileFormat& format)
{
    QList<TPaymentRow> rows;
    const int dateIndex = format.DateColumn - 1;
    const int paymentIndex = format.PaymentColumn - 1;
    const int referenceIndex = format.ReferenceColumn - 1;
    // A column before the first one is in no line.
    if (std::min({dateIndex, paymentIndex, referenceIndex}) < 0)
        return rows;
    const QChar separator = ImportDateSeparator(format.DateFormat);
    TRuvoStringList fields;
    fields.Delimiter = format.ColumnDelimiter;
    fields.QuoteChar = format.TextDelimiter;
    fields.StrictDelimiter = false;
    // A bank that quotes every field, read with no quote character chosen: the quotes would hide every date, and
    // the file would give no row at all. A file whose first line of data begins with a double quote is read
    // with double quotes.
    const qsizetype first = std::max(0, format.SkippedRows);
    if (fields.QuoteChar.isNull() && first < lines.size() && lines.at(first).startsWith(QLatin1Char('"')))
        fields.QuoteChar = QLatin1Char('"');

    // The lines split; those without a payment date (titles, sums) are no payment unless their columns are off.
    struct SplitLine
    {
        TDateTime date;
        QStringList fields;
    };
    std::vector<SplitLine> split;
    QHash<qsizetype, int> countLines;
    for (qsizetype i = first; i < lines.size(); ++i) {
        if (lines.at(i).trimmed().isEmpty())
            continue;
        fields.ParseDelimited(lines.at(i));
        const TDateTime date = fields.size() > dateIndex
                                   ? ParseImportDate(fields.at(dateIndex).trimmed(), format.DateFormat, separator)
                                   : NullDate;
        if (IsValidDate(date))
            ++countLines[fields.size()];
        split.push_back({date, fields});
    }
    // A line with a column more or less has its texts in other columns than the rest: its reference could be
    // another line's message. The header's count holds when some dated line has it, else the most common count.
    qsizetype expected = -1;
    if (first > 0 && first <= lines.size()) {
        fields.ParseDelimited(lines.at(first - 1));
        if (countLines.contains(fields.size()))
            expected = fields.size();
    }
    if (expected < 0) {
        int most = 0;
        for (auto it = countLines.constBegin(); it != countLines.constEnd(); ++it)
            if (it.value() > most || (it.value() == most && it.key() > expected)) {
                most = it.value();
                expected = it.key();
            }
    }

    for (const SplitLine& line : split) {
        auto field = [&](int index) { return index < line.fields.size() ? line.fields.at(index) : QString(); };
        const QString amount = field(paymentIndex).trimmed();
        const QString reference = NormalizeReferenceNumber(field(referenceIndex));
        const QString date = IsValidDate(line.date) ? DateToText(line.date) : field(dateIndex).trimmed();
        TPaymentRow row{date, amount, reference, QString(), prNone};
        if (expected >= 0 && line.fields.size() != expected) {
            row.Refused = prColumns;
            row.Result =
                RSFormat(rsimportcolumncount, {QString::number(line.fields.size()), QString::number(expected)});
            rows.append(row);
            continue;
        }
        // Outgoing payments are no invoice's payment.
        if (!IsValidDate(line.date) || amount.startsWith(QLatin1Char('-')) || reference.isEmpty())
            continue;
        int cents = 0;
        row.Result = amountRefusal(amount, cents);
        row.Refused = row.Result.isEmpty() ? prNone : prAmount;
        rows.append(row);
    }
    return rows;
}

QStringList ReadTextFileLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ERuvoError(RSFormat(rsimportfileunreadable, {QDir::toNativeSeparators(path), file.errorString()}));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw ERuvoError(RSFormat(rsimportfileunreadable, {QDir::toNativeSeparators(path), file.errorString()}));

    QString text;
    const std::optional<QStringConverter::Encoding> marked = QStringConverter::encodingForData(bytes);
    if (marked && *marked != QStringConverter::Utf8) {
        QStringDecoder decoder(*marked);
        text = decoder.decode(bytes);
    } else {
        QStringDecoder utf8(QStringConverter::Utf8);
        text = utf8.decode(bytes);
        // Not UTF-8: the Windows code page the Finnish banks' older exports use.
        if (utf8.hasError())
            text = DecodeWindows1252(bytes);
    }
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // A NUL means nothing in a text line, and is the mark of "no quote character".
    text.remove(QChar(u'\0'));
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QList<TPaymentRow> ReadPaymentFile(const QString& path, const TPaymentFileFormat& format)
{
    return ParsePaymentLines(ReadTextFileLines(path), format);
}

void MarkPaymentsAsPaid(TRuvoDatabase& database, QList<TPaymentRow>& rows,
                        const std::function<void(int done)>& progress)
{
    QStringList references;
    references.reserve(rows.size());
    QSet<QString> seen;
    for (const TPaymentRow& row : rows) {
        const QString reference = NormalizeReferenceNumber(row.Reference);
        if (!reference.isEmpty() && !seen.contains(reference)) {
            seen.insert(reference);
            references.append(reference);
        }
    }
    QHash<QString, QList<FoundInvoice>> invoices = findInvoices(database, references);

    // The rows marked in the open batch: when the batch fails, none of them is stored.
    QList<qsizetype> marked;
    qsizetype i = 0;
    try {
        MarkingBatch batch(database);
        for (; i < rows.size(); ++i) {
            if (i > 0 && i % kRowsPerBatch == 0) {
                batch.Commit();
                marked.clear();
                if (progress)
                    progress(int(i));
            }
            TPaymentRow& row = rows[i];
            const QString reference = NormalizeReferenceNumber(row.Reference);
            if (reference.isEmpty() || row.Refused != prNone)
                continue;
            TDateTime paidDate = NullDate;
            const QString dateText = row.Date.trimmed();
            if (!dateText.isEmpty()) {
                paidDate = ParsePaymentDate(dateText);
                if (!IsValidDate(paidDate)) {
                    row.Result = RS(rsinvaliddate);
                    continue;
                }
            }
            QList<FoundInvoice>& found = invoices[reference];
            if (found.isEmpty()) {
                row.Result = RS(rsinvoicenotfound);
                continue;
            }
            if (found.size() > 1) {
                row.Result = RS(rsmultipleinvoiceswithsamereferencenumber);
                continue;
            }
            FoundInvoice& match = found.first();
            if (match.status == isPaid) {
                row.Result = RS(rsmarkedaspaidearlier);
                continue;
            }
            if (match.status < isSent || match.status > isInCollection) {
                row.Result = RSFormat(rsinvoiceinwrongstate, {InvoiceStatusText(match.status)});
                continue;
            }
            int cents = 0;
            if (const QString refusal = amountRefusal(row.Amount, cents); !refusal.isEmpty()) {
                row.Result = refusal;
                continue;
            }
            batch.BeforeWrite();
            TInvoice invoice(database, match.id);
            if (qint64(cents) != qint64(invoice.TotalPayment(apGross)) + invoice.OverdueFees()) {
                row.Result = RS(rsinvoiceamountdoesnotmatch);
                continue;
            }
            marked.append(i);
            row.Result = RS(rsinvoicemarkedaspaid);
            MarkInvoicePaid(invoice, paidDate);
            match.status = isPaid;
        }
        batch.Commit();
    } catch (...) {
        // Neither the rows of the failed batch nor the rows not reached may show a result that is not so.
        for (const qsizetype index : marked)
            rows[index].Result = RS(rspaymentnotstored);
        for (; i < rows.size(); ++i)
            if (rows[i].Refused == prNone && !NormalizeReferenceNumber(rows[i].Reference).isEmpty())
                rows[i].Result = RS(rspaymentnotstored);
        throw;
    }
    if (progress)
        progress(int(rows.size()));
}
