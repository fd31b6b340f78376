/*
 * Exercises the report designer from start to finish. Most tests open a small invoice template,
 * with two data bands holding one text each, or a fixture file, and then drive the canvas with
 * synthesized mouse events and keys and the property panel through its widgets. They check the
 * document's objects, the saved template text and what the report engine prints from it. Helpers
 * in the anonymous namespace build the template and the data binding, turn page points into
 * viewport points and send press, move and release events. Some tests run the designer modally
 * through Execute with whenModal callbacks, others show it and call Open and Save directly, and
 * bandEdits works on a page with no window.
 */
#include "app/UserDialogs.h"
#include "printing/ReportDesignCanvas.h"
#include "printing/ReportDesignDocument.h"
#include "printing/ReportDesignProperties.h"
#include "printing/ReportDesigner.h"
#include "printing/ReportEngine.h"
#include "printing/RuvoXMLConfig.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>

namespace {

// Every test passes this binding: the variables offered for insertion, the datasets a band may
// take (in the combo's order after an empty entry), the report's own dataset, and sample values.
// InvoiceName has no sample value, so a sample preview prints its name instead.
TReportDesignBinding invoiceBinding()
{
    TReportDesignBinding binding;
    binding.Variables = {QStringLiteral("InvoiceNumber"), QStringLiteral("InvoiceName"),
                         QStringLiteral("ItemDescription"), QStringLiteral("ItemTotalPayment")};
    binding.Datasets = {QStringLiteral("frUserDatasetInvoice"), QStringLiteral("frUserDatasetInvoiceItems")};
    binding.ReportDataset = QStringLiteral("frUserDatasetInvoice");
    binding.SampleValues = {{QStringLiteral("InvoiceNumber"), QStringLiteral("1001")},
                            {QStringLiteral("ItemDescription"), QStringLiteral("Hoito")}};
    return binding;
}

// Two data bands: the invoice (a title at the right) and its items.
ReportTemplate smallTemplate()
{
    // Objects are indexed in push order: 0 MasterData1 (top 40, height 100), 1 Memo1 (400..600 by
    // 44..62), 2 DetailData1 (top 140, height 40), 3 Memo3 (20..320 by 142..160). Tests rely on
    // these indexes and coordinates; for example, a click at y 170 lands in DetailData1.
    ReportTemplate t = ReportTemplate::NewBlank();
    t.Title = QStringLiteral("Lasku");
    ReportPage& page = t.Pages.front();
    page.Objects.push_back(ReportObject::NewBand(btMasterData, QStringLiteral("MasterData1"), 40, 100, 752));
    page.Objects.back().DatasetStr = QStringLiteral("frUserDatasetInvoice");
    page.Objects.push_back(
        ReportObject::NewMemo(QStringLiteral("Memo1"), QRect(400, 44, 200, 18), QStringLiteral("LASKU")));
    page.Objects.push_back(ReportObject::NewBand(btDetailData, QStringLiteral("DetailData1"), 140, 40, 752));
    page.Objects.back().DatasetStr = QStringLiteral("frUserDatasetInvoiceItems");
    page.Objects.push_back(
        ReportObject::NewMemo(QStringLiteral("Memo3"), QRect(20, 142, 300, 18), QStringLiteral("[ItemDescription]")));
    return t;
}

QString fixture(const QString& name)
{
    // A missing file aborts the whole run through qFatal rather than failing one test.
    QFile file(testDataPath(QStringLiteral("reports/") + name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return QString::fromUtf8(file.readAll());
}

const ReportObject* findObject(const ReportTemplate& t, const QString& name)
{
    // Searches only the first page and returns null when there is no page or no object of that
    // name.
    return t.Pages.empty() ? nullptr : t.Pages.front().FindObject(name);
}

void sendMouse(QWidget* widget, QEvent::Type type, const QPointF& at, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers)
{
    // The event is sent synchronously, so the canvas has handled it when the call returns.
    QMouseEvent event(type, at, widget->mapToGlobal(at), button, buttons, modifiers);
    QApplication::sendEvent(widget, &event);
}

// A left-button drag in a few steps, as a hand makes it.
void drag(QWidget* widget, const QPointF& from, const QPointF& to, Qt::KeyboardModifiers modifiers = {})
{
    sendMouse(widget, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, modifiers);
    // Five moves in fifths of the distance; for example, 0 to 50 passes 10, 20, 30, 40 and 50.
    // Each move reports NoButton as its button and the left button as held, as real drag moves do.
    for (int i = 1; i <= 5; ++i)
        sendMouse(widget, QEvent::MouseMove, from + (to - from) * i / 5.0, Qt::NoButton, Qt::LeftButton, modifiers);
    sendMouse(widget, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton, modifiers);
}

void click(QWidget* widget, const QPointF& at, Qt::KeyboardModifiers modifiers = {})
{
    // A click is a drag of zero length: a press, five moves on the same point and a release.
    drag(widget, at, at, modifiers);
}

QAction* action(QWidget* window, const char* name)
{
    auto* a = window->findChild<QAction*>(QLatin1String(name));
    // A missing action name aborts the run with its name, not a null pointer later.
    if (!a)
        qFatal("no action %s", name);
    return a;
}

// Where a point of the page (design pixels) is on the canvas's viewport.
QPointF at(TReportDesigner& designer, double x, double y)
{
    return designer.Canvas()->ViewFromDesign(QPointF(x, y));
}

QWidget* viewport(TReportDesigner& designer)
{
    // Canvas mouse events are sent to this viewport widget.
    return designer.Canvas()->viewport();
}

// Opens the small template and shows the designer; false when its window did not become active.
bool openSmall(TReportDesigner& designer)
{
    // The template goes through SaveReportTemplate, so Open reads the same text form a caller
    // would pass.
    designer.Open(SaveReportTemplate(smallTemplate()), invoiceBinding());
    designer.show();
    return QTest::qWaitForWindowActive(&designer);
}

// The texts the report printed on its first sheet.
QStringList printedTexts(const Report& report)
{
    QStringList printed;
    // Only text items on the first prepared sheet are taken, so the caller must have called
    // PrepareReport first.
    for (const ReportDrawItem& item : report.Prepared().Pages.front().Items) {
        if (item.Kind == ReportDrawItem::TextItem)
            printed << item.Text;
    }
    return printed;
}

} // namespace

// init clears m_edited and the clipboard before each test, so a copy made in one test cannot be
// pasted in the next.
class TestReportDesigner : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void editAndSave();
    void closeWithChanges_data();
    void closeWithChanges();
    void unreadableTemplate();
    void pictureFromFile_data();
    void pictureFromFile();
    void datasetChoice();
    void keyboardOnly();
    void selectArrangeCopy();
    void bandEdits_data();
    void bandEdits();
    void resizeByMouse();
    void propertyFields_data();
    void propertyFields();
    void preview();
    void longTextsKeepTheWindow();
    void pendingEditKept_data();
    void pendingEditKept();
    void clearedPictureStaysCleared();
    void severalTextsSelected();
    void childBand();
    void saveHandlerRefuses();

private:
    // The edits of editAndSave, made while the designer runs modally.
    void makeEdits(TReportDesigner& designer);

    // Set only at the very end of makeEdits; a failed check there returns early and leaves it
    // false, and editAndSave then rejects instead of saving.
    bool m_edited = false;
    // The edited text's rectangle after the keyboard moves and the growth from the font size;
    // editAndSave compares it with the saved template.
    QRect m_expectedRect;
};

void TestReportDesigner::init()
{
    m_edited = false;
    QGuiApplication::clipboard()->clear();
}

void TestReportDesigner::makeEdits(TReportDesigner& designer)
{
    QVERIFY(QTest::qWaitForWindowActive(&designer));
    ReportDesignDocument& document = designer.Document();
    QVERIFY(!designer.isWindowModified());

    // A click in the invoice band's free part selects the band; a new text goes into it.
    click(viewport(designer), at(designer, 100, 100));
    QCOMPARE(document.Selected(), std::vector<int>{0});
    action(&designer, "ActionAddText")->trigger();
    // The new text is appended last, so its index is the object count minus one.
    const int memo = static_cast<int>(document.Page().Objects.size()) - 1;
    QCOMPARE(document.Selected(), std::vector<int>{memo});
    // The new text is placed 2 below its band's top of 40.
    QCOMPARE(document.Page().Objects.back().Top, 42);
    auto* text = child<QPlainTextEdit>(&designer, "EditText");
    QCOMPARE(QApplication::focusWidget(), text);
    typeText(text, QStringLiteral("Lasku nro "));
    auto* variables = child<QComboBox>(&designer, "ComboBoxVariable");
    // Each item carries the bare variable name as its data and shows the name in brackets.
    variables->setCurrentIndex(variables->findData(QStringLiteral("InvoiceNumber")));
    QCOMPARE(variables->currentText(), QStringLiteral("[InvoiceNumber]"));
    child<QPushButton>(&designer, "ButtonInsertVariable")->click();
    QCOMPARE(document.Page().Objects.back().Memo, QStringLiteral("Lasku nro [InvoiceNumber]"));
    QVERIFY(designer.isWindowModified());

    // The mouse moves it onto the 2 mm grid near where it is dropped.
    const QRect start = document.Page().Objects.back().Rect();
    // The drag moves the text by 57 and 30 design pixels; snapping to the 2 mm grid may leave it
    // up to 5 pixels from the exact offset.
    drag(viewport(designer), at(designer, start.center().x(), start.center().y()),
         at(designer, start.center().x() + 57, start.center().y() + 30));
    const ReportObject& moved = document.Page().Objects.back();
    QCOMPARE(SnapDesignX(moved.Left, 2), moved.Left);
    QCOMPARE(SnapDesignY(moved.Top, 2), moved.Top);
    QVERIFY2(std::abs(moved.Left - (start.left() + 57)) <= 5, qPrintable(QString::number(moved.Left)));
    QVERIFY2(std::abs(moved.Top - (start.top() + 30)) <= 5, qPrintable(QString::number(moved.Top)));
    QCOMPARE(moved.Width, start.width());
    QCOMPARE(QApplication::focusWidget(), designer.Canvas());

    // Keys: a pixel at a time, Shift for a grid step.
    const QPoint afterMouse(moved.Left, moved.Top);
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(designer.Canvas(), Qt::Key_Right);
    QTest::keyClick(designer.Canvas(), Qt::Key_Down, Qt::ShiftModifier);
    // Three Right presses add 3 to Left, and Shift+Down adds one 2 mm step that DesignYFromMM
    // converts.
    m_expectedRect = QRect(afterMouse + QPoint(3, DesignYFromMM(2)), start.size());
    QCOMPARE(document.Page().Objects.back().Rect(), m_expectedRect);

    // Font size typed into its field, bold from its box.
    auto* size = child<QSpinBox>(&designer, "SpinFontSize");
    size->setFocus();
    // Selecting the old value makes the typed "14" replace it; Return commits it to the document.
    size->selectAll();
    QTest::keyClicks(size, QStringLiteral("14"));
    QTest::keyClick(size, Qt::Key_Return);
    QCOMPARE(document.Page().Objects.back().Font.Size, 14);
    // A line of 14 points would not fit the box: the box grows to take one.
    QCOMPARE(document.Page().Objects.back().Height, 23);
    m_expectedRect.setHeight(23);
    child<QCheckBox>(&designer, "CheckBoxBold")->click();
    QVERIFY(document.Page().Objects.back().Font.Bold);

    // Undo and redo with their keys, on the page.
    designer.Canvas()->setFocus();
    // Each Ctrl+Z undoes one change, newest first: bold, then font size, then the moves. The bold
    // check box follows the document.
    QTest::keyClick(designer.Canvas(), Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(!document.Page().Objects.back().Font.Bold);
    QVERIFY(!child<QCheckBox>(&designer, "CheckBoxBold")->isChecked());
    QTest::keyClick(designer.Canvas(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(document.Page().Objects.back().Font.Size, 10);
    QTest::keyClick(designer.Canvas(), Qt::Key_Z, Qt::ControlModifier); // the three arrow keys were one step
    QCOMPARE(document.Page().Objects.back().Rect().topLeft(), afterMouse);
    // Three redos replay the moves, the size and bold, which brings back m_expectedRect.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(designer.Canvas(), Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(document.Page().Objects.back().Rect(), m_expectedRect);
    QCOMPARE(document.Page().Objects.back().Font.Size, 14);
    QVERIFY(document.Page().Objects.back().Font.Bold);

    // A detail band under the invoice band; the item band below makes room.
    action(&designer, "ActionAddBand_btDetailData")->trigger();
    const int band = document.Selected().front();
    // The new band takes DetailData1's former top of 140; editAndSave later finds DetailData1
    // pushed down to 180.
    QCOMPARE(document.Page().Objects[static_cast<size_t>(band)].Top, 140);
    auto* dataset = child<QComboBox>(&designer, "ComboBoxDataset");
    QVERIFY(dataset->isEnabled());
    dataset->setFocus();
    // Two Down presses step from the empty first entry through frUserDatasetInvoice to
    // frUserDatasetInvoiceItems.
    QTest::keyClick(dataset, Qt::Key_Down);
    QTest::keyClick(dataset, Qt::Key_Down);
    QCOMPARE(document.Page().Objects[static_cast<size_t>(band)].DatasetStr,
             QStringLiteral("frUserDatasetInvoiceItems"));
    // A text into the selected band.
    action(&designer, "ActionAddText")->trigger();
    // The second text is placed 2 below the new band's top of 140.
    QCOMPARE(document.Page().Objects.back().Top, 142);
    typeText(QApplication::focusWidget(), QStringLiteral("Rivi [ItemDescription]"));
    QVERIFY(designer.isWindowModified());
    // Reached only when every check above has passed.
    m_edited = true;
}

void TestReportDesigner::editAndSave()
{
    TReportDesigner designer;
    QString text = SaveReportTemplate(smallTemplate());
    // The callback runs once Execute has shown the designer modally. It saves with the button only
    // when all edits passed; otherwise it rejects, so Execute still returns.
    whenModal([&](QWidget*) {
        makeEdits(designer);
        if (m_edited)
            child<QPushButton>(&designer, "ButtonSaveClose")->click();
        else
            designer.done(QDialog::Rejected);
    });
    // Execute returns whether the designer saved, and the saved template is read back from text.
    const bool saved = designer.Execute(text, invoiceBinding());
    QVERIFY(m_edited);
    QVERIFY(saved);

    Report report;
    report.LoadFromText(text);
    // New objects take their kind's name with the lowest free number: the first text becomes Memo2
    // beside Memo1 and Memo3, the band becomes Band1, and the second text becomes Memo4.
    const ReportObject* memo = findObject(report.Template, QStringLiteral("Memo2"));
    QVERIFY(memo);
    QCOMPARE(memo->Memo, QStringLiteral("Lasku nro [InvoiceNumber]"));
    QCOMPARE(memo->Rect(), m_expectedRect);
    QCOMPARE(memo->Font.Size, 14);
    QVERIFY(memo->Font.Bold);
    const ReportObject* band = findObject(report.Template, QStringLiteral("Band1"));
    QVERIFY(band);
    QCOMPARE(band->BandType, btDetailData);
    QCOMPARE(band->DatasetStr, QStringLiteral("frUserDatasetInvoiceItems"));
    QCOMPARE(band->Top, 140);
    QCOMPARE(band->Height, 40);
    // The 40-high band moved DetailData1 from 140 to 180, and Memo3 moved with it from 142 to 182.
    QCOMPARE(findObject(report.Template, QStringLiteral("DetailData1"))->Top, 180);
    QCOMPARE(findObject(report.Template, QStringLiteral("Memo3"))->Top, 182);
    QCOMPARE(findObject(report.Template, QStringLiteral("Memo1"))->Memo, QStringLiteral("LASKU"));
    QCOMPARE(findObject(report.Template, QStringLiteral("Memo4"))->Memo, QStringLiteral("Rivi [ItemDescription]"));
    QCOMPARE(findObject(report.Template, QStringLiteral("Memo4"))->Top, 142);

    // The engine prints what was made.
    FillSampleReport(report, invoiceBinding());
    QVERIFY(report.PrepareReport());
    const QStringList printed = printedTexts(report);
    // The master band prints once, with the sample 1001 in place of [InvoiceNumber].
    QVERIFY2(printed.contains(QStringLiteral("Lasku nro 1001")), qPrintable(printed.join(QLatin1Char('|'))));
    QCOMPARE(printed.count(QStringLiteral("Rivi Hoito")), 3); // three sample items in each item band
    // Memo3 holds only [ItemDescription], so it prints the bare sample value once per item.
    QCOMPARE(printed.count(QStringLiteral("Hoito")), 3);
}

void TestReportDesigner::closeWithChanges_data()
{
    QTest::addColumn<bool>("change");
    QTest::addColumn<QList<int>>("answers"); // UserDialogs::Answer, in order
    QTest::addColumn<bool>("saved");
    QTest::addColumn<int>("questions");

    QTest::newRow("Kyllä saves") << true << QList<int>{int(UserDialogs::Answer::Yes)} << true << 1;
    QTest::newRow("Ei hands back nothing") << true << QList<int>{int(UserDialogs::Answer::No)} << false << 1;
    // Cancel keeps the designer open, so the second close asks again and No ends it, which makes
    // two questions.
    QTest::newRow("Peruuta stays open") << true
                                        << QList<int>{int(UserDialogs::Answer::Cancel), int(UserDialogs::Answer::No)}
                                        << false << 2;
    // With no change, closing asks nothing and Execute returns false.
    QTest::newRow("nothing changed, nothing asked") << false << QList<int>{} << false << 0;
}

void TestReportDesigner::closeWithChanges()
{
    QFETCH(bool, change);
    QFETCH(QList<int>, answers);
    QFETCH(bool, saved);
    QFETCH(int, questions);

    ScriptedDialogs dialogs;
    // The answers are used in order, one for each question shown.
    for (int answer : answers)
        dialogs.script.choices.push_back(UserDialogs::Answer(answer));
    TReportDesigner designer;
    const QString original = SaveReportTemplate(smallTemplate());
    QString text = original;
    bool openAfterFirstClose = false;
    whenModal([&](QWidget*) {
        // Without an active window and a focus widget, the keys below would go nowhere, so the
        // callback rejects at once and Execute returns.
        if (!QTest::qWaitForWindowActive(&designer) || !QApplication::focusWidget()) {
            designer.done(QDialog::Rejected);
            return;
        }
        if (change) {
            action(&designer, "ActionAddText")->trigger();
            typeText(QApplication::focusWidget(), QStringLiteral("Uusi"));
        }
        // Escape leaves the text, then drops the selection, then closes.
        for (int i = 0; i < 3 && designer.isVisible(); ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        // True only after a Cancel answer, when the window outlived the Escapes.
        openAfterFirstClose = designer.isVisible();
        // A second close asks the question again; done is the last resort that ends Execute if the
        // window is still shown.
        if (designer.isVisible())
            designer.reject();
        if (designer.isVisible())
            designer.done(QDialog::Rejected);
    });
    QCOMPARE(designer.Execute(text, invoiceBinding()), saved);
    // Counts how many times the save question was shown.
    QCOMPARE(dialogs.script.shown.count(QStringLiteral("Ruvo: Tallennetaanko muutokset?")), questions);
    QCOMPARE(openAfterFirstClose, questions == 2);
    if (saved) {
        Report report;
        report.LoadFromText(text);
        QCOMPARE(report.Template.Pages.front().Objects.back().Memo, QStringLiteral("Uusi"));
    } else {
        // Without a save, Execute leaves the caller's text exactly as it was.
        QCOMPARE(text, original);
    }
}

void TestReportDesigner::unreadableTemplate()
{
    ScriptedDialogs dialogs;
    TReportDesigner designer;
    QString text = QStringLiteral("not a template");
    int objects = -1;
    whenModal([&](QWidget*) {
        // Read while the designer is open, to see what it made of the unreadable text.
        objects = static_cast<int>(designer.Document().Page().Objects.size());
        designer.reject();
    });
    // Execute returns false and keeps the caller's text; one error message is shown.
    QVERIFY(!designer.Execute(text, invoiceBinding()));
    QCOMPARE(text, QStringLiteral("not a template"));
    QCOMPARE(dialogs.script.shown, QStringList{QStringLiteral("Virhe: Raportin lataus epäonnistui")});
    QCOMPARE(objects, 0); // a blank page to start over on
}

void TestReportDesigner::pictureFromFile_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("format"); // empty: the file holds text
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<QString>("ext");

    // The frame keeps the picture's shape inside the 192 x 74 logo box.
    QTest::newRow("PNG logo") << "logo.png" << QByteArray("PNG") << QSize(148, 74) << "png";
    QTest::newRow("JPEG photo") << "kuva.jpeg" << QByteArray("JPG") << QSize(148, 74) << "jpg";
    // An empty format makes the test write plain text under a picture's name, so adding must fail.
    QTest::newRow("text named .png") << "teksti.png" << QByteArray() << QSize() << "";
}

void TestReportDesigner::pictureFromFile()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, format);
    QFETCH(QSize, frame);
    QFETCH(QString, ext);

    QTemporaryDir dir;
    const QString path = dir.filePath(fileName);
    if (format.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("ei kuva");
    } else {
        // A single red-heavy colour, so the saved picture can be checked through one pixel's red
        // channel.
        QImage image(80, 40, QImage::Format_RGB32);
        image.fill(QColor(200, 30, 30));
        QVERIFY(image.save(path, format.constData()));
    }
    ScriptedDialogs dialogs;
    // The scripted file dialog returns this path.
    dialogs.script.fileNames.push_back(path);
    TReportDesigner designer;
    designer.Open(SaveReportTemplate(smallTemplate()), invoiceBinding());
    const size_t before = designer.Document().Page().Objects.size();
    action(&designer, "ActionAddPicture")->trigger();
    // For the text file, no object is added, and the last of the two messages shown is the error.
    if (frame.isEmpty()) {
        QCOMPARE(designer.Document().Page().Objects.size(), before);
        QCOMPARE(dialogs.script.shown.size(), 2);
        QVERIFY(dialogs.script.shown.last().startsWith(QStringLiteral("Virhe: Tiedostosta ei voi lukea kuvaa.")));
        return;
    }
    const ReportObject& picture = designer.Document().Page().Objects.back();
    QCOMPARE(picture.Kind, ReportObjectKind::Picture);
    QCOMPARE(QSize(picture.Width, picture.Height), frame);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The object keeps the file's own bytes.
    QCOMPARE(picture.PictureData, file.readAll());
    designer.Save();
    const ReportTemplate saved = LoadReportTemplate(designer.SavedText());
    const ReportObject* read = findObject(saved, picture.Name);
    QVERIFY(read);
    // The stored extension follows the expected row: kuva.jpeg is saved with jpg.
    QCOMPARE(read->PictureExt, ext);
    QCOMPARE(read->Picture.size(), QSize(80, 40));
    QCOMPARE(QColor(read->Picture.pixel(40, 20)).red() > 150, true);
}

void TestReportDesigner::datasetChoice()
{
    TReportDesigner designer;
    QVERIFY(openSmall(designer));
    ReportDesignDocument& document = designer.Document();
    auto* dataset = child<QComboBox>(&designer, "ComboBoxDataset");
    QStringList offered;
    for (int i = 0; i < dataset->count(); ++i)
        offered << dataset->itemText(i);
    // An empty entry comes first, then the binding's datasets in order.
    QCOMPARE(offered, QStringList() << QString() << invoiceBinding().Datasets);

    // The item band: its dataset is shown, and another is chosen by typing.
    click(viewport(designer), at(designer, 600, 170));
    QCOMPARE(document.Selected(), std::vector<int>{2});
    QVERIFY(dataset->isVisible());
    QCOMPARE(dataset->currentText(), QStringLiteral("frUserDatasetInvoiceItems"));
    // The combo is editable: a typed name that is not in the list, here "5", is stored as it is.
    dataset->lineEdit()->selectAll();
    QTest::keyClicks(dataset->lineEdit(), QStringLiteral("5"));
    QTest::keyClick(dataset->lineEdit(), Qt::Key_Return);
    QCOMPARE(document.Page().Objects[2].DatasetStr, QStringLiteral("5"));
    dataset->setFocus();
    // Up steps back through the list, and the empty entry clears the band's dataset.
    QTest::keyClick(dataset, Qt::Key_Up);
    QCOMPARE(document.Page().Objects[2].DatasetStr, QStringLiteral("frUserDatasetInvoice"));
    QTest::keyClick(dataset, Qt::Key_Up);
    QCOMPARE(document.Page().Objects[2].DatasetStr, QString());

    // A header band takes no dataset.
    document.SetSelection({});
    action(&designer, "ActionAddBand_btMasterHeader")->trigger();
    const ReportObject& header = document.Page().Objects.back();
    QCOMPARE(header.BandType, btMasterHeader);
    QCOMPARE(header.Top, 180);
    QVERIFY(!dataset->isEnabled());
}

void TestReportDesigner::keyboardOnly()
{
    TReportDesigner designer;
    QVERIFY(openSmall(designer));
    ReportDesignDocument& document = designer.Document();
    QWidget* canvas = designer.Canvas();
    // openSmall leaves the focus on the canvas.
    QCOMPARE(QApplication::focusWidget(), canvas);

    // Tab goes down the page: a band, then what is in it.
    QTest::keyClick(canvas, Qt::Key_Tab);
    QCOMPARE(document.Selected(), std::vector<int>{0});
    QTest::keyClick(canvas, Qt::Key_Tab);
    QCOMPARE(document.Selected(), std::vector<int>{1});
    // Return on a selected text moves the focus to its text box, and Escape returns it to the
    // canvas.
    QTest::keyClick(canvas, Qt::Key_Return);
    auto* text = child<QPlainTextEdit>(&designer, "EditText");
    QCOMPARE(QApplication::focusWidget(), text);
    QCOMPARE(text->toPlainText(), QStringLiteral("LASKU"));
    QTest::keyClick(text, Qt::Key_Escape);
    QCOMPARE(QApplication::focusWidget(), canvas);

    // Ctrl+Right widens Memo1 by one pixel, from 200 to 201; Ctrl+Shift+Down adds one 2 mm step to
    // its height of 18.
    QTest::keyClick(canvas, Qt::Key_Right, Qt::ControlModifier);
    QTest::keyClick(canvas, Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(document.Page().Objects[1].Width, 201);
    QCOMPARE(document.Page().Objects[1].Height, 18 + DesignYFromMM(2));
    // Delete removes the selected object, and Ctrl+Z restores it under its own name.
    QTest::keyClick(canvas, Qt::Key_Delete);
    QVERIFY(!document.Page().FindObject(QStringLiteral("Memo1")));
    QTest::keyClick(canvas, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(document.Page().FindObject(QStringLiteral("Memo1")));

    // Past the last object Tab leaves the page for the properties.
    document.SetSelection({3});
    QTest::keyClick(canvas, Qt::Key_Tab);
    QVERIFY(document.Selected().empty());
    QVERIFY(QApplication::focusWidget() != canvas);
    // F6 comes back.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
    QCOMPARE(QApplication::focusWidget(), canvas);
}

void TestReportDesigner::selectArrangeCopy()
{
    TReportDesigner designer;
    QVERIFY(openSmall(designer));
    ReportDesignDocument& document = designer.Document();

    // A rubber band over both texts, from a free spot of the page.
    drag(viewport(designer), at(designer, 10, 30), at(designer, 700, 150));
    QCOMPARE(document.Selected(), (std::vector<int>{1, 3}));
    // Shift+click takes one out and puts it back (last).
    click(viewport(designer), at(designer, 450, 50), Qt::ShiftModifier);
    QCOMPARE(document.Selected(), std::vector<int>{3});
    click(viewport(designer), at(designer, 450, 50), Qt::ShiftModifier);
    QCOMPARE(document.Selected(), (std::vector<int>{3, 1}));

    // Edges follow the first chosen.
    action(&designer, "ActionAlignLeft")->trigger();
    QCOMPARE(document.Page().Objects[1].Left, 20);
    action(&designer, "ActionAlignBottom")->trigger();
    QCOMPARE(document.Page().Objects[1].Top + document.Page().Objects[1].Height, 160);

    // Copies go a grid step aside under new names, in front of the rest.
    designer.Canvas()->setFocus();
    // The copies keep page order: Memo1's copy gets Memo2, the lowest free number, and Memo3's
    // copy gets Memo4.
    QTest::keyClick(designer.Canvas(), Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(designer.Canvas(), Qt::Key_V, Qt::ControlModifier);
    const ReportPage& page = document.Page();
    QCOMPARE(page.Objects.size(), size_t(6));
    QCOMPARE(document.Selected(), (std::vector<int>{4, 5}));
    QCOMPARE(page.Objects[4].Name, QStringLiteral("Memo2"));
    QCOMPARE(page.Objects[5].Name, QStringLiteral("Memo4"));
    QCOMPARE(page.Objects[5].Memo, QStringLiteral("[ItemDescription]"));
    // Memo3's Left of 20 plus one 2 mm step.
    QCOMPARE(page.Objects[5].Left, 20 + DesignXFromMM(2));
    // Pasted again, another step aside: no copy hides another.
    QTest::keyClick(designer.Canvas(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(document.Page().Objects.size(), size_t(8));
    QCOMPARE(document.Page().Objects[7].Left, 20 + DesignXFromMM(4));
    // Undoing the second paste leaves six objects.
    action(&designer, "ActionUndo")->trigger();
    // Two new texts in a row do not stand on one spot either.
    document.SetSelection({});
    action(&designer, "ActionAddText")->trigger();
    action(&designer, "ActionAddText")->trigger();
    const size_t count = document.Page().Objects.size();
    QVERIFY(document.Page().Objects[count - 1].Rect().topLeft() != document.Page().Objects[count - 2].Rect().topLeft());
    // Two undos remove both new texts, which leaves the copies at indexes 4 and 5.
    action(&designer, "ActionUndo")->trigger();
    action(&designer, "ActionUndo")->trigger();
    document.SetSelection({4, 5});

    // Behind the rest, and back in front.
    action(&designer, "ActionSendToBack")->trigger();
    // Sent to the back, the two copies move to the start of the list in their order, and the
    // selection follows them to 0 and 1.
    QCOMPARE(document.Page().Objects[0].Name, QStringLiteral("Memo2"));
    QCOMPARE(document.Selected(), (std::vector<int>{0, 1}));
    action(&designer, "ActionBringToFront")->trigger();
    // Brought to the front, they return to the end, with Memo4 last at index 5.
    QCOMPARE(document.Page().Objects[5].Name, QStringLiteral("Memo4"));
}

void TestReportDesigner::bandEdits_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QList<int>>("tops"); // MasterData1, Memo1, DetailData1, Memo3, then a new band
    QTest::addColumn<QList<int>>("heights");

    // Growing MasterData1 from 100 to 130 moves the item band and its text down by 30: 140 to 170
    // and 142 to 172.
    QTest::newRow("taller band pushes the items down")
        << "resize 0 130" << QList<int>{40, 44, 170, 172} << QList<int>{130, 18, 40, 18};
    // A requested height of 1 becomes 5, so Memo1's top of 44 stays in the band starting at 40;
    // the lower band then rises by 95, from 140 to 45.
    QTest::newRow("no lower than its objects' tops")
        << "resize 0 1" << QList<int>{40, 44, 45, 47} << QList<int>{5, 18, 40, 18};
    // With DetailData1 moved to 200, the gap from 140 holds the new 40-high band, which is
    // appended at index 4.
    QTest::newRow("new band in a gap moves nothing")
        << "insert-gap" << QList<int>{40, 44, 200, 202, 140} << QList<int>{100, 18, 40, 18, 40};
    // With no gap, the item band and its text move down 40 to make room.
    QTest::newRow("new band without room makes it")
        << "insert 0" << QList<int>{40, 44, 180, 182, 140} << QList<int>{100, 18, 40, 18, 40};
    // Deleting MasterData1 also drops Memo1; DetailData1 rises by 100 to 40, and Memo3 rises to
    // 42.
    QTest::newRow("removed band takes its objects, the rest moves up")
        << "delete 0" << QList<int>{40, 42} << QList<int>{40, 18};
}

void TestReportDesigner::bandEdits()
{
    QFETCH(QString, edit);
    QFETCH(QList<int>, tops);
    QFETCH(QList<int>, heights);

    // A copy of the page, edited only through the page functions, with no designer window.
    ReportPage page = smallTemplate().Pages.front();
    if (edit == QLatin1String("resize 0 130")) {
        ResizeBand(page, 0, 130);
    } else if (edit == QLatin1String("resize 0 1")) {
        ResizeBand(page, 0, 1);
    } else if (edit == QLatin1String("insert-gap")) {
        page.Objects[2].Top = 200;
        page.Objects[3].Top = 202;
        InsertBand(page, btDetailHeader, 0, 40);
    } else if (edit == QLatin1String("insert 0")) {
        InsertBand(page, btDetailHeader, 0, 40);
    } else {
        DeleteObjects(page, {0});
    }
    QList<int> actualTops;
    QList<int> actualHeights;
    for (const ReportObject& o : page.Objects) {
        actualTops << o.Top;
        actualHeights << o.Height;
    }
    QCOMPARE(actualTops, tops);
    QCOMPARE(actualHeights, heights);
}

void TestReportDesigner::resizeByMouse()
{
    TReportDesigner designer;
    QVERIFY(openSmall(designer));
    // Without snapping, the drag results can be checked to within 2 pixels.
    designer.Canvas()->SetSnapToGrid(false);
    ReportDesignDocument& document = designer.Document();

    // The lower right handle of a text.
    click(viewport(designer), at(designer, 500, 50));
    QCOMPARE(document.Selected(), std::vector<int>{1});
    // (600, 62) is Memo1's lower right corner, at 400 + 200 and 44 + 18; dragging it by 50 and 18
    // gives about 250 by 36 with the top left unmoved.
    drag(viewport(designer), at(designer, 600, 62), at(designer, 650, 80));
    const ReportObject& memo = document.Page().Objects[1];
    QCOMPARE(memo.Rect().topLeft(), QPoint(400, 44));
    QVERIFY2(std::abs(memo.Width - 250) <= 2, qPrintable(QString::number(memo.Width)));
    QVERIFY2(std::abs(memo.Height - 36) <= 2, qPrintable(QString::number(memo.Height)));

    // The lower edge of the invoice band, taken from the band names at the left.
    drag(viewport(designer), at(designer, -20, 140), at(designer, -20, 190));
    const int grown = document.Page().Objects[0].Height;
    QVERIFY2(std::abs(grown - 150) <= 2, qPrintable(QString::number(grown)));
    // The item band and its text move down by the same amount as the growth.
    QCOMPARE(document.Page().Objects[2].Top, 40 + grown);
    QCOMPARE(document.Page().Objects[3].Top, 42 + grown);
    QCOMPARE(document.Selected(), std::vector<int>{0});
    // The first undo reverts the band resize and the second the text resize, newest first.
    action(&designer, "ActionUndo")->trigger();
    QCOMPARE(document.Page().Objects[0].Height, 100);
    QCOMPARE(document.Page().Objects[3].Top, 142);
    action(&designer, "ActionUndo")->trigger();
    QCOMPARE(document.Page().Objects[1].Rect(), QRect(400, 44, 200, 18));
}

void TestReportDesigner::propertyFields_data()
{
    QTest::addColumn<QString>("field");  // the object's field as the template writes it
    QTest::addColumn<QString>("widget"); // what the user works
    QTest::addColumn<QString>("input");  // typed text, presses of the down key, or a chosen colour
    QTest::addColumn<QString>("value");

    struct Row
    {
        const char* name;
        const char* field;
        const char* widget;
        const char* input;
        const char* value;
    };
    // An input that starts with '#' is the colour the scripted colour dialog returns, and "2,5" is
    // typed with a comma as the decimal separator. Each value is the text the saved template
    // holds; for example, a Left of 25 mm is stored as 90.
    const Row rows[] = {
        {"left edge in mm", "Size/Left", "SpinLeft", "25", "90"},
        {"width in mm", "Size/Width", "SpinWidth", "50", "179"},
        {"height in mm", "Size/Height", "SpinHeight", "8", "29"},
        {"typeface", "Font/Name", "ComboBoxFontName", "Courier New", "Courier New"},
        {"italic", "Font/Style", "CheckBoxItalic", "", "fsItalic"},
        {"underline", "Font/Style", "CheckBoxUnderline", "", "fsUnderline"},
        {"text colour", "Font/Color", "ButtonFontColor", "#ff0000", "clRed"},
        {"right aligned", "Alignment", "ComboBoxAlignment", "1", "taRightJustify"},
        {"in the middle", "Layout", "ComboBoxVerticalAlignment", "1", "tlCenter"},
        {"no word wrap", "Flags", "CheckBoxWordWrap", "", "1"},
        {"no stretch", "Flags", "CheckBoxStretch", "", "2"},
        {"left frame line", "Frames/FrameBorders", "CheckBoxFrameLeft", "", "frbLeft"},
        {"frame width", "Frames/FrameWidth", "SpinFrameWidth", "2,5", "2.5"},
        {"dashed frame", "Frames/FrameStyle", "ComboBoxFrameStyle", "1", "frsDash"},
        {"background", "FillColor", "ButtonFillColor", "#123456", "$00563412"},
    };
    // The rows are plain C strings, so each one is converted to QString for the data columns.
    for (const Row& row : rows)
        QTest::newRow(row.name) << QString::fromUtf8(row.field) << QString::fromUtf8(row.widget)
                                << QString::fromUtf8(row.input) << QString::fromUtf8(row.value);
}

void TestReportDesigner::propertyFields()
{
    QFETCH(QString, field);
    QFETCH(QString, widget);
    QFETCH(QString, input);
    QFETCH(QString, value);

    ScriptedDialogs dialogs;
    // Colour buttons open a dialog, and its answer is scripted from the input.
    if (input.startsWith(QLatin1Char('#')))
        dialogs.script.colors.push_back(QColor(input));
    TReportDesigner designer;
    QVERIFY(openSmall(designer));
    ReportDesignDocument& document = designer.Document();
    // Index 1 is Memo1, which the saved XML numbers Object2.
    document.SetSelection({1});
    // The field as the saved template has it.
    auto saved = [&] {
        designer.Save();
        TRuvoXMLConfig xml;
        xml.LoadFromText(designer.SavedText());
        return xml.GetValue(QStringLiteral("report/Pages/Page1/Object2/") + field + QStringLiteral("/Value"),
                            QString());
    };
    const QString before = saved();
    // The value must differ before the edit, or the check after it would prove nothing.
    QVERIFY(before != value);

    QWidget* w = designer.findChild<QWidget*>(widget);
    QVERIFY(w);
    QVERIFY(w->isVisible());
    // Spin boxes are typed and confirmed with Return, editable combos are set and confirmed, fixed
    // combos are stepped with Down the given number of times, and anything else is clicked 8
    // pixels from its left edge, where a check box has its box.
    if (auto* box = qobject_cast<QAbstractSpinBox*>(w)) {
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, input);
        QTest::keyClick(box, Qt::Key_Return);
    } else if (auto* combo = qobject_cast<QComboBox*>(w); combo && combo->isEditable()) {
        combo->lineEdit()->setText(input);
        QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    } else if (combo) {
        combo->setFocus();
        for (int i = 0; i < input.toInt(); ++i)
            QTest::keyClick(combo, Qt::Key_Down);
    } else {
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(8, w->height() / 2));
    }
    QCOMPARE(saved(), value);
    // The edit was one undo step, so one undo brings back the earlier saved value.
    action(&designer, "ActionUndo")->trigger();
    QCOMPARE(saved(), before);
}

void TestReportDesigner::preview()
{
    // Sample data: the report's own dataset once, every other dataset SampleRecords times.
    Report sample;
    sample.Template = LoadReportTemplate(fixture(QStringLiteral("designer/invoice.xml")));
    TReportDesignBinding binding = invoiceBinding();
    FillSampleReport(sample, binding);
    QVERIFY(sample.PrepareReport());
    QCOMPARE(sample.Prepared().Pages.size(), size_t(1));
    const QStringList printed = printedTexts(sample);
    // Three sample item records, each printing "Hoito".
    QCOMPARE(printed.count(QStringLiteral("Hoito")), 3);
    QVERIFY(printed.contains(QStringLiteral("1001")));
    QVERIFY(printed.contains(QStringLiteral("InvoiceName"))); // no sample value: its name

    // Real data, when the caller gives it, goes to the preview window.
    int filled = 0;
    // Counts its calls, answers InvoiceNumber with 777, and gives one invoice and no items.
    binding.FillRealData = [&filled](Report& report) {
        ++filled;
        report.OnGetValue = [](const QString& name, QVariant& value) {
            if (name == QLatin1String("InvoiceNumber"))
                value = QStringLiteral("777");
        };
        report.AddDataset(QStringLiteral("frUserDatasetInvoice"), ReportDataset::Counted(1));
        report.AddDataset(QStringLiteral("frUserDatasetInvoiceItems"), ReportDataset::Counted(0));
    };
    TReportDesigner designer;
    designer.Open(fixture(QStringLiteral("designer/invoice.xml")), binding);
    designer.show();
    QVERIFY(QTest::qWaitForWindowActive(&designer));
    QString shown;
    whenModal([&shown](QWidget* modal) {
        shown = modal->objectName();
        modal->close();
    });
    // Ctrl+E opens the preview with real data, which calls FillRealData once; the sample preview
    // that follows does not call it again.
    QTest::keyClick(designer.Canvas(), Qt::Key_E, Qt::ControlModifier);
    QCOMPARE(shown, QStringLiteral("ReportPreviewWindow"));
    QCOMPARE(filled, 1);
    whenModal([](QWidget* modal) { modal->close(); });
    action(&designer, "ActionPreviewSample")->trigger();
    QCOMPARE(filled, 1);
    // Previewing does not mark the document as changed.
    QVERIFY(!designer.isWindowModified());
}

void TestReportDesigner::longTextsKeepTheWindow()
{
    TReportDesigner designer;
    designer.Open(fixture(QStringLiteral("designer/invoice.xml")), invoiceBinding());
    designer.resize(800, 600);
    designer.show();
    QVERIFY(QTest::qWaitForWindowActive(&designer));
    const QSize size = designer.size();
    ReportDesignDocument& document = designer.Document();

    // 10,000 characters with a NUL, a control character, a newline and a quote among them.
    QString paste(10000, QLatin1Char('x'));
    paste[10] = QChar(0);
    paste[20] = QChar(7);
    paste[30] = QLatin1Char('\n');
    paste[40] = QLatin1Char('\'');
    // The index is the pointer difference within the object vector.
    const int memo =
        static_cast<int>(document.Page().FindObject(QStringLiteral("Memo1")) - &document.Page().Objects[0]);
    document.SetSelection({memo});
    auto* text = child<QPlainTextEdit>(&designer, "EditText");
    text->selectAll();
    text->insertPlainText(paste);
    // Two of the 10,000 characters are not kept, and the NUL is one of them.
    QCOMPARE(document.Page().Objects[static_cast<size_t>(memo)].Memo.size(), qsizetype(9998));
    QVERIFY(!document.Page().Objects[static_cast<size_t>(memo)].Memo.contains(QChar(0)));

    auto* dataset = child<QComboBox>(&designer, "ComboBoxDataset");
    const ReportObject* items = document.Page().FindObject(QStringLiteral("DetailData1"));
    QVERIFY(items);
    const auto itemsIndex = static_cast<size_t>(items - &document.Page().Objects[0]);
    document.SetSelection({static_cast<int>(itemsIndex)});
    dataset->lineEdit()->setText(QString(500, QLatin1Char('D')));
    QTest::keyClick(dataset->lineEdit(), Qt::Key_Return);
    // A 500-character dataset name is kept whole.
    QCOMPARE(document.Page().Objects[itemsIndex].DatasetStr.size(), qsizetype(500));

    document.SetSelection({});
    auto* title = child<QLineEdit>(&designer, "EditTitle");
    title->setText(QString(2000, QLatin1Char('T')));
    QTest::keyClick(title, Qt::Key_Return);
    QCOMPARE(document.Template().Title.size(), qsizetype(2000));
    QApplication::processEvents();
    // None of the long texts widens the window: its size is unchanged and its minimum width stays
    // within 800.
    QCOMPARE(designer.size(), size);
    QVERIFY(designer.minimumSizeHint().width() <= 800);
}

RUVO_TEST_MAIN(TestReportDesigner, QApplication)
#include "test_reportdesigner.moc"

void TestReportDesigner::pendingEditKept_data()
{
    // Each row types into one widget without confirming, then ends the editing in one of three
    // ways and checks the saved field.
    QTest::addColumn<QString>("widget");
    QTest::addColumn<int>("selected"); // -1: nothing, the report's own fields
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("how"); // what ends the editing: "save" (Ctrl+S), "close" (and Kyllä), "preview"
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("value");

    // 25 mm in Memo1's SpinLeft is saved under Object2 as 90, as in propertyFields.
    QTest::newRow("number, then Ctrl+S") << "SpinLeft" << 1 << "25"
                                         << "save"
                                         << "Pages/Page1/Object2/Size/Left"
                                         << "90";
    QTest::newRow("font name, then close") << "ComboBoxFontName" << 1 << "Courier New"
                                           << "close"
                                           << "Pages/Page1/Object2/Font/Name"
                                           << "Courier New";
    // Index 2 is DetailData1, which is saved as Object3.
    QTest::newRow("dataset, then preview") << "ComboBoxDataset" << 2 << "7"
                                           << "preview"
                                           << "Pages/Page1/Object3/DatasetStr"
                                           << "7";
    // With nothing selected, the title field edits the report's own Title.
    QTest::newRow("report name, then Ctrl+S") << "EditTitle" << -1 << "Oma lasku"
                                              << "save"
                                              << "Title"
                                              << "Oma lasku";
}

// A value typed into a field and not yet confirmed is what the user sees: saving, closing and previewing take it.
void TestReportDesigner::pendingEditKept()
{
    QFETCH(QString, widget);
    QFETCH(int, selected);
    QFETCH(QString, input);
    QFETCH(QString, how);
    QFETCH(QString, path);
    QFETCH(QString, value);

    ScriptedDialogs dialogs;
    // Answers Yes when closing asks whether to save.
    dialogs.script.choices.push_back(UserDialogs::Answer::Yes);
    TReportDesigner designer;
    QVERIFY(openSmall(designer));
    designer.Document().SetSelection(selected < 0 ? std::vector<int>{} : std::vector<int>{selected});
    QWidget* w = designer.findChild<QWidget*>(widget);
    QVERIFY(w && w->isVisible() && w->isEnabled());
    QWidget* typing = w;
    // An editable combo takes its keys in its line edit.
    if (auto* combo = qobject_cast<QComboBox*>(w))
        typing = combo->lineEdit();
    typing->setFocus();
    QTest::keySequence(typing, QKeySequence::SelectAll);
    QTest::keyClicks(typing, input);
    // Typing alone has committed nothing, so the undo stack is still clean.
    QVERIFY(designer.Document().UndoStack().isClean());

    if (how == QLatin1String("save")) {
        QTest::keySequence(typing, QKeySequence::Save);
    } else if (how == QLatin1String("close")) {
        // Closing with an unconfirmed value asks once whether to save.
        designer.reject();
        QCOMPARE(dialogs.script.shown.count(QStringLiteral("Ruvo: Tallennetaanko muutokset?")), 1);
    } else {
        // The preview window is closed as soon as it opens; Save then stores what the document
        // holds.
        whenModal([](QWidget* preview) { preview->close(); });
        designer.Preview(true);
        designer.Save();
    }
    // Every way must end saved, with the typed value in the saved text.
    QVERIFY(designer.Saved());
    TRuvoXMLConfig xml;
    xml.LoadFromText(designer.SavedText());
    QCOMPARE(xml.GetValue(QStringLiteral("report/") + path + QStringLiteral("/Value"), QString()), value);
}

void TestReportDesigner::clearedPictureStaysCleared()
{
    ReportTemplate t = smallTemplate();
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(Qt::blue);
    ReportObject picture = ReportObject::NewPicture(QStringLiteral("Logo"), QRect(20, 44, 80, 40));
    picture.SetPicture(logo);
    t.Pages.front().Objects.push_back(picture);
    TReportDesigner designer;
    designer.Open(SaveReportTemplate(t), invoiceBinding());
    designer.show();
    QVERIFY(QTest::qWaitForWindowActive(&designer));
    // Index 4 is the Logo picture, appended after the template's four objects.
    designer.Document().SetSelection({4});
    auto* clear = child<QPushButton>(&designer, "ButtonClearPicture");
    QVERIFY(clear->isVisible() && clear->isEnabled());
    QTest::mouseClick(clear, Qt::LeftButton);
    designer.Save();
    const ReportTemplate saved = LoadReportTemplate(designer.SavedText());
    const ReportObject* read = findObject(saved, QStringLiteral("Logo"));
    QVERIFY(read);
    QVERIFY(read->Picture.isNull());
    QVERIFY(read->PictureData.isEmpty());
    // The saved text holds no "Ext=" key once the picture is cleared.
    QVERIFY(!designer.SavedText().contains(QStringLiteral("Ext=")));
}

// With two texts selected, the text box cannot overwrite both with one text; font changes reach both.
void TestReportDesigner::severalTextsSelected()
{
    TReportDesigner designer;
    QVERIFY(openSmall(designer));
    ReportDesignDocument& document = designer.Document();
    document.SetSelection({1, 3});
    auto* text = child<QPlainTextEdit>(&designer, "EditText");
    QVERIFY(text->isVisible());
    // With two texts selected, the text box is shown disabled and empty.
    QVERIFY(!text->isEnabled());
    QVERIFY(text->toPlainText().isEmpty());
    auto* bold = child<QCheckBox>(&designer, "CheckBoxBold");
    QTest::mouseClick(bold, Qt::LeftButton, {}, QPoint(8, bold->height() / 2));
    QCOMPARE(document.Page().Objects[1].Memo, QStringLiteral("LASKU"));
    QCOMPARE(document.Page().Objects[3].Memo, QStringLiteral("[ItemDescription]"));
    QVERIFY(document.Page().Objects[1].Font.Bold && document.Page().Objects[3].Font.Bold);
    // Saving with the font name field untouched leaves each text's own font.
    document.Change(QStringLiteral("font"), [](ReportPage& page, std::vector<int>&) {
        page.Objects[3].Font.Name = QStringLiteral("Courier New");
    });
    designer.Save();
    // Memo1 keeps Arial and Memo3 keeps the name set above, so Save did not write the untouched
    // font field onto both.
    QCOMPARE(document.Page().Objects[1].Font.Name, QStringLiteral("Arial"));
    QCOMPARE(document.Page().Objects[3].Font.Name, QStringLiteral("Courier New"));

    document.SetSelection({3});
    QVERIFY(text->isEnabled());
    QCOMPARE(text->toPlainText(), QStringLiteral("[ItemDescription]"));
}

void TestReportDesigner::childBand()
{
    TReportDesigner designer;
    QVERIFY(openSmall(designer));
    ReportDesignDocument& document = designer.Document();

    // Added under the invoice band, a child band becomes its child and prints after it.
    document.SetSelection({0});
    // With the invoice band selected, the new child band is linked through the band's Child field.
    action(&designer, "ActionAddBand_btChild")->trigger();
    const ReportObject& added = document.Page().Objects.back();
    QCOMPARE(added.BandType, btChild);
    QCOMPARE(document.Page().Objects[0].Child, added.Name);
    const QString childName = added.Name;
    const int childIndex = static_cast<int>(document.Page().Objects.size()) - 1;
    // A text 2 below the child band's top, so it prints with that band.
    document.Change(QStringLiteral("text"), [childIndex](ReportPage& page, std::vector<int>&) {
        const ReportObject& band = page.Objects[static_cast<size_t>(childIndex)];
        page.Objects.push_back(ReportObject::NewMemo(QStringLiteral("ChildText"), QRect(20, band.Top + 2, 200, 18),
                                                     QStringLiteral("Lapsi")));
    });
    designer.Save();
    Report report;
    report.LoadFromText(designer.SavedText());
    FillSampleReport(report, invoiceBinding());
    QVERIFY(report.PrepareReport());
    const QStringList printed = printedTexts(report);
    // Printed once, after the single record of the invoice dataset.
    QCOMPARE(printed.count(QStringLiteral("Lapsi")), 1);

    // The panel offers the page's child bands; "(ei)" unlinks it.
    document.SetSelection({0});
    auto* combo = child<QComboBox>(&designer, "ComboBoxChildBand");
    QVERIFY(combo->isVisible());
    QCOMPARE(combo->currentText(), childName);
    // Two entries, the unlink entry and the one child band; Up picks the unlink entry and clears
    // Child.
    QCOMPARE(combo->count(), 2);
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Up);
    QCOMPARE(document.Page().Objects[0].Child, QString());
    // A child band does not offer itself.
    document.SetSelection({childIndex});
    // The child band is not offered to itself, so only the unlink entry remains.
    QCOMPARE(combo->count(), 1);

    // A child band follows one band, and a chain of them never leads back.
    ReportPage page = smallTemplate().Pages.front();
    InsertBand(page, btChild, 0, 20); // index 4, "Band1"
    InsertBand(page, btChild, 4, 20); // index 5, "Band2"
    page.Objects[0].Child = page.Objects[4].Name;
    // MasterData1 is offered Band1, which it already has, and Band2.
    QCOMPARE(ChildBandChoices(page, 0), (QStringList{page.Objects[4].Name, page.Objects[5].Name}));
    // Band1 is already taken by MasterData1, so DetailData1 is offered only Band2.
    QCOMPARE(ChildBandChoices(page, 2), QStringList{page.Objects[5].Name});
    // Band2 now names Band1 in lower case, and names match regardless of case: Band1 cannot take
    // Band2 without closing a loop, so it has no choice.
    page.Objects[5].Child = page.Objects[4].Name.toLower();
    QCOMPARE(ChildBandChoices(page, 4), QStringList());
    QCOMPARE(ChildBandChoices(page, 2), QStringList{page.Objects[5].Name});
}

// A save the caller could not store (the file of the template tool) leaves the changes unsaved and the window open.
void TestReportDesigner::saveHandlerRefuses()
{
    ScriptedDialogs dialogs;
    dialogs.script.choices.push_back(UserDialogs::Answer::Yes);
    TReportDesigner designer;
    QVERIFY(openSmall(designer));
    bool accept = false;
    QStringList stored;
    // Stores the text and returns true only when accept is set; returning false makes Save fail.
    designer.SetSaveHandler([&](const QString& text) {
        if (accept)
            stored << text;
        return accept;
    });
    action(&designer, "ActionAddText")->trigger();
    QVERIFY(!designer.Save());
    QVERIFY(!designer.Saved());
    QVERIFY(!designer.Document().UndoStack().isClean());
    // The close asks, is answered Yes, and the failed save keeps the window open.
    designer.reject();
    QVERIFY(designer.isVisible());

    accept = true;
    QVERIFY(designer.Save());
    QCOMPARE(stored.size(), 1);
    // The handler received exactly SavedText, and the accepted save left the undo stack clean.
    QCOMPARE(stored.front(), designer.SavedText());
    QVERIFY(designer.Document().UndoStack().isClean());
}
