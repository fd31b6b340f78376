/*
 * Runs end-to-end Qt Test cases against the main window's invoice pages. Each test starts from an
 * empty SQLite database in the settings directory and seeds clients, visits and invoices through
 * the storage and invoicing units. It then opens the form and drives it through named widgets and
 * actions. Checks cover both what the widgets show and what the database file holds, read back
 * through a sqlite shell query. Dialogs are scripted: shown texts collect in a list and queued
 * answers reply to questions, so a test clears the list before an action and compares it
 * afterwards. Saves are forced by calling the idle save timer's slot directly, so stored values
 * can be checked at once instead of after a wait.
 */
#include "app/ResourceStrings.h"
#include "app/RuvoApplication.h"
#include "clients/ClientUnit.h"
#include "controls/RuvoComponents.h"
#include "invoicing/InvoiceRules.h"
#include "invoicing/InvoiceUnit.h"
#include "mainwindow/ClientListPage.h"
#include "mainwindow/Forms.h"
#include "mainwindow/InvoiceDataPage.h"
#include "mainwindow/InvoiceListPage.h"
#include "mainwindow/MainForm.h"
#include "storage/DatabaseUnit.h"
#include "storage/SettingsUnit.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiTestSupport.h"
#include "visits/VisitFrameUnit.h"
#include "visits/VisitUnit.h"

#include <QAction>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QWheelEvent>

// Fixture whose per-test state is the database path, the main form and the dialog script. init
// rebuilds that state and cleanup releases it, so no test sees another's rows, windows or queued
// answers.
class TestInvoicePages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void invoiceForADependentBillsTheGuardian();
    void nothingToInvoice();
    void invoiceFromTheListStandsUnderItsClient();
    void newInvoiceOpensAtItsTop();
    void searchListAndOpenByKeys();
    void markAsPaidButton();
    void listOrderAndDeleted();
    void fillingWritesNothingAndSwitchingStores();
    void statusChoices();
    void listStatusReachesTheShownInvoice();
    void overdueFees_data();
    void overdueFees();
    void overdueFeesTyped_data();
    void overdueFeesTyped();
    void invoiceNumberChange();
    void undoDeleteAndHistory();
    void historyCommand_data();
    void historyCommand();
    void rightClickSelectsTheRow();
    void dueDateIsStored_data();
    void dueDateIsStored();
    void deleteDuringTheIdleSaveStays();
    void visitOpensFromTheInvoice();

private:
    // Saves a new client and returns the ID it was given. A guardian of 0 is the default the tests
    // use for clients who are not anyone's dependent.
    int addClient(const QString& last, const QString& first, int guardian = 0);
    // Inserts an unpaid, undeleted visit by raw SQL and returns its row ID. The payment is in
    // cents, so 4599 shows as "45,99". Values are pasted into the statement text, so a reason with
    // a quote would break the SQL.
    int addVisit(int client, const QString& date, int payment, const QString& reason = QStringLiteral("Niska"));
    // Returns 0 when MakeInvoiceForClient gives no invoice, so callers can test the result as a
    // flag.
    int makeInvoice(int client);
    // Builds and shows a fresh main form. Tests seed all their rows first and call this
    // afterwards. A failing QVERIFY here marks the test failed but only returns from this helper.
    void start();
    // Collects the display text of one column, row by row in the view's current order, so sorting
    // and filtering show up in the result.
    QStringList listColumn(const char* list, int column) const;
    // Reads the database file through the sqlite shell, independent of the form's in-memory
    // objects, so it shows only what was really written. Several selected columns come back joined
    // by '|', as the compared strings show.
    QString stored(const QString& sql) const { return sqliteShell(m_path, sql); }
    // Looks up a descendant of the main form by object name, cast to the requested widget type.
    template <typename T> T* w(const char* name) const { return child<T>(m_form.get(), name); }

    // Database file inside the settings directory; init recomputes it and recreates the file for
    // every test.
    QString m_path;
    std::unique_ptr<TFormMain> m_form;
    // Records every dialog text in script.shown and answers questions from script.answers in
    // order.
    std::unique_ptr<ScriptedDialogs> m_dialogs;
};

// Runs once before all tests; resources and the dialog hooks stay installed for the whole run.
void TestInvoicePages::initTestCase()
{
    InitRuvoResources();
    // The core's messages reach the (scripted) dialogs as in the program.
    UserDialogs::InstallCoreHooks();
}

void TestInvoicePages::init()
{
    // Wiping the whole settings directory drops the previous test's database and settings, so each
    // test starts from the schema alone.
    QDir(GetSettingsDir()).removeRecursively();
    QDir().mkpath(GetSettingsDir());
    RuvoApplication::instance()->CancelTermination();
    m_path = GetSettingsDir() + QLatin1String("ruvo.db");
    // A short-lived connection only creates the schema. Every helper below opens its own
    // TRuvoDatabase on the same file rather than sharing one.
    TRuvoDatabase db;
    db.FileName = m_path;
    db.CreateDatabase();
    // A new script per test, so neither recorded texts nor unused answers carry over.
    m_dialogs = std::make_unique<ScriptedDialogs>();
}

void TestInvoicePages::cleanup()
{
    // Released in reverse order of creation: the form first, then the dialog script.
    m_form.reset();
    m_dialogs.reset();
}

int TestInvoicePages::addClient(const QString& last, const QString& first, int guardian)
{
    TRuvoDatabase db;
    db.FileName = m_path;
    // ID -1 makes a new client; Save assigns the ID that ID() then returns.
    TClient client(db, -1);
    client.SetLastName(last);
    client.SetFirstNames(first);
    client.SetGuardianID(guardian);
    client.Save();
    return client.ID();
}

int TestInvoicePages::addVisit(int client, const QString& date, int payment, const QString& reason)
{
    TRuvoDatabase db;
    db.FileName = m_path;
    // The arg calls fill the markers in order: arg(client) takes %1, arg(date, reason) takes %2
    // and %3 together, and arg(payment) takes %4.
    db.ExecSQL(QStringLiteral("insert into Visit (ClientID, Date, Reason, Payment, PaymentVAT, Paid, Deleted, "
                              "Description) values (%1, '%2', '%3', %4, 2400, 0, 0, 'Käynti')")
                   .arg(client)
                   .arg(date, reason)
                   .arg(payment));
    // LastInsertID is read on the same connection that ran the insert, so it is this visit's ID.
    return int(db.LastInsertID());
}

int TestInvoicePages::makeInvoice(int client)
{
    TRuvoDatabase db;
    db.FileName = m_path;
    TRuvoSettings settings(db);
    TInvoices invoices(db);
    const TClient owner(db, client);
    // The invoice is built from the client's uninvoiced visits with the stored settings. A client
    // with none gives a null pointer, which makeInvoice turns into 0.
    const std::unique_ptr<TInvoice> invoice = MakeInvoiceForClient(invoices, settings, owner);
    return invoice ? invoice->ID() : 0;
}

void TestInvoicePages::start()
{
    m_form = std::make_unique<TFormMain>();
    // CreateForms has to run before show so that every page and named child exists when the tests
    // look them up.
    CreateForms(m_form.get());
    m_form->show();
    m_form->activateWindow();
    // Focus checks and key clicks further on need the window active, so the test waits for that
    // here.
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
}

