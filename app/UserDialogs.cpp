/*
 * Routes every message box, question, file dialog, colour dialog and system-open request either to
 * a real Qt dialog or, while a Script is set with SetScript, to that script. In script mode the
 * text is appended to shown and the answer is popped from the matching queue. s_script is the only
 * shared state, and each function reads it on every call, so setting or clearing it takes effect
 * at the next dialog. Buttons are added by hand and labelled with RS resource strings.
 * InstallCoreHooks routes the core's messages through these same functions.
 */
#include "app/UserDialogs.h"

#include "app/ResourceStrings.h"
#include "app/UtilsUnit.h"

#include <QColorDialog>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QUrl>

namespace UserDialogs {

namespace {

// Not owned: the caller keeps the Script alive while it is set. Null means real dialogs are shown.
Script* s_script = nullptr;

// Called only while s_script is set. An empty queue answers false, so a question with no scripted
// answer counts as "no".
bool nextAnswer()
{
    if (s_script->answers.empty())
        return false;
    const bool answer = s_script->answers.front();
    s_script->answers.pop_front();
    return answer;
}

// An empty queue gives an empty name, which callers read the same way as a cancelled dialog.
QString nextFileName()
{
    if (s_script->fileNames.empty())
        return QString();
    QString name = s_script->fileNames.front();
    s_script->fileNames.pop_front();
    return name;
}

// Serves as the caption of Information boxes and as the prefix of their recorded line, e.g. "Ruvo:
// text".
QString programCaption()
{
    return QStringLiteral("Ruvo");
}

} // namespace

void SetScript(Script* script)
{
    s_script = script;
}

Script* CurrentScript()
{
    return s_script;
}

void Information(QWidget* parent, const QString& text)
{
    if (s_script) {
        s_script->shown.append(programCaption() + QLatin1String(": ") + text);
        return;
    }
    QMessageBox box(QMessageBox::Information, programCaption(), text, QMessageBox::NoButton, parent);
    // A hand-made button with AcceptRole, so the label comes from RS(rsok).
    box.addButton(RS(rsok), QMessageBox::AcceptRole);
    box.exec();
}

void Error(QWidget* parent, const QString& caption, const QString& text)
{
    if (s_script) {
        s_script->shown.append(caption + QLatin1String(": ") + text);
        return;
    }
    QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::NoButton, parent);
    box.addButton(RS(rsok), QMessageBox::AcceptRole);
    box.exec();
}

bool Confirm(QWidget* parent, const QString& caption, const QString& text)
{
    // The question is recorded in the same "caption: text" form as a shown box, and the reply is
    // taken from answers.
    if (s_script) {
        s_script->shown.append(caption + QLatin1String(": ") + text);
        return nextAnswer();
    }
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::NoButton, parent);
    QPushButton* yes = box.addButton(RS(rsyes), QMessageBox::YesRole);
    QPushButton* no = box.addButton(RS(rsno), QMessageBox::NoRole);
    // Enter picks yes; Escape or closing the window presses no. Only a click on yes returns true.
    box.setDefaultButton(yes);
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes;
}

Answer AskYesNoCancel(QWidget* parent, const QString& caption, const QString& text)
{
    if (s_script) {
        s_script->shown.append(caption + QLatin1String(": ") + text);
        // choices is consulted first. When it is empty, answers is used instead: with choices
        // empty and answers {true} the result is Yes, and with both empty it is No, never Cancel.
        if (!s_script->choices.empty()) {
            const Answer answer = s_script->choices.front();
            s_script->choices.pop_front();
            return answer;
        }
        return nextAnswer() ? Answer::Yes : Answer::No;
    }
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::NoButton, parent);
    QPushButton* yes = box.addButton(RS(rsyes), QMessageBox::YesRole);
    QPushButton* no = box.addButton(RS(rsno), QMessageBox::NoRole);
    QPushButton* cancel = box.addButton(RS(rscancel), QMessageBox::RejectRole);
    box.setDefaultButton(yes);
    // Escape and closing the window both press cancel, and any outcome that is neither yes nor no
    // falls through to Cancel.
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == yes)
        return Answer::Yes;
    if (box.clickedButton() == no)
        return Answer::No;
    return Answer::Cancel;
}

