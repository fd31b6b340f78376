/*
 * Implements the interactive page editor of a report designer as a scroll area that draws a
 * ReportDesignDocument's page, with two rulers and a gutter for band labels. Positions are
 * converted between design units, millimetres and viewport pixels through ScaleX/ScaleY and
 * PageOrigin, which reads the scroll bars; so any zoom, resize or scroll must be followed by a
 * repaint. Mouse presses pick a Drag mode; moves and resizes edit the document's live page by
 * always starting again from the page copied at press time, and the release commits that live edit
 * under an undo label. Key presses move, resize or step through objects in tab order with single
 * committed changes. The canvas re-reads the page whenever the document reports a change.
 */
#include "printing/ReportDesignCanvas.h"

#include "app/UiText.h"
#include "printing/ReportDesignDocument.h"
#include "printing/ReportEngine.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

bool isLine(const ReportObject& o)
{
    return o.Kind == ReportObjectKind::Line;
}

// Which edges a handle moves: left, top, right, bottom.
struct HandleEdges
{
    bool left, top, right, bottom;
};

const HandleEdges kHandles[8] = {{true, true, false, false},  {false, true, false, false}, {false, true, true, false},
                                 {false, false, true, false}, {false, false, true, true},  {false, false, false, true},
                                 {true, false, false, true},  {true, false, false, false}};

const Qt::CursorShape kHandleCursors[8] = {Qt::SizeFDiagCursor, Qt::SizeVerCursor,   Qt::SizeBDiagCursor,
                                           Qt::SizeHorCursor,   Qt::SizeFDiagCursor, Qt::SizeVerCursor,
                                           Qt::SizeBDiagCursor, Qt::SizeHorCursor};

// Joins the selected indices with commas, e.g. {2, 5} gives "2,5". The key-driven changes build
// the third argument of Change from this, so the key text differs from one selection to another.
QString selectionKey(const std::vector<int>& selection)
{
    QStringList parts;
    for (int i : selection)
        parts << QString::number(i);
    return parts.join(QLatin1Char(','));
}

} // namespace

ReportDesignCanvas::ReportDesignCanvas(ReportDesignDocument& document, QWidget* parent)
    : QAbstractScrollArea(parent), m_document(document)
{
    // Rulers and the corner widget sit in the strips that setViewportMargins leaves free above and
    // left of the viewport; UpdateGeometry places them. DocumentChanged is called once here so the
    // drawn page and scroll ranges exist before the first paint.
    setObjectName(QStringLiteral("DesignCanvas"));
    setAccessibleName(UiText("Sivu"));
    setFocusPolicy(Qt::StrongFocus);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setViewportMargins(kRuler, kRuler, 0, 0);
    viewport()->setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    m_horizontalRuler = new DesignRuler(this, Qt::Horizontal);
    m_verticalRuler = new DesignRuler(this, Qt::Vertical);
    m_corner = new QWidget(this);
    m_corner->setAutoFillBackground(true);
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setSingleStep(20);
    // A content change rebuilds the drawing and geometry, while a selection change only needs a
    // repaint of the viewport.
    connect(&m_document, &ReportDesignDocument::Changed, this, &ReportDesignCanvas::DocumentChanged);
    connect(&m_document, &ReportDesignDocument::SelectionChanged, viewport(), qOverload<>(&QWidget::update));
    DocumentChanged();
}

ReportDesignCanvas::~ReportDesignCanvas() = default;

void ReportDesignCanvas::DocumentChanged()
{
    // If Changed arrives while a drag state is set but no live edit is open, the drag is dropped.
    // This covers Pending and Rubber too, which never open one.
    m_prepared = DrawReportDesign(m_document.Page());
    if (m_drag != Drag::None && !m_document.IsLive())
        m_drag = Drag::None;
    UpdateGeometry();
}

// --- scale and place ---------------------------------------------------------------------------------

void ReportDesignCanvas::SetZoom(ZoomMode mode, int percent)
{
    m_zoomMode = mode;
    // The percent is kept between 25 and 400; in page-width mode it is stored but not used by
    // ScreenPixelsPerMM.
    m_percent = std::clamp(percent, 25, 400);
    UpdateGeometry();
    emit ZoomChanged();
}

