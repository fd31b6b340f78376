/*
 * Drives the attachment frame through its buttons and keys, with every dialog answered by a script
 * rather than a person. initTestCase builds the forms and one frame that all tests reuse. init
 * detaches that frame, gives each test function a fresh database file holding one client, points
 * the frame at client 1 and installs a new ScriptedDialogs. Tests push answers, chosen file names
 * and an open-failure switch into the script. They read back the questions shown and the files
 * opened, alongside the tree's texts that column returns.
 */
#include "attachments/AttachmentFrameUnit.h"
#include "controls/RuvoComponents.h"
#include "mainwindow/Forms.h"
#include "storage/DatabaseUnit.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiTestSupport.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTreeWidget>

#include <unistd.h>

// One private slot per scenario; Qt Test calls init before each one, and before each data row of
// the data-driven ones.
class TestAttachmentFrame : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void listOrderIsTextOrder();
    void bigFileQuestion_data();
    void bigFileQuestion();
    void modifyKeepsFile();
    void deleteAsks();
    void saveToChosenPath();
    void openWritesPrivateCopy();
    void keysMoveAndEnterOpens();
    void openFailureSaysWhere_data();
    void openFailureSaysWhere();
    void tooLargeRefusedFirst();
    void nothingSelected();

private:
    // Truncates first, so a reused name takes the new size and fill byte. qFatal stops the whole
    // run, since no test can go on without its file.
    QString fixture(const QString& name, qint64 size, char fill = 'x');
    void add(const QString& path, const QString& description);
    // Looked up by object name on every call rather than cached.
    QTreeWidget* list() const { return m_frame->findChild<QTreeWidget*>(QStringLiteral("ListViewFiles")); }
    void select(int row) const { list()->setCurrentItem(list()->topLevelItem(row)); }
    QStringList column(int c) const;

    // Holds every fixture and database file of the run. It is removed only when the test object
    // goes away.
    QTemporaryDir m_dir;
    std::unique_ptr<QWidget> m_owner;
    // Created once in initTestCase with m_owner as its parent, and reattached to each test's
    // database in init.
    TFrameAttachments* m_frame = nullptr;
    std::unique_ptr<TRuvoDatabase> m_db;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
};

void TestAttachmentFrame::initTestCase()
{
    m_owner = std::make_unique<QWidget>();
    CreateForms(m_owner.get());
    m_frame = new TFrameAttachments(m_owner.get());
}

void TestAttachmentFrame::init()
{
    // Detach comes before m_db is replaced, so the frame no longer points at the previous test's
    // database when that object is destroyed.
    m_frame->Detach();
    m_db = std::make_unique<TRuvoDatabase>();
    // Data rows share their function's name, so all rows of bigFileQuestion use
    // bigFileQuestion.db. The removal below makes each row start empty.
    m_db->FileName = m_dir.filePath(QStringLiteral("%1.db").arg(QTest::currentTestFunction()));
    QFile::remove(m_db->FileName);
    m_db->CreateDatabase();
    m_db->ExecSQL(QStringLiteral("insert into Client (LastName) values ('Virtanen')"));
    m_frame->SetOwner(m_db.get(), 1);
    m_dialogs.reset(); // the old script goes before the new one takes over
    m_dialogs = std::make_unique<ScriptedDialogs>();
}

QString TestAttachmentFrame::fixture(const QString& name, qint64 size, char fill)
{
    const QString path = m_dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write the fixture");
    file.write(QByteArray(size, fill));
    return path;
}

void TestAttachmentFrame::add(const QString& path, const QString& description)
{
    // The watcher is armed before the click because ButtonAddClick blocks in the modal dialog's
    // loop. The lambda fills the dialog, and the save button closes it so the call can return.
    QPointer<QTimer> watcher = whenModal([&](QWidget* modal) {
        child<QLineEdit>(modal, "EditFileName")->setText(path);
        child<QPlainTextEdit>(modal, "MemoDescription")->setPlainText(description);
        child<QPushButton>(modal, "ButtonSave")->click();
    });
    m_frame->ButtonAddClick();
    delete watcher; // the dialog never came: the watcher must not outlive this call
}

QStringList TestAttachmentFrame::column(int c) const
{
    QStringList texts;
    for (int i = 0; i < list()->topLevelItemCount(); ++i)
        texts << list()->topLevelItem(i)->text(c);
    return texts;
}