QStringList TestInvoicePages::listColumn(const char* list, int column) const
{
    auto* view = w<QTreeView>(list);
    QStringList texts;
    // One index per row in the chosen column; rowCount of an empty list gives an empty
    // QStringList.
    for (int i = 0; i < view->model()->rowCount(); ++i)
        texts << view->model()->index(i, column).data().toString();
    return texts;
}

void TestInvoicePages::invoiceForADependentBillsTheGuardian()
{
    // One guardian with two dependents, each with a visit. The dates run opposite to the insert
    // order, so the list's order can only come from the dates: Lotta's in January, Leo's in
    // February, the guardian's in March.
    const int guardian = addClient(QStringLiteral("Huoltaja"), QStringLiteral("Hanna"));
    const int child = addClient(QStringLiteral("Lapsi"), QStringLiteral("Leo"), guardian);
    const int other = addClient(QStringLiteral("Lapsi"), QStringLiteral("Lotta"), guardian);
    addVisit(child, QStringLiteral("2026-02-01 10:00:00"), 4599);
    addVisit(other, QStringLiteral("2026-01-01 10:00:00"), 5000, QStringLiteral("Polvi"));
    addVisit(guardian, QStringLiteral("2026-03-01 10:00:00"), 6000, QStringLiteral("Selkä"));
    start();
    // The invoice is started from the dependent's page, yet the compare below expects the guardian
    // as the invoice's client.
    m_form->ShowClientByID(child);
    m_form->SetPage(mpClientData, true);
    w<QAction>("ActionClientCreateInvoice")->trigger();
    QCOMPARE(m_form->CurrentPage(), mpClientInvoice);
    QVERIFY(m_form->CurrentInvoice());
    QCOMPARE(m_form->CurrentInvoice()->ClientID(), guardian);
    // Every uninvoiced visit of the guardian and its dependents, oldest first, with the dependent's name.
    QCOMPARE(listColumn("ListViewInvoiceVisits", 4), (QStringList{"Polvi", "Niska", "Selkä"}));
    QCOMPARE(listColumn("ListViewInvoiceVisits", 3), (QStringList{"Lapsi, Lotta", "Lapsi, Leo", "Huoltaja, Hanna"}));
    // 5000 + 4599 + 6000 = 15599 cents, which shows as 155,99 below.
    QCOMPARE(listColumn("ListViewInvoiceVisits", 5), (QStringList{"50,00", "45,99", "60,00"}));
    // At the default window size the amounts are in sight without scrolling.
    auto* visits = w<QTreeView>("ListViewInvoiceVisits");
    QCOMPARE(m_form->size(), QSize(800, 600));
    // Column 6 of the first row must lie inside the viewport at the default 800×600 size.
    QVERIFY(visits->viewport()->rect().contains(visits->visualRect(visits->model()->index(0, 6))));
    // 155,99 to pay, with its cents; the invoice's total beside it, and its VAT at 24 %: net plus VAT is the total.
    QCOMPARE(w<QLineEdit>("EditInvoiceSum")->text(), QStringLiteral("155,99"));
    QCOMPARE(w<QLineEdit>("EditInvoiceTotal")->text(), QStringLiteral("155,99"));
    // 125,80 × 24 % is 30,192, shown as 30,19, and 125,80 + 30,19 gives the 155,99 total.
    QCOMPARE(w<QLineEdit>("EditInvoiceNet")->text(), QStringLiteral("125,80"));
    QCOMPARE(w<QLineEdit>("EditInvoiceVAT")->text(), QStringLiteral("30,19"));
    QCOMPARE(w<QLabel>("LabelTitle")->text(), QStringLiteral("Laskun tiedot - Huoltaja, Hanna"));
    QCOMPARE(w<QLineEdit>("EditInvoiceName")->text(), QStringLiteral("Huoltaja, Hanna"));
    // The labels alternate between crumb names and " > " separators, as the full crumb list in the
    // next test shows. Index 4 is the third name: the dependent whose page was open, not the
    // guardian who is billed.
    const QList<QLabel*> crumbs = w<QWidget>("PanelTitleLeft")->findChildren<QLabel*>();
    QCOMPARE(crumbs[4]->text(), QStringLiteral("Lapsi, Leo"));
}

void TestInvoicePages::nothingToInvoice()
{
    // makeInvoice uses up the only visit, so the action below finds nothing left to invoice.
    const int client = addClient(QStringLiteral("Aalto"), QStringLiteral("Aino"));
    addVisit(client, QStringLiteral("2026-02-01 10:00:00"), 4500);
    makeInvoice(client);
    start();
    m_form->ShowClientByID(client);
    m_form->SetPage(mpClientData, true);
    // Cleared so that only the message from this trigger is compared.
    m_dialogs->script.shown.clear();
    w<QAction>("ActionClientCreateInvoice")->trigger();
    QCOMPARE(m_dialogs->script.shown, QStringList{QStringLiteral("Ruvo: Ei laskutettavia käyntejä")});
    // With nothing to invoice, the client's data page stays and no invoice is opened.
    QCOMPARE(m_form->CurrentPage(), mpClientData);
    QVERIFY(!m_form->CurrentInvoice());
}

void TestInvoicePages::invoiceFromTheListStandsUnderItsClient()
{
    // Two clients share a last name, so the lowercase search "laine" below finds both.
    const int a = addClient(QStringLiteral("Laine"), QStringLiteral("Mikko"));
    const int b = addClient(QStringLiteral("Laine"), QStringLiteral("Mikko Maria"));
    addVisit(b, QStringLiteral("2026-02-01 10:00:00"), 4500);
    start();
    // The first client was opened, then the list shows the other one highlighted.
    m_form->ShowClientByID(a);
    m_form->SetPage(mpClientData, true);
    m_form->ActionClientsExecute();
    m_form->SetPage(mpClientSearch, true);
    w<QLineEdit>("EditSearchName")->setText(QStringLiteral("laine"));
    w<QPushButton>("ButtonSearch")->click();
    QCOMPARE(m_form->CurrentPage(), mpClientList);
    // Row 1 is checked to hold client b, the one with the visit, rather than the client opened
    // first.
    m_form->ListPage()->SelectRow(1);
    QCOMPARE(m_form->ListPage()->SelectedClientID(), b);
    w<QAction>("ActionClientCreateInvoice")->trigger();
    QCOMPARE(m_form->CurrentPage(), mpClientInvoice);
    QCOMPARE(m_form->CurrentInvoice()->ClientID(), b);
    QCOMPARE(m_form->CurrentClient()->ID(), b);
    // Back from the invoices to the clients: the page names the invoice's own client.
    m_form->ActionInvoicesExecute();
    m_form->ActionClientsExecute();
    QCOMPARE(m_form->CurrentPage(), mpClientInvoice);
    QStringList crumbs;
    for (const QLabel* crumb : w<QWidget>("PanelTitleLeft")->findChildren<QLabel*>())
        crumbs << crumb->text();
    QCOMPARE(crumbs, (QStringList{"Haku", " > ", "Asiakkaat", " > ", "Laine, Mikko Maria", " > "}));

    // Another client's invoice opened from the invoice list: back in the clients, the client's own page shows,
    // not that invoice under this client's name.
    const int c = addClient(QStringLiteral("Muu"), QStringLiteral("Maija"));
    addVisit(c, QStringLiteral("2026-02-03 10:00:00"), 6000);
    // The invoice is written straight to the database while the form is running; the search below
    // reads it from there.
    const int other = makeInvoice(c);
    m_form->SetPage(mpInvoiceSearch, true);
    // The status filter is set to sfAll so that the invoice appears whatever its status is.
    w<QComboBox>("ComboBoxInvoiceSearchStatus")->setCurrentIndex(sfAll);
    w<QLineEdit>("EditInvoiceSearchName")->setText(QStringLiteral("muu"));
    w<QPushButton>("ButtonInvoiceSearch")->click();
    m_form->InvoiceList()->ButtonShowInvoiceClick();
    QCOMPARE(m_form->CurrentInvoice()->ID(), other);
    // The clients action must return to client b's own data page, not to c's invoice shown under
    // b's name.
    w<QAction>("ActionClients")->trigger();
    QCOMPARE(m_form->CurrentPage(), mpClientData);
    QCOMPARE(m_form->CurrentClient()->ID(), b);
    // The delete button belongs to the invoice page, and being hidden confirms no invoice page is
    // showing.
    QVERIFY(!w<QWidget>("ButtonDeleteInvoice")->isVisible());
    // Back leads there too, never to the other client's invoice under this name.
    m_form->GoBack();
    QVERIFY(m_form->CurrentPage() != mpClientInvoice);
}

