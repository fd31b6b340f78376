/*
 * Builds and runs the main window: it puts the pages into one stacked area, opens and locks the
 * database and moves between the pages. SetPage is the path for every switch: the page left stores
 * its work, goes onto a bounded history, and the new page gets its title, breadcrumbs, focus and
 * caption; Back, Escape and crumbs take pages off that history. The window also filters key
 * presses of the whole program for Escape and Ctrl+Tab and scrolls a focused control into view.
 * When the window is destroyed it stores its placement and drawing colour and releases its objects
 * in a set order, the database lock and local settings last.
 */
#include "mainwindow/MainForm.h"

#include "app/ResourceStrings.h"
#include "app/RuvoApplication.h"
#include "app/UserDialogs.h"
#include "attachments/AttachmentFrameUnit.h"
#include "clients/ClientUnit.h"
#include "controls/RuvoComponents.h"
#include "controls/WindowPlacement.h"
#include "invoicing/InvoiceBatchUnit.h"
#include "invoicing/InvoiceRules.h"
#include "invoicing/InvoiceUnit.h"
#include "mainwindow/AboutUnit.h"
#include "mainwindow/ClientDataPage.h"
#include "mainwindow/ClientListPage.h"
#include "mainwindow/ClientSearchPage.h"
#include "mainwindow/Forms.h"
#include "mainwindow/FrontPage.h"
#include "mainwindow/InputQueryUnit.h"
#include "mainwindow/InvoiceDataPage.h"
#include "mainwindow/InvoiceListPage.h"
#include "mainwindow/InvoiceSearchPage.h"
#include "storage/DatabaseSchema.h"
#include "storage/DatabaseUnit.h"
#include "storage/SettingsUnit.h"
#include "visits/VisitFrameUnit.h"
#include "visits/VisitUnit.h"

#include "ui_FrontPage.h"
#include "ui_MainForm.h"

#include <QCloseEvent>
#include <QDir>
#include <QKeyEvent>
#include <QLockFile>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>

#include <functional>

namespace {

// A crumb of the title bar: clicking it returns to its page once the click has ended.
class BreadcrumbLabel final : public TRuvoElidedLabel
{
public:
    // Text longer than 30 characters is cut to its first 30 followed by "...", e.g. a name of 40
    // characters shows 30 and the dots; the tooltip always has the whole text.
    BreadcrumbLabel(const QString& text, TMainPage page, QWidget* parent) : TRuvoElidedLabel(parent), m_page(page)
    {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        setText(text.size() > 30 ? text.left(30) + QLatin1String("...") : text);
        setToolTip(text);
        setCursor(Qt::PointingHandCursor);
        setStyleSheet(QStringLiteral("font-weight: normal; text-decoration: underline;"));
    }
    TMainPage page() const { return m_page; }
    // Without a handler set, clicks do nothing.
    std::function<void(TMainPage)> onClick;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && onClick)
            onClick(m_page);
    }

private:
    TMainPage m_page;
};

// A page with no content yet, named so that pagePanel can find it among the stack's children.
QWidget* emptyPage(const char* name, QWidget* parent)
{
    auto* page = new QWidget(parent);
    page->setObjectName(QLatin1String(name));
    return page;
}

} // namespace

TFormMain::TFormMain(QWidget* parent) : QMainWindow(parent), m_ui(std::make_unique<Ui::TFormMain>())
{
    FormCreate();
}

TFormMain::~TFormMain()
{
    FormDestroy();
}

QString TFormMain::SettingsFileName() const
{
    return GetSettingsDir() + QLatin1String("settings.xml");
}

// --- start-up -------------------------------------------------------------------------------------

