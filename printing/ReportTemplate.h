#pragma once

#include "app/UtilsUnit.h"

#include <QByteArray>
#include <QColor>
#include <QDomElement>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <vector>

class TRuvoXMLConfig;

// The design of a report in the report pack's XML template layout (see printing/README.md): pages of
// objects placed in design pixels. Every part the engine does not model is kept and written back.

// Object flags.
inline constexpr quint16 flStretched = 0x01;
inline constexpr quint16 flWordWrap = 0x02;
inline constexpr quint16 flWordBreak = 0x04;
inline constexpr quint16 flAutoSize = 0x08;
inline constexpr quint16 flHideDuplicates = 0x10;
inline constexpr quint16 flHideZeros = 0x80;
// Band flags.
inline constexpr quint16 flBandNewPageAfter = 0x02;
inline constexpr quint16 flBandPrintIfSubsetEmpty = 0x04;
inline constexpr quint16 flBandPageBreak = 0x08;
inline constexpr quint16 flBandOnFirstPage = 0x10;
inline constexpr quint16 flBandOnLastPage = 0x20;
inline constexpr quint16 flBandRepeatHeader = 0x40;
inline constexpr quint16 flBandPrintChildIfNotVisible = 0x100;
// Picture flags.
inline constexpr quint16 flPictCenter = 0x02;
inline constexpr quint16 flPictRatio = 0x04;

// Frame borders.
inline constexpr int frbLeft = 1;
inline constexpr int frbTop = 2;
inline constexpr int frbRight = 4;
inline constexpr int frbBottom = 8;
inline constexpr int frbAll = frbLeft | frbTop | frbRight | frbBottom;

enum ReportBandType
{
    btReportTitle,
    btReportSummary,
    btPageHeader,
    btPageFooter,
    btMasterHeader,
    btMasterData,
    btMasterFooter,
    btDetailHeader,
    btDetailData,
    btDetailFooter,
    btSubDetailHeader,
    btSubDetailData,
    btSubDetailFooter,
    btOverlay,
    btColumnHeader,
    btColumnFooter,
    btGroupHeader,
    btGroupFooter,
    btCrossHeader,
    btCrossData,
    btCrossFooter,
    btChild,
    btNone
};

enum ReportFrameStyle
{
    frsSolid,
    frsDash,
    frsDot,
    frsDashDot,
    frsDashDotDot,
    frsDouble
};

enum ReportAlignment
{
    taLeftJustify,
    taRightJustify,
    taCenter
};

enum ReportLayout
{
    tlTop,
    tlCenter,
    tlBottom
};

enum ReportShapeType
{
    frstRectangle,
    frstRoundRect,
    frstEllipse,
    frstTriangle,
    frstDiagonal1,
    frstDiagonal2
};

enum ReportOrientation
{
    poPortrait,
    poLandscape
};

enum class ReportObjectKind
{
    Band,
    Memo,
    Picture,
    Line,
    Shape,
    Other // kept and written back, not printed
};

struct ReportFont
{
    QString Name = QStringLiteral("Arial");
    int Size = 10; // points
    QString Color = QStringLiteral("clBlack");
    int Charset = 0;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
};

// One object of a design page. A plain value: copying it copies the object.
struct ReportObject
{
    ReportObjectKind Kind = ReportObjectKind::Memo;
    QString ClassName = QStringLiteral("TfrMemoView");
    QString Name;
    bool Visible = true;
    int Left = 0; // design pixels from the top-left corner of the page
    int Top = 0;
    int Width = 100;
    int Height = 100;
    quint16 Flags = 0;
    QString FillColor = QStringLiteral("clNone");
    QString FrameColor = QStringLiteral("clBlack");
    ReportFrameStyle FrameStyle = frsSolid;
    double FrameWidth = 1;
    int FrameBorders = 0; // frbLeft | frbTop | ...
    QString Memo;         // text with [variables] and [[expressions]]; a picture's memo may name it
    QString Script;
    int Format = 0;
    QString FormatStr;
    int GapX = 0;
    int GapY = 0;

    // Text objects (TfrMemoView and the rounded TfrRoundRectView).
    ReportFont Font;
    ReportAlignment Alignment = taLeftJustify;
    ReportLayout Layout = tlTop;
    int Angle = 0;
    bool Justify = false;
    int LineSpacing = 2;
    int ParagraphGap = 0;
    bool RoundRect = false;
    int RoundRectCurve = 10;
    int ShadowWidth = 0;
    QString ShadowColor = QStringLiteral("clGray");