void TestInvoicePages::newInvoiceOpensAtItsTop()
{
    const int a = addClient(QStringLiteral("Aalto"), QStringLiteral("Aino"));
    const int b = addClient(QStringLiteral("Berg"), QStringLiteral("Bo"));
    addVisit(a, QStringLiteral("2026-02-01 10:00:00"), 4500);
    addVisit(b, QStringLiteral("2026-02-01 10:00:00"), 4500);
    const int old = makeInvoice(a);
    start();
    // At a height of 300 the invoice page needs its scroll bar, so a scroll position can be left
    // behind.
    m_form->resize(m_form->width(), 300);
    // An older invoice was left scrolled to its end, the focus in its last field.
    m_form->ShowInvoice(std::make_unique<TInvoice>(*m_form->Database(), old));
    m_form->SetPage(mpInvoiceData, true);
    QScrollBar* bar = w<QScrollArea>("ScrollBoxInvoiceData")->verticalScrollBar();
    // Waits until layout has given the scroll area a range; until then setValue would have nothing
    // to move.
    QTRY_VERIFY(bar->maximum() > 0);
    w<QWidget>("EditInvoiceOverdueFees")->setFocus();
    bar->setValue(bar->maximum());
    m_form->ShowClientByID(b);
    m_form->SetPage(mpClientData, true);
    w<QAction>("ActionClientCreateInvoice")->trigger();
    QCOMPARE(m_form->CurrentPage(), mpClientInvoice);
    // A newly made invoice starts scrolled to the top, with focus on its name field, not where the
    // older invoice was left.
    QCOMPARE(bar->value(), 0);
    QCOMPARE(QApplication::focusWidget(), w<QWidget>("EditInvoiceName"));
}

void TestInvoicePages::searchListAndOpenByKeys()
{
    // Four clients, each with one invoiced visit, give four invoices for the search to find.
    const char* const names[] = {"Aalto", "Berg", "Castrén", "Dahl"};
    for (const char* name : names) {
        const int client = addClient(QString::fromUtf8(name), QStringLiteral("Etu"));
        addVisit(client, QStringLiteral("2026-02-01 10:00:00"), 4500);
        makeInvoice(client);
    }
    start();
    m_form->SetPage(mpInvoiceSearch, true);
    QCOMPARE(QApplication::focusWidget(), w<QWidget>("EditInvoiceSearchName"));
    // Return in an empty name field searches with no term and finds all four invoices.
    QTest::keyClick(w<QWidget>("EditInvoiceSearchName"), Qt::Key_Return);
    QCOMPARE(m_form->CurrentPage(), mpInvoiceList);
    QCOMPARE(w<QLineEdit>("EditInvoicesFound")->text(), QStringLiteral("4"));
    // Enter in a date field searches as well, with the date as typed.
    m_form->SetPage(mpInvoiceSearch, true);
    QLineEdit* visitsFrom = w<TRuvoDateEdit>("DateEditInvoiceSearchVisitBegin")->Edit();
    visitsFrom->setFocus();
    // A visit start date far after every seeded visit leaves zero results, which shows the typed
    // date took effect without first leaving the field.
    visitsFrom->setText(QStringLiteral("1.2.2099"));
    QTest::keyClick(visitsFrom, Qt::Key_Return);
    QCOMPARE(m_form->CurrentPage(), mpInvoiceList);
    QCOMPARE(w<QLineEdit>("EditInvoicesFound")->text(), QStringLiteral("0"));
    m_form->SetPage(mpInvoiceSearch, true);
    // NullDate clears the date filter again before the next search.
    w<TRuvoDateEdit>("DateEditInvoiceSearchVisitBegin")->SetDate(NullDate);
    QTest::keyClick(w<QWidget>("EditInvoiceSearchName"), Qt::Key_Return);
    QCOMPARE(listColumn("ListViewInvoices", 4).first(), QStringLiteral("Lähettämättä"));
    auto* list = w<QTreeView>("ListViewInvoices");
    // After a search the focus moves to the result list, so arrow keys act on it straight away.
    QCOMPARE(QApplication::focusWidget(), list);
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Down);
    // Two Down presses must leave exactly one selected row, and it must be the current row.
    const QModelIndexList selected = list->selectionModel()->selectedRows();
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.first().row(), list->currentIndex().row());
    const QString chosen = listColumn("ListViewInvoices", 2).at(selected.first().row());
    // The focus was left on "Poista lasku" by the invoice shown before: Space there would delete this one.
    w<QWidget>("ButtonDeleteInvoice")->setFocus();
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(m_form->CurrentPage(), mpInvoiceData);
    QCOMPARE(w<QLabel>("LabelTitle")->text(), QStringLiteral("Laskun tiedot - ") + chosen);
    // Opening an invoice puts focus on its name field.
    QCOMPARE(QApplication::focusWidget(), w<QWidget>("EditInvoiceName"));
    // A name term: the search page keeps it and the list shows only that client's invoice.
    m_form->SetPage(mpInvoiceSearch, true);
    w<QLineEdit>("EditInvoiceSearchName")->setText(QStringLiteral("cast"));
    w<QPushButton>("ButtonInvoiceSearch")->click();
    // Only the matching client's invoice is left, showing that the name term is applied to the
    // list.
    QCOMPARE(listColumn("ListViewInvoices", 2), QStringList{"Castrén, Etu"});
}

