#pragma once

#include "clients/ClientUnit.h"

#include <QDialog>

#include <memory>

namespace Ui {
class TClientExportDialog;
}

class TRuvoDatabase;

// Writes the clients of the client list into a CSV file: chosen columns, an optional title line, Windows-1252 or
// UTF-8. The choices stay as the user left them for the rest of the run.
class TClientExportDialog final : public QDialog
{
    Q_OBJECT
public:
    explicit TClientExportDialog(QWidget* parent = nullptr);
    ~TClientExportDialog() override;

    int Execute(TRuvoDatabase& database, const TClientRows& clients);

    void FormCreate();
    void ButtonOkClick();
    // The checked fields in field order.
    QList<int> CheckedFields() const;

private:
    void updateOkButton();

    std::unique_ptr<Ui::TClientExportDialog> m_ui;
    TRuvoDatabase* m_database = nullptr;
    TClientRows m_clients;
    int m_count = 0;
};
