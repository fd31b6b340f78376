/*
 * Runs the report designer dialog: the menus, toolbar, page tabs, design canvas, properties panel
 * and status bar all work on one shared ReportDesignDocument. Open loads the template text into
 * that document and falls back to a blank template when loading fails. Every edit goes through the
 * document's Change or ChangeTemplate as one undoable step, and the document's Changed and
 * SelectionChanged signals refresh the tabs, title, enabled actions and status line. Save, preview
 * and close first call CommitPending so that text still being typed in the panel is part of the
 * template. Objects travel over the clipboard in a private MIME format.
 */
#include "printing/ReportDesigner.h"

#include "app/ResourceStrings.h"
#include "app/UiText.h"
#include "app/UserDialogs.h"
#include "controls/RuvoComponents.h"
#include "printing/ReportDesignCanvas.h"
#include "printing/ReportDesignDocument.h"
#include "printing/ReportDesignProperties.h"
#include "printing/ReportEngine.h"
#include "printing/ReportPreview.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Private clipboard format for copied objects: Paste and the Paste action's enabled state accept
// only data in this format, while plain text is set alongside it.
const char* const kObjectsMime = "application/x-ruvo-report-objects";
// Height, in design units, that InsertBand gives a newly added band.
constexpr int kNewBandHeight = 40;
// Fixed pixel width of the scroll box that holds the properties panel.
constexpr int kPropertiesWidth = 270;
// The logo frame of the built-in invoice templates.
const QSize kPictureBox(192, 74);

// Formats millimetres with one decimal in the user's locale, for example 12.34 becomes "12.3", or
// "12,3" in a Finnish locale.
QString mm(double value)
{
    return QLocale().toString(value, 'f', 1);
}

} // namespace

// Prepares a report for previewing without real data: each variable prints its sample value, or
// else its own name, and the report dataset is given a single record.
void FillSampleReport(Report& report, const TReportDesignBinding& binding)
{
    report.ClearDatasets();
    // A negative sample record count is clamped to zero.
    report.UnknownDatasetRecords = std::max(0, binding.SampleRecords);
    // A blank or whitespace-only dataset name leaves the report without a named dataset.
    if (!binding.ReportDataset.trimmed().isEmpty()) {
        report.Dataset = binding.ReportDataset;
        report.AddDataset(binding.ReportDataset, ReportDataset::Counted(1));
    }
    std::map<QString, QString> values = binding.SampleValues;
    // emplace does not overwrite, so a sample value wins over the variable's own name; for
    // example, Variables {"Customer"} with no sample for it prints "Customer".
    for (const QString& name : binding.Variables)
        values.emplace(name, name);
    // The lambda owns the moved map, so it stays valid after the binding is gone; names that are
    // not in the map leave the value unchanged.
    report.OnGetValue = [values = std::move(values)](const QString& name, QVariant& value) {
        const auto it = values.find(name);
        if (it != values.end())
            value = it->second;
    };
    report.OnEnterRect = nullptr;
}

