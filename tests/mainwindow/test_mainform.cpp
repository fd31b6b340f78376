/*
 * Qt Test suite that drives the main window TFormMain through first start, window placement, the
 * startup password, database and settings checks, menus, the database lock and file modes. Before
 * each test, init deletes the settings folder so every start is a first run unless the test writes
 * settings. It also builds a fresh ScriptedDialogs whose script records the message texts shown
 * and the paths opened, and the tests compare against those lists. A test writes settings, calls
 * start(), and lets the form go out of scope; readSetting then reads back what the form wrote at
 * shutdown. Modal prompts are answered by callbacks registered with whenModal before the call that
 * opens them.
 */
#include "app/ProgramBody.h"
#include "app/ResourceStrings.h"
#include "app/RuvoApplication.h"
#include "mainwindow/AboutUnit.h"
#include "mainwindow/Forms.h"
#include "mainwindow/InputQueryUnit.h"
#include "mainwindow/MainForm.h"
#include "storage/DatabaseUnit.h"
#include "storage/SettingsUnit.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiTestSupport.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLockFile>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QToolButton>

#include <csignal>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Qt Test runs each private slot as a test, calling init before it and cleanup after it; the slots
// ending in _data feed rows to the slot of the same name.
class TestMainForm : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void firstRun();
    void placement_data();
    void placement();
    void maximisedShutdownKeepsPosition();
    void startupPassword();
    void startupPasswordCancelled();
    void programRunsUntilQuit();
    void databaseOutcomes_data();
    void databaseOutcomes();
    void damagedDatabaseAtStart();
    void damagedSettings();
    void damagedSettingsWithBackup();
    void languageMenu();
    void aboutDialog();
    void unhandledExceptionShown();
    void menusOfFrontPage();
    void everyMenuItemHasItsKey();
    void secondProgramOnTheSameDatabase();
    void filesOnlyForTheOwner();

private:
    // The file name is appended directly, as it is for ruvo.db below, so this relies on
    // GetSettingsDir ending in a separator.
    static QString settingsPath() { return GetSettingsDir() + QLatin1String("settings.xml"); }
    // Writes the whole settings file as one configuration element made of the given attributes.
    // UTF-8="True" is always added, so byte strings holding UTF-8 paths are stored as they are.
    static void writeSettings(const QByteArray& attributes);
    static QString readSetting(const QString& key);
    // Each test owns the returned form; destroying it is the shutdown the settings checks depend
    // on.
    std::unique_ptr<TFormMain> start();

    // Replaced in every init, so texts recorded by one test never show up in the next one's
    // comparisons.
    std::unique_ptr<ScriptedDialogs> m_dialogs;
};

void TestMainForm::initTestCase()
{
    InitRuvoResources();
}

void TestMainForm::init()
{
    // Without this, settings and ruvo.db left by an earlier test would make firstRun fail and
    // would feed old geometry into the placement rows.
    QDir(GetSettingsDir()).removeRecursively();
    m_dialogs = std::make_unique<ScriptedDialogs>();
    // Clears the termination flag that a refused start sets, for example a databaseOutcomes row
    // with terminated true.
    RuvoApplication::instance()->CancelTermination();
}

void TestMainForm::cleanup()
{
    m_dialogs.reset();
}

void TestMainForm::writeSettings(const QByteArray& attributes)
{
    QDir().mkpath(GetSettingsDir());
    QFile file(settingsPath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<configuration UTF-8=\"True\" " + attributes + "/>");
}

QString TestMainForm::readSetting(const QString& key)
{
    TRuvoLocalSettings settings;
    settings.SetFileName(settingsPath());
    return settings.GetValue(key, QStringLiteral("<none>"));
}

std::unique_ptr<TFormMain> TestMainForm::start()
{
    auto form = std::make_unique<TFormMain>();
    CreateForms(form.get());
    return form;
}

