/*
 * Turns prepared report pages into drawing on any QPainter device, and measures and wraps text for
 * report layout. Text is measured on a fixed 96 dpi image, so line breaks and widths do not depend
 * on the screen or printer. RenderReportPage scales a page's design coordinates to a target
 * rectangle. The preview, page images, printing and PDF export therefore share one drawing
 * routine. Layout font names are mapped to installed families once and cached.
 */
#include "printing/ReportPrepared.h"

#include "app/UtilsUnit.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

// Text is measured on a fixed 96 dpi picture, never on the screen, so that layout does not depend on it.
QPaintDevice* measureDevice()
{
    // One 1 × 1 image serves the whole process; only its resolution is used.
    static QImage image = [] {
        QImage i(1, 1, QImage::Format_ARGB32);
        i.setDotsPerMeterX(3780);
        i.setDotsPerMeterY(3780);
        return i;
    }();
    return &image;
}

Qt::PenStyle penStyle(ReportFrameStyle style)
{
    switch (style) {
    case frsDash:
        return Qt::DashLine;
    case frsDot:
        return Qt::DotLine;
    case frsDashDot:
        return Qt::DashDotLine;
    case frsDashDotDot:
        return Qt::DashDotDotLine;
    case frsSolid:
    // A double frame style is drawn here as a single solid line.
    case frsDouble:
        break;
    }
    return Qt::SolidLine;
}

QPen itemPen(const ReportDrawItem& item)
{
    // An invalid colour draws black. A negative width becomes 0, which Qt draws as a one-pixel
    // cosmetic pen.
    QPen pen(item.Color.isValid() ? item.Color : QColor(Qt::black));
    pen.setWidthF(std::max(item.PenWidth, 0.0));
    pen.setStyle(penStyle(item.PenStyle));
    // Square caps and mitred joins make frame lines meet at the corners without notches.
    pen.setCapStyle(Qt::SquareCap);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

void drawShape(QPainter& painter, const ReportDrawItem& item)
{
    // With a width of 0 or less no outline is drawn, only the fill.
    painter.setPen(item.PenWidth > 0 ? itemPen(item) : QPen(Qt::NoPen));
    painter.setBrush(item.Brush.isValid() ? QBrush(item.Brush) : QBrush(Qt::NoBrush));
    const QRectF r = item.Rect;
    switch (item.ShapeType) {
    case frstRectangle:
        painter.drawRect(r);
        break;
    case frstRoundRect:
        painter.drawRoundedRect(r, item.Radius, item.Radius);
        break;
    case frstEllipse:
        painter.drawEllipse(r);
        break;
    case frstTriangle: {
        // The triangle has its base on the bottom edge and its apex at the top centre.
        const QPointF points[] = {r.bottomRight(), r.bottomLeft(), QPointF(r.center().x(), r.top())};
        painter.drawPolygon(points, 3);
        break;
    }
    case frstDiagonal1:
        painter.drawLine(r.topLeft(), r.bottomRight());
        break;
    case frstDiagonal2:
        painter.drawLine(r.bottomLeft(), r.topRight());
        break;
    }
}

} // namespace

QString ReportFontFamily(const QString& name)
{
    static QHash<QString, QString> cache;
    // The key is trimmed and lower-cased, so "Arial" and " arial " share one cache entry.
    const QString key = name.trimmed().toLower();
    const auto found = cache.constFind(key);
    if (found != cache.constEnd())
        return *found;
    QString family;
    // Common layout names and an empty name map to the Liberation families. Other names are used
    // as given when installed, and fall back to Liberation Sans otherwise.
    if (key == QLatin1String("arial") || key == QLatin1String("helvetica") || key.isEmpty() ||
        key == QLatin1String("ms sans serif") || key == QLatin1String("default"))
        family = QStringLiteral("Liberation Sans");
    else if (key == QLatin1String("times new roman") || key == QLatin1String("times"))
        family = QStringLiteral("Liberation Serif");
    else if (key == QLatin1String("courier new") || key == QLatin1String("courier"))
        family = QStringLiteral("Liberation Mono");
    else if (QFontDatabase::hasFamily(name.trimmed()))
        family = name.trimmed();
    else
        family = QStringLiteral("Liberation Sans");
    // The cache lives for the process, so a family installed later is not seen for a name already
    // looked up.
    cache.insert(key, family);
    return family;
}

