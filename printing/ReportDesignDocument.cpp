/*
 * Keeps a report template under edit together with the current page index, an ordered selection
 * and a QUndoStack, and supplies free functions that edit a ReportPage while keeping bands
 * stacked. Every page edit goes through Change, which runs a PageEdit on a copy of the current
 * page and pushes a PageCommand holding the page and selection from before and after the edit;
 * ChangeTemplate does the same for the whole template with a TemplateCommand. A drag calls
 * BeginLive to take a snapshot, edits LivePage in place, and then either EndLive turns the
 * difference into one command or CancelLive puts the snapshot back. Undo and redo call Restore or
 * RestoreTemplate, which replace the stored state and emit Changed and SelectionChanged. The band
 * edits go through shiftBands, which moves each band together with the objects BandOfObject
 * assigns to it.
 */
#include "printing/ReportDesignDocument.h"

#include "app/UiText.h"

#include <QUndoCommand>

#include <algorithm>
#include <climits>
#include <cmath>
#include <set>

namespace {

// The template's screen units across and down, as the page's size in design pixels is computed.
constexpr double kPixelsPerMMX = 93.0 / 1.022 / 25.4;
constexpr double kPixelsPerMMY = 93.0 / 1.015 / 25.4;
// Floor, in design pixels, that MinimumBandHeight returns for a band with no objects.
constexpr int kMinimumBandHeight = 4;

// Equality over the listed font attributes only; two fonts that differ in any other field compare
// equal here.
bool sameFont(const ReportFont& a, const ReportFont& b)
{
    return a.Name == b.Name && a.Size == b.Size && a.Color == b.Color && a.Charset == b.Charset && a.Bold == b.Bold &&
           a.Italic == b.Italic && a.Underline == b.Underline && a.StrikeOut == b.StrikeOut;
}

// Field-wise comparison that lets Change, EndLive and mergeWith recognise an edit that changed
// nothing; a field left out of this list would make an edit to it look like no change, and that
// edit would not be recorded.
bool sameObject(const ReportObject& a, const ReportObject& b)
{
    return a.Kind == b.Kind && a.ClassName == b.ClassName && a.Name == b.Name && a.Visible == b.Visible &&
           a.Left == b.Left && a.Top == b.Top && a.Width == b.Width && a.Height == b.Height && a.Flags == b.Flags &&
           a.FillColor == b.FillColor && a.FrameColor == b.FrameColor && a.FrameStyle == b.FrameStyle &&
           a.FrameWidth == b.FrameWidth && a.FrameBorders == b.FrameBorders && a.Memo == b.Memo &&
           a.Script == b.Script && a.Format == b.Format && a.FormatStr == b.FormatStr && a.GapX == b.GapX &&
           a.GapY == b.GapY && sameFont(a.Font, b.Font) && a.Alignment == b.Alignment && a.Layout == b.Layout &&
           a.Angle == b.Angle && a.Justify == b.Justify && a.LineSpacing == b.LineSpacing &&
           a.ParagraphGap == b.ParagraphGap && a.RoundRect == b.RoundRect && a.RoundRectCurve == b.RoundRectCurve &&
           a.ShadowWidth == b.ShadowWidth && a.ShadowColor == b.ShadowColor && a.BandType == b.BandType &&
           a.DatasetStr == b.DatasetStr && a.Condition == b.Condition && a.Child == b.Child &&
           a.PictureData == b.PictureData && a.PictureExt == b.PictureExt && a.SharedName == b.SharedName &&
           a.ShapeType == b.ShapeType && a.Source == b.Source;
}

// Pages are equal only when their settings match and their objects match pairwise in the same
// order, so a restack that only reorders objects still counts as a change.
bool samePage(const ReportPage& a, const ReportPage& b)
{
    if (a.Name != b.Name || a.PaperSize != b.PaperSize || a.PaperWidth != b.PaperWidth ||
        a.PaperHeight != b.PaperHeight || a.Orientation != b.Orientation || a.MarginLeft != b.MarginLeft ||
        a.MarginTop != b.MarginTop || a.MarginRight != b.MarginRight || a.MarginBottom != b.MarginBottom ||
        a.UseMargins != b.UseMargins || a.Objects.size() != b.Objects.size())
        return false;
    for (size_t i = 0; i < a.Objects.size(); ++i) {
        if (!sameObject(a.Objects[i], b.Objects[i]))
            return false;
    }
    return true;
}

// Union of the rectangles of the selected non-band objects. It returns a null QRect when the
// selection is empty or holds only bands, which ClampedMove treats as nothing to move. Every index
// must be valid for the page.
QRect selectionBounds(const ReportPage& page, const std::vector<int>& selection)
{
    QRect bounds;
    for (int i : selection) {
        const ReportObject& o = page.Objects[static_cast<size_t>(i)];
        if (!o.IsBand())
            bounds = bounds.isNull() ? o.Rect() : bounds.united(o.Rect());
    }
    return bounds;
}

// Moves bands by the given distances, each with the objects that print in it.
void shiftBands(ReportPage& page, const std::vector<int>& shift)
{
    // Owners are found for all objects before any Top changes, because BandOfObject reads band
    // positions, and moving one band first would reassign the objects that lie below it. Only the
    // band entries of shift are read.
    std::vector<int> owner(page.Objects.size(), -1);
    for (size_t i = 0; i < page.Objects.size(); ++i) {
        if (!page.Objects[i].IsBand())
            owner[i] = BandOfObject(page, static_cast<int>(i));
    }
    for (size_t i = 0; i < page.Objects.size(); ++i) {
        // A band uses its own entry and an object uses its owning band's entry; objects outside
        // every band (owner -1) stay where they are.
        const int band = page.Objects[i].IsBand() ? static_cast<int>(i) : owner[i];
        if (band >= 0)
            page.Objects[i].Top += shift[static_cast<size_t>(band)];
    }
}

// Strips trailing digits so a pasted copy keeps the stem of its name, e.g. Memo12 gives Memo for
// UniqueName; a name that is empty or made only of digits falls back to a stem chosen by kind.
QString nameBase(const ReportObject& o)
{
    QString base = o.Name;
    while (!base.isEmpty() && base.back().isDigit())
        base.chop(1);
    if (!base.isEmpty())
        return base;
    switch (o.Kind) {
    case ReportObjectKind::Band:
        return QStringLiteral("Band");
    case ReportObjectKind::Memo:
        return QStringLiteral("Memo");
    case ReportObjectKind::Picture:
        return QStringLiteral("Picture");
    case ReportObjectKind::Line:
        return QStringLiteral("Line");
    case ReportObjectKind::Shape:
        return QStringLiteral("Shape");
    case ReportObjectKind::Other:
        break;
    }
    return QStringLiteral("Object");
}

// Undo step for one page. It stores whole copies of the page and the selection before and after
// the edit, and both undo and redo restore a copy rather than replaying the edit.
class PageCommand final : public QUndoCommand
{
public:
    PageCommand(ReportDesignDocument* document, int page, ReportPage before, ReportPage after,
                ReportDesignDocument::Selection selectionBefore, ReportDesignDocument::Selection selectionAfter,
                const QString& text, QString mergeKey)
        : QUndoCommand(text), m_document(document), m_page(page), m_before(std::move(before)),
          m_after(std::move(after)), m_selectionBefore(std::move(selectionBefore)),
          m_selectionAfter(std::move(selectionAfter)), m_mergeKey(std::move(mergeKey))
    {}

