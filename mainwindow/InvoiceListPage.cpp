/*
 * Shows the invoice search result in a tree view and opens the chosen invoice on the data page. A
 * table model keeps its own copy of the rows taken from the main window's invoice search, and the
 * page refills it, puts the selection back by invoice ID and shows the count. Column clicks change
 * the main window's sort order and refresh the page, and the show-deleted box runs the search
 * again. Enter, a double click and the show button all open the selected row's invoice by its ID.
 * Filters on the view and its viewport handle Enter, resizing and the right click.
 */
#include "mainwindow/InvoiceListPage.h"

#include "app/ResourceStrings.h"
#include "app/UiText.h"
#include "controls/RuvoComponents.h"
#include "invoicing/InvoiceUnit.h"
#include "mainwindow/InvoiceDataPage.h"
#include "mainwindow/MainForm.h"

#include "ui_InvoiceListPage.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

#include <algorithm>

// The rows of the invoice list, read from the kept search result as they are drawn.
class InvoiceListModel final : public QAbstractTableModel
{
public:
    // The page passes itself as parent, so the model goes with the page.
    explicit InvoiceListModel(QObject* parent) : QAbstractTableModel(parent) {}

    // The reset tells every view to drop its rows and selection, and it emits modelReset, which
    // the page connects to UpdateMenus; a caller that wants a selection must set it again after
    // this call.
    void setRows(TInvoiceRows rows)
    {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
    }
    const TInvoiceRows& rows() const { return m_rows; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        // A flat list: only the invisible root has children, so a valid parent has no rows.
        return parent.isValid() ? 0 : m_rows.Count();
    }
    // Seven columns: position, ID, name, date, status, reference number and the deleted mark; the
    // page hides the first two.
    int columnCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : 7; }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid())
            return QVariant();
        const int row = index.row();
        switch (index.column()) {
        case 0:
            // The row's position in the current result, not a stored value.
            return QString::number(row);
        case 1:
            return QString::number(m_rows.ID(row));
        case 2:
            // Last name first, joined to the first names, as "Last, First".
            return AppendWithComma(m_rows.LastName(row), m_rows.FirstNames(row));
        case 3:
            return DateToText(m_rows.CreateDate(row));
        case 4:
            return m_rows.StatusText(row);
        case 5:
            return m_rows.ReferenceNumber(row);
        case 6:
            // Only deleted rows show the mark, so the column stays empty while deleted invoices
            // are left out of the search.
            return m_rows.Deleted(row) ? RS(rsdeleted) : QString();
        default:
            return QVariant();
        }
    }

    // The deleted-mark column, number 6, falls to the default case and gets an empty header.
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
            return UiText("Päivämäärä");
        case 4:
            return UiText("Tila");
        case 5:
            return UiText("Viitenumero");
        default:
            return QString();
        }
    }

private:
    TInvoiceRows m_rows;
};

InvoiceListPage::InvoiceListPage(TFormMain& main, QWidget* parent)
    : QWidget(parent), m_main(main), m_ui(std::make_unique<Ui::InvoiceListPage>()), m_model(new InvoiceListModel(this))
{
    m_ui->setupUi(this);
    // The widths array is indexed by column number, so its first two entries are never read; the
    // loop sets columns 2 to 5, e.g. column 3 (date) to 110. Column 6 is the last section and
    // takes the stretched rest of the width.
    QTreeView* list = m_ui->ListViewInvoices;
    list->setModel(m_model);
    list->setColumnHidden(0, true);
    list->setColumnHidden(1, true);
    const int widths[] = {0, 0, 250, 110, 120, 150};
    for (int column = 2; column < 6; ++column)
        list->setColumnWidth(column, widths[column]);
    list->header()->setSectionsClickable(true);
    list->header()->setStretchLastSection(true);
    // The view gets the key events and its viewport the mouse and resize events, so each needs its
    // own filter.
    list->installEventFilter(this);
    list->viewport()->installEventFilter(this);

    m_popup = new QMenu(this);
    m_popup->setObjectName(QStringLiteral("PopupMenuInvoice"));

    connect(list->header(), &QHeaderView::sectionClicked, this, &InvoiceListPage::ListViewInvoicesColumnClick);
    // A double click goes through the button, so every way of opening an invoice runs
    // ButtonShowInvoiceClick.
    connect(list, &QTreeView::doubleClicked, m_ui->ButtonShowInvoice, &QPushButton::click);
    connect(list, &QWidget::customContextMenuRequested, this,
            [this, list](const QPoint& position) { m_popup->popup(list->viewport()->mapToGlobal(position)); });
    connect(m_ui->ButtonShowInvoice, &QPushButton::clicked, this, &InvoiceListPage::ButtonShowInvoiceClick);
    // The commands on the selected row follow the selection.
    connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, &m_main, &TFormMain::UpdateMenus);
    // A reset clears the selection without a selectionChanged for every case, so the menus are
    // updated on reset too.
    connect(m_model, &QAbstractItemModel::modelReset, &m_main, &TFormMain::UpdateMenus);
    connect(m_ui->CheckBoxShowDeletedInvoices, &QCheckBox::toggled, this,
            &InvoiceListPage::CheckBoxShowDeletedInvoicesChange);
}

InvoiceListPage::~InvoiceListPage() = default;

