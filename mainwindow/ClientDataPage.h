#pragma once

#include <QWidget>

#include <QList>

#include <memory>
#include <utility>

namespace Ui {
class ClientDataPage;
}

class QComboBox;
class QMenu;
class TClient;
class TRuvoListModel;
enum TClientField : int;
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
    // The first tab at its top, with the cursor in the last name: where a new client starts.
    void ShowFirstField();
    TFrameAttachments* FrameAttachments() const;

    // The client's visits: rows of texts (index, ID, date, reason, payment, paid, -, deleted mark).
    TRuvoListModel& VisitModel() const { return *m_visitModel; }
    // The selected visit row, -1 without one; its visit ID, 0 without one.
    int SelectedVisitRow() const;
    int SelectedVisitID() const;
    void SelectVisitRow(int row);
    QMenu* VisitPopup() const { return m_visitPopup; }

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
    void connectVisitList();

    TFormMain& m_main;
    std::unique_ptr<Ui::ClientDataPage> m_ui;
    // The bound controls, found once: every fill walks them.
    QList<std::pair<QWidget*, TClientField>> m_textControls;
    QList<std::pair<QComboBox*, TClientField>> m_choiceControls;
    TRuvoListModel* m_visitModel;
    QMenu* m_visitPopup = nullptr;
};
