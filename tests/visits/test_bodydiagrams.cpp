/*
 * Exercises the panel of three body diagrams against a fresh database for each test function. It
 * covers drawing and erasing with synthetic mouse events, storing drawings into visit columns and
 * reading them back, old BMP rows and unreadable column data, the colour button, the layout
 * arithmetic, and the check group read from and written to settings. init builds a database with
 * one client, a new visit and a shown panel loaded from that visit, then installs scripted
 * dialogs; cleanup releases them in reverse order. The helpers pick widgets and columns for a
 * diagram index 0..2 from parallel name and column arrays, so the order of all five arrays must
 * agree. storeAndReload and setColumns go through the database, so the assertions see what was
 * persisted rather than the in-memory visit.
 */
#include "app/ResourceStrings.h"
#include "storage/DatabaseUnit.h"
#include "storage/SettingsUnit.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiTestSupport.h"
#include "visits/BodyDiagramUnit.h"
#include "visits/VisitUnit.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QFile>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>
#include <QSignalSpy>

namespace {

// Indexed by diagram number: 0 the ticks chart, 1 the body outline, 2 the blank sheet; the same
// index selects the entries of PanelNames, ButtonNames, ImageColumns and FormatColumns.
const char* const ImageNames[] = {"ImageBodyTicks", "ImageBody", "ImageBlank"};
const char* const PanelNames[] = {"PanelBodyTicks", "PanelBody", "PanelBlank"};
const char* const ButtonNames[] = {"ButtonEraseBodyTicks", "ButtonEraseBody", "ButtonEraseBlank"};
// The visit column of each diagram.
const TVisitColumn ImageColumns[] = {vcBodyImage2, vcBodyImage, vcImage3};
// Each entry pairs with the image column at the same index; the tests expect "png" here once a
// drawing has been stored.
const TVisitColumn FormatColumns[] = {vcBodyImage2Format, vcBodyImageFormat, vcImage3Format};

// Converts to RGB32 so that pixel() results compare directly with qRgb values and whole-image
// comparisons do not depend on the format the column was stored in.
QImage decode(const QString& data, const QString& format)
{
    QImage image;
    Base64ToImage(data, format, image);
    return image.convertToFormat(QImage::Format_RGB32);
}

// Writes the image through Qt's image writer for the given format name ("PNG" or "BMP") into
// memory and returns the bytes base64-encoded, as the visit columns hold pictures.
QString encode(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return BytesToBase64(bytes);
}

} // namespace

// Qt Test runs init before and cleanup after every slot and every data row, so each case starts
// from a newly created database file and a freshly loaded panel.
class TestBodyDiagrams : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void penDrawsInPictureCoordinates_data();
    void penDrawsInPictureCoordinates();
    void onlyLeftButtonDraws_data();
    void onlyLeftButtonDraws();
    void storeWithoutDrawingLeavesColumns();
    void clearThenStoreEmptiesColumn_data();
    void clearThenStoreEmptiesColumn();
    void eraserRestoresTemplateSquares_data();
    void eraserRestoresTemplateSquares();
    void bmpRowIsWrittenBackAsPng();
    void unreadableColumnShowsTemplate();
    void colourButtonAsksForColour();
    void arrangement_data();
    void arrangement();
    void checkGroupFromSettings_data();
    void checkGroupFromSettings();
    void choiceIsStored();
    void templatesAreShippedPictures();

private:
    // findChild returns null when no child has the name, so a misspelt entry in ImageNames fails
    // at the first use of the widget.
    QWidget* image(int diagram) const { return child<QWidget>(m_panel.get(), ImageNames[diagram]); }
    void press(int diagram, QPoint at, Qt::MouseButton button = Qt::LeftButton);
    void move(int diagram, QPoint to, Qt::MouseButtons buttons = Qt::LeftButton);
    void release(int diagram, QPoint at, Qt::MouseButton button = Qt::LeftButton);
    // A stroke through the points, with moves between the first and the last.
    void stroke(int diagram, const QList<QPoint>& points);
    // The visit as the database holds it after storing the drawings.
    std::unique_ptr<TVisit> storeAndReload();
    void setColumns(int diagram, const QString& data, const QString& format);

    // Lives as long as the test object; every test function gets its own database file inside it,
    // named after the function.
    QTemporaryDir m_dir;
    std::unique_ptr<TRuvoDatabase> m_db;
    std::unique_ptr<TVisit> m_visit;
    std::unique_ptr<TBodyDiagrams> m_panel;
    // Created after the panel in init and destroyed first in cleanup, so the script answers
    // dialogs only while a test body runs.
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    // Every text handed to the status callback of StoreDrawings, in call order; cleared in init so
    // each case starts empty.
    QStringList m_statusTexts;
};

