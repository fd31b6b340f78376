/*
 * Turns single report objects (memo, picture, line, shape) into drawing items appended to a band
 * image. Each item carries its own top and bottom extent. Memos take two steps: LayoutReportMemo
 * fixes the font, gaps, wrapped lines and the height the text needs, and EmitReportMemo places
 * those lines in the box the caller passes. Fill and frame helpers are shared by memos and
 * pictures. Only text lines are marked KeepWhole.
 */
#include "printing/ReportObjectLayout.h"

#include <algorithm>
#include <cmath>

namespace {

// Banker's rounding, as the report pack rounds frame widths.
int roundEven(double v)
{
    // Under the default rounding mode halves go to the even neighbour: 0.5 gives 0, 1.5 gives 2,
    // 2.5 gives 2.
    return static_cast<int>(std::nearbyint(v));
}

// Adds one line item for each side set in the FrameBorders bits. frsDouble draws two lines, one
// frame width either side of the edge. A left edge at x=10 with width 2 gives lines at x=8 and
// x=12.
void addFrame(ReportBandImage& image, const ReportObject& o, const QRectF& r)
{
    if (o.FrameBorders == 0)
        return;
    const double w = o.FrameWidth;
    auto add = [&](QLineF line, QPointF shift) {
        ReportDrawItem item;
        item.Kind = ReportDrawItem::LineItem;
        item.Color = ReportColor(o.FrameColor);
        item.PenWidth = w;
        item.PenStyle = o.FrameStyle;
        if (o.FrameStyle == frsDouble) {
            item.Line = line.translated(-shift * w);
            image.Items.push_back(
                {item, std::min(item.Line.y1(), item.Line.y2()), std::max(item.Line.y1(), item.Line.y2()), false});
            item.Line = line.translated(shift * w);
        } else {
            item.Line = line;
        }
        image.Items.push_back(
            {item, std::min(item.Line.y1(), item.Line.y2()), std::max(item.Line.y1(), item.Line.y2()), false});
    };
    if (o.FrameBorders & frbLeft)
        add(QLineF(r.topLeft(), r.bottomLeft()), QPointF(1, 0));
    if (o.FrameBorders & frbTop)
        add(QLineF(r.topLeft(), r.topRight()), QPointF(0, 1));
    if (o.FrameBorders & frbRight)
        add(QLineF(r.topRight(), r.bottomRight()), QPointF(1, 0));
    if (o.FrameBorders & frbBottom)
        add(QLineF(r.bottomLeft(), r.bottomRight()), QPointF(0, 1));
}

// Adds nothing when the color name gives no valid color or the box is empty.
void addFill(ReportBandImage& image, const QString& colorName, const QRectF& r)
{
    const QColor color = ReportColor(colorName);
    if (!color.isValid() || r.isEmpty())
        return;
    ReportDrawItem item;
    item.Kind = ReportDrawItem::FillItem;
    item.Rect = r;
    item.Color = color;
    image.Items.push_back({item, r.top(), r.bottom(), false});
}

} // namespace

// Turns CRLF and CR into LF, then splits. An empty text gives no lines, so the memo's TextHeight
// is 0.
QStringList ReportMemoLines(const QString& text)
{
    if (text.isEmpty())
        return {};
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = t.split(QLatin1Char('\n'));
    // "a\nb\n" gives ["a","b"], while "a\n\n" keeps one empty last line: ["a",""].
    if (t.endsWith(QLatin1Char('\n')))
        lines.removeLast();
    return lines;
}

QString ReportPrintableText(const QString& text)
{
    QString lines = text;
    // CR becomes LF before filtering, so line breaks survive the removal of control characters.
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QString result;
    result.reserve(lines.size());
    for (const QChar c : lines) {
        if (c == QLatin1Char('\t'))
            result += QLatin1String("    ");
        else if ((c.category() == QChar::Other_Control && c != QLatin1Char('\n')) || c == QChar(0xFFFE) ||
                 c == QChar(0xFFFF))
            continue;
        else
            result += c;
    }
    return result;
}

