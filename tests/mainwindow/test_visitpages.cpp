/*
 * Drives the main window's visit list and visit page through Qt Test. Before each test, init
 * rebuilds the settings directory and database with two saved clients, and cleanup destroys the
 * window and scripted dialogs afterwards, so nothing carries over between tests. Each test inserts
 * its visit rows straight into the Visit table before calling start, which opens the first
 * client's data page. The tests then check the list's columns, sorting, selection, keyboard and
 * mouse opening, new, copied and deleted visits, and the separate visit windows that must close
 * and store with the main window.
 */
#include "app/ResourceStrings.h"
#include "app/RuvoApplication.h"
#include "clients/ClientUnit.h"
#include "mainwindow/ClientDataPage.h"
#include "mainwindow/Forms.h"
#include "mainwindow/MainForm.h"
#include "storage/DatabaseUnit.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiTestSupport.h"
#include "visits/VisitFormUnit.h"
#include "visits/VisitFrameUnit.h"
#include "visits/VisitTypeUnit.h"
#include "visits/VisitUnit.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>

// Qt Test runs initTestCase once, then each private slot in declaration order, with init before
// and cleanup after every one.
class TestVisitPages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void listColumnsAndSort();
    void keysOpenTheHighlightedVisit();
    void backKeepsTheVisitSelected();
    void newVisits();
    void deletedVisits();
    void copyFromTheList();
    void separateWindowUpdatesTheList();
    void visitWindowsCloseWithTheMainWindow();
    void closingTheMainWindowEndsTheProgram();
    void visitPageTitleAndUndo();

private:
    int addVisit(const QString& date, const QString& reason, int payment = 0, int paid = 0, bool deleted = false);
    void start();
    QStringList column(int index) const;
    // The separate visit windows open now.
    static QList<TVisitForm*> visitWindows();
    template <typename T> T* w(const char* name) const { return child<T>(m_form.get(), name); }

    // Created by start and destroyed in cleanup; two tests reset it themselves to end the main
    // window while visit windows are still open.
    std::unique_ptr<TFormMain> m_form;
    // Holds the scripted dialog answers for one test; created at the end of init and dropped in
    // cleanup after the form.
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    // ID of the client "Aalto, Aino", to whom addVisit attaches every visit and whose page start
    // opens.
    int m_client = 0;
    // ID of the second client, "Berg", saved in init.
    int m_other = 0;
};

void TestVisitPages::initTestCase()
{
    InitRuvoResources();
}

void TestVisitPages::init()
{
    // Removing and recreating the directory gives each test a new database holding only the two
    // clients made below.
    QDir(GetSettingsDir()).removeRecursively();
    QDir().mkpath(GetSettingsDir());
    // Runs before each test so that a termination begun by an earlier test does not carry into
    // this one; closingTheMainWindowEndsTheProgram ends the event loop by closing the main window.
    RuvoApplication::instance()->CancelTermination();
    TRuvoDatabase db;
    db.FileName = GetSettingsDir() + QLatin1String("ruvo.db");
    db.CreateDatabase();
    // An ID of -1 makes a new client, whose ID is read only after Save has stored it.
    TClient client(db, -1);
    client.SetLastName(QStringLiteral("Aalto"));
    client.SetFirstNames(QStringLiteral("Aino"));
    client.Save();
    m_client = client.ID();
    TClient other(db, -1);
    other.SetLastName(QStringLiteral("Berg"));
    other.Save();
    m_other = other.ID();
    m_dialogs = std::make_unique<ScriptedDialogs>();
}

void TestVisitPages::cleanup()
{
    m_form.reset();
    m_dialogs.reset();
}