    void undo() override { m_document->Restore(m_page, m_before, m_selectionBefore); }
    void redo() override { m_document->Restore(m_page, m_after, m_selectionAfter); }
    // All mergeable commands share id 1, so QUndoStack offers any two of them in a row for
    // merging, and mergeWith then requires the same key and page. An id of -1 tells QUndoStack
    // never to merge.
    int id() const override { return m_mergeKey.isEmpty() ? -1 : 1; }

    bool mergeWith(const QUndoCommand* other) override
    {
        // The static_cast relies on id 1 being used only by PageCommand; QUndoStack only merges
        // commands that have equal ids.
        const auto* next = static_cast<const PageCommand*>(other);
        if (next->m_mergeKey != m_mergeKey || next->m_page != m_page)
            return false;
        // Keeps this command's before state and takes the later after state, so repeated arrow
        // presses undo back to the page as it was before the first one.
        m_after = next->m_after;
        m_selectionAfter = next->m_selectionAfter;
        // When the merged steps cancel out, e.g. one arrow press right and then one left, the
        // command is marked obsolete and QUndoStack drops it.
        setObsolete(samePage(m_before, m_after));
        return true;
    }

private:
    ReportDesignDocument* m_document;
    int m_page;
    ReportPage m_before;
    ReportPage m_after;
    ReportDesignDocument::Selection m_selectionBefore;
    ReportDesignDocument::Selection m_selectionAfter;
    QString m_mergeKey;
};

// Undo step for edits to the whole template. It stores both templates and the current page index
// on each side, and RestoreTemplate clears the selection in both directions.
class TemplateCommand final : public QUndoCommand
{
public:
    TemplateCommand(ReportDesignDocument* document, ReportTemplate before, ReportTemplate after, int pageBefore,
                    int pageAfter, const QString& text)
        : QUndoCommand(text), m_document(document), m_before(std::move(before)), m_after(std::move(after)),
          m_pageBefore(pageBefore), m_pageAfter(pageAfter)
    {}

