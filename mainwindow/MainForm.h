#pragma once

#include "app/UtilsUnit.h"

#include <QList>
#include <QMainWindow>
#include <QPointer>

#include <memory>

namespace Ui {
class TFormMain;
}

class QAction;
class QLabel;
class QLockFile;
class QTimer;
class QWidget;
class ClientDataPage;
class ClientListPage;
class ClientSearchPage;
class FrontPage;
class InvoiceDataPage;
class InvoiceListPage;
class InvoiceSearchPage;
class TClient;
class TClients;
class TInvoice;
class TInvoices;
class TRuvoDatabase;
class TRuvoLocalSettings;
class TRuvoSettings;
class TVisit;
class TVisitForm;
class TVisitFrame;
class TVisits;

enum TMainPage : int
{
    mpNone,
    mpFrontPage,
    mpClientSearch,
    mpClientList,
    mpClientData,
    mpClientInvoice,
    mpVisit,
    mpPrintouts,
    mpInvoiceSearch,
    mpInvoiceList,
    mpInvoiceData,
    mpSettings
};

inline constexpr int MaxHistory = 100;

// The main window: owns the long-lived objects, shows one page at a time and keeps the navigation.
class TFormMain final : public QMainWindow
{
    Q_OBJECT
public:
    // Runs the whole start-up: settings, window placement, database.
    explicit TFormMain(QWidget* parent = nullptr);
    // Shutdown: writes the placement, releases everything, writes settings.xml last.
    ~TFormMain() override;

    bool CheckStartupPassword();

    // --- navigation ---
    void SetPage(TMainPage page, bool recordHistory);
    void RefreshPage();
    void GoBack();
    void ShowStatus(const QString& text);
    void SetBreadcrumbs(const QString& text1 = QString(), TMainPage page1 = mpNone, const QString& text2 = QString(),
                        TMainPage page2 = mpNone, const QString& text3 = QString(), TMainPage page3 = mpNone);
    void UpdateMenus();
    void UpdateCaption();
    void UpdateBackupNotice();

    TMainPage CurrentPage() const { return m_currentPage; }
    TMainPage LastClientPage() const { return m_lastClientPage; }
    TMainPage LastInvoicePage() const { return m_lastInvoicePage; }
    const QList<TMainPage>& History() const { return m_history; }
    void PushHistory(TMainPage page);
    TMainPage PopHistory();
    TMainPage PeekHistory() const;
    void PopHistoryUntil(TMainPage page);

    // --- long-lived objects ---
    TRuvoDatabase* Database() const { return m_database.get(); }
    TRuvoSettings* Settings() const { return m_settings.get(); }
    TRuvoLocalSettings& LocalSettings() const { return *m_localSettings; }
    QString SettingsFileName() const;
    bool Started() const { return m_started; }
    TClients* Clients() const { return m_clients.get(); }

    // --- the client pages ---
    ClientSearchPage* SearchPage() const { return m_searchPage; }
    ClientListPage* ListPage() const { return m_listPage; }
    ClientDataPage* DataPage() const { return m_dataPage; }
    TClient* CurrentClient() const { return m_currentClient.get(); }
    bool LoadingClient() const { return m_loadingClient; }
    // Makes the record current (storing the one shown before) and fills the client page; no page switch.
    void ShowClient(std::unique_ptr<TClient> client);
    // Fills the client page again from the current record.
    void RefillClient();
    // Shows the client with that ID: the current record when it is that client, else the stored row.
    void ShowClientByID(int id);
    // Shows a new client, whose row is made at once.
    void ShowNewClient();
    // Stores the current client when it has unsaved edits.
    void SaveCurrentClient();
    void UpdateClientTitle();
    void ButtonAddClientClick();
    void ActionShowClientChangesExecute();
    void IdleTimerSaveClientTimer();
    void LabelFrontPageClientCountClick();

    // --- invoices ---
    TInvoices* Invoices() const { return m_invoices.get(); }
    TInvoice* CurrentInvoice() const { return m_currentInvoice.get(); }
    bool LoadingInvoice() const { return m_loadingInvoice; }
    // Set while the program fills the invoice page, so that its change handlers write nothing.
    bool& LoadingInvoiceFlag() { return m_loadingInvoice; }
    InvoiceSearchPage* InvoiceSearch() const { return m_invoiceSearchPage; }
    InvoiceListPage* InvoiceList() const { return m_invoiceListPage; }
    InvoiceDataPage* InvoiceData() const { return m_invoiceDataPage; }
    // Makes the invoice current (storing the one shown before) and fills the invoice page; with none, fills it
    // again from the current one. No page switch.
    void ShowInvoice(std::unique_ptr<TInvoice> invoice);
    void SaveCurrentInvoice();
    void UpdateInvoiceTitle();
    // Opens the visit of the invoice page's selected row 100 ms later, outside the event that asked for it.
    void SelectInvoiceVisit();
    void TimerSelectInvoiceVisitTimer();
    void IdleTimerSaveInvoiceTimer();
    // Makes an invoice of the chosen client's uninvoiced visits and shows it; false when none was made.
    bool ActionClientCreateInvoiceExecute();
    void ActionClientEmailInvoiceExecute();
    void MenuItemShowClientsInvoicesClick();
    void MenuItemShowInvoiceClick();
    void MenuItemShowInvoiceClientClick();
    // The status menus: on the list page for the selected row's invoice, elsewhere for the current one.
    void SetInvoiceStatusFromMenu(int status);
    void ActionShowInvoiceChangesExecute();
    // The order of the invoice list: an invoice search order and its direction (newest first at start).
    int InvoiceOrder = 2;
    bool InvoiceAscending = false;