void TestInvoicePages::markAsPaidButton()
{
    start();
    m_form->SetPage(mpInvoiceSearch, true);
    auto* button = w<QToolButton>("ButtonInvoiceMarkAsPaid");
    auto* action = w<QAction>("ActionMarkInvoicesAsPaid");
    // The button takes its state from the action, but, as the compares below show, it keeps its
    // own shorter text.
    QCOMPARE(button->defaultAction(), action);
    QCOMPARE(button->text(), QStringLiteral("Merkitse maksetuiksi..."));
    // A change of the action reaches the button without its text.
    action->setEnabled(false);
    QVERIFY(!button->isEnabled());
    action->setEnabled(true);
    QCOMPARE(button->text(), QStringLiteral("Merkitse maksetuiksi..."));
    // The '&' mnemonic marker is removed before the action's own menu text is compared.
    QCOMPARE(QString(action->text()).remove(QLatin1Char('&')), QStringLiteral("Laskujen merkintä saaduiksi..."));
}

void TestInvoicePages::listOrderAndDeleted()
{
    const int a = addClient(QStringLiteral("Aalto"), QStringLiteral("Aino"));
    const int b = addClient(QStringLiteral("Berg"), QStringLiteral("Bo"));
    addVisit(a, QStringLiteral("2026-02-01 10:00:00"), 4500);
    addVisit(b, QStringLiteral("2026-02-01 10:00:00"), 4500);
    makeInvoice(a);
    // Client b's invoice is soft-deleted, so a list that hides deleted invoices shows only Aalto.
    const int deleted = makeInvoice(b);
    {
        TRuvoDatabase db;
        db.FileName = m_path;
        TInvoice(db, deleted).Delete();
    }
    start();
    m_form->SetPage(mpInvoiceSearch, true);
    w<QComboBox>("ComboBoxInvoiceSearchStatus")->setCurrentIndex(sfAll);
    w<QPushButton>("ButtonInvoiceSearch")->click();
    QCOMPARE(listColumn("ListViewInvoices", 2), QStringList{"Aalto, Aino"});
    // Checking the box reloads the list without another search, and the deleted invoice joins it.
    w<QCheckBox>("CheckBoxShowDeletedInvoices")->setChecked(true);
    QCOMPARE(listColumn("ListViewInvoices", 6).size(), 2);
    QHeaderView* header = w<QTreeView>("ListViewInvoices")->header();
    // The first click on the name header puts Berg before Aalto; a second click turns the order
    // round.
    emit header->sectionClicked(2);                                                        // "Nimi"
    QCOMPARE(listColumn("ListViewInvoices", 2), (QStringList{"Berg, Bo", "Aalto, Aino"})); // descending kept
    emit header->sectionClicked(2);
    QCOMPARE(listColumn("ListViewInvoices", 2), (QStringList{"Aalto, Aino", "Berg, Bo"}));
    // Only the deleted invoice carries the mark in column 6.
    QCOMPARE(listColumn("ListViewInvoices", 6), (QStringList{"", "poistettu"}));
    // "Päivämäärä" shows the creation date and sorts by it, not by the send date (here in the other order).
    {
        TRuvoDatabase db;
        db.FileName = m_path;
        // Creation dates and send dates are set in opposite orders, so sorting by the wrong one
        // would give the reverse list.
        db.ExecSQL(QStringLiteral("update Invoice set CreateDate = '2026-01-01 10:00:00', SendDate = '2026-03-01 "
                                  "10:00:00' where ClientID = %1")
                       .arg(a));
        db.ExecSQL(QStringLiteral("update Invoice set CreateDate = '2026-02-01 10:00:00', SendDate = '2026-01-15 "
                                  "10:00:00' where ClientID = %1")
                       .arg(b));
    }
    // Two clicks cover both directions. Each compare reads InvoiceAscending, so the test does not
    // depend on which direction the first click sets.
    for (int click = 0; click < 2; ++click) {
        emit header->sectionClicked(3);
        const QStringList dates = listColumn("ListViewInvoices", 3);
        QCOMPARE(dates, m_form->InvoiceAscending ? (QStringList{"1.1.2026", "1.2.2026"})
                                                 : (QStringList{"1.2.2026", "1.1.2026"}));
    }
    // At the default window size the mark is seen whole.
    auto* view = w<QTreeView>("ListViewInvoices");
    QCOMPARE(m_form->size(), QSize(800, 600));
    // The mark cell's left edge must be inside the viewport, and the part that can be seen must be
    // at least as wide as the word "poistettu".
    const QRect mark = view->visualRect(view->model()->index(1, 6));
    QVERIFY(view->viewport()->rect().contains(mark.topLeft()));
    QVERIFY(std::min(mark.right(), view->viewport()->width()) - mark.left() >=
            view->fontMetrics().horizontalAdvance(QStringLiteral("poistettu")));
}

void TestInvoicePages::fillingWritesNothingAndSwitchingStores()
{
    const int a = addClient(QStringLiteral("Aalto"), QStringLiteral("Aino"));
    const int b = addClient(QStringLiteral("Berg"), QStringLiteral("Bo"));
    addVisit(a, QStringLiteral("2026-02-01 10:00:00"), 4500);
    addVisit(b, QStringLiteral("2026-02-01 10:00:00"), 4500);
    const int first = makeInvoice(a);
    const int second = makeInvoice(b);
    start();
    m_form->ShowInvoice(std::make_unique<TInvoice>(*m_form->Database(), first));
    m_form->SetPage(mpInvoiceData, true);
    w<QLineEdit>("EditInvoiceName")->setText(QStringLiteral("Aalto-Lahti, Aino"));
    // Typing into a field marks the invoice as modified before any save.
    QVERIFY(m_form->CurrentInvoice()->Modified());
    // Showing the other: the first is stored, and filling the page changes nothing in the second.
    m_form->ShowInvoice(std::make_unique<TInvoice>(*m_form->Database(), second));
    QCOMPARE(stored(QStringLiteral("select Name from Invoice where ID=%1").arg(first)),
             QStringLiteral("Aalto-Lahti, Aino"));
    // Loading the second invoice's values into the widgets does not mark it modified.
    QVERIFY(!m_form->CurrentInvoice()->Modified());
    QCOMPARE(m_form->CurrentInvoice()->Name(), QStringLiteral("Berg, Bo"));
    w<QLineEdit>("EditInvoicePhone")->setText(QStringLiteral("040 1"));
    // The timer's slot is called directly, so the phone edit is stored without waiting.
    m_form->IdleTimerSaveInvoiceTimer();
    QCOMPARE(stored(QStringLiteral("select Phone from Invoice where ID=%1").arg(second)), QStringLiteral("040 1"));
}