    void undo() override { m_document->RestoreTemplate(m_before, m_pageBefore); }
    void redo() override { m_document->RestoreTemplate(m_after, m_pageAfter); }

private:
    ReportDesignDocument* m_document;
    ReportTemplate m_before;
    ReportTemplate m_after;
    int m_pageBefore;
    int m_pageAfter;
};

} // namespace

// --- units ---------------------------------------------------------------------------------------

double DesignPixelsPerMMX()
{
    return kPixelsPerMMX;
}

double DesignPixelsPerMMY()
{
    return kPixelsPerMMY;
}

int DesignXFromMM(double mm)
{
    return static_cast<int>(std::lround(mm * kPixelsPerMMX));
}

int DesignYFromMM(double mm)
{
    return static_cast<int>(std::lround(mm * kPixelsPerMMY));
}

double DesignMMFromX(double x)
{
    return x / kPixelsPerMMX;
}

double DesignMMFromY(double y)
{
    return y / kPixelsPerMMY;
}

int SnapDesignX(int x, double stepMM)
{
    // A step of zero or below turns snapping off and returns x unchanged.
    if (stepMM <= 0)
        return x;
    // Snaps in millimetres rather than pixels: the position is converted to mm, rounded to a
    // multiple of stepMM and converted back to the nearest pixel, e.g. 7.4 mm on a 5 mm grid gives
    // 1.48 steps, which rounds to 1 step, so the result is 5 mm.
    return DesignXFromMM(std::round(DesignMMFromX(x) / stepMM) * stepMM);
}

int SnapDesignY(int y, double stepMM)
{
    if (stepMM <= 0)
        return y;
    return DesignYFromMM(std::round(DesignMMFromY(y) / stepMM) * stepMM);
}

// --- bands ---------------------------------------------------------------------------------------

int BandOfObject(const ReportPage& page, int index)
{
    // Bands themselves belong to no band. Among the bands whose span holds the object's top edge,
    // the one with the lowest BandType wins; on a tie the earlier band in the list keeps it,
    // because only a strictly lower type replaces the current one.
    const ReportObject& o = page.Objects[static_cast<size_t>(index)];
    if (o.IsBand())
        return -1;
    int found = -1;
    int foundType = INT_MAX;
    for (size_t i = 0; i < page.Objects.size(); ++i) {
        const ReportObject& band = page.Objects[i];
        // Bands whose type compares above btChild never own objects, so an object that lies only
        // in such a band gets -1.
        if (!band.IsBand() || band.BandType > btChild || band.BandType >= foundType)
            continue;
        // Both ends are inclusive, so an object whose top sits exactly on the line between two
        // stacked bands lies in both, and the lower type takes it. A negative height counts as
        // zero.
        if (o.Top >= band.Top && o.Top <= band.Top + std::max(0, band.Height)) {
            found = static_cast<int>(i);
            foundType = band.BandType;
        }
    }
    return found;
}

// Calls BandOfObject for every object, so the cost grows with the square of the object count.
// Passing -1 returns the objects outside every band and also every band, since bands map to -1.
std::vector<int> BandObjects(const ReportPage& page, int band)
{
    std::vector<int> objects;
    for (size_t i = 0; i < page.Objects.size(); ++i) {
        if (BandOfObject(page, static_cast<int>(i)) == band)
            objects.push_back(static_cast<int>(i));
    }
    return objects;
}