void TFormMain::FormCreate()
{
    m_ui->setupUi(this);
    m_localSettings = std::make_unique<TRuvoLocalSettings>();
    // The designer's title, which UpdateCaption puts in front of each page title.
    m_baseCaption = windowTitle();
    m_currentPage = mpNone;

    // Not started here: ShowStatus starts it and IdleTimerResetStatusTimer stops it.
    IdleTimerResetStatus = new QTimer(this);
    IdleTimerResetStatus->setObjectName(QStringLiteral("IdleTimerResetStatus"));
    IdleTimerResetStatus->setInterval(5000);
    connect(IdleTimerResetStatus, &QTimer::timeout, this, &TFormMain::IdleTimerResetStatusTimer);
    // The client autosave fires every 5 seconds on every page, from the start.
    IdleTimerSaveClient = new QTimer(this);
    IdleTimerSaveClient->setInterval(5000);
    connect(IdleTimerSaveClient, &QTimer::timeout, this, &TFormMain::IdleTimerSaveClientTimer);
    IdleTimerSaveClient->start();

    // The pages, one shown at a time in the right-hand area.
    m_frontPage = new FrontPage(m_ui->PanelRight);
    m_ui->PanelRight->addWidget(m_frontPage);
    createClientPages();
    createVisitPage();
    createInvoicePages();
    // These names must match the entries of pagePanel, or the switch to those pages shows no
    // panel.
    for (const char* name : {"ScrollBoxReports", "PanelSettings"})
        m_ui->PanelRight->addWidget(emptyPage(name, m_ui->PanelRight));
    connectActions();
    AssignMenuMnemonics(menuBar());
    // A wait for another program's lock is told at once; only the status line is painted, as the engine is
    // in the middle of a statement.
    TRuvoDatabase::SetBusyObserver([this](bool waiting) {
        // The same label serves ShowStatus; an empty text clears it once the wait is over.
        m_ui->LabelStatus->setText(waiting ? RS(rsdatabasewaiting) : QString());
        m_ui->LabelStatus->setVisible(true);
        m_ui->LabelStatus->repaint();
    });

    // The folder must exist before its rights are set and the settings file is read from it.
    QDir().mkpath(GetSettingsDir());
    // The folder, the database and the settings file are the user's alone.
    RestrictToOwner(GetSettingsDir());
    RestrictToOwner(SettingsFileName());
    try {
        m_localSettings->SetFileName(SettingsFileName());
    } catch (const std::exception& e) {
        // The program runs on defaults and leaves the unreadable file for the user to repair.
        RuvoApplication::ShowException(QString::fromUtf8(e.what()));
    }

    // A step above may have ended the program, and openDatabase can end it on a locked or unusable
    // file; the start stops at these checks.
    if (ApplicationTerminated())
        return;
    setClientTabs(m_localSettings->GetValue(QStringLiteral("ClientTabs"), true));
    restorePlacement();
    // Stored the Windows way, red in the low byte.
    const int colour = m_localSettings->GetValue(QStringLiteral("VisitDrawColor"), 0);
    // Example: a stored 0x563412 gives red 0x12, green 0x34, blue 0x56.
    m_visitFrame->SetDrawColor(QColor(colour & 0xff, (colour >> 8) & 0xff, (colour >> 16) & 0xff));
    openDatabase();
    if (ApplicationTerminated())
        return;
    // The application-wide filter starts only once the database is open, and FormKeyDown also
    // waits for m_started.
    qApp->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { activeControlChanged(now); });
    // The current page is still mpNone, so leavePage stores nothing, and no history entry is made
    // for the first page.
    SetPage(mpFrontPage, false);
}

void TFormMain::restorePlacement()
{
    RestoreWindowPlacement(*this, *m_localSettings, QStringLiteral("MainWindow"), QSize(800, 600));
}

void TFormMain::openDatabase()
{
    m_database = std::make_unique<TRuvoDatabase>();
    // Without a stored path, the database file lies in the settings folder.
    m_database->FileName =
        m_localSettings->GetValue(QStringLiteral("Database"), GetSettingsDir() + QLatin1String("ruvo.db"));
    // Another Ruvo on the same file would write over this one's changes, and this one over its: the file is left
    // as it is.
    m_databaseLock = LockDatabaseFile(m_database->FileName);
    // With no lock, the database object is dropped before the program ends, so nothing touches the
    // file.
    if (!m_databaseLock) {
        UserDialogs::Information(this, RSFormat(rsdatabaseinuse, {QDir::toNativeSeparators(m_database->FileName)}));
        m_database.reset();
        TerminateApplication();
        return;
    }
    try {
        // A new database is created when none exists and the user is told; an invalid one ends the
        // program; an upgrade is reported and the start goes on.
        switch (m_database->CheckVersion()) {
        case dbsCurrent:
            break;
        case dbsMissing:
            m_database->CreateDatabase();
            UserDialogs::Information(this, RS(rsnopreviousdatabase));
            break;
        case dbsInvalid:
            UserDialogs::Information(this, RSFormat(rsdbversioncheckfailed, {QStringLiteral("database invalid")}));
            TerminateApplication();
            break;
        case dbsUpgraded:
            UserDialogs::Information(this, RS(rsdatabaseupgraded));
            break;
        }
        // Set only after the check, so a newly made file has its rights too.
        RestrictToOwner(m_database->FileName);
    } catch (const EDatabaseDamaged& e) {
        UserDialogs::Information(this, e.Message());
        TerminateApplication();
        return;
    } catch (const std::exception& e) {
        UserDialogs::Information(this, RSFormat(rsdbversioncheckfailed, {QString::fromUtf8(e.what())}));
        TerminateApplication();
        return;
    }
    try {
        m_database->Maintain();
    } catch (const EDatabaseDamaged& e) {
        // The program still opens, so that what can be read can be printed or exported before a restore.
        UserDialogs::Information(this, e.Message());
    } catch (const std::exception& e) {
        UserDialogs::Information(this, RSFormat(rsdbmaintenancefailed, {QString::fromUtf8(e.what())}));
    }
    // Every object here works on the one open database and is made only after the checks above.
    m_clients = std::make_unique<TClients>(*m_database);
    m_currentClient.reset();
    // Both loading flags are set while no client or invoice is held.
    m_loadingClient = true;
    m_currentInvoice.reset();
    m_loadingInvoice = true;
    m_visits = std::make_unique<TVisits>(*m_database);
    // TMonthlyReport and TReports are made here, in this order, as their parts of the program arrive.
    m_invoices = std::make_unique<TInvoices>(*m_database);
    m_settings = std::make_unique<TRuvoSettings>(*m_database);
    // A failure here is reported like any unhandled one and the start goes on.
    auto guarded = [](const std::function<void()>& step) {
        try {
            step();
        } catch (const std::exception& e) {
            RuvoApplication::ShowException(QString::fromUtf8(e.what()));
        }
    };
    // The backup notice and the migration run guarded, while UpdateMenus is called directly.
    guarded([this] { UpdateBackupNotice(); });
    UpdateMenus();
    guarded([this] {
        // The flag in the database settings makes the migration run once per database, and it is
        // set only after MigrateVisitTypeFees returns without throwing.
        if (!m_settings->GetValue(QStringLiteral("VisitTypeFeesMigrated"), false)) {
            MigrateVisitTypeFees(*m_database, *m_settings);
            m_settings->SetValue(QStringLiteral("VisitTypeFeesMigrated"), true);
        }
    });
    // From here FormKeyDown handles keys.
    m_started = true;
}