void TestInvoicePages::statusChoices()
{
    // The clock is frozen at 2026-02-10 12:00, so every paid date stamped below is exactly that
    // time.
    FixedClock clock(EncodeDateTime(2026, 2, 10, 12, 0, 0));
    const int a = addClient(QStringLiteral("Aalto"), QStringLiteral("Aino"));
    const int unpaid = addVisit(a, QStringLiteral("2026-02-01 10:00:00"), 4500);
    const int partly = addVisit(a, QStringLiteral("2026-02-02 10:00:00"), 6000);
    // An unset payment date is "-", whether the column is empty or holds the zero date.
    const QString visits = QStringLiteral("select group_concat(Paid || ' ' || ifnull(nullif(PaidDate, '1899-12-30 "
                                          "00:00:00'), '-'), ', ') from (select Paid, PaidDate from Visit where ID "
                                          "in (%1, %2) order by ID)")
                               .arg(unpaid)
                               .arg(partly);
    const QString statusRow = QStringLiteral("select Status || '|' || FirstReminderDate || '|' || PaidDate from "
                                             "Invoice where ID=%1");
    {
        TRuvoDatabase db;
        db.FileName = m_path;
        // The second visit starts partly paid: 1000 of its 6000 cents, on 15 January. The string
        // below captures that state to compare against later.
        db.ExecSQL(
            QStringLiteral("update Visit set Paid = 1000, PaidDate = '2026-01-15 00:00:00' where ID = %1").arg(partly));
    }
    const QString before = QStringLiteral("0 -, 1000 2026-01-15 00:00:00");
    const int invoice = makeInvoice(a);
    start();
    m_form->ShowInvoice(std::make_unique<TInvoice>(*m_form->Database(), invoice));
    m_form->SetPage(mpInvoiceData, true);
    auto* combo = w<QComboBox>("ComboBoxInvoiceStatus");
    const QString number = w<QLineEdit>("EditInvoiceNumber")->text();
    combo->setFocus();
    // Stepping with the keys shows a choice and stores nothing; Enter takes it.
    QTest::keyClick(combo, Qt::Key_Down);
    QCOMPARE(combo->currentIndex(), int(isSent));
    QCOMPARE(stored(statusRow.arg(invoice)).section(QLatin1Char('|'), 0, 0), QStringLiteral("0"));
    QTest::keyClick(combo, Qt::Key_Return);
    QCOMPARE(stored(statusRow.arg(invoice)).section(QLatin1Char('|'), 0, 0), QStringLiteral("1"));
    // Down to "Maksettu": no reminder date stamped on the way, no visit paid.
    for (int step = 0; step < 4; ++step)
        QTest::keyClick(combo, Qt::Key_Down);
    QCOMPARE(combo->currentText(), QStringLiteral("Maksettu"));
    QCOMPARE(stored(statusRow.arg(invoice)), QStringLiteral("1|1899-12-30 00:00:00|1899-12-30 00:00:00"));
    QCOMPARE(stored(visits), before);
    // The wheel over it does nothing.
    QWheelEvent wheel(QPointF(5, 5), combo->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(combo, &wheel);
    QCOMPARE(combo->currentText(), QStringLiteral("Maksettu"));
    // Enter asks first, naming what becomes of the visits; "no" leaves everything as it was.
    m_dialogs->script.shown.clear();
    // A "no" answer makes the combo go back to the stored "Lähetetty" and leaves the visits
    // unchanged.
    m_dialogs->script.answers = {false};
    QTest::keyClick(combo, Qt::Key_Return);
    QCOMPARE(m_dialogs->script.shown,
             QStringList{QStringLiteral("Laskun tila: Lasku %1 merkitään maksetuksi, ja sen käynnit (2) merkitään "
                                        "samalla maksetuiksi. Jatketaanko?")
                             .arg(number)});
    QCOMPARE(combo->currentText(), QStringLiteral("Lähetetty"));
    QCOMPARE(stored(visits), before);
    // A pick from the open list, agreed: paid, and every visit with it.
    m_dialogs->script.answers = {true};
    // Setting the index and emitting activated reproduces a pick from the open list.
    combo->setCurrentIndex(isPaid);
    emit combo->activated(isPaid);
    // With "yes", the status is stored as 5 and the invoice's paid date is the frozen clock time.
    QCOMPARE(stored(statusRow.arg(invoice)), QStringLiteral("5|1899-12-30 00:00:00|2026-02-10 12:00:00"));
    // Each visit becomes fully paid at the frozen time, including the one paid only 1000 before,
    // which now shows 6000.
    QCOMPARE(stored(visits), QStringLiteral("4500 2026-02-10 12:00:00, 6000 2026-02-10 12:00:00"));
    // Back to "Lähetetty", agreed: every visit has the payment it had before, and the invoice no payment date.
    m_dialogs->script.shown.clear();
    m_dialogs->script.answers = {true};
    // Going back to "Lähetetty" asks with an "ei ole enää maksettu" text. Once agreed, the earlier
    // partial payment and its 15 January date come back.
    combo->setCurrentIndex(isSent);
    emit combo->activated(isSent);
    QVERIFY2(m_dialogs->script.shown.value(0).contains(QStringLiteral("ei ole enää maksettu")),
             qPrintable(m_dialogs->script.shown.join(QLatin1Char('\n'))));
    QCOMPARE(stored(statusRow.arg(invoice)), QStringLiteral("1|1899-12-30 00:00:00|1899-12-30 00:00:00"));
    QCOMPARE(stored(visits), before);
    // Paid again, then "Peru muutokset": the invoice as it was shown, its visits as they were.
    m_dialogs->script.answers = {true};
    combo->setCurrentIndex(isPaid);
    emit combo->activated(isPaid);
    QCOMPARE(stored(visits), QStringLiteral("4500 2026-02-10 12:00:00, 6000 2026-02-10 12:00:00"));
    // Undo asks too, as it takes the invoice out of "Maksettu"; it is stored at once.
    m_dialogs->script.shown.clear();
    m_dialogs->script.answers = {false};
    // Undo also asks. With "no" the stored status stays 5; with "yes" it returns to 0, the status
    // the invoice had when shown, and the visits return to their earlier state.
    w<QPushButton>("ButtonUndoInvoice")->click();
    QCOMPARE(m_dialogs->script.shown.size(), 1);
    QCOMPARE(stored(statusRow.arg(invoice)).section(QLatin1Char('|'), 0, 0), QStringLiteral("5"));
    m_dialogs->script.answers = {true};
    w<QPushButton>("ButtonUndoInvoice")->click();
    QCOMPARE(stored(statusRow.arg(invoice)).section(QLatin1Char('|'), 0, 0), QStringLiteral("0"));
    QCOMPARE(stored(visits), before);
    // Annulled from the list's menu, agreed: the visits can be invoiced again.
    m_form->SetPage(mpInvoiceSearch, true);
    w<QComboBox>("ComboBoxInvoiceSearchStatus")->setCurrentIndex(sfAll);
    w<QPushButton>("ButtonInvoiceSearch")->click();
    m_dialogs->script.answers = {false};
    w<QAction>("MenuItemInvoiceStatusAnnulled")->trigger();
    QCOMPARE(stored(QStringLiteral("select Status from Invoice where ID=%1").arg(invoice)), QStringLiteral("0"));
    m_dialogs->script.answers = {true};
    w<QAction>("MenuItemInvoiceStatusAnnulled")->trigger();
    // The annul is stored as 6 only after the second trigger, the one answered "yes".
    QCOMPARE(stored(QStringLiteral("select Status from Invoice where ID=%1").arg(invoice)), QStringLiteral("6"));
    QCOMPARE(listColumn("ListViewInvoices", 4), QStringList{"Mitätöity"});
    // Annulling freed the visits, so a new invoice can be made from them.
    QVERIFY(makeInvoice(a) != 0);
    // Taken back into use after its visits were billed again: the question says they would be billed twice.
    m_form->RefreshPage();
    const qsizetype annulledRow = listColumn("ListViewInvoices", 1).indexOf(QString::number(invoice));
    QVERIFY(annulledRow >= 0);
    m_form->InvoiceList()->SelectRow(int(annulledRow));
    m_dialogs->script.shown.clear();
    m_dialogs->script.answers = {false};
    // Taking the annulled invoice back into use warns that 2 visits are already on another
    // invoice. With "no" it stays 6.
    w<QAction>("MenuItemInvoiceStatusSent")->trigger();
    QVERIFY2(m_dialogs->script.shown.value(0).contains(QStringLiteral("Käynneistä 2 on jo toisella laskulla")),
             qPrintable(m_dialogs->script.shown.join(QLatin1Char('\n'))));
    QCOMPARE(stored(QStringLiteral("select Status from Invoice where ID=%1").arg(invoice)), QStringLiteral("6"));
}

void TestInvoicePages::listStatusReachesTheShownInvoice()
{
    const int a = addClient(QStringLiteral("Aalto"), QStringLiteral("Aino"));
    addVisit(a, QStringLiteral("2026-02-01 10:00:00"), 4500);
    start();
    m_form->ShowClientByID(a);
    m_form->SetPage(mpClientData, true);
    w<QAction>("ActionClientCreateInvoice")->trigger();
    QCOMPARE(m_form->CurrentPage(), mpClientInvoice);
    const int invoice = m_form->CurrentInvoice()->ID();
    m_form->SetPage(mpInvoiceSearch, true);
    w<QPushButton>("ButtonInvoiceSearch")->click();
    // The search selects the only invoice, which is the one opened from the client.
    QCOMPARE(m_form->InvoiceList()->SelectedInvoiceID(), invoice);
    // The list's menu stores the "Lähetetty" status straight away while the invoice page is not
    // showing.
    w<QAction>("MenuItemInvoiceStatusSent")->trigger();
    // Back on the invoice: the page shows the stored status, and the next save keeps it.
    w<QAction>("ActionClients")->trigger();
    QCOMPARE(m_form->CurrentPage(), mpClientInvoice);
    // Back on the client's invoice page, the combo shows the status stored by the list.
    QCOMPARE(w<QComboBox>("ComboBoxInvoiceStatus")->currentText(), QStringLiteral("Lähetetty"));
    w<QLineEdit>("EditInvoicePhone")->setText(QStringLiteral("040 1"));
    // The next save must keep status 1 and not overwrite it with the status the page held earlier.
    m_form->IdleTimerSaveInvoiceTimer();
    QCOMPARE(stored(QStringLiteral("select Status, Phone from Invoice where ID=%1").arg(invoice)),
             QStringLiteral("1|040 1"));
}

void TestInvoicePages::overdueFees_data()
{
    // An empty due date is written to the database as NULL.
    QTest::addColumn<QString>("dueDate"); // empty: none
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QStringList>("messages");
    // The message is recorded with a "Ruvo: " prefix, as the dialog script records every text.
    QTest::newRow("no due date") << QString() << "0,00"
                                 << QStringList{QLatin1String("Ruvo: ") + RS(rsoverduefeesnoduedate)};
    // 45 € at 10 %, 36 days late: 0,45 € interest and the 5 € fee.
    QTest::newRow("36 days late") << "2026-01-01 00:00:00"
                                  << "5,45" << QStringList{};
}

void TestInvoicePages::overdueFees()
{
    QFETCH(QString, dueDate);
    QFETCH(QString, shown);
    QFETCH(QStringList, messages);
    FixedClock clock(EncodeDateTime(2026, 2, 6, 12, 0, 0));
    const int a = addClient(QStringLiteral("Aalto"), QStringLiteral("Aino"));
    addVisit(a, QStringLiteral("2025-12-01 10:00:00"), 4500);
    const int invoice = makeInvoice(a);
    {
        TRuvoDatabase db;
        db.FileName = m_path;
        db.ExecSQL(
            QStringLiteral("update Invoice set DueDate=%1 where ID=%2")
                .arg(dueDate.isEmpty() ? QStringLiteral("NULL") : QLatin1Char('\'') + dueDate + QLatin1Char('\''))
                .arg(invoice));
        TRuvoSettings settings(db);
        // Going by the row's comment, 1000 stands for 10 % interest and 500 for the 5 € fee.
        settings.SetValue(QStringLiteral("InterestOnArrears"), 1000);
        settings.SetValue(QStringLiteral("NotificationFee"), 500);
    }
    start();
    m_form->ShowInvoice(std::make_unique<TInvoice>(*m_form->Database(), invoice));
    m_form->SetPage(mpInvoiceData, true);
    m_dialogs->script.shown.clear();
    w<QPushButton>("ButtonCalculateOverdueFees")->click();
    QCOMPARE(w<QLineEdit>("EditInvoiceOverdueFees")->text(), shown);
    QCOMPARE(m_dialogs->script.shown, messages);
    int cents = -1;
    // Parsing the shown text back to cents checks that the invoice holds the same amount the field
    // displays.
    QVERIFY(OverdueFeesFromText(shown, cents));
    QCOMPARE(m_form->CurrentInvoice()->OverdueFees(), cents);
}

void TestInvoicePages::overdueFeesTyped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("cents");
    QTest::addColumn<bool>("refused");
    // Refused rows expect 250, the amount seeded below, so a refusal shows up as an unchanged
    // value.
    QTest::newRow("comma") << "5,03" << 503 << false;
    QTest::newRow("point on a Finnish desktop") << "5.03" << 503 << false;
    QTest::newRow("empty is none") << "" << 0 << false;
    QTest::newRow("negative") << "-5,00" << 250 << true;
    QTest::newRow("text") << "viisi" << 250 << true;
    QTest::newRow("a third decimal") << "5,031" << 250 << true;
}

