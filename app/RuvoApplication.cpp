#include "app/RuvoApplication.h"

#include "app/ResourceStrings.h"
#include "app/UserDialogs.h"
#include "app/UtilsUnit.h"

RuvoApplication::RuvoApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("ruvo"));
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
    quit();
}

RuvoApplication* RuvoApplication::instance()
{
    return qobject_cast<RuvoApplication*>(QCoreApplication::instance());
}

void RuvoApplication::ShowException(const QString& message)
{
    UserDialogs::Error(nullptr, RS(rserrordlgtitle), message);
}

bool ApplicationTerminated()
{
    const RuvoApplication* app = RuvoApplication::instance();
    return app && app->Terminated();
}
