/*
 * Shows the client search result in a tree view through a table model, and turns clicks and keys
 * into opening a client, sorting, showing deleted clients and exporting. FillClientList moves the
 * main window's search result into the model and selects the remembered client again by its ID.
 * Sorting and the deleted checkbox change the main window's search state, after which the list is
 * filled anew. The model reads a row's missing visit dates from the client's details only when a
 * painted cell needs them, and caches them per row until the next fill. The current index is held
 * on the name column, so typed search and keyboard moves follow the names.
 */
#include "mainwindow/ClientListPage.h"

#include "app/ResourceStrings.h"
#include "app/UiText.h"
#include "app/UserDialogs.h"
#include "clients/ClientExportUnit.h"
#include "clients/ClientUnit.h"
#include "controls/RuvoComponents.h"
#include "mainwindow/ClientDataPage.h"
#include "mainwindow/Forms.h"
#include "mainwindow/MainForm.h"

#include "ui_ClientDataPage.h"
#include "ui_ClientListPage.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <algorithm>

// The rows of the client list: the names come with the search; the visit dates of a row are read when it is
// first drawn, unless the search sorted by them and so has them already.
class ClientListModel final : public QAbstractTableModel
{
public:
    ClientListModel(const TFormMain& main, QObject* parent) : QAbstractTableModel(parent), m_main(main) {}

    // Replaces every row inside one model reset. The date cache is keyed by row number, so it is
    // emptied with the rows; otherwise a new row would show the dates of an old one.
    void setRows(TClientRows rows)
    {
        beginResetModel();
        m_rows = std::move(rows);
        m_visitDates.clear();
        endResetModel();
    }
    const TClientRows& rows() const { return m_rows; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        // A flat table: only the invisible root has children.
        return parent.isValid() ? 0 : m_rows.Count();
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : 7; }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid())
            return QVariant();
        const int row = index.row();
        switch (index.column()) {
        case 0:
            // The hidden index column shows the row's own number, e.g. "3" for the fourth row.
            return QString::number(row);
        case 1:
            return QString::number(m_rows.ID(row));
        case 2:
            return AppendWithComma(m_rows.LastName(row), m_rows.FirstNames(row));
        case 3:
            // Date cells go through visitDates, which may read the database on the first paint of
            // a row.
            return DateToText(visitDates(row).first);
        case 4:
            return DateToText(visitDates(row).second);
        case 6:
            return m_rows.Deleted(row) ? RS(rsdeleted) : QString();
        default:
            return QString();
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return QVariant();
        switch (section) {
        case 0:
            return UiText("Index");
        case 1:
            return UiText("ID");
        case 2:
            return UiText("Nimi");
        case 3:
            return UiText("Ensimmäinen käynti");
        case 4:
            return UiText("Viimeisin käynti");
        default:
            return QString();
        }
    }

private:
    // Gives the row's first and last visit dates. When the search result carries both, they are
    // used as they are. Otherwise the missing one comes from the client's details, read once per
    // row and then kept in m_visitDates. Example: a result with last dates but no first dates
    // reads row 5's details on its first paint and takes its first date from the cache after that.
    std::pair<TDateTime, TDateTime> visitDates(int row) const
    {
        const bool first = m_rows.HasFirstVisitDate();
        const bool last = m_rows.HasLastVisitDate();
        std::pair<TDateTime, TDateTime> dates{first ? m_rows.FirstVisitDate(row) : NullDate,
                                              last ? m_rows.LastVisitDate(row) : NullDate};
        if (first && last)
            return dates;
        auto found = m_visitDates.constFind(row);
        if (found == m_visitDates.constEnd()) {
            try {
                const TClientDetails details = m_main.Clients()->Details(m_rows.ID(row));
                found = m_visitDates.insert(row, {details.firstVisitDate, details.lastVisitDate});
            } catch (const EDatabaseDamaged& e) {
                // Said once, after the paint; the dates stay empty.
                if (!m_damageShown) {
                    m_damageShown = true;
                    // The dialog is queued rather than shown here, because data() runs while the
                    // view paints. The queued call shows it once control is back in the event
                    // loop. The const_cast only gives the const method a context object for the
                    // call.
                    QMetaObject::invokeMethod(
                        const_cast<ClientListModel*>(this),
                        [text = e.Message()] { UserDialogs::Information(nullptr, text); }, Qt::QueuedConnection);
                }
                // Nothing is cached, so a later paint tries the read again, while the message
                // stays shown only once.
                return dates;
            } catch (const ERuvoError&) {
                return dates; // drawn empty; the next paint asks again
            }
        }
        // A date that the search result had wins over the cached one.
        return {first ? dates.first : found->first, last ? dates.second : found->second};
    }

    const TFormMain& m_main;
    TClientRows m_rows;
    mutable QHash<int, std::pair<TDateTime, TDateTime>> m_visitDates;
    mutable bool m_damageShown = false;
};