void TestInvoicePages::overdueFeesTyped()
{
    QFETCH(QString, typed);
    QFETCH(int, cents);
    QFETCH(bool, refused);
    const int a = addClient(QStringLiteral("Aalto"), QStringLiteral("Aino"));
    addVisit(a, QStringLiteral("2026-02-01 10:00:00"), 4500);
    const int invoice = makeInvoice(a);
    {
        TRuvoDatabase db;
        db.FileName = m_path;
        // The seeded 250 cents let a refused entry be told apart from one stored as zero.
        db.ExecSQL(QStringLiteral("update Invoice set OverdueFees = 250 where ID = %1").arg(invoice));
    }
    start();
    m_form->ShowInvoice(std::make_unique<TInvoice>(*m_form->Database(), invoice));
    m_form->SetPage(mpInvoiceData, true);
    auto* fees = w<QLineEdit>("EditInvoiceOverdueFees");
    QCOMPARE(fees->text(), QStringLiteral("2,50"));
    m_dialogs->script.shown.clear();
    fees->setFocus();
    fees->setText(typed);
    // setText does not emit editingFinished, so the signal is emitted by hand to run the field's
    // check.
    emit fees->editingFinished();
    m_form->IdleTimerSaveInvoiceTimer();
    QCOMPARE(m_form->CurrentInvoice()->OverdueFees(), cents);
    QCOMPARE(stored(QStringLiteral("select OverdueFees from Invoice where ID=%1").arg(invoice)),
             QString::number(cents));
    // A text that is no amount is said so, and the field shows the fees the invoice keeps.
    QCOMPARE(m_dialogs->script.shown.size(), refused ? 1 : 0);
    if (refused)
        QCOMPARE(fees->text(), QStringLiteral("2,50"));
}