// Checks a first start: a new database is made with one notice, no password is asked, and the
// window is 800x600 and centred. On a 1920x1080 screen the centre is ((1920-800)/2, (1080-600)/2)
// = (560, 240).
void TestMainForm::firstRun()
{
    QVERIFY(!QFile::exists(GetSettingsDir()));
    {
        auto form = start();
        QCOMPARE(m_dialogs->script.shown,
                 QStringList{QStringLiteral("Ruvo: Aikaisempaa tietokantaa ei löytynyt. Uusi tietokanta on luotu.")});
        QVERIFY(QFile::exists(GetSettingsDir() + QLatin1String("ruvo.db")));
        QVERIFY(form->CheckStartupPassword());
        QCOMPARE(m_dialogs->script.shown.size(), 1); // no password was asked
        QCOMPARE(form->size(), QSize(800, 600));
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QCOMPARE(form->pos(), QPoint((screen.width() - 800) / 2, (screen.height() - 600) / 2));
        QCOMPARE(form->CurrentPage(), mpFrontPage);
        QCOMPARE(form->windowTitle(), QStringLiteral("Ruvo - Etusivu"));
        // X11 appends a display name set for the application to every title; none is set, so the title is as
        // given (the display name then is the plain application name).
        QCOMPARE(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
        auto* notice = child<QLabel>(form.get(), "LabelLastBackupDatePlaceholder");
        QCOMPARE(notice->text(), RS(rsnobackup));
        QVERIFY(!notice->styleSheet().contains(QLatin1String("red")));
        QVERIFY(form->Started());
    }
    // Read after the form's scope has ended, so these values are what the form wrote when it was
    // destroyed.
    QCOMPARE(readSetting(QStringLiteral("MainWindowState")), QStringLiteral("0"));
    QCOMPARE(readSetting(QStringLiteral("MainWindowWidth")), QStringLiteral("800"));
    QCOMPARE(readSetting(QStringLiteral("UTF-8")), QStringLiteral("True"));

    // Started again eight days later without a backup, the notice turns red.
    FixedClock later(Now() + 8);
    auto form = start();
    QVERIFY(child<QLabel>(form.get(), "LabelLastBackupDatePlaceholder")->styleSheet().contains(QLatin1String("red")));
}

// Each row pairs stored settings with the state and geometry the form is expected to restore.
void TestMainForm::placement_data()
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<bool>("maximised");
    QTest::addColumn<QRect>("geometry");
    QTest::newRow("normal") << QByteArray("MainWindowState=\"0\" MainWindowLeft=\"20\" MainWindowTop=\"30\" "
                                          "MainWindowWidth=\"640\" MainWindowHeight=\"480\"")
                            << false << QRect(20, 30, 640, 480);
    // A position beyond the screen is pulled back so the top-left corner stays 50 pixels inside
    // it: on 1920x1080 the window lands at (1870, 1030), and the size is kept.
    QTest::newRow("far off the screen")
        << QByteArray("MainWindowState=\"0\" MainWindowLeft=\"5000\" MainWindowTop=\"4000\" MainWindowWidth=\"640\" "
                      "MainWindowHeight=\"480\"")
        << false << QRect(screen.width() - 50, screen.height() - 50, 640, 480);
    // Negative coordinates are clamped to zero on both axes, whatever their size.
    QTest::newRow("negative position")
        << QByteArray("MainWindowState=\"0\" MainWindowLeft=\"-3000\" MainWindowTop=\"-20\" MainWindowWidth=\"640\" "
                      "MainWindowHeight=\"480\"")
        << false << QRect(0, 0, 640, 480);
    // State 1 is never restored; the window opens normal with its stored geometry.
    QTest::newRow("minimised comes back normal")
        << QByteArray("MainWindowState=\"1\" MainWindowLeft=\"20\" MainWindowTop=\"30\" MainWindowWidth=\"640\" "
                      "MainWindowHeight=\"480\"")
        << false << QRect(20, 30, 640, 480);
    // Only the state is stored, so the geometry column is empty and is not compared.
    QTest::newRow("maximised") << QByteArray("MainWindowState=\"2\"") << true << QRect();
}

void TestMainForm::placement()
{
    QFETCH(QByteArray, settings);
    QFETCH(bool, maximised);
    QFETCH(QRect, geometry);
    writeSettings(settings);
    auto form = start();
    QCOMPARE(form->windowState().testFlag(Qt::WindowMaximized), maximised);
    QVERIFY(!form->windowState().testFlag(Qt::WindowMinimized));
    // A maximised window's geometry depends on the screen, so it is compared only for normal
    // windows.
    if (!maximised)
        QCOMPARE(QRect(form->pos(), form->size()), geometry);
}

