/*
 * Shows one invoice: the billed client's details, the invoice's own editable fields, its status
 * and overdue fees, and the visits it bills with their sums. Edits go straight into the main
 * window's current invoice through handlers set up in bindControls. Those handlers do nothing
 * while the main window reports that the invoice is loading, so Fill can set the controls without
 * writing anything back. The status combo is filtered: stepping with keys only shows a choice, and
 * a confirmed Enter or a pick from the list stores it. FillVisits builds the visit rows and
 * totals, reading the names of other clients from the database.
 */
#include "mainwindow/InvoiceDataPage.h"

#include "app/ResourceStrings.h"
#include "app/UiText.h"
#include "app/UserDialogs.h"
#include "clients/ClientUnit.h"
#include "controls/RuvoComponents.h"
#include "controls/RuvoListModel.h"
#include "invoicing/InvoiceRules.h"
#include "invoicing/InvoiceUnit.h"
#include "mainwindow/Forms.h"
#include "mainwindow/InputQueryUnit.h"
#include "mainwindow/MainForm.h"
#include "visits/VisitUnit.h"

#include "ui_InvoiceDataPage.h"

#include <QComboBox>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>

#include <algorithm>

InvoiceDataPage::InvoiceDataPage(TFormMain& main, QWidget* parent)
    : QWidget(parent), m_main(main), m_ui(std::make_unique<Ui::InvoiceDataPage>()),
      m_visitModel(new TRuvoListModel({UiText("Index"), UiText("ID"), UiText("Pvm"), UiText("Asiakas"), UiText("Syy"),
                                       UiText("Maksu"), UiText("Maksettu"), QString()},
                                      this))
{
    m_ui->setupUi(this);
    m_ui->ComboBoxInvoiceStatus->addItems(InvoiceStatusTexts());
    QTreeView* visits = m_ui->ListViewInvoiceVisits;
    visits->setModel(m_visitModel);
    visits->setColumnHidden(0, true);
    visits->setColumnHidden(1, true);
    // A sample date-and-time text is measured so that the date column fits it plus 16 pixels, but
    // is never narrower than 100.
    const QString sample = DateTimeToText(EncodeDateTime(2026, 12, 28, 23, 59, 59));
    const int widths[] = {0, 0, std::max(100, visits->fontMetrics().horizontalAdvance(sample) + 16), 200, 250, 80, 80};
    for (int column = 2; column < 7; ++column)
        visits->setColumnWidth(column, widths[column]);
    visits->header()->setStretchLastSection(true);
    visits->installEventFilter(this);
    visits->viewport()->installEventFilter(this);
    bindControls();
}

InvoiceDataPage::~InvoiceDataPage() = default;

