#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TAttachmentDialog;
}

// Asks for a file and its description.
class TAttachmentDialog final : public QDialog
{
    Q_OBJECT
public:
    explicit TAttachmentDialog(QWidget* parent = nullptr);
    ~TAttachmentDialog() override;

    // A given file name is shown read-only: only the description can change.
    int Execute(const QString& fileName, const QString& description);
    QString FileName() const;
    QString Description() const;

private:
    void ButtonBrowseClick();
    std::unique_ptr<Ui::TAttachmentDialog> m_ui;
};
