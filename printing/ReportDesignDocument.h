#pragma once

#include "printing/ReportTemplate.h"

#include <QObject>
#include <QUndoStack>

#include <functional>
#include <vector>

// The template a designer edits, its selection and its undo history, and the edits that keep bands stacked.
// Positions are the template's design pixels; the user sees millimetres.

// Design pixels per millimetre across and down the page (A4 portrait is 752 x 1071).
double DesignPixelsPerMMX();
double DesignPixelsPerMMY();
int DesignXFromMM(double mm);
int DesignYFromMM(double mm);
double DesignMMFromX(double x);
double DesignMMFromY(double y);
// The nearest grid line to a position, for a grid of stepMM millimetres.
int SnapDesignX(int x, double stepMM);
int SnapDesignY(int y, double stepMM);

// The band an object prints in, as the engine assigns it (the first band by type whose height holds the
// object's top edge), or -1.
int BandOfObject(const ReportPage& page, int index);
// The objects that print in a band.
std::vector<int> BandObjects(const ReportPage& page, int band);
// Bands from the top of the page down.
std::vector<int> BandsInOrder(const ReportPage& page);
// The child bands the band may name: on its page, not itself, not one that another band names already, and none
// whose own chain of children leads back to the band.
QStringList ChildBandChoices(const ReportPage& page, int band);
// The band types the engine prints, in the order a designer offers them.
const std::vector<ReportBandType>& DesignBandTypes();
// A band type as the user sees it ("Päätason tiedot").
QString DesignBandCaption(ReportBandType type);
// The lowest height a band can take without leaving its objects' top edges outside it.
int MinimumBandHeight(const ReportPage& page, int band);
// Gives a band a new height; the bands below and their objects move with its lower edge.
void ResizeBand(ReportPage& page, int band, int height);
// Adds a band under another one (or at the bottom of the stack when after is -1); the bands below move
// down when there is not room for it. Returns the new band's index.
int InsertBand(ReportPage& page, ReportBandType type, int after, int height);
// Removes objects; a band goes with its objects and the bands below move up into its place.
void DeleteObjects(ReportPage& page, const std::vector<int>& selection);
// Moves objects (not bands) by a distance kept so that they stay on the page.
void MoveObjects(ReportPage& page, const std::vector<int>& selection, int dx, int dy);
// What MoveObjects would move the objects by.
QPoint ClampedMove(const ReportPage& page, const std::vector<int>& selection, int dx, int dy);

enum class DesignEdge
{
    Left,
    Right,
    Top,
    Bottom
};
// Lines up the edges of the selected objects with the first one's.
void AlignObjects(ReportPage& page, const std::vector<int>& selection, DesignEdge edge);
// Moves objects to the end (drawn last, in front) or the start of the page; returns their new indices.
std::vector<int> BringToFront(ReportPage& page, const std::vector<int>& selection);
std::vector<int> SendToBack(ReportPage& page, const std::vector<int>& selection);
// The selected objects (bands left out) as a template text, and back: the objects are added to the page
// under new names, moved by (dx, dy); returns their indices.
QString CopyObjectsText(const ReportPage& page, const std::vector<int>& selection);
std::vector<int> PasteObjects(ReportPage& page, const QString& text, int dx, int dy);

class ReportDesignDocument final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReportDesignDocument)

public:
    using Selection = std::vector<int>;
    using PageEdit = std::function<void(ReportPage& page, Selection& selection)>;

    explicit ReportDesignDocument(QObject* parent = nullptr);
    ~ReportDesignDocument() override;

    // Starts over with a template: no history, nothing changed.
    void SetTemplate(const ReportTemplate& report);
    const ReportTemplate& Template() const { return m_template; }
    int PageIndex() const { return m_page; }
    void SetPageIndex(int index);
    const ReportPage& Page() const;
    QUndoStack& UndoStack() { return m_undo; }

    // The selected objects in the order they were chosen; the first one is what alignment follows.
    const Selection& Selected() const { return m_selection; }
    void SetSelection(Selection selection);
    bool IsSelected(int index) const;
    bool HasSelection() const { return !m_selection.empty(); }

    // One undoable change of the current page. Consecutive changes with the same non-empty merge key are one
    // step (typing, arrow keys).
    void Change(const QString& text, const PageEdit& edit, const QString& mergeKey = QString());
    // A change of the whole template (pages, title).
    void ChangeTemplate(const QString& text, const std::function<void(ReportTemplate& report)>& edit);

    // A mouse drag changes the page as it goes; the end makes it one step, a cancel puts it back.
    void BeginLive();
    ReportPage& LivePage();
    void UpdateLive();
    void EndLive(const QString& text);
    void CancelLive();
    bool IsLive() const { return m_live; }

    // Used by the undo steps.
    void Restore(int page, const ReportPage& content, const Selection& selection);
    void RestoreTemplate(const ReportTemplate& report, int page);

signals:
    // The content of the current page, or which page is current, changed.
    void Changed();
    void SelectionChanged();

private:
    Selection validSelection(Selection selection) const;

    ReportTemplate m_template;
    int m_page = 0;
    Selection m_selection;
    QUndoStack m_undo;
    bool m_live = false;
    ReportPage m_liveBefore;
    Selection m_liveSelection;
};
