/*
 * Drives three visit dialogs (the visit type editor, the change history viewer with its rollback,
 * and the copy-fields chooser) through simulated keys and clicks against a temporary SQLite
 * database. initTestCase creates the database and one parent widget that owns one instance of each
 * dialog, so every test shares those dialogs and that database, and rows written by one test stay
 * for later ones. Each test registers a whenModal callback before calling Execute, which blocks
 * while the dialog is open. The callback finds widgets by object name, acts on them and closes the
 * dialog. The outcome is then checked on the model objects or by reading the file through the
 * sqlite shell. Data-driven tests pair a _data method that lists cases with a test that reads them
 * through QFETCH.
 */
#include "storage/DatabaseUnit.h"
#include "storage/SettingsUnit.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiTestSupport.h"
#include "visits/CopyVisitFieldsUnit.h"
#include "visits/VisitChangesUnit.h"
#include "visits/VisitTypeDialogUnit.h"
#include "visits/VisitTypeUnit.h"
#include "visits/VisitUnit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>

// Test object whose fields keep the database and the dialogs alive across all test functions.
class TestVisitDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void typeListsHoldEveryField();
    void typeTickIsExclusive();
    void typeArrows_data();
    void typeArrows();
    void typeAmounts_data();
    void typeAmounts();
    void typeNextType_data();
    void typeNextType();
    void typeCancelKeepsType();
    void typePresets_data();
    void typePresets();
    void historyTwoElementText();
    void historyRowOfManyLines();
    void rollbackWithoutSelection();
    void rollbackToEntry_data();
    void rollbackToEntry();
    void rollbackUnreadableEntry();
    void copyDefaultsOnFirstUse();
    void copyRemembersTicksAfterCancel();

private:
    // Helpers that build rows in the shared database and turn list widgets or field lists into
    // captions so they can be compared.
    int newClient();
    int visitWithHistory();
    QString visitRow(int id, const QString& columns);
    static QStringList captions(const QListWidget* list, bool tickedOnly);
    static QStringList captions(const TVisitFieldList& fields);
    static void toggle(QListWidget* list, int row);

    // Holds the database file; QTemporaryDir removes the directory when the test object is
    // destroyed.
    QTemporaryDir m_dir;
    TRuvoDatabase m_db;
    // Parent of the three dialogs, so the raw dialog pointers below do not own them and are
    // deleted with this widget.
    std::unique_ptr<QWidget> m_owner;
    // Set once in initTestCase and null before it runs.
    TFormVisitType* m_typeDialog = nullptr;
    TFormVisitChanges* m_history = nullptr;
    TFormCopyVisitFields* m_copy = nullptr;
};

void TestVisitDialogs::initTestCase()
{
    // The file name has to be set before CreateDatabase so the database is built inside the
    // temporary directory.
    m_db.FileName = m_dir.filePath(QStringLiteral("visitdialogs.db"));
    m_db.CreateDatabase();
    m_owner = std::make_unique<QWidget>();
    // Each dialog is created once and shared by every test that opens it.
    m_typeDialog = new TFormVisitType(m_owner.get());
    m_history = new TFormVisitChanges(m_owner.get());
    m_copy = new TFormCopyVisitFields(m_owner.get());
}

int TestVisitDialogs::newClient()
{
    // Every visit needs a client, so each call adds a bare client row and hands back its new ID.
    m_db.Query(QStringLiteral("insert into Client (Deleted) values (0)"));
    return int(m_db.LastInsertID());
}

// Three log entries, newest first: the plan and the deletion; pain and a longer reason; the first reason.
int TestVisitDialogs::visitWithHistory()
{
    // Each TVisit lives in its own block so it goes out of scope before the next one reopens the
    // same ID. The three blocks account for the three log entries described above.
    int id = 0;
    {
        // An ID of -1 opens a new visit for a fresh client, and ID() then gives the row it was
        // stored under.
        TVisit visit(m_db, -1, newClient());
        id = visit.ID();
        visit.SetReason(QStringLiteral("Niska"));
    }
    {
        TVisit visit(m_db, id);
        visit.SetPainAssessment(QStringLiteral("7/10"));
        visit.SetReason(QStringLiteral("Niska ja hartiat"));
    }
    {
        TVisit visit(m_db, id);
        visit.SetPlan(QStringLiteral("Kolme käyntiä"));
        // The deletion happens in the same block as the plan, so both belong to the newest entry.
        visit.Delete();
    }
    return id;
}

