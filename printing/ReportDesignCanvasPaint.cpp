/*
 * Paints the design canvas and its rulers in layers: a grey ground, the page with a shadow, a
 * paler strip for content past the page's end, the grid, band strips with their labels, the
 * rendered prepared page, outlines for objects, the selection, the rubber band and the focus
 * frame. Later layers cover earlier ones, which is why selection and outlines come after the
 * rendered content. The rulers read the canvas's page origin, scale, content height and mouse
 * position through friendship, so they follow scrolling and zoom without state of their own.
 */
#include "printing/ReportDesignCanvas.h"

#include "app/UiText.h"
#include "printing/ReportDesignDocument.h"

#include <QPainter>

#include <algorithm>

// Drawing the page, its grid, bands, objects and selection, and the rulers.

namespace {

// One colour marks the ruler's mouse line, the rubber band, a selected band's label, selection
// frames and handles.
const QColor kSelection(0, 110, 210);

// Band types are grouped into families that share a colour; any type not listed is drawn grey.
QColor bandColor(ReportBandType type)
{
    switch (type) {
    case btReportTitle:
    case btReportSummary:
        return QColor(60, 160, 80);
    case btPageHeader:
    case btPageFooter:
    case btColumnHeader:
    case btColumnFooter:
        return QColor(60, 120, 200);
    case btMasterHeader:
    case btMasterData:
    case btMasterFooter:
        return QColor(200, 140, 20);
    case btDetailHeader:
    case btDetailData:
    case btDetailFooter:
        return QColor(210, 90, 40);
    case btSubDetailHeader:
    case btSubDetailData:
    case btSubDetailFooter:
        return QColor(150, 80, 180);
    default:
        break;
    }
    return QColor(120, 120, 120);
}

} // namespace

DesignRuler::DesignRuler(ReportDesignCanvas* canvas, Qt::Orientation orientation)
    : QWidget(canvas), m_canvas(canvas), m_orientation(orientation)
{
    // With no focus policy, a click on the ruler leaves keyboard focus, and so the arrow keys,
    // with the canvas.
    setFocusPolicy(Qt::NoFocus);
    // The paint event fills the whole rectangle first, so Qt need not erase it beforehand.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void DesignRuler::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0xF0, 0xF0, 0xF0));
    painter.setPen(QColor(0xA0, 0xA0, 0xA0));
    const bool across = m_orientation == Qt::Horizontal;
    if (across)
        painter.drawLine(0, height() - 1, width(), height() - 1);
    else
        painter.drawLine(width() - 1, 0, width() - 1, height());

    const QPointF origin = m_canvas->PageOrigin();
    // Screen pixels per millimetre along this ruler's axis: design pixels per millimetre times the
    // canvas's view scale.
    const double perMM = across ? DesignPixelsPerMMX() * m_canvas->ScaleX() : DesignPixelsPerMMY() * m_canvas->ScaleY();
    const ReportPage& page = m_canvas->m_document.Page();
    // The vertical ruler spans the larger of page height and content height, so objects lying
    // below the page still get ticks.
    const double lengthMM = across ? page.PaperSizeMM().width()
                                   : DesignMMFromY(std::max(page.DesignSize().height(), m_canvas->ContentHeight()));
    const double start = across ? origin.x() : origin.y();
    // Picks the first of 10, 20 or 50 mm whose spacing reaches 34 pixels; at 2 px/mm, 10 mm gives
    // 20 px and 20 mm gives 40 px, so labels come every 20 mm.
    const int labelEvery = perMM * 10 >= 34 ? 10 : perMM * 20 >= 34 ? 20 : 50;
    // Minor ticks fall every 1, 5 or 10 mm, whichever first lies at least 3 pixels apart; at 0.5
    // px/mm, 5 mm is only 2.5 px, so ticks come every 10 mm.
    const int minorEvery = perMM >= 3 ? 1 : perMM * 5 >= 3 ? 5 : 10;
    QFont font = painter.font();
    font.setPixelSize(9);
    painter.setFont(font);
    const int extent = across ? height() : width();
    painter.setPen(QColor(0x50, 0x50, 0x50));
    for (int mm = 0; mm <= static_cast<int>(lengthMM); mm += minorEvery) {
        const double at = start + mm * perMM;
        // Ticks more than 20 pixels outside the widget are skipped, while the slack still lets a
        // label just past the edge show in part.
        if (at < -20 || at > (across ? width() : height()) + 20)
            continue;
        // Tick length grades by place: half the ruler's depth at each centimetre, a third at each
        // 5 mm, a fifth otherwise.
        const int tick = mm % 10 == 0 ? extent / 2 : mm % 5 == 0 ? extent / 3 : extent / 5;
        if (across)
            painter.drawLine(QPointF(at, extent - tick), QPointF(at, extent));
        else
            painter.drawLine(QPointF(extent - tick, at), QPointF(extent, at));
        // The zero mark is left unlabelled.
        if (mm % labelEvery == 0 && mm > 0) {
            const QString label = QString::number(mm);
            if (across) {
                painter.drawText(QRectF(at + 2, 0, 40, extent / 2 + 2), Qt::AlignLeft | Qt::AlignVCenter, label);
            } else {
                // The painter is moved to the tick before rotating, so the label turns about that
                // point and reads downward along the ruler.
                painter.save();
                painter.translate(2, at + 2);
                painter.rotate(90);
                painter.drawText(QRectF(0, -extent / 2 - 2, 40, extent / 2), Qt::AlignLeft | Qt::AlignVCenter, label);
                painter.restore();
            }
        }
    }
    // A line in the selection colour follows the mouse while it is over the page.
    if (m_canvas->m_mouseOnPage) {
        const double at = start + (across ? m_canvas->m_mouseMM.x() : m_canvas->m_mouseMM.y()) * perMM;
        painter.setPen(kSelection);
        if (across)
            painter.drawLine(QPointF(at, 0), QPointF(at, extent));
        else
            painter.drawLine(QPointF(0, at), QPointF(extent, at));
    }
}

