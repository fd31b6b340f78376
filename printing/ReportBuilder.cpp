/*
 * Turns a report template into prepared sheets of draw items, and draws one design page for a
 * designer. Build walks the visible report pages. For each, TossObjects sorts the objects into
 * bands and links headers, footers, followers and child bands. FormPage then prints the title, the
 * headers, the nested data loops of DoLoop and the closing bands. ShowBand, DoDraw, LayoutBand and
 * PlaceFlowing turn a band into items and place them at the current height, starting a sheet
 * through NewPage when they do not fit. Memo texts get their values from the report's OnGetValue
 * callback first, then from built-in names. A Builder keeps its position and pending bands across
 * these calls, and Build moves its result out, so each Builder serves one call.
 */
#include "printing/ReportBuilder.h"

#include "printing/ReportExpression.h"
#include "printing/ReportObjectLayout.h"

#include <QDate>
#include <QDateTime>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

namespace {

// Bracketed values nested deeper than this evaluate as empty, which ends a value that names
// itself.
constexpr int kMaxValueDepth = 8;
// The report pack's printer offset used when a page asks for margins but gives none (5 mm).
constexpr int kDefaultOffset = 18;

// One row per data level (master, detail, subdetail), each holding the header, data and footer
// band types. DoLoop(level) reads row level - 1.
const ReportBandType kLevels[3][3] = {{btMasterHeader, btMasterData, btMasterFooter},
                                      {btDetailHeader, btDetailData, btDetailFooter},
                                      {btSubDetailHeader, btSubDetailData, btSubDetailFooter}};

bool isDataType(ReportBandType t)
{
    return t == btMasterData || t == btDetailData || t == btSubDetailData;
}

// One band object of a design page, with the other objects whose top lies within its height. Next
// links the bands of the same type in Y order. Header and Footer are set only for data bands.
// LocalPos and GlobalPos feed the LINE# and LINETHROUGH# values.
struct Band
{
    const ReportObject* View = nullptr;
    ReportBandType Type = btNone;
    double Y = 0;
    double Height = 0;
    quint16 Flags = 0;
    bool Visible = true;
    std::vector<const ReportObject*> Objects;
    Band* Next = nullptr;
    Band* Header = nullptr;
    Band* Footer = nullptr;
    Band* ChildBand = nullptr;
    // LocalPos starts again at 1 each time the band's dataset is opened, while GlobalPos keeps
    // counting over the whole design page.
    int LocalPos = 1;
    int GlobalPos = 1;

    bool Stretched() const { return Flags & flStretched; }
    QString DatasetName() const { return View ? View->DatasetStr.trimmed() : QString(); }
};

struct PageBands
{
    std::vector<std::unique_ptr<Band>> All;
    // Sized btNone + 1, so that every band type value indexes it.
    std::array<Band*, btNone + 1> First{};
    Band Loose; // objects in no band, printed once where they stand
};

// Walks either a dataset given by the report's callbacks or a plain count of records. A user
// dataset with no Eof callback counts as empty. With no user dataset, Eof comes after count calls
// of Next.
class DatasetCursor
{
public:
    DatasetCursor(const ReportDataset* user, int count) : m_user(user), m_count(count) {}

    void First()
    {
        m_pos = 0;
        if (m_user && m_user->First)
            m_user->First();
    }
    void Next()
    {
        ++m_pos;
        if (m_user && m_user->Next)
            m_user->Next();
    }
    bool Eof() const
    {
        if (m_user)
            return !m_user->Eof || m_user->Eof();
        return m_pos >= m_count;
    }

private:
    const ReportDataset* m_user;
    int m_count;
    int m_pos = 0;
};

class Builder
{
public:
    Builder(const Report& report, int totalPages) : m_report(report), m_totalPages(totalPages) {}

    // The objects of a design page where they stand, texts as written, for a designer to draw.
    PreparedPage Design(const ReportPage& page)
    {
        // Design mode keeps invisible objects, shows memo texts as written and uses each picture
        // as designed.
        m_design = true;
        m_page = &page;
        // One band as tall as the page at Y 0, so that every object keeps its page position.
        Band all;
        all.Height = page.DesignSize().height();
        for (const ReportObject& o : page.Objects) {
            if (!o.IsBand() && o.Kind != ReportObjectKind::Other)
                all.Objects.push_back(&o);
        }
        PreparedPage sheet;
        sheet.PaperMM = page.PaperSizeMM();
        sheet.Design = page.DesignSize();
        for (ReportBandImage::Item& item : LayoutBand(all).Items)
            sheet.Items.push_back(std::move(item.Draw));
        return sheet;
    }

