/*
 * Lets the user draw on up to three diagrams stored with a visit. TBodyDiagrams builds a column of
 * controls (colour button, draw and erase radio buttons, check boxes choosing which diagrams show)
 * and one framed panel per diagram. Each panel holds a BodyImageControl that paints its picture
 * and forwards mouse presses, moves and releases as signals. These drive the stroke state in
 * m_lastPosition: a left press starts it, each move draws or erases, and the release ends it. Load
 * fills the pictures from a visit's base64 columns, and StoreDrawings writes back only the
 * modified ones.
 */
#include "visits/BodyDiagramUnit.h"

#include "app/ResourceStrings.h"
#include "app/UserDialogs.h"
#include "app/UtilsUnit.h"
#include "mainwindow/Forms.h"
#include "storage/SettingsUnit.h"
#include "visits/VisitUnit.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Pixel sizes for the layout. EraserReach is how far the erase square reaches from the pointer in
// each direction.
constexpr int ControlsColumnWidth = 136;
constexpr int DiagramPanelWidth = 408;
constexpr int DiagramPanelHeight = 373;
constexpr int ImageMargin = 4;
constexpr int EraserReach = 5;

// Visit columns of the diagrams, in check-group order.
constexpr std::array<TVisitColumn, TBodyDiagrams::DiagramCount> ImageColumns{vcBodyImage2, vcBodyImage, vcImage3};
// Index d of both arrays belongs to diagram d, like m_checks, m_templates and m_images.
constexpr std::array<TVisitColumn, TBodyDiagrams::DiagramCount> FormatColumns{vcBodyImage2Format, vcBodyImageFormat,
                                                                              vcImage3Format};

QImage templateImage(int diagram)
{
    // Diagram 2 is a blank white page. Diagrams 0 and 1 load bundled pictures after the resources
    // are registered, and all come out as RGB32 so they compare with drawings.
    if (diagram == 2) {
        QImage blank(400, 311, QImage::Format_RGB32);
        blank.fill(Qt::white);
        return blank;
    }
    InitRuvoResources();
    QImage image(diagram == 0 ? QStringLiteral(":/images/body-ticks.png")
                              : QStringLiteral(":/images/body-outline.png"));
    return image.convertToFormat(QImage::Format_RGB32);
}

// Pictures are drawn on in one format, so that a drawing and its template compare pixel by pixel. Transparent
// parts of a foreign picture become white rather than black.
QImage canvasImage(const QImage& image)
{
    if (!image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_RGB32);
    QImage canvas(image.size(), QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    painter.drawImage(0, 0, image);
    return canvas;
}

// A small filled rectangle with a grey border, used as the colour button's icon.
QIcon colourSwatch(const QColor& colour)
{
    QPixmap swatch(16, 12);
    swatch.fill(colour);
    QPainter painter(&swatch);
    painter.setPen(Qt::darkGray);
    painter.drawRect(0, 0, swatch.width() - 1, swatch.height() - 1);
    return QIcon(swatch);
}

} // namespace

// --- BodyImageControl -----------------------------------------------------------------------------

BodyImageControl::BodyImageControl(QWidget* parent) : QWidget(parent)
{
    // paintEvent always covers the whole control, so Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void BodyImageControl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // A picture of another size is drawn over the whole control, as the pen's coordinate conversion assumes.
    if (m_picture.size() == size())
        painter.drawImage(0, 0, m_picture);
    else
        painter.drawImage(rect(), m_picture);
}

void BodyImageControl::mousePressEvent(QMouseEvent* event)
{
    // Positions are in control coordinates. TBodyDiagrams converts them to picture pixels.
    emit MouseDown(event->button(), event->position().toPoint());
}

void BodyImageControl::mouseMoveEvent(QMouseEvent* event)
{
    emit MouseMove(event->position().toPoint());
}

void BodyImageControl::mouseReleaseEvent(QMouseEvent* event)
{
    emit MouseUp(event->position().toPoint());
}

// --- TBodyDiagrams --------------------------------------------------------------------------------

