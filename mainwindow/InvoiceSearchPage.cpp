/*
 * Reads the invoice search terms, runs the search on the main window's invoice set and switches to
 * the invoice list. Enter in any text field or date field clicks the search button. A search first
 * checks the four date bounds, then clears the old terms, sets each term from the controls,
 * including the show-deleted box on the list page, and searches in the main window's current
 * order. Clearing resets the fields but does not search.
 */
#include "mainwindow/InvoiceSearchPage.h"

#include "app/ResourceStrings.h"
#include "app/UserDialogs.h"
#include "invoicing/InvoiceUnit.h"
#include "mainwindow/InvoiceListPage.h"
#include "mainwindow/MainForm.h"

#include "ui_InvoiceListPage.h"
#include "ui_InvoiceSearchPage.h"

#include <QKeyEvent>

InvoiceSearchPage::InvoiceSearchPage(TFormMain& main, QWidget* parent)
    : QWidget(parent), m_main(main), m_ui(std::make_unique<Ui::InvoiceSearchPage>())
{
    m_ui->setupUi(this);
    // The combo's index is handed to SetStatusFilter as it stands, so the entries must keep the
    // order of InvoiceStatusFilterTexts.
    m_ui->ComboBoxInvoiceSearchStatus->addItems(InvoiceStatusFilterTexts());
    // Enter searches from every search field, the dates included.
    for (QLineEdit* edit : textEdits()) {
        edit->installEventFilter(this);
        // No text field takes more than TInvoices::MaxTermLength characters.
        edit->setMaxLength(TInvoices::MaxTermLength);
    }
    for (TRuvoDateEdit* date : {m_ui->DateEditInvoiceSearchVisitBegin, m_ui->DateEditInvoiceSearchVisitEnd,
                                m_ui->DateEditInvoiceSearchSendDateBegin, m_ui->DateEditInvoiceSearchSendDateEnd}) {
        // An unreadable date is kept as text instead of dropped, so that a search can find it with
        // HasInvalidText and name it.
        date->SetKeepInvalidText(true);
        // The keys go to the date control's inner line edit, so the filter sits there.
        date->Edit()->installEventFilter(this);
    }
    connect(m_ui->ButtonInvoiceSearch, &QPushButton::clicked, this, &InvoiceSearchPage::ButtonInvoiceSearchClick);
    connect(m_ui->ButtonClearInvoiceSearchTerms, &QPushButton::clicked, this,
            &InvoiceSearchPage::ButtonClearInvoiceSearchTermsClick);
}

InvoiceSearchPage::~InvoiceSearchPage() = default;

QList<QLineEdit*> InvoiceSearchPage::textEdits() const
{
    return {m_ui->EditInvoiceSearchName, m_ui->EditInvoiceSearchVisitReason, m_ui->EditInvoiceSearchReferenceNumber};
}

bool InvoiceSearchPage::eventFilter(QObject* watched, QEvent* event)
{
    // Only the search fields are watched, so any Enter reaching this filter is a request to
    // search; it is swallowed so the field does not handle it too.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            m_ui->ButtonInvoiceSearch->click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void InvoiceSearchPage::ButtonInvoiceSearchClick()
{
    // A bound that is no date is pointed out rather than left out of the search.
    const std::pair<TRuvoDateEdit*, QLabel*> bounds[] = {
        {m_ui->DateEditInvoiceSearchVisitBegin, m_ui->LabelInvoiceSearchVisitDates},
        {m_ui->DateEditInvoiceSearchVisitEnd, m_ui->LabelInvoiceSearchVisitDates},
        {m_ui->DateEditInvoiceSearchSendDateBegin, m_ui->LabelInvoiceSearchSendDates},
        {m_ui->DateEditInvoiceSearchSendDateEnd, m_ui->LabelInvoiceSearchSendDates}};
    for (const auto& [edit, label] : bounds) {
        // The typed text is turned into a date first, so a date still being edited counts in the
        // check and in the search.
        edit->ApplyText();
        if (edit->HasInvalidText()) {
            // The message names the bound by its label and quotes the trimmed text; the focus goes
            // to that field and the search stops at the first bad bound.
            UserDialogs::Information(this,
                                     RSFormat(rsinvalidsearchdate, {label->text(), edit->Edit()->text().trimmed()}));
            edit->Edit()->setFocus();
            return;
        }
    }
    TInvoices& invoices = *m_main.Invoices();
    // Every term is cleared before being set, so nothing from an earlier search stays in.
    invoices.ClearTerms();
    // The show-deleted choice lives on the list page, so a new search keeps whatever that box
    // shows.
    invoices.SetShowDeleted(m_main.InvoiceList()->ui().CheckBoxShowDeletedInvoices->isChecked());
    invoices.SetName(m_ui->EditInvoiceSearchName->text());
    invoices.SetVisitReason(m_ui->EditInvoiceSearchVisitReason->text());
    invoices.SetReferenceNumber(m_ui->EditInvoiceSearchReferenceNumber->text());
    invoices.SetVisitDateBegin(m_ui->DateEditInvoiceSearchVisitBegin->Date());
    invoices.SetVisitDateEnd(m_ui->DateEditInvoiceSearchVisitEnd->Date());
    invoices.SetSendDateBegin(m_ui->DateEditInvoiceSearchSendDateBegin->Date());
    invoices.SetSendDateEnd(m_ui->DateEditInvoiceSearchSendDateEnd->Date());
    invoices.SetStatusFilter(m_ui->ComboBoxInvoiceSearchStatus->currentIndex());
    // The search runs in the order last chosen on the list, and the list is filled after the
    // switch, with its first row selected.
    invoices.Search(m_main.InvoiceOrder, m_main.InvoiceAscending);
    m_main.SetPage(mpInvoiceList, true);
    m_main.InvoiceList()->FillInvoiceList(false);
}

void InvoiceSearchPage::ButtonClearInvoiceSearchTermsClick()
{
    // Index 0 is the first status filter entry; clearing does not search, and the list keeps the
    // last result.
    m_ui->ComboBoxInvoiceSearchStatus->setCurrentIndex(0);
    for (QLineEdit* edit : textEdits())
        edit->clear();
    for (TRuvoDateEdit* date : {m_ui->DateEditInvoiceSearchVisitBegin, m_ui->DateEditInvoiceSearchVisitEnd,
                                m_ui->DateEditInvoiceSearchSendDateBegin, m_ui->DateEditInvoiceSearchSendDateEnd})
        date->SetDate(NullDate);
}
