/*
 * Tests for the report engine, built on the Qt Test framework. Each test builds a report template
 * in code with Design, or loads one from fixture text, and copies it into a Report. The test then
 * attaches datasets and the OnGetValue and OnEnterRect callbacks and calls PrepareReport. Finally
 * it inspects the draw items of Prepared().Pages through texts, allTexts and findText. ListData
 * backs datasets with in-memory records, and its lambdas capture the ListData by pointer, so it
 * must outlive the Report that uses it. The PDF tests run the external pdftotext and pdfinfo
 * programs and compare their standard output.
 */
#include "printing/ReportEngine.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// A one-page A4 template built through the object model.
struct Design
{
    ReportTemplate Template = ReportTemplate::NewBlank();

    // Returns the last page, so after Template.Pages.emplace_back() every later Band, Memo or
    // Picture call goes to the new page; designPagesStartNewSheets and pdfExport rely on this.
    ReportPage& Page() { return Template.Pages.back(); }

    // Appends a band 752 design pixels wide, the same as the design width that designDrawing
    // checks. Names come from UniqueName, so the order of Band calls decides names such as "Band4"
    // that badGeometryDoesNotBreak writes into Child. Returns the Design so a Memo can be chained
    // onto the same page.
    Design& Band(ReportBandType type, int top, int height, const QString& dataset = QString(), quint16 flags = 0)
    {
        // The dataset string doubles as a record count when it is a number, such as "3"; see the
        // "count in the template" row of datasetsOfTheTemplate.
        ReportObject band = ReportObject::NewBand(type, Page().UniqueName(QStringLiteral("Band")), top, height, 752);
        band.DatasetStr = dataset;
        // ORed onto whatever flags NewBand sets, unlike Memo, which replaces them.
        band.Flags |= flags;
        Page().Objects.push_back(band);
        return *this;
    }

    // Only appends the memo to the page, with no link to a band; the tests give each memo a top
    // inside the span of the band added just before it.
    Design& Memo(const QString& text, const QRect& rect, quint16 flags = flWordWrap)
    {
        ReportObject memo = ReportObject::NewMemo(Page().UniqueName(QStringLiteral("Memo")), rect, text);
        // Assigned rather than ORed, so passing 0 turns word wrap off (wordWrapOnlyWhenAsked) and
        // passing flStretched without flWordWrap gives an unwrapped stretched memo.
        memo.Flags = flags;
        Page().Objects.push_back(memo);
        return *this;
    }

    // Takes an explicit name instead of UniqueName so that OnEnterRect and FindObject can find the
    // picture by that name.
    Design& Picture(const QString& name, const QRect& rect)
    {
        Page().Objects.push_back(ReportObject::NewPicture(name, rect));
        return *this;
    }
};

// A dataset over a list of records whose fields answer variables.
struct ListData
{
    std::vector<QVariantMap> Records;
    // Index of the current record; a value equal to Records.size() means end of data.
    int Position = 0;
    // Counts calls to First, so a test can check how often the engine restarted the dataset.
    int Firsts = 0;

    // The lambdas capture this. Copying or moving the ListData after this call would leave them
    // pointing at the old object.
    ReportDataset Dataset()
    {
        ReportDataset d;
        d.First = [this] {
            Position = 0;
            ++Firsts;
        };
        d.Next = [this] { ++Position; };
        // True at once when Records is empty, so an empty list yields no records.
        d.Eof = [this] { return Position >= static_cast<int>(Records.size()); };
        return d;
    }

    // Returns an invalid QVariant past the end. The OnGetValue in masterDetailAndSubDetail uses
    // that invalid value to fall through to an outer dataset.
    QVariant Value(const QString& name) const
    {
        return Position < static_cast<int>(Records.size()) ? Records[static_cast<size_t>(Position)].value(name)
                                                           : QVariant();
    }
};

// Collects the text items of one sheet in drawing order, leaving out fills, images and other
// kinds.
QStringList texts(const PreparedPage& page)
{
    QStringList result;
    for (const ReportDrawItem& item : page.Items) {
        if (item.Kind == ReportDrawItem::TextItem)
            result << item.Text;
    }
    return result;
}

// Texts of all sheets, sheet after sheet, so order across pages is compared too.
QStringList allTexts(const Report& report)
{
    QStringList result;
    for (const PreparedPage& page : report.Prepared().Pages)
        result << texts(page);
    return result;
}

// Returns the first exact match or nullptr. bandThatDoesNotFitStartsNewSheet dereferences the
// result without a null check, so a missing text there crashes rather than fails.
const ReportDrawItem* findText(const PreparedPage& page, const QString& text)
{
    for (const ReportDrawItem& item : page.Items) {
        if (item.Kind == ReportDrawItem::TextItem && item.Text == text)
            return &item;
    }
    return nullptr;
}