// The stored password is first compared with an empty entry, before any dialog; after that each
// typed entry is compared in turn. A match returns true, a cancelled dialog returns false, and a
// wrong entry asks again.
bool TFormMain::CheckStartupPassword()
{
    QString entered;
    for (;;) {
        if (m_localSettings->GetValue(QStringLiteral("Password"), QString()) == entered)
            return true;
        if (!Forms().FormInputQuery->Execute(QLatin1String("Ruvo. - ") + RS(rspassworddialogtitle),
                                             RS(rspassworddialogprompt), true, entered))
            return false;
    }
}

// --- shutdown -------------------------------------------------------------------------------------

// FormCloseQuery: closing is never refused.
void TFormMain::closeEvent(QCloseEvent* event)
{
    // Moving the focus away stores the edited control's last change through its usual exit handling.
    m_ui->ButtonFrontPage->setFocus();
    // Delivers the events queued by the focus move, so the stored change goes before the close is
    // accepted.
    QCoreApplication::sendPostedEvents();
    event->accept();
}

void TFormMain::FormDestroy()
{
    // The edited field's leaving handlers run now, while the window is whole, not as its parts are taken down.
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
    // Cleared before the database goes, so a late busy report no longer writes to this window's
    // label.
    TRuvoDatabase::SetBusyObserver({});
    qApp->removeEventFilter(this);
    // From here a focus change no longer scrolls anything, as the window is being taken down.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    TRuvoLocalSettings& settings = *m_localSettings;
    StoreWindowPlacement(*this, settings, QStringLiteral("MainWindow"));
    const QColor colour = m_visitFrame->DrawColor();
    // Packed back the way it was read, red in the low byte: red 0x12, green 0x34, blue 0x56 give
    // 0x563412.
    settings.SetValue(QStringLiteral("VisitDrawColor"), colour.red() | colour.green() << 8 | colour.blue() << 16);
    m_closing = true;
    closeVisitWindows();
    m_visitFrame->ReleaseVisit();
    m_loadingClient = true;
    m_loadingInvoice = true;

    // The objects that work on the database are released before it; the current invoice and client
    // write their change logs while the database is still open.
    m_settings.reset();
    m_invoices.reset();
    // TStatistics, TReports and TMonthlyReport are released here, in this order, as they arrive.
    m_visits.reset();
    m_currentInvoice.reset(); // writes its change log
    m_currentClient.reset();  // writes its change log
    m_clients.reset();
    m_database.reset();
    // The lock is released only after the database is closed, so no other program can open the
    // file while this one still holds it.
    m_databaseLock.reset();
    m_history.clear();
    m_localSettings.reset(); // writes settings.xml
}

// --- actions and menus ------------------------------------------------------------------------------

