/*
 * Lets the user search clients by name and pick one as a guardian. Execute resets the sort and the
 * list, runs the dialog modally and hands back the chosen client's ID, or 0 if nothing was picked.
 * Each search reuses one TClients bound to the current database and refills the list model from
 * its rows. Header clicks and Enter in the name edit both rerun the search, keeping the earlier
 * selection where it still appears.
 */
#include "clients/GuardianSelectionUnit.h"

#include "app/UiText.h"
#include "clients/ClientUnit.h"
#include "controls/RuvoListModel.h"
#include "storage/DatabaseUnit.h"

#include "ui_GuardianSelectionUnit.h"

#include <QHeaderView>
#include <QKeyEvent>

TFormGuardianSelection::TFormGuardianSelection(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::TFormGuardianSelection>())
{
    FormCreate();
}

TFormGuardianSelection::~TFormGuardianSelection()
{
    FormDestroy();
}

void TFormGuardianSelection::FormCreate()
{
    m_ui->setupUi(this);
    // Columns 0 and 1 (row index and client ID) are hidden. SelectedID reads the ID back from
    // column 1, so that column must keep holding it.
    m_model = new TRuvoListModel(
        {UiText("Index"), UiText("ID"), UiText("Nimi"), UiText("Osoite"), UiText("Syntymäaika")}, this);
    QTreeView* list = m_ui->ListViewClients;
    list->setModel(m_model);
    list->setColumnHidden(0, true);
    list->setColumnHidden(1, true);
    list->setColumnWidth(2, 250);
    list->setColumnWidth(3, 200);
    list->header()->setSectionsClickable(true);
    connect(list->header(), &QHeaderView::sectionClicked, this, &TFormGuardianSelection::ListViewClientsColumnClick);
    connect(list, &QTreeView::doubleClicked, this, &TFormGuardianSelection::ListViewClientsDblClick);
    connect(m_ui->ButtonSearch, &QPushButton::clicked, this, &TFormGuardianSelection::ButtonSearchClick);
    connect(m_ui->ButtonSelectClient, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_ui->ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    m_ui->RuvoEditSearchName->installEventFilter(this);
}

void TFormGuardianSelection::FormDestroy()
{
    m_clients.reset();
}

int TFormGuardianSelection::Execute(TRuvoDatabase& database, int& guardianID)
{
    // TClients holds a reference to the database it was made with, so a different database needs a
    // fresh one, which ButtonSearchClick creates.
    if (m_database != &database)
        m_clients.reset();
    m_database = &database;
    // Each opening starts sorted ascending by key 1, the key that a click on the name column maps
    // to.
    m_sortColumn = 1;
    m_ascending = true;
    m_model->SetRows({});
    const int result = exec();
    // A cancelled dialog, or one accepted with no row selected, yields 0.
    guardianID = result == QDialog::Accepted ? SelectedID() : 0;
    return result;
}

int TFormGuardianSelection::SelectedID() const
{
    const QModelIndexList rows = m_ui->ListViewClients->selectionModel()->selectedRows();
    return rows.isEmpty() ? 0 : m_model->Row(rows.first().row()).value(1).toInt();
}

void TFormGuardianSelection::ButtonSearchClick()
{
    if (!m_database)
        return;
    if (!m_clients)
        m_clients = std::make_unique<TClients>(*m_database);
    m_clients->ClearCriteria();
    m_clients->SetWithDetails(true);
    m_clients->SetName(m_ui->RuvoEditSearchName->text());
    m_clients->Search(m_sortColumn, m_ascending);

    // The selection is read before SetRows replaces the rows, so a re-sort can re-select the same
    // client by ID.
    const int remembered = SelectedID();
    std::vector<QStringList> rows;
    const int count = m_clients->Count();
    rows.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        rows.push_back({QString::number(i), QString::number(m_clients->ID(i)),
                        AppendWithComma(m_clients->LastName(i), m_clients->FirstNames(i)), m_clients->Address(i),
                        DateToText(m_clients->DateOfBirth(i))});
    m_model->SetRows(std::move(rows));
    if (count == 0)
        return;
    int selected = 0;
    // With nothing remembered, or the remembered ID missing from the new rows, the first row is
    // selected.
    for (int i = 0; i < count && remembered != 0; ++i) {
        if (m_model->Row(i).value(1).toInt() == remembered) {
            selected = i;
            break;
        }
    }
    // The current row is the selected one, on a shown column, so the keys move both together.
    const QModelIndex index = m_model->index(selected, 2);
    m_ui->ListViewClients->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                                        QItemSelectionModel::Rows);
    m_ui->ListViewClients->scrollTo(index);
}

void TFormGuardianSelection::ListViewClientsColumnClick(int column)
{
    // Address (column 3) sorts by key 6, date of birth (column 4) by key 7, and any other column
    // by key 1. For example, clicking the name column right after opening finds key 1 already set,
    // so only the direction flips, to descending.
    const int key = column == 3 ? 6 : column == 4 ? 7 : 1;
    if (key == m_sortColumn)
        m_ascending = !m_ascending;
    else
        m_sortColumn = key;
    ButtonSearchClick();
}

void TFormGuardianSelection::ListViewClientsDblClick()
{
    m_ui->ButtonSelectClient->click();
}

void TFormGuardianSelection::RuvoEditSearchNameKeyPress(QKeyEvent* event)
{
    event->accept();
    ButtonSearchClick();
}

bool TFormGuardianSelection::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true for Return or Enter keeps the edit from receiving that press; any other key
    // goes on as usual.
    if (watched == m_ui->RuvoEditSearchName && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            RuvoEditSearchNameKeyPress(key);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