// The document is created first because the canvas and the panel keep references to it.
TReportDesigner::TReportDesigner(QWidget* parent)
    : QDialog(parent), m_document(std::make_unique<ReportDesignDocument>())
{
    setObjectName(QStringLiteral("FormReportDesigner"));
    // Adds the maximize and minimize buttons that a dialog lacks by default.
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    setSizeGripEnabled(true);

    m_canvas = new ReportDesignCanvas(*m_document, this);
    m_properties = new ReportDesignProperties(*m_document, this);
    // Must come after the canvas exists, because the onPage helper moves some actions onto
    // m_canvas.
    CreateActions();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* menuBar = new QMenuBar(this);
    menuBar->setObjectName(QStringLiteral("MenuBar"));
    layout->setMenuBar(menuBar);

    auto* toolBar = new QToolBar(this);
    toolBar->setObjectName(QStringLiteral("ToolBar"));
    toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    toolBar->addAction(m_save);
    toolBar->addAction(m_preview);
    toolBar->addSeparator();
    toolBar->addAction(m_undo);
    toolBar->addAction(m_redo);
    toolBar->addSeparator();
    toolBar->addAction(m_addText);
    toolBar->addAction(m_addLine);
    toolBar->addAction(m_addRectangle);
    toolBar->addAction(m_addPicture);
    // The band menu is created here and is also reused by CreateMenus for the Insert menu, so
    // CreateMenus has to run after this point.
    m_bandMenu = new QMenu(UiText("K&aista"), this);
    m_bandMenu->setObjectName(QStringLiteral("MenuAddBand"));
    // One action per band type; each lambda captures its own type.
    for (ReportBandType type : DesignBandTypes()) {
        QAction* action = m_bandMenu->addAction(DesignBandCaption(type));
        action->setObjectName(QStringLiteral("ActionAddBand_") + BandTypeName(type));
        connect(action, &QAction::triggered, this, [this, type] { AddBand(type); });
    }
    auto* bandButton = new QToolButton(toolBar);
    bandButton->setObjectName(QStringLiteral("ButtonAddBand"));
    bandButton->setText(UiText("Kaista"));
    bandButton->setMenu(m_bandMenu);
    // InstantPopup opens the band menu on any click, because the button itself has no action.
    bandButton->setPopupMode(QToolButton::InstantPopup);
    toolBar->addWidget(bandButton);
    toolBar->addSeparator();
    m_zoom = new TRuvoComboBox(toolBar);
    m_zoom->setObjectName(QStringLiteral("ComboBoxZoom"));
    m_zoom->setAccessibleName(UiText("Suurennos"));
    // Item data 0 stands for page width; the activated handler maps 0 to zmPageWidth and any other
    // value to that percent.
    m_zoom->addItem(UiText("Sivun leveys"), 0);
    for (int percent : {75, 100, 150, 200})
        m_zoom->addItem(QStringLiteral("%1 %").arg(percent), percent);
    m_zoom->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    toolBar->addWidget(m_zoom);
    toolBar->addAction(m_grid);
    toolBar->addAction(m_snap);
    layout->addWidget(toolBar);

    m_pages = new QTabBar(this);
    m_pages->setObjectName(QStringLiteral("TabBarPages"));
    // Without focus the tabs never take the keyboard away from the canvas or the panel.
    m_pages->setFocusPolicy(Qt::NoFocus);
    m_pages->setExpanding(false);
    m_pages->setElideMode(Qt::ElideRight);

    auto* pageColumn = new QVBoxLayout;
    pageColumn->setSpacing(0);
    pageColumn->addWidget(m_pages);
    pageColumn->addWidget(m_canvas, 1);

    auto* propertiesBox = new TRuvoScrollBox(this);
    propertiesBox->setObjectName(QStringLiteral("ScrollBoxProperties"));
    propertiesBox->setWidgetResizable(true);
    propertiesBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    propertiesBox->setWidget(m_properties);
    // With the horizontal bar off and widgetResizable on, the panel is laid out to the box's fixed
    // width and scrolls only vertically.
    propertiesBox->setFixedWidth(kPropertiesWidth);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(4, 4, 4, 0);
    body->addLayout(pageColumn, 1);
    body->addWidget(propertiesBox);
    layout->addLayout(body, 1);

    auto* statusBar = new QStatusBar(this);
    statusBar->setObjectName(QStringLiteral("StatusBar"));
    statusBar->setSizeGripEnabled(false);
    m_cursorLabel = new TRuvoElidedLabel(statusBar);
    m_cursorLabel->setObjectName(QStringLiteral("LabelCursor"));
    m_selectionLabel = new TRuvoElidedLabel(statusBar);
    m_selectionLabel->setObjectName(QStringLiteral("LabelSelectionSize"));
    statusBar->addWidget(m_cursorLabel, 1);
    statusBar->addWidget(m_selectionLabel, 2);
    auto* saveClose = new TRuvoButton(statusBar);
    saveClose->setObjectName(QStringLiteral("ButtonSaveClose"));
    saveClose->setText(UiText("Tallenna ja sulje"));
    // Without autoDefault, pressing Enter in a field does not trigger these dialog buttons.
    saveClose->setAutoDefault(false);
    auto* close = new TRuvoButton(statusBar);
    close->setObjectName(QStringLiteral("ButtonClose"));
    close->setText(UiText("Sulje"));
    close->setAutoDefault(false);
    statusBar->addPermanentWidget(saveClose);
    statusBar->addPermanentWidget(close);
    layout->addWidget(statusBar);

    CreateMenus();
    // The menus are found by the object names that CreateMenus gave them.
    menuBar->addMenu(findChild<QMenu*>(QStringLiteral("MenuFile")));
    menuBar->addMenu(findChild<QMenu*>(QStringLiteral("MenuEdit")));
    menuBar->addMenu(findChild<QMenu*>(QStringLiteral("MenuInsert")));
    menuBar->addMenu(findChild<QMenu*>(QStringLiteral("MenuArrange")));
    menuBar->addMenu(findChild<QMenu*>(QStringLiteral("MenuView")));

    // The dialog is accepted only when Save succeeds, so a save handler that refuses keeps the
    // designer open.
    connect(saveClose, &QPushButton::clicked, this, [this] {
        if (Save())
            accept();
    });
    // Closing goes through the reject override, which asks whether to save.
    connect(close, &QPushButton::clicked, this, &TReportDesigner::reject);
    // A tab bar with no tabs reports index -1, which is ignored.
    connect(m_pages, &QTabBar::currentChanged, this, [this](int index) {
        if (index >= 0)
            m_document->SetPageIndex(index);
    });
    // activated fires only for a user's choice, so UpdateZoomChoice can set the current index
    // without sending the zoom back to the canvas.
    connect(m_zoom, &QComboBox::activated, this, [this](int index) {
        const int percent = m_zoom->itemData(index).toInt();
        m_canvas->SetZoom(percent == 0 ? ReportDesignCanvas::zmPageWidth : ReportDesignCanvas::zmPercent, percent);
    });
    connect(m_canvas, &ReportDesignCanvas::ZoomChanged, this, &TReportDesigner::UpdateZoomChoice);
    connect(m_canvas, &ReportDesignCanvas::EditTextRequested, m_properties, &ReportDesignProperties::FocusFirstField);
    // A negative x means the cursor is off the page, which clears the label.
    connect(m_canvas, &ReportDesignCanvas::CursorMoved, this, [this](const QPointF& at) {
        m_cursorLabel->setText(at.x() < 0 ? QString()
                                          : UiText("Kohdistin") + QLatin1String(": x ") + mm(at.x()) +
                                                QLatin1String(" mm, y ") + mm(at.y()) + QLatin1String(" mm"));
    });
    connect(m_properties, &ReportDesignProperties::LeaveRequested, this, [this] { m_canvas->setFocus(); });
    // Any change to the document can add or remove pages, rename the title, or change the selected
    // objects and their bounds.
    connect(m_document.get(), &ReportDesignDocument::Changed, this, [this] {
        UpdatePageTabs();
        UpdateTitle();
        UpdateActions();
        UpdateStatus();
    });
    connect(m_document.get(), &ReportDesignDocument::SelectionChanged, this, [this] {
        UpdateActions();
        UpdateStatus();
    });
    // The window's [*] mark follows whether the undo stack is at its saved state.
    connect(&m_document->UndoStack(), &QUndoStack::cleanChanged, this,
            [this](bool clean) { setWindowModified(!clean); });
    // Paste is re-enabled or disabled whenever any program changes the clipboard.
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &TReportDesigner::UpdateActions);

    // The window is at most 1280 wide and 90% of the available height, but at least 480 high; for
    // example, an available area of 1920×1040 gives 1280×936.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        resize(std::min(available.width(), 1280), std::max(480, available.height() * 9 / 10));
    }
    // Brings the window in line with the document as it stands before Open is called.
    UpdatePageTabs();
    UpdateTitle();
    UpdateActions();
    UpdateStatus();
    UpdateZoomChoice();
}

