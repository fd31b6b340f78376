#pragma once

#include <QPointer>

class QWidget;
class TAttachmentDialog;
class TFormAbout;
class TFormClientChanges;
class TFormCopyVisitFields;
class TFormGuardianSelection;
class TFormInvoiceChanges;
class TFormInputQuery;
class TFormVisitChanges;
class TFormVisitType;
class TInvoiceBatchForm;
class TInvoiceExportDialog;
class TClientExportDialog;

// The dialogs that exist once for the whole run, created after the main window.
struct TRuvoForms
{
    QPointer<TFormClientChanges> FormClientChanges;
    QPointer<TFormInvoiceChanges> FormInvoiceChanges;
    QPointer<TFormInputQuery> FormInputQuery;
    QPointer<TFormAbout> FormAbout;
    QPointer<TFormGuardianSelection> FormGuardianSelection;
    QPointer<TAttachmentDialog> AttachmentDialog;
    QPointer<TFormVisitChanges> FormVisitChanges;
    QPointer<TFormCopyVisitFields> FormCopyVisitFields;
    QPointer<TFormVisitType> FormVisitType;
    QPointer<TInvoiceBatchForm> InvoiceBatchForm;
    QPointer<TInvoiceExportDialog> InvoiceExportDialog;
    QPointer<TClientExportDialog> ClientExportDialog;
};

TRuvoForms& Forms();
// Creates every dialog, owned by the main window.
void CreateForms(QWidget* mainWindow);

// Registers the built-in pictures; the program and the window tests call it once at start.
void InitRuvoResources();