// Waits at most 60 seconds and returns only standard output. When the program cannot be started,
// the result is empty and the caller's comparison fails.
QString runTool(const QString& program, const QStringList& args)
{
    QProcess process;
    process.start(program, args);
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data supplies rows that the slot of
// the same name reads with QFETCH.
class TestReportEngine : public QObject
{
    Q_OBJECT

private slots:
    void masterDetailAndSubDetail();
    void masterWithoutDetailsIsSkippedUnlessAsked();
    void getValueSeesNamesAndExpressions();
    void engineVariables();
    void enterRectPutsPicture();
    void enterRectTextPrintsAsGiven();
    void datasetsOfTheTemplate_data();
    void datasetsOfTheTemplate();
    void bandThatDoesNotFitStartsNewSheet();
    void footerAtBottomOfEverySheet();
    void textLongerThanSheetSplitsWithoutLoss();
    void stretchedObjectsFollowTheBand();
    void textPositions_data();
    void textPositions();
    void wordWrapOnlyWhenAsked();
    void designPagesStartNewSheets();
    void limitsStopRunawayReports_data();
    void limitsStopRunawayReports();
    void badGeometryDoesNotBreak();
    void renderingIsRepeatable();
    void pdfExport();
    void pdfExportFailure();
    void emptyReport();
    void loadFailureKeepsTemplate();
    void designDrawing();
    void damagedPictureIsSkipped();
};

void TestReportEngine::masterDetailAndSubDetail()
{
    Design d;
    // Band dataset names differ in case from the registered ones ("visits" vs "Visits"); names
    // match regardless of case, as datasetsOfTheTemplate also shows.
    d.Band(btMasterData, 40, 20, QStringLiteral("Clients")).Memo(QStringLiteral("M [Name]"), QRect(20, 40, 300, 18));
    d.Band(btDetailData, 70, 20, QStringLiteral("visits")).Memo(QStringLiteral("D [Visit]"), QRect(40, 70, 300, 18));
    d.Band(btSubDetailData, 100, 20, QStringLiteral("Fields"))
        .Memo(QStringLiteral("S [Field]"), QRect(60, 100, 300, 18));
    ListData clients{
        {{{QStringLiteral("Name"), QStringLiteral("Aino")}}, {{QStringLiteral("Name"), QStringLiteral("Eino")}}}};
    // Each detail pass restarts for the current master record.
    std::map<QString, std::vector<QVariantMap>> visitsOf = {
        {QStringLiteral("Aino"),
         {{{QStringLiteral("Visit"), QStringLiteral("A1")}}, {{QStringLiteral("Visit"), QStringLiteral("A2")}}}},
        {QStringLiteral("Eino"), {{{QStringLiteral("Visit"), QStringLiteral("E1")}}}}};
    ListData visits;
    ListData fields;
    Report report;
    report.Template = d.Template;
    report.AddDataset(QStringLiteral("Clients"), clients.Dataset());
    ReportDataset visitSet = visits.Dataset();
    // Replaces the First from ListData::Dataset to reload the visits of the client under the
    // cursor, so it must keep the Firsts count itself. Aino gets A1 and A2, Eino gets E1.
    visitSet.First = [&] {
        visits.Records = visitsOf[clients.Value(QStringLiteral("Name")).toString()];
        visits.Position = 0;
        ++visits.Firsts;
    };
    report.AddDataset(QStringLiteral("Visits"), visitSet);
    ReportDataset fieldSet = fields.Dataset();
    // The sub-detail is rebuilt from the current visit, giving two fields per visit, for example
    // "A1.x" and "A1.y". This First does not count, so fields.Firsts stays 0.
    fieldSet.First = [&] {
        const QString visit = visits.Value(QStringLiteral("Visit")).toString();
        fields.Records = {{{QStringLiteral("Field"), QString(visit + QLatin1String(".x"))}},
                          {{QStringLiteral("Field"), QString(visit + QLatin1String(".y"))}}};
        fields.Position = 0;
    };
    report.AddDataset(QStringLiteral("Fields"), fieldSet);
    report.OnGetValue = [&](const QString& name, QVariant& value) {
        // Searched innermost first, so a name in the sub-detail record shadows the same name in
        // visits or clients. A name found nowhere leaves value unset.
        for (const ListData* data : {&fields, &visits, &clients}) {
            const QVariant v = data->Value(name);
            if (v.isValid()) {
                value = v;
                return;
            }
        }
    };
    QVERIFY(report.PrepareReport());
    QCOMPARE(allTexts(report), QStringList({"M Aino", "D A1", "S A1.x", "S A1.y", "D A2", "S A2.x", "S A2.y", "M Eino",
                                            "D E1", "S E1.x", "S E1.y"}));
    // Clients start once, while visits restart once per client record: two clients give 2.
    QCOMPARE(clients.Firsts, 1);
    QCOMPARE(visits.Firsts, 2);
}

void TestReportEngine::masterWithoutDetailsIsSkippedUnlessAsked()
{
    // Runs the same template twice, once without and once with flBandPrintIfSubsetEmpty on the
    // master band.
    for (const bool printEmpty : {false, true}) {
        Design d;
        d.Band(btMasterHeader, 10, 20).Memo(QStringLiteral("Otsikko"), QRect(20, 10, 300, 18));
        // "1" is a record count, so the master has one record, whose detail dataset Counted(0) is
        // empty.
        d.Band(btMasterData, 40, 20, QStringLiteral("1"), printEmpty ? flBandPrintIfSubsetEmpty : 0)
            .Memo(QStringLiteral("Asiakas"), QRect(20, 40, 300, 18));
        d.Band(btDetailData, 70, 20, QStringLiteral("Empty")).Memo(QStringLiteral("Käynti"), QRect(40, 70, 300, 18));
        Report report;
        report.Template = d.Template;
        report.AddDataset(QStringLiteral("Empty"), ReportDataset::Counted(0));
        QVERIFY(report.PrepareReport());
        // Without the flag nothing prints, not even the master header; with it the header and
        // master print while the empty detail still prints nothing.
        QCOMPARE(allTexts(report), printEmpty ? QStringList({"Otsikko", "Asiakas"}) : QStringList());
    }
}

void TestReportEngine::getValueSeesNamesAndExpressions()
{
    Design d;
    d.Band(btReportTitle, 10, 80)
        .Memo(QStringLiteral("[[A] / 100] euroa"), QRect(20, 10, 300, 18))
        .Memo(QStringLiteral("[Known] ja [Unknown]"), QRect(20, 30, 300, 18))
        .Memo(QStringLiteral("[Lines]"), QRect(20, 50, 300, 60));
    QStringList asked;
    Report report;
    report.Template = d.Template;
    // Records every name asked for and answers three of them. "Unknown" gets no value and prints
    // as nothing, leaving "tunnettu ja".
    report.OnGetValue = [&](const QString& name, QVariant& value) {
        asked << name;
        if (name == QLatin1String("A"))
            value = 12345;
        else if (name == QLatin1String("Known"))
            value = QStringLiteral("tunnettu");
        else if (name == QLatin1String("Lines"))
            value = QString(QStringLiteral("eka\r\ntoka\rkolmas\tja") + QChar(0) + QStringLiteral("neljäs"));
    };
    QVERIFY(report.PrepareReport());
    // Line breaks of any kind break lines; a tab is spaces; other control characters do not print.
    QCOMPARE(allTexts(report), QStringList({"123,45 euroa", "tunnettu ja", "eka", "toka", "kolmas    janeljäs"}));
    // The whole bracket is offered first, as the report pack does; then the names inside it.
    QVERIFY(asked.contains(QStringLiteral("[A] / 100")));
    QVERIFY(asked.contains(QStringLiteral("A")));
    QVERIFY(asked.contains(QStringLiteral("Unknown")));
}

void TestReportEngine::engineVariables()
{
    Design d;
    // flBandOnFirstPage is needed here for the header to appear on sheet 1 as well as sheet 2.
    d.Band(btPageHeader, 10, 20, QString(), flBandOnFirstPage)
        .Memo(QStringLiteral("[DATE] [PAGE#]/[TOTALPAGES] [REPORTTITLE]"), QRect(20, 10, 500, 18));
    // Three records of 500 pixels: after the 20-high header, two bands fit in the 1071-pixel sheet
    // (20 + 1000), and the third moves to sheet 2. That is why [TOTALPAGES] reads 2 already on
    // sheet 1.
    d.Band(btMasterData, 40, 500, QStringLiteral("3")).Memo(QStringLiteral("Rivi [LINE#]"), QRect(20, 40, 300, 18));
    Report report;
    report.Template = d.Template;
    report.Template.Title = QStringLiteral("Raportti");
    // Fixes [DATE] so the expected header text does not depend on when the test runs.
    report.PrintDate = EncodeDate(2024, 5, 17);
    QVERIFY(report.PrepareReport());
    QCOMPARE(report.Prepared().Pages.size(), size_t(2));
    QCOMPARE(texts(report.Prepared().Pages[0]), QStringList({"17.5.2024 1/2 Raportti", "Rivi 1", "Rivi 2"}));
    QCOMPARE(texts(report.Prepared().Pages[1]), QStringList({"17.5.2024 2/2 Raportti", "Rivi 3"}));
}

void TestReportEngine::enterRectPutsPicture()
{
    Design d;
    d.Band(btMasterData, 40, 170, QStringLiteral("2"));
    d.Picture(QStringLiteral("BodyImage"), QRect(20, 40, 156, 162));
    d.Picture(QStringLiteral("BodyImage2"), QRect(206, 40, 156, 162));
    QImage image(30, 60, QImage::Format_RGB32);
    image.fill(Qt::red);
    int entered = 0;
    Report report;
    report.Template = d.Template;
    // Called once per picture per record, so two pictures and two records give 4 calls. Only
    // BodyImage gets an image; BodyImage2 stays empty and draws no image item.
    report.OnEnterRect = [&](ReportEnteredObject& object) {
        ++entered;
        if (object.View.Name == QLatin1String("BodyImage"))
            object.Picture = image;
    };
    QVERIFY(report.PrepareReport());
    QCOMPARE(entered, 4);
    std::vector<QRectF> drawn;
    for (const ReportDrawItem& item : report.Prepared().Pages[0].Items) {
        if (item.Kind == ReportDrawItem::ImageItem) {
            QCOMPARE(item.Picture, image);
            drawn.push_back(item.Rect);
        }
    }
    QCOMPARE(drawn.size(), size_t(2));
    // Stretched, keeping its shape, centred in the frame.
    QCOMPARE(drawn[0], QRectF(57.5, 0, 81, 162));
}

void TestReportEngine::enterRectTextPrintsAsGiven()
{
    Design d;
    d.Band(btReportTitle, 10, 40).Memo(QStringLiteral("[Name]"), QRect(20, 10, 300, 18));
    Report report;
    report.Template = d.Template;
    // Would answer every name, but the text set in OnEnterRect wins and is printed without
    // expanding its brackets.
    report.OnGetValue = [](const QString&, QVariant& value) { value = QStringLiteral("ei tätä"); };
    report.OnEnterRect = [](ReportEnteredObject& object) { object.Text = QStringLiteral("[Tämä] sellaisenaan"); };
    QVERIFY(report.PrepareReport());
    QCOMPARE(allTexts(report), QStringList({"[Tämä] sellaisenaan"}));
}

void TestReportEngine::datasetsOfTheTemplate_data()
{
    QTest::addColumn<QString>("bandDataset");
    QTest::addColumn<QString>("reportDataset");
    QTest::addColumn<int>("unknownRecords");
    QTest::addColumn<int>("expected");
    // Case differs from the registered "frUserDatasetx", and the two records of that dataset still
    // print.
    QTest::newRow("named, any case") << "frUserDatasetX"
                                     << "" << 0 << 2;
    QTest::newRow("count in the template") << "3"
                                           << "" << 0 << 3;
    QTest::newRow("unknown name") << "Other"
                                  << "" << 0 << 0;
    // An unknown band dataset gets UnknownDatasetRecords records, 0 unless set.
    QTest::newRow("unknown name, records given") << "Other"
                                                 << "" << 1 << 1;
    // A band with no dataset of its own falls back to Report::Dataset, matched regardless of case.
    QTest::newRow("none: the report's own") << ""
                                            << "FRUSERDATASETX" << 0 << 2;
    QTest::newRow("none and no report dataset") << ""
                                                << "" << 0 << 0;
}

void TestReportEngine::datasetsOfTheTemplate()
{
    QFETCH(QString, bandDataset);
    QFETCH(QString, reportDataset);
    QFETCH(int, unknownRecords);
    QFETCH(int, expected);
    Design d;
    d.Band(btMasterData, 40, 20, bandDataset).Memo(QStringLiteral("x"), QRect(20, 40, 100, 18));
    Report report;
    report.Template = d.Template;
    report.Dataset = reportDataset;
    report.UnknownDatasetRecords = unknownRecords;
    report.AddDataset(QStringLiteral("frUserDatasetx"), ReportDataset::Counted(2));
    QVERIFY(report.PrepareReport());
    // One memo per record, so the number of texts equals the number of records.
    QCOMPARE(allTexts(report).size(), expected);
}

void TestReportEngine::bandThatDoesNotFitStartsNewSheet()
{
    Design d;
    d.Band(btMasterData, 40, 300, QStringLiteral("4")).Memo(QStringLiteral("[LINE#]"), QRect(20, 40, 100, 18));
    Report report;
    report.Template = d.Template;
    QVERIFY(report.PrepareReport());
    // 1071 design pixels per sheet: three bands of 300 fit, the fourth goes on.
    QCOMPARE(report.Prepared().Pages.size(), size_t(2));
    QCOMPARE(texts(report.Prepared().Pages[0]), QStringList({"1", "2", "3"}));
    QCOMPARE(texts(report.Prepared().Pages[1]), QStringList({"4"}));
    // Origin is the text baseline. Below 30 means the band moved to the top of the new sheet
    // instead of keeping its design top of 40.
    QVERIFY(findText(report.Prepared().Pages[1], QStringLiteral("4"))->Origin.y() < 30);
}

void TestReportEngine::footerAtBottomOfEverySheet()
{
    Design d;
    // Both flags are set so the footer also prints on the first and the last sheet.
    d.Band(btPageFooter, 1000, 40, QString(), flBandOnFirstPage | flBandOnLastPage)
        .Memo(QStringLiteral("Sivu [PAGE#]"), QRect(20, 1000, 200, 18));
    d.Band(btMasterData, 40, 100, QStringLiteral("25")).Memo(QStringLiteral("r[LINE#]"), QRect(20, 40, 100, 18));
    Report report;
    report.Template = d.Template;
    QVERIFY(report.PrepareReport());
    const auto& pages = report.Prepared().Pages;
    // The footer takes 1071 − 40 = 1031 as the body limit: 10 bands of 100 end at 1000, so 25
    // records split 10, 10 and 5 over 3 sheets.
    QCOMPARE(pages.size(), size_t(3)); // 10 bands of 100 fit above a 40 high footer
    for (size_t i = 0; i < pages.size(); ++i) {
        const ReportDrawItem* footer = findText(pages[i], QStringLiteral("Sivu %1").arg(i + 1));
        QVERIFY(footer);
        // The footer baseline lies inside its 40-pixel strip at the bottom of the sheet, below
        // every body row checked next.
        QVERIFY(footer->Origin.y() > 1031 && footer->Origin.y() < 1071);
        for (const ReportDrawItem& item : pages[i].Items) {
            if (item.Kind == ReportDrawItem::TextItem && item.Text.startsWith(QLatin1Char('r')))
                QVERIFY(item.Origin.y() < 1031);
        }
    }
}

void TestReportEngine::textLongerThanSheetSplitsWithoutLoss()
{
    Design d;
    d.Band(btPageHeader, 10, 30, QString(), flBandOnFirstPage).Memo(QStringLiteral("Otsikko"), QRect(20, 10, 300, 18));
    d.Band(btPageFooter, 1020, 30, QString(), flBandOnFirstPage | flBandOnLastPage)
        .Memo(QStringLiteral("Alatunniste"), QRect(20, 1020, 300, 18));
    // The band and the memo both need flStretched for the memo to grow beyond its 20-pixel design
    // height and carry on over sheets.
    d.Band(btMasterData, 60, 20, QStringLiteral("1"), flStretched)
        .Memo(QStringLiteral("[Text]"), QRect(20, 60, 700, 20), flStretched | flWordWrap);
    QStringList lines;
    for (int i = 1; i <= 300; ++i)
        lines << QStringLiteral("rivi %1").arg(i);
    Report report;
    report.Template = d.Template;
    report.OnGetValue = [&](const QString& name, QVariant& value) {
        if (name == QLatin1String("Text"))
            value = lines.join(QLatin1Char('\n'));
    };
    QVERIFY(report.PrepareReport());
    const auto& pages = report.Prepared().Pages;
    // With 960 usable pixels, 64 lines of 15 fit a sheet; 4 × 64 = 256, so the remaining 44 of the
    // 300 lines fill a fifth sheet.
    QCOMPARE(pages.size(), size_t(5)); // 15 design pixels a line, 960 a sheet between header and footer
    QStringList printed;
    for (const PreparedPage& page : pages) {
        // The header prints on every sheet, even though only flBandOnFirstPage is passed.
        QCOMPARE(texts(page).first(), QStringLiteral("Otsikko"));
        QCOMPARE(texts(page).last(), QStringLiteral("Alatunniste"));
        for (const ReportDrawItem& item : page.Items) {
            if (item.Kind == ReportDrawItem::TextItem && item.Text.startsWith(QLatin1String("rivi"))) {
                printed << item.Text;
                // Between the header (30 high) and the footer (from 1041), never cut.
                const double top = item.Origin.y() - ReportFontAscent(item.Font);
                QVERIFY(top >= 30 && top + 15 <= 1041.001);
            }
        }
    }
    // Every line printed exactly once and in order, so the split neither drops nor repeats a line.
    QCOMPARE(printed, lines);
}

void TestReportEngine::stretchedObjectsFollowTheBand()
{
    Design d;
    d.Band(btMasterData, 40, 20, QStringLiteral("1"), flStretched)
        .Memo(QStringLiteral("yksi\nkaksi\nkolme\nneljä"), QRect(20, 40, 200, 20), flStretched | flWordWrap)
        .Memo(QString(), QRect(300, 40, 100, 20), flStretched);
    d.Page().Objects.back().FillColor = QStringLiteral("clYellow");
    Report report;
    report.Template = d.Template;
    QVERIFY(report.PrepareReport());
    const PreparedPage& page = report.Prepared().Pages[0];
    const auto fill = std::find_if(page.Items.begin(), page.Items.end(),
                                   [](const ReportDrawItem& i) { return i.Kind == ReportDrawItem::FillItem; });
    QVERIFY(fill != page.Items.end());
    // Four lines of 15 and gaps of 1 above and below.
    QCOMPARE(fill->Rect, QRectF(300, 0, 100, 62));
    QCOMPARE(texts(page).size(), 4);
}

void TestReportEngine::textPositions_data()
{
    QTest::addColumn<int>("alignment");
    QTest::addColumn<int>("layout");
    QTest::addColumn<double>("frameWidth");
    QTest::addColumn<double>("gapX");
    QTest::addColumn<double>("top");
    // Gaps follow the report pack: half the frame width (rounded to even) + 2 across, a quarter + 1 down.
    QTest::newRow("left, top") << int(taLeftJustify) << int(tlTop) << 1.0 << 2.0 << 1.0;
    // Frame width 3: half is 1.5, rounded to even gives 2, plus 2 makes the gap of 4 across.
    QTest::newRow("wide frame") << int(taLeftJustify) << int(tlTop) << 3.0 << 4.0 << 2.0;
    QTest::newRow("right") << int(taRightJustify) << int(tlTop) << 1.0 << 2.0 << 1.0;
    // 22 is the 45 pixels left in the 60-high memo below a 15-pixel line, halved and truncated.
    QTest::newRow("centre, middle") << int(taCenter) << int(tlCenter) << 1.0 << 2.0 << 22.0;
    // 60 − 15 − 1 = 44: one 15-pixel line resting on the 1-pixel gap at the bottom.
    QTest::newRow("bottom") << int(taLeftJustify) << int(tlBottom) << 1.0 << 2.0 << 44.0;
}

void TestReportEngine::textPositions()
{
    QFETCH(int, alignment);
    QFETCH(int, layout);
    QFETCH(double, frameWidth);
    QFETCH(double, gapX);
    QFETCH(double, top);
    Design d;
    d.Band(btReportTitle, 0, 100).Memo(QStringLiteral("[W]"), QRect(20, 0, 200, 60));
    ReportObject& memo = d.Page().Objects.back();
    memo.Alignment = static_cast<ReportAlignment>(alignment);
    memo.Layout = static_cast<ReportLayout>(layout);
    memo.FrameWidth = frameWidth;
    Report report;
    report.Template = d.Template;
    report.OnGetValue = [](const QString&, QVariant& value) { value = QStringLiteral("iiiii"); };
    QVERIFY(report.PrepareReport());
    const ReportDrawItem* text = findText(report.Prepared().Pages[0], QStringLiteral("iiiii"));
    QVERIFY(text);
    QCOMPARE(text->Font.PixelSize, 13);
    // Measures with the engine's own wrapping, so the expected positions follow the actual font
    // and not a fixed width.
    const double width = WrapReportText(text->Text, text->Font, 1000, 0, false).front().Width;
    QVERIFY(width > 10 && width < 20);
    double x = 20 + gapX;
    if (alignment == taRightJustify)
        x = 20 + 200 - 1 - gapX - width;
    else if (alignment == taCenter)
        x = 20 + gapX + std::trunc((200 - 2 * gapX - width) / 2);
    QVERIFY2(std::abs(text->Origin.x() - x) < 0.001, qPrintable(QString::number(text->Origin.x())));
    QVERIFY2(std::abs(text->Origin.y() - ReportFontAscent(text->Font) - top) < 0.001,
             qPrintable(QString::number(text->Origin.y() - ReportFontAscent(text->Font))));
}

void TestReportEngine::wordWrapOnlyWhenAsked()
{
    for (const bool wrap : {true, false}) {
        Design d;
        d.Band(btReportTitle, 0, 200)
            .Memo(QStringLiteral("yksi kaksi kolme neljä viisi kuusi seitsemän"), QRect(20, 0, 80, 200),
                  wrap ? flWordWrap : 0);
        Report report;
        report.Template = d.Template;
        QVERIFY(report.PrepareReport());
        if (wrap)
            QVERIFY(allTexts(report).size() > 2);
        else
            QCOMPARE(allTexts(report), QStringList({"yksi kaksi kolme neljä viisi kuusi seitsemän"}));
    }
}

void TestReportEngine::designPagesStartNewSheets()
{
    Design d;
    d.Band(btReportTitle, 0, 20).Memo(QStringLiteral("Ensimmäinen"), QRect(20, 0, 200, 18));
    d.Template.Pages.emplace_back();
    d.Page().SetPaper(11, poLandscape);
    d.Band(btReportTitle, 0, 20).Memo(QStringLiteral("Toinen"), QRect(20, 0, 200, 18));
    d.Template.Pages.emplace_back();
    // The dialog page yields no sheet, so three design pages give two sheets.
    d.Page().ClassName = QStringLiteral("TfrPageDialog"); // a dialog form page prints nothing
    Report report;
    report.Template = d.Template;
    QVERIFY(report.PrepareReport());
    const auto& pages = report.Prepared().Pages;
    QCOMPARE(pages.size(), size_t(2));
    QCOMPARE(texts(pages[0]), QStringList({"Ensimmäinen"}));
    QCOMPARE(texts(pages[1]), QStringList({"Toinen"}));
    // The paper set on the second design page carries through to its sheet; the same size appears
    // as 595 × 420 points in pdfExport.
    QCOMPARE(pages[1].PaperMM, QSizeF(210, 148));
}

void TestReportEngine::limitsStopRunawayReports_data()
{
    QTest::addColumn<QString>("dataset");
    QTest::addColumn<int>("bandHeight");
    QTest::addColumn<QString>("error");
    // A band of height 0 cannot fill pages, so the record limit of 1000 is reached first.
    QTest::newRow("records") << "99999999" << 0 << "Report error: more than 1000 records";
    // 900 records of 600 pixels take one sheet each, so the 50-page limit trips long before 1000
    // records.
    QTest::newRow("pages") << "900" << 600 << "Report error: more than 50 pages";
}

void TestReportEngine::limitsStopRunawayReports()
{
    QFETCH(QString, dataset);
    QFETCH(int, bandHeight);
    QFETCH(QString, error);
    Design d;
    d.Band(btMasterData, 40, bandHeight, dataset);
    if (bandHeight > 0)
        d.Memo(QStringLiteral("x"), QRect(20, 40, 100, 18));
    Report report;
    report.Template = d.Template;
    report.MaxRecords = 1000;
    report.MaxPages = 50;
    QVERIFY(!report.PrepareReport());
    QCOMPARE(report.LastError(), error);
    // A failed preparation leaves no partial pages behind, only the LastError message.
    QVERIFY(report.Prepared().Pages.empty());
}

void TestReportEngine::badGeometryDoesNotBreak()
{
    Design d;
    // A page header taller than the sheet, a band far taller, negative sizes, child bands naming each other.
    d.Band(btPageHeader, 0, 2000, QString(), flBandOnFirstPage).Memo(QStringLiteral("Otsikko"), QRect(20, 0, 100, 18));
    d.Band(btMasterData, 2100, 90000, QStringLiteral("1")).Memo(QStringLiteral("[LINE#]"), QRect(20, 2100, 100, 18));
    d.Memo(QStringLiteral("negative"), QRect(20, 2120, -50, -10));
    d.Band(btReportSummary, 92200, 20).Memo(QStringLiteral("yhteenveto"), QRect(20, 92200, 100, 18));
    // Objects.size() − 2 is the band just added, since its memo follows it. This links summary,
    // Band4, Band5 and back to Band4 in a cycle.
    d.Page().Objects[d.Page().Objects.size() - 2].Child = QStringLiteral("Band4");
    d.Band(btChild, 92300, 20).Memo(QStringLiteral("lapsi"), QRect(20, 92300, 100, 18));
    d.Page().Objects[d.Page().Objects.size() - 2].Child = QStringLiteral("Band5");
    d.Band(btChild, 92400, 20).Memo(QStringLiteral("lapsenlapsi"), QRect(20, 92400, 100, 18));
    d.Page().Objects[d.Page().Objects.size() - 2].Child = QStringLiteral("Band4");
    Report report;
    report.Template = d.Template;
    QVERIFY(report.PrepareReport());
    // The 90000-pixel band must end after a bounded number of sheets instead of looping.
    QVERIFY(report.Prepared().Pages.size() < 400);
    const QStringList printed = allTexts(report);
    // The cycle of child bands still prints each child only once.
    QCOMPARE(printed.count(QStringLiteral("1")), 1);
    QCOMPARE(printed.count(QStringLiteral("lapsi")), 1);
    QCOMPARE(printed.count(QStringLiteral("lapsenlapsi")), 1);
    QVERIFY(!printed.contains(QStringLiteral("negative")));
}

void TestReportEngine::renderingIsRepeatable()
{
    Report report;
    // The lambda ignores a failed open, which would give empty text and make the first
    // PrepareReport produce no pages.
    report.LoadFromText(QString::fromUtf8([] {
        QFile file(testDataPath(QStringLiteral("reports/golden/pictures/template.xml")));
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }()));
    QVERIFY(report.PrepareReport());
    const QImage first = RenderReportPageImage(report.Prepared().Pages[0], 50);
    QVERIFY(report.PrepareReport());
    // A second preparation of the same Report must render pixel for pixel the same image.
    QCOMPARE(RenderReportPageImage(report.Prepared().Pages[0], 50), first);
    QCOMPARE(first.size(), QSize(413, 585));
}

void TestReportEngine::pdfExport()
{
    Design d;
    d.Band(btReportTitle, 0, 40).Memo(QStringLiteral("Lasku [Nro] – Äyräpää"), QRect(20, 0, 400, 18));
    d.Template.Pages.emplace_back();
    d.Page().SetPaper(11, poLandscape);
    d.Band(btReportTitle, 0, 40).Memo(QStringLiteral("Toinen sivu"), QRect(20, 0, 400, 18));
    Report report;
    report.Template = d.Template;
    // Answers every name with 1024, so "[Nro]" prints as "Lasku 1024".
    report.OnGetValue = [](const QString&, QVariant& value) { value = 1024; };
    QVERIFY(report.PrepareReport());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lasku.pdf"));
    report.ExportToPdf(path);
    QCOMPARE(runTool(QStringLiteral("pdftotext"), {path, QStringLiteral("-")}),
             QStringLiteral("Lasku 1024 – Äyräpää\n\n\fToinen sivu\n\n\f"));
    const QString info = runTool(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"),
                                                             QStringLiteral("-l"), QStringLiteral("2"), path});
    QVERIFY2(info.contains(QStringLiteral("Page    1 size:  595 x 842 pts (A4)")), qPrintable(info));
    QVERIFY2(info.contains(QStringLiteral("Page    2 size:  595 x 420 pts")), qPrintable(info));
}

