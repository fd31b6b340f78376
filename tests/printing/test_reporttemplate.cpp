/*
 * Tests the template layer without rendering anything: the path-based XML settings store, loading
 * templates from text, writing them back, pictures, colours, paper sizes, the expression
 * evaluator, value formatting and the splitting of memo text at brackets. Most tests read fixtures
 * from the same golden report folders that the golden tests render, so both suites rely on the
 * same templates. Load and save are checked as a round trip: load, save, load again, then compare
 * either object fields or the saved text itself. Expected numbers in the expression and format
 * rows are written with a decimal comma.
 */
#include "printing/ReportExpression.h"
#include "printing/ReportTemplate.h"
#include "printing/RuvoXMLConfig.h"
#include "tests/support/TestSupport.h"

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>

namespace {

// A missing fixture stops the whole test program with qFatal instead of failing a single row; the
// name is relative to the reports folder.
QString fixture(const QString& name)
{
    QFile file(testDataPath(QStringLiteral("reports/") + name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return QString::fromUtf8(file.readAll());
}

// Gives an invalid QVariant for an unknown name, which the "unknown variable" row relies on to get
// empty text.
QVariant lookupIn(const QVariantMap& values, const QString& name)
{
    return values.value(name);
}

} // namespace

// Data rows supply inputs and expected results; each test function compares one call per row.
class TestReportTemplate : public QObject
{
    Q_OBJECT

private slots:
    void xmlConfigPaths();
    void xmlConfigWritesWhatItReads();
    void loadTemplateText_data();
    void loadTemplateText();
    void loadFailures_data();
    void loadFailures();
    void readsTheLayout();
    void writeThenReadKeepsTemplate();
    void editKeepsUnknownParts();
    void newObjectsRoundTrip();
    void pictureFiles();
    void colours_data();
    void colours();
    void designSize_data();
    void designSize();
    void expressions_data();
    void expressions();
    void formats_data();
    void formats();
    void expandVariables_data();
    void expandVariables();
};

// Each path lists element names joined by '/' and ends with an attribute name, as the hand-made
// XML below shows with "a/Value".
void TestReportTemplate::xmlConfigPaths()
{
    TRuvoXMLConfig xml;
    xml.SetValue(QStringLiteral("report/Pages/Page1/Name/Value"), QStringLiteral("Sivu"));
    xml.SetInt(QStringLiteral("report/Pages/Page1/Margins/left/Value"), 36);
    xml.SetBool(QStringLiteral("report/Pages/PrintToDefault/Value"), true);
    // Setting values creates the CONFIG root element.
    QCOMPARE(xml.Document().documentElement().tagName(), QStringLiteral("CONFIG"));
    QCOMPARE(xml.GetValue(QStringLiteral("report/Pages/Page1/Name/Value"), QString()), QStringLiteral("Sivu"));
    // Hand-written templates may differ in case.
    QCOMPARE(xml.GetInt(QStringLiteral("report/pages/page1/Margins/Left/Value"), 0), 36);
    // A missing element gives back the default.
    QCOMPARE(xml.GetInt(QStringLiteral("report/Pages/Page1/Missing/Value"), 7), 7);
    // SetBool stores true as the text "True".
    QCOMPARE(xml.GetValue(QStringLiteral("report/Pages/PrintToDefault/Value"), QString()), QStringLiteral("True"));
    QVERIFY(xml.GetBool(QStringLiteral("report/Pages/PrintToDefault/Value"), false));
    QVERIFY(!xml.HasValue(QStringLiteral("report/Pages/Page1/Name/Other")));

    xml.LoadFromText(
        QStringLiteral("<CONFIG><a Value=\"1\"><b Value=\"x2\" n=\"$1F\"/><c Value=\"False\"/></a></CONFIG>"));
    QVERIFY(xml.GetBool(QStringLiteral("a/Value"), false)); // the report pack's older files write 1
    // "x2" is not an integer, so the default is returned.
    QCOMPARE(xml.GetInt(QStringLiteral("a/b/Value"), -1), -1);
    // A '$' prefix marks hexadecimal: "$1F" reads as 31.
    QCOMPARE(xml.GetInt(QStringLiteral("a/b/n"), -1), 31);
    QVERIFY(!xml.GetBool(QStringLiteral("a/c/Value"), true));
    // Text that is not well-formed raises ERuvoError instead of loading partly.
    QVERIFY_THROWS_EXCEPTION(ERuvoError, xml.LoadFromText(QStringLiteral("<CONFIG><a></CONFIG>")));
}

void TestReportTemplate::xmlConfigWritesWhatItReads()
{
    // Line breaks, quotes, markup and characters XML cannot carry.
    const QString value =
        QStringLiteral("rivi 1\nrivi 2\r\n\t\"<&>' äö €") + QChar(0) + QChar(0x1F) + QStringLiteral("x");
    TRuvoXMLConfig xml;
    xml.SetValue(QStringLiteral("report/Memo/Value"), value);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    xml.SaveToStream(buffer);
    // Output is UTF-8 with an XML declaration.
    QVERIFY(bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    buffer.close();
    // The same buffer is reopened for reading so the saved bytes are loaded back.
    buffer.open(QIODevice::ReadOnly);
    TRuvoXMLConfig again;
    again.LoadFromStream(buffer);
    // Only the two characters XML cannot carry are dropped; line breaks, carriage returns, tabs,
    // quotes, markup characters and non-ASCII text survive.
    QCOMPARE(again.GetValue(QStringLiteral("report/Memo/Value"), QString()),
             QStringLiteral("rivi 1\nrivi 2\r\n\t\"<&>' äö €x"));
}

void TestReportTemplate::loadTemplateText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pages");
    const QString xml = fixture(QStringLiteral("golden/masterdetail/template.xml"));
    // Empty text gives a template with no pages rather than a load error.
    QTest::newRow("empty clears") << QString() << 0;
    QTest::newRow("XML") << xml << 1;
    QTest::newRow("Base64 of XML") << QString::fromLatin1(xml.toUtf8().toBase64()) << 1;
    // Inserting "\r\n" after every "A" shows that line breaks inside Base64 are skipped while
    // decoding.
    QTest::newRow("Base64 with line breaks") << QString::fromLatin1(xml.toUtf8().toBase64(QByteArray::Base64Encoding))
                                                    .replace(QStringLiteral("A"), QStringLiteral("A\r\n"))
                                             << 1;
    QTest::newRow("report pack file") << fixture(QStringLiteral("golden/lazreport/template.xml")) << 1;
}

void TestReportTemplate::loadTemplateText()
{
    QFETCH(QString, text);
    QFETCH(int, pages);
    const ReportTemplate report = LoadReportTemplate(text);
    QCOMPARE(static_cast<int>(report.Pages.size()), pages);
}

void TestReportTemplate::loadFailures_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("plain text") << QStringLiteral("Lasku");
    // Base64 that decodes to text which is not XML still fails.
    QTest::newRow("Base64 of plain text") << QString::fromLatin1(QByteArray("Lasku 123").toBase64());
    QTest::newRow("not well-formed") << QStringLiteral("<CONFIG><report><Pages></report>");
    QTest::newRow("no report") << QStringLiteral("<CONFIG><Other/></CONFIG>");
    QTest::newRow("HTML") << QStringLiteral("<html><body>x</body></html>");
    // Four binary bytes, decoded from Base64, must also fail.
    QTest::newRow("binary after Base64") << QString::fromLatin1(QByteArray("\x19\x00\x01\xFF", 4).toBase64());
}

// Every failure raises EReportLoadError with the same fixed message and a detail that is not
// empty; the golden test expects that same text in the tool's error output.
void TestReportTemplate::loadFailures()
{
    QFETCH(QString, text);
    try {
        LoadReportTemplate(text);
        QFAIL("loaded");
    } catch (const EReportLoadError& e) {
        QCOMPARE(e.Message(), QStringLiteral("Raportin lataus epäonnistui"));
        QVERIFY(!e.Detail().isEmpty());
    }
}

void TestReportTemplate::readsTheLayout()
{
    const ReportTemplate report = LoadReportTemplate(fixture(QStringLiteral("golden/pictures/template.xml")));
    QCOMPARE(report.Pages.size(), size_t(1));
    const ReportPage& page = report.Pages.front();
    // Paper code 9 is the A4 code used in designSize_data, which gives the same size.
    QCOMPARE(page.PaperSize, 9);
    QCOMPARE(page.DesignSize(), QSize(752, 1071));
    QVERIFY(!page.UseMargins);

    const ReportObject* logo = page.FindObject(QStringLiteral("Logo"));
    QVERIFY(logo);
    QCOMPARE(logo->Kind, ReportObjectKind::Picture);
    QCOMPARE(logo->Rect(), QRect(20, 20, 192, 74));
    // The picture is decoded at its own 40 by 20 pixels, independent of its 192 by 74 frame.
    QCOMPARE(logo->Picture.size(), QSize(40, 20));
    QCOMPARE(logo->Picture.pixelColor(0, 0), QColor(220, 40, 40));
    QCOMPARE(logo->FrameBorders, frbAll);

    const ReportObject* filled = page.FindObject(QStringLiteral("Filled"));
    QVERIFY(filled);
    QCOMPARE(filled->Memo, QStringLiteral("Täytetty laatikko\n"));
    QCOMPARE(filled->Alignment, taCenter);
    QCOMPARE(filled->Layout, tlCenter);
    QCOMPARE(ReportColor(filled->FillColor), QColor(0, 0, 0x80));
    QCOMPARE(filled->FrameWidth, 2.0);
    // Flags compare as the two flags combined.
    QCOMPARE(filled->Flags, quint16(flStretched | flWordWrap));

    const ReportObject* oval = page.FindObject(QStringLiteral("Oval"));
    QVERIFY(oval);
    QCOMPARE(oval->Kind, ReportObjectKind::Shape);
    QCOMPARE(oval->ShapeType, frstEllipse);
    const ReportObject* band = page.FindObject(QStringLiteral("ReportTitle1"));
    QVERIFY(band);
    QCOMPARE(band->BandType, btReportTitle);

    const ReportTemplate pack = LoadReportTemplate(fixture(QStringLiteral("golden/lazreport/template.xml")));
    const ReportObject* barcode = pack.Pages.front().FindObject(QStringLiteral("BarCode1"));
    QVERIFY(barcode);
    // An object class the engine does not model loads as Other and keeps its class name.
    QCOMPARE(barcode->Kind, ReportObjectKind::Other);
    QCOMPARE(barcode->ClassName, QStringLiteral("TfrBarCodeView"));
    QCOMPARE(pack.Title, QStringLiteral("Vanha malli"));
    const ReportObject* styled = pack.Pages.front().FindObject(QStringLiteral("S1"));
    QVERIFY(styled->Font.Bold && styled->Font.Italic && !styled->Font.Underline);
    QCOMPARE(styled->Font.Name, QStringLiteral("Times New Roman"));
    QCOMPARE(styled->Font.Size, 14);
}

void TestReportTemplate::writeThenReadKeepsTemplate()
{
    // Every golden fixture folder name used by this suite is round-tripped.
    for (const char* name : {"flow", "stretch", "masterdetail", "twopages", "expressions", "pictures", "lazreport"}) {
        const ReportTemplate first =
            LoadReportTemplate(fixture(QStringLiteral("golden/%1/template.xml").arg(QLatin1String(name))));
        const QString written = SaveReportTemplate(first);
        QVERIFY(written.startsWith(QStringLiteral("<?xml")));
        QVERIFY(written.contains(QStringLiteral("<CONFIG>\n  <report>")));
        const ReportTemplate second = LoadReportTemplate(written);
        // Saving the reloaded template must reproduce the same text, so a single pass makes the
        // output stable.
        QCOMPARE(SaveReportTemplate(second), written);
        QCOMPARE(second.Pages.size(), first.Pages.size());
        for (size_t p = 0; p < first.Pages.size(); ++p) {
            const ReportPage& a = first.Pages[p];
            const ReportPage& b = second.Pages[p];
            QCOMPARE(b.DesignSize(), a.DesignSize());
            QCOMPARE(b.Objects.size(), a.Objects.size());
            for (size_t i = 0; i < a.Objects.size(); ++i) {
                QCOMPARE(b.Objects[i].Name, a.Objects[i].Name);
                QCOMPARE(b.Objects[i].Rect(), a.Objects[i].Rect());
                QCOMPARE(b.Objects[i].Memo, a.Objects[i].Memo);
                QCOMPARE(b.Objects[i].Flags, a.Objects[i].Flags);
                QCOMPARE(b.Objects[i].Font.Size, a.Objects[i].Font.Size);
                QCOMPARE(b.Objects[i].PictureData, a.Objects[i].PictureData);
            }
        }
    }
}

void TestReportTemplate::editKeepsUnknownParts()
{
    ReportTemplate report = LoadReportTemplate(fixture(QStringLiteral("golden/lazreport/template.xml")));
    ReportPage& page = report.Pages.front();
    ReportObject* memo = page.FindObject(QStringLiteral("S2"));
    memo->Left += 8;
    memo->Font.Name = QStringLiteral("Arial");
    memo->Font.Bold = true;
    memo->Memo = QStringLiteral("Muutettu [Nimi]");
    // Removes the first object, which must be the group header, as the check at the end shows.
    page.Objects.erase(page.Objects.begin()); // the group header band
    // The swap checks that the saved order follows the order of Objects.
    std::swap(page.Objects[0], page.Objects[1]);
    const QString written = SaveReportTemplate(report);

    // Parts the engine does not model stay as they were.
    QVERIFY(written.contains(QStringLiteral("<BarType Value=\"bcCodeEAN13\"/>")));
    QVERIFY(written.contains(QStringLiteral("<HighlightStr Value=\"\"/>")));
    QVERIFY(written.contains(QStringLiteral("<ReportCreateDate Value=\"2024-01-01 00:00:00\"/>")));
    QVERIFY(written.contains(QStringLiteral("<FVal>")));
    const ReportTemplate again = LoadReportTemplate(written);
    const ReportPage& p = again.Pages.front();
    QCOMPARE(p.Objects.size(), page.Objects.size());
    QCOMPARE(p.Objects[0].Name, page.Objects[0].Name);
    const ReportObject* edited = p.FindObject(QStringLiteral("S2"));
    // The fixture's S2 starts at Left 20, so moving it by 8 gives 28.
    QCOMPARE(edited->Left, 28);
    QCOMPARE(edited->Font.Name, QStringLiteral("Arial"));
    // Underline comes from the fixture, so changing the name and bold keeps the other font fields.
    QVERIFY(edited->Font.Bold && edited->Font.Underline);
    QCOMPARE(edited->Memo, QStringLiteral("Muutettu [Nimi]"));
    QCOMPARE(p.FindObject(QStringLiteral("BarCode1"))->ClassName, QStringLiteral("TfrBarCodeView"));
    QVERIFY(!p.FindObject(QStringLiteral("GroupHeader1")));
}

void TestReportTemplate::newObjectsRoundTrip()
{
    ReportTemplate report = ReportTemplate::NewBlank();
    ReportPage& page = report.Pages.front();
    page.SetPaper(9, poLandscape);
    // A4 landscape, the same size as the "A4 landscape" row of designSize_data.
    QCOMPARE(page.DesignSize(), QSize(1064, 758));
    // UniqueName adds a number to the base name; on a page without such objects "MasterData"
    // becomes "MasterData1".
    page.Objects.push_back(
        ReportObject::NewBand(btMasterData, page.UniqueName(QStringLiteral("MasterData")), 40, 24, 1064));
    ReportObject memo = ReportObject::NewMemo(page.UniqueName(QStringLiteral("Memo")), QRect(20, 42, 200, 20),
                                              QStringLiteral("[Name]"));
    // Yellow is stored as the name "clYellow", as checked after reloading.
    memo.FillColor = ReportColorName(QColor(255, 255, 0));
    page.Objects.push_back(memo);
    ReportObject picture = ReportObject::NewPicture(QStringLiteral("Logo"), QRect(300, 42, 64, 32));
    QImage image(8, 4, QImage::Format_RGB32);
    image.fill(QColor(10, 200, 30));
    // A picture set from a QImage is stored as PNG data.
    picture.SetPicture(image);
    page.Objects.push_back(picture);
    // A line has height 0 and must still load back as a line.
    page.Objects.push_back(ReportObject::NewLine(QStringLiteral("Line1"), QRect(20, 70, 500, 0)));
    page.Objects.push_back(ReportObject::NewShape(QStringLiteral("Shape1"), QRect(20, 80, 50, 50), frstEllipse));

    const ReportTemplate again = LoadReportTemplate(SaveReportTemplate(report));
    const ReportPage& p = again.Pages.front();
    QCOMPARE(p.Orientation, poLandscape);
    QCOMPARE(p.DesignSize(), QSize(1064, 758));
    QCOMPARE(p.Objects.size(), size_t(5));
    QCOMPARE(p.Objects[0].BandType, btMasterData);
    QCOMPARE(p.Objects[0].Name, QStringLiteral("MasterData1"));
    QCOMPARE(p.Objects[1].Memo, QStringLiteral("[Name]"));
    QCOMPARE(p.Objects[1].FillColor, QStringLiteral("clYellow"));
    QCOMPARE(p.Objects[2].Picture.pixelColor(3, 2), QColor(10, 200, 30));
    QCOMPARE(p.Objects[2].PictureExt, QStringLiteral("png"));
    QCOMPARE(p.Objects[3].Kind, ReportObjectKind::Line);
    QCOMPARE(p.Objects[4].ShapeType, frstEllipse);
}

void TestReportTemplate::pictureFiles()
{
    QImage image(16, 8, QImage::Format_RGB32);
    image.fill(QColor(200, 30, 30));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(image.save(&buffer, "JPG"));
    ReportObject picture = ReportObject::NewPicture(QStringLiteral("Logo"), QRect(0, 0, 32, 16));
    // SetPictureData decodes the bytes and sets Picture from them.
    QVERIFY(picture.SetPictureData(jpeg, QStringLiteral("JPG")));
    QCOMPARE(picture.Picture.size(), QSize(16, 8));
    // A damaged file changes nothing.
    QVERIFY(!picture.SetPictureData(jpeg.left(20) + QByteArray(100, 'x'), QStringLiteral("jpg")));
    QVERIFY(!picture.SetPictureData(QByteArray(), QStringLiteral("png")));
    QCOMPARE(picture.PictureData, jpeg);

    ReportTemplate report = ReportTemplate::NewBlank();
    report.Pages.front().Objects.push_back(picture);
    const ReportTemplate again = LoadReportTemplate(SaveReportTemplate(report));
    const ReportObject& read = again.Pages.front().Objects.front();
    QCOMPARE(read.PictureData, jpeg); // kept as the file was, not converted
    // The extension given as "JPG" is stored in lower case.
    QCOMPARE(read.PictureExt, QStringLiteral("jpg"));
    QCOMPARE(read.Picture.size(), QSize(16, 8));
}

void TestReportTemplate::colours_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("color");
    QTest::newRow("name") << "clRed" << QColor(255, 0, 0);
    QTest::newRow("name any case") << "CLNAVY" << QColor(0, 0, 128);
    // Bytes are read as blue, green, red from high to low: 0x00FF8000 has red 0x00, green 0x80,
    // blue 0xFF.
    QTest::newRow("blue green red number") << "$00FF8000" << QColor(0, 128, 255);
    // The decimal 255 lands in the red byte.
    QTest::newRow("decimal") << "255" << QColor(255, 0, 0);
    QTest::newRow("none") << "clNone" << QColor();
    QTest::newRow("system colour") << "clWindow" << QColor(255, 255, 255);
    // A nonzero top byte marks a special value that maps to no colour.
    QTest::newRow("special number") << "$1FFFFFFF" << QColor();
    QTest::newRow("garbage") << "kirkas" << QColor();
}

