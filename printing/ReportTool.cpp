// ruvo-report: renders report templates outside the program, for template authors and tests.
#include "app/CsvUnit.h"
#include "app/LanguageSetup.h"
#include "app/ResourceStrings.h"
#include "app/UserDialogs.h"
#include "app/UtilsUnit.h"
#include "printing/ReportDesigner.h"
#include "printing/ReportEngine.h"
#include "printing/ReportJsonData.h"

#include <QApplication>
#include <QDate>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QMap>
#include <QStringList>

#include <cstdio>
#include <memory>

namespace {

// Printed for --help or -h, and raised as the error text whenever the arguments fit no command, so
// a wrong call always shows the whole usage.
const char* const kUsage =
    "usage: ruvo-report render TEMPLATE OUT.pdf [--data DATA.json] [--dataset NAME] [--date YYYY-MM-DD]\n"
    "                          [--locale NAME]\n"
    "       ruvo-report convert TEMPLATE OUT.xml\n"
    "       ruvo-report design TEMPLATE [--data DATA.json] [--dataset NAME]\n"
    "\n"
    "render   lays out TEMPLATE and writes its pages to OUT.pdf. DATA.json holds the variables (top-level\n"
    "         values) and datasets (arrays of records); without it every dataset has one empty record.\n"
    "         --dataset names the report's own dataset, --date the print date, --locale the number and\n"
    "         date formats (default: the system's).\n"
    "convert  reads TEMPLATE (a template text or a report file of the report pack) and writes it as the\n"
    "         program stores templates.\n"
    "design   opens TEMPLATE (created when missing) in the designer and writes it back when saved. The\n"
    "         names in DATA.json are offered as variables and datasets, and its data fill the preview.\n";

void printError(const QString& text)
{
    // Converted to the local 8-bit encoding so the terminal shows it. Every failure of a command
    // ends here through main, which then exits with 2.
    std::fprintf(stderr, "ruvo-report: %s\n", text.toLocal8Bit().constData());
}

QString readText(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened raises ERuvoError naming the path and Qt's reason. The bytes
    // are always decoded as UTF-8.
    if (!file.open(QIODevice::ReadOnly))
        throw ERuvoError(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    return QString::fromUtf8(file.readAll());
}

// "--name value" pairs from args[from] on; raises ERuvoError for an unknown name or a missing value.
QMap<QString, QString> readOptions(const QStringList& args, int from, const QStringList& known)
{
    QMap<QString, QString> options;
    // Reads in steps of two: args[i] is the name and args[i+1] its value. A repeated name keeps
    // its last value, since QMap::insert replaces. Example: {"--data", "d.json", "--date"} fails
    // at i = 2 because 3 >= 3.
    for (int i = from; i < args.size(); i += 2) {
        const QString& option = args.at(i);
        if (!known.contains(option))
            throw ERuvoError(QStringLiteral("unknown option %1").arg(option));
        if (i + 1 >= args.size())
            throw ERuvoError(QStringLiteral("%1 needs a value").arg(option));
        options.insert(option, args.at(i + 1));
    }
    return options;
}

void loadTemplate(Report& report, const QString& path)
{
    try {
        // A template that cannot be loaded is raised again as a plain ERuvoError, so main's single
        // catch prints the path, the general message and the reason together.
        report.LoadFromText(readText(path));
    } catch (const EReportLoadError& e) {
        throw ERuvoError(QStringLiteral("%1: %2 (%3)").arg(path, e.Message(), e.Detail()));
    }
}

int render(const QStringList& args)
{
    // Template and output paths come first, in that order; everything after them is read as option
    // pairs.
    if (args.size() < 2)
        throw ERuvoError(QString::fromLatin1(kUsage));
    const QString templatePath = args.at(0);
    const QString outPath = args.at(1);
    const QMap<QString, QString> options = readOptions(
        args, 2,
        {QStringLiteral("--data"), QStringLiteral("--dataset"), QStringLiteral("--date"), QStringLiteral("--locale")});
    const QString dataPath = options.value(QStringLiteral("--data"));
    const QString dataset = options.value(QStringLiteral("--dataset"));
    const QString date = options.value(QStringLiteral("--date"));
    // Set as the default before the report is loaded and laid out, so every number and date
    // formatted while preparing follows it.
    if (options.contains(QStringLiteral("--locale")))
        QLocale::setDefault(QLocale(options.value(QStringLiteral("--locale"))));

    Report report;
    loadTemplate(report, templatePath);
    // Without --dataset the name stays empty.
    report.Dataset = dataset;
    if (!date.isEmpty()) {
        // Only ISO text is accepted; a day that does not exist, such as the thirtieth of February,
        // gives an invalid date and is refused.
        const QDate d = QDate::fromString(date, Qt::ISODate);
        if (!d.isValid())
            throw ERuvoError(QStringLiteral("not a date: %1").arg(date));
        report.PrintDate = EncodeDate(d.year(), d.month(), d.day());
    }
    std::unique_ptr<ReportJsonData> data;
    // Without data every dataset the report names gets one empty record, so its bands still print
    // once and the layout can be checked.
    if (dataPath.isEmpty()) {
        report.UnknownDatasetRecords = 1;
    } else {
        // The data object stays in scope until render returns, so it outlives PrepareReport and
        // the export that use what Attach gave the report.
        data = ReportJsonData::FromFile(dataPath);
        data->Attach(report);
    }
    // A failed layout is reported with the engine's own message and no PDF is written.
    if (!report.PrepareReport())
        throw ERuvoError(report.LastError());
    report.ExportToPdf(outPath);
    // Reports the page count of the prepared report on stdout.
    std::printf("%s: %d pages\n", outPath.toLocal8Bit().constData(), static_cast<int>(report.Prepared().Pages.size()));
    return 0;
}

int convert(const QStringList& args)
{
    // Exactly two paths and no options.
    if (args.size() != 2)
        throw ERuvoError(QString::fromLatin1(kUsage));
    Report report;
    loadTemplate(report, args.at(0));
    QFile out(args.at(1));
    // A failure to open or to write is reported alike, with the file's error text. The saved text
    // is written as UTF-8.
    if (!out.open(QIODevice::WriteOnly) || out.write(report.SaveToText().toUtf8()) < 0)
        throw ERuvoError(QStringLiteral("cannot write %1: %2").arg(args.at(1), out.errorString()));
    return 0;
}

// Variables and datasets named in report data: arrays of records are datasets, every other key a variable.
void collectNames(const QJsonObject& object, QStringList& variables, QStringList& datasets)
{
    // Recurses into each record, so record fields become variables and nested arrays become
    // datasets; names already listed are skipped. Example: {"title": "x", "rows": [{"a": 1}]}
    // gives variables title, a and dataset rows. A record that is not an object adds nothing.
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it->isArray()) {
            if (!datasets.contains(it.key()))
                datasets << it.key();
            for (const QJsonValue& record : it->toArray())
                collectNames(record.toObject(), variables, datasets);
        } else if (!variables.contains(it.key())) {
            variables << it.key();
        }
    }
}

