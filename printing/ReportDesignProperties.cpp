/*
 * Builds and drives the side panel of the report designer that shows and edits the properties of
 * the objects selected on the current page, or the report title and paper when nothing is
 * selected. The constructor creates one group box per kind of property and connects each control
 * to a lambda that changes the selected objects through Apply, SetFlag, ApplyGeometry or
 * ChooseColor, all of which go through ReportDesignDocument::Change. The document's Changed and
 * SelectionChanged signals call Refill, which shows only the groups that fit the selection and
 * loads the controls from it. Refill sets m_filling for its whole run, so the controls it sets do
 * not write back into the document.
 */
#include "printing/ReportDesignProperties.h"

#include "app/ResourceStrings.h"
#include "app/UiText.h"
#include "app/UserDialogs.h"
#include "controls/RuvoComponents.h"
#include "printing/ReportDesignDocument.h"
#include "printing/ReportObjectLayout.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// Which coordinate ApplyGeometry sets; the four geometry spin boxes each pass one of these.
enum GeometryField
{
    gfLeft,
    gfTop,
    gfWidth,
    gfHeight
};

// Papers offered, by their number in the template.
const int kPapers[] = {9, 11, 8, 1, 5};

// Picture files larger than this are not what a logo is.
constexpr qint64 kMaxPictureFile = 20 * 1024 * 1024;

// Only memos take text, font and alignment; the lambdas test this before changing a selected
// object, so a mixed selection leaves other kinds untouched.
bool isMemo(const ReportObject& o)
{
    return o.Kind == ReportObjectKind::Memo;
}

bool isPicture(const ReportObject& o)
{
    return o.Kind == ReportObjectKind::Picture;
}

// Kinds whose frame width, style and colour the frame group edits; Refill shows that group when
// any selected object passes this test.
bool hasFrame(const ReportObject& o)
{
    return o.Kind == ReportObjectKind::Memo || o.Kind == ReportObjectKind::Picture ||
           o.Kind == ReportObjectKind::Line || o.Kind == ReportObjectKind::Shape;
}

// Kinds with a background colour; lines are left out, so the fill buttons are hidden for a
// selection of lines only.
bool hasFill(const ReportObject& o)
{
    return o.Kind == ReportObjectKind::Memo || o.Kind == ReportObjectKind::Picture || o.Kind == ReportObjectKind::Shape;
}

// Caption shown before the object's name when one object is selected; bands take their band type's
// caption.
QString kindCaption(const ReportObject& o)
{
    switch (o.Kind) {
    case ReportObjectKind::Band:
        return DesignBandCaption(o.BandType);
    case ReportObjectKind::Memo:
        return UiText("Teksti");
    case ReportObjectKind::Picture:
        return UiText("Kuva");
    case ReportObjectKind::Line:
        return UiText("Viiva");
    case ReportObjectKind::Shape:
        return UiText("Kuvio");
    // Kinds without a caption of their own fall through and show their class name.
    case ReportObjectKind::Other:
        break;
    }
    return o.ClassName;
}

// 14 by 14 swatch for a colour button, with a gray outline.
QIcon colorIcon(const QString& reportColor)
{
    QPixmap pixmap(14, 14);
    const QColor color = ReportColor(reportColor);
    // A colour that ReportColor cannot turn into a valid QColor is shown as a transparent square.
    pixmap.fill(color.isValid() ? color : QColor(Qt::transparent));
    QPainter painter(&pixmap);
    painter.setPen(Qt::gray);
    painter.drawRect(0, 0, 13, 13);
    // The diagonal from bottom left to top right marks "no colour", so it stands apart from a
    // white swatch.
    if (!color.isValid())
        painter.drawLine(0, 13, 13, 0);
    return QIcon(pixmap);
}

// The open list as wide as its longest item, though the closed box keeps the panel's width.
void widenPopup(QComboBox* combo)
{
    // The 24 extra pixels leave room for the scroll bar and the item margins beside the longest
    // text of column 0.
    combo->view()->setMinimumWidth(combo->view()->sizeHintForColumn(0) + 24);
}

// Every combo box the constructor makes goes through this, so the panel's width is set by its
// other controls.
void fixWidth(TRuvoComboBox* combo)
{
    // A long item or typed text must not widen the panel.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Eight characters is the least width the closed box keeps, whatever its items.
    combo->setMinimumContentsLength(8);
}

} // namespace

// Spin box used in the panel for whole numbers such as the font size.
DesignSpinBox::DesignSpinBox(QWidget* parent) : QSpinBox(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // With keyboard tracking off, valueChanged fires when typing is committed (Enter, focus loss,
    // arrows), not on each digit, so a number typed as several keys makes one document change.
    setKeyboardTracking(false);
}

// A wheel turned over an unfocused box goes on to the scrolling panel, so scrolling past the box
// does not change the selected objects; StrongFocus keeps the wheel from focusing it.
void DesignSpinBox::wheelEvent(QWheelEvent* event)
{
    if (hasFocus())
        QSpinBox::wheelEvent(event);
    else
        event->ignore();
}

// Spin box for fractional values: millimetres of place and size, and frame width.
DesignNumberBox::DesignNumberBox(QWidget* parent) : QDoubleSpinBox(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setKeyboardTracking(false);
    // One decimal place; values set from the document in Refill are rounded to it.
    setDecimals(1);
}

void DesignNumberBox::wheelEvent(QWheelEvent* event)
{
    if (hasFocus())
        QDoubleSpinBox::wheelEvent(event);
    else
        event->ignore();
}