void TestReportTemplate::colours()
{
    QFETCH(QString, text);
    QFETCH(QColor, color);
    // Every valid colour must also survive ReportColorName followed by ReportColor.
    QCOMPARE(ReportColor(text), color);
    if (color.isValid())
        QCOMPARE(ReportColor(ReportColorName(color)), color);
}

void TestReportTemplate::designSize_data()
{
    QTest::addColumn<int>("paper");
    QTest::addColumn<int>("orientation");
    QTest::addColumn<QSize>("size");
    QTest::newRow("A4") << 9 << int(poPortrait) << QSize(752, 1071);
    QTest::newRow("A4 landscape") << 9 << int(poLandscape) << QSize(1064, 758);
    QTest::newRow("A5") << 11 << int(poPortrait) << QSize(530, 758);
    // The landscape sizes are not simply the portrait sizes swapped, so each orientation has its
    // own row.
    QTest::newRow("Letter") << 1 << int(poPortrait) << QSize(773, 1008);
}

void TestReportTemplate::designSize()
{
    QFETCH(int, paper);
    QFETCH(int, orientation);
    QFETCH(QSize, size);
    ReportPage page;
    page.SetPaper(paper, static_cast<ReportOrientation>(orientation));
    QCOMPARE(page.DesignSize(), size);
}