    PreparedReport Build()
    {
        // The report's own print date when valid, otherwise the time of the build. DATE and TIME
        // show this value.
        m_printDate =
            IsValidDate(m_report.PrintDate) ? DateTimeToQDateTime(m_report.PrintDate) : DateTimeToQDateTime(Now());
        m_out.Title = m_report.Template.Title;
        for (const ReportPage& page : m_report.Template.Pages) {
            if (page.IsReportPage() && page.Visible)
                FormPage(page);
        }
        // The result is moved out, which leaves this builder empty.
        return std::move(m_out);
    }

private:
    // --- bands of a page ----------------------------------------------------------------------

    void TossObjects(const ReportPage& page)
    {
        // An object goes to the first band whose span contains its top, both ends included. Types
        // are taken in order; within a type, bands are taken in page order, since the sort comes
        // after placement. For example, an object at Top 120 lies both in a band at Y 100 of
        // height 20 and in a band at Y 120, and goes to whichever is reached first. Objects in no
        // band become Loose.
        m_bands = PageBands();
        std::vector<Band*> byType[btNone + 1];
        for (const ReportObject& o : page.Objects) {
            if (!o.IsBand())
                continue;
            auto band = std::make_unique<Band>();
            band->View = &o;
            band->Type = o.BandType;
            band->Y = o.Top;
            // Negative heights count as 0.
            band->Height = std::max(0, o.Height);
            band->Flags = o.Flags;
            band->Visible = o.Visible;
            byType[o.BandType].push_back(band.get());
            m_bands.All.push_back(std::move(band));
        }
        std::vector<bool> placed(page.Objects.size(), false);
        for (int t = btReportTitle; t <= btChild; ++t) {
            for (Band* band : byType[t]) {
                for (size_t i = 0; i < page.Objects.size(); ++i) {
                    const ReportObject& o = page.Objects[i];
                    if (placed[i] || o.IsBand() || o.Kind == ReportObjectKind::Other)
                        continue;
                    if (o.Top >= band->Y && o.Top <= band->Y + band->Height) {
                        band->Objects.push_back(&o);
                        placed[i] = true;
                    }
                }
            }
            std::stable_sort(byType[t].begin(), byType[t].end(),
                             [](const Band* a, const Band* b) { return a->Y < b->Y; });
            for (size_t i = 0; i + 1 < byType[t].size(); ++i)
                byType[t][i]->Next = byType[t][i + 1];
            m_bands.First[static_cast<size_t>(t)] = byType[t].empty() ? nullptr : byType[t].front();
        }
        m_bands.Loose.Type = btNone;
        for (size_t i = 0; i < page.Objects.size(); ++i) {
            if (!placed[i] && !page.Objects[i].IsBand() && page.Objects[i].Kind != ReportObjectKind::Other)
                m_bands.Loose.Objects.push_back(&page.Objects[i]);
        }
        // A header belongs to the first data band below it, a footer to the last data band above it.
        for (const auto& level : kLevels) {
            // A header goes to the first data band below its bottom, and only when that band has
            // no header yet. The break ensures no later band is considered.
            for (Band* header : byType[level[0]]) {
                for (Band* data : byType[level[1]]) {
                    if (data->Y > header->Y + header->Height) {
                        if (!data->Header)
                            data->Header = header;
                        break;
                    }
                }
            }
            // A footer goes to the last data band whose bottom is at or above the footer's top.
            // For example, with data at Y 100 (height 20) and Y 200 (height 20), a footer at Y 130
            // goes to the first band, because 120 ≤ 130 while 220 > 130.
            for (Band* footer : byType[level[2]]) {
                Band* owner = nullptr;
                for (Band* data : byType[level[1]]) {
                    if (data->Y + data->Height > footer->Y)
                        break;
                    owner = data;
                }
                if (owner && !owner->Footer)
                    owner->Footer = footer;
            }
        }
        // A band's Child names a child band, compared trimmed and without case. Only bands of type
        // btChild qualify, and a band never becomes its own child.
        for (const auto& band : m_bands.All) {
            const QString child = band->View->Child.trimmed();
            if (child.isEmpty())
                continue;
            for (Band* candidate : byType[btChild]) {
                if (candidate->View->Name.compare(child, Qt::CaseInsensitive) == 0 && candidate != band.get()) {
                    band->ChildBand = candidate;
                    break;
                }
            }
        }
    }

