#pragma once

#include "invoicing/PaymentImportUnit.h"

#include <QDialog>
#include <QList>

#include <memory>

namespace Ui {
class TInvoiceBatchForm;
}

class TRuvoDatabase;
class TRuvoSettings;

// Marks invoices paid from payment rows typed, pasted or loaded from a bank statement file; the grid's last column
// tells what became of each row.
class TInvoiceBatchForm final : public QDialog
{
    Q_OBJECT
public:
    explicit TInvoiceBatchForm(QWidget* parent = nullptr);
    ~TInvoiceBatchForm() override;

    // The rows stay in the grid from one opening to the next.
    int Execute(TRuvoDatabase& database, TRuvoSettings& settings);

    void FormCreate();
    void ButtonAddRowsClick();
    void ButtonCSVClick();
    void ButtonMarkAsPaidClick();
    void ButtonCopyToClipboardClick();

    QList<TPaymentRow> Rows() const;
    void SetRows(const QList<TPaymentRow>& rows);
    // The whole grid with its titles: cells separated by tabs, rows by line breaks.
    QString GridText() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void appendRows(const QList<TPaymentRow>& rows);
    QString cellText(int row, int column) const;
    void setCellText(int row, int column, const QString& text);
    void pasteCells();
    void clearSelectedCells();

    std::unique_ptr<Ui::TInvoiceBatchForm> m_ui;
    TRuvoDatabase* m_database = nullptr;
    TRuvoSettings* m_settings = nullptr;
    QString m_directory;
    // Set while the program fills cells, so that only the user's edits clear a row's refusal.
    bool m_filling = false;
};