QStringList ChildBandChoices(const ReportPage& page, int band)
{
    const ReportObject* self = &page.Objects[static_cast<size_t>(band)];
    // Names match case-insensitively; when several child bands share a name, the first in the list
    // is the one followed.
    const auto childNamed = [&page](const QString& name) -> const ReportObject* {
        for (const ReportObject& o : page.Objects) {
            if (o.IsBand() && o.BandType == btChild && o.Name.compare(name, Qt::CaseInsensitive) == 0)
                return &o;
        }
        return nullptr;
    };
    QStringList choices;
    for (const ReportObject& candidate : page.Objects) {
        if (!candidate.IsBand() || candidate.BandType != btChild || &candidate == self)
            continue;
        // A candidate is taken when a band other than this one already names it (trimmed, ignoring
        // case); this band's own current child is not counted as taken.
        const bool taken = std::any_of(page.Objects.begin(), page.Objects.end(), [&](const ReportObject& o) {
            return &o != self && o.IsBand() && o.Child.trimmed().compare(candidate.Name, Qt::CaseInsensitive) == 0;
        });
        // Follows the candidate's chain of Child names, and if the chain reaches this band,
        // choosing the candidate would close a loop. The guard caps the walk at one step more than
        // the object count, so a loop further along the chain ends the walk instead of running
        // forever.
        bool loops = false;
        const ReportObject* step = &candidate;
        for (size_t guard = 0; step && !loops && guard <= page.Objects.size(); ++guard) {
            loops = step == self;
            step = step->Child.trimmed().isEmpty() ? nullptr : childNamed(step->Child.trimmed());
        }
        if (!taken && !loops)
            choices << candidate.Name;
    }
    return choices;
}

std::vector<int> BandsInOrder(const ReportPage& page)
{
    std::vector<int> bands;
    for (size_t i = 0; i < page.Objects.size(); ++i) {
        if (page.Objects[i].IsBand())
            bands.push_back(static_cast<int>(i));
    }
    // stable_sort keeps bands that have equal Top in their list order.
    std::stable_sort(bands.begin(), bands.end(), [&page](int a, int b) {
        return page.Objects[static_cast<size_t>(a)].Top < page.Objects[static_cast<size_t>(b)].Top;
    });
    return bands;
}

const std::vector<ReportBandType>& DesignBandTypes()
{
    // Built on the first call; the returned reference stays valid for the rest of the program.
    static const std::vector<ReportBandType> types = {
        btReportTitle,  btPageHeader,   btColumnHeader,  btMasterHeader,    btMasterData,    btMasterFooter,
        btDetailHeader, btDetailData,   btDetailFooter,  btSubDetailHeader, btSubDetailData, btSubDetailFooter,
        btChild,        btColumnFooter, btReportSummary, btPageFooter,      btOverlay};
    return types;
}

QString DesignBandCaption(ReportBandType type)
{
    switch (type) {
    case btReportTitle:
        return UiText("Raportin otsikko");
    case btReportSummary:
        return UiText("Raportin yhteenveto");
    case btPageHeader:
        return UiText("Sivun ylätunniste");
    case btPageFooter:
        return UiText("Sivun alatunniste");
    case btMasterHeader:
        return UiText("Päätason otsake");
    case btMasterData:
        return UiText("Päätason tiedot");
    case btMasterFooter:
        return UiText("Päätason loppu");
    case btDetailHeader:
        return UiText("Alatason otsake");
    case btDetailData:
        return UiText("Alatason tiedot");
    case btDetailFooter:
        return UiText("Alatason loppu");
    case btSubDetailHeader:
        return UiText("Toisen alatason otsake");
    case btSubDetailData:
        return UiText("Toisen alatason tiedot");
    case btSubDetailFooter:
        return UiText("Toisen alatason loppu");
    case btOverlay:
        return UiText("Taustakaista");
    case btColumnHeader:
        return UiText("Sarakkeiden otsake");
    case btColumnFooter:
        return UiText("Sarakkeiden loppu");
    case btChild:
        return UiText("Jatkokaista");
    // Types that are not offered in DesignBandTypes fall through to a caption that adds the type's
    // own name.
    case btGroupHeader:
    case btGroupFooter:
    case btCrossHeader:
    case btCrossData:
    case btCrossFooter:
    case btNone:
        break;
    }
    // Kept from an older template; the engine does not print these.
    return UiText("Kaista, ei tulostu") + QLatin1String(" (") + BandTypeName(type) + QLatin1Char(')');
}

