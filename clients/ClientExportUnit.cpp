/*
 * A dialog that exports the client list as CSV. FormCreate builds the field check list, the
 * charset choice and the button wiring once. Execute stores the database and a copy of the rows
 * for one run. On OK, ButtonOkClick asks for a file name and writes ClientExportText through
 * WriteExportWithProgress. It reports success and closes the dialog only when the file was
 * written.
 */
#include "clients/ClientExportUnit.h"

#include "app/CsvUnit.h"
#include "app/ResourceStrings.h"
#include "app/UiText.h"
#include "app/UserDialogs.h"
#include "clients/ClientExportData.h"
#include "controls/ExportProgress.h"

#include "ui_ClientExportUnit.h"

TClientExportDialog::TClientExportDialog(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::TClientExportDialog>())
{
    FormCreate();
}

TClientExportDialog::~TClientExportDialog() = default;

void TClientExportDialog::FormCreate()
{
    m_ui->setupUi(this);
    QListWidget* fields = m_ui->CheckListBoxExportFields;
    for (const QString& text : ClientExportFieldTexts()) {
        auto* item = new QListWidgetItem(text, fields);
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        // count() - 1 is the row of the item just added, so only the e-mail column starts checked.
        item->setCheckState(fields->count() - 1 == efEmail ? Qt::Checked : Qt::Unchecked);
    }
    fields->setCurrentRow(0);
    // Room for every item and no more.
    fields->setFixedHeight(fields->sizeHintForRow(0) * fields->count() + 2 * fields->frameWidth() + 2);
    m_ui->RuvoComboBoxExportCharset->addItems(CsvCharsetTexts());
    m_ui->RuvoComboBoxExportCharset->setCurrentIndex(csWindows1252);
    HideExportProgress(*m_ui->ProgressBar1);

    connect(fields, &QListWidget::itemChanged, this, &TClientExportDialog::updateOkButton);
    connect(m_ui->ButtonOk, &QPushButton::clicked, this, &TClientExportDialog::ButtonOkClick);
    connect(m_ui->ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    updateOkButton();
}

QList<int> TClientExportDialog::CheckedFields() const
{
    QList<int> checked;
    const QListWidget* fields = m_ui->CheckListBoxExportFields;
    for (int i = 0; i < fields->count(); ++i)
        if (fields->item(i)->checkState() == Qt::Checked)
            checked.append(i);
    return checked;
}

void TClientExportDialog::updateOkButton()
{
    // With no column chosen there is nothing to write.
    m_ui->ButtonOk->setEnabled(!CheckedFields().isEmpty());
}

int TClientExportDialog::Execute(TRuvoDatabase& database, const TClientRows& clients)
{
    m_database = &database;
    m_clients = clients;
    m_count = clients.Count();
    // The progress bar shows only while a file is being written.
    m_ui->ProgressBar1->hide();
    m_ui->CheckListBoxExportFields->setFocus();
    return exec();
}

void TClientExportDialog::ButtonOkClick()
{
    // Nothing is written before Execute has supplied a database or while no column is checked.
    if (!m_database || CheckedFields().isEmpty())
        return;
    const QString fileName =
        UserDialogs::SaveFileName(this, UiText("Tallenna tiedostoon"), QString(), QStringLiteral("CSV (*.csv)"));
    if (fileName.isEmpty())
        return;
    // Both buttons stay disabled while writing, so the export cannot be started twice or cancelled
    // in the middle.
    m_ui->ButtonOk->setEnabled(false);
    m_ui->ButtonCancel->setEnabled(false);
    const bool written = WriteExportWithProgress(
        *this, *m_ui->ProgressBar1, m_count, fileName, TCsvCharset(m_ui->RuvoComboBoxExportCharset->currentIndex()),
        [&](const std::function<void(int)>& progress) {
            // The columns and the title-line choice are read when writing starts, not when the
            // dialog opened.
            return ClientExportText(*m_database, m_clients, CheckedFields(), m_ui->CheckBoxTitleLine->isChecked(),
                                    progress);
        });
    m_ui->ButtonCancel->setEnabled(true);
    // OK comes back according to the checked fields rather than always, matching the itemChanged
    // rule.
    updateOkButton();
    if (!written)
        return;
    UserDialogs::Information(this, RS(rsexportdone));
    accept();
}
