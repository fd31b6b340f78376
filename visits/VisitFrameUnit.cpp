/*
 * Edits one visit. A control is built once for every visit field, each is bound to the visit's
 * setters, and the controls are placed on three field panels following the visit's three display
 * lists, either on tab pages or stacked on one scrolling page with the attachments beneath them. A
 * control change goes into the visit unless m_updating is raised, which the frame does while it
 * fills controls itself. Drawings and edits are stored by a five-second timer, by FlushVisit when
 * a visit is switched or released, and by the handlers; an amount on an invoiced visit goes in
 * only after the user confirms. OpenVisit has to run first, as it supplies the settings and
 * database that layout and saving use.
 */
#include "visits/VisitFrameUnit.h"

#include "app/ResourceStrings.h"
#include "app/RuvoApplication.h"
#include "app/UiText.h"
#include "app/UserDialogs.h"
#include "attachments/AttachmentFrameUnit.h"
#include "controls/RuvoComponents.h"
#include "invoicing/InvoiceRules.h"
#include "invoicing/InvoiceUnit.h"
#include "mainwindow/Forms.h"
#include "storage/SettingsUnit.h"
#include "visits/BodyDiagramUnit.h"
#include "visits/CopyVisitFieldsUnit.h"
#include "visits/VisitChangesUnit.h"
#include "visits/VisitTypeUnit.h"
#include "visits/VisitUnit.h"

#include "ui_VisitFrameUnit.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTimer>

