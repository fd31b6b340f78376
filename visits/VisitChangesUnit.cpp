/*
 * Shows a visit's change log in a modal dialog, one row per entry, with the entry's position in
 * the log stored on its row, and fills the memo with the selected row's text. Execute keeps a
 * pointer to the visit only while the dialog runs; the rollback handler relies on that pointer,
 * and it is set back to null once the dialog closes. The rollback first checks whether the chosen
 * entry would change the billed amounts, and then it rolls the visit back. The return value tells
 * the caller whether the visit changed and must be shown again.
 */
#include "visits/VisitChangesUnit.h"

#include "app/ResourceStrings.h"
#include "app/UserDialogs.h"
#include "controls/ChangeHistoryList.h"
#include "controls/RuvoComponents.h"
#include "invoicing/InvoiceRules.h"
#include "visits/VisitUnit.h"

#include "ui_VisitChangesUnit.h"

namespace {

// The row's entry in the visit's change log.
constexpr int kEntryRole = Qt::UserRole + 1;

} // namespace

TFormVisitChanges::TFormVisitChanges(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::TFormVisitChanges>())
{
    m_ui->setupUi(this);
    // Pixel widths of the date, user and change-text columns.
    m_ui->ListViewChanges->setColumnWidth(0, 130);
    m_ui->ListViewChanges->setColumnWidth(1, 120);
    m_ui->ListViewChanges->setColumnWidth(2, 400);
    SelectFocusedRowOnFirstKey(m_ui->ListViewChanges);
    connect(m_ui->ButtonClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_ui->ButtonRollbackChanges, &QPushButton::clicked, this, &TFormVisitChanges::ButtonRollbackChangesClick);
    connect(m_ui->ListViewChanges, &QTreeWidget::itemSelectionChanged, this,
            &TFormVisitChanges::ListViewChangesSelectItem);
}

TFormVisitChanges::~TFormVisitChanges() = default;

int TFormVisitChanges::Execute(TVisit& visit)
{
    m_visit = &visit;
    // Reset on every run, so a rollback in an earlier run is not reported again.
    m_rolledBack = false;
    m_ui->ListViewChanges->clear();
    m_ui->MemoChanges->clear();
    m_ui->EditAdded->setText(DateTimeToText(visit.CreateDate()));
    m_ui->EditChanged->setText(DateTimeToText(visit.ChangeDate()));
    m_ui->EditAddedBy->setText(visit.CreatedBy());
    const QList<TVisitChange>& log = visit.ChangeLog();
    for (qsizetype i = 0; i < log.size(); ++i) {
        QTreeWidgetItem* row = AddChangeHistoryRow(m_ui->ListViewChanges, log[i].Date, log[i].UserName,
                                                   ChangeLogText(log[i].Data, QStringLiteral(", --> ")));
        // The rollback reads this index back instead of relying on where the row ends up in the
        // list.
        row->setData(0, kEntryRole, int(i));
    }
    setWindowTitle(RSFormat(rsvisithistory, {QString::number(visit.ID())}));
    m_ui->ListViewChanges->setFocus();
    exec();
    m_visit = nullptr;
    // 1 only after a successful rollback; a plain close gives 2.
    return m_rolledBack ? 1 : 2;
}

void TFormVisitChanges::ListViewChangesSelectItem()
{
    m_ui->MemoChanges->setPlainText(SelectedChangeHistoryText(m_ui->ListViewChanges));
}

void TFormVisitChanges::ButtonRollbackChangesClick()
{
    const QList<QTreeWidgetItem*> selected = m_ui->ListViewChanges->selectedItems();
    if (selected.isEmpty()) {
        UserDialogs::Information(this, RS(rsselectrowfirst));
        return;
    }
    try {
        // Only the first selected row counts.
        const int entry = selected.first()->data(0, kEntryRole).toInt();
        // Back to amounts an invoice bills otherwise: asked first.
        if (m_visit->RollbackAmounts(entry) != m_visit->Amounts()) {
            const QString question = InvoicedVisitQuestion(m_visit->Database(), m_visit->ID());
            // An empty question means no invoice stands in the way, and the rollback goes ahead
            // without asking; declining leaves both the visit and the dialog as they are.
            if (!question.isEmpty() && !UserDialogs::Confirm(this, RS(rsinvoicestatuschangetitle), question))
                return;
        }
        m_visit->RollbackToChange(entry);
    } catch (const ERuvoError& e) {
        // An entry that cannot be read stops the rollback before anything changes; the dialog stays open.
        UserDialogs::Error(this, RS(rserrordlgtitle), e.Message());
        return;
    }
    // Reached only when the rollback returned without an error; closing the dialog makes Execute
    // report 1.
    m_rolledBack = true;
    accept();
}