ReportMemoLayout LayoutReportMemo(const ReportObject& o, const QRectF& r, const QString& text)
{
    ReportMemoLayout m;
    // Point sizes are converted at 96/72. For 10pt, 13.33 gives PixelSize 13, and with LineSpacing
    // 2 a LineHeight of lround(15.33) = 15, never below 1.
    const int size = o.Font.Size > 0 ? o.Font.Size : 10;
    m.Font.Family = ReportFontFamily(o.Font.Name);
    m.Font.PixelSize = qRound(size * 96.0 / 72.0);
    m.Font.Bold = o.Font.Bold;
    m.Font.Italic = o.Font.Italic;
    m.Font.Underline = o.Font.Underline;
    m.Font.StrikeOut = o.Font.StrikeOut;
    m.TextColor = ReportColor(o.Font.Color);
    m.LineHeight = std::max(1L, std::lround(size * 96.0 / 72.0 + o.LineSpacing));
    // Frame width 1 gives halfFrame 0 (GapX 2, GapY 1 plus the object's own gaps). Width 3 gives 2
    // (GapX 4, GapY 2).
    const int halfFrame = roundEven(o.FrameWidth / 2);
    m.GapX = halfFrame + 2 + o.GapX;
    m.GapY = halfFrame / 2 + 1 + o.GapY;
    const double width = r.width() - 2 * m.GapX;
    const bool wrap = o.Flags & flWordWrap;
    for (const QString& paragraph : ReportMemoLines(text)) {
        const std::vector<ReportTextLine> lines = WrapReportText(paragraph, m.Font, width, o.ParagraphGap, wrap);
        m.Lines.insert(m.Lines.end(), lines.begin(), lines.end());
    }
    // Three lines of 15 with GapY 1 give 47.
    m.TextHeight = m.Lines.empty() ? 0 : m.Lines.size() * m.LineHeight + 2 * m.GapY;
    return m;
}

void EmitReportMemo(ReportBandImage& image, const ReportObject& o, const QRectF& r, const ReportMemoLayout& m)
{
    // A rounded box is drawn as one shape that is both filled and outlined, in place of a separate
    // fill and frame.
    const bool rounded = o.ClassName.compare(QLatin1String("TfrRoundRectView"), Qt::CaseInsensitive) == 0;
    if (rounded) {
        ReportDrawItem shape;
        shape.Kind = ReportDrawItem::ShapeItem;
        shape.ShapeType = frstRoundRect;
        shape.Radius = o.RoundRect ? o.RoundRectCurve / 2.0 : 0;
        if (o.ShadowWidth > 0) {
            // The shadow shows along the right and bottom edges only, also under a see-through box.
            const double w = o.ShadowWidth;
            addFill(image, o.ShadowColor, QRectF(r.right(), r.top() + w, w, r.height()));
            addFill(image, o.ShadowColor, QRectF(r.left() + w, r.bottom(), r.width() - w, w));
        }
        shape.Rect = r;
        shape.Brush = ReportColor(o.FillColor);
        shape.Color = ReportColor(o.FrameColor);
        shape.PenWidth = o.FrameBorders ? o.FrameWidth : 0;
        shape.PenStyle = o.FrameStyle;
        image.Items.push_back({shape, r.top(), r.bottom(), false});
    } else {
        addFill(image, o.FillColor, r);
    }

    double top = r.top();
    // The centre offset is truncated: a box of 50 with TextHeight 47 moves the text down by 1.
    if (o.Layout == tlCenter)
        top += std::trunc((r.height() - m.TextHeight) / 2);
    else if (o.Layout == tlBottom)
        top += r.height() - m.TextHeight;
    double y = top + m.GapY;
    const double ascent = ReportFontAscent(m.Font);
    // The clip reaches one pixel past r on the right and bottom.
    const QRectF clip(r.left(), r.top(), r.width() + 1, r.height() + 1);
    bool firstOfParagraph = true;
    for (const ReportTextLine& line : m.Lines) {
        // A line prints only when its letters fit above the bottom edge.
        if (y + m.LineHeight - o.LineSpacing - 1 > r.bottom() + 0.001)
            break;
        const double indent = firstOfParagraph ? o.ParagraphGap : 0;
        double x = r.left() + m.GapX + indent;
        double wordSpacing = 0;
        const double room = r.width() - 2 * m.GapX - indent;
        const int spaces = static_cast<int>(line.Text.count(QLatin1Char(' ')));
        // Justification takes precedence over alignment, and spreads the spare room less one pixel
        // over the spaces. With room 100, width 80 and 4 spaces that is 4.75 each. Right and
        // centre placement ignore the indent.
        if (o.Justify && !line.EndsParagraph && spaces > 0 && room > line.Width) {
            wordSpacing = (room - 1 - line.Width) / spaces;
        } else if (o.Alignment == taRightJustify) {
            x = r.left() + r.width() - 1 - m.GapX - line.Width;
        } else if (o.Alignment == taCenter) {
            x = r.left() + m.GapX + std::trunc((r.width() - 2 * m.GapX - line.Width) / 2);
        }
        // Empty lines add no item but still advance y.
        if (!line.Text.isEmpty()) {
            ReportDrawItem item;
            item.Kind = ReportDrawItem::TextItem;
            item.Text = line.Text;
            item.Font = m.Font;
            item.Color = m.TextColor.isValid() ? m.TextColor : QColor(Qt::black);
            item.Origin = QPointF(x, y + ascent);
            item.WordSpacing = wordSpacing;
            // Only a line that does not fit its box is clipped; clipping every line would bloat the PDF.
            const double right = wordSpacing != 0 ? r.left() + r.width() - m.GapX : x + line.Width;
            if (x < clip.left() || right > clip.right() || y < clip.top() || y + m.LineHeight > clip.bottom())
                item.Clip = clip;
            // Its extent is the full line height, so the whole line moves to the next sheet
            // together.
            image.Items.push_back({item, y, y + m.LineHeight, true});
        }
        y += m.LineHeight;
        firstOfParagraph = line.EndsParagraph;
    }
    // The frame is added after the text.
    if (!rounded)
        addFrame(image, o, r);
}

