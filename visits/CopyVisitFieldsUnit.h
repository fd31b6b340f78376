#pragma once

#include "visits/VisitFieldUnit.h"

#include <QDialog>

#include <memory>

namespace Ui {
class TFormCopyVisitFields;
}

class TRuvoLocalSettings;

// Asks which fields a copy of a visit takes over, and remembers the ticks for the next copy.
class TFormCopyVisitFields final : public QDialog
{
    Q_OBJECT
public:
    explicit TFormCopyVisitFields(QWidget* parent = nullptr);
    ~TFormCopyVisitFields() override;

    // The modal result; the ticks are stored whatever it is.
    int Execute(TRuvoLocalSettings& settings);
    // The ticked fields in catalogue order. A copy always keeps the visit's type, its invoice text included.
    TVisitFieldList ChosenFields() const;

private:
    std::unique_ptr<Ui::TFormCopyVisitFields> m_ui;
};
