/*
 * Runs the start page. The two count labels act as links and emit signals when they are clicked
 * with the left button. The backup button takes an action handed in from outside. The backup
 * notice shows the last backup date and turns red once the register has gone more than a week
 * without a backup. The centre panel is put back in the middle on every resize.
 */
#include "mainwindow/FrontPage.h"

#include "app/ResourceStrings.h"
#include "storage/DatabaseUnit.h"

#include "ui_FrontPage.h"

#include <QMouseEvent>

FrontPage::FrontPage(QWidget* parent) : QWidget(parent), m_ui(std::make_unique<Ui::FrontPage>())
{
    m_ui->setupUi(this);
    // The labels are made to look and act like links; their clicks reach eventFilter.
    for (QLabel* link : {m_ui->LabelFrontPageClientCount, m_ui->LabelFrontPageInvoiceCount}) {
        QFont font = link->font();
        font.setUnderline(true);
        link->setFont(font);
        link->setCursor(Qt::PointingHandCursor);
        link->installEventFilter(this);
    }
}

FrontPage::~FrontPage() = default;

void FrontPage::SetBackupAction(QAction* action)
{
    m_ui->ButtonBackup->setDefaultAction(action);
}

void FrontPage::FillFrontPage()
{
    // The register's figures come with the statistics; until then the fields stay empty.
}

void FrontPage::UpdateBackupNotice(const TRuvoDatabase& database)
{
    const TDateTime lastBackup = database.LastBackupDate();
    const TDateTime weekAgo = Today() - 7;
    bool late = false;
    if (IsValidDate(lastBackup)) {
        m_ui->LabelLastBackupDatePlaceholder->setText(RSFormat(rslastbackup, {DateToText(lastBackup)}));
        // Late means older than seven days. A backup exactly seven days old is not late; one eight
        // days old is.
        late = lastBackup < weekAgo;
    } else {
        m_ui->LabelLastBackupDatePlaceholder->setText(RS(rsnobackup));
        // Without any backup, the database's creation date is measured instead, so a register
        // created within the week is not marked.
        late = database.CreationDate() < weekAgo;
    }
    m_ui->LabelLastBackupDatePlaceholder->setStyleSheet(late ? QStringLiteral("color: red;") : QString());
}

void FrontPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    PanelFrontPageResize();
}

void FrontPage::PanelFrontPageResize()
{
    QWidget* center = m_ui->PanelFrontPageCenter;
    // Centres the panel with integer halves. Example: a page 800 wide and a panel 300 wide put the
    // panel at x = 400 - 150 = 250.
    center->move(width() / 2 - center->width() / 2, height() / 2 - center->height() / 2);
}

bool FrontPage::eventFilter(QObject* watched, QEvent* event)
{
    // Only the left button's release counts as a click, and that event is eaten; everything else
    // goes on as usual.
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == m_ui->LabelFrontPageClientCount) {
            emit ClientCountClicked();
            return true;
        }
        if (watched == m_ui->LabelFrontPageInvoiceCount) {
            emit InvoiceCountClicked();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