int design(const QStringList& args)
{
    if (args.isEmpty())
        throw ERuvoError(QString::fromLatin1(kUsage));
    const QString templatePath = args.at(0);
    const QMap<QString, QString> options =
        readOptions(args, 1, {QStringLiteral("--data"), QStringLiteral("--dataset")});
    const QString dataPath = options.value(QStringLiteral("--data"));
    TReportDesignBinding binding;
    binding.ReportDataset = options.value(QStringLiteral("--dataset"));
    // A missing file opens the designer with empty text, which is an empty report; the file only
    // appears when the design is saved.
    QString text = QFile::exists(templatePath) ? readText(templatePath) : QString();
    if (!text.isEmpty()) {
        // Loaded into a throwaway report only so that a broken template fails here, with its path
        // and reason, before any window opens.
        Report check;
        loadTemplate(check, templatePath);
    }
    std::unique_ptr<ReportJsonData> data;
    if (!dataPath.isEmpty()) {
        // The file is read twice: FromFile builds the data for the preview, and the raw JSON
        // parsed below only supplies the names.
        data = ReportJsonData::FromFile(dataPath);
        QFile file(dataPath);
        file.open(QIODevice::ReadOnly);
        collectNames(QJsonDocument::fromJson(file.readAll()).object(), binding.Variables, binding.Datasets);
        // Captures data by reference; the designer, declared later, is destroyed before data, so
        // the preview never sees it gone.
        binding.FillRealData = [&data](Report& report) { data->Attach(report); };
    }
    // The report's own dataset is offered first even when the data file does not name it.
    if (!binding.ReportDataset.isEmpty() && !binding.Datasets.contains(binding.ReportDataset))
        binding.Datasets.prepend(binding.ReportDataset);
    // Texts and Qt's own dialogs in the program's language.
    LanguageSetup();
    TReportDesigner designer;
    // "Tallenna" writes the file at once, not when the window closes.
    designer.SetSaveHandler([&designer, &templatePath](const QString& saved) {
        try {
            WriteFileAtomically(templatePath, saved.toUtf8());
            return true;
        } catch (const ERuvoError& e) {
            UserDialogs::Error(&designer, RS(rserrordlgtitle), e.Message());
            return false;
        }
    });
    // Runs until the window is closed; the exit code is 0 whatever was saved.
    designer.Execute(text, binding);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Fonts and PDF need the GUI library, not a display; only the designer shows a window.
    const bool designing = argc > 1 && qstrcmp(argv[1], "design") == 0;
    // A platform the user set in the environment is left alone.
    if (!designing && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Drops the program name, so args holds the command and its arguments.
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h")) {
        std::fputs(kUsage, args.isEmpty() ? stderr : stdout);
        return args.isEmpty() ? 1 : 0;
    }
    // An unknown command raises the usage text, which main prints to stderr with exit code 2.
    const QString command = args.takeFirst();
    try {
        if (command == QLatin1String("render"))
            return render(args);
        if (command == QLatin1String("convert"))
            return convert(args);
        if (command == QLatin1String("design"))
            return design(args);
        throw ERuvoError(QString::fromLatin1(kUsage));
    } catch (const ERuvoError& e) {
        printError(e.Message());
        return 2;
    }
}