    Band* FirstBand(ReportBandType type) const { return m_bands.First[static_cast<size_t>(type)]; }
    // Room to reserve for a fixed band: the height of the first band of that type, or 0 when there
    // is none, it is hidden or it holds no objects.
    double BandHeightOf(ReportBandType type) const
    {
        const Band* b = FirstBand(type);
        return b && !b->Objects.empty() && b->Visible ? b->Height : 0;
    }

    // --- sheets --------------------------------------------------------------------------------

    double TopMargin() const
    {
        // No margins means 0; a margin of 0 means the default offset.
        if (!m_page->UseMargins)
            return 0;
        return m_page->MarginTop == 0 ? kDefaultOffset : m_page->MarginTop;
    }

    // For example, with a design height of 1123, margins on, MarginBottom 0 and a page footer 40
    // high, the bottom is 1123 - 18 - 40 = 1065. Flowing bands stop there, and the page footer is
    // placed from there.
    double BottomMargin() const
    {
        const double height = m_page->DesignSize().height();
        double bottom = height;
        if (m_page->UseMargins)
            bottom = m_page->MarginBottom == 0 ? height - kDefaultOffset : height - m_page->MarginBottom;
        return bottom - BandHeightOf(btPageFooter);
    }

    void AddSheet()
    {
        // With MaxPages 100, the sheet that would be the 101st throws EReportLimit instead.
        if (static_cast<int>(m_out.Pages.size()) >= m_report.MaxPages)
            throw EReportLimit(QStringLiteral("Report error: more than %1 pages").arg(m_report.MaxPages));
        PreparedPage sheet;
        sheet.PaperMM = m_page->PaperSizeMM();
        sheet.Design = m_page->DesignSize();
        m_out.Pages.push_back(std::move(sheet));
        m_curBottomY = BottomMargin();
        m_curY = TopMargin();
    }

    int SheetIndex() const { return static_cast<int>(m_out.Pages.size()) - 1; }
    // Whether a new sheet would give a band more room than it has here.
    bool NewSheetHelps() const
    {
        // True only when something already stands below the headers a new sheet would repeat. A
        // band too tall for a whole sheet is then split, instead of starting sheet after sheet.
        // 0.5 absorbs rounding.
        return m_curY > TopMargin() + BandHeightOf(btPageHeader) + BandHeightOf(btColumnHeader) + 0.5;
    }

    void NewPage(Band* causedBy)
    {
        // The bands shown below while the sheet changes cannot start a sheet of their own.
        if (m_inNewPage)
            return;
        m_inNewPage = true;
        // Order: the column footer closes the old sheet, every sheet not yet footed gets its page
        // footer, and then the new sheet gets its overlay and headers.
        ShowBand(FirstBand(btColumnFooter));
        DrawPageFooters();
        AddSheet();
        ShowBand(FirstBand(btOverlay));
        ShowBand(FirstBand(btPageHeader));
        ShowBand(FirstBand(btColumnHeader));
        m_inNewPage = false;
        // The repeated header of the data band that caused the break comes after the flag is
        // cleared, so it is placed and split like any other band.
        if (causedBy && isDataType(causedBy->Type) && causedBy->Header &&
            (causedBy->Header->Flags & flBandRepeatHeader))
            ShowBand(causedBy->Header);
    }

    // Draws the page footer on every sheet from m_footerFrom on. The report's first sheet (index
    // 0) gets it only with flBandOnFirstPage. m_footerSheet sends the items, and the PAGE# value,
    // to that sheet instead of the last one.
    void DrawPageFooters()
    {
        Band* footer = FirstBand(btPageFooter);
        while (m_footerFrom < static_cast<int>(m_out.Pages.size())) {
            if (footer && (m_footerFrom != 0 || (footer->Flags & flBandOnFirstPage))) {
                m_footerSheet = m_footerFrom;
                ShowBand(footer);
                m_footerSheet = -1;
            }
            ++m_footerFrom;
        }
    }

    // --- one design page ---------------------------------------------------------------------