TBodyDiagrams::TBodyDiagrams(QWidget* parent) : TRuvoPanel(parent)
{
    setObjectName(QStringLiteral("PanelImages"));

    m_controlsColumn = new TRuvoPanel(this);
    m_controlsColumn->setObjectName(QStringLiteral("RuvoPanelImageControls"));

    m_colorButton = new TRuvoButton(m_controlsColumn);
    m_colorButton->setObjectName(QStringLiteral("ColorButtonDrawColor"));
    m_colorButton->setText(RS(rsdrawcolor));
    m_colorButton->setIcon(colourSwatch(m_drawColor));
    connect(m_colorButton, &QPushButton::clicked, this, &TBodyDiagrams::ColorButtonDrawColorClick);

    m_radioDraw = new QRadioButton(RS(rsdrawmode), m_controlsColumn);
    m_radioDraw->setObjectName(QStringLiteral("RadioButtonDraw"));
    m_radioDraw->setChecked(true);
    m_radioErase = new QRadioButton(RS(rserasemode), m_controlsColumn);
    m_radioErase->setObjectName(QStringLiteral("RadioButtonErase"));
    connect(m_radioErase, &QRadioButton::toggled, this, &TBodyDiagrams::RadioButtonEraseChange);

    m_checkGroup = new TRuvoGroupBox(m_controlsColumn);
    m_checkGroup->setObjectName(QStringLiteral("CheckGroupImages"));
    m_checkGroup->setTitle(RS(rsimages));
    auto* checkLayout = new QVBoxLayout(m_checkGroup);
    const std::array<QString, DiagramCount> itemTexts{RS(rsbodyimage1), RS(rsbodyimage2), RS(rsbodyimageblank)};

    const std::array<const char*, DiagramCount> panelNames{"PanelBodyTicks", "PanelBody", "PanelBlank"};
    const std::array<const char*, DiagramCount> imageNames{"ImageBodyTicks", "ImageBody", "ImageBlank"};
    const std::array<const char*, DiagramCount> buttonNames{"ButtonEraseBodyTicks", "ButtonEraseBody",
                                                            "ButtonEraseBlank"};
    // One check box, template, panel, image control and erase button per diagram. The lambdas
    // capture d so each handler knows which diagram sent the signal.
    for (int d = 0; d < DiagramCount; ++d) {
        m_checks[d] = new QCheckBox(itemTexts[d], m_checkGroup);
        m_checks[d]->setObjectName(QStringLiteral("CheckBoxBodyImage") + QString::number(d + 1));
        checkLayout->addWidget(m_checks[d]);
        connect(m_checks[d], &QCheckBox::clicked, this, &TBodyDiagrams::ChoiceClicked);

        m_templates[d] = templateImage(d);

        m_panels[d] = new TRuvoPanel(this);
        m_panels[d]->setObjectName(QLatin1String(panelNames[d]));
        m_panels[d]->setFrameStyle(QFrame::Panel | QFrame::Raised);
        m_panels[d]->resize(DiagramPanelWidth, DiagramPanelHeight);

        BodyImageControl* image = new BodyImageControl(m_panels[d]);
        image->setObjectName(QLatin1String(imageNames[d]));
        // The control is sized to its template, so points map one to one unless a loaded picture
        // has another size.
        image->setGeometry(ImageMargin, ImageMargin, m_templates[d].width(), m_templates[d].height());
        image->Picture() = m_templates[d];
        connect(image, &BodyImageControl::MouseDown, this,
                [this, d](Qt::MouseButton button, QPoint position) { ImageMouseDown(d, button, position); });
        connect(image, &BodyImageControl::MouseMove, this, [this, d](QPoint position) { ImageMouseMove(d, position); });
        connect(image, &BodyImageControl::MouseUp, this, [this, d](QPoint position) { ImageMouseUp(d, position); });
        m_images[d] = image;

        m_eraseButtons[d] = new TRuvoButton(m_panels[d]);
        m_eraseButtons[d]->setObjectName(QLatin1String(buttonNames[d]));
        m_eraseButtons[d]->setText(RS(rsclearimage));
        connect(m_eraseButtons[d], &QPushButton::clicked, this, [this, d] { ButtonEraseClick(d); });
    }
    layoutControls();
    // Starts with the panels side by side. Panels of unticked diagrams are hidden until the check
    // boxes are filled.
    Arrange(true);
}

