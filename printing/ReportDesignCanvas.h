#pragma once

#include "printing/ReportPrepared.h"

#include <QAbstractScrollArea>
#include <QPointer>

#include <vector>

class ReportDesignCanvas;
class ReportDesignDocument;

// A ruler in millimetres along the top or the left of the page.
class DesignRuler final : public QWidget
{
public:
    DesignRuler(ReportDesignCanvas* canvas, Qt::Orientation orientation);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ReportDesignCanvas* m_canvas;
    Qt::Orientation m_orientation;
};

// The page of a design at its real size (or the window's width), with rulers in millimetres, a grid, the bands
// as strips named at the left, and the objects to select, move and resize with the mouse and the keys.
// Keys: arrows move the selection (Shift: a grid step), Ctrl+arrows resize it, Tab and Shift+Tab go through
// the objects, Enter edits the selected object's text, Escape drops the selection.
class ReportDesignCanvas final : public QAbstractScrollArea
{
    Q_OBJECT

public:
    enum ZoomMode
    {
        zmPageWidth,
        zmPercent
    };

    ReportDesignCanvas(ReportDesignDocument& document, QWidget* parent = nullptr);
    ~ReportDesignCanvas() override;

    ZoomMode Zoom() const { return m_zoomMode; }
    int ZoomPercent() const { return m_percent; }
    void SetZoom(ZoomMode mode, int percent = 100);
    // Screen pixels per millimetre of paper.
    double ScreenPixelsPerMM() const;

    bool GridVisible() const { return m_gridVisible; }
    void SetGridVisible(bool visible);
    bool SnapToGrid() const { return m_snap; }
    void SetSnapToGrid(bool snap) { m_snap = snap; }
    static double GridStepMM() { return 2.0; }

    // Design pixels of the page and points of the viewport.
    QPointF ViewFromDesign(const QPointF& design) const;
    QPointF DesignFromView(const QPointF& view) const;
    QRectF ViewRect(const QRect& design) const;
    // Scrolls so that a rectangle of the page is in sight.
    void EnsureVisible(const QRect& design);
    // The band under a point of the page (design pixels), or -1.
    int BandAt(const QPointF& design) const;

signals:
    // Where the mouse is on the page, in millimetres; invalid when it left the page.
    void CursorMoved(const QPointF& mm);
    void EditTextRequested();
    void ZoomChanged();

protected:
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    static constexpr int kMargin = 16;  // grey room around the page
    static constexpr int kGutter = 104; // band names left of the page
    static constexpr int kRuler = 20;
    static constexpr int kHandle = 7;

    enum class Drag
    {
        None,
        Pending, // pressed on an object, not moved far enough yet
        Move,
        Resize,
        Band,
        Rubber
    };

    void DocumentChanged();
    void UpdateGeometry();
    double ScaleX() const;
    double ScaleY() const;
    QPointF PageOrigin() const;
    int ContentHeight() const;
    double Tolerance() const; // a few screen pixels, in design pixels

    int HandleAt(const QPointF& view, int& object) const;
    int ObjectAt(const QPointF& design) const;
    int BandEdgeAt(const QPointF& view) const;
    QRectF BandLabelRect(int band) const;
    std::vector<QRectF> HandleRects(const QRect& design, const ReportObject& o) const;
    Qt::CursorShape CursorFor(const QPointF& view) const;

    void PaintGrid(QPainter& painter, const QRectF& page) const;
    void PaintBands(QPainter& painter, const QRectF& page) const;
    void PaintOutlines(QPainter& painter) const;
    void PaintSelection(QPainter& painter) const;

    void DragTo(const QPointF& view, Qt::KeyboardModifiers modifiers);
    void FinishRubber(Qt::KeyboardModifiers modifiers, const QPointF& view);
    void MoveByKeys(int dx, int dy);
    void ResizeByKeys(int dw, int dh);
    bool SelectNext(bool forward);
    std::vector<int> TabOrder() const;

    ReportDesignDocument& m_document;
    PreparedPage m_prepared;
    ZoomMode m_zoomMode = zmPageWidth;
    int m_percent = 100;
    bool m_gridVisible = true;
    bool m_snap = true;
    DesignRuler* m_horizontalRuler;
    DesignRuler* m_verticalRuler;
    QWidget* m_corner;

    Drag m_drag = Drag::None;
    QPointF m_pressView;
    QPointF m_pressDesign;
    int m_dragObject = -1;
    int m_handle = -1;
    bool m_deselectOnRelease = false;
    bool m_selectOnlyOnRelease = false;
    ReportPage m_startPage;
    QRectF m_rubber; // view coordinates
    QPointF m_mouseMM;
    bool m_mouseOnPage = false;

    friend class DesignRuler;
};
