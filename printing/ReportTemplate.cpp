/*
 * Reads and writes report templates held in an XML configuration tree, and converts the layout's
 * names for band types, frame and font styles, colours and paper sizes. LoadReportTemplate accepts
 * XML or Base64 of XML and finds the report element. LoadFromXML then fills a ReportTemplate of
 * pages and objects, keeping each element it read in a Source field. SaveToXML copies those kept
 * elements, removes their numbered pages and objects, and writes them again from the current
 * values, so settings not modelled here are carried through. Many numbers read from a file are
 * clamped to fixed ranges before use.
 */
#include "printing/ReportTemplate.h"

#include "app/ResourceStrings.h"
#include "printing/RuvoXMLConfig.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// The position of each name is its ReportBandType value, with btNone last. BandTypeName and
// BandTypeFromName index this array directly, so its order must match the enum.
const std::array<const char*, btNone + 1> kBandTypeNames = {"btReportTitle",
                                                            "btReportSummary",
                                                            "btPageHeader",
                                                            "btPageFooter",
                                                            "btMasterHeader",
                                                            "btMasterData",
                                                            "btMasterFooter",
                                                            "btDetailHeader",
                                                            "btDetailData",
                                                            "btDetailFooter",
                                                            "btSubDetailHeader",
                                                            "btSubDetailData",
                                                            "btSubDetailFooter",
                                                            "btOverlay",
                                                            "btColumnHeader",
                                                            "btColumnFooter",
                                                            "btGroupHeader",
                                                            "btGroupFooter",
                                                            "btCrossHeader",
                                                            "btCrossData",
                                                            "btCrossFooter",
                                                            "btChild",
                                                            "btNone"};

// In these name tables the index is cast to or from the matching enum, so the order of the names
// is part of the file format.
const std::array<const char*, 6> kFrameStyleNames = {"frsSolid",   "frsDash",       "frsDot",
                                                     "frsDashDot", "frsDashDotDot", "frsDouble"};
const std::array<const char*, 3> kAlignmentNames = {"taLeftJustify", "taRightJustify", "taCenter"};
const std::array<const char*, 3> kLayoutNames = {"tlTop", "tlCenter", "tlBottom"};
const std::array<const char*, 6> kShapeNames = {"frstRectangle", "frstRoundRect", "frstEllipse",
                                                "frstTriangle",  "frstDiagonal1", "frstDiagonal2"};

