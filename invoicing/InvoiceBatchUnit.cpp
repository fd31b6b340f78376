/*
 * Runs a dialog that collects payment rows in a four-column grid and marks them paid through
 * MarkPaymentsAsPaid. Date, amount and reference are editable, and the result column is read-only.
 * Rows come from typing, from pasting tab-separated text, or from a payment file read with the
 * settings' format. A row's refusal code lives on its result cell under kRefusedRole. Fills made
 * by the program run with m_filling set, while pasting and Delete do not, so those count as user
 * edits that can clear a refusal. Execute must run before the file and mark buttons act, because
 * it sets the database and settings pointers.
 */
#include "invoicing/InvoiceBatchUnit.h"

#include "app/ResourceStrings.h"
#include "app/UiText.h"
#include "app/UserDialogs.h"
#include "controls/RuvoComponents.h"

#include "ui_InvoiceBatchUnit.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStyledItemDelegate>

namespace {

enum GridColumn : int
{
    gcDate = 0,
    gcAmount = 1,
    gcReference = 2,
    gcResult = 3
};

// The editable columns are the first three: date, amount and reference. Every column index from
// this one on is the result column.
constexpr int kEditableColumns = 3;
// On a row's result cell: the row came from a file line that is no payment, and is not marked until edited.
constexpr int kRefusedRole = Qt::UserRole + 1;

// Cells are edited in a Ruvo edit, so that a pasted text stays on one line.
class CellDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        // A new editor is made for each edit, and the view disposes of it when the edit closes.
        auto* edit = new TRuvoEdit(parent);
        edit->setFrame(false);
        return edit;
    }
};

} // namespace

TInvoiceBatchForm::TInvoiceBatchForm(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::TInvoiceBatchForm>())
{
    FormCreate();
}

TInvoiceBatchForm::~TInvoiceBatchForm() = default;

void TInvoiceBatchForm::FormCreate()
{
    m_ui->setupUi(this);
    QTableWidget* grid = m_ui->StringGrid;
    // The delegate is parented to the grid, so the grid deletes it.
    grid->setItemDelegate(new CellDelegate(grid));
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Fixed widths, the results taking what is left: no text in a cell widens the window.
    const int widths[] = {110, 90, 200};
    for (int column = 0; column < kEditableColumns; ++column)
        grid->setColumnWidth(column, widths[column]);
    grid->horizontalHeader()->setStretchLastSection(true);
    // The dialog sees the grid's key presses before the grid does, so eventFilter can handle paste
    // and Delete.
    grid->installEventFilter(this);
    // The dialog starts with five default rows to type into.
    appendRows(QList<TPaymentRow>(5));

    // A refused row that the user corrects is theirs to mark: an amount once the amount or the reference is typed,
    // a line whose columns were off only once its reference is, as the one it showed may be another column's.
    connect(grid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        // Fills made by the program, and changes to the result column, never clear a refusal.
        if (m_filling || item->column() >= kEditableColumns)
            return;
        QTableWidgetItem* result = m_ui->StringGrid->item(item->row(), gcResult);
        if (!result)
            return;
        const int refused = result->data(kRefusedRole).toInt();
        if (item->column() == gcReference || (refused == prAmount && item->column() == gcAmount))
            result->setData(kRefusedRole, int(prNone));
    });
    connect(m_ui->ButtonAddRows, &QPushButton::clicked, this, &TInvoiceBatchForm::ButtonAddRowsClick);
    connect(m_ui->ButtonCSV, &QPushButton::clicked, this, &TInvoiceBatchForm::ButtonCSVClick);
    connect(m_ui->ButtonMarkAsPaid, &QPushButton::clicked, this, &TInvoiceBatchForm::ButtonMarkAsPaidClick);
    connect(m_ui->ButtonCopyToClipboard, &QPushButton::clicked, this, &TInvoiceBatchForm::ButtonCopyToClipboardClick);
    // Close rejects the dialog, so Execute returns QDialog::Rejected. The grid and its rows
    // outlive the dialog's closing.
    connect(m_ui->ButtonClose, &QPushButton::clicked, this, &QDialog::reject);
}

int TInvoiceBatchForm::Execute(TRuvoDatabase& database, TRuvoSettings& settings)
{
    m_database = &database;
    m_settings = &settings;
    // The file dialog starts in the process's current directory at each opening.
    m_directory = QDir::currentPath();
    QTableWidget* grid = m_ui->StringGrid;
    // Only the first opening needs a starting cell; a later opening keeps whichever cell was left
    // current.
    if (!grid->currentIndex().isValid() && grid->rowCount() > 0)
        grid->setCurrentCell(0, gcDate);
    grid->setFocus();
    return exec();
}

