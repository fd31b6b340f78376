/*
 * Edits one visit type in a modal dialog: its enabled flag, name, description, fee, VAT, the three
 * lists of fields and the type that follows it. Execute fills the controls, runs the dialog and
 * writes the controls back into the type only when the dialog is accepted. Each of the three check
 * lists holds every field type once, ticked ones first in stored order, and ticking in one list
 * unticks the same fields in the other two. The m_updating flag is raised around every change made
 * by code, so the list handlers react only to the user.
 */
#include "visits/VisitTypeDialogUnit.h"

#include "app/ResourceStrings.h"
#include "controls/RuvoComponents.h"
#include "visits/VisitTypeUnit.h"

#include "ui_VisitTypeDialogUnit.h"

#include <QKeyEvent>
#include <QScopedValueRollback>

namespace {

// Each list item keeps its field type as an int under this role, and itemField reads it back.
constexpr int kFieldRole = Qt::UserRole;
constexpr int kListCount = 3;

// The default type, by insert order, whose lists each item of the preset list gives.
constexpr int kPresetTypes[] = {0, 2, 1, 4, 3, 6, 5, 7};

TVisitFieldType itemField(const QListWidgetItem* item)
{
    return TVisitFieldType(item->data(kFieldRole).toInt());
}

} // namespace

