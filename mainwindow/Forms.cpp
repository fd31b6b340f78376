#include "mainwindow/Forms.h"

#include "mainwindow/AboutUnit.h"
#include "mainwindow/InputQueryUnit.h"

TRuvoForms& Forms()
{
    static TRuvoForms forms;
    return forms;
}

void CreateForms(QWidget* mainWindow)
{
    TRuvoForms& forms = Forms();
    forms.FormInputQuery = new TFormInputQuery(mainWindow);
    forms.FormAbout = new TFormAbout(mainWindow);
}

void InitRuvoResources()
{
    Q_INIT_RESOURCE(ruvo);
}