QString TestVisitDialogs::visitRow(int id, const QString& columns)
{
    // Reads the row from the file directly, outside m_db. Columns come back separated by "|" with
    // a trailing newline that trimmed() drops, e.g. "Deleted, Reason, PainAssessment, Plan" gives
    // "1|Niska ja hartiat|7/10|Kolme käyntiä".
    return sqliteShell(m_db.FileName, QStringLiteral("select %1 from Visit where ID=%2").arg(columns).arg(id))
        .trimmed();
}

// Returns item texts in row order, either every row or only the checked ones.
QStringList TestVisitDialogs::captions(const QListWidget* list, bool tickedOnly)
{
    QStringList result;
    for (int row = 0; row < list->count(); ++row) {
        if (!tickedOnly || list->item(row)->checkState() == Qt::Checked)
            result << list->item(row)->text();
    }
    return result;
}

// Maps each field to its caption in list order, so a stored field list can be compared with widget
// rows.
QStringList TestVisitDialogs::captions(const TVisitFieldList& fields)
{
    QStringList result;
    for (const TVisitFieldType field : fields)
        result << VisitFieldCaption(field);
    return result;
}

// As the keyboard does it: the row made current, then the space bar.
void TestVisitDialogs::toggle(QListWidget* list, int row)
{
    // Focus and a current row come first so the space press reaches the list's own key handling
    // and flips that row's check, as a user's keystroke would.
    list->setFocus();
    list->setCurrentRow(row);
    QTest::keyClick(list, Qt::Key_Space);
}

