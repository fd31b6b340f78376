#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QTabBar;
class Report;
class ReportDesignCanvas;
class ReportDesignDocument;
class ReportDesignProperties;
class TRuvoComboBox;
class TRuvoElidedLabel;

// What the program offers a template: the variables its texts may name, the datasets its data bands may take,
// and the data for "Esikatselu".
struct TReportDesignBinding
{
    // Variable names as a text writes them inside brackets ("InvoiceNumber"); the engine's own ([DATE],
    // [PAGE#], ...) are offered as well.
    QStringList Variables;
    // Datasets a data band can print ("frUserDatasetInvoiceItems").
    QStringList Datasets;
    // The report's own dataset: a master data band that names none prints its records.
    QString ReportDataset;
    // Sample data: the value each variable shows (a variable without one shows its name), and the number of
    // records of every dataset except the report's own, which has one.
    std::map<QString, QString> SampleValues;
    int SampleRecords = 3;
    // The caller's real data (datasets and values) for the preview; without it the preview shows sample data.
    std::function<void(Report& report)> FillRealData;
};

// Gives a report the binding's sample data.
void FillSampleReport(Report& report, const TReportDesignBinding& binding);

// The visual editor of report templates: the page at its real size with rulers and grid, the bands, text,
// line, rectangle and picture objects, a property panel, undo and redo, and the engine's preview. It edits a
// copy of the template; saving hands the new text back, and closing with unsaved changes asks
// "Tallennetaanko muutokset?".
class TReportDesigner final : public QDialog
{
    Q_OBJECT

public:
    explicit TReportDesigner(QWidget* parent = nullptr);
    ~TReportDesigner() override;

    // Opens a copy of the template text (empty: a blank report) and shows the designer modally. True, with the
    // saved text in templateText, when the user saved; otherwise templateText is left alone. A text that
    // cannot be loaded is reported and a blank report opens in its place.
    bool Execute(QString& templateText, const TReportDesignBinding& binding);
    // What Execute does before it shows the window.
    void Open(const QString& templateText, const TReportDesignBinding& binding);
    // Whether the user saved since Open, and the text saved last.
    bool Saved() const { return m_saved; }
    const QString& SavedText() const { return m_savedText; }

    // The window's parts, for the program's tests.
    ReportDesignDocument& Document() { return *m_document; }
    ReportDesignCanvas* Canvas() const { return m_canvas; }
    ReportDesignProperties* Properties() const { return m_properties; }

    // "Tallenna": keeps the current template as the text to hand back, after the save handler (when there is
    // one) has stored it; false, with the changes still unsaved, when the handler refused.
    bool Save();
    // Called with the template text on every save, before it counts as saved; it tells the user why when it
    // gives false.
    void SetSaveHandler(std::function<bool(const QString& text)> handler) { m_saveHandler = std::move(handler); }
    // "Esikatselu": the engine's preview with the real data when the caller gave it, otherwise sample data.
    void Preview(bool sampleData = false);

public slots:
    // Closing: with unsaved changes asks whether to save them; "Peruuta" keeps the designer open.
    void reject() override;

private:
    void CreateActions();
    void CreateMenus();
    void UpdateTitle();
    void UpdateActions();
    void UpdatePageTabs();
    void UpdateStatus();
    void UpdateZoomChoice();

    int TargetBand() const;
    QPoint NewObjectPlace() const;
    void AddText();
    void AddLine();
    void AddRectangle();
    void AddPicture();
    void AddBand(int type);
    void AddPage();
    void DeletePage();
    void DeleteSelection();
    void CopySelection();
    void CutSelection();
    void Paste();
    void SelectAll();
    void Align(int edge);
    void Restack(bool front);
    void SwitchPane();

    std::unique_ptr<ReportDesignDocument> m_document;
    TReportDesignBinding m_binding;
    QString m_savedText;
    bool m_saved = false;
    // Pastes since the last copy: each lands a step further, so that copies do not hide one another.
    int m_pastes = 0;
    std::function<bool(const QString& text)> m_saveHandler;

    ReportDesignCanvas* m_canvas = nullptr;
    ReportDesignProperties* m_properties = nullptr;
    QTabBar* m_pages = nullptr;
    TRuvoComboBox* m_zoom = nullptr;
    TRuvoElidedLabel* m_cursorLabel = nullptr;
    TRuvoElidedLabel* m_selectionLabel = nullptr;
    QMenu* m_bandMenu = nullptr;

    QAction* m_save = nullptr;
    QAction* m_preview = nullptr;
    QAction* m_previewSample = nullptr;
    QAction* m_close = nullptr;
    QAction* m_undo = nullptr;
    QAction* m_redo = nullptr;
    QAction* m_cut = nullptr;
    QAction* m_copy = nullptr;
    QAction* m_paste = nullptr;
    QAction* m_delete = nullptr;
    QAction* m_selectAll = nullptr;
    QAction* m_front = nullptr;
    QAction* m_back = nullptr;
    QAction* m_addText = nullptr;
    QAction* m_addLine = nullptr;
    QAction* m_addRectangle = nullptr;
    QAction* m_addPicture = nullptr;
    QAction* m_addPage = nullptr;
    QAction* m_deletePage = nullptr;
    QAction* m_alignLeft = nullptr;
    QAction* m_alignRight = nullptr;
    QAction* m_alignTop = nullptr;
    QAction* m_alignBottom = nullptr;
    QAction* m_zoomWidth = nullptr;
    QAction* m_zoom100 = nullptr;
    QAction* m_zoom150 = nullptr;
    QAction* m_grid = nullptr;
    QAction* m_snap = nullptr;
    QAction* m_switchPane = nullptr;
};