TFormVisitType::TFormVisitType(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::TFormVisitType>())
{
    m_ui->setupUi(this);
    connect(m_ui->ButtonSave, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_ui->ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    const QToolButton* const ups[kListCount] = {m_ui->ArrowVisitType1Up, m_ui->ArrowVisitType2Up,
                                                m_ui->ArrowVisitType3Up};
    const QToolButton* const downs[kListCount] = {m_ui->ArrowVisitType1Down, m_ui->ArrowVisitType2Down,
                                                  m_ui->ArrowVisitType3Down};
    // The lambdas capture the list's index, so one handler serves all three lists and their arrow
    // buttons.
    for (int i = 0; i < kListCount; ++i) {
        SelectFocusedRowOnFirstKey(checkList(i));
        // A tick given or taken and a new selection both take the list's ticked fields out of the other lists.
        connect(checkList(i), &QListWidget::itemChanged, this, [this, i] { CheckListBoxFieldsClickCheck(i); });
        connect(checkList(i), &QListWidget::currentRowChanged, this, [this, i] { CheckListBoxFieldsClickCheck(i); });
        // A double click on an arrow arrives as two clicks, so it moves the item twice.
        connect(ups[i], &QToolButton::clicked, this, [this, i] { ArrowVisitTypeUpClick(i); });
        connect(downs[i], &QToolButton::clicked, this, [this, i] { ArrowVisitTypeDownClick(i); });
    }
    connect(m_ui->ComboBoxQuickSelect, &QComboBox::currentIndexChanged, this,
            &TFormVisitType::ComboBoxQuickSelectChange);
    // Lets eventFilter see the preset list's key presses before the combo box acts on them.
    m_ui->ComboBoxQuickSelect->installEventFilter(this);
    // Type names of any length: the list keeps its width and shows what does not fit as "…".
    m_ui->ComboBoxSubsequentVisitType->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_ui->ComboBoxSubsequentVisitType->setMinimumContentsLength(20);
}

TFormVisitType::~TFormVisitType() = default;

int TFormVisitType::Execute(TRuvoDatabase& database, TVisitType& type)
{
    {
        // Filling the lists fires itemChanged; with the flag raised, CheckListBoxFieldsClickCheck
        // returns at once and cannot untick stored fields. The flag falls back to false at the end
        // of the block, before exec.
        QScopedValueRollback guard(m_updating, true);
        m_ui->CheckBoxEnabled->setChecked(type.Enabled());
        m_ui->EditName->setText(type.Name());
        m_ui->EditDescription->setText(type.Description());
        // A long description shows its beginning (the name gets the focus and is selected whole).
        m_ui->EditDescription->setCursorPosition(0);
        m_ui->EditFee->setText(HundredthsToDecimalText(type.Fee()));
        m_ui->EditVAT->setText(HundredthsToDecimalText(type.VAT()));
        fillCheckList(m_ui->CheckListBoxFields1, type.Fields1());
        fillCheckList(m_ui->CheckListBoxFields2, type.Fields2());
        fillCheckList(m_ui->CheckListBoxFields3, type.Fields3());

        QComboBox* next = m_ui->ComboBoxSubsequentVisitType;
        next->clear();
        // Item 0 carries the ID 0, which stands for the same type.
        next->addItem(RS(rssamevisittype), 0);
        TVisitTypes types(database);
        if (types.Select(true)) {
            for (int i = 0; i < types.Count(); ++i)
                next->addItem(SingleLineText(types.Name(i)), types.ID(i));
        }
        // A next type that is gone or disabled shows as "(sama)" and is stored as such.
        const int chosen = type.NextID() == 0 ? 0 : next->findData(type.NextID());
        next->setCurrentIndex(chosen < 0 ? 0 : chosen);
        // The preset list starts on its first item, which chooses no preset.
        m_ui->ComboBoxQuickSelect->setCurrentIndex(0);
    }
    m_ui->EditName->setFocus();

    const int result = exec();
    // A rejected dialog leaves the type untouched.
    if (result != QDialog::Accepted)
        return result;
    type.SetEnabled(m_ui->CheckBoxEnabled->isChecked());
    type.SetName(m_ui->EditName->text());
    type.SetDescription(m_ui->EditDescription->text());
    type.SetFee(DecimalTextToHundredths(m_ui->EditFee->text()));
    type.SetVAT(DecimalTextToHundredths(m_ui->EditVAT->text()));
    type.SetFields1(readCheckList(m_ui->CheckListBoxFields1));
    type.SetFields2(readCheckList(m_ui->CheckListBoxFields2));
    type.SetFields3(readCheckList(m_ui->CheckListBoxFields3));
    type.SetNextID(m_ui->ComboBoxSubsequentVisitType->currentData().toInt());
    return result;
}

// index is 0, 1 or 2, as in the three lists of the type.
QListWidget* TFormVisitType::checkList(int index) const
{
    QListWidget* const lists[kListCount] = {m_ui->CheckListBoxFields1, m_ui->CheckListBoxFields2,
                                            m_ui->CheckListBoxFields3};
    return lists[index];
}

void TFormVisitType::fillCheckList(QListWidget* list, const TVisitFieldList& fields)
{
    // Adding items with check states fires itemChanged, so the flag keeps the exclusion between
    // lists from running.
    QScopedValueRollback guard(m_updating, true);
    list->clear();
    auto add = [list](TVisitFieldType field, bool ticked) {
        auto* item = new QListWidgetItem(VisitFieldCaption(field), list);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setData(kFieldRole, int(field));
        item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    };
    // The type's own fields first, in its order; a field named twice in a stored list is shown once.
    TVisitFieldList shown;
    for (const TVisitFieldType field : fields) {
        if (shown.contains(field))
            continue;
        add(field, true);
        shown.append(field);
    }
    for (int i = 0; i < VisitFieldCount; ++i) {
        if (!shown.contains(TVisitFieldType(i)))
            add(TVisitFieldType(i), false);
    }
}

// Gives the ticked fields in row order, so moving a row changes the order the type stores.
TVisitFieldList TFormVisitType::readCheckList(const QListWidget* list)
{
    TVisitFieldList fields;
    for (int row = 0; row < list->count(); ++row) {
        if (list->item(row)->checkState() == Qt::Checked)
            fields.append(itemField(list->item(row)));
    }
    return fields;
}

void TFormVisitType::CheckListBoxFieldsClickCheck(int index)
{
    // Also stops the unticking below from running this handler again for the other lists.
    if (m_updating)
        return;
    QScopedValueRollback guard(m_updating, true);
    // For example, when list 0 has field 5 ticked, a ticked field 5 in list 1 or list 2 is
    // unticked. A mere change of row runs this too, which applies the same rule again.
    const TVisitFieldList ticked = readCheckList(checkList(index));
    for (int other = 0; other < kListCount; ++other) {
        if (other == index)
            continue;
        QListWidget* list = checkList(other);
        for (int row = 0; row < list->count(); ++row) {
            QListWidgetItem* item = list->item(row);
            if (item->checkState() == Qt::Checked && ticked.contains(itemField(item)))
                item->setCheckState(Qt::Unchecked);
        }
    }
}

void TFormVisitType::ArrowVisitTypeUpClick(int index)
{
    moveSelected(index, -1);
}

void TFormVisitType::ArrowVisitTypeDownClick(int index)
{
    moveSelected(index, 1);
}

// Only the first selected item moves, and an item at the first or last row stays where it is.
// takeItem and insertItem change the current row, so they run with the flag raised. Making the
// moved item current again keeps it selected for the next click.
void TFormVisitType::moveSelected(int index, int step)
{
    QListWidget* list = checkList(index);
    const QList<QListWidgetItem*> selected = list->selectedItems();
    if (selected.isEmpty())
        return;
    const int row = list->row(selected.first());
    const int target = row + step;
    if (target < 0 || target >= list->count())
        return;
    QListWidgetItem* item = nullptr;
    {
        QScopedValueRollback guard(m_updating, true);
        item = list->takeItem(row);
        list->insertItem(target, item);
    }
    list->setCurrentItem(item);
}

void TFormVisitType::ComboBoxQuickSelectChange(int item)
{
    // Item 0 is no preset; items 1 to 7 look up kPresetTypes, so item 1 loads default type 2 and
    // item 3 loads default type 4.
    if (m_updating || item < 1 || item >= int(std::size(kPresetTypes)))
        return;
    const TVisitTypeFields fields = DefaultVisitTypeFields(kPresetTypes[item]);
    // Each fill raises the flag itself.
    fillCheckList(m_ui->CheckListBoxFields1, fields.Fields1);
    fillCheckList(m_ui->CheckListBoxFields2, fields.Fields2);
    fillCheckList(m_ui->CheckListBoxFields3, fields.Fields3);
    QScopedValueRollback guard(m_updating, true);
    // Going back to item 0 lets the same preset be chosen again, since currentIndexChanged fires
    // only on a change. The flag makes that reset return early.
    m_ui->ComboBoxQuickSelect->setCurrentIndex(0);
}

bool TFormVisitType::eventFilter(QObject* watched, QEvent* event)
{
    // A preset replaces all three lists, so on the closed preset list the moving keys open it instead of choosing
    // the next item at once.
    if (watched == m_ui->ComboBoxQuickSelect && event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Home:
        case Qt::Key_End:
            m_ui->ComboBoxQuickSelect->showPopup();
            // Returning true eats the key, so the combo box does not move to another item.
            return true;
        default:
            break;
        }
    }
    // All other events go on as usual.
    return QDialog::eventFilter(watched, event);
}
