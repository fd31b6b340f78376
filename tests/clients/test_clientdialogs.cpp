/*
 * Drives the change-history dialog and the guardian-selection dialog, with one database and one
 * instance of each dialog set up once for all tests. initTestCase adds four clients with different
 * birth dates and deletes the fourth, so guardian searches list three clients. Modal runs are
 * scripted by a callback given to whenModal. The callback receives the dialog, finds children by
 * object name, acts on them and ends by clicking a closing button, after which Execute returns.
 * Tests that add clients delete them before finishing, so the later guardian lists still hold
 * those three rows. The state is shared, so tests depend on their order.
 */
#include "clients/ClientChangesUnit.h"
#include "clients/ClientUnit.h"
#include "clients/GuardianSelectionUnit.h"
#include "controls/RuvoListModel.h"
#include "storage/DatabaseUnit.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiTestSupport.h"

#include <QApplication>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeView>
#include <QTreeWidget>

class TestClientDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void historyWithoutChanges();
    void historySummary();
    void historyLongRowReadsFromTop();
    void guardianKeysMoveSelection();
    void guardianChosen();
    void guardianNothingSelected();
    void guardianCancelled();
    void guardianSortKeepsSelection();

private:
    // Saving through TClient fills the normalised names. The birth date and address have no use
    // for setters here, so they are written by SQL, and the address becomes "Katu" followed by the
    // client's ID.
    int addClient(const QString& last, const QString& first, const QString& born);
    // Column 2 of the model holds the display name in the form "Last, First".
    QStringList guardianNames() const;
    // Makes the row current and selects the whole row, as a click would.
    void selectGuardianRow(QWidget* modal, int row) const;

    QTemporaryDir m_dir;
    TRuvoDatabase m_db;
    TFormClientChanges* m_history = nullptr;
    TFormGuardianSelection* m_guardian = nullptr;
    // Parent of both dialogs, so Qt destroys them together with it. The raw pointers are never
    // deleted on their own.
    std::unique_ptr<QWidget> m_owner;
};

int TestClientDialogs::addClient(const QString& last, const QString& first, const QString& born)
{
    TClient client(m_db, -1);
    client.SetLastName(last);
    client.SetFirstNames(first);
    client.Save();
    m_db.ExecSQL(
        QStringLiteral("update Client set DateOfBirth='%1', Address='Katu %2' where ID=%2").arg(born).arg(client.ID()));
    return client.ID();
}

QStringList TestClientDialogs::guardianNames() const
{
    QStringList result;
    for (int i = 0; i < m_guardian->Model()->rowCount(); ++i)
        result << m_guardian->Model()->Row(i).value(2);
    return result;
}

void TestClientDialogs::selectGuardianRow(QWidget* modal, int row) const
{
    auto* list = child<QTreeView>(modal, "ListViewClients");
    list->selectionModel()->setCurrentIndex(m_guardian->Model()->index(row, 2),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TestClientDialogs::initTestCase()
{
    m_db.FileName = m_dir.filePath(QStringLiteral("dialogs.db"));
    m_db.CreateDatabase();
    m_owner = std::make_unique<QWidget>();
    m_history = new TFormClientChanges(m_owner.get());
    m_guardian = new TFormGuardianSelection(m_owner.get());
    addClient(QStringLiteral("Aalto"), QStringLiteral("Aino"), QStringLiteral("1990-01-01 00:00:00"));
    addClient(QStringLiteral("Berg"), QStringLiteral("Bo"), QStringLiteral("1970-01-01 00:00:00"));
    addClient(QStringLiteral("Castrén"), QStringLiteral("Cecilia"), QStringLiteral("1980-01-01 00:00:00"));
    const int deleted =
        addClient(QStringLiteral("Dahl"), QStringLiteral("Daniel"), QStringLiteral("1960-01-01 00:00:00"));
    // Deleted so that guardian searches, which leave out deleted clients, list only the first
    // three.
    TClient(m_db, deleted).Delete();
}

// A new client has no log entries, so the list and the memo stay empty. The title carries the
// client's ID.
void TestClientDialogs::historyWithoutChanges()
{
    TClient client(m_db, -1);
    m_history->Fill(client);
    QCOMPARE(m_history->windowTitle(), QStringLiteral("Asiakkaan %1 muutoshistoria").arg(client.ID()));
    QCOMPARE(child<QTreeWidget>(m_history, "ListViewChanges")->topLevelItemCount(), 0);
    QVERIFY(child<QPlainTextEdit>(m_history, "MemoChanges")->toPlainText().isEmpty());
    client.Delete(); // out of the guardian lists below
}

// Three fields changed in one session give one history row. Column 2 of that row holds the
// summary, and making the row current fills the memo. The fields appear in the log's own order,
// not in the order the setters were called.
void TestClientDialogs::historySummary()
{
    int id = 0;
    {
        TClient client(m_db, -1);
        id = client.ID();
        client.SetPhone(QStringLiteral("040 1"));
        client.SetEmail(QStringLiteral("x@y.fi"));
        client.SetOccupation(QStringLiteral("Kokki"));
    }
    TClient client(m_db, id);
    QString memo;
    QString cell;
    whenModal([&](QWidget* modal) {
        auto* list = child<QTreeWidget>(modal, "ListViewChanges");
        // Only touches the first row if there is one, so an empty list shows up in the comparisons
        // below instead of failing inside the callback.
        if (list->topLevelItemCount() > 0) {
            cell = list->topLevelItem(0)->text(2);
            list->setCurrentItem(list->topLevelItem(0));
            memo = child<QPlainTextEdit>(modal, "MemoChanges")->toPlainText();
        }
        child<QPushButton>(modal, "ButtonClose")->click();
    });
    m_history->Execute(client);
    client.Delete();
    // The cell leaves out the closing line break, which would show as an empty line.
    QCOMPARE(cell, QStringLiteral(" occupation:  --> Kokki \r\n phone:  --> 040 1 \r\n email:  --> x@y.fi "));
    QCOMPARE(memo.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), 3);
}

// Nine changed fields give one row. Its cell is cut after four lines, with the last line ending in
// " …", while the memo still lists all nine values.
void TestClientDialogs::historyLongRowReadsFromTop()
{
    int id = 0;
    {
        TClient client(m_db, -1);
        id = client.ID();
        for (const TClientField field :
             {cfPhone, cfEmail, cfOccupation, cfAllergies, cfMedication, cfNeurology, cfTraumas, cfHeight, cfWeight})
            client.SetText(field, QStringLiteral("uusi"));
    }
    TClient client(m_db, id);
    m_history->Fill(client);
    auto* list = child<QTreeWidget>(m_history, "ListViewChanges");
    QCOMPARE(list->topLevelItemCount(), 1);
    QTreeWidgetItem* row = list->topLevelItem(0);
    // The date stands at the top of a tall row, and the row itself is capped.
    QCOMPARE(Qt::Alignment(row->textAlignment(0)), Qt::AlignLeft | Qt::AlignTop);
    QCOMPARE(row->text(2).count(QLatin1String("\r\n")), 3);
    QVERIFY(row->text(2).endsWith(QStringLiteral(" …")));
    list->setCurrentItem(row);
    QCOMPARE(child<QPlainTextEdit>(m_history, "MemoChanges")->toPlainText().count(QLatin1String("uusi")), 9);
    client.Delete();
}

// The search makes the first row current, so two Down presses reach the third row. That is the
// third client added, whose ID is 3 in this fresh database.
void TestClientDialogs::guardianKeysMoveSelection()
{
    int chosen = 0;
    whenModal([&](QWidget* modal) {
        child<QPushButton>(modal, "ButtonSearch")->click();
        auto* list = child<QTreeView>(modal, "ListViewClients");
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Down);
        child<QPushButton>(modal, "ButtonSelectClient")->click();
    });
    m_guardian->Execute(m_db, chosen);
    QCOMPARE(chosen, 3); // the third row, Castrén
}

