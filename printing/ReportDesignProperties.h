#pragma once

#include "printing/ReportTemplate.h"

#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class ReportDesignDocument;
class TRuvoButton;
class TRuvoComboBox;
class TRuvoEdit;
class TRuvoElidedLabel;
class TRuvoGroupBox;
class TRuvoMemo;

// Asks for a picture file (PNG, JPEG, BMP) and reads it; false, after telling the user, when it is no picture,
// and false when the user cancels.
bool ReadDesignPicture(QWidget* parent, QByteArray& data, QString& ext);

// Number fields that the wheel changes only while they have the focus; otherwise it scrolls the panel.
class DesignSpinBox final : public QSpinBox
{
    Q_OBJECT
public:
    explicit DesignSpinBox(QWidget* parent = nullptr);

protected:
    void wheelEvent(QWheelEvent* event) override;
};

class DesignNumberBox final : public QDoubleSpinBox
{
    Q_OBJECT
public:
    explicit DesignNumberBox(QWidget* parent = nullptr);

protected:
    void wheelEvent(QWheelEvent* event) override;
};

// The properties of the selected objects: text with the known variables, font, colours, alignment, wrapping,
// stretching, frame lines, picture, band type and dataset, place and size in millimetres; with nothing
// selected, the report's name and paper. Every change is one undoable step of the document.
class ReportDesignProperties final : public QWidget
{
    Q_OBJECT

public:
    explicit ReportDesignProperties(ReportDesignDocument& document, QWidget* parent = nullptr);
    ~ReportDesignProperties() override;

    // Variables the text picker offers (without brackets) and the datasets a data band may take.
    void SetBinding(const QStringList& variables, const QStringList& datasets);
    // Moves the keyboard to the first field of what is selected (the text of a text object).
    void FocusFirstField();
    // Asks for a picture file and puts it into the selected picture objects.
    void LoadPicture();
    // Takes over what is typed in a field but not yet confirmed (a number, a font or dataset name, the title),
    // before the template is saved, previewed or closed.
    void CommitPending();

signals:
    // Escape in a field: back to the page.
    void LeaveRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Refill();
    // Applies a change to every selected object of the kinds it concerns, as one undoable step.
    void Apply(const QString& text, const std::function<void(ReportObject& object)>& change,
               const QString& mergeKey = QString());
    void ApplyGeometry(int field, double mm);
    void ChooseColor(const QString& text, const std::function<QString(const ReportObject&)>& current,
                     const std::function<void(ReportObject&, const QString&)>& set);
    void SetFlag(const QString& text, quint16 flag, bool on, const std::function<bool(const ReportObject&)>& applies);
    void ApplyPaper();
    void CommitFontName();
    void CommitDataset();
    void CommitTitle();

    ReportDesignDocument& m_document;
    bool m_filling = false;
    // What Refill put into the editable combos: only a typed change is applied to the whole selection.
    QString m_shownFontName;
    QString m_shownDataset;

    TRuvoElidedLabel* m_caption;
    TRuvoGroupBox* m_groupText;
    TRuvoMemo* m_text;
    TRuvoComboBox* m_variables;
    TRuvoButton* m_insertVariable;
    TRuvoGroupBox* m_groupFont;
    TRuvoComboBox* m_fontName;
    DesignSpinBox* m_fontSize;
    QCheckBox* m_bold;
    QCheckBox* m_italic;
    QCheckBox* m_underline;
    TRuvoButton* m_fontColor;
    TRuvoGroupBox* m_groupLayout;
    TRuvoComboBox* m_alignment;
    TRuvoComboBox* m_verticalAlignment;
    QCheckBox* m_wordWrap;
    QCheckBox* m_stretch;
    TRuvoGroupBox* m_groupFrame;
    QCheckBox* m_frameLeft;
    QCheckBox* m_frameTop;
    QCheckBox* m_frameRight;
    QCheckBox* m_frameBottom;
    QWidget* m_frameSides;
    DesignNumberBox* m_frameWidth;
    TRuvoComboBox* m_frameStyle;
    TRuvoButton* m_frameColor;
    TRuvoButton* m_fillColor;
    TRuvoButton* m_noFill;
    TRuvoComboBox* m_shape;
    QLabel* m_shapeLabel;
    TRuvoGroupBox* m_groupPicture;
    TRuvoButton* m_loadPicture;
    TRuvoButton* m_clearPicture;
    QCheckBox* m_pictureStretch;
    QCheckBox* m_pictureRatio;
    QCheckBox* m_pictureCenter;
    TRuvoGroupBox* m_groupBand;
    TRuvoComboBox* m_bandType;
    TRuvoComboBox* m_dataset;
    TRuvoComboBox* m_childBand;
    QCheckBox* m_bandStretch;
    TRuvoGroupBox* m_groupGeometry;
    DesignNumberBox* m_left;
    DesignNumberBox* m_top;
    DesignNumberBox* m_width;
    DesignNumberBox* m_height;
    TRuvoGroupBox* m_groupPage;
    TRuvoEdit* m_title;
    TRuvoComboBox* m_paper;
    TRuvoComboBox* m_orientation;
};
