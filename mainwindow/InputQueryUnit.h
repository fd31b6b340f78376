#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TFormInputQuery;
}

// A one-line question: invoice number, passwords.
class TFormInputQuery final : public QDialog
{
    Q_OBJECT
public:
    explicit TFormInputQuery(QWidget* parent = nullptr);
    ~TFormInputQuery() override;

    // True only when OK closed the dialog; text holds what was typed in either case.
    bool Execute(const QString& caption, const QString& prompt, bool password, QString& text);

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::TFormInputQuery> m_ui;
};
