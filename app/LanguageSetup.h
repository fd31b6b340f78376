#pragma once

#include <QLocale>
#include <QString>

// Chooses the language of this run before any window exists: installs the catalogue's translator
// and translates the messages. Returns a text for the user, empty when all went well.
QString LanguageSetup();
// The same with the system's language identifiers and the catalogue folder given.
QString LanguageSetup(const QString& systemLanguage, const QString& systemFallback, const QString& catalogueDir);

// The formats of dates and numbers: the system's, or Finland's when the system has no language of its own
// (C, POSIX), as the program's texts are then Finnish.
QLocale FormatLocale(const QLocale& system);

// The catalogue file of a language in a folder.
QString CatalogueFileName(const QString& catalogueDir, const QString& language);

// Removes the installed translator and returns the messages to Finnish.
void ResetLanguage();