// --- painting -----------------------------------------------------------------------------------------

void ReportDesignCanvas::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), QColor(0x8A, 0x8F, 0x96));
    const QSize design = m_document.Page().DesignSize();
    // The page rectangle in viewport coordinates: the design origin mapped to the view, with the
    // design size scaled on each axis.
    const QRectF page(ViewFromDesign(QPointF(0, 0)), QSizeF(design.width() * ScaleX(), design.height() * ScaleY()));
    // The shadow is filled before the page, so only its right and bottom edges stay visible.
    painter.fillRect(page.translated(3, 3), QColor(0x60, 0x60, 0x60));
    painter.fillRect(page, Qt::white);
    // How far, in design pixels, the content reaches past the page's bottom; zero or less means
    // nothing lies below.
    const double below = ContentHeight() - design.height();
    if (below > 0) // objects past the page's end: shown on a paler ground
        painter.fillRect(QRectF(page.left(), page.bottom(), page.width(), below * ScaleY()), QColor(0xE4, 0xE4, 0xE4));
    if (m_gridVisible)
        PaintGrid(painter, page);
    PaintBands(painter, page);
    RenderReportPage(m_prepared, painter, page);
    PaintOutlines(painter);
    PaintSelection(painter);
    if (m_drag == Drag::Rubber && !m_rubber.isEmpty()) {
        painter.setPen(QPen(kSelection, 1, Qt::DashLine));
        painter.setBrush(QColor(0, 110, 210, 30));
        painter.drawRect(m_rubber);
    }
    // The focus frame is inset by one pixel so its 2-pixel pen stays inside the viewport.
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(viewport()->rect().adjusted(1, 1, -1, -1));
    }
}

void ReportDesignCanvas::PaintGrid(QPainter& painter, const QRectF& page) const
{
    const double step = GridStepMM();
    const double perX = DesignPixelsPerMMX() * ScaleX() * step;
    const double perY = DesignPixelsPerMMY() * ScaleY() * step;
    // No grid is drawn when a cell would be under 4 screen pixels, where lines would merge into a
    // grey wash.
    if (perX < 4 || perY < 4)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Only the part of the page in sight is gridded, keeping the loops short at high zoom.
    const QRectF visible = page.intersected(QRectF(viewport()->rect()));
    const QColor minor(0xEE, 0xF1, 0xF5);
    const QColor major(0xDC, 0xE2, 0xEA);
    // With the 2 mm step this is 5, so every fifth line, one per centimetre, is drawn darker.
    const int majorEvery = std::max(1, qRound(10 / step));
    // Starts at the last grid line at or before the visible left edge, never before the page's own
    // edge, and stops past the visible right edge.
    for (int i = std::max(0, static_cast<int>((visible.left() - page.left()) / perX));; ++i) {
        const double x = page.left() + i * perX;
        if (x > visible.right())
            break;
        painter.setPen(i % majorEvery == 0 ? major : minor);
        painter.drawLine(QPointF(x, visible.top()), QPointF(x, visible.bottom()));
    }
    for (int i = std::max(0, static_cast<int>((visible.top() - page.top()) / perY));; ++i) {
        const double y = page.top() + i * perY;
        if (y > visible.bottom())
            break;
        painter.setPen(i % majorEvery == 0 ? major : minor);
        painter.drawLine(QPointF(visible.left(), y), QPointF(visible.right(), y));
    }
    painter.restore();
}

