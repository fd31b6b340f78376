// A bounded mutation fuzzer for the template loader, the layout and the expression evaluator, run under the
// sanitizers of the test build. Inputs that show a new behaviour join the corpus, as coverage-guided
// fuzzers keep what reaches new code. RUVO_FUZZ_SECONDS and RUVO_FUZZ_SEED lengthen or vary a run.
#include "printing/ReportEngine.h"
#include "printing/ReportExpression.h"
#include "tests/support/TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>

#include <random>
#include <set>

namespace {

// Fragments that Mutate's token case inserts whole at a random position; several are attribute
// openers left unclosed, so an insert often yields partly formed markup that the loader must
// reject or survive.
const char* const kTokens[] = {
    "<Object1>",
    "</Object1>",
    "<Size>",
    "</Size>",
    "<Left Value=\"",
    "<Top Value=\"",
    "<Width Value=\"",
    "<Height Value=\"",
    "Value=\"-1\"",
    "Value=\"2147483647\"",
    "Value=\"-2147483648\"",
    "Value=\"99999\"",
    "Value=\"0\"",
    "Value=\"1e308\"",
    "Value=\"NaN\"",
    "<BandType Value=\"btMasterData\"/>",
    "<BandType Value=\"btPageFooter\"/>",
    "<BandType Value=\"btChild\"/>",
    "<BandType Value=\"btPageHeader\"/>",
    "<BandType Value=\"btDetailData\"/>",
    "<Child Value=\"Band1\"/>",
    "<DatasetStr Value=\"999999\"/>",
    "<Flags Value=\"65535\"/>",
    "<Flags Value=\"9\"/>",
    "[PAGE#]",
    "[[A] / 0]",
    "[[[[",
    "]]]]",
    "[TOTALPAGES]",
    "<PgSize Value=\"256\"/>",
    "<Orientation Value=\"poLandscape\"/>",
    "<ClassName Value=\"TfrPictureView\"/>",
    "<ClassName Value=\"TfrBandView\"/>",
    "<ClassName Value=\"TfrLineView\"/>",
    "<ClassName Value=\"TfrShapeView\"/>",
    "<ClassName Value=\"TfrRoundRectView\"/>",
    "<ClassName Value=\"TfrX\"/>",
    "<Picture><Type Value=\"255\" Ext=\"png\"/><Size Value=\"40\"/><Data Value=\"89504E470D0A1A0A0000000D49484452",
    "<FrameWidth Value=\"1000\"/>",
    "<Size Value=\"0\"/>",
    "<Size Value=\"-10\"/>",
    "&#0;",
    "&#xA;",
    "<![CDATA[x]]>",
    "<PageCount Value=\"1000000\"/>",
    "<ObjectCount Value=\"1000000\"/>",
    "<Font><Size Value=\"1000\"/></Font>",
    "<LineSpacing Value=\"-100\"/>",
    "<Alignment Value=\"taRightJustify\"/>",
    "<Layout Value=\"tlBottom\"/>",
    "<Justify Value=\"True\"/>",
    "<Format Value=\"16974380\"/>",
    "<FormatStr Value=\"#,##0.00;(0)\"/>"};

// Pieces that Expression joins at random; brackets and quotes are separate pieces, so a generated
// string can easily be unbalanced.
const char* const kExpressionAlphabet[] = {"[", "]",   "(",   ")",     "'",   "\"",  "+",   "-",
                                           "*", "/",   " ",   "1",     "0",   "100", "1e9", "A",
                                           "B", "mod", "div", "and",   "or",  "not", "=",   "<>",
                                           "<", ">=",  "#",   "PAGE#", "x.y", ".",   ",",   "9999999999999999999"};

// Replacement texts for Mutate's case 6, which overwrites the contents of one Value="..."
// attribute with one of these.
const char* const kNumbers[] = {"0", "-1", "1", "2147483647", "-2147483648", "65535", "100000000", "99999999999"};

// Every random choice comes from one mt19937 seeded in the constructor, so the same seed and
// starting corpus replay the same sequence of mutations and expressions.
class Fuzzer
{
public:
    explicit Fuzzer(quint32 seed) : m_random(seed) {}

    // Returns a value in [0, limit). A limit of zero or less is raised to 1, so the modulo never
    // divides by zero and, for example, Number(0) is always 0.
    int Number(int limit) { return static_cast<int>(m_random() % static_cast<quint32>(std::max(limit, 1))); }

