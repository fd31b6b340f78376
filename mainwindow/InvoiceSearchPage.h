/*
 * The invoice search page: text, date and status terms that a button click or Enter turns into a
 * search on the main window's invoices, shown after in the invoice list.
 */
#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class InvoiceSearchPage;
}

class QLineEdit;
class TFormMain;

// The terms of the invoice search.
class InvoiceSearchPage final : public QWidget
{
    Q_OBJECT
public:
    InvoiceSearchPage(TFormMain& main, QWidget* parent);
    ~InvoiceSearchPage() override;

    void ButtonInvoiceSearchClick();
    void ButtonClearInvoiceSearchTermsClick();
    Ui::InvoiceSearchPage& ui() { return *m_ui; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<QLineEdit*> textEdits() const;

    TFormMain& m_main;
    std::unique_ptr<Ui::InvoiceSearchPage> m_ui;
};
