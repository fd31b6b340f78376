/*
 * Qt Test cases that drive the main window through its client search, client list and client data
 * pages, checking navigation history, breadcrumbs, sorting, keyboard handling, autosave and layout
 * switching. Each case starts from an empty database file that init recreates in the settings
 * directory, seeds clients through addClient with its own connection, then opens the window with
 * start. The helpers search and openRow walk the usual path from the search page to the list and
 * then to a client's data page. Saves are forced by calling the idle-timer slots directly rather
 * than waiting for them. Messages that would pop up are collected by ScriptedDialogs and compared
 * as text.
 */
#include "app/ResourceStrings.h"
#include "app/RuvoApplication.h"
#include "attachments/AttachmentFrameUnit.h"
#include "clients/ClientUnit.h"
#include "controls/RuvoComponents.h"
#include "mainwindow/ClientDataPage.h"
#include "mainwindow/ClientListPage.h"
#include "mainwindow/ClientSearchPage.h"
#include "mainwindow/Forms.h"
#include "mainwindow/MainForm.h"
#include "storage/DatabaseUnit.h"
#include "storage/SettingsUnit.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiTestSupport.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

#include <atomic>
#include <thread>

// Test fixture: each private slot is one case run between init and cleanup, and the private
// helpers share the window in m_form and the dialog recorder in m_dialogs.
class TestClientPages : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before any case.
    void initTestCase();
    // Runs before each case.
    void init();
    // Runs after each case, even one that failed.
    void cleanup();
    // navigation
    void historyKeepsHundred();
    void sectionButtonForShownPage();
    // Supplies the rows that breadcrumbTexts runs once each.
    void breadcrumbTexts_data();
    void breadcrumbTexts();
    void breadcrumbReturnsToSearch();
    void clientsWithoutCurrentClient();
    void ctrlTab();
    void statusResets();
    // search and list
    void searchEditAutosaveBack();
    void enterSearchesFromEveryField();
    void sortByColumns();
    void showDeletedFromSearchPage();
    void emptyResult();
    void rightClickSelects();
    void frontPageClientCount();
    void listKeysMoveSelection();
    void invalidSearchDatesPointedOut();
    // client data
    void newClientCommands();
    void openingFromTheList();
    void attachmentsOfTheClient();
    void deleteAndRestore();
    void undoRightAfterOpen();
    void anotherClientStoresEdits();
    void choiceListStoresNumber();
    void guardianKeys();
    void missingGuardian();
    void dependents();
    void layouts();
    void failedSaveKeepsEdits();
    void longNameKeepsWindowWidth();
    void guardianChoiceRefused();
    void pastedTextInEveryField();

private:
    // Stores a client straight into the database before the window opens and returns its new ID.
    int addClient(const QString& last, const QString& first, const QString& extra = QString());
    // Builds and shows a fresh main window.
    std::unique_ptr<TFormMain> start();
    // Runs a name search from the search page; the empty default lists every client.
    void search(const QString& name = QString());
    // Opens the client at the given list row on the data page.
    void openRow(int row);
    // Reads the name column of the client list in display order.
    QStringList listNames() const;
    // Finds a child of the main window by object name, so the cases can reach controls without
    // getters.
    template <typename T> T* w(const char* name) const { return child<T>(m_form.get(), name); }

    // The window under test; cleanup drops it before the dialog recorder.
    std::unique_ptr<TFormMain> m_form;
    // Records the messages that would be shown, in m_dialogs->script.shown.
    std::unique_ptr<ScriptedDialogs> m_dialogs;
};

void TestClientPages::initTestCase()
{
    // Loads the resource strings that the RS and RSFormat lookups in the cases depend on.
    InitRuvoResources();
}

void TestClientPages::init()
{
    // Deleting and recreating the directory gives each case an empty database and settings file,
    // so client IDs start again from 1, which sortByColumns and attachmentsOfTheClient rely on.
    QDir(GetSettingsDir()).removeRecursively();
    QDir().mkpath(GetSettingsDir());
    // Clears any termination request left on the application object by an earlier case.
    RuvoApplication::instance()->CancelTermination();
    TRuvoDatabase db;
    db.FileName = GetSettingsDir() + QLatin1String("ruvo.db");
    db.CreateDatabase();
    // Created after the database so every case starts with an empty list of shown messages.
    m_dialogs = std::make_unique<ScriptedDialogs>();
}

void TestClientPages::cleanup()
{
    // The window goes first, so anything it shows while closing can still be recorded by the
    // dialog recorder.
    m_form.reset();
    m_dialogs.reset();
    // Restores the busy wait that failedSaveKeepsEdits shortens, so later cases get the normal
    // timings.
    TRuvoDatabase::SetBusyTimings(10000, 1000);
}

int TestClientPages::addClient(const QString& last, const QString& first, const QString& extra)
{
    // Uses its own connection to the same file the window opens later, so the window reads these
    // rows from disk.
    TRuvoDatabase db;
    db.FileName = GetSettingsDir() + QLatin1String("ruvo.db");
    // An ID of -1 makes a new client; Save assigns the ID returned below.
    TClient client(db, -1);
    client.SetLastName(last);
    client.SetFirstNames(first);
    client.Save();
    // extra is an SQL assignment list such as "Deleted=1", for columns the setters above do not
    // cover.
    if (!extra.isEmpty())
        db.ExecSQL(QStringLiteral("update Client set %1 where ID=%2").arg(extra).arg(client.ID()));
    return client.ID();
}

std::unique_ptr<TFormMain> TestClientPages::start()
{
    auto form = std::make_unique<TFormMain>();
    // The page forms must be created before the window is shown.
    CreateForms(form.get());
    form->show();
    form->activateWindow();
    // A window that never becomes active only raises a warning; the case goes on, and focus checks
    // may fail later.
    if (!QTest::qWaitForWindowActive(form.get()))
        qWarning("the main window did not become active");
    return form;
}

void TestClientPages::search(const QString& name)
{
    // The clients action can land on the list rather than the search page, hence the check that
    // follows.
    m_form->ActionClientsExecute();
    if (m_form->CurrentPage() != mpClientSearch)
        m_form->SetPage(mpClientSearch, true);
    // Setting the text and clicking the button puts the list page in front, as
    // searchEditAutosaveBack checks.
    w<QLineEdit>("EditSearchName")->setText(name);
    w<QPushButton>("ButtonSearch")->click();
}

void TestClientPages::openRow(int row)
{
    // Selecting the row first makes the select button open that client.
    m_form->ListPage()->SelectRow(row);
    w<QPushButton>("ButtonSelectClient")->click();
}

QStringList TestClientPages::listNames() const
{
    auto* view = w<QTreeView>("ListViewClients");
    QStringList names;
    // Column 2 holds the names in "Last, First" form.
    for (int i = 0; i < view->model()->rowCount(); ++i)
        names << view->model()->index(i, 2).data().toString();
    return names;
}

// --- navigation -----------------------------------------------------------------------------------

