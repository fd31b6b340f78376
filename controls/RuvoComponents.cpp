/*
 * Implements the shared input controls and list helpers. Panels, group boxes, fields, radio
 * groups, date edits and unfocused combos accept a wheel event and send a copy up through
 * forwardWheel. Each step goes to the enclosing Ruvo container, and at the end to the scroll box's
 * viewport, where TRuvoScrollBox turns it into scrolling. Memos pass the wheel on only at their
 * ends. SingleLineText and MultiLineText clean text for the field validator, memo pasting and the
 * elided label. Event filters on views or the application adjust list selection, and menu bars get
 * Alt letters recursively.
 */
#include "controls/RuvoComponents.h"

#include "app/ResourceStrings.h"
#include "app/UiText.h"
#include "app/UserDialogs.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QButtonGroup>
#include <QCalendarWidget>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLocale>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QRadioButton>
#include <QScrollBar>
#include <QSet>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValidator>
#include <QWheelEvent>

namespace {

// Where a wheel turned over a control goes next: its Ruvo parent, or the scroll box whose page it sits on.
// Anywhere else it goes nowhere.
QWidget* wheelTarget(const QWidget* widget)
{
    QWidget* parent = widget->parentWidget();
    if (!parent)
        return nullptr;
    // A Ruvo container that receives the copy forwards it again from its own wheelEvent, so the
    // wheel climbs step by step until it reaches the scroll box.
    if (qobject_cast<TRuvoPanel*>(parent) || qobject_cast<TRuvoGroupBox*>(parent) ||
        qobject_cast<TRuvoDateEdit*>(parent))
        return parent;
    // The viewport is the target because QAbstractScrollArea hands its viewport's wheel events to
    // its own wheelEvent, here TRuvoScrollBox::wheelEvent.
    if (auto* box = qobject_cast<TRuvoScrollBox*>(parent))
        return box->viewport();
    // A scroll box's page sits in its viewport; a control on the page has the page as its parent.
    for (QWidget* w = parent; w; w = w->parentWidget()) {
        if (auto* box = qobject_cast<TRuvoScrollBox*>(w)) {
            // Only a control sitting directly on the page or the viewport qualifies. A control
            // nested deeper inside some other widget under the box gets no target, and neither
            // does a widget with no scroll box above it.
            if (parent == box->viewport() || parent == box->widget())
                return box->viewport();
            return nullptr;
        }
    }
    return nullptr;
}

// Hands the wheel to the next receiver itself, so that it arrives whether or not the toolkit would pass
// an ignored event on.
void forwardWheel(QWidget* widget, QWheelEvent* event)
{
    // The event is accepted even when there is no target, so it never also propagates on its own;
    // the copy is its only way on.
    event->accept();
    QWidget* target = wheelTarget(widget);
    if (!target)
        return;
    // The copy carries a position mapped into the target's coordinates plus the same deltas, phase
    // and source, so a touchpad's pixel delta still reaches the scroll box's pixel branch.
    const QPointF position = target->mapFromGlobal(event->globalPosition());
    QWheelEvent forwarded(position, event->globalPosition(), event->pixelDelta(), event->angleDelta(), event->buttons(),
                          event->modifiers(), event->phase(), event->inverted(), event->source());
    QCoreApplication::sendEvent(target, &forwarded);
}

// Modal editor for a memo's text: a larger memo above OK and Cancel. openZoomWindow copies the
// text in and back out.
class ZoomDialog final : public QDialog
{
public:
    explicit ZoomDialog(TRuvoMemo* owner) : QDialog(owner)
    {
        setWindowTitle(QString());
        resize(600, 400);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        // The inner memo is itself a TRuvoMemo, so Ctrl+Enter inside it reaches keyPressEvent,
        // which accepts this dialog.
        memo = new TRuvoMemo(this);
        memo->setObjectName(QStringLiteral("ZoomMemo"));
        layout->addWidget(memo);
        auto* panel = new TRuvoPanel(this);
        panel->setFixedHeight(38);
        auto* buttons = new QHBoxLayout(panel);
        buttons->addStretch();
        auto* ok = new TRuvoButton(panel);
        ok->setObjectName(QStringLiteral("ButtonOk"));
        ok->setText(RS(rsok));
        ok->setDefault(true);
        auto* cancel = new TRuvoButton(panel);
        cancel->setObjectName(QStringLiteral("ButtonCancel"));
        cancel->setText(RS(rscancel));
        buttons->addWidget(ok);
        buttons->addWidget(cancel);
        layout->addWidget(panel);
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        // The memo keeps plain Enter for line breaks.
        ok->setAutoDefault(false);
        cancel->setAutoDefault(false);
    }
    TRuvoMemo* memo;
};

bool isControl(char16_t u)
{
    // Covers the C0 controls below 0x20 plus DEL and the C1 range up to 0x9F.
    return u < 0x20 || (u >= 0x7F && u <= 0x9F);
}

// Keeps what is typed and pasted into a single-line field on one line, with the cursor where it was.
class SingleLineValidator final : public QValidator
{
public:
    explicit SingleLineValidator(QObject* parent) : QValidator(parent) {}
    State validate(QString& input, int& pos) const override
    {
        // The result is always Acceptable: the text is corrected in place rather than rejected.
        // Example: "ab\r\ncd" with the cursor at 6 becomes "ab cd" with the cursor at 5, the
        // length of the cleaned prefix.
        const QString clean = SingleLineText(input);
        if (clean != input) {
            pos = int(SingleLineText(input.left(pos)).size());
            input = clean;
        }
        return Acceptable;
    }
};

} // namespace