namespace {

// Designed columns of the field panels.
constexpr int kLabelLeft = 7;
// Label column: from x 7, 136 pixels wide.
constexpr int kLabelWidth = 136;
// Input column: from x 145, 461 pixels wide.
constexpr int kInputLeft = 145;
constexpr int kInputWidth = 461;
// 145 + 461 + 8 = 614 pixels, the narrowest a field panel gets.
constexpr int kPanelWidth = kInputLeft + kInputWidth + 8;

// One tick runs at a time across every visit frame: a save lets events run.
bool s_autosaveBusy = false;

// One memo or line edit field: its field, the object name of its control, whether it is
// multi-line, and the visit column it edits.
struct TextField
{
    TVisitFieldType field;
    const char* control;
    bool memo;
    TVisitColumn column;
};

// The date, age/weight/height, payment and image fields have no row here; createFieldControls
// builds them by hand.
const TextField kTextFields[] = {
    {vfPainAssessment, "EditVisitPainAssessment", false, vcPainAssessment},
    {vfVisitReason, "EditVisitReason", false, vcReason},
    {vfHistory, "MemoVisitHistory", true, vcHistory},
    {vfIrritants, "MemoVisitIrritatingFactors", true, vcIrritatingFactors},
    {vfMitigants, "MemoVisitMitigatingFactors", true, vcMitigatingFactors},
    {vfExamination, "MemoVisitExamination", true, vcExamination},
    {vfInterview, "MemoVisitInterview", true, vcInterview},
    {vfFindings, "MemoVisitSignificantFindings", true, vcSignificantFindings},
    {vfDiagnosis, "MemoVisitDiagnosis", true, vcDiagnosis},
    {vfPrognosis, "MemoVisitPrognosis", true, vcPrognosis},
    {vfPlan, "MemoVisitPlan", true, vcPlan},
    {vfTreatment, "MemoVisitTreatment", true, vcTreatment},
    {vfInfo, "MemoVisitAdditionalInfo", true, vcAdditionalInfo},
    {vfConsiderations, "MemoVisitSpecialConsiderations", true, vcSpecialConsiderations},
    {vfEtiology, "MemoVisitEtiology", true, vcEtiology},
    {vfChanges, "MemoVisitChanges", true, vcChanges},
    {vfSummary, "MemoVisitSummary", true, vcSummary},
};

// The hundredths a payment field's text stands for, an empty field being 0. False for a text that is no amount,
// a negative charge or payment, and a VAT outside 0..100 %.
bool amountValue(TVisitAmount which, const QString& text, int& value)
{
    value = 0;
    // A blank text passes as 0.
    if (text.trimmed().isEmpty())
        return true;
    if (!TypedAmountToHundredths(text, value))
        return false;
    // The VAT bound is in hundredths, 10000 being 100 %, so 25.5 % (2550) passes and 101 % (10100)
    // fails.
    return value >= 0 && (which != TVisitAmount::VAT || value <= 10000);
}

// The widgets that Tab stops at inside a field's control, in their own order: the control itself when it takes
// the focus, else its inputs (the panels hold several).
QWidgetList tabStops(QWidget* control)
{
    // A control that takes Tab focus itself is its own single stop.
    if (control->focusPolicy() & Qt::TabFocus)
        return {control};
    QWidgetList stops;
    for (QWidget* widget : control->findChildren<QWidget*>())
        if ((widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy() && widget->window() == control->window())
            stops.append(widget);
    return stops;
}

// Creates the widget under parent with an object name, which the later findChild lookups by name
// depend on.
template <typename T> T* named(QWidget* parent, const char* name)
{
    auto* widget = new T(parent);
    widget->setObjectName(QLatin1String(name));
    return widget;
}

} // namespace

TVisitFrame::TVisitFrame(QWidget* parent) : QWidget(parent), m_ui(std::make_unique<Ui::TVisitFrame>())
{
    m_ui->setupUi(this);
    setObjectName(QStringLiteral("VisitFrame"));
    // Each tab page's scroll box gets a content widget, and inside it a field panel; the panels
    // move between these contents and m_pageContents whenever the layout mode changes.
    for (int i = 0; i < 3; ++i) {
        TRuvoScrollBox* box = i == 0 ? m_ui->ScrollBoxVisit1 : i == 1 ? m_ui->ScrollBoxVisit2 : m_ui->ScrollBoxVisit3;
        m_tabContents[size_t(i)] = new TRuvoPanel;
        box->setWidget(m_tabContents[size_t(i)]);
        m_panels[size_t(i)] = new TRuvoPanel(m_tabContents[size_t(i)]);
        m_panels[size_t(i)]->setObjectName(QStringLiteral("PanelVisit%1").arg(i + 1));
    }
    // Content of the single-page scroll box, which stays hidden until the one-page layout is
    // chosen.
    m_pageContents = new TRuvoPanel;
    m_ui->ScrollBoxVisit->setWidget(m_pageContents);
    m_ui->ScrollBoxVisit->hide();

    auto* title = new TRuvoElidedLabel(m_pageContents);
    title->setObjectName(QStringLiteral("PanelAttachmentsTitle"));
    // The title bar takes the attachments tab's window title, or the text of tab 3 when that title
    // is empty.
    title->setText(m_ui->TabSheetVisitAttachments->windowTitle().isEmpty()
                       ? m_ui->PageControlVisit->tabText(3)
                       : m_ui->TabSheetVisitAttachments->windowTitle());
    title->setAutoFillBackground(true);
    title->setStyleSheet(QStringLiteral("QLabel { color: white; background: palette(dark); padding: 2px 4px; }"));
    m_attachmentsTitle = title;
    // The attachments frame starts on its tab page; LayoutFields moves it onto the single page and
    // back.
    m_attachments = new TFrameAttachments(m_ui->TabSheetVisitAttachments);
    m_attachments->setObjectName(QStringLiteral("FrameAttachments1"));
    m_ui->TabSheetVisitAttachments->layout()->addWidget(m_attachments);

    // The controls must exist before bindControls looks them up by name.
    createFieldControls();
    bindControls();

    m_ui->ButtonCloseVisit->hide();
    m_idleTimerSaveVisit = new QTimer(this);
    m_idleTimerSaveVisit->setObjectName(QStringLiteral("IdleTimerSaveVisit"));
    // Autosave every 5000 ms from construction on, before any visit is open; FlushVisit returns at
    // once without a visit.
    m_idleTimerSaveVisit->setInterval(5000);
    connect(m_idleTimerSaveVisit, &QTimer::timeout, this, &TVisitFrame::IdleTimerSaveVisitTimer);
    m_idleTimerSaveVisit->start();
}

TVisitFrame::~TVisitFrame()
{
    // Raised so that signals from controls torn down with the frame write nothing into the visit.
    m_updating = true;
    if (m_attachments)
        m_attachments->Detach();
}

void TVisitFrame::createFieldControls()
{
    // Every field control starts on the first panel; layoutPanel later reparents each one to the
    // panel whose list names it.
    QWidget* store = m_panels[0];
    for (const TextField& text : kTextFields) {
        FieldControls& fc = m_fields[size_t(text.field)];
        if (text.memo) {
            auto* memo = named<TRuvoMemo>(store, text.control);
            memo->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
            fc.control = memo;
        } else {
            fc.control = named<TRuvoEdit>(store, text.control);
        }
        fc.label = new QLabel(VisitFieldCaption(text.field), store);
        fc.label->setObjectName(QLatin1String("Label") + QLatin1String(text.control));
        // The buddy lets the label's mnemonic move the focus to its control.
        fc.label->setBuddy(fc.control);
    }

    auto caption = [](QWidget* parent, const QString& text, QWidget* buddy) {
        auto* label = new QLabel(text, parent);
        label->setBuddy(buddy);
        return label;
    };

    // Date: the caption sits inside the panel.
    auto* datePanel = named<TRuvoPanel>(store, "PanelVisitDate");
    auto* date = named<TRuvoDateEdit>(datePanel, "DateEditVisitDate");
    // The date edit's inner line edit is the buddy, so the mnemonic lands in the text.
    QLabel* dateCaption = caption(datePanel, RS(rsdate), date->Edit());
    dateCaption->setGeometry(kLabelLeft, 3, kLabelWidth, 20);
    date->setGeometry(kInputLeft, 0, 160, 24);
    datePanel->resize(kPanelWidth, 26);
    // The hand-built panels get no entry in label; layoutPanel places a field without a label
    // flush left at its own width.
    m_fields[vfDate].control = datePanel;

    // Age, weight and height in one row.
    auto* agePanel = named<TRuvoPanel>(store, "PanelVisitAgeHeightWeight");
    auto* age = named<TRuvoEdit>(agePanel, "EditVisitAge");
    auto* weight = named<TRuvoEdit>(agePanel, "EditVisitWeight");
    auto* height = named<TRuvoEdit>(agePanel, "EditVisitHeight");
    caption(agePanel, UiText("Ikä"), age)->setGeometry(kLabelLeft, 6, kLabelWidth, 20);
    age->setGeometry(kInputLeft, 3, 70, 24);
    caption(agePanel, UiText("Paino (kg)"), weight)->setGeometry(kInputLeft + 82, 6, 80, 20);
    weight->setGeometry(kInputLeft + 162, 3, 70, 24);
    caption(agePanel, UiText("Pituus (cm)"), height)->setGeometry(kInputLeft + 244, 6, 86, 20);
    height->setGeometry(kInputLeft + 330, 3, 70, 24);
    agePanel->resize(kPanelWidth, 30);
    m_fields[vfAgeWeightHeight].control = agePanel;

    // The charge row, and the paid amount with its date 8 pixels below it.
    auto* paymentPanel = named<TRuvoPanel>(store, "PanelVisitPayment");
    auto* payment = named<TRuvoEdit>(paymentPanel, "EditVisitPayment");
    auto* vat = named<TRuvoEdit>(paymentPanel, "EditVisitVAT");
    auto* paid = named<TRuvoEdit>(paymentPanel, "EditVisitPaid");
    auto* paidDate = named<TRuvoDateEdit>(paymentPanel, "DateEditVisitPaidDate");
    caption(paymentPanel, UiText("Maksu"), payment)->setGeometry(kLabelLeft, 6, kLabelWidth, 20);
    payment->setGeometry(kInputLeft, 3, 90, 24);
    caption(paymentPanel, UiText("ALV"), vat)->setGeometry(kInputLeft + 102, 6, 40, 20);
    vat->setGeometry(kInputLeft + 142, 3, 50, 24);
    // The second row sits 24 + 8 = 32 pixels below the first: its captions at y 38, its inputs at
    // y 35.
    caption(paymentPanel, UiText("Maksettu"), paid)->setGeometry(kLabelLeft, 6 + 24 + 8, kLabelWidth, 20);
    paid->setGeometry(kInputLeft, 3 + 24 + 8, 90, 24);
    caption(paymentPanel, UiText("Maksupäivä"), paidDate->Edit())->setGeometry(kInputLeft + 102, 6 + 32, 80, 20);
    paidDate->setGeometry(kInputLeft + 182, 3 + 32, 160, 24);
    // 3 + 32 + 24 + 3 = 62 pixels: the second row's inputs end at 59, plus a 3-pixel margin.
    paymentPanel->resize(kPanelWidth, 3 + 32 + 24 + 3);
    m_fields[vfPayment].control = paymentPanel;

    m_diagrams = new TBodyDiagrams(store);
    m_diagrams->setObjectName(QStringLiteral("PanelImages"));
    m_fields[vfImage].control = m_diagrams;

    // Everything stays hidden until LayoutFields shows the fields named in the visit's lists.
    for (const FieldControls& fc : m_fields) {
        fc.control->hide();
        if (fc.label)
            fc.label->hide();
    }
}

void TVisitFrame::bindControls()
{
    // Every change of a control goes into the visit through its setter, unless the frame is filling itself.
    auto editing = [this] { return !m_updating && m_visit; };
    for (const TextField& text : kTextFields) {
        QWidget* control = m_fields[size_t(text.field)].control;
        const TVisitColumn column = text.column;
        if (auto* memo = qobject_cast<QPlainTextEdit*>(control))
            connect(memo, &QPlainTextEdit::textChanged, this, [this, editing, memo, column] {
                if (editing())
                    m_visit->SetText(column, MultiLineText(memo->toPlainText()));
            });
        else if (auto* edit = qobject_cast<QLineEdit*>(control))
            connect(edit, &QLineEdit::textChanged, this, [this, editing, column](const QString& value) {
                if (editing())
                    m_visit->SetText(column, value);
            });
    }
    // These four line edits have no row in kTextFields and are looked up by name instead.
    const std::pair<const char*, TVisitColumn> plain[] = {{"EditVisitDescription", vcDescription},
                                                          {"EditVisitAge", vcAge},
                                                          {"EditVisitWeight", vcWeight},
                                                          {"EditVisitHeight", vcHeight}};
    for (const auto& [name, column] : plain)
        connect(findChild<QLineEdit*>(QLatin1String(name)), &QLineEdit::textChanged, this,
                [this, editing, column = column](const QString& value) {
                    if (editing())
                        m_visit->SetText(column, value);
                });

    // The amounts go into the visit as they are typed, once they read as amounts; the field left with a text that
    // does not says so. A visit on an invoice takes them only when the field is left, after asking.
    for (const TVisitAmount which : {TVisitAmount::Payment, TVisitAmount::VAT, TVisitAmount::Paid}) {
        QLineEdit* edit = amountEdit(which);
        connect(edit, &QLineEdit::textChanged, this, [this, editing, which](const QString& text) {
            int value = 0;
            // A keystroke that reads as an amount goes in at once, but only for a visit on no
            // invoice; for an invoiced visit the text waits until the field is left, where
            // commitAmount asks first.
            if (editing() && amountValue(which, text, value) && !FindVisitInvoice(*m_database, m_visit->ID()))
                setAmount(which, value);
        });
        // On leaving the field, commitAmount rejects an unreadable text and puts the stored amount
        // back.
        connect(edit, &QLineEdit::editingFinished, this, [this, which] {
            if (!m_updating && m_visit)
                commitAmount(which);
        });
    }
    // Connected after the commit handler above, so the paid-date rule sees the amount just
    // committed.
    connect(amountEdit(TVisitAmount::Paid), &QLineEdit::editingFinished, this, &TVisitFrame::EditVisitPaidEditingDone);

    auto* date = findChild<TRuvoDateEdit*>(QStringLiteral("DateEditVisitDate"));
    connect(date, &TRuvoDateEdit::DateChanged, this, [this, editing, date] {
        // Emptying the box keeps the date the visit has.
        if (editing() && IsValidDate(date->Date()))
            m_visit->SetDate(date->Date());
    });
    auto* paidDate = findChild<TRuvoDateEdit*>(QStringLiteral("DateEditVisitPaidDate"));
    connect(paidDate, &TRuvoDateEdit::DateChanged, this, [this, editing, paidDate] {
        if (editing())
            m_visit->SetPaidDate(paidDate->Date());
    });

    // activated fires only on a choice by the user, not when fillTypes sets the index.
    connect(m_ui->ComboBoxVisitFormType, &QComboBox::activated, this, &TVisitFrame::ComboBoxVisitFormTypeChange);
    connect(m_ui->CheckBoxVisitTabs, &QCheckBox::toggled, this, &TVisitFrame::CheckBoxVisitTabsChange);
    // A new tab page gets its filling memo fitted to the page.
    connect(m_ui->PageControlVisit, &QTabWidget::currentChanged, this, [this] { UpdateFillHeights(); });
    connect(m_ui->ButtonDeleteVisit, &QPushButton::clicked, this, &TVisitFrame::ButtonDeleteVisitClick);
    connect(m_ui->ButtonUndoVisit, &QPushButton::clicked, this, &TVisitFrame::ButtonUndoVisitClick);
    connect(m_ui->ButtonVisitChanges, &QPushButton::clicked, this, &TVisitFrame::ButtonVisitChangesClick);
    connect(m_ui->ButtonCopyVisit, &QPushButton::clicked, this, &TVisitFrame::ButtonCopyVisitClick);
    connect(m_diagrams, &TBodyDiagrams::ChoiceClicked, this, &TVisitFrame::diagramsChoiceClicked);
}

QColor TVisitFrame::DrawColor() const
{
    return m_diagrams->DrawColor();
}

void TVisitFrame::SetDrawColor(const QColor& colour)
{
    m_diagrams->SetDrawColor(colour);
}

QPushButton* TVisitFrame::CloseButton() const
{
    return m_ui->ButtonCloseVisit;
}

void TVisitFrame::ShowTop()
{
    m_ui->PageControlVisit->setCurrentIndex(0);
    // Back to the first page, with every scroll box at its top.
    for (TRuvoScrollBox* box :
         {m_ui->ScrollBoxVisit, m_ui->ScrollBoxVisit1, m_ui->ScrollBoxVisit2, m_ui->ScrollBoxVisit3})
        box->verticalScrollBar()->setValue(0);
}

QTabWidget* TVisitFrame::PageControl() const
{
    return m_ui->PageControlVisit;
}

void TVisitFrame::status(const QString& text)
{
    // Both host callbacks are optional and are skipped when unset.
    if (OnStatus)
        OnStatus(text);
}

void TVisitFrame::visitTitle()
{
    if (OnVisitTitle)
        OnVisitTitle(this);
}

// --- showing a visit --------------------------------------------------------------------------------

void TVisitFrame::OpenVisit(std::unique_ptr<TVisit> visit, TRuvoLocalSettings& settings, TRuvoDatabase& database)
{
    // Edits count again after this, also when showing the visit failed.
    const FlagScope scope(m_updating, false);
    // Kept as pointers and used by every later layout and save, so both must outlive the frame's
    // use of them.
    m_settings = &settings;
    m_database = &database;
    m_ui->PageControlVisit->setCurrentIndex(0);
    // The diagram ticks are read before ShowVisit lays the diagrams out.
    m_diagrams->FillCheckGroup(settings);
    ShowVisit(std::move(visit));
}

void TVisitFrame::fillTypes()
{
    QComboBox* combo = m_ui->ComboBoxVisitFormType;
    // Blocked so that clearing and refilling the combo triggers no handler.
    const QSignalBlocker blocker(combo);
    combo->clear();
    TVisitTypes types(*m_database);
    types.Select(true);
    for (int i = 0; i < types.Count(); ++i)
        combo->addItem(types.Name(i));
    const int found = m_visit ? types.FindVisitType(*m_visit, false) : -1;
    // Index -1 shows no type when the visit's type is not in the list.
    combo->setCurrentIndex(found);
    // A type whose lists were edited since gives its visits the new layout; showing the visit does not change it.
    if (found >= 0 && m_visit)
        m_visit->TakeDisplayFields(types.Fields1(found), types.Fields2(found), types.Fields3(found));
}

void TVisitFrame::ShowVisit(std::unique_ptr<TVisit> visit)
{
    {
        // Cleared on every way out: an error left halfway must not silently drop every later edit.
        const FlagScope scope(m_updating, false);
        // Switching to another visit commits the old one's amounts and saves its drawings and
        // edits before freeing it. A null visit, or the visit already shown, keeps the current one
        // and only shows it again, as undo and rollback rely on.
        if (visit && visit.get() != m_visit.get()) {
            commitAmounts();
            FlushVisit();
            // The attachments let go of the old visit before it is freed.
            m_attachments->Detach();
            m_visit.reset();
            m_visit = std::move(visit);
        }
        if (!m_visit)
            return;
        TVisit& v = *m_visit;
        // The controls show the new visit at once, so that after an error below no edit carries the previous
        // visit's text into it.
        fillControls();
        m_diagrams->Load(v);
        // A visit with no display list at all gets the legacy lists of its form type.
        if (v.DisplayFields1().isEmpty() && v.DisplayFields2().isEmpty() && v.DisplayFields3().isEmpty()) {
            const TVisitTypeFields legacy = LegacyFieldLists(v.FormType());
            v.TakeDisplayFields(legacy.Fields1, legacy.Fields2, legacy.Fields3);
        }
        {
            const QSignalBlocker blocker(m_ui->CheckBoxVisitTabs);
            // The layout mode comes from the "VisitTabs" setting, on by default; the blocker keeps
            // CheckBoxVisitTabsChange from storing the value and laying out a second time.
            m_ui->CheckBoxVisitTabs->setChecked(m_settings->GetValue(QStringLiteral("VisitTabs"), true));
        }
        // fillTypes can replace the display lists with its type's current ones, so it has to run
        // before LayoutFields reads them.
        fillTypes();
        LayoutFields(v.DisplayFields1(), v.DisplayFields2(), v.DisplayFields3());
        m_attachments->SetOwner(m_database, v.ClientID(), v.ID());
    }
    // Runs after the inner block has ended, once the controls show the visit.
    visitTitle();
}

void TVisitFrame::fillControls()
{
    const TVisit& v = *m_visit;
    for (const TextField& text : kTextFields) {
        QWidget* control = m_fields[size_t(text.field)].control;
        if (auto* memo = qobject_cast<QPlainTextEdit*>(control))
            memo->setPlainText(v.Text(text.column));
        else if (auto* edit = qobject_cast<QLineEdit*>(control))
            edit->setText(v.Text(text.column));
    }
    auto setEdit = [this](const char* name, const QString& value) {
        findChild<QLineEdit*>(QLatin1String(name))->setText(value);
    };
    setEdit("EditVisitDescription", v.Description());
    setEdit("EditVisitAge", v.Age());
    setEdit("EditVisitHeight", v.Height());
    setEdit("EditVisitWeight", v.Weight());
    // showAmount raises m_updating itself, so the amount handlers ignore these texts.
    for (const TVisitAmount which : {TVisitAmount::Payment, TVisitAmount::VAT, TVisitAmount::Paid})
        showAmount(which);
    findChild<TRuvoDateEdit*>(QStringLiteral("DateEditVisitDate"))->SetDate(v.Date());
    findChild<TRuvoDateEdit*>(QStringLiteral("DateEditVisitPaidDate"))->SetDate(v.PaidDate());
}

// --- storing ----------------------------------------------------------------------------------------

void TVisitFrame::FlushVisit()
{
    if (!m_visit)
        return;
    // Drawings first, so the save that follows includes them; status hands progress text to the
    // host.
    m_diagrams->StoreDrawings(*m_visit, [this](const QString& text) { status(text); });
    SaveVisit();
}

void TVisitFrame::SaveVisit()
{
    // Nothing is written for an unmodified visit.
    if (!m_visit || !m_visit->Modified())
        return;
    status(RS(rssaving));
    // Its destructor clears the status text at scope exit, so the text is cleared also when Save
    // throws.
    struct ClearStatus
    {
        TVisitFrame& frame;
        ~ClearStatus() { frame.status(QString()); }
    } clear{*this};
    m_visit->Save();
    // Reached only after a save that did not throw.
    visitTitle();
}

// --- the payment amounts ----------------------------------------------------------------------------

QLineEdit* TVisitFrame::amountEdit(TVisitAmount which) const
{
    switch (which) {
    case TVisitAmount::Payment:
        return findChild<QLineEdit*>(QStringLiteral("EditVisitPayment"));
    case TVisitAmount::VAT:
        return findChild<QLineEdit*>(QStringLiteral("EditVisitVAT"));
    case TVisitAmount::Paid:
        // Paid breaks out to the shared return, so every path returns an edit.
        break;
    }
    return findChild<QLineEdit*>(QStringLiteral("EditVisitPaid"));
}

int TVisitFrame::visitAmount(TVisitAmount which) const
{
    switch (which) {
    case TVisitAmount::Payment:
        return m_visit->Payment();
    case TVisitAmount::VAT:
        return m_visit->PaymentVAT();
    case TVisitAmount::Paid:
        break;
    }
    return m_visit->Paid();
}

void TVisitFrame::setAmount(TVisitAmount which, int value)
{
    switch (which) {
    case TVisitAmount::Payment:
        m_visit->SetPayment(value);
        break;
    case TVisitAmount::VAT:
        m_visit->SetPaymentVAT(value);
        break;
    case TVisitAmount::Paid:
        m_visit->SetPaid(value);
        break;
    }
}

void TVisitFrame::showAmount(TVisitAmount which)
{
    // Raised while the text is set, so the textChanged handler does not write the formatted text
    // back into the visit.
    const FlagScope scope(m_updating);
    const int value = visitAmount(which);
    // Money with its cents, a VAT rate as short as it is ("24", "25,5").
    amountEdit(which)->setText(which == TVisitAmount::VAT ? HundredthsToDecimalText(value) : CentsToText(value));
}

bool TVisitFrame::confirmInvoicedChange()
{
    // An empty question means there is nothing to confirm; otherwise the user decides.
    const QString question = InvoicedVisitQuestion(*m_database, m_visit->ID());
    return question.isEmpty() || UserDialogs::Confirm(this, RS(rsinvoicestatuschangetitle), question);
}

bool TVisitFrame::commitAmount(TVisitAmount which)
{
    if (!m_visit)
        return true;
    int value = 0;
    // A text that is no valid amount gets a message and the field goes back to the stored amount;
    // false means nothing changed.
    if (!amountValue(which, amountEdit(which)->text(), value)) {
        UserDialogs::Information(this,
                                 which == TVisitAmount::VAT
                                     ? UiText("Kirjoita arvonlisävero prosentteina väliltä 0–100, esimerkiksi 25,5.")
                                     : UiText("Kirjoita summa euroina, esimerkiksi 72,50. Summa ei voi olla "
                                              "negatiivinen."));
        showAmount(which);
        return false;
    }
    // An unchanged value asks nothing; this also covers a visit on no invoice, whose keystrokes
    // have already set the amount.
    if (value == visitAmount(which))
        return true;
    // Declining shows the stored amount again.
    if (!confirmInvoicedChange()) {
        showAmount(which);
        return false;
    }
    setAmount(which, value);
    return true;
}

void TVisitFrame::commitAmounts()
{
    if (!m_visit)
        return;
    // The results are ignored: a refused amount simply keeps its stored value.
    for (const TVisitAmount which : {TVisitAmount::Payment, TVisitAmount::VAT, TVisitAmount::Paid})
        commitAmount(which);
}

void TVisitFrame::ReleaseVisit()
{
    // The order matters: amounts go into the visit, then drawings and the save, then m_updating is
    // raised so no control writes into the visit being freed, and the attachments let go before it
    // goes.
    commitAmounts();
    FlushVisit();
    m_updating = true;
    m_attachments->Detach();
    m_visit.reset();
}

void TVisitFrame::IdleTimerSaveVisitTimer()
{
    // Never in the middle of a pen stroke, nor inside another tick that lets events run.
    if (s_autosaveBusy || m_diagrams->StrokeInProgress())
        return;
    {
        // The flag is static and shared by every frame, so while one frame's save lets events run,
        // no other frame's tick starts a save.
        const FlagScope scope(s_autosaveBusy);
        try {
            FlushVisit();
        } catch (const std::exception& e) {
            // The visit stays modified; the next tick tries again.
            RuvoApplication::ShowException(QString::fromUtf8(e.what()));
        }
    }
}

// --- layout -----------------------------------------------------------------------------------------

int TVisitFrame::availableWidth(bool tabs) const
{
    // The viewport width of the scroll box in use: the first tab page's in tab mode, the single
    // page's otherwise.
    return tabs ? m_ui->ScrollBoxVisit1->viewport()->width() : m_ui->ScrollBoxVisit->viewport()->width();
}

void TVisitFrame::layoutPanel(QWidget* panel, const TVisitFieldList& list, bool tabs)
{
    // The first field starts 8 pixels down.
    int y = 8;
    int width = kPanelWidth;
    QWidget* previous = nullptr;
    for (const TVisitFieldType field : list) {
        const FieldControls& fc = m_fields[size_t(field)];
        QWidget* control = fc.control;
        control->setParent(panel);
        if (fc.label) {
            fc.label->setParent(panel);
            // Labels sit 3 pixels lower than their inputs, in line with the input's text.
            fc.label->setGeometry(kLabelLeft, y + 3, kLabelWidth, fc.label->sizeHint().height());
            fc.label->show();
            if (auto* memo = qobject_cast<TRuvoMemo*>(control)) {
                // A memo fills its page only when it is the single field of a tab page.
                const bool fill = list.size() == 1 && tabs;
                // The limits are lifted first, so a fixed height from an earlier layout does not
                // hold the new geometry.
                memo->SetFillHeight(false);
                memo->setMinimumHeight(0);
                memo->setMaximumHeight(QWIDGETSIZE_MAX);
                // The line count comes from "VisitFieldHeight" plus the field's number, 3 by
                // default, clamped to 1..100; with a 16-pixel line, a frame width of 1 and a
                // document margin of 4, that is 16 * 3 + 2 + 2 * (1 + 4) = 60 pixels.
                const int lines = std::clamp(
                    m_settings->GetValue(QLatin1String("VisitFieldHeight") + QString::number(int(field)), 3), 1, 100);
                const int frame = 2 * (memo->frameWidth() + int(memo->document()->documentMargin()));
                memo->setGeometry(kInputLeft, y, kInputWidth, memo->LineHeight() * lines + 2 + frame);
                // Fixed, so that the height counted into y stays what the memo is.
                memo->setFixedHeight(memo->height());
                if (fill)
                    memo->SetFillHeight(true);
            } else {
                control->setGeometry(kInputLeft, y, kInputWidth, control->sizeHint().height());
            }
            // Each labelled field is followed by an 8-pixel gap.
            y += control->height() + 8;
        } else {
            // The age and payment rows are raised 3 pixels and followed by a 5-pixel gap instead
            // of 8, as their own inputs already sit 3 pixels inside the panel.
            const bool raised = field == vfAgeWeightHeight || field == vfPayment;
            control->move(0, raised ? y - 3 : y);
            y += control->height() + (raised ? 5 : 8);
            // The panel is as wide as its widest hand-built panel, and never narrower than
            // kPanelWidth.
            width = std::max(width, control->width());
        }
        control->show();
        // The tab order follows the list, through the inputs of the panels too.
        for (QWidget* stop : tabStops(control)) {
            // The tab order is chained within one panel; previous starts again for each panel.
            if (previous)
                QWidget::setTabOrder(previous, stop);
            previous = stop;
        }
    }
    // The panel's height is where the next field would have started.
    panel->resize(width, y);
}

void TVisitFrame::LayoutFields(const TVisitFieldList& list1, const TVisitFieldList& list2, const TVisitFieldList& list3)
{
    // Without settings, that is before OpenVisit, nothing is laid out.
    if (!m_settings)
        return;
    // Painting is off during the rebuild; Resume turns it back on at any exit, exceptions
    // included.
    setUpdatesEnabled(false);
    struct Resume
    {
        QWidget* w;
        ~Resume() { w->setUpdatesEnabled(true); }
    } resume{this};

    // Everything is hidden first, so a field that no list names stays hidden.
    for (const FieldControls& fc : m_fields) {
        fc.control->hide();
        if (fc.label)
            fc.label->hide();
    }
    const bool tabs = m_ui->CheckBoxVisitTabs->isChecked();
    // Showing the right scroll box first lets its width decide the diagrams' arrangement.
    m_ui->PageControlVisit->setVisible(tabs);
    m_ui->ScrollBoxVisit->setVisible(!tabs);
    // Wide when the diagrams' needed width fits the viewport; resizeEvent compares against this so
    // it lays out again only when the choice would flip.
    m_wideImageLayout = m_diagrams->NeededWidth() < availableWidth(tabs);
    m_diagrams->Arrange(m_wideImageLayout);

    const TVisitFieldList* lists[] = {&list1, &list2, &list3};
    // Each list fills its own panel, in list order.
    for (int i = 0; i < 3; ++i)
        layoutPanel(fieldPanel(i), *lists[i], tabs);

    if (tabs) {
        for (int i = 0; i < 3; ++i) {
            QWidget* panel = fieldPanel(i);
            panel->setParent(m_tabContents[size_t(i)]);
            panel->move(0, 0);
            panel->show();
            // The content is sized to its panel, so its scroll box scrolls the whole panel.
            m_tabContents[size_t(i)]->resize(panel->size());
        }
        // The attachments go back into the tab page's layout, freed from the fixed size of the
        // one-page layout.
        m_ui->TabSheetVisitAttachments->layout()->addWidget(m_attachments);
        m_attachments->setMinimumSize(0, 0);
        m_attachments->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        m_attachments->show();
        m_attachmentsTitle->hide();
    } else {
        // One page: the three panels stacked, then the attachments under their title bar.
        int y = 0;
        int width = 0;
        for (int i = 0; i < 3; ++i) {
            QWidget* panel = fieldPanel(i);
            panel->setParent(m_pageContents);
            panel->move(0, y);
            panel->show();
            y += panel->height();
            width = std::max(width, panel->width());
        }
        // The title starts 8 pixels in and is width + 8 - 16 pixels wide: 606 pixels for panels
        // 614 wide.
        m_attachmentsTitle->setGeometry(8, y + 3, width + 8 - 16, m_attachmentsTitle->sizeHint().height());
        m_attachmentsTitle->show();
        // The attachments start 3 pixels below the title's bottom edge.
        y = m_attachmentsTitle->geometry().bottom() + 1 + 3;
        m_attachments->setParent(m_pageContents);
        m_attachments->setGeometry(0, y, width + 8, 200);
        // A fixed box, 200 pixels high and width + 8 wide.
        m_attachments->setFixedSize(width + 8, 200);
        m_attachments->show();
        m_pageContents->resize(width + 8, y + 200);
    }
    // resizeEvent lays out again only once a first layout has run.
    m_laidOut = true;
    // Fill heights matter only in tab mode, the only mode in which layoutPanel marks a memo to
    // fill.
    if (tabs)
        UpdateFillHeights();
}

void TVisitFrame::UpdateFillHeights()
{
    for (int i = 0; i < 3; ++i) {
        QWidget* panel = fieldPanel(i);
        // Only the panel's own direct memos are checked.
        for (TRuvoMemo* memo : panel->findChildren<TRuvoMemo*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (!memo->isVisibleTo(panel) || !memo->FillHeight())
                continue;
            QWidget* content = panel->parentWidget();
            QWidget* viewport = content ? content->parentWidget() : nullptr;
            // The panel takes the height of its content widget's parent, or its own height when
            // there is none, and never less than 65 pixels.
            const int height = std::max(65, viewport ? viewport->height() : panel->height());
            panel->resize(panel->width(), height);
            // Only a tab page's content widget follows its panel's new size.
            if (content == m_tabContents[size_t(i)])
                content->resize(panel->size());
            memo->UpdateFillHeight();
        }
    }
}

void TVisitFrame::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Fill heights are fitted on every resize, before the checks below.
    UpdateFillHeights();
    if (!m_visit || !m_laidOut)
        return;
    const bool tabs = m_ui->CheckBoxVisitTabs->isChecked();
    // The layout runs again only when the wide or narrow choice flips: with a needed width of 900,
    // a viewport growing from 850 to 950 switches to wide.
    if ((m_diagrams->NeededWidth() < availableWidth(tabs)) != m_wideImageLayout) {
        const FlagScope scope(m_updating);
        LayoutFields(m_visit->DisplayFields1(), m_visit->DisplayFields2(), m_visit->DisplayFields3());
    }
}