// Maximising just before shutdown stores state 2, yet the normal left and width from before are
// still written, so un-maximising later brings back 20,30 640x480.
void TestMainForm::maximisedShutdownKeepsPosition()
{
    writeSettings("MainWindowState=\"0\" MainWindowLeft=\"20\" MainWindowTop=\"30\" MainWindowWidth=\"640\" "
                  "MainWindowHeight=\"480\"");
    {
        auto form = start();
        form->setWindowState(Qt::WindowMaximized);
    }
    QCOMPARE(readSetting(QStringLiteral("MainWindowState")), QStringLiteral("2"));
    QCOMPARE(readSetting(QStringLiteral("MainWindowLeft")), QStringLiteral("20"));
    QCOMPARE(readSetting(QStringLiteral("MainWindowWidth")), QStringLiteral("640"));
}

void TestMainForm::startupPassword()
{
    // The stored password starts with a capital letter, so the first answer below differs from it
    // only in letter case.
    writeSettings("Password=\"Salainen\"");
    auto form = start();
    QStringList captions;
    QStringList shownTexts;
    bool focused = true;
    int prompts = 0;
    // If the timer has already been destroyed, the QPointer is null and the delete after the check
    // does nothing.
    QPointer<QTimer> next;
    // Each prompt is answered and closed before anything is checked, so a failure cannot leave it open;
    // a third prompt, which should not come, is cancelled.
    std::function<void(QWidget*)> answer = [&](QWidget* modal) {
        ++prompts;
        captions << modal->windowTitle();
        auto* edit = child<QLineEdit>(modal, "EditInput");
        // The focus arrives with the window's activation, which a loaded machine may deliver a little later.
        focused = focused && QTest::qWaitFor([edit] { return QApplication::focusWidget() == edit; }, 2000);
        edit->clear();
        typeText(edit, prompts == 1 ? QStringLiteral("salainen") : QStringLiteral("Salainen"));
        shownTexts << edit->displayText();
        // The next watcher is armed before the click, because CheckStartupPassword may open the
        // next prompt as soon as the click returns.
        if (prompts < 3)
            next = whenModal(answer);
        child<QPushButton>(modal, prompts < 3 ? "ButtonOk" : "ButtonCancel")->click();
    };
    next = whenModal(answer);
    const bool passed = form->CheckStartupPassword();
    // After the second, correct answer no third prompt comes, so this removes the watcher that was
    // still waiting for it.
    delete next;
    QVERIFY(passed);
    QCOMPARE(prompts, 2); // the wrong letter case was refused, the right one let the program in
    QVERIFY(focused);
    QCOMPARE(captions.value(0), QStringLiteral("Ruvo. - Salasana"));
    // The edit masks its input: the eight letters of "salainen" show as eight asterisks.
    QCOMPARE(shownTexts.value(0), QStringLiteral("********"));
}

// Runs the whole program body and cancels the password prompt. The program must end with code 0
// without setting the termination flag.
void TestMainForm::startupPasswordCancelled()
{
    // The whole program body: cancelling ends it without the main window ever being shown.
    writeSettings("Password=\"Salainen\"");
    bool mainWindowShown = false;
    whenModal([&](QWidget* modal) {
        for (QWidget* window : QApplication::topLevelWidgets())
            mainWindowShown = mainWindowShown || (qobject_cast<TFormMain*>(window) && window->isVisible());
        child<QPushButton>(modal, "ButtonCancel")->click();
    });
    QCOMPARE(RunProgram(*RuvoApplication::instance()), 0);
    QVERIFY(!mainWindowShown);
    QVERIFY(!RuvoApplication::instance()->Terminated());
}

