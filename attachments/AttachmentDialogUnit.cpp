/*
 * A modal dialog that asks for a file and its description. Execute fills both fields and runs the
 * dialog. Afterwards FileName and Description give what the user left there. Save stays disabled
 * while the name is blank.
 */
#include "attachments/AttachmentDialogUnit.h"

#include "app/UserDialogs.h"

#include "ui_AttachmentDialogUnit.h"

#include <QStandardPaths>

TAttachmentDialog::TAttachmentDialog(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::TAttachmentDialog>())
{
    m_ui->setupUi(this);
    connect(m_ui->ButtonSave, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_ui->ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_ui->ButtonBrowse, &QToolButton::clicked, this, &TAttachmentDialog::ButtonBrowseClick);
    // Nothing to store without a file.
    connect(m_ui->EditFileName, &QLineEdit::textChanged, this,
            [this](const QString& name) { m_ui->ButtonSave->setEnabled(!name.trimmed().isEmpty()); });
}

TAttachmentDialog::~TAttachmentDialog() = default;

int TAttachmentDialog::Execute(const QString& fileName, const QString& description)
{
    m_ui->EditFileName->setText(fileName);
    // This is needed as well as the textChanged handler: setText emits no textChanged when the
    // text is already the same, so the button would keep the state left by the last use.
    m_ui->ButtonSave->setEnabled(!fileName.trimmed().isEmpty());
    m_ui->EditFileName->setReadOnly(!fileName.isEmpty());
    m_ui->ButtonBrowse->setEnabled(fileName.isEmpty());
    m_ui->MemoDescription->setPlainText(description);
    // Centres the dialog over the parent's top-level window, not over the parent widget itself.
    if (parentWidget())
        move(parentWidget()->window()->geometry().center() - rect().center());
    return exec();
}

QString TAttachmentDialog::FileName() const
{
    return m_ui->EditFileName->text();
}

QString TAttachmentDialog::Description() const
{
    return m_ui->MemoDescription->toPlainText();
}

void TAttachmentDialog::ButtonBrowseClick()
{
    // Browsing starts in the user's documents folder when no name has been typed, otherwise at the
    // typed path.
    const QString start = m_ui->EditFileName->text().isEmpty()
                              ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                              : m_ui->EditFileName->text();
    const QString chosen = UserDialogs::OpenFileName(this, windowTitle(), QString(), start);
    // A cancelled file dialog gives an empty name, which keeps the name already typed.
    if (!chosen.isEmpty())
        m_ui->EditFileName->setText(chosen);
}