QString SingleLineText(const QString& text)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            continue; // the pair is one break
        // Unicode line and paragraph separators count as breaks. Example: "a\r\nb\tc" becomes "a b
        // c", the pair giving one space.
        if (u == u'\r' || u == u'\n' || u == u'\t' || u == 0x2028 || u == 0x2029)
            result += QLatin1Char(' ');
        else if (!isControl(u))
            result += text[i];
    }
    return result;
}

QString MultiLineText(const QString& text)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        // A lone \r becomes \n, and a \r\n pair keeps only its \n, which the next step copies.
        // Example: "a\r\nb\rc" becomes "a\nb\nc".
        if (u == u'\r') {
            if (i + 1 >= text.size() || text[i + 1] != u'\n')
                result += QLatin1Char('\n');
        } else if (u == u'\n' || u == u'\t' || !isControl(u)) {
            result += text[i];
        }
    }
    return result;
}

// --- TRuvoElidedLabel -----------------------------------------------------------------------------

TRuvoElidedLabel::TRuvoElidedLabel(QWidget* parent) : QLabel(parent)
{
    // Horizontally ignored, so the layout may make the label narrower than its text; paintEvent
    // then elides what does not fit.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QSize TRuvoElidedLabel::minimumSizeHint() const
{
    return QSize(0, QLabel::minimumSizeHint().height());
}

QSize TRuvoElidedLabel::sizeHint() const
{
    const QSize full = QLabel::sizeHint();
    // Asks for its full width, but never more than 400 pixels.
    return QSize(std::min(full.width(), 400), full.height());
}

void TRuvoElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    // The text is drawn on one line, cut at the right with an ellipsis to the width inside the
    // margins.
    const QString shown = fontMetrics().elidedText(SingleLineText(text()), Qt::ElideRight, area.width());
    style()->drawItemText(&painter, area, int(alignment()), palette(), isEnabled(), shown, foregroundRole());
}

// --- TRuvoScrollBox -------------------------------------------------------------------------------

TRuvoScrollBox::TRuvoScrollBox(QWidget* parent) : QScrollArea(parent)
{
    // The page keeps its own size and is scrolled, never stretched to the viewport.
    setWidgetResizable(false);
}

int TRuvoScrollBox::ClientWidth() const
{
    return viewport()->width();
}

int TRuvoScrollBox::ClientHeight() const
{
    return viewport()->height();
}

