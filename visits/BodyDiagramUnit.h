#pragma once

#include "controls/RuvoComponents.h"

#include <QColor>
#include <QImage>
#include <QPoint>

#include <array>
#include <functional>

class QCheckBox;
class QRadioButton;
class TRuvoLocalSettings;
class TVisit;

// One drawing surface. Shows its picture at the control's size and hands its mouse events to the panel.
class BodyImageControl final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BodyImageControl)
public:
    explicit BodyImageControl(QWidget* parent = nullptr);
    QImage& Picture() { return m_picture; }
    const QImage& Picture() const { return m_picture; }

signals:
    void MouseDown(Qt::MouseButton button, QPoint position);
    void MouseMove(QPoint position);
    void MouseUp(QPoint position);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QImage m_picture;
};

// The body diagrams of the visit editor: a controls column (pen colour, draw or erase, which diagrams are shown)
// and up to three drawing surfaces: the skeleton chart with tick boxes, the body outline and a blank sheet.
class TBodyDiagrams final : public TRuvoPanel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TBodyDiagrams)
public:
    static constexpr int DiagramCount = 3;

    explicit TBodyDiagrams(QWidget* parent = nullptr);

    // Ticks the shown diagrams from "BodyImageTicks" and "BodyImage1".."BodyImage3", or from the older
    // "BodyImageIndex".
    void FillCheckGroup(const TRuvoLocalSettings& settings);
    // "BodyImage1".."BodyImage3" from the ticks; "BodyImageTicks" := true.
    void StoreChoice(TRuvoLocalSettings& settings) const;
    // 0 the skeleton chart, 1 the body outline, 2 the blank sheet.
    bool Ticked(int diagram) const;

    // The visit's drawings, or copies of the templates where it has none; clears the modified marks.
    void Load(const TVisit& visit);
    // Writes each modified drawing into the visit: an empty image column when it equals its template, else PNG
    // in Base64 with the format "png".
    void StoreDrawings(TVisit& visit, const std::function<void(const QString&)>& status);

    int NeededWidth() const;
    // Wide: the ticked diagrams side by side; narrow: one below the other. Sets the panel's own size.
    void Arrange(bool wide);

    // A left-button stroke is under way: started on a diagram, and the button still down (a release that went
    // elsewhere ends it too).
    bool StrokeInProgress() const;
    QColor DrawColor() const { return m_drawColor; }
    void SetDrawColor(const QColor& colour);
    bool Modified(int diagram) const { return m_modified.at(diagram); }
    // The drawing as it stands.
    const QImage& Picture(int diagram) const { return m_images.at(diagram)->Picture(); }
    // The untouched diagram.
    const QImage& Template(int diagram) const { return m_templates.at(diagram); }

signals:
    // The user clicked an item of the check group.
    void ChoiceClicked();

private:
    void ColorButtonDrawColorClick();
    void RadioButtonEraseChange();
    void ButtonEraseClick(int diagram);
    void ImageMouseDown(int diagram, Qt::MouseButton button, QPoint position);
    void ImageMouseMove(int diagram, QPoint position);
    void ImageMouseUp(int diagram, QPoint position);
    void layoutControls();

    TRuvoPanel* m_controlsColumn;
    TRuvoButton* m_colorButton;
    QRadioButton* m_radioDraw;
    QRadioButton* m_radioErase;
    TRuvoGroupBox* m_checkGroup;
    std::array<QCheckBox*, DiagramCount> m_checks{};
    std::array<TRuvoPanel*, DiagramCount> m_panels{};
    std::array<BodyImageControl*, DiagramCount> m_images{};
    std::array<TRuvoButton*, DiagramCount> m_eraseButtons{};
    std::array<QImage, DiagramCount> m_templates;
    std::array<bool, DiagramCount> m_modified{};
    // In control coordinates; x = -1 when no stroke is under way.
    QPoint m_lastPosition{-1, -1};
    QColor m_drawColor = Qt::black;
};