void TestReportTemplate::expressions_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("expected");
    // 12345 / 100 = 123.45, printed with a decimal comma.
    QTest::newRow("cents to euros") << "[A] / 100"
                                    << "123,45";
    // 12345 / 5 = 2469 exactly, so no decimals are shown.
    QTest::newRow("whole result") << "[A] / 5"
                                  << "2469";
    QTest::newRow("difference") << "[A] - [B]"
                                << "12000";
    QTest::newRow("precedence") << "2 + 3 * 4"
                                << "14";
    QTest::newRow("parentheses") << "(2 + 3) * 4"
                                 << "20";
    // Unary minus binds before addition: -345 + 1 = -344.
    QTest::newRow("unary minus") << "-[B] + 1"
                                 << "-344";
    // The text "12,25" is read as 12.25, so doubling it gives 24,5.
    QTest::newRow("text number") << "[T] * 2"
                                 << "24,5";
    // Names without brackets are looked up as well: 12345 + 345 = 12690.
    QTest::newRow("plain names") << "A + B"
                                 << "12690";
    QTest::newRow("join texts") << "[N] + ' ' + 'Oy'"
                                << "Ruvo Oy";
    // Comparisons print as "True" or "False".
    QTest::newRow("comparison") << "[A] > [B]"
                                << "True";
    QTest::newRow("logic") << "([A] > 1) and not ([B] > 1000)"
                           << "True";
    QTest::newRow("mod") << "[A] mod 100"
                         << "45";
    // Each failing expression from here on must give empty text, not an exception.
    QTest::newRow("division by zero") << "[A] / 0"
                                      << "";
    QTest::newRow("mod by zero") << "[A] mod 0"
                                 << "";
    // 1e308 squared overflows the double range.
    QTest::newRow("overflow") << "[Big] * [Big]"
                              << "";
    QTest::newRow("unknown variable") << "[Missing] + 1"
                                      << "";
    QTest::newRow("operator without operand") << "[A] +"
                                              << "";
    QTest::newRow("two operators") << "[A] +* 2"
                                   << "";
    QTest::newRow("unclosed parenthesis") << "([A] + 1"
                                          << "";
    QTest::newRow("unclosed text") << "'abc"
                                   << "";
    QTest::newRow("function") << "Round([A])"
                              << "";
    QTest::newRow("text times number") << "[N] * 2"
                                       << "";
    // Five thousand nested parentheses must also end with empty text.
    QTest::newRow("deep nesting") << QString(5000, QLatin1Char('(')) + QLatin1Char('1') +
                                         QString(5000, QLatin1Char(')'))
                                  << "";
}