void TRuvoScrollBox::wheelEvent(QWheelEvent* event)
{
    event->accept();
    QScrollBar* bar = verticalScrollBar();
    // A pixel delta scrolls by exactly those pixels and leaves the angle remainder untouched.
    if (const QPoint pixels = event->pixelDelta(); !pixels.isNull()) {
        bar->setValue(bar->value() - pixels.y());
        return;
    }
    const int delta = event->angleDelta().y();
    // A turn the other way starts counting afresh.
    if ((delta > 0 && m_wheelRemainder < 0) || (delta < 0 && m_wheelRemainder > 0))
        m_wheelRemainder = 0;
    m_wheelRemainder += delta;
    // Division truncates toward zero, so the sign of the remainder follows the turn. Example:
    // deltas of 40 add up to 40 and 80; the third makes 120, one notch, with remainder 0. With
    // three wheel lines that notch moves the bar 30 pixels. A delta of -150 gives -1 notch and a
    // remainder of -30.
    const int notches = m_wheelRemainder / 120;
    m_wheelRemainder -= notches * 120;
    int lines = QApplication::wheelScrollLines();
    // A zero or negative system setting falls back to three lines.
    if (lines <= 0)
        lines = 3;
    bar->setValue(bar->value() - notches * 10 * lines);
}

// --- forwarding controls --------------------------------------------------------------------------

TRuvoPanel::TRuvoPanel(QWidget* parent) : QFrame(parent)
{}

void TRuvoPanel::wheelEvent(QWheelEvent* event)
{
    forwardWheel(this, event);
}

TRuvoGroupBox::TRuvoGroupBox(QWidget* parent) : QGroupBox(parent)
{}

void TRuvoGroupBox::wheelEvent(QWheelEvent* event)
{
    forwardWheel(this, event);
}

TRuvoEdit::TRuvoEdit(QWidget* parent) : QLineEdit(parent)
{
    // The validator is parented to the field and cleans every edit through SingleLineText.
    setValidator(new SingleLineValidator(this));
}

void TRuvoEdit::wheelEvent(QWheelEvent* event)
{
    forwardWheel(this, event);
}

TRuvoRadioGroup::TRuvoRadioGroup(QWidget* parent) : QGroupBox(parent), m_buttons(new QButtonGroup(this))
{
    // The layout attaches itself to the group box; SetItems adds the buttons to it.
    new QVBoxLayout(this);
    // idClicked fires only on clicks, so setting the index from code through SetItemIndex emits no
    // ItemIndexChanged.
    connect(m_buttons, &QButtonGroup::idClicked, this, &TRuvoRadioGroup::ItemIndexChanged);
}

void TRuvoRadioGroup::SetItems(const QStringList& items)
{
    // Old buttons leave the group before being deleted. Each new button's id is its index, which
    // ItemIndex and SetItemIndex rely on; ItemIndex is -1 when no button is checked.
    for (QAbstractButton* button : m_buttons->buttons()) {
        m_buttons->removeButton(button);
        delete button;
    }
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], this);
        m_buttons->addButton(button, i);
        layout()->addWidget(button);
    }
}

int TRuvoRadioGroup::ItemIndex() const
{
    return m_buttons->checkedId();
}

void TRuvoRadioGroup::SetItemIndex(int index)
{
    if (QAbstractButton* button = m_buttons->button(index)) {
        button->setChecked(true);
        return;
    }
    // No item: every button off, which an exclusive group does not allow by itself.
    m_buttons->setExclusive(false);
    for (QAbstractButton* button : m_buttons->buttons())
        button->setChecked(false);
    m_buttons->setExclusive(true);
}

void TRuvoRadioGroup::wheelEvent(QWheelEvent* event)
{
    forwardWheel(this, event);
}

void TRuvoComboBox::wheelEvent(QWheelEvent* event)
{
    if (hasFocus())
        QComboBox::wheelEvent(event);
    else
        forwardWheel(this, event);
}

// --- TRuvoMemo ------------------------------------------------------------------------------------

TRuvoMemo::TRuvoMemo(QWidget* parent) : QPlainTextEdit(parent)
{
    // Tab moves the focus on instead of typing; tabs that are pasted still stay, through
    // MultiLineText.
    setTabChangesFocus(true);
}

