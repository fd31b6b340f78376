/*
 * Runs one reusable modal dialog that asks for a single line of text, shown as plain text or
 * hidden as a password. The text goes in and comes back out through the reference argument.
 */
#include "mainwindow/InputQueryUnit.h"

#include "ui_InputQueryUnit.h"

TFormInputQuery::TFormInputQuery(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::TFormInputQuery>())
{
    m_ui->setupUi(this);
    // The dialog is fixed at the size it was designed with.
    setFixedSize(size());
    connect(m_ui->ButtonOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_ui->ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TFormInputQuery::~TFormInputQuery() = default;

bool TFormInputQuery::Execute(const QString& caption, const QString& prompt, bool password, QString& text)
{
    setWindowTitle(caption);
    m_ui->LabelPrompt->setText(prompt);
    m_ui->EditInput->setText(text);
    m_ui->EditInput->setEchoMode(password ? QLineEdit::Password : QLineEdit::Normal);
    if (password)
        m_ui->EditInput->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    else
        m_ui->EditInput->setStyleSheet(QString());
    const bool ok = exec() == QDialog::Accepted;
    // The text is read back even after Cancel; only the return value tells OK and Cancel apart.
    text = m_ui->EditInput->text();
    return ok;
}

void TFormInputQuery::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (parentWidget())
        move(parentWidget()->geometry().center() - rect().center());
    m_ui->EditInput->setFocus();
}
