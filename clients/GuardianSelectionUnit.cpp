#include "clients/GuardianSelectionUnit.h"

#include "clients/ClientUnit.h"
#include "storage/DatabaseUnit.h"

#include "ui_GuardianSelectionUnit.h"

#include <QKeyEvent>

TFormGuardianSelection::TFormGuardianSelection(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::TFormGuardianSelection>())
{
    m_ui->setupUi(this);
    QTreeWidget* list = m_ui->ListViewClients;
    list->setColumnHidden(0, true);
    list->setColumnHidden(1, true);
    list->setColumnWidth(2, 250);
    list->setColumnWidth(3, 200);
    list->header()->setSectionsClickable(true);
    connect(list->header(), &QHeaderView::sectionClicked, this, &TFormGuardianSelection::ListViewClientsColumnClick);
    connect(list, &QTreeWidget::itemDoubleClicked, m_ui->ButtonSelectClient, &QPushButton::click);
    connect(m_ui->ButtonSearch, &QPushButton::clicked, this, &TFormGuardianSelection::ButtonSearchClick);
    connect(m_ui->ButtonSelectClient, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_ui->ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    m_ui->RuvoEditSearchName->installEventFilter(this);
}

TFormGuardianSelection::~TFormGuardianSelection() = default;

int TFormGuardianSelection::Execute(TRuvoDatabase& database, int& guardianID)
{
    if (m_database != &database)
        m_clients.reset();
    m_database = &database;
    m_sortColumn = 1;
    m_ascending = true;
    m_ui->ListViewClients->clear();
    const int result = exec();
    guardianID = 0;
    if (result == QDialog::Accepted) {
        if (const QTreeWidgetItem* row = m_ui->ListViewClients->currentItem(); row && row->isSelected())
            guardianID = row->text(1).toInt();
    }
    return result;
}

void TFormGuardianSelection::ButtonSearchClick()
{
    if (!m_database)
        return;
    if (!m_clients)
        m_clients = std::make_unique<TClients>(*m_database);
    m_clients->ClearCriteria();
    m_clients->SetName(m_ui->RuvoEditSearchName->text());
    m_clients->Search(m_sortColumn, m_ascending);

    QTreeWidget* list = m_ui->ListViewClients;
    const QTreeWidgetItem* selected = list->currentItem();
    const QString remembered = selected && selected->isSelected() ? selected->text(1) : QString();
    list->setUpdatesEnabled(false);
    list->clear();
    QList<QTreeWidgetItem*> rows;
    const int count = m_clients->Count();
    rows.reserve(count);
    for (int i = 0; i < count; ++i) {
        auto* row = new QTreeWidgetItem;
        row->setText(0, QString::number(i));
        row->setText(1, QString::number(m_clients->ID(i)));
        row->setText(2, AppendWithComma(m_clients->LastName(i), m_clients->FirstNames(i)));
        row->setText(3, m_clients->Address(i));
        row->setText(4, DateToText(m_clients->DateOfBirth(i)));
        rows.append(row);
    }
    list->addTopLevelItems(rows);
    if (!remembered.isEmpty()) {
        for (QTreeWidgetItem* row : rows) {
            if (row->text(1) == remembered) {
                list->setCurrentItem(row);
                list->scrollToItem(row);
                break;
            }
        }
    }
    list->setUpdatesEnabled(true);
}

void TFormGuardianSelection::ListViewClientsColumnClick(int column)
{
    const int key = column == 3 ? 6 : column == 4 ? 7 : 1;
    if (key == m_sortColumn)
        m_ascending = !m_ascending;
    else
        m_sortColumn = key;
    ButtonSearchClick();
}

bool TFormGuardianSelection::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_ui->RuvoEditSearchName && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ButtonSearchClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
