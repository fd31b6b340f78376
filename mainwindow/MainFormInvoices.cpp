// The main window's invoice operations: the invoice pages, the current invoice and its autosave, and the invoice
// commands of the client pages.
#include "mainwindow/MainForm.h"

#include "app/ResourceStrings.h"
#include "app/RuvoApplication.h"
#include "app/UiText.h"
#include "clients/ClientUnit.h"
#include "controls/RuvoListModel.h"
#include "invoicing/InvoiceChangesUnit.h"
#include "invoicing/InvoiceExportUnit.h"
#include "invoicing/InvoiceRules.h"
#include "invoicing/InvoiceUnit.h"
#include "mainwindow/ClientDataPage.h"
#include "mainwindow/ClientListPage.h"
#include "mainwindow/Forms.h"
#include "mainwindow/InvoiceDataPage.h"
#include "mainwindow/InvoiceListPage.h"
#include "mainwindow/InvoiceSearchPage.h"
#include "storage/DatabaseUnit.h"
#include "storage/SettingsUnit.h"
#include "visits/VisitFrameUnit.h"
#include "visits/VisitUnit.h"

#include "ui_InvoiceDataPage.h"
#include "ui_InvoiceListPage.h"
#include "ui_InvoiceSearchPage.h"
#include "ui_MainForm.h"

#include <QMenu>
#include <QScrollBar>
#include <QTimer>

// Creates the three invoice pages on the right-hand panel's stack, wires their buttons and the
// list's pop-up menu to the main window's actions, and starts the invoice timers. The pages
// receive the main window itself and reach its data through it. This runs once, before any invoice
// is shown.
void TFormMain::createInvoicePages()
{
    m_invoiceSearchPage = new InvoiceSearchPage(*this, m_ui->PanelRight);
    m_invoiceListPage = new InvoiceListPage(*this, m_ui->PanelRight);
    m_invoiceDataPage = new InvoiceDataPage(*this, m_ui->PanelRight);
    for (QWidget* page : {static_cast<QWidget*>(m_invoiceSearchPage), static_cast<QWidget*>(m_invoiceListPage),
                          static_cast<QWidget*>(m_invoiceDataPage)})
        m_ui->PanelRight->addWidget(page);

    Ui::TFormMain& ui = *m_ui;
    // The button says less than its action, whose text a default action copies onto it at every change.
    QToolButton* markAsPaid = m_invoiceSearchPage->ui().ButtonInvoiceMarkAsPaid;
    markAsPaid->setDefaultAction(ui.ActionMarkInvoicesAsPaid);
    const auto markAsPaidText = [markAsPaid] { markAsPaid->setText(UiText("Merkitse maksetuiksi...")); };
    markAsPaidText();
    // The button is the context object of this connection, so the connection ends when the button
    // is destroyed. The shorter text is written again after each change of the action.
    connect(ui.ActionMarkInvoicesAsPaid, &QAction::changed, markAsPaid, markAsPaidText);
    // The pop-up menu of the list holds the entries of the main menu "Lasku".
    QMenu* popup = m_invoiceListPage->Popup();
    for (QAction* action :
         {ui.MenuItemShowInvoice, ui.MenuItemShowInvoiceClient, ui.MenuItemPrintInvoice, ui.MenuItemEmailInvoice})
        popup->addAction(action);
    // The status entries are added as the same submenu as in the main menu, so both places trigger
    // the same actions and run the same status code.
    popup->addMenu(ui.MenuItemInvoiceStatus);
    popup->addAction(ui.ActionShowInvoiceChanges);

    // Repeats every 5 seconds for the window's whole life. A tick with no current invoice, or with
    // an unmodified one, returns at once inside SaveCurrentInvoice.
    IdleTimerSaveInvoice = new QTimer(this);
    IdleTimerSaveInvoice->setObjectName(QStringLiteral("IdleTimerSaveInvoice"));
    IdleTimerSaveInvoice->setInterval(5000);
    connect(IdleTimerSaveInvoice, &QTimer::timeout, this, &TFormMain::IdleTimerSaveInvoiceTimer);
    IdleTimerSaveInvoice->start();
    // Single-shot and restarted by each SelectInvoiceVisit call, so a quick run of selection
    // changes opens only the visit selected 100 ms after the last one.
    TimerSelectInvoiceVisit = new QTimer(this);
    TimerSelectInvoiceVisit->setObjectName(QStringLiteral("TimerSelectInvoiceVisit"));
    TimerSelectInvoiceVisit->setSingleShot(true);
    TimerSelectInvoiceVisit->setInterval(100);
    connect(TimerSelectInvoiceVisit, &QTimer::timeout, this, &TFormMain::TimerSelectInvoiceVisitTimer);

    connect(ui.MenuItemShowInvoice, &QAction::triggered, this, &TFormMain::MenuItemShowInvoiceClick);
    connect(ui.MenuItemShowInvoiceClient, &QAction::triggered, this, &TFormMain::MenuItemShowInvoiceClientClick);
    connect(ui.ActionShowInvoiceChanges, &QAction::triggered, this, &TFormMain::ActionShowInvoiceChangesExecute);
    connect(ui.ActionClientCreateInvoice, &QAction::triggered, this, &TFormMain::ActionClientCreateInvoiceExecute);
    // The menu entry triggers the action instead of having a slot of its own, so both routes run
    // ActionClientCreateInvoiceExecute.
    connect(ui.MenuItemCreateInvoice, &QAction::triggered, ui.ActionClientCreateInvoice, &QAction::trigger);
    connect(ui.ActionClientEmailInvoice, &QAction::triggered, this, &TFormMain::ActionClientEmailInvoiceExecute);
    connect(ui.MenuItemCreateEmailInvoice, &QAction::triggered, ui.ActionClientEmailInvoice, &QAction::trigger);
    connect(ui.MenuItemShowClientsInvoices, &QAction::triggered, this, &TFormMain::MenuItemShowClientsInvoicesClick);
    // Each status entry of the menu is paired with the status it sets. The lambda below copies the
    // status by value through an init-capture, because the structured binding itself is not
    // captured.
    const std::pair<QAction*, int> statuses[] = {{ui.MenuItemInvoiceStatusUnsent, isUnsent},
                                                 {ui.MenuItemInvoiceStatusSent, isSent},
                                                 {ui.MenuItemInvoiceStatusFirstReminder, isFirstReminder},
                                                 {ui.MenuItemInvoiceStatusSecondReminder, isSecondReminder},
                                                 {ui.MenuItemInCollection, isInCollection},
                                                 {ui.MenuItemInvoiceStatusAnnulled, isAnnulled},
                                                 {ui.MenuItemInvoiceStatusPaid, isPaid}};
    for (const auto& [action, status] : statuses)
        connect(action, &QAction::triggered, this, [this, status = status] { SetInvoiceStatusFromMenu(status); });
    Ui::InvoiceDataPage& data = m_invoiceDataPage->ui();
    connect(data.ButtonUndoInvoice, &QPushButton::clicked, ui.ActionUndoChanges, &QAction::trigger);
    // The export dialog gets the result of the last invoice search, not the rows as the list shows
    // them.
    connect(m_invoiceListPage->ui().ButtonInvoiceListExport, &QPushButton::clicked, this,
            [this] { Forms().InvoiceExportDialog->Execute(*m_database, m_invoices->Result()); });
    // Printing arrives with the report binding, e-mail with the mail sender.
    for (QWidget* later :
         {static_cast<QWidget*>(data.ButtonPrintInvoice), static_cast<QWidget*>(data.ButtonEmailInvoice),
          static_cast<QWidget*>(m_invoiceListPage->ui().ButtonInvoiceListPrint)})
        later->setEnabled(false);
}