// --- handlers ---------------------------------------------------------------------------------------

void TVisitFrame::ComboBoxVisitFormTypeChange()
{
    if (m_updating || !m_visit)
        return;
    const int row = m_ui->ComboBoxVisitFormType->currentIndex();
    TVisitTypes types(*m_database);
    types.Select(true);
    // The row is checked against a fresh type list, so a row of -1, or one past the end, does
    // nothing.
    if (row < 0 || row >= types.Count())
        return;
    const std::unique_ptr<TVisitType> type = types.Get(row);
    // A type of another charge changes the invoice the visit is on.
    if ((type->Fee() != m_visit->Payment() || type->VAT() != m_visit->PaymentVAT()) && !confirmInvoicedChange()) {
        fillTypes();
        return;
    }
    {
        const FlagScope scope(m_updating);
        // The layout runs under m_updating; the visit's display lists are set after it.
        LayoutFields(type->Fields1(), type->Fields2(), type->Fields3());
    }
    UpdateFillHeights();
    m_visit->SetDisplayFields1(type->Fields1());
    m_visit->SetDisplayFields2(type->Fields2());
    m_visit->SetDisplayFields3(type->Fields3());
    // The type's fee and VAT replace the amounts directly, without commitAmount, and the edits
    // then show them.
    m_visit->SetPayment(type->Fee());
    m_visit->SetPaymentVAT(type->VAT());
    showAmount(TVisitAmount::Payment);
    showAmount(TVisitAmount::VAT);
    // Both the edit and the visit take the type's description.
    findChild<QLineEdit*>(QStringLiteral("EditVisitDescription"))->setText(type->Description());
    m_visit->SetDescription(type->Description());
}

