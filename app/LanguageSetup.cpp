/*
 * Chooses the language of the program's texts at start-up. The saved Language setting, or else the
 * system's language, picks a PO catalogue in a given folder, the program's own by default. That
 * catalogue's translations go into the ResourceStrings message table and into a translator
 * installed in the application. Finnish, the built-in language, needs no catalogue. Both
 * translators are owned at file level so that ResetLanguage can remove them before a later set-up
 * replaces them.
 */
#include "app/LanguageSetup.h"

#include "app/ResourceStrings.h"
#include "app/RuvoPoTranslator.h"
#include "app/UtilsUnit.h"
#include "storage/SettingsUnit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>

namespace {

// Owns the installed translator of the loaded catalogue; LanguageSetup takes its being set to mean
// that a translation is in effect.
std::unique_ptr<TRuvoPoTranslator> s_translator;
std::unique_ptr<QTranslator> s_qtTranslator;
// The language whose catalogue s_translator holds: the chosen one, or the fallback when only the
// fallback's file existed.
QString s_translatorLanguage;

bool isFinnish(const QString& language)
{
    return language.isEmpty() || language == QLatin1String("fi") || language == QLatin1String("fi_FI");
}

void translateMessagesFrom(const TRuvoPoCatalogue& catalogue)
{
    TranslateResourceStrings([&catalogue](const QByteArray& key, const QString& finnish) {
        return catalogue.Lookup(QString::fromLatin1(key), finnish);
    });
}

// Qt's own texts (file dialogs, standard buttons) in the program's language, when Qt ships them.
void installQtTranslation(const QString& language)
{
    if (s_qtTranslator) {
        QCoreApplication::removeTranslator(s_qtTranslator.get());
        s_qtTranslator.reset();
    }
    auto translator = std::make_unique<QTranslator>();
    // Only the language part counts: "sv_FI" loads "qtbase_sv". When no such file loads, Qt's
    // texts stay untranslated, as the earlier translator is already gone.
    const QString code = language.section(QLatin1Char('_'), 0, 0).toLower();
    if (!translator->load(QLatin1String("qtbase_") + code, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return;
    s_qtTranslator = std::move(translator);
    QCoreApplication::installTranslator(s_qtTranslator.get());
}

} // namespace

QString CatalogueFileName(const QString& catalogueDir, const QString& language)
{
    return QDir(catalogueDir).filePath(QStringLiteral("ruvo.%1.po").arg(language));
}

QLocale FormatLocale(const QLocale& system)
{
    return system.language() == QLocale::C ? QLocale(QLocale::Finnish, QLocale::Finland) : system;
}

QString LanguageSetup()
{
    QString language = QLocale::system().name();
    // A system without a language of its own ("C") counts as none.
    if (language == QLatin1String("C") || language == QLatin1String("POSIX"))
        language.clear();
    QLocale::setDefault(FormatLocale(QLocale::system()));
    // The language without its country, e.g. "sv" from "sv_FI"; empty when the system has no
    // language.
    const QString fallback = language.section(QLatin1Char('_'), 0, 0);
    return LanguageSetup(language, fallback, QCoreApplication::applicationDirPath());
}

namespace {

QString setupMessages(const QString& systemLanguage, const QString& systemFallback, const QString& catalogueDir)
{
    QDir().mkpath(GetSettingsDir());
    QString language;
    {
        // The settings object lives only in this block, so it is gone before any catalogue is
        // read.
        TRuvoLocalSettings settings;
        try {
            settings.SetFileName(GetSettingsDir() + QLatin1String("settings.xml"));
            language = settings.GetValue(QStringLiteral("Language"), systemLanguage);
        } catch (const ERuvoError&) {
            // Unreadable settings: the system's language without its country stands in,
            // lower-cased.
            language = systemFallback.toLower();
        }
    }
    if (isFinnish(language))
        return QString();

    const QString languageFile = CatalogueFileName(catalogueDir, language);
    const QString fallbackFile = systemFallback.isEmpty() ? QString() : CatalogueFileName(catalogueDir, systemFallback);
    QString file = languageFile;
    // The chosen language has no file. A Finnish system keeps the built-in texts and others try
    // the fallback's catalogue; with no fallback, Load reports the missing file.
    if (!QFileInfo::exists(file)) {
        if (systemFallback == QLatin1String("fi") || systemFallback == QLatin1String("fi_FI") ||
            systemFallback == QLatin1String("Finnish"))
            return QString();
        if (!fallbackFile.isEmpty())
            file = fallbackFile;
    }

    // A catalogue that does not parse is reported like a missing one.
    TRuvoPoCatalogue catalogue;
    if (!catalogue.Load(file))
        return Format(QStringLiteral("Language file %s not found"), {file});

    // The old translators and translations are removed only once the new catalogue has loaded, so
    // a failed load keeps the current language.
    ResetLanguage();
    // Messages: the fallback language's catalogue first, the chosen language's over it.
    if (!fallbackFile.isEmpty() && QFileInfo::exists(fallbackFile)) {
        // When the fallback's file is the one already loaded, it is applied from that catalogue
        // rather than read again.
        TRuvoPoCatalogue fallback;
        if (fallbackFile == file)
            translateMessagesFrom(catalogue);
        else if (fallback.Load(fallbackFile))
            translateMessagesFrom(fallback);
    }
    // Skipped when the fallback stood in, as its catalogue was applied above.
    if (languageFile == file)
        translateMessagesFrom(catalogue);
    s_translator = std::make_unique<TRuvoPoTranslator>(std::move(catalogue));
    QCoreApplication::installTranslator(s_translator.get());
    s_translatorLanguage = file == languageFile ? language : systemFallback;
    return QString();
}

} // namespace

QString LanguageSetup(const QString& systemLanguage, const QString& systemFallback, const QString& catalogueDir)
{
    const QString message = setupMessages(systemLanguage, systemFallback, catalogueDir);
    // Qt's own dialogs and buttons speak the language the program's texts ended up in.
    installQtTranslation(s_translator ? s_translatorLanguage : QStringLiteral("fi"));
    return message;
}

// setupMessages also calls this before installing a new catalogue, so repeated set-ups do not
// stack translators.
void ResetLanguage()
{
    if (s_qtTranslator) {
        QCoreApplication::removeTranslator(s_qtTranslator.get());
        s_qtTranslator.reset();
    }
    if (s_translator) {
        QCoreApplication::removeTranslator(s_translator.get());
        s_translator.reset();
    }
    ResetResourceStrings();
}