ClientListPage::ClientListPage(TFormMain& main, QWidget* parent)
    : QWidget(parent), m_main(main), m_ui(std::make_unique<Ui::ClientListPage>()),
      m_model(new ClientListModel(main, this))
{
    m_ui->setupUi(this);
    QTreeView* list = m_ui->ListViewClients;
    list->setModel(m_model);
    list->setColumnHidden(0, true);
    list->setColumnHidden(1, true);
    // Widths by column number. The two hidden columns are skipped, column 5 gets 100, and column 6
    // (the deleted mark) is left to stretch.
    const int widths[] = {0, 0, 250, 150, 150, 100};
    for (int column = 2; column < 6; ++column)
        list->setColumnWidth(column, widths[column]);
    list->header()->setSectionsClickable(true);
    // The deleted mark's column takes what width is left (fitColumns), so the mark shows at any window size.
    list->header()->setStretchLastSection(true);
    // Key presses reach eventFilter from the list itself; resizes and mouse presses come from its
    // viewport.
    list->installEventFilter(this);
    list->viewport()->installEventFilter(this);
    // A click on a date cell must not move the current index there: typed letters search the current column,
    // and the names are what they should find (the dates of every row would be fetched for nothing).
    connect(list->selectionModel(), &QItemSelectionModel::currentChanged, this, [list](const QModelIndex& current) {
        // Moves only the current index to the name cell of the same row; NoUpdate leaves the
        // selection as it is.
        if (current.isValid() && current.column() != 2)
            list->selectionModel()->setCurrentIndex(current.siblingAtColumn(2), QItemSelectionModel::NoUpdate);
    });

    m_popup = new QMenu(this);
    m_popup->setObjectName(QStringLiteral("PopupMenuClient"));
    m_popup->addAction(m_ui->MenuItemShowClient);
    m_popup->addSeparator();
    m_popup->addAction(m_ui->MenuItemAddClient);
    m_popup->addAction(m_ui->MenuItemShowDeletedClients);

    connect(list->header(), &QHeaderView::sectionClicked, this, &ClientListPage::ListViewClientsColumnClick);
    connect(list, &QTreeView::doubleClicked, this, &ClientListPage::ButtonSelectClientClick);
    connect(list, &QWidget::customContextMenuRequested, this, &ClientListPage::showPopup);
    connect(m_ui->ButtonSelectClient, &QPushButton::clicked, this, &ClientListPage::ButtonSelectClientClick);
    connect(m_ui->MenuItemShowClient, &QAction::triggered, this, &ClientListPage::ButtonSelectClientClick);
    connect(m_ui->ButtonAddClient, &QPushButton::clicked, &m_main, &TFormMain::ButtonAddClientClick);
    // The menu item clicks the button, so both share one path to the main window.
    connect(m_ui->MenuItemAddClient, &QAction::triggered, m_ui->ButtonAddClient, &QPushButton::click);
    // The menu item only toggles the checkbox; the checkbox's toggled signal does the work.
    connect(m_ui->MenuItemShowDeletedClients, &QAction::triggered, m_ui->CheckBoxShowDeletedClients,
            &QCheckBox::toggle);
    connect(m_ui->CheckBoxShowDeletedClients, &QCheckBox::toggled, this,
            &ClientListPage::CheckBoxShowDeletedClientsChange);
    connect(m_ui->ButtonClientListExport, &QPushButton::clicked, this, &ClientListPage::ButtonClientListExportClick);
}

ClientListPage::~ClientListPage() = default;

void ClientListPage::FillClientList(bool keepSelection)
{
    QTreeView* list = m_ui->ListViewClients;
    const bool hadFocus = list->hasFocus();
    // Repaints are held off while the model is reset and the selection is set, so the list does
    // not draw the state in between.
    list->setUpdatesEnabled(false);
    // The remembered client is read before the reset, since the old selection is gone afterwards.
    const int remembered = keepSelection ? SelectedClientID() : 0;

    m_model->setRows(m_main.Clients()->Result());
    const TClientRows& rows = m_model->rows();
    const int count = rows.Count();
    int selected = -1;
    for (int i = 0; i < count && remembered != 0 && selected < 0; ++i)
        if (rows.ID(i) == remembered)
            selected = i;
    // Without a remembered ID, or when that ID is not in the new result, the first row is taken.
    // An empty result selects nothing.
    if (selected < 0 && count > 0)
        selected = 0;
    if (selected >= 0) {
        SelectRow(selected);
        list->scrollTo(m_model->index(selected, 2));
    }
    list->setUpdatesEnabled(true);
    // Focus is given back only if the list had it before the fill.
    if (hadFocus)
        list->setFocus();
    m_ui->EditClientsFound->setText(QString::number(count));
}