double ReportDesignCanvas::ScreenPixelsPerMM() const
{
    // Fits the paper's width into the viewport less the gutter and both margins; the 0.3 px/mm
    // floor keeps a tiny window from giving a zero or negative scale.
    if (m_zoomMode == zmPageWidth) {
        const double width = viewport()->width() - kGutter - 2 * kMargin;
        return std::max(0.3, width / std::max(1.0, m_document.Page().PaperSizeMM().width()));
    }
    // Logical DPI divided by 25.4 gives pixels per millimetre at 100 %, e.g. 96 dpi at 150 % is
    // 3.78 × 1.5 ≈ 5.67 px/mm.
    return logicalDpiX() / 25.4 * m_percent / 100.0;
}

double ReportDesignCanvas::ScaleX() const
{
    const ReportPage& page = m_document.Page();
    // Screen pixels per design unit: pixels per millimetre times the paper's millimetres spread
    // over its design units. For example, 4 px/mm on 200 mm of paper drawn as 800 units gives 1.0
    // pixel per unit. The max with 1 keeps an empty design size from dividing by zero.
    return ScreenPixelsPerMM() * page.PaperSizeMM().width() / std::max(1, page.DesignSize().width());
}

double ReportDesignCanvas::ScaleY() const
{
    const ReportPage& page = m_document.Page();
    return ScreenPixelsPerMM() * page.PaperSizeMM().height() / std::max(1, page.DesignSize().height());
}

double ReportDesignCanvas::Tolerance() const
{
    // Four screen pixels expressed in design units, so hit slack stays the same on screen at any
    // zoom; the 0.05 floor caps it at 80 units.
    return 4.0 / std::max(0.05, ScaleX());
}

QPointF ReportDesignCanvas::PageOrigin() const
{
    const double pageWidth = m_document.Page().DesignSize().width() * ScaleX();
    // Centres the page in the space right of the gutter when it fits, otherwise starts it kMargin
    // in. Example: viewport 1000, gutter 40, page 600 gives left 180 and an origin x of 220 before
    // scrolling.
    const double left = std::max<double>(kMargin, (viewport()->width() - kGutter - pageWidth) / 2);
    return QPointF(left + kGutter - horizontalScrollBar()->value(), kMargin - verticalScrollBar()->value());
}

int ReportDesignCanvas::ContentHeight() const
{
    // Objects may reach below the page's design height, so the scrollable height follows the
    // lowest object bottom; negative heights add nothing.
    int bottom = m_document.Page().DesignSize().height();
    for (const ReportObject& o : m_document.Page().Objects)
        bottom = std::max(bottom, o.Top + std::max(0, o.Height));
    return bottom;
}

QPointF ReportDesignCanvas::ViewFromDesign(const QPointF& design) const
{
    const QPointF origin = PageOrigin();
    return QPointF(origin.x() + design.x() * ScaleX(), origin.y() + design.y() * ScaleY());
}

QPointF ReportDesignCanvas::DesignFromView(const QPointF& view) const
{
    const QPointF origin = PageOrigin();
    return QPointF((view.x() - origin.x()) / ScaleX(), (view.y() - origin.y()) / ScaleY());
}

QRectF ReportDesignCanvas::ViewRect(const QRect& design) const
{
    return QRectF(ViewFromDesign(QPointF(design.left(), design.top())),
                  QSizeF(design.width() * ScaleX(), design.height() * ScaleY()));
}