QString OpenFileName(QWidget* parent, const QString& caption, const QString& filter, const QString& directory)
{
    if (s_script) {
        // Only the caption is recorded, without the ": text" part, since a file dialog has no
        // message.
        s_script->shown.append(caption);
        return nextFileName();
    }
    return QFileDialog::getOpenFileName(parent, caption, directory, filter);
}

QString SaveFileName(QWidget* parent, const QString& caption, const QString& fileName, const QString& filter)
{
    if (s_script) {
        s_script->shown.append(caption);
        return nextFileName();
    }
    // A dialog object rather than the static helper, because the default suffix must be set before
    // it runs.
    QFileDialog dialog(parent, caption, fileName, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without its ending gets the one the filter names ("laskut" → "laskut.csv").
    static const QRegularExpression onePattern(QStringLiteral("\\(\\*\\.(\\w+)\\)$"));
    // The pattern matches only when the filter ends with exactly one "(*.ext)" group. "Laskut
    // (*.csv)" gives "csv". "Kuvat (*.png *.jpg)" does not match, and neither does any filter list
    // whose last entry is "(*)", so those get no default suffix.
    const QRegularExpressionMatch match = onePattern.match(filter);
    if (match.hasMatch())
        dialog.setDefaultSuffix(match.captured(1));
    // Cancelling, or accepting with nothing selected, returns an empty name.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

QColor ChooseColor(QWidget* parent, const QColor& initial)
{
    if (s_script) {
        // The fixed text "ChooseColor" is recorded. An empty colors queue returns an invalid
        // QColor, the same result as a cancelled dialog.
        s_script->shown.append(QStringLiteral("ChooseColor"));
        if (s_script->colors.empty())
            return QColor();
        const QColor colour = s_script->colors.front();
        s_script->colors.pop_front();
        return colour;
    }
    return QColorDialog::getColor(initial, parent);
}

void OpenWithSystem(const QString& path, QObject* context, const std::function<void()>& failed)
{
    // The QPointer notices when context is destroyed. hasContext separates "no context given",
    // where failed always runs, from "context given and since deleted", where failed is skipped.
    const QPointer<QObject> guard(context);
    auto fail = [guard, hasContext = context != nullptr, failed] {
        if (failed && (!hasContext || guard))
            failed();
    };
    // In script mode the path is recorded and any failure is reported at once, before this
    // function returns.
    if (s_script) {
        s_script->opened.append(path);
        if (s_script->openFails)
            fail();
        return;
    }
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // The desktop's opener says only by its exit status that no program takes the file; it may also wait for the
    // program, so it is not waited for here. Not parented: ending Ruvo must not end the program it started.
    auto* process = new QProcess;
    // A crash or a non-zero exit status counts as "no program took the file". The QProcess deletes
    // itself later in either case.
    QObject::connect(process, &QProcess::finished, [process, fail](int code, QProcess::ExitStatus status) {
        process->deleteLater();
        if (status != QProcess::NormalExit || code != 0)
            fail();
    });
    // A process that fails to start never emits finished, so this is the one error that must both
    // delete it and report the failure here.
    QObject::connect(process, &QProcess::errorOccurred, [process, fail](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        process->deleteLater();
        fail();
    });
    process->start(QStringLiteral("xdg-open"), {path});
#else
    // Off the Unix desktop path, openUrl reports the outcome right away, so failed runs before
    // this function returns.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        fail();
#endif
}

void InstallCoreHooks()
{
    // The boxes have no parent. Because Information and Confirm check s_script on each call, core
    // messages are also recorded while a script is set.
    SetMessageHooks([](const QString& text) { Information(nullptr, text); },
                    [](const QString& caption, const QString& text) { return Confirm(nullptr, caption, text); });
}

} // namespace UserDialogs