void TestInvoicePages::invoiceNumberChange()
{
    const int a = addClient(QStringLiteral("Aalto"), QStringLiteral("Aino"));
    addVisit(a, QStringLiteral("2026-02-01 10:00:00"), 4500);
    const int invoice = makeInvoice(a);
    start();
    m_form->ShowInvoice(std::make_unique<TInvoice>(*m_form->Database(), invoice));
    m_form->SetPage(mpInvoiceData, true);
    // Two runs of the number dialog: one with a valid number and one with text that is not a
    // number.
    for (const char* typed : {"12345", "kaksi"}) {
        m_dialogs->script.shown.clear();
        // whenModal runs the callback on the next modal dialog, which fills the input and presses
        // OK so the click below can return.
        whenModal([typed](QWidget* modal) {
            child<QLineEdit>(modal, "EditInput")->setText(QLatin1String(typed));
            child<QPushButton>(modal, "ButtonOk")->click();
        });
        w<QPushButton>("ButtonChangeInvoiceNumber")->click();
    }
    // The number that was a number stays; the other is refused.
    QCOMPARE(m_dialogs->script.shown, QStringList{QStringLiteral("Ruvo: Virheellinen laskun numero.")});
    QCOMPARE(w<QLineEdit>("EditInvoiceNumber")->text(), QStringLiteral("12345"));
    // The reference number field is checked after the change, and again after saving, together
    // with the number.
    QCOMPARE(w<QLineEdit>("EditInvoiceReferenceNumber")->text(), QStringLiteral("101 23456"));
    m_form->IdleTimerSaveInvoiceTimer();
    QCOMPARE(stored(QStringLiteral("select InvoiceNumber, ReferenceNumber from Invoice where ID=%1").arg(invoice)),
             QStringLiteral("12345|101 23456"));
}

void TestInvoicePages::undoDeleteAndHistory()
{
    const int a = addClient(QStringLiteral("Aalto"), QStringLiteral("Aino"));
    addVisit(a, QStringLiteral("2026-02-01 10:00:00"), 4500);
    const int invoice = makeInvoice(a);
    start();
    m_form->SetPage(mpInvoiceSearch, true);
    w<QPushButton>("ButtonInvoiceSearch")->click();
    w<QPushButton>("ButtonShowInvoice")->click();
    QCOMPARE(m_form->CurrentPage(), mpInvoiceData);
    w<QLineEdit>("EditInvoiceName")->setText(QStringLiteral("Väärä"));
    // Undo brings back the name from before the edit, so no change to it is ever stored.
    w<QPushButton>("ButtonUndoInvoice")->click();
    QCOMPARE(w<QLineEdit>("EditInvoiceName")->text(), QStringLiteral("Aalto, Aino"));
    w<QLineEdit>("EditInvoicePhone")->setText(QStringLiteral("050 9"));
    // This save stores the phone edit as the invoice's only change.
    m_form->IdleTimerSaveInvoiceTimer();
    // The history lists the release of the edits above; its summary uses the invoice's arrow.
    m_form->ShowInvoice(std::make_unique<TInvoice>(*m_form->Database(), invoice));
    QString summary;
    // The callback selects the first change so that the memo shows its summary, then closes the
    // dialog.
    whenModal([&summary](QWidget* modal) {
        auto* list = child<QTreeWidget>(modal, "ListViewChanges");
        if (list->topLevelItemCount() > 0)
            list->setCurrentItem(list->topLevelItem(0));
        summary = child<QPlainTextEdit>(modal, "MemoChanges")->toPlainText();
        child<QPushButton>(modal, "ButtonClose")->click();
    });
    w<QAction>("ActionShowInvoiceChanges")->trigger();
    // The old phone was empty, so nothing stands before the arrow.
    QVERIFY2(summary.contains(QStringLiteral(" phone:  --> 050 9 ")), qPrintable(summary));
    // Delete goes back to the list, where the invoice is gone.
    w<QPushButton>("ButtonDeleteInvoice")->click();
    QCOMPARE(m_form->CurrentPage(), mpInvoiceList);
    QCOMPARE(w<QLineEdit>("EditInvoicesFound")->text(), QStringLiteral("0"));
    // Delete is soft: the row stays in the table with Deleted set to 1.
    QCOMPARE(stored(QStringLiteral("select Deleted from Invoice where ID=%1").arg(invoice)), QStringLiteral("1"));
}

void TestInvoicePages::historyCommand_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("searchName");
    QTest::addColumn<bool>("opens");
    QTest::newRow("list row") << int(mpInvoiceList) << QString() << true;
    // "Nobody" matches no invoice, so the list is empty and nothing is selected.
    QTest::newRow("empty list") << int(mpInvoiceList) << QStringLiteral("Nobody") << false;
    QTest::newRow("invoice page") << int(mpInvoiceData) << QString() << true;
    // On the client's invoice page the history command stays disabled, even with the invoice
    // shown.
    QTest::newRow("client's invoice page") << int(mpClientInvoice) << QString() << false;
}

void TestInvoicePages::historyCommand()
{
    QFETCH(int, page);
    QFETCH(QString, searchName);
    QFETCH(bool, opens);
    const int a = addClient(QStringLiteral("Aalto"), QStringLiteral("Aino"));
    const int b = addClient(QStringLiteral("Berg"), QStringLiteral("Bo"));
    addVisit(a, QStringLiteral("2026-02-01 10:00:00"), 4500);
    addVisit(b, QStringLiteral("2026-02-01 10:00:00"), 4500);
    makeInvoice(a);
    const int invoice = makeInvoice(b);
    {
        TRuvoDatabase db;
        db.FileName = m_path;
        // The temporary TInvoice is destroyed at the end of this statement, and its phone change
        // is logged then.
        TInvoice(db, invoice).SetPhone(QStringLiteral("050 9")); // logged on release
    }
    start();
    m_form->SetPage(mpInvoiceSearch, true);
    w<QLineEdit>("EditInvoiceSearchName")->setText(searchName);
    w<QPushButton>("ButtonInvoiceSearch")->click();
    // The row is found by invoice ID in column 1; indexOf gives -1 when the list is empty, so
    // nothing is selected.
    const qsizetype row = listColumn("ListViewInvoices", 1).indexOf(QString::number(invoice));
    if (row >= 0)
        m_form->InvoiceList()->SelectRow(int(row));
    if (page == mpInvoiceData)
        w<QPushButton>("ButtonShowInvoice")->click();
    if (page == mpClientInvoice) {
        // The client's own invoice, under the client.
        m_form->ShowClientByID(b);
        m_form->ShowInvoice(std::make_unique<TInvoice>(*m_form->Database(), invoice));
        m_form->SetPage(mpClientInvoice, true);
    }
    QCOMPARE(m_form->CurrentPage(), TMainPage(page));
    auto* action = w<QAction>("ActionShowInvoiceChanges");
    QCOMPARE(action->isEnabled(), opens);
    // A disabled command is not triggered, since there would be no dialog to run the callback on.
    if (!opens)
        return;
    QString title;
    QString summary;
    whenModal([&title, &summary](QWidget* modal) {
        title = modal->windowTitle();
        auto* list = child<QTreeWidget>(modal, "ListViewChanges");
        if (list->topLevelItemCount() > 0)
            list->setCurrentItem(list->topLevelItem(0));
        summary = child<QPlainTextEdit>(modal, "MemoChanges")->toPlainText();
        child<QPushButton>(modal, "ButtonClose")->click();
    });
    action->trigger();
    // The title carries the invoice's database ID, the value passed to arg here.
    QCOMPARE(title, QStringLiteral("Laskun %1 muutoshistoria").arg(invoice));
    QVERIFY2(summary.contains(QStringLiteral(" phone:  --> 050 9 ")), qPrintable(summary));
}