// Shows an invoice on the invoice page. A new object replaces the current one after that one is
// saved. A null argument fills the page again from the current invoice, which callers use after
// changing it in place. When both are null there is nothing to show and nothing changes.
void TFormMain::ShowInvoice(std::unique_ptr<TInvoice> invoice)
{
    if (!invoice && !m_currentInvoice)
        return;
    {
        // The flag scope covers only the filling of the page. The title and the visit list below
        // are updated after it ends.
        const FlagScope loading(m_loadingInvoice, false);
        if (invoice && invoice.get() != m_currentInvoice.get()) {
            // The one shown before is stored, and its change log written, before the other takes its place.
            SaveCurrentInvoice();
            m_currentInvoice.reset();
            m_currentInvoice = std::move(invoice);
        }
        std::unique_ptr<TClient> client;
        // A client that cannot be loaded is reported, and the page is filled with a null client
        // instead of abandoning the invoice.
        try {
            client = std::make_unique<TClient>(*m_database, m_currentInvoice->ClientID());
        } catch (const ERuvoError& e) {
            RuvoApplication::ShowException(e.Message());
        }
        m_invoiceDataPage->Fill(*m_currentInvoice, client.get());
    }
    // The title is built from the client name fields that Fill has just written, so it must come
    // after the block above.
    UpdateInvoiceTitle();
    m_invoiceDataPage->FillVisits(*m_currentInvoice);
}

