#pragma once

#include "app/UtilsUnit.h"

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>

class QAbstractItemView;
class QMenuBar;
class QCoreApplication;
class QButtonGroup;
class QCalendarWidget;
class QToolButton;

// The input controls of every window. A wheel turned over a field travels up through Ruvo panels
// and group boxes to the page's scroll box instead of changing the field.

// The page's scroll box: scrolls 10 pixels per wheel line. Touchpads send fractions of a wheel step; they
// add up until they make a whole one, or scroll by the pixels they carry.
class TRuvoScrollBox : public QScrollArea
{
    Q_OBJECT
public:
    explicit TRuvoScrollBox(QWidget* parent = nullptr);
    int ClientWidth() const;
    int ClientHeight() const;

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    int m_wheelRemainder = 0;
};

// What a single-line field keeps of a typed or pasted text: line breaks and tabs become spaces, other control
// characters go.
QString SingleLineText(const QString& text);
// What a memo keeps: line breaks and tabs stay, other control characters go.
QString MultiLineText(const QString& text);

// A label for texts of any length (titles, names): it never asks for more width than it has and shows what
// does not fit as "…".
class TRuvoElidedLabel : public QLabel
{
    Q_OBJECT
public:
    explicit TRuvoElidedLabel(QWidget* parent = nullptr);
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class TRuvoPanel : public QFrame
{
    Q_OBJECT
public:
    explicit TRuvoPanel(QWidget* parent = nullptr);

protected:
    void wheelEvent(QWheelEvent* event) override;
};

class TRuvoGroupBox : public QGroupBox
{
    Q_OBJECT
public:
    explicit TRuvoGroupBox(QWidget* parent = nullptr);

protected:
    void wheelEvent(QWheelEvent* event) override;
};

// A single-line field: what is typed or pasted into it stays on one line (SingleLineText).
class TRuvoEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit TRuvoEdit(QWidget* parent = nullptr);

protected:
    void wheelEvent(QWheelEvent* event) override;
};

// A group box of radio buttons with one chosen item.
class TRuvoRadioGroup : public QGroupBox
{
    Q_OBJECT
public:
    explicit TRuvoRadioGroup(QWidget* parent = nullptr);
    void SetItems(const QStringList& items);
    int ItemIndex() const;
    void SetItemIndex(int index);

signals:
    void ItemIndexChanged(int index);

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    QButtonGroup* m_buttons;
};

// A text memo that scrolls itself first, then the page; Ctrl+Enter edits it in a large window.
class TRuvoMemo : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit TRuvoMemo(QWidget* parent = nullptr);

    bool FillHeight() const { return m_fillHeight; }
    void SetFillHeight(bool value);
    void UpdateFillHeight();
    int SavedHeight() const { return m_savedHeight; }
    int LineHeight() const;

protected:
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    void openZoomWindow();
    bool m_fillHeight = false;
    int m_savedHeight = 0;
    int m_savedMinimum = 0;
    int m_savedMaximum = QWIDGETSIZE_MAX;
};

// Changes its value by the wheel only while it has the focus; otherwise the wheel scrolls the page, so that
// scrolling past a choice list never changes the client's data.
class TRuvoComboBox : public QComboBox
{
    Q_OBJECT
public:
    // A combo takes the wheel only once it has the focus: the wheel must not hand it the focus on its way
    // past (Qt's default for combos), or scrolling a page would change every value it passes.
    explicit TRuvoComboBox(QWidget* parent = nullptr) : QComboBox(parent) { setFocusPolicy(Qt::StrongFocus); }

protected:
    void wheelEvent(QWheelEvent* event) override;
};

class TRuvoButton : public QPushButton
{
    Q_OBJECT
public:
    explicit TRuvoButton(QWidget* parent = nullptr) : QPushButton(parent) {}
};

// A date typed in the user's short date form, or picked from a calendar; an empty box is the unset date.
class TRuvoDateEdit : public QWidget
{
    Q_OBJECT
public:
    explicit TRuvoDateEdit(QWidget* parent = nullptr);

    // NullDate when the box is empty.
    TDateTime Date() const { return m_date; }
    // A text that is no date stays in the box, marked, instead of giving way to the last date (search terms:
    // a mistyped bound must not quietly vanish).
    void SetKeepInvalidText(bool value) { m_keepInvalidText = value; }
    // True when the box holds a text that is not a date.
    bool HasInvalidText() const;
    // Takes the typed text as the date, as leaving the box does.
    void ApplyText();
    void SetDate(TDateTime date);
    QLineEdit* Edit() const { return m_edit; }
    QToolButton* CalendarButton() const { return m_button; }

    // Reads a date in the user's short form ("31.1.2024", also "31.1.24"); NullDate when it is none.
    static TDateTime ParseDate(const QString& text);
    // The user's short form with a four-digit year; empty for the unset date.
    static QString DisplayText(TDateTime date);

signals:
    void DateChanged();

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    void showCalendar();
    void setDateAndNotify(TDateTime date);
    void markInvalid(bool invalid);

    TDateTime m_date = NullDate;
    bool m_keepInvalidText = false;
    TRuvoEdit* m_edit;
    QToolButton* m_button;
};

// A list shows the keyboard focus on its first row before any row is selected. With this, the first moving key
// (arrows, Home, End, page keys) selects the row the focus stands on instead of moving past it.
void SelectFocusedRowOnFirstKey(QAbstractItemView* view);
// Gives each menu of the bar and each item of every menu an Alt-key letter, unique within its menu: the first
// letter of a word not yet taken, else any other letter. Texts that have one keep it. Buttons showing an action
// take its text without the mark.
void AssignMenuMnemonics(QMenuBar* bar);

// The width a list's view has left beside columns of the given total width and a last column wide enough for the
// deleted mark ("poistettu"): what the columns that give way at small window sizes may take.
int RoomBesideDeletedMark(const QAbstractItemView* view, int fixedColumns);

// In a list that holds one selected row, Ctrl+click and Ctrl+Space would take the selection off the highlighted
// row and leave Enter with nothing to open. Installed on the application, this makes them plain clicks and keys
// in every such list.
void KeepSingleSelections(QCoreApplication* application);