void TestInvoicePages::rightClickSelectsTheRow()
{
    for (const char* name : {"Aalto", "Berg"}) {
        const int client = addClient(QString::fromUtf8(name), QStringLiteral("Etu"));
        addVisit(client, QStringLiteral("2026-02-01 10:00:00"), 4500);
        makeInvoice(client);
    }
    start();
    m_form->SetPage(mpInvoiceSearch, true);
    w<QPushButton>("ButtonInvoiceSearch")->click();
    auto* list = w<QTreeView>("ListViewInvoices");
    // A search selects the first row.
    QCOMPARE(m_form->InvoiceList()->SelectedIndex(), 0);
    QMenu* popup = m_form->InvoiceList()->Popup();
    const QRect second = list->visualRect(list->model()->index(1, 2));
    // The right-button press alone moves the selection to the clicked row, before any menu
    // appears.
    QTest::mousePress(list->viewport(), Qt::RightButton, {}, second.center());
    QCOMPARE(m_form->InvoiceList()->SelectedIndex(), 1);
    // A mouse press does not produce a context menu event, so one is sent to the viewport at the
    // same point.
    QContextMenuEvent menu(QContextMenuEvent::Mouse, second.center(), list->viewport()->mapToGlobal(second.center()));
    QApplication::sendEvent(list->viewport(), &menu);
    QTest::mouseRelease(list->viewport(), Qt::RightButton, {}, second.center());
    // The menu's commands then act on that row.
    QVERIFY(popup->isVisible());
    popup->hide();
    // The menu's show command opens the row selected by the right click, not the one selected
    // before it.
    w<QAction>("MenuItemShowInvoice")->trigger();
    QCOMPARE(m_form->CurrentPage(), mpInvoiceData);
    QCOMPARE(m_form->CurrentInvoice()->Name(), listColumn("ListViewInvoices", 2).at(1));
}

void TestInvoicePages::dueDateIsStored_data()
{
    QTest::addColumn<bool>("picked"); // from the calendar, else typed and accepted with Enter
    QTest::newRow("typed") << false;
    QTest::newRow("picked") << true;
}

void TestInvoicePages::dueDateIsStored()
{
    QFETCH(bool, picked);
    const int a = addClient(QStringLiteral("Aalto"), QStringLiteral("Aino"));
    addVisit(a, QStringLiteral("2026-02-01 10:00:00"), 4500);
    const int invoice = makeInvoice(a);
    start();
    m_form->ShowInvoice(std::make_unique<TInvoice>(*m_form->Database(), invoice));
    m_form->SetPage(mpInvoiceData, true);
    auto* dueDate = w<TRuvoDateEdit>("RuvoDateEditInvoiceDueDate");
    if (picked) {
        // The calendar is a child of the date edit named "Calendar", and exists once the button
        // has been clicked.
        dueDate->CalendarButton()->click();
        auto* calendar = dueDate->findChild<QCalendarWidget*>(QStringLiteral("Calendar"));
        QVERIFY(calendar);
        // Emitting activated stands for a day picked in the calendar.
        emit calendar->activated(QDate(2026, 3, 15));
    } else {
        QLineEdit* edit = dueDate->Edit();
        edit->setFocus();
        edit->selectAll();
        // DisplayText formats the date the way the field shows dates, so the typed text matches
        // the field's own format.
        QTest::keyClicks(edit, TRuvoDateEdit::DisplayText(EncodeDateTime(2026, 3, 15, 0, 0, 0)));
        QTest::keyClick(edit, Qt::Key_Return);
    }
    QVERIFY(m_form->CurrentInvoice()->Modified());
    m_form->IdleTimerSaveInvoiceTimer();
    // date() drops the time part, so only the day is compared.
    QCOMPARE(stored(QStringLiteral("select date(DueDate) from Invoice where ID=%1").arg(invoice)),
             QStringLiteral("2026-03-15"));
}

void TestInvoicePages::deleteDuringTheIdleSaveStays()
{
    const int a = addClient(QStringLiteral("Aalto"), QStringLiteral("Aino"));
    addVisit(a, QStringLiteral("2026-02-01 10:00:00"), 4500);
    const int invoice = makeInvoice(a);
    start();
    m_form->SetPage(mpInvoiceSearch, true);
    w<QPushButton>("ButtonInvoiceSearch")->click();
    w<QPushButton>("ButtonShowInvoice")->click();
    w<QLineEdit>("EditInvoiceName")->setText(QStringLiteral("Aalto-Lahti, Aino"));
    // The click waits in the queue and runs while the save shows its status text.
    QMetaObject::invokeMethod(w<QPushButton>("ButtonDeleteInvoice"), &QPushButton::click, Qt::QueuedConnection);
    m_form->IdleTimerSaveInvoiceTimer();
    QCOMPARE(m_form->CurrentPage(), mpInvoiceList);
    // Both the delete and the name typed before it end up stored, so a delete that lands during
    // the save is neither lost nor undone.
    QCOMPARE(stored(QStringLiteral("select Deleted, Name from Invoice where ID=%1").arg(invoice)),
             QStringLiteral("1|Aalto-Lahti, Aino"));
}

void TestInvoicePages::visitOpensFromTheInvoice()
{
    const int guardian = addClient(QStringLiteral("Huoltaja"), QStringLiteral("Hanna"));
    const int child = addClient(QStringLiteral("Lapsi"), QStringLiteral("Leo"), guardian);
    addVisit(child, QStringLiteral("2026-02-01 10:00:00"), 4500, QStringLiteral("Korva"));
    const int invoice = makeInvoice(guardian);
    start();
    m_form->ShowInvoice(std::make_unique<TInvoice>(*m_form->Database(), invoice));
    m_form->SetPage(mpInvoiceData, true);
    auto* visits = w<QTreeView>("ListViewInvoiceVisits");
    visits->setFocus();
    // Return on the only visit row asks for that visit to be opened.
    QTest::keyClick(visits, Qt::Key_Return);
    QCOMPARE(m_form->CurrentPage(), mpInvoiceData); // not inside the key press
    // The page change comes on a later turn of the event loop, so QTRY waits for it.
    QTRY_COMPARE(m_form->CurrentPage(), mpVisit);
    QCOMPARE(m_form->VisitFrame()->Visit()->Reason(), QStringLiteral("Korva"));
    // The visit's own client, the dependent, becomes the current client, even though the invoice
    // belongs to the guardian.
    QCOMPARE(m_form->CurrentClient()->ID(), child);
}

RUVO_TEST_MAIN(TestInvoicePages, RuvoApplication)
#include "test_invoicepages.moc"