int MinimumBandHeight(const ReportPage& page, int band)
{
    const ReportObject& b = page.Objects[static_cast<size_t>(band)];
    // Each owned object needs Top minus the band's Top plus 1, e.g. a band at 100 that holds an
    // object at 130 needs at least 31. Only top edges count, so objects may still reach below the
    // band's lower edge.
    int height = kMinimumBandHeight;
    for (int i : BandObjects(page, band))
        height = std::max(height, page.Objects[static_cast<size_t>(i)].Top - b.Top + 1);
    return height;
}

void ResizeBand(ReportPage& page, int band, int height)
{
    ReportObject& b = page.Objects[static_cast<size_t>(band)];
    // The requested height is raised to the minimum first, so a band never shrinks past its lowest
    // object's top; delta may then be zero, and nothing changes.
    height = std::max(height, MinimumBandHeight(page, band));
    const int delta = height - b.Height;
    if (delta == 0)
        return;
    // The old lower edge decides which bands follow: every other band whose top is at or below it
    // moves by delta, together with its objects, e.g. a band at 0 growing from 40 to 60 moves a
    // band at 40 down to 60.
    const int bottom = b.Top + std::max(0, b.Height);
    std::vector<int> shift(page.Objects.size(), 0);
    for (size_t i = 0; i < page.Objects.size(); ++i) {
        if (page.Objects[i].IsBand() && static_cast<int>(i) != band && page.Objects[i].Top >= bottom)
            shift[i] = delta;
    }
    shiftBands(page, shift);
    // The height is set only after the shift, because shiftBands assigns objects from the current
    // band extents; a taller band set first could claim objects of the band below, and those
    // objects would then not move.
    page.Objects[static_cast<size_t>(band)].Height = height;
}

int InsertBand(ReportPage& page, ReportBandType type, int after, int height)
{
    // With after >= 0 the new band starts at that band's lower edge; with -1 it starts at the
    // lowest band edge on the page, or at 0 when the page has no bands.
    int top = 0;
    if (after >= 0) {
        const ReportObject& a = page.Objects[static_cast<size_t>(after)];
        top = a.Top + std::max(0, a.Height);
    } else {
        for (const ReportObject& o : page.Objects) {
            if (o.IsBand())
                top = std::max(top, o.Top + std::max(0, o.Height));
        }
    }
    // Finds the nearest band that starts at or below that point. If the gap to it is smaller than
    // the new height, every such band moves down by the shortfall, e.g. top 200, next band at 210
    // and height 30 move them by 20.
    int nextTop = INT_MAX;
    for (size_t i = 0; i < page.Objects.size(); ++i) {
        const ReportObject& o = page.Objects[i];
        if (o.IsBand() && static_cast<int>(i) != after && o.Top >= top)
            nextTop = std::min(nextTop, o.Top);
    }
    if (nextTop != INT_MAX && nextTop - top < height) {
        std::vector<int> shift(page.Objects.size(), 0);
        for (size_t i = 0; i < page.Objects.size(); ++i) {
            if (page.Objects[i].IsBand() && static_cast<int>(i) != after && page.Objects[i].Top >= top)
                shift[i] = height - (nextTop - top);
        }
        shiftBands(page, shift);
    }
    // The band is appended, so its index is the last one; it spans the page's design width and
    // gets a unique name on the stem Band.
    page.Objects.push_back(
        ReportObject::NewBand(type, page.UniqueName(QStringLiteral("Band")), top, height, page.DesignSize().width()));
    return static_cast<int>(page.Objects.size()) - 1;
}

void DeleteObjects(ReportPage& page, const std::vector<int>& selection)
{
    // A set collapses repeated indices and orders them for the erase below; every index must be
    // valid.
    std::set<int> doomed(selection.begin(), selection.end());
    std::vector<int> shift(page.Objects.size(), 0);
    for (int i : selection) {
        const ReportObject& band = page.Objects[static_cast<size_t>(i)];
        if (!band.IsBand())
            continue;
        // A deleted band takes with it the objects BandOfObject assigns to it, and each surviving
        // band at or below its lower edge moves up by its height, so deleting two bands above a
        // third moves the third by the sum of both heights.
        for (int o : BandObjects(page, i))
            doomed.insert(o);
        const int bottom = band.Top + std::max(0, band.Height);
        for (size_t j = 0; j < page.Objects.size(); ++j) {
            if (page.Objects[j].IsBand() && !doomed.count(static_cast<int>(j)) && page.Objects[j].Top >= bottom)
                shift[j] -= std::max(0, band.Height);
        }
    }
    // A band chosen later in the loop may already have been given a shift by an earlier one;
    // zeroing every doomed entry stops it from moving the objects it takes along.
    for (int i : doomed)
        shift[static_cast<size_t>(i)] = 0;
    shiftBands(page, shift);
    // Erases from the highest index down so the indices still to erase stay valid.
    for (auto it = doomed.rbegin(); it != doomed.rend(); ++it)
        page.Objects.erase(page.Objects.begin() + *it);
}