QString TInvoiceBatchForm::cellText(int row, int column) const
{
    const QTableWidgetItem* item = m_ui->StringGrid->item(row, column);
    // A cell that was never set has no item and reads as empty.
    return item ? item->text() : QString();
}

void TInvoiceBatchForm::setCellText(int row, int column, const QString& text)
{
    QTableWidget* grid = m_ui->StringGrid;
    // Reusing an existing item keeps its flags and its refusal data. A new item gets default
    // flags, which leave it editable.
    if (QTableWidgetItem* item = grid->item(row, column))
        item->setText(text);
    else
        grid->setItem(row, column, new QTableWidgetItem(text));
}

void TInvoiceBatchForm::appendRows(const QList<TPaymentRow>& rows)
{
    QTableWidget* grid = m_ui->StringGrid;
    const int first = grid->rowCount();
    const FlagScope filling(m_filling);
    // Repaints are held off while rows are added, so a long file repaints the grid once.
    grid->setUpdatesEnabled(false);
    grid->setRowCount(first + int(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        const TPaymentRow& row = rows.at(i);
        grid->setItem(first + i, gcDate, new QTableWidgetItem(row.Date));
        grid->setItem(first + i, gcAmount, new QTableWidgetItem(row.Amount));
        grid->setItem(first + i, gcReference, new QTableWidgetItem(row.Reference));
        auto* result = new QTableWidgetItem(row.Result);
        // Not editable: only the program writes results.
        result->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        // The refusal rides on the result cell, so it moves with the row, and Rows reads it back.
        result->setData(kRefusedRole, int(row.Refused));
        grid->setItem(first + i, gcResult, result);
    }
    grid->setUpdatesEnabled(true);
}

QList<TPaymentRow> TInvoiceBatchForm::Rows() const
{
    QList<TPaymentRow> rows;
    const int count = m_ui->StringGrid->rowCount();
    rows.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QTableWidgetItem* result = m_ui->StringGrid->item(i, gcResult);
        // A row whose result cell has no item counts as not refused.
        rows.append({cellText(i, gcDate), cellText(i, gcAmount), cellText(i, gcReference), cellText(i, gcResult),
                     result ? TPaymentRefusal(result->data(kRefusedRole).toInt()) : prNone});
    }
    return rows;
}

void TInvoiceBatchForm::SetRows(const QList<TPaymentRow>& rows)
{
    // Removing every row first makes the new rows replace the grid instead of adding to it.
    m_ui->StringGrid->setRowCount(0);
    appendRows(rows);
    if (!rows.isEmpty())
        m_ui->StringGrid->setCurrentCell(0, gcDate);
}

void TInvoiceBatchForm::ButtonAddRowsClick()
{
    QTableWidget* grid = m_ui->StringGrid;
    const int first = grid->rowCount();
    appendRows(QList<TPaymentRow>(5));
    // The cursor lands on the first new row. For example, a grid of 5 rows gets rows 5 to 9, and
    // row 5 becomes current.
    grid->setCurrentCell(first, gcDate);
    grid->scrollToItem(grid->item(first, gcDate));
}

void TInvoiceBatchForm::ButtonCSVClick()
{
    const QString path = UserDialogs::OpenFileName(this, UiText("Avaa tiedosto"), QString(), m_directory);
    // Either the file dialog was cancelled, or Execute has not yet supplied the settings.
    if (path.isEmpty() || !m_settings)
        return;
    QList<TPaymentRow> rows;
    try {
        // If reading throws, the grid keeps its rows and the exception text is shown.
        rows = ReadPaymentFile(path, PaymentFileFormat(*m_settings));
    } catch (const std::exception& e) {
        UserDialogs::Error(this, RS(rserrordlgtitle), QString::fromUtf8(e.what()));
        return;
    }
    // A file with nothing to read leaves the rows typed so far.
    if (rows.isEmpty()) {
        UserDialogs::Information(this, RS(rsnodatainimportfile));
        return;
    }
    SetRows(rows);
}

