/*
 * Tests how the program picks and loads its language. The shipped English PO catalogue is checked
 * with msgfmt and against every Finnish text in resource strings, window layouts and UiText calls.
 * TRuvoPoCatalogue's lookup rules are checked on small catalogues. LanguageSetup is run with a
 * given system locale, fallback language, settings.xml and catalogue folder, then judged by what
 * RS and QCoreApplication::translate return for both the program's texts and Qt's own. init clears
 * the settings and catalogue folders before each test and cleanup calls ResetLanguage after it, so
 * every test starts with no settings and no catalogues.
 */
#include "app/CsvUnit.h"
#include "app/LanguageSetup.h"
#include "app/ResourceStrings.h"
#include "app/RuvoPoTranslator.h"
#include "app/UtilsUnit.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QDomDocument>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

class TestLanguage : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void catalogueIsValid();
    void catalogueCoversEveryText();
    void lookupByIdentifierFirst();
    void setup_data();
    void setup();
    void freshMachineWritesSettings();
    void fullLanguageOverridesFallback();
    void formatsWithoutASystemLanguage();
    void systemErrorsInFinnish();

private:
    static QString sourceCatalogue();
    void writeCatalogue(const QString& language, const QByteArray& content) const;
    QTemporaryDir m_catalogues;
};

QString TestLanguage::sourceCatalogue()
{
    // If RUVO_SOURCE_DIR is unset, the result is a path directly under the root folder, and the
    // tests reading the shipped catalogue fail to find it.
    return qEnvironmentVariable("RUVO_SOURCE_DIR") + QLatin1String("/resources/ruvo.en.po");
}

void TestLanguage::init()
{
    // Removing the whole settings folder makes each test start as on a machine where the program
    // has never run, which freshMachineWritesSettings depends on.
    QDir(GetSettingsDir()).removeRecursively();
    // Only the files go; the temporary folder itself stays for the next test.
    for (const QString& name : QDir(m_catalogues.path()).entryList(QDir::Files))
        QFile::remove(m_catalogues.filePath(name));
}

void TestLanguage::cleanup()
{
    ResetLanguage();
}

