/*
 * Shows a prepared report one page at a time in a modal dialog and sends it to a printer or a PDF
 * file. ReportPageView is the only child of the scroll box and draws the current page through
 * RenderReportPage at whatever size UpdateView gives it. UpdateView reads m_page, m_zoomMode and
 * m_percent, sizes the view from PixelsPerMM and refreshes the page label, the navigation buttons
 * and the zoom box. SetPage and SetZoom change that state and call UpdateView, and resize and show
 * events call it again because the fitting zoom modes depend on the viewport. PrintPreparedReport
 * draws a page range on a printer with the same renderer.
 */
#include "printing/ReportPreview.h"

#include "app/ResourceStrings.h"
#include "app/UserDialogs.h"
#include "controls/RuvoComponents.h"
#include "printing/ReportEngine.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// When set through SetPrintDialog, Print calls this in place of a QPrintDialog. It is empty by
// default and is shared by every preview window in the process.
std::function<bool(QPrinter&, QWidget*)> s_printDialog;

// Percent entries of the zoom box after its two fitting entries, and the stops ZoomStep moves
// between. They must stay ascending, because ZoomStep takes the first larger entry and the last
// smaller one.
const int kZoomSteps[] = {25, 50, 75, 100, 125, 150, 200, 300, 400};

// Builds a page layout in millimetres with zero margins from the exact paper size, keeping the
// page's width and height as given with Portrait orientation.
QPageLayout paperLayout(const QSizeF& mm)
{
    return QPageLayout(QPageSize(mm, QPageSize::Millimeter, QString(), QPageSize::ExactMatch), QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter, QMarginsF(0, 0, 0, 0));
}

} // namespace