void TestClientPages::historyKeepsHundred()
{
    // 150 page changes go past the 100-entry history cap by 50.
    m_form = start();
    // Three distinct pages in turn, so no change repeats the page already shown.
    const TMainPage cycle[] = {mpClientSearch, mpClientList, mpFrontPage};
    for (int i = 0; i < 150; ++i)
        m_form->SetPage(cycle[i % 3], true);
    QCOMPARE(m_form->History().size(), 100);
    // 100 presses empty the history; the 101st finds nothing to return to.
    for (int i = 0; i < 101; ++i)
        QTest::keyClick(m_form.get(), Qt::Key_Escape);
    QCOMPARE(m_form->CurrentPage(), mpFrontPage);
    QVERIFY(m_form->History().isEmpty());
    // With an empty history, Escape keeps the front page.
    QTest::keyClick(m_form.get(), Qt::Key_Escape);
    QCOMPARE(m_form->CurrentPage(), mpFrontPage);
}

void TestClientPages::sectionButtonForShownPage()
{
    addClient(QStringLiteral("Aalto"), QStringLiteral("Aino"));
    m_form = start();
    search();
    // The search has already put the list page in front, so this is the history size while on the
    // list.
    const qsizetype entries = m_form->History().size();
    // A client added behind the window's back, to tell whether the list is read again.
    addClient(QStringLiteral("Berg"), QStringLiteral("Bo"));
    w<QAction>("ActionClients")->trigger(); // already on the list
    QCOMPARE(m_form->History().size(), entries);
    QCOMPARE(listNames(), (QStringList{"Aalto, Aino", "Berg, Bo"})); // but the list was refreshed
    w<QAction>("ActionFrontPage")->trigger();
    // The second trigger is for the page already shown, so only the first adds an entry.
    w<QAction>("ActionFrontPage")->trigger();
    QCOMPARE(m_form->History().size(), entries + 1);
}

void TestClientPages::breadcrumbTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    // 30 characters is the longest text shown unchanged.
    QTest::newRow("30 characters") << QString(30, QLatin1Char('a')) << QString(30, QLatin1Char('a'));
    // One more character makes it cut to 30 and followed by "...".
    QTest::newRow("31 characters") << QString(31, QLatin1Char('b')) << QString(30, QLatin1Char('b')) + "...";
}

void TestClientPages::breadcrumbTexts()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    m_form = start();
    m_form->SetBreadcrumbs(text, mpClientSearch);
    // The crumb and its " > " separator are the only labels in the title panel.
    const QList<QLabel*> labels = w<QWidget>("PanelTitleLeft")->findChildren<QLabel*>();
    QCOMPARE(labels.size(), 2);
    QCOMPARE(labels[0]->text(), shown);
    // The full text remains readable in the tooltip even when the shown text is cut.
    QCOMPARE(labels[0]->toolTip(), text);
    QCOMPARE(labels[0]->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(labels[1]->text(), QStringLiteral(" > "));
}

void TestClientPages::breadcrumbReturnsToSearch()
{
    addClient(QStringLiteral("Aalto"), QStringLiteral("Aino"));
    m_form = start();
    search();
    openRow(0);
    QCOMPARE(m_form->CurrentPage(), mpClientData);
    // Opening a client from the list pushed the search page and the list onto the history.
    QCOMPARE(m_form->History(), (QList<TMainPage>{mpFrontPage, mpClientSearch, mpClientList}));
    const QList<QLabel*> labels = w<QWidget>("PanelTitleLeft")->findChildren<QLabel*>();
    QCOMPARE(labels[0]->text(), QStringLiteral("Haku"));
    QTest::mouseClick(labels[0], Qt::LeftButton);
    // The page is unchanged straight after the click; the switch comes later from the event loop.
    QCOMPARE(m_form->CurrentPage(), mpClientData); // the navigation waits until the click has ended
    QTRY_COMPARE(m_form->CurrentPage(), mpClientSearch);
    // Going back through the crumb drops the history entries after the search page.
    QCOMPARE(m_form->History(), QList<TMainPage>{mpFrontPage});
}

void TestClientPages::clientsWithoutCurrentClient()
{
    m_form = start();
    // Shows the data page while CurrentClient has nothing, a state the clients action must handle.
    m_form->SetPage(mpClientData, true); // the client page was shown, but no client is current
    m_form->SetPage(mpFrontPage, true);
    w<QAction>("ActionClients")->trigger();
    // With no client to return to, the action opens the list instead.
    QCOMPARE(m_form->CurrentPage(), mpClientList);
}