QPoint ClampedMove(const ReportPage& page, const std::vector<int>& selection, int dx, int dy)
{
    const QRect bounds = selectionBounds(page, selection);
    if (bounds.isNull())
        return QPoint();
    const QSize size = page.DesignSize();
    // Objects already outside the page may come back but not go further.
    const int right = bounds.left() + bounds.width();
    const int bottom = bounds.top() + bounds.height();
    // The lower bound is never above 0 and the upper bound never below 0, so std::clamp gets
    // ordered bounds even when the selection already lies partly off the page, e.g. with a left
    // edge at -10 it can move right up to the page edge but not further left.
    dx = std::clamp(dx, std::min(0, -bounds.left()), std::max(0, size.width() - right));
    dy = std::clamp(dy, std::min(0, -bounds.top()), std::max(0, size.height() - bottom));
    return QPoint(dx, dy);
}

void MoveObjects(ReportPage& page, const std::vector<int>& selection, int dx, int dy)
{
    // One clamped distance for the whole selection keeps the objects' relative positions; bands in
    // the selection neither move nor count in the bounds.
    const QPoint move = ClampedMove(page, selection, dx, dy);
    for (int i : selection) {
        ReportObject& o = page.Objects[static_cast<size_t>(i)];
        if (o.IsBand())
            continue;
        o.Left += move.x();
        o.Top += move.y();
    }
}

void AlignObjects(ReportPage& page, const std::vector<int>& selection, DesignEdge edge)
{
    const ReportObject* first = nullptr;
    for (int i : selection) {
        if (!page.Objects[static_cast<size_t>(i)].IsBand()) {
            first = &page.Objects[static_cast<size_t>(i)];
            break;
        }
    }
    if (!first)
        return;
    // Copied so that the reference edges stay fixed while the loop writes to the selected objects,
    // the reference among them.
    const ReportObject reference = *first;
    for (int i : selection) {
        ReportObject& o = page.Objects[static_cast<size_t>(i)];
        if (o.IsBand())
            continue;
        switch (edge) {
        case DesignEdge::Left:
            o.Left = reference.Left;
            break;
        case DesignEdge::Right:
            // Right and bottom alignment keep each object's own size and move it so its far edge
            // matches, e.g. a reference at left 10 with width 50 puts an object of width 20 at
            // left 40.
            o.Left = reference.Left + reference.Width - o.Width;
            break;
        case DesignEdge::Top:
            o.Top = reference.Top;
            break;
        case DesignEdge::Bottom:
            o.Top = reference.Top + reference.Height - o.Height;
            break;
        }
    }
}

namespace {

// Takes the selected non-band objects out and reinserts them as one block at the end (front) or
// the start, keeping their previous relative order; a repeated index moves only once.
std::vector<int> restack(ReportPage& page, const std::vector<int>& selection, bool front)
{
    std::vector<int> moving;
    for (int i : selection) {
        if (!page.Objects[static_cast<size_t>(i)].IsBand())
            moving.push_back(i);
    }
    std::vector<int> ordered = moving;
    std::sort(ordered.begin(), ordered.end());
    ordered.erase(std::unique(ordered.begin(), ordered.end()), ordered.end());
    std::vector<ReportObject> taken;
    for (int i : ordered)
        taken.push_back(page.Objects[static_cast<size_t>(i)]);
    for (auto it = ordered.rbegin(); it != ordered.rend(); ++it)
        page.Objects.erase(page.Objects.begin() + *it);
    // With front, start is taken after the erase, so it equals the count of objects left, e.g. 10
    // objects with 2 moved give start 8.
    const int start = front ? static_cast<int>(page.Objects.size()) : 0;
    page.Objects.insert(front ? page.Objects.end() : page.Objects.begin(), taken.begin(), taken.end());
    // The same objects, in the order they were chosen, at their new places.
    std::vector<int> result;
    // Maps each selected index to its place in the block in the caller's selection order, so the
    // first selected object stays first for alignment.
    for (int i : selection) {
        const auto it = std::find(ordered.begin(), ordered.end(), i);
        if (it != ordered.end())
            result.push_back(start + static_cast<int>(it - ordered.begin()));
    }
    result.erase(std::unique(result.begin(), result.end()), result.end());
    return result;
}

} // namespace