void TFormMain::connectActions()
{
    Ui::TFormMain& ui = *m_ui;
    // Each button shares its action, so it follows the action's enabled state and triggers it.
    ui.ButtonFrontPage->setDefaultAction(ui.ActionFrontPage);
    ui.ButtonClients->setDefaultAction(ui.ActionClients);
    ui.ButtonInvoices->setDefaultAction(ui.ActionInvoices);
    ui.ButtonPrintouts->setDefaultAction(ui.ActionPrintouts);
    ui.ButtonSettings->setDefaultAction(ui.ActionSettings);
    for (QToolButton* button :
         {ui.ButtonFrontPage, ui.ButtonClients, ui.ButtonInvoices, ui.ButtonPrintouts, ui.ButtonSettings})
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_frontPage->SetBackupAction(ui.ActionCreateBackup);

    connect(ui.ActionFrontPage, &QAction::triggered, this, &TFormMain::ActionFrontPageExecute);
    connect(ui.ActionClients, &QAction::triggered, this, &TFormMain::ActionClientsExecute);
    connect(ui.ActionInvoices, &QAction::triggered, this, &TFormMain::ActionInvoicesExecute);
    connect(ui.ActionPrintouts, &QAction::triggered, this, &TFormMain::ActionPrintoutsExecute);
    connect(ui.ActionSettings, &QAction::triggered, this, &TFormMain::ActionSettingsExecute);
    connect(ui.ActionMarkInvoicesAsPaid, &QAction::triggered, this, &TFormMain::ActionMarkInvoicesAsPaidExecute);
    connect(ui.ActionUndoChanges, &QAction::triggered, this, &TFormMain::ActionUndoChangesExecute);
    // The menu item forwards to the action, so the undo runs through one handler.
    connect(ui.MenuItemUndo, &QAction::triggered, ui.ActionUndoChanges, &QAction::trigger);
    connect(ui.Arrow1, &QToolButton::clicked, this, &TFormMain::ButtonBackClick);
    connect(ui.MenuItemBack, &QAction::triggered, this, &TFormMain::ButtonBackClick);
    connect(ui.MenuItemQuit, &QAction::triggered, this, &TFormMain::MenuItemQuitClick);
    connect(ui.MenuItemAbout, &QAction::triggered, this, &TFormMain::MenuItemAboutClick);
    connect(ui.MenuItemEnglish, &QAction::triggered, this, &TFormMain::MenuItemEnglishClick);
    connect(ui.MenuItemFinnish, &QAction::triggered, this, &TFormMain::MenuItemFinnishClick);

    connect(ui.ActionShowClientChanges, &QAction::triggered, this, &TFormMain::ActionShowClientChangesExecute);
    connect(ui.MenuItemShowClientChanges, &QAction::triggered, ui.ActionShowClientChanges, &QAction::trigger);
    connect(m_frontPage, &FrontPage::ClientCountClicked, this, &TFormMain::LabelFrontPageClientCountClick);

    connect(ui.ActionOpenVisitInNewWindow, &QAction::triggered, this, &TFormMain::ActionOpenVisitInNewWindowExecute);
    connect(ui.MenuItemOpenVisitInNewWindow, &QAction::triggered, ui.ActionOpenVisitInNewWindow, &QAction::trigger);
    connect(ui.ActionShowVisitChanges, &QAction::triggered, this, &TFormMain::ActionShowVisitChangesExecute);
    connect(ui.MenuItemShowVisitChanges, &QAction::triggered, ui.ActionShowVisitChanges, &QAction::trigger);

    // Commands with no function yet: they start disabled, and UpdateMenus keeps them disabled
    // whatever the page.
    m_unavailable = {ui.ActionPrintouts,          ui.ActionSettings,
                     ui.ActionCreateBackup,       ui.MenuItemPassword,
                     ui.ActionPrintClient,        ui.ActionPrintClientList,
                     ui.ActionClientEmailInvoice, ui.MenuItemPrintClientList,
                     ui.MenuItemPrintClient,      ui.MenuItemCreateEmailInvoice,
                     ui.MenuItemPrintInvoice,     ui.MenuItemEmailInvoice};
    for (QAction* action : m_unavailable)
        action->setEnabled(false);
}

// Enables the menus by the current page; SetPage, the invoice list's selection and its model
// resets all call it.
void TFormMain::UpdateMenus()
{
    Ui::TFormMain& ui = *m_ui;
    const TMainPage page = m_currentPage;
    // An action in m_unavailable stays off even where the page would allow it.
    auto enable = [this](QAction* action, bool on) { action->setEnabled(on && !m_unavailable.contains(action)); };
    enable(ui.MenuItemUndo,
           page == mpClientData || page == mpClientInvoice || page == mpVisit || page == mpInvoiceData);
    enable(ui.MenuItemClient->menuAction(), page == mpClientList || page == mpClientData);
    enable(ui.MenuItemPrintClientList, page == mpClientList);
    enable(ui.MenuItemPrintClient, page == mpClientData);
    enable(ui.MenuItemOpenVisitInNewWindow, page == mpClientData);
    enable(ui.MenuItemShowClientChanges, page == mpClientData);
    enable(ui.MenuItemVisitMenu->menuAction(), page == mpVisit);
    enable(ui.MenuItemInvoice->menuAction(), page == mpClientInvoice || page == mpInvoiceList || page == mpInvoiceData);
    // The history needs an invoice: the list's selected row or the one shown.
    enable(ui.ActionShowInvoiceChanges, (page == mpInvoiceList && m_invoiceListPage->SelectedInvoiceID() != 0) ||
                                            (page == mpInvoiceData && m_currentInvoice));
}

