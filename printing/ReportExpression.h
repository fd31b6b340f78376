#pragma once

#include <QString>
#include <QVariant>

#include <functional>

// The value of a name in an expression, or an invalid QVariant when it has none. bracketed tells a [name]
// (which may itself be an expression) from a plain one.
using ReportValueLookup = std::function<QVariant(const QString& name, bool bracketed)>;

// Evaluates an expression of numbers (1.5), texts ('a'), [bracketed] and plain names, + - * / div mod,
// = <> < > <= >=, and or not, and parentheses. "+" adds numbers and joins texts. The result is invalid
// when the text does not parse or cannot be computed (division by zero, overflow); it never throws.
QVariant EvaluateReportExpression(const QString& text, const ReportValueLookup& lookup);

// A number for a value: numbers as they are, texts read in the C or the user's locale.
bool ReportValueToNumber(const QVariant& value, double& number);

// A value as the engine prints it: texts as they are, whole numbers in decimal, other numbers with the
// user's decimal separator and up to 15 significant digits, dates in the locale's short form.
QString ReportValueText(const QVariant& value);

// A value through the layout's display format (the object's format number and text, see printing/README.md).
QString FormatReportValue(const QVariant& value, int format, const QString& formatStr);

// Replaces each outermost [..] in a line with resolve(the text between the brackets). Brackets inside
// quotes do not count; an unclosed "[" stays as it is.
QString ExpandReportVariables(const QString& line, const std::function<QString(const QString& inner)>& resolve);
