/*
 * The client page of the main window, which shows and edits the client that TFormMain holds as
 * current. Its text and choice controls are bound to client fields, and edits write straight into
 * that client unless the main window reports it is loading; Fill pushes a client's values back
 * into the controls. The page also shows the guardian and the dependents, and lists visits through
 * its own model, passing visit commands to TFormMain. ArrangeClientPage moves the same panels
 * between a tabbed layout and one scrolling page, and saves the choice.
 */
#include "mainwindow/ClientDataPage.h"

#include "app/RuvoApplication.h"
#include "app/UiText.h"
#include "app/UserDialogs.h"
#include "attachments/AttachmentFrameUnit.h"
#include "clients/ClientUnit.h"
#include "clients/GuardianSelectionUnit.h"
#include "controls/RuvoListModel.h"
#include "mainwindow/Forms.h"
#include "mainwindow/MainForm.h"
#include "storage/DatabaseUnit.h"
#include "storage/SettingsUnit.h"

#include "ui_ClientDataPage.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTreeView>

namespace {

// The control is found by object name among the page's children in bindControls.
struct TextBinding
{
    const char* control;
    TClientField field;
};

// Every free-text control of the page and the field it shows.
const TextBinding kTextBindings[] = {
    {"EditLastName", cfLastName},
    {"EditFirstNames", cfFirstNames},
    {"MemoAddress", cfAddress},
    {"EditPhone", cfPhone},
    {"EditEmail", cfEmail},
    {"EditIdentityNumber", cfIdentityNumber},
    {"EditPlaceOfBirth", cfPlaceOfBirth},
    {"EditOccupation", cfOccupation},
    {"EditChildren", cfChildren},
    {"EditInitialVisitReason", cfInitialVisitReason},
    {"MemoAdditionalInfo", cfAdditionalInfo},
    {"EditHeight", cfHeight},
    {"EditWeight", cfWeight},
    {"EditActivities", cfActivities},
    {"EditHealthState", cfHealthState},
    {"EditStressState", cfStressState},
    {"EditSmokingAndIntoxicants", cfSmokingAndIntoxicants},
    {"EditAllergies", cfAllergies},
    {"EditFamilyDiseases", cfFamilyDiseases},
    {"MemoTraumas", cfTraumas},
    {"EditMedication", cfMedication},
    {"EditEyesAndEars", cfEyesAndEars},
    {"EditHeartAndCirculatory", cfHeartAndCirculatory},
    {"EditRespiratoryAndSkin", cfRespiratoryAndSkin},
    {"EditDigestiveSystem", cfDigestiveSystem},
    {"EditUrinarySystem", cfUrinarySystem},
    {"EditGynecologyUrology", cfGynecologyUrology},
    {"EditNeurology", cfNeurology},
    {"EditEndochrinology", cfEndochrinology},
    {"EditAdditionalMedicalInfo", cfAdditionalMedicalInfo},
};

// A combo's item index is stored as the field's integer, so the order of the item lists must match
// the stored values.
const std::pair<const char*, TClientField> kChoiceBindings[] = {
    {"ComboBoxGender", cfGender},
    {"ComboBoxBloodType", cfBloodType},
    {"ComboBoxMaritalStatus", cfMaritalStatus},
};

// Only line edits and plain text edits take text; any other widget is left as it is.
void setTextOf(QWidget* control, const QString& text)
{
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        edit->setText(text);
    else if (auto* memo = qobject_cast<QPlainTextEdit*>(control))
        memo->setPlainText(text);
}

// Runs a step that loads another record; its failure is shown and the page goes on.
template <typename F> void reported(F step)
{
    try {
        step();
    } catch (const std::exception& e) {
        // Only std::exception is caught here, and its what() text is read as UTF-8.
        RuvoApplication::ShowException(QString::fromUtf8(e.what()));
    }
}

} // namespace

