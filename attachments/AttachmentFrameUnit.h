#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class TFrameAttachments;
}

class TAttachments;
class TRuvoDatabase;

// The attachments of a client or of a visit with the buttons to add, change, delete, save and open them.
class TFrameAttachments final : public QWidget
{
    Q_OBJECT
public:
    explicit TFrameAttachments(QWidget* parent = nullptr);
    ~TFrameAttachments() override;

    // A visit's attachments when visitID is set, else the client's own; clientID is always the client
    // (for a visit, the visit's client).
    void SetOwner(TRuvoDatabase* database, int clientID, int visitID = 0);
    void Detach();
    void Refill();

    void ButtonAddClick();
    void ButtonModifyClick();
    void ButtonDeleteClick();
    void ButtonSaveClick();
    void ButtonOpenClick();

private:
    // The store index of the selected row, -1 without one.
    int selectedIndex() const;

    std::unique_ptr<Ui::TFrameAttachments> m_ui;
    TRuvoDatabase* m_database = nullptr;
    std::unique_ptr<TAttachments> m_attachments;
    int m_clientID = 0;
    int m_visitID = 0;
};
