#pragma once

#include "app/CsvUnit.h"

#include <QString>

#include <functional>

class QProgressBar;
class QWidget;

// Hides the dialog's progress bar until an export runs, keeping its room in the layout.
void HideExportProgress(QProgressBar& bar);

// Runs an export of count rows into fileName with the dialog's progress bar, keeping the window painted: makeText
// builds the file's text and reports each row done. Characters the chosen set cannot hold are named first and
// written only when the user agrees. A failure is shown to the user. Answers whether the file was written.
bool WriteExportWithProgress(QWidget& dialog, QProgressBar& bar, int count, const QString& fileName,
                             TCsvCharset charset,
                             const std::function<QString(const std::function<void(int row)>& progress)>& makeText);
