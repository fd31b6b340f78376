/*
 * Collects the client search terms from the page's fields and hands them to the main window's
 * client search, then shows the list page filled with the result. Both date bounds are checked
 * before any term is set, so a search runs with every term or not at all. Enter in any text or
 * date field presses the search button, and the clear button empties every term.
 */
#include "mainwindow/ClientSearchPage.h"

#include "app/ResourceStrings.h"
#include "app/UserDialogs.h"
#include "clients/ClientUnit.h"
#include "mainwindow/ClientListPage.h"
#include "mainwindow/MainForm.h"

#include "ui_ClientListPage.h"
#include "ui_ClientSearchPage.h"

#include <QKeyEvent>

ClientSearchPage::ClientSearchPage(TFormMain& main, QWidget* parent)
    : QWidget(parent), m_main(main), m_ui(std::make_unique<Ui::ClientSearchPage>())
{
    m_ui->setupUi(this);
    // Enter searches from every search field, the dates included.
    for (QLineEdit* edit : textEdits()) {
        edit->installEventFilter(this);
        // Each text term is capped at TClients::MaxTermLength characters as it is typed.
        edit->setMaxLength(TClients::MaxTermLength);
    }
    for (TRuvoDateEdit* date : {m_ui->DateEditSearchVisitBegin, m_ui->DateEditSearchVisitEnd}) {
        // Typed text that is no date stays in the field, so the check in ButtonSearchClick can
        // find it and point it out.
        date->SetKeepInvalidText(true);
        // The filter goes on the date edit's inner line edit, where the keys arrive.
        date->Edit()->installEventFilter(this);
    }
    connect(m_ui->ButtonSearch, &QPushButton::clicked, this, &ClientSearchPage::ButtonSearchClick);
    connect(m_ui->ButtonClearClientSearchTerms, &QPushButton::clicked, this,
            &ClientSearchPage::ButtonClearClientSearchTermsClick);
    connect(m_ui->ButtonAddClient2, &QPushButton::clicked, &m_main, &TFormMain::ButtonAddClientClick);
}

ClientSearchPage::~ClientSearchPage() = default;

QList<QLineEdit*> ClientSearchPage::textEdits() const
{
    return {m_ui->EditSearchName,       m_ui->EditSearchAddress,        m_ui->EditSearchPhone,
            m_ui->EditSearchEmail,      m_ui->EditSearchIdentityNumber, m_ui->EditSearchOccupation,
            m_ui->EditSearchVisitReason};
}

bool ClientSearchPage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Clicking the button takes the same path a mouse click does. The event is eaten so
            // the field does not handle Enter itself.
            m_ui->ButtonSearch->click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ClientSearchPage::ButtonSearchClick()
{
    // A bound that is no date is pointed out rather than left out of the search.
    const std::pair<TRuvoDateEdit*, TResourceString> bounds[] = {{m_ui->DateEditSearchVisitBegin, rsvisitdatebegin},
                                                                 {m_ui->DateEditSearchVisitEnd, rsvisitdateend}};
    for (const auto& [edit, name] : bounds) {
        // The typed text is applied to the edit first, so HasInvalidText and Date both reflect
        // what the field shows.
        edit->ApplyText();
        if (edit->HasInvalidText()) {
            // The message names the bound and the typed text, and the cursor is put back into that
            // field.
            UserDialogs::Information(this, RSFormat(rsinvalidsearchdate, {RS(name), edit->Edit()->text().trimmed()}));
            edit->Edit()->setFocus();
            return;
        }
    }
    TClients& clients = *m_main.Clients();
    // The criteria are cleared first, so no term from the last search carries over into this one.
    clients.ClearCriteria();
    // Whether deleted clients count is read from the list page's checkbox, so the search and the
    // list agree.
    clients.SetIncludeDeleted(m_main.ListPage()->ui().CheckBoxShowDeletedClients->isChecked());
    clients.SetName(m_ui->EditSearchName->text());
    clients.SetAddress(m_ui->EditSearchAddress->text());
    clients.SetPhone(m_ui->EditSearchPhone->text());
    clients.SetEmail(m_ui->EditSearchEmail->text());
    clients.SetIdentityNumber(m_ui->EditSearchIdentityNumber->text());
    clients.SetOccupation(m_ui->EditSearchOccupation->text());
    clients.SetVisitReason(m_ui->EditSearchVisitReason->text());
    clients.SetVisitDateFrom(m_ui->DateEditSearchVisitBegin->Date());
    clients.SetVisitDateTo(m_ui->DateEditSearchVisitEnd->Date());
    clients.SetUninvoicedOnly(m_ui->CheckBoxSearchUninvoicedVisits->isChecked());
    clients.Search(m_main.ClientSortColumn, m_main.ClientSortAscending);
    // The list page is shown first and then filled with the new result, without keeping the old
    // selection.
    m_main.SetPage(mpClientList, true);
    m_main.ListPage()->FillClientList(false);
}

void ClientSearchPage::ButtonClearClientSearchTermsClick()
{
    for (QLineEdit* edit : textEdits())
        edit->clear();
    // NullDate empties both date bounds.
    m_ui->DateEditSearchVisitBegin->SetDate(NullDate);
    m_ui->DateEditSearchVisitEnd->SetDate(NullDate);
    m_ui->CheckBoxSearchUninvoicedVisits->setChecked(false);
}