// Return in the name field runs the search but leaves the dialog open. Row 1 of the name-sorted
// list is the second client added, so the chosen ID is 2.
void TestClientDialogs::guardianChosen()
{
    int chosen = -1;
    QStringList listed;
    whenModal([&](QWidget* modal) {
        QTest::keyClick(child<QWidget>(modal, "RuvoEditSearchName"), Qt::Key_Return); // searches, does not close
        listed = guardianNames();
        if (listed.size() > 1)
            selectGuardianRow(modal, 1);
        child<QPushButton>(modal, "ButtonSelectClient")->click();
    });
    QCOMPARE(m_guardian->Execute(m_db, chosen), int(QDialog::Accepted));
    // An empty name lists every client that is not deleted.
    QCOMPARE(listed, (QStringList{"Aalto, Aino", "Berg, Bo", "Castrén, Cecilia"}));
    QCOMPARE(chosen, 2);
}

// Accepting with nothing selected reports 0 and overwrites the 7 put there first.
void TestClientDialogs::guardianNothingSelected()
{
    int chosen = 7;
    whenModal([&](QWidget* modal) {
        child<QPushButton>(modal, "ButtonSearch")->click();
        child<QTreeView>(modal, "ListViewClients")->clearSelection();
        child<QPushButton>(modal, "ButtonSelectClient")->click();
    });
    QCOMPARE(m_guardian->Execute(m_db, chosen), int(QDialog::Accepted));
    QCOMPARE(chosen, 0);
}

// Cancelling returns Rejected and reports 0 even though a row was selected.
void TestClientDialogs::guardianCancelled()
{
    int chosen = 7;
    whenModal([&](QWidget* modal) {
        child<QPushButton>(modal, "ButtonSearch")->click();
        selectGuardianRow(modal, 0);
        child<QPushButton>(modal, "ButtonCancel")->click();
    });
    QCOMPARE(m_guardian->Execute(m_db, chosen), int(QDialog::Rejected));
    QCOMPARE(chosen, 0);
}

// The header signal is emitted directly rather than by clicking with the mouse. After two clicks
// on the birth-date section, the list runs from the latest birth date to the earliest, and the
// selection stays on the same client rather than on the same row.
void TestClientDialogs::guardianSortKeepsSelection()
{
    int chosen = 0;
    QStringList byBirthDescending;
    QString selectedAfterSort;
    whenModal([&](QWidget* modal) {
        child<QPushButton>(modal, "ButtonSearch")->click();
        selectGuardianRow(modal, 2); // Castrén
        auto* header = child<QTreeView>(modal, "ListViewClients")->header();
        emit header->sectionClicked(4); // "Syntymäaika"
        emit header->sectionClicked(4);
        byBirthDescending = guardianNames();
        const QModelIndexList selected = child<QTreeView>(modal, "ListViewClients")->selectionModel()->selectedRows();
        selectedAfterSort = selected.isEmpty() ? QString() : m_guardian->Model()->Row(selected.first().row()).value(2);
        child<QPushButton>(modal, "ButtonSelectClient")->click();
    });
    m_guardian->Execute(m_db, chosen);
    QCOMPARE(byBirthDescending, (QStringList{"Aalto, Aino", "Castrén, Cecilia", "Berg, Bo"}));
    QCOMPARE(selectedAfterSort, QStringLiteral("Castrén, Cecilia"));
    QCOMPARE(chosen, 3);
}

RUVO_TEST_MAIN(TestClientDialogs, QApplication)
#include "test_clientdialogs.moc"