TReportDesigner::~TReportDesigner()
{
    // A field confirms what was typed when it loses the focus; the focus leaves as the window goes, after the
    // document is gone.
    for (QObject* field : m_properties->findChildren<QObject*>())
        field->disconnect(m_properties);
}

// Creates the actions as children of the dialog; addAction on the dialog gives their shortcuts
// window-wide reach.
void TReportDesigner::CreateActions()
{
    // A shortcut is set only when keys are given.
    auto action = [this](const char* name, const QString& text, const QKeySequence& keys = QKeySequence()) {
        auto* a = new QAction(text, this);
        a->setObjectName(QLatin1String(name));
        if (!keys.isEmpty())
            a->setShortcut(keys);
        addAction(a);
        return a;
    };
    // Shortcuts that mean something else in a text field act only on the page.
    auto onPage = [this](QAction* a) {
        // The action moves from the dialog to the canvas with a widget context, so, for example,
        // Ctrl+C in a text field still copies text and does not copy objects.
        removeAction(a);
        a->setShortcutContext(Qt::WidgetShortcut);
        m_canvas->addAction(a);
    };

    m_save = action("ActionSave", UiText("&Tallenna"), QKeySequence::Save);
    m_preview = action("ActionPreview", UiText("&Esikatselu"), QKeySequence(Qt::CTRL | Qt::Key_E));
    m_previewSample = action("ActionPreviewSample", UiText("Esikatselu esi&merkkitiedoilla"));
    m_close = action("ActionClose", UiText("&Sulje"));
    // QUndoStack keeps the text and enabled state of these actions in step with the next undo or
    // redo command.
    m_undo = m_document->UndoStack().createUndoAction(this, UiText("Kumoa"));
    m_undo->setObjectName(QStringLiteral("ActionUndo"));
    m_undo->setShortcut(QKeySequence::Undo);
    addAction(m_undo);
    m_redo = m_document->UndoStack().createRedoAction(this, UiText("Tee uudelleen"));
    m_redo->setObjectName(QStringLiteral("ActionRedo"));
    m_redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    addAction(m_redo);
    m_cut = action("ActionCut", UiText("&Leikkaa"), QKeySequence::Cut);
    m_copy = action("ActionCopy", UiText("&Kopioi"), QKeySequence::Copy);
    m_paste = action("ActionPaste", UiText("L&iitä"), QKeySequence::Paste);
    m_delete = action("ActionDelete", UiText("&Poista"), QKeySequence::Delete);
    m_selectAll = action("ActionSelectAll", UiText("&Valitse kaikki"), QKeySequence::SelectAll);
    for (QAction* a : {m_cut, m_copy, m_paste, m_delete, m_selectAll})
        onPage(a);
    m_front = action("ActionBringToFront", UiText("Tuo &eteen"));
    m_back = action("ActionSendToBack", UiText("Vie &taakse"));
    // Front and back stay on the dialog and are also listed among the canvas's actions.
    m_canvas->addAction(m_front);
    m_canvas->addAction(m_back);
    m_addText = action("ActionAddText", UiText("&Teksti"));
    m_addLine = action("ActionAddLine", UiText("&Viiva"));
    m_addRectangle = action("ActionAddRectangle", UiText("&Suorakulmio"));
    m_addPicture = action("ActionAddPicture", UiText("K&uva..."));
    m_addPage = action("ActionAddPage", UiText("Lisää s&ivu"));
    m_deletePage = action("ActionDeletePage", UiText("P&oista sivu"));
    m_alignLeft = action("ActionAlignLeft", UiText("Tasaa &vasemmat reunat"));
    m_alignRight = action("ActionAlignRight", UiText("Tasaa &oikeat reunat"));
    m_alignTop = action("ActionAlignTop", UiText("Tasaa &yläreunat"));
    m_alignBottom = action("ActionAlignBottom", UiText("Tasaa &alareunat"));
    m_zoomWidth = action("ActionZoomPageWidth", UiText("Sivun &leveys"), QKeySequence(Qt::CTRL | Qt::Key_1));
    m_zoom100 = action("ActionZoom100", QStringLiteral("&100 %"), QKeySequence(Qt::CTRL | Qt::Key_0));
    m_zoom150 = action("ActionZoom150", QStringLiteral("1&50 %"), QKeySequence(Qt::CTRL | Qt::Key_5));
    m_grid = action("ActionGrid", UiText("&Ruudukko"));
    m_grid->setCheckable(true);
    // Grid and snap are checked here, before the connections near the end of this method exist, so
    // this initial state is not sent to the canvas; only later toggles reach it.
    m_grid->setChecked(true);
    m_snap = action("ActionSnap", UiText("&Kohdista ruudukkoon"));
    m_snap->setCheckable(true);
    m_snap->setChecked(true);
    // F6 moves the keyboard between the page and the panel.
    m_switchPane = action("ActionSwitchPane", UiText("Sivu / &ominaisuudet"), QKeySequence(Qt::Key_F6));

    // Save's result is not used when it is triggered from the action; only the Save and close
    // button acts on it.
    connect(m_save, &QAction::triggered, this, &TReportDesigner::Save);
    connect(m_preview, &QAction::triggered, this, [this] { Preview(false); });
    connect(m_previewSample, &QAction::triggered, this, [this] { Preview(true); });
    connect(m_close, &QAction::triggered, this, &TReportDesigner::reject);
    connect(m_cut, &QAction::triggered, this, &TReportDesigner::CutSelection);
    connect(m_copy, &QAction::triggered, this, &TReportDesigner::CopySelection);
    connect(m_paste, &QAction::triggered, this, &TReportDesigner::Paste);
    connect(m_delete, &QAction::triggered, this, &TReportDesigner::DeleteSelection);
    connect(m_selectAll, &QAction::triggered, this, &TReportDesigner::SelectAll);
    connect(m_front, &QAction::triggered, this, [this] { Restack(true); });
    connect(m_back, &QAction::triggered, this, [this] { Restack(false); });
    connect(m_addText, &QAction::triggered, this, &TReportDesigner::AddText);
    connect(m_addLine, &QAction::triggered, this, &TReportDesigner::AddLine);
    connect(m_addRectangle, &QAction::triggered, this, &TReportDesigner::AddRectangle);
    connect(m_addPicture, &QAction::triggered, this, &TReportDesigner::AddPicture);
    connect(m_addPage, &QAction::triggered, this, &TReportDesigner::AddPage);
    connect(m_deletePage, &QAction::triggered, this, &TReportDesigner::DeletePage);
    // Align takes the edge as an int and casts it back to DesignEdge.
    connect(m_alignLeft, &QAction::triggered, this, [this] { Align(int(DesignEdge::Left)); });
    connect(m_alignRight, &QAction::triggered, this, [this] { Align(int(DesignEdge::Right)); });
    connect(m_alignTop, &QAction::triggered, this, [this] { Align(int(DesignEdge::Top)); });
    connect(m_alignBottom, &QAction::triggered, this, [this] { Align(int(DesignEdge::Bottom)); });
    connect(m_zoomWidth, &QAction::triggered, this, [this] { m_canvas->SetZoom(ReportDesignCanvas::zmPageWidth); });
    connect(m_zoom100, &QAction::triggered, this, [this] { m_canvas->SetZoom(ReportDesignCanvas::zmPercent, 100); });
    connect(m_zoom150, &QAction::triggered, this, [this] { m_canvas->SetZoom(ReportDesignCanvas::zmPercent, 150); });
    connect(m_grid, &QAction::toggled, m_canvas, &ReportDesignCanvas::SetGridVisible);
    connect(m_snap, &QAction::toggled, m_canvas, &ReportDesignCanvas::SetSnapToGrid);
    connect(m_switchPane, &QAction::triggered, this, &TReportDesigner::SwitchPane);
}

