/*
 * Declares the start page widget, which reports clicks on its client and invoice counts through
 * two signals and takes its backup button's action from outside.
 */
#pragma once

#include "app/UtilsUnit.h"

#include <QWidget>

#include <memory>

namespace Ui {
class FrontPage;
}

class QAction;
class TRuvoDatabase;

// The start page: figures of the register, the backup notice and the backup button.
class FrontPage final : public QWidget
{
    Q_OBJECT
public:
    explicit FrontPage(QWidget* parent = nullptr);
    ~FrontPage() override;

    void SetBackupAction(QAction* action);
    void FillFrontPage();
    void UpdateBackupNotice(const TRuvoDatabase& database);

    Ui::FrontPage& ui() { return *m_ui; }

signals:
    void ClientCountClicked();
    void InvoiceCountClicked();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PanelFrontPageResize();
    std::unique_ptr<Ui::FrontPage> m_ui;
};