// Draws one page of the report at the size it is given.
class ReportPageView final : public QWidget
{
public:
    explicit ReportPageView(QWidget* parent) : QWidget(parent)
    {
        // The page takes no focus, so keys stay with the scroll box, whose event filter handles
        // Home and End.
        setFocusPolicy(Qt::NoFocus);
        // paintEvent fills the whole rectangle white before drawing, so Qt need not erase the
        // background first.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    // Points into the window's m_report. UpdateView sets it on every refresh and leaves it null
    // when the report has no pages; then only a blank sheet with its border is drawn.
    const PreparedPage* Page = nullptr;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        if (Page)
            RenderReportPage(*Page, painter, QRectF(rect()));
        // The grey border is drawn after the page so report content cannot cover it. Shrinking by
        // one pixel keeps the right and bottom edges inside the widget.
        painter.setPen(QColor(0x80, 0x80, 0x80));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

// Builds the toolbar and the scroll box and wires buttons, zoom box and shortcuts to SetPage,
// SetZoom, ZoomStep, Print and SaveAsPdf. It then sizes the window and calls UpdateView, so the
// label and buttons are right before the first show. The report is held by value in m_report.
ReportPreviewWindow::ReportPreviewWindow(const PreparedReport& report, QWidget* parent)
    : QDialog(parent), m_report(report)
{
    setObjectName(QStringLiteral("ReportPreviewWindow"));
    // A blank title gives the base title alone; otherwise " - " and the title follow it.
    setWindowTitle(m_report.Title.trimmed().isEmpty() ? RS(rspreviewtitle)
                                                      : RS(rspreviewtitle) + QLatin1String(" - ") + m_report.Title);
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    setSizeGripEnabled(true);

    auto makeButton = [this](const char* name, const QString& text) {
        auto* button = new TRuvoButton(this);
        button->setObjectName(QLatin1String(name));
        button->setText(text);
        // With auto-default off, no button becomes the dialog's default, so Enter does not print
        // or close by itself.
        button->setAutoDefault(false);
        return button;
    };
    // Page buttons show arrows so that the bar fits an 800 pixel screen; their names and tips say what they do.
    auto pageButton = [&](const char* name, const char* arrow, TResourceString text, const QKeySequence& keys) {
        TRuvoButton* button = makeButton(name, QString::fromUtf8(arrow));
        QString plain = RS(text);
        // Resource texts carry '&' accelerator marks. They are removed for the accessible name and
        // the tooltip, and the tooltip adds the key sequence in the platform's own notation.
        plain.remove(QLatin1Char('&'));
        button->setAccessibleName(plain);
        button->setToolTip(plain + QLatin1String(" (") + keys.toString(QKeySequence::NativeText) + QLatin1Char(')'));
        // The width is held between three "M" widths and twice the button's height, so the arrow
        // buttons stay narrow.
        button->setMinimumWidth(button->fontMetrics().horizontalAdvance(QStringLiteral("MMM")));
        button->setMaximumWidth(button->sizeHint().height() * 2);
        return button;
    };
    m_first = pageButton("ButtonFirstPage", "|\u25C0", rspreviewfirstpage, QKeySequence(Qt::CTRL | Qt::Key_Home));
    m_previous = pageButton("ButtonPreviousPage", "\u25C0", rspreviewpreviouspage, QKeySequence(Qt::Key_PageUp));
    m_next = pageButton("ButtonNextPage", "\u25B6", rspreviewnextpage, QKeySequence(Qt::Key_PageDown));
    m_last = pageButton("ButtonLastPage", "\u25B6|", rspreviewlastpage, QKeySequence(Qt::CTRL | Qt::Key_End));
    m_pageLabel = new QLabel(this);
    m_pageLabel->setObjectName(QStringLiteral("LabelPage"));
    m_zoom = new TRuvoComboBox(this);
    m_zoom->setObjectName(QStringLiteral("ComboBoxZoom"));
    m_zoom->setAccessibleName(RS(rspreviewzoom));
    m_zoom->addItem(RS(rspreviewwholepage));
    m_zoom->addItem(RS(rspreviewpagewidth));
    // Each percent entry stores its number as item data. The two fitting entries carry none, which
    // is why the activated handler tests indices 0 and 1 before reading data.
    for (int percent : kZoomSteps)
        m_zoom->addItem(QStringLiteral("%1 %").arg(percent), percent);
    auto* zoomLabel = new QLabel(RS(rspreviewzoom) + QLatin1Char(':'), this);
    // An accelerator in the label text moves focus to the zoom box.
    zoomLabel->setBuddy(m_zoom);
    TRuvoButton* print = makeButton("ButtonPrint", RS(rspreviewprint));
    TRuvoButton* save = makeButton("ButtonSavePdf", RS(rspreviewsavepdf));
    TRuvoButton* close = makeButton("ButtonClose", RS(rspreviewclose));

    auto* bar = new QHBoxLayout;
    bar->addWidget(m_first);
    bar->addWidget(m_previous);
    bar->addWidget(m_pageLabel);
    bar->addWidget(m_next);
    bar->addWidget(m_last);
    bar->addSpacing(16);
    bar->addWidget(zoomLabel);
    bar->addWidget(m_zoom);
    bar->addStretch(1);
    bar->addWidget(print);
    bar->addWidget(save);
    bar->addWidget(close);

    m_scroll = new TRuvoScrollBox(this);
    m_scroll->setObjectName(QStringLiteral("ScrollBoxPage"));
    // A page smaller than the viewport is centred in it.
    m_scroll->setAlignment(Qt::AlignCenter);
    m_scroll->setBackgroundRole(QPalette::Dark);
    // Strong focus lets the scroll box receive the key presses that eventFilter reads. The filter
    // is installed on the scroll box itself, which is why eventFilter compares the watched object
    // with m_scroll.
    m_scroll->setFocusPolicy(Qt::StrongFocus);
    m_view = new ReportPageView(m_scroll);
    m_scroll->setWidget(m_view);
    m_scroll->installEventFilter(this);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    // Stretch 1 gives all extra height to the page area and none to the toolbar.
    layout->addWidget(m_scroll, 1);

    connect(m_first, &QPushButton::clicked, this, [this] { SetPage(0); });
    // Indices out of range, such as -1 on the first page or PageCount() on the last, are clamped
    // by SetPage, so the handlers need no bounds checks.
    connect(m_previous, &QPushButton::clicked, this, [this] { SetPage(m_page - 1); });
    connect(m_next, &QPushButton::clicked, this, [this] { SetPage(m_page + 1); });
    connect(m_last, &QPushButton::clicked, this, [this] { SetPage(PageCount() - 1); });
    // activated is emitted only when the user picks an entry, not when UpdateView calls
    // setCurrentIndex. The box therefore does not feed back into SetZoom.
    connect(m_zoom, &QComboBox::activated, this, [this](int index) {
        if (index == 0)
            SetZoom(zmWholePage);
        else if (index == 1)
            SetZoom(zmPageWidth);
        else
            SetZoom(zmPercent, m_zoom->itemData(index).toInt());
    });
    connect(print, &QPushButton::clicked, this, &ReportPreviewWindow::Print);
    connect(save, &QPushButton::clicked, this, &ReportPreviewWindow::SaveAsPdf);
    // Close accepts the dialog; Escape rejects it through QDialog's own key handling.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    auto shortcut = [this](const QKeySequence& keys, auto slot) {
        auto* s = new QShortcut(keys, this);
        // A window-wide context makes the keys work anywhere in the dialog, including when a
        // toolbar button has focus.
        s->setContext(Qt::WindowShortcut);
        connect(s, &QShortcut::activated, this, slot);
    };
    shortcut(QKeySequence(Qt::Key_PageDown), [this] { SetPage(m_page + 1); });
    shortcut(QKeySequence(Qt::Key_PageUp), [this] { SetPage(m_page - 1); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Home), [this] { SetPage(0); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_End), [this] { SetPage(PageCount() - 1); });
    shortcut(QKeySequence::ZoomIn, [this] { ZoomStep(1); });
    // Keyboards that have "+" above "=" zoom with Ctrl+= as well; a second binding of the same keys would
    // make both ambiguous.
    if (!QKeySequence::keyBindings(QKeySequence::ZoomIn).contains(QKeySequence(Qt::CTRL | Qt::Key_Equal)))
        shortcut(QKeySequence(Qt::CTRL | Qt::Key_Equal), [this] { ZoomStep(1); });
    shortcut(QKeySequence::ZoomOut, [this] { ZoomStep(-1); });
    // Ctrl+0 returns to 100 %, which is the paper's real size at the screen's logical dpi.
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_0), [this] { SetZoom(zmPercent, 100); });
    shortcut(QKeySequence::Print, [this] { Print(); });
    shortcut(QKeySequence::Save, [this] { SaveAsPdf(); });

    // The width is at most 1000 pixels, and the height is nine tenths of the available height but
    // at least 400. For example, an available area of 1920 × 1040 gives 1000 × 936.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        resize(std::min(available.width(), 1000), std::max(400, available.height() * 9 / 10));
    }
    // Focus starts on the page, so Page Up/Down, Home and End work at once. UpdateView runs here
    // with the initial viewport, and again on show and resize.
    m_scroll->setFocus();
    UpdateView();
}

