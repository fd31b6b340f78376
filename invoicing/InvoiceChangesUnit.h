#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TFormClientChanges;
}

class TInvoice;

// The change history of an invoice: one row per change-log entry, newest first. Invoices are not rolled back.
class TFormInvoiceChanges final : public QDialog
{
    Q_OBJECT
public:
    explicit TFormInvoiceChanges(QWidget* parent = nullptr);
    ~TFormInvoiceChanges() override;

    void Fill(TInvoice& invoice);
    int Execute(TInvoice& invoice);
    void ListViewChangesSelectItem();

private:
    // The same layout as the client's history.
    std::unique_ptr<Ui::TFormClientChanges> m_ui;
};
