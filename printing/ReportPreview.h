#pragma once

#include "printing/ReportPrepared.h"

#include <QDialog>

#include <functional>

class QLabel;
class QPrinter;
class Report;
class TRuvoButton;
class TRuvoComboBox;
class TRuvoScrollBox;
class ReportPageView;

// The preview window of a prepared report: one page at a time with zoom and page navigation, printing
// through the system's print dialog and saving as PDF. Keys: Page Up / Page Down, Ctrl+Home / Ctrl+End (and
// Home / End on the page), Ctrl++ / Ctrl+- / Ctrl+0, Ctrl+P, Ctrl+S, Escape, and the buttons' Alt letters.
class ReportPreviewWindow final : public QDialog
{
    Q_OBJECT

public:
    enum ZoomMode
    {
        zmWholePage,
        zmPageWidth,
        zmPercent
    };

    explicit ReportPreviewWindow(const PreparedReport& report, QWidget* parent = nullptr);
    ~ReportPreviewWindow() override;

    int PageIndex() const { return m_page; }
    int PageCount() const { return static_cast<int>(m_report.Pages.size()); }
    void SetPage(int index);
    ZoomMode Zoom() const { return m_zoomMode; }
    int ZoomPercent() const { return m_percent; }
    void SetZoom(ZoomMode mode, int percent = 100);
    // Scale of the shown page: screen pixels per millimetre.
    double PixelsPerMM() const;

    void Print();
    void SaveAsPdf();

    // Tests answer the print dialog: the function sets up the printer and says whether to print.
    static void SetPrintDialog(std::function<bool(QPrinter& printer, QWidget* parent)> dialog);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void UpdateView();
    void ZoomStep(int direction);

    PreparedReport m_report;
    int m_page = 0;
    ZoomMode m_zoomMode = zmWholePage;
    int m_percent = 100;
    ReportPageView* m_view = nullptr;
    TRuvoScrollBox* m_scroll = nullptr;
    TRuvoButton* m_first = nullptr;
    TRuvoButton* m_previous = nullptr;
    TRuvoButton* m_next = nullptr;
    TRuvoButton* m_last = nullptr;
    QLabel* m_pageLabel = nullptr;
    TRuvoComboBox* m_zoom = nullptr;
};

// Prints pages from .. to (1-based, 0 for all) of a prepared report on a printer.
void PrintPreparedReport(const PreparedReport& report, QPrinter& printer, int fromPage = 0, int toPage = 0);

// Prepares a report and shows it in the preview window (modal). When preparing fails the error is shown
// and false returned.
bool ShowReport(Report& report, QWidget* parent);