// Eleven rows numbered 0 to 10 sort as text, so "10" falls between "1" and "2". Its description,
// "liite 10", moves with it to the third row, and the 10-byte fixture shows as "10 B".
void TestAttachmentFrame::listOrderIsTextOrder()
{
    const QString path = fixture(QStringLiteral("liite.txt"), 10);
    for (int i = 0; i < 11; ++i)
        add(path, QStringLiteral("liite %1").arg(i));
    QCOMPARE(column(0), (QStringList{"0", "1", "10", "2", "3", "4", "5", "6", "7", "8", "9"}));
    QCOMPARE(column(2).value(2), QStringLiteral("liite 10"));
    QCOMPARE(column(5).value(0), QStringLiteral("10 B"));
}

// 10485760 bytes, exactly 10 MiB, is added without a question. One byte more asks, and the
// scripted answer alone decides whether the row is added.
void TestAttachmentFrame::bigFileQuestion_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("added");
    QTest::newRow("exactly 10 MiB") << qint64(10485760) << false << false << true;
    QTest::newRow("one byte more, cancelled") << qint64(10485761) << false << true << false;
    QTest::newRow("one byte more, accepted") << qint64(10485761) << true << true << true;
}

void TestAttachmentFrame::bigFileQuestion()
{
    QFETCH(qint64, size);
    QFETCH(bool, answer);
    QFETCH(bool, asked);
    QFETCH(bool, added);
    // A queued answer the frame never asks for stays unused, as in the first row.
    m_dialogs->script.answers = {answer};
    add(fixture(QStringLiteral("iso.bin"), size), QStringLiteral("iso"));
    QCOMPARE(m_dialogs->script.shown.size(), asked ? 1 : 0);
    if (asked)
        QCOMPARE(m_dialogs->script.shown[0],
                 QStringLiteral("Suuri liitetiedosto: Suurten liitetiedostojen käsittely on hidasta ja kasvattaa "
                                "varmuuskopion kokoa huomattavasti. Jatketaanko silti?"));
    QCOMPARE(list()->topLevelItemCount(), added ? 1 : 0);
}

// Modify shows the stored file name read-only and only lets the description change. The new text
// replaces the old one in the list.
void TestAttachmentFrame::modifyKeepsFile()
{
    add(fixture(QStringLiteral("lähete.pdf"), 5), QStringLiteral("vanha"));
    select(0);
    bool readOnly = false;
    QString shownName;
    whenModal([&](QWidget* modal) {
        auto* name = child<QLineEdit>(modal, "EditFileName");
        readOnly = name->isReadOnly();
        shownName = name->text();
        child<QPlainTextEdit>(modal, "MemoDescription")->setPlainText(QStringLiteral("uusi"));
        child<QPushButton>(modal, "ButtonSave")->click();
    });
    m_frame->ButtonModifyClick();
    QVERIFY(readOnly);
    QCOMPARE(shownName, QStringLiteral("lähete.pdf"));
    QCOMPARE(column(2), QStringList{"uusi"});
}

void TestAttachmentFrame::deleteAsks()
{
    add(fixture(QStringLiteral("a.txt"), 1), QStringLiteral("a"));
    select(0);
    // The first answer declines, so the row must survive. The second accepts on the next attempt.
    m_dialogs->script.answers = {false, true};
    m_frame->ButtonDeleteClick();
    QCOMPARE(list()->topLevelItemCount(), 1);
    QCOMPARE(m_dialogs->script.shown.value(0),
             QStringLiteral("Poista liite: Poistetaanko liitetiedosto? Liitetiedoston poistoa ei voi perua."));
    select(0);
    m_frame->ButtonDeleteClick();
    QCOMPARE(list()->topLevelItemCount(), 0);
}

// The script hands the save dialog this path. The file must then hold exactly the 42 stored bytes.
void TestAttachmentFrame::saveToChosenPath()
{
    add(fixture(QStringLiteral("tulos.txt"), 42, 'q'), QString());
    select(0);
    const QString target = m_dir.filePath(QStringLiteral("tallennettu.txt"));
    m_dialogs->script.fileNames = {target};
    m_frame->ButtonSaveClick();
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray(42, 'q'));
}

// Two attachments with the same file name open to the same path. The second copy overwrites the
// first rather than getting a name of its own.
void TestAttachmentFrame::openWritesPrivateCopy()
{
    add(fixture(QStringLiteral("sama.txt"), 3, 'a'), QStringLiteral("eka"));
    add(fixture(QStringLiteral("sama.txt"), 4, 'b'), QStringLiteral("toka"));
    select(0);
    m_frame->ButtonOpenClick();
    select(1);
    m_frame->ButtonOpenClick();
    const QStringList opened = m_dialogs->script.opened;
    QCOMPARE(opened.size(), 2);
    QCOMPARE(opened[0], opened[1]);
    QFile copy(opened[1]);
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), QByteArray(4, 'b')); // the second wrote over the first
    const QFileInfo folder(QFileInfo(opened[1]).absolutePath());
    // The folder of the copies must belong to the running user and give group and others neither
    // read nor search rights.
    QCOMPARE(folder.ownerId(), getuid());
    QVERIFY(!(folder.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeGroup | QFile::ExeOther)));
}

