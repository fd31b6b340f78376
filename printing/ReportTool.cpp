// ruvo-report: renders report templates outside the program, for template authors and tests.
#include "app/UtilsUnit.h"
#include "printing/ReportEngine.h"
#include "printing/ReportJsonData.h"

#include <QDate>
#include <QFile>
#include <QGuiApplication>
#include <QLocale>
#include <QStringList>

#include <cstdio>
#include <memory>

namespace {

const char* const kUsage =
    "usage: ruvo-report render TEMPLATE OUT.pdf [--data DATA.json] [--dataset NAME] [--date YYYY-MM-DD]\n"
    "                          [--locale NAME]\n"
    "       ruvo-report convert TEMPLATE OUT.xml\n"
    "\n"
    "render   lays out TEMPLATE and writes its pages to OUT.pdf. DATA.json holds the variables (top-level\n"
    "         values) and datasets (arrays of records); without it every dataset has one empty record.\n"
    "         --dataset names the report's own dataset, --date the print date, --locale the number and\n"
    "         date formats (default: the system's).\n"
    "convert  reads TEMPLATE (a template text or a report file of the report pack) and writes it as the\n"
    "         program stores templates.\n";

void printError(const QString& text)
{
    std::fprintf(stderr, "ruvo-report: %s\n", text.toLocal8Bit().constData());
}

QString readText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ERuvoError(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    return QString::fromUtf8(file.readAll());
}

void loadTemplate(Report& report, const QString& path)
{
    try {
        report.LoadFromText(readText(path));
    } catch (const EReportLoadError& e) {
        throw ERuvoError(QStringLiteral("%1: %2 (%3)").arg(path, e.Message(), e.Detail()));
    }
}

int render(const QStringList& args)
{
    if (args.size() < 2)
        throw ERuvoError(QString::fromLatin1(kUsage));
    const QString templatePath = args.at(0);
    const QString outPath = args.at(1);
    QString dataPath;
    QString dataset;
    QString date;
    for (int i = 2; i < args.size(); ++i) {
        const QString option = args.at(i);
        if (i + 1 >= args.size())
            throw ERuvoError(QStringLiteral("%1 needs a value").arg(option));
        const QString value = args.at(++i);
        if (option == QLatin1String("--data"))
            dataPath = value;
        else if (option == QLatin1String("--dataset"))
            dataset = value;
        else if (option == QLatin1String("--date"))
            date = value;
        else if (option == QLatin1String("--locale"))
            QLocale::setDefault(QLocale(value));
        else
            throw ERuvoError(QStringLiteral("unknown option %1").arg(option));
    }

    Report report;
    loadTemplate(report, templatePath);
    report.Dataset = dataset;
    if (!date.isEmpty()) {
        const QDate d = QDate::fromString(date, Qt::ISODate);
        if (!d.isValid())
            throw ERuvoError(QStringLiteral("not a date: %1").arg(date));
        report.PrintDate = EncodeDate(d.year(), d.month(), d.day());
    }
    std::unique_ptr<ReportJsonData> data;
    if (dataPath.isEmpty()) {
        report.UnknownDatasetRecords = 1;
    } else {
        data = ReportJsonData::FromFile(dataPath);
        data->Attach(report);
    }
    if (!report.PrepareReport())
        throw ERuvoError(report.LastError());
    report.ExportToPdf(outPath);
    std::printf("%s: %d pages\n", outPath.toLocal8Bit().constData(), static_cast<int>(report.Prepared().Pages.size()));
    return 0;
}

int convert(const QStringList& args)
{
    if (args.size() != 2)
        throw ERuvoError(QString::fromLatin1(kUsage));
    Report report;
    loadTemplate(report, args.at(0));
    QFile out(args.at(1));
    if (!out.open(QIODevice::WriteOnly) || out.write(report.SaveToText().toUtf8()) < 0)
        throw ERuvoError(QStringLiteral("cannot write %1: %2").arg(args.at(1), out.errorString()));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Fonts and PDF need the GUI library, not a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h")) {
        std::fputs(kUsage, args.isEmpty() ? stderr : stdout);
        return args.isEmpty() ? 1 : 0;
    }
    const QString command = args.takeFirst();
    try {
        if (command == QLatin1String("render"))
            return render(args);
        if (command == QLatin1String("convert"))
            return convert(args);
        throw ERuvoError(QString::fromLatin1(kUsage));
    } catch (const ERuvoError& e) {
        printError(e.Message());
        return 2;
    }
}