// The correct password is typed, and 50 ms later the visible main window is found and its Quit
// action is triggered, which makes RunProgram return.
void TestMainForm::programRunsUntilQuit()
{
    writeSettings("Password=\"1234\"");
    bool shownAfterPassword = false;
    whenModal([&](QWidget* modal) {
        typeText(child<QLineEdit>(modal, "EditInput"), QStringLiteral("1234"));
        child<QPushButton>(modal, "ButtonOk")->click();
        // The captured flag outlives the timer, because RunProgram does not return before the
        // timer has fired and Quit has run.
        QTimer::singleShot(50, [&] {
            for (QWidget* window : QApplication::topLevelWidgets()) {
                if (auto* form = qobject_cast<TFormMain*>(window); form && form->isVisible()) {
                    shownAfterPassword = true;
                    child<QAction>(form, "MenuItemQuit")->trigger();
                }
            }
        });
    });
    QCOMPARE(RunProgram(*RuvoApplication::instance()), 0);
    QVERIFY(shownAfterPassword);
    // Quitting wrote the settings on the way out.
    QCOMPARE(readSetting(QStringLiteral("MainWindowState")), QStringLiteral("0"));
}

// Each row changes a new database in one way, or writes a file that is no database, and gives the
// one notice expected and whether startup is stopped.
void TestMainForm::databaseOutcomes_data()
{
    QTest::addColumn<QString>("setup"); // SQL run on a new database, or "garbage" for a file that is no database
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("terminated");
    QTest::newRow("no version row") << "delete from Status where Name='version'"
                                    << "Tietokannan version tarkistus epäonnistui (database invalid)." << true;
    QTest::newRow("version not a number")
        << "update Status set Value='uusi' where Name='version'"
        << "Tietokannan version tarkistus epäonnistui (\"uusi\" is not a valid version number)." << true;
    QTest::newRow("not a database") << "garbage"
                                    << "Tietokannan version tarkistus epäonnistui (SQLITE_NOTADB - file is not a "
                                       "database)."
                                    << true;
    // Version 23 is taken as older than the current one, so the database is upgraded, the notice
    // says so and the program goes on.
    QTest::newRow("older version") << "update Status set Value='23' where Name='version'"
                                   << "Tietokanta on päivitetty." << false;
}

void TestMainForm::databaseOutcomes()
{
    QFETCH(QString, setup);
    QFETCH(QString, message);
    QFETCH(bool, terminated);
    QTemporaryDir dir;
    // The file name has non-ASCII letters, which the UTF-8 settings file must carry through to the
    // database open.
    const QString path = dir.filePath(QStringLiteral("käytäntö.db"));
    if (setup == QLatin1String("garbage")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(2048, '#'));
    } else {
        TRuvoDatabase db;
        db.FileName = path;
        db.CreateDatabase();
        db.ExecSQL(setup);
    }
    writeSettings("Database=\"" + path.toUtf8() + "\"");
    auto form = start();
    QCOMPARE(m_dialogs->script.shown, QStringList{QLatin1String("Ruvo: ") + message});
    QCOMPARE(RuvoApplication::instance()->Terminated(), terminated);
    // A stopped start leaves no page shown; a successful one shows the front page.
    QCOMPARE(form->CurrentPage(), terminated ? mpNone : mpFrontPage);
    QVERIFY(form->CheckStartupPassword()); // the prompt would still run; without a password it passes
}