void TestBodyDiagrams::init()
{
    m_db = std::make_unique<TRuvoDatabase>();
    // Data rows of one function share this name, so the remove below drops the previous row's file
    // before CreateDatabase builds a new one.
    m_db->FileName = m_dir.filePath(QStringLiteral("%1.db").arg(QTest::currentTestFunction()));
    QFile::remove(m_db->FileName);
    m_db->CreateDatabase();
    // The visit created below names client 1, which is this row.
    m_db->ExecSQL(QStringLiteral("insert into Client (LastName) values ('Virtanen')"));
    // ID -1 asks for a new visit, so every case starts from a visit with no stored drawings.
    m_visit = std::make_unique<TVisit>(*m_db, -1, 1);
    m_panel = std::make_unique<TBodyDiagrams>();
    // Shown so that isVisible() on the child panels reflects their own state; under a hidden
    // parent every child reports false.
    m_panel->show();
    m_panel->Load(*m_visit);
    // No colours are queued, so the first colour dialog is answered as cancelled, which
    // colourButtonAsksForColour relies on.
    m_dialogs = std::make_unique<ScriptedDialogs>();
    m_statusTexts.clear();
}

void TestBodyDiagrams::cleanup()
{
    // Reverse order of creation: the dialog script goes before the panel, and the visit is
    // released before the database it was loaded from.
    m_dialogs.reset();
    m_panel.reset();
    m_visit.reset();
    m_db.reset();
}

void TestBodyDiagrams::press(int diagram, QPoint at, Qt::MouseButton button)
{
    // Positions are in the image widget's coordinates, which equal picture coordinates unless a
    // stored picture has another size than the widget.
    QTest::mousePress(image(diagram), button, Qt::NoModifier, at);
}