void TVisitFrame::CheckBoxVisitTabsChange()
{
    if (!m_settings)
        return;
    // The mode is remembered for visits shown later.
    m_settings->SetValue(QStringLiteral("VisitTabs"), m_ui->CheckBoxVisitTabs->isChecked());
    if (m_visit) {
        const FlagScope scope(m_updating);
        LayoutFields(m_visit->DisplayFields1(), m_visit->DisplayFields2(), m_visit->DisplayFields3());
    }
}

void TVisitFrame::EditVisitPaidEditingDone()
{
    if (m_updating || !m_visit)
        return;
    auto* paidDate = findChild<TRuvoDateEdit*>(QStringLiteral("DateEditVisitPaidDate"));
    // A payment entered gets today's date when it has none; no payment (as stored) has no date.
    if (m_visit->Paid() != 0) {
        // The edit's text is checked rather than the date, so a date the user typed is kept.
        if (paidDate->Edit()->text().trimmed().isEmpty()) {
            paidDate->SetDate(Today());
            m_visit->SetPaidDate(paidDate->Date());
        }
    } else {
        paidDate->SetDate(NullDate);
        m_visit->SetPaidDate(NullDate);
    }
}

void TVisitFrame::diagramsChoiceClicked()
{
    // The visit is saved before the diagram choice is stored and the fields are laid out again.
    SaveVisit();
    m_diagrams->StoreChoice(*m_settings);
    if (m_visit) {
        const FlagScope scope(m_updating);
        LayoutFields(m_visit->DisplayFields1(), m_visit->DisplayFields2(), m_visit->DisplayFields3());
    }
}

