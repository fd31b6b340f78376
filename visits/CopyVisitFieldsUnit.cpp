/*
 * Fills a checkable list with every visit field a copy can take over, each ticked from the
 * settings key "CopyVisitField" plus the field's token, and runs the dialog modally. Whatever the
 * result, each row's tick is then written back under the same key. ChosenFields reads the ticks
 * left in the list, so it belongs after Execute and before the next Execute clears and refills the
 * list.
 */
#include "visits/CopyVisitFieldsUnit.h"

#include "controls/RuvoComponents.h"
#include "storage/SettingsUnit.h"

#include "ui_CopyVisitFieldsUnit.h"

namespace {

// Each row carries its field's enum number, so reading the ticks back depends on neither captions
// nor row positions.
constexpr int kFieldRole = Qt::UserRole;

const QString kFieldKey = QStringLiteral("CopyVisitField");

bool offered(TVisitFieldType field)
{
    // The date, payment and change-history fields are never listed, so a copy cannot take them
    // over.
    return field != vfDate && field != vfPayment && field != vfChanges;
}

} // namespace

TFormCopyVisitFields::TFormCopyVisitFields(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::TFormCopyVisitFields>())
{
    m_ui->setupUi(this);
    SelectFocusedRowOnFirstKey(m_ui->CheckListBoxFields);
    connect(m_ui->ButtonOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_ui->ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TFormCopyVisitFields::~TFormCopyVisitFields() = default;

int TFormCopyVisitFields::Execute(TRuvoLocalSettings& settings)
{
    QListWidget* list = m_ui->CheckListBoxFields;
    list->clear();
    auto addItem = [list](const QString& text, int field, bool ticked) {
        auto* item = new QListWidgetItem(text, list);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setData(kFieldRole, field);
        item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    };
    for (int i = 0; i < VisitFieldCount; ++i) {
        const auto field = TVisitFieldType(i);
        if (!offered(field))
            continue;
        // With no stored tick, the fields from pain assessment through age, weight and height in
        // catalogue order start ticked: history (3) is in that range, diagnosis (12) is not.
        const bool byDefault = field >= vfPainAssessment && field <= vfAgeWeightHeight;
        addItem(VisitFieldCaption(field), i, settings.GetValue(kFieldKey + VisitFieldName(field), byDefault));
    }
    list->setCurrentRow(0);
    list->setFocus();

    const int result = exec();

    // This runs on cancel too, so the next copy opens with the same ticks.
    for (int row = 0; row < list->count(); ++row) {
        const QListWidgetItem* item = list->item(row);
        const int field = item->data(kFieldRole).toInt();
        const bool ticked = item->checkState() == Qt::Checked;
        settings.SetValue(kFieldKey + VisitFieldName(TVisitFieldType(field)), ticked);
    }
    return result;
}

TVisitFieldList TFormCopyVisitFields::ChosenFields() const
{
    TVisitFieldList fields;
    const QListWidget* list = m_ui->CheckListBoxFields;
    for (int row = 0; row < list->count(); ++row) {
        const QListWidgetItem* item = list->item(row);
        const int field = item->data(kFieldRole).toInt();
        if (item->checkState() == Qt::Checked)
            fields.append(TVisitFieldType(field));
    }
    return fields;
}