// The visit model's first two columns hold the row index and the visit ID and are hidden; the
// last, untitled column takes the spare width.
ClientDataPage::ClientDataPage(TFormMain& main, QWidget* parent)
    : QWidget(parent), m_main(main), m_ui(std::make_unique<Ui::ClientDataPage>()),
      m_visitModel(new TRuvoListModel({UiText("Index"), UiText("ID"), UiText("Pvm"), UiText("Syy"), UiText("Maksu"),
                                       UiText("Maksettu"), UiText("Lisääjä"), QString()},
                                      this))
{
    m_ui->setupUi(this);
    m_ui->ComboBoxGender->addItems(GenderItems());
    m_ui->ComboBoxBloodType->addItems(BloodTypeItems());
    m_ui->ComboBoxMaritalStatus->addItems(MaritalStatusItems());
    // Hidden dependents columns 0 and 1 hold the row position and the client ID that
    // ButtonSelectDependentClick reads.
    m_ui->ListViewDependents->setColumnHidden(0, true);
    m_ui->ListViewDependents->setColumnHidden(1, true);
    m_ui->ListViewDependents->header()->setSectionsClickable(true);
    // The client part of the splitter gets three shares of extra space for each one the other side
    // gets.
    m_ui->SplitterClient->setStretchFactor(0, 3);
    m_ui->SplitterClient->setStretchFactor(1, 1);
    bindControls();

    connect(m_ui->ButtonDeleteClient, &QPushButton::clicked, this, &ClientDataPage::ButtonDeleteClientClick);
    connect(m_ui->ButtonGuardian, &QPushButton::clicked, this, &ClientDataPage::ButtonGuardianClick);
    connect(m_ui->ButtonAddDependent, &QPushButton::clicked, this, &ClientDataPage::ButtonAddDependentClick);
    connect(m_ui->ButtonSelectDependent, &QPushButton::clicked, this, &ClientDataPage::ButtonSelectDependentClick);
    // Double click and Enter.
    connect(m_ui->ListViewDependents, &QTreeWidget::itemActivated, this, &ClientDataPage::ButtonSelectDependentClick);
    connect(m_ui->ListViewDependents->header(), &QHeaderView::sectionClicked, this,
            &ClientDataPage::ListViewDependentsColumnClick);
    // Toggling the box both saves the choice and rebuilds the layout.
    connect(m_ui->CheckBoxClientTabs, &QCheckBox::toggled, this, &ClientDataPage::ArrangeClientPage);
    // The guardian box and label react to keys and clicks through eventFilter instead of being
    // edited directly.
    m_ui->EditGuardian->installEventFilter(this);
    m_ui->LabelGuardian->installEventFilter(this);
    connectVisitList();
}

