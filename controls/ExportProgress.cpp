/*
 * Shows a dialog's progress bar while an export's text is built, then checks the text against the
 * chosen character set and writes the file. HideExportProgress runs first, so the bar is out of
 * sight but keeps its room. WriteExportWithProgress then shows the bar and lets the caller's text
 * builder move it row by row. Afterwards it hides the bar again unless the file was written.
 */
#include "controls/ExportProgress.h"

#include "app/ResourceStrings.h"
#include "app/UserDialogs.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QWidget>

void HideExportProgress(QProgressBar& bar)
{
    // The hidden bar keeps its place, so showing it moves nothing.
    QSizePolicy policy = bar.sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    bar.setSizePolicy(policy);
    bar.hide();
}

bool WriteExportWithProgress(QWidget& dialog, QProgressBar& bar, int count, const QString& fileName,
                             TCsvCharset charset,
                             const std::function<QString(const std::function<void(int row)>& progress)>& makeText)
{
    bar.setRange(0, count);
    bar.setValue(0);
    bar.show();
    QElapsedTimer sinceRepaint;
    sinceRepaint.start();
    bool written = false;
    try {
        const QString text = makeText([&](int row) {
            // Rows are counted from zero, so the last of count rows (count - 1) fills the bar to
            // its range of count.
            bar.setValue(row + 1);
            // Events are processed at most about every 40 ms, so fast rows do not each pay for an
            // event pass. User input stays queued, so the dialog cannot be used during the export.
            if (sinceRepaint.elapsed() >= 40) {
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                sinceRepaint.restart();
            }
        });
        const QStringList missing = charset == csWindows1252 ? CharactersMissingFromWindows1252(text) : QStringList();
        if (missing.isEmpty() ||
            UserDialogs::Confirm(&dialog, dialog.windowTitle(),
                                 RSFormat(rsexportcharactersreplaced, {MissingCharactersText(missing)}))) {
            WriteFileAtomically(fileName, EncodeText(text, charset));
            written = true;
        }
    } catch (const std::exception& e) {
        UserDialogs::Error(&dialog, RS(rserrordlgtitle), QString::fromUtf8(e.what()));
    }
    if (!written)
        bar.hide();
    return written;
}