// Inserts one visit row with SQL and returns its row ID, so tests can seed data without the visit
// classes. The reason is written twice, as typed and as NormalizeForSearch makes it, both passed
// through SQLQuote. Payment and paid are whole cents, so 4599 lists as "45,99". The database file
// must already exist, so call this after init and before start.
int TestVisitPages::addVisit(const QString& date, const QString& reason, int payment, int paid, bool deleted)
{
    TRuvoDatabase db;
    db.FileName = GetSettingsDir() + QLatin1String("ruvo.db");
    // The three-string arg call fills %2, %3 and %4 in one pass; the numeric arg calls that follow
    // fill %5, %6 and %7 in order.
    db.ExecSQL(QStringLiteral("insert into Visit (ClientID, Date, Reason, NormalizedReason, Payment, Paid, Deleted) "
                              "values (%1, '%2', '%3', '%4', %5, %6, %7)")
                   .arg(m_client)
                   .arg(date, SQLQuote(reason), SQLQuote(NormalizeForSearch(reason)))
                   .arg(payment)
                   .arg(paid)
                   .arg(deleted ? 1 : 0));
    return int(db.LastInsertID());
}

// Builds the main window and its pages, shows it and waits until it is active so that synthesized
// keys and clicks reach it, then opens the client's data page. QVERIFY inside this helper returns
// only from start, not from the calling test.
void TestVisitPages::start()
{
    m_form = std::make_unique<TFormMain>();
    CreateForms(m_form.get());
    m_form->show();
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    m_form->ShowClientByID(m_client);
    m_form->SetPage(mpClientData, true);
}

// Returns one column's display texts, top row first, in the list's current sort order; the tests
// use column 2 for the date, 3 for the reason, 4 for payment, 5 for paid and 7 for the deleted
// mark.
QStringList TestVisitPages::column(int index) const
{
    auto* list = w<QTreeView>("ListViewVisits");
    QStringList texts;
    for (int i = 0; i < list->model()->rowCount(); ++i)
        texts << list->model()->index(i, index).data().toString();
    return texts;
}

// Separate visit windows have no parent widget, so they are found among the application's
// top-level widgets rather than among the main window's children.
QList<TVisitForm*> TestVisitPages::visitWindows()
{
    QList<TVisitForm*> windows;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<TVisitForm*>(widget))
            windows << window;
    return windows;
}

void TestVisitPages::listColumnsAndSort()
{
    // The three rows cover an unpaid amount with cents, a fully paid one and a deleted one that
    // must stay out of the list.
    addVisit(QStringLiteral("2026-01-10 10:00:00"), QStringLiteral("Niska"), 4599, 0);
    addVisit(QStringLiteral("2026-03-05 09:30:00"), QStringLiteral("Alaselkä"), 5000, 5000);
    addVisit(QStringLiteral("2026-02-01 12:00:00"), QStringLiteral("Polvi"), 0, 0, true);
    start();
    // Newest first; the amounts with their cents; deleted visits hidden.
    QCOMPARE(column(3), (QStringList{"Alaselkä", "Niska"}));
    QCOMPARE(column(4), (QStringList{"50,00", "45,99"}));
    QCOMPARE(column(5), (QStringList{"50,00", "0,00"}));
    // The date cell is compared with DateTimeToText's own output, not with a fixed string.
    QCOMPARE(column(2).first(), DateTimeToText(EncodeDateTime(2026, 3, 5, 9, 30, 0)));
    QHeaderView* header = w<QTreeView>("ListViewVisits")->header();
    // One click on the date header reverses the default newest-first order; the reason column then
    // sorts in that same direction, and a second click on it reverses.
    emit header->sectionClicked(2); // "Pvm": oldest first
    QCOMPARE(column(3), (QStringList{"Niska", "Alaselkä"}));
    emit header->sectionClicked(3); // "Syy", the direction kept
    QCOMPARE(column(3), (QStringList{"Alaselkä", "Niska"}));
    emit header->sectionClicked(3);
    QCOMPARE(column(3), (QStringList{"Niska", "Alaselkä"}));
}