ReportPreviewWindow::~ReportPreviewWindow() = default;

// Replaces the print-dialog hook for all windows. An empty function brings back the QPrintDialog.
void ReportPreviewWindow::SetPrintDialog(std::function<bool(QPrinter& printer, QWidget* parent)> dialog)
{
    s_printDialog = std::move(dialog);
}

void ReportPreviewWindow::SetPage(int index)
{
    // Clamps the index to 0 .. PageCount() - 1. With no pages the upper bound is held at 0. For
    // example, with 5 pages an index of 7 becomes 4 and -1 becomes 0.
    const int clamped = std::clamp(index, 0, std::max(0, PageCount() - 1));
    // Returning when nothing changes keeps the scroll position, for example when Page Down is
    // pressed on the last page.
    if (clamped == m_page)
        return;
    m_page = clamped;
    UpdateView();
    // A newly shown page starts at its top.
    m_scroll->verticalScrollBar()->setValue(0);
}

void ReportPreviewWindow::SetZoom(ZoomMode mode, int percent)
{
    m_zoomMode = mode;
    // The percent is clamped to 10 .. 800 so the percent scale can neither vanish nor grow without
    // bound. The fitting modes ignore it.
    m_percent = std::clamp(percent, 10, 800);
    UpdateView();
}

void ReportPreviewWindow::ZoomStep(int direction)
{
    // The current scale is expressed as a percent of real size, so stepping also works from a
    // fitting mode. For example, at 96 logical dpi real size is 3.78 px/mm. A whole-page fit of
    // 2.5 px/mm gives 66 %, so zooming in goes to 75 and zooming out goes to 50.
    const int current = qRound(PixelsPerMM() / (logicalDpiX() / 25.4) * 100);
    int next = current;
    // Zooming in takes the first step above the current percent, or the largest step if none is
    // larger. Zooming out takes the last step below, or the smallest.
    if (direction > 0) {
        next = kZoomSteps[std::size(kZoomSteps) - 1];
        for (int step : kZoomSteps) {
            if (step > current) {
                next = step;
                break;
            }
        }
    } else {
        next = kZoomSteps[0];
        for (int step : kZoomSteps) {
            if (step < current)
                next = step;
        }
    }
    SetZoom(zmPercent, next);
}

