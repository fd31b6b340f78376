/*
 * A modal dialog that shows the settings path, database path and database engine it is given. A
 * left-button release on the database label opens the folder holding the database file with the
 * system's handler.
 */
#include "mainwindow/AboutUnit.h"

#include "app/UserDialogs.h"

#include "ui_AboutUnit.h"

#include <QFileInfo>
#include <QMouseEvent>

TFormAbout::TFormAbout(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::TFormAbout>())
{
    m_ui->setupUi(this);
    m_ui->LabelDatabase->installEventFilter(this);
    connect(m_ui->ButtonClose, &QPushButton::clicked, this, &QDialog::accept);
}

TFormAbout::~TFormAbout() = default;

// Fills the fields and then blocks in exec() until Close accepts the dialog or it is dismissed.
void TFormAbout::Execute(const QString& settingsPath, const QString& databasePath, const QString& engine)
{
    m_ui->LabelVersion->setText(QStringLiteral("Ruvo v1.30"));
    m_ui->EditSettings->setText(settingsPath);
    m_ui->EditDatabase->setText(databasePath);
    m_ui->EditDatabaseEngine->setText(engine);
    exec();
}

bool TFormAbout::eventFilter(QObject* watched, QEvent* event)
{
    // Only a left-button release counts as a click on the label. Returning true keeps the label
    // from handling it further, and all other events go on to the dialog.
    if (watched == m_ui->LabelDatabase && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        LabelDatabaseClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TFormAbout::LabelDatabaseClick()
{
    // The folder is taken from the path as shown in the edit box, so editing that text changes
    // which folder opens.
    UserDialogs::OpenWithSystem(QFileInfo(m_ui->EditDatabase->text()).absolutePath());
}