void TInvoiceBatchForm::ButtonMarkAsPaidClick()
{
    if (!m_database)
        return;
    QTableWidget* grid = m_ui->StringGrid;
    // An edit still open in a cell counts.
    if (QWidget* editor = grid->indexWidget(grid->currentIndex())) {
        // Pushes the editor's text into its item before Rows reads the grid, then closes the
        // editor.
        emit grid->itemDelegate()->commitData(editor);
        emit grid->itemDelegate()->closeEditor(editor);
    }
    // Results are copied from this list back into the grid after marking.
    QList<TPaymentRow> rows = Rows();
    QString failure;
    QWidget* focused = focusWidget();
    // A disabled dialog, plus the exclusion of user input in the callback, keep the rows from
    // being changed during marking. processEvents only lets the window repaint.
    setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        MarkPaymentsAsPaid(*m_database, rows,
                           [](int) { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    QApplication::restoreOverrideCursor();
    setEnabled(true);
    // Disabling the dialog took the focus away, so it goes back to the widget that had it.
    if (focused)
        focused->setFocus();
    grid->setUpdatesEnabled(false);
    {
        const FlagScope filling(m_filling);
        // Results are written back whether or not marking threw, and before any error is shown.
        // The extra row-count bound keeps the writes inside the grid.
        for (int i = 0; i < rows.size() && i < grid->rowCount(); ++i)
            setCellText(i, gcResult, rows.at(i).Result);
    }
    grid->setUpdatesEnabled(true);
    if (!failure.isEmpty())
        UserDialogs::Error(this, RS(rserrordlgtitle), failure);
}

QString TInvoiceBatchForm::GridText() const
{
    const QTableWidget* grid = m_ui->StringGrid;
    // A tab or line break inside a cell would split it into extra cells or rows, so each becomes a
    // space.
    auto clean = [](QString text) {
        for (QChar& c : text)
            if (c == u'\t' || c == u'\n' || c == u'\r')
                c = QLatin1Char(' ');
        return text;
    };
    QStringList lines;
    QStringList cells;
    for (int column = 0; column < grid->columnCount(); ++column)
        cells.append(clean(grid->horizontalHeaderItem(column)->text()));
    lines.append(cells.join(QLatin1Char('\t')));
    for (int row = 0; row < grid->rowCount(); ++row) {
        cells.clear();
        for (int column = 0; column < grid->columnCount(); ++column)
            cells.append(clean(cellText(row, column)));
        lines.append(cells.join(QLatin1Char('\t')));
    }
    // The final line break ends the last row; pasteCells drops such a trailing empty line.
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

void TInvoiceBatchForm::ButtonCopyToClipboardClick()
{
    QGuiApplication::clipboard()->setText(GridText());
}

void TInvoiceBatchForm::pasteCells()
{
    // Rows copied from a spreadsheet: cells by tabs, rows by line breaks, from the current cell on.
    QTableWidget* grid = m_ui->StringGrid;
    QString text = QGuiApplication::clipboard()->text();
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    // Text that ends in a line break would otherwise paste an extra empty row.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (lines.isEmpty())
        return;
    const QModelIndex current = grid->currentIndex();
    const int firstRow = current.isValid() ? current.row() : 0;
    // A paste that starts on the result column goes into the reference column instead.
    const int firstColumn = current.isValid() ? std::min(current.column(), kEditableColumns - 1) : 0;
    // Example: with current row 8 in a 10-row grid and 4 lines pasted, missing is 8 + 4 - 10 = 2,
    // so two rows are added.
    const int missing = firstRow + int(lines.size()) - grid->rowCount();
    if (missing > 0)
        appendRows(QList<TPaymentRow>(missing));
    for (int i = 0; i < lines.size(); ++i) {
        const QStringList cells = lines.at(i).split(QLatin1Char('\t'));
        // Cells past the reference column are dropped. For example, 4 cells pasted from the amount
        // column fill only the amount and the reference.
        for (int k = 0; k < cells.size() && firstColumn + k < kEditableColumns; ++k)
            setCellText(firstRow + i, firstColumn + k, SingleLineText(cells.at(k)).trimmed());
    }
}

void TInvoiceBatchForm::clearSelectedCells()
{
    // Result cells in the selection keep their text. Emptied editable cells fire itemChanged
    // outside m_filling, so this counts as a user edit.
    for (QTableWidgetItem* item : m_ui->StringGrid->selectedItems())
        if (item->column() < kEditableColumns)
            item->setText(QString());
}

bool TInvoiceBatchForm::eventFilter(QObject* watched, QEvent* event)
{
    QTableWidget* grid = m_ui->StringGrid;
    // While a cell is edited its editor has the keys.
    if (watched == grid && event->type() == QEvent::KeyPress && !grid->indexWidget(grid->currentIndex())) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Returning true keeps the grid from handling these keys itself.
        if (key->matches(QKeySequence::Paste)) {
            pasteCells();
            return true;
        }
        if (key->key() == Qt::Key_Delete) {
            clearSelectedCells();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
