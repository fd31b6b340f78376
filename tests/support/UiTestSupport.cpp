/*
 * Qt Test helpers for widget tests: typing text as one key event per character, and running an
 * action on the next visible modal widget once it appears.
 */
#include "tests/support/UiTestSupport.h"

#include <QTest>

void typeText(QWidget* widget, const QString& text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

QPointer<QTimer> whenModal(std::function<void(QWidget*)> action)
{
    // Polls every 10 ms; after acting once the timer stops and deletes itself, and the returned
    // QPointer then becomes null.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, action = std::move(action)] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        action(modal);
    });
    timer->start();
    return timer;
}
