/*
 * Tests the preview window and ShowReport on a three-sheet report that init rebuilds and prepares
 * before every test. Each test opens a ReportPreviewWindow over the prepared pages, drives it with
 * key presses or button clicks, and then checks the page index, the zoom or the files it writes.
 * Dialogs never appear for real. ScriptedDialogs supplies file names and records the messages
 * shown. SetPrintDialog installs a callback in place of the print dialog. whenModal reacts to the
 * modal preview that ShowReport opens. PDFs that are saved or printed are read back as text with
 * pdftotext.
 */
#include "printing/ReportEngine.h"
#include "printing/ReportPreview.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiTestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

// A report of three sheets: "Sivu 1" .. "Sivu 3".
void makeThreePages(Report& report)
{
    // front() below relies on NewBlank giving at least one page.
    report.Template = ReportTemplate::NewBlank();
    report.Template.Title = QStringLiteral("Koe");
    ReportPage& page = report.Template.Pages.front();
    // The band is 1000 units tall with DatasetStr "3"; init requires this layout to prepare
    // exactly three pages.
    page.Objects.push_back(ReportObject::NewBand(btMasterData, QStringLiteral("Band1"), 0, 1000, 752));
    page.Objects.back().DatasetStr = QStringLiteral("3");
    // "[PAGE#]" prints the sheet number, giving "Sivu 1" to "Sivu 3", which the label and PDF
    // checks expect.
    page.Objects.push_back(
        ReportObject::NewMemo(QStringLiteral("Memo1"), QRect(20, 0, 300, 20), QStringLiteral("Sivu [PAGE#]")));
}

// Without -layout each sheet comes out as its text followed by a form feed, which the expected
// strings contain as "\f".
QString pdfText(const QString& path)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

// Every test except printCancelled shows the window and waits until it is active, so that key
// presses reach it.
class TestReportPreview : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void keyboardNavigation();
    void zoom();
    void saveAsPdf();
    void print();
    void printCancelled();
    void showReport();
    void showReportFailure();

private:
    // Holds the template and the prepared pages that each test views.
    Report m_report;
};

// QtTest calls init before each test function; preparing here fails early if the layout stops
// giving three pages.
void TestReportPreview::init()
{
    makeThreePages(m_report);
    QVERIFY(m_report.PrepareReport());
    QCOMPARE(m_report.Prepared().Pages.size(), size_t(3));
}