// Stores the current invoice when it is modified. A nested call made while a save is already
// running returns at once. The status text shows "saving" for the duration, and the ClearStatus
// guard below empties it on every exit, including an exception thrown by Save.
void TFormMain::SaveCurrentInvoice()
{
    if (!m_currentInvoice || !m_currentInvoice->Modified() || m_savingInvoice)
        return;
    const FlagScope saving(m_savingInvoice);
    // The pointer and the deleted flag are taken before ShowStatus, so that the check after it can
    // tell whether the invoice changed under it.
    const TInvoice* const invoice = m_currentInvoice.get();
    const bool deleted = invoice->Deleted();
    ShowStatus(RS(rssaving));
    struct ClearStatus
    {
        TFormMain& main;
        ~ClearStatus() { main.ShowStatus(QString()); }
    } clear{*this};
    // Showing the status ran pending input: the invoice may have been replaced, stored or deleted meanwhile, and a
    // save now would bring a deleted one back.
    if (m_currentInvoice.get() != invoice || !invoice->Modified() || invoice->Deleted() != deleted)
        return;
    m_currentInvoice->Save();
    UpdateInvoiceTitle();
}

// Autosave tick. Either flag being set means a save, or the handling of its failure, is already
// running further up the stack, so this tick does nothing instead of nesting a second save.
void TFormMain::IdleTimerSaveInvoiceTimer()
{
    if (m_savingInvoice || m_invoiceAutosaveBusy)
        return;
    const FlagScope busy(m_invoiceAutosaveBusy);
    try {
        SaveCurrentInvoice();
    } catch (const std::exception& e) {
        // The invoice stays modified; the next tick tries again.
        RuvoApplication::ShowException(QString::fromUtf8(e.what()));
    }
}

// Sets the title only on the two pages that show the invoice page. The title is rsinvoicetitle,
// then " - " and the last name and first names joined by AppendWithComma, then rsdeleted in
// parentheses for a deleted invoice. With no current invoice, only the first part is shown.
void TFormMain::UpdateInvoiceTitle()
{
    if (m_currentPage != mpInvoiceData && m_currentPage != mpClientInvoice)
        return;
    QString title = RS(rsinvoicetitle);
    if (m_currentInvoice) {
        Ui::InvoiceDataPage& data = m_invoiceDataPage->ui();
        title += QLatin1String(" - ") +
                 AppendWithComma(data.EditInvoiceClientLastName->text(), data.EditInvoiceClientFirstNames->text());
        if (m_currentInvoice->Deleted())
            title += QLatin1String(" (") + RS(rsdeleted) + QLatin1Char(')');
    }
    m_ui->LabelTitle->setText(title);
    UpdateCaption();
}

void TFormMain::SelectInvoiceVisit()
{
    TimerSelectInvoiceVisit->start();
}

// Opens the visit of the invoice row selected when the timer fires, not when the selection
// changed. The row indexes the invoice's own visits. The visit's client is shown first, so the
// visit page stands under that client.
void TFormMain::TimerSelectInvoiceVisitTimer()
{
    TimerSelectInvoiceVisit->stop();
    const int row = m_invoiceDataPage->SelectedVisitRow();
    if (row < 0 || !m_currentInvoice)
        return;
    std::unique_ptr<TVisit> visit = m_currentInvoice->Visit(row);
    ShowClientByID(visit->ClientID());
    m_visitFrame->OpenVisit(std::move(visit), *m_localSettings, *m_database);
    SetPage(mpVisit, true);
}

// Finds the client an invoice command acts on: the selected client on the list page, where ID 0
// means no selection, or the shown client on the client data page. That client is saved first, so
// the copy read from the database has the edits. Any other page gives null.
std::unique_ptr<TClient> TFormMain::clientForInvoiceCommand()
{
    if (m_currentPage == mpClientList) {
        const int id = m_listPage->SelectedClientID();
        return id == 0 ? nullptr : std::make_unique<TClient>(*m_database, id);
    }
    if (m_currentPage == mpClientData && m_currentClient) {
        SaveCurrentClient();
        return std::make_unique<TClient>(*m_database, m_currentClient->ID());
    }
    return nullptr;
}

// Makes an invoice for the chosen client and opens it on the client's invoice page. Returns true
// only when an invoice was shown. The e-mail command depends on that result. A null result from
// MakeInvoiceForClient ends the command with false.
bool TFormMain::ActionClientCreateInvoiceExecute()
{
    const std::unique_ptr<TClient> client = clientForInvoiceCommand();
    if (!client)
        return false;
    std::unique_ptr<TInvoice> invoice = MakeInvoiceForClient(*m_invoices, *m_settings, *client);
    if (!invoice)
        return false;
    // The invoice page stands under the client it was made from: from the list, that is the selected client,
    // which need not be the one shown last.
    if (m_currentPage == mpClientList)
        ShowClientByID(client->ID());
    ShowInvoice(std::move(invoice));
    SetPage(mpClientInvoice, true);
    m_invoiceDataPage->ShowTop();
    return true;
}

