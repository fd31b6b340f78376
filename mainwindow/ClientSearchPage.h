#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class ClientSearchPage;
}

class QLineEdit;
class TFormMain;

// The client search terms; searching shows the client list.
class ClientSearchPage final : public QWidget
{
    Q_OBJECT
public:
    ClientSearchPage(TFormMain& main, QWidget* parent);
    ~ClientSearchPage() override;

    void ButtonSearchClick();
    void ButtonClearClientSearchTermsClick();
    Ui::ClientSearchPage& ui() { return *m_ui; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The seven search terms typed as text.
    QList<QLineEdit*> textEdits() const;

    TFormMain& m_main;
    std::unique_ptr<Ui::ClientSearchPage> m_ui;
};
