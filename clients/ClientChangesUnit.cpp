/*
 * Shows one client's creation and change times and its change log in a dialog. Fill puts the dates
 * into the fields and adds one list row per logged change. Selecting a row shows that change's
 * full text in the memo. Execute fills the dialog and then runs it modally.
 */
#include "clients/ClientChangesUnit.h"

#include "app/ResourceStrings.h"
#include "clients/ClientUnit.h"
#include "controls/ChangeHistoryList.h"
#include "controls/RuvoComponents.h"

#include "ui_ClientChangesUnit.h"

TFormClientChanges::TFormClientChanges(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::TFormClientChanges>())
{
    m_ui->setupUi(this);
    m_ui->ListViewChanges->setColumnWidth(0, 130);
    m_ui->ListViewChanges->setColumnWidth(1, 80);
    SelectFocusedRowOnFirstKey(m_ui->ListViewChanges);
    connect(m_ui->ButtonClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_ui->ListViewChanges, &QTreeWidget::itemSelectionChanged, this,
            &TFormClientChanges::ListViewChangesSelectItem);
}

TFormClientChanges::~TFormClientChanges() = default;

void TFormClientChanges::Fill(TClient& client)
{
    // The client is kept only as a pointer, so the caller's TClient must outlive any use of the
    // dialog.
    m_client = &client;
    m_ui->MemoChanges->clear();
    m_ui->ListViewChanges->clear();
    m_ui->EditAdded->setText(DateTimeToText(client.CreateDate()));
    m_ui->EditChanged->setText(DateTimeToText(client.ChangeDate()));
    m_ui->EditAddedBy->clear();
    setWindowTitle(RSFormat(rsclienthistory, {QString::number(client.ID())}));
    // Changes() queries newest first, so the list shows the latest change at the top. The second
    // column is left empty, as is EditAddedBy, since nothing fills them.
    for (const TClientChange& change : client.Changes())
        AddChangeHistoryRow(m_ui->ListViewChanges, change.Date, QString(), ClientChangeSummary(change.Data));
}

int TFormClientChanges::Execute(TClient& client)
{
    Fill(client);
    return exec();
}

void TFormClientChanges::ListViewChangesSelectItem()
{
    m_ui->MemoChanges->setPlainText(SelectedChangeHistoryText(m_ui->ListViewChanges));
}