void TBodyDiagrams::layoutControls()
{
    // Stacks the column's controls from their size hints, then puts each erase button 6 pixels
    // under its image.
    const int inner = ControlsColumnWidth - 8;
    int y = 4;
    m_colorButton->setGeometry(4, y, inner, m_colorButton->sizeHint().height());
    y += m_colorButton->height() + 6;
    m_radioDraw->setGeometry(6, y, inner - 2, m_radioDraw->sizeHint().height());
    y += m_radioDraw->height() + 2;
    m_radioErase->setGeometry(6, y, inner - 2, m_radioErase->sizeHint().height());
    y += m_radioErase->height() + 6;
    m_checkGroup->setGeometry(4, y, inner, m_checkGroup->sizeHint().height());
    // The column ends at the check group's bottom edge.
    m_controlsColumn->setGeometry(0, 0, ControlsColumnWidth, m_checkGroup->geometry().bottom() + 1);

    for (int d = 0; d < DiagramCount; ++d) {
        const QRect image = m_images[d]->geometry();
        m_eraseButtons[d]->setGeometry(image.left(), image.bottom() + 1 + 6, m_eraseButtons[d]->sizeHint().width(),
                                       m_eraseButtons[d]->sizeHint().height());
    }
}

void TBodyDiagrams::FillCheckGroup(const TRuvoLocalSettings& settings)
{
    // When BodyImageTicks is set, each diagram has its own stored tick, and by default only the
    // first is ticked. Otherwise BodyImageIndex ticks one diagram, and an index outside 0 to 2
    // ticks none.
    if (settings.GetValue(QStringLiteral("BodyImageTicks"), false)) {
        for (int d = 0; d < DiagramCount; ++d)
            m_checks[d]->setChecked(settings.GetValue(QStringLiteral("BodyImage") + QString::number(d + 1), d == 0));
    } else {
        const int index = settings.GetValue(QStringLiteral("BodyImageIndex"), 0);
        for (int d = 0; d < DiagramCount; ++d)
            m_checks[d]->setChecked(d == index);
    }
}

void TBodyDiagrams::StoreChoice(TRuvoLocalSettings& settings) const
{
    for (int d = 0; d < DiagramCount; ++d)
        settings.SetValue(QStringLiteral("BodyImage") + QString::number(d + 1), Ticked(d));
    // Marks the settings as per-diagram ticks, so FillCheckGroup reads them back that way.
    settings.SetValue(QStringLiteral("BodyImageTicks"), true);
}

bool TBodyDiagrams::Ticked(int diagram) const
{
    // at checks the index against the three diagrams.
    return m_checks.at(diagram)->isChecked();
}

void TBodyDiagrams::Load(const TVisit& visit)
{
    for (int d = 0; d < DiagramCount; ++d) {
        const QString& data = visit.Text(ImageColumns[d]);
        QImage loaded;
        // Empty or undecodable data leaves loaded null.
        if (!data.isEmpty())
            Base64ToImage(data, visit.Text(FormatColumns[d]), loaded);
        // An unreadable column shows the template; it is written over only when the user draws.
        m_images[d]->Picture() = loaded.isNull() ? m_templates[d] : canvasImage(loaded);
        m_images[d]->update();
        // A freshly loaded picture is not modified, so StoreDrawings leaves its column alone.
        m_modified[d] = false;
    }
    // Any stroke in progress ends, so a move before the next press draws nothing.
    m_lastPosition = QPoint(-1, -1);
}

void TBodyDiagrams::StoreDrawings(TVisit& visit, const std::function<void(const QString&)>& status)
{
    // Makes the saving status appear once, just before the first write.
    bool shown = false;
    for (int d = 0; d < DiagramCount; ++d) {
        if (!m_modified[d])
            continue;
        m_modified[d] = false;
        if (status && !shown)
            status(RS(rssaving));
        shown = true;
        // Equal pictures of one format encode to the same PNG text.
        const QImage& picture = m_images[d]->Picture();
        // A picture equal to its template clears the image column; the format column keeps its
        // text.
        if (picture == m_templates[d]) {
            visit.SetText(ImageColumns[d], QString());
        } else {
            visit.SetText(ImageColumns[d], ImageToBase64(picture));
            visit.SetText(FormatColumns[d], QStringLiteral("png"));
        }
    }
    // Only a text of its own is cleared: the autosave runs this every five seconds.
    if (status && shown)
        status(QString());
}

int TBodyDiagrams::NeededWidth() const
{
    // For example, with the column at x 0 and two ticked diagrams: 0 + 136 + 8 + 2 × (408 + 8) =
    // 976.
    int width = m_controlsColumn->x() + m_controlsColumn->width() + 8;
    for (int d = 0; d < DiagramCount; ++d) {
        if (Ticked(d))
            width += m_panels[d]->width() + 8;
    }
    return width;
}

