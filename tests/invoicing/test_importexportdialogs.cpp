/*
 * Drives the payment-import dialog, the invoice export dialog and the client export dialog through
 * their widgets, found by object name, under Qt Test. Each test sets a whenModal callback before
 * the call that opens a dialog, and that callback does all the clicking and reading while the
 * dialog is modal. File choices and yes/no answers are queued in m_dialogs->script, and the checks
 * read script.shown as the texts of the dialogs that appeared, in order. init gives every test
 * function a fixed clock, an emptied settings directory and a new database file; cleanup releases
 * everything in reverse order. Tests that start the main window release m_db first.
 */
#include "app/ResourceStrings.h"
#include "app/RuvoApplication.h"
#include "clients/ClientExportUnit.h"
#include "clients/ClientUnit.h"
#include "invoicing/InvoiceBatchUnit.h"
#include "invoicing/InvoiceExportUnit.h"
#include "invoicing/InvoiceRules.h"
#include "invoicing/InvoiceUnit.h"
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
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>

namespace {

// Gives one entry per row, top to bottom; a row without an item in that column gives an empty
// string, so the list length always equals rowCount.
QStringList column(QTableWidget* grid, int column)
{
    QStringList texts;
    for (int row = 0; row < grid->rowCount(); ++row)
        texts.append(grid->item(row, column) ? grid->item(row, column)->text() : QString());
    return texts;
}

// Keys as a user types them: each to whatever has the focus at that moment.
void typeIntoFocus(const QString& text)
{
    // Each character is sent as its own click with Key_unknown and the character as text, so the
    // receiver sees text input and not a key code. The focus widget is looked up again for every
    // character, so a cell editor opened by the first character receives the rest.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Sends a real key code, unlike typeIntoFocus; the tests use it for Tab, Return and Space.
void pressInFocus(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    // A cell's editor is closed after the key, from the event loop.
    QCoreApplication::processEvents();
}

// A missing or unreadable file gives an empty array, which the checks compare like any other
// content.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Test functions run in their declaration order, so saveNameGetsItsEnding runs first; Qt Test
// calls initTestCase once before all of them, and init and cleanup around each one.
class TestImportExportDialogs : public QObject
{
    Q_OBJECT

private slots:
    void saveNameGetsItsEnding();
    void initTestCase();
    void init();
    void cleanup();
    void batchFromMainMenu();
    void batchLoadMarkCopy();
    void batchByKeyboard();
    void batchPasteAddClear();
    void batchFileProblems();
    void invoiceExport();
    void invoiceExportNotWritten();
    void invoiceExportCharacterQuestion_data();
    void invoiceExportCharacterQuestion();
    void clientExportFromList();

private:
    // Returns the Invoice row ID, not the invoice number; the number is the argument.
    int addInvoice(int number, int status, int cents, const QString& lastName = QStringLiteral("Asiakas"));
    // The file lies inside the settings directory that init removes and recreates, so each test
    // function starts without an old database file.
    QString databasePath() const { return GetSettingsDir() + QLatin1String("ruvo.db"); }
    std::unique_ptr<TFormMain> start();

    // The test's own connection; tests that start the main window reset it beforehand.
    std::unique_ptr<TRuvoDatabase> m_db;
    // Holds the queued file names and answers and collects the texts shown; saveNameGetsItsEnding
    // resets it so that SaveFileName opens a dialog its callback fills in.
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    // Parent for the dialogs the tests build directly.
    std::unique_ptr<QWidget> m_owner;
    // Lives as long as the test object, so files from earlier test functions stay; each test
    // writes its own file name.
    QTemporaryDir m_files;
};

void TestImportExportDialogs::initTestCase()
{
    InitRuvoResources();
}

void TestImportExportDialogs::init()
{
    // Every date stamped during a test comes from this moment, 14.3.2025 12:00.
    SetFixedNow(EncodeDateTime(2025, 3, 14, 12, 0, 0));
    // Removed and recreated so that settings and the database of the previous test function are
    // gone.
    QDir(GetSettingsDir()).removeRecursively();
    QDir().mkpath(GetSettingsDir());
    RuvoApplication::instance()->CancelTermination();
    m_db = std::make_unique<TRuvoDatabase>();
    m_db->FileName = databasePath();
    m_db->CreateDatabase();
    m_dialogs = std::make_unique<ScriptedDialogs>();
    m_owner = std::make_unique<QWidget>();
}

void TestImportExportDialogs::cleanup()
{
    // Released in the reverse order of init; the fixed clock is cleared last, after every object
    // that might still stamp a date.
    m_owner.reset();
    m_dialogs.reset();
    m_db.reset();
    SetFixedNow(NullDate);
}

int TestImportExportDialogs::addInvoice(int number, int status, int cents, const QString& lastName)
{
    // The last name goes through SQLQuote before being placed inside the quoted literal, so a name
    // with an apostrophe stays one value.
    m_db->Query(QStringLiteral("insert into Client (Deleted, LastName, FirstNames) values (0, '%1', 'Anna')")
                    .arg(SQLQuote(lastName)));
    const qint64 client = m_db->LastInsertID();
    // Every visit is dated 2.1.2025 with Paid 0 and PaymentVAT 2400, so all of cents is open at 24
    // %: 12400 exports in invoiceExport as 100,00 net and 24,00 VAT.
    m_db->Query(QStringLiteral("insert into Visit (ClientID, Date, Deleted, Payment, Paid, PaymentVAT, Description) "
                               "values (%1, '2025-01-02 00:00:00', 0, %2, 0, 2400, 'Hieronta')")
                    .arg(client)
                    .arg(cents));
    const qint64 visit = m_db->LastInsertID();
    // The reference number is made from the invoice number, so a payment line carrying
    // MakeReferenceNumber(number) finds this invoice; for 1001 that reference shows as 1010015 in
    // the loaded rows.
    m_db->Query(QStringLiteral("insert into Invoice (Deleted, ClientID, CreateDate, ChangeDate, Status, InvoiceNumber, "
                               "ReferenceNumber, OverdueFees) values (0, %1, '2025-01-02 10:00:00', "
                               "'2025-01-02 10:00:00', %2, %3, '%4', 0)")
                    .arg(client)
                    .arg(status)
                    .arg(number)
                    .arg(MakeReferenceNumber(number)));
    const qint64 invoice = m_db->LastInsertID();
    m_db->Query(QStringLiteral("insert into InvoiceItem (InvoiceID, VisitID) values (%1, %2)").arg(invoice).arg(visit));
    return int(invoice);
}

std::unique_ptr<TFormMain> TestImportExportDialogs::start()
{
    // CreateForms builds the forms that Forms() returns later in the tests.
    auto form = std::make_unique<TFormMain>();
    CreateForms(form.get());
    form->show();
    form->activateWindow();
    // Only a warning: the test goes on, and a later check fails instead if the window never became
    // active.
    if (!QTest::qWaitForWindowActive(form.get()))
        qWarning("the main window did not become active");
    return form;
}

// --- payment import -------------------------------------------------------------------------------

void TestImportExportDialogs::batchFromMainMenu()
{
    // The test connection is released before the main window is started.
    m_db.reset();
    std::unique_ptr<TFormMain> form = start();
    auto* action = child<QAction>(form.get(), "ActionMarkInvoicesAsPaid");
    QVERIFY(action->isEnabled());
    QString opened;
    // Called when the dialog opened by the trigger is shown modally; Escape closes it, and only
    // then does trigger return.
    whenModal([&](QWidget* modal) {
        opened = modal->objectName() + QLatin1Char('/') + modal->windowTitle();
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    action->trigger();
    QCOMPARE(opened, QStringLiteral("TInvoiceBatchForm/Laskujen merkintä maksetuiksi"));
    // The form stays in Forms() after Escape, hidden.
    QVERIFY(!Forms().InvoiceBatchForm->isVisible());
}

void TestImportExportDialogs::batchLoadMarkCopy()
{
    // Five invoices in different states: 1004 is annulled, and 1005 is the one the refused short
    // line of the file would pay.
    const int first = addInvoice(1001, isSent, 4500);
    addInvoice(1002, isFirstReminder, 6720);
    addInvoice(1003, isSent, 125000);
    addInvoice(1004, isAnnulled, 5500);
    const int corrected = addInvoice(1005, isSent, 5500);
    TRuvoSettings settings(*m_db);
    TInvoiceBatchForm form(m_owner.get());
    // The first open-file choice returns this path.
    m_dialogs->script.fileNames.push_back(testDataPath(QStringLiteral("payments/statement-op-style.csv")));
    QStringList loaded;
    QStringList marked;
    whenModal([&](QWidget* modal) {
        auto* grid = child<QTableWidget>(modal, "StringGrid");
        child<QPushButton>(modal, "ButtonCSV")->click();
        for (int row = 0; row < grid->rowCount(); ++row)
            loaded.append(column(grid, 0).at(row) + QLatin1Char('|') + column(grid, 1).at(row) + QLatin1Char('|') +
                          column(grid, 2).at(row));
        child<QPushButton>(modal, "ButtonMarkAsPaid")->click();
        // Column 3 holds the result of each row.
        marked = column(grid, 3);
        // The copy is checked on the clipboard once Execute has returned.
        child<QPushButton>(modal, "ButtonCopyToClipboard")->click();
        child<QPushButton>(modal, "ButtonClose")->click();
    });
    // Returns after the callback has clicked ButtonClose.
    form.Execute(*m_db, settings);
    QCOMPARE(m_dialogs->script.shown.value(0), QStringLiteral("Avaa tiedosto"));
    // The short line is shown, refused, with what it has.
    QCOMPARE(loaded, (QStringList{"2.1.2025|+45,00|1010015", "3.1.2025|+67,20|1010028", "8.1.2025|+1 250,00|1010031",
                                  "9.1.2025|+55,00|1010044", "10.1.2025|+55,00|"}));
    QCOMPARE(marked,
             (QStringList{"Merkitty maksetuksi", "Merkitty maksetuksi", "Merkitty maksetuksi",
                          "Lasku väärässä tilassa (Mitätöity)", "Rivillä on 6 saraketta, tiedoston riveillä 10"}));
    // Marking takes the paid date from the row's date column, 2.1.2025 for the first row.
    QCOMPARE(TInvoice(*m_db, first).PaidDate(), EncodeDate(2025, 1, 2));
    // Tab separated, with a header line, and every line ends in \n including the last; the refused
    // row's empty reference stays an empty field between two tabs.
    QCOMPARE(QGuiApplication::clipboard()->text(),
             QStringLiteral("Maksupäivä\tMaksu\tViitenumero\tTulos\n"
                            "2.1.2025\t+45,00\t1010015\tMerkitty maksetuksi\n"
                            "3.1.2025\t+67,20\t1010028\tMerkitty maksetuksi\n"
                            "8.1.2025\t+1 250,00\t1010031\tMerkitty maksetuksi\n"
                            "9.1.2025\t+55,00\t1010044\tLasku väärässä tilassa (Mitätöity)\n"
                            "10.1.2025\t+55,00\t\tRivillä on 6 saraketta, tiedoston riveillä 10\n"));
    // The refused row did not touch invoice 1005.
    QCOMPARE(TInvoice(*m_db, corrected).Status(), int(isSent));

    // The rows stay for the next opening; marking them again finds the invoices paid. The refused row stays refused
    // when only its date is corrected; once the user has given it its reference, it is marked like a typed one.
    whenModal([&](QWidget* modal) {
        auto* grid = child<QTableWidget>(modal, "StringGrid");
        // Only the date of the refused row changes; its reference stays empty.
        grid->item(4, 0)->setText(QStringLiteral("11.1.2025"));
        child<QPushButton>(modal, "ButtonMarkAsPaid")->click();
        marked = column(grid, 3);
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    form.Execute(*m_db, settings);
    // Row 0's invoice is already paid, which gives a different text from the first marking.
    QCOMPARE(marked.value(0), QStringLiteral("Merkitty maksetuksi aiemmin"));
    QCOMPARE(marked.value(4), QStringLiteral("Rivillä on 6 saraketta, tiedoston riveillä 10"));
    QCOMPARE(TInvoice(*m_db, corrected).Status(), int(isSent));
    whenModal([&](QWidget* modal) {
        auto* grid = child<QTableWidget>(modal, "StringGrid");
        // With the reference of 1005 filled in, the row is no longer refused.
        grid->item(4, 2)->setText(MakeReferenceNumber(1005));
        child<QPushButton>(modal, "ButtonMarkAsPaid")->click();
        marked = column(grid, 3);
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    form.Execute(*m_db, settings);
    QCOMPARE(marked.value(4), QStringLiteral("Merkitty maksetuksi"));
    QCOMPARE(TInvoice(*m_db, corrected).Status(), int(isPaid));
}

void TestImportExportDialogs::batchByKeyboard()
{
    // The reference is typed below as "101 0015", with a space, and still finds this invoice,
    // whose reference shows as 1010015 elsewhere.
    const int invoice = addInvoice(1001, isSent, 4500);
    TRuvoSettings settings(*m_db);
    TInvoiceBatchForm form(m_owner.get());
    QString result;
    QString readOnlyResult;
    QString focusAfter;
    whenModal([&](QWidget* modal) {
        auto* grid = child<QTableWidget>(modal, "StringGrid");
        // Activated so that key events through the focus widget reach the grid.
        modal->activateWindow();
        if (!QTest::qWaitForWindowActive(modal))
            qWarning("the dialog did not become active");
        // The grid has the focus on its first cell; typing starts the edit, Tab goes on to the next cell.
        typeIntoFocus(QStringLiteral("3.2.2025"));
        pressInFocus(Qt::Key_Tab);
        typeIntoFocus(QStringLiteral("45,00"));
        pressInFocus(Qt::Key_Tab);
        typeIntoFocus(QStringLiteral("101 0015"));
        // Return ends the edit of the reference cell.
        pressInFocus(Qt::Key_Return);
        // Tab leaves the grid: add rows, load a file, mark as paid.
        for (int i = 0; i < 3; ++i)
            pressInFocus(Qt::Key_Tab);
        // Read before Space, which presses whatever button has the focus.
        focusAfter = QApplication::focusWidget()->objectName();
        pressInFocus(Qt::Key_Space);
        result = grid->item(0, 3)->text();
        // The result column takes no typing.
        grid->setFocus();
        // Column 3 is the result column of the row just marked.
        grid->setCurrentCell(0, 3);
        typeIntoFocus(QStringLiteral("x"));
        readOnlyResult = grid->item(0, 3)->text();
        // Escape in the grid closes the dialog.
        QTest::keyClick(grid, Qt::Key_Escape);
    });
    form.Execute(*m_db, settings);
    QCOMPARE(focusAfter, QStringLiteral("ButtonMarkAsPaid"));
    QCOMPARE(result, QStringLiteral("Merkitty maksetuksi"));
    QCOMPARE(readOnlyResult, QStringLiteral("Merkitty maksetuksi"));
    QCOMPARE(TInvoice(*m_db, invoice).Status(), int(isPaid));
    QVERIFY(!form.isVisible());
}

void TestImportExportDialogs::batchPasteAddClear()
{
    TRuvoSettings settings(*m_db);
    TInvoiceBatchForm form(m_owner.get());
    // A new form starts with five empty rows.
    QCOMPARE(form.Rows().size(), 5);
    QStringList dates;
    QStringList references;
    int rowsAfterAdd = 0;
    QStringList afterDelete;
    // Rows copied from a spreadsheet, pasted from the fifth row on; the sixth row is made for them. A line break
    // in a cell would not stay on one line.
    QGuiApplication::clipboard()->setText(QStringLiteral("1.3.2025\t45,00\t101 0015\tignored\r\n"
                                                         "2.3.2025\t\t1010028\n"));
    whenModal([&](QWidget* modal) {
        auto* grid = child<QTableWidget>(modal, "StringGrid");
        grid->setFocus();
        grid->setCurrentCell(4, 0);
        // Ctrl+V pastes from the current cell, row 4, column 0 on; the fourth field of the first
        // line is not placed in any column, as the check at the end shows, and the empty amount of
        // the second line stays empty.
        QTest::keyClick(grid, Qt::Key_V, Qt::ControlModifier);
        dates = column(grid, 0);
        references = column(grid, 2);
        // Adding rows takes the grid from 6 to 11 rows.
        child<QPushButton>(modal, "ButtonAddRows")->click();
        rowsAfterAdd = grid->rowCount();
        grid->setFocus();
        grid->setCurrentCell(4, 0);
        // Row 4 is selected across all four columns; Delete empties the selected cells.
        grid->setRangeSelected(QTableWidgetSelectionRange(4, 0, 4, 3), true);
        QTest::keyClick(grid, Qt::Key_Delete);
        afterDelete = QStringList{column(grid, 0).at(4), column(grid, 1).at(4), column(grid, 2).at(4)};
        child<QPushButton>(modal, "ButtonClose")->click();
    });
    form.Execute(*m_db, settings);
    QCOMPARE(dates, (QStringList{"", "", "", "", "1.3.2025", "2.3.2025"}));
    QCOMPARE(references, (QStringList{"", "", "", "", "101 0015", "1010028"}));
    QCOMPARE(rowsAfterAdd, 11);
    QCOMPARE(afterDelete, (QStringList{"", "", ""}));
    // After closing, the result column is empty on all 11 rows.
    QCOMPARE(column(child<QTableWidget>(&form, "StringGrid"), 3), QStringList(11, QString()));
}

void TestImportExportDialogs::batchFileProblems()
{
    TRuvoSettings settings(*m_db);
    TInvoiceBatchForm form(m_owner.get());
    // One typed row, which a file without a suitable row must leave in place.
    form.SetRows({{"1.2.2025", "45", "1010015", "kept"}});
    const QString noRows = m_files.filePath(QStringLiteral("outgoing-only.csv"));
    QFile file(noRows);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Raw bytes: a header line and a single data row whose amount is negative.
    file.write("Kirjausp\xe4iv\xe4;Arvop\xe4iv\xe4;M\xe4\xe4r\xe4\r\n02.01.2025;02.01.2025;-12,50;;;;;1010015\r\n");
    file.close();
    const QString missing = m_files.filePath(QStringLiteral("no-such.csv"));
    // Three file choices in order: a missing file, the file without a suitable row, and an empty
    // name, which stands for a cancelled choice.
    m_dialogs->script.fileNames = {missing, noRows, QString()};
    QList<int> rowCounts;
    whenModal([&](QWidget* modal) {
        auto* load = child<QPushButton>(modal, "ButtonCSV");
        for (int i = 0; i < 3; ++i) {
            load->click();
            rowCounts.append(child<QTableWidget>(modal, "StringGrid")->rowCount());
        }
        child<QPushButton>(modal, "ButtonClose")->click();
    });
    form.Execute(*m_db, settings);
    // A file that cannot be read changes nothing; one without a suitable row says so and leaves the typed rows;
    // a cancelled choice changes nothing.
    QCOMPARE(rowCounts, (QList<int>{1, 1, 1}));
    // Five texts in all across the three loads; the read error is the second and the no-data
    // message the fourth.
    QCOMPARE(m_dialogs->script.shown.size(), 5);
    // The error names the path in native separators.
    QVERIFY2(m_dialogs->script.shown.at(1).startsWith(QLatin1String("Virhe: Tiedostoa \"") +
                                                      QDir::toNativeSeparators(missing) +
                                                      QStringLiteral("\" ei voitu lukea")),
             qPrintable(m_dialogs->script.shown.at(1)));
    QCOMPARE(m_dialogs->script.shown.at(3), QLatin1String("Ruvo: ") + RS(rsnodatainimportfile));
}

// --- invoice export -------------------------------------------------------------------------------

void TestImportExportDialogs::invoiceExport()
{
    // Two invoices of different clients: 1001 of 124,00 and 1002 of 50,00, paid.
    addInvoice(1001, isSent, 12400, QStringLiteral("Virtanen"));
    addInvoice(1002, isPaid, 5000, QStringLiteral("Aalto"));
    TInvoices invoices(*m_db);
    invoices.Search(ioReferenceNumber, false);
    TInvoiceExportDialog dialog(m_owner.get());
    const QString path = m_files.filePath(QStringLiteral("invoices.csv"));
    m_dialogs->script.fileNames.push_back(path);
    bool progressHidden = false;
    QList<int> progress;
    whenModal([&](QWidget* modal) {
        // Before OK, the progress bar is hidden.
        progressHidden = !child<QProgressBar>(modal, "ProgressBar1")->isVisible();
        child<QComboBox>(modal, "RuvoComboBoxExportData")->setCurrentIndex(2);
        // With this charset the file is read back below as UTF-8 without an error.
        child<QComboBox>(modal, "RuvoComboBoxExportCharset")->setCurrentIndex(1);
        // No title line, so the first CSV row is already an invoice.
        child<QCheckBox>(modal, "CheckBoxTitleLine")->setChecked(false);
        child<QPushButton>(modal, "ButtonOk")->click();
        auto* bar = child<QProgressBar>(modal, "ProgressBar1");
        // Read after the export: the bar ends at its maximum, one step per invoice, 2 of 2.
        progress = {bar->value(), bar->maximum()};
    });
    QCOMPARE(dialog.Execute(*m_db, invoices.Result()), int(QDialog::Accepted));
    QVERIFY(progressHidden);
    QCOMPARE(progress, (QList<int>{2, 2}));
    QCOMPARE(m_dialogs->script.shown, (QStringList{"Tallenna tiedostoon", "Ruvo: Vienti valmis"}));
    QString error;
    // 50,00 at 24 % splits into 40,32 net and 9,68 VAT, the same rounding as the invoice totals.
    QCOMPARE(pythonCsvRows(path, QStringLiteral("utf-8"), &error),
             (QList<QStringList>{
                 {"Aalto, Anna", "1002", "2.1.2025", "Maksettu", MakeReferenceNumber(1002), "40,32", "9,68", "50,00"},
                 {"Virtanen, Anna", "1001", "2.1.2025", "Lähetetty", MakeReferenceNumber(1001), "100,00", "24,00",
                  "124,00"}}));
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TestImportExportDialogs::invoiceExportNotWritten()
{
    addInvoice(1001, isSent, 12400);
    TInvoices invoices(*m_db);
    invoices.Search(ioName, true);
    TInvoiceExportDialog dialog(m_owner.get());
    const QString path = m_files.filePath(QStringLiteral("kept.csv"));
    // Old contents the failed export must leave as they were.
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("last month\r\n");
    old.close();
    // First the file choice is cancelled, then the disk fills up: the dialog stays open both times.
    m_dialogs->script.fileNames = {QString(), path};
    QList<bool> open;
    bool barHidden = false;
    whenModal([&](QWidget* modal) {
        auto* ok = child<QPushButton>(modal, "ButtonOk");
        ok->click();
        open.append(modal->isVisible());
        {
            // Only the second click runs inside the limit's scope, so its write fails partway.
            FileSizeLimit limit(64);
            ok->click();
        }
        open.append(modal->isVisible());
        barHidden = !child<QProgressBar>(modal, "ProgressBar1")->isVisible();
        child<QPushButton>(modal, "ButtonCancel")->click();
    });
    // Cancel after both failures makes Execute return Rejected.
    QCOMPARE(dialog.Execute(*m_db, invoices.Result()), int(QDialog::Rejected));
    QCOMPARE(open, (QList<bool>{true, true}));
    QVERIFY(barHidden);
    // Three texts: the two save titles and the write error.
    QCOMPARE(m_dialogs->script.shown.size(), 3);
    QVERIFY2(m_dialogs->script.shown.at(2).startsWith(QStringLiteral("Virhe: Tiedostoon \"") +
                                                      QDir::toNativeSeparators(path) +
                                                      QStringLiteral("\" kirjoittaminen epäonnistui")),
             qPrintable(m_dialogs->script.shown.at(2)));
    // The old bytes are intact and no other file starting with kept, hidden ones included, lies
    // beside it.
    QCOMPARE(fileBytes(path), QByteArray("last month\r\n"));
    QCOMPARE(QDir(m_files.path()).entryList({QStringLiteral("kept*")}, QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("kept.csv")});
}

void TestImportExportDialogs::invoiceExportCharacterQuestion_data()
{
    // answer is the reply to the question about replaced characters; written is what must follow a
    // line break in the file, empty when nothing is written.
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QByteArray>("written");
    // Keeping Windows-1252 writes the character it cannot hold as "?".
    QTest::newRow("keep Windows-1252") << true << QByteArray("\"?ukasiewicz, Anna\",1001,");
    // Choosing again returns to the dialog, and no file is written.
    QTest::newRow("choose again") << false << QByteArray();
}

void TestImportExportDialogs::invoiceExportCharacterQuestion()
{
    QFETCH(bool, answer);
    QFETCH(QByteArray, written);
    // A last name with a character Windows-1252 cannot hold.
    addInvoice(1001, isSent, 12400, QStringLiteral("Łukasiewicz"));
    TInvoices invoices(*m_db);
    invoices.Search(ioName, true);
    TInvoiceExportDialog dialog(m_owner.get());
    // The two data rows write different files, so one row's file cannot satisfy the other's check.
    const QString path = m_files.filePath(QStringLiteral("question-%1.csv").arg(answer));
    m_dialogs->script.fileNames.push_back(path);
    m_dialogs->script.answers.push_back(answer);
    bool stillOpen = false;
    whenModal([&](QWidget* modal) {
        child<QPushButton>(modal, "ButtonOk")->click();
        stillOpen = modal->isVisible();
        if (stillOpen)
            child<QPushButton>(modal, "ButtonCancel")->click();
    });
    dialog.Execute(*m_db, invoices.Result());
    // The dialog stays open only when the user chose to pick the charset again.
    QCOMPARE(stillOpen, !answer);
    // The second text shown is the question naming the replaced character.
    QCOMPARE(m_dialogs->script.shown.value(1),
             QStringLiteral("Vienti CSV-muodossa: ") + RSFormat(rsexportcharactersreplaced, {QStringLiteral("Ł")}));
    QCOMPARE(QFile::exists(path), answer);
    if (answer)
        QVERIFY(fileBytes(path).contains(QByteArray(QByteArray("\r\n") + written)));
}

// --- client export --------------------------------------------------------------------------------

void TestImportExportDialogs::clientExportFromList()
{
    // Three clients; Berg has no e-mail, and Castrén's é is written as a single byte under the
    // default Windows-1252.
    for (const char* name : {"Aalto", "Berg", "Castrén"}) {
        TClient client(*m_db, -1);
        client.SetLastName(QString::fromUtf8(name));
        client.SetFirstNames(QStringLiteral("Anna"));
        if (qstrcmp(name, "Berg") != 0)
            client.SetEmail(QString::fromUtf8(name).toLower() + QLatin1String("@example.fi"));
        client.Save();
    }
    // The test connection is released before the main window is started.
    m_db.reset();
    std::unique_ptr<TFormMain> form = start();
    form->ActionClientsExecute();
    // Moves to the client search page only if the clients action left the window elsewhere.
    if (form->CurrentPage() != mpClientSearch)
        form->SetPage(mpClientSearch, true);
    // A search with nothing typed lists all three clients and moves to the list page.
    child<QPushButton>(form.get(), "ButtonSearch")->click();
    QCOMPARE(form->CurrentPage(), mpClientList);
    const QString path = m_files.filePath(QStringLiteral("clients.csv"));
    m_dialogs->script.fileNames.push_back(path);
    QList<bool> okEnabled;
    QStringList choices;
    whenModal([&](QWidget* modal) {
        modal->activateWindow();
        if (!QTest::qWaitForWindowActive(modal))
            qWarning("the dialog did not become active");
        auto* fields = child<QListWidget>(modal, "CheckListBoxExportFields");
        auto* ok = child<QPushButton>(modal, "ButtonOk");
        // The defaults the dialog opens with: item 1 checked, no title line, Windows-1252.
        choices = {QString::number(fields->item(1)->checkState()),
                   QString::number(child<QCheckBox>(modal, "CheckBoxTitleLine")->isChecked()),
                   child<QComboBox>(modal, "RuvoComboBoxExportCharset")->currentText()};
        // By keyboard: the e-mail item unchecked leaves nothing to export, the name item checked gives it back.
        fields->setFocus();
        fields->setCurrentRow(1);
        QTest::keyClick(fields, Qt::Key_Space);
        okEnabled.append(ok->isEnabled());
        QTest::keyClick(fields, Qt::Key_Up);
        QTest::keyClick(fields, Qt::Key_Space);
        QTest::keyClick(fields, Qt::Key_Down);
        QTest::keyClick(fields, Qt::Key_Space);
        okEnabled.append(ok->isEnabled());
        // Return accepts the dialog the way OK does.
        QTest::keyClick(fields, Qt::Key_Return);
    });
    // The export button opens the dialog; the callback runs while it is modal.
    child<QPushButton>(form.get(), "ButtonClientListExport")->click();
    QCOMPARE(choices, (QStringList{QString::number(Qt::Checked), "0", "Windows-1252 (Excel ym.)"}));
    QCOMPARE(okEnabled, (QList<bool>{false, true}));
    QCOMPARE(m_dialogs->script.shown, (QStringList{"Tallenna tiedostoon", "Ruvo: Vienti valmis"}));
    // Berg's empty e-mail is still an empty field, and names are quoted because they contain a
    // comma.
    QCOMPARE(fileBytes(path), QByteArray("\"Aalto, Anna\",aalto@example.fi\r\n\"Berg, Anna\",\r\n"
                                         "\"Castr\xE9n, Anna\",castr\xE9n@example.fi\r\n"));
    // Forms() keeps the dialog after it closes, hidden.
    QVERIFY(!Forms().ClientExportDialog->isVisible());
}

RUVO_TEST_MAIN(TestImportExportDialogs, RuvoApplication)
#include "test_importexportdialogs.moc"

// A file name typed without its ending is saved as the CSV the dialog offers.
void TestImportExportDialogs::saveNameGetsItsEnding()
{
    // Without the scripted dialogs, SaveFileName shows a dialog that the callback fills in.
    m_dialogs.reset();
    whenModal([this](QWidget* modal) {
        auto* name = modal->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        // A dialog without that line edit is closed, and the comparison below fails.
        if (!name) {
            modal->close();
            return;
        }
        // The name has no ending; Return accepts the dialog.
        name->setText(m_files.filePath(QStringLiteral("laskut")));
        QTest::keyClick(name, Qt::Key_Return);
    });
    const QString path =
        UserDialogs::SaveFileName(m_owner.get(), QStringLiteral("Tallenna"), QString(), QStringLiteral("CSV (*.csv)"));
    // The ending comes from the .csv of the filter.
    QCOMPARE(path, m_files.filePath(QStringLiteral("laskut.csv")));
}