void TestReportEngine::pdfExportFailure()
{
    Report report;
    report.Template = Design().Template;
    QVERIFY(report.PrepareReport());
    // A target folder that does not exist makes ExportToPdf throw ERuvoError.
    QVERIFY_THROWS_EXCEPTION(ERuvoError, report.ExportToPdf(QStringLiteral("/nonexistent-folder/x/report.pdf")));
}

void TestReportEngine::emptyReport()
{
    Report report;
    // Empty text loads as a template with no pages rather than throwing, unlike the invalid text
    // in loadFailureKeepsTemplate.
    report.LoadFromText(QString());
    QVERIFY(report.Template.Pages.empty());
    QVERIFY(report.PrepareReport());
    QVERIFY(report.Prepared().Pages.empty());
    QTemporaryDir dir;
    report.ExportToPdf(dir.filePath(QStringLiteral("empty.pdf")));
    // Even with no prepared pages, the export writes a file that pdfinfo can read.
    QVERIFY(runTool(QStringLiteral("pdfinfo"), {dir.filePath(QStringLiteral("empty.pdf"))})
                .contains(QStringLiteral("Pages:")));
}

void TestReportEngine::loadFailureKeepsTemplate()
{
    Report report;
    report.Template = Design().Template;
    report.Template.Title = QStringLiteral("entinen");
    // A failed load throws EReportLoadError and leaves the earlier template, title and page count
    // untouched.
    QVERIFY_THROWS_EXCEPTION(EReportLoadError, report.LoadFromText(QStringLiteral("ei raportti")));
    QCOMPARE(report.Template.Title, QStringLiteral("entinen"));
    QCOMPARE(report.Template.Pages.size(), size_t(1));
}