// Example: base title B and page title T give "B - T"; with no page title just B.
void TFormMain::UpdateCaption()
{
    const QString title = m_ui->LabelTitle->text();
    setWindowTitle(title.isEmpty() ? m_baseCaption : m_baseCaption + QLatin1String(" - ") + title);
}

void TFormMain::UpdateBackupNotice()
{
    // Before the database is open, or if it was never opened, there is nothing to report.
    if (m_database)
        m_frontPage->UpdateBackupNotice(*m_database);
}

void TFormMain::ActionFrontPageExecute()
{
    SetPage(mpFrontPage, true);
}

void TFormMain::ActionClientsExecute()
{
    // With no client on screen, the client section opens on its list rather than an empty page.
    if (!m_currentClient && (m_lastClientPage == mpClientData || m_lastClientPage == mpClientInvoice))
        m_lastClientPage = mpClientList;
    SetPage(m_lastClientPage, true);
    RefreshPage();
}

void TFormMain::ActionInvoicesExecute()
{
    // Opens the invoice page last shown, kept by enterPage.
    SetPage(m_lastInvoicePage, true);
    RefreshPage();
}

void TFormMain::ActionPrintoutsExecute()
{
    SetPage(mpPrintouts, true);
}

void TFormMain::ActionSettingsExecute()
{
    SetPage(mpSettings, true);
}

void TFormMain::ActionMarkInvoicesAsPaidExecute()
{
    // The invoice on screen is stored first and read again after, so that it shows the payments marked and a later
    // save of it does not take them back.
    SaveCurrentInvoice();
    // The batch form works on the database directly, not on the invoice held here.
    Forms().InvoiceBatchForm->Execute(*m_database, *m_settings);
    if (m_currentInvoice)
        ShowInvoice(std::make_unique<TInvoice>(*m_database, m_currentInvoice->ID()));
    // The list and visits on screen are read again, so they show the marked payments.
    RefreshPage();
}

void TFormMain::ActionUndoChangesExecute()
{
    // The undo works on the current page's own data: the client's changes, the visit, or the
    // invoice.
    if (m_currentPage == mpClientData && m_currentClient) {
        m_currentClient->UndoChanges();
        // The controls are filled again from the client with its changes undone.
        RefillClient();
    } else if (m_currentPage == mpVisit) {
        m_visitFrame->ButtonUndoVisitClick();
    } else if ((m_currentPage == mpInvoiceData || m_currentPage == mpClientInvoice) && m_currentInvoice) {
        // Going back into or out of "Maksettu" or "Mitätöity" changes the visits too: asked first, stored at once.
        if (!ConfirmInvoiceStatusChange(*m_currentInvoice, m_currentInvoice->RememberedStatus()))
            return;
        // The remembered status is restored with the other changes and stored at once, then the
        // invoice is shown again.
        m_currentInvoice->UndoChanges();
        m_currentInvoice->Save();
        ShowInvoice(nullptr);
    }
}

void TFormMain::ButtonBackClick()
{
    GoBack();
}

void TFormMain::MenuItemQuitClick()
{
    TerminateApplication();
}

void TFormMain::MenuItemAboutClick()
{
    Forms().FormAbout->Execute(SettingsFileName(), m_database->FileName, m_database->EngineVersion());
}

void TFormMain::setMenuLanguage(const QString& language)
{
    // Only stores the choice and tells the user; the menus are not rebuilt here.
    m_localSettings->SetValue(QStringLiteral("Language"), language);
    UserDialogs::Information(this, RS(rslanguagechanged));
}

void TFormMain::MenuItemEnglishClick()
{
    setMenuLanguage(QStringLiteral("en"));
}

void TFormMain::MenuItemFinnishClick()
{
    setMenuLanguage(QStringLiteral("fi"));
}

// --- navigation -----------------------------------------------------------------------------------