    // Applies one to four random edits to its own copy of input. The corpus must not be empty,
    // because the splice case indexes it without a check.
    QByteArray Mutate(QByteArray input, const std::vector<QByteArray>& corpus)
    {
        const int steps = 1 + Number(4);
        for (int s = 0; s < steps; ++s) {
            // at runs from 0 to size inclusive, so inserts can append. The cases that overwrite a
            // byte reduce it modulo size, and they skip an empty input.
            const int at = Number(static_cast<int>(input.size()) + 1);
            switch (Number(8)) {
            case 0: // flip a bit
                if (!input.isEmpty())
                    input[at % input.size()] = static_cast<char>(input.at(at % input.size()) ^ (1 << Number(8)));
                break;
            case 1: // a byte of any value
                if (!input.isEmpty())
                    input[at % input.size()] = static_cast<char>(Number(256));
                break;
            case 2: // a token of the layout
                input.insert(at, kTokens[Number(static_cast<int>(std::size(kTokens)))]);
                break;
            case 3: // remove a range
                // remove clips the count at the end of the array; an at equal to size removes
                // nothing.
                input.remove(at, Number(64));
                break;
            case 4: // repeat a range
                if (!input.isEmpty()) {
                    // Copies up to 256 bytes, fewer near the end, and inserts them at a second
                    // position chosen independently of the first.
                    const QByteArray part = input.mid(at % input.size(), Number(256));
                    input.insert(Number(static_cast<int>(input.size()) + 1), part);
                }
                break;
            case 5: { // splice another input
                const QByteArray& other = corpus[static_cast<size_t>(Number(static_cast<int>(corpus.size())))];
                // Keeps the first at bytes and appends a tail of the other input from a random
                // offset; the tail is empty when that offset equals the other input's size.
                input = input.left(at) + other.mid(Number(static_cast<int>(other.size()) + 1));
                break;
            }
            case 6: { // replace a number with an extreme one
                const qsizetype digit = input.indexOf("Value=\"", at);
                if (digit >= 0) {
                    // 7 is the length of Value=" so start is the first character inside the
                    // quotes. A missing closing quote gives -1 and an empty value gives end ==
                    // start; both fail the check below.
                    const qsizetype start = digit + 7;
                    const qsizetype end = input.indexOf('"', start);
                    if (end > start)
                        input.replace(start, end - start, kNumbers[Number(static_cast<int>(std::size(kNumbers)))]);
                }
                break;
            }
            default: // swap two halves
                // Rotates the bytes so that the part from at onward comes first; an at of 0 or
                // size leaves the input unchanged.
                input = input.mid(at) + input.left(at);
                break;
            }
        }
        // Caps each child at 200000 bytes, so repeated inserts and splices cannot grow inputs
        // without bound across generations.
        return input.left(200000);
    }

    QString Expression()
    {
        QString text;
        const int parts = Number(24);
        for (int i = 0; i < parts; ++i)
            text += QLatin1String(kExpressionAlphabet[Number(static_cast<int>(std::size(kExpressionAlphabet)))]);
        return text;
    }

private:
    std::mt19937 m_random;
};

// Reduces a behaviour string to its MD5 digest, which serves only as a set key to tell behaviours
// apart.
QByteArray signature(const QString& what)
{
    return QCryptographicHash::hash(what.toUtf8(), QCryptographicHash::Md5);
}

// Loads, lays out, draws and writes back one input; returns what it did, for the corpus.
QString exercise(const QByteArray& input)
{
    ReportTemplate loaded;
    try {
        loaded = LoadReportTemplate(QString::fromUtf8(input));
    } catch (const EReportLoadError& e) {
        // Only the first 24 characters of the detail enter the behaviour string, so errors that
        // differ only later count as one behaviour.
        return QLatin1String("error ") + e.Detail().left(24);
    }
    // What the engine writes it must read again.
    const QString written = SaveReportTemplate(loaded);
    // No catch here: a load error on the saved text escapes exercise, and a change in page count
    // aborts the whole test.
    const ReportTemplate again = LoadReportTemplate(written);
    if (again.Pages.size() != loaded.Pages.size())
        qFatal("write-then-read changed the page count");

    Report report;
    // The settings below are the same for every input, so the behaviour string depends only on the
    // template.
    report.Template = loaded;
    report.UnknownDatasetRecords = 2;
    report.MaxPages = 30;
    report.MaxRecords = 5000;
    // A gets the integer 12345. A name whose length is a multiple of 3 gets that many 'w', modulo
    // 40, followed by " x"; for example, a 6-character name gets "wwwwww x". Other names keep the
    // value passed in.
    report.OnGetValue = [](const QString& name, QVariant& value) {
        if (name == QLatin1String("A"))
            value = 12345;
        else if (name.size() % 3 == 0)
            value = QString(QString(name.size() % 40, QLatin1Char('w')) + QLatin1String(" x"));
    };
    const bool prepared = report.PrepareReport();
    int items = 0;
    for (const PreparedPage& page : report.Prepared().Pages)
        items += static_cast<int>(page.Items.size());
    // Only the first prepared page is drawn, and only when one exists.
    if (!report.Prepared().Pages.empty())
        RenderReportPageImage(report.Prepared().Pages.front(), 8);
    int objects = 0;
    for (const ReportPage& page : loaded.Pages)
        objects += static_cast<int>(page.Objects.size());
    // Items are bucketed by 16: 40 items give 3 and none give 0. This keeps small changes in the
    // item count from each registering as a new behaviour.
    return QStringLiteral("ok %1 %2 %3 %4 %5")
        .arg(prepared)
        .arg(loaded.Pages.size())
        .arg(objects)
        .arg(report.Prepared().Pages.size())
        .arg(items > 0 ? 1 + items / 16 : 0);
}

} // namespace

