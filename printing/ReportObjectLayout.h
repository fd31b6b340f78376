#pragma once

#include "printing/ReportPrepared.h"

#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <vector>

// Laying out single objects into drawing steps, for the report builder.

// Text lines, extents and drawing steps of a band laid out at its top.
struct ReportBandImage
{
    struct Item
    {
        ReportDrawItem Draw;
        double Top = 0;
        double Bottom = 0;
        bool KeepWhole = false; // a line of text is never cut between sheets
    };
    double Height = 0;
    std::vector<Item> Items;
};

struct ReportMemoLayout
{
    std::vector<ReportTextLine> Lines;
    ReportFontSpec Font;
    QColor TextColor;
    double LineHeight = 15;
    double GapX = 2;
    double GapY = 1;
    double TextHeight = 0; // the report pack's "VHeight": lines and gaps
};

// A memo's lines, as a list of strings keeps them: a final line break ends the last line.
QStringList ReportMemoLines(const QString& text);
// Text as it prints: any line break is a line feed, a tab four spaces, other control characters gone.
QString ReportPrintableText(const QString& text);

// Breaks a memo's text into lines for its box and measures them, by the report pack's rules.
ReportMemoLayout LayoutReportMemo(const ReportObject& o, const QRectF& r, const QString& text);
// Drawing steps of one object in the box r (band coordinates), added to image.
void EmitReportMemo(ReportBandImage& image, const ReportObject& o, const QRectF& r, const ReportMemoLayout& m);
void EmitReportPicture(ReportBandImage& image, const ReportObject& o, const QRectF& r, const QImage& picture);
void EmitReportLine(ReportBandImage& image, const ReportObject& o, const QRectF& r);
void EmitReportShape(ReportBandImage& image, const ReportObject& o, const QRectF& r);