void TestReportEngine::designDrawing()
{
    Design d;
    // The dataset name is irrelevant here: DrawReportDesign draws the design page itself, without
    // preparing data.
    d.Band(btMasterData, 40, 20, QStringLiteral("Missing"))
        .Memo(QStringLiteral("Nimi: [Name]"), QRect(20, 500, 300, 18));
    d.Page().Objects.back().Visible = false;
    d.Picture(QStringLiteral("Logo"), QRect(20, 600, 40, 20));
    QImage image(4, 2, QImage::Format_RGB32);
    image.fill(Qt::blue);
    d.Page().Objects.back().SetPicture(image);
    const PreparedPage page = DrawReportDesign(d.Page());
    QCOMPARE(page.Design, QSize(752, 1071));
    // Texts as written, where they stand on the page, hidden ones too.
    const ReportDrawItem* text = findText(page, QStringLiteral("Nimi: [Name]"));
    QVERIFY(text);
    // The memo is drawn at its own design top of 500, not moved into its band at 40, and it is
    // drawn although Visible is false.
    QVERIFY(text->Origin.y() > 500 && text->Origin.y() < 518);
    const auto picture = std::find_if(page.Items.begin(), page.Items.end(),
                                      [](const ReportDrawItem& i) { return i.Kind == ReportDrawItem::ImageItem; });
    QVERIFY(picture != page.Items.end());
    QCOMPARE(picture->Rect, QRectF(20, 600, 40, 20));
}