std::vector<int> BringToFront(ReportPage& page, const std::vector<int>& selection)
{
    return restack(page, selection, true);
}

std::vector<int> SendToBack(ReportPage& page, const std::vector<int>& selection)
{
    return restack(page, selection, false);
}

QString CopyObjectsText(const ReportPage& page, const std::vector<int>& selection)
{
    // Objects are copied in page order, whatever the selection order, into the first page of a
    // blank template that takes the source page's paper. The result is an empty string when no
    // non-band object is selected.
    ReportTemplate clip = ReportTemplate::NewBlank();
    ReportPage& target = clip.Pages.front();
    target.SetPaper(page.PaperSize, page.Orientation, page.PaperSizeMM());
    std::vector<int> ordered(selection);
    std::sort(ordered.begin(), ordered.end());
    for (int i : ordered) {
        const ReportObject& o = page.Objects[static_cast<size_t>(i)];
        if (!o.IsBand())
            target.Objects.push_back(o);
    }
    if (target.Objects.empty())
        return QString();
    return SaveReportTemplate(clip);
}

std::vector<int> PasteObjects(ReportPage& page, const QString& text, int dx, int dy)
{
    ReportTemplate clip;
    // Text that fails to load gives no objects instead of an error, so pasting unrelated clipboard
    // text adds nothing.
    try {
        clip = LoadReportTemplate(text);
    } catch (const EReportLoadError&) {
        return {};
    }
    std::vector<int> added;
    if (clip.Pages.empty())
        return added;
    for (ReportObject o : clip.Pages.front().Objects) {
        if (o.IsBand())
            continue;
        // A pasted object keeps its name unless the name is blank or already used on the page; in
        // that case it gets a new name on the stem nameBase gives.
        if (o.Name.trimmed().isEmpty() || page.FindObject(o.Name))
            o.Name = page.UniqueName(nameBase(o));
        // The offset is applied without clamping, so a paste may land partly off the page.
        o.Left += dx;
        o.Top += dy;
        page.Objects.push_back(std::move(o));
        added.push_back(static_cast<int>(page.Objects.size()) - 1);
    }
    return added;
}

// --- the document --------------------------------------------------------------------------------

ReportDesignDocument::ReportDesignDocument(QObject* parent) : QObject(parent)
{
    // Every step keeps two copies of a page; a long session stays within a few tens of megabytes.
    m_undo.setUndoLimit(300);
    SetTemplate(ReportTemplate::NewBlank());
}

ReportDesignDocument::~ReportDesignDocument() = default;

void ReportDesignDocument::SetTemplate(const ReportTemplate& report)
{
    // A drag in progress is dropped without being restored, since the whole template is replaced
    // anyway.
    m_live = false;
    m_undo.clear();
    m_template = report;
    // Ensures at least one page so that Page() has a page to index.
    if (m_template.Pages.empty())
        m_template.Pages.emplace_back();
    m_page = 0;
    m_selection.clear();
    m_undo.setClean();
    emit Changed();
    emit SelectionChanged();
}

void ReportDesignDocument::SetPageIndex(int index)
{
    // An index past either end is pulled to the nearest page.
    index = std::clamp(index, 0, static_cast<int>(m_template.Pages.size()) - 1);
    if (index == m_page)
        return;
    // CancelLive writes its snapshot back to the page at m_page, so it has to run before m_page
    // changes.
    if (m_live)
        CancelLive();
    m_page = index;
    m_selection.clear();
    emit Changed();
    emit SelectionChanged();
}

const ReportPage& ReportDesignDocument::Page() const
{
    // Relies on m_page being in range; each setter in this file clamps it.
    return m_template.Pages[static_cast<size_t>(m_page)];
}

void ReportDesignDocument::SetSelection(Selection selection)
{
    // Out-of-range and repeated indices are dropped before the comparison, so no signal fires when
    // nothing effective changes.
    selection = validSelection(std::move(selection));
    if (selection == m_selection)
        return;
    m_selection = std::move(selection);
    emit SelectionChanged();
}