// The scroll ranges cover the gutter, the page width and the content height plus a margin on each
// side, less what the viewport already shows. Rulers and corner are positioned from the viewport's
// geometry, so this also runs after every resize.
void ReportDesignCanvas::UpdateGeometry()
{
    const QSize design = m_document.Page().DesignSize();
    const int width = qRound(kGutter + design.width() * ScaleX() + 2 * kMargin);
    const int height = qRound(ContentHeight() * ScaleY() + 2 * kMargin);
    horizontalScrollBar()->setRange(0, std::max(0, width - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    verticalScrollBar()->setRange(0, std::max(0, height - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    const QRect area = viewport()->geometry();
    m_horizontalRuler->setGeometry(area.left(), area.top() - kRuler, area.width(), kRuler);
    m_verticalRuler->setGeometry(area.left() - kRuler, area.top(), kRuler, area.height());
    m_corner->setGeometry(area.left() - kRuler, area.top() - kRuler, kRuler, kRuler);
    viewport()->update();
    m_horizontalRuler->update();
    m_verticalRuler->update();
}

void ReportDesignCanvas::EnsureVisible(const QRect& design)
{
    const QRectF view = ViewRect(design).adjusted(-kMargin, -kMargin, kMargin, kMargin);
    const QRectF room(QPointF(0, 0), QSizeF(viewport()->size()));
    QScrollBar* h = horizontalScrollBar();
    QScrollBar* v = verticalScrollBar();
    // When the target sticks out past the right edge, the scroll is the smaller of the overflow
    // and the distance to the left edge, so a rectangle wider than the viewport keeps its left
    // side in view. Example: overflow 50 with the left edge 20 px in gives a scroll of 20. The
    // vertical case works the same way.
    if (view.right() > room.right())
        h->setValue(h->value() + qRound(std::min(view.right() - room.right(), view.left() - room.left())));
    else if (view.left() < room.left())
        h->setValue(h->value() + qRound(view.left() - room.left()));
    if (view.bottom() > room.bottom())
        v->setValue(v->value() + qRound(std::min(view.bottom() - room.bottom(), view.top() - room.top())));
    else if (view.top() < room.top())
        v->setValue(v->value() + qRound(view.top() - room.top()));
}

void ReportDesignCanvas::SetGridVisible(bool visible)
{
    m_gridVisible = visible;
    viewport()->update();
}

// --- finding things -----------------------------------------------------------------------------------

int ReportDesignCanvas::BandAt(const QPointF& design) const
{
    const ReportPage& page = m_document.Page();
    // Each band covers the half-open span from its Top to Top plus Height; a band of zero height
    // still owns one unit so a click on it can find it.
    for (int i : BandsInOrder(page)) {
        const ReportObject& b = page.Objects[static_cast<size_t>(i)];
        if (design.y() >= b.Top && design.y() < b.Top + std::max(1, b.Height))
            return i;
    }
    return -1;
}

int ReportDesignCanvas::ObjectAt(const QPointF& design) const
{
    const ReportPage& page = m_document.Page();
    const double tolerance = Tolerance();
    // Searched from the last object back, so where objects overlap the one later in the list wins;
    // bands are never returned here.
    for (int i = static_cast<int>(page.Objects.size()) - 1; i >= 0; --i) {
        const ReportObject& o = page.Objects[static_cast<size_t>(i)];
        if (o.IsBand())
            continue;
        QRectF r(o.Left, o.Top, std::max(0, o.Width), std::max(0, o.Height));
        // Lines and thin objects are found a few screen pixels away.
        if (r.width() < 2 * tolerance)
            r.adjust(-tolerance, 0, tolerance, 0);
        if (r.height() < 2 * tolerance)
            r.adjust(0, -tolerance, 0, tolerance);
        if (r.contains(design))
            return i;
    }
    return -1;
}

// Returns eight slots in kHandles order; a handle left out stays a null rectangle, which HandleAt
// skips.
std::vector<QRectF> ReportDesignCanvas::HandleRects(const QRect& design, const ReportObject& o) const
{
    const QRectF r = ViewRect(design);
    const QPointF points[8] = {
        r.topLeft(),     QPointF(r.center().x(), r.top()),    r.topRight(),   QPointF(r.right(), r.center().y()),
        r.bottomRight(), QPointF(r.center().x(), r.bottom()), r.bottomLeft(), QPointF(r.left(), r.center().y())};
    std::vector<QRectF> handles(8);
    // A line gets only its two end handles: the left and right middles (3 and 7) when it is wider
    // than tall, otherwise the top and bottom middles (1 and 5).
    const bool horizontalLine = isLine(o) && o.Width >= o.Height;
    const bool verticalLine = isLine(o) && o.Width < o.Height;
    // On an object only a few pixels high (or wide) the middle handles would cover it and leave nothing to
    // move it by; the corners resize it.
    const bool low = r.height() < 3 * kHandle;
    const bool narrow = r.width() < 3 * kHandle;
    for (int i = 0; i < 8; ++i) {
        if (horizontalLine && i != 3 && i != 7)
            continue;
        if (verticalLine && i != 1 && i != 5)
            continue;
        if (!isLine(o) && ((low && (i == 1 || i == 5)) || (narrow && (i == 3 || i == 7))))
            continue;
        handles[static_cast<size_t>(i)] =
            QRectF(points[i].x() - kHandle / 2.0, points[i].y() - kHandle / 2.0, kHandle, kHandle);
    }
    return handles;
}

// Only handles of selected non-band objects count, each with two pixels of extra reach. Object is
// written only when a handle is found, so callers must check the result before using it.
int ReportDesignCanvas::HandleAt(const QPointF& view, int& object) const
{
    // On a small object the handles' reach overlaps: the nearest one counts.
    const ReportPage& page = m_document.Page();
    int found = -1;
    double nearest = 0;
    for (int i : m_document.Selected()) {
        const ReportObject& o = page.Objects[static_cast<size_t>(i)];
        if (o.IsBand())
            continue;
        const std::vector<QRectF> handles = HandleRects(o.Rect(), o);
        for (int h = 0; h < 8; ++h) {
            const QRectF& r = handles[static_cast<size_t>(h)];
            if (r.isNull() || !r.adjusted(-2, -2, 2, 2).contains(view))
                continue;
            const double distance = QLineF(r.center(), view).length();
            if (found < 0 || distance < nearest) {
                found = h;
                nearest = distance;
                object = i;
            }
        }
    }
    return found;
}

int ReportDesignCanvas::BandEdgeAt(const QPointF& view) const
{
    const ReportPage& page = m_document.Page();
    const QPointF origin = PageOrigin();
    const double right = origin.x() + page.DesignSize().width() * ScaleX();
    // Edges are only grabbed over the page's width or its gutter, and within three screen pixels
    // of a band's bottom.
    if (view.x() < origin.x() - kGutter || view.x() > right)
        return -1;
    for (int i : BandsInOrder(page)) {
        const ReportObject& b = page.Objects[static_cast<size_t>(i)];
        const double edge = ViewFromDesign(QPointF(0, b.Top + b.Height)).y();
        if (std::abs(view.y() - edge) <= 3)
            return i;
    }
    return -1;
}

QRectF ReportDesignCanvas::BandLabelRect(int band) const
{
    const ReportObject& b = m_document.Page().Objects[static_cast<size_t>(band)];
    const QRectF strip = ViewRect(QRect(0, b.Top, 1, std::max(1, b.Height)));
    // The label sits in the gutter left of the page, level with the band's strip, and is at least
    // one design unit high.
    return QRectF(PageOrigin().x() - kGutter + 2, strip.top(), kGutter - 6, strip.height());
}

Qt::CursorShape ReportDesignCanvas::CursorFor(const QPointF& view) const
{
    // The order matches what a press would do: a handle first, then an object, then a band edge.
    int object = -1;
    const int handle = HandleAt(view, object);
    if (handle >= 0)
        return kHandleCursors[handle];
    if (ObjectAt(DesignFromView(view)) >= 0)
        return Qt::SizeAllCursor;
    if (BandEdgeAt(view) >= 0)
        return Qt::SplitVCursor;
    return Qt::ArrowCursor;
}

// --- events -------------------------------------------------------------------------------------------

bool ReportDesignCanvas::event(QEvent* event)
{
    // Tab and Backtab are caught here, before the default focus chain sees them, to step through
    // objects. When SelectNext runs off either end it returns false and the key goes on, so focus
    // leaves the canvas.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        if (plain && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
            SelectNext(key->key() == Qt::Key_Tab))
            return true;
    }
    return QAbstractScrollArea::event(event);
}

bool ReportDesignCanvas::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        QString tip;
        const ReportPage& page = m_document.Page();
        // The tip shows an object's name and up to 200 characters of its memo, or failing that the
        // caption and trimmed dataset of a band whose label is under the cursor.
        const int object = ObjectAt(DesignFromView(help->pos()));
        if (object >= 0) {
            const ReportObject& o = page.Objects[static_cast<size_t>(object)];
            tip = o.Name;
            if (!o.Memo.trimmed().isEmpty())
                tip += QLatin1String(": ") + o.Memo.left(200);
        } else {
            for (int band : BandsInOrder(page)) {
                if (BandLabelRect(band).contains(help->pos())) {
                    const ReportObject& b = page.Objects[static_cast<size_t>(band)];
                    tip = DesignBandCaption(b.BandType);
                    if (!b.DatasetStr.trimmed().isEmpty())
                        tip += QLatin1String(": ") + b.DatasetStr.trimmed();
                }
            }
        }
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, viewport());
        return true;
    }
    if (event->type() == QEvent::Leave) {
        // Once the mouse leaves, the cursor is off the page; (-1, -1) is the value CursorMoved
        // uses for that, as in mouseMoveEvent.
        m_mouseOnPage = false;
        emit CursorMoved(QPointF(-1, -1));
        m_horizontalRuler->update();
        m_verticalRuler->update();
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void ReportDesignCanvas::wheelEvent(QWheelEvent* event)
{
    if (!(event->modifiers() & Qt::ControlModifier)) {
        QAbstractScrollArea::wheelEvent(event);
        return;
    }
    // Ctrl and the wheel zoom through the steps the window offers.
    static const int steps[] = {50, 75, 100, 150, 200, 300};
    // The current percent is worked out from the pixels per millimetre in use, so page-width mode
    // also steps from the zoom the user sees. Example: at 120 %, wheel up gives 150 and wheel down
    // gives 100; at 300 wheel up stays 300.
    const int current = qRound(ScreenPixelsPerMM() / (logicalDpiX() / 25.4) * 100);
    int next = current;
    if (event->angleDelta().y() > 0) {
        next = steps[std::size(steps) - 1];
        for (int step : steps) {
            if (step > current) {
                next = step;
                break;
            }
        }
    } else if (event->angleDelta().y() < 0) {
        next = steps[0];
        for (int step : steps) {
            if (step < current)
                next = step;
        }
    }
    // Any Ctrl+wheel, even one with no vertical turn, switches to percent mode.
    SetZoom(zmPercent, next);
    event->accept();
}

void ReportDesignCanvas::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateGeometry();
}

