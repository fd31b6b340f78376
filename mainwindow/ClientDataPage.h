#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class ClientDataPage;
}

class TClient;
class TFormMain;
class TFrameAttachments;

// One client's data for viewing and editing; every edit goes straight into the record.
class ClientDataPage final : public QWidget
{
    Q_OBJECT
public:
    ClientDataPage(TFormMain& main, QWidget* parent);
    ~ClientDataPage() override;

    // Puts the record's values into the controls; the change handlers ignore it.
    void Fill(const TClient& client);
    void ShowGuardian();
    void FillDependents();
    void ArrangeClientPage();
    void ScrollToTop();
    TFrameAttachments* FrameAttachments() const;

    void ButtonDeleteClientClick();
    void ButtonGuardianClick();
    void LabelGuardianClick();
    void ButtonAddDependentClick();
    void ButtonSelectDependentClick();
    void ListViewDependentsColumnClick();

    bool DependentsSortAscending = true;
    Ui::ClientDataPage& ui() { return *m_ui; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void bindControls();

    TFormMain& m_main;
    std::unique_ptr<Ui::ClientDataPage> m_ui;
};