bool ReportDesignDocument::IsSelected(int index) const
{
    return std::find(m_selection.begin(), m_selection.end(), index) != m_selection.end();
}

// Keeps the first occurrence of each valid index in the original order.
ReportDesignDocument::Selection ReportDesignDocument::validSelection(Selection selection) const
{
    Selection valid;
    const int count = static_cast<int>(Page().Objects.size());
    for (int i : selection) {
        if (i >= 0 && i < count && std::find(valid.begin(), valid.end(), i) == valid.end())
            valid.push_back(i);
    }
    return valid;
}

void ReportDesignDocument::Change(const QString& text, const PageEdit& edit, const QString& mergeKey)
{
    // A drag in progress is reverted first, so the edit starts from the page as it was before the
    // drag.
    if (m_live)
        CancelLive();
    // The edit runs on copies of the page and the selection. The document stays untouched until
    // QUndoStack::push calls redo, which applies the result through Restore.
    ReportPage after = Page();
    Selection selection = m_selection;
    edit(after, selection);
    // An edit that leaves the page equal only updates the selection and adds no undo step.
    if (samePage(after, Page())) {
        SetSelection(selection);
        return;
    }
    // Page() and m_selection still hold the unchanged state here, which becomes the command's
    // before side.
    m_undo.push(new PageCommand(this, m_page, Page(), std::move(after), m_selection, selection, text, mergeKey));
}

void ReportDesignDocument::ChangeTemplate(const QString& text, const std::function<void(ReportTemplate& report)>& edit)
{
    if (m_live)
        CancelLive();
    ReportTemplate after = m_template;
    edit(after);
    // An edit that removes every page is ignored.
    if (after.Pages.empty())
        return;
    // The current page index is pulled back when the edit removed pages at the end.
    const int page = std::min(m_page, static_cast<int>(after.Pages.size()) - 1);
    m_undo.push(new TemplateCommand(this, m_template, std::move(after), m_page, page, text));
}

void ReportDesignDocument::BeginLive()
{
    // A second call while a drag is live keeps the first snapshot, so the before state stays the
    // page as it was when the drag began.
    if (m_live)
        return;
    m_live = true;
    m_liveBefore = Page();
    m_liveSelection = m_selection;
}

ReportPage& ReportDesignDocument::LivePage()
{
    // Edits through this reference reach the template directly; only EndLive records them for
    // undo, by comparing the page with the snapshot.
    return m_template.Pages[static_cast<size_t>(m_page)];
}

void ReportDesignDocument::UpdateLive()
{
    // Only signals; the caller has already edited the page through LivePage.
    emit Changed();
}

void ReportDesignDocument::EndLive(const QString& text)
{
    if (!m_live)
        return;
    m_live = false;
    // A drag that ends where it began adds no step.
    if (samePage(m_liveBefore, Page()))
        return;
    // The command runs from the snapshot to the current page, and push runs redo, which writes the
    // same page back and validates the selection again. The empty merge key keeps each drag a
    // separate step.
    m_undo.push(
        new PageCommand(this, m_page, std::move(m_liveBefore), Page(), m_liveSelection, m_selection, text, QString()));
}

void ReportDesignDocument::CancelLive()
{
    if (!m_live)
        return;
    m_live = false;
    m_template.Pages[static_cast<size_t>(m_page)] = m_liveBefore;
    // The snapshot's selection is checked against the restored page.
    m_selection = validSelection(m_liveSelection);
    emit Changed();
    emit SelectionChanged();
}

void ReportDesignDocument::Restore(int page, const ReportPage& content, const Selection& selection)
{
    // An undo in the middle of a drag ends the drag where it is.
    m_live = false;
    // Restore also switches to the command's page, so undoing an edit made on another page brings
    // that page back into view; the clamp keeps the index within the current pages.
    m_page = std::clamp(page, 0, static_cast<int>(m_template.Pages.size()) - 1);
    m_template.Pages[static_cast<size_t>(m_page)] = content;
    m_selection = validSelection(selection);
    emit Changed();
    emit SelectionChanged();
}

void ReportDesignDocument::RestoreTemplate(const ReportTemplate& report, int page)
{
    m_live = false;
    m_template = report;
    m_page = std::clamp(page, 0, static_cast<int>(m_template.Pages.size()) - 1);
    // The selection is cleared because indices from the replaced template need not match the
    // restored one.
    m_selection.clear();
    emit Changed();
    emit SelectionChanged();
}
