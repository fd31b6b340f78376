/*
 * Puts one visit editor frame in a top-level window that deletes itself when closed. Show sets the
 * title, restores the window's placement and hands the visit to the frame. Closing stores the
 * placement, flushes the visit and then passes it to the closed callback. An application-wide
 * event filter catches Ctrl+Tab and Ctrl+Shift+Tab for this window and uses them to step through
 * the editor's tab pages.
 */
#include "visits/VisitFormUnit.h"

#include "app/ResourceStrings.h"
#include "app/RuvoApplication.h"
#include "controls/WindowPlacement.h"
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
    // Because the window deletes itself on close, the frame and the visit it owns are freed along
    // with it.
    setAttribute(Qt::WA_DeleteOnClose);
    // The program ends when the main window closes, whatever visit windows are open; they close with it.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(QStringLiteral("Ruvo - ") + RS(rsvisittitle));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_frame);
    m_frame->setObjectName(QStringLiteral("VisitFrame"));
    // The frame hides this button itself; in a window of its own it is shown, and it closes the
    // window.
    m_frame->CloseButton()->show();
    connect(m_frame->CloseButton(), &QPushButton::clicked, this, &QWidget::close);
    // The window sees every key first, as the main window does, for Ctrl+Tab over any control.
    qApp->installEventFilter(this);
}

TVisitForm::~TVisitForm()
{
    // The filter is installed on the application, so it has to come off here, or the application
    // would keep calling a destroyed object.
    qApp->removeEventFilter(this);
}

void TVisitForm::Show(const QString& clientName, std::unique_ptr<TVisit> visit)
{
    QString caption = RSFormat(rsvisitcaption, {clientName});
    // Without a visit, the title carries only the client's name.
    if (visit)
        caption += QLatin1String(" - ") + DateToText(visit->Date());
    setWindowTitle(caption);
    // The placement is restored before show, so the window first appears at its stored place, or
    // at 750 by 700 when none is stored.
    restorePlacement();
    m_frame->OpenVisit(std::move(visit), m_settings, m_database);
    show();
}

void TVisitForm::restorePlacement()
{
    RestoreWindowPlacement(*this, m_settings, QStringLiteral("VisitWindow"), QSize(750, 700));
}

void TVisitForm::closeEvent(QCloseEvent* event)
{
    StoreWindowPlacement(*this, m_settings, QStringLiteral("VisitWindow"));
    // The window closes also when storing fails; the visit keeps its edits until it is freed with the window,
    // which stores it once more.
    try {
        m_frame->FlushVisit();
    } catch (const std::exception& e) {
        RuvoApplication::ShowException(QString::fromUtf8(e.what()));
    }
    // The callback runs even when flushing threw.
    if (m_closed && m_frame->Visit())
        m_closed(*m_frame->Visit());
    event->accept();
}

bool TVisitForm::eventFilter(QObject* watched, QEvent* event)
{
    // Only key presses aimed at a widget inside this window are handled here; other windows' keys
    // pass through untouched.
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType() ||
        static_cast<QWidget*>(watched)->window() != this)
        return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const bool ctrl = key->modifiers().testFlag(Qt::ControlModifier);
    const bool next = ctrl && key->key() == Qt::Key_Tab;
    const bool previous = ctrl && key->key() == Qt::Key_Backtab;
    QTabWidget* tabs = m_frame->PageControl();
    // In the one-page layout the tab widget is hidden, so Ctrl+Tab takes its normal course there.
    if ((!next && !previous) || !tabs->isVisible())
        return QWidget::eventFilter(watched, event);
    const int count = tabs->count();
    // Adding count - 1 steps back without going below zero: with 4 tabs, from tab 0 it gives (0 +
    // 3) % 4 = 3, the last tab, and forward from 3 it gives (3 + 1) % 4 = 0.
    tabs->setCurrentIndex((tabs->currentIndex() + (next ? 1 : count - 1)) % count);
    // Returning true consumes the key, so the focused control never sees it.
    return true;
}