void ReportDesignCanvas::scrollContentsBy(int, int)
{
    // The page is not shifted by pixels: PageOrigin reads the scroll values, so the viewport and
    // both rulers must be painted again.
    viewport()->update();
    m_horizontalRuler->update();
    m_verticalRuler->update();
}

void ReportDesignCanvas::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void ReportDesignCanvas::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

void ReportDesignCanvas::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    // A second button pressed during a drag is ignored so the drag in progress keeps its state.
    if (m_drag != Drag::None)
        return;
    const QPointF view = event->position();
    const QPointF design = DesignFromView(view);
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    m_pressView = view;
    m_pressDesign = design;
    m_deselectOnRelease = false;
    m_selectOnlyOnRelease = false;
    // This snapshot is the base every later drag step starts from, so deltas never add up between
    // mouse moves.
    m_startPage = m_document.Page();
    std::vector<int> selection = m_document.Selected();

    if (event->button() == Qt::RightButton) {
        // A right click selects the object under it only if it is not already selected, so a
        // context menu on a multiple selection still applies to all of it.
        const int object = ObjectAt(design);
        if (object >= 0 && !m_document.IsSelected(object))
            m_document.SetSelection({object});
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;

    int object = -1;
    // Shift turns off the handles, so a shift-click on a handle adds or removes the object instead
    // of resizing it.
    const int handle = shift ? -1 : HandleAt(view, object);
    if (handle >= 0) {
        m_drag = Drag::Resize;
        m_handle = handle;
        m_dragObject = object;
        return;
    }
    object = ObjectAt(design);
    if (object >= 0) {
        // With Shift, removing an already selected object waits for the release, so a shift-drag
        // can still move it. A plain click on one of several selected objects also waits; if no
        // drag follows, the selection becomes just that object.
        if (shift) {
            if (m_document.IsSelected(object))
                m_deselectOnRelease = true;
            else
                selection.push_back(object);
        } else if (!m_document.IsSelected(object)) {
            selection = {object};
        } else {
            m_selectOnlyOnRelease = selection.size() > 1;
        }
        m_document.SetSelection(selection);
        m_dragObject = object;
        m_drag = Drag::Pending;
        return;
    }
    const int edge = BandEdgeAt(view);
    // A band edge starts a band resize that makes the band the only selection; with Shift the
    // press falls through to labels or a rubber band.
    if (edge >= 0 && !shift) {
        m_document.SetSelection({edge});
        m_dragObject = edge;
        m_startPage = m_document.Page();
        m_drag = Drag::Band;
        return;
    }
    for (int band : BandsInOrder(m_document.Page())) {
        if (BandLabelRect(band).contains(view)) {
            if (shift) {
                if (m_document.IsSelected(band))
                    selection.erase(std::find(selection.begin(), selection.end(), band));
                else
                    selection.push_back(band);
                m_document.SetSelection(selection);
            } else {
                m_document.SetSelection({band});
            }
            return;
        }
    }
    // An empty spot starts a rubber band; a release that barely moved is handled as a click in
    // FinishRubber.
    m_drag = Drag::Rubber;
    m_rubber = QRectF();
}