class TestReportFuzz : public QObject
{
    Q_OBJECT

private slots:
    void templates();
    void expressions();
};

// corpus.front() needs at least one golden directory, since the Base64 copy is built from it.
void TestReportFuzz::templates()
{
    std::vector<QByteArray> corpus;
    const QDir golden(testDataPath(QStringLiteral("reports/golden")));
    for (const QString& name : golden.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        QFile file(golden.filePath(name + QLatin1String("/template.xml")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        corpus.push_back(file.readAll());
    }
    corpus.push_back(corpus.front().toBase64());
    corpus.push_back(QByteArray("<CONFIG><report><Pages><PageCount Value=\"1\"/><Page1/></Pages></report></CONFIG>"));

    // Defaults to a three-second run; the seed variable replaces the fixed default seed.
    const int seconds =
        qEnvironmentVariableIsSet("RUVO_FUZZ_SECONDS") ? qEnvironmentVariableIntValue("RUVO_FUZZ_SECONDS") : 3;
    const quint32 seed = qEnvironmentVariableIsSet("RUVO_FUZZ_SEED")
                             ? quint32(qEnvironmentVariableIntValue("RUVO_FUZZ_SEED"))
                             : 20240517u;
    Fuzzer fuzzer(seed);
    std::set<QByteArray> seen;
    // Recording the seeds' behaviours first means a child is kept only when it does something no
    // seed input did.
    for (const QByteArray& input : corpus)
        seen.insert(signature(exercise(input)));
    QElapsedTimer timer;
    timer.start();
    int runs = 0;
    while (timer.elapsed() < seconds * 1000) {
        const QByteArray& parent = corpus[static_cast<size_t>(fuzzer.Number(static_cast<int>(corpus.size())))];
        const QByteArray child = fuzzer.Mutate(parent, corpus);
        // New behaviours are always recorded in seen, but a child joins the corpus only while it
        // holds fewer than 400 inputs.
        if (seen.insert(signature(exercise(child))).second && corpus.size() < 400)
            corpus.push_back(child);
        ++runs;
    }
    qInfo("%d runs, corpus of %d inputs, %d behaviours", runs, static_cast<int>(corpus.size()),
          static_cast<int>(seen.size()));
    // Floors on throughput and on variety; crashes and aborts in exercise fail the test before
    // these checks run.
    QVERIFY(runs > 50);
    QVERIFY(seen.size() > 10);
}

void TestReportFuzz::expressions()
{
    // A fixed seed makes every run try the same expressions, in the same order, for one second.
    Fuzzer fuzzer(7u);
    QElapsedTimer timer;
    timer.start();
    int runs = 0;
    // The bool argument is ignored. Names other than A and B give an invalid QVariant.
    const ReportValueLookup lookup = [](const QString& name, bool) -> QVariant {
        if (name == QLatin1String("A"))
            return 12345;
        if (name == QLatin1String("B"))
            return QStringLiteral("1,5");
        return {};
    };
    while (timer.elapsed() < 1000) {
        const QString text = fuzzer.Expression();
        const QVariant value = EvaluateReportExpression(text, lookup);
        ReportValueText(value);
        // The results are discarded; each call runs only so that its code sees the generated text
        // and value.
        FormatReportValue(value, 0x01040000 | ',', text);
        // Each bracketed part is evaluated again with the same lookup, so the nested path through
        // expansion gets exercised too.
        ExpandReportVariables(
            text, [&](const QString& inner) { return ReportValueText(EvaluateReportExpression(inner, lookup)); });
        ++runs;
    }
    QVERIFY(runs > 100);
}

RUVO_TEST_MAIN(TestReportFuzz, QGuiApplication)
#include "test_reportfuzz.moc"
