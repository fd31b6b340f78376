#include "clients/ClientChangesUnit.h"

#include "app/ResourceStrings.h"
#include "clients/ClientUnit.h"

#include "ui_ClientChangesUnit.h"

namespace {

constexpr int kShownLines = 4;

} // namespace

TFormClientChanges::TFormClientChanges(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::TFormClientChanges>())
{
    m_ui->setupUi(this);
    m_ui->ListViewChanges->setColumnWidth(0, 130);
    m_ui->ListViewChanges->setColumnWidth(1, 80);
    connect(m_ui->ButtonClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_ui->ListViewChanges, &QTreeWidget::itemSelectionChanged, this,
            &TFormClientChanges::ListViewChangesSelectItem);
}

TFormClientChanges::~TFormClientChanges() = default;

void TFormClientChanges::Fill(TClient& client)
{
    m_client = &client;
    m_ui->MemoChanges->clear();
    m_ui->ListViewChanges->clear();
    m_ui->EditAdded->setText(DateTimeToText(client.CreateDate()));
    m_ui->EditChanged->setText(DateTimeToText(client.ChangeDate()));
    m_ui->EditAddedBy->clear();
    setWindowTitle(RSFormat(rsclienthistory, {QString::number(client.ID())}));
    for (const TClientChange& change : client.Changes()) {
        auto* row = new QTreeWidgetItem(m_ui->ListViewChanges);
        const QString summary = ClientChangeSummary(change.Data);
        // A row shows the first lines; the memo below shows all of the chosen one. Every column reads from the top.
        const QStringList lines = summary.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        row->setText(0, DateTimeToText(change.Date));
        row->setText(2, lines.size() > kShownLines
                            ? lines.mid(0, kShownLines).join(QStringLiteral("\r\n")) + QStringLiteral(" …")
                            : summary);
        row->setData(2, Qt::UserRole, summary);
        for (int column = 0; column < 3; ++column)
            row->setTextAlignment(column, Qt::AlignLeft | Qt::AlignTop);
    }
}

int TFormClientChanges::Execute(TClient& client)
{
    Fill(client);
    return exec();
}

void TFormClientChanges::ListViewChangesSelectItem()
{
    const QList<QTreeWidgetItem*> selected = m_ui->ListViewChanges->selectedItems();
    m_ui->MemoChanges->setPlainText(selected.isEmpty() ? QString()
                                                       : selected.first()->data(2, Qt::UserRole).toString());
}