void TestReportTemplate::expressions()
{
    QFETCH(QString, expression);
    QFETCH(QString, expected);
    const QVariantMap values = {{QStringLiteral("A"), 12345},
                                {QStringLiteral("B"), 345},
                                {QStringLiteral("T"), QStringLiteral("12,25")},
                                {QStringLiteral("N"), QStringLiteral("Ruvo")},
                                {QStringLiteral("Big"), 1.0e308}};
    const QVariant result =
        EvaluateReportExpression(expression, [&](const QString& name, bool) { return lookupIn(values, name); });
    QCOMPARE(ReportValueText(result), expected);
}

void TestReportTemplate::formats_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("formatStr");
    QTest::addColumn<QString>("expected");
    const QString nbsp(QChar(0xA0));
    QTest::newRow("text") << QVariant(1.5) << 0 << ""
                          << "1,5";
    // 2.125 prints as 2,13, so the halfway digit rounds up.
    QTest::newRow("up to two decimals") << QVariant(2.125) << (0x01000000 | ',') << ""
                                        << "2,13";
    QTest::newRow("fixed decimals") << QVariant(2) << (0x01010000 | 0x300 | '.') << ""
                                    << "2.000";
    // Groups of thousands are separated by a no-break space.
    QTest::newRow("thousands") << QVariant(1234567.5) << (0x01030200 | ',') << ""
                               << "1" + nbsp + "234" + nbsp + "567,50";
    // In the pattern ',' groups thousands and '.' marks the decimals, printed with the format's
    // comma; the minus sign is kept.
    QTest::newRow("pattern") << QVariant(-1234.5) << (0x01040000 | ',') << "#,##0.00 €"
                             << "-1" + nbsp + "234,50 €";
    // Negative values use the section after ';', where the parentheses replace the sign.
    QTest::newRow("pattern of negatives") << QVariant(-5) << (0x01040000 | ',') << "0.0;(0.0)"
                                          << "(5,0)";
    QTest::newRow("number from text") << QVariant(QStringLiteral("12,5")) << (0x01010000 | 0x200 | ',') << ""
                                      << "12,50";
    // Text that is not a number prints unchanged.
    QTest::newRow("not a number") << QVariant(QStringLiteral("abc")) << (0x01010000 | 0x200 | ',') << ""
                                  << "abc";
    // In this pattern "mm" means the month.
    QTest::newRow("date pattern") << QVariant(QDate(2024, 5, 7)) << 0x02040000 << "dd.mm.yyyy"
                                  << "07.05.2024";
    QTest::newRow("yes/no") << QVariant(0) << 0x04040000 << "Ei;Kyllä"
                            << "Ei";
    // Zero picks the first part of "Ei;Kyllä", and any other value such as 3 picks the second.
    QTest::newRow("yes/no other") << QVariant(3) << 0x04040000 << "Ei;Kyllä"
                                  << "Kyllä";
}

