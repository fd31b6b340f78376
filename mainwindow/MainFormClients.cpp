// The main window's client operations: the current client, its autosave and the client pages.
#include "mainwindow/MainForm.h"

#include "app/ResourceStrings.h"
#include "app/RuvoApplication.h"
#include "attachments/AttachmentFrameUnit.h"
#include "clients/ClientChangesUnit.h"
#include "clients/ClientUnit.h"
#include "mainwindow/ClientDataPage.h"
#include "mainwindow/ClientListPage.h"
#include "mainwindow/ClientSearchPage.h"
#include "mainwindow/Forms.h"
#include "storage/DatabaseUnit.h"

#include "ui_ClientDataPage.h"
#include "ui_ClientListPage.h"
#include "ui_MainForm.h"

#include <QMenu>
#include <QTimer>

void TFormMain::createClientPages()
{
    m_searchPage = new ClientSearchPage(*this, m_ui->PanelRight);
    m_listPage = new ClientListPage(*this, m_ui->PanelRight);
    m_dataPage = new ClientDataPage(*this, m_ui->PanelRight);
    for (QWidget* page :
         {static_cast<QWidget*>(m_searchPage), static_cast<QWidget*>(m_listPage), static_cast<QWidget*>(m_dataPage)})
        m_ui->PanelRight->addWidget(page);

    Ui::ClientListPage& list = m_listPage->ui();
    list.ButtonPrintClientList->setDefaultAction(m_ui->ActionPrintClientList);
    list.ButtonCreateInvoice1->setDefaultAction(m_ui->ActionClientCreateInvoice);
    list.ButtonCreateInvoiceEmail->setDefaultAction(m_ui->ActionClientEmailInvoice);
    Ui::ClientDataPage& data = m_dataPage->ui();
    data.ButtonUndoClient->setDefaultAction(m_ui->ActionUndoChanges);
    data.ButtonPrintClient->setDefaultAction(m_ui->ActionPrintClient);
    data.ButtonCreateInvoice->setDefaultAction(m_ui->ActionClientCreateInvoice);
    QMenu* visitPopup = m_dataPage->VisitPopup();
    visitPopup->insertAction(visitPopup->actions().value(1), m_ui->ActionOpenVisitInNewWindow);
}

void TFormMain::setClientTabs(bool tabs)
{
    QCheckBox* box = m_dataPage->ui().CheckBoxClientTabs;
    const QSignalBlocker blocker(box);
    box->setChecked(tabs);
    m_dataPage->ArrangeClientPage();
}

void TFormMain::ShowClient(std::unique_ptr<TClient> client)
{
    if (!client)
        return;
    if (client.get() != m_currentClient.get()) {
        const FlagScope loading(m_loadingClient, false);
        // A failing save stops here and keeps the record on screen with its edits.
        SaveCurrentClient();
        m_currentClient.reset();
        m_dataPage->FrameAttachments()->Detach();
        m_currentClient = std::move(client);
    }
    fillClientPage(*m_currentClient);
}

void TFormMain::ShowClientByID(int id)
{
    // The shown record is stored before the other is read, so that the row read is the stored one; the
    // record on screen is shown again as it is, with any edits it holds.
    if (m_currentClient && m_currentClient->ID() == id) {
        RefillClient();
        return;
    }
    SaveCurrentClient();
    ShowClient(std::make_unique<TClient>(*m_database, id));
}

void TFormMain::ShowNewClient()
{
    // Stored first, so that a failing save leaves no new empty row behind.
    SaveCurrentClient();
    ShowClient(m_clients->NewClient());
}

void TFormMain::RefillClient()
{
    if (m_currentClient)
        fillClientPage(*m_currentClient);
}

void TFormMain::fillClientPage(TClient& client)
{
    {
        const FlagScope loading(m_loadingClient, false);
        m_dataPage->Fill(client);
        m_dataPage->ShowGuardian();
        m_dataPage->ScrollToTop();
    }
    UpdateClientTitle();
    LoadVisitList(false);
    m_dataPage->FillDependents();
    m_dataPage->FrameAttachments()->SetOwner(m_database.get(), client.ID());
}

void TFormMain::SaveCurrentClient()
{
    // The status text lets events run: a save asked for meanwhile (a tick, a page switch) is the one running.
    if (!m_currentClient || !m_currentClient->Modified() || m_savingClient)
        return;
    const FlagScope saving(m_savingClient);
    ShowStatus(RS(rssaving));
    struct ClearStatus
    {
        TFormMain& main;
        ~ClearStatus() { main.ShowStatus(QString()); }
    } clear{*this};
    m_currentClient->Save();
    UpdateClientTitle();
}

void TFormMain::IdleTimerSaveClientTimer()
{
    // Ticks do nothing while a save, or the report of its failure, is on screen.
    if (m_savingClient || m_autosaveBusy)
        return;
    const FlagScope busy(m_autosaveBusy);
    try {
        SaveCurrentClient();
    } catch (const std::exception& e) {
        // The record stays modified; the next tick tries again.
        RuvoApplication::ShowException(QString::fromUtf8(e.what()));
    }
}

void TFormMain::UpdateClientTitle()
{
    if (m_currentPage != mpClientData)
        return;
    QString title = RS(rsclienttitle);
    if (m_currentClient) {
        title += QLatin1String(" - ") + AppendWithComma(m_currentClient->LastName(), m_currentClient->FirstNames());
        if (m_currentClient->Deleted())
            title += QLatin1String(" (") + RS(rsdeleted) + QLatin1Char(')');
    }
    m_ui->LabelTitle->setText(title);
    UpdateCaption();
}

void TFormMain::ButtonAddClientClick()
{
    ShowNewClient();
    SetPage(mpClientData, true);
    m_dataPage->ShowFirstField();
}

void TFormMain::ActionShowClientChangesExecute()
{
    if (m_currentClient)
        Forms().FormClientChanges->Execute(*m_currentClient);
}

void TFormMain::LabelFrontPageClientCountClick()
{
    SetPage(mpClientSearch, true);
    m_clients->ClearCriteria();
    m_clients->SetIncludeDeleted(m_listPage->ui().CheckBoxShowDeletedClients->isChecked());
    m_clients->Search(ClientSortColumn, ClientSortAscending);
    SetPage(mpClientList, true);
    m_listPage->FillClientList(false);
}