void ClientListPage::SelectRow(int row)
{
    // The current index sits on the name column: on a hidden one the keys would move it apart from the selection.
    QTreeView* list = m_ui->ListViewClients;
    list->selectionModel()->setCurrentIndex(m_model->index(row, 2),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

int ClientListPage::SelectedIndex() const
{
    const QModelIndexList rows = m_ui->ListViewClients->selectionModel()->selectedRows();
    // selectedRows gives one index per fully selected row; the first one counts.
    return rows.isEmpty() ? -1 : rows.first().row();
}

int ClientListPage::SelectedClientID() const
{
    const int row = SelectedIndex();
    return row < 0 ? 0 : m_model->rows().ID(row);
}

void ClientListPage::CheckBoxShowDeletedClientsChange()
{
    TClients& clients = *m_main.Clients();
    // The checkbox changes the main window's client search, and the search runs again with the
    // current sort. The list is then filled without keeping the selection.
    clients.SetIncludeDeleted(m_ui->CheckBoxShowDeletedClients->isChecked());
    clients.Search(m_main.ClientSortColumn, m_main.ClientSortAscending);
    FillClientList(false);
    m_main.SetPage(mpClientList, true);
}

void ClientListPage::ListViewClientsColumnClick(int column)
{
    // Maps a list column to a sort key. The hidden columns and the name all sort by key 1, the two
    // dates by 2 and 3, the empty column by 4, and the deleted mark by 5.
    static const int keys[] = {1, 1, 1, 2, 3, 4, 5};
    const int key = column >= 0 && column < 7 ? keys[column] : 1;
    // Clicking the column already sorted by flips the direction. Example: a second click on the
    // first-visit column (key 2) turns ascending into descending. A click on another column keeps
    // the direction it finds.
    if (key == m_main.ClientSortColumn)
        m_main.ClientSortAscending = !m_main.ClientSortAscending;
    else
        m_main.ClientSortColumn = key;
    m_main.RefreshPage();
}

void ClientListPage::ButtonSelectClientClick()
{
    const int row = SelectedIndex();
    if (row < 0)
        return;
    // The row's own client by its ID: the search result may have been replaced since the fill.
    m_main.DataPage()->ui().PageControlClient->setCurrentWidget(m_main.DataPage()->ui().TabSheetClientInfo);
    m_main.ShowClientByID(m_model->rows().ID(row));
    m_main.SetPage(mpClientData, true);
}

void ClientListPage::ButtonClientListExportClick()
{
    // The clients as the list shows them.
    Forms().ClientExportDialog->Execute(*m_main.Database(), m_model->rows());
}

void ClientListPage::showPopup(const QPoint& position)
{
    // The position comes in viewport coordinates, so it is mapped from the viewport to place the
    // menu on screen.
    m_popup->popup(m_ui->ListViewClients->viewport()->mapToGlobal(position));
}

void ClientListPage::fitColumns()
{
    // The set widths while they fit; the always empty column gives way first, so the deleted mark stays in view.
    QTreeView* list = m_ui->ListViewClients;
    // Column 5 gets the room that RoomBesideDeletedMark reports beside the name and date columns'
    // set widths (250 + 150 + 150). That room is held between the header's minimum section size
    // and 100. Example: a room of 60 gives 60, and a room of 300 gives 100.
    list->setColumnWidth(
        5, std::clamp(RoomBesideDeletedMark(list, 250 + 150 + 150), list->header()->minimumSectionSize(), 100));
}

bool ClientListPage::eventFilter(QObject* watched, QEvent* event)
{
    QTreeView* list = m_ui->ListViewClients;
    if (watched == list->viewport() && event->type() == QEvent::Resize)
        fitColumns();
    if (watched == list && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter opens the selected client, as a double click does. The event is eaten so the
            // view does not handle it too.
            ButtonSelectClientClick();
            return true;
        }
    }
    // A right click selects the row under the pointer before the menu opens.
    if (watched == list->viewport() && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
        // The press position is in viewport coordinates, which is what indexAt expects. A press
        // below the last row selects nothing new.
        const QModelIndex index = list->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        if (index.isValid())
            SelectRow(index.row());
    }
    return QWidget::eventFilter(watched, event);
}