// Widgets are created in the order they stand in the panel; the connections come after all of them
// exist, and Refill runs last so the panel starts out showing the current selection.
ReportDesignProperties::ReportDesignProperties(ReportDesignDocument& document, QWidget* parent)
    : QWidget(parent), m_document(document)
{
    setObjectName(QStringLiteral("DesignProperties"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);

    m_caption = new TRuvoElidedLabel(this);
    m_caption->setObjectName(QStringLiteral("LabelSelection"));
    QFont bold = m_caption->font();
    bold.setBold(true);
    m_caption->setFont(bold);
    layout->addWidget(m_caption);

    // Adds a titled group box to the panel's vertical layout; Refill hides and shows these boxes
    // as a whole.
    auto group = [this, layout](const char* name, const QString& title) {
        auto* box = new TRuvoGroupBox(this);
        box->setObjectName(QLatin1String(name));
        box->setTitle(title);
        layout->addWidget(box);
        return box;
    };
    auto button = [](QWidget* parent, const char* name, const QString& text) {
        auto* b = new TRuvoButton(parent);
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        b->setAutoDefault(false);
        return b;
    };
    auto check = [](QWidget* parent, const char* name, const QString& text) {
        auto* c = new QCheckBox(text, parent);
        c->setObjectName(QLatin1String(name));
        return c;
    };
    auto combo = [](QWidget* parent, const char* name, const QStringList& items) {
        auto* c = new TRuvoComboBox(parent);
        c->setObjectName(QLatin1String(name));
        c->addItems(items);
        fixWidth(c);
        return c;
    };

    // Text.
    m_groupText = group("GroupText", UiText("Teksti"));
    auto* textLayout = new QVBoxLayout(m_groupText);
    m_text = new TRuvoMemo(m_groupText);
    m_text->setObjectName(QStringLiteral("EditText"));
    m_text->setAccessibleName(UiText("Teksti"));
    // Five lines of the memo's own font plus 12 pixels for the frame and margins.
    m_text->setFixedHeight(m_text->fontMetrics().lineSpacing() * 5 + 12);
    m_text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    textLayout->addWidget(m_text);
    // Filled by SetBinding; each item's data is the bare variable name.
    m_variables = combo(m_groupText, "ComboBoxVariable", {});
    m_variables->setAccessibleName(UiText("Muuttuja"));
    m_variables->setMaxVisibleItems(20);
    textLayout->addWidget(m_variables);
    m_insertVariable = button(m_groupText, "ButtonInsertVariable", UiText("Lisää muuttuja tekstiin"));
    textLayout->addWidget(m_insertVariable);

    // Font.
    m_groupFont = group("GroupFont", UiText("Fontti"));
    auto* fontLayout = new QFormLayout(m_groupFont);
    m_fontName = combo(m_groupFont, "ComboBoxFontName", {});
    m_fontName->setEditable(true);
    m_fontName->setInsertPolicy(QComboBox::NoInsert);
    // These three families come first, then every other public family the system reports, each
    // name once whatever its case.
    QStringList families{QStringLiteral("Arial"), QStringLiteral("Times New Roman"), QStringLiteral("Courier New")};
    for (const QString& family : QFontDatabase::families()) {
        if (!families.contains(family, Qt::CaseInsensitive) && !QFontDatabase::isPrivateFamily(family))
            families << family;
    }
    m_fontName->addItems(families);
    fontLayout->addRow(UiText("Kirjasin"), m_fontName);
    m_fontSize = new DesignSpinBox(m_groupFont);
    m_fontSize->setObjectName(QStringLiteral("SpinFontSize"));
    // The same range that Refill clamps a stored size to, so setValue never changes the number
    // shown.
    m_fontSize->setRange(1, 200);
    m_fontSize->setSuffix(QStringLiteral(" pt"));
    fontLayout->addRow(UiText("Koko"), m_fontSize);
    m_bold = check(m_groupFont, "CheckBoxBold", UiText("Lihavointi"));
    m_italic = check(m_groupFont, "CheckBoxItalic", UiText("Kursiivi"));
    m_underline = check(m_groupFont, "CheckBoxUnderline", UiText("Alleviivaus"));
    fontLayout->addRow(m_bold);
    fontLayout->addRow(m_italic);
    fontLayout->addRow(m_underline);
    m_fontColor = button(m_groupFont, "ButtonFontColor", UiText("Tekstin väri..."));
    fontLayout->addRow(m_fontColor);

    // Alignment, wrapping and stretching of text.
    m_groupLayout = group("GroupLayout", UiText("Asettelu"));
    auto* arrange = new QFormLayout(m_groupLayout);
    // The item order is taken as the ReportAlignment value by a static cast in the handler, so it
    // has to match that enum's order; the same holds for the other combos below that cast their
    // index.
    m_alignment =
        combo(m_groupLayout, "ComboBoxAlignment", {UiText("Vasemmalle"), UiText("Oikealle"), UiText("Keskelle")});
    arrange->addRow(UiText("Vaakasuunta"), m_alignment);
    m_verticalAlignment =
        combo(m_groupLayout, "ComboBoxVerticalAlignment", {UiText("Ylös"), UiText("Keskelle"), UiText("Alas")});
    arrange->addRow(UiText("Pystysuunta"), m_verticalAlignment);
    m_wordWrap = check(m_groupLayout, "CheckBoxWordWrap", UiText("Rivitä sanat"));
    arrange->addRow(m_wordWrap);
    m_stretch = check(m_groupLayout, "CheckBoxStretch", UiText("Veny kaistan mukana"));
    arrange->addRow(m_stretch);

    // Picture.
    m_groupPicture = group("GroupPicture", UiText("Kuva"));
    auto* pictureLayout = new QVBoxLayout(m_groupPicture);
    m_loadPicture = button(m_groupPicture, "ButtonLoadPicture", UiText("Valitse kuva..."));
    m_clearPicture = button(m_groupPicture, "ButtonClearPicture", UiText("Tyhjennä kuva"));
    m_pictureStretch = check(m_groupPicture, "CheckBoxPictureStretch", UiText("Sovita kehykseen"));
    m_pictureRatio = check(m_groupPicture, "CheckBoxPictureRatio", UiText("Säilytä mittasuhteet"));
    m_pictureCenter = check(m_groupPicture, "CheckBoxPictureCenter", UiText("Keskitä"));
    for (QWidget* w : std::initializer_list<QWidget*>{m_loadPicture, m_clearPicture, m_pictureStretch, m_pictureRatio,
                                                      m_pictureCenter})
        pictureLayout->addWidget(w);

    // Frame lines, colours and shape.
    m_groupFrame = group("GroupFrame", UiText("Viivat ja värit"));
    auto* frameLayout = new QFormLayout(m_groupFrame);
    // Holds the four side check boxes in a two-by-two grid; it is hidden on its own for lines and
    // shapes, which have no sides.
    m_frameSides = new QWidget(m_groupFrame);
    auto* sides = new QGridLayout(m_frameSides);
    sides->setContentsMargins(0, 0, 0, 0);
    m_frameLeft = check(m_frameSides, "CheckBoxFrameLeft", UiText("Vasen"));
    m_frameTop = check(m_frameSides, "CheckBoxFrameTop", UiText("Ylä"));
    m_frameRight = check(m_frameSides, "CheckBoxFrameRight", UiText("Oikea"));
    m_frameBottom = check(m_frameSides, "CheckBoxFrameBottom", UiText("Ala"));
    sides->addWidget(m_frameLeft, 0, 0);
    sides->addWidget(m_frameTop, 0, 1);
    sides->addWidget(m_frameRight, 1, 0);
    sides->addWidget(m_frameBottom, 1, 1);
    frameLayout->addRow(UiText("Reunaviivat"), m_frameSides);
    m_frameWidth = new DesignNumberBox(m_groupFrame);
    m_frameWidth->setObjectName(QStringLiteral("SpinFrameWidth"));
    // Zero allows a frame with no visible line; steps of half a point.
    m_frameWidth->setRange(0, 20);
    m_frameWidth->setSingleStep(0.5);
    frameLayout->addRow(UiText("Paksuus"), m_frameWidth);
    m_frameStyle = combo(m_groupFrame, "ComboBoxFrameStyle",
                         {UiText("Yhtenäinen"), UiText("Katkoviiva"), UiText("Pisteviiva"), UiText("Viiva-piste"),
                          UiText("Viiva-piste-piste"), UiText("Kaksoisviiva")});
    frameLayout->addRow(UiText("Tyyli"), m_frameStyle);
    m_frameColor = button(m_groupFrame, "ButtonFrameColor", UiText("Viivan väri..."));
    frameLayout->addRow(m_frameColor);
    m_fillColor = button(m_groupFrame, "ButtonFillColor", UiText("Taustaväri..."));
    frameLayout->addRow(m_fillColor);
    m_noFill = button(m_groupFrame, "ButtonNoFill", UiText("Ei taustaväriä"));
    frameLayout->addRow(m_noFill);
    // Index order must match ReportShapeType; the combo and its label are shown only while a shape
    // is selected.
    m_shape = combo(m_groupFrame, "ComboBoxShape",
                    {UiText("Suorakulmio"), UiText("Pyöristetty suorakulmio"), UiText("Ellipsi"), UiText("Kolmio"),
                     UiText("Lävistäjä alas"), UiText("Lävistäjä ylös")});
    m_shapeLabel = new QLabel(UiText("Muoto"), m_groupFrame);
    frameLayout->addRow(m_shapeLabel, m_shape);

    // Band.
    m_groupBand = group("GroupBand", UiText("Kaista"));
    auto* bandLayout = new QFormLayout(m_groupBand);
    // Filled after the layout with one item per designer band type, each carrying that type's
    // number as data.
    m_bandType = combo(m_groupBand, "ComboBoxBandType", {});
    bandLayout->addRow(UiText("Tyyppi"), m_bandType);
    // Editable, so a name not in the list of datasets or a plain number can be typed; NoInsert
    // keeps typed text out of the list.
    m_dataset = combo(m_groupBand, "ComboBoxDataset", {});
    m_dataset->setEditable(true);
    m_dataset->setInsertPolicy(QComboBox::NoInsert);
    m_dataset->setToolTip(UiText("Tietojoukko, jonka riveistä kaista tulostuu, tai rivien määrä"));
    bandLayout->addRow(UiText("Tietojoukko"), m_dataset);
    m_childBand = combo(m_groupBand, "ComboBoxChildBand", {});
    m_childBand->setToolTip(UiText("Jatkokaista, joka tulostuu tämän kaistan jälkeen"));
    bandLayout->addRow(UiText("Jatkokaista"), m_childBand);
    m_bandStretch = check(m_groupBand, "CheckBoxBandStretch", UiText("Kasva tekstin mukaan"));
    bandLayout->addRow(m_bandStretch);

    // Place and size.
    m_groupGeometry = group("GroupGeometry", UiText("Sijainti ja koko"));
    auto* geometry = new QFormLayout(m_groupGeometry);
    // Geometry boxes allow negative places so an object can stand partly outside its band.
    auto mmBox = [this](const char* name) {
        auto* box = new DesignNumberBox(m_groupGeometry);
        box->setObjectName(QLatin1String(name));
        box->setRange(-1000, 5000);
        box->setSuffix(QStringLiteral(" mm"));
        return box;
    };
    m_left = mmBox("SpinLeft");
    m_top = mmBox("SpinTop");
    m_width = mmBox("SpinWidth");
    m_height = mmBox("SpinHeight");
    geometry->addRow(UiText("Vasen reuna"), m_left);
    geometry->addRow(UiText("Yläreuna"), m_top);
    geometry->addRow(UiText("Leveys"), m_width);
    geometry->addRow(UiText("Korkeus"), m_height);

    // The report and its page, while nothing is selected.
    m_groupPage = group("GroupPage", UiText("Raportti ja sivu"));
    auto* pageLayout = new QFormLayout(m_groupPage);
    m_title = new TRuvoEdit(m_groupPage);
    m_title->setObjectName(QStringLiteral("EditTitle"));
    pageLayout->addRow(UiText("Raportin nimi"), m_title);
    m_paper = combo(m_groupPage, "ComboBoxPaper",
                    {QStringLiteral("A4"), QStringLiteral("A5"), QStringLiteral("A3"), QStringLiteral("Letter"),
                     QStringLiteral("Legal")});
    pageLayout->addRow(UiText("Paperi"), m_paper);
    m_orientation = combo(m_groupPage, "ComboBoxOrientation", {UiText("Pysty"), UiText("Vaaka")});
    pageLayout->addRow(UiText("Suunta"), m_orientation);
    layout->addStretch(1);

    // The data of each item is the band type; Refill may append one extra item for a type not in
    // this list.
    for (int type : DesignBandTypes())
        m_bandType->addItem(DesignBandCaption(ReportBandType(type)), type);

    // Changes.
    connect(m_text, &QPlainTextEdit::textChanged, this, [this] {
        // A change of the memo text is applied to every selected memo, but Refill enables the
        // editor only when exactly one memo is selected.
        const QString text = MultiLineText(m_text->toPlainText());
        // The merge key names the property and every selected index, e.g. "text:3:7", so it
        // differs whenever the selection differs.
        QString key = QStringLiteral("text");
        for (int i : m_document.Selected())
            key += QLatin1Char(':') + QString::number(i);
        Apply(
            UiText("Muuta tekstiä"),
            [&text](ReportObject& o) {
                if (isMemo(o))
                    o.Memo = text;
            },
            key);
    });
    // Puts the variable, in brackets, at the cursor of the text editor; the editor's textChanged
    // then stores it through the handler above.
    connect(m_insertVariable, &QPushButton::clicked, this, [this] {
        const QString name = m_variables->currentData().toString();
        // Returns when no variable is chosen or the list is empty.
        if (name.isEmpty())
            return;
        m_text->setFocus();
        m_text->insertPlainText(QLatin1Char('[') + name + QLatin1Char(']'));
    });
    // Both a choice from the list and finished typing commit the name; CommitFontName compares
    // with the name shown, so when both fire only one change is made.
    connect(m_fontName, &QComboBox::textActivated, this, &ReportDesignProperties::CommitFontName);
    connect(m_fontName->lineEdit(), &QLineEdit::editingFinished, this, &ReportDesignProperties::CommitFontName);
    // Applied to every selected memo; the new height is computed from each memo's own width and
    // height.
    connect(m_fontSize, &QSpinBox::valueChanged, this, [this](int size) {
        Apply(UiText("Vaihda fonttikoko"), [size](ReportObject& o) {
            if (!isMemo(o))
                return;
            // The letter "M" lays out one line of text in the new font; the height is raised to
            // that line's height, rounded up, and never lowered. E.g. a height of 10 and a line of
            // 12.3 give 13.
            o.Font.Size = size;
            // A line that does not fit the box does not print: a larger font makes the box take at least one line.
            const ReportMemoLayout one = LayoutReportMemo(o, QRectF(0, 0, o.Width, o.Height), QStringLiteral("M"));
            o.Height = std::max(o.Height, static_cast<int>(std::ceil(one.TextHeight)));
        });
    });
    // One handler for the three style check boxes; the pointer to member picks which bool of
    // ReportFont is set.
    auto style = [this](QCheckBox* box, bool ReportFont::*member) {
        connect(box, &QCheckBox::toggled, this, [this, member](bool on) {
            Apply(UiText("Vaihda fontin tyyli"), [on, member](ReportObject& o) {
                if (isMemo(o))
                    o.Font.*member = on;
            });
        });
    };
    style(m_bold, &ReportFont::Bold);
    style(m_italic, &ReportFont::Italic);
    style(m_underline, &ReportFont::Underline);
    connect(m_fontColor, &QPushButton::clicked, this, [this] {
        ChooseColor(
            UiText("Vaihda tekstin väri"), [](const ReportObject& o) { return o.Font.Color; },
            [](ReportObject& o, const QString& color) {
                if (isMemo(o))
                    o.Font.Color = color;
            });
    });
    // activated fires only for a choice the user makes, not when Refill sets the index.
    connect(m_alignment, &QComboBox::activated, this, [this](int index) {
        Apply(UiText("Vaihda tasaus"), [index](ReportObject& o) {
            if (isMemo(o))
                o.Alignment = static_cast<ReportAlignment>(index);
        });
    });
    connect(m_verticalAlignment, &QComboBox::activated, this, [this](int index) {
        Apply(UiText("Vaihda tasaus"), [index](ReportObject& o) {
            if (isMemo(o))
                o.Layout = static_cast<ReportLayout>(index);
        });
    });
    // Word wrap, stretch and the picture options all toggle a bit of Flags through SetFlag; the
    // predicate limits each to the kinds that use it.
    connect(m_wordWrap, &QCheckBox::toggled, this,
            [this](bool on) { SetFlag(UiText("Vaihda rivitys"), flWordWrap, on, isMemo); });
    // Besides memos, selected lines take the stretched flag too.
    connect(m_stretch, &QCheckBox::toggled, this, [this](bool on) {
        SetFlag(UiText("Vaihda venyminen"), flStretched, on,
                [](const ReportObject& o) { return isMemo(o) || o.Kind == ReportObjectKind::Line; });
    });
    connect(m_pictureStretch, &QCheckBox::toggled, this,
            [this](bool on) { SetFlag(UiText("Vaihda kuvan sovitus"), flStretched, on, isPicture); });
    connect(m_pictureRatio, &QCheckBox::toggled, this,
            [this](bool on) { SetFlag(UiText("Vaihda kuvan sovitus"), flPictRatio, on, isPicture); });
    connect(m_pictureCenter, &QCheckBox::toggled, this,
            [this](bool on) { SetFlag(UiText("Vaihda kuvan sovitus"), flPictCenter, on, isPicture); });
    connect(m_loadPicture, &QPushButton::clicked, this, &ReportDesignProperties::LoadPicture);
    connect(m_clearPicture, &QPushButton::clicked, this, [this] {
        Apply(UiText("Tyhjennä kuva"), [](ReportObject& o) {
            if (isPicture(o))
                o.SetPicture(QImage());
        });
    });
    // Frame sides are set only on memos and pictures, the same kinds for which Refill shows the
    // side check boxes; each box adds or removes its own bit and keeps the others.
    auto side = [this](QCheckBox* box, int border) {
        connect(box, &QCheckBox::toggled, this, [this, border](bool on) {
            Apply(UiText("Vaihda reunaviivat"), [on, border](ReportObject& o) {
                if (isMemo(o) || isPicture(o))
                    o.FrameBorders = on ? (o.FrameBorders | border) : (o.FrameBorders & ~border);
            });
        });
    };
    side(m_frameLeft, frbLeft);
    side(m_frameTop, frbTop);
    side(m_frameRight, frbRight);
    side(m_frameBottom, frbBottom);
    // Fires on each committed value, including steps made by the arrows.
    connect(m_frameWidth, &QDoubleSpinBox::valueChanged, this, [this](double width) {
        Apply(UiText("Vaihda viivan paksuus"), [width](ReportObject& o) {
            if (hasFrame(o))
                o.FrameWidth = width;
        });
    });
    connect(m_frameStyle, &QComboBox::activated, this, [this](int index) {
        Apply(UiText("Vaihda viivan tyyli"), [index](ReportObject& o) {
            if (hasFrame(o))
                o.FrameStyle = static_cast<ReportFrameStyle>(index);
        });
    });
    connect(m_frameColor, &QPushButton::clicked, this, [this] {
        ChooseColor(
            UiText("Vaihda viivan väri"), [](const ReportObject& o) { return o.FrameColor; },
            [](ReportObject& o, const QString& color) {
                if (hasFrame(o))
                    o.FrameColor = color;
            });
    });
    connect(m_fillColor, &QPushButton::clicked, this, [this] {
        ChooseColor(
            UiText("Vaihda taustaväri"), [](const ReportObject& o) { return o.FillColor; },
            [](ReportObject& o, const QString& color) {
                if (hasFill(o))
                    o.FillColor = color;
            });
    });
    // Writes the colour name used for "no background" into every selected object that has a fill.
    connect(m_noFill, &QPushButton::clicked, this, [this] {
        Apply(UiText("Vaihda taustaväri"), [](ReportObject& o) {
            if (hasFill(o))
                o.FillColor = QStringLiteral("clNone");
        });
    });
    connect(m_shape, &QComboBox::activated, this, [this](int index) {
        Apply(UiText("Vaihda muoto"), [index](ReportObject& o) {
            if (o.Kind == ReportObjectKind::Shape)
                o.ShapeType = static_cast<ReportShapeType>(index);
        });
    });
    connect(m_bandType, &QComboBox::activated, this, [this](int index) {
        // The combo's data, not its index, gives the band type, since the list comes from
        // DesignBandTypes.
        const auto type = static_cast<ReportBandType>(m_bandType->itemData(index).toInt());
        Apply(UiText("Vaihda kaistan tyyppi"), [type](ReportObject& o) {
            if (o.IsBand())
                o.BandType = type;
        });
    });
    connect(m_dataset, &QComboBox::textActivated, this, &ReportDesignProperties::CommitDataset);
    connect(m_dataset->lineEdit(), &QLineEdit::editingFinished, this, &ReportDesignProperties::CommitDataset);
    connect(m_childBand, &QComboBox::activated, this, [this](int index) {
        // Item data is the band name; the first item, "(ei)", carries an empty string, which
        // clears the child.
        const QString child = m_childBand->itemData(index).toString();
        // The band the panel shows: a child band follows one band only.
        m_document.Change(UiText("Vaihda jatkokaista"), [&child](ReportPage& page, std::vector<int>& selection) {
            // Only the first band in selection order is changed, the same band Refill takes for
            // the child list; Change is called directly because Apply would set every selected
            // band.
            for (int i : selection) {
                if (page.Objects[static_cast<size_t>(i)].IsBand()) {
                    page.Objects[static_cast<size_t>(i)].Child = child;
                    return;
                }
            }
        });
    });
    connect(m_bandStretch, &QCheckBox::toggled, this, [this](bool on) {
        SetFlag(UiText("Vaihda kaistan kasvu"), flStretched, on, [](const ReportObject& o) { return o.IsBand(); });
    });
    // Each box names its field; ApplyGeometry sets only that field on each selected object.
    connect(m_left, &QDoubleSpinBox::valueChanged, this, [this](double mm) { ApplyGeometry(gfLeft, mm); });
    connect(m_top, &QDoubleSpinBox::valueChanged, this, [this](double mm) { ApplyGeometry(gfTop, mm); });
    connect(m_width, &QDoubleSpinBox::valueChanged, this, [this](double mm) { ApplyGeometry(gfWidth, mm); });
    connect(m_height, &QDoubleSpinBox::valueChanged, this, [this](double mm) { ApplyGeometry(gfHeight, mm); });
    // The title is stored only when editing ends, not on each key.
    connect(m_title, &QLineEdit::editingFinished, this, &ReportDesignProperties::CommitTitle);
    // Paper and orientation share one handler that reads both combos, so either choice sets both
    // on the page.
    connect(m_paper, &QComboBox::activated, this, &ReportDesignProperties::ApplyPaper);
    connect(m_orientation, &QComboBox::activated, this, &ReportDesignProperties::ApplyPaper);

    // Any change to the document or its selection reloads the panel from it.
    connect(&m_document, &ReportDesignDocument::Changed, this, &ReportDesignProperties::Refill);
    connect(&m_document, &ReportDesignDocument::SelectionChanged, this, &ReportDesignProperties::Refill);
    Refill();
}

ReportDesignProperties::~ReportDesignProperties() = default;

// Sets the variables offered for insertion and the datasets offered to bands, then reloads the
// panel so the current band's dataset is picked from the new list.
void ReportDesignProperties::SetBinding(const QStringList& variables, const QStringList& datasets)
{
    // Both lists are rebuilt from scratch on each call.
    m_variables->clear();
    // The engine's names are appended after the given variables, each only if not given already.
    QStringList all = variables;
    // The engine's own.
    for (const char* name : {"DATE", "TIME", "PAGE#", "TOTALPAGES", "LINE#", "LINETHROUGH#", "REPORTTITLE"}) {
        if (!all.contains(QLatin1String(name)))
            all << QLatin1String(name);
    }
    // Item text is the name in brackets, as it would stand in a memo; the data keeps the bare name
    // for the insert button.
    for (const QString& name : all)
        m_variables->addItem(QLatin1Char('[') + name + QLatin1Char(']'), name);
    widenPopup(m_variables);
    m_dataset->clear();
    // The first dataset is an empty entry, so a band can be set back to no dataset by choosing it.
    m_dataset->addItem(QString());
    m_dataset->addItems(datasets);
    widenPopup(m_dataset);
    Refill();
}

// Focuses the first field in this order that the current selection shows and enables, so the order
// goes from the most used field to the page fields.
void ReportDesignProperties::FocusFirstField()
{
    // The height box is in the list because for a band the left, top and width boxes are disabled.
    for (QWidget* w : std::initializer_list<QWidget*>{m_text, m_fontName, m_loadPicture, m_dataset, m_bandType,
                                                      m_frameWidth, m_left, m_height, m_title}) {
        // isVisibleTo tests only against this panel, so the right field is found even while the
        // panel itself is hidden.
        if (w->isVisibleTo(this) && w->isEnabled()) {
            w->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

// Stores whatever the user has typed but not yet committed, as if editing had ended in each field.
void ReportDesignProperties::CommitPending()
{
    // interpretText makes each spin box take its typed text and emit valueChanged if the value
    // differs, which keyboard tracking being off would otherwise delay.
    for (QAbstractSpinBox* box : findChildren<QAbstractSpinBox*>())
        box->interpretText();
    // Each of these compares with what is shown, so calling them with nothing typed makes no
    // change.
    CommitFontName();
    CommitDataset();
    CommitTitle();
}

// Stores the font name typed or chosen into every selected memo.
void ReportDesignProperties::CommitFontName()
{
    const QString name = SingleLineText(m_fontName->currentText()).trimmed();
    // An empty name is never stored, and the name Refill last showed is not stored again; both
    // signals that call this thus give one change.
    if (name.isEmpty() || name == m_shownFontName)
        return;
    m_shownFontName = name;
    Apply(UiText("Vaihda fontti"), [&name](ReportObject& o) {
        if (isMemo(o))
            o.Font.Name = name;
    });
}

// Stores the typed or chosen dataset into every selected band.
void ReportDesignProperties::CommitDataset()
{
    // The box is disabled while the band shown is not a data band, and then nothing is stored.
    if (!m_dataset->isEnabled())
        return;
    const QString name = SingleLineText(m_dataset->currentText()).trimmed();
    // Unlike the font name, an empty name is stored, which clears the dataset; the compare with
    // the shown name skips repeated calls.
    if (name == m_shownDataset)
        return;
    m_shownDataset = name;
    Apply(UiText("Vaihda tietojoukko"), [&name](ReportObject& o) {
        if (o.IsBand())
            o.DatasetStr = name;
    });
}

// Stores the report title in the template rather than on the page or its objects.
void ReportDesignProperties::CommitTitle()
{
    const QString title = SingleLineText(m_title->text());
    // Skipped while Refill sets the field, and when the title is unchanged.
    if (m_filling || title == m_document.Template().Title)
        return;
    m_document.ChangeTemplate(UiText("Muuta raportin nimeä"), [&title](ReportTemplate& t) { t.Title = title; });
}

// Escape asks the owner to leave the panel instead of reaching the controls or the parent.
void ReportDesignProperties::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        emit LeaveRequested();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Reloads the panel from the page and selection; each handler's changes come back through here
// after the document signals them.
void ReportDesignProperties::Refill()
{
    // While set, Apply, ApplyGeometry, ApplyPaper and CommitTitle return at once, so the setValue
    // and setChecked calls below do not change the document.
    m_filling = true;
    const ReportPage& page = m_document.Page();
    const std::vector<int>& selection = m_document.Selected();
    // Each flag is true when any selected object has that kind; the matching group is then shown,
    // and its values come from the first such object.
    bool memo = false, picture = false, frame = false, sides = false, fill = false, shape = false, band = false;
    bool objects = false;
    for (int i : selection) {
        const ReportObject& o = page.Objects[static_cast<size_t>(i)];
        memo |= isMemo(o);
        picture |= isPicture(o);
        frame |= hasFrame(o);
        sides |= isMemo(o) || isPicture(o);
        fill |= hasFill(o);
        shape |= o.Kind == ReportObjectKind::Shape;
        band |= o.IsBand();
        objects |= !o.IsBand();
    }
    // Objects are looked up by their index in the page, so every selected index is taken to be
    // inside Objects.
    const ReportObject* first = selection.empty() ? nullptr : &page.Objects[static_cast<size_t>(selection.front())];
    // Returns the first selected object, in selection order, that passes the test, or null when
    // none does.
    auto firstOf = [&](const std::function<bool(const ReportObject&)>& kind) -> const ReportObject* {
        for (int i : selection) {
            if (kind(page.Objects[static_cast<size_t>(i)]))
                return &page.Objects[static_cast<size_t>(i)];
        }
        return nullptr;
    };

    // With nothing selected the caption names the page, counting from 1.
    if (!first)
        m_caption->setText(UiText("Ei valintaa") + QStringLiteral(" – ") + UiText("Sivu") + QLatin1Char(' ') +
                           QString::number(m_document.PageIndex() + 1));
    else if (selection.size() == 1)
        m_caption->setText(kindCaption(*first) + QLatin1String(": ") + first->Name);
    else
        m_caption->setText(UiText("%1 kohdetta valittu").arg(selection.size()));

    // Text, font and layout groups are shown for memos only; geometry for any selection, the page
    // group for none.
    m_groupText->setVisible(memo);
    m_groupFont->setVisible(memo);
    m_groupLayout->setVisible(memo);
    m_groupPicture->setVisible(picture);
    m_groupFrame->setVisible(frame);
    m_frameSides->setVisible(sides);
    m_fillColor->setVisible(fill);
    m_noFill->setVisible(fill);
    m_shape->setVisible(shape);
    m_shapeLabel->setVisible(shape);
    m_groupBand->setVisible(band);
    m_groupGeometry->setVisible(!selection.empty());
    m_groupPage->setVisible(selection.empty());

    // The controls of a group are loaded only when some selected object belongs to it; hidden
    // groups keep their old values.
    if (const ReportObject* m = firstOf(isMemo)) {
        // One text box for several texts would overwrite them all with the first one's text.
        const bool one = std::count_if(selection.begin(), selection.end(),
                                       [&page](int i) { return isMemo(page.Objects[static_cast<size_t>(i)]); }) == 1;
        // With two or more memos the editor is emptied and disabled, and a placeholder asks for
        // one.
        const QString text = one ? m->Memo : QString();
        // The text is set only when it differs, so after a keystroke comes back through Refill the
        // cursor and the editor's own undo stay as they were.
        if (m_text->toPlainText() != text)
            m_text->setPlainText(text);
        m_text->setEnabled(one);
        m_text->setPlaceholderText(one ? QString() : UiText("Valitse yksi teksti muokataksesi sitä"));
        m_variables->setEnabled(one);
        m_insertVariable->setEnabled(one);
        // Font values come from the first memo; m_shownFontName is set too so the next commit of
        // the same name does nothing.
        m_fontName->setCurrentText(m->Font.Name);
        m_shownFontName = m->Font.Name;
        // A size stored outside 1 to 200 is shown at the nearest end of the range.
        m_fontSize->setValue(std::clamp(m->Font.Size, 1, 200));
        m_bold->setChecked(m->Font.Bold);
        m_italic->setChecked(m->Font.Italic);
        m_underline->setChecked(m->Font.Underline);
        m_fontColor->setIcon(colorIcon(m->Font.Color));
        // Alignment and vertical layout are used as combo indices, matching the item order set in
        // the constructor.
        m_alignment->setCurrentIndex(m->Alignment);
        m_verticalAlignment->setCurrentIndex(m->Layout);
        m_wordWrap->setChecked(m->Flags & flWordWrap);
        m_stretch->setChecked(m->Flags & flStretched);
    }
    if (const ReportObject* p = firstOf(isPicture)) {
        // Clearing is offered while the first picture has stored data or a loaded image.
        m_clearPicture->setEnabled(!p->PictureData.isEmpty() || !p->Picture.isNull());
        m_pictureStretch->setChecked(p->Flags & flStretched);
        m_pictureRatio->setChecked(p->Flags & flPictRatio);
        m_pictureCenter->setChecked(p->Flags & flPictCenter);
    }
    // Frame values come from the first object with a frame, which may be a memo, picture, line or
    // shape.
    if (const ReportObject* f = firstOf(hasFrame)) {
        m_frameLeft->setChecked(f->FrameBorders & frbLeft);
        m_frameTop->setChecked(f->FrameBorders & frbTop);
        m_frameRight->setChecked(f->FrameBorders & frbRight);
        m_frameBottom->setChecked(f->FrameBorders & frbBottom);
        m_frameWidth->setValue(f->FrameWidth);
        m_frameStyle->setCurrentIndex(f->FrameStyle);
        m_frameColor->setIcon(colorIcon(f->FrameColor));
        m_fillColor->setIcon(colorIcon(f->FillColor));
        // The shape index is read from any framed object, but the combo is shown only for a
        // selection with a shape.
        m_shape->setCurrentIndex(f->ShapeType);
    }
    // The band values come from the first selected band; the child and dataset handlers act on the
    // same band.
    if (const ReportObject* b = firstOf([](const ReportObject& o) { return o.IsBand(); })) {
        // A type kept from an older template is shown only while such a band is selected.
        while (m_bandType->count() > static_cast<int>(DesignBandTypes().size()))
            m_bandType->removeItem(m_bandType->count() - 1);
        // The index is looked up by type in the item data, not by place in the list.
        int index = m_bandType->findData(int(b->BandType));
        if (index < 0) {
            // A type kept from an older template: shown, not offered for new bands.
            m_bandType->addItem(DesignBandCaption(b->BandType), int(b->BandType));
            index = m_bandType->count() - 1;
        }
        m_bandType->setCurrentIndex(index);
        // A dataset in the list is selected; any other text, such as a row count, is put in the
        // edit field as it is.
        const int dataset = m_dataset->findText(b->DatasetStr);
        if (dataset >= 0)
            m_dataset->setCurrentIndex(dataset);
        else
            m_dataset->setEditText(b->DatasetStr);
        // Cursor at 0 so the start of a long name shows in the narrow box.
        m_dataset->lineEdit()->setCursorPosition(0);
        // Kept as the box now shows it, so CommitDataset sees no change until the user edits the
        // text.
        m_shownDataset = SingleLineText(m_dataset->currentText()).trimmed();
        // The child list is rebuilt for each refill, since its choices depend on the band and the
        // page.
        m_childBand->clear();
        m_childBand->addItem(UiText("(ei)"), QString());
        // The band's index on the page is its distance from the start of Objects.
        for (const QString& name : ChildBandChoices(page, static_cast<int>(b - page.Objects.data())))
            m_childBand->addItem(name, name);
        // An empty or blank child picks "(ei)"; otherwise the name is matched against the item
        // data without regard to case.
        int child = b->Child.trimmed().isEmpty()
                        ? 0
                        : m_childBand->findData(b->Child.trimmed(), Qt::UserRole, Qt::MatchFixedString);
        if (child < 0) {
            // Names a band that is not on this page: kept, shown as it is.
            m_childBand->addItem(b->Child, b->Child);
            child = m_childBand->count() - 1;
        }
        m_childBand->setCurrentIndex(child);
        widenPopup(m_childBand);
        // Only these four band types print rows of a dataset, so the dataset box is enabled for
        // them alone.
        const bool data = b->BandType == btMasterData || b->BandType == btDetailData ||
                          b->BandType == btSubDetailData || b->BandType == btCrossData;
        m_dataset->setEnabled(data);
        m_bandStretch->setChecked(b->Flags & flStretched);
    }
    // Geometry comes from the first selected object, whatever its kind.
    if (first) {
        // The document keeps design units; the boxes show millimetres.
        m_left->setValue(DesignMMFromX(first->Left));
        m_top->setValue(DesignMMFromY(first->Top));
        m_width->setValue(DesignMMFromX(first->Width));
        m_height->setValue(DesignMMFromY(first->Height));
        // Bands stand across the page, one under another: only their height is theirs to change.
        m_left->setEnabled(objects);
        m_top->setEnabled(objects);
        m_width->setEnabled(objects);
    } else {
        const ReportTemplate& t = m_document.Template();
        // The title is not replaced while its field has focus, so a refill caused by another
        // change does not throw away text being typed.
        if (!m_title->hasFocus())
            m_title->setText(t.Title);
        // The stored paper number is looked up in kPapers; its index picks the combo item.
        const int paper =
            static_cast<int>(std::find(std::begin(kPapers), std::end(kPapers), page.PaperSize) - std::begin(kPapers));
        // A paper number not in kPapers leaves the combo with no item, and ApplyPaper then does
        // nothing.
        m_paper->setCurrentIndex(paper < static_cast<int>(std::size(kPapers)) ? paper : -1);
        // Any orientation other than landscape shows as portrait.
        m_orientation->setCurrentIndex(page.Orientation == poLandscape ? 1 : 0);
    }
    // Cleared at the end so the user's next edit goes to the document.
    m_filling = false;
}

// Applies one change to every selected object as one document change with this text and merge key;
// nothing is done while filling or with no selection.
void ReportDesignProperties::Apply(const QString& text, const std::function<void(ReportObject& object)>& change,
                                   const QString& mergeKey)
{
    if (m_filling || !m_document.HasSelection())
        return;
    // The change function gets each selected object in turn and decides by its kind whether to
    // change it.
    m_document.Change(
        text,
        [&change](ReportPage& page, std::vector<int>& selection) {
            for (int i : selection)
                change(page.Objects[static_cast<size_t>(i)]);
        },
        mergeKey);
}

// Sets or clears one bit of Flags on each selected object that the predicate accepts, leaving the
// other bits as they were.
void ReportDesignProperties::SetFlag(const QString& text, quint16 flag, bool on,
                                     const std::function<bool(const ReportObject&)>& applies)
{
    // Casts back to quint16 because ~flag and the bitwise operators give int.
    Apply(text, [&](ReportObject& o) {
        if (applies(o))
            o.Flags = on ? quint16(o.Flags | flag) : quint16(o.Flags & ~flag);
    });
}

// Sets one coordinate, given in millimetres, on each selected object; bands and other objects are
// handled apart.
void ReportDesignProperties::ApplyGeometry(int field, double mm)
{
    if (m_filling || !m_document.HasSelection())
        return;
    // Place fields are named as a move, size fields as a resize.
    const QString text = field == gfLeft || field == gfTop ? UiText("Siirrä") : UiText("Muuta kokoa");
    m_document.Change(text, [field, mm](ReportPage& page, std::vector<int>& selection) {
        for (int i : selection) {
            ReportObject& o = page.Objects[static_cast<size_t>(i)];
            // A line may have zero width or height; every other kind keeps at least 1 design unit.
            const int least = o.Kind == ReportObjectKind::Line ? 0 : 1;
            // A band takes only a height, through ResizeBand with the whole page; its other fields
            // are skipped, so in a mixed selection only the other objects move or widen.
            if (o.IsBand()) {
                if (field == gfHeight)
                    ResizeBand(page, i, DesignYFromMM(mm));
                continue;
            }
            switch (field) {
            case gfLeft:
                o.Left = DesignXFromMM(mm);
                break;
            case gfTop:
                o.Top = DesignYFromMM(mm);
                break;
            case gfWidth:
                // E.g. 0 mm typed for a memo's width gives max(1, 0) = 1.
                o.Width = std::max(least, DesignXFromMM(mm));
                break;
            case gfHeight:
                o.Height = std::max(least, DesignYFromMM(mm));
                break;
            default:
                break;
            }
        }
    });
}

// Opens a colour dialog starting at the first selected object's colour, then gives the chosen
// colour's name to set for each selected object.
void ReportDesignProperties::ChooseColor(const QString& text,
                                         const std::function<QString(const ReportObject&)>& current,
                                         const std::function<void(ReportObject&, const QString&)>& set)
{
    if (!m_document.HasSelection())
        return;
    // The starting colour comes from the first selected object even when it is not of a kind that
    // set changes.
    QColor initial = ReportColor(current(m_document.Page().Objects[static_cast<size_t>(m_document.Selected()[0])]));
    // An unreadable colour starts the dialog at white.
    if (!initial.isValid())
        initial = Qt::white;
    // An invalid colour means the dialog was cancelled, and nothing is changed.
    const QColor color = UserDialogs::ChooseColor(this, initial);
    if (!color.isValid())
        return;
    // The colour is stored as its name in the report's form, the same form current returns.
    const QString name = ReportColorName(color);
    Apply(text, [&](ReportObject& o) { set(o, name); });
}

// Applies the paper and orientation shown in the two combos to the current page.
void ReportDesignProperties::ApplyPaper()
{
    // No paper is chosen when the page's size is not in kPapers.
    if (m_filling || m_paper->currentIndex() < 0)
        return;
    // The combo's items are in the same order as kPapers, so the index gives the paper number.
    const int paper = kPapers[m_paper->currentIndex()];
    const ReportOrientation orientation = m_orientation->currentIndex() == 1 ? poLandscape : poPortrait;
    // Applied to the page, not to the selection, which the function ignores.
    m_document.Change(UiText("Vaihda paperi"), [paper, orientation](ReportPage& page, std::vector<int>&) {
        page.SetPaper(paper, orientation);
        // Bands reach across the page.
        const int width = page.DesignSize().width();
        // Every band on the page is set to the new design width, selected or not.
        for (ReportObject& o : page.Objects) {
            if (o.IsBand())
                o.Width = width;
        }
    });
}

// Reads a picture file chosen by the user and stores its data in every selected picture.
void ReportDesignProperties::LoadPicture()
{
    QByteArray data;
    QString ext;
    // Nothing changes if the user cancels or the file is not a readable picture; the reader has
    // shown the error already.
    if (!ReadDesignPicture(this, data, ext))
        return;
    // The data is stored with its extension, so the bytes are kept as read from the file.
    Apply(UiText("Vaihda kuva"), [&](ReportObject& o) {
        if (isPicture(o))
            o.SetPictureData(data, ext);
    });
}

// Asks for a picture file and reads it into data with its lower-case extension; returns true only
// when a picture object accepts the data.
bool ReadDesignPicture(QWidget* parent, QByteArray& data, QString& ext)
{
    const QString path =
        UserDialogs::OpenFileName(parent, UiText("Valitse kuva"), UiText("Kuvat (*.png *.jpg *.jpeg *.bmp)"));
    // An empty path means the dialog was cancelled; no error is shown.
    if (path.isEmpty())
        return false;
    QFile file(path);
    data.clear();
    // The size is checked before reading, so a file over the limit is never opened and ends with
    // empty data and the error below.
    if (file.size() <= kMaxPictureFile && file.open(QIODevice::ReadOnly))
        data = file.readAll();
    // "jpeg" is stored as "jpg", so both spellings give the same extension.
    ext = QFileInfo(path).suffix().toLower();
    if (ext == QLatin1String("jpeg"))
        ext = QStringLiteral("jpg");
    // A throwaway object tests that the data decodes, so no selected object is touched by a bad
    // file.
    ReportObject probe;
    // Empty data covers a file that is too large, cannot be opened or is empty; all show the same
    // error with the native path.
    if (data.isEmpty() || !probe.SetPictureData(data, ext)) {
        UserDialogs::Error(parent, RS(rserrordlgtitle),
                           UiText("Tiedostosta ei voi lukea kuvaa.") + QLatin1Char('\n') +
                               QDir::toNativeSeparators(path));
        return false;
    }
    return true;
}