void TestReportPreview::keyboardNavigation()
{
    ReportPreviewWindow window(m_report.Prepared());
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto* label = child<QLabel>(&window, "LabelPage");
    QCOMPARE(label->text(), QStringLiteral("Sivu 1 / 3"));
    // On the first page the previous button is disabled.
    QVERIFY(!child<QPushButton>(&window, "ButtonPreviousPage")->isEnabled());

    QTest::keyClick(&window, Qt::Key_PageDown);
    QCOMPARE(window.PageIndex(), 1);
    QCOMPARE(label->text(), QStringLiteral("Sivu 2 / 3"));
    // After paging, focus is on the scroll area; plain Home and End sent to it jump to the first
    // or last page, just as Ctrl+Home and Ctrl+End do on the window.
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("ScrollBoxPage"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
    QCOMPARE(window.PageIndex(), 2);
    QVERIFY(!child<QPushButton>(&window, "ButtonNextPage")->isEnabled());
    QTest::keyClick(&window, Qt::Key_PageDown); // stays on the last page
    QCOMPARE(window.PageIndex(), 2);
    QTest::keyClick(&window, Qt::Key_PageUp);
    QCOMPARE(window.PageIndex(), 1);
    QTest::keyClick(&window, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(window.PageIndex(), 0);
    QTest::keyClick(&window, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(window.PageIndex(), 2);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
    QCOMPARE(window.PageIndex(), 0);
    // The button's accessible name is checked before it is clicked, since screen readers rely on
    // it.
    QCOMPARE(child<QPushButton>(&window, "ButtonNextPage")->accessibleName(), QStringLiteral("Seuraava"));
    child<QPushButton>(&window, "ButtonNextPage")->click();
    QCOMPARE(window.PageIndex(), 1);

    // Escape hides the window.
    QTest::keyClick(&window, Qt::Key_Escape);
    QVERIFY(!window.isVisible());
}

// A fixed window size makes the whole-page and page-width zooms comparable.
void TestReportPreview::zoom()
{
    ReportPreviewWindow window(m_report.Prepared());
    window.resize(800, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QCOMPARE(window.Zoom(), ReportPreviewWindow::zmWholePage);
    const double whole = window.PixelsPerMM();
    // Ctrl++ leaves whole-page mode for percent mode and enlarges the page.
    QTest::keyClick(&window, Qt::Key_Plus, Qt::ControlModifier);
    QCOMPARE(window.Zoom(), ReportPreviewWindow::zmPercent);
    QVERIFY(window.PixelsPerMM() > whole);
    // At 100 percent a millimetre equals the screen's logical dots per inch divided by 25.4, so 96
    // dpi gives about 3.78 pixels.
    QTest::keyClick(&window, Qt::Key_0, Qt::ControlModifier);
    QCOMPARE(window.ZoomPercent(), 100);
    QCOMPARE(window.PixelsPerMM(), window.logicalDpiX() / 25.4);
    // Ctrl+- steps down from 100 to the next choice, 75.
    QTest::keyClick(&window, Qt::Key_Minus, Qt::ControlModifier);
    QCOMPARE(window.ZoomPercent(), 75);

    auto* combo = child<QComboBox>(&window, "ComboBoxZoom");
    QCOMPARE(combo->currentText(), QStringLiteral("75 %"));
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Home); // "Koko sivu" is the first choice
    QCOMPARE(window.Zoom(), ReportPreviewWindow::zmWholePage);
    // The second choice is page width, which in an 800 by 600 window is larger than the whole
    // page.
    QTest::keyClick(combo, Qt::Key_Down);
    QCOMPARE(window.Zoom(), ReportPreviewWindow::zmPageWidth);
    QVERIFY(window.PixelsPerMM() > whole);
}

void TestReportPreview::saveAsPdf()
{
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    // Given without an extension; the check below expects ".pdf" to be added.
    dialogs.script.fileNames.push_back(dir.filePath(QStringLiteral("esikatselu")));
    ReportPreviewWindow window(m_report.Prepared());
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
    // Ctrl+S saves all three sheets.
    QCOMPARE(pdfText(dir.filePath(QStringLiteral("esikatselu.pdf"))),
             QStringLiteral("Sivu 1\n\n\fSivu 2\n\n\fSivu 3\n\n\f"));

    // A folder that cannot be written is reported, not crashed on.
    dialogs.script.fileNames.push_back(QStringLiteral("/nonexistent-folder/a/b.pdf"));
    window.SaveAsPdf();
    // Two file dialogs and one error message are recorded in all.
    QCOMPARE(dialogs.script.shown.size(), 3); // two file dialogs and the error
    QVERIFY(dialogs.script.shown.last().startsWith(QStringLiteral("Virhe: PDF-tiedoston tallennus epäonnistui (")));
}

void TestReportPreview::print()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tuloste.pdf"));
    int asked = 0;
    QPair<int, int> offered;
    // Replaces the print dialog: it records the page range offered, sends output to a PDF file,
    // picks sheets 2 to 3 and returns true as an accepted dialog.
    ReportPreviewWindow::SetPrintDialog([&](QPrinter& printer, QWidget*) {
        ++asked;
        offered = {printer.fromPage(), printer.toPage()};
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        printer.setFromTo(2, 3);
        return true;
    });
    ReportPreviewWindow window(m_report.Prepared());
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_P, Qt::ControlModifier);
    // Cleared right away, so no later test runs this callback, which refers to locals of this
    // function.
    ReportPreviewWindow::SetPrintDialog(nullptr);
    QCOMPARE(asked, 1);
    // The range offered is 1 to 3 (all sheets, counted from 1).
    QCOMPARE(offered, qMakePair(1, 3));
    // Only the chosen sheets are printed.
    QCOMPARE(pdfText(path), QStringLiteral("Sivu 2\n\n\fSivu 3\n\n\f"));
}

void TestReportPreview::printCancelled()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ei.pdf"));
    ReportPreviewWindow::SetPrintDialog([&](QPrinter& printer, QWidget*) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        // Returning false acts as cancelling the dialog, so nothing may be written even though a
        // file name was set.
        return false;
    });
    ReportPreviewWindow window(m_report.Prepared());
    // The button works without the window being shown.
    child<QPushButton>(&window, "ButtonPrint")->click();
    ReportPreviewWindow::SetPrintDialog(nullptr);
    QVERIFY(!QFile::exists(path));
}

void TestReportPreview::showReport()
{
    QString title;
    int pages = 0;
    // ShowReport blocks in a modal preview, so the checks run from this callback once the modal
    // window appears, and Escape closes it so that ShowReport returns.
    QPointer<QTimer> watcher = whenModal([&](QWidget* modal) {
        title = modal->windowTitle();
        pages = static_cast<ReportPreviewWindow*>(modal)->PageCount();
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    QVERIFY(ShowReport(m_report, nullptr));
    // The QPointer is null if the timer is already gone, and deleting null does nothing.
    delete watcher;
    // The window title joins a fixed prefix with the template's Title.
    QCOMPARE(title, QStringLiteral("Esikatselu - Koe"));
    QCOMPARE(pages, 3);
}

void TestReportPreview::showReportFailure()
{
    ScriptedDialogs dialogs;
    // Two pages is below the three this report needs, so preparation fails, an error is shown and
    // ShowReport returns false without opening a preview.
    m_report.MaxPages = 2;
    QVERIFY(!ShowReport(m_report, nullptr));
    QCOMPARE(dialogs.script.shown, QStringList({"Virhe: Report error: more than 2 pages"}));
}

RUVO_TEST_MAIN(TestReportPreview, QApplication)
#include "test_reportpreview.moc"