// Rebuilds the rows from the search and selects one: the remembered invoice if it is still found,
// otherwise the first row. Example: the selected invoice had ID 42 and is now at row 3, so row 3
// is selected; if ID 42 is gone, row 0; with an empty result nothing is selected and the count
// shows 0.
void InvoiceListPage::FillInvoiceList(bool keepSelection)
{
    QTreeView* list = m_ui->ListViewInvoices;
    // The reset below can move the focus away, so it is noted here and given back at the end.
    const bool hadFocus = list->hasFocus();
    // No painting while the rows are replaced and the selection set, so the list is drawn once in
    // its final state.
    list->setUpdatesEnabled(false);
    // The ID is read before setRows, as the reset drops the selection it comes from; 0 means
    // nothing to find, and the loop then does not run.
    const int remembered = keepSelection ? SelectedInvoiceID() : 0;
    m_model->setRows(m_main.Invoices()->Result());
    const TInvoiceRows& rows = m_model->rows();
    const int count = rows.Count();
    int selected = -1;
    for (int i = 0; i < count && remembered != 0 && selected < 0; ++i)
        if (rows.ID(i) == remembered)
            selected = i;
    if (selected < 0 && count > 0)
        selected = 0;
    if (selected >= 0) {
        SelectRow(selected);
        list->scrollTo(m_model->index(selected, 2));
    }
    list->setUpdatesEnabled(true);
    if (hadFocus)
        list->setFocus();
    m_ui->EditInvoicesFound->setText(QString::number(count));
}

void InvoiceListPage::SelectRow(int row)
{
    // The current index sits on a shown column, so that the keys move it together with the selection.
    m_ui->ListViewInvoices->selectionModel()->setCurrentIndex(
        m_model->index(row, 2), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// The first selected row in the model, or -1 without a selection.
int InvoiceListPage::SelectedIndex() const
{
    const QModelIndexList rows = m_ui->ListViewInvoices->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

int InvoiceListPage::SelectedInvoiceID() const
{
    const int row = SelectedIndex();
    // With no selected row the ID is 0, which ButtonShowInvoiceClick and UpdateMenus take as no
    // invoice.
    return row < 0 ? 0 : m_model->rows().ID(row);
}

// Runs the search again with the kept terms and the current order, so the box takes effect without
// a new search from the search page; the selection goes back to the first row.
void InvoiceListPage::CheckBoxShowDeletedInvoicesChange()
{
    TInvoices& invoices = *m_main.Invoices();
    invoices.SetShowDeleted(m_ui->CheckBoxShowDeletedInvoices->isChecked());
    invoices.Search(m_main.InvoiceOrder, m_main.InvoiceAscending);
    FillInvoiceList(false);
    // Already on the list, SetPage returns at once and adds nothing to the history.
    m_main.SetPage(mpInvoiceList, true);
}

// Any column not named here sorts by name. A click on the column already in use flips the
// direction, e.g. two clicks on the date: the first sets ioCreateDate in the current direction,
// the second reverses it. RefreshPage then searches again and refills with the selection kept.
void InvoiceListPage::ListViewInvoicesColumnClick(int column)
{
    // "Päivämäärä" shows the creation date, and sorts by it.
    const int order = column == 3 ? ioCreateDate : column == 4 ? ioStatus : column == 5 ? ioReferenceNumber : ioName;
    if (order == m_main.InvoiceOrder)
        m_main.InvoiceAscending = !m_main.InvoiceAscending;
    else
        m_main.InvoiceOrder = order;
    m_main.RefreshPage();
}

void InvoiceListPage::ButtonShowInvoiceClick()
{
    // Nothing is selected: nothing opens.
    const int id = SelectedInvoiceID();
    if (id == 0)
        return;
    // The row's own invoice by its ID: the search result may have been replaced since the fill.
    m_main.ShowInvoice(std::make_unique<TInvoice>(*m_main.Database(), id));
    // ShowTop comes after the switch, so the focus it sets is not taken by the page change.
    m_main.SetPage(mpInvoiceData, true);
    m_main.InvoiceData()->ShowTop();
}

bool InvoiceListPage::eventFilter(QObject* watched, QEvent* event)
{
    QTreeView* list = m_ui->ListViewInvoices;
    // Enter is swallowed on both press and release so the view never sees it, but only the press
    // clicks the button, so one stroke opens the invoice once.
    if (watched == list && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (event->type() == QEvent::KeyPress)
                m_ui->ButtonShowInvoice->click();
            return true;
        }
    }
    // The set widths while they fit; the name gives way first, so the deleted mark stays in view.
    if (watched == list->viewport() && event->type() == QEvent::Resize) {
        // The three fixed columns take 110 + 120 + 150 = 380 pixels; whatever
        // RoomBesideDeletedMark leaves for the name is kept between 120 and 250.
        list->setColumnWidth(2, std::clamp(RoomBesideDeletedMark(list, 110 + 120 + 150), 120, 250));
    }
    // A right click selects the row under the pointer before the menu opens.
    if (watched == list->viewport() && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
        // The press point is in viewport coordinates, which indexAt expects; a click below the
        // last row gives an invalid index and keeps the selection.
        const QModelIndex index = list->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        if (index.isValid())
            SelectRow(index.row());
    }
    // The event goes on, so the view still handles the click and the context menu follows on the
    // row just selected.
    return QWidget::eventFilter(watched, event);
}
