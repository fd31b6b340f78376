#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class InvoiceDataPage;
}

class TClient;
class TFormMain;
class TInvoice;
class TRuvoListModel;

// One invoice for viewing and editing: billing data, state, overdue fees and its visits.
class InvoiceDataPage final : public QWidget
{
    Q_OBJECT
public:
    InvoiceDataPage(TFormMain& main, QWidget* parent);
    ~InvoiceDataPage() override;

    // Puts the invoice's values and its billed client into the controls; the change handlers ignore it.
    void Fill(const TInvoice& invoice, const TClient* client);
    // The invoice's visits with the sum still to pay.
    void FillVisits(const TInvoice& invoice);
    void Clear();
    // The page from its top, the keyboard in the billing name: where an invoice opens, never on a button.
    void ShowTop();
    TRuvoListModel& VisitModel() const { return *m_visitModel; }
    int SelectedVisitRow() const;

    void ComboBoxInvoiceStatusChange(int index);
    void ButtonCalculateOverdueFeesClick();
    void ButtonChangeInvoiceNumberClick();
    void ButtonDeleteInvoiceClick();
    Ui::InvoiceDataPage& ui() { return *m_ui; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void bindControls();
    // The status combo shows the status without telling of a change.
    void showStatus(int status);
    bool statusComboEvent(QEvent* event);

    TFormMain& m_main;
    std::unique_ptr<Ui::InvoiceDataPage> m_ui;
    TRuvoListModel* m_visitModel;
    // Set while the status combo steps by the keys: a step is no choice.
    bool m_steppingStatus = false;
    // The status of the invoice shown, which the combo goes back to when a choice is not taken.
    int m_status = 0;
};
