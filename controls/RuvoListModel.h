/*
 * Serves a flat list of text rows to a Qt view without a widget per cell. The headers are fixed at
 * construction. SetRows swaps the whole row set inside a model reset, so attached views drop their
 * state and re-read every row. data hands out display text only, and a column past a row's length
 * reads as empty.
 */
#pragma once

#include <QAbstractTableModel>
#include <QStringList>

#include <vector>

// Read-only rows of texts for a list view; holds 100,000 rows without a widget per cell.
class TRuvoListModel final : public QAbstractTableModel
{
    Q_OBJECT
public:
    TRuvoListModel(QStringList headers, QObject* parent) : QAbstractTableModel(parent), m_headers(std::move(headers)) {}

    void SetRows(std::vector<QStringList> rows)
    {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
    }
    // i must be a row index from 0 to rowCount() - 1; the vector is indexed without a check.
    const QStringList& Row(int i) const { return m_rows[size_t(i)]; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        // A flat table has no children, so any valid parent gets zero rows and zero columns.
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(m_headers.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid())
            return QVariant();
        return m_rows[size_t(index.row())].value(index.column());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return QVariant();
        return m_headers.value(section);
    }

private:
    QStringList m_headers;
    std::vector<QStringList> m_rows;
};