// Compares trimmed text without case and returns the fallback when no name matches. For example, "
// TACENTER " gives 2.
template <size_t N> int indexOfName(const std::array<const char*, N>& names, const QString& text, int fallback)
{
    const QString t = text.trimmed();
    for (size_t i = 0; i < N; ++i) {
        if (t.compare(QLatin1String(names[i]), Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    return fallback;
}

struct NamedColor
{
    const char* name;
    quint32 bgr; // the layout's colour number: blue, green, red from high to low byte
};

// Standard colour names of the layout and their values; system colours get their usual look on paper.
const NamedColor kColors[] = {
    {"clBlack", 0x000000},     {"clMaroon", 0x000080},        {"clGreen", 0x008000},      {"clOlive", 0x008080},
    {"clNavy", 0x800000},      {"clPurple", 0x800080},        {"clTeal", 0x808000},       {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},    {"clRed", 0x0000FF},           {"clLime", 0x00FF00},       {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},      {"clFuchsia", 0xFF00FF},       {"clAqua", 0xFFFF00},       {"clLtGray", 0xC0C0C0},
    {"clDkGray", 0x808080},    {"clWhite", 0xFFFFFF},         {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6},
    {"clCream", 0xF0FBFF},     {"clMedGray", 0xA4A0A0},       {"clWindow", 0xFFFFFF},     {"clWindowText", 0x000000},
    {"clBtnFace", 0xF0F0F0},   {"clBtnText", 0x000000},       {"clInfoBk", 0xE1FFFF},     {"clInfoText", 0x000000},
    {"clHighlight", 0xD77800}, {"clHighlightText", 0xFFFFFF}, {"clGrayText", 0x6D6D6D},   {"clBtnShadow", 0xA0A0A0},
};

// The first 22 entries run from clBlack to clMedGray. The system colours after them are understood
// when reading but are never written.
constexpr size_t kPlainColorCount = 22;

QColor fromBgr(quint32 bgr)
{
    // The low byte is red. For example, clRed's 0x0000FF gives QColor(255, 0, 0).
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

struct Paper
{
    int number;
    int width; // tenths of a millimetre, portrait
    int height;
};

// Paper numbers as the layout uses them (the printer system's standard paper numbers).
const Paper kPapers[] = {
    {1, 2159, 2794},  {2, 2159, 2794},  {3, 2794, 4318},  {4, 4318, 2794},  {5, 2159, 3556},  {6, 1397, 2159},
    {7, 1842, 2667},  {8, 2970, 4200},  {9, 2100, 2970},  {10, 2100, 2970}, {11, 1480, 2100}, {12, 2570, 3640},
    {13, 1820, 2570}, {14, 2159, 3302}, {15, 2150, 2750}, {16, 2540, 3556}, {17, 2794, 4318}, {18, 2159, 2794},
    {20, 1048, 2413}, {27, 1100, 2200}, {28, 1620, 2290}, {29, 3240, 4580}, {30, 2290, 3240}, {31, 1140, 1620},
    {34, 1760, 2500}, {37, 984, 1905},  {66, 4200, 5940}, {70, 1050, 1480},
};

// The lookup is linear and returns nullptr for numbers not in the table, including the 256 that
// SetPaper uses for custom sizes.
const Paper* findPaper(int number)
{
    for (const Paper& p : kPapers) {
        if (p.number == number)
            return &p;
    }
    return nullptr;
}

// Screen pixels per inch of the layout, across and down the page.
constexpr double kDesignDpiX = 93.0 / 1.022;
constexpr double kDesignDpiY = 93.0 / 1.015;

// Positions and sizes read from a file are held within ±100000 design units.
constexpr int kCoordinateLimit = 100000;

int clampCoordinate(int v)
{
    return std::clamp(v, -kCoordinateLimit, kCoordinateLimit);
}

// Bit i stands for names[i]. For example, 5 (bits 0 and 2) gives "frbLeft,frbRight", and 0 gives
// an empty string.
QString setText(int bits, const std::array<const char*, 4>& names)
{
    QStringList parts;
    for (int i = 0; i < 4; ++i) {
        if (bits & (1 << i))
            parts << QLatin1String(names[static_cast<size_t>(i)]);
    }
    return parts.join(QLatin1Char(','));
}

// Square brackets are removed. Each comma-separated part is trimmed and compared without case, and
// unknown parts are ignored. For example, "[fsBold, fsItalic]" gives 3.
int setBits(const QString& text, const std::array<const char*, 4>& names)
{
    int bits = 0;
    QString t = text;
    t.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
    for (const QString& part : t.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        for (int i = 0; i < 4; ++i) {
            if (part.trimmed().compare(QLatin1String(names[static_cast<size_t>(i)]), Qt::CaseInsensitive) == 0)
                bits |= 1 << i;
        }
    }
    return bits;
}

const std::array<const char*, 4> kBorderNames = {"frbLeft", "frbTop", "frbRight", "frbBottom"};
const std::array<const char*, 4> kStyleNames = {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"};

// Picture bytes are stored as hexadecimal digits with their count.
QByteArray readHexPicture(const TRuvoXMLConfig& xml, const QString& path)
{
    // A missing or non-positive size means no picture. Only the first size × 2 digits are decoded,
    // so extra digits after the counted bytes are ignored.
    const int size = xml.GetInt(path + QStringLiteral("Picture/Size/Value"), 0);
    if (size <= 0)
        return {};
    const QString digits = xml.GetValue(path + QStringLiteral("Picture/Data/Value"), QString());
    return QByteArray::fromHex(digits.left(size * 2).toLatin1());
}

QImage decodePicture(const QByteArray& data, const QString& ext)
{
    QImage image;
    if (data.isEmpty())
        return image;
    // QBuffer needs a non-const array, so the bytes are copied first.
    QByteArray bytes = data;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The format is first taken from the bytes themselves. If that fails, the buffer is rewound
    // and read again with the stored extension as the format. A failure of both gives a null
    // image.
    reader.setDecideFormatFromContent(true);
    // A damaged or hostile picture must not take all memory.
    reader.setAllocationLimit(256);
    if (!reader.read(&image)) {
        buffer.seek(0);
        QImageReader byName(&buffer, ext.toLatin1());
        byName.setAllocationLimit(256);
        if (!byName.read(&image))
            image = QImage();
    }
    return image;
}

ReportObjectKind kindOfClass(const QString& className, const QString& typ)
{
    // Class names are compared in lower case. Round-rect and framed memo views are read as memos,
    // and any other non-empty class name is Other.
    const QString c = className.toLower();
    if (c == QLatin1String("tfrbandview"))
        return ReportObjectKind::Band;
    if (c == QLatin1String("tfrmemoview") || c == QLatin1String("tfrroundrectview") ||
        c == QLatin1String("tfrframedmemoview"))
        return ReportObjectKind::Memo;
    if (c == QLatin1String("tfrpictureview"))
        return ReportObjectKind::Picture;
    if (c == QLatin1String("tfrlineview"))
        return ReportObjectKind::Line;
    if (c == QLatin1String("tfrshapeview"))
        return ReportObjectKind::Shape;
    // Objects saved without a class name are read by their type, as the report pack does.
    if (c.isEmpty()) {
        const QString t = typ.trimmed().toLower();
        if (t == QLatin1String("gtband") || t == QLatin1String("2"))
            return ReportObjectKind::Band;
        if (t == QLatin1String("gtpicture") || t == QLatin1String("1"))
            return ReportObjectKind::Picture;
        if (t == QLatin1String("gtline") || t == QLatin1String("4"))
            return ReportObjectKind::Line;
        // With no class name, an empty type or an unrecognised value other than those listed gives
        // Other, except that an empty type reads as a memo.
        if (t.isEmpty() || t == QLatin1String("gtmemo") || t == QLatin1String("0"))
            return ReportObjectKind::Memo;
    }
    return ReportObjectKind::Other;
}

QString typName(const ReportObject& o)
{
    switch (o.Kind) {
    case ReportObjectKind::Band:
        return QStringLiteral("gtBand");
    case ReportObjectKind::Picture:
        return QStringLiteral("gtPicture");
    case ReportObjectKind::Line:
        return QStringLiteral("gtLine");
    case ReportObjectKind::Memo:
        // Only a plain TfrMemoView is written as gtMemo. Memo-like views of other classes, shapes
        // and unknown objects are written as gtAddIn.
        return o.ClassName.compare(QLatin1String("TfrMemoView"), Qt::CaseInsensitive) == 0 ? QStringLiteral("gtMemo")
                                                                                           : QStringLiteral("gtAddIn");
    case ReportObjectKind::Shape:
    case ReportObjectKind::Other:
        break;
    }
    return QStringLiteral("gtAddIn");
}

void readObject(const TRuvoXMLConfig& xml, const QString& p, ReportObject& o)
{
    const QString typ = xml.GetValue(p + QStringLiteral("Typ/Value"), QString());
    o.ClassName = xml.GetValue(p + QStringLiteral("ClassName/Value"), QString());
    o.Kind = kindOfClass(o.ClassName, typ);
    // An object without a class name gets the class name of its kind, looked up by the kind's
    // value; Other gets an empty name.
    if (o.ClassName.isEmpty()) {
        static const char* const defaults[] = {"TfrBandView", "TfrMemoView",  "TfrPictureView",
                                               "TfrLineView", "TfrShapeView", ""};
        o.ClassName = QLatin1String(defaults[static_cast<int>(o.Kind)]);
    }
    o.Name = xml.GetValue(p + QStringLiteral("Name/Value"), QString());
    o.Visible = xml.GetBool(p + QStringLiteral("Visible/Value"), true);
    o.Left = clampCoordinate(xml.GetInt(p + QStringLiteral("Size/Left/Value"), 0));
    o.Top = clampCoordinate(xml.GetInt(p + QStringLiteral("Size/Top/Value"), 0));
    // A missing width or height reads as 100.
    o.Width = clampCoordinate(xml.GetInt(p + QStringLiteral("Size/Width/Value"), 100));
    o.Height = clampCoordinate(xml.GetInt(p + QStringLiteral("Size/Height/Value"), 100));
    // The flags are kept to their low 16 bits.
    o.Flags = static_cast<quint16>(xml.GetInt(p + QStringLiteral("Flags/Value"), 0));
    o.FrameWidth = std::clamp(xml.GetFloat(p + QStringLiteral("Frames/FrameWidth/Value"), 1.0), 0.0, 100.0);
    o.FrameColor = xml.GetValue(p + QStringLiteral("Frames/FrameColor/Value"), QStringLiteral("clBlack"));
    // A missing border list gives 0, meaning no borders.
    o.FrameBorders = setBits(xml.GetValue(p + QStringLiteral("Frames/FrameBorders/Value"), QString()), kBorderNames);
    o.FrameStyle = static_cast<ReportFrameStyle>(
        indexOfName(kFrameStyleNames, xml.GetValue(p + QStringLiteral("Frames/FrameStyle/Value"), QString()), 0));
    o.FillColor = xml.GetValue(p + QStringLiteral("FillColor/Value"), QStringLiteral("clNone"));
    o.Format = xml.GetInt(p + QStringLiteral("Data/Format/Value"), 0);
    o.FormatStr = xml.GetValue(p + QStringLiteral("Data/FormatStr/Value"), QString());
    o.Memo = xml.GetValue(p + QStringLiteral("Data/Memo/Value"), QString());
    o.Script = xml.GetValue(p + QStringLiteral("Data/Script/Value"), QString());
    o.GapX = std::clamp(xml.GetInt(p + QStringLiteral("Data/GapX/Value"), 0), 0, 1000);
    o.GapY = std::clamp(xml.GetInt(p + QStringLiteral("Data/GapY/Value"), 0), 0, 1000);

    switch (o.Kind) {
    case ReportObjectKind::Band: {
        ReportBandType type = btNone;
        // An unknown or out-of-range band type reads as btNone.
        if (!BandTypeFromName(xml.GetValue(p + QStringLiteral("BandType/Value"), QString()), type))
            type = btNone;
        o.BandType = type;
        o.Condition = xml.GetValue(p + QStringLiteral("Condition/Value"), QString());
        o.DatasetStr = xml.GetValue(p + QStringLiteral("DatasetStr/Value"), QString());
        o.Child = xml.GetValue(p + QStringLiteral("Child/Value"), QString());
        break;
    }
    case ReportObjectKind::Memo: {
        o.Font.Name = xml.GetValue(p + QStringLiteral("Font/Name/Value"), QStringLiteral("Arial"));
        o.Font.Size = std::clamp(xml.GetInt(p + QStringLiteral("Font/Size/Value"), 10), -1000, 1000);
        o.Font.Color = xml.GetValue(p + QStringLiteral("Font/Color/Value"), QStringLiteral("clBlack"));
        o.Font.Charset = xml.GetInt(p + QStringLiteral("Font/Charset/Value"), 0);
        const int style = setBits(xml.GetValue(p + QStringLiteral("Font/Style/Value"), QString()), kStyleNames);
        // The bit order follows kStyleNames: 1 bold, 2 italic, 4 underline, 8 strike-out.
        // writeObject rebuilds the same bits.
        o.Font.Bold = style & 1;
        o.Font.Italic = style & 2;
        o.Font.Underline = style & 4;
        o.Font.StrikeOut = style & 8;
        o.Alignment = static_cast<ReportAlignment>(
            indexOfName(kAlignmentNames, xml.GetValue(p + QStringLiteral("Alignment/Value"), QString()), 0));
        o.Layout = static_cast<ReportLayout>(
            indexOfName(kLayoutNames, xml.GetValue(p + QStringLiteral("Layout/Value"), QString()), 0));
        o.Angle = xml.GetInt(p + QStringLiteral("Angle/Value"), 0);
        o.Justify = xml.GetBool(p + QStringLiteral("Justify/Value"), false);
        o.ParagraphGap = std::clamp(xml.GetInt(p + QStringLiteral("Data/ParagraphGap/Value"), 0), -1000, 1000);
        o.LineSpacing = std::clamp(xml.GetInt(p + QStringLiteral("Data/LineSpacing/Value"), 2), -100, 1000);
        o.RoundRect = xml.GetBool(p + QStringLiteral("Data/RoundRect/Value"), false);
        o.RoundRectCurve = std::clamp(xml.GetInt(p + QStringLiteral("Data/RoundRectCurve/Value"), 10), 0, 1000);
        o.ShadowWidth = std::clamp(xml.GetInt(p + QStringLiteral("Data/ShadowWidth/Value"), 0), 0, 1000);
        o.ShadowColor = xml.GetValue(p + QStringLiteral("Data/ShadowColor/Value"), QStringLiteral("clGray"));
        break;
    }
    case ReportObjectKind::Picture:
        o.SharedName = xml.GetValue(p + QStringLiteral("Picture/SharedName/Value"), QString());
        o.PictureExt = xml.GetValue(p + QStringLiteral("Picture/Type/Ext"), QString());
        o.PictureData = readHexPicture(xml, p);
        // The raw bytes and the extension are kept next to the decoded image, so an unchanged
        // picture is written back byte for byte.
        o.Picture = decodePicture(o.PictureData, o.PictureExt);
        break;
    case ReportObjectKind::Shape:
        o.ShapeType = static_cast<ReportShapeType>(
            indexOfName(kShapeNames, xml.GetValue(p + QStringLiteral("ShapeType/Value"), QString()), 0));
        break;
    case ReportObjectKind::Line:
    case ReportObjectKind::Other:
        break;
    }
}

void writeObject(TRuvoXMLConfig& xml, const QString& p, const ReportObject& o)
{
    xml.SetValue(p + QStringLiteral("Name/Value"), o.Name);
    xml.SetValue(p + QStringLiteral("ClassName/Value"), o.ClassName);
    xml.SetBool(p + QStringLiteral("Visible/Value"), o.Visible);
    // Objects of other classes get only their name, class, visibility and bounds written over the
    // copied element.
    if (o.Kind == ReportObjectKind::Other) {
        // Only what a designer may change; the rest stays as read.
        xml.SetInt(p + QStringLiteral("Size/Left/Value"), o.Left);
        xml.SetInt(p + QStringLiteral("Size/Top/Value"), o.Top);
        xml.SetInt(p + QStringLiteral("Size/Width/Value"), o.Width);
        xml.SetInt(p + QStringLiteral("Size/Height/Value"), o.Height);
        return;
    }
    xml.SetValue(p + QStringLiteral("Typ/Value"), typName(o));
    // StreamMode is written as 0 only when the element has none, so a value already read stays.
    if (!xml.HasValue(p + QStringLiteral("StreamMode/Value")))
        xml.SetInt(p + QStringLiteral("StreamMode/Value"), 0);
    xml.SetInt(p + QStringLiteral("Size/Left/Value"), o.Left);
    xml.SetInt(p + QStringLiteral("Size/Top/Value"), o.Top);
    xml.SetInt(p + QStringLiteral("Size/Width/Value"), o.Width);
    xml.SetInt(p + QStringLiteral("Size/Height/Value"), o.Height);
    xml.SetInt(p + QStringLiteral("Flags/Value"), o.Flags);
    // Bands get no fill or frame values written; their copied element keeps whatever it had.
    if (o.Kind != ReportObjectKind::Band) {
        xml.SetValue(p + QStringLiteral("FillColor/Value"), o.FillColor);
        xml.SetValue(p + QStringLiteral("Frames/FrameColor/Value"), o.FrameColor);
        xml.SetValue(p + QStringLiteral("Frames/FrameStyle/Value"),
                     QLatin1String(kFrameStyleNames[static_cast<size_t>(o.FrameStyle)]));
        xml.SetFloat(p + QStringLiteral("Frames/FrameWidth/Value"), o.FrameWidth);
        if (o.Kind == ReportObjectKind::Memo || o.Kind == ReportObjectKind::Picture)
            xml.SetValue(p + QStringLiteral("Frames/FrameBorders/Value"), setText(o.FrameBorders, kBorderNames));
    }
    if (o.Kind == ReportObjectKind::Memo) {
        xml.SetInt(p + QStringLiteral("Data/Format/Value"), o.Format);
        xml.SetValue(p + QStringLiteral("Data/FormatStr/Value"), o.FormatStr);
    }
    if (o.Kind == ReportObjectKind::Memo || o.Kind == ReportObjectKind::Picture)
        xml.SetValue(p + QStringLiteral("Data/Memo/Value"), o.Memo);
    if (o.Kind != ReportObjectKind::Line && o.Kind != ReportObjectKind::Shape)
        xml.SetValue(p + QStringLiteral("Data/Script/Value"), o.Script);
    // The gaps are written when non-zero or already present, so a file that never had them does
    // not gain zero entries.
    if (o.GapX != 0 || xml.HasValue(p + QStringLiteral("Data/GapX/Value")))
        xml.SetInt(p + QStringLiteral("Data/GapX/Value"), o.GapX);
    if (o.GapY != 0 || xml.HasValue(p + QStringLiteral("Data/GapY/Value")))
        xml.SetInt(p + QStringLiteral("Data/GapY/Value"), o.GapY);

    switch (o.Kind) {
    case ReportObjectKind::Band:
        xml.SetValue(p + QStringLiteral("BandType/Value"), BandTypeName(o.BandType));
        xml.SetValue(p + QStringLiteral("Condition/Value"), o.Condition);
        xml.SetValue(p + QStringLiteral("DatasetStr/Value"), o.DatasetStr);
        xml.SetValue(p + QStringLiteral("Child/Value"), o.Child);
        break;
    case ReportObjectKind::Memo: {
        xml.SetValue(p + QStringLiteral("Font/Name/Value"), o.Font.Name);
        xml.SetInt(p + QStringLiteral("Font/Size/Value"), o.Font.Size);
        xml.SetValue(p + QStringLiteral("Font/Color/Value"), o.Font.Color);
        xml.SetInt(p + QStringLiteral("Font/Charset/Value"), o.Font.Charset);
        const int style =
            (o.Font.Bold ? 1 : 0) | (o.Font.Italic ? 2 : 0) | (o.Font.Underline ? 4 : 0) | (o.Font.StrikeOut ? 8 : 0);
        xml.SetValue(p + QStringLiteral("Font/Style/Value"), setText(style, kStyleNames));
        xml.SetValue(p + QStringLiteral("Alignment/Value"),
                     QLatin1String(kAlignmentNames[static_cast<size_t>(o.Alignment)]));
        xml.SetValue(p + QStringLiteral("Layout/Value"), QLatin1String(kLayoutNames[static_cast<size_t>(o.Layout)]));
        xml.SetInt(p + QStringLiteral("Angle/Value"), o.Angle);
        xml.SetBool(p + QStringLiteral("Justify/Value"), o.Justify);
        xml.SetInt(p + QStringLiteral("Data/ParagraphGap/Value"), o.ParagraphGap);
        xml.SetInt(p + QStringLiteral("Data/LineSpacing/Value"), o.LineSpacing);
        // The round-rect and shadow fields are written only for that view class, although memos of
        // every class read them.
        if (o.ClassName.compare(QLatin1String("TfrRoundRectView"), Qt::CaseInsensitive) == 0) {
            xml.SetBool(p + QStringLiteral("Data/RoundRect/Value"), o.RoundRect);
            xml.SetInt(p + QStringLiteral("Data/RoundRectCurve/Value"), o.RoundRectCurve);
            xml.SetInt(p + QStringLiteral("Data/ShadowWidth/Value"), o.ShadowWidth);
            xml.SetValue(p + QStringLiteral("Data/ShadowColor/Value"), o.ShadowColor);
        }
        break;
    }
    case ReportObjectKind::Picture:
        xml.SetValue(p + QStringLiteral("Picture/SharedName/Value"), o.SharedName);
        if (o.PictureData.isEmpty()) {
            // A cleared picture is marked with type 0, and the Size and Data elements and the Ext
            // attribute are removed from the copied element. Otherwise readHexPicture would find
            // the old bytes again.
            xml.SetInt(p + QStringLiteral("Picture/Type/Value"), 0);
            // A kept element may still hold the picture that was cleared.
            QDomElement picture = xml.Element(p + QStringLiteral("Picture/"));
            for (const char* name : {"Size", "Data"}) {
                const QDomElement stale = picture.firstChildElement(QLatin1String(name));
                if (!stale.isNull())
                    picture.removeChild(stale);
            }
            xml.Element(p + QStringLiteral("Picture/Type/")).removeAttribute(QStringLiteral("Ext"));
        } else {
            // A stored picture is written as type 255 with its extension, byte count and
            // upper-case hex digits, which is the form readHexPicture reads.
            xml.SetInt(p + QStringLiteral("Picture/Type/Value"), 255);
            xml.SetValue(p + QStringLiteral("Picture/Type/Ext"), o.PictureExt);
            xml.SetInt(p + QStringLiteral("Picture/Size/Value"), static_cast<int>(o.PictureData.size()));
            xml.SetValue(p + QStringLiteral("Picture/Data/Value"),
                         QString::fromLatin1(o.PictureData.toHex().toUpper()));
        }
        break;
    case ReportObjectKind::Shape:
        xml.SetValue(p + QStringLiteral("ShapeType/Value"),
                     QLatin1String(kShapeNames[static_cast<size_t>(o.ShapeType)]));
        break;
    case ReportObjectKind::Line:
    case ReportObjectKind::Other:
        break;
    }
}

// Copies a kept element into the document being written, under the given parent and name.
QDomElement adoptElement(TRuvoXMLConfig& xml, const QDomElement& source, const QString& parentPath, const QString& name)
{
    QDomElement parent = xml.Element(parentPath, true);
    QDomElement copy;
    if (!source.isNull()) {
        // The kept element is deep-imported into this document and renamed. For example, an object
        // read as "Object7" can be written as "Object3", with all its unmodelled children.
        copy = xml.Document().importNode(source, true).toElement();
        copy.setTagName(name);
    } else {
        // Without a kept element, an empty element of that name is created.
        copy = xml.Document().createElement(name);
    }
    parent.appendChild(copy);
    return copy;
}

void removeChildrenNamedLike(QDomElement& element, const QString& prefix)
{
    QDomElement e = element.firstChildElement();
    while (!e.isNull()) {
        // The next sibling is taken before removal, so the walk goes on past a removed element.
        const QDomElement next = e.nextSiblingElement();
        const QString tag = e.tagName();
        // Only the prefix followed by one or more digits matches, with the prefix compared without
        // case. For example, "Page2" is removed, while "Page" and "PageCount" stay.
        bool numbered = tag.startsWith(prefix, Qt::CaseInsensitive) && tag.size() > prefix.size();
        for (int i = static_cast<int>(prefix.size()); numbered && i < tag.size(); ++i)
            numbered = tag.at(i).isDigit();
        if (numbered)
            element.removeChild(e);
        e = next;
    }
}

// The numbered children "<prefix>1" .. "<prefix>count" that exist; without a count, all of them in order.
std::vector<QDomElement> numberedChildren(const QDomElement& parent, const QString& prefix, int count, bool hasCount)
{
    std::vector<QDomElement> result;
    if (parent.isNull())
        return result;
    int available = 0;
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        ++available;
    // The number of child elements of any name caps the count, so a large stored count does not
    // run the loop past what exists. With a count, missing numbers are skipped. Without one, the
    // walk stops at the first missing number. For example, with Object1, Object2 and Object4 and a
    // count of 4, elements 1, 2 and 4 are returned; without a count, only 1 and 2.
    const int limit = hasCount ? std::min(count, available) : available;
    for (int i = 1; i <= limit; ++i) {
        QDomElement e = parent.firstChildElement(prefix + QString::number(i));
        if (e.isNull() && !hasCount)
            break;
        if (!e.isNull())
            result.push_back(e);
    }
    return result;
}

QString childPath(const QString& parentPath, const QDomElement& e)
{
    return parentPath + e.tagName() + QLatin1Char('/');
}

} // namespace

// --- names and colours ---------------------------------------------------------------------------

QString BandTypeName(ReportBandType type)
{
    // The type must lie in 0 .. btNone, the range of kBandTypeNames.
    return QLatin1String(kBandTypeNames[static_cast<size_t>(type)]);
}

bool BandTypeFromName(const QString& name, ReportBandType& type)
{
    // Names are tried first, then a plain number in 0 .. btNone. For example, "btMasterData" and
    // "5" both give type 5. On failure, false is returned and type is left untouched.
    const int i = indexOfName(kBandTypeNames, name, -1);
    if (i < 0) {
        bool ok = false;
        const int n = name.trimmed().toInt(&ok);
        if (!ok || n < 0 || n > btNone)
            return false;
        type = static_cast<ReportBandType>(n);
        return true;
    }
    type = static_cast<ReportBandType>(i);
    return true;
}

QColor ReportColor(const QString& text)
{
    // Names are tried first, then "$" or "0x" hexadecimal, then decimal. For example, "$0000FF"
    // gives red. "clNone" matches no name and is not a number, so it gives an invalid QColor.
    const QString t = text.trimmed();
    for (const NamedColor& c : kColors) {
        if (t.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0)
            return fromBgr(c.bgr);
    }
    bool ok = false;
    qint64 value = 0;
    if (t.startsWith(QLatin1Char('$')))
        value = t.mid(1).toLongLong(&ok, 16);
    else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        value = t.mid(2).toLongLong(&ok, 16);
    else
        value = t.toLongLong(&ok);
    // Numbers beyond 24 bits are the special and system colours (clNone, clDefault, ...).
    if (!ok || value < 0 || value > 0xFFFFFF)
        return {};
    return fromBgr(static_cast<quint32>(value));
}

QString ReportColorName(const QColor& color)
{
    // An invalid colour is written as clNone, which ReportColor reads back as an invalid colour.
    if (!color.isValid())
        return QStringLiteral("clNone");
    // The colour is packed back with red in the low byte. For example, red gives 0x0000FF and the
    // name clRed. QColor(1, 2, 3) has no name and gives "$00030201".
    const quint32 bgr = quint32(color.red()) | (quint32(color.green()) << 8) | (quint32(color.blue()) << 16);
    // Only the plain colour names, not their aliases or the system colours.
    for (size_t i = 0; i < kPlainColorCount; ++i) {
        const NamedColor& c = kColors[i];
        if (c.bgr == bgr && qstrcmp(c.name, "clLtGray") != 0 && qstrcmp(c.name, "clDkGray") != 0)
            return QLatin1String(c.name);
    }
    return QStringLiteral("$%1").arg(bgr, 8, 16, QLatin1Char('0')).toUpper();
}

// --- objects -------------------------------------------------------------------------------------

void ReportObject::SetPicture(const QImage& image)
{
    // The image is encoded again as PNG and replaces any earlier bytes and extension. A null image
    // leaves both empty, so writeObject clears the stored picture.
    Picture = image;
    PictureData.clear();
    PictureExt.clear();
    if (image.isNull())
        return;
    QBuffer buffer(&PictureData);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    PictureExt = QStringLiteral("png");
}

bool ReportObject::SetPictureData(const QByteArray& data, const QString& ext)
{
    // The bytes are kept as given only if they decode. On false, the object is left unchanged.
    const QImage image = decodePicture(data, ext);
    if (image.isNull())
        return false;
    Picture = image;
    PictureData = data;
    PictureExt = ext.toLower();
    return true;
}

ReportObject ReportObject::NewBand(ReportBandType type, const QString& name, int top, int height, int pageWidth)
{
    ReportObject o;
    o.Kind = ReportObjectKind::Band;
    o.ClassName = QStringLiteral("TfrBandView");
    o.Name = name;
    o.BandType = type;
    o.Left = 0;
    o.Top = top;
    // The band spans the given page width from the left edge.
    o.Width = pageWidth;
    o.Height = height;
    o.Flags = flBandOnFirstPage | flBandOnLastPage;
    return o;
}

ReportObject ReportObject::NewMemo(const QString& name, const QRect& rect, const QString& text)
{
    ReportObject o;
    o.Name = name;
    o.Left = rect.left();
    o.Top = rect.top();
    o.Width = rect.width();
    o.Height = rect.height();
    // A new memo is stretchable and word-wrapped.
    o.Flags = flStretched | flWordWrap;
    o.Memo = text;
    return o;
}

ReportObject ReportObject::NewPicture(const QString& name, const QRect& rect)
{
    // Built from NewMemo for its name and bounds, then given its own kind, class name and flags;
    // NewLine and NewShape follow the same pattern.
    ReportObject o = NewMemo(name, rect, QString());
    o.Kind = ReportObjectKind::Picture;
    o.ClassName = QStringLiteral("TfrPictureView");
    o.Flags = flStretched | flPictRatio | flPictCenter;
    return o;
}

ReportObject ReportObject::NewLine(const QString& name, const QRect& rect)
{
    ReportObject o = NewMemo(name, rect, QString());
    o.Kind = ReportObjectKind::Line;
    o.ClassName = QStringLiteral("TfrLineView");
    o.Flags = 0;
    return o;
}

ReportObject ReportObject::NewShape(const QString& name, const QRect& rect, ReportShapeType shape)
{
    ReportObject o = NewMemo(name, rect, QString());
    o.Kind = ReportObjectKind::Shape;
    o.ClassName = QStringLiteral("TfrShapeView");
    o.Flags = 0;
    o.ShapeType = shape;
    return o;
}

// --- pages ---------------------------------------------------------------------------------------

bool ReportPage::IsReportPage() const
{
    // A page with an empty class name counts as a report page.
    return ClassName.isEmpty() || ClassName.compare(QLatin1String("TfrPageReport"), Qt::CaseInsensitive) == 0;
}

QSizeF ReportPage::PaperSizeMM() const
{
    int w = PaperWidth;
    int h = PaperHeight;
    // A known paper number overrides the stored width and height, which are in tenths of a
    // millimetre. Landscape swaps the table's portrait sizes.
    if (const Paper* paper = findPaper(PaperSize)) {
        w = paper->width;
        h = paper->height;
        if (Orientation == poLandscape)
            std::swap(w, h);
    }
    // Sizes outside 1 cm .. 5 m are not paper: A4 is used.
    if (w < 100 || h < 100 || w > 50000 || h > 50000) {
        w = 2100;
        h = 2970;
        if (Orientation == poLandscape)
            std::swap(w, h);
    }
    return QSizeF(w / 10.0, h / 10.0);
}

QSize ReportPage::DesignSize() const
{
    const QSizeF mm = PaperSizeMM();
    // The design size converts millimetres with separate horizontal and vertical dpi. For example,
    // 210 × 297 mm gives 2100 × 90.998 / 254 ≈ 752 by 2970 × 91.626 / 254 ≈ 1071 design units.
    return QSize(qRound(mm.width() * 10 * kDesignDpiX / 254), qRound(mm.height() * 10 * kDesignDpiY / 254));
}

void ReportPage::SetPaper(int paperSize, ReportOrientation orientation, QSizeF customMM)
{
    Orientation = orientation;
    PaperSize = paperSize;
    // For a known number, width and height come from the table and landscape swaps them.
    if (const Paper* paper = findPaper(paperSize)) {
        PaperWidth = paper->width;
        PaperHeight = paper->height;
        if (orientation == poLandscape)
            std::swap(PaperWidth, PaperHeight);
        return;
    }
    // An unknown number becomes the custom size 256 with customMM stored in tenths, without an
    // orientation swap. For example, 100 × 150 mm gives 1000 × 1500.
    PaperSize = 256;
    PaperWidth = qRound(customMM.width() * 10);
    PaperHeight = qRound(customMM.height() * 10);
}

ReportObject* ReportPage::FindObject(const QString& name)
{
    for (ReportObject& o : Objects) {
        // Names are compared without case, and the first match is returned.
        if (o.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &o;
    }
    return nullptr;
}

const ReportObject* ReportPage::FindObject(const QString& name) const
{
    return const_cast<ReportPage*>(this)->FindObject(name);
}

QString ReportPage::UniqueName(const QString& base) const
{
    // Numbering starts at 1 and returns the first free name. For example, "Memo" with Memo1 and
    // Memo2 taken gives "Memo3". Because FindObject ignores case, "memo1" also counts as taken.
    for (int i = 1;; ++i) {
        const QString name = base + QString::number(i);
        if (!FindObject(name))
            return name;
    }
}

// --- the whole report ----------------------------------------------------------------------------

void ReportTemplate::Clear()
{
    *this = ReportTemplate();
}

ReportTemplate ReportTemplate::NewBlank()
{
    ReportTemplate t;
    // A blank template has one page with the page defaults.
    t.Pages.emplace_back();
    return t;
}

void ReportTemplate::LoadFromXML(const TRuvoXMLConfig& xml, const QString& path)
{
    const QDomElement report = xml.FindElement(path);
    if (report.isNull())
        throw ERuvoError(QStringLiteral("No report under \"%1\"").arg(path));
    // Everything is read into a local template and assigned at the end, so a throw leaves *this as
    // it was.
    ReportTemplate t;
    t.Source = report;
    // A missing version reads as 31.
    t.Version = xml.GetInt(path + QStringLiteral("Version/Value"), 31);
    t.Title = xml.GetValue(path + QStringLiteral("Title/Value"), QString());
    t.Subject = xml.GetValue(path + QStringLiteral("Subject/Value"), QString());
    t.KeyWords = xml.GetValue(path + QStringLiteral("KeyWords/Value"), QString());
    t.Comments = xml.GetValue(path + QStringLiteral("Comments/Value"), QString());
    t.ReportAutor = xml.GetValue(path + QStringLiteral("ReportAutor/Value"), QString());
    t.Script = xml.GetValue(path + QStringLiteral("Script/Value"), QString());

    const QString pagesPath = path + QStringLiteral("Pages/");
    t.PrintToDefault = xml.GetBool(pagesPath + QStringLiteral("PrintToDefault/Value"), true);
    t.DoublePass = xml.GetBool(pagesPath + QStringLiteral("DoublePass/Value"), false);
    t.SelectedPrinter = xml.GetValue(pagesPath + QStringLiteral("SelectedPrinter/Value"), QString());
    const QDomElement pages = xml.FindElement(pagesPath);
    const bool hasPageCount = xml.HasValue(pagesPath + QStringLiteral("PageCount/Value"));
    const int pageCount = xml.GetInt(pagesPath + QStringLiteral("PageCount/Value"), 0);
    // Pages are read from the numbered "Page" children, bounded by PageCount when the file has it.
    for (const QDomElement& pageElement : numberedChildren(pages, QStringLiteral("Page"), pageCount, hasPageCount)) {
        const QString pp = childPath(pagesPath, pageElement);
        ReportPage page;
        page.Source = pageElement;
        // A page without a name takes its element's tag, such as "Page1".
        page.Name = xml.GetValue(pp + QStringLiteral("Name/Value"), pageElement.tagName());
        page.ClassName = xml.GetValue(pp + QStringLiteral("ClassName/Value"), QStringLiteral("TfrPageReport"));
        page.Visible = xml.GetBool(pp + QStringLiteral("Visible/Value"), true);
        page.PaperSize = xml.GetInt(pp + QStringLiteral("PgSize/Value"), 9);
        page.PaperWidth = xml.GetInt(pp + QStringLiteral("Width/Value"), 2100);
        page.PaperHeight = xml.GetInt(pp + QStringLiteral("Height/Value"), 2970);
        // Any orientation other than poLandscape, compared without case, reads as portrait.
        page.Orientation = xml.GetValue(pp + QStringLiteral("Orientation/Value"), QString())
                                       .compare(QLatin1String("poLandscape"), Qt::CaseInsensitive) == 0
                               ? poLandscape
                               : poPortrait;
        // The left margin's key is spelled "left" both here and in SaveToXML; the two must stay
        // the same.
        page.MarginLeft = std::clamp(xml.GetInt(pp + QStringLiteral("Margins/left/Value"), 0), 0, 10000);
        page.MarginTop = std::clamp(xml.GetInt(pp + QStringLiteral("Margins/Top/Value"), 0), 0, 10000);
        page.MarginRight = std::clamp(xml.GetInt(pp + QStringLiteral("Margins/Right/Value"), 0), 0, 10000);
        page.MarginBottom = std::clamp(xml.GetInt(pp + QStringLiteral("Margins/Bottom/Value"), 0), 0, 10000);
        page.UseMargins = xml.GetBool(pp + QStringLiteral("UseMargins/Value"), true);
        page.PrintToPrevPage = xml.GetBool(pp + QStringLiteral("PrintToPrevPage/Value"), false);
        page.ColCount = xml.GetInt(pp + QStringLiteral("ColCount/Value"), 1);
        page.ColGap = xml.GetInt(pp + QStringLiteral("ColGap/Value"), 0);
        page.LayoutOrder = xml.GetValue(pp + QStringLiteral("LayoutOrder/Value"), QStringLiteral("loColumns"));
        page.Script = xml.GetValue(pp + QStringLiteral("Script/Value"), QString());

        const bool hasObjectCount = xml.HasValue(pp + QStringLiteral("ObjectCount/Value"));
        const int objectCount = xml.GetInt(pp + QStringLiteral("ObjectCount/Value"), 0);
        for (const QDomElement& objectElement :
             numberedChildren(pageElement, QStringLiteral("Object"), objectCount, hasObjectCount)) {
            ReportObject object;
            // The object's element is kept so that SaveToXML can copy its unmodelled children.
            object.Source = objectElement;
            readObject(xml, childPath(pp, objectElement), object);
            page.Objects.push_back(std::move(object));
        }
        t.Pages.push_back(std::move(page));
    }
    *this = std::move(t);
}

void ReportTemplate::SaveToXML(TRuvoXMLConfig& xml, const QString& path) const
{
    // Start from what was read, without the parts written below.
    QStringList sections = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const QString reportName = sections.isEmpty() ? QStringLiteral("report") : sections.takeLast();
    QDomElement report = adoptElement(xml, Source, sections.join(QLatin1Char('/')), reportName);
    QDomElement pages = report.firstChildElement(QStringLiteral("Pages"));
    if (pages.isNull())
        pages = report.appendChild(xml.Document().createElement(QStringLiteral("Pages"))).toElement();
    // Old numbered pages are removed, so deleted pages do not remain and the ones written below
    // are numbered from 1 again.
    removeChildrenNamedLike(pages, QStringLiteral("Page"));

    xml.SetInt(path + QStringLiteral("Version/Value"), Version);
    xml.SetValue(path + QStringLiteral("Title/Value"), Title);
    xml.SetValue(path + QStringLiteral("Subject/Value"), Subject);
    xml.SetValue(path + QStringLiteral("KeyWords/Value"), KeyWords);
    xml.SetValue(path + QStringLiteral("Comments/Value"), Comments);
    xml.SetValue(path + QStringLiteral("ReportAutor/Value"), ReportAutor);
    xml.SetValue(path + QStringLiteral("Script/Value"), Script);

    const QString pagesPath = path + QStringLiteral("Pages/");
    xml.SetBool(pagesPath + QStringLiteral("PrintToDefault/Value"), PrintToDefault);
    xml.SetBool(pagesPath + QStringLiteral("DoublePass/Value"), DoublePass);
    xml.SetValue(pagesPath + QStringLiteral("SelectedPrinter/Value"), SelectedPrinter);
    // The count is written so that numberedChildren reads exactly these pages back.
    xml.SetInt(pagesPath + QStringLiteral("PageCount/Value"), static_cast<int>(Pages.size()));
    for (size_t i = 0; i < Pages.size(); ++i) {
        const ReportPage& page = Pages[i];
        const QString pageName = QStringLiteral("Page%1").arg(i + 1);
        QDomElement pageElement = adoptElement(xml, page.Source, pagesPath, pageName);
        // The copied page loses its numbered objects, which are written again below from Objects.
        removeChildrenNamedLike(pageElement, QStringLiteral("Object"));
        const QString pp = pagesPath + pageName + QLatin1Char('/');
        xml.SetValue(pp + QStringLiteral("Name/Value"), page.Name);
        xml.SetValue(pp + QStringLiteral("ClassName/Value"), page.ClassName);
        xml.SetBool(pp + QStringLiteral("Visible/Value"), page.Visible);
        // Paper, margins and columns are written only for report pages. Other pages keep whatever
        // their copied elements hold.
        if (page.IsReportPage()) {
            xml.SetInt(pp + QStringLiteral("Width/Value"), page.PaperWidth);
            xml.SetInt(pp + QStringLiteral("Height/Value"), page.PaperHeight);
            xml.SetInt(pp + QStringLiteral("PgSize/Value"), page.PaperSize);
            xml.SetInt(pp + QStringLiteral("Margins/left/Value"), page.MarginLeft);
            xml.SetInt(pp + QStringLiteral("Margins/Top/Value"), page.MarginTop);
            xml.SetInt(pp + QStringLiteral("Margins/Right/Value"), page.MarginRight);
            xml.SetInt(pp + QStringLiteral("Margins/Bottom/Value"), page.MarginBottom);
            xml.SetValue(pp + QStringLiteral("Orientation/Value"), page.Orientation == poLandscape
                                                                       ? QStringLiteral("poLandscape")
                                                                       : QStringLiteral("poPortrait"));
            xml.SetBool(pp + QStringLiteral("UseMargins/Value"), page.UseMargins);
            xml.SetBool(pp + QStringLiteral("PrintToPrevPage/Value"), page.PrintToPrevPage);
            xml.SetInt(pp + QStringLiteral("ColCount/Value"), page.ColCount);
            xml.SetInt(pp + QStringLiteral("ColGap/Value"), page.ColGap);
            xml.SetValue(pp + QStringLiteral("LayoutOrder/Value"), page.LayoutOrder);
        }
        xml.SetValue(pp + QStringLiteral("Script/Value"), page.Script);
        xml.SetInt(pp + QStringLiteral("ObjectCount/Value"), static_cast<int>(page.Objects.size()));
        for (size_t j = 0; j < page.Objects.size(); ++j) {
            const QString objectName = QStringLiteral("Object%1").arg(j + 1);
            // Each object element is copied from its source first, and writeObject then overwrites
            // the modelled values.
            adoptElement(xml, page.Objects[j].Source, pp, objectName);
            writeObject(xml, pp + objectName + QLatin1Char('/'), page.Objects[j]);
        }
    }
}

// --- template text -------------------------------------------------------------------------------

EReportLoadError::EReportLoadError(const QString& detail) : ERuvoError(RS(rsreportloadfailed)), m_detail(detail)
{}

ReportTemplate LoadReportTemplate(const QString& text)
{
    // Empty text gives a template with no pages.
    if (text.isEmpty())
        return {};
    QString xmlText = text;
    // Text that does not begin with '<' is taken as Base64. After decoding, a UTF-8 byte order
    // mark and leading white space are skipped, and the rest must begin with '<'.
    if (!text.startsWith(QLatin1Char('<'))) {
        const QByteArray decoded = Base64ToBytes(text);
        int start = decoded.startsWith("\xEF\xBB\xBF") ? 3 : 0;
        while (start < decoded.size() && QChar::isSpace(static_cast<uchar>(decoded.at(start))))
            ++start;
        if (start >= decoded.size() || decoded.at(start) != '<')
            throw EReportLoadError(QStringLiteral("the text is neither XML nor Base64 of XML"));
        xmlText = QString::fromUtf8(decoded.mid(start));
    }
    TRuvoXMLConfig xml;
    try {
        xml.LoadFromText(xmlText);
    } catch (const ERuvoError& e) {
        // Parse errors are rethrown as EReportLoadError, with the parser's message as the detail.
        throw EReportLoadError(e.Message());
    }
    // Templates of the program live under "report"; files of the report pack's own tools under "LazReport".
    QString path;
    // "report" is tried before "LazReport", so a document with both is read from "report".
    for (const char* name : {"report", "LazReport"}) {
        if (!xml.FindElement(QLatin1String(name)).isNull()) {
            path = QLatin1String(name) + QLatin1Char('/');
            break;
        }
    }
    if (path.isEmpty())
        throw EReportLoadError(QStringLiteral("no report element under the root element"));
    ReportTemplate report;
    try {
        // Errors from LoadFromXML, such as a missing report element, are rethrown in the same way.
        report.LoadFromXML(xml, path);
    } catch (const ERuvoError& e) {
        throw EReportLoadError(e.Message());
    }
    return report;
}

QString SaveReportTemplate(const ReportTemplate& report)
{
    TRuvoXMLConfig xml;
    // A fresh configuration is used, so adoptElement imports each kept element into it. The
    // "report/" path is the one LoadReportTemplate tries first.
    report.SaveToXML(xml, QStringLiteral("report/"));
    return xml.SaveToText();
}