void TestClientPages::ctrlTab()
{
    addClient(QStringLiteral("Aalto"), QStringLiteral("Aino"));
    m_form = start();
    // On the front page the key is left to the focused control.
    class Probe : public QWidget
    {
    public:
        using QWidget::QWidget;
        // Counts the Tab presses that reach this widget.
        int received = 0;

    protected:
        // Counts Tab presses only; Ctrl+Tab arrives here with the key code Qt::Key_Tab.
        void keyPressEvent(QKeyEvent* event) override { received += event->key() == Qt::Key_Tab ? 1 : 0; }
    } probe(w<QWidget>("PanelFrontPage"));
    probe.setFocusPolicy(Qt::StrongFocus);
    probe.show();
    probe.setFocus();
    QTest::keyClick(&probe, Qt::Key_Tab, Qt::ControlModifier);
    // The key reached the focused control and the page stayed, so Ctrl+Tab does not change pages
    // on the front page.
    QCOMPARE(probe.received, 1);
    QCOMPARE(m_form->CurrentPage(), mpFrontPage);

    search();
    openRow(0);
    auto* tabs = w<QTabWidget>("PageControlClient");
    QCOMPARE(tabs->currentIndex(), 0);
    // Sent to a line edit, so the main window must catch Ctrl+Tab even when a child has focus.
    QTest::keyClick(w<QWidget>("EditLastName"), Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(tabs->currentIndex(), 1);
    // Ctrl+Shift+Tab arrives as Key_Backtab; two presses from tab 1 go to tab 0 and then wrap to
    // the last tab.
    QTest::keyClick(m_form.get(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(m_form.get(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(tabs->currentIndex(), tabs->count() - 1);
}

void TestClientPages::statusResets()
{
    m_form = start();
    auto* status = w<QLabel>("LabelStatus");
    auto* reset = m_form->findChild<QTimer*>(QStringLiteral("IdleTimerResetStatus"));
    // Before any status is shown the label is hidden and the reset timer is idle.
    QVERIFY(!status->isVisible());
    QVERIFY(!reset->isActive());
    m_form->ShowStatus(QStringLiteral("Tallentaa..."));
    QVERIFY(status->isVisible());
    QCOMPARE(status->text(), QStringLiteral("Tallentaa..."));
    QVERIFY(reset->isActive());
    QCOMPARE(reset->interval(), 5000);
    // A short wait makes the remaining time measurably less than the full 5000 ms.
    QTest::qWait(50);
    const int left = reset->remainingTime();
    m_form->ShowStatus(QStringLiteral("Toinen"));
    // remainingTime not growing shows the timer was not restarted by the second status.
    QVERIFY(reset->remainingTime() <= left); // a second text does not restart the 5 seconds
    // Calls the timer slot directly instead of waiting five seconds.
    m_form->IdleTimerResetStatusTimer();
    QCOMPARE(status->text(), QString());
    // Once shown, the label stays visible with empty text.
    QVERIFY(status->isVisible());
    QVERIFY(!reset->isActive());
}

// --- search and list ------------------------------------------------------------------------------

void TestClientPages::searchEditAutosaveBack()
{
    addClient(QStringLiteral("Aalto"), QStringLiteral("Aino"));
    const int id = addClient(QStringLiteral("Berg"), QStringLiteral("Bo"));
    m_form = start();
    search();
    QCOMPARE(m_form->CurrentPage(), mpClientList);
    QCOMPARE(w<QLineEdit>("EditClientsFound")->text(), QStringLiteral("2"));
    openRow(1);
    QCOMPARE(m_form->CurrentClient()->ID(), id);
    // Opening a client puts the focus in the last name field.
    QCOMPARE(QApplication::focusWidget(), w<QWidget>("EditLastName"));

    auto* edit = w<QLineEdit>("EditLastName");
    // Selecting first makes the typed text replace the old last name.
    edit->selectAll();
    typeText(edit, QStringLiteral("Åström"));
    // The title follows every keystroke; the database only the autosave.
    QCOMPARE(m_form->windowTitle(), QStringLiteral("Ruvo - Asiakastiedot - Åström, Bo"));
    // Reads the file with a separate SQLite shell, so the check sees what is on disk rather than
    // in the window.
    QCOMPARE(
        sqliteShell(m_form->Database()->FileName, QStringLiteral("select LastName from Client where ID=%1").arg(id)),
        QStringLiteral("Berg"));
    // Calling the slot forces the autosave without waiting for the idle timer.
    m_form->IdleTimerSaveClientTimer();
    QCOMPARE(
        sqliteShell(m_form->Database()->FileName, QStringLiteral("select LastName from Client where ID=%1").arg(id)),
        QStringLiteral("Åström"));
    // Escape returns to the previous page in the history, here the list.
    QTest::keyClick(m_form.get(), Qt::Key_Escape);
    QCOMPARE(m_form->CurrentPage(), mpClientList);
    // The list is read again, so the renamed client appears with the new name.
    QCOMPARE(listNames(), (QStringList{"Aalto, Aino", "Åström, Bo"}));
    QCOMPARE(m_form->ListPage()->SelectedClientID(), id); // the selection stayed on the client
}

void TestClientPages::enterSearchesFromEveryField()
{
    addClient(QStringLiteral("Aalto"), QStringLiteral("Aino"));
    m_form = start();
    for (const char* name : {"EditSearchName", "EditSearchAddress", "EditSearchPhone", "EditSearchEmail",
                             "EditSearchIdentityNumber", "EditSearchOccupation", "EditSearchVisitReason"}) {
        // Each field starts again from the search page, since the previous Return moved to the
        // list.
        m_form->SetPage(mpClientSearch, true);
        QTest::keyClick(w<QWidget>(name), Qt::Key_Return);
        QVERIFY2(m_form->CurrentPage() == mpClientList, name);
    }
    // In a date field the typed date is taken first, and the search runs with it.
    for (const char* name : {"DateEditSearchVisitBegin", "DateEditSearchVisitEnd"}) {
        m_form->SetPage(mpClientSearch, true);
        QLineEdit* edit = w<TRuvoDateEdit>(name)->Edit();
        edit->setFocus();
        // Text typed but not yet committed; Return must parse it before the search runs.
        edit->setText(QStringLiteral("1.1.2099"));
        QTest::keyClick(edit, Qt::Key_Return);
        QVERIFY2(m_form->CurrentPage() == mpClientList, name);
        QCOMPARE(w<TRuvoDateEdit>(name)->Date(), EncodeDate(2099, 1, 1));
        // Clearing the date keeps it from filtering the next iteration and later cases.
        w<TRuvoDateEdit>(name)->SetDate(NullDate);
    }
}

void TestClientPages::sortByColumns()
{
    addClient(QStringLiteral("Aalto"), QStringLiteral("Aino"));
    const int berg = addClient(QStringLiteral("Berg"), QStringLiteral("Bo"));
    addClient(QStringLiteral("Castrén"), QStringLiteral("Cecilia"));
    TRuvoDatabase db;
    db.FileName = GetSettingsDir() + QLatin1String("ruvo.db");
    // Client IDs 1 to 3 follow the insertion order above in a fresh database: the first and third
    // clients share the newer date and the second has the older one.
    db.ExecSQL(QStringLiteral("insert into Visit (ClientID, Date, Deleted) values (1, '2024-05-01', 0), "
                              "(3, '2024-05-01', 0), (2, '2023-01-01', 0)"));
    m_form = start();
    search();
    // A fresh search lists by name, ascending.
    QCOMPARE(listNames(), (QStringList{"Aalto, Aino", "Berg, Bo", "Castrén, Cecilia"}));
    // Selects the second client so the case can check the selection follows it through both sorts.
    m_form->ListPage()->SelectRow(1);
    QHeaderView* header = w<QTreeView>("ListViewClients")->header();
    // Clicking the column the list is already sorted by reverses the order.
    emit header->sectionClicked(2); // name again: descending
    QCOMPARE(listNames(), (QStringList{"Castrén, Cecilia", "Berg, Bo", "Aalto, Aino"}));
    // Changing column keeps the descending direction: the two 2024 visits come first, ordered by
    // name descending (IDs 3 then 1), then the 2023 visit of ID 2.
    emit header->sectionClicked(4); // last visit, still descending, names descending within a date
    QCOMPARE(listNames(), (QStringList{"Castrén, Cecilia", "Aalto, Aino", "Berg, Bo"}));
    // The selection follows the client: ID berg moved from row 1 to row 2.
    QCOMPARE(m_form->ListPage()->SelectedClientID(), berg);
    QCOMPARE(m_form->ListPage()->SelectedIndex(), 2);
}

void TestClientPages::showDeletedFromSearchPage()
{
    addClient(QStringLiteral("Aalto"), QStringLiteral("Aino"));
    // Deleted is not covered by a setter, so it is set through the SQL fragment.
    addClient(QStringLiteral("Poistettu"), QStringLiteral("Pekka"), QStringLiteral("Deleted=1"));
    m_form = start();
    m_form->SetPage(mpClientSearch, true);
    // Ticking the box alone runs the search and shows the list.
    w<QCheckBox>("CheckBoxShowDeletedClients")->setChecked(true);
    QCOMPARE(m_form->CurrentPage(), mpClientList);
    QCOMPARE(listNames(), (QStringList{"Aalto, Aino", "Poistettu, Pekka"}));
    auto* model = w<QTreeView>("ListViewClients")->model();
    // Column 6 holds the deleted mark: text on the deleted row, empty on the other.
    QCOMPARE(model->index(1, 6).data().toString(), QStringLiteral("poistettu"));
    QCOMPARE(model->index(0, 6).data().toString(), QString());
    // At the default window size the mark is seen whole.
    auto* view = w<QTreeView>("ListViewClients");
    // The check below depends on the default window size of 800 by 600.
    QCOMPARE(m_form->size(), QSize(800, 600));
    const QRect mark = view->visualRect(model->index(1, 6));
    // The mark's left edge lies inside the viewport.
    QVERIFY(view->viewport()->rect().contains(mark.topLeft()));
    // The visible part of the cell, cut at the viewport edge, must be at least as wide as the
    // word.
    QVERIFY(std::min(mark.right(), view->viewport()->width()) - mark.left() >=
            view->fontMetrics().horizontalAdvance(QStringLiteral("poistettu")));
}

void TestClientPages::emptyResult()
{
    addClient(QStringLiteral("Aalto"), QStringLiteral("Aino"));
    m_form = start();
    // A name no client has, giving an empty result.
    search(QStringLiteral("Ei ketään"));
    QCOMPARE(listNames(), QStringList{});
    QCOMPARE(w<QLineEdit>("EditClientsFound")->text(), QStringLiteral("0"));
    // With no row selected, the select button leaves the list page showing.
    w<QPushButton>("ButtonSelectClient")->click();
    QCOMPARE(m_form->CurrentPage(), mpClientList);
}

void TestClientPages::rightClickSelects()
{
    addClient(QStringLiteral("Aalto"), QStringLiteral("Aino"));
    addClient(QStringLiteral("Berg"), QStringLiteral("Bo"));
    m_form = start();
    search();
    auto* view = w<QTreeView>("ListViewClients");
    // A fresh search selects the first row.
    QCOMPARE(m_form->ListPage()->SelectedIndex(), 0);
    const QRect second = view->visualRect(view->model()->index(1, 2));
    // The press alone moves the selection before any menu opens.
    QTest::mousePress(view->viewport(), Qt::RightButton, Qt::NoModifier, second.center());
    QCOMPARE(m_form->ListPage()->SelectedIndex(), 1);
    QTest::mouseRelease(view->viewport(), Qt::RightButton, Qt::NoModifier, second.center());
    // The context menu event is sent by hand, since a mouse release does not produce one in the
    // test.
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, second.center(),
                                view->viewport()->mapToGlobal(second.center()));
    QApplication::sendEvent(view->viewport(), &menuEvent);
    auto* popup = m_form->findChild<QMenu*>(QStringLiteral("PopupMenuClient"));
    // The menu may open through the event loop, hence QTRY.
    QTRY_VERIFY(popup->isVisible());
    // Closing the menu keeps it from staying open after the case.
    popup->close();
}

void TestClientPages::frontPageClientCount()
{
    addClient(QStringLiteral("Aalto"), QStringLiteral("Aino"));
    addClient(QStringLiteral("Berg"), QStringLiteral("Bo"));
    m_form = start();
    // Leaves "Berg" in the search field to show the count link ignores it.
    search(QStringLiteral("Berg"));
    m_form->SetPage(mpFrontPage, true);
    // The client count on the front page is a clickable label that opens the list.
    QTest::mouseClick(w<QLabel>("LabelFrontPageClientCount"), Qt::LeftButton);
    QCOMPARE(m_form->CurrentPage(), mpClientList);
    // Both clients are listed, not just the one matching the search field.
    QCOMPARE(listNames().size(), 2); // every client, whatever the search page still shows
    QCOMPARE(w<QLineEdit>("EditSearchName")->text(), QStringLiteral("Berg"));
    QTest::keyClick(m_form.get(), Qt::Key_Escape);
    // The search page is in the history between the front page and this list, so Escape goes back
    // to it first.
    QCOMPARE(m_form->CurrentPage(), mpClientSearch);
    QTest::keyClick(m_form.get(), Qt::Key_Escape);
    QCOMPARE(m_form->CurrentPage(), mpFrontPage);
}

void TestClientPages::listKeysMoveSelection()
{
    // 24 last names, each given the three first names below, make 72 clients listed in name order.
    const char* const names[] = {"Aalto",    "Berg",      "Castrén", "Dahl",     "Eklund",   "Forsman",
                                 "Grön",     "Heikkinen", "Ilves",   "Jokela",   "Kallio",   "Laine",
                                 "Mattila",  "Niemi",     "Ojala",   "Peltonen", "Rantanen", "Salo",
                                 "Toivonen", "Uusitalo",  "Vainio",  "Wallin",   "Ylönen",   "Äijälä"};
    for (const char* name : names)
        for (const char* first : {"Aino", "Eero", "Ville"})
            addClient(QString::fromUtf8(name), QString::fromUtf8(first));
    m_form = start();
    search();
    auto* view = w<QTreeView>("ListViewClients");
    QCOMPARE(QApplication::focusWidget(), view);
    // Returns the row when the selection and the current row agree on a single row, otherwise -1.
    auto highlighted = [&] {
        const QModelIndexList rows = view->selectionModel()->selectedRows();
        // The current row and the selection are one: exactly one row, the current one.
        return rows.size() == 1 && rows.first().row() == view->currentIndex().row() ? rows.first().row() : -1;
    };
    // The list opens with its first row selected.
    QCOMPARE(highlighted(), 0);
    const std::pair<int, int> steps[] = {{Qt::Key_Down, 1}, {Qt::Key_Down, 2}, {Qt::Key_Up, 1},
                                         {Qt::Key_End, 71}, {Qt::Key_Home, 0}, {Qt::Key_K, 30}};
    for (const auto& [key, row] : steps) {
        QTest::keyClick(view, Qt::Key(key));
        QCOMPARE(highlighted(), row);
    }
    // Confirms that row 30 is the first of the names starting with K.
    QCOMPARE(view->model()->index(30, 2).data().toString(), QStringLiteral("Kallio, Aino"));
    // After a click on a date cell, letters still find names.
    view->scrollTo(view->model()->index(2, 4));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                      view->visualRect(view->model()->index(2, 4)).center());
    QCOMPARE(highlighted(), 2);
    // Waiting past the keyboard search interval makes M start a new search instead of extending K.
    QTest::qWait(QApplication::keyboardInputInterval() + 50); // a new search, not "KM"
    QTest::keyClick(view, Qt::Key_M);
    // The thirteenth last name, at index 12, gives row 12 × 3 = 36.
    QCOMPARE(highlighted(), 36);
    QCOMPARE(view->model()->index(36, 2).data().toString(), QStringLiteral("Mattila, Aino"));
    QTest::keyClick(view, Qt::Key_PageDown);
    const int paged = highlighted();
    // One page down moves more than ten rows from 36.
    QVERIFY(paged > 10);
    QTest::keyClick(view, Qt::Key_Down);
    QCOMPARE(highlighted(), paged + 1);
    const QString chosen = view->model()->index(paged + 1, 2).data().toString();
    // Return opens the highlighted client.
    QTest::keyClick(view, Qt::Key_Return);
    QCOMPARE(m_form->CurrentPage(), mpClientData);
    // The opened client's name, in the list's comma form, matches the row that was highlighted.
    QCOMPARE(AppendWithComma(m_form->CurrentClient()->LastName(), m_form->CurrentClient()->FirstNames()), chosen);
}

void TestClientPages::invalidSearchDatesPointedOut()
{
    addClient(QStringLiteral("Aalto"), QStringLiteral("Aino"));
    m_form = start();
    m_form->SetPage(mpClientSearch, true);
    auto* end = w<TRuvoDateEdit>("DateEditSearchVisitEnd");
    // A day that does not exist and text that is no date at all are both refused.
    for (const QString& typed : {QStringLiteral("31.2.2026"), QStringLiteral("abc")}) {
        // Each iteration compares only its own message.
        m_dialogs->script.shown.clear();
        end->Edit()->setFocus();
        end->Edit()->setText(typed);
        w<QPushButton>("ButtonSearch")->click();
        QCOMPARE(m_form->CurrentPage(), mpClientSearch);
        // The message names the field and repeats the typed text.
        QCOMPARE(m_dialogs->script.shown,
                 QStringList{QLatin1String("Ruvo: ") + RSFormat(rsinvalidsearchdate, {RS(rsvisitdateend), typed})});
        // The field keeps what was typed and gets the focus back, so the user can correct it.
        QCOMPARE(end->Edit()->text(), typed);
        QCOMPARE(QApplication::focusWidget(), end->Edit());
    }
    // With the field empty the search goes through.
    end->Edit()->clear();
    w<QPushButton>("ButtonSearch")->click();
    QCOMPARE(m_form->CurrentPage(), mpClientList);
}

// --- client data ----------------------------------------------------------------------------------

void TestClientPages::newClientCommands()
{
    addClient(QStringLiteral("Aalto"), QStringLiteral("Aino"));
    m_form = start();
    const QString file = m_form->Database()->FileName;
    m_form->SetPage(mpClientSearch, true);
    // The add button on the search page creates the new client and opens it on the info tab.
    w<QPushButton>("ButtonAddClient2")->click();
    QCOMPARE(m_form->CurrentPage(), mpClientData);
    QCOMPARE(w<QTabWidget>("PageControlClient")->currentWidget(), w<QWidget>("TabSheetClientInfo"));
    QCOMPARE(m_form->focusWidget(), w<QWidget>("EditLastName"));
    // The new client is written at once: one seeded plus one new makes 2.
    QCOMPARE(sqliteShell(file, QStringLiteral("select count(*) from Client")), QStringLiteral("2"));
    typeText(w<QLineEdit>("EditLastName"), QStringLiteral("Uusi"));
    // The title follows the typed last name of the new client.
    QCOMPARE(w<QLabel>("LabelTitle")->text(), QStringLiteral("Asiakastiedot - Uusi"));

    search();
    // Triggered as an action of the list's pop-up menu without opening the menu.
    w<QAction>("MenuItemAddClient")->trigger(); // from the pop-up menu of the list
    QCOMPARE(m_form->CurrentPage(), mpClientData);
    QCOMPARE(sqliteShell(file, QStringLiteral("select count(*) from Client")), QStringLiteral("3"));
    // Creating the second new client saved the edit to the first.
    QCOMPARE(sqliteShell(file, QStringLiteral("select count(*) from Client where LastName='Uusi'")),
             QStringLiteral("1")); // the first new client was stored on the way
}

void TestClientPages::openingFromTheList()
{
    addClient(QStringLiteral("Aalto"), QStringLiteral("Aino"));
    addClient(QStringLiteral("Berg"), QStringLiteral("Bo"));
    m_form = start();
    search();
    auto* view = w<QTreeView>("ListViewClients");
    m_form->ListPage()->SelectRow(1);
    // Return on the list opens the selected row.
    QTest::keyClick(view, Qt::Key_Return);
    QCOMPARE(m_form->CurrentPage(), mpClientData);
    QCOMPARE(m_form->CurrentClient()->LastName(), QStringLiteral("Berg"));

    // The "Asiakkaat" crumb goes back to the list with the client still selected.
    const QList<QLabel*> crumbs = w<QWidget>("PanelTitleLeft")->findChildren<QLabel*>();
    QCOMPARE(crumbs[2]->text(), QStringLiteral("Asiakkaat"));
    QTest::mouseClick(crumbs[2], Qt::LeftButton);
    QTRY_COMPARE(m_form->CurrentPage(), mpClientList);
    // Back on the list, the row of the client just opened is still selected.
    QCOMPARE(m_form->ListPage()->SelectedIndex(), 1);

    const QRect first = view->visualRect(view->model()->index(0, 2));
    // A single click first selects the row; the double click then opens it.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, first.center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, first.center());
    QCOMPARE(m_form->CurrentPage(), mpClientData);
    QCOMPARE(m_form->CurrentClient()->LastName(), QStringLiteral("Aalto"));
}

void TestClientPages::attachmentsOfTheClient()
{
    const int client = addClient(QStringLiteral("Aalto"), QStringLiteral("Aino"));
    TRuvoDatabase db;
    db.FileName = GetSettingsDir() + QLatin1String("ruvo.db");
    // In a fresh database this visit gets ID 1, which the second attachment below refers to.
    db.ExecSQL(QStringLiteral("insert into Visit (ClientID, Date) values (%1, '2024-01-01')").arg(client));
    // One attachment has no visit and belongs to the client itself; the other belongs to visit 1.
    db.ExecSQL(QStringLiteral("insert into Attachment (ClientID, VisitID, FileName, Description, Size, Data) values "
                              "(%1, NULL, 'oma.txt', 'oma', 2, 'YWE='), (%1, 1, 'kaynti.txt', 'käynti', 2, 'YWE=')")
                   .arg(client));
    m_form = start();
    search();
    openRow(0);
    // The client page's own list; the visit editor has one too.
    auto* files = child<QTreeWidget>(m_form->DataPage()->FrameAttachments(), "ListViewFiles");
    QCOMPARE(files->topLevelItemCount(), 1); // the visit's attachment is not the client's own
    QCOMPARE(files->topLevelItem(0)->text(1), QStringLiteral("oma.txt"));
    // Added behind the window's back, to test that a refresh reads the list again.
    db.ExecSQL(QStringLiteral("insert into Attachment (ClientID, FileName, Description, Size, Data) values "
                              "(%1, 'toinen.txt', '', 0, '')")
                   .arg(client));
    // Reloads the page so the new attachment shows up.
    m_form->RefreshPage();
    QCOMPARE(files->topLevelItemCount(), 2);
}

void TestClientPages::deleteAndRestore()
{
    const int id = addClient(QStringLiteral("Aalto"), QStringLiteral("Aino"));
    m_form = start();
    search();
    openRow(0);
    // Deleting marks the client and keeps the page open, with the mark in the title.
    w<QPushButton>("ButtonDeleteClient")->click();
    QCOMPARE(w<QLabel>("LabelTitle")->text(), QStringLiteral("Asiakastiedot - Aalto, Aino (poistettu)"));
    const QString file = m_form->Database()->FileName;
    QCOMPARE(sqliteShell(file, QStringLiteral("select Deleted from Client where ID=%1").arg(id)), QStringLiteral("1"));
    // An edit is stored, and the client stays deleted: restoring is a deliberate act.
    typeText(w<QLineEdit>("EditPhone"), QStringLiteral("1"));
    m_form->IdleTimerSaveClientTimer();
    // The shell prints the two columns joined by "|".
    QCOMPARE(sqliteShell(file, QStringLiteral("select Deleted, Phone from Client where ID=%1").arg(id)),
             QStringLiteral("1|1"));
    QCOMPARE(w<QLabel>("LabelTitle")->text(), QStringLiteral("Asiakastiedot - Aalto, Aino (poistettu)"));
    // "Peru muutokset" restores it.
    w<QToolButton>("ButtonUndoClient")->click();
    m_form->IdleTimerSaveClientTimer();
    QCOMPARE(sqliteShell(file, QStringLiteral("select Deleted from Client where ID=%1").arg(id)), QStringLiteral("0"));
    QCOMPARE(w<QLabel>("LabelTitle")->text(), QStringLiteral("Asiakastiedot - Aalto, Aino"));
}

void TestClientPages::undoRightAfterOpen()
{
    // Starts from a client that is already deleted and has a phone number to keep.
    addClient(QStringLiteral("Aalto"), QStringLiteral("Aino"), QStringLiteral("Deleted=1, Phone='040'"));
    m_form = start();
    // Showing deleted clients runs the search and shows the list, so openRow can follow.
    w<QCheckBox>("CheckBoxShowDeletedClients")->setChecked(true);
    openRow(0);
    QVERIFY(m_form->CurrentClient()->Deleted());
    // Undo straight after opening, before any edit, still clears the delete mark.
    w<QAction>("ActionUndoChanges")->trigger();
    QVERIFY(!m_form->CurrentClient()->Deleted());
    // The stored phone number is kept after the undo.
    QCOMPARE(w<QLineEdit>("EditPhone")->text(), QStringLiteral("040"));
    QCOMPARE(w<QLabel>("LabelTitle")->text(), QStringLiteral("Asiakastiedot - Aalto, Aino"));
}

void TestClientPages::anotherClientStoresEdits()
{
    const int first = addClient(QStringLiteral("Aalto"), QStringLiteral("Aino"));
    addClient(QStringLiteral("Berg"), QStringLiteral("Bo"));
    m_form = start();
    search();
    openRow(0);
    typeText(w<QLineEdit>("EditEmail"), QStringLiteral("aino@example.fi"));
    // The edit is not yet saved; leaving the page must store it.
    QTest::keyClick(m_form.get(), Qt::Key_Escape); // back to the list: the page is left
    // Opening the second client is after the save, so the shell reads the new email.
    openRow(1);
    QCOMPARE(
        sqliteShell(m_form->Database()->FileName, QStringLiteral("select Email from Client where ID=%1").arg(first)),
        QStringLiteral("aino@example.fi"));

    // Showing another client directly also stores first.
    typeText(w<QLineEdit>("EditEmail"), QStringLiteral("bo@example.fi"));
    // Opens the first client by ID in a new object on the window's database.
    m_form->ShowClient(std::make_unique<TClient>(*m_form->Database(), first));
    QCOMPARE(
        sqliteShell(m_form->Database()->FileName, QStringLiteral("select Email from Client where LastName='Berg'")),
        QStringLiteral("bo@example.fi"));
    QCOMPARE(w<QLineEdit>("EditLastName")->text(), QStringLiteral("Aalto"));
}

void TestClientPages::choiceListStoresNumber()
{
    const int id = addClient(QStringLiteral("Aalto"), QStringLiteral("Aino"));
    m_form = start();
    search();
    openRow(0);
    auto* marital = w<QComboBox>("ComboBoxMaritalStatus");
    // Twelve entries, indexes 0 to 11.
    QCOMPARE(marital->count(), 12);
    QCOMPARE(marital->itemText(11), QStringLiteral("kuollut"));
    // The expected item text includes its trailing spaces exactly.
    QCOMPARE(w<QComboBox>("ComboBoxBloodType")->itemText(8), QStringLiteral("AB-          "));
    marital->setCurrentIndex(11);
    m_form->IdleTimerSaveClientTimer();
    // The index 11 is stored, not the item's text.
    QCOMPARE(sqliteShell(m_form->Database()->FileName,
                         QStringLiteral("select MaritalStatus from Client where ID=%1").arg(id)),
             QStringLiteral("11"));
}

void TestClientPages::guardianKeys()
{
    const int guardian = addClient(QStringLiteral("Huoltaja"), QStringLiteral("Hanna"));
    // The child's guardian is set by ID through the SQL fragment.
    addClient(QStringLiteral("Lapsi"), QStringLiteral("Leo"), QStringLiteral("GuardianID=%1").arg(guardian));
    m_form = start();
    search(QStringLiteral("Lapsi"));
    openRow(0);
    auto* edit = w<QLineEdit>("EditGuardian");
    auto* label = w<QLabel>("LabelGuardian");
    QCOMPARE(edit->text(), QStringLiteral("Huoltaja, Hanna"));
    // A set guardian makes the label look like a link: underlined with a pointing-hand cursor.
    QVERIFY(label->font().underline());
    QCOMPARE(label->cursor().shape(), Qt::PointingHandCursor);

    bool opened = false;
    // The callback handles the modal dialog while keyClick below is blocked inside it: it records
    // which dialog opened and cancels it.
    QPointer<QTimer> watcher = whenModal([&](QWidget* modal) {
        opened = modal->objectName() == QLatin1String("TFormGuardianSelection");
        child<QPushButton>(modal, "ButtonCancel")->click();
    });
    // Typing a letter in the guardian field opens the guardian selection.
    QTest::keyClick(edit, Qt::Key_A);
    // Deleting the watcher stops it from firing in a later case; QPointer makes this harmless if
    // it has already deleted itself.
    delete watcher; // when the key failed to open the dialog, the watcher must not outlive this test
    QVERIFY(opened);
    QCOMPARE(edit->text(), QStringLiteral("Huoltaja, Hanna")); // cancelling changes nothing

    // Backspace removes the guardian: empty text, no underline and GuardianID 0.
    QTest::keyClick(edit, Qt::Key_Backspace);
    QCOMPARE(edit->text(), QString());
    QVERIFY(!label->font().underline());
    QCOMPARE(m_form->CurrentClient()->GuardianID(), 0);
}

void TestClientPages::missingGuardian()
{
    // GuardianID 999 refers to no client in the fresh database.
    addClient(QStringLiteral("Orpo"), QStringLiteral("Olli"), QStringLiteral("GuardianID=999, Phone='050'"));
    m_form = start();
    search();
    openRow(0);
    // The missing guardian gives a single error message while the client opens.
    QCOMPARE(m_dialogs->script.shown,
             QStringList{QStringLiteral("Virhe: Failed to find an existing client with ID 999")});
    // The rest of the client still loads and can be edited.
    QCOMPARE(w<QLineEdit>("EditPhone")->text(), QStringLiteral("050"));
    QCOMPARE(w<QLabel>("LabelTitle")->text(), QStringLiteral("Asiakastiedot - Orpo, Olli"));
    QVERIFY(w<QLineEdit>("EditLastName")->isEnabled());
}

void TestClientPages::dependents()
{
    const int parent = addClient(QStringLiteral("Vanhempi"), QStringLiteral("Ville"));
    addClient(QStringLiteral("Lapsi"), QStringLiteral("Aapo"), QStringLiteral("GuardianID=%1").arg(parent));
    addClient(QStringLiteral("Lapsi"), QStringLiteral("Bea"), QStringLiteral("GuardianID=%1").arg(parent));
    m_form = start();
    search(QStringLiteral("Vanhempi"));
    openRow(0);
    auto* list = w<QTreeWidget>("ListViewDependents");
    auto names = [list] {
        QStringList result;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            result << list->topLevelItem(i)->text(2);
        return result;
    };
    // Dependents are listed by name, ascending.
    QCOMPARE(names(), (QStringList{"Lapsi, Aapo", "Lapsi, Bea"}));
    // Each click on the name column flips the order.
    emit list->header()->sectionClicked(2);
    QCOMPARE(names(), (QStringList{"Lapsi, Bea", "Lapsi, Aapo"}));
    emit list->header()->sectionClicked(2);
    QCOMPARE(names(), (QStringList{"Lapsi, Aapo", "Lapsi, Bea"}));

    // From further down the page, with the focus on a choice list: the new client opens at the top, ready for
    // its last name.
    w<QTabWidget>("PageControlClient")->setCurrentWidget(w<QWidget>("TabSheetClientInfo"));
    w<QScrollArea>("ScrollBoxClientInfo")->verticalScrollBar()->setValue(200);
    w<QWidget>("ComboBoxMaritalStatus")->setFocus();
    w<QPushButton>("ButtonAddDependent")->click();
    // The new client has the opened client as its guardian.
    QCOMPARE(m_form->CurrentClient()->GuardianID(), parent);
    QCOMPARE(w<QTabWidget>("PageControlClient")->currentWidget(), w<QWidget>("TabSheetClientInfo"));
    QCOMPARE(w<QScrollArea>("ScrollBoxClientInfo")->verticalScrollBar()->value(), 0);
    QCOMPARE(QApplication::focusWidget(), w<QWidget>("EditLastName"));
    QCOMPARE(w<QLineEdit>("EditGuardian")->text(), QStringLiteral("Vanhempi, Ville"));
    typeText(w<QLineEdit>("EditLastName"), QStringLiteral("Lapsi"));
    typeText(w<QLineEdit>("EditFirstNames"), QStringLiteral("Cecilia"));
    // Stores the new dependent so it appears in the guardian's list.
    m_form->IdleTimerSaveClientTimer();
    // Back on the guardian: the new dependent is listed.
    QTest::mouseClick(w<QLabel>("LabelGuardian"), Qt::LeftButton);
    QCOMPARE(m_form->CurrentClient()->ID(), parent);
    QCOMPARE(names(), (QStringList{"Lapsi, Aapo", "Lapsi, Bea", "Lapsi, Cecilia"}));
    // The first dependent is highlighted; the keys move the highlight and Enter opens that one.
    auto highlighted = [list] {
        const QList<QTreeWidgetItem*> rows = list->selectedItems();
        return rows.size() == 1 && rows.first() == list->currentItem() ? list->indexOfTopLevelItem(rows.first()) : -1;
    };
    // The first dependent is highlighted on opening.
    QCOMPARE(highlighted(), 0);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(highlighted(), 1);
    // Return opens the highlighted dependent, the second one.
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(m_form->CurrentClient()->FirstNames(), QStringLiteral("Bea"));
}

void TestClientPages::longNameKeepsWindowWidth()
{
    // 10000 characters, far wider than any screen.
    const QString longName = QString(10000, QLatin1Char('X'));
    addClient(QStringLiteral("Lyhyt"), QStringLiteral("Nimi"));
    m_form = start();
    const int width = m_form->width();
    search();
    openRow(0);
    auto* edit = w<QLineEdit>("EditLastName");
    edit->selectAll();
    // insert replaces the selection without going through setText.
    edit->insert(longName);
    // Lets the title and layouts update before the sizes are read.
    QCoreApplication::processEvents();
    QCOMPARE(m_form->width(), width);
    // Neither the size hint nor the minimum width may grow beyond the window's width.
    QVERIFY(m_form->minimumSizeHint().width() <= width);
    QVERIFY(m_form->minimumWidth() <= width);
    // The title holds the whole name; only the window's width is held.
    QVERIFY(w<QLabel>("LabelTitle")->text().contains(longName));
    // Going back to a short name must not change the width either.
    edit->setText(QStringLiteral("Lyhyt"));
    QCoreApplication::processEvents();
    QCOMPARE(m_form->width(), width);
}

void TestClientPages::guardianChoiceRefused()
{
    const int parent = addClient(QStringLiteral("Vanhempi"), QStringLiteral("Ville"));
    addClient(QStringLiteral("Lapsi"), QStringLiteral("Leo"), QStringLiteral("GuardianID=%1").arg(parent));
    m_form = start();
    search(QStringLiteral("Vanhempi"));
    openRow(0);
    for (const char* pick : {"Vanhempi", "Lapsi"}) {
        // Each pick is checked with its own message.
        m_dialogs->script.shown.clear();
        // The callback searches for the name in the selection dialog and picks the first result.
        whenModal([pick](QWidget* modal) {
            child<QLineEdit>(modal, "RuvoEditSearchName")->setText(QLatin1String(pick));
            child<QPushButton>(modal, "ButtonSearch")->click();
            child<QPushButton>(modal, "ButtonSelectClient")->click();
        });
        // Opens the selection dialog, which the callback answers.
        w<QPushButton>("ButtonGuardian")->click();
        const QString expected =
            QLatin1String(pick) == QLatin1String("Vanhempi") ? RS(rsguardianisself) : RS(rsguardianisdependent);
        QCOMPARE(m_dialogs->script.shown, QStringList{QLatin1String("Ruvo: ") + expected});
        // In both cases the guardian stays unset and the field empty.
        QCOMPARE(m_form->CurrentClient()->GuardianID(), 0);
        QCOMPARE(w<QLineEdit>("EditGuardian")->text(), QString());
    }
}

void TestClientPages::pastedTextInEveryField()
{
    const int id = addClient(QStringLiteral("Aalto"), QStringLiteral("Aino"));
    m_form = start();
    search();
    openRow(0);
    // Mixes a NUL, a quote, CR LF, a tab and the control character 1, to test what each field
    // keeps.
    const QString pasted = QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b'\r\nc\td") + QChar(1);
    QClipboard* clipboard = QApplication::clipboard();
    int fields = 0;
    // Walks every widget in the client panel and fills the editable text fields with the pasted
    // text.
    for (QWidget* control : w<QWidget>("PanelClientData")->findChildren<QWidget*>()) {
        auto* edit = qobject_cast<TRuvoEdit*>(control);
        auto* memo = qobject_cast<TRuvoMemo*>(control);
        // Skips other widgets, read-only fields and the line edits inside date edits.
        if ((!edit && !memo) || (edit && edit->isReadOnly()) || (memo && memo->isReadOnly()) ||
            qobject_cast<TRuvoDateEdit*>(control->parentWidget()))
            continue;
        // Set again for each field, so every paste uses the same text.
        clipboard->setText(pasted);
        if (edit) {
            edit->clear();
            edit->paste();
        } else {
            memo->clear();
            memo->paste();
        }
        ++fields;
    }
    // Guards against the loop finding few fields, which would make the checks weak.
    QVERIFY(fields >= 30);
    m_form->IdleTimerSaveClientTimer();
    // No error message shows the save succeeded despite the odd characters.
    QCOMPARE(m_dialogs->script.shown, QStringList{}); // the save went through
    // A separate connection reads what was stored, not what the window holds.
    TRuvoDatabase db;
    db.FileName = m_form->Database()->FileName;
    const TClient stored(db, id);
    // In a one-line field the NUL and the character 1 are gone, and CR LF and the tab each became
    // a space.
    QCOMPARE(stored.LastName(), QStringLiteral("ab' c d"));
    // In a memo CR LF became a line break, the tab stays and the character 1 is gone.
    QCOMPARE(stored.Address(), QStringLiteral("ab'\nc\td")); // a memo keeps its line break and tab
    // No text field of the client kept a NUL; the field's name is given on failure.
    for (int field = 0; field < cfCount; ++field)
        if (IsClientTextField(TClientField(field)))
            QVERIFY2(!stored.Text(TClientField(field)).contains(QChar(u'\0')),
                     qPrintable(ClientFieldName(TClientField(field))));
}

void TestClientPages::layouts()
{
    addClient(QStringLiteral("Aalto"), QStringLiteral("Aino"));
    {
        m_form = start();
        search();
        openRow(0);
        QVERIFY(w<QTabWidget>("PageControlClient")->isVisible());
        // Unticking the box replaces the tabs with one scrolling page.
        w<QCheckBox>("CheckBoxClientTabs")->setChecked(false);
        QVERIFY(!w<QTabWidget>("PageControlClient")->isVisible());
        auto* box = w<TRuvoScrollBox>("ScrollBoxClientData");
        QVERIFY(box->isVisible());
        // Each of the named panels has moved into the scroll box.
        for (const char* panel : {"PanelClientInfo", "PanelHealthTitle", "PanelHealth", "PanelMedicalBackground",
                                  "PanelDependents", "PanelAttachments"})
            QVERIFY2(box->widget()->isAncestorOf(w<QWidget>(panel)), panel);
        // In the single-page layout the dependents panel has a height of 250.
        QCOMPARE(w<QWidget>("PanelDependents")->height(), 250);
        // Closing the window before reading the settings file.
        m_form.reset();
    }
    {
        TRuvoLocalSettings settings;
        settings.SetFileName(GetSettingsDir() + QLatin1String("settings.xml"));
        // The layout choice is stored in the settings file under ClientTabs.
        QCOMPARE(settings.GetValue(QStringLiteral("ClientTabs"), true), false);
    }
    // A new window reads the stored choice.
    m_form = start();
    QVERIFY(!w<QCheckBox>("CheckBoxClientTabs")->isChecked());
    // Ticking it again moves the panels back onto their tabs.
    w<QCheckBox>("CheckBoxClientTabs")->setChecked(true);
    QVERIFY(w<QWidget>("ScrollBoxClientInfo")->isAncestorOf(w<QWidget>("PanelClientInfo")));
    QVERIFY(w<QWidget>("TabSheetAttachments")->isAncestorOf(w<QWidget>("PanelAttachments")));
}

namespace {

// Another program holding the file's write lock until told to let go.
class LockHolder
{
public:
    // The thread uses its own database connection, so it acts like a second program on the same
    // file.
    explicit LockHolder(const QString& path)
    {
        // The thread holds the lock until release is called.
        m_thread = std::thread([this, path] {
            TRuvoDatabase other;
            other.FileName = path;
            // An exclusive transaction stops the window's connection from writing to the file.
            other.ExecSQL(QStringLiteral("BEGIN EXCLUSIVE"));
            // Tells the constructor that the lock is in place.
            m_locked = true;
            // Polls the release flag every 5 ms while keeping the transaction open.
            while (!m_release)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            // Ending the transaction frees the file.
            other.ExecSQL(QStringLiteral("COMMIT"));
        });
        // Returning only once the lock is held, so the caller's save surely meets it.
        while (!m_locked)
            std::this_thread::yield();
    }
    // Sets the release flag and waits for the thread to end; a second call does nothing more,
    // since the thread is no longer joinable.
    void release()
    {
        m_release = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    // Releases on leaving scope, so the file is freed even when a check fails.
    ~LockHolder() { release(); }

private:
    // Set by the thread once the exclusive transaction has begun.
    std::atomic<bool> m_locked{false};
    // Set by release to make the thread commit and end.
    std::atomic<bool> m_release{false};
    std::thread m_thread;
};

} // namespace

void TestClientPages::failedSaveKeepsEdits()
{
    const int id = addClient(QStringLiteral("Aalto"), QStringLiteral("Aino"));
    // Shortens the busy wait to 50 so the save fails quickly; cleanup restores the normal timings.
    TRuvoDatabase::SetBusyTimings(50, 1);
    m_form = start();
    search();
    openRow(0);
    typeText(w<QLineEdit>("EditPhone"), QStringLiteral("0401"));
    {
        // The lock lives only inside this block.
        LockHolder lock(m_form->Database()->FileName);
        m_form->IdleTimerSaveClientTimer();
        // Past the wait the user is asked whether to wait again (here no one answers, which is "no"), and the
        // failure is told in Finnish.
        QCOMPARE(m_dialogs->script.shown,
                 QStringList{QStringLiteral("Virhe: Tietokanta on toisen ohjelman käytössä, joten toimintoa ei voitu "
                                            "tehdä. Sulje toinen ohjelma ja yritä uudelleen.")});
        // The failed save leaves the client marked as modified, so the edit is not lost.
        QVERIFY(m_form->CurrentClient()->Modified());
        // Leaving the page reports the same and goes on.
        m_form->SetPage(mpFrontPage, true);
        QCOMPARE(m_form->CurrentPage(), mpFrontPage);
        // The second message came from leaving the page; all messages are shown on failure.
        QVERIFY2(m_dialogs->script.shown.size() == 2, qPrintable(m_dialogs->script.shown.join(QLatin1Char('\n'))));
    }
    // With the lock gone, the same edit saves.
    m_form->IdleTimerSaveClientTimer();
    QVERIFY(!m_form->CurrentClient()->Modified());
    QCOMPARE(sqliteShell(m_form->Database()->FileName, QStringLiteral("select Phone from Client where ID=%1").arg(id)),
             QStringLiteral("0401"));
}

// Builds main so the cases run inside a RuvoApplication.
RUVO_TEST_MAIN(TestClientPages, RuvoApplication)
#include "test_clientpages.moc"