void TestVisitPages::keysOpenTheHighlightedVisit()
{
    // Nine visits on January 1 to 9; the single-digit day fits the "0%1" pattern. Listed newest
    // first, End reaches "Käynti 1" in row 8 and Up lands on "Käynti 2" in row 7.
    for (int day = 1; day <= 9; ++day)
        addVisit(QStringLiteral("2026-01-0%1 10:00:00").arg(day), QStringLiteral("Käynti %1").arg(day));
    start();
    auto* list = w<QTreeView>("ListViewVisits");
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_End);
    QTest::keyClick(list, Qt::Key_Up);
    // The highlighted row must also be the only selected one, so Return opens the visit the user
    // sees.
    const QModelIndexList selected = list->selectionModel()->selectedRows();
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.first().row(), list->currentIndex().row());
    QCOMPARE(column(3).at(selected.first().row()), QStringLiteral("Käynti 2"));
    QTest::keyClick(list, Qt::Key_Return);
    // QTRY polls, because the page may change only after the key event has returned.
    QTRY_COMPARE(m_form->CurrentPage(), mpVisit);
    QCOMPARE(m_form->VisitFrame()->Visit()->Reason(), QStringLiteral("Käynti 2"));
}

void TestVisitPages::backKeepsTheVisitSelected()
{
    addVisit(QStringLiteral("2026-01-10 10:00:00"), QStringLiteral("Niska"));
    addVisit(QStringLiteral("2026-03-05 09:30:00"), QStringLiteral("Alaselkä"));
    start();
    auto* list = w<QTreeView>("ListViewVisits");
    // Row 1 is "Niska", the older visit, because the list starts newest first.
    const QRect second = list->visualRect(list->model()->index(1, 3));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, second.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, second.center());
    QCOMPARE(m_form->CurrentPage(), mpClientData); // not inside the click
    QTRY_COMPARE(m_form->CurrentPage(), mpVisit);
    QCOMPARE(m_form->VisitFrame()->Visit()->Reason(), QStringLiteral("Niska"));
    // The crumbs lead back through the client's name; the reason edit has the cursor.
    const QList<QLabel*> crumbs = w<QWidget>("PanelTitleLeft")->findChildren<QLabel*>();
    QCOMPARE(crumbs[4]->text(), QStringLiteral("Aalto, Aino"));
    QCOMPARE(QApplication::focusWidget(), w<QWidget>("EditVisitReason"));
    child<QLineEdit>(m_form->VisitFrame(), "EditVisitReason")->setText(QStringLiteral("Niska ja hartiat"));
    // Going back stores the edited reason, shows it in the list and keeps the same row selected.
    m_form->GoBack();
    QCOMPARE(m_form->CurrentPage(), mpClientData);
    QCOMPARE(column(3), (QStringList{"Alaselkä", "Niska ja hartiat"}));
    QCOMPARE(m_form->DataPage()->SelectedVisitRow(), 1);
}

void TestVisitPages::newVisits()
{
    start();
    // The first visit of a client takes the first enabled type.
    w<QPushButton>("ButtonAddVisit")->click();
    QCOMPARE(m_form->CurrentPage(), mpVisit);
    // The expected description comes from the database: the first row that Select(true) gives.
    TVisitTypes types(*m_form->Database());
    types.Select(true);
    QCOMPARE(m_form->VisitFrame()->Visit()->Description(), types.Description(0));
    QCOMPARE(QApplication::focusWidget(), w<QWidget>("EditVisitReason"));
    child<QLineEdit>(m_form->VisitFrame(), "EditVisitReason")->setText(QStringLiteral("Päänsärky"));
    // This visit was left scrolled to its end.
    m_form->resize(m_form->width(), 300);
    auto* tabs = w<QTabWidget>("PageControlVisit");
    QScrollBar* bar = child<QScrollArea>(tabs, "ScrollBoxVisit1")->verticalScrollBar();
    QTRY_VERIFY(bar->maximum() > 0);
    bar->setValue(bar->maximum());
    tabs->setCurrentIndex(1);
    // Going back stores the new visit, so the list shows its reason.
    m_form->GoBack();
    QCOMPARE(column(3), QStringList{"Päänsärky"});
    // The next one follows the previous visit: its reason and the type's next type. It opens at its top, on the
    // first tab, its date in sight.
    w<QAction>("MenuItemAddVisit")->trigger();
    QCOMPARE(m_form->VisitFrame()->Visit()->Reason(), QStringLiteral("Päänsärky"));
    QCOMPARE(tabs->currentIndex(), 0);
    QCOMPARE(bar->value(), 0);
    QCOMPARE(QApplication::focusWidget(), w<QWidget>("EditVisitReason"));
    m_form->GoBack();
    // Both new visits are now listed.
    QCOMPARE(column(3).size(), 2);
}