void TestMainForm::damagedDatabaseAtStart()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ruvo.db"));
    {
        TRuvoDatabase db;
        db.FileName = path;
        db.CreateDatabase();
        // A last vacuum far in the past makes a vacuum due at the next start, and the check run
        // before it is what meets the damage.
        db.ExecSQL(QStringLiteral("insert into Status (Name, Value) values ('last vacuum', '2000-01-01 00:00:00')"));
        // Four hundred rows with 300-character addresses span many table pages. The marker for row
        // 200 is "Merkki200" followed by z's, so "Merkki200z" matches only that row: row 20 gives
        // "Merkki20z…" and there is no row 2000.
        for (int i = 0; i < 400; ++i)
            db.ExecSQL(
                QStringLiteral("insert into Client (LastName, FirstNames, Deleted, Address) values ('x', 'y', 0, "
                               "'Merkki%1%2')")
                    .arg(i)
                    .arg(QString(300, QLatin1Char('z'))));
    }
    // The damage is made by the helper in the page that holds row 200; a non-empty result is taken
    // as proof that the page was found.
    QVERIFY(!damageTablePage(path, "Merkki200z").isEmpty());
    writeSettings("Database=\"" + path.toUtf8() + "\"");
    // The check before the due vacuum finds the damage: the user hears it at once, in words to act on, and the
    // program still opens so that what can be read is at hand until the backup is restored.
    auto form = start();
    // Exactly one notice is expected, so the damage must not also produce a second error message.
    QCOMPARE(m_dialogs->script.shown.size(), 1);
    QVERIFY2(m_dialogs->script.shown[0].startsWith(QStringLiteral(
                 "Ruvo: Tietokantatiedosto on vahingoittunut. Viimeisimmän varmuuskopion voi palauttaa")),
             qPrintable(m_dialogs->script.shown[0]));
    QVERIFY(!RuvoApplication::instance()->Terminated());
    QCOMPARE(form->CurrentPage(), mpFrontPage);
}

// The settings file is cut off mid-attribute, so it cannot be parsed. Startup shows two messages,
// the first an error, and still reaches the front page.
void TestMainForm::damagedSettings()
{
    QDir().mkpath(GetSettingsDir());
    QFile file(settingsPath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<configuration Language=");
    file.close();
    {
        auto form = start();
        QCOMPARE(m_dialogs->script.shown.size(), 2);
        QVERIFY(m_dialogs->script.shown[0].startsWith(QLatin1String("Virhe: ")));
        QCOMPARE(form->CurrentPage(), mpFrontPage);
    }
    // Read after shutdown: the damaged file is left byte for byte as it was, not overwritten with
    // new settings.
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("<configuration Language="));
}

void TestMainForm::damagedSettingsWithBackup()
{
    writeSettings("MainWindowState=\"0\" MainWindowLeft=\"40\" MainWindowTop=\"50\" MainWindowWidth=\"600\" "
                  "MainWindowHeight=\"400\"");
    // The good file becomes the .bak copy, and a new file that is not XML takes its place.
    QVERIFY(QFile::rename(settingsPath(), settingsPath() + QLatin1String(".bak")));
    QFile file(settingsPath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not xml");
    file.close();
    auto form = start();
    // With a readable backup present, no error message is shown, and the geometry comes from the
    // backup.
    for (const QString& shown : m_dialogs->script.shown)
        QVERIFY2(!shown.startsWith(QLatin1String("Virhe")), qPrintable(shown));
    QCOMPARE(QRect(form->pos(), form->size()), QRect(40, 50, 600, 400));
}

void TestMainForm::languageMenu()
{
    {
        auto form = start();
        // Drops the first-run database notice, so only the language message is compared.
        m_dialogs->script.shown.clear();
        child<QAction>(form.get(), "MenuItemEnglish")->trigger();
        QCOMPARE(m_dialogs->script.shown, QStringList{QLatin1String("Ruvo: ") + RS(rslanguagechanged)});
    }
    // The language chosen from the menu is stored at shutdown, and the next start reads "en".
    QCOMPARE(readSetting(QStringLiteral("Language")), QStringLiteral("en"));
    {
        auto form = start();
        child<QAction>(form.get(), "MenuItemFinnish")->trigger();
    }
    QCOMPARE(readSetting(QStringLiteral("Language")), QStringLiteral("fi"));
}

void TestMainForm::aboutDialog()
{
    auto form = start();
    QString title;
    QString version;
    QString database;
    QString engine;
    whenModal([&](QWidget* modal) {
        title = modal->windowTitle();
        version = child<QLabel>(modal, "LabelVersion")->text();
        database = child<QLineEdit>(modal, "EditDatabase")->text();
        engine = child<QLineEdit>(modal, "EditDatabaseEngine")->text();
        // Clicking the database label is expected to open the folder holding the database; the
        // script records that path in opened rather than launching anything.
        QTest::mouseClick(child<QLabel>(modal, "LabelDatabase"), Qt::LeftButton);
        child<QPushButton>(modal, "ButtonClose")->click();
    });
    child<QAction>(form.get(), "MenuItemAbout")->trigger();
    QCOMPARE(title, QStringLiteral("Tietoja"));
    QCOMPARE(version, QStringLiteral("Ruvo v1.30"));
    QCOMPARE(database, form->Database()->FileName);
    // Only the start of the engine text is fixed, so any SQLite 3.x library passes.
    QVERIFY(engine.startsWith(QLatin1String("SQLite3 3.")));
    QCOMPARE(m_dialogs->script.opened, QStringList{QFileInfo(database).absolutePath()});
}

namespace {
// Throws ERuvoError from inside event delivery when it gets a User event. No test code catches the
// exception, so the program's own handling has to show it.
class Thrower : public QObject
{
protected:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::User)
            throw ERuvoError(QStringLiteral("Levy on täynnä"));
        return QObject::event(event);
    }
};
} // namespace