// wide puts ticked panels in a row at y 4; otherwise they stack under each other to the right of
// the column. For example, wide with diagrams 0 and 2 ticked places them at x 144 and 560, giving
// width 976. The fixed size covers the column and every shown panel.
void TBodyDiagrams::Arrange(bool wide)
{
    layoutControls();
    const int x0 = m_controlsColumn->width() + 8;
    const int checkGroupBottom = m_controlsColumn->y() + m_checkGroup->geometry().bottom() + 1;
    int width = m_controlsColumn->x() + m_controlsColumn->width() + 8;
    int height = checkGroupBottom;
    int x = x0;
    int y = 4;
    for (int d = 0; d < DiagramCount; ++d) {
        TRuvoPanel* panel = m_panels[d];
        if (!Ticked(d)) {
            panel->hide();
            continue;
        }
        if (wide) {
            panel->move(x, 4);
            x += panel->width() + 8;
            width = x;
            height = std::max(height, panel->height() + 8);
        } else {
            panel->move(x0, y);
            y += panel->height() + 8;
            width = std::max(width, x0 + panel->width() + 8);
            height = std::max(height, y - 4);
        }
        panel->show();
    }
    setFixedSize(width, height);
}

bool TBodyDiagrams::StrokeInProgress() const
{
    // A stroke runs only while a left press started it and the left button is still held.
    return m_lastPosition.x() != -1 && QGuiApplication::mouseButtons().testFlag(Qt::LeftButton);
}

void TBodyDiagrams::SetDrawColor(const QColor& colour)
{
    m_drawColor = colour;
    m_colorButton->setIcon(colourSwatch(colour));
}

void TBodyDiagrams::ColorButtonDrawColorClick()
{
    const QColor chosen = UserDialogs::ChooseColor(this, m_drawColor);
    // An invalid colour from the dialog leaves the current one.
    if (chosen.isValid())
        SetDrawColor(chosen);
}

void TBodyDiagrams::RadioButtonEraseChange()
{
    // Erase mode shows a cross cursor over every image.
    const Qt::CursorShape shape = m_radioErase->isChecked() ? Qt::CrossCursor : Qt::ArrowCursor;
    for (BodyImageControl* image : m_images)
        image->setCursor(shape);
}

void TBodyDiagrams::ButtonEraseClick(int diagram)
{
    // Restores the template and marks the diagram modified, so the next store clears its column.
    m_images[diagram]->Picture() = m_templates[diagram];
    m_images[diagram]->update();
    m_modified[diagram] = true;
}

void TBodyDiagrams::ImageMouseDown(int, Qt::MouseButton button, QPoint position)
{
    // Only the left button starts a stroke. Any other button ends one that is running.
    m_lastPosition = button == Qt::LeftButton ? position : QPoint(-1, -1);
}

void TBodyDiagrams::ImageMouseMove(int diagram, QPoint position)
{
    if (m_lastPosition.x() == -1)
        return;
    BodyImageControl* control = m_images[diagram];
    QImage& picture = control->Picture();
    // Converts control coordinates to picture pixels, which differ when a loaded picture is not
    // the control's size.
    const auto toPicture = [&](QPoint p) {
        return QPoint(ImageToPictureX(picture.width(), control->width(), p.x()),
                      ImageToPictureY(picture.height(), control->height(), p.y()));
    };
    const QPoint to = toPicture(position);
    {
        QPainter painter(&picture);
        // Source mode writes pixels as given, without blending with what is already there.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        if (m_radioErase->isChecked()) {
            // The square is clipped at the top and left edges. At (2, 30) it becomes a 7 by 10
            // square at (0, 25), copied from the same place in the template.
            const int left = std::max(0, to.x() - EraserReach);
            const int top = std::max(0, to.y() - EraserReach);
            const QRect square(left, top, to.x() + EraserReach - left, to.y() + EraserReach - top);
            if (square.isValid())
                painter.drawImage(square, m_templates[diagram], square);
        } else {
            QColor colour = m_drawColor;
            // Full alpha keeps Source mode from writing see-through pixels.
            colour.setAlpha(255);
            painter.setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            // Draws from the previous point to this one, both converted to picture pixels.
            painter.drawLine(toPicture(m_lastPosition), to);
        }
    }
    control->update();
    m_modified[diagram] = true;
    // Kept in control coordinates and converted again on the next move.
    m_lastPosition = position;
}

void TBodyDiagrams::ImageMouseUp(int diagram, QPoint position)
{
    // The release point is drawn as a last segment, then the stroke ends.
    ImageMouseMove(diagram, position);
    m_lastPosition = QPoint(-1, -1);
}