void TestAttachmentFrame::keysMoveAndEnterOpens()
{
    add(fixture(QStringLiteral("eka.txt"), 3, 'a'), QStringLiteral("eka"));
    add(fixture(QStringLiteral("toka.txt"), 4, 'b'), QStringLiteral("toka"));
    // Yields the description only when exactly one row is selected and it is also the current
    // item. Otherwise it yields an empty string, so a selection that drifts from the keyboard
    // focus fails the compares.
    auto highlighted = [this] {
        const QList<QTreeWidgetItem*> rows = list()->selectedItems();
        return rows.size() == 1 && rows.first() == list()->currentItem() ? rows.first()->text(2) : QString();
    };
    // Adding leaves the first row current and selected.
    QCOMPARE(highlighted(), QStringLiteral("eka"));
    list()->setFocus();
    QTest::keyClick(list(), Qt::Key_Down);
    QCOMPARE(highlighted(), QStringLiteral("toka"));
    QTest::keyClick(list(), Qt::Key_Return);
    QCOMPARE(m_dialogs->script.opened.size(), 1);
    QFile copy(m_dialogs->script.opened[0]);
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), QByteArray(4, 'b'));
}

void TestAttachmentFrame::openFailureSaysWhere_data()
{
    QTest::addColumn<bool>("fails");
    QTest::newRow("a program opens it") << false;
    QTest::newRow("no program for its type") << true;
}

// The copy is written whether or not a program opens it. Only the failing case shows a message,
// and that message ends with the copy's path.
void TestAttachmentFrame::openFailureSaysWhere()
{
    QFETCH(bool, fails);
    add(fixture(QStringLiteral("mittaus.xyz"), 5, 'm'), QString());
    select(0);
    m_dialogs->script.openFails = fails;
    m_frame->ButtonOpenClick();
    QCOMPARE(m_dialogs->script.opened.size(), 1);
    const QString copy = m_dialogs->script.opened[0];
    QCOMPARE(m_dialogs->script.shown,
             fails
                 ? QStringList{QStringLiteral("Avaa liite: Liitetiedostoa ei voitu avata. Tiedostotyypille ei ehkä ole "
                                              "ohjelmaa. Kopio on tallennettu tiedostoon ") +
                               copy}
                 : QStringList());
    QFile file(copy);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray(5, 'm'));
}

// Even with a yes queued, the only message is the size refusal. The big-file question is never
// asked, and no row appears.
void TestAttachmentFrame::tooLargeRefusedFirst()
{
    // Sparse: the size is enough, its bytes are never read.
    const QString path = m_dir.filePath(QStringLiteral("levykuva.iso"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QVERIFY(file.resize(qint64(800) * 1000 * 1000));
    }
    m_dialogs->script.answers = {true};
    add(path, QStringLiteral("liian iso"));
    // Removed before the compares, which return early on failure, so the large file is deleted
    // either way.
    QFile::remove(path);
    QCOMPARE(m_dialogs->script.shown,
             QStringList{QStringLiteral("Suuri liitetiedosto: Tiedosto on liian suuri tallennettavaksi "
                                        "tietokantaan. Suurin mahdollinen koko on 715 MB.")});
    QCOMPARE(list()->topLevelItemCount(), 0);
}

// With the selection cleared, none of the four buttons shows a message, opens a file or deletes
// the row.
void TestAttachmentFrame::nothingSelected()
{
    add(fixture(QStringLiteral("a.txt"), 1), QStringLiteral("a"));
    list()->clearSelection();
    m_frame->ButtonModifyClick();
    m_frame->ButtonDeleteClick();
    m_frame->ButtonSaveClick();
    m_frame->ButtonOpenClick();
    QVERIFY(m_dialogs->script.shown.isEmpty());
    QVERIFY(m_dialogs->script.opened.isEmpty());
    QCOMPARE(list()->topLevelItemCount(), 1);
}

// QApplication, since the frame and its dialogs are widgets.
RUVO_TEST_MAIN(TestAttachmentFrame, QApplication)
#include "test_attachmentframe.moc"
