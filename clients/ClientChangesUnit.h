#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TFormClientChanges;
}

class TClient;

// A client's creation and change times and its change log as readable lines.
class TFormClientChanges final : public QDialog
{
    Q_OBJECT
public:
    explicit TFormClientChanges(QWidget* parent = nullptr);
    ~TFormClientChanges() override;

    int Execute(TClient& client);
    // Fills the dialog without showing it.
    void Fill(TClient& client);

private:
    void ListViewChangesSelectItem();
    std::unique_ptr<Ui::TFormClientChanges> m_ui;
    TClient* m_client = nullptr;
};
