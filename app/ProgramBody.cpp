/*
 * Starts the program. Resources, dialog hooks and the language come before any form, so the forms
 * are built with this run's texts, and the language message waits until the forms exist.
 */
#include "app/ProgramBody.h"

#include "app/LanguageSetup.h"
#include "app/RuvoApplication.h"
#include "app/UserDialogs.h"
#include "mainwindow/Forms.h"
#include "mainwindow/MainForm.h"

#include <QIcon>

int RunProgram(RuvoApplication& app)
{
    InitRuvoResources();
    UserDialogs::InstallCoreHooks();
    const QString languageMessage = LanguageSetup();
    app.setWindowIcon(QIcon(QStringLiteral(":/images/ruvo-icon.svg")));

    TFormMain formMain;
    CreateForms(&formMain);
    if (!languageMessage.isEmpty())
        UserDialogs::Information(nullptr, languageMessage);

    if (!formMain.CheckStartupPassword() || app.Terminated())
        return 0;
    formMain.show();
    return app.exec();
}