// Creates the menus as named children of the dialog, so that the constructor can find them with
// findChild.
void TReportDesigner::CreateMenus()
{
    auto menu = [this](const char* name, const QString& title) {
        auto* m = new QMenu(title, this);
        m->setObjectName(QLatin1String(name));
        return m;
    };
    QMenu* file = menu("MenuFile", UiText("&Tiedosto"));
    file->addAction(m_save);
    file->addAction(m_preview);
    file->addAction(m_previewSample);
    file->addSeparator();
    file->addAction(m_close);

    QMenu* edit = menu("MenuEdit", UiText("&Muokkaa"));
    edit->addAction(m_undo);
    edit->addAction(m_redo);
    edit->addSeparator();
    edit->addAction(m_cut);
    edit->addAction(m_copy);
    edit->addAction(m_paste);
    edit->addAction(m_delete);
    edit->addAction(m_selectAll);
    edit->addSeparator();
    edit->addAction(m_front);
    edit->addAction(m_back);

    QMenu* insert = menu("MenuInsert", UiText("&Lisää"));
    insert->addAction(m_addText);
    insert->addAction(m_addLine);
    insert->addAction(m_addRectangle);
    insert->addAction(m_addPicture);
    // The same band submenu also drops down from the toolbar button.
    insert->addMenu(m_bandMenu);
    insert->addSeparator();
    insert->addAction(m_addPage);
    insert->addAction(m_deletePage);

    QMenu* arrange = menu("MenuArrange", UiText("&Asettele"));
    arrange->addAction(m_alignLeft);
    arrange->addAction(m_alignRight);
    arrange->addAction(m_alignTop);
    arrange->addAction(m_alignBottom);

    QMenu* view = menu("MenuView", UiText("&Näytä"));
    view->addAction(m_zoomWidth);
    view->addAction(m_zoom100);
    view->addAction(m_zoom150);
    view->addSeparator();
    view->addAction(m_grid);
    view->addAction(m_snap);
    view->addSeparator();
    view->addAction(m_switchPane);
}

