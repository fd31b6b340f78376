#pragma once

#include "app/UtilsUnit.h"

#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class TRuvoDatabase;
class TRuvoSettings;

// Why a file line is no payment: its amount is missing or no amount, or its columns are not where the file's other
// lines have them (its reference may be another column's text).
enum TPaymentRefusal : int
{
    prNone,
    prAmount,
    prColumns
};

// One row of the payment window: payment date, amount and reference number as the user sees them, and the result
// of the last marking.
struct TPaymentRow
{
    QString Date;
    QString Amount;
    QString Reference;
    QString Result;
    // A file line that could not be read as a payment: shown with its Result and not marked until corrected.
    TPaymentRefusal Refused = prNone;
};

// The layout of a bank statement file, as the import settings give it.
struct TPaymentFileFormat
{
    int SkippedRows = 1;
    QChar ColumnDelimiter = QLatin1Char(';');
    QChar TextDelimiter; // null: fields are never quoted
    QString DateFormat = QStringLiteral("d.m.y");
    // 1-based, as the settings hold them.
    int DateColumn = 1;
    int PaymentColumn = 3;
    int ReferenceColumn = 8;
};

// The import settings, with their defaults where a key is missing.
TPaymentFileFormat PaymentFileFormat(TRuvoSettings& settings);

// Spaces and leading zeros removed; empty when there is no reference.
QString NormalizeReferenceNumber(const QString& text);
// An amount as Finnish bank statements write it, in cents, whatever the user's locale: an optional sign, whole
// euros with a dot, space or no-break space between groups of three digits, and a decimal comma with at most two
// decimals (more only when they are zeros): "+1 250,5" is 125050. False for anything else, an empty text included.
bool BankAmountToCents(const QString& text, int& cents);
// The separator of a date format such as "d.m.y": the first character from the second on that is not d, m or y.
QChar ImportDateSeparator(const QString& format);
// A date written in the order of the format's d, m and y with the separator; two-digit years fall within 50 years
// of today. NullDate when the text is no such date.
TDateTime ParseImportDate(const QString& text, const QString& format, QChar separator);
// A date in the user's short date form, as the window shows the dates of a loaded file.
TDateTime ParsePaymentDate(const QString& text);

// The payment rows of a bank statement's lines. The skipped rows, blank lines, lines without a date that reads,
// outgoing payments and lines without a reference number are left out. A line whose column count differs from the
// header's (or, where no data line has the header's count, from the most common count), and a line whose amount is
// empty or no amount, is kept refused, its Result telling why.
QList<TPaymentRow> ParsePaymentLines(const QStringList& lines, const TPaymentFileFormat& format);
// The lines of a text file in UTF-8 (with or without a byte-order mark), UTF-16 with a byte-order mark, or else
// Windows-1252. A file that cannot be read raises ERuvoError with a Finnish message.
QStringList ReadTextFileLines(const QString& path);
QList<TPaymentRow> ReadPaymentFile(const QString& path, const TPaymentFileFormat& format);

// Marks the invoice of every row paid when the row's reference finds exactly one open invoice and its amount is the
// invoice's total with overdue fees; a row without an amount marks nothing. Each row's Result tells what happened;
// a row without a reference and a refused row keep theirs. When storing fails, every row not stored says so.
// progress(rows done) is called between stored batches, with nothing of the marking unstored.
void MarkPaymentsAsPaid(TRuvoDatabase& database, QList<TPaymentRow>& rows,
                        const std::function<void(int done)>& progress = {});
