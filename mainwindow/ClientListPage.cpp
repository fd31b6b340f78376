#include "mainwindow/ClientListPage.h"

#include "app/ResourceStrings.h"
#include "app/UiText.h"
#include "clients/ClientUnit.h"
#include "mainwindow/ClientDataPage.h"
#include "mainwindow/MainForm.h"

#include "ui_ClientDataPage.h"
#include "ui_ClientListPage.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>

#include <vector>

// The rows of the client list, read from the search result in one pass.
class ClientListModel final : public QAbstractTableModel
{
public:
    struct Row
    {
        int id;
        QString name;
        QString firstVisit;
        QString lastVisit;
        bool deleted;
    };

    explicit ClientListModel(QObject* parent) : QAbstractTableModel(parent) {}

    void setRows(std::vector<Row> rows)
    {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
    }
    const Row& row(int i) const { return m_rows[size_t(i)]; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : 7; }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid())
            return QVariant();
        const Row& r = m_rows[size_t(index.row())];
        switch (index.column()) {
        case 0:
            return QString::number(index.row());
        case 1:
            return QString::number(r.id);
        case 2:
            return r.name;
        case 3:
            return r.firstVisit;
        case 4:
            return r.lastVisit;
        case 6:
            return r.deleted ? RS(rsdeleted) : QString();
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
    std::vector<Row> m_rows;
};

ClientListPage::ClientListPage(TFormMain& main, QWidget* parent)
    : QWidget(parent), m_main(main), m_ui(std::make_unique<Ui::ClientListPage>()), m_model(new ClientListModel(this))
{
    m_ui->setupUi(this);
    QTreeView* list = m_ui->ListViewClients;
    list->setModel(m_model);
    list->setColumnHidden(0, true);
    list->setColumnHidden(1, true);
    const int widths[] = {0, 0, 250, 150, 150, 100, 753};
    for (int column = 2; column < 7; ++column)
        list->setColumnWidth(column, widths[column]);
    list->header()->setSectionsClickable(true);
    list->header()->setStretchLastSection(false);
    list->installEventFilter(this);
    list->viewport()->installEventFilter(this);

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
    connect(m_ui->MenuItemAddClient, &QAction::triggered, m_ui->ButtonAddClient, &QPushButton::click);
    connect(m_ui->MenuItemShowDeletedClients, &QAction::triggered, m_ui->CheckBoxShowDeletedClients,
            &QCheckBox::toggle);
    connect(m_ui->CheckBoxShowDeletedClients, &QCheckBox::toggled, this,
            &ClientListPage::CheckBoxShowDeletedClientsChange);
    // The client export arrives with its dialog.
    m_ui->ButtonClientListExport->setEnabled(false);
}

ClientListPage::~ClientListPage() = default;

void ClientListPage::FillClientList(bool keepSelection)
{
    QTreeView* list = m_ui->ListViewClients;
    const bool hadFocus = list->hasFocus();
    list->setUpdatesEnabled(false);
    const int remembered = keepSelection ? SelectedClientID() : 0;

    const TClients& clients = *m_main.Clients();
    std::vector<ClientListModel::Row> rows;
    const int count = clients.Count();
    rows.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        rows.push_back({clients.ID(i), AppendWithComma(clients.LastName(i), clients.FirstNames(i)),
                        DateToText(clients.FirstVisitDate(i)), DateToText(clients.LastVisitDate(i)),
                        clients.Deleted(i)});
    m_model->setRows(std::move(rows));

    int selected = -1;
    if (remembered != 0) {
        for (int i = 0; i < count && selected < 0; ++i)
            if (m_model->row(i).id == remembered)
                selected = i;
    }
    if (selected < 0 && count > 0)
        selected = 0;
    if (selected >= 0) {
        SelectRow(selected);
        list->scrollTo(m_model->index(selected, 2));
    }
    list->setUpdatesEnabled(true);
    if (hadFocus)
        list->setFocus();
    m_ui->EditClientsFound->setText(QString::number(count));
}

void ClientListPage::SelectRow(int row)
{
    QTreeView* list = m_ui->ListViewClients;
    list->selectionModel()->setCurrentIndex(m_model->index(row, 0),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

int ClientListPage::SelectedIndex() const
{
    const QModelIndexList rows = m_ui->ListViewClients->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

int ClientListPage::SelectedClientID() const
{
    const int row = SelectedIndex();
    return row < 0 ? 0 : m_model->row(row).id;
}

void ClientListPage::CheckBoxShowDeletedClientsChange()
{
    TClients& clients = *m_main.Clients();
    clients.SetIncludeDeleted(m_ui->CheckBoxShowDeletedClients->isChecked());
    clients.Search(m_main.ClientSortColumn, m_main.ClientSortAscending);
    FillClientList(false);
    m_main.SetPage(mpClientList, true);
}

void ClientListPage::ListViewClientsColumnClick(int column)
{
    static const int keys[] = {1, 1, 1, 2, 3, 4, 5};
    const int key = column >= 0 && column < 7 ? keys[column] : 1;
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
    m_main.ShowClientByID(m_model->row(row).id);
    m_main.SetPage(mpClientData, true);
}

void ClientListPage::showPopup(const QPoint& position)
{
    m_popup->popup(m_ui->ListViewClients->viewport()->mapToGlobal(position));
}

bool ClientListPage::eventFilter(QObject* watched, QEvent* event)
{
    QTreeView* list = m_ui->ListViewClients;
    if (watched == list && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ButtonSelectClientClick();
            return true;
        }
    }
    // A right click selects the row under the pointer before the menu opens.
    if (watched == list->viewport() && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
        const QModelIndex index = list->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        if (index.isValid())
            SelectRow(index.row());
    }
    return QWidget::eventFilter(watched, event);
}