void TestVisitPages::deletedVisits()
{
    addVisit(QStringLiteral("2026-01-10 10:00:00"), QStringLiteral("Niska"));
    addVisit(QStringLiteral("2026-02-01 12:00:00"), QStringLiteral("Polvi"), 0, 0, true);
    start();
    auto* action = w<QAction>("MenuItemShowDeletedVisits");
    QVERIFY(!action->isChecked());
    // The menu action and the check box show one shared state.
    action->trigger();
    QVERIFY(w<QCheckBox>("CheckBoxShowDeletedVisits")->isChecked());
    QVERIFY(action->isChecked());
    QCOMPARE(column(3), (QStringList{"Polvi", "Niska"}));
    // Only the deleted visit carries a text in column 7; the live one shows an empty string.
    QCOMPARE(column(7), (QStringList{"poistettu", ""}));
    emit w<QTreeView>("ListViewVisits")->header()->sectionClicked(6); // "Lisääjä": the deleted mark
    QCOMPARE(column(3), (QStringList{"Polvi", "Niska"}));
}

void TestVisitPages::copyFromTheList()
{
    addVisit(QStringLiteral("2026-01-10 10:00:00"), QStringLiteral("Niska"), 4500);
    start();
    // The answer is registered before the action runs, so the copy dialog is accepted with its OK
    // button when it opens.
    whenModal([](QWidget* modal) { child<QPushButton>(modal, "ButtonOK")->click(); });
    w<QAction>("MenuItemCopyVisit")->trigger();
    QTRY_COMPARE(m_form->CurrentPage(), mpVisit);
    QCOMPARE(m_form->VisitFrame()->Visit()->Reason(), QStringLiteral("Niska"));
    // The copy takes the reason but not the original payment of 4500.
    QCOMPARE(m_form->VisitFrame()->Visit()->Payment(), 0);
    m_form->GoBack();
    QCOMPARE(column(3).size(), 2);
}

void TestVisitPages::separateWindowUpdatesTheList()
{
    addVisit(QStringLiteral("2026-01-10 10:00:00"), QStringLiteral("Niska"));
    start();
    w<QAction>("ActionOpenVisitInNewWindow")->trigger();
    QCOMPARE(visitWindows().size(), 1);
    TVisitForm* window = visitWindows().first();
    QVERIFY(window->isVisible());
    // A window of its own, with its own task-bar button, not one kept above the main window.
    QVERIFY(!window->parentWidget());
    // The title joins the page name, the client's name and the visit date made by DateToText.
    QCOMPARE(window->windowTitle(), QStringLiteral("Käynti - Aalto, Aino - ") + DateToText(EncodeDate(2026, 1, 10)));
    child<QLineEdit>(window, "EditVisitReason")->setText(QStringLiteral("Niska, uusi"));
    // QPointer turns null when the window is destroyed, which QTRY waits for; the list is checked
    // only after that, once the edit has been stored.
    QPointer<TVisitForm> closing = window;
    window->close();
    QTRY_VERIFY(closing.isNull());
    QCOMPARE(column(3), QStringList{"Niska, uusi"});
}