    void FormPage(const ReportPage& page)
    {
        m_page = &page;
        TossObjects(page);
        AddSheet();
        const int firstSheet = SheetIndex();
        ShowBand(FirstBand(btOverlay));
        // Objects outside any band are placed once, at their design Y on the first sheet.
        PlaceBand(LayoutBand(m_bands.Loose), 0);
        ShowBand(FirstBand(btReportTitle));
        // A title that spilled onto further sheets has already had the headers printed by NewPage.
        if (SheetIndex() == firstSheet) {
            Band* header = FirstBand(btPageHeader);
            if (header && (header->Flags & flBandOnFirstPage))
                ShowBand(header);
            ShowBand(FirstBand(btColumnHeader));
        }

        // The deepest level whose first data band holds objects decides how far DoLoop goes.
        m_maxLevel = 0;
        for (int level = 0; level < 3; ++level) {
            const Band* data = FirstBand(kLevels[level][1]);
            if (data && !data->Objects.empty())
                m_maxLevel = level + 1;
        }
        // The master loop runs even when no data band prints anything: its records still drive the levels below.
        m_maxLevel = std::max(m_maxLevel, 1);
        m_stack.clear();
        DoLoop(1);

        ShowBand(FirstBand(btColumnFooter));
        ShowBand(FirstBand(btReportSummary));
        Band* footer = FirstBand(btPageFooter);
        if (footer && (footer->Flags & flBandOnLastPage))
            DrawPageFooters();
        // Without flBandOnLastPage, the sheets not yet footed stay without a page footer. The next
        // design page starts counting footers after them.
        m_footerFrom = static_cast<int>(m_out.Pages.size());
    }

    // --- data --------------------------------------------------------------------------------

    DatasetCursor OpenDataset(const Band& band) const
    {
        // The band's dataset name, or for master data the report's own dataset. A name starting
        // with 1 to 9 is a fixed record count: "3" gives 3 records, and "3x" fails toInt and gives
        // 0. A found dataset is walked through its callbacks. Anything else gives
        // UnknownDatasetRecords records, with negative numbers giving 0.
        QString name = band.DatasetName();
        if (name.isEmpty() && band.Type == btMasterData)
            name = m_report.Dataset.trimmed();
        if (!name.isEmpty() && name.at(0) >= QLatin1Char('1') && name.at(0) <= QLatin1Char('9')) {
            bool ok = false;
            const int count = name.toInt(&ok);
            return DatasetCursor(nullptr, ok ? count : 0);
        }
        if (const ReportDataset* user = m_report.FindDataset(name))
            return DatasetCursor(user, 0);
        return DatasetCursor(nullptr, std::max(0, m_report.UnknownDatasetRecords));
    }

    bool HasOwnDataset(const Band& band) const
    {
        return !band.DatasetName().isEmpty() || (band.Type == btMasterData && !m_report.Dataset.trimmed().isEmpty());
    }

    // The count runs over every loop of the build and throws once it passes MaxRecords.
    void CountRecord()
    {
        if (++m_records > m_report.MaxRecords)
            throw EReportLimit(QStringLiteral("Report error: more than %1 records").arg(m_report.MaxRecords));
    }

    // Prints the headers and data bands waiting on the stack, in the order they were pushed. This
    // happens only once a record of the deepest level prints.
    void ShowStack()
    {
        const std::vector<Band*> stack = std::move(m_stack);
        m_stack.clear();
        for (Band* b : stack)
            ShowBand(b);
    }

    // Runs the data bands of a level over their datasets. Each record pushes its band, and an
    // inner level that prints anything empties the stack. A stack still holding entries after the
    // inner loop means that level printed nothing for this record. The band is then printed anyway
    // only with flBandPrintIfSubsetEmpty; otherwise it is dropped and does not advance its
    // counters. For example, a master with 2 records whose detail is empty for the first and has 1
    // record for the second prints only the header, the second master record, the detail and the
    // footer.
    void DoLoop(int level)
    {
        Band* b = FirstBand(kLevels[level - 1][1]);
        if (!b) {
            // A level without a data band of its own runs the levels below it once.
            if (level < m_maxLevel)
                DoLoop(level + 1);
            return;
        }
        bool firstOfLevel = true;
        while (b) {
            // Data bands after the first that name no dataset print with the band before them.
            if (!firstOfLevel && !HasOwnDataset(*b))
                break;
            firstOfLevel = false;
            DatasetCursor dataset = OpenDataset(*b);
            dataset.First();
            b->LocalPos = 1;
            if (!dataset.Eof()) {
                if (b->Header)
                    m_stack.push_back(b->Header);
                while (!dataset.Eof()) {
                    CountRecord();
                    m_stack.push_back(b);
                    bool printed = true;
                    if (level < m_maxLevel) {
                        DoLoop(level + 1);
                        if (!m_stack.empty()) {
                            if (b->Flags & flBandPrintIfSubsetEmpty) {
                                ShowStack();
                            } else {
                                m_stack.pop_back();
                                printed = false;
                            }
                        }
                    } else {
                        ShowStack();
                    }
                    dataset.Next();
                    if (printed) {
                        ++b->GlobalPos;
                        ++b->LocalPos;
                        if (!dataset.Eof() && (b->Flags & flBandNewPageAfter))
                            NewPage(b);
                    }
                }
                // An empty stack means something printed, so the footer follows. Otherwise the
                // last pending entry is taken off unprinted and no footer is drawn.
                if (m_stack.empty())
                    ShowBand(b->Footer);
                else
                    m_stack.pop_back();
            } else if (b->Flags & flBandPrintIfSubsetEmpty) {
                ShowBand(b->Header);
                ShowBand(b->Footer);
            }
            // A later band of the same type with its own dataset runs its own loop. One without a
            // dataset ends the loop at the check above and prints as a follower in ShowBand.
            b = b->Next;
        }
    }

