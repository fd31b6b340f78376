// Renders the fixture templates of tests/data/reports/golden with ruvo-report and compares the PDF with
// the expected text (pdftotext -layout) and, where a fixture has them, page images. Set
// RUVO_UPDATE_GOLDEN=1 to write the expected files from the current output after checking it by eye.
#include "printing/ReportTemplate.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// Each subfolder here is one fixture; fixture_data lists them, and fixture reads template.xml,
// data.json, args, notprinted and the expected files from the folder.
QString goldenDir()
{
    return testDataPath(QStringLiteral("reports/golden"));
}

// Outcome of one external process; exitCode stays -1 when the process did not end normally, so a
// check that requires 0 also fails on a crash.
struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

// Waits up to 120 seconds, then decodes both output streams as UTF-8; the exit code is used only
// for a normal exit, otherwise -1 is reported.
Run run(const QString& program, const QStringList& args)
{
    QProcess process;
    process.start(program, args);
    process.waitForFinished(120000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

// Gives an empty string when the file cannot be opened, so optional fixture files such as args or
// notprinted add nothing, and a missing expected.txt makes the comparison fail.
QString readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Used both to refresh golden files and to write the bad templates; a failed open records a test
// failure through QVERIFY.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Drops every whitespace character, so a memo can be found in layout-mode text however pdftotext
// split or padded it; for example "Täytetty laatikko\n" becomes "Täytettylaatikko".
QString withoutSpace(QString s)
{
    s.remove(QRegularExpression(QStringLiteral("\\s")));
    return s;
}

// Share of pixels that differ by more than a little between two grey pictures of the same size.
double differingShare(const QImage& a, const QImage& b)
{
    // Pictures of different sizes count as wholly different (share 1), which can never pass the
    // 0.004 limit in fixture.
    if (a.size() != b.size())
        return 1;
    // Both are converted to one byte per pixel so the scan below reads the same layout whatever
    // format each PNG was loaded in.
    const QImage x = a.convertToFormat(QImage::Format_Grayscale8);
    const QImage y = b.convertToFormat(QImage::Format_Grayscale8);
    qint64 differing = 0;
    for (int row = 0; row < x.height(); ++row) {
        const uchar* p = x.constScanLine(row);
        const uchar* q = y.constScanLine(row);
        for (int col = 0; col < x.width(); ++col) {
            // A pixel counts only when its grey levels differ by more than 64, which ignores small
            // anti-aliasing shifts: 200 against 150 (50) is not counted, 200 against 120 (80) is.
            if (std::abs(int(p[col]) - int(q[col])) > 64)
                ++differing;
        }
    }
    // Divides by the pixel count: an A4 page at 40 dpi is about 331 by 468 pixels (154908), so the
    // 0.004 limit allows at most 619 differing pixels.
    return double(differing) / (double(x.width()) * x.height());
}

} // namespace

// Each test runs the report tool named by RUVO_REPORT_TOOL as a separate process and inspects its
// output files with command-line PDF tools.
class TestReportGolden : public QObject
{
    Q_OBJECT

private slots:
    void fixture_data();
    void fixture();
    void badTemplateFailsClearly_data();
    void badTemplateFailsClearly();
    void fontsAreEmbedded();

private:
    // The renderer's path comes only from the environment and is read again on each call.
    QString tool() const { return qEnvironmentVariable("RUVO_REPORT_TOOL"); }
    // One temporary folder for the whole test object; output names are derived from the fixture
    // name so rows do not overwrite each other, while every badTemplateFailsClearly row reuses
    // bad.xml and bad.pdf.
    QTemporaryDir m_out;
};

// One row per fixture subfolder, sorted by name; an empty or missing golden folder fails instead
// of passing with no rows.
void TestReportGolden::fixture_data()
{
    QTest::addColumn<QString>("name");
    const QStringList names = QDir(goldenDir()).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    QVERIFY(!names.isEmpty());
    for (const QString& name : names)
        QTest::newRow(qPrintable(name)) << name;
}

void TestReportGolden::fixture()
{
    QFETCH(QString, name);
    // Ends with a slash so file names can be appended directly.
    const QString dir = goldenDir() + QLatin1Char('/') + name + QLatin1Char('/');
    const QString pdf = m_out.filePath(name + QLatin1String(".pdf"));
    // The date and the locale are fixed so that output depending on today or on the system
    // settings stays the same from run to run.
    QStringList args = {QStringLiteral("render"), dir + QLatin1String("template.xml"), pdf,
                        QStringLiteral("--date"), QStringLiteral("2024-05-17"),        QStringLiteral("--locale"),
                        QStringLiteral("fi_FI")};
    // Data is optional; a fixture without data.json renders the template alone.
    if (QFile::exists(dir + QLatin1String("data.json")))
        args << QStringLiteral("--data") << dir + QLatin1String("data.json");
    // Extra arguments come from an optional args file split at spaces, so no single argument can
    // contain a space.
    args << readFile(dir + QLatin1String("args")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const Run rendered = run(tool(), args);
    // The tool's stderr becomes the failure message.
    QVERIFY2(rendered.exitCode == 0, qPrintable(rendered.err));

    // "-" makes pdftotext write to standard output, which run captures as text.out.
    const Run text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    QCOMPARE(text.exitCode, 0);
    // Any nonzero value turns on update mode; the expected file is overwritten before the
    // comparison, so that comparison passes and the current output becomes the golden text.
    const bool update = qEnvironmentVariableIntValue("RUVO_UPDATE_GOLDEN") != 0;
    if (update)
        writeFile(dir + QLatin1String("expected.txt"), text.out.toUtf8());
    QCOMPARE(text.out, readFile(dir + QLatin1String("expected.txt")));

    // Every text of the template without variables prints, unless the fixture lists it as not printing.
    const ReportTemplate report = LoadReportTemplate(readFile(dir + QLatin1String("template.xml")));
    // One object name per line; the listed memos are skipped by the check below.
    const QStringList notPrinted =
        readFile(dir + QLatin1String("notprinted")).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Comparing without whitespace lets a memo match even when layout mode moved its words apart
    // or across lines.
    const QString printed = withoutSpace(text.out);
    for (const ReportPage& page : report.Pages) {
        for (const ReportObject& o : page.Objects) {
            // Only memos without '[' are checked, because a bracket marks a variable or expression
            // whose printed text differs from the template text.
            if (o.Kind == ReportObjectKind::Memo && !o.Memo.contains(QLatin1Char('[')) && !notPrinted.contains(o.Name))
                QVERIFY2(printed.contains(withoutSpace(o.Memo)), qPrintable(o.Name + QLatin1String(": ") + o.Memo));
        }
    }

    // Page pictures are optional; only fixtures with expected-N.png files get compared as images.
    for (const QString& image : QDir(dir).entryList({QStringLiteral("expected-*.png")}, QDir::Files)) {
        // Takes the text between the first '-' and the next '.', so "expected-2.png" gives "2",
        // which is passed as both first and last page.
        const QString page = image.section(QLatin1Char('-'), 1).section(QLatin1Char('.'), 0, 0);
        const QString prefix = m_out.filePath(name + QLatin1String("-page"));
        // With -singlefile pdftoppm writes prefix plus ".png" with no page number, so the same
        // name is read back for every page; 40 dpi in grey keeps the files small.
        const Run pictured =
            run(QStringLiteral("pdftoppm"),
                {QStringLiteral("-r"), QStringLiteral("40"), QStringLiteral("-gray"), QStringLiteral("-png"),
                 QStringLiteral("-singlefile"), QStringLiteral("-f"), page, QStringLiteral("-l"), page, pdf, prefix});
        QCOMPARE(pictured.exitCode, 0);
        const QImage actual(prefix + QLatin1String(".png"));
        QVERIFY(!actual.isNull());
        // In update mode the new picture replaces the expected one before the comparison, which
        // then passes.
        if (update)
            QVERIFY(actual.save(dir + image));
        const QImage expected(dir + image);
        // The image name is the failure message, so a failing page can be found.
        QVERIFY2(differingShare(actual, expected) < 0.004, qPrintable(image));
    }
}

// Three inputs that must not load: text that is not XML, XML that is not well-formed, and
// well-formed XML without a report element.
void TestReportGolden::badTemplateFailsClearly_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("not a template") << QByteArray("this is not a report");
    QTest::newRow("broken XML") << QByteArray("<CONFIG><report><Pages></report></CONFIG>");
    QTest::newRow("no report element") << QByteArray("<CONFIG><Other/></CONFIG>");
}

void TestReportGolden::badTemplateFailsClearly()
{
    QFETCH(QByteArray, content);
    const QString path = m_out.filePath(QStringLiteral("bad.xml"));
    writeFile(path, content);
    const QString pdf = m_out.filePath(QStringLiteral("bad.pdf"));
    // Removed first, so the final check shows this row's run created no PDF rather than finding
    // none left from an earlier row.
    QFile::remove(pdf);
    const Run rendered = run(tool(), {QStringLiteral("render"), path, pdf});
    // Exit code 2 is what every row requires for a template that fails to load.
    QCOMPARE(rendered.exitCode, 2);
    // The message must name the template file and carry the load error text followed by an opening
    // parenthesis.
    QVERIFY2(rendered.err.contains(QStringLiteral("bad.xml: Raportin lataus epäonnistui (")), qPrintable(rendered.err));
    QVERIFY(!QFile::exists(pdf));
}

// Renders one fixture without data and lists its fonts with pdffonts.
void TestReportGolden::fontsAreEmbedded()
{
    const QString pdf = m_out.filePath(QStringLiteral("fonts.pdf"));
    const Run rendered =
        run(tool(), {QStringLiteral("render"), goldenDir() + QLatin1String("/lazreport/template.xml"), pdf});
    QVERIFY2(rendered.exitCode == 0, qPrintable(rendered.err));
    const Run fonts = run(QStringLiteral("pdffonts"), {pdf});
    QCOMPARE(fonts.exitCode, 0);
    // pdffonts prints two heading lines before one line per font, so mid(2) keeps only the font
    // lines.
    const QStringList lines = fonts.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
    // Arial, Times New Roman and Courier New print with their metric-compatible Liberation fonts.
    for (const char* family : {"LiberationSans", "LiberationSerif", "LiberationMono"})
        QVERIFY2(fonts.out.contains(QLatin1String(family)), qPrintable(fonts.out));
    // After runs of spaces are collapsed, the fifth field from the end is the embedded column;
    // counting from the end avoids the name and type columns, where the type can contain spaces.
    for (const QString& line : lines)
        QVERIFY2(line.simplified().section(QLatin1Char(' '), -5, -5) == QLatin1String("yes"), qPrintable(line));
}

RUVO_TEST_MAIN(TestReportGolden, QCoreApplication)
#include "test_reportgolden.moc"