void TestReportTemplate::formats()
{
    QFETCH(QVariant, value);
    QFETCH(int, format);
    QFETCH(QString, formatStr);
    QFETCH(QString, expected);
    QCOMPARE(FormatReportValue(value, format, formatStr), expected);
}

void TestReportTemplate::expandVariables_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("expected");
    QTest::newRow("one") << "Nimi: [Name]"
                         << "Nimi: <Name>";
    // Only the outer brackets are removed; the inner "[A]" goes to the callback as it is.
    QTest::newRow("expression") << "[[A] / 100] euroa"
                                << "<[A] / 100> euroa";
    // A ']' inside quotes does not close the bracket.
    QTest::newRow("bracket in quotes") << "[Fn(']')] x"
                                       << "<Fn(']')> x";
    QTest::newRow("two") << "[a][b]"
                         << "<a><b>";
    // Text with an unclosed bracket stays as it is.
    QTest::newRow("unclosed") << "a [b"
                              << "a [b";
    QTest::newRow("no brackets") << "plain"
                                 << "plain";
}

void TestReportTemplate::expandVariables()
{
    QFETCH(QString, line);
    QFETCH(QString, expected);
    QCOMPARE(ExpandReportVariables(
                 line, [](const QString& inner) -> QString { return QLatin1Char('<') + inner + QLatin1Char('>'); }),
             expected);
}

RUVO_TEST_MAIN(TestReportTemplate, QGuiApplication)
#include "test_reporttemplate.moc"