    // --- values --------------------------------------------------------------------------------

    QVariant ValueOf(const QString& name, int depth) const
    {
        // The callback comes first, so it can override any built-in name. Built-in names are then
        // matched trimmed and without case. PAGE# is 1-based and refers to the sheet being footed
        // while footers are drawn. LINE# and LINETHROUGH# come from the band being laid out.
        QVariant value;
        if (m_report.OnGetValue)
            m_report.OnGetValue(name, value);
        if (value.isValid())
            return value;
        const QString upper = name.trimmed().toUpper();
        if (upper == QLatin1String("PAGE#"))
            return (m_footerSheet >= 0 ? m_footerSheet : SheetIndex()) + 1;
        if (upper == QLatin1String("DATE"))
            return m_printDate.date();
        if (upper == QLatin1String("TIME"))
            return QLocale().toString(m_printDate.time(), QLocale::ShortFormat);
        if (upper == QLatin1String("LINE#"))
            return m_currentBand ? m_currentBand->LocalPos : 1;
        if (upper == QLatin1String("LINETHROUGH#"))
            return m_currentBand ? m_currentBand->GlobalPos : 1;
        if (upper == QLatin1String("TOTALPAGES"))
            return m_totalPages;
        if (upper == QLatin1String("REPORTTITLE"))
            return m_report.Template.Title;
        if (depth >= kMaxValueDepth)
            return {};
        // Inside an expression, bracketed parts are resolved recursively with one more level of
        // depth. Unbracketed names go only to the callback, never to the built-in names.
        return EvaluateReportExpression(name, [this, depth](const QString& inner, bool bracketed) {
            if (bracketed)
                return ValueOf(inner, depth + 1);
            QVariant v;
            if (m_report.OnGetValue)
                m_report.OnGetValue(inner, v);
            return v;
        });
    }

    QString ResolveText(const QString& inner, const ReportObject& view) const
    {
        QString name = inner;
        int format = view.Format;
        QString formatStr = view.FormatStr;
        // "[Name #N0.00]" gives the value its own display format.
        const qsizetype hash = inner.indexOf(QLatin1String(" #"));
        if (hash >= 0 && hash + 2 < inner.size()) {
            name = inner.left(hash);
            ParseFormatSuffix(inner.mid(hash + 2), format, formatStr);
        }
        const QVariant value = ValueOf(name, 0);
        // With flHideZeros, a value that converts to the number 0 prints as empty text.
        if (view.Flags & flHideZeros) {
            double d = 0;
            if (ReportValueToNumber(value, d) && d == 0)
                return {};
        }
        return FormatReportValue(value, format, formatStr);
    }

