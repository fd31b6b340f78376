#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TFormVisitChanges;
}

class TVisit;

// A visit's change log, and its rollback to the state right after a chosen entry.
class TFormVisitChanges final : public QDialog
{
    Q_OBJECT
public:
    explicit TFormVisitChanges(QWidget* parent = nullptr);
    ~TFormVisitChanges() override;

    // 1 when the visit was rolled back, 2 otherwise.
    int Execute(TVisit& visit);

private:
    void ListViewChangesSelectItem();
    void ButtonRollbackChangesClick();

    std::unique_ptr<Ui::TFormVisitChanges> m_ui;
    TVisit* m_visit = nullptr;
    bool m_rolledBack = false;
};
