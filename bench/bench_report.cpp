// Preparing and exporting a 50-page report, against QPdfWriter drawing the same text directly.
#include "bench/BenchSupport.h"
#include "printing/ReportEngine.h"

#include <QElapsedTimer>
#include <QFont>
#include <QGuiApplication>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr int kRows = 2500; // 50 rows a sheet: 50 sheets

QString rowName(int row)
{
    // Street numbers run from 1 to 97 by row % 97 + 1: row 100 gives Esimerkkikatu 4.
    return QStringLiteral("Asiakas %1, Esimerkkikatu %2").arg(row).arg(row % 97 + 1);
}

QString rowAmount(int row)
{
    // Formats with the default locale, which main sets to Finnish: row 3 gives 37,50 €, the same
    // as the template's [Cents] / 100 for that row.
    return QLocale().toString(row * 12.5, 'f', 2) + QStringLiteral(" €");
}

ReportTemplate listTemplate()
{
    ReportTemplate t = ReportTemplate::NewBlank();
    ReportPage& page = t.Pages.front();
    // Objects are appended in order, each band followed by the memos inside it; the lines after
    // each add adjust the object just added through back().
    auto add = [&](ReportObject o) { page.Objects.push_back(std::move(o)); };
    add(ReportObject::NewBand(btPageHeader, QStringLiteral("PageHeader1"), 10, 30, 752));
    add(ReportObject::NewMemo(QStringLiteral("Title"), QRect(20, 12, 500, 20), QStringLiteral("Laskulista [DATE]")));
    page.Objects.back().Font.Bold = true;
    add(ReportObject::NewMemo(QStringLiteral("Page"), QRect(532, 12, 200, 20), QStringLiteral("Sivu [PAGE#]")));
    page.Objects.back().Alignment = taRightJustify;
    add(ReportObject::NewBand(btMasterData, QStringLiteral("MasterData1"), 50, 20, 752));
    // Binds the data band to the dataset that main adds under "Rows", one band per record.
    page.Objects.back().DatasetStr = QStringLiteral("Rows");
    add(ReportObject::NewMemo(QStringLiteral("No"), QRect(20, 51, 60, 18), QStringLiteral("[LINE#]")));
    add(ReportObject::NewMemo(QStringLiteral("Name"), QRect(80, 51, 450, 18), QStringLiteral("[Name]")));
    add(ReportObject::NewMemo(QStringLiteral("Sum"), QRect(530, 51, 202, 18), QStringLiteral("[[Cents] / 100] €")));
    page.Objects.back().Alignment = taRightJustify;
    add(ReportObject::NewBand(btPageFooter, QStringLiteral("PageFooter1"), 1030, 30, 752));
    // The page footer is also printed on the first and last sheets.
    page.Objects.back().Flags |= flBandOnFirstPage | flBandOnLastPage;
    add(ReportObject::NewMemo(QStringLiteral("Footer"), QRect(20, 1032, 712, 18),
                              QStringLiteral("Ruvo – sivu [PAGE#]")));
    page.Objects.back().Alignment = taCenter;
    return t;
}

// The same text drawn straight with QPdfWriter: the floor any report engine stands on.
void directPdf(const QString& path)
{
    QPdfWriter writer(path);
    writer.setResolution(1200);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    QPainter painter(&writer);
    // At 1200 dpi this is device pixels per millimetre times A4's 297 mm height over 1071 design
    // pixels: about 47.24 × 0.2773 ≈ 13.1, so 1071 design pixels fill the page height.
    const double k = 1200 / 25.4 * 297.0 / 1071.0; // device pixels per design pixel
    painter.scale(k, k);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(13);
    QFont bold = font;
    bold.setBold(true);
    // With 50 rows per sheet and row = sheet * 50 + i + 1, sheet 1 starts at row 51. The last y,
    // 45 + 49 * 20 = 1025, stays above the footer at 1045.
    const int perSheet = kRows / 50;
    for (int sheet = 0; sheet < 50; ++sheet) {
        if (sheet > 0)
            writer.newPage();
        painter.setFont(bold);
        painter.drawText(QPointF(22, 25), QStringLiteral("Laskulista 17.5.2024"));
        painter.setFont(font);
        painter.drawText(QPointF(690, 25), QStringLiteral("Sivu %1").arg(sheet + 1));
        for (int i = 0; i < perSheet; ++i) {
            const int row = sheet * perSheet + i + 1;
            const double y = 45 + i * 20;
            painter.drawText(QPointF(22, y), QString::number(row));
            painter.drawText(QPointF(82, y), rowName(row));
            painter.drawText(QPointF(660, y), rowAmount(row));
        }
        painter.drawText(QPointF(340, 1045), QStringLiteral("Ruvo – sivu %1").arg(sheet + 1));
    }
}

} // namespace

int main(int argc, char** argv)
{
    // The platform is set to offscreen unless one is already chosen, so the benchmark runs without
    // a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
    QTemporaryDir dir;

    Report report;
    report.Template = listTemplate();
    report.PrintDate = EncodeDate(2024, 5, 17);
    int position = 0;
    ReportDataset rows;
    // The three callbacks and OnGetValue share position. OnGetValue reports row position + 1, so
    // the first record is row 1, as in directPdf.
    rows.First = [&] { position = 0; };
    rows.Next = [&] { ++position; };
    rows.Eof = [&] { return position >= kRows; };
    report.AddDataset(QStringLiteral("Rows"), rows);
    report.OnGetValue = [&](const QString& name, QVariant& value) {
        if (name == QLatin1String("Name"))
            value = rowName(position + 1);
        else if (name == QLatin1String("Cents"))
            value = (position + 1) * 1250;
    };

    report.PrepareReport(); // warm the font caches
    const double prepare = MedianMs(5, [&] { report.PrepareReport(); });
    const QString enginePdf = dir.filePath(QStringLiteral("engine.pdf"));
    // Times the export of the report already prepared by the previous calls.
    const double exportPdf = MedianMs(5, [&] { report.ExportToPdf(enginePdf); });
    const double both = MedianMs(5, [&] {
        report.PrepareReport();
        report.ExportToPdf(enginePdf);
    });
    const QString directPath = dir.filePath(QStringLiteral("direct.pdf"));
    // One untimed run comes first, as the engine was warmed above.
    directPdf(directPath);
    const double direct = MedianMs(5, [&] { directPdf(directPath); });

    std::printf("sheets: %d, records: %d\n", static_cast<int>(report.Prepared().Pages.size()), kRows);
    std::printf("prepare:               %8.1f ms\n", prepare);
    std::printf("export to PDF:         %8.1f ms\n", exportPdf);
    std::printf("prepare + export:      %8.1f ms\n", both);
    // The ratio compares prepare plus export with direct drawing; a value above 1 is the engine's
    // overhead.
    std::printf("QPdfWriter, same text: %8.1f ms (ratio %.2f)\n", direct, both / direct);
    return 0;
}