    // Turns a format suffix into the format code and string. The caller guarantees at least one
    // character. A leading digit gets an "N" put before it. The last '.', ',' or '-' adds its
    // character code, becomes '.', and with a digit after N adds 256 times the number after it,
    // capped at 20. For example, "2,3" becomes "N2,3", and with 0x01000000 + 0x00010000 + 44 + 768
    // it yields "N2.3". For "N#.##", 46 and 0x00040000 are added and the string is "#.##". D, d,
    // T, t and B, b keep the rest as the string. Other letters change nothing.
    static void ParseFormatSuffix(QString suffix, int& format, QString& formatStr)
    {
        const QChar first = suffix.at(0);
        if (first.isDigit() || first == QLatin1Char('N') || first == QLatin1Char('n')) {
            if (first.isDigit())
                suffix.prepend(QLatin1Char('N'));
            format = 0x01000000;
            const bool fixed = suffix.size() > 1 && suffix.at(1).isDigit();
            if (fixed)
                format += 0x00010000;
            for (qsizetype i = suffix.size() - 1; i > 0; --i) {
                const QChar c = suffix.at(i);
                if (c == QLatin1Char('.') || c == QLatin1Char(',') || c == QLatin1Char('-')) {
                    format += c.unicode();
                    suffix[i] = QLatin1Char('.');
                    if (fixed) {
                        qsizetype j = i + 1;
                        while (j < suffix.size() && suffix.at(j).isDigit())
                            ++j;
                        format += 256 * std::min(20, suffix.mid(i + 1, j - i - 1).toInt());
                    }
                    break;
                }
            }
            if (!fixed) {
                suffix = suffix.mid(1);
                format += 0x00040000;
            }
            formatStr = suffix;
        } else if (QStringLiteral("DdTt").contains(first)) {
            format = 0x02040000;
            formatStr = suffix.mid(1);
        } else if (first == QLatin1Char('B') || first == QLatin1Char('b')) {
            format = 0x04040000;
            formatStr = suffix.mid(1);
        }
    }

    // --- laying out a band -------------------------------------------------------------------

    QString MemoText(const ReportObject& o, QImage* picture) const
    {
        ReportEnteredObject entered{o, o.Memo, o.Picture};
        bool expand = true;
        if (m_report.OnEnterRect) {
            m_report.OnEnterRect(entered);
            expand = entered.Text == o.Memo;
        }
        if (picture)
            *picture = entered.Picture;
        if (!expand)
            return ReportPrintableText(entered.Text);
        QStringList lines;
        for (const QString& line : ReportMemoLines(o.Memo))
            lines << ExpandReportVariables(line, [this, &o](const QString& inner) { return ResolveText(inner, o); });
        return ReportPrintableText(lines.join(QLatin1Char('\n')));
    }

    ReportBandImage LayoutBand(Band& band)
    {
        // This makes LINE# refer to this band. ShowBand restores the previous band.
        m_currentBand = &band;
        ReportBandImage image;
        struct Prepared
        {
            const ReportObject* Object;
            QRectF Rect;
            ReportMemoLayout Memo;
            QImage Picture;
        };
        std::vector<Prepared> objects;
        objects.reserve(band.Objects.size());
        // A stretched band grows to the lowest bottom of its memo texts. For example, with a band
        // height of 20 and a memo at top 5 with 40 of text, the height becomes 45. Stretched memos
        // then reach 45, lines of height 0 move down by 25, and other stretched lines lengthen.
        double height = band.Height;
        for (const ReportObject* o : band.Objects) {
            if (!o->Visible && !m_design)
                continue;
            // Rectangles are relative to the band's top; negative sizes count as 0.
            Prepared p{o, QRectF(o->Left, o->Top - band.Y, std::max(0, o->Width), std::max(0, o->Height)), {}, {}};
            if (o->Kind == ReportObjectKind::Memo) {
                const QString text = m_design ? ReportPrintableText(o->Memo) : MemoText(*o, nullptr);
                p.Memo = LayoutReportMemo(*o, p.Rect, text);
                if (band.Stretched())
                    height = std::max(height, p.Rect.top() + p.Memo.TextHeight);
            } else if (o->Kind == ReportObjectKind::Picture) {
                if (m_design)
                    p.Picture = o->Picture;
                else
                    MemoText(*o, &p.Picture);
            }
            objects.push_back(std::move(p));
        }
        if (band.Stretched()) {
            for (Prepared& p : objects) {
                if (!(p.Object->Flags & flStretched))
                    continue;
                if (p.Object->Kind == ReportObjectKind::Memo)
                    p.Rect.setHeight(std::max(0.0, height - p.Rect.top()));
                else if (p.Object->Kind == ReportObjectKind::Line) {
                    if (p.Object->Height == 0)
                        p.Rect.translate(0, height - band.Height);
                    else
                        p.Rect.setHeight(std::max(0.0, height - p.Rect.top()));
                }
            }
        }
        for (const Prepared& p : objects) {
            switch (p.Object->Kind) {
            case ReportObjectKind::Memo:
                EmitReportMemo(image, *p.Object, p.Rect, p.Memo);
                break;
            case ReportObjectKind::Picture:
                EmitReportPicture(image, *p.Object, p.Rect, p.Picture);
                break;
            case ReportObjectKind::Line:
                EmitReportLine(image, *p.Object, p.Rect);
                break;
            case ReportObjectKind::Shape:
                EmitReportShape(image, *p.Object, p.Rect);
                break;
            case ReportObjectKind::Band:
            case ReportObjectKind::Other:
                break;
            }
        }
        image.Height = height;
        return image;
    }