void TestMainForm::unhandledExceptionShown()
{
    Thrower thrower;
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
    // The posted event is delivered here. The error text is expected to be shown with the "Virhe:
    // " prefix, and the test goes on running.
    QCoreApplication::processEvents();
    QCOMPARE(m_dialogs->script.shown, QStringList{QStringLiteral("Virhe: Levy on täynnä")});
    // The program goes on.
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
    QCoreApplication::processEvents();
    QCOMPARE(m_dialogs->script.shown.size(), 2);
}

void TestMainForm::menusOfFrontPage()
{
    auto form = start();
    QVERIFY(child<QAction>(form.get(), "ActionFrontPage")->isEnabled());
    QVERIFY(child<QAction>(form.get(), "MenuItemAbout")->isEnabled());
    QVERIFY(child<QAction>(form.get(), "MenuItemQuit")->isEnabled());
    // The client and visit menus and the backup action are disabled on the front page; the backup
    // action is disabled but still visible.
    QVERIFY(!child<QMenu>(form.get(), "MenuItemClient")->menuAction()->isEnabled());
    QVERIFY(!child<QMenu>(form.get(), "MenuItemVisitMenu")->menuAction()->isEnabled());
    QVERIFY(!child<QAction>(form.get(), "ActionCreateBackup")->isEnabled());
    QVERIFY(child<QAction>(form.get(), "ActionCreateBackup")->isVisible());
}

void TestMainForm::everyMenuItemHasItsKey()
{
    auto form = start();
    // Each menu of the bar, and each item of a menu, has an Alt-key letter of its own within that menu.
    std::function<void(const QList<QAction*>&, const QString&)> check = [&](const QList<QAction*>& actions,
                                                                            const QString& where) {
        QSet<QChar> letters;
        for (const QAction* action : actions) {
            if (action->isSeparator())
                continue;
            const QString text = action->text();
            const qsizetype mark = text.indexOf(QLatin1Char('&'));
            QVERIFY2(mark >= 0 && mark + 1 < text.size(), qPrintable(where + QLatin1String(": ") + text));
            // Lower-casing makes 'A' and 'a' count as the same key, as Alt-key matching does.
            const QChar letter = text.at(mark + 1).toLower();
            QVERIFY2(!letters.contains(letter), qPrintable(where + QLatin1String(": ") + text));
            letters.insert(letter);
            if (action->menu())
                check(action->menu()->actions(), where + QLatin1String(" > ") + text);
        }
    };
    check(form->menuBar()->actions(), QStringLiteral("menu bar"));
    // The buttons that show an action show its text without the mark.
    QCOMPARE(child<QToolButton>(form.get(), "ButtonClients")->text(), QStringLiteral("Asiakkaat"));
}