    // Bands.
    ReportBandType BandType = btMasterData;
    QString DatasetStr;
    QString Condition;
    QString Child;

    // Pictures: the stored bytes, the format ("png", "jpg", "bmp", ...) and the decoded image.
    QByteArray PictureData;
    QString PictureExt;
    QImage Picture;
    QString SharedName;

    // Shapes.
    ReportShapeType ShapeType = frstRectangle;

    // The element this object was read from; elements the engine does not model are written back from it.
    QDomElement Source;

    QRect Rect() const { return QRect(Left, Top, Width, Height); }
    bool IsBand() const { return Kind == ReportObjectKind::Band; }
    // Replaces the picture; it is stored as PNG.
    void SetPicture(const QImage& image);
    // Replaces the picture with the bytes of a picture file ("png", "jpg", "bmp", ...), kept as they are;
    // false, with nothing changed, when they are not a picture.
    bool SetPictureData(const QByteArray& data, const QString& ext);

    static ReportObject NewBand(ReportBandType type, const QString& name, int top, int height, int pageWidth);
    static ReportObject NewMemo(const QString& name, const QRect& rect, const QString& text);
    static ReportObject NewPicture(const QString& name, const QRect& rect);
    static ReportObject NewLine(const QString& name, const QRect& rect);
    static ReportObject NewShape(const QString& name, const QRect& rect, ReportShapeType shape);
};

struct ReportPage
{
    QString Name = QStringLiteral("Page1");
    QString ClassName = QStringLiteral("TfrPageReport");
    bool Visible = true;
    int PaperSize = 9;     // the paper's number (9 = A4, 256 = the size below)
    int PaperWidth = 2100; // tenths of a millimetre, as the page is turned
    int PaperHeight = 2970;
    ReportOrientation Orientation = poPortrait;
    int MarginLeft = 0; // design pixels
    int MarginTop = 0;
    int MarginRight = 0;
    int MarginBottom = 0;
    bool UseMargins = false;
    bool PrintToPrevPage = false;
    int ColCount = 1;
    int ColGap = 0;
    QString LayoutOrder = QStringLiteral("loColumns");
    QString Script;
    std::vector<ReportObject> Objects;
    QDomElement Source;

    // A page of the report (not a dialog form page).
    bool IsReportPage() const;
    // Paper in millimetres, as the page is turned.
    QSizeF PaperSizeMM() const;
    // The page in design pixels: the report pack's screen units (A4 portrait is 752 x 1071).
    QSize DesignSize() const;
    // Sets PaperSize and the dimensions from a paper number, or from millimetres with 256.
    void SetPaper(int paperSize, ReportOrientation orientation, QSizeF customMM = QSizeF());

    ReportObject* FindObject(const QString& name);
    const ReportObject* FindObject(const QString& name) const;
    // A name "<base>N" not used on the page.
    QString UniqueName(const QString& base) const;
};

struct ReportTemplate
{
    int Version = 31;
    QString Title;
    QString Subject;
    QString KeyWords;
    QString Comments;
    QString ReportAutor;
    QString Script;
    bool PrintToDefault = true;
    bool DoublePass = false;
    QString SelectedPrinter;
    std::vector<ReportPage> Pages;
    QDomElement Source;

    void Clear();
    // One empty A4 page, as a new report starts in a designer.
    static ReportTemplate NewBlank();

    // Reads the report stored under path ("report/"); raises ERuvoError when there is none.
    void LoadFromXML(const TRuvoXMLConfig& config, const QString& path);
    void SaveToXML(TRuvoXMLConfig& config, const QString& path) const;
};

// A template text that could not be loaded: the message is "Raportin lataus epäonnistui"; Detail() says why.
class EReportLoadError : public ERuvoError
{
public:
    explicit EReportLoadError(const QString& detail);
    const QString& Detail() const { return m_detail; }

private:
    QString m_detail;
};

// Template text: empty text gives an empty report; text beginning with "<" is the XML layout; any other
// text is Base64 of such XML. Raises EReportLoadError for anything else.
ReportTemplate LoadReportTemplate(const QString& text);
// The template as XML text under "report/".
QString SaveReportTemplate(const ReportTemplate& report);

// Names of the layout's enumerations ("btMasterData", "taCenter", ...), and back (false for an unknown name).
QString BandTypeName(ReportBandType type);
bool BandTypeFromName(const QString& name, ReportBandType& type);

// Colours as the layout writes them: "clBlack", "clNone", "$00BBGGRR" or a decimal number. clNone and unknown
// names give an invalid QColor.
QColor ReportColor(const QString& text);
QString ReportColorName(const QColor& color);