void ReportDesignCanvas::PaintBands(QPainter& painter, const QRectF& page) const
{
    const ReportPage& p = m_document.Page();
    QFont small = font();
    small.setPixelSize(11);
    painter.save();
    for (int i : BandsInOrder(p)) {
        const ReportObject& b = p.Objects[static_cast<size_t>(i)];
        const QColor color = bandColor(b.BandType);
        // A band of zero height still gets a strip one design pixel high, so it stays visible and
        // can be clicked.
        const QRectF strip(page.left(), ViewFromDesign(QPointF(0, b.Top)).y(), page.width(),
                           std::max(1, b.Height) * ScaleY());
        QColor tint = color;
        // A selected band is tinted more strongly and its label gets a thicker border in the
        // selection colour.
        tint.setAlpha(m_document.IsSelected(i) ? 40 : 14);
        painter.fillRect(strip, tint);
        painter.setPen(QPen(color, 1, Qt::DashLine));
        painter.drawLine(strip.bottomLeft(), strip.bottomRight());

        const QRectF label = BandLabelRect(i);
        QColor labelFill = color;
        labelFill.setAlpha(m_document.IsSelected(i) ? 110 : 45);
        painter.fillRect(label, labelFill);
        painter.setPen(m_document.IsSelected(i) ? QPen(kSelection, 2) : QPen(color, 1));
        painter.drawRect(label.adjusted(0.5, 0.5, -0.5, -0.5));
        const QRectF text = label.adjusted(4, 1, -3, -1);
        // A low band at a small zoom takes smaller letters, down to what can still be read.
        QFont font = small;
        // Font size shrinks to fit the label's height, but never below 7 pixels.
        if (QFontMetricsF(small).height() > text.height())
            font.setPixelSize(std::max(7, int(text.height()) - 1));
        painter.setFont(font);
        painter.setPen(Qt::black);
        const QFontMetricsF metrics(font);
        // Type and dataset on two lines, or on one when the band is low.
        QStringList lines{DesignBandCaption(b.BandType)};
        // A dataset name goes on a second line when two lines fit, otherwise after the type with a
        // colon.
        if (!b.DatasetStr.trimmed().isEmpty()) {
            if (text.height() >= 2 * metrics.height())
                lines << b.DatasetStr.trimmed();
            else
                lines.back() += QLatin1String(": ") + b.DatasetStr.trimmed();
        }
        painter.save();
        painter.setClipRect(label);
        double y = text.top();
        for (const QString& line : lines) {
            // Stops at a line that would overrun the label, but the first line is always drawn;
            // the clip then cuts it.
            if (y + metrics.height() > text.bottom() + 1 && y > text.top())
                break;
            painter.drawText(QRectF(text.left(), y, text.width(), metrics.height()), Qt::AlignLeft | Qt::AlignTop,
                             metrics.elidedText(line, Qt::ElideRight, text.width()));
            y += metrics.height();
        }
        painter.restore();
    }
    painter.restore();
}

void ReportDesignCanvas::PaintOutlines(QPainter& painter) const
{
    const ReportPage& page = m_document.Page();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    QFont small = font();
    small.setPixelSize(10);
    painter.setFont(small);
    for (const ReportObject& o : page.Objects) {
        // Bands, lines and shapes get no outline here.
        if (o.IsBand() || o.Kind == ReportObjectKind::Line || o.Kind == ReportObjectKind::Shape)
            continue;
        const QRectF r = ViewRect(o.Rect());
        // Objects of kind Other are shown as a hatched box labelled with their class name.
        if (o.Kind == ReportObjectKind::Other) {
            painter.setPen(QPen(QColor(0x90, 0x90, 0x90), 1, Qt::DashLine));
            painter.setBrush(QBrush(QColor(0xC8, 0xC8, 0xC8), Qt::BDiagPattern));
            painter.drawRect(r);
            painter.setPen(QColor(0x60, 0x60, 0x60));
            painter.drawText(r.adjusted(2, 1, -2, -1), Qt::AlignLeft | Qt::AlignTop, o.ClassName);
            continue;
        }
        // A picture with no image is shown as a crossed, dashed box with a caption.
        if (o.Kind == ReportObjectKind::Picture && o.Picture.isNull()) {
            painter.setPen(QPen(QColor(0xA0, 0xA0, 0xA0), 1, Qt::DashLine));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(r);
            painter.drawLine(r.topLeft(), r.bottomRight());
            painter.drawLine(r.bottomLeft(), r.topRight());
            painter.setPen(QColor(0x70, 0x70, 0x70));
            painter.drawText(r, Qt::AlignCenter, UiText("Kuva"));
            continue;
        }
        // An object already framed on all sides needs no dotted outline.
        if (o.FrameBorders == frbAll)
            continue;
        painter.setPen(QPen(QColor(0xB8, 0xC0, 0xCC), 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(r);
    }
    painter.restore();
}

void ReportDesignCanvas::PaintSelection(QPainter& painter) const
{
    const ReportPage& page = m_document.Page();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    bool first = true;
    // The first selected object gets a solid frame and filled handles, the others dashed frames
    // and white handles; bands are skipped because their selection shows in the band strips.
    for (int i : m_document.Selected()) {
        const ReportObject& o = page.Objects[static_cast<size_t>(i)];
        if (o.IsBand())
            continue;
        const QRectF r = ViewRect(o.Rect());
        painter.setPen(QPen(kSelection, 1, first ? Qt::SolidLine : Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(r.adjusted(-1, -1, 1, 1));
        for (const QRectF& handle : HandleRects(o.Rect(), o)) {
            // Null rectangles from the handle list are not drawn.
            if (handle.isNull())
                continue;
            painter.fillRect(handle, first ? kSelection : Qt::white);
            painter.setPen(kSelection);
            painter.drawRect(handle);
        }
        first = false;
    }
    painter.restore();
}