void EmitReportPicture(ReportBandImage& image, const ReportObject& o, const QRectF& r, const QImage& picture)
{
    addFill(image, o.FillColor, r);
    if (!picture.isNull() && picture.width() > 0 && picture.height() > 0) {
        QRectF target;
        // Stretched with ratio kept scales by the smaller factor. A 400x100 picture in a 200x100
        // box gets k=0.5 and becomes 200x50 at the top-left unless centred.
        if (o.Flags & flStretched) {
            target = r;
            if (o.Flags & flPictRatio) {
                const double k = std::min(r.width() / picture.width(), r.height() / picture.height());
                target.setSize(QSizeF(picture.width() * k, picture.height() * k));
                if (o.Flags & flPictCenter)
                    target.moveCenter(r.center());
            }
        } else {
            // An unstretched picture keeps its own size; clipping to r crops any part outside the
            // box.
            target = QRectF(r.topLeft(), QSizeF(picture.size()));
            if (o.Flags & flPictCenter)
                target.moveCenter(r.center());
        }
        ReportDrawItem item;
        item.Kind = ReportDrawItem::ImageItem;
        item.Rect = target;
        item.Picture = picture;
        item.Clip = r;
        image.Items.push_back({item, r.top(), r.bottom(), false});
    }
    addFrame(image, o, r);
}

void EmitReportLine(ReportBandImage& image, const ReportObject& o, const QRectF& r)
{
    ReportDrawItem item;
    item.Kind = ReportDrawItem::LineItem;
    item.Color = ReportColor(o.FrameColor);
    item.PenWidth = o.FrameWidth;
    item.PenStyle = o.FrameStyle;
    // A box wider than tall gives a line along its top edge; otherwise, squares included, along
    // its left edge.
    const bool horizontal = r.width() > r.height();
    const QLineF line = horizontal ? QLineF(r.topLeft(), r.topRight()) : QLineF(r.topLeft(), r.bottomLeft());
    const QPointF shift = horizontal ? QPointF(0, o.FrameWidth) : QPointF(o.FrameWidth, 0);
    // Double lines sit one full frame width either side of the line.
    if (o.FrameStyle == frsDouble) {
        item.Line = line.translated(-shift);
        image.Items.push_back({item, item.Line.y1(), item.Line.y2(), false});
        item.Line = line.translated(shift);
    } else {
        item.Line = line;
    }
    image.Items.push_back({item, item.Line.y1(), item.Line.y2(), false});
}

void EmitReportShape(ReportBandImage& image, const ReportObject& o, const QRectF& r)
{
    ReportDrawItem item;
    item.Kind = ReportDrawItem::ShapeItem;
    item.ShapeType = o.ShapeType;
    item.Rect = r;
    item.Color = ReportColor(o.FrameColor);
    item.Brush = ReportColor(o.FillColor);
    item.PenWidth = o.FrameWidth;
    item.PenStyle = o.FrameStyle;
    // The corner radius is an eighth of the shorter side: 80x40 gives 5.
    item.Radius = std::min(r.width(), r.height()) / 8;
    image.Items.push_back({item, r.top(), r.bottom(), false});
}