void ClientDataPage::connectVisitList()
{
    QTreeView* list = m_ui->ListViewVisits;
    list->setModel(m_visitModel);
    list->setColumnHidden(0, true);
    list->setColumnHidden(1, true);
    // The array is indexed by column number; entries 0 and 1 are unused because those columns are
    // hidden, and the loop sizes columns 2 to 6.
    const int widths[] = {0, 0, 100, 300, 100, 100, 100};
    for (int column = 2; column < 7; ++column)
        list->setColumnWidth(column, widths[column]);
    // A date with its time is wider than 100 pixels in most fonts; the column takes what it needs.
    const QString sample = DateTimeToText(EncodeDateTime(2026, 12, 28, 23, 59, 59));
    // The date column is the sample's width plus 16 pixels, but never under 100. A sample 130
    // pixels wide gives 146, while one 80 wide gives 100.
    list->setColumnWidth(2, std::max(100, list->fontMetrics().horizontalAdvance(sample) + 16));
    list->header()->setSectionsClickable(true);
    list->header()->setStretchLastSection(true);
    // Key presses reach the list itself, but mouse presses reach its viewport, so both are
    // filtered.
    list->installEventFilter(this);
    list->viewport()->installEventFilter(this);

    m_visitPopup = new QMenu(this);
    m_visitPopup->setObjectName(QStringLiteral("PopupMenuVisit"));
    m_visitPopup->addAction(m_ui->MenuItemShowVisit);
    // The main window puts its "open in a new window" command here, after the first entry.
    m_visitPopup->addSeparator();
    m_visitPopup->addAction(m_ui->MenuItemCopyVisit);
    m_visitPopup->addAction(m_ui->MenuItemAddVisit);
    m_visitPopup->addAction(m_ui->MenuItemShowDeletedVisits);

    // Sorting and opening visits are handled by the main window, which owns the visit data behind
    // the model.
    connect(list->header(), &QHeaderView::sectionClicked, &m_main, &TFormMain::ListViewVisitsColumnClick);
    connect(list, &QTreeView::doubleClicked, &m_main, &TFormMain::ButtonSelectVisitClick);
    // The requested position is in viewport coordinates, so it is mapped from the viewport to
    // place the menu.
    connect(list, &QWidget::customContextMenuRequested, this,
            [this, list](const QPoint& position) { m_visitPopup->popup(list->viewport()->mapToGlobal(position)); });
    connect(m_ui->ButtonSelectVisit, &QPushButton::clicked, &m_main, &TFormMain::ButtonSelectVisitClick);
    connect(m_ui->MenuItemShowVisit, &QAction::triggered, &m_main, &TFormMain::ButtonSelectVisitClick);
    connect(m_ui->ButtonAddVisit, &QPushButton::clicked, &m_main, &TFormMain::ButtonAddVisitClick);
    // The menu item clicks the button so that both run the same handler.
    connect(m_ui->MenuItemAddVisit, &QAction::triggered, m_ui->ButtonAddVisit, &QPushButton::click);
    connect(m_ui->MenuItemCopyVisit, &QAction::triggered, &m_main, &TFormMain::MenuItemCopyVisitClick);
    connect(m_ui->CheckBoxShowDeletedVisits, &QCheckBox::toggled, &m_main, &TFormMain::CheckBoxShowDeletedVisitsChange);
    // The menu entry toggles the check box, so the box shows the new state and its toggled signal
    // drives the main window's handler.
    connect(m_ui->MenuItemShowDeletedVisits, &QAction::triggered, m_ui->CheckBoxShowDeletedVisits,
            [this] { m_ui->CheckBoxShowDeletedVisits->toggle(); });
}