void TVisitFrame::ButtonDeleteVisitClick()
{
    if (!m_visit)
        return;
    // Drawings stored only after the delete would save the visit again, which undeletes it.
    m_diagrams->StoreDrawings(*m_visit, [this](const QString& text) { status(text); });
    m_visit->Delete();
    visitTitle();
}

void TVisitFrame::ButtonUndoVisitClick()
{
    if (!m_visit)
        return;
    // Undo asks only when it would change the amounts and an invoice is concerned.
    if (m_visit->UndoAmounts() != m_visit->Amounts() && !confirmInvoicedChange())
        return;
    m_visit->UndoChanges();
    // Null keeps the same visit and shows its restored values.
    ShowVisit(nullptr);
}

void TVisitFrame::ButtonVisitChangesClick()
{
    if (!m_visit)
        return;
    // 1 means the visit was rolled back and its values must be shown again.
    if (Forms().FormVisitChanges->Execute(*m_visit) == 1)
        ShowVisit(nullptr);
}

void TVisitFrame::ButtonCopyVisitClick()
{
    if (!m_visit)
        return;
    TFormCopyVisitFields& dialog = *Forms().FormCopyVisitFields;
    // The dialog stores its ticks even on cancel, but only an accepted dialog makes a copy.
    if (dialog.Execute(*m_settings) != QDialog::Accepted)
        return;
    // The drawings as they are on screen go with the copy.
    FlushVisit();
    std::unique_ptr<TVisit> copy = m_visit->CopyVisit(dialog.ChosenFields(), true);
    // ShowVisit commits the amounts, flushes and frees the original before showing the copy in its
    // place.
    ShowVisit(std::move(copy));
}