QWidget* TFormMain::pagePanel(TMainPage page) const
{
    // Indexed by the page's enum value, so this list follows the order of TMainPage; a page
    // outside mpNone to mpSettings, or whose panel is not found among the stack's direct children,
    // gives null.
    static const char* const names[] = {nullptr,
                                        "PanelFrontPage",
                                        "PanelClientSearch",
                                        "PanelClientList",
                                        "PanelClientData",
                                        "PanelInvoiceData",
                                        "VisitFrame1",
                                        "ScrollBoxReports",
                                        "PanelInvoiceSearch",
                                        "PanelInvoiceList",
                                        "PanelInvoiceData",
                                        "PanelSettings"};
    if (page <= mpNone || page > mpSettings)
        return nullptr;
    return m_ui->PanelRight->findChild<QWidget*>(QLatin1String(names[page]), Qt::FindDirectChildrenOnly);
}

void TFormMain::SetPage(TMainPage page, bool recordHistory)
{
    // The client section's invoice page shows an invoice of the client its crumbs name (billed to the client or
    // to its guardian); one opened from the invoice list since would stand under another client's name.
    if (page == mpClientInvoice && !currentInvoiceIsCurrentClients())
        page = m_currentClient ? mpClientData : mpClientList;
    // Switching to the page already shown does nothing, not even a history entry or a refresh.
    if (page == m_currentPage || ApplicationTerminated())
        return;
    // The page left stores its work before anything changes, while it is still the current page.
    leavePage(m_currentPage);
    // The page left goes onto the history, so Back and Escape return to it.
    if (recordHistory)
        PushHistory(m_currentPage);
    m_currentPage = page;
    // Menus follow m_currentPage, so they are updated once it holds the new page.
    UpdateMenus();
    if (QWidget* panel = pagePanel(page))
        m_ui->PanelRight->setCurrentWidget(panel);
    // The title is set in enterPage, so UpdateCaption must come after it.
    enterPage(page);
    focusPage(page);
    UpdateCaption();
}

bool TFormMain::currentInvoiceIsCurrentClients() const
{
    if (!m_currentInvoice || !m_currentClient)
        return false;
    const int billed = m_currentInvoice->ClientID();
    // billed != 0 keeps an invoice with no client ID from matching a client whose guardian ID is
    // also 0.
    return billed == m_currentClient->ID() || (billed != 0 && billed == m_currentClient->GuardianID());
}

void TFormMain::leavePage(TMainPage page)
{
    // Work on the page being left is stored silently; a failure is reported and the switch goes on.
    try {
        // The settings page is flushed on leaving, so a crash later does not lose its changes.
        if (page == mpClientData)
            SaveCurrentClient();
        else if (page == mpVisit)
            m_visitFrame->FlushVisit();
        else if (page == mpInvoiceData || page == mpClientInvoice)
            SaveCurrentInvoice();
        else if (page == mpSettings)
            m_localSettings->Flush();
    } catch (const std::exception& e) {
        RuvoApplication::ShowException(QString::fromUtf8(e.what()));
    }
}

void TFormMain::enterPage(TMainPage page)
{
    QLabel* title = m_ui->LabelTitle;
    switch (page) {
    case mpFrontPage:
        title->setText(RS(rsfrontpage));
        SetBreadcrumbs();
        m_frontPage->FillFrontPage();
        break;
    case mpClientSearch:
        title->setText(RS(rssearchclienttitle));
        SetBreadcrumbs();
        break;
    case mpClientList:
        title->setText(RS(rsselectclienttitle));
        SetBreadcrumbs(RS(rsbreadcrumbclientsearch), mpClientSearch);
        break;
    case mpClientData:
        SetBreadcrumbs(RS(rsbreadcrumbclientsearch), mpClientSearch, RS(rsbreadcrumbclientlist), mpClientList);
        UpdateClientTitle();
        break;
    case mpVisit:
        SetBreadcrumbs(RS(rsbreadcrumbclientsearch), mpClientSearch, RS(rsbreadcrumbclientlist), mpClientList,
                       m_currentClient ? AppendWithComma(m_currentClient->LastName(), m_currentClient->FirstNames())
                                       : QString(),
                       mpClientData);
        UpdateVisitTitle(nullptr);
        break;
    case mpPrintouts:
        title->setText(RS(rsprintoutstitle));
        SetBreadcrumbs();
        break;
    case mpInvoiceSearch:
        title->setText(RS(rssearchinvoicetitle));
        SetBreadcrumbs();
        break;
    case mpInvoiceList:
        title->setText(RS(rsselectinvoicetitle));
        SetBreadcrumbs(RS(rsbreadcrumbinvoicesearch), mpInvoiceSearch);
        break;
    case mpInvoiceData:
        SetBreadcrumbs(RS(rsbreadcrumbinvoicesearch), mpInvoiceSearch, RS(rsbreadcrumbinvoicelist), mpInvoiceList);
        UpdateInvoiceTitle();
        break;
    case mpClientInvoice:
        // The client's name leads back to its page, unless the invoice was opened right from the client list.
        SetBreadcrumbs(RS(rsbreadcrumbclientsearch), mpClientSearch, RS(rsbreadcrumbclientlist), mpClientList,
                       PeekHistory() == mpClientList || !m_currentClient
                           ? QString()
                           : AppendWithComma(m_currentClient->LastName(), m_currentClient->FirstNames()),
                       mpClientData);
        UpdateInvoiceTitle();
        break;
    case mpSettings:
        title->setText(RS(rssettingstitle));
        SetBreadcrumbs();
        break;
    default:
        title->clear();
        SetBreadcrumbs();
        break;
    }
    // These are enum ranges: each page that lies between mpClientSearch and mpVisit, or between
    // mpInvoiceSearch and mpInvoiceData, counts as the section's last page, which
    // ActionClientsExecute and ActionInvoicesExecute return to.
    if (page >= mpClientSearch && page <= mpVisit)
        m_lastClientPage = page;
    else if (page >= mpInvoiceSearch && page <= mpInvoiceData)
        m_lastInvoicePage = page;
}

