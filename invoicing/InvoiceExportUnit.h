#pragma once

#include "invoicing/InvoiceUnit.h"

#include <QDialog>

#include <memory>

namespace Ui {
class TInvoiceExportDialog;
}

class TRuvoDatabase;

// Writes the invoices found by the invoice search into a CSV file at one of three levels of detail, in
// Windows-1252 or UTF-8.
class TInvoiceExportDialog final : public QDialog
{
    Q_OBJECT
public:
    explicit TInvoiceExportDialog(QWidget* parent = nullptr);
    ~TInvoiceExportDialog() override;

    // The invoices in the order of the search result.
    int Execute(TRuvoDatabase& database, const TInvoiceRows& invoices);

    void FormCreate();
    void ButtonOkClick();

private:
    std::unique_ptr<Ui::TInvoiceExportDialog> m_ui;
    TRuvoDatabase* m_database = nullptr;
    TInvoiceRows m_invoices;
};
