#pragma once

#include <QWidget>

#include <functional>
#include <memory>

class TRuvoDatabase;
class TRuvoLocalSettings;
class TVisit;
class TVisitFrame;

// One visit in a window of its own beside the main window; it frees itself, and so its visit, when closed.
// Made without a parent, so that it has a task-bar button of its own and need not stay above the main window.
class TVisitForm final : public QWidget
{
    Q_OBJECT
public:
    // closed: told the visit (already stored) just before the window goes, so that lists showing it can refresh.
    TVisitForm(TRuvoDatabase& database, TRuvoLocalSettings& settings, std::function<void(const TVisit&)> closed,
               QWidget* parent = nullptr);
    ~TVisitForm() override;

    // Places the window, opens the visit in its editor and shows it without waiting.
    void Show(const QString& clientName, std::unique_ptr<TVisit> visit);
    TVisitFrame* Frame() const { return m_frame; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void restorePlacement();

    TRuvoDatabase& m_database;
    TRuvoLocalSettings& m_settings;
    std::function<void(const TVisit&)> m_closed;
    TVisitFrame* m_frame;
};