    // --- placing a band on sheets ------------------------------------------------------------

    void PlacePiece(const ReportBandImage& image, double from, double to, double sheetY, bool whole)
    {
        PreparedPage& sheet = m_footerSheet >= 0 ? m_out.Pages[static_cast<size_t>(m_footerSheet)] : m_out.Pages.back();
        const double shift = sheetY - from;
        // The clip is very wide, so it cuts only at the top and bottom of the piece.
        const QRectF window(-1.0e6, sheetY, 2.0e6, to - from);
        for (const ReportBandImage::Item& item : image.Items) {
            if (!whole) {
                if (item.KeepWhole ? (item.Top < from - 0.001 || item.Bottom > to + 0.001)
                                   : (item.Bottom < from || item.Top > to))
                    continue;
            }
            ReportDrawItem d = item.Draw;
            d.Rect.translate(0, shift);
            d.Line.translate(0, shift);
            d.Origin += QPointF(0, shift);
            if (!d.Clip.isEmpty())
                d.Clip.translate(0, shift);
            if (!whole)
                d.Clip = d.Clip.isEmpty() ? window : d.Clip.intersected(window);
            sheet.Items.push_back(std::move(d));
        }
    }

    void PlaceBand(const ReportBandImage& image, double sheetY) { PlacePiece(image, 0, image.Height, sheetY, true); }

    // Places a flowing band at the current position, across sheets when it does not fit on one.
    void PlaceFlowing(Band& band, const ReportBandImage& image)
    {
        if (m_inNewPage) {
            // Headers of a new sheet are never split.
            PlaceBand(image, m_curY);
            m_curY += image.Height;
            return;
        }
        // The column footer needs no room held back for itself.
        const double footerRoom = &band == FirstBand(btColumnFooter) ? 0 : BandHeightOf(btColumnFooter);
        double from = 0;
        for (;;) {
            // When headers and footers leave (almost) no room, a piece takes a quarter of the sheet over them
            // rather than creating thousands of sheets.
            const double room = std::max(m_curBottomY - footerRoom - m_curY, m_page->DesignSize().height() / 4.0);
            if (image.Height - from <= room + 0.001) {
                PlacePiece(image, from, image.Height, m_curY, from == 0);
                m_curY += image.Height - from;
                return;
            }
            // The cut moves up to the top of any line it would split. The scan repeats, because a
            // moved cut can cross another line. A line already starting at from that is taller
            // than the room is cut at the room after all. For example, with room 300 and a line at
            // 290..310, the first piece is 0..290 and the next sheet goes on from 290.
            double cut = from + room;
            // Move the cut up to the top of any line of text it would go through.
            for (bool moved = true; moved;) {
                moved = false;
                for (const ReportBandImage::Item& item : image.Items) {
                    if (item.KeepWhole && item.Top < cut - 0.001 && item.Bottom > cut + 0.001 &&
                        item.Top > from + 0.001) {
                        cut = item.Top;
                        moved = true;
                    }
                }
            }
            if (cut <= from + 0.001)
                cut = from + room;
            PlacePiece(image, from, cut, m_curY, false);
            m_curY += cut - from;
            from = cut;
            NewPage(&band);
        }
    }

    // Only a band that shows the page number is laid out again after a break, because its text
    // changes with the sheet.
    bool MentionsPage(const Band& band) const
    {
        for (const ReportObject* o : band.Objects) {
            if (o->Memo.contains(QLatin1String("PAGE#"), Qt::CaseInsensitive))
                return true;
        }
        return false;
    }