double ReportPreviewWindow::PixelsPerMM() const
{
    // With no pages a size of 210 × 297 mm is used, so the fitting modes still give a scale.
    const QSizeF paper = PageCount() > 0 ? m_report.Pages[static_cast<size_t>(m_page)].PaperMM : QSizeF(210, 297);
    // A margin of 16 pixels is left around the page inside the viewport.
    const QSize room = m_scroll->viewport()->size() - QSize(16, 16);
    const double actual = logicalDpiX() / 25.4;
    switch (m_zoomMode) {
    case zmWholePage:
        // Whole page takes the smaller of the two fits. For example, room of 984 × 800 and paper
        // of 210 × 297 mm gives min(4.69, 2.69) = 2.69 px/mm. The lower bound of 0.1 keeps a tiny
        // viewport from giving a zero or negative scale.
        return std::max(0.1, std::min(room.width() / paper.width(), room.height() / paper.height()));
    case zmPageWidth:
        // Page width leaves room for the vertical scroll bar, which appears as soon as the page is
        // taller than the viewport.
        return std::max(0.1, (room.width() - m_scroll->verticalScrollBar()->sizeHint().width()) / paper.width());
    case zmPercent:
        break;
    }
    // Percent mode is real size times the percent. For example, 96 dpi at 150 % gives 3.78 × 1.5 =
    // 5.67 px/mm.
    return actual * m_percent / 100.0;
}

void ReportPreviewWindow::UpdateView()
{
    const int count = PageCount();
    // Page is set before PixelsPerMM runs, and both read the same m_page, so the view's size
    // matches the page it draws.
    m_view->Page = count > 0 ? &m_report.Pages[static_cast<size_t>(m_page)] : nullptr;
    const QSizeF paper = count > 0 ? m_view->Page->PaperMM : QSizeF(210, 297);
    const double scale = PixelsPerMM();
    // The view is at least 1 × 1 pixels whatever the scale.
    m_view->resize(std::max(1, qRound(paper.width() * scale)), std::max(1, qRound(paper.height() * scale)));
    m_view->update();
    m_pageLabel->setText(
        RSFormat(rspreviewpage, {QString::number(count > 0 ? m_page + 1 : 0), QString::number(count)}));
    // First/previous are enabled only after the first page, and next/last only before the last.
    // With no pages all four are disabled.
    m_first->setEnabled(m_page > 0);
    m_previous->setEnabled(m_page > 0);
    m_next->setEnabled(m_page + 1 < count);
    m_last->setEnabled(m_page + 1 < count);
    // The fitting modes select the first two entries. A percent selects its own entry, and a
    // percent not in the list selects index 2.
    m_zoom->setCurrentIndex(m_zoomMode == zmWholePage   ? 0
                            : m_zoomMode == zmPageWidth ? 1
                                                        : std::max(2, m_zoom->findData(m_percent)));
}