void TFormMain::focusPage(TMainPage page)
{
    QWidget* target = nullptr;
    switch (page) {
    case mpClientSearch:
        target = m_searchPage->findChild<QWidget*>(QStringLiteral("EditSearchName"));
        break;
    case mpClientList:
        target = m_listPage->findChild<QWidget*>(QStringLiteral("ListViewClients"));
        break;
    case mpInvoiceSearch:
        target = m_invoiceSearchPage->findChild<QWidget*>(QStringLiteral("EditInvoiceSearchName"));
        break;
    case mpInvoiceList:
        target = m_invoiceListPage->findChild<QWidget*>(QStringLiteral("ListViewInvoices"));
        break;
    case mpClientData:
        target = m_dataPage->findChild<QWidget*>(QStringLiteral("EditLastName"));
        break;
    case mpVisit:
        target = m_visitFrame->findChild<QWidget*>(QStringLiteral("EditVisitReason"));
        // When the reason field is missing or hidden, the description takes the focus.
        if (!target || !target->isVisibleTo(this))
            target = m_visitFrame->findChild<QWidget*>(QStringLiteral("EditVisitDescription"));
        break;
    default:
        break;
    }
    // Only a control that can take the focus gets it.
    if (target && target->isEnabled() && target->isVisibleTo(this) && target->focusPolicy() != Qt::NoFocus)
        target->setFocus();
}

void TFormMain::RefreshPage()
{
    // The visit list of the client page and the invoice pages are refreshed here as they arrive.
    switch (m_currentPage) {
    case mpClientList:
        m_clients->Search(ClientSortColumn, ClientSortAscending);
        m_listPage->FillClientList(true);
        break;
    case mpClientData:
        LoadVisitList(true);
        m_dataPage->FrameAttachments()->Refill();
        break;
    case mpInvoiceList:
        m_invoices->Search(InvoiceOrder, InvoiceAscending);
        m_invoiceListPage->FillInvoiceList(true);
        break;
    case mpInvoiceData:
    case mpClientInvoice:
        if (m_currentInvoice)
            m_invoiceDataPage->FillVisits(*m_currentInvoice);
        break;
    default:
        break;
    }
}

void TFormMain::GoBack()
{
    // With an empty history PopHistory gives the front page, so Back always ends somewhere;
    // SetPage with false adds no new entry.
    SetPage(PopHistory(), false);
    RefreshPage();
}

void TFormMain::PushHistory(TMainPage page)
{
    m_history.append(page);
    // Past MaxHistory entries the oldest is dropped, so the history never grows beyond that.
    if (m_history.size() > MaxHistory)
        m_history.removeFirst();
}

TMainPage TFormMain::PopHistory()
{
    return m_history.isEmpty() ? mpFrontPage : m_history.takeLast();
}

TMainPage TFormMain::PeekHistory() const
{
    return m_history.isEmpty() ? mpFrontPage : m_history.last();
}

// Removes entries from the end up to and including the last one for this page; when the page is
// not in the history, it ends empty. Example: front, search, list, data with the target search
// leaves front.
void TFormMain::PopHistoryUntil(TMainPage page)
{
    while (!m_history.isEmpty()) {
        if (m_history.takeLast() == page)
            break;
    }
}