QFont ReportQFont(const ReportFontSpec& spec)
{
    QFont font(spec.Family);
    // The pixel size is at least 1. Pixel sizes keep text independent of the device's dpi.
    font.setPixelSize(std::max(spec.PixelSize, 1));
    font.setBold(spec.Bold);
    font.setItalic(spec.Italic);
    font.setUnderline(spec.Underline);
    font.setStrikeOut(spec.StrikeOut);
    // Without hinting, glyph advances do not snap to a device grid. Widths measured on the 96 dpi
    // image then match what is drawn on screen, on paper and in PDF.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(true);
    return font;
}

double ReportFontAscent(const ReportFontSpec& spec)
{
    return QFontMetricsF(ReportQFont(spec), measureDevice()).ascent();
}

std::vector<ReportTextLine> WrapReportText(const QString& paragraph, const ReportFontSpec& font, double width,
                                           double firstLineIndent, bool wrap)
{
    std::vector<ReportTextLine> lines;
    QTextLayout layout(paragraph, ReportQFont(font), measureDevice());
    QTextOption option;
    // Long words break anywhere when they do not fit at a word boundary. Without wrapping, each
    // explicit line stays whole.
    option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    // Design metrics give widths that do not depend on hinting.
    option.setUseDesignMetrics(true);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // Only the first line is shortened by the indent. For example, a width of 200 with an
        // indent of 20 gives 180 for the first line and 200 for the rest.
        const double lineWidth = lines.empty() ? width - firstLineIndent : width;
        // Unwrapped lines get a huge width so they never break. Wrapped lines get at least 1 unit,
        // so a zero or negative width still lays out.
        line.setLineWidth(wrap ? std::max(lineWidth, 1.0) : 1.0e7);
        QString text = paragraph.mid(line.textStart(), line.textLength());
        qsizetype end = text.size();
        // Trailing spaces are dropped from both the text and its width, so a line's width ends at
        // its last visible character.
        while (end > 0 && text.at(end - 1).isSpace())
            --end;
        text.truncate(end);
        const double w =
            end > 0 ? line.cursorToX(line.textStart() + static_cast<int>(end)) - line.cursorToX(line.textStart()) : 0.0;
        lines.push_back({text, w, false});
    }
    layout.endLayout();
    // An empty paragraph still yields one empty line, so it takes a line's height.
    if (lines.empty())
        lines.push_back({QString(), 0, true});
    // Only the last line of the paragraph is marked as its end.
    lines.back().EndsParagraph = true;
    return lines;
}

