/*
 * Runs the dialog that writes the invoices of a search result to a CSV file. Execute keeps the
 * database and the invoices and shows the dialog modally. The OK button asks for a file name and
 * hands WriteExportWithProgress a callback that builds the text with InvoiceExportText from the
 * chosen level and title-line setting, together with the chosen charset. The dialog closes with a
 * notice only when the file was written.
 */
#include "invoicing/InvoiceExportUnit.h"

#include "app/CsvUnit.h"
#include "app/ResourceStrings.h"
#include "app/UiText.h"
#include "app/UserDialogs.h"
#include "controls/ExportProgress.h"
#include "invoicing/InvoiceExportData.h"

#include "ui_InvoiceExportUnit.h"

TInvoiceExportDialog::TInvoiceExportDialog(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::TInvoiceExportDialog>())
{
    FormCreate();
}

TInvoiceExportDialog::~TInvoiceExportDialog() = default;

void TInvoiceExportDialog::FormCreate()
{
    m_ui->setupUi(this);
    // The combo indexes are passed on unchanged as the export level and the charset, so the items
    // must keep the order of InvoiceExportLevelTexts and CsvCharsetTexts.
    m_ui->RuvoComboBoxExportData->addItems(InvoiceExportLevelTexts());
    m_ui->RuvoComboBoxExportData->setCurrentIndex(elGroupedByVAT);
    m_ui->RuvoComboBoxExportCharset->addItems(CsvCharsetTexts());
    m_ui->RuvoComboBoxExportCharset->setCurrentIndex(csWindows1252);
    HideExportProgress(*m_ui->ProgressBar1);
    connect(m_ui->ButtonOk, &QPushButton::clicked, this, &TInvoiceExportDialog::ButtonOkClick);
    connect(m_ui->ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
}

int TInvoiceExportDialog::Execute(TRuvoDatabase& database, const TInvoiceRows& invoices)
{
    m_database = &database;
    m_invoices = invoices;
    m_ui->ProgressBar1->hide();
    m_ui->RuvoComboBoxExportData->setFocus();
    return exec();
}

void TInvoiceExportDialog::ButtonOkClick()
{
    if (!m_database)
        return;
    const QString fileName =
        UserDialogs::SaveFileName(this, UiText("Tallenna tiedostoon"), QString(), QStringLiteral("CSV (*.csv)"));
    if (fileName.isEmpty())
        return;
    // Both buttons stay off while the file is written, so the export cannot be started twice or
    // the dialog closed during it. They come back whether or not the write succeeded, and a failed
    // write leaves the dialog open for another try.
    m_ui->ButtonOk->setEnabled(false);
    m_ui->ButtonCancel->setEnabled(false);
    const bool written = WriteExportWithProgress(
        *this, *m_ui->ProgressBar1, m_invoices.Count(), fileName,
        TCsvCharset(m_ui->RuvoComboBoxExportCharset->currentIndex()), [&](const std::function<void(int)>& progress) {
            return InvoiceExportText(*m_database, m_invoices, m_ui->RuvoComboBoxExportData->currentIndex(),
                                     m_ui->CheckBoxTitleLine->isChecked(), progress);
        });
    m_ui->ButtonCancel->setEnabled(true);
    m_ui->ButtonOk->setEnabled(true);
    if (!written)
        return;
    UserDialogs::Information(this, RS(rsexportdone));
    accept();
}