void TRuvoMemo::wheelEvent(QWheelEvent* event)
{
    const QScrollBar* bar = verticalScrollBar();
    const int delta = event->angleDelta().y();
    // The memo keeps the wheel only while it can scroll in the wheel's direction. Example: when
    // scrolled to the bottom, a downward turn (negative delta) goes on to the page.
    const bool nothingToScroll = bar->maximum() - bar->minimum() < 1;
    const bool atTop = delta > 0 && bar->value() <= bar->minimum();
    const bool atBottom = delta < 0 && bar->value() >= bar->maximum();
    if (nothingToScroll || atTop || atBottom) {
        forwardWheel(this, event);
        return;
    }
    QPlainTextEdit::wheelEvent(event);
}

void TRuvoMemo::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Ctrl+Enter on either Enter key, with the keypad modifier masked off. Any further modifier,
    // such as Shift, leaves the key to the editor.
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) {
        event->accept();
        // Inside the zoom window's own memo the same keys confirm the window; everywhere else they
        // open it.
        if (auto* zoom = dynamic_cast<ZoomDialog*>(window()); zoom && zoom->memo == this)
            zoom->accept();
        else
            openZoomWindow();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void TRuvoMemo::insertFromMimeData(const QMimeData* source)
{
    // Pasted or dropped text goes through MultiLineText; other formats take the default path.
    if (source->hasText())
        insertPlainText(MultiLineText(source->text()));
    else
        QPlainTextEdit::insertFromMimeData(source);
}

void TRuvoMemo::openZoomWindow()
{
    // The dialog is modal through exec and lives on the stack, so it and its memo go when the
    // function returns.
    ZoomDialog zoom(this);
    zoom.memo->setPlainText(toPlainText());
    QTextCursor cursor = zoom.memo->textCursor();
    cursor.setPosition(textCursor().position());
    zoom.memo->setTextCursor(cursor);
    // Centred over the first visible main window found; with none, the dialog keeps its default
    // place.
    for (const QWidget* top : QApplication::topLevelWidgets()) {
        if (qobject_cast<const QMainWindow*>(top) && top->isVisible()) {
            zoom.move(top->geometry().center() - zoom.rect().center());
            break;
        }
    }
    zoom.memo->setFocus();
    if (zoom.exec() != QDialog::Accepted)
        return;
    // The zoom memo's cursor is read before the text is replaced, then clamped to the memo's new
    // length when set back.
    const int position = zoom.memo->textCursor().position();
    // Replacing through a cursor keeps the memo's undo history; the owner's change handler sees the edit.
    QTextCursor all = textCursor();
    all.select(QTextCursor::Document);
    all.insertText(zoom.memo->toPlainText());
    QTextCursor back = textCursor();
    back.setPosition(std::min(position, int(toPlainText().size())));
    setTextCursor(back);
}

void TRuvoMemo::SetFillHeight(bool value)
{
    // A repeated value does nothing, so the saved sizes are taken only on a real switch-on.
    if (value == m_fillHeight)
        return;
    m_fillHeight = value;
    if (value) {
        // A saved height of 0 means nothing has been saved yet. Later switch-ons therefore keep
        // the sizes from the first one.
        if (m_savedHeight == 0) {
            m_savedHeight = height();
            m_savedMinimum = minimumHeight();
            m_savedMaximum = maximumHeight();
        }
        UpdateFillHeight();
    } else {
        // Back to the height before the first switch-on, and to following the layout as before.
        setMinimumHeight(m_savedMinimum);
        setMaximumHeight(m_savedMaximum);
        resize(width(), m_savedHeight);
    }
}

void TRuvoMemo::UpdateFillHeight()
{
    if (!m_fillHeight || !parentWidget())
        return;
    // Fills the parent's contents height below the memo's top, less 8 pixels, but never below 55.
    // Example: contents 400 high with y 100 give 292.
    setFixedHeight(std::max(55, parentWidget()->contentsRect().height() - y() - 8));
}

int TRuvoMemo::LineHeight() const
{
    return fontMetrics().height();
}

// --- TRuvoDateEdit --------------------------------------------------------------------------------

TRuvoDateEdit::TRuvoDateEdit(QWidget* parent)
    : QWidget(parent), m_edit(new TRuvoEdit(this)), m_button(new QToolButton(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    m_edit->setObjectName(QStringLiteral("DateText"));
    m_button->setObjectName(QStringLiteral("CalendarButton"));
    m_button->setText(QStringLiteral("…"));
    m_button->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(m_edit);
    layout->addWidget(m_button);
    setFocusProxy(m_edit);
    connect(m_edit, &QLineEdit::editingFinished, this, &TRuvoDateEdit::ApplyText);
    connect(m_button, &QToolButton::clicked, this, &TRuvoDateEdit::showCalendar);
}

TDateTime TRuvoDateEdit::ParseDate(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return NullDate;
    // The order of day, month and year follows the locale's short format.
    const QString format = QLocale().dateFormat(QLocale::ShortFormat);
    // The position of the first d, M and y sets the order of the parts. Example: "d.M.yyyy" sorts
    // to day, month, year.
    const qsizetype dayAt = format.indexOf(QLatin1Char('d'));
    const qsizetype monthAt = format.indexOf(QLatin1Char('M'));
    const qsizetype yearAt = format.indexOf(QLatin1Char('y'));
    QList<std::pair<qsizetype, int>> order = {{dayAt, 0}, {monthAt, 1}, {yearAt, 2}};
    std::sort(order.begin(), order.end());

    QStringList parts;
    QString current;
    // Any run of non-digits separates parts, so "31.1.2024", "31/1/2024" and "31 1 2024" all give
    // three; any other count is no date.
    for (const QChar c : trimmed) {
        if (c.isDigit()) {
            current += c;
        } else if (!current.isEmpty()) {
            parts << current;
            current.clear();
        }
    }
    if (!current.isEmpty())
        parts << current;
    if (parts.size() != 3)
        return NullDate;
    int values[3] = {0, 0, 0};
    int yearPart = 2;
    for (int i = 0; i < 3; ++i) {
        // The i-th typed number goes to the field that stands i-th in the format. yearPart records
        // which typed part was the year, so that its digit count can be checked.
        values[order[i].second] = parts[i].toInt();
        if (order[i].second == 2)
            yearPart = i;
    }
    int year = values[2];
    // One or two typed digits count as a short year. This year's century is added, and a result
    // more than 50 years ahead drops back one century. Example: in a year ending in 24, "80" lands
    // a century before the current one.
    if (parts[yearPart].size() <= 2) {
        // Two-digit years fall within 50 years of today.
        const int thisYear = DateTimeToQDateTime(Today()).date().year();
        const int century = thisYear / 100 * 100;
        year += century;
        if (year > thisYear + 50)
            year -= 100;
    }
    return EncodeDate(year, values[1], values[0]);
}

QString TRuvoDateEdit::DisplayText(TDateTime date)
{
    if (!IsValidDate(date))
        return QString();
    // Always four digits of year, so that reading the shown text back gives the same date.
    QString format = QLocale().dateFormat(QLocale::ShortFormat);
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return QLocale().toString(DateTimeToQDateTime(date).date(), format);
}

void TRuvoDateEdit::SetDate(TDateTime date)
{
    // The time of day is dropped (std::trunc keeps whole days), an invalid date becomes NullDate,
    // and any invalid mark is cleared.
    m_date = IsValidDate(date) ? std::trunc(date) : NullDate;
    m_edit->setText(DisplayText(m_date));
    markInvalid(false);
}

bool TRuvoDateEdit::HasInvalidText() const
{
    const QString text = m_edit->text().trimmed();
    return !text.isEmpty() && !IsValidDate(ParseDate(text));
}

void TRuvoDateEdit::markInvalid(bool invalid)
{
    // The property check keeps repeated calls from resetting the style sheet and tooltip.
    if (m_edit->property("invalid").toBool() == invalid)
        return;
    m_edit->setProperty("invalid", invalid);
    m_edit->setStyleSheet(invalid ? QStringLiteral("background-color: #ffd6d6;") : QString());
    m_edit->setToolTip(invalid ? RS(rsnotadate) : QString());
}

void TRuvoDateEdit::setDateAndNotify(TDateTime date)
{
    const TDateTime before = m_date;
    SetDate(date);
    // DateChanged fires only on a real change; SetDate alone never emits it.
    if (m_date != before)
        emit DateChanged();
}

void TRuvoDateEdit::ApplyText()
{
    const QString text = m_edit->text().trimmed();
    if (text.isEmpty()) {
        setDateAndNotify(NullDate);
        return;
    }
    const TDateTime typed = ParseDate(text);
    // With SetKeepInvalidText, bad text stays and is marked; the held date stays unchanged and no
    // signal fires.
    if (!IsValidDate(typed) && m_keepInvalidText) {
        markInvalid(true);
        return;
    }
    // A text that is no date gives way to the date the box last held, and the user is told so.
    setDateAndNotify(IsValidDate(typed) ? typed : m_date);
    if (!IsValidDate(typed)) {
        // After the focus has settled: the box may be losing it right now.
        QTimer::singleShot(0, this, [this, text] {
            // The message shows at most 40 characters of the typed text, flattened onto one line.
            UserDialogs::Information(
                this,
                UiText("Päivämäärä ”%1” ei kelpaa, joten sitä ei tallennettu.").arg(SingleLineText(text).left(40)));
        });
    }
}

void TRuvoDateEdit::showCalendar()
{
    // A new popup for each click, deleted when closed, opening on the held date or today just
    // below the box.
    auto* calendar = new QCalendarWidget(this);
    calendar->setObjectName(QStringLiteral("Calendar"));
    calendar->setWindowFlags(Qt::Popup);
    calendar->setAttribute(Qt::WA_DeleteOnClose);
    calendar->setSelectedDate(IsValidDate(m_date) ? DateTimeToQDateTime(m_date).date()
                                                  : DateTimeToQDateTime(Today()).date());
    // A click or Enter on a day sets that day at midnight, signals when the date differs, and
    // closes the popup.
    auto pick = [this, calendar](const QDate& date) {
        setDateAndNotify(QDateTimeToDateTime(QDateTime(date, QTime(0, 0))));
        calendar->close();
    };
    connect(calendar, &QCalendarWidget::clicked, this, pick);
    connect(calendar, &QCalendarWidget::activated, this, pick);
    calendar->move(mapToGlobal(QPoint(0, height())));
    calendar->show();
}

void TRuvoDateEdit::wheelEvent(QWheelEvent* event)
{
    forwardWheel(this, event);
}

// --- lists ----------------------------------------------------------------------------------------

namespace {

// Swallows the first navigation key while nothing is selected and selects the current index
// instead, or the root's first row when there is none. setCurrentIndex also selects unless the
// view allows no selection. Once any selection exists, keys pass through.
class SelectFocusedRowFilter final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            break;
        default:
            return false;
        }
        auto* view = static_cast<QAbstractItemView*>(watched);
        if (!view->model() || !view->selectionModel() || view->selectionModel()->hasSelection())
            return false;
        QModelIndex index = view->currentIndex();
        if (!index.isValid())
            index = view->model()->index(0, 0, view->rootIndex());
        if (!index.isValid())
            return false;
        view->setCurrentIndex(index);
        return true;
    }
};