void ReportDesignCanvas::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF view = event->position();
    const QPointF design = DesignFromView(view);
    const QSize size = m_document.Page().DesignSize();
    // The pointer counts as on the page within the page's width and down to ContentHeight, which
    // may lie below the design height.
    m_mouseOnPage = design.x() >= 0 && design.y() >= 0 && design.x() <= size.width() && design.y() <= ContentHeight();
    m_mouseMM = QPointF(DesignMMFromX(design.x()), DesignMMFromY(design.y()));
    emit CursorMoved(m_mouseOnPage ? m_mouseMM : QPointF(-1, -1));
    m_horizontalRuler->update();
    m_verticalRuler->update();
    // The cursor shape is updated only while no drag runs, so it keeps showing the drag's kind
    // until release.
    if (m_drag == Drag::None) {
        viewport()->setCursor(CursorFor(view));
        return;
    }
    if (!(event->buttons() & Qt::LeftButton))
        return;
    DragTo(view, event->modifiers());
}

void ReportDesignCanvas::DragTo(const QPointF& view, Qt::KeyboardModifiers modifiers)
{
    const QPointF delta = DesignFromView(view) - m_pressDesign;
    // Holding Alt turns grid snapping off for this step only.
    const bool snap = m_snap && !(modifiers & Qt::AltModifier);
    const double step = GridStepMM();
    switch (m_drag) {
    case Drag::None:
        return;
    case Drag::Pending:
        // A press on an object becomes a move only after the pointer travels the platform's drag
        // distance. From then on the changes waiting for release are dropped and the live edit
        // opens.
        if ((view - m_pressView).manhattanLength() < QApplication::startDragDistance())
            return;
        m_drag = Drag::Move;
        m_deselectOnRelease = false;
        m_selectOnlyOnRelease = false;
        m_document.BeginLive();
        [[fallthrough]];
    case Drag::Move: {
        // Only the grabbed object is snapped; the same dx and dy are applied to every selected
        // object, so they keep their offsets from each other.
        const ReportObject& anchor = m_startPage.Objects[static_cast<size_t>(m_dragObject)];
        int dx = qRound(delta.x());
        int dy = qRound(delta.y());
        if (snap) {
            dx = SnapDesignX(anchor.Left + dx, step) - anchor.Left;
            dy = SnapDesignY(anchor.Top + dy, step) - anchor.Top;
        }
        ReportPage& live = m_document.LivePage();
        live = m_startPage;
        MoveObjects(live, m_document.Selected(), dx, dy);
        m_document.UpdateLive();
        return;
    }
    case Drag::Resize: {
        if (!m_document.IsLive())
            m_document.BeginLive();
        const ReportObject& start = m_startPage.Objects[static_cast<size_t>(m_dragObject)];
        const HandleEdges edges = kHandles[m_handle];
        int left = start.Left;
        int top = start.Top;
        int right = start.Left + start.Width;
        int bottom = start.Top + start.Height;
        auto snapX = [&](int x) { return snap ? SnapDesignX(x, step) : x; };
        auto snapY = [&](int y) { return snap ? SnapDesignY(y, step) : y; };
        // Ordinary objects keep at least two units in each direction, lines may shrink to zero,
        // and a moved edge stops before passing the opposite one. Example: Left 100 and Width 50,
        // left handle dragged 60 right: left = min(160, 150 − 2) = 148, width 2.
        const int least = isLine(start) ? 0 : 2;
        if (edges.left)
            left = std::min(snapX(left + qRound(delta.x())), right - least);
        if (edges.right)
            right = std::max(snapX(right + qRound(delta.x())), left + least);
        if (edges.top)
            top = std::min(snapY(top + qRound(delta.y())), bottom - least);
        if (edges.bottom)
            bottom = std::max(snapY(bottom + qRound(delta.y())), top + least);
        ReportPage& live = m_document.LivePage();
        live = m_startPage;
        ReportObject& o = live.Objects[static_cast<size_t>(m_dragObject)];
        o.Left = left;
        o.Top = top;
        o.Width = right - left;
        o.Height = bottom - top;
        m_document.UpdateLive();
        return;
    }
    case Drag::Band: {
        if (!m_document.IsLive())
            m_document.BeginLive();
        const ReportObject& band = m_startPage.Objects[static_cast<size_t>(m_dragObject)];
        // Only the band's bottom follows the pointer, snapped when on; ResizeBand works out the
        // new height from that bottom.
        int bottom = band.Top + band.Height + qRound(delta.y());
        if (snap)
            bottom = SnapDesignY(bottom, step);
        ReportPage& live = m_document.LivePage();
        live = m_startPage;
        ResizeBand(live, m_dragObject, bottom - band.Top);
        m_document.UpdateLive();
        return;
    }
    case Drag::Rubber:
        // The rubber rectangle is kept in viewport coordinates and only converted to design units
        // in FinishRubber.
        m_rubber = QRectF(m_pressView, view).normalized();
        viewport()->update();
        return;
    }
}

void ReportDesignCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const Drag drag = m_drag;
    // The drag is cleared before the switch, so each case runs once even if handling it triggers a
    // document change.
    m_drag = Drag::None;
    switch (drag) {
    case Drag::None:
        return;
    case Drag::Pending:
        // Applies the selection change the press put off, now that no drag followed.
        if (m_deselectOnRelease) {
            std::vector<int> selection = m_document.Selected();
            selection.erase(std::remove(selection.begin(), selection.end(), m_dragObject), selection.end());
            m_document.SetSelection(selection);
        } else if (m_selectOnlyOnRelease) {
            m_document.SetSelection({m_dragObject});
        }
        return;
    case Drag::Move:
        // Each commit gets its own undo label: move, resize, or change band height.
        m_document.EndLive(UiText("Siirrä"));
        return;
    case Drag::Resize:
        m_document.EndLive(UiText("Muuta kokoa"));
        return;
    case Drag::Band:
        m_document.EndLive(UiText("Muuta kaistan korkeutta"));
        return;
    case Drag::Rubber:
        FinishRubber(event->modifiers(), event->position());
        viewport()->update();
        return;
    }
}

void ReportDesignCanvas::FinishRubber(Qt::KeyboardModifiers modifiers, const QPointF& view)
{
    const bool shift = modifiers & Qt::ShiftModifier;
    std::vector<int> selection = shift ? m_document.Selected() : std::vector<int>();
    // Under three pixels in both directions counts as a click. Without Shift it selects the band
    // under the point, or clears the selection; with Shift it leaves the selection as it was.
    if (m_rubber.width() < 3 && m_rubber.height() < 3) {
        // A click: the band under it, or nothing.
        if (!shift) {
            const int band = BandAt(DesignFromView(view));
            if (band >= 0)
                selection.push_back(band);
        }
        m_document.SetSelection(selection);
        m_rubber = QRectF();
        return;
    }
    const QPointF a = DesignFromView(m_rubber.topLeft());
    const QPointF b = DesignFromView(m_rubber.bottomRight());
    const QRectF area(a, b);
    const ReportPage& page = m_document.Page();
    for (size_t i = 0; i < page.Objects.size(); ++i) {
        const ReportObject& o = page.Objects[i];
        if (o.IsBand())
            continue;
        // Each object's hit area is at least one unit in each direction, so zero-width lines can
        // still be caught. An object already in a shift-extended selection is not added twice.
        const QRectF r(o.Left, o.Top, std::max(1, o.Width), std::max(1, o.Height));
        if (area.intersects(r) && std::find(selection.begin(), selection.end(), int(i)) == selection.end())
            selection.push_back(static_cast<int>(i));
    }
    m_rubber = QRectF();
    m_document.SetSelection(selection);
}