    // Page footers go to the top of the footer area, and overlays go to their design Y. Other
    // bands flow from the current height. A plain band decides on a new sheet by its design height
    // before layout, a stretched one by its laid-out height. With flBandPageBreak, the band is
    // split by PlaceFlowing instead of moving whole to a new sheet.
    void DoDraw(Band& band)
    {
        if (band.Objects.empty())
            return;
        if (band.Type == btPageFooter) {
            PlaceBand(LayoutBand(band), m_curBottomY);
            return;
        }
        if (band.Type == btOverlay) {
            PlaceBand(LayoutBand(band), band.Y);
            return;
        }
        const double footerRoom = &band == FirstBand(btColumnFooter) ? 0 : BandHeightOf(btColumnFooter);
        if (!band.Stretched()) {
            if (!m_inNewPage && !(band.Flags & flBandPageBreak) && m_curY + band.Height > m_curBottomY - footerRoom &&
                NewSheetHelps())
                NewPage(&band);
            const ReportBandImage image = LayoutBand(band);
            PlaceFlowing(band, image);
            return;
        }
        ReportBandImage image = LayoutBand(band);
        if (!m_inNewPage && !(band.Flags & flBandPageBreak) && m_curY + image.Height > m_curBottomY - footerRoom &&
            NewSheetHelps()) {
            NewPage(&band);
            if (MentionsPage(band))
                image = LayoutBand(band);
        }
        PlaceFlowing(band, image);
    }

    // Prints the band's child band. The chain of bands whose children are being shown stops a loop
    // of children naming each other.
    void ShowChild(Band* band)
    {
        // Child bands that name each other print once.
        if (!band->ChildBand || std::find(m_childChain.begin(), m_childChain.end(), band) != m_childChain.end())
            return;
        m_childChain.push_back(band);
        ShowBand(band->ChildBand);
        m_childChain.pop_back();
    }

    // Prints a band with its followers and its child. An invisible band prints only its child, and
    // only with flBandPrintChildIfNotVisible. A data band's own new-page flag is handled between
    // records in DoLoop. Other bands, except group headers and page footers, start a new sheet
    // after themselves when flagged.
    void ShowBand(Band* band)
    {
        if (!band || std::find(m_childChain.begin(), m_childChain.end(), band) != m_childChain.end())
            return;
        Band* previous = m_currentBand;
        if (!band->Visible) {
            if (band->Flags & flBandPrintChildIfNotVisible)
                ShowChild(band);
            return;
        }
        if (band->Objects.empty())
            return;
        if (isDataType(band->Type)) {
            DoDraw(*band);
            // Later data bands of the same kind without a dataset print with this one.
            for (Band* follower = band->Next; follower && !HasOwnDataset(*follower); follower = follower->Next) {
                follower->LocalPos = band->LocalPos;
                follower->GlobalPos = band->GlobalPos;
                if (follower->Visible)
                    DoDraw(*follower);
            }
        } else {
            DoDraw(*band);
        }
        m_currentBand = band;
        ShowChild(band);
        if (!isDataType(band->Type) && band->Type != btGroupHeader && band->Type != btPageFooter &&
            (band->Flags & flBandNewPageAfter) && !m_inNewPage)
            NewPage(nullptr);
        m_currentBand = previous;
    }

    const Report& m_report;
    const int m_totalPages;
    QDateTime m_printDate;
    PreparedReport m_out;
    const ReportPage* m_page = nullptr;
    PageBands m_bands;
    // Headers and data bands pushed by DoLoop that print only when a record of the deepest level
    // prints.
    std::vector<Band*> m_stack;
    std::vector<Band*> m_childChain;
    Band* m_currentBand = nullptr;
    int m_maxLevel = 0;
    double m_curY = 0;
    double m_curBottomY = 0;
    // The first sheet that has not had its page footer drawn.
    int m_footerFrom = 0;
    // The sheet a page footer is being drawn on, or -1 when none is.
    int m_footerSheet = -1;
    bool m_inNewPage = false;
    bool m_design = false;
    qint64 m_records = 0;
};

} // namespace

// totalPages is what TOTALPAGES shows; the build itself does not count it.
PreparedReport BuildReport(const Report& report, int totalPages)
{
    Builder builder(report, totalPages);
    return builder.Build();
}

PreparedPage DrawReportDesign(const ReportPage& page)
{
    // An empty report, so design drawing has no callbacks, datasets or print date.
    static const Report noData;
    Builder builder(noData, 0);
    return builder.Design(page);
}

// True at the first memo, on any page, visible or not, that contains "TOTALPAGES" in any case,
// whether or not it is in brackets.
bool ReportUsesTotalPages(const ReportTemplate& report)
{
    for (const ReportPage& page : report.Pages) {
        for (const ReportObject& o : page.Objects) {
            if (o.Memo.contains(QLatin1String("TOTALPAGES"), Qt::CaseInsensitive))
                return true;
        }
    }
    return false;
}