void RenderReportPage(const PreparedPage& page, QPainter& painter, const QRectF& target)
{
    // A page with an empty design size draws nothing, which avoids dividing by zero.
    if (page.Design.isEmpty())
        return;
    // The scale factors map design units to the target. For example, a design of 752 × 1071 drawn
    // into 4961 × 7016 dots gives sx ≈ 6.597 and sy ≈ 6.551, so textScale is 6.551.
    const double sx = target.width() / page.Design.width();
    const double sy = target.height() / page.Design.height();
    // Text keeps its shape: it is scaled by the smaller factor, at its own place on the page.
    const double textScale = std::min(sx, sy);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const QTransform pageTransform(sx, 0, 0, sy, target.left(), target.top());
    const QTransform textTransform(textScale, 0, 0, textScale, target.left(), target.top());
    // State changes cost time and PDF size: they are made only when an item needs another state.
    bool textMode = false;
    bool clipping = false;
    QRectF clip;
    bool haveFont = false;
    ReportFontSpec fontSpec;
    double wordSpacing = 0;
    // Drawing starts in page coordinates with no clip, matching the tracked state below.
    painter.setTransform(pageTransform);
    painter.setClipping(false);
    for (const ReportDrawItem& item : page.Items) {
        // The clip changes only when an item's clip differs from the one in force. The painter is
        // first put back on the page transform, because the clip rectangle is given in page
        // coordinates and Qt maps it through the current transform.
        if (!item.Clip.isEmpty() ? (!clipping || item.Clip != clip) : clipping) {
            if (textMode) {
                painter.setTransform(pageTransform);
                textMode = false;
            }
            if (item.Clip.isEmpty()) {
                painter.setClipping(false);
                clipping = false;
            } else {
                painter.setClipRect(item.Clip);
                clipping = true;
                clip = item.Clip;
            }
        }
        const bool wantText = item.Kind == ReportDrawItem::TextItem;
        // Text items switch to the uniform text transform, and every other item uses the page
        // transform.
        if (wantText != textMode) {
            painter.setTransform(wantText ? textTransform : pageTransform);
            textMode = wantText;
        }
        switch (item.Kind) {
        case ReportDrawItem::FillItem:
            painter.fillRect(item.Rect, item.Color);
            break;
        case ReportDrawItem::LineItem:
            painter.setPen(itemPen(item));
            painter.drawLine(item.Line);
            break;
        case ReportDrawItem::ShapeItem:
            drawShape(painter, item);
            break;
        case ReportDrawItem::ImageItem:
            if (!item.Picture.isNull())
                painter.drawImage(item.Rect, item.Picture);
            break;
        case ReportDrawItem::TextItem: {
            const ReportFontSpec& f = item.Font;
            // The font is rebuilt only when the family, size, style or word spacing differs from
            // the last text item.
            if (!haveFont || f.Family != fontSpec.Family || f.PixelSize != fontSpec.PixelSize ||
                f.Bold != fontSpec.Bold || f.Italic != fontSpec.Italic || f.Underline != fontSpec.Underline ||
                f.StrikeOut != fontSpec.StrikeOut || item.WordSpacing != wordSpacing) {
                QFont font = ReportQFont(f);
                if (item.WordSpacing != 0)
                    font.setWordSpacing(item.WordSpacing);
                painter.setFont(font);
                fontSpec = f;
                wordSpacing = item.WordSpacing;
                haveFont = true;
            }
            painter.setPen(item.Color.isValid() ? item.Color : QColor(Qt::black));
            // The origin is multiplied by sx/textScale, so under the text transform it lands where
            // the page transform would put it. For example, x × sx / textScale × textScale = x ×
            // sx.
            painter.drawText(QPointF(item.Origin.x() * sx / textScale, item.Origin.y() * sy / textScale), item.Text);
            break;
        }
        }
    }
    painter.restore();
}

QImage RenderReportPageImage(const PreparedPage& page, double dotsPerInch)
{
    // The image size follows the paper and the dpi, with at least one pixel. For example, 210 mm
    // at 150 dpi gives 1240 pixels.
    const QSize size(std::max(1, qRound(page.PaperMM.width() / 25.4 * dotsPerInch)),
                     std::max(1, qRound(page.PaperMM.height() / 25.4 * dotsPerInch)));
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    // The resolution is stored in the image, in dots per metre, so its physical size is known to
    // users of the image.
    image.setDotsPerMeterX(qRound(dotsPerInch / 0.0254));
    image.setDotsPerMeterY(qRound(dotsPerInch / 0.0254));
    QPainter painter(&image);
    RenderReportPage(page, painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}

void ExportReportToPdf(const PreparedReport& report, const QString& path)
{
    QPdfWriter writer(path);
    writer.setCreator(QStringLiteral("Ruvo"));
    writer.setTitle(report.Title);
    // At 1200 dpi the page rectangles below are large enough for fine positions.
    writer.setResolution(1200);
    auto layoutFor = [](const QSizeF& mm) {
        return QPageLayout(QPageSize(mm, QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                           QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter,
                           QMarginsF(0, 0, 0, 0));
    };
    // With no pages, the layout is 210 × 297 mm and no page content is drawn.
    const QSizeF firstPaper = report.Pages.empty() ? QSizeF(210, 297) : report.Pages.front().PaperMM;
    writer.setPageLayout(layoutFor(firstPaper));
    QPainter painter;
    if (!painter.begin(&writer))
        throw ERuvoError(QStringLiteral("Cannot write the PDF file %1").arg(path));
    for (size_t i = 0; i < report.Pages.size(); ++i) {
        const PreparedPage& page = report.Pages[i];
        if (i > 0) {
            // Each later page's paper size is set before newPage, so the new page takes that size.
            writer.setPageLayout(layoutFor(page.PaperMM));
            writer.newPage();
        }
        const double dotsPerMM = writer.resolution() / 25.4;
        RenderReportPage(page, painter,
                         QRectF(0, 0, page.PaperMM.width() * dotsPerMM, page.PaperMM.height() * dotsPerMM));
    }
    if (!painter.end())
        throw ERuvoError(QStringLiteral("Cannot write the PDF file %1").arg(path));
}