// --- opening, saving, closing -------------------------------------------------------------------------

bool TReportDesigner::Execute(QString& templateText, const TReportDesignBinding& binding)
{
    // Runs the dialog modally; templateText is replaced only when a save succeeded, so after a
    // save followed by later changes closed with No, the text of that save is returned and true.
    Open(templateText, binding);
    exec();
    if (m_saved)
        templateText = m_savedText;
    return m_saved;
}

// Resets the saved state and loads the template; a load error is shown to the user and a blank
// template is opened in its place.
void TReportDesigner::Open(const QString& templateText, const TReportDesignBinding& binding)
{
    m_binding = binding;
    m_saved = false;
    m_savedText.clear();
    ReportTemplate report;
    try {
        report = LoadReportTemplate(templateText);
    } catch (const EReportLoadError& e) {
        UserDialogs::Error(parentWidget(), RS(rserrordlgtitle), e.Message());
        report = ReportTemplate::NewBlank();
    }
    m_document->SetTemplate(report);
    m_properties->SetBinding(binding.Variables, binding.Datasets);
    // The sample-data preview is offered only when the binding has a real-data filler, since
    // otherwise a plain preview already uses sample data.
    m_previewSample->setVisible(static_cast<bool>(binding.FillRealData));
    m_canvas->SetZoom(ReportDesignCanvas::zmPageWidth);
    // Shows the top of the page at page-width zoom with the keyboard on the canvas.
    m_canvas->verticalScrollBar()->setValue(0);
    m_canvas->setFocus();
}

bool TReportDesigner::Save()
{
    // Typed text that has not been confirmed yet must enter the template before it is serialized.
    m_properties->CommitPending();
    const QString text = SaveReportTemplate(m_document->Template());
    // A save handler that returns false vetoes the save: nothing is marked saved and the undo
    // stack stays dirty.
    if (m_saveHandler && !m_saveHandler(text))
        return false;
    m_savedText = text;
    m_saved = true;
    // Marking the stack clean clears the window's modified mark through cleanChanged.
    m_document->UndoStack().setClean();
    return true;
}

void TReportDesigner::reject()
{
    // Committing can add an undo step, so it has to happen before the clean check; Escape and the
    // window's close button also come through here.
    m_properties->CommitPending();
    if (!m_document->UndoStack().isClean()) {
        switch (UserDialogs::AskYesNoCancel(this, QStringLiteral("Ruvo"), RS(rssavechanges))) {
        case UserDialogs::Answer::Yes:
            // A failed save keeps the dialog open.
            if (!Save())
                return;
            break;
        case UserDialogs::Answer::No:
            break;
        case UserDialogs::Answer::Cancel:
            return;
        }
    }
    QDialog::reject();
}

void TReportDesigner::Preview(bool sampleData)
{
    m_properties->CommitPending();
    Report report;
    report.Template = m_document->Template();
    report.Dataset = m_binding.ReportDataset;
    // Real data is used unless sample data is asked for or there is no filler; the dataset is set
    // first, and FillSampleReport overwrites it only with the same nonblank name.
    if (!sampleData && m_binding.FillRealData)
        m_binding.FillRealData(report);
    else
        FillSampleReport(report, m_binding);
    ShowReport(report, this);
}

// --- what the window shows ----------------------------------------------------------------------------

