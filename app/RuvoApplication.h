#pragma once

#include <QApplication>

// The application object: an exception that no handler caught is shown in the "Virhe" dialog and
// the program goes on.
class RuvoApplication final : public QApplication
{
    Q_OBJECT
public:
    RuvoApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Marks the application for termination: start-up steps that test it are skipped and the
    // message loop ends at once.
    void Terminate();
    bool Terminated() const { return m_terminated; }
    // For a further start-up in the same process (the window tests start many).
    void CancelTermination() { m_terminated = false; }

    static RuvoApplication* instance();
    // Shows an error the way an unhandled exception is shown.
    static void ShowException(const QString& message);

private:
    bool m_terminated = false;
};

// Tells the running application to terminate (nothing without a RuvoApplication).
void TerminateApplication();
// True when the running application has been told to terminate (false without a RuvoApplication).
bool ApplicationTerminated();