void TestReportEngine::damagedPictureIsSkipped()
{
    QFile file(testDataPath(QStringLiteral("reports/golden/pictures/template.xml")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(file.readAll());
    // The picture's bytes garbled after the header.
    const qsizetype data = text.indexOf(QStringLiteral("<Data Value=\"89504E47")) + 13;
    const qsizetype end = text.indexOf(QLatin1Char('"'), data);
    QVERIFY(data > 13 && end > data + 60);
    // Keeps the first 40 and the last 10 characters of the value and overwrites the rest with 'F'.
    // For a 1000-character value, characters 40 to 989 change.
    text.replace(data + 40, end - data - 50, QString(end - data - 50, QLatin1Char('F')));
    Report report;
    report.LoadFromText(text);
    const ReportObject* logo = report.Template.Pages.front().FindObject(QStringLiteral("Logo"));
    // The picture fails to decode and stays null, yet the template still loads.
    QVERIFY(logo->Picture.isNull());
    QVERIFY(!logo->PictureData.isEmpty()); // kept for writing back
    // Preparation still succeeds, and the damaged picture adds no image item.
    QVERIFY(report.PrepareReport());
    const auto& items = report.Prepared().Pages.front().Items;
    // The other picture of the fixture (unchanged bytes, shown at its own size) still prints.
    QCOMPARE(std::count_if(items.begin(), items.end(),
                           [](const ReportDrawItem& i) { return i.Kind == ReportDrawItem::ImageItem; }),
             1);
}

RUVO_TEST_MAIN(TestReportEngine, QGuiApplication)
#include "test_reportengine.moc"
