#include "visits/VisitFormUnit.h"

#include "app/ResourceStrings.h"
#include "app/RuvoApplication.h"
#include "storage/SettingsUnit.h"
#include "visits/VisitFrameUnit.h"
#include "visits/VisitUnit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

TVisitForm::TVisitForm(TRuvoDatabase& database, TRuvoLocalSettings& settings, std::function<void(const TVisit&)> closed,
                       QWidget* parent)
    : QWidget(parent, Qt::Window), m_database(database), m_settings(settings), m_closed(std::move(closed)),
      m_frame(new TVisitFrame(this))
{
    setObjectName(QStringLiteral("TVisitForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Ruvo - ") + RS(rsvisittitle));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_frame);
    m_frame->setObjectName(QStringLiteral("VisitFrame"));
    m_frame->CloseButton()->show();
    connect(m_frame->CloseButton(), &QPushButton::clicked, this, &QWidget::close);
    // The window sees every key first, as the main window does, for Ctrl+Tab over any control.
    qApp->installEventFilter(this);
}

TVisitForm::~TVisitForm()
{
    qApp->removeEventFilter(this);
}

void TVisitForm::Show(const QString& clientName, std::unique_ptr<TVisit> visit)
{
    QString caption = RSFormat(rsvisitcaption, {clientName});
    if (visit)
        caption += QLatin1String(" - ") + DateToText(visit->Date());
    setWindowTitle(caption);
    restorePlacement();
    m_frame->OpenVisit(std::move(visit), m_settings, m_database);
    show();
}

void TVisitForm::restorePlacement()
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    int state = m_settings.GetValue(QStringLiteral("VisitWindowState"), -1);
    if (state == -1) {
        resize(750, 700);
        move(screen.x() + (screen.width() - 750) / 2, screen.y() + (screen.height() - 700) / 2);
        return;
    }
    if (state == 1)
        state = 0;
    int left = m_settings.GetValue(QStringLiteral("VisitWindowLeft"), x());
    int top = m_settings.GetValue(QStringLiteral("VisitWindowTop"), y());
    const int width = m_settings.GetValue(QStringLiteral("VisitWindowWidth"), this->width());
    const int height = m_settings.GetValue(QStringLiteral("VisitWindowHeight"), this->height());
    // Keep the window reachable on this screen.
    if (left > screen.width() - 50)
        left = screen.width() - 50;
    if (top > screen.height() - 50)
        top = screen.height() - 50;
    if (left + width < 0)
        left = 0;
    if (top < 0)
        top = 0;
    resize(width, height);
    move(left, top);
    if (state == 2)
        setWindowState(Qt::WindowMaximized);
}

void TVisitForm::closeEvent(QCloseEvent* event)
{
    const int state = isMaximized() ? 2 : isMinimized() ? 1 : 0;
    m_settings.SetValue(QStringLiteral("VisitWindowState"), state);
    if (state == 0) {
        m_settings.SetValue(QStringLiteral("VisitWindowLeft"), x());
        m_settings.SetValue(QStringLiteral("VisitWindowTop"), y());
        m_settings.SetValue(QStringLiteral("VisitWindowWidth"), width());
        m_settings.SetValue(QStringLiteral("VisitWindowHeight"), height());
    }
    // The window closes also when storing fails; the visit keeps its edits until it is freed with the window,
    // which stores it once more.
    try {
        m_frame->FlushVisit();
    } catch (const std::exception& e) {
        RuvoApplication::ShowException(QString::fromUtf8(e.what()));
    }
    if (m_closed && m_frame->Visit())
        m_closed(*m_frame->Visit());
    event->accept();
}

bool TVisitForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType() ||
        static_cast<QWidget*>(watched)->window() != this)
        return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const bool ctrl = key->modifiers().testFlag(Qt::ControlModifier);
    const bool next = ctrl && key->key() == Qt::Key_Tab;
    const bool previous = ctrl && key->key() == Qt::Key_Backtab;
    QTabWidget* tabs = m_frame->PageControl();
    if ((!next && !previous) || !tabs->isVisible())
        return QWidget::eventFilter(watched, event);
    const int count = tabs->count();
    tabs->setCurrentIndex((tabs->currentIndex() + (next ? 1 : count - 1)) % count);
    return true;
}
