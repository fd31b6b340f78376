#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class ClientListPage;
}

class ClientListModel;
class QMenu;
class TFormMain;

// The clients found, sortable by column; opens one on the client data page.
class ClientListPage final : public QWidget
{
    Q_OBJECT
public:
    ClientListPage(TFormMain& main, QWidget* parent);
    ~ClientListPage() override;

    // Fills the list from the main window's client search result.
    void FillClientList(bool keepSelection);
    // The client ID of the selected row, 0 without one.
    int SelectedClientID() const;
    // The search result row of the selected list row, -1 without one.
    int SelectedIndex() const;
    void SelectRow(int row);

    void CheckBoxShowDeletedClientsChange();
    void ListViewClientsColumnClick(int column);
    void ButtonSelectClientClick();
    void ButtonClientListExportClick();
    Ui::ClientListPage& ui() { return *m_ui; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showPopup(const QPoint& position);
    void fitColumns();

    TFormMain& m_main;
    std::unique_ptr<Ui::ClientListPage> m_ui;
    ClientListModel* m_model;
    QMenu* m_popup;
};
