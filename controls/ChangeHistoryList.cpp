/*
 * Fills and reads the rows of a change-history list. AddChangeHistoryRow shows at most four lines
 * of a change text and stores the whole text as user-role data on the text column.
 * SelectedChangeHistoryText reads that stored text back from the first selected row.
 */
#include "controls/ChangeHistoryList.h"

#include <QTreeWidget>

namespace {

constexpr int kShownLines = 4;
constexpr int kTextColumn = 2;

} // namespace

QTreeWidgetItem* AddChangeHistoryRow(QTreeWidget* list, TDateTime date, const QString& userName, const QString& text)
{
    auto* row = new QTreeWidgetItem(list);
    // Counted by every line break, as a value may hold several lines; the closing break would show as an empty line.
    const QStringList lines = QString(text)
                                  .replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    row->setText(0, DateTimeToText(date));
    row->setText(1, userName);
    // Example: a text of six lines shows its first four joined by CRLF, then " …"; a text of four
    // or fewer lines shows whole.
    row->setText(kTextColumn, lines.size() > kShownLines
                                  ? lines.mid(0, kShownLines).join(QStringLiteral("\r\n")) + QStringLiteral(" …")
                                  : lines.join(QStringLiteral("\r\n")));
    row->setData(kTextColumn, Qt::UserRole, text);
    for (int column = 0; column < list->columnCount(); ++column)
        row->setTextAlignment(column, Qt::AlignLeft | Qt::AlignTop);
    return row;
}

QString SelectedChangeHistoryText(const QTreeWidget* list)
{
    const QList<QTreeWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->data(kTextColumn, Qt::UserRole).toString();
}