void TestVisitPages::visitWindowsCloseWithTheMainWindow()
{
    const int first = addVisit(QStringLiteral("2026-01-10 10:00:00"), QStringLiteral("Niska"));
    const int second = addVisit(QStringLiteral("2026-03-05 09:30:00"), QStringLiteral("Polvi"));
    start();
    // Three windows: one closed by the user and not yet freed, two open.
    QList<QPointer<TVisitForm>> windows;
    // Row 0 is the newer visit "Polvi" (second) and row 1 the older "Niska" (first); opening row 1
    // twice gives the third window.
    for (int row : {0, 1, 1}) {
        m_form->DataPage()->SelectVisitRow(row);
        w<QAction>("ActionOpenVisitInNewWindow")->trigger();
        // Only windows not seen before are appended, so the list keeps the order of opening.
        for (TVisitForm* window : visitWindows())
            if (!windows.contains(window))
                windows << window;
    }
    QCOMPARE(windows.size(), 3);
    QCOMPARE(windows[0]->Frame()->Visit()->ID(), second);
    QCOMPARE(windows[1]->Frame()->Visit()->ID(), first);
    windows[2]->close();
    child<QLineEdit>(windows[0], "EditVisitReason")->setText(QStringLiteral("Polvi, auki jäänyt"));
    child<QLineEdit>(windows[1], "EditVisitReason")->setText(QStringLiteral("Niska, auki jäänyt"));
    // As after the quit command: the main window goes with the visit windows still open.
    m_form.reset();
    // Each open window stored its visit and went with the main window; nothing is left to close later.
    for (const QPointer<TVisitForm>& window : windows)
        QVERIFY(window.isNull());
    QVERIFY(visitWindows().isEmpty());
    TRuvoDatabase db;
    db.FileName = GetSettingsDir() + QLatin1String("ruvo.db");
    // Each window's unsaved reason was stored when the main window was destroyed.
    QCOMPARE(TVisit(db, second).Reason(), QStringLiteral("Polvi, auki jäänyt"));
    QCOMPARE(TVisit(db, first).Reason(), QStringLiteral("Niska, auki jäänyt"));
}

void TestVisitPages::closingTheMainWindowEndsTheProgram()
{
    const int id = addVisit(QStringLiteral("2026-01-10 10:00:00"), QStringLiteral("Niska"));
    start();
    w<QAction>("ActionOpenVisitInNewWindow")->trigger();
    QCOMPARE(visitWindows().size(), 1);
    child<QLineEdit>(visitWindows().first(), "EditVisitReason")->setText(QStringLiteral("Niska, ikkunassa"));
    // The visit window keeps no program running without its main window.
    QTimer::singleShot(0, m_form.get(), [this] { m_form->close(); });
    // A guard timer: if the loop is still running after 5 seconds, it exits with 1, so the
    // comparison fails instead of hanging.
    QTimer stuck;
    stuck.setSingleShot(true);
    connect(&stuck, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
    stuck.start(5000);
    QCOMPARE(QCoreApplication::exec(), 0);
    m_form.reset();
    // Polled, since the visit window may be freed only after the event loop has processed its
    // deletion.
    QTRY_VERIFY(visitWindows().isEmpty());
    TRuvoDatabase db;
    db.FileName = GetSettingsDir() + QLatin1String("ruvo.db");
    QCOMPARE(TVisit(db, id).Reason(), QStringLiteral("Niska, ikkunassa"));
}

void TestVisitPages::visitPageTitleAndUndo()
{
    addVisit(QStringLiteral("2026-01-10 10:00:00"), QStringLiteral("Niska"));
    start();
    w<QPushButton>("ButtonSelectVisit")->click();
    QTRY_COMPARE(m_form->CurrentPage(), mpVisit);
    QCOMPARE(w<QLabel>("LabelTitle")->text(), RS(rsvisittitle));
    QCOMPARE(m_form->windowTitle(), QStringLiteral("Ruvo - Käynnin tiedot"));
    // Deleting marks the title while the visit stays open on the page.
    child<QPushButton>(m_form->VisitFrame(), "ButtonDeleteVisit")->click();
    QCOMPARE(w<QLabel>("LabelTitle")->text(), RS(rsvisittitle) + QStringLiteral(" (Käynti poistettu)"));
    child<QLineEdit>(m_form->VisitFrame(), "EditVisitReason")->setText(QStringLiteral("Väärin"));
    // Undo brings back the stored reason in place of the typed one.
    w<QAction>("ActionUndoChanges")->trigger();
    QCOMPARE(child<QLineEdit>(m_form->VisitFrame(), "EditVisitReason")->text(), QStringLiteral("Niska"));
}

RUVO_TEST_MAIN(TestVisitPages, RuvoApplication)
#include "test_visitpages.moc"
