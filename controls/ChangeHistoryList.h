#pragma once

#include "app/UtilsUnit.h"

#include <QString>

class QTreeWidget;
class QTreeWidgetItem;

// The list of a change-history dialog (columns date, user, changes), one row per change-log entry. A row of many
// changes shows its first lines and " …", every column reading from the top; the row keeps the whole text for the
// memo under the list.
QTreeWidgetItem* AddChangeHistoryRow(QTreeWidget* list, TDateTime date, const QString& userName, const QString& text);
// The whole text of the selected row; empty when no row is selected.
QString SelectedChangeHistoryText(const QTreeWidget* list);
