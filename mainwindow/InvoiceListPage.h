#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class InvoiceListPage;
}

class InvoiceListModel;
class QMenu;
class TFormMain;

// The invoices found; opens one on the invoice data page.
class InvoiceListPage final : public QWidget
{
    Q_OBJECT
public:
    InvoiceListPage(TFormMain& main, QWidget* parent);
    ~InvoiceListPage() override;

    // Fills the list from the main window's invoice search result.
    void FillInvoiceList(bool keepSelection);
    // The invoice ID of the selected row, 0 without one.
    int SelectedInvoiceID() const;
    int SelectedIndex() const;
    void SelectRow(int row);
    QMenu* Popup() const { return m_popup; }

    void CheckBoxShowDeletedInvoicesChange();
    void ListViewInvoicesColumnClick(int column);
    void ButtonShowInvoiceClick();
    Ui::InvoiceListPage& ui() { return *m_ui; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TFormMain& m_main;
    std::unique_ptr<Ui::InvoiceListPage> m_ui;
    InvoiceListModel* m_model;
    QMenu* m_popup;
};
