#pragma once

#include "visits/VisitFieldUnit.h"

#include <QWidget>

#include <array>
#include <functional>
#include <memory>

namespace Ui {
class TVisitFrame;
}

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTimer;
class TBodyDiagrams;
class TFrameAttachments;
class TRuvoDatabase;
class TRuvoLocalSettings;
class TVisit;

// The three amounts of a visit's payment panel.
enum class TVisitAmount
{
    Payment,
    VAT,
    Paid
};

// The editor of one visit: its type's fields on three tabs or one page, bound to the visit through its setters
// and stored every five seconds. Hosted by the main window's visit page and by the visit window.
class TVisitFrame final : public QWidget
{
    Q_OBJECT
public:
    explicit TVisitFrame(QWidget* parent = nullptr);
    // Frees the visit, which writes its change log.
    ~TVisitFrame() override;

    // What the frame tells the window around it: a status text (empty clears it), and that the title of its visit
    // may have changed (stored, deleted, undone).
    std::function<void(const QString& text)> OnStatus;
    std::function<void(TVisitFrame* frame)> OnVisitTitle;

    // Takes the visit over and shows it with the given settings and connection.
    void OpenVisit(std::unique_ptr<TVisit> visit, TRuvoLocalSettings& settings, TRuvoDatabase& database);
    // Shows another visit (storing and freeing the one shown), or the same one again when visit is empty.
    void ShowVisit(std::unique_ptr<TVisit> visit);
    // Stores the drawings, then the visit.
    void FlushVisit();
    // The first page from its top, where a new visit opens.
    void ShowTop();
    void SaveVisit();
    // Stores and frees the visit; the frame shows nothing after.
    void ReleaseVisit();
    void LayoutFields(const TVisitFieldList& list1, const TVisitFieldList& list2, const TVisitFieldList& list3);
    void UpdateFillHeights();

    TVisit* Visit() const { return m_visit.get(); }
    bool Updating() const { return m_updating; }
    bool WideImageLayout() const { return m_wideImageLayout; }
    TBodyDiagrams* Diagrams() const { return m_diagrams; }
    QColor DrawColor() const;
    void SetDrawColor(const QColor& colour);
    QPushButton* CloseButton() const;
    QTabWidget* PageControl() const;

    void ButtonDeleteVisitClick();
    void ButtonUndoVisitClick();
    void ButtonVisitChangesClick();
    void ButtonCopyVisitClick();
    void ComboBoxVisitFormTypeChange();
    void CheckBoxVisitTabsChange();
    void EditVisitPaidEditingDone();
    void IdleTimerSaveVisitTimer();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The control of a field type and its label (none for the four panels).
    struct FieldControls
    {
        QWidget* control = nullptr;
        QLabel* label = nullptr;
    };

    void createFieldControls();
    void bindControls();
    void fillTypes();
    void fillControls();
    void diagramsChoiceClicked();
    void layoutPanel(QWidget* panel, const TVisitFieldList& list, bool tabs);
    void status(const QString& text);
    void visitTitle();
    int availableWidth(bool tabs) const;
    QLineEdit* amountEdit(TVisitAmount which) const;
    int visitAmount(TVisitAmount which) const;
    void setAmount(TVisitAmount which, int value);
    // The field shows the visit's amount.
    void showAmount(TVisitAmount which);
    // Takes the field's amount into the visit: a text that is no amount is refused with a message, and a change of
    // a visit on an invoice asks first. Either way back, the field shows the visit's amount again.
    bool commitAmount(TVisitAmount which);
    void commitAmounts();

public:
    // True when the visit is on no open invoice, or the user agrees to change what it bills.
    bool confirmInvoicedChange();

private:
    QWidget* fieldPanel(int index) const { return m_panels[size_t(index)]; }

    std::unique_ptr<Ui::TVisitFrame> m_ui;
    std::array<FieldControls, VisitFieldCount> m_fields;
    std::array<QWidget*, 3> m_panels{};
    std::array<QWidget*, 3> m_tabContents{};
    QWidget* m_pageContents = nullptr;
    QWidget* m_attachmentsTitle = nullptr;
    TFrameAttachments* m_attachments = nullptr;
    TBodyDiagrams* m_diagrams = nullptr;
    QTimer* m_idleTimerSaveVisit = nullptr;

    std::unique_ptr<TVisit> m_visit;
    TRuvoLocalSettings* m_settings = nullptr;
    TRuvoDatabase* m_database = nullptr;
    bool m_updating = true;
    bool m_wideImageLayout = false;
    bool m_laidOut = false;
};