void TestVisitDialogs::typeListsHoldEveryField()
{
    // An ID of -1 gives a new, unsaved type.
    TVisitType type(m_db, -1);
    // vfSummary is named twice to check that the dialog shows it only once.
    type.SetFields1({vfSummary, vfDate, vfSummary});
    type.SetFields2({vfPlan});
    // Index i holds the rows of CheckListBoxFields(i+1): all captions in one array, only the
    // ticked ones in the other.
    QStringList lists[3];
    QStringList ticked[3];
    whenModal([&](QWidget* modal) {
        for (int i = 0; i < 3; ++i) {
            const auto* list = modal->findChild<QListWidget*>(QStringLiteral("CheckListBoxFields%1").arg(i + 1));
            lists[i] = captions(list, false);
            ticked[i] = captions(list, true);
        }
        // Escape rejects the dialog, so Execute must return Rejected.
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    QCOMPARE(m_typeDialog->Execute(m_db, type), int(QDialog::Rejected));
    QStringList catalogue;
    for (int i = 0; i < VisitFieldCount; ++i)
        catalogue << VisitFieldCaption(TVisitFieldType(i));
    // The type's own fields first and ticked (a field the list names twice shows once), then the rest in catalogue
    // order.
    QStringList expected1 = catalogue;
    // Worked example: the two own fields are taken out of the catalogue and prepended in reverse,
    // giving Yhteenveto, Päivämäärä, then the rest in catalogue order.
    expected1.removeOne(QStringLiteral("Yhteenveto"));
    expected1.removeOne(QStringLiteral("Päivämäärä"));
    expected1.prepend(QStringLiteral("Päivämäärä"));
    expected1.prepend(QStringLiteral("Yhteenveto"));
    QCOMPARE(lists[0], expected1);
    QCOMPARE(ticked[0], (QStringList{"Yhteenveto", "Päivämäärä"}));
    // The second list still holds every field once, with its single own field on top.
    QCOMPARE(lists[1].size(), VisitFieldCount);
    QCOMPARE(lists[1].first(), QStringLiteral("Suunnitelma"));
    QCOMPARE(ticked[1], QStringList{QStringLiteral("Suunnitelma")});
    // The third list has no own fields, so it is just the catalogue.
    QCOMPARE(lists[2], catalogue);
    QVERIFY(ticked[2].isEmpty());
}

void TestVisitDialogs::typeTickIsExclusive()
{
    TVisitType type(m_db, -1);
    type.SetFields1({vfDate, vfVisitReason});
    // Yhteenveto starts out ticked in the third list.
    type.SetFields3({vfSummary});
    QStringList thirdAfterTick;
    whenModal([&](QWidget* modal) {
        auto* first = child<QListWidget>(modal, "CheckListBoxFields1");
        const int summaryRow = int(captions(first, false).indexOf(QStringLiteral("Yhteenveto")));
        // Ticking Yhteenveto in the first list must untick it in the third, which thirdAfterTick
        // then checks.
        toggle(first, summaryRow);
        thirdAfterTick = captions(child<QListWidget>(modal, "CheckListBoxFields3"), true);
        // Ticked last in the second list, the reason leaves the first one.
        auto* second = child<QListWidget>(modal, "CheckListBoxFields2");
        toggle(second, int(captions(second, false).indexOf(QStringLiteral("Käynnin syy"))));
        // Return in the name edit accepts the dialog and stores the ticks.
        QTest::keyClick(child<QWidget>(modal, "EditName"), Qt::Key_Return);
    });
    QCOMPARE(m_typeDialog->Execute(m_db, type), int(QDialog::Accepted));
    QVERIFY(thirdAfterTick.isEmpty());
    // Date stays and Summary is added after it in row order, while the reason moved to the second
    // list and the third list is left empty.
    QCOMPARE(type.Fields1(), (TVisitFieldList{vfDate, vfSummary}));
    QCOMPARE(type.Fields2(), TVisitFieldList{vfVisitReason});
    QVERIFY(type.Fields3().isEmpty());
}

void TestVisitDialogs::typeArrows_data()
{
    // Columns: the row made current, the object name of the arrow button, whether it is
    // double-clicked, the captions expected at the top afterwards, and the row expected to be
    // selected.
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("arrow");
    QTest::addColumn<bool>("doubleClick");
    QTest::addColumn<QStringList>("expectedTop");
    QTest::addColumn<int>("expectedSelected");
    // Starting order with Date and Pain as own fields: Päivämäärä, Kipuarvio, then the remaining
    // catalogue beginning with Käynnin syy and Historia.
    const QStringList start{"Päivämäärä", "Kipuarvio", "Käynnin syy", "Historia"};
    // Row 0 cannot move up, so nothing changes and it stays selected.
    QTest::newRow("first up") << 0 << "ArrowVisitType1Up" << false << start << 0;
    QTest::newRow("second up") << 1 << "ArrowVisitType1Up" << false
                               << QStringList{"Kipuarvio", "Päivämäärä", "Käynnin syy", "Historia"} << 0;
    QTest::newRow("first down") << 0 << "ArrowVisitType1Down" << false
                                << QStringList{"Kipuarvio", "Päivämäärä", "Käynnin syy", "Historia"} << 1;
    // A double click moves twice: Päivämäärä goes from row 0 to row 2, below the unticked Käynnin
    // syy, and stays selected.
    QTest::newRow("double click down") << 0 << "ArrowVisitType1Down" << true
                                       << QStringList{"Kipuarvio", "Käynnin syy", "Päivämäärä", "Historia"} << 2;
    // The last row cannot move down, and with no selection nothing moves and -1 is expected.
    QTest::newRow("last down") << VisitFieldCount - 1 << "ArrowVisitType1Down" << false << start << VisitFieldCount - 1;
    QTest::newRow("nothing selected") << -1 << "ArrowVisitType1Down" << false << start << -1;
}

void TestVisitDialogs::typeArrows()
{
    QFETCH(int, selected);
    QFETCH(QString, arrow);
    QFETCH(bool, doubleClick);
    QFETCH(QStringList, expectedTop);
    QFETCH(int, expectedSelected);
    TVisitType type(m_db, -1);
    type.SetFields1({vfDate, vfPainAssessment});
    QStringList order;
    // -2 differs from the -1 that means "nothing selected", so a callback that never ran makes the
    // comparison fail.
    int selectedAfter = -2;
    QString lastCaption;
    bool tickTravelled = false;
    whenModal([&](QWidget* modal) {
        auto* list = child<QListWidget>(modal, "CheckListBoxFields1");
        if (selected >= 0)
            list->setCurrentRow(selected);
        auto* button = modal->findChild<QToolButton*>(arrow);
        // Caption and tick of the row about to move, kept to check that both travel with the
        // selection.
        const QString moved = selected >= 0 ? list->item(selected)->text() : QString();
        const bool movedTicked = selected >= 0 && list->item(selected)->checkState() == Qt::Checked;
        if (doubleClick) {
            // The events of a real double click: press, release, double click, release.
            QTest::mouseClick(button, Qt::LeftButton);
            QTest::mouseDClick(button, Qt::LeftButton);
            QTest::mouseRelease(button, Qt::LeftButton);
        } else {
            QTest::mouseClick(button, Qt::LeftButton);
        }
        order = captions(list, false);
        const QList<QListWidgetItem*> items = list->selectedItems();
        selectedAfter = items.isEmpty() ? -1 : list->row(items.first());
        // With nothing selected this holds trivially. Otherwise the selected item after the move
        // must carry the same caption and tick state as before.
        tickTravelled = selected < 0 || (!items.isEmpty() && items.first()->text() == moved &&
                                         (items.first()->checkState() == Qt::Checked) == movedTicked);
        lastCaption = order.last();
        // Save writes the new order back into Fields1.
        child<QPushButton>(modal, "ButtonSave")->click();
    });
    m_typeDialog->Execute(m_db, type);
    QCOMPARE(order.size(), VisitFieldCount);
    QCOMPARE(order.mid(0, expectedTop.size()), expectedTop);
    QCOMPARE(selectedAfter, expectedSelected);
    QVERIFY(tickTravelled);
    // Moving the last row down must leave the catalogue's final caption, Yhteenveto, at the
    // bottom.
    if (selected == VisitFieldCount - 1)
        QCOMPARE(lastCaption, QStringLiteral("Yhteenveto"));
    // The stored list follows the ticked items' order.
    QStringList tickedOrder;
    // Fields1 must follow the display order of the ticked rows, e.g. "second up" stores Kipuarvio
    // before Päivämäärä.
    for (const QString& caption : order) {
        if (caption == QStringLiteral("Päivämäärä") || caption == QStringLiteral("Kipuarvio"))
            tickedOrder << caption;
    }
    QCOMPARE(captions(type.Fields1()), tickedOrder);
}

void TestVisitDialogs::typeAmounts_data()
{
    // The fee and VAT are typed as text with a comma as the decimal sign and stored as integer
    // hundredths: "12,34" gives 1234 and "24" gives 2400.
    QTest::addColumn<QString>("fee");
    QTest::addColumn<QString>("vat");
    QTest::addColumn<int>("expectedFee");
    QTest::addColumn<int>("expectedVAT");
    QTest::newRow("locale decimals") << "12,34"
                                     << "24" << 1234 << 2400;
    // 12,349 gives 1234.9, cut to 1234. -0,019 gives -1.9, cut toward zero to -1 rather than -2.
    QTest::newRow("truncated toward zero") << "12,349"
                                           << "-0,019" << 1234 << -1;
    // 0,29 times 100 in doubles is 28.999999999999996, so plain truncation would store 28; 29 is
    // expected.
    QTest::newRow("no binary error") << "0,29"
                                     << "10,1" << 29 << 1010;
    // Text that cannot be read, a point instead of the comma, and values too large for an int or a
    // double all store 0.
    QTest::newRow("unreadable") << "12 e"
                                << "" << 0 << 0;
    QTest::newRow("another locale's point") << "12.34"
                                            << "x" << 0 << 0;
    QTest::newRow("too large") << "99999999999"
                               << "1e400" << 0 << 0;
}

void TestVisitDialogs::typeAmounts()
{
    QFETCH(QString, fee);
    QFETCH(QString, vat);
    QFETCH(int, expectedFee);
    QFETCH(int, expectedVAT);
    TVisitType type(m_db, -1);
    // 1250 hundredths is shown as "12,5" and 2400 as "24", as the checks after Execute confirm.
    type.SetFee(1250);
    type.SetVAT(2400);
    QString shownFee;
    QString shownVAT;
    whenModal([&](QWidget* modal) {
        auto* feeEdit = child<QLineEdit>(modal, "EditFee");
        auto* vatEdit = child<QLineEdit>(modal, "EditVAT");
        shownFee = feeEdit->text();
        shownVAT = vatEdit->text();
        // Each edit is cleared first so the typed text replaces the shown amount.
        feeEdit->clear();
        typeText(feeEdit, fee);
        vatEdit->clear();
        typeText(vatEdit, vat);
        // Return in the VAT edit accepts the dialog.
        QTest::keyClick(vatEdit, Qt::Key_Return);
    });
    QCOMPARE(m_typeDialog->Execute(m_db, type), int(QDialog::Accepted));
    QCOMPARE(shownFee, QStringLiteral("12,5"));
    QCOMPARE(shownVAT, QStringLiteral("24"));
    QCOMPARE(type.Fee(), expectedFee);
    QCOMPARE(type.VAT(), expectedVAT);
}

void TestVisitDialogs::typeNextType_data()
{
    QTest::addColumn<QString>("next");
    QTest::addColumn<QString>("expectedShown");
    QTest::addColumn<bool>("expectedSame");
    // The combo shows "(sama)" and NextID becomes 0 when the next type is missing, deleted or
    // disabled. Only an enabled type is shown and kept.
    QTest::newRow("none") << "none"
                          << "(sama)" << true;
    QTest::newRow("enabled type") << "enabled"
                                  << "Jatkohoito (enabled)" << false;
    QTest::newRow("deleted type") << "deleted"
                                  << "(sama)" << true;
    QTest::newRow("disabled type") << "disabled"
                                   << "(sama)" << true;
}

void TestVisitDialogs::typeNextType()
{
    QFETCH(QString, next);
    QFETCH(QString, expectedShown);
    QFETCH(bool, expectedSame);
    int nextID = 0;
    // The next type's name carries the case name, so it can be told apart from the types earlier
    // cases left in the shared database.
    if (next != QLatin1String("none")) {
        TVisitType other(m_db, -1);
        other.SetName(QStringLiteral("Jatkohoito (%1)").arg(next));
        // Saved first so ID() returns the stored row before it is deleted or disabled.
        other.Save();
        nextID = other.ID();
        if (next == QLatin1String("deleted"))
            other.Delete();
        if (next == QLatin1String("disabled")) {
            other.SetEnabled(false);
            other.Save();
        }
    }
    TVisitType type(m_db, -1);
    type.SetNextID(nextID);
    QString shown;
    QStringList items;
    whenModal([&](QWidget* modal) {
        auto* combo = child<QComboBox>(modal, "ComboBoxSubsequentVisitType");
        shown = combo->currentText();
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        child<QPushButton>(modal, "ButtonSave")->click();
    });
    m_typeDialog->Execute(m_db, type);
    QCOMPARE(shown, expectedShown);
    // After Save, NextID is 0 whenever "(sama)" was the current entry.
    QCOMPARE(type.NextID(), expectedSame ? 0 : nextID);
    // "(sama)" first, then the enabled types in their order.
    QCOMPARE(items.first(), QStringLiteral("(sama)"));
    // The two types after "(sama)" are named Aikuinen, ensimmäinen käynti and Aikuinen,
    // jatkokäynti; this test does not create them.
    QCOMPARE(items.mid(1, 2), (QStringList{"Aikuinen, ensimmäinen käynti", "Aikuinen, jatkokäynti"}));
    // Deleted and disabled types are left out of the combo entirely.
    QCOMPARE(items.contains(QStringLiteral("Jatkohoito (%1)").arg(next)), next == QLatin1String("enabled"));
}

void TestVisitDialogs::typeCancelKeepsType()
{
    // Picks the first type by SortKey and then ID, which must have a next type for the check on
    // NextID to mean anything.
    m_db.Query(QStringLiteral("select ID from VisitType order by SortKey, ID limit 1"));
    const int id = m_db.Fields()[0].AsInteger();
    TVisitType type(m_db, id);
    const QString name = type.Name();
    const TVisitFieldList fields1 = type.Fields1();
    const int next = type.NextID();
    QVERIFY(next != 0);
    whenModal([&](QWidget* modal) {
        // Every kind of control is changed, including a preset pick, before Cancel is clicked.
        child<QCheckBox>(modal, "CheckBoxEnabled")->click();
        typeText(child<QLineEdit>(modal, "EditName"), QStringLiteral(" muutettu"));
        typeText(child<QLineEdit>(modal, "EditFee"), QStringLiteral("5"));
        child<QComboBox>(modal, "ComboBoxSubsequentVisitType")->setCurrentIndex(0);
        child<QComboBox>(modal, "ComboBoxQuickSelect")->setCurrentIndex(7);
        child<QPushButton>(modal, "ButtonCancel")->click();
    });
    QCOMPARE(m_typeDialog->Execute(m_db, type), int(QDialog::Rejected));
    // Cancel must leave the object untouched: not marked modified and with its name, enabled flag,
    // fields and next type as before.
    QVERIFY(!type.Modified());
    QCOMPARE(type.Name(), name);
    QVERIFY(type.Enabled());
    // The fee stays 0 despite the typed "5".
    QCOMPARE(type.Fee(), 0);
    QCOMPARE(type.Fields1(), fields1);
    QCOMPARE(type.NextID(), next);
}

void TestVisitDialogs::typePresets_data()
{
    // item is the preset's combo index and defaultType is the argument given to
    // DefaultVisitTypeFields for the fields expected from it.
    QTest::addColumn<int>("item");
    QTest::addColumn<int>("defaultType");
    // First and subsequent presets pair crosswise, e.g. item 1 expects the fields of default type
    // 2 and item 2 those of type 1. Item 7 expects type 7.
    QTest::newRow("adult first") << 1 << 2;
    QTest::newRow("adult subsequent") << 2 << 1;
    QTest::newRow("child first") << 3 << 4;
    QTest::newRow("child subsequent") << 4 << 3;
    QTest::newRow("animal first") << 5 << 6;
    QTest::newRow("animal subsequent") << 6 << 5;
    QTest::newRow("all fields") << 7 << 7;
}

void TestVisitDialogs::typePresets()
{
    QFETCH(int, item);
    QFETCH(int, defaultType);
    TVisitType type(m_db, -1);
    // Name, fee and field lists are set so the test can see that a preset replaces only the three
    // field lists.
    type.SetName(QStringLiteral("Oma"));
    type.SetFee(4000);
    type.SetFields1({vfHistory});
    type.SetFields2({vfDate, vfSummary});
    int presetAfter = -1;
    QString nameAfter;
    whenModal([&](QWidget* modal) {
        auto* presets = child<QComboBox>(modal, "ComboBoxQuickSelect");
        presets->setCurrentIndex(item);
        presetAfter = presets->currentIndex();
        nameAfter = child<QLineEdit>(modal, "EditName")->text();
        child<QPushButton>(modal, "ButtonSave")->click();
    });
    m_typeDialog->Execute(m_db, type);
    const TVisitTypeFields expected = DefaultVisitTypeFields(defaultType);
    QCOMPARE(type.Fields1(), expected.Fields1);
    QCOMPARE(type.Fields2(), expected.Fields2);
    QCOMPARE(type.Fields3(), expected.Fields3);
    // The combo goes back to index 0 once a preset has been applied.
    QCOMPARE(presetAfter, 0);
    QCOMPARE(nameAfter, QStringLiteral("Oma"));
    QCOMPARE(type.Fee(), 4000);
}

void TestVisitDialogs::historyTwoElementText()
{
    TVisit visit(m_db, -1, newClient());
    // Only the entry written here: the new visit's own first entry goes.
    m_db.ExecSQL(QStringLiteral("delete from VisitChangeLog"));
    // Both %1 placeholders take the visit ID, and the entry records two changed elements.
    m_db.Query(QStringLiteral("insert into VisitChangeLog (VisitID, Data) values (%1, '<visit id=\"%1\"><reason "
                              "old=\"Niska\" new=\"Selkä\"/><plan old=\"\" new=\"Venyttely\"/></visit>')")
                   .arg(visit.ID()));
    QString caption;
    QString cell;
    QString memoBefore;
    QString memo;
    whenModal([&](QWidget* modal) {
        caption = modal->windowTitle();
        auto* list = child<QTreeWidget>(modal, "ListViewChanges");
        // Guard against a wrong row count, so the checks below fail on empty strings instead of
        // reading a missing item.
        if (list->topLevelItemCount() == 1) {
            cell = list->topLevelItem(0)->text(2);
            memoBefore = child<QPlainTextEdit>(modal, "MemoChanges")->toPlainText();
            list->setFocus();
            // No row is current when the dialog opens, so the memo is empty. Home makes the first
            // row current and fills it.
            QTest::keyClick(list, Qt::Key_Home);
            memo = child<QPlainTextEdit>(modal, "MemoChanges")->toPlainText();
        }
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    // Closing with Escape or Close makes Execute return 2, whereas a rollback returns 1.
    QCOMPARE(m_history->Execute(visit), 2);
    QCOMPARE(caption, QStringLiteral("Käynnin %1 muutoshistoria").arg(visit.ID()));
    // In the cell each element reads " name: old, --> new " and elements are joined with CRLF. The
    // memo joins them with LF and ends each with one.
    QCOMPARE(cell, QStringLiteral(" reason: Niska, --> Selkä \r\n plan: , --> Venyttely "));
    QVERIFY(memoBefore.isEmpty());
    QCOMPARE(memo, QStringLiteral(" reason: Niska, --> Selkä \n plan: , --> Venyttely \n"));
}

void TestVisitDialogs::historyRowOfManyLines()
{
    TVisit visit(m_db, -1, newClient());
    // A memo field's value keeps its line breaks in the log.
    m_db.Query(QStringLiteral("insert into VisitChangeLog (VisitID, Data) values (%1, '<visit id=\"%1\"><interview "
                              "old=\"\" new=\"yksi&#10;kaksi&#10;kolme&#10;neljä&#10;viisi\"/><plan old=\"\" "
                              "new=\"Venyttely\"/></visit>')")
                   .arg(visit.ID()));
    QString cell;
    QString memo;
    whenModal([&](QWidget* modal) {
        auto* list = child<QTreeWidget>(modal, "ListViewChanges");
        // The inserted entry is the newest, so it is the top row.
        cell = list->topLevelItem(0)->text(2);
        list->setCurrentItem(list->topLevelItem(0));
        memo = child<QPlainTextEdit>(modal, "MemoChanges")->toPlainText();
        child<QPushButton>(modal, "ButtonClose")->click();
    });
    QCOMPARE(m_history->Execute(visit), 2);
    // The cell shows only the first four lines followed by " …", while the memo shows all five
    // lines and every element.
    QCOMPARE(cell, QStringLiteral(" interview: , --> yksi\r\nkaksi\r\nkolme\r\nneljä …"));
    QCOMPARE(memo, QStringLiteral(" interview: , --> yksi\nkaksi\nkolme\nneljä\nviisi \n plan: , --> Venyttely \n"));
}

void TestVisitDialogs::rollbackWithoutSelection()
{
    const int id = visitWithHistory();
    // ChangeDate is included so that any write to the row shows up as a difference.
    const QString columns = QStringLiteral("Deleted, Reason, PainAssessment, Plan, ChangeDate");
    const QString before = visitRow(id, columns);
    TVisit visit(m_db, id);
    // Collects the messages shown while the dialog runs into script.shown, which the test compares
    // afterwards.
    ScriptedDialogs dialogs;
    bool stillOpen = false;
    whenModal([&](QWidget* modal) {
        child<QPushButton>(modal, "ButtonRollbackChanges")->click();
        // A rollback without a current row only shows the message and leaves the dialog open.
        stillOpen = modal->isVisible();
        child<QPushButton>(modal, "ButtonClose")->click();
    });
    QCOMPARE(m_history->Execute(visit), 2);
    QCOMPARE(dialogs.script.shown, QStringList{QStringLiteral("Ruvo: Valitse rivi ensin")});
    QVERIFY(stillOpen);
    QCOMPARE(visitRow(id, columns), before);
    // Nothing was rolled back, so the visit is still deleted.
    QVERIFY(visit.Deleted());
}

void TestVisitDialogs::rollbackToEntry_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("expected");
    // The newest entry deleted the visit, and right after it the visit was deleted.
    QTest::newRow("newest") << 0 << QStringLiteral("1|Niska ja hartiat|7/10|Kolme käyntiä");
    QTest::newRow("middle") << 1 << QStringLiteral("0|Niska ja hartiat|7/10|");
    QTest::newRow("oldest") << 2 << QStringLiteral("0|Niska||");
}

void TestVisitDialogs::rollbackToEntry()
{
    QFETCH(int, row);
    QFETCH(QString, expected);
    const int id = visitWithHistory();
    TVisit visit(m_db, id);
    int rows = 0;
    whenModal([&](QWidget* modal) {
        auto* list = child<QTreeWidget>(modal, "ListViewChanges");
        rows = list->topLevelItemCount();
        list->setCurrentItem(list->topLevelItem(row));
        child<QPushButton>(modal, "ButtonRollbackChanges")->click();
    });
    // A rollback closes the dialog and makes Execute return 1.
    QCOMPARE(m_history->Execute(visit), 1);
    // One row for each block in visitWithHistory.
    QCOMPARE(rows, 3);
    QCOMPARE(visitRow(id, QStringLiteral("Deleted, Reason, PainAssessment, Plan")), expected);
    QVERIFY(!m_history->isVisible());
}

void TestVisitDialogs::rollbackUnreadableEntry()
{
    const int id = visitWithHistory();
    // Cuts off the XML of the middle entry (offset 1 in ID order) so it can no longer be parsed.
    m_db.Query(QStringLiteral("update VisitChangeLog set Data='<visit id=\"%1\"><plan old=\"\" new=\"Uusi' where "
                              "ID=(select ID from VisitChangeLog where VisitID=%1 order by ID limit 1 offset 1)")
                   .arg(id));
    const QString columns = QStringLiteral("Deleted, Reason, PainAssessment, Plan, ChangeDate");
    const QString before = visitRow(id, columns);
    TVisit visit(m_db, id);
    ScriptedDialogs dialogs;
    bool stillOpen = false;
    whenModal([&](QWidget* modal) {
        auto* list = child<QTreeWidget>(modal, "ListViewChanges");
        // Even with the top row chosen, the rollback reports the unreadable entry.
        list->setCurrentItem(list->topLevelItem(0));
        child<QPushButton>(modal, "ButtonRollbackChanges")->click();
        stillOpen = modal->isVisible();
        child<QPushButton>(modal, "ButtonClose")->click();
    });
    QCOMPARE(m_history->Execute(visit), 2);
    QVERIFY(stillOpen);
    QCOMPARE(dialogs.script.shown.size(), 1);
    // QVERIFY2 prints the whole message if the prefix does not match.
    QVERIFY2(dialogs.script.shown.value(0).startsWith(QStringLiteral("Virhe: Käynnin muutoshistorian merkintää")),
             qPrintable(dialogs.script.shown.value(0)));
    // Neither the stored row nor the visit object in memory is changed.
    QCOMPARE(visitRow(id, columns), before);
    QVERIFY(visit.Deleted());
    QCOMPARE(visit.Plan(), QStringLiteral("Kolme käyntiä"));
}

void TestVisitDialogs::copyDefaultsOnFirstUse()
{
    // No file is set for this settings object. The ticks checked below are the ones the dialog
    // shows with it.
    TRuvoLocalSettings settings;
    QStringList offered;
    QStringList ticked;
    whenModal([&](QWidget* modal) {
        const auto* list = child<QListWidget>(modal, "CheckListBoxFields");
        offered = captions(list, false);
        ticked = captions(list, true);
        // Return in the list accepts the dialog.
        QTest::keyClick(child<QWidget>(modal, "CheckListBoxFields"), Qt::Key_Return);
    });
    QCOMPARE(m_copy->Execute(settings), int(QDialog::Accepted));
    QStringList expectedOffered;
    for (int i = 0; i < VisitFieldCount; ++i) {
        // Date, Payment and Changes are never offered for copying.
        if (i != vfDate && i != vfPayment && i != vfChanges)
            expectedOffered << VisitFieldCaption(TVisitFieldType(i));
    }
    // The invoice text goes with the type, whatever the ticks.
    QCOMPARE(offered, expectedOffered);
    // The default ticks are the first ten offered fields, and ChosenFields returns them in list
    // order.
    const TVisitFieldList firstTen{vfPainAssessment, vfVisitReason, vfHistory,  vfIrritants, vfMitigants,
                                   vfExamination,    vfInterview,   vfFindings, vfImage,     vfAgeWeightHeight};
    QCOMPARE(ticked, captions(firstTen));
    QCOMPARE(m_copy->ChosenFields(), firstTen);
}

void TestVisitDialogs::copyRemembersTicksAfterCancel()
{
    // A separate settings file in the temporary directory, so what the first run stores can be
    // read back by a second settings object.
    const QString path = m_dir.filePath(QStringLiteral("copy-settings.xml"));
    {
        TRuvoLocalSettings settings;
        settings.SetFileName(path);
        whenModal([&](QWidget* modal) {
            auto* list = child<QListWidget>(modal, "CheckListBoxFields");
            toggle(list, 0);  // Kipuarvio off
            toggle(list, 10); // Työhypoteesi on
            // Escape rejects the dialog, yet the changed ticks are still stored, as the reads
            // below show.
            QTest::keyClick(list, Qt::Key_Escape);
        });
        QCOMPARE(m_copy->Execute(settings), int(QDialog::Rejected));
    }
    // The first settings object has gone out of scope before this one reads the same file.
    TRuvoLocalSettings settings;
    settings.SetFileName(path);
    // Keys are "CopyVisitField" followed by the field's enum name. Each default given is the
    // opposite of the expected value, so a missing key fails.
    QCOMPARE(settings.GetValue(QStringLiteral("CopyVisitFieldvfPainAssessment"), true), false);
    QCOMPARE(settings.GetValue(QStringLiteral("CopyVisitFieldvfDiagnosis"), false), true);
    QStringList ticked;
    whenModal([&](QWidget* modal) {
        ticked = captions(child<QListWidget>(modal, "CheckListBoxFields"), true);
        child<QPushButton>(modal, "ButtonOK")->click();
    });
    QCOMPARE(m_copy->Execute(settings), int(QDialog::Accepted));
    // Kipuarvio was unticked, so Käynnin syy becomes the first ticked row.
    QCOMPARE(ticked.first(), QStringLiteral("Käynnin syy"));
    QVERIFY(ticked.contains(QStringLiteral("Työhypoteesi")));
    // Diagnosis comes after the default ten because its row comes later in the list.
    QCOMPARE(m_copy->ChosenFields(),
             (TVisitFieldList{vfVisitReason, vfHistory, vfIrritants, vfMitigants, vfExamination, vfInterview,
                              vfFindings, vfImage, vfAgeWeightHeight, vfDiagnosis}));
}

RUVO_TEST_MAIN(TestVisitDialogs, QApplication)
#include "test_visitdialogs.moc"