void TFormMain::SetBreadcrumbs(const QString& text1, TMainPage page1, const QString& text2, TMainPage page2,
                               const QString& text3, TMainPage page3)
{
    // The same crumbs as shown: nothing to rebuild.
    const QString key =
        QStringList{text1, QString::number(page1), text2, QString::number(page2), text3, QString::number(page3)}.join(
            QChar(u'\n'));
    // The key holds every text and page, so a change in any one rebuilds the crumbs.
    if (key == m_breadcrumbs)
        return;
    m_breadcrumbs = key;
    QLayout* layout = m_ui->PanelTitleLeft->layout();
    const QList<QLabel*> old = m_ui->PanelTitleLeft->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    // The labels are deleted from last to first, separators included, before the new ones are laid
    // out.
    for (auto it = old.rbegin(); it != old.rend(); ++it)
        delete *it;
    const std::pair<const QString*, TMainPage> crumbs[] = {{&text1, page1}, {&text2, page2}, {&text3, page3}};
    for (const auto& [text, page] : crumbs) {
        // An empty text leaves its crumb and separator out, e.g. the client name when no client is
        // held.
        if (text->isEmpty())
            continue;
        auto* crumb = new BreadcrumbLabel(*text, page, m_ui->PanelTitleLeft);
        crumb->onClick = [this](TMainPage target) {
            // Deferred to the event loop: the switch rebuilds the crumbs and would delete this
            // label while its mouse handler is still running.
            QTimer::singleShot(0, this, [this, target] {
                // The history is cut back to the crumb's page, so Back from there does not return
                // to the pages after it.
                PopHistoryUntil(target);
                SetPage(target, false);
                RefreshPage();
            });
        };
        layout->addWidget(crumb);
        // A separator follows every crumb, the last one too, ahead of the title.
        layout->addWidget(new QLabel(QStringLiteral(" > "), m_ui->PanelTitleLeft));
    }
}

void TFormMain::ShowStatus(const QString& text)
{
    if (ApplicationTerminated())
        return;
    m_ui->LabelStatus->setText(text);
    m_ui->LabelStatus->setVisible(true);
    // A running timer is not restarted, so the status clears 5 seconds after the first of several
    // texts.
    if (!IdleTimerResetStatus->isActive())
        IdleTimerResetStatus->start();
    // Paint the text before the long step goes on.
    QCoreApplication::processEvents();
}

// ShowStatus finds the timer still running and leaves it; the stop then ends the cycle until the
// next text.
void TFormMain::IdleTimerResetStatusTimer()
{
    ShowStatus(QString());
    IdleTimerResetStatus->stop();
}

// --- keyboard and focus -----------------------------------------------------------------------------

bool TFormMain::eventFilter(QObject* watched, QEvent* event)
{
    // Only widgets inside this window count, so dialogs and other windows keep their own Escape
    // and Ctrl+Tab.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this && FormKeyDown(static_cast<QKeyEvent*>(event)))
        return true;
    return QMainWindow::eventFilter(watched, event);
}

bool TFormMain::FormKeyDown(QKeyEvent* event)
{
    if (!m_started)
        return false;
    // Escape with no modifier goes back from any control in the window, an edit field included.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        GoBack();
        return true;
    }
    const bool ctrl = event->modifiers().testFlag(Qt::ControlModifier);
    const bool next = ctrl && event->key() == Qt::Key_Tab;
    const bool previous = ctrl && event->key() == Qt::Key_Backtab;
    if (!next && !previous)
        return false;
    // The visible page's tab control, if it has one.
    QWidget* panel = m_ui->PanelRight->currentWidget();
    // The first tab widget found under the visible page, at any depth.
    QTabWidget* tabs = panel ? panel->findChild<QTabWidget*>() : nullptr;
    if (!tabs || !tabs->isVisible() || tabs->count() == 0)
        return false;
    const int count = tabs->count();
    // Example with 3 tabs on tab 0: Ctrl+Tab gives (0 + 1) % 3 = 1, Ctrl+Shift+Tab gives (0 + 2) %
    // 3 = 2, so both wrap around.
    tabs->setCurrentIndex((tabs->currentIndex() + (next ? 1 : count - 1)) % count);
    return true;
}

void TFormMain::activeControlChanged(QWidget* now)
{
    if (!now || now->window() != this)
        return;
    // Only the nearest scroll box around the control moves.
    QScrollArea* box = nullptr;
    // The first scroll area up the parent chain whose content holds the control.
    for (QWidget* w = now->parentWidget(); w && !box; w = w->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(w);
        if (area && area->widget() && area->widget()->isAncestorOf(now))
            box = area;
    }
    if (!box)
        return;
    QScrollBar* bar = box->verticalScrollBar();
    const int y = now->mapTo(box->widget(), QPoint(0, 0)).y();
    const int h = now->height();
    const int p = bar->value();
    const int boxHeight = box->viewport()->height();
    // Example: a control at y 500, 20 high, with a 400-pixel viewport scrolled to 0: 0 + 400 <
    // 528, so the bar goes to 128 and the control's bottom shows with 8 pixels to spare. A control
    // above the view, e.g. at y 50 with the bar at 100, puts the bar at 46.
    if (p + boxHeight < y + h + 8)
        bar->setValue(y + h + 8 - boxHeight);
    else if (p > y + 4)
        bar->setValue(y - 4);
}
