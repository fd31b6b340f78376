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
            i->SetAddress(m_ui->MemoInvoiceAddress->toPlainText());
    });
    connect(ui.EditInvoicePhone, &QLineEdit::textChanged, this, [invoice](const QString& text) {
        if (TInvoice* i = invoice())
            i->SetPhone(text);
    });
    connect(ui.EditInvoiceEmail, &QLineEdit::textChanged, this, [invoice](const QString& text) {
        if (TInvoice* i = invoice())
            i->SetEmail(text);
    });
    connect(ui.EditInvoiceOverdueFees, &QLineEdit::textChanged, this, [invoice](const QString& text) {
        if (TInvoice* i = invoice())
            i->SetOverdueFees(OverdueFeesFromText(text));
    });
    // Typed and picked dates arrive through the same change.
    connect(ui.RuvoDateEditInvoiceDueDate, &TRuvoDateEdit::DateChanged, this, [this, invoice] {
        if (TInvoice* i = invoice())
            i->SetDueDate(m_ui->RuvoDateEditInvoiceDueDate->Date());
    });
    connect(ui.ComboBoxInvoiceStatus, &QComboBox::currentIndexChanged, this,
            &InvoiceDataPage::ComboBoxInvoiceStatusChange);
    connect(ui.ButtonCalculateOverdueFees, &QPushButton::clicked, this,
            &InvoiceDataPage::ButtonCalculateOverdueFeesClick);
    connect(ui.ButtonChangeInvoiceNumber, &QPushButton::clicked, this,
            &InvoiceDataPage::ButtonChangeInvoiceNumberClick);
    connect(ui.ButtonDeleteInvoice, &QPushButton::clicked, this, &InvoiceDataPage::ButtonDeleteInvoiceClick);
    connect(ui.ListViewInvoiceVisits, &QTreeView::doubleClicked, &m_main, [this] { m_main.SelectInvoiceVisit(); });
}

void InvoiceDataPage::Fill(const TInvoice& invoice, const TClient* client)
{
    Ui::InvoiceDataPage& ui = *m_ui;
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
    ui.ComboBoxInvoiceStatus->setCurrentIndex(invoice.Status());
    ui.EditInvoiceOverdueFees->setText(OverdueFeesText(invoice.OverdueFees() / 100.0));
}

void InvoiceDataPage::ShowTop()
{
    m_ui->EditInvoiceName->setFocus();
    m_ui->ScrollBoxInvoiceData->verticalScrollBar()->setValue(0);
}

void InvoiceDataPage::Clear()
{
    m_visitModel->SetRows({});
    m_ui->EditInvoiceSum->clear();
}

void InvoiceDataPage::FillVisits(const TInvoice& invoice)
{
    // Visits of the billed client take its name from the page; others are read once per client.
    const QString billed =
        AppendWithComma(m_ui->EditInvoiceClientLastName->text(), m_ui->EditInvoiceClientFirstNames->text());
    QHash<int, QString> names;
    std::vector<QStringList> rows;
    qint64 open = 0;
    for (int i = 0; i < invoice.VisitCount(); ++i) {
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
        open += visit->Payment() - visit->Paid();
        rows.push_back({QString::number(i), QString::number(visit->ID()), DateTimeToText(visit->Date()), name,
                        visit->Reason(), QString::number(visit->Payment() / 100), QString::number(visit->Paid() / 100),
                        visit->Deleted() ? RS(rsdeleted) : QString()});
    }
    m_visitModel->SetRows(std::move(rows));
    if (m_visitModel->rowCount() > 0)
        m_ui->ListViewInvoiceVisits->selectionModel()->setCurrentIndex(
            m_visitModel->index(0, 2), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Whole euros; the cents are not shown.
    m_ui->EditInvoiceSum->setText(QLocale().toString(double(open / 100), 'f', 2));
}

int InvoiceDataPage::SelectedVisitRow() const
{
    const QModelIndexList rows = m_ui->ListViewInvoiceVisits->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void InvoiceDataPage::ComboBoxInvoiceStatusChange(int index)
{
    TInvoice* invoice = m_main.LoadingInvoice() ? nullptr : m_main.CurrentInvoice();
    if (!invoice || index < 0 || index == invoice->Status())
        return;
    // A status is stored at once.
    invoice->SetStatus(index);
    invoice->Save();
    m_main.RefreshPage();
}

void InvoiceDataPage::ButtonCalculateOverdueFeesClick()
{
    TInvoice* invoice = m_main.CurrentInvoice();
    if (!invoice)
        return;
    // Without a due date there is nothing to count days from.
    if (!IsValidDate(invoice->DueDate())) {
        m_ui->EditInvoiceOverdueFees->setText(OverdueFeesText(0));
        UserDialogs::Information(this, RS(rsoverduefeesnoduedate));
        return;
    }
    m_ui->EditInvoiceOverdueFees->setText(OverdueFeesText(CalculateOverdueFees(*invoice, *m_main.Settings())));
}

void InvoiceDataPage::ButtonChangeInvoiceNumberClick()
{
    TInvoice* invoice = m_main.CurrentInvoice();
    if (!invoice)
        return;
    QString text = QString::number(invoice->InvoiceNumber());
    if (!Forms().FormInputQuery->Execute(RS(rschangeinvoicenumber), RS(rschangeinvoicenumberprompt), false, text))
        return;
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

bool InvoiceDataPage::eventFilter(QObject* watched, QEvent* event)
{
    QTreeView* visits = m_ui->ListViewInvoiceVisits;
    // The set widths while they fit; the client and the reason give way, so the amounts and the deleted mark
    // stay in view.
    if (watched == visits->viewport() && event->type() == QEvent::Resize) {
        const int room = RoomBesideDeletedMark(visits, visits->columnWidth(2) + 80 + 80);
        const int client = std::clamp(room * 4 / 9, 100, 200);
        visits->setColumnWidth(3, client);
        visits->setColumnWidth(4, std::clamp(room - client, 80, 250));
    }
    if (watched == m_ui->ListViewInvoiceVisits && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            m_main.SelectInvoiceVisit();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
