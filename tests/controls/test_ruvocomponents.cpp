/*
 * Exercises the Ruvo controls under Qt Test, mostly by sending wheel, key and mouse events and
 * comparing the resulting scroll positions, texts, dates and signal counts. Before each test, init
 * builds a fresh window whose scroll box holds a 2000-pixel-tall page with a panel and group box,
 * and scrolls it to 500, so page positions are checked relative to 500. cleanup deletes that
 * window, and with it every control the test placed. onPage puts a control inside the group box,
 * and wheel delivers whole-notch, non-spontaneous wheel events to a widget. A few tests build
 * their own widgets and leave the shared page unused.
 */
#include "controls/RuvoComponents.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiTestSupport.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QHBoxLayout>
#include <QListWidget>
#include <QScrollBar>
#include <QSpontaneKeyEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

// Each private slot is a test case; QtTest runs init before and cleanup after each one, and each
// _data slot supplies the rows for the test of the same name.
class TestRuvoComponents : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void wheelOverEditScrollsPage();
    void wheelWithPlainParentDoesNothing();
    void wheelPassesUnfocusedCombo();
    void smallDeltaScrollsNothing();
    void touchpadStepsAddUp();
    void singleLineInput_data();
    void singleLineInput();
    void memoPaste();
    void dateEditKeepsInvalidText();
    void elidedLabelKeepsWidth();
    void panelAsPageScrolls();
    void comboChangesOnlyWithFocus();
    void memoScrollsItselfFirst();
    void oneLineMemoNeverScrolls();
    void zoomWindow_data();
    void zoomWindow();
    void fillHeightRestoresHeight();
    void lineHeight();
    void dateEditTyping_data();
    void dateEditTyping();
    void dateEditCalendar();
    void singleSelectionStays();

private:
    // A page: scroll box > panel > group box > the given control, and filler so that the page can scroll.
    template <typename T> T* onPage(T* control);
    // Sends a vertical wheel event at point (5, 5) of target with an angle delta of 120 per notch
    // and no pixel delta; negative notches turn downwards, which raises the page position.
    static void wheel(QWidget* target, int notches);
    // Vertical offset of the shared scroll box; init leaves it at 500.
    int pagePosition() const { return m_box->verticalScrollBar()->value(); }

    // Owns the whole test window; resetting it deletes the box, the group and every control
    // parented under them.
    std::unique_ptr<QWidget> m_window;
    // Non-owning, like m_group: both point into the window tree and go stale once cleanup runs.
    TRuvoScrollBox* m_box = nullptr;
    TRuvoGroupBox* m_group = nullptr;
};

void TestRuvoComponents::init()
{
    m_window = std::make_unique<QWidget>();
    m_window->resize(400, 300);
    auto* layout = new QVBoxLayout(m_window.get());
    m_box = new TRuvoScrollBox(m_window.get());
    layout->addWidget(m_box);
    auto* content = new QWidget;
    // Far taller than the 300-pixel window, so the box has room to scroll both ways from 500.
    content->resize(360, 2000);
    auto* panel = new TRuvoPanel(content);
    panel->setGeometry(0, 0, 360, 2000);
    m_group = new TRuvoGroupBox(panel);
    m_group->setGeometry(10, 10, 340, 1900);
    m_box->setWidget(content);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // Starting mid-page lets the tests see scrolling up as well as down.
    m_box->verticalScrollBar()->setValue(500);
}

void TestRuvoComponents::cleanup()
{
    m_window.reset();
}

template <typename T> T* TestRuvoComponents::onPage(T* control)
{
    control->setParent(m_group);
    // Every placed control lands at the same spot, which lies inside the viewport while the page
    // is at 500.
    control->setGeometry(10, 600, 200, 60);
    // A child added after its parent is shown stays hidden until it is shown explicitly.
    control->show();
    return control;
}

