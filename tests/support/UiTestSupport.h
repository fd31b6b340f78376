#pragma once

#include "app/UserDialogs.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

// Answers the program's message boxes and file dialogs from a script for the object's lifetime.
class ScriptedDialogs
{
public:
    ScriptedDialogs() { UserDialogs::SetScript(&script); }
    ~ScriptedDialogs() { UserDialogs::SetScript(nullptr); }
    UserDialogs::Script script;
};

// Types text into a widget one character at a time; works for any Unicode text.
void typeText(QWidget* widget, const QString& text);

// Runs action on the next modal window as soon as it is shown. The returned watcher deletes itself when it
// fires; delete it (through the QPointer) when the modal window may never come.
QPointer<QTimer> whenModal(std::function<void(QWidget*)> action);

template <typename T> T* child(QWidget* parent, const char* name)
{
    return parent->findChild<T*>(QLatin1String(name));
}
