// The main window's visit operations: the client's visit list, the visit page and the separate visit windows.
#include "mainwindow/MainForm.h"

#include "app/ResourceStrings.h"
#include "clients/ClientUnit.h"
#include "controls/RuvoListModel.h"
#include "mainwindow/ClientDataPage.h"
#include "mainwindow/Forms.h"
#include "storage/DatabaseUnit.h"
#include "storage/SettingsUnit.h"
#include "visits/CopyVisitFieldsUnit.h"
#include "visits/VisitFormUnit.h"
#include "visits/VisitFrameUnit.h"
#include "visits/VisitTypeUnit.h"
#include "visits/VisitUnit.h"

#include "ui_ClientDataPage.h"
#include "ui_MainForm.h"

#include <QTimer>
#include <QTreeView>

#include <utility>

// Adds the visit frame to the right-hand panel's stack. Its status texts go to the main window's
// status line, and its title requests go to UpdateVisitTitle. It also creates the single-shot
// timer through which visits are opened.
void TFormMain::createVisitPage()
{
    m_visitFrame = new TVisitFrame(m_ui->PanelRight);
    m_visitFrame->setObjectName(QStringLiteral("VisitFrame1"));
    m_visitFrame->OnStatus = [this](const QString& text) { ShowStatus(text); };
    m_visitFrame->OnVisitTitle = [this](TVisitFrame* frame) { UpdateVisitTitle(frame); };
    m_ui->PanelRight->addWidget(m_visitFrame);

    // Visits are opened from this timer rather than at once. SelectVisit leaves the visit to open
    // in m_pendingVisit for it.
    TimerSelectVisit = new QTimer(this);
    TimerSelectVisit->setObjectName(QStringLiteral("TimerSelectVisit"));
    TimerSelectVisit->setSingleShot(true);
    TimerSelectVisit->setInterval(10);
    connect(TimerSelectVisit, &QTimer::timeout, this, &TFormMain::TimerSelectVisitTimer);
}

// Queries the current client's visits with the stored sort column and direction and the
// deleted-visits check box, then fills the list. Without a client or a visit query it does
// nothing.
void TFormMain::LoadVisitList(bool keepSelection)
{
    if (!m_currentClient || !m_visits)
        return;
    m_visits->Select(VisitSortColumn, VisitSortAscending, m_currentClient->ID(),
                     m_dataPage->ui().CheckBoxShowDeletedVisits->isChecked(), false, false);
    FillVisitList(keepSelection);
}

// Fills the visit list from the current query result. Column 1 holds the visit ID, which the other
// methods read to find a row's visit. The remembered visit is selected again, or else the first
// row, or none when the list is empty. For example, with keepSelection and ID 42 now on row 3, row
// 3 is selected; if 42 is gone, row 0 is selected.
void TFormMain::FillVisitList(bool keepSelection)
{
    QTreeView* list = m_dataPage->ui().ListViewVisits;
    TRuvoListModel& model = m_dataPage->VisitModel();
    const int remembered = keepSelection ? m_dataPage->SelectedVisitID() : 0;
    // Drawing is suspended while the rows are replaced and turned on again at the end.
    list->setUpdatesEnabled(false);
    // The rows are read at once: the result is gone with the next statement on the connection.
    std::vector<QStringList> rows;
    const int count = m_visits->Count();
    rows.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        rows.push_back({QString::number(i), QString::number(m_visits->ID(i)), DateTimeToText(m_visits->Date(i)),
                        m_visits->Reason(i), CentsToText(m_visits->Payment(i)), CentsToText(m_visits->Paid(i)),
                        QString(), m_visits->Deleted(i) ? RS(rsdeleted) : QString()});
    model.SetRows(std::move(rows));
    int selected = -1;
    for (int i = 0; i < count && remembered != 0 && selected < 0; ++i)
        if (model.Row(i).value(1).toInt() == remembered)
            selected = i;
    if (selected < 0 && count > 0)
        selected = 0;
    if (selected >= 0) {
        m_dataPage->SelectVisitRow(selected);
        list->scrollTo(model.index(selected, 2));
    }
    list->setUpdatesEnabled(true);
}

// Maps the clicked column to a sort order: column 3 gives 1, 4 gives 3, 5 gives 2, 6 gives 4, and
// any other column gives 0. Clicking the sorted column again flips the direction, while another
// column keeps the direction. For example, clicking column 4 twice sets order 3 and then reverses
// it.
void TFormMain::ListViewVisitsColumnClick(int column)
{
    const int order = column == 3 ? 1 : column == 4 ? 3 : column == 5 ? 2 : column == 6 ? 4 : 0;
    if (order == VisitSortColumn)
        VisitSortAscending = !VisitSortAscending;
    else
        VisitSortColumn = order;
    RefreshPage();
}

void TFormMain::CheckBoxShowDeletedVisitsChange()
{
    Ui::ClientDataPage& ui = m_dataPage->ui();
    // Keeps the menu entry's check mark equal to the check box before reloading.
    ui.MenuItemShowDeletedVisits->setChecked(ui.CheckBoxShowDeletedVisits->isChecked());
    LoadVisitList(true);
}

