#pragma once

#include <QPointer>

class QWidget;
class TFormAbout;
class TFormInputQuery;

// The dialogs that exist once for the whole run, created after the main window.
struct TRuvoForms
{
    QPointer<TFormInputQuery> FormInputQuery;
    QPointer<TFormAbout> FormAbout;
};

TRuvoForms& Forms();
// Creates every dialog, owned by the main window.
void CreateForms(QWidget* mainWindow);

// Registers the built-in pictures; the program and the window tests call it once at start.
void InitRuvoResources();