void ReportDesignCanvas::mouseDoubleClickEvent(QMouseEvent* event)
{
    const int object = ObjectAt(DesignFromView(event->position()));
    if (object >= 0) {
        m_document.SetSelection({object});
        emit EditTextRequested();
    }
}

void ReportDesignCanvas::contextMenuEvent(QContextMenuEvent* event)
{
    // The menu lists the actions added to this widget; with none, no menu appears.
    if (actions().isEmpty())
        return;
    QMenu menu(this);
    menu.addActions(actions());
    menu.exec(event->globalPos());
}

void ReportDesignCanvas::keyPressEvent(QKeyEvent* event)
{
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    // Steps are in design units: one unit, or with Shift one grid step converted separately for
    // each axis.
    const int stepX = shift ? DesignXFromMM(GridStepMM()) : 1;
    const int stepY = shift ? DesignYFromMM(GridStepMM()) : 1;
    const bool selected = m_document.HasSelection();
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down: {
        // Arrow keys do nothing during a mouse drag, so a live edit is not overwritten by a
        // committed one; the key then goes to the scroll area.
        if (!selected || m_drag != Drag::None)
            break;
        const int dx = event->key() == Qt::Key_Left ? -stepX : event->key() == Qt::Key_Right ? stepX : 0;
        const int dy = event->key() == Qt::Key_Up ? -stepY : event->key() == Qt::Key_Down ? stepY : 0;
        if (ctrl)
            ResizeByKeys(dx, dy);
        else
            MoveByKeys(dx, dy);
        return;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (selected)
            emit EditTextRequested();
        return;
    case Qt::Key_Escape:
        // Escape first cancels a drag and discards its live edit, then on a second press clears
        // the selection. Only with neither does it pass on.
        if (m_drag != Drag::None) {
            m_drag = Drag::None;
            m_rubber = QRectF();
            m_document.CancelLive();
            viewport()->update();
            return;
        }
        if (selected) {
            m_document.SetSelection({});
            return;
        }
        break;
    default:
        break;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void ReportDesignCanvas::MoveByKeys(int dx, int dy)
{
    const std::vector<int> selection = m_document.Selected();
    // The third argument is made from the selected indices, e.g. "keys-move:2,5". After moving,
    // the view scrolls so the union of the selected rectangles is on screen.
    m_document.Change(
        UiText("Siirrä"), [dx, dy](ReportPage& page, std::vector<int>& s) { MoveObjects(page, s, dx, dy); },
        QLatin1String("keys-move:") + selectionKey(selection));
    QRect bounds;
    for (int i : m_document.Selected())
        bounds = bounds.united(m_document.Page().Objects[static_cast<size_t>(i)].Rect());
    EnsureVisible(bounds);
}

void ReportDesignCanvas::ResizeByKeys(int dw, int dh)
{
    const std::vector<int> selection = m_document.Selected();
    m_document.Change(
        UiText("Muuta kokoa"),
        [dw, dh](ReportPage& page, std::vector<int>& s) {
            for (int i : s) {
                ReportObject& o = page.Objects[static_cast<size_t>(i)];
                // A band only changes height, and only through ResizeBand; other objects keep the
                // same minimum sizes as a mouse resize, two units or zero for lines.
                if (o.IsBand()) {
                    if (dh != 0)
                        ResizeBand(page, i, o.Height + dh);
                    continue;
                }
                const int least = isLine(o) ? 0 : 2;
                o.Width = std::max(least, o.Width + dw);
                o.Height = std::max(least, o.Height + dh);
            }
        },
        QLatin1String("keys-size:") + selectionKey(selection));
}

std::vector<int> ReportDesignCanvas::TabOrder() const
{
    const ReportPage& page = m_document.Page();
    std::vector<int> order(page.Objects.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int>(i);
    // Down the page; a band comes before the objects in it.
    std::stable_sort(order.begin(), order.end(), [&page](int a, int b) {
        const ReportObject& x = page.Objects[static_cast<size_t>(a)];
        const ReportObject& y = page.Objects[static_cast<size_t>(b)];
        if (x.Top != y.Top)
            return x.Top < y.Top;
        if (x.IsBand() != y.IsBand())
            return x.IsBand();
        return x.Left < y.Left;
    });
    return order;
}

bool ReportDesignCanvas::SelectNext(bool forward)
{
    const std::vector<int> order = TabOrder();
    if (order.empty())
        return false;
    int position = -1;
    if (m_document.HasSelection()) {
        // Forward steps on from the last selected object, backward from the first. A step past
        // either end clears the selection and returns false, so Tab can move focus out of the
        // canvas.
        const int current = forward ? m_document.Selected().back() : m_document.Selected().front();
        position = static_cast<int>(std::find(order.begin(), order.end(), current) - order.begin());
    }
    int next = 0;
    if (position < 0)
        next = forward ? 0 : static_cast<int>(order.size()) - 1;
    else
        next = position + (forward ? 1 : -1);
    if (next < 0 || next >= static_cast<int>(order.size())) {
        m_document.SetSelection({});
        return false;
    }
    const int object = order[static_cast<size_t>(next)];
    m_document.SetSelection({object});
    EnsureVisible(m_document.Page().Objects[static_cast<size_t>(object)].Rect());
    return true;
}