// Queues a visit to open when the timer fires. Null means the visit of the row then selected. A
// visit still pending is freed when replaced.
void TFormMain::SelectVisit(std::unique_ptr<TVisit> visit)
{
    m_pendingVisit = std::move(visit);
    TimerSelectVisit->start();
}

void TFormMain::ButtonSelectVisitClick()
{
    SelectVisit(nullptr);
}

void TFormMain::TimerSelectVisitTimer()
{
    TimerSelectVisit->stop();
    std::unique_ptr<TVisit> visit = std::move(m_pendingVisit);
    if (!visit) {
        const int row = m_dataPage->SelectedVisitRow();
        if (row < 0)
            return;
        // By the row's own ID: the query result may have been replaced since the list was filled.
        visit = m_visits->GetByID(m_dataPage->VisitModel().Row(row).value(1).toInt());
    }
    m_visitFrame->OpenVisit(std::move(visit), *m_localSettings, *m_database);
    SetPage(mpVisit, true);
}

// Saves the client first, then creates a visit of the type CreateVisitOfNextType chooses, telling
// it whether the list already has rows, and opens it at its top.
void TFormMain::ButtonAddVisitClick()
{
    if (!m_currentClient)
        return;
    SaveCurrentClient();
    std::unique_ptr<TVisit> visit =
        CreateVisitOfNextType(*m_database, m_currentClient->ID(), m_dataPage->VisitModel().rowCount() > 0);
    m_visitFrame->OpenVisit(std::move(visit), *m_localSettings, *m_database);
    SetPage(mpVisit, true);
    m_visitFrame->ShowTop();
}

// Copies the chosen fields of the selected visit into a new visit and opens that through the
// timer. The source is freed when the inner block ends.
void TFormMain::MenuItemCopyVisitClick()
{
    const int row = m_dataPage->SelectedVisitRow();
    if (row < 0)
        return;
    TFormCopyVisitFields& dialog = *Forms().FormCopyVisitFields;
    if (dialog.Execute(*m_localSettings) != QDialog::Accepted)
        return;
    std::unique_ptr<TVisit> copy;
    {
        const std::unique_ptr<TVisit> source = m_visits->GetByID(m_dataPage->VisitModel().Row(row).value(1).toInt());
        copy = source->CopyVisit(dialog.ChosenFields(), true);
    }
    SelectVisit(std::move(copy));
}

void TFormMain::ActionOpenVisitInNewWindowExecute()
{
    const int row = m_dataPage->SelectedVisitRow();
    if (row < 0 || !m_currentClient)
        return;
    std::unique_ptr<TVisit> visit = m_visits->GetByID(m_dataPage->VisitModel().Row(row).value(1).toInt());
    // No parent: a window of its own in the task bar. It frees itself when closed; the ones still open are
    // closed before the main window goes.
    auto window =
        std::make_unique<TVisitForm>(*m_database, *m_localSettings, [this](const TVisit& v) { VisitChanged(v); });
    window->Frame()->OnStatus = [this](const QString& text) { ShowStatus(text); };
    window->Frame()->SetDrawColor(m_visitFrame->DrawColor());
    window->Show(AppendWithComma(m_currentClient->LastName(), m_currentClient->FirstNames()), std::move(visit));
    // Windows already freed have null pointers and are dropped before the new one is added.
    m_visitWindows.removeIf([](const QPointer<TVisitForm>& open) { return open.isNull(); });
    // The list holds only guarded pointers; ownership passes to the window, which frees itself.
    m_visitWindows.append(window.release());
}

void TFormMain::ActionShowVisitChangesExecute()
{
    if (m_currentPage == mpVisit)
        m_visitFrame->ButtonVisitChangesClick();
}

// Called by separate visit windows when they change a visit. It reloads the list only for the
// shown client, and never while the main window is closing.
void TFormMain::VisitChanged(const TVisit& visit)
{
    if (m_closing || !m_currentClient || visit.ClientID() != m_currentClient->ID())
        return;
    LoadVisitList(true);
}

// A null frame means the main frame. A change reported by another frame does not touch the title.
void TFormMain::UpdateVisitTitle(TVisitFrame* frame)
{
    if (m_currentPage != mpVisit || (frame && frame != m_visitFrame))
        return;
    QString title = RS(rsvisittitle);
    if (const TVisit* visit = m_visitFrame->Visit(); visit && visit->Deleted())
        title += QLatin1String(" (") + RS(rsvisitdeleted) + QLatin1Char(')');
    m_ui->LabelTitle->setText(title);
    UpdateCaption();
}

void TFormMain::closeVisitWindows()
{
    // Each window stores its visit and frees it while the connection still exists. A window already closed
    // (waiting to be freed) has stored its visit.
    const QList<QPointer<TVisitForm>> windows = std::exchange(m_visitWindows, {});
    for (const QPointer<TVisitForm>& window : windows) {
        if (window && window->isVisible())
            window->close();
        delete window.data();
    }
}
