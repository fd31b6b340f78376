#pragma once

#include "visits/VisitFieldUnit.h"

#include <QDialog>

#include <memory>

namespace Ui {
class TFormVisitType;
}

class QListWidget;
class TRuvoDatabase;
class TVisitType;

// Edits a visit type: its name, invoice description, fee, VAT, next type and the fields of the editor's three tabs.
class TFormVisitType final : public QDialog
{
    Q_OBJECT
public:
    explicit TFormVisitType(QWidget* parent = nullptr);
    ~TFormVisitType() override;

    // The modal result. Only OK changes the type, in memory; saving it is the caller's.
    int Execute(TRuvoDatabase& database, TVisitType& type);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QListWidget* checkList(int index) const;
    void fillCheckList(QListWidget* list, const TVisitFieldList& fields);
    static TVisitFieldList readCheckList(const QListWidget* list);
    void CheckListBoxFieldsClickCheck(int index);
    void ArrowVisitTypeUpClick(int index);
    void ArrowVisitTypeDownClick(int index);
    void moveSelected(int index, int step);
    void ComboBoxQuickSelectChange(int item);

    std::unique_ptr<Ui::TFormVisitType> m_ui;
    bool m_updating = false;
};