void InvoiceDataPage::bindControls()
{
    Ui::InvoiceDataPage& ui = *m_ui;
    // Every edit goes into the current invoice, unless the page is being filled.
    auto invoice = [this]() -> TInvoice* { return m_main.LoadingInvoice() ? nullptr : m_main.CurrentInvoice(); };
    connect(ui.EditInvoiceName, &QLineEdit::textChanged, this, [invoice](const QString& text) {
        if (TInvoice* i = invoice())
            i->SetName(text);
    });
    connect(ui.MemoInvoiceAddress, &QPlainTextEdit::textChanged, this, [this, invoice] {
        if (TInvoice* i = invoice())
            i->SetAddress(MultiLineText(m_ui->MemoInvoiceAddress->toPlainText()));
    });
    connect(ui.EditInvoicePhone, &QLineEdit::textChanged, this, [invoice](const QString& text) {
        if (TInvoice* i = invoice())
            i->SetPhone(text);
    });
    connect(ui.EditInvoiceEmail, &QLineEdit::textChanged, this, [invoice](const QString& text) {
        if (TInvoice* i = invoice())
            i->SetEmail(text);
    });
    // A text that is no amount (yet) changes nothing; leaving the field with one says so and shows the stored fees.
    connect(ui.EditInvoiceOverdueFees, &QLineEdit::textChanged, this, [invoice](const QString& text) {
        int cents = 0;
        // Empty text stores zero fees, since cents starts at 0. Text that does not parse leaves
        // the stored fees untouched.
        if (TInvoice* i = invoice(); i && (text.trimmed().isEmpty() || OverdueFeesFromText(text, cents)))
            i->SetOverdueFees(cents);
    });
    connect(ui.EditInvoiceOverdueFees, &QLineEdit::editingFinished, this, [this, invoice] {
        TInvoice* i = invoice();
        const QString text = m_ui->EditInvoiceOverdueFees->text();
        int cents = 0;
        // Nothing needs saying for empty or valid text, or when there is no current invoice.
        if (!i || text.trimmed().isEmpty() || OverdueFeesFromText(text, cents))
            return;
        UserDialogs::Information(this, RS(rsinvalidoverduefees));
        const FlagScope loading(m_main.LoadingInvoiceFlag());
        // The text is put back under the page's loading flag, so the text change handler above
        // leaves the invoice alone.
        m_ui->EditInvoiceOverdueFees->setText(OverdueFeesText(i->OverdueFees()));
    });
    // Typed and picked dates arrive through the same change.
    connect(ui.RuvoDateEditInvoiceDueDate, &TRuvoDateEdit::DateChanged, this, [this, invoice] {
        if (TInvoice* i = invoice())
            i->SetDueDate(m_ui->RuvoDateEditInvoiceDueDate->Date());
    });
    // Only a deliberate choice changes the status: a pick from the open list, or Enter after stepping with the
    // keys. Stepping shows the choice without storing it; the wheel does nothing.
    connect(ui.ComboBoxInvoiceStatus, &QComboBox::activated, this, [this](int index) {
        // m_steppingStatus is up while statusComboEvent passes stepping keys on to the combo, so
        // the activated signal sent then is not stored.
        if (!m_steppingStatus)
            ComboBoxInvoiceStatusChange(index);
    });
    ui.ComboBoxInvoiceStatus->installEventFilter(this);
    connect(ui.ButtonCalculateOverdueFees, &QPushButton::clicked, this,
            &InvoiceDataPage::ButtonCalculateOverdueFeesClick);
    connect(ui.ButtonChangeInvoiceNumber, &QPushButton::clicked, this,
            &InvoiceDataPage::ButtonChangeInvoiceNumberClick);
    connect(ui.ButtonDeleteInvoice, &QPushButton::clicked, this, &InvoiceDataPage::ButtonDeleteInvoiceClick);
    // A double click on a visit hands the choice to the main window.
    connect(ui.ListViewInvoiceVisits, &QTreeView::doubleClicked, &m_main, [this] { m_main.SelectInvoiceVisit(); });
}

void InvoiceDataPage::Fill(const TInvoice& invoice, const TClient* client)
{
    Ui::InvoiceDataPage& ui = *m_ui;
    // Without a client, the client fields are emptied rather than left showing the last invoice's
    // client.
    ui.EditInvoiceClientLastName->setText(client ? client->LastName() : QString());
    ui.EditInvoiceClientFirstNames->setText(client ? client->FirstNames() : QString());
    ui.MemoInvoiceClientAddress->setPlainText(client ? client->Address() : QString());
    ui.EditInvoiceClientPhone->setText(client ? client->Phone() : QString());
    ui.EditInvoiceClientEmail->setText(client ? client->Email() : QString());
    ui.EditInvoiceName->setText(invoice.Name());
    ui.MemoInvoiceAddress->setPlainText(invoice.Address());
    ui.EditInvoicePhone->setText(invoice.Phone());
    ui.EditInvoiceEmail->setText(invoice.Email());
    ui.RuvoDateEditInvoiceDueDate->SetDate(invoice.DueDate());
    ui.EditInvoiceNumber->setText(QString::number(invoice.InvoiceNumber()));
    ui.EditInvoiceReferenceNumber->setText(invoice.ReferenceNumber());
    // showStatus also remembers the status, so the combo can be reverted to it later.
    showStatus(invoice.Status());
    ui.EditInvoiceOverdueFees->setText(OverdueFeesText(invoice.OverdueFees()));
}

void InvoiceDataPage::ShowTop()
{
    m_ui->EditInvoiceName->setFocus();
    m_ui->ScrollBoxInvoiceData->verticalScrollBar()->setValue(0);
}

