/*
 * Keeps the single set of long-lived dialogs in a function-local static, which is built on the
 * first call to Forms(). CreateForms fills it once with dialogs parented to the main window, so Qt
 * deletes them together with that window. Because the fields are QPointers, a dialog deleted with
 * its parent reads as null afterwards instead of pointing at freed memory.
 */
#include "mainwindow/Forms.h"

#include "attachments/AttachmentDialogUnit.h"
#include "clients/ClientChangesUnit.h"
#include "clients/ClientExportUnit.h"
#include "clients/GuardianSelectionUnit.h"
#include "invoicing/InvoiceBatchUnit.h"
#include "invoicing/InvoiceChangesUnit.h"
#include "invoicing/InvoiceExportUnit.h"
#include "mainwindow/AboutUnit.h"
#include "mainwindow/InputQueryUnit.h"
#include "visits/CopyVisitFieldsUnit.h"
#include "visits/VisitChangesUnit.h"
#include "visits/VisitTypeDialogUnit.h"

TRuvoForms& Forms()
{
    static TRuvoForms forms;
    return forms;
}

void CreateForms(QWidget* mainWindow)
{
    // In the order of the program's start; the dialogs of later parts of the program take their places here.
    TRuvoForms& forms = Forms();
    forms.FormClientChanges = new TFormClientChanges(mainWindow);
    forms.FormInvoiceChanges = new TFormInvoiceChanges(mainWindow);
    forms.FormInputQuery = new TFormInputQuery(mainWindow);
    forms.FormAbout = new TFormAbout(mainWindow);
    forms.FormGuardianSelection = new TFormGuardianSelection(mainWindow);
    forms.InvoiceBatchForm = new TInvoiceBatchForm(mainWindow);
    forms.AttachmentDialog = new TAttachmentDialog(mainWindow);
    forms.FormVisitChanges = new TFormVisitChanges(mainWindow);
    forms.FormCopyVisitFields = new TFormCopyVisitFields(mainWindow);
    forms.FormVisitType = new TFormVisitType(mainWindow);
    forms.InvoiceExportDialog = new TInvoiceExportDialog(mainWindow);
    forms.ClientExportDialog = new TClientExportDialog(mainWindow);
}

void InitRuvoResources()
{
    // Q_INIT_RESOURCE must be called outside any namespace, and this free function meets that.
    Q_INIT_RESOURCE(ruvo);
}