void TestBodyDiagrams::move(int diagram, QPoint to, Qt::MouseButtons buttons)
{
    // QTest::mouseMove carries no buttons.
    QWidget* target = image(diagram);
    // The button is NoButton because a move changes no button; buttons carries the held set, and
    // the global position is mapped from the local one so both describe the same point.
    QMouseEvent event(QEvent::MouseMove, QPointF(to), QPointF(target->mapToGlobal(to)), Qt::NoButton, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

void TestBodyDiagrams::release(int diagram, QPoint at, Qt::MouseButton button)
{
    QTest::mouseRelease(image(diagram), button, Qt::NoModifier, at);
}

void TestBodyDiagrams::stroke(int diagram, const QList<QPoint>& points)
{
    // Press at the first point, a move for each inner point and the release at the last; with two
    // points no move is sent, which is the press-and-release row of the pen test.
    press(diagram, points.first());
    // The bound i + 1 < size leaves out the last point: for three points only the middle one is
    // sent as a move.
    for (qsizetype i = 1; i + 1 < points.size(); ++i) {
        move(diagram, points[i]);
        QVERIFY(m_panel->StrokeInProgress());
    }
    release(diagram, points.last());
    QVERIFY(!m_panel->StrokeInProgress());
}

std::unique_ptr<TVisit> TestBodyDiagrams::storeAndReload()
{
    // The callback records each status text; the pen test expects the saving text followed by an
    // empty string that clears it.
    m_panel->StoreDrawings(*m_visit, [this](const QString& text) { m_statusTexts.append(text); });
    m_visit->Save();
    // A new object read by ID, so the assertions see the stored row rather than the object that
    // wrote it.
    return std::make_unique<TVisit>(*m_db, m_visit->ID());
}

void TestBodyDiagrams::setColumns(int diagram, const QString& data, const QString& format)
{
    // Writes both columns straight into the visit, saves, reads the visit back and loads it into
    // the panel, so the panel shows what the database holds; m_visit is replaced by the reloaded
    // object.
    m_visit->SetText(ImageColumns[diagram], data);
    m_visit->SetText(FormatColumns[diagram], format);
    m_visit->Save();
    m_visit = std::make_unique<TVisit>(*m_db, m_visit->ID());
    m_panel->Load(*m_visit);
}

void TestBodyDiagrams::penDrawsInPictureCoordinates_data()
{
    QTest::addColumn<int>("diagram");
    QTest::addColumn<QSize>("pictureSize"); // of the stored picture; empty for none
    QTest::addColumn<QList<QPoint>>("points");
    QTest::addColumn<QPoint>("inked"); // a picture pixel on the line
    QTest::addColumn<QPoint>("clean"); // a picture pixel off the line

    // Runs from x 40 to 200 along y 60: the inked pixels lie on it, the clean ones sit 10 to 20
    // pixels off it or, for the blank sheet, at x 210 past its end.
    const QList<QPoint> line{{40, 60}, {120, 60}, {200, 60}};
    QTest::newRow("skeleton chart") << 0 << QSize() << line << QPoint(160, 60) << QPoint(160, 80);
    QTest::newRow("body outline") << 1 << QSize() << line << QPoint(80, 60) << QPoint(80, 70);
    QTest::newRow("blank sheet") << 2 << QSize() << line << QPoint(199, 60) << QPoint(210, 60);
    // Mouse up alone finishes the line from the press.
    QTest::newRow("press and release only")
        << 2 << QSize() << QList<QPoint>{{30, 200}, {90, 200}} << QPoint(60, 200) << QPoint(60, 210);
    // A stored picture twice the control's size: px = x * picture width div control width.
    QTest::newRow("larger picture") << 2 << QSize(800, 622) << QList<QPoint>{{100, 100}, {150, 100}, {151, 100}}
                                    << QPoint(250, 200) << QPoint(125, 100);
}

void TestBodyDiagrams::penDrawsInPictureCoordinates()
{
    QFETCH(int, diagram);
    QFETCH(QSize, pictureSize);
    QFETCH(QList<QPoint>, points);
    QFETCH(QPoint, inked);
    QFETCH(QPoint, clean);

    // QSize() is invalid, so only the larger-picture row stores a white picture first; the other
    // rows draw on the template.
    if (pictureSize.isValid()) {
        QImage big(pictureSize, QImage::Format_RGB32);
        big.fill(Qt::white);
        setColumns(diagram, encode(big, "PNG"), QStringLiteral("png"));
    }
    // Taken after any setColumns, so the size and the untouched pixels are compared with the
    // picture the panel actually shows.
    const QImage before = m_panel->Picture(diagram);
    m_panel->SetDrawColor(QColor(200, 0, 0));
    stroke(diagram, points);
    QVERIFY(m_panel->Modified(diagram));

    const std::unique_ptr<TVisit> stored = storeAndReload();
    QCOMPARE(m_statusTexts, (QStringList{RS(rssaving), QString()}));
    QVERIFY(!m_panel->Modified(diagram));
    QCOMPARE(stored->Text(FormatColumns[diagram]), QStringLiteral("png"));
    const QImage picture = decode(stored->Text(ImageColumns[diagram]), QStringLiteral("png"));
    // The stored picture keeps the shown picture's size, 800 x 622 for the larger row, so a
    // drawing is not scaled down to the control.
    QCOMPARE(picture.size(), before.size());
    QCOMPARE(picture.pixel(inked), qRgb(200, 0, 0));
    QCOMPARE(picture.pixel(clean), before.pixel(clean));
    // Only the drawn diagram's column is written; the columns of the other two stay empty.
    for (int other = 0; other < TBodyDiagrams::DiagramCount; ++other) {
        if (other != diagram)
            QVERIFY(stored->Text(ImageColumns[other]).isEmpty());
    }
}

// The left button is not a row because it is the one that draws.
void TestBodyDiagrams::onlyLeftButtonDraws_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::newRow("right") << Qt::RightButton;
    QTest::newRow("middle") << Qt::MiddleButton;
}

void TestBodyDiagrams::onlyLeftButtonDraws()
{
    QFETCH(Qt::MouseButton, button);
    // A press with another button starts no stroke, and the move and release with that button must
    // not draw either.
    press(2, {50, 50}, button);
    QVERIFY(!m_panel->StrokeInProgress());
    move(2, {150, 150}, button);
    release(2, {250, 150}, button);
    // Another button during a left stroke ends it.
    press(2, {50, 100});
    QVERIFY(m_panel->StrokeInProgress());
    // A second button pressed while the left one is held ends the left stroke; the move with both
    // buttons held and the left release afterwards must not resume it.
    press(2, {60, 100}, button);
    QVERIFY(!m_panel->StrokeInProgress());
    move(2, {200, 100}, Qt::LeftButton | button);
    release(2, {250, 100});

    // Nothing was drawn: the diagram is unmodified, still equals its template, and storing leaves
    // its column empty.
    QVERIFY(!m_panel->Modified(2));
    QCOMPARE(m_panel->Picture(2), m_panel->Template(2));
    const std::unique_ptr<TVisit> stored = storeAndReload();
    QVERIFY(stored->Image3().isEmpty());
}

// With nothing drawn, StoreDrawings writes no column, leaves the visit unmodified and never calls
// the status callback.
void TestBodyDiagrams::storeWithoutDrawingLeavesColumns()
{
    for (int d = 0; d < TBodyDiagrams::DiagramCount; ++d)
        QCOMPARE(m_panel->Picture(d), m_panel->Template(d));
    m_panel->StoreDrawings(*m_visit, [this](const QString& text) { m_statusTexts.append(text); });
    QVERIFY(!m_visit->Modified());
    QCOMPARE(m_statusTexts, QStringList{}); // nothing shown, nothing cleared
    for (int d = 0; d < TBodyDiagrams::DiagramCount; ++d) {
        QVERIFY(m_visit->Text(ImageColumns[d]).isEmpty());
        QVERIFY(m_visit->Text(FormatColumns[d]).isEmpty());
    }
}

void TestBodyDiagrams::clearThenStoreEmptiesColumn_data()
{
    QTest::addColumn<int>("diagram");
    QTest::addColumn<bool>("storedBefore"); // the drawing reached the database before the clear
    // Two rows per diagram: cleared before anything was stored, and cleared after the drawing came
    // back from the database.
    for (int d = 0; d < TBodyDiagrams::DiagramCount; ++d) {
        QTest::addRow("%s, drawn and cleared", ImageNames[d]) << d << false;
        QTest::addRow("%s, stored drawing cleared", ImageNames[d]) << d << true;
    }
}

void TestBodyDiagrams::clearThenStoreEmptiesColumn()
{
    QFETCH(int, diagram);
    QFETCH(bool, storedBefore);
    stroke(diagram, {{100, 100}, {180, 140}, {220, 200}});
    // The visit is stored, read back and loaded into the panel, so the erase button acts on a
    // drawing the panel read from the database.
    if (storedBefore) {
        m_visit = storeAndReload();
        QVERIFY(!m_visit->Text(ImageColumns[diagram]).isEmpty());
        m_panel->Load(*m_visit);
    }
    // The erase button restores the template and still counts as a modification, so storing writes
    // the column empty instead of skipping it.
    child<QPushButton>(m_panel.get(), ButtonNames[diagram])->click();
    QVERIFY(m_panel->Modified(diagram));
    QCOMPARE(m_panel->Picture(diagram), m_panel->Template(diagram));
    const std::unique_ptr<TVisit> stored = storeAndReload();
    QVERIFY(stored->Text(ImageColumns[diagram]).isEmpty());
    // The format column is left as it was.
    QCOMPARE(stored->Text(FormatColumns[diagram]), storedBefore ? QStringLiteral("png") : QString());
}

void TestBodyDiagrams::eraserRestoresTemplateSquares_data()
{
    QTest::addColumn<int>("diagram");
    QTest::addColumn<QList<QPoint>>("points");
    // Worked for the body outline: squares at x 60 and 100 cover 55..64 and 95..104, and the
    // rectangle's centre column x 79 lies between them, so it must stay green.
    QTest::addColumn<QRect>("notRestored"); // a spot between two pointer positions
    // The press only remembers its position: squares come at the moves and the release.

    QTest::newRow("body outline") << 1 << QList<QPoint>{{60, 120}, {60, 120}, {100, 120}} << QRect(70, 115, 20, 10);
    QTest::newRow("skeleton chart") << 0 << QList<QPoint>{{90, 150}, {130, 150}, {160, 150}} << QRect(100, 145, 20, 10);
    QTest::newRow("at the corner") << 2 << QList<QPoint>{{1, 2}, {1, 2}, {40, 2}} << QRect(8, 0, 25, 6);
}

void TestBodyDiagrams::eraserRestoresTemplateSquares()
{
    QFETCH(int, diagram);
    QFETCH(QList<QPoint>, points);
    QFETCH(QRect, notRestored);

    // A green picture of the template's size is stored so that every square copied back from the
    // template differs from the untouched pixels.
    const QImage templ = m_panel->Template(diagram);
    QImage green(templ.size(), QImage::Format_RGB32);
    green.fill(qRgb(0, 160, 0));
    setColumns(diagram, encode(green, "PNG"), QStringLiteral("png"));

    // The erase radio button switches the image widget to a cross cursor; the draw button switches
    // it back to the arrow.
    child<QRadioButton>(m_panel.get(), "RadioButtonErase")->click();
    QCOMPARE(image(diagram)->cursor().shape(), Qt::CrossCursor);
    stroke(diagram, points);
    QVERIFY(m_panel->Modified(diagram));

    QImage expected = green;
    // The press point is skipped; each later point gets a 10 x 10 square from (x - 5, y - 5) to (x
    // + 4, y + 4), with left and top clamped at 0, so the corner point (1, 2) gives (0, 0) to (5,
    // 6).
    for (const QPoint& p : points.mid(1)) {
        const QRect square(QPoint(std::max(0, p.x() - 5), std::max(0, p.y() - 5)), QPoint(p.x() + 4, p.y() + 4));
        // Same source and target rectangle, so the template's pixels are copied one to one into
        // the expected picture.
        QPainter(&expected).drawImage(square, templ, square);
    }
    const QImage picture = m_panel->Picture(diagram);
    QCOMPARE(picture, expected);
    // The body outline itself comes back, not only white.
    if (diagram == 1)
        QVERIFY(picture.pixel(60, 120) != qRgb(255, 255, 255));
    // Every pixel down the centre column of notRestored must still be green, which shows that no
    // squares are filled in between two pointer positions.
    for (int y = notRestored.top(); y <= notRestored.bottom(); ++y)
        QCOMPARE(picture.pixel(notRestored.center().x(), y), qRgb(0, 160, 0));

    child<QRadioButton>(m_panel.get(), "RadioButtonDraw")->click();
    QCOMPARE(image(diagram)->cursor().shape(), Qt::ArrowCursor);
}

void TestBodyDiagrams::bmpRowIsWrittenBackAsPng()
{
    // An earlier version stored the body outline as BMP with an empty format column.
    QImage old = m_panel->Template(1);
    // A blue mark over x 300..329, y 40..59 shows later that the old picture's content survives
    // being written back; pixel (310, 50) lies inside it.
    QPainter(&old).fillRect(QRect(300, 40, 30, 20), QColor(0, 0, 255));
    const QString bmp = encode(old, "BMP");
    // The "BM" header confirms that the column really holds BMP data before it is stored with an
    // empty format.
    QVERIFY(Base64ToBytes(bmp).startsWith("BM"));
    // The empty format column must still let the panel read the BMP picture, exactly as it was
    // encoded.
    setColumns(1, bmp, QString());
    QCOMPARE(m_panel->Picture(1), old);

    // Shown and stored untouched: the row stays as it was.
    m_visit = storeAndReload();
    // Without a drawing the column stays byte for byte as it was, and the format column stays
    // empty.
    QCOMPARE(m_visit->BodyImage(), bmp);
    QVERIFY(m_visit->BodyImageFormat().isEmpty());

    m_panel->Load(*m_visit);
    // A press and a release from x 10 to 60 on y 300, drawn in the default black, so pixel (35,
    // 300) must come back black.
    stroke(1, {{10, 300}, {60, 300}});
    const std::unique_ptr<TVisit> stored = storeAndReload();
    // After a drawing the whole picture is written back as PNG with format "png", and the blue
    // mark must still be in it.
    QCOMPARE(stored->BodyImageFormat(), QStringLiteral("png"));
    QVERIFY(Base64ToBytes(stored->BodyImage()).startsWith("\x89PNG"));
    const QImage picture = decode(stored->BodyImage(), stored->BodyImageFormat());
    QCOMPARE(picture.pixel(310, 50), qRgb(0, 0, 255));
    QCOMPARE(picture.pixel(35, 300), qRgb(0, 0, 0));
}

void TestBodyDiagrams::unreadableColumnShowsTemplate()
{
    // The column holds text the panel cannot show as a picture, so the template is shown in its
    // place.
    setColumns(0, QStringLiteral("bm90IGEgcGljdHVyZQ=="), QStringLiteral("png"));
    QCOMPARE(m_panel->Picture(0), m_panel->Template(0));
    // Nothing is written over the column unless the user draws.
    const std::unique_ptr<TVisit> stored = storeAndReload();
    // The column is kept exactly as it was, not replaced by the template.
    QCOMPARE(stored->BodyImage2(), QStringLiteral("bm90IGEgcGljdHVyZQ=="));
}

void TestBodyDiagrams::colourButtonAsksForColour()
{
    QPushButton* button = child<QPushButton>(m_panel.get(), "ColorButtonDrawColor");
    QCOMPARE(button->text(), RS(rsdrawcolor));
    QCOMPARE(m_panel->DrawColor(), QColor(Qt::black));
    // The scripted dialog has no colour queued, so the draw colour stays black.
    button->click(); // cancelled
    QCOMPARE(m_panel->DrawColor(), QColor(Qt::black));
    // Queues the colour the next colour dialog returns.
    m_dialogs->script.colors.push_back(QColor(0, 90, 200));
    button->click();
    QCOMPARE(m_panel->DrawColor(), QColor(0, 90, 200));
    // Both clicks opened a dialog, the cancelled one included.
    QCOMPARE(m_dialogs->script.shown.size(), 2);
    stroke(2, {{20, 20}, {80, 20}});
    // Pixel (50, 20) lies midway along the stroke from x 20 to 80, so it shows the newly chosen
    // colour.
    QCOMPARE(m_panel->Picture(2).pixel(50, 20), qRgb(0, 90, 200));
}

void TestBodyDiagrams::arrangement_data()
{
    QTest::addColumn<QList<bool>>("ticks");
    QTest::addColumn<bool>("wide");
    QTest::addColumn<QList<QPoint>>("positions"); // of the ticked panels, in order
    QTest::addColumn<QSize>("size");              // 0 height: the check group's bottom

    // The controls column is 136 wide, as asserted below, followed by an 8-pixel gap; each panel
    // is 408 x 373 followed by 8, a pitch of 416.
    const int x0 = 136 + 8;
    QTest::newRow("two, narrow") << QList<bool>{true, false, true} << false << QList<QPoint>{{x0, 4}, {x0, 4 + 373 + 8}}
                                 << QSize(x0 + 408 + 8, 4 + 2 * 373 + 8 + 4);
    QTest::newRow("two, wide") << QList<bool>{true, false, true} << true << QList<QPoint>{{x0, 4}, {x0 + 408 + 8, 4}}
                               << QSize(x0 + 2 * (408 + 8), 373 + 8);
    QTest::newRow("three, wide") << QList<bool>{true, true, true} << true
                                 << QList<QPoint>{{x0, 4}, {x0 + 416, 4}, {x0 + 2 * 416, 4}}
                                 << QSize(x0 + 3 * 416, 381);
    QTest::newRow("body only, narrow") << QList<bool>{false, true, false} << false << QList<QPoint>{{x0, 4}}
                                       << QSize(x0 + 416, 381);
    // With nothing ticked, only the controls column remains, so the height is taken from the check
    // group's bottom.
    QTest::newRow("none") << QList<bool>{false, false, false} << true << QList<QPoint>{} << QSize(x0, 0);
}

void TestBodyDiagrams::arrangement()
{
    QFETCH(QList<bool>, ticks);
    QFETCH(bool, wide);
    QFETCH(QList<QPoint>, positions);
    QFETCH(QSize, size);

    // Expected width: 144 plus 416 for each ticked diagram, so 1392 with all three; NeededWidth is
    // read before Arrange.
    int needed = 136 + 8;
    for (int d = 0; d < TBodyDiagrams::DiagramCount; ++d) {
        // The check boxes are numbered 1..3 for diagrams 0..2.
        child<QCheckBox>(m_panel.get(), qPrintable(QStringLiteral("CheckBoxBodyImage%1").arg(d + 1)))
            ->setChecked(ticks[d]);
        needed += ticks[d] ? 416 : 0;
    }
    QCOMPARE(m_panel->NeededWidth(), needed);
    m_panel->Arrange(wide);

    QWidget* controls = child<QWidget>(m_panel.get(), "RuvoPanelImageControls");
    QCOMPARE(controls->geometry().topLeft(), QPoint(0, 0));
    QCOMPARE(controls->width(), 136);
    const QWidget* group = child<QWidget>(m_panel.get(), "CheckGroupImages");
    // The check group's bottom in panel coordinates; it must lie above 373, so the controls never
    // make the panel taller than one row of diagrams.
    const int groupBottom = group->mapTo(m_panel.get(), QPoint(0, group->height())).y();
    if (size.height() == 0)
        size.setHeight(groupBottom);
    QVERIFY(groupBottom < 373);
    QCOMPARE(m_panel->size(), size);

    QList<QPoint> shown;
    for (int d = 0; d < TBodyDiagrams::DiagramCount; ++d) {
        QWidget* panel = child<QWidget>(m_panel.get(), PanelNames[d]);
        // Each diagram panel is visible exactly when it is ticked, and it keeps 408 x 373 whether
        // shown or not.
        QCOMPARE(panel->isVisible(), ticks[d]);
        QCOMPARE(panel->size(), QSize(408, 373));
        if (ticks[d])
            shown.append(panel->pos());
        // Within each panel, the image ends above its erase button, and the button ends inside the
        // panel's height.
        QVERIFY(image(d)->geometry().bottom() < child<QWidget>(m_panel.get(), ButtonNames[d])->geometry().top());
        QVERIFY(child<QWidget>(m_panel.get(), ButtonNames[d])->geometry().bottom() < 373);
    }
    // Positions are collected in diagram order, skipping the unticked ones.
    QCOMPARE(shown, positions);
}

void TestBodyDiagrams::checkGroupFromSettings_data()
{
    QTest::addColumn<QString>("attributes"); // of the settings file's root element
    QTest::addColumn<QList<bool>>("ticks");

    // Expected rules: with nothing stored only diagram 0 is ticked; the index alone ticks just
    // that diagram; BodyImageTicks="True" switches to the three per-diagram keys and ignores the
    // index.
    QTest::newRow("nothing stored") << QString() << QList<bool>{true, false, false};
    QTest::newRow("older index") << QString::fromUtf8(R"(BodyImageIndex="2")") << QList<bool>{false, false, true};
    QTest::newRow("index ignored with ticks")
        << QString::fromUtf8(
               R"(BodyImageTicks="True" BodyImageIndex="2" BodyImage1="False" BodyImage2="True" BodyImage3="True")")
        << QList<bool>{false, true, true};
    // Missing keys fall back to diagram 0 alone, and the per-diagram keys count only when
    // BodyImageTicks is set.
    QTest::newRow("ticks without keys") << QString::fromUtf8(R"(BodyImageTicks="True")")
                                        << QList<bool>{true, false, false};
    QTest::newRow("keys without ticks") << QString::fromUtf8(R"(BodyImage1="False" BodyImage2="True")")
                                        << QList<bool>{true, false, false};
    // An index that names no diagram ticks none.
    QTest::newRow("index out of range") << QString::fromUtf8(R"(BodyImageIndex="7")")
                                        << QList<bool>{false, false, false};
}

void TestBodyDiagrams::checkGroupFromSettings()
{
    QFETCH(QString, attributes);
    QFETCH(QList<bool>, ticks);

    const QString path = m_dir.filePath(QStringLiteral("settings.xml"));
    QFile file(path);
    // Truncate, because every row writes to the same settings.xml; the attributes go onto the root
    // element.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QStringLiteral("<?xml version=\"1.0\"?>\n<configuration %1/>\n").arg(attributes).toUtf8());
    file.close();
    TRuvoLocalSettings settings;
    settings.SetFileName(path, true);
    m_panel->FillCheckGroup(settings);
    for (int d = 0; d < TBodyDiagrams::DiagramCount; ++d)
        QCOMPARE(m_panel->Ticked(d), ticks[d]);
}

void TestBodyDiagrams::choiceIsStored()
{
    // The spy shows that FillCheckGroup emits nothing, and only the user's click on a check box
    // emits ChoiceClicked.
    QSignalSpy clicked(m_panel.get(), &TBodyDiagrams::ChoiceClicked);
    TRuvoLocalSettings settings;
    settings.SetFileName(m_dir.filePath(QStringLiteral("choice.xml")), true);
    // Index 1 ticks the body outline alone; the click below adds the blank sheet.
    settings.SetValue(QStringLiteral("BodyImageIndex"), 1);
    m_panel->FillCheckGroup(settings);
    QCOMPARE(clicked.count(), 0);

    QCheckBox* third = child<QCheckBox>(m_panel.get(), "CheckBoxBodyImage3");
    QCOMPARE(third->text(), RS(rsbodyimageblank));
    // A real mouse click rather than setChecked, so the signal that follows a user's click is
    // exercised.
    QTest::mouseClick(third, Qt::LeftButton, Qt::NoModifier, QPoint(5, third->height() / 2));
    QCOMPARE(clicked.count(), 1);
    // Each GetValue default is the opposite of the expected value, so a key StoreChoice failed to
    // write makes its comparison fail.
    m_panel->StoreChoice(settings);
    QCOMPARE(settings.GetValue(QStringLiteral("BodyImageTicks"), false), true);
    QCOMPARE(settings.GetValue(QStringLiteral("BodyImage1"), true), false);
    QCOMPARE(settings.GetValue(QStringLiteral("BodyImage2"), false), true);
    QCOMPARE(settings.GetValue(QStringLiteral("BodyImage3"), false), true);

    TBodyDiagrams other;
    // A second panel reading the same settings gets the stored choice back through the per-diagram
    // keys.
    other.FillCheckGroup(settings);
    QCOMPARE((QList<bool>{other.Ticked(0), other.Ticked(1), other.Ticked(2)}), (QList<bool>{false, true, true}));
}

void TestBodyDiagrams::templatesAreShippedPictures()
{
    // Diagrams 0 and 2 are 400 x 311, the body outline 400 x 325; each image widget has its
    // template's size, so pointer positions map one to one onto template pixels.
    const QSize sizes[] = {{400, 311}, {400, 325}, {400, 311}};
    for (int d = 0; d < TBodyDiagrams::DiagramCount; ++d) {
        const QImage& templ = m_panel->Template(d);
        QCOMPARE(templ.size(), sizes[d]);
        QCOMPARE(image(d)->size(), sizes[d]);
        QVERIFY(!templ.hasAlphaChannel());
        QCOMPARE(templ.pixel(0, 0), qRgb(255, 255, 255));
    }
    // The two drawn ones are pictures, not blank sheets.
    for (int d = 0; d < 2; ++d) {
        QImage white(sizes[d], QImage::Format_RGB32);
        white.fill(Qt::white);
        QVERIFY(m_panel->Template(d) != white);
    }
    for (const char* name : {"body-ticks.png", "body-outline.png"}) {
        QFile shipped(qEnvironmentVariable("RUVO_SOURCE_DIR") + QLatin1String("/resources/") + QLatin1String(name));
        QVERIFY(shipped.open(QIODevice::ReadOnly));
        // The first 26 bytes hold the 8-byte PNG signature, then the IHDR chunk's length, type,
        // width and height, so byte 24 is the bit depth and byte 25 the colour type.
        const QByteArray header = shipped.read(26);
        QVERIFY(header.startsWith("\x89PNG"));
        QCOMPARE(int(header[25]), 2); // colour type: RGB, 8 bits a channel, no alpha
    }
}

// A QApplication, because these tests create widgets.
RUVO_TEST_MAIN(TestBodyDiagrams, QApplication)
#include "test_bodydiagrams.moc"
