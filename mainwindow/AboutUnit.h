/*
 * Declares the about dialog: Execute fills it with the paths and engine and runs it modally, and a
 * filter turns clicks on the database label into opening its folder.
 */
#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TFormAbout;
}

class TFormAbout final : public QDialog
{
    Q_OBJECT
public:
    explicit TFormAbout(QWidget* parent = nullptr);
    ~TFormAbout() override;

    void Execute(const QString& settingsPath, const QString& databasePath, const QString& engine);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void LabelDatabaseClick();
    std::unique_ptr<Ui::TFormAbout> m_ui;
};