// Installed on the application, it sees every Ctrl+left-click on a view's viewport and every
// Ctrl+Space on a view. In single-selection views it replaces the toggle with a plain
// clear-and-select.
class SingleSelectionFilter final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        QAbstractItemView* view = nullptr;
        QModelIndex index;
        if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // Mouse presses arrive at the viewport, a child of the view; key presses arrive at the
            // view itself.
            view = qobject_cast<QAbstractItemView*>(static_cast<QWidget*>(watched)->parentWidget());
            if (view && view->viewport() == watched && mouse->button() == Qt::LeftButton)
                index = view->indexAt(mouse->position().toPoint());
        } else if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
            view = qobject_cast<QAbstractItemView*>(watched);
            if (view)
                index = view->currentIndex();
        }
        // The index is tested first, so view is dereferenced only when one was found. Any other
        // case passes on unchanged.
        if (!index.isValid() || view->selectionMode() != QAbstractItemView::SingleSelection ||
            !(static_cast<QInputEvent*>(event)->modifiers() & Qt::ControlModifier) || !view->selectionModel())
            return false;
        QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::ClearAndSelect;
        // Whole rows or columns are selected to match the view's selection behaviour.
        if (view->selectionBehavior() == QAbstractItemView::SelectRows)
            flags |= QItemSelectionModel::Rows;
        else if (view->selectionBehavior() == QAbstractItemView::SelectColumns)
            flags |= QItemSelectionModel::Columns;
        // The view is given the focus here because the click is swallowed and would not give it.
        view->setFocus(Qt::MouseFocusReason);
        view->selectionModel()->setCurrentIndex(index, flags);
        return true;
    }
};

} // namespace

