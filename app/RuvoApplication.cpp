#include "app/RuvoApplication.h"

#include "controls/RuvoComponents.h"

#include "app/ResourceStrings.h"
#include "app/UserDialogs.h"
#include "app/UtilsUnit.h"

#include <QThread>

RuvoApplication::RuvoApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    // No display name: on X11 the platform would append it to every window title.
    setApplicationName(QStringLiteral("ruvo"));
    KeepSingleSelections(this);
}

bool RuvoApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ShowException(QString::fromUtf8(e.what()));
    } catch (...) {
        ShowException(QStringLiteral("Unknown error"));
    }
    return false;
}

void RuvoApplication::Terminate()
{
    m_terminated = true;
    // exit() ends the running loops without asking the windows to close, as the quit command requires.
    // Before the loop runs there is nothing to end: exit() would make every later dialog return at once.
    if (QThread::currentThread()->loopLevel() > 0)
        exit(0);
}

RuvoApplication* RuvoApplication::instance()
{
    return qobject_cast<RuvoApplication*>(QCoreApplication::instance());
}

void RuvoApplication::ShowException(const QString& message)
{
    UserDialogs::Error(nullptr, RS(rserrordlgtitle), message);
}

void TerminateApplication()
{
    if (RuvoApplication* app = RuvoApplication::instance())
        app->Terminate();
}

bool ApplicationTerminated()
{
    const RuvoApplication* app = RuvoApplication::instance();
    return app && app->Terminated();
}