void TReportDesigner::UpdateTitle()
{
    // Builds the window caption from the report's trimmed title.
    const QString title = m_document->Template().Title.trimmed();
    QString caption = UiText("Raporttisuunnittelija");
    // "[*]" in a report's own name must not read as the window's unsaved mark.
    if (!title.isEmpty())
        caption +=
            QStringLiteral(" – ") + SingleLineText(title).replace(QLatin1String("[*]"), QStringLiteral("[\u2060*]"));
    // The trailing "[*]" is the placeholder that Qt shows while windowModified is set.
    setWindowTitle(caption + QLatin1String("[*]"));
}

// Matches the tab count to the page count by adding or removing tabs at the end; tabs are named
// "Sivu 1", "Sivu 2" and so on.
void TReportDesigner::UpdatePageTabs()
{
    const int count = static_cast<int>(m_document->Template().Pages.size());
    // Blocking signals stops currentChanged from calling SetPageIndex while the tabs are rebuilt.
    const QSignalBlocker block(m_pages);
    while (m_pages->count() > count)
        m_pages->removeTab(m_pages->count() - 1);
    while (m_pages->count() < count)
        m_pages->addTab(UiText("Sivu") + QLatin1Char(' ') + QString::number(m_pages->count() + 1));
    m_pages->setCurrentIndex(m_document->PageIndex());
    // The last remaining page cannot be deleted.
    m_deletePage->setEnabled(count > 1);
}

// Bands do not count as objects: cut, copy and restack need at least one selected object, aligning
// needs at least two, and delete accepts any selection, bands included.
void TReportDesigner::UpdateActions()
{
    const ReportPage& page = m_document->Page();
    int objects = 0;
    for (int i : m_document->Selected()) {
        if (!page.Objects[static_cast<size_t>(i)].IsBand())
            ++objects;
    }
    const bool any = m_document->HasSelection();
    m_cut->setEnabled(objects > 0);
    m_copy->setEnabled(objects > 0);
    m_delete->setEnabled(any);
    m_front->setEnabled(objects > 0);
    m_back->setEnabled(objects > 0);
    for (QAction* a : {m_alignLeft, m_alignRight, m_alignTop, m_alignBottom})
        a->setEnabled(objects > 1);
    const QMimeData* clip = QGuiApplication::clipboard()->mimeData();
    m_paste->setEnabled(clip && clip->hasFormat(QLatin1String(kObjectsMime)));
}

void TReportDesigner::UpdateStatus()
{
    // The status line shows the union of the rectangles of everything selected, bands included;
    // for example, (10,10) 100×20 and (50,40) 30×30 give (10,10) 100×60 in design units, converted
    // to millimetres.
    QRect bounds;
    const ReportPage& page = m_document->Page();
    for (int i : m_document->Selected())
        bounds = bounds.isNull() ? page.Objects[static_cast<size_t>(i)].Rect()
                                 : bounds.united(page.Objects[static_cast<size_t>(i)].Rect());
    // A null rectangle means that nothing is selected.
    if (bounds.isNull()) {
        m_selectionLabel->setText(QString());
        return;
    }
    m_selectionLabel->setText(UiText("Valinta") + QLatin1String(": x ") + mm(DesignMMFromX(bounds.left())) +
                              QLatin1String(", y ") + mm(DesignMMFromY(bounds.top())) + QLatin1String(", ") +
                              mm(DesignMMFromX(bounds.width())) + QStringLiteral(" × ") +
                              mm(DesignMMFromY(bounds.height())) + QLatin1String(" mm"));
}

// Selects the zoom item that matches the canvas, using 0 for page width; a percent that is not in
// the list, such as 125, is appended as a new "125 %" item and kept.
void TReportDesigner::UpdateZoomChoice()
{
    const int percent = m_canvas->Zoom() == ReportDesignCanvas::zmPageWidth ? 0 : m_canvas->ZoomPercent();
    const int index = m_zoom->findData(percent);
    if (index >= 0) {
        m_zoom->setCurrentIndex(index);
    } else {
        m_zoom->addItem(QStringLiteral("%1 %").arg(percent), percent);
        m_zoom->setCurrentIndex(m_zoom->count() - 1);
    }
}

// Toggles the keyboard between the canvas and the panel's first field.
void TReportDesigner::SwitchPane()
{
    if (m_canvas->hasFocus())
        m_properties->FocusFirstField();
    else
        m_canvas->setFocus(Qt::ShortcutFocusReason);
}

// --- adding -------------------------------------------------------------------------------------------

int TReportDesigner::TargetBand() const
{
    // Prefers the first selected band in selection order, then the band that holds the first
    // selected object that is in a band, and returns -1 when neither exists.
    const ReportPage& page = m_document->Page();
    for (int i : m_document->Selected()) {
        if (page.Objects[static_cast<size_t>(i)].IsBand())
            return i;
    }
    for (int i : m_document->Selected()) {
        const int band = BandOfObject(page, i);
        if (band >= 0)
            return band;
    }
    return -1;
}