// Runs the create command, and only when it showed a new invoice, clicks that page's e-mail
// button.
void TFormMain::ActionClientEmailInvoiceExecute()
{
    if (ActionClientCreateInvoiceExecute())
        m_invoiceDataPage->ui().ButtonEmailInvoice->click();
}

// Lists the invoices of the selected or shown client. Earlier search terms are cleared, so the
// client ID and the deleted-invoices check box are the only conditions, with the stored sort
// order. The page is switched before the list is filled.
void TFormMain::MenuItemShowClientsInvoicesClick()
{
    int id = 0;
    if (m_currentPage == mpClientList)
        id = m_listPage->SelectedClientID();
    else if (m_currentPage == mpClientData && m_currentClient)
        id = m_currentClient->ID();
    if (id == 0)
        return;
    m_invoices->ClearTerms();
    m_invoices->SetClientID(id);
    m_invoices->SetShowDeleted(m_invoiceListPage->ui().CheckBoxShowDeletedInvoices->isChecked());
    m_invoices->Search(InvoiceOrder, InvoiceAscending);
    SetPage(mpInvoiceList, true);
    m_invoiceListPage->FillInvoiceList(false);
}

// Acts only on the invoice list page, as its show button does.
void TFormMain::MenuItemShowInvoiceClick()
{
    if (m_currentPage == mpInvoiceList)
        m_invoiceListPage->ButtonShowInvoiceClick();
}

// On the list page, the selected invoice first becomes the current invoice, and the previous one
// is saved through ShowInvoice. On any page, the client of the current invoice is then shown on
// the client data page.
void TFormMain::MenuItemShowInvoiceClientClick()
{
    if (m_currentPage == mpInvoiceList) {
        const int id = m_invoiceListPage->SelectedInvoiceID();
        if (id == 0)
            return;
        ShowInvoice(std::make_unique<TInvoice>(*m_database, id));
    }
    if (!m_currentInvoice)
        return;
    ShowClientByID(m_currentInvoice->ClientID());
    SetPage(mpClientData, true);
}

// Sets the status chosen in the menu. On the list page it acts on the selected invoice; elsewhere
// it acts on the current invoice. A refused confirmation leaves everything unchanged. The invoice
// is saved at once either way.
void TFormMain::SetInvoiceStatusFromMenu(int status)
{
    if (m_currentPage == mpInvoiceList) {
        const int id = m_invoiceListPage->SelectedInvoiceID();
        if (id == 0)
            return;
        // The current invoice object, when it is that one, so that no second copy of it writes older values later.
        if (m_currentInvoice && m_currentInvoice->ID() == id) {
            if (!ConfirmInvoiceStatusChange(*m_currentInvoice, status))
                return;
            m_currentInvoice->SetStatus(status);
            m_currentInvoice->Save();
            // The invoice page, shown again later, must not keep the old status.
            ShowInvoice(nullptr);
        } else {
            // An invoice that is not the current one is loaded into a local object, saved, and
            // freed when this block ends.
            TInvoice invoice(*m_database, id);
            if (!ConfirmInvoiceStatusChange(invoice, status))
                return;
            invoice.SetStatus(status);
            invoice.Save();
        }
        // The list is refreshed so that it shows the new status.
        RefreshPage();
        return;
    }
    if (!m_currentInvoice || !ConfirmInvoiceStatusChange(*m_currentInvoice, status))
        return;
    // Stored at once, as the status choice on the page is: the visits change with it.
    m_currentInvoice->SetStatus(status);
    m_currentInvoice->Save();
    ShowInvoice(nullptr);
}

// Shows the change log of the selected invoice, read from the database, or of the current invoice
// on the invoice data page. The client invoice page is not among the cases, so nothing happens
// there.
void TFormMain::ActionShowInvoiceChangesExecute()
{
    if (m_currentPage == mpInvoiceList) {
        const int id = m_invoiceListPage->SelectedInvoiceID();
        if (id == 0)
            return;
        TInvoice invoice(*m_database, id);
        Forms().FormInvoiceChanges->Execute(invoice);
    } else if (m_currentPage == mpInvoiceData && m_currentInvoice) {
        Forms().FormInvoiceChanges->Execute(*m_currentInvoice);
    }
}