int RoomBesideDeletedMark(const QAbstractItemView* view, int fixedColumns)
{
    // Example: a viewport 600 wide, fixed columns of 300 and a mark 70 wide give 600 - 300 - (70 +
    // 12) = 218. The result can be negative in a narrow view.
    return view->viewport()->width() - fixedColumns - (view->fontMetrics().horizontalAdvance(RS(rsdeleted)) + 12);
}

void SelectFocusedRowOnFirstKey(QAbstractItemView* view)
{
    // The filter is parented to the view, so it is deleted with the view.
    view->installEventFilter(new SelectFocusedRowFilter(view));
}

void KeepSingleSelections(QCoreApplication* application)
{
    // The filter is parented to the application and lives as long as it.
    application->installEventFilter(new SingleSelectionFilter(application));
}

namespace {

QChar mnemonicOf(const QString& text)
{
    // Returns the lower-cased letter after the first single '&'. A "&&" is a literal ampersand and
    // is skipped. A trailing '&' gives a null QChar. Example: "Save && &Quit" gives 'q'.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text.at(i) != u'&')
            continue;
        if (text.at(i + 1) != u'&')
            return text.at(i + 1).toLower();
        ++i;
    }
    return QChar();
}

void assignMnemonics(const QList<QAction*>& actions)
{
    // Letters already marked in this menu are reserved first, so new marks never clash with them.
    QSet<QChar> taken;
    for (const QAction* action : actions)
        if (const QChar letter = mnemonicOf(action->text()); !letter.isNull())
            taken.insert(letter);
    for (QAction* action : actions) {
        const QString text = action->text();
        if (action->isSeparator() || text.isEmpty() || !mnemonicOf(text).isNull())
            continue;
        // Word starts first, then the other letters.
        qsizetype chosen = -1;
        for (int pass = 0; pass < 2 && chosen < 0; ++pass) {
            for (qsizetype i = 0; i < text.size(); ++i) {
                const QChar c = text.at(i);
                const bool wordStart = i == 0 || !text.at(i - 1).isLetterOrNumber();
                // Letters are compared lower-cased, so 'F' and 'f' are one key. Example: with 'f'
                // taken, "File Format" fails at both word starts, and pass two picks 'i'.
                if (c.isLetterOrNumber() && (pass == 1 || wordStart) && !taken.contains(c.toLower())) {
                    chosen = i;
                    break;
                }
            }
        }
        // A text with every letter taken gets no mark.
        if (chosen < 0)
            continue;
        taken.insert(text.at(chosen).toLower());
        QString marked = text;
        marked.replace(QLatin1String("&"), QLatin1String("&&"));
        // The insert position adds the ampersands before the chosen letter, since the line above
        // doubled each of them.
        marked.insert(chosen + text.left(chosen).count(u'&'), QLatin1Char('&'));
        action->setText(marked);
    }
    // Each submenu is handled after its own menu, with a fresh set of taken letters.
    for (const QAction* action : actions)
        if (QMenu* menu = action->menu())
            assignMnemonics(menu->actions());
}

} // namespace

void AssignMenuMnemonics(QMenuBar* bar)
{
    assignMnemonics(bar->actions());
}