void TestRuvoComponents::wheel(QWidget* target, int notches)
{
    const QPointF position(5, 5);
    QWheelEvent event(position, target->mapToGlobal(position), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // sendEvent leaves the event non-spontaneous; the unfocused-combo test builds its own
    // spontaneous one.
    QApplication::sendEvent(target, &event);
}

void TestRuvoComponents::wheelOverEditScrollsPage()
{
    auto* edit = onPage(new TRuvoEdit);
    edit->setText(QStringLiteral("Ennallaan"));
    // Falls back to 3 when the platform reports no line count; the tests expect each notch to move
    // the page by 10 times this count.
    const int lines = QApplication::wheelScrollLines() > 0 ? QApplication::wheelScrollLines() : 3;
    wheel(edit, -1);
    QCOMPARE(pagePosition(), 500 + 10 * lines);
    // Two notches up from 500 + 10 × lines land at 500 − 10 × lines; with 3 lines that is 530,
    // then 470.
    wheel(edit, 2);
    QCOMPARE(pagePosition(), 500 - 10 * lines);
    // The wheel passes through the edit without touching its text.
    QCOMPARE(edit->text(), QStringLiteral("Ennallaan"));

    // A wheel over a date edit and a radio group travels the same way.
    auto* date = onPage(new TRuvoDateEdit);
    // From 500 − 10 × lines, one notch down brings the page back to 500.
    wheel(date->Edit(), -1);
    QCOMPARE(pagePosition(), 500);
    auto* radio = onPage(new TRuvoRadioGroup);
    radio->SetItems({QStringLiteral("a"), QStringLiteral("b")});
    radio->SetItemIndex(1);
    wheel(radio, -1);
    QCOMPARE(pagePosition(), 500 + 10 * lines);
    // The radio group passes the wheel on and keeps its selection.
    QCOMPARE(radio->ItemIndex(), 1);
}

// A wheel that passes over a combo scrolls the page and leaves the value alone; once the combo has the
// focus, the wheel changes its value.
void TestRuvoComponents::wheelPassesUnfocusedCombo()
{
    // hasFocus only reports true inside the active window, so the focus check below needs the
    // window activated first.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    auto* combo = onPage(new TRuvoComboBox);
    combo->addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    combo->setCurrentIndex(1);
    const int lines = QApplication::wheelScrollLines() > 0 ? QApplication::wheelScrollLines() : 3;
    // As the window system sends it: only such a wheel hands out the focus.
    const QPointF position(5, 5);
    QWheelEvent event(position, combo->mapToGlobal(position), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&event);
    // sendEvent would take the mark away again.
    QApplication::instance()->notify(combo, &event);
    // The spontaneous notch scrolls the page, leaves the index at 1 and does not give the combo
    // focus.
    QCOMPARE(pagePosition(), 500 + 10 * lines);
    QCOMPARE(combo->currentIndex(), 1);
    QVERIFY(!combo->hasFocus());
    combo->setFocus();
    // Once focused, the combo takes the notch itself: the index moves from 1 to 2 and the page
    // stays where the first notch left it.
    wheel(combo, -1);
    QCOMPARE(combo->currentIndex(), 2);
    QCOMPARE(pagePosition(), 500 + 10 * lines);
}

void TestRuvoComponents::wheelWithPlainParentDoesNothing()
{
    // The edit's direct parent is a plain QFrame rather than a Ruvo container; even three notches
    // then leave the page at 500.
    auto* plain = onPage(new QFrame);
    auto* edit = new TRuvoEdit(plain);
    edit->show();
    wheel(edit, -3);
    QCOMPARE(pagePosition(), 500);
}

void TestRuvoComponents::smallDeltaScrollsNothing()
{
    auto* edit = onPage(new TRuvoEdit);
    const QPointF position(5, 5);
    // An angle delta of 119 is one short of a full 120-unit notch, so no step is taken.
    QWheelEvent event(position, edit->mapToGlobal(position), QPoint(), QPoint(0, -119), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(edit, &event);
    QCOMPARE(pagePosition(), 500);
}

void TestRuvoComponents::touchpadStepsAddUp()
{
    auto* edit = onPage(new TRuvoEdit);
    const int lines = QApplication::wheelScrollLines() > 0 ? QApplication::wheelScrollLines() : 3;
    // Builds an event with the given pixel and angle deltas, as a touchpad reports them, and sends
    // it to the edit.
    auto send = [edit](QPoint pixels, int angle) {
        const QPointF position(5, 5);
        QWheelEvent event(position, edit->mapToGlobal(position), pixels, QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(edit, &event);
    };
    // Four 30-unit steps make one wheel step; a fifth waits for three more.
    for (int i = 0; i < 5; ++i)
        send(QPoint(), -30);
    // 5 × 30 = 150 units: one 120-unit step scrolls the page and 30 units stay pending.
    QCOMPARE(pagePosition(), 500 + 10 * lines);
    // Turning back starts afresh: two 60-unit steps up are one step up.
    send(QPoint(), 60);
    send(QPoint(), 60);
    // The pending 30 downwards is discarded, so 60 + 60 = 120 makes exactly one step back to 500.
    QCOMPARE(pagePosition(), 500);
    // Steps that carry pixels scroll by them.
    send(QPoint(0, -25), -30);
    // A pixel delta of 25 moves the page by exactly 25 pixels, not by a line-based step.
    QCOMPARE(pagePosition(), 525);
}

void TestRuvoComponents::singleLineInput_data()
{
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("kept");
    // CRLF, LF and a lone CR each become a single space.
    QTest::newRow("line breaks") << "Rivi 1\r\nRivi 2\nRivi 3\rloppu"
                                 << "Rivi 1 Rivi 2 Rivi 3 loppu";
    QTest::newRow("tab") << "a\tb"
                         << "a b";
    // NUL, the C0 control U+0001, DEL and the C1 control U+0085 are dropped outright rather than
    // replaced.
    QTest::newRow("NUL and controls") << QStringLiteral("a") + QChar(u'\0') + QLatin1Char('b') + QChar(1) +
                                             QLatin1Char('c') + QChar(0x7f) + QChar(0x85) + QLatin1Char('d')
                                      << "abcd";
    // Quotes and non-ASCII letters pass through unchanged.
    QTest::newRow("plain") << "O'Neil \"Äijä\""
                           << "O'Neil \"Äijä\"";
}

void TestRuvoComponents::singleLineInput()
{
    QFETCH(QString, pasted);
    QFETCH(QString, kept);
    auto* edit = onPage(new TRuvoEdit);
    edit->setText(QStringLiteral("[]"));
    // Puts the caret between the brackets, so the row's text goes in the middle.
    edit->setCursorPosition(1);
    QString changed;
    // Records the last emitted text, to check that the signal carries the cleaned text rather than
    // the raw paste.
    connect(edit, &QLineEdit::textChanged, edit, [&](const QString& text) { changed = text; });
    edit->insert(pasted); // what a paste does
    QCOMPARE(edit->text(), QLatin1Char('[') + kept + QLatin1Char(']'));
    QCOMPARE(changed, edit->text());
    // The caret ends just after the inserted text; the +1 is the leading bracket, so a kept "a b"
    // gives 4.
    QCOMPARE(edit->cursorPosition(), int(kept.size()) + 1);
}

void TestRuvoComponents::memoPaste()
{
    auto* memo = onPage(new TRuvoMemo);
    QApplication::clipboard()->setText(QStringLiteral("yksi\r\nkaksi\tkolme") + QChar(u'\0') + QChar(2) +
                                       QStringLiteral("neljä"));
    memo->paste();
    // Unlike the single-line edit, the memo keeps the tab and turns CRLF into a line feed; NUL and
    // U+0002 are still dropped.
    QCOMPARE(memo->toPlainText(), QStringLiteral("yksi\nkaksi\tkolmeneljä"));
}

void TestRuvoComponents::dateEditKeepsInvalidText()
{
    // Collects the messages shown during the test in dialogs.script.shown.
    ScriptedDialogs dialogs;
    auto* plain = onPage(new TRuvoDateEdit);
    plain->SetDate(EncodeDate(2026, 1, 2));
    plain->Edit()->setText(QStringLiteral("31.2.2026"));
    // 31 February does not exist, so the default edit refuses it.
    plain->ApplyText();
    QCOMPARE(plain->Edit()->text(), QStringLiteral("2.1.2026")); // gives way to the last date
    QVERIFY(!plain->HasInvalidText());
    // QTRY_COMPARE keeps polling, because the message may appear only after the event loop runs.
    QTRY_COMPARE(dialogs.script.shown.size(), 1);

    auto* term = onPage(new TRuvoDateEdit);
    term->SetKeepInvalidText(true);
    // An impossible date and plain letters alike are kept as typed, flagged through HasInvalidText
    // and the invalid property, and leave the date unset.
    for (const QString& typed : {QStringLiteral("31.2.2026"), QStringLiteral("abc")}) {
        term->Edit()->setText(typed);
        term->ApplyText();
        QCOMPARE(term->Edit()->text(), typed);
        QVERIFY(term->HasInvalidText());
        QVERIFY(term->Edit()->property("invalid").toBool());
        QCOMPARE(term->Date(), NullDate);
    }
    // A valid date clears both marks and is stored.
    term->Edit()->setText(QStringLiteral("28.2.2026"));
    term->ApplyText();
    QVERIFY(!term->HasInvalidText());
    QVERIFY(!term->Edit()->property("invalid").toBool());
    QCOMPARE(term->Date(), EncodeDate(2026, 2, 28));
    // A search term that is no date is marked where it stands, not answered with a message.
    QCOMPARE(dialogs.script.shown.size(), 1);
}

void TestRuvoComponents::elidedLabelKeepsWidth()
{
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* label = new TRuvoElidedLabel(&window);
    layout->addWidget(label);
    window.resize(300, 40);
    window.show();
    // The width the layout needs before the label gets any text.
    const int before = window.minimumSizeHint().width();
    // A 10000-character line would need thousands of pixels if the label asked for its full text
    // width.
    label->setText(QString(10000, QLatin1Char('M')));
    QCOMPARE(window.minimumSizeHint().width(), before);
    QVERIFY(window.sizeHint().width() < 800);
    // The long text does not grow the window either.
    QCOMPARE(window.width(), 300);
}

void TestRuvoComponents::panelAsPageScrolls()
{
    // A Ruvo panel can itself be the scroll box's page.
    TRuvoScrollBox box;
    box.resize(200, 200);
    auto* page = new TRuvoPanel;
    page->resize(180, 1000);
    auto* edit = new TRuvoEdit(page);
    edit->move(10, 100);
    box.setWidget(page);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    wheel(edit, -2);
    const int lines = QApplication::wheelScrollLines() > 0 ? QApplication::wheelScrollLines() : 3;
    // This box starts at 0, so two notches down give 20 × lines, that is 60 with 3 lines.
    QCOMPARE(box.verticalScrollBar()->value(), 2 * 10 * lines);
}

void TestRuvoComponents::comboChangesOnlyWithFocus()
{
    auto* combo = onPage(new TRuvoComboBox);
    combo->addItems({QStringLiteral("-"), QStringLiteral("nainen"), QStringLiteral("mies")});
    // Unfocused, the combo lets the notch go to the page and its index stays at 0.
    wheel(combo, -1);
    QCOMPARE(combo->currentIndex(), 0); // scrolling past it leaves the choice alone
    QVERIFY(pagePosition() > 500);
    combo->setFocus();
    QVERIFY(combo->hasFocus());
    const int page = pagePosition();
    wheel(combo, -1);
    QCOMPARE(combo->currentIndex(), 1);
    // With focus, the combo takes the notch and moves to index 1, and the page does not move.
    QCOMPARE(pagePosition(), page);
}

void TestRuvoComponents::memoScrollsItselfFirst()
{
    auto* memo = onPage(new TRuvoMemo);
    QStringList lines;
    for (int i = 0; i < 40; ++i)
        lines << QStringLiteral("rivi %1").arg(i);
    memo->setPlainText(lines.join(QLatin1Char('\n')));
    QScrollBar* own = memo->verticalScrollBar();
    // 40 lines overflow the 60-pixel-high control, so the memo has its own range to scroll.
    QVERIFY(own->maximum() > 0);
    own->setValue(0);
    // Turning up at the top: the page scrolls.
    wheel(memo->viewport(), 1);
    QVERIFY(pagePosition() < 500);
    const int page = pagePosition();
    // Turning down: the memo scrolls until its bottom, the page stays.
    int guard = 0;
    // guard ends the loop after 99 notches should the memo never reach its maximum.
    while (own->value() < own->maximum() && ++guard < 100) {
        wheel(memo->viewport(), -1);
        QCOMPARE(pagePosition(), page);
    }
    QCOMPARE(own->value(), own->maximum());
    // The next notch moves the page.
    wheel(memo->viewport(), -1);
    QVERIFY(pagePosition() > page);
}

void TestRuvoComponents::oneLineMemoNeverScrolls()
{
    auto* memo = onPage(new TRuvoMemo);
    memo->setPlainText(QStringLiteral("yksi rivi"));
    wheel(memo->viewport(), -1);
    QVERIFY(pagePosition() > 500);
    // One line fits, so the memo has nothing to scroll and the notch goes straight to the page.
    QCOMPARE(memo->verticalScrollBar()->value(), 0);
}

void TestRuvoComponents::zoomWindow_data()
{
    QTest::addColumn<bool>("confirm");
    // Both rows edit the zoomed copy in the same way; only the way the dialog closes differs.
    QTest::newRow("confirmed with Ctrl+Enter") << true;
    QTest::newRow("cancelled") << false;
}

void TestRuvoComponents::zoomWindow()
{
    QFETCH(bool, confirm);
    auto* memo = onPage(new TRuvoMemo);
    memo->setPlainText(QStringLiteral("Alku"));
    int changes = 0;
    // Counts textChanged, to show that cancelling leaves the memo untouched.
    connect(memo, &QPlainTextEdit::textChanged, [&] { ++changes; });
    QSize size;
    QString zoomText;
    // The callback is run with the dialog that Ctrl+Enter opens below; it reads the dialog's size
    // and starting text, then edits the copy and closes the dialog.
    whenModal([&](QWidget* modal) {
        size = modal->size();
        auto* zoom = child<TRuvoMemo>(modal, "ZoomMemo");
        zoomText = zoom->toPlainText();
        zoom->moveCursor(QTextCursor::End);
        QTest::keyClick(zoom, Qt::Key_Return); // a plain Enter is a line break
        typeText(zoom, QStringLiteral("Lisäys"));
        zoom->moveCursor(QTextCursor::Start);
        // Leaves the caret at position 1, just after the "A", to check that the caret position
        // comes back along with the text.
        zoom->moveCursor(QTextCursor::Right);
        if (confirm)
            QTest::keyClick(zoom, Qt::Key_Return, Qt::ControlModifier);
        else
            child<QPushButton>(modal, "ButtonCancel")->click();
    });
    // Ctrl+Enter in the memo opens the zoom dialog, which the callback above handles.
    QTest::keyClick(memo, Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(size, QSize(600, 400));
    QCOMPARE(zoomText, QStringLiteral("Alku"));
    // The plain Enter typed in the zoom memo comes back as a line feed.
    QCOMPARE(memo->toPlainText(), confirm ? QStringLiteral("Alku\nLisäys") : QStringLiteral("Alku"));
    QCOMPARE(changes > 0, confirm);
    if (confirm)
        QCOMPARE(memo->textCursor().position(), 1); // the caret comes back where it was left
}

void TestRuvoComponents::fillHeightRestoresHeight()
{
    QWidget parent;
    parent.resize(300, 400);
    auto* memo = new TRuvoMemo(&parent);
    memo->setGeometry(0, 40, 200, 70);
    memo->setFixedHeight(70);
    memo->SetFillHeight(true);
    // The memo fills down to the parent's bottom less 8 pixels: 400 − 40 − 8 = 352.
    QCOMPARE(memo->height(), 400 - 40 - 8);
    parent.resize(300, 80);
    memo->UpdateFillHeight();
    // 80 − 40 − 8 = 32 is below the floor, so 55 is used.
    QCOMPARE(memo->height(), 55); // never below 55
    memo->SetFillHeight(false);
    memo->SetFillHeight(true);
    // A fixed height set while filling must not replace the height saved before filling began.
    memo->setFixedHeight(20); // a later layout change while filling
    memo->SetFillHeight(false);
    // Turning filling off brings back the 70 set before the first fill.
    QCOMPARE(memo->height(), 70);
    memo->SetFillHeight(false);
    // A second call to turn filling off changes nothing and keeps 70.
    QCOMPARE(memo->height(), 70);
}

void TestRuvoComponents::lineHeight()
{
    TRuvoMemo memo;
    QFont font = memo.font();
    font.setPixelSize(20);
    memo.setFont(font);
    const int small = memo.LineHeight();
    // A line is at least as tall as the font's pixel size and grows with it.
    QVERIFY(small >= 20);
    font.setPixelSize(40);
    memo.setFont(font);
    QVERIFY(memo.LineHeight() >= 40);
    QVERIFY(memo.LineHeight() > small);
}

void TestRuvoComponents::dateEditTyping_data()
{
    QTest::addColumn<QString>("typed");
    // Dates are doubles built by EncodeDate; the empty row expects 0.0 for no date.
    QTest::addColumn<double>("date");
    QTest::addColumn<QString>("shown");
    QTest::newRow("short form") << "31.1.2024" << EncodeDate(2024, 1, 31) << "31.1.2024";
    QTest::newRow("leading zeros") << "05.03.2023" << EncodeDate(2023, 3, 5) << "5.3.2023";
    // Two-digit years are resolved against the fixed clock: 24 becomes 2024 and 98 becomes 1998.
    QTest::newRow("two-digit year") << "1.2.24" << EncodeDate(2024, 2, 1) << "1.2.2024";
    QTest::newRow("old two-digit year") << "1.2.98" << EncodeDate(1998, 2, 1) << "1.2.1998";
    QTest::newRow("empty is unset") << "" << 0.0 << "";
    // Rows whose expected date is the starting 15.6.2020 are refusals; the test derives both the
    // change count and the message from that.
    QTest::newRow("no date keeps the last one") << "huomenna" << EncodeDate(2020, 6, 15) << "15.6.2020";
    QTest::newRow("impossible day keeps the last one") << "31.2.2024" << EncodeDate(2020, 6, 15) << "15.6.2020";
}

void TestRuvoComponents::dateEditTyping()
{
    QFETCH(QString, typed);
    QFETCH(double, date);
    QFETCH(QString, shown);
    // Fixes today's date, so that two-digit years resolve the same way on every run.
    FixedClock clock(EncodeDate(2026, 12, 12));
    ScriptedDialogs dialogs;
    auto* edit = onPage(new TRuvoDateEdit);
    edit->SetDate(EncodeDate(2020, 6, 15));
    int changes = 0;
    connect(edit, &TRuvoDateEdit::DateChanged, [&] { ++changes; });
    edit->Edit()->setFocus();
    edit->Edit()->clear();
    typeText(edit->Edit(), typed);
    // Enter applies the typed text.
    QTest::keyClick(edit->Edit(), Qt::Key_Return);
    QCOMPARE(edit->Date(), date);
    QCOMPARE(edit->Edit()->text(), shown);
    // DateChanged fires once for each accepted change, clearing included, and not at all on a
    // refusal.
    QCOMPARE(changes, date == EncodeDate(2020, 6, 15) ? 0 : 1);
    // A text that is no date is not dropped without a word.
    const bool refused = date == EncodeDate(2020, 6, 15);
    QTRY_COMPARE(dialogs.script.shown.size(), refused ? 1 : 0);
    // Waits a little longer to make sure no second message follows the first.
    QTest::qWait(10);
    QCOMPARE(dialogs.script.shown.size(), refused ? 1 : 0);
    if (refused)
        QCOMPARE(dialogs.script.shown.first(),
                 QStringLiteral("Ruvo: Päivämäärä ”%1” ei kelpaa, joten sitä ei tallennettu.").arg(typed));
}

void TestRuvoComponents::dateEditCalendar()
{
    auto* edit = onPage(new TRuvoDateEdit);
    int changes = 0;
    connect(edit, &TRuvoDateEdit::DateChanged, [&] { ++changes; });
    edit->CalendarButton()->click();
    // The popup calendar is found by its object name among the edit's children.
    auto* calendar = edit->findChild<QCalendarWidget*>(QStringLiteral("Calendar"));
    QVERIFY(calendar);
    // Emitting clicked directly has the same effect as picking that day.
    emit calendar->clicked(QDate(2025, 12, 24));
    QCOMPARE(edit->Date(), EncodeDate(2025, 12, 24));
    // The date is shown as day.month.year without leading zeros.
    QCOMPARE(edit->Edit()->text(), QStringLiteral("24.12.2025"));
    QCOMPARE(changes, 1);
}

void TestRuvoComponents::singleSelectionStays()
{
    // Called with the application object, so a plain QListWidget in single selection is covered
    // too.
    KeepSingleSelections(qApp);
    QListWidget list;
    list.addItems({QStringLiteral("Aalto"), QStringLiteral("Berg"), QStringLiteral("Castrén")});
    list.setSelectionMode(QAbstractItemView::SingleSelection);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    list.setFocus();
    list.setCurrentRow(1);
    // Yields the current row only when exactly one row is selected and it is the current one;
    // otherwise -1.
    auto highlighted = [&list] {
        const QList<QListWidgetItem*> rows = list.selectedItems();
        return rows.size() == 1 && list.row(rows.first()) == list.currentRow() ? list.currentRow() : -1;
    };
    QCOMPARE(highlighted(), 1);
    // In single selection, Ctrl+click on the selected row would normally deselect it; here the row
    // stays selected.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::ControlModifier, list.visualItemRect(list.item(1)).center());
    QCOMPARE(highlighted(), 1);
    // Ctrl+Space, the keyboard toggle, also keeps the row selected.
    QTest::keyClick(&list, Qt::Key_Space, Qt::ControlModifier);
    QCOMPARE(highlighted(), 1);
    // Ctrl+click on another row still moves the selection to that row.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::ControlModifier, list.visualItemRect(list.item(2)).center());
    QCOMPARE(highlighted(), 2);
}

RUVO_TEST_MAIN(TestRuvoComponents, QApplication)
#include "test_ruvocomponents.moc"