bool ReportPreviewWindow::eventFilter(QObject* watched, QEvent* event)
{
    // On the page, Home and End go to the first and last page (elsewhere they keep their own meaning).
    if (watched == m_scroll && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Only unmodified Home and End are taken, so Ctrl+Home and Ctrl+End still reach the
        // shortcuts. Returning true stops the scroll box from scrolling to its top or bottom
        // instead.
        if (key->modifiers() == Qt::NoModifier && (key->key() == Qt::Key_Home || key->key() == Qt::Key_End)) {
            SetPage(key->key() == Qt::Key_Home ? 0 : PageCount() - 1);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void ReportPreviewWindow::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // The fitting scales depend on the viewport size, so each resize recomputes the view.
    UpdateView();
}

void ReportPreviewWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The viewport has its final size only once the dialog is shown, so the view is sized again
    // here.
    UpdateView();
}

void ReportPreviewWindow::Print()
{
    // An empty report opens no print dialog.
    if (PageCount() == 0)
        return;
    QPrinter printer(QPrinter::HighResolution);
    // Full-page mode puts the origin at the paper's corner, ignoring printer margins. This matches
    // the renderer, which draws the whole sheet.
    printer.setFullPage(true);
    printer.setDocName(m_report.Title);
    // The printer starts with the first page's paper, so the dialog shows that size.
    // PrintPreparedReport sets each page's own size again.
    printer.setPageLayout(paperLayout(m_report.Pages.front().PaperMM));
    // The range starts as all pages, and the dialog limits choices to 1 .. PageCount().
    printer.setFromTo(1, PageCount());
    bool accepted = false;
    if (s_printDialog) {
        accepted = s_printDialog(printer, this);
    } else {
        QPrintDialog dialog(&printer, this);
        dialog.setMinMax(1, PageCount());
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
        accepted = dialog.exec() == QDialog::Accepted;
    }
    if (!accepted)
        return;
    try {
        // The chosen range is passed on. PrintPreparedReport reads 0 or less at either end as the
        // first or the last page.
        PrintPreparedReport(m_report, printer, printer.fromPage(), printer.toPage());
    } catch (const ERuvoError& e) {
        UserDialogs::Error(this, RS(rserrordlgtitle),
                           RS(rspreviewprintfailed) + QLatin1String(" (") + e.Message() + QLatin1Char(')'));
    }
}

void ReportPreviewWindow::SaveAsPdf()
{
    // The suggested file name is the trimmed title, or a default name when the title is blank,
    // plus ".pdf".
    const QString name =
        (m_report.Title.trimmed().isEmpty() ? RS(rspreviewdefaultfilename) : m_report.Title.trimmed()) +
        QLatin1String(".pdf");
    QString path = UserDialogs::SaveFileName(this, RS(rspreviewsavepdftitle), name, RS(rspreviewpdffilter));
    // An empty path means the save dialog was cancelled.
    if (path.isEmpty())
        return;
    // ".pdf" is added unless the path already ends with it in any case. For example, "Invoice"
    // becomes "Invoice.pdf", and "A.PDF" stays as it is.
    if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        path += QLatin1String(".pdf");
    try {
        ExportReportToPdf(m_report, path);
    } catch (const ERuvoError& e) {
        UserDialogs::Error(this, RS(rserrordlgtitle),
                           RS(rspreviewpdfsavefailed) + QLatin1String(" (") + e.Message() + QLatin1Char(')'));
    }
}

void PrintPreparedReport(const PreparedReport& report, QPrinter& printer, int fromPage, int toPage)
{
    const int count = static_cast<int>(report.Pages.size());
    // Pages are 1-based. A bound of 0 or less means the first or the last page, and bounds past
    // the end are cut to the page count. For example, with 3 pages, from 2 to 9 prints pages 2 and
    // 3.
    const int first = fromPage > 0 ? std::min(fromPage, count) : 1;
    const int last = toPage > 0 ? std::min(toPage, count) : count;
    if (count == 0 || first > last)
        return;
    printer.setFullPage(true);
    // The first page's paper must be set before the painter opens the printer, since begin starts
    // that page.
    printer.setPageLayout(paperLayout(report.Pages[static_cast<size_t>(first - 1)].PaperMM));
    QPainter painter;
    if (!painter.begin(&printer))
        throw ERuvoError(QStringLiteral("The printer cannot be opened"));
    for (int i = first; i <= last; ++i) {
        const PreparedPage& page = report.Pages[static_cast<size_t>(i - 1)];
        // Each later page gets its own paper size before newPage, so mixed page sizes print
        // correctly.
        if (i > first) {
            printer.setPageLayout(paperLayout(page.PaperMM));
            if (!printer.newPage())
                throw ERuvoError(QStringLiteral("The printer did not take page %1").arg(i));
        }
        // The target is in printer dots, so the page fills the sheet. For example, at 600 dpi 210
        // mm is 4960.6 dots wide.
        const double dotsPerMM = printer.resolution() / 25.4;
        RenderReportPage(page, painter,
                         QRectF(0, 0, page.PaperMM.width() * dotsPerMM, page.PaperMM.height() * dotsPerMM));
    }
    if (!painter.end())
        throw ERuvoError(QStringLiteral("Printing did not finish"));
}

bool ShowReport(Report& report, QWidget* parent)
{
    // On a preparing failure the report's last error is shown, and no window opens.
    if (!report.PrepareReport()) {
        UserDialogs::Error(parent, RS(rserrordlgtitle), report.LastError());
        return false;
    }
    // The window receives report.Prepared() and keeps its own PreparedReport.
    ReportPreviewWindow window(report.Prepared(), parent);
    window.exec();
    // The result is true whenever the window was shown, however it was closed.
    return true;
}