// Places a new object at x 20 design units, either just below the top of the target band or near
// the top of the visible part of the page.
QPoint TReportDesigner::NewObjectPlace() const
{
    const ReportPage& page = m_document->Page();
    // The left column of the built-in templates.
    const int left = 20;
    const int band = TargetBand();
    QPoint at;
    if (band >= 0) {
        at = QPoint(left, page.Objects[static_cast<size_t>(band)].Top + 2);
    } else {
        // The top of what is in sight.
        const QPointF top = m_canvas->DesignFromView(QPointF(0, 24));
        // The max keeps the upper bound at zero or above for pages shorter than 40 units, because
        // std::clamp needs hi >= lo.
        at = QPoint(left, std::clamp(qRound(top.y()), 0, std::max(0, page.DesignSize().height() - 40)));
    }
    // Not on top of an object added there before.
    const QPoint step(DesignXFromMM(ReportDesignCanvas::GridStepMM()), DesignYFromMM(ReportDesignCanvas::GridStepMM()));
    // Steps diagonally by one grid step while an object already starts exactly there; for example,
    // with objects at (20,y) and (20+s,y+s) it returns (20+2s,y+2s). After 100 tries the last
    // point is used even if it is taken.
    for (int tries = 0; tries < 100; ++tries) {
        const bool taken = std::any_of(page.Objects.begin(), page.Objects.end(), [&at](const ReportObject& o) {
            return !o.IsBand() && o.Rect().topLeft() == at;
        });
        if (!taken)
            break;
        at += step;
    }
    return at;
}

// Adds an empty 200×18 text object, selects it and moves the keyboard to its text, so typing can
// start at once.
void TReportDesigner::AddText()
{
    const QPoint at = NewObjectPlace();
    m_document->Change(UiText("Lisää teksti"), [at](ReportPage& page, std::vector<int>& selection) {
        page.Objects.push_back(
            ReportObject::NewMemo(page.UniqueName(QStringLiteral("Memo")), QRect(at, QSize(200, 18)), QString()));
        selection = {static_cast<int>(page.Objects.size()) - 1};
    });
    // The new object is last in the page's list, because Change appended it to the current page.
    m_canvas->EnsureVisible(m_document->Page().Objects.back().Rect());
    m_properties->FocusFirstField();
}

void TReportDesigner::AddLine()
{
    // A line is a rectangle of height 0, placed 8 units lower than other new objects.
    const QPoint at = NewObjectPlace() + QPoint(0, 8);
    m_document->Change(UiText("Lisää viiva"), [at](ReportPage& page, std::vector<int>& selection) {
        page.Objects.push_back(
            ReportObject::NewLine(page.UniqueName(QStringLiteral("Line")), QRect(at, QSize(200, 0))));
        selection = {static_cast<int>(page.Objects.size()) - 1};
    });
    m_canvas->EnsureVisible(m_document->Page().Objects.back().Rect());
}

void TReportDesigner::AddRectangle()
{
    const QPoint at = NewObjectPlace();
    m_document->Change(UiText("Lisää suorakulmio"), [at](ReportPage& page, std::vector<int>& selection) {
        page.Objects.push_back(
            ReportObject::NewShape(page.UniqueName(QStringLiteral("Shape")), QRect(at, QSize(150, 60)), frstRectangle));
        selection = {static_cast<int>(page.Objects.size()) - 1};
    });
    m_canvas->EnsureVisible(m_document->Page().Objects.back().Rect());
}

void TReportDesigner::AddPicture()
{
    QByteArray data;
    QString ext;
    // A cancelled or unreadable file adds nothing and makes no undo step.
    if (!ReadDesignPicture(this, data, ext))
        return;
    ReportObject picture = ReportObject::NewPicture(QString(), QRect(NewObjectPlace(), kPictureBox));
    picture.SetPictureData(data, ext);
    // The frame takes the picture's shape within the logo's box.
    const QSize size = picture.Picture.size().scaled(kPictureBox, Qt::KeepAspectRatio);
    picture.Width = std::max(8, size.width());
    picture.Height = std::max(8, size.height());
    m_document->Change(UiText("Lisää kuva"), [&picture](ReportPage& page, std::vector<int>& selection) {
        // The name is taken inside the change, so it is unique on the page that is actually
        // changed.
        picture.Name = page.UniqueName(QStringLiteral("Picture"));
        page.Objects.push_back(picture);
        selection = {static_cast<int>(page.Objects.size()) - 1};
    });
    m_canvas->EnsureVisible(m_document->Page().Objects.back().Rect());
}

void TReportDesigner::AddBand(int type)
{
    // The new band goes under the target band or, failing that, under the last band in
    // BandsInOrder that is not a page footer; with no bands, after stays -1.
    int after = TargetBand();
    const ReportPage& current = m_document->Page();
    if (after < 0) {
        // Under the last band that is not the page's footer.
        for (int band : BandsInOrder(current)) {
            if (current.Objects[static_cast<size_t>(band)].BandType != btPageFooter)
                after = band;
        }
    }
    m_document->Change(UiText("Lisää kaista"), [after, type](ReportPage& page, std::vector<int>& selection) {
        const int band = InsertBand(page, static_cast<ReportBandType>(type), after, kNewBandHeight);
        // A child band prints only after a band that names it: the one it was added under, when that is free.
        if (type == btChild && after >= 0 && page.Objects[static_cast<size_t>(after)].Child.trimmed().isEmpty())
            page.Objects[static_cast<size_t>(after)].Child = page.Objects[static_cast<size_t>(band)].Name;
        selection = {band};
    });
    // The selection is checked before it is indexed, so an empty one is not read.
    if (m_document->HasSelection())
        m_canvas->EnsureVisible(m_document->Page().Objects[static_cast<size_t>(m_document->Selected()[0])].Rect());
}