void TestLanguage::writeCatalogue(const QString& language, const QByteArray& content) const
{
    QFile file(CatalogueFileName(m_catalogues.path(), language));
    // QVERIFY returns from this helper only, so after a failed open the calling test goes on.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

void TestLanguage::catalogueIsValid()
{
    QProcess msgfmt;
    // -c adds msgfmt's checks of the header and of format directives; the compiled output is
    // thrown away, since only the complaints matter.
    msgfmt.start(QStringLiteral("msgfmt"), {"-c", "-o", "/dev/null", sourceCatalogue()});
    QVERIFY(msgfmt.waitForFinished());
    const QByteArray complaints = msgfmt.readAllStandardError();
    QCOMPARE(msgfmt.exitCode(), 0);
    // Any warning fails the test, even when msgfmt exits with 0.
    QVERIFY2(complaints.isEmpty(), complaints.constData());
}

void TestLanguage::catalogueCoversEveryText()
{
    TRuvoPoCatalogue catalogue;
    QVERIFY2(catalogue.Load(sourceCatalogue()), qPrintable(catalogue.Error()));
    // Texts that read the same in both languages; any other "translation" equal to its Finnish text is one
    // that was never made.
    const QStringList same = {"Ok",
                              "B",
                              "kB",
                              "MB",
                              "Last name, First name",
                              "OK",
                              "English",
                              "Suomi",
                              "Kieli / Language",
                              "ID",
                              "Index",
                              "UTF-8 (Unicode)",
                              "Language has been changed. The new language will take effect when the program is "
                              "restarted."};
    QStringList missing;
    // A text counts as missing when the catalogue has no translation for it, or when the
    // translation only repeats the Finnish text and that text is not in same. For example,
    // "Tallenna" translated as "Tallenna" would be reported, while "OK" as "OK" would not.
    auto check = [&](const QString& where, const QString& finnish) {
        const QString english = catalogue.ByText(finnish);
        if (english.isEmpty() || (english == finnish && !same.contains(finnish)))
            missing << where + QLatin1String(": ") + finnish;
    };
    for (int i = 0; i < rsCount; ++i) {
        const auto id = TResourceString(i);
        // By the current Finnish wording: an entry kept under the identifier for an older wording does not count.
        check(QLatin1String("mainform.") + QLatin1String(ResourceStringName(id)), ResourceStringFinnish(id));
    }
    // Every text of every window layout, unless marked as not to be translated.
    QDirIterator it(qEnvironmentVariable("RUVO_SOURCE_DIR"), {QStringLiteral("*.ui")}, QDir::Files,
                    QDirIterator::Subdirectories);
    int layouts = 0;
    while (it.hasNext()) {
        const QString path = it.next();
        // Paths containing /build are skipped, so copies under a build folder inside the source
        // tree are not checked.
        if (path.contains(QLatin1String("/build")))
            continue;
        ++layouts;
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QDomDocument document;
        QVERIFY(document.setContent(&file));
        const QDomNodeList strings = document.elementsByTagName(QStringLiteral("string"));
        for (int i = 0; i < strings.count(); ++i) {
            const QDomElement element = strings.at(i).toElement();
            const QString text = element.text();
            // Layout strings marked notr="true" and strings of only white space are not looked up.
            if (element.attribute(QStringLiteral("notr")) != QLatin1String("true") && !text.trimmed().isEmpty())
                check(QFileInfo(path).fileName(), text);
        }
    }
    // With no layouts found, the loop above would report nothing missing; this guards against a
    // wrong RUVO_SOURCE_DIR passing the test.
    QVERIFY(layouts > 0);
    // Texts that windows set in code.
    QDirIterator sources(qEnvironmentVariable("RUVO_SOURCE_DIR"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                         QDir::Files, QDirIterator::Subdirectories);
    // Matches UiText with a single string literal as its argument, escaped characters allowed. The
    // capture is the literal as written in the source, so calls passing a variable or joined
    // literals are not seen.
    const QRegularExpression uiText(QStringLiteral("UiText\\(\\s*\"((?:[^\"\\\\]|\\\\.)*)\"\\s*\\)"));
    int codeTexts = 0;
    while (sources.hasNext()) {
        const QString path = sources.next();
        if (path.contains(QLatin1String("/build")))
            continue;
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        for (auto it = uiText.globalMatch(text); it.hasNext();) {
            check(QFileInfo(path).fileName(), it.next().captured(1));
            ++codeTexts;
        }
    }
    // At least one UiText call must be found, for the same reason as the layout count.
    QVERIFY(codeTexts > 0);
    QVERIFY2(missing.isEmpty(), qPrintable(QLatin1String("no English text for:\n") + missing.join(QLatin1Char('\n'))));
}

void TestLanguage::lookupByIdentifierFirst()
{
    // Two entries share the Finnish text Haku and differ by reference and context. The Sulje entry
    // is marked fuzzy and the Virhe entry has an empty translation.
    writeCatalogue(QStringLiteral("xx"), "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
                                         "#: mainform.rsbreadcrumbclientsearch\nmsgid \"Haku\"\nmsgstr \"Search\"\n\n"
                                         "#: mainform.rsbreadcrumbinvoicesearch\nmsgctxt \"invoice\"\n"
                                         "msgid \"Haku\"\nmsgstr \"Find\"\n\n"
                                         "#, fuzzy\nmsgid \"Sulje\"\nmsgstr \"Shut\"\n\n"
                                         "msgid \"Virhe\"\nmsgstr \"\"\n");
    TRuvoPoCatalogue catalogue;
    QVERIFY(catalogue.Load(CatalogueFileName(m_catalogues.path(), QStringLiteral("xx"))));
    // The identifier is tried first, so the invoice-search identifier gets Find although Haku
    // alone maps to Search.
    QCOMPARE(catalogue.Lookup(QStringLiteral("mainform.rsbreadcrumbinvoicesearch"), QStringLiteral("Haku")),
             QStringLiteral("Find"));
    // The identifier matches regardless of letter case.
    QCOMPARE(catalogue.Lookup(QStringLiteral("MainForm.RsBreadcrumbClientSearch"), QStringLiteral("Haku")),
             QStringLiteral("Search"));
    // An identifier with no entry falls back to the Finnish text, which gives the context-free
    // Search rather than Find.
    QCOMPARE(catalogue.Lookup(QStringLiteral("mainform.rsnothing"), QStringLiteral("Haku")), QStringLiteral("Search"));
    QCOMPARE(catalogue.ByText(QStringLiteral("Sulje")), QString()); // fuzzy entries do not count
    // An entry whose msgstr is empty is treated as untranslated.
    QCOMPARE(catalogue.ByText(QStringLiteral("Virhe")), QString());
}

void TestLanguage::setup_data()
{
    QTest::addColumn<QString>("system");
    QTest::addColumn<QString>("fallback");
    QTest::addColumn<QByteArray>("settingsFile");
    QTest::addColumn<QByteArray>("englishCatalogue"); // "source" copies the shipped one
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("frontPage");
    QTest::addColumn<QString>("menuText");
    QTest::addColumn<QString>("qtButton"); // Qt's own standard button, in the words of Qt's catalogue

    // An empty array writes no settings file or no catalogue.
    const QByteArray none;
    const QByteArray shipped("source");
    QTest::newRow("Finnish system") << "fi_FI"
                                    << "fi" << none << shipped << ""
                                    << "Etusivu"
                                    << "Toiminnot"
                                    << "Peru";
    // English is asked for but no catalogue exists. Setup reports the missing file with %1 as the
    // catalogue folder, and every text, Qt's buttons included, stays Finnish.
    QTest::newRow("English system, no catalogue") << "en_US"
                                                  << "en" << none << none << "Language file %1/ruvo.en.po not found"
                                                  << "Etusivu"
                                                  << "Toiminnot"
                                                  << "Peru";
    QTest::newRow("English system, catalogue") << "en_US"
                                               << "en" << none << shipped << ""
                                               << "Front page"
                                               << "Functions"
                                               << "Cancel";
    // A Language attribute in settings.xml outweighs the system locale in both directions, as this
    // row and the next show.
    QTest::newRow("Finnish chosen on English system")
        << "en_US"
        << "en" << QByteArray("<configuration UTF-8=\"True\" Language=\"fi\"/>") << shipped << ""
        << "Etusivu"
        << "Toiminnot"
        << "Peru";
    QTest::newRow("English chosen on Finnish system")
        << "fi_FI"
        << "fi" << QByteArray("<configuration UTF-8=\"True\" Language=\"en\"/>") << shipped << ""
        << "Front page"
        << "Functions"
        << "Cancel";
    // A language named in the settings with no catalogue gives Finnish without any message.
    QTest::newRow("unknown language on Finnish system")
        << "fi_FI"
        << "fi" << QByteArray("<configuration UTF-8=\"True\" Language=\"de\"/>") << none << ""
        << "Etusivu"
        << "Toiminnot"
        << "Peru";
    // A catalogue that does not parse is reported with the same message as a missing one.
    QTest::newRow("catalogue that does not parse")
        << "en_US"
        << "en" << none << QByteArray("msgid \"Etusivu\"\nmsgstr \"Front\nmsgid broken")
        << "Language file %1/ruvo.en.po not found"
        << "Etusivu"
        << "Toiminnot"
        << "Peru";
    // When settings.xml cannot be read, the fallback language decides: here English on a Finnish
    // system.
    QTest::newRow("unreadable settings use the fallback") << "fi_FI"
                                                          << "en" << QByteArray("<configuration") << shipped << ""
                                                          << "Front page"
                                                          << "Functions"
                                                          << "Cancel";
}

void TestLanguage::setup()
{
    QFETCH(QString, system);
    QFETCH(QString, fallback);
    QFETCH(QByteArray, settingsFile);
    QFETCH(QByteArray, englishCatalogue);
    QFETCH(QString, message);
    QFETCH(QString, frontPage);
    QFETCH(QString, menuText);
    QFETCH(QString, qtButton);

    // The settings file is written only when the row gives one, so the other rows run as on a
    // fresh machine.
    if (!settingsFile.isEmpty()) {
        QDir().mkpath(GetSettingsDir());
        QFile file(GetSettingsDir() + QLatin1String("settings.xml"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(settingsFile);
    }
    if (englishCatalogue == "source")
        QVERIFY(QFile::copy(sourceCatalogue(), CatalogueFileName(m_catalogues.path(), QStringLiteral("en"))));
    else if (!englishCatalogue.isEmpty())
        writeCatalogue(QStringLiteral("en"), englishCatalogue);

    // LanguageSetup returns an empty string on success; otherwise its text must equal the row's
    // message, with %1 filled in with the catalogue folder.
    QCOMPARE(LanguageSetup(system, fallback, m_catalogues.path()),
             message.isEmpty() ? QString() : message.arg(m_catalogues.path()));
    QCOMPARE(RS(rsfrontpage), frontPage);
    // Program texts looked up through translate by context and Finnish source text must follow the
    // same language as RS.
    QCOMPARE(QCoreApplication::translate("TFormMain", "Toiminnot"), menuText);
    // Qt's own texts must follow the chosen language too; the Finnish rows expect Qt's Finnish
    // word, so setup loads Qt's translations for Finnish as well.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), qtButton);
}

void TestLanguage::freshMachineWritesSettings()
{
    QCOMPARE(LanguageSetup(QStringLiteral("fi_FI"), QStringLiteral("fi"), m_catalogues.path()), QString());
    QFile file(GetSettingsDir() + QLatin1String("settings.xml"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QDomDocument document;
    QVERIFY(document.setContent(&file));
    const QDomNamedNodeMap attributes = document.documentElement().attributes();
    // The new file holds only the UTF-8 attribute and no Language. As the setup rows show, that
    // leaves the system locale to decide on later runs.
    QCOMPARE(attributes.count(), 1);
    QCOMPARE(attributes.item(0).nodeName(), QStringLiteral("UTF-8"));
    QCOMPARE(attributes.item(0).nodeValue(), QStringLiteral("True"));
}

void TestLanguage::fullLanguageOverridesFallback()
{
    const QByteArray header("msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n");
    writeCatalogue(QStringLiteral("en"), header +
                                             "#: mainform.rsfrontpage\nmsgid \"Etusivu\"\nmsgstr \"Front page\"\n\n"
                                             "#: mainform.rsbreadcrumbclientlist\nmsgid \"Asiakkaat\"\n"
                                             "msgstr \"Clients\"\n");
    // The en_GB catalogue gives Etusivu another word and adds Toiminnot without a reference; only
    // the en catalogue has the client-list entry.
    writeCatalogue(QStringLiteral("en_GB"), header + "#: mainform.rsfrontpage\nmsgid \"Etusivu\"\nmsgstr \"Home\"\n\n"
                                                     "msgid \"Toiminnot\"\nmsgstr \"Actions\"\n");
    QCOMPARE(LanguageSetup(QStringLiteral("en_GB"), QStringLiteral("en"), m_catalogues.path()), QString());
    QCOMPARE(RS(rsfrontpage), QStringLiteral("Home"));               // the full language's entry wins
    QCOMPARE(RS(rsbreadcrumbclientlist), QStringLiteral("Clients")); // the fallback fills the gaps
    // An entry without a reference still serves Qt's translate lookups by text.
    QCOMPARE(QCoreApplication::translate("TFormMain", "Toiminnot"), QStringLiteral("Actions"));
}

// An export that cannot be written tells why in the program's language where Qt has the words for it.
void TestLanguage::systemErrorsInFinnish()
{
    QCOMPARE(LanguageSetup(QStringLiteral("fi_FI"), QStringLiteral("fi"), m_catalogues.path()), QString());
    const QString path = m_catalogues.filePath(QStringLiteral("no-such-folder/laskut.csv"));
    try {
        WriteFileAtomically(path, QByteArrayLiteral("a;b\r\n"));
        QFAIL("a file was written into a folder that does not exist");
    } catch (const ERuvoError& e) {
        // The expected words are Qt's Finnish wording of the system error, so the reason for the
        // failure is translated along with the program's texts.
        QVERIFY2(e.Message().contains(QStringLiteral("Tiedostoa tai kansiota ei ole olemassa")),
                 qPrintable(e.Message()));
    }
}

RUVO_TEST_MAIN(TestLanguage, QCoreApplication)
#include "test_language.moc"

// A system with no language of its own (C, POSIX) gets Finnish texts, so it gets Finnish dates and numbers too:
// "13 Dec 2026" and "0.00" beside Finnish words, and "5,50" read as nothing, were what it got before.
void TestLanguage::formatsWithoutASystemLanguage()
{
    // The default locale is saved and restored before any comparison, since a failing QCOMPARE
    // returns at once and would leave the changed default for later tests.
    const QLocale before;
    // FormatLocale of the C locale must give Finnish date and number forms, while a real locale
    // such as US English keeps its own, as the next call checks.
    QLocale::setDefault(FormatLocale(QLocale::c()));
    const QString date = DateToText(EncodeDate(2026, 12, 13));
    const QString amount = QLocale().toString(5.5, 'f', 2);
    QLocale::setDefault(FormatLocale(QLocale(QLocale::English, QLocale::UnitedStates)));
    const QString usAmount = QLocale().toString(5.5, 'f', 2);
    QLocale::setDefault(before);
    QCOMPARE(date, QStringLiteral("13.12.2026"));
    QCOMPARE(amount, QStringLiteral("5,50"));
    QCOMPARE(usAmount, QStringLiteral("5.50"));
}