    // --- visits ---
    TVisits* Visits() const { return m_visits.get(); }
    TVisitFrame* VisitFrame() const { return m_visitFrame; }
    // Queries the current client's visits with the list's sort and deleted setting and fills the list.
    void LoadVisitList(bool keepSelection);
    void FillVisitList(bool keepSelection);
    // Opens the visit (or, without one, the selected row's) on the visit page 10 ms later, outside the event that
    // asked for it.
    void SelectVisit(std::unique_ptr<TVisit> visit);
    void UpdateVisitTitle(TVisitFrame* frame);
    // A visit window stored its visit: the list shows it again when it is the current client's.
    void VisitChanged(const TVisit& visit);
    void ButtonSelectVisitClick();
    void ButtonAddVisitClick();
    void MenuItemCopyVisitClick();
    void ListViewVisitsColumnClick(int column);
    void CheckBoxShowDeletedVisitsChange();
    void TimerSelectVisitTimer();
    void ActionOpenVisitInNewWindowExecute();
    void ActionShowVisitChangesExecute();
    // The sort of the visit list: a visit query order and its direction (newest first at start).
    int VisitSortColumn = 0;
    bool VisitSortAscending = false;
    // The sort state of the client list: a search sort column and its direction.
    int ClientSortColumn = 1;
    bool ClientSortAscending = true;

    // --- handlers ---
    void ActionFrontPageExecute();
    void ActionClientsExecute();
    void ActionInvoicesExecute();
    void ActionPrintoutsExecute();
    void ActionSettingsExecute();
    void ActionMarkInvoicesAsPaidExecute();
    void ActionUndoChangesExecute();
    void ButtonBackClick();
    void MenuItemQuitClick();
    void MenuItemAboutClick();
    void MenuItemEnglishClick();
    void MenuItemFinnishClick();
    void IdleTimerResetStatusTimer();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void FormDestroy();
    void restorePlacement();
    void openDatabase();
    void connectActions();
    void setMenuLanguage(const QString& language);
    bool FormKeyDown(QKeyEvent* event);
    void activeControlChanged(QWidget* now);
    QWidget* pagePanel(TMainPage page) const;
    void enterPage(TMainPage page);
    void leavePage(TMainPage page);
    bool currentInvoiceIsCurrentClients() const;
    void focusPage(TMainPage page);
    void createClientPages();
    void createVisitPage();
    void createInvoicePages();
    std::unique_ptr<TClient> clientForInvoiceCommand();
    void closeVisitWindows();
    void setClientTabs(bool tabs);
    void fillClientPage(TClient& client);

    std::unique_ptr<Ui::TFormMain> m_ui;
    std::unique_ptr<TRuvoLocalSettings> m_localSettings;
    std::unique_ptr<TRuvoDatabase> m_database;
    std::unique_ptr<TRuvoSettings> m_settings;
    std::unique_ptr<TClients> m_clients;
    std::unique_ptr<TClient> m_currentClient;
    std::unique_ptr<TVisits> m_visits;
    std::unique_ptr<TInvoices> m_invoices;
    std::unique_ptr<TInvoice> m_currentInvoice;
    // Held while the database is open, so that no second program writes to it meanwhile.
    std::unique_ptr<QLockFile> m_databaseLock;
    bool m_loadingInvoice = true;
    bool m_savingInvoice = false;
    bool m_invoiceAutosaveBusy = false;
    InvoiceSearchPage* m_invoiceSearchPage = nullptr;
    InvoiceListPage* m_invoiceListPage = nullptr;
    InvoiceDataPage* m_invoiceDataPage = nullptr;
    QTimer* IdleTimerSaveInvoice = nullptr;
    QTimer* TimerSelectInvoiceVisit = nullptr;
    std::unique_ptr<TVisit> m_pendingVisit;
    TVisitFrame* m_visitFrame = nullptr;
    // The separate visit windows, which have no parent; closed at shutdown.
    QList<QPointer<TVisitForm>> m_visitWindows;
    QTimer* TimerSelectVisit = nullptr;
    bool m_closing = false;
    bool m_loadingClient = true;
    bool m_savingClient = false;
    bool m_autosaveBusy = false;
    FrontPage* m_frontPage = nullptr;
    ClientSearchPage* m_searchPage = nullptr;
    ClientListPage* m_listPage = nullptr;
    ClientDataPage* m_dataPage = nullptr;
    QTimer* IdleTimerResetStatus = nullptr;
    QTimer* IdleTimerSaveClient = nullptr;

    QString m_baseCaption;
    QString m_breadcrumbs;
    TMainPage m_currentPage = mpNone;
    TMainPage m_lastClientPage = mpClientSearch;
    TMainPage m_lastInvoicePage = mpInvoiceSearch;
    QList<TMainPage> m_history;
    bool m_started = false;
    // Commands whose features are not in this version yet: shown, never enabled.
    QList<QAction*> m_unavailable;
};