// A second Ruvo on the same database says so and closes, leaving the file as it is; a lock left by a program that
// was killed is taken over at the next start.
void TestMainForm::secondProgramOnTheSameDatabase()
{
    // The database is made first, so both this test and the forked process lock an existing file.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ruvo.db"));
    {
        TRuvoDatabase db;
        db.FileName = path;
        db.CreateDatabase();
    }
    writeSettings("Database=\"" + path.toUtf8() + "\"");
    // The pipe makes the test wait until the forked process reports whether it got the lock, so
    // the start below never races it.
    int ready[2];
    QCOMPARE(pipe(ready), 0);
    const pid_t other = fork();
    QVERIFY(other >= 0);
    // Runs only in the child. It holds the lock and sleeps in pause until it is killed, so it
    // never returns into the test code.
    if (other == 0) {
        // The other program: holds the lock until it is killed.
        const std::unique_ptr<QLockFile> lock = LockDatabaseFile(path);
        const char held = lock ? '1' : '0';
        static_cast<void>(write(ready[1], &held, 1));
        for (;;)
            pause();
    }
    char held = 0;
    // Blocks until the child has written its single byte; '1' means the child holds the lock.
    QCOMPARE(read(ready[0], &held, 1), ssize_t(1));
    QCOMPARE(held, '1');
    // A snapshot of the file, used to prove that the refused start leaves the database untouched.
    const QByteArray before = [&] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    {
        auto form = start();
        QCOMPARE(m_dialogs->script.shown.size(), 1);
        QVERIFY2(m_dialogs->script.shown.first().contains(QStringLiteral("käyttää jo toinen käynnissä oleva Ruvo")),
                 qPrintable(m_dialogs->script.shown.first()));
        QVERIFY(RuvoApplication::instance()->Terminated());
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
    file.close();
    // The other program is killed; its lock file stays behind, and the next start takes it over without a word.
    kill(other, SIGKILL);
    // Reaps the child so its process no longer exists when the next start checks the lock it left.
    waitpid(other, nullptr, 0);
    QVERIFY(QFile::exists(path + QLatin1String(".lock")));
    // The refused start set the termination flag; it is cleared so the next start is judged on its
    // own.
    RuvoApplication::instance()->CancelTermination();
    m_dialogs->script.shown.clear();
    {
        auto form = start();
        QVERIFY2(m_dialogs->script.shown.isEmpty(), qPrintable(m_dialogs->script.shown.join(QLatin1Char('\n'))));
        QVERIFY(!RuvoApplication::instance()->Terminated());
        QCOMPARE(form->CurrentPage(), mpFrontPage);
        // While it runs, the lock is its own.
        QVERIFY(!LockDatabaseFile(path));
    }
    // Once the form is destroyed its lock is released, so this attempt succeeds. The returned lock
    // is a temporary and is released again at once.
    QVERIFY(LockDatabaseFile(path));
    ::close(ready[0]);
    ::close(ready[1]);
}

void TestMainForm::filesOnlyForTheOwner()
{
    // Left by an earlier version readable by everyone.
    QDir().mkpath(GetSettingsDir());
    // Recreates folder and file modes of 0755 and 0644, which the next start is expected to
    // tighten.
    QFile::setPermissions(GetSettingsDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                                QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    writeSettings("MainWindowState=\"0\"");
    QFile::setPermissions(settingsPath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    auto mode = [](const QString& path) {
        struct stat st = {};
        // Keeps only the permission bits: a file with rw-r--r-- gives 0644. A failed stat returns
        // -1, which matches no expected mode.
        return stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
    };
    {
        auto form = start();
        // After start the settings folder is 0700, and the database and settings files are 0600.
        QCOMPARE(mode(GetSettingsDir()), 0700);
        QCOMPARE(mode(GetSettingsDir() + QLatin1String("ruvo.db")), 0600);
        QCOMPARE(mode(settingsPath()), 0600);
    }
    // Written anew at shutdown, the settings file is the owner's still.
    QCOMPARE(mode(settingsPath()), 0600);
    // A database in a folder of the user's choosing: the file is tightened, the folder keeps its mode.
    QTemporaryDir dir;
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                          QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    const QString path = dir.filePath(QStringLiteral("oma.db"));
    {
        TRuvoDatabase db;
        db.FileName = path;
        db.CreateDatabase();
    }
    // The user's database starts at 0644 in a 0755 folder; only the file is expected to change.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    writeSettings("Database=\"" + path.toUtf8() + "\"");
    {
        auto form = start();
        QCOMPARE(mode(path), 0600);
        QCOMPARE(mode(dir.path()), 0755);
    }
}

RUVO_TEST_MAIN(TestMainForm, RuvoApplication)
#include "test_mainform.moc"
