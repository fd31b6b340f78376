#pragma once

#include "printing/ReportTemplate.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QLineF>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <vector>

class QPainter;

// A prepared report: what each sheet shows, as drawing steps in design pixels. Nothing here asks for data.

struct ReportFontSpec
{
    QString Family; // a family that is installed (see ReportFontFamily)
    int PixelSize = 13;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
};

struct ReportDrawItem
{
    enum Type
    {
        FillItem,  // Rect filled with Color
        LineItem,  // Line drawn with Color, PenWidth, PenStyle
        ShapeItem, // Rect outlined with Color and filled with Brush (when valid)
        TextItem,  // Text on the baseline from Origin
        ImageItem  // Picture drawn into Rect
    };

    Type Kind = FillItem;
    QRectF Rect;
    QLineF Line;
    QColor Color = Qt::black;
    QColor Brush;
    double PenWidth = 1;
    ReportFrameStyle PenStyle = frsSolid;
    ReportShapeType ShapeType = frstRectangle;
    double Radius = 0; // corner radius of rounded rectangles
    QString Text;
    QPointF Origin;
    ReportFontSpec Font;
    double WordSpacing = 0;
    QImage Picture;
    QRectF Clip; // empty: no clipping
};

struct PreparedPage
{
    QSizeF PaperMM;
    QSize Design; // design pixels
    std::vector<ReportDrawItem> Items;
};

struct PreparedReport
{
    QString Title;
    std::vector<PreparedPage> Pages;
};

// The installed family that prints for a family a template names: the metric-compatible Liberation fonts
// for Arial, Helvetica, Times New Roman and Courier New, the named family when installed, otherwise
// Liberation Sans. Fixed choices keep output the same on every machine with the same fonts.
QString ReportFontFamily(const QString& name);
QFont ReportQFont(const ReportFontSpec& spec);
double ReportFontAscent(const ReportFontSpec& spec);

struct ReportTextLine
{
    QString Text;
    double Width = 0;
    bool EndsParagraph = true;
};

// Breaks one paragraph into lines no wider than width (the first line indent narrower); without wrap the
// paragraph is one line.
std::vector<ReportTextLine> WrapReportText(const QString& paragraph, const ReportFontSpec& font, double width,
                                           double firstLineIndent, bool wrap);

// Draws a page so that its design area fills target (in the painter's current coordinates).
void RenderReportPage(const PreparedPage& page, QPainter& painter, const QRectF& target);
// A page as a picture at the given resolution (white background).
QImage RenderReportPageImage(const PreparedPage& page, double dotsPerInch);
// Writes every page to a PDF file with zero margins and embedded fonts; raises ERuvoError on failure.
void ExportReportToPdf(const PreparedReport& report, const QString& path);