// The new page copies the current page's paper size, dimensions and orientation and is named after
// the page count, so a third page is "Page3"; the view then switches to it.
void TReportDesigner::AddPage()
{
    const int index = m_document->PageIndex();
    m_document->ChangeTemplate(UiText("Lisää sivu"), [index](ReportTemplate& report) {
        ReportPage page;
        const ReportPage& current = report.Pages[static_cast<size_t>(index)];
        page.PaperSize = current.PaperSize;
        page.PaperWidth = current.PaperWidth;
        page.PaperHeight = current.PaperHeight;
        page.Orientation = current.Orientation;
        page.Name = QStringLiteral("Page%1").arg(report.Pages.size() + 1);
        report.Pages.push_back(page);
    });
    m_document->SetPageIndex(static_cast<int>(m_document->Template().Pages.size()) - 1);
}

void TReportDesigner::DeletePage()
{
    // The last page is never deleted, matching the disabled action.
    if (m_document->Template().Pages.size() < 2)
        return;
    const int index = m_document->PageIndex();
    m_document->ChangeTemplate(UiText("Poista sivu"),
                               [index](ReportTemplate& report) { report.Pages.erase(report.Pages.begin() + index); });
}

// --- editing ------------------------------------------------------------------------------------------

void TReportDesigner::DeleteSelection()
{
    if (!m_document->HasSelection())
        return;
    m_document->Change(UiText("Poista"), [](ReportPage& page, std::vector<int>& selection) {
        DeleteObjects(page, selection);
        selection.clear();
    });
}

void TReportDesigner::CopySelection()
{
    // When CopyObjectsText yields no text, the clipboard is left as it was.
    const QString text = CopyObjectsText(m_document->Page(), m_document->Selected());
    if (text.isEmpty())
        return;
    // The clipboard takes ownership of the QMimeData; the plain text lets other programs read it.
    auto* data = new QMimeData;
    data->setData(QLatin1String(kObjectsMime), text.toUtf8());
    data->setText(text);
    QGuiApplication::clipboard()->setMimeData(data);
    // A new copy restarts the paste offset, so the first paste after it lands one grid step away.
    m_pastes = 0;
    UpdateActions();
}

// Copies first, then removes only the non-band objects; selected bands stay on the page but are
// deselected.
void TReportDesigner::CutSelection()
{
    CopySelection();
    m_document->Change(UiText("Leikkaa"), [](ReportPage& page, std::vector<int>& selection) {
        std::vector<int> objects;
        for (int i : selection) {
            if (!page.Objects[static_cast<size_t>(i)].IsBand())
                objects.push_back(i);
        }
        DeleteObjects(page, objects);
        selection.clear();
    });
}

void TReportDesigner::Paste()
{
    const QMimeData* clip = QGuiApplication::clipboard()->mimeData();
    if (!clip || !clip->hasFormat(QLatin1String(kObjectsMime)))
        return;
    const QString text = QString::fromUtf8(clip->data(QLatin1String(kObjectsMime)));
    // A step aside for every paste, so that a copy hides neither its original nor the copy before it.
    ++m_pastes;
    // The offset grows with every paste since the last copy; for example, the third paste lands
    // three grid steps right of and below the copied objects.
    const int dx = DesignXFromMM(ReportDesignCanvas::GridStepMM() * m_pastes);
    const int dy = DesignYFromMM(ReportDesignCanvas::GridStepMM() * m_pastes);
    m_document->Change(UiText("Liitä"), [&text, dx, dy](ReportPage& page, std::vector<int>& selection) {
        const std::vector<int> added = PasteObjects(page, text, dx, dy);
        // When nothing was pasted, the selection stays as it was.
        if (!added.empty())
            selection = added;
    });
}

// Selects every object on the page except bands.
void TReportDesigner::SelectAll()
{
    std::vector<int> all;
    const ReportPage& page = m_document->Page();
    for (size_t i = 0; i < page.Objects.size(); ++i) {
        if (!page.Objects[i].IsBand())
            all.push_back(static_cast<int>(i));
    }
    m_document->SetSelection(all);
}

void TReportDesigner::Align(int edge)
{
    m_document->Change(UiText("Tasaa"), [edge](ReportPage& page, std::vector<int>& selection) {
        AlignObjects(page, selection, static_cast<DesignEdge>(edge));
    });
}

// The restack helpers return the new indices of the moved objects, which become the selection
// because the objects' order has changed.
void TReportDesigner::Restack(bool front)
{
    m_document->Change(front ? UiText("Tuo eteen") : UiText("Vie taakse"),
                       [front](ReportPage& page, std::vector<int>& selection) {
                           selection = front ? BringToFront(page, selection) : SendToBack(page, selection);
                       });
}
