#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TFormGuardianSelection;
}

class QKeyEvent;
class TClients;
class TRuvoListModel;
class TRuvoDatabase;

// Chooses another client as the guardian: a name search, a sortable list, OK or Cancel.
class TFormGuardianSelection final : public QDialog
{
    Q_OBJECT
public:
    explicit TFormGuardianSelection(QWidget* parent = nullptr);
    ~TFormGuardianSelection() override;

    // guardianID becomes the chosen client's ID, or 0 when nothing was chosen.
    int Execute(TRuvoDatabase& database, int& guardianID);

    void FormCreate();
    void FormDestroy();
    void ButtonSearchClick();
    void RuvoEditSearchNameKeyPress(QKeyEvent* event);
    void ListViewClientsColumnClick(int column);
    void ListViewClientsDblClick();
    // The client ID of the selected row, 0 without one.
    int SelectedID() const;
    TRuvoListModel* Model() const { return m_model; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<Ui::TFormGuardianSelection> m_ui;
    TRuvoDatabase* m_database = nullptr;
    std::unique_ptr<TClients> m_clients;
    TRuvoListModel* m_model = nullptr;
    int m_sortColumn = 1;
    bool m_ascending = true;
};