void InvoiceDataPage::Clear()
{
    // Empties the visit rows and the four sum fields.
    m_visitModel->SetRows({});
    for (QLineEdit* sum : {m_ui->EditInvoiceSum, m_ui->EditInvoiceTotal, m_ui->EditInvoiceNet, m_ui->EditInvoiceVAT})
        sum->clear();
}

void InvoiceDataPage::FillVisits(const TInvoice& invoice)
{
    // Visits of the billed client take its name from the page; others are read once per client.
    const QString billed =
        AppendWithComma(m_ui->EditInvoiceClientLastName->text(), m_ui->EditInvoiceClientFirstNames->text());
    // Other clients' names by ID, so each one is read from the database once per fill.
    QHash<int, QString> names;
    std::vector<QStringList> rows;
    qint64 open = 0;
    for (int i = 0; i < invoice.VisitCount(); ++i) {
        // Each visit comes as its own owned object and is freed at the end of the loop pass.
        const std::unique_ptr<TVisit> visit = invoice.Visit(i);
        QString name = billed;
        if (visit->ClientID() != invoice.ClientID()) {
            auto found = names.constFind(visit->ClientID());
            if (found == names.constEnd()) {
                const TClient client(*m_main.Database(), visit->ClientID());
                found = names.insert(visit->ClientID(), AppendWithComma(client.LastName(), client.FirstNames()));
            }
            name = *found;
        }
        // open adds up what is still unpaid on every visit, deleted ones included, in a 64-bit
        // sum. Example: payments of 5000 and 3000 cents with 2000 and 3000 paid leave 3000.
        open += visit->Payment() - visit->Paid();
        rows.push_back({QString::number(i), QString::number(visit->ID()), DateTimeToText(visit->Date()), name,
                        visit->Reason(), CentsToText(visit->Payment()), CentsToText(visit->Paid()),
                        visit->Deleted() ? RS(rsdeleted) : QString()});
    }
    m_visitModel->SetRows(std::move(rows));
    // The first visit becomes current and selected when there is one, on the date column, since
    // the first two columns are hidden.
    if (m_visitModel->rowCount() > 0)
        m_ui->ListViewInvoiceVisits->selectionModel()->setCurrentIndex(
            m_visitModel->index(0, 2), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_ui->EditInvoiceSum->setText(CentsToText(open));
    // The invoice's own total and its VAT: one grouping of the items for the three.
    const QList<TInvoiceItem> items = invoice.Items();
    // The three sums come from the invoice items at their original payments, taken as gross, net
    // and VAT.
    m_ui->EditInvoiceTotal->setText(CentsToText(InvoiceItemsTotal(items, iaOriginalPayment, apGross)));
    m_ui->EditInvoiceNet->setText(CentsToText(InvoiceItemsTotal(items, iaOriginalPayment, apNet)));
    m_ui->EditInvoiceVAT->setText(CentsToText(InvoiceItemsTotal(items, iaOriginalPayment, apVAT)));
}

int InvoiceDataPage::SelectedVisitRow() const
{
    const QModelIndexList rows = m_ui->ListViewInvoiceVisits->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void InvoiceDataPage::ComboBoxInvoiceStatusChange(int index)
{
    TInvoice* invoice = m_main.LoadingInvoice() ? nullptr : m_main.CurrentInvoice();
    // This is the same guard the edit handlers use. No pick (-1), or a pick of the status already
    // stored, does nothing.
    if (!invoice || index < 0 || index == invoice->Status())
        return;
    // When the change is not confirmed, the combo goes back to the stored status.
    if (!ConfirmInvoiceStatusChange(*invoice, index)) {
        showStatus(invoice->Status());
        return;
    }
    // A status is stored at once.
    invoice->SetStatus(index);
    invoice->Save();
    showStatus(invoice->Status());
    m_main.RefreshPage();
}

void InvoiceDataPage::showStatus(int status)
{
    m_status = status;
    // m_status is the status last shown from the invoice, which FocusOut and Escape go back to.
    // The blocker stops the combo from sending signals while its index is set.
    const QSignalBlocker blocker(m_ui->ComboBoxInvoiceStatus);
    m_ui->ComboBoxInvoiceStatus->setCurrentIndex(status);
}

void InvoiceDataPage::ButtonCalculateOverdueFeesClick()
{
    TInvoice* invoice = m_main.CurrentInvoice();
    if (!invoice)
        return;
    // Without a due date there is nothing to count days from.
    if (!IsValidDate(invoice->DueDate())) {
        // Zero is written to the field, and through the text change handler it is stored in the
        // invoice too.
        m_ui->EditInvoiceOverdueFees->setText(OverdueFeesText(0));
        UserDialogs::Information(this, RS(rsoverduefeesnoduedate));
        return;
    }
    // The fee is only written into the field; the text change handler above carries it into the
    // invoice.
    m_ui->EditInvoiceOverdueFees->setText(OverdueFeesText(CalculateOverdueFees(*invoice, *m_main.Settings())));
}

void InvoiceDataPage::ButtonChangeInvoiceNumberClick()
{
    TInvoice* invoice = m_main.CurrentInvoice();
    if (!invoice)
        return;
    // The prompt starts with the current number, and Cancel leaves everything as it is.
    QString text = QString::number(invoice->InvoiceNumber());
    if (!Forms().FormInputQuery->Execute(RS(rschangeinvoicenumber), RS(rschangeinvoicenumberprompt), false, text))
        return;
    // The trimmed text goes to ChangeInvoiceNumber, and the main window shows the invoice again
    // only when that reports success.
    if (ChangeInvoiceNumber(*invoice, text.trimmed()))
        m_main.ShowInvoice(nullptr);
}

void InvoiceDataPage::ButtonDeleteInvoiceClick()
{
    TInvoice* invoice = m_main.CurrentInvoice();
    if (!invoice)
        return;
    invoice->Delete();
    m_main.GoBack();
}

bool InvoiceDataPage::statusComboEvent(QEvent* event)
{
    QComboBox* combo = m_ui->ComboBoxInvoiceStatus;
    switch (event->type()) {
    case QEvent::Wheel:
        // The wheel is eaten, so scrolling over the combo never changes the status.
        return true;
    case QEvent::FocusOut:
        // A choice stepped to but not taken goes back to the invoice's status; opening the list is no leaving.
        if (static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
            showStatus(m_status);
        // Returns false, so the combo still gets its focus-out.
        return false;
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Enter stores whatever choice the combo shows, after the same confirmation a pick
            // from the list gets.
            ComboBoxInvoiceStatusChange(combo->currentIndex());
            return true;
        }
        // Escape reverts only when a stepped choice differs from the stored status; otherwise it
        // passes on.
        if (key->key() == Qt::Key_Escape && combo->currentIndex() != m_status) {
            showStatus(m_status);
            return true;
        }
        // Key combinations with Alt reach the combo untouched, without the stepping flag.
        if (key->modifiers() & Qt::AltModifier)
            return false;
        // The combo steps as usual, and tells of it as a choice: here it is only shown.
        const FlagScope stepping(m_steppingStatus);
        // The event is delivered by hand through QObject's public event(), which reaches the
        // combo's own handling while the stepping flag is up. Returning true keeps the event from
        // being delivered a second time.
        static_cast<QObject*>(combo)->event(event);
        return true;
    }
    default:
        return false;
    }
}

bool InvoiceDataPage::eventFilter(QObject* watched, QEvent* event)
{
    // Every event of the status combo is decided by statusComboEvent alone.
    if (watched == m_ui->ComboBoxInvoiceStatus)
        return statusComboEvent(event);
    QTreeView* visits = m_ui->ListViewInvoiceVisits;
    // The set widths while they fit; the client and the reason give way, so the amounts and the deleted mark
    // stay in view.
    if (watched == visits->viewport() && event->type() == QEvent::Resize) {
        // The room left beside the date column and the two amount columns (80 each) is split up.
        // The client column takes four ninths of it, between 100 and 200, and the reason column
        // takes the rest, between 80 and 250. Example: a room of 270 gives the client 120 and the
        // reason 150.
        const int room = RoomBesideDeletedMark(visits, visits->columnWidth(2) + 80 + 80);
        const int client = std::clamp(room * 4 / 9, 100, 200);
        visits->setColumnWidth(3, client);
        visits->setColumnWidth(4, std::clamp(room - client, 80, 250));
    }
    if (watched == m_ui->ListViewInvoiceVisits && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter on the visit list does what a double click does, and the event is eaten.
            m_main.SelectInvoiceVisit();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
