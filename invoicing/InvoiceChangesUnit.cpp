/*
 * Shows an invoice's change history in a dialog built from the client-history layout. Fill loads
 * the creation date, change date and creator into the edits. It then adds one list row per
 * recorded change. Selecting a row puts that change's full text into the memo.
 */
#include "invoicing/InvoiceChangesUnit.h"

#include "app/ResourceStrings.h"
#include "controls/ChangeHistoryList.h"
#include "controls/RuvoComponents.h"
#include "invoicing/InvoiceUnit.h"

#include "ui_ClientChangesUnit.h"

TFormInvoiceChanges::TFormInvoiceChanges(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::TFormClientChanges>())
{
    m_ui->setupUi(this);
    // Gives the dialog an object name of its own after setupUi has applied the shared layout.
    setObjectName(QStringLiteral("TFormInvoiceChanges"));
    m_ui->ListViewChanges->setColumnWidth(0, 130);
    m_ui->ListViewChanges->setColumnWidth(1, 80);
    SelectFocusedRowOnFirstKey(m_ui->ListViewChanges);
    connect(m_ui->ButtonClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_ui->ListViewChanges, &QTreeWidget::itemSelectionChanged, this,
            &TFormInvoiceChanges::ListViewChangesSelectItem);
}

TFormInvoiceChanges::~TFormInvoiceChanges() = default;

void TFormInvoiceChanges::Fill(TInvoice& invoice)
{
    // Both views are cleared first, so Fill can be called again for another invoice.
    m_ui->MemoChanges->clear();
    m_ui->ListViewChanges->clear();
    m_ui->EditAdded->setText(DateTimeToText(invoice.CreateDate()));
    m_ui->EditChanged->setText(DateTimeToText(invoice.ChangeDate()));
    m_ui->EditAddedBy->setText(invoice.CreatedBy());
    setWindowTitle(RSFormat(rsinvoicehistory, {QString::number(invoice.ID())}));
    // " --> " is the separator passed to ChangeLogText for each change's text.
    for (const TInvoiceChange& change : invoice.Changes())
        AddChangeHistoryRow(m_ui->ListViewChanges, change.Date, change.UserName,
                            ChangeLogText(change.Data, QStringLiteral(" --> ")));
}

int TFormInvoiceChanges::Execute(TInvoice& invoice)
{
    Fill(invoice);
    return exec();
}

void TFormInvoiceChanges::ListViewChangesSelectItem()
{
    m_ui->MemoChanges->setPlainText(SelectedChangeHistoryText(m_ui->ListViewChanges));
}
