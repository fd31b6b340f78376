#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>

class QObject;
class QWidget;

// Every message box, question, file dialog and "open with the system" request of the program goes
// through here, so that a test can answer them in advance instead of facing a modal window.
namespace UserDialogs {

void Information(QWidget* parent, const QString& text);
void Error(QWidget* parent, const QString& caption, const QString& text);
bool Confirm(QWidget* parent, const QString& caption, const QString& text);
// A question with "Kyllä", "Ei" and "Peruuta" (Escape cancels).
enum class Answer
{
    Yes,
    No,
    Cancel
};
Answer AskYesNoCancel(QWidget* parent, const QString& caption, const QString& text);
// Empty when the user cancels.
QString OpenFileName(QWidget* parent, const QString& caption, const QString& filter = QString(),
                     const QString& directory = QString());
QString SaveFileName(QWidget* parent, const QString& caption, const QString& fileName,
                     const QString& filter = QString());
// The colour dialog; an invalid colour when the user cancels.
QColor ChooseColor(QWidget* parent, const QColor& initial);
// Opens a file or folder with the program the desktop associates with it. failed runs, perhaps later, when no
// program took it; it is not run after context is gone.
void OpenWithSystem(const QString& path, QObject* context = nullptr, const std::function<void()>& failed = {});

// Installs these dialogs as the core's way of talking to the user.
void InstallCoreHooks();

// While a script is active nothing is shown: texts are recorded and answers taken from the queues
// (a question with no answer left is answered "no", a file dialog with none is cancelled).
struct Script
{
    QStringList shown;  // "caption: text" of every box and question, in order
    QStringList opened; // paths given to OpenWithSystem
    // OpenWithSystem answers that no program opened the path.
    bool openFails = false;
    std::deque<bool> answers;
    std::deque<QString> fileNames;
    std::deque<QColor> colors; // answers of ChooseColor; none left cancels
    // Answers of AskYesNoCancel; none left takes the next of answers (true "Kyllä", false "Ei"), then "Ei".
    std::deque<Answer> choices;
};
void SetScript(Script* script);
Script* CurrentScript();

} // namespace UserDialogs