int ClientDataPage::SelectedVisitRow() const
{
    // The first selected row is used, or -1 when nothing is selected.
    const QModelIndexList rows = m_ui->ListViewVisits->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

int ClientDataPage::SelectedVisitID() const
{
    const int row = SelectedVisitRow();
    // The ID comes from hidden column 1 of the model row; 0 means no visit is selected.
    return row < 0 ? 0 : m_visitModel->Row(row).value(1).toInt();
}

void ClientDataPage::SelectVisitRow(int row)
{
    // The current index sits on a shown column, so that the keys move it together with the selection.
    m_ui->ListViewVisits->selectionModel()->setCurrentIndex(
        m_visitModel->index(row, 2), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

ClientDataPage::~ClientDataPage() = default;

TFrameAttachments* ClientDataPage::FrameAttachments() const
{
    return m_ui->FrameAttachments;
}

void ClientDataPage::bindControls()
{
    // Controls are kept in the table's order, which Fill follows.
    for (const TextBinding& binding : kTextBindings) {
        QWidget* control = findChild<QWidget*>(QLatin1String(binding.control));
        const TClientField field = binding.field;
        m_textControls.append({control, field});
        // Field writes are skipped while the main window loads a client or has none. The title is
        // refreshed for name fields either way, so it follows the text that Fill sets.
        auto changed = [this, field](const QString& text) {
            if (!m_main.LoadingClient() && m_main.CurrentClient())
                m_main.CurrentClient()->SetText(field, text);
            if (field == cfLastName || field == cfFirstNames)
                m_main.UpdateClientTitle();
        };
        if (auto* edit = qobject_cast<QLineEdit*>(control))
            connect(edit, &QLineEdit::textChanged, this, changed);
        else if (auto* memo = qobject_cast<QPlainTextEdit*>(control))
            connect(memo, &QPlainTextEdit::textChanged, this,
                    [memo, changed] { changed(MultiLineText(memo->toPlainText())); });
    }
    for (const auto& [name, field] : kChoiceBindings) {
        auto* combo = findChild<QComboBox*>(QLatin1String(name));
        m_choiceControls.append({combo, field});
        // An index of -1, as when a combo is emptied, is not stored.
        connect(combo, &QComboBox::currentIndexChanged, this, [this, field = field](int index) {
            if (!m_main.LoadingClient() && m_main.CurrentClient() && index >= 0)
                m_main.CurrentClient()->SetInteger(field, index);
        });
    }
}

void ClientDataPage::Fill(const TClient& client)
{
    // Setting the text fires the bound change handlers, so they write back only when the main
    // window reports loading is over.
    for (const auto& [control, field] : m_textControls)
        setTextOf(control, client.Text(field));
    for (const auto& [combo, field] : m_choiceControls) {
        const int value = client.Integer(field);
        // A stored value outside the combo's items shows the first item. For example, a value of 5
        // with 3 items shows item 0.
        combo->setCurrentIndex(value >= 0 && value < combo->count() ? value : 0);
    }
}

void ClientDataPage::ScrollToTop()
{
    // The scroll boxes of both arrangements are reset, so this works whichever arrangement is
    // shown.
    for (QScrollArea* box :
         {static_cast<QScrollArea*>(m_ui->ScrollBoxClientData), static_cast<QScrollArea*>(m_ui->ScrollBoxClientInfo),
          static_cast<QScrollArea*>(m_ui->ScrollBoxHealth),
          static_cast<QScrollArea*>(m_ui->ScrollBoxMedicalBackground)})
        box->verticalScrollBar()->setValue(0);
}

void ClientDataPage::ShowFirstField()
{
    m_ui->PageControlClient->setCurrentWidget(m_ui->TabSheetClientInfo);
    ScrollToTop();
    m_ui->EditLastName->setFocus();
}

void ClientDataPage::ShowGuardian()
{
    const TClient* client = m_main.CurrentClient();
    QString name;
    bool linked = false;
    // A guardian ID of 0 means the client has no guardian.
    if (client && client->GuardianID() != 0) {
        // When the guardian cannot be loaded, the error is shown, the box stays empty and the
        // label is not marked as a link.
        reported([&] {
            const TClient guardian(*m_main.Database(), client->GuardianID());
            name = AppendWithComma(guardian.LastName(), guardian.FirstNames());
            linked = true;
        });
    }
    m_ui->EditGuardian->setText(name);
    // An underline and a hand cursor mark the label as clickable only when a guardian was loaded.
    QFont font = m_ui->LabelGuardian->font();
    font.setUnderline(linked);
    m_ui->LabelGuardian->setFont(font);
    m_ui->LabelGuardian->setCursor(linked ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void ClientDataPage::FillDependents()
{
    QTreeWidget* list = m_ui->ListViewDependents;
    list->clear();
    const TClient* client = m_main.CurrentClient();
    if (!client)
        return;
    // The dependents are the clients whose guardian is the current client, ordered according to
    // DependentsSortAscending.
    TClients dependents(*m_main.Database());
    dependents.SetGuardianID(client->ID());
    dependents.Search(1, DependentsSortAscending);
    for (int i = 0; i < dependents.Count(); ++i) {
        auto* row = new QTreeWidgetItem(list);
        // Column 0 holds the position, column 1 the client ID and column 2 the visible name.
        row->setText(0, QString::number(i));
        row->setText(1, QString::number(dependents.ID(i)));
        row->setText(2, AppendWithComma(dependents.LastName(i), dependents.FirstNames(i)));
    }
    // The first dependent becomes current on the visible name column.
    if (list->topLevelItemCount() > 0)
        list->setCurrentItem(list->topLevelItem(0), 2);
}

void ClientDataPage::ListViewDependentsColumnClick()
{
    // Each header click flips the order and reloads the dependents from the database.
    DependentsSortAscending = !DependentsSortAscending;
    FillDependents();
}

void ClientDataPage::ButtonSelectDependentClick()
{
    const QTreeWidgetItem* row = m_ui->ListViewDependents->currentItem();
    // A current item that is not selected is ignored.
    if (!row || !row->isSelected())
        return;
    m_main.ShowClientByID(row->text(1).toInt());
    m_ui->PageControlClient->setCurrentWidget(m_ui->TabSheetClientInfo);
    ScrollToTop();
}

void ClientDataPage::ButtonAddDependentClick()
{
    if (!m_main.CurrentClient())
        return;
    // The ID is read before ShowNewClient replaces the current client with the new one, which then
    // gets it as its guardian.
    const int guardian = m_main.CurrentClient()->ID();
    m_main.ShowNewClient();
    m_main.CurrentClient()->SetGuardianID(guardian);
    ShowGuardian();
    ShowFirstField();
}

void ClientDataPage::ButtonDeleteClientClick()
{
    if (!m_main.CurrentClient())
        return;
    m_main.CurrentClient()->Delete();
    // The title is refreshed so that it reflects the client's deleted state.
    m_main.UpdateClientTitle();
}

void ClientDataPage::ButtonGuardianClick()
{
    TClient* client = m_main.CurrentClient();
    if (!client)
        return;
    int chosen = 0;
    // A cancelled dialog or a choice of 0 leaves the guardian unchanged.
    if (Forms().FormGuardianSelection->Execute(*m_main.Database(), chosen) != QDialog::Accepted || chosen == 0)
        return;
    // A non-empty refusal text is shown to the user, and the guardian is not set.
    const QString refusal = GuardianRefusal(*m_main.Database(), client->ID(), chosen);
    if (!refusal.isEmpty()) {
        UserDialogs::Information(this, refusal);
        return;
    }
    client->SetGuardianID(chosen);
    ShowGuardian();
}

void ClientDataPage::LabelGuardianClick()
{
    const TClient* client = m_main.CurrentClient();
    if (!client || client->GuardianID() == 0)
        return;
    const int guardian = client->GuardianID();
    // The ID is copied first because showing the guardian makes another client current.
    reported([&] { m_main.ShowClientByID(guardian); });
}

bool ClientDataPage::eventFilter(QObject* watched, QEvent* event)
{
    QTreeView* visits = m_ui->ListViewVisits;
    // Enter opens the selected visit, and returning true stops the tree view's own handling of the
    // key.
    if (watched == visits && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            m_main.ButtonSelectVisitClick();
            return true;
        }
    }
    // A right click selects the row under the pointer before the menu opens.
    if (watched == visits->viewport() && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
        // The press is not consumed, so the view still handles it after the row is selected.
        const QModelIndex index = visits->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        if (index.isValid())
            SelectVisitRow(index.row());
    }
    // In the guardian box, a double click opens the selection, Delete or Backspace removes the
    // guardian, and typing a character opens the selection instead of editing the text.
    if (watched == m_ui->EditGuardian) {
        if (event->type() == QEvent::MouseButtonDblClick) {
            m_ui->ButtonGuardian->click();
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Delete || key == Qt::Key_Backspace) {
                if (m_main.CurrentClient())
                    m_main.CurrentClient()->SetGuardianID(0);
                ShowGuardian();
                return true;
            }
            // Key codes from 0 through Z cover the digits, the letters and the punctuation codes
            // that lie between them.
            if (key >= Qt::Key_0 && key <= Qt::Key_Z) {
                m_ui->ButtonGuardian->click();
                return true;
            }
        }
    }
    // A release of any mouse button on the label follows the guardian link.
    if (watched == m_ui->LabelGuardian && event->type() == QEvent::MouseButtonRelease) {
        LabelGuardianClick();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void ClientDataPage::ArrangeClientPage()
{
    const bool tabs = m_ui->CheckBoxClientTabs->isChecked();
    // The choice is saved before the panels are moved.
    m_main.LocalSettings().SetValue(QStringLiteral("ClientTabs"), tabs);
    // Nothing is drawn half-arranged, also when a step fails.
    struct Suspended
    {
        QWidget* page;
        explicit Suspended(QWidget* w) : page(w) { page->setUpdatesEnabled(false); }
        ~Suspended() { page->setUpdatesEnabled(true); }
    } suspended(this);
    Ui::ClientDataPage& ui = *m_ui;
    QWidget* const titles[] = {ui.PanelHealthTitle, ui.PanelMedicalBackgroundTitle, ui.PanelDependentsTitle,
                               ui.PanelAttachmentsTitle};
    QWidget* const lists[] = {ui.PanelDependents, ui.PanelAttachments};
    if (tabs) {
        // Inserting a panel into another layout moves it there from the single page.
        auto into = [](QWidget* panel, QWidget* contents) {
            static_cast<QBoxLayout*>(contents->layout())->insertWidget(0, panel);
        };
        into(ui.PanelClientInfo, ui.ScrollBoxClientInfoContents);
        into(ui.PanelHealth, ui.ScrollBoxHealthContents);
        into(ui.PanelMedicalBackground, ui.ScrollBoxMedicalBackgroundContents);
        QWidget* const sheets[] = {ui.TabSheetDependents, ui.TabSheetAttachments};
        for (int i = 0; i < 2; ++i) {
            // The size limits set by setFixedSize on the single page are cleared, so the lists
            // fill their tabs.
            lists[i]->setMinimumSize(0, 0);
            lists[i]->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
            sheets[i]->layout()->addWidget(lists[i]);
        }
        for (QWidget* title : titles)
            title->hide();
        ui.ScrollBoxClientData->hide();
        ui.PageControlClient->show();
    } else {
        // One scrolling page: each section under its title bar, in the order of the tabs, 3 pixels apart.
        // Title bars sit 8 pixels in and are 16 narrower than the client panel; the two lists are as wide as
        // it and 250 high.
        auto* layout = static_cast<QBoxLayout*>(ui.ScrollBoxClientDataContents->layout());
        layout->setSpacing(3);
        QWidget* const order[] = {
            ui.PanelClientInfo,        ui.PanelHealthTitle,     ui.PanelHealth,     ui.PanelMedicalBackgroundTitle,
            ui.PanelMedicalBackground, ui.PanelDependentsTitle, ui.PanelDependents, ui.PanelAttachmentsTitle,
            ui.PanelAttachments};
        int position = 0;
        // Each panel is placed at the top of the page in turn, ahead of anything else in the
        // layout.
        for (QWidget* panel : order)
            layout->insertWidget(position++, panel, 0, Qt::AlignLeft);
        // The width comes from the client panel's size hint. A hint of 600 gives lists of 600 by
        // 250 pixels and title bars 584 pixels wide.
        const int width = ui.PanelClientInfo->sizeHint().width();
        for (QWidget* list : lists)
            list->setFixedSize(width, 250);
        for (QWidget* title : titles) {
            title->setFixedWidth(width - 16);
            layout->setAlignment(title, Qt::AlignLeft);
            title->setContentsMargins(0, 0, 0, 0);
            title->show();
        }
        layout->setContentsMargins(0, 3, 0, 3);
        ui.PageControlClient->hide();
        ui.ScrollBoxClientData->show();
    }
    // All five panels are shown after the moves, so they are visible in either arrangement.
    for (QWidget* panel :
         {ui.PanelClientInfo, ui.PanelHealth, ui.PanelMedicalBackground, ui.PanelDependents, ui.PanelAttachments})
        panel->show();
}
