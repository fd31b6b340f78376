/*
 * Drives the visit editing frame and the visit window, with a fresh database for each test. init
 * makes a database file and a settings file named after the running test, stores one client, and
 * shows a 900×700 frame whose title callback is counted. Tests open a visit with OpenVisit and
 * change widgets found by object name. They then use FlushVisit, the autosave tick
 * IdleTimerSaveVisitTimer or ReleaseVisit, and read the Visit table through the sqlite shell, so
 * they check what was stored rather than what is in memory. Scripted dialogs record the messages
 * shown and supply yes/no answers, and whenModal acts on the modal dialogs that buttons open.
 */
#include "app/ResourceStrings.h"
#include "app/RuvoApplication.h"
#include "clients/ClientUnit.h"
#include "controls/RuvoComponents.h"
#include "invoicing/InvoiceUnit.h"
#include "mainwindow/Forms.h"
#include "storage/DatabaseUnit.h"
#include "storage/SettingsUnit.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiTestSupport.h"
#include "visits/BodyDiagramUnit.h"
#include "visits/VisitFormUnit.h"
#include "visits/VisitFrameUnit.h"
#include "visits/VisitTypeUnit.h"
#include "visits/VisitUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTabWidget>
#include <QTreeWidget>

class TestVisitFrame : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void legacyLayout_data();
    void legacyLayout();
    void typeWithNewListsRelaysTheVisit();
    void showingADeletedVisitChangesNothing();
    void memoDropsControlCharacters();
    void typeChangeHidesFieldsOnEveryTab();
    void amounts_data();
    void amounts();
    void amountsShownWithCents();
    void invoicedVisitAsksFirst_data();
    void invoicedVisitAsksFirst();
    void paidAmountAndDate();
    void tabFollowsTheFieldList_data();
    void tabFollowsTheFieldList();
    void summaryFillsItsTab();
    void onePageHoldsEverything();
    void diagramsFollowTheFrameWidth();
    void autosaveWaitsForTheStroke();
    void strokeWithoutReleaseEndsAtTheTick();
    void errorWhileShowingKeepsEditing();
    void deleteAndUndo();
    void deleteAfterDrawingStaysDeleted();
    void copyVisit();
    void rollback();
    void visitWindowPlacement_data();
    void visitWindowPlacement();
    void visitWindowKeysAndClose();

private:
    std::unique_ptr<TVisit> newVisit(int formType = -1);
    QString stored(int visitID, const char* column) const;
    void open(std::unique_ptr<TVisit> visit);
    // Looks up a widget under the current frame by its object name; every frame widget the tests
    // touch is reached this way.
    template <typename T> T* w(const char* name) const { return child<T>(m_frame.get(), name); }

    // One temporary directory serves the whole run. Each test's database and settings files carry
    // the test function's name, so tests share no stored state.
    QTemporaryDir m_dir;
    std::unique_ptr<TRuvoDatabase> m_db;
    std::unique_ptr<TRuvoLocalSettings> m_settings;
    std::unique_ptr<QWidget> m_owner;
    std::unique_ptr<TVisitFrame> m_frame;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    // ID of the client stored in init; every visit made by newVisit belongs to this client.
    int m_client = 0;
    // One entry for each OnVisitTitle call.
    QStringList m_titles;
};

void TestVisitFrame::initTestCase()
{
    // Resources and forms are created once for the whole run, under an owner widget that lives as
    // long as the test object.
    InitRuvoResources();
    m_owner = std::make_unique<QWidget>();
    CreateForms(m_owner.get());
}

void TestVisitFrame::init()
{
    m_db = std::make_unique<TRuvoDatabase>();
    m_db->FileName = m_dir.filePath(QStringLiteral("%1.db").arg(QTest::currentTestFunction()));
    // The file is removed first so that a leftover from an earlier run of the same test is not
    // reused; CreateDatabase then builds it anew.
    QFile::remove(m_db->FileName);
    m_db->CreateDatabase();
    m_settings = std::make_unique<TRuvoLocalSettings>();
    m_settings->SetFileName(m_dir.filePath(QStringLiteral("%1.xml").arg(QTest::currentTestFunction())));
    // An ID of -1 makes a new client, and Save gives it the ID that later visits use.
    TClient client(*m_db, -1);
    client.SetLastName(QStringLiteral("Aalto"));
    client.Save();
    m_client = client.ID();
    m_dialogs = std::make_unique<ScriptedDialogs>();
    m_frame = std::make_unique<TVisitFrame>();
    m_frame->resize(900, 700);
    m_frame->OnVisitTitle = [this](TVisitFrame*) { m_titles << QStringLiteral("title"); };
    m_frame->show();
    // Cleared after show(), so only title calls made during the test itself are counted.
    m_titles.clear();
}

void TestVisitFrame::cleanup()
{
    // The frame goes first because it owns the open visit, which was made on m_db; the database is
    // freed last.
    m_frame.reset();
    m_dialogs.reset();
    m_settings.reset();
    m_db.reset();
}

std::unique_ptr<TVisit> TestVisitFrame::newVisit(int formType)
{
    // An ID of -1 stores a new row at once: the SQL below already uses visit->ID().
    auto visit = std::make_unique<TVisit>(*m_db, -1, m_client);
    if (formType >= 0) {
        // As an older version left it: no lists, and the description the upgrade gave its form type.
        m_db->ExecSQL(QStringLiteral("update Visit set FormType=%1, DisplayFields1='', DisplayFields2='', "
                                     "DisplayFields3='', Description='%3' where ID=%2")
                          .arg(formType)
                          .arg(visit->ID())
                          .arg(SQLQuote(FormTypeDescription(formType))));
        const int id = visit->ID();
        visit.reset();
        // The update went straight to the table, so the visit is loaded again from the row to see
        // the emptied lists and the description.
        visit = std::make_unique<TVisit>(*m_db, id);
    }
    return visit;
}

QString TestVisitFrame::stored(int visitID, const char* column) const
{
    // Reads the database file through the sqlite shell. The column argument may be any SQL
    // expression, such as a concatenation, and only values already written to the file are seen.
    return sqliteShell(m_db->FileName,
                       QStringLiteral("select %1 from Visit where ID=%2").arg(QLatin1String(column)).arg(visitID));
}

void TestVisitFrame::open(std::unique_ptr<TVisit> visit)
{
    m_frame->OpenVisit(std::move(visit), *m_settings, *m_db);
}

void TestVisitFrame::legacyLayout_data()
{
    // Rows give a form type and the first list the frame lays out for a visit of that type whose
    // stored lists are empty.
    QTest::addColumn<int>("formType");
    QTest::addColumn<QString>("fields1");
    QTest::newRow("adult subsequent visit") << 2
                                            << "vfDate,vfPainAssessment,vfVisitReason,vfInterview,vfExamination,"
                                               "vfTreatment,vfChanges,vfPayment,vfImage";
    QTest::newRow("animal, first visit")
        << 6 << "vfDate,vfVisitReason,vfAgeWeightHeight,vfInterview,vfExamination,vfPayment";
}

void TestVisitFrame::legacyLayout()
{
    QFETCH(int, formType);
    QFETCH(QString, fields1);
    std::unique_ptr<TVisit> visit = newVisit(formType);
    const int id = visit->ID();
    open(std::move(visit));
    const TVisitFieldList expected = DecodeFieldList(fields1);
    QCOMPARE(m_frame->Visit()->DisplayFields1(), expected);
    // Exactly the fields of the list show on the first tab, in its order from the top.
    QWidget* panel = w<QWidget>("PanelVisit1");
    int lastTop = -1;
    for (const TVisitFieldType field : expected) {
        // Indexed by TVisitFieldType, so this table must stay in catalogue order: vfDate (0) maps
        // to PanelVisitDate, and vfSummary (20) maps to MemoVisitSummary.
        const char* names[] = {"PanelVisitDate",       "EditVisitPainAssessment",    "EditVisitReason",
                               "MemoVisitHistory",     "MemoVisitIrritatingFactors", "MemoVisitMitigatingFactors",
                               "MemoVisitExamination", "MemoVisitInterview",         "MemoVisitSignificantFindings",
                               "PanelImages",          "PanelVisitAgeHeightWeight",  "PanelVisitPayment",
                               "MemoVisitDiagnosis",   "MemoVisitPrognosis",         "MemoVisitPlan",
                               "MemoVisitTreatment",   "MemoVisitAdditionalInfo",    "MemoVisitSpecialConsiderations",
                               "MemoVisitEtiology",    "MemoVisitChanges",           "MemoVisitSummary"};
        QWidget* control = w<QWidget>(names[field]);
        QVERIFY2(control->parentWidget() == panel && control->isVisibleTo(panel), names[field]);
        // Each control must sit strictly lower than the one before it, which checks the list order
        // from top to bottom.
        QVERIFY2(control->y() > lastTop, names[field]);
        lastTop = control->y();
    }
    // vfHistory is in neither row's list, so its memo must be hidden.
    QVERIFY(!w<QWidget>("MemoVisitHistory")->isVisibleTo(m_frame.get()));
    // Showing the visit changes nothing of it; its first real change stores the layout with it.
    QVERIFY(!m_frame->Visit()->Modified());
    m_frame->FlushVisit();
    // The flush of an unmodified visit stores nothing, so the column keeps the empty list that
    // newVisit wrote.
    QCOMPARE(stored(id, "DisplayFields1"), QString());
    w<QLineEdit>("EditVisitReason")->setText(QStringLiteral("Selkä"));
    m_frame->FlushVisit();
    // The first real edit stores the laid-out list with it, encoded exactly as in the data row.
    QCOMPARE(stored(id, "DisplayFields1"), fields1);
}

void TestVisitFrame::typeWithNewListsRelaysTheVisit()
{
    // The visit was made from the adult first-visit type; the type's first list has since changed.
    std::unique_ptr<TVisit> visit = newVisit();
    TVisitTypes types(*m_db);
    types.Select(true);
    // Select(true) lists the visit types, and index 0 is the adult first-visit type the opening
    // comment speaks of.
    std::unique_ptr<TVisitType> type = types.Get(0);
    visit->ApplyVisitType(*type);
    visit->Save();
    const int id = visit->ID();
    visit.reset();
    type->SetFields1({vfDate, vfVisitReason, vfHistory});
    type->Save();
    // The stored list is taken before the visit is opened again, so the end of the test can show
    // it was never rewritten.
    const QString listBefore = stored(id, "DisplayFields1");

    open(std::make_unique<TVisit>(*m_db, id));
    // On opening, the visit takes the type's current first list rather than the one stored with
    // it.
    QCOMPARE(m_frame->Visit()->DisplayFields1(), (TVisitFieldList{vfDate, vfVisitReason, vfHistory}));
    QVERIFY(w<QWidget>("MemoVisitHistory")->isVisibleTo(m_frame.get()));
    QVERIFY(!w<QWidget>("EditVisitPainAssessment")->isVisibleTo(m_frame.get()));
    // Shown, not changed: no save and no log row.
    const QString logRows = QStringLiteral("select count(*) from VisitChangeLog where VisitID=%1").arg(id);
    const QString before = sqliteShell(m_db->FileName, logRows);
    m_frame->IdleTimerSaveVisitTimer();
    m_frame->ReleaseVisit();
    QCOMPARE(sqliteShell(m_db->FileName, logRows), before);
    QCOMPARE(stored(id, "DisplayFields1"), listBefore);
}

void TestVisitFrame::showingADeletedVisitChangesNothing()
{
    // A deleted visit of an earlier version, whose layout is filled in when it is shown.
    std::unique_ptr<TVisit> visit = newVisit(2);
    const int id = visit->ID();
    visit->Delete();
    visit.reset();
    // Joins the Deleted flag, the change date and the count of log rows into one
    // "deleted|date|count" string, so a single comparison catches any change to them.
    const QString state = QStringLiteral("select Deleted || '|' || ChangeDate || '|' || (select count(*) from "
                                         "VisitChangeLog where VisitID = Visit.ID) from Visit where ID = %1")
                              .arg(id);
    const QString before = sqliteShell(m_db->FileName, state);
    open(std::make_unique<TVisit>(*m_db, id));
    QVERIFY(!m_frame->Visit()->Modified());
    m_frame->IdleTimerSaveVisitTimer();
    m_frame->ReleaseVisit();
    QCOMPARE(sqliteShell(m_db->FileName, state), before);
    // The state begins with "1|", which confirms the visit was already marked deleted before it
    // was shown.
    QVERIFY(before.startsWith(QLatin1String("1|")));
}

void TestVisitFrame::memoDropsControlCharacters()
{
    std::unique_ptr<TVisit> visit = newVisit();
    const int id = visit->ID();
    open(std::move(visit));
    // Pasted from elsewhere with a bell and an escape in it: stored as the change log can hold it.
    w<QPlainTextEdit>("MemoVisitHistory")
        ->setPlainText(QStringLiteral("Kipu\x07 alkoi\tvuosi sitten\nja \x1b[1mjatkuu"));
    // The bell (\x07) and the escape (\x1b) are removed as the text reaches the visit, while tab
    // and newline stay. For example, "Kipu\x07 alkoi" becomes "Kipu alkoi" and "\x1b[1m" becomes
    // "[1m".
    QCOMPARE(m_frame->Visit()->History(), QStringLiteral("Kipu alkoi\tvuosi sitten\nja [1mjatkuu"));
    m_frame->ReleaseVisit();
    TVisit stored(*m_db, id);
    QCOMPARE(stored.History(), QStringLiteral("Kipu alkoi\tvuosi sitten\nja [1mjatkuu"));
    // What is stored is what the log holds, so a rollback gives it back whole.
    stored.SetHistory(QString());
    stored.Save();
    // The history is emptied and saved, then rolled back to change 1; getting the cleaned text
    // back shows the log entry holds the same text as the column.
    stored.RollbackToChange(1);
    QCOMPARE(stored.History(), QStringLiteral("Kipu alkoi\tvuosi sitten\nja [1mjatkuu"));
}

void TestVisitFrame::typeChangeHidesFieldsOnEveryTab()
{
    std::unique_ptr<TVisit> visit = newVisit();
    const int id = visit->ID();
    open(std::move(visit));
    // Shown on its tab's panel, whichever tab is in front.
    auto shown = [this](const char* name) {
        QWidget* control = w<QWidget>(name);
        // Visibility is judged against the control's own panel, so controls on tabs that are not
        // in front still count as shown.
        return control->isVisibleTo(control->parentWidget());
    };
    QVERIFY(shown("MemoVisitSummary"));
    // "Eläin, ensimmäinen käynti": no summary memo in its lists but on the summary tab; fee 48 € 50 snt.
    TVisitTypes types(*m_db);
    types.Select(true);
    int animal = -1;
    for (int i = 0; i < types.Count(); ++i)
        if (types.Name(i) == RS(rsanimalfirstvisit))
            animal = i;
    QVERIFY(animal >= 0);
    std::unique_ptr<TVisitType> type = types.Get(animal);
    // Amounts are kept in hundredths: 4850 is 48,50 €, and the VAT of 2400 is 24 %.
    type->SetFee(4850);
    type->SetVAT(2400);
    // The third list is emptied so the summary memo is in none of the type's lists.
    type->SetFields3({});
    type->Save();
    auto* combo = w<QComboBox>("ComboBoxVisitFormType");
    combo->setCurrentIndex(animal);
    // setCurrentIndex does not emit activated, which Qt sends only for user choices, so it is
    // emitted by hand to make the frame apply the type.
    emit combo->activated(animal);
    QVERIFY(!shown("MemoVisitSummary"));
    QVERIFY(!shown("EditVisitPainAssessment"));
    QVERIFY(shown("PanelVisitAgeHeightWeight"));
    QVERIFY(shown("MemoVisitTreatment")); // on the second tab
    // The type's fee with its cents, as the type holds it.
    QCOMPARE(w<QLineEdit>("EditVisitPayment")->text(), QStringLiteral("48,50"));
    // The VAT is shown without trailing zeros: 2400 shows as "24", while the fee keeps two
    // decimals.
    QCOMPARE(w<QLineEdit>("EditVisitVAT")->text(), QStringLiteral("24"));
    QCOMPARE(m_frame->Visit()->Payment(), 4850);
    QCOMPARE(m_frame->Visit()->PaymentVAT(), 2400);
    QCOMPARE(m_frame->Visit()->Description(), RS(rsanimalfirstvisit));
    QCOMPARE(m_frame->Visit()->DisplayFields3(), TVisitFieldList{});
    m_frame->FlushVisit();
    QCOMPARE(stored(id, "Payment"), QStringLiteral("4850"));
}

void TestVisitFrame::amounts_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("typed");
    // Stored values are hundredths: "72,5" becomes 7250, and the largest, "21474836,47", is
    // 2147483647, the largest int; one cent more is refused. VAT is in hundredths of a percent, so
    // "25,5" is 2550 and "100" is 10000.
    QTest::addColumn<int>("stored"); // -1: refused, the visit keeps what it had
    const QLocale finnish(QLocale::Finnish, QLocale::Finland);
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    QTest::newRow("cents") << "EditVisitPayment" << finnish << "72,50" << 7250;
    QTest::newRow("cents with a point") << "EditVisitPayment" << finnish << "72.50" << 7250;
    QTest::newRow("cents on an English desktop") << "EditVisitPayment" << english << "72.50" << 7250;
    QTest::newRow("one decimal") << "EditVisitPayment" << finnish << "72,5" << 7250;
    QTest::newRow("whole euros") << "EditVisitPayment" << finnish << "45" << 4500;
    QTest::newRow("empty is nothing charged") << "EditVisitPayment" << finnish << "" << 0;
    QTest::newRow("the largest") << "EditVisitPayment" << finnish << "21474836,47" << 2147483647;
    QTest::newRow("past the largest") << "EditVisitPayment" << finnish << "21474836,48" << -1;
    QTest::newRow("a third decimal") << "EditVisitPayment" << finnish << "72,505" << -1;
    QTest::newRow("negative charge") << "EditVisitPayment" << finnish << "-5" << -1;
    QTest::newRow("text") << "EditVisitPayment" << finnish << "kaksi" << -1;
    QTest::newRow("VAT of today") << "EditVisitVAT" << finnish << "25,5" << 2550;
    QTest::newRow("VAT of a hundred") << "EditVisitVAT" << finnish << "100" << 10000;
    QTest::newRow("VAT over a hundred") << "EditVisitVAT" << finnish << "100,01" << -1;
    QTest::newRow("negative VAT") << "EditVisitVAT" << finnish << "-1" << -1;
    QTest::newRow("paid with cents") << "EditVisitPaid" << finnish << "12,34" << 1234;
    QTest::newRow("negative paid") << "EditVisitPaid" << finnish << "-12" << -1;
}

void TestVisitFrame::amounts()
{
    QFETCH(QString, field);
    QFETCH(QLocale, locale);
    QFETCH(QString, typed);
    QFETCH(int, stored);
    // The default locale decides how the typed text is parsed, as the English row with a decimal
    // point shows.
    QLocale::setDefault(locale);
    std::unique_ptr<TVisit> visit = newVisit();
    // Each amount starts at 1000, so a refused entry can be seen to leave 10,00 in place.
    visit->SetPayment(1000);
    visit->SetPaymentVAT(1000);
    visit->SetPaid(1000);
    open(std::move(visit));
    auto* edit = w<QLineEdit>(field.toLatin1().constData());
    auto value = [this, &field] {
        const TVisit& v = *m_frame->Visit();
        return field == QLatin1String("EditVisitPayment") ? v.Payment()
               : field == QLatin1String("EditVisitVAT")   ? v.PaymentVAT()
                                                          : v.Paid();
    };
    edit->setFocus();
    edit->setText(typed);
    // setText does not emit editingFinished, so it is emitted by hand to make the frame parse the
    // field.
    emit edit->editingFinished();
    const QString shown = edit->text();
    const QStringList messages = m_dialogs->script.shown;
    // The Finnish default is restored before any QCOMPARE, because a failing compare returns from
    // the function and would leave the locale changed for later tests.
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
    if (stored >= 0) {
        QCOMPARE(value(), stored);
        QCOMPARE(shown, typed);
        QVERIFY(messages.isEmpty());
    } else {
        // Refused with a message, and the field shows again what the visit has.
        QCOMPARE(value(), 1000);
        QCOMPARE(messages.size(), 1);
        // After a refusal the field shows the visit's 1000 again: "10" for VAT, and for the
        // amounts "10,00" in Finnish or "10.00" in English.
        QCOMPARE(shown, field == QLatin1String("EditVisitVAT") ? QLocale(locale).toString(10)
                                                               : QLocale(locale).toString(10.0, 'f', 2));
    }
}

void TestVisitFrame::amountsShownWithCents()
{
    std::unique_ptr<TVisit> visit = newVisit();
    visit->SetPayment(7250);
    visit->SetPaymentVAT(2550);
    visit->SetPaid(1234);
    visit->Save();
    open(std::move(visit));
    QCOMPARE(w<QLineEdit>("EditVisitPayment")->text(), QStringLiteral("72,50"));
    // VAT is shown without trailing zeros, so 2550 shows as "25,5", while the amounts keep two
    // decimals: 7250 shows as "72,50".
    QCOMPARE(w<QLineEdit>("EditVisitVAT")->text(), QStringLiteral("25,5"));
    QCOMPARE(w<QLineEdit>("EditVisitPaid")->text(), QStringLiteral("12,34"));
    // Touching a field takes nothing off: the value stays as it was.
    auto* payment = w<QLineEdit>("EditVisitPayment");
    payment->setFocus();
    // Moving the cursor leaves the text as it was, so ending the edit must parse back to the same
    // 7250 and leave the visit unmodified.
    QTest::keyClick(payment, Qt::Key_End);
    emit payment->editingFinished();
    QCOMPARE(m_frame->Visit()->Payment(), 7250);
    QVERIFY(!m_frame->Visit()->Modified());
}

void TestVisitFrame::invoicedVisitAsksFirst_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("agreed");
    QTest::newRow("charge, agreed") << "EditVisitPayment" << true;
    QTest::newRow("charge, refused") << "EditVisitPayment" << false;
    QTest::newRow("VAT, refused") << "EditVisitVAT" << false;
    QTest::newRow("paid, refused") << "EditVisitPaid" << false;
}

void TestVisitFrame::invoicedVisitAsksFirst()
{
    QFETCH(QString, field);
    QFETCH(bool, agreed);
    std::unique_ptr<TVisit> visit = newVisit();
    visit->SetPayment(4500);
    visit->SetPaymentVAT(2400);
    visit->Save();
    const int id = visit->ID();
    visit.reset();
    int number = 0;
    {
        TVisits visits(*m_db);
        visits.Select(0, true, m_client, false, true, false);
        const TClient client(*m_db, m_client);
        TInvoice invoice(*m_db, -1, &client, &visits);
        invoice.SetStatus(isSent);
        invoice.Save();
        number = invoice.InvoiceNumber();
    }
    open(std::make_unique<TVisit>(*m_db, id));
    auto* edit = w<QLineEdit>(field.toLatin1().constData());
    // The scripted dialog gives this answer to the next question asked.
    m_dialogs->script.answers = {agreed};
    edit->setFocus();
    edit->setText(QStringLiteral("10"));
    // Nothing reaches the visit before the question; the autosave stores nothing of it.
    m_frame->IdleTimerSaveVisitTimer();
    QCOMPARE(stored(id, "Payment || '|' || PaymentVAT || '|' || Paid"), QStringLiteral("4500|2400|0"));
    emit edit->editingFinished();
    QCOMPARE(m_dialogs->script.shown,
             QStringList{QStringLiteral("Laskun tila: Käynti on laskulla %1 (Lähetetty), ja muutos muuttaa laskun "
                                        "summaa. Muutetaanko käynnin maksutietoja?")
                             .arg(number)});
    m_frame->FlushVisit();
    const QString after = stored(id, "Payment || '|' || PaymentVAT || '|' || Paid");
    if (!agreed) {
        QCOMPARE(after, QStringLiteral("4500|2400|0"));
        // A refused change puts the earlier value back in the field.
        QVERIFY(edit->text() != QStringLiteral("10"));
        return;
    }
    // Only the charge row is agreed to: "10" is stored as 1000, while VAT and paid keep their
    // values.
    QCOMPARE(after, QStringLiteral("1000|2400|0"));
    // Undoing it changes the invoice again: asked as well.
    m_dialogs->script.shown.clear();
    m_dialogs->script.answers = {false};
    // The first undo is refused, so the charge stays 1000. The second is agreed, and the flush
    // stores 4500 again.
    w<QPushButton>("ButtonUndoVisit")->click();
    QCOMPARE(m_dialogs->script.shown.size(), 1);
    QCOMPARE(m_frame->Visit()->Payment(), 1000);
    m_dialogs->script.answers = {true};
    w<QPushButton>("ButtonUndoVisit")->click();
    m_frame->FlushVisit();
    QCOMPARE(stored(id, "Payment"), QStringLiteral("4500"));
    // So does a rollback from the history to amounts the invoice bills otherwise.
    m_dialogs->script.shown.clear();
    m_dialogs->script.answers = {false};
    whenModal([](QWidget* modal) {
        auto* list = child<QTreeWidget>(modal, "ListViewChanges");
        // Item 1 is the second entry in the change list. Its rollback would change the invoiced
        // amounts, so the scripted refusal applies.
        list->setCurrentItem(list->topLevelItem(1));
        child<QPushButton>(modal, "ButtonRollbackChanges")->click();
        if (modal->isVisible())
            QTest::keyClick(modal, Qt::Key_Escape);
    });
    w<QPushButton>("ButtonVisitChanges")->click();
    QCOMPARE(m_dialogs->script.shown.size(), 1);
    QCOMPARE(stored(id, "Payment"), QStringLiteral("4500"));
}

void TestVisitFrame::paidAmountAndDate()
{
    // The fixed clock sets the day the frame treats as today.
    FixedClock clock(EncodeDateTime(2026, 3, 4, 12, 0, 0));
    open(newVisit());
    auto* paid = w<QLineEdit>("EditVisitPaid");
    auto* date = w<TRuvoDateEdit>("DateEditVisitPaidDate");
    paid->setText(QStringLiteral("60"));
    emit paid->editingFinished();
    // A paid amount entered with no paid date set gives the date as today, both in the visit and
    // in the date edit.
    QCOMPARE(m_frame->Visit()->PaidDate(), EncodeDate(2026, 3, 4));
    QCOMPARE(date->Date(), EncodeDate(2026, 3, 4));
    // A date already there stays.
    date->SetDate(EncodeDate(2026, 2, 1));
    // DateChanged is emitted by hand so the frame takes in the date set in code, just as it would
    // after a user edit.
    emit date->DateChanged();
    paid->setText(QStringLiteral("70"));
    emit paid->editingFinished();
    QCOMPARE(m_frame->Visit()->PaidDate(), EncodeDate(2026, 2, 1));
    // No payment, no date.
    paid->clear();
    emit paid->editingFinished();
    // Clearing the paid amount clears the date as well, and the date edit's text box becomes
    // empty.
    QCOMPARE(m_frame->Visit()->PaidDate(), NullDate);
    QVERIFY(date->Edit()->text().isEmpty());
}

void TestVisitFrame::tabFollowsTheFieldList_data()
{
    QTest::addColumn<QString>("fields");
    // The widgets Tab reaches from the first, in order; a date box by the name of its date edit.
    QTest::addColumn<QStringList>("stops");
    // A panel field gives several stops in its own order: the payment panel gives the charge, VAT,
    // paid amount and paid date, and the age panel gives age, weight and height.
    QTest::newRow("panels in the middle")
        << "vfPainAssessment,vfPayment,vfVisitReason,vfAgeWeightHeight,vfDate,vfHistory"
        << QStringList{"EditVisitPainAssessment", "EditVisitPayment",  "EditVisitVAT",    "EditVisitPaid",
                       "DateEditVisitPaidDate",   "EditVisitReason",   "EditVisitAge",    "EditVisitWeight",
                       "EditVisitHeight",         "DateEditVisitDate", "MemoVisitHistory"};
    QTest::newRow("panels first and last")
        << "vfDate,vfAgeWeightHeight,vfSummary,vfVisitReason,vfPayment"
        << QStringList{"DateEditVisitDate", "EditVisitAge",         "EditVisitWeight",  "EditVisitHeight",
                       "MemoVisitSummary",  "EditVisitReason",      "EditVisitPayment", "EditVisitVAT",
                       "EditVisitPaid",     "DateEditVisitPaidDate"};
}

void TestVisitFrame::tabFollowsTheFieldList()
{
    QFETCH(QString, fields);
    QFETCH(QStringList, stops);
    open(newVisit());
    // With empty second and third lists, every field in the row goes on the first tab.
    m_frame->LayoutFields(DecodeFieldList(fields), {}, {});
    m_frame->activateWindow();
    // The window must be active for focus changes and QApplication::focusWidget to follow the Tab
    // presses.
    QVERIFY(QTest::qWaitForWindowActive(m_frame.get()));
    auto stopName = [](QWidget* widget) {
        if (!widget)
            return QString();
        // The text box of a date edit stands for the date edit.
        return widget->objectName() == QLatin1String("DateText") ? widget->parentWidget()->objectName()
                                                                 : widget->objectName();
    };
    // A memo takes Tab as text; here it passes Tab on as the other fields do.
    for (QPlainTextEdit* memo : m_frame->findChildren<QPlainTextEdit*>())
        memo->setTabChangesFocus(true);
    // Focus starts on the first stop, and Tab is pressed stops.size() - 1 times, recording each
    // widget it reaches.
    w<QWidget>(qPrintable(stops.first()))->setFocus(Qt::TabFocusReason);
    QStringList reached{stopName(QApplication::focusWidget())};
    for (qsizetype i = 1; i < stops.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached << stopName(QApplication::focusWidget());
    }
    QCOMPARE(reached, stops);
}

void TestVisitFrame::summaryFillsItsTab()
{
    open(newVisit());
    TVisit& visit = *m_frame->Visit();
    visit.SetDisplayFields3({vfSummary});
    m_frame->LayoutFields(visit.DisplayFields1(), visit.DisplayFields2(), visit.DisplayFields3());
    auto* tabs = w<QTabWidget>("PageControlVisit");
    tabs->setCurrentIndex(2);
    auto* memo = w<TRuvoMemo>("MemoVisitSummary");
    auto* box = w<QScrollArea>("ScrollBoxVisit3");
    // With the summary as the only field on its tab, the memo stretches to fill the tab.
    QVERIFY(memo->FillHeight());
    QVERIFY(memo->height() >= 55);
    // The memo's bottom plus an 8-pixel margin reaches the viewport's bottom, or 65 when the
    // viewport is shorter than that.
    QCOMPARE(memo->y() + memo->height() + 8, std::max(65, box->viewport()->height()));
    // Another field beside it: the memo has its set number of lines again.
    visit.SetDisplayFields3({vfSummary, vfInfo});
    m_frame->LayoutFields(visit.DisplayFields1(), visit.DisplayFields2(), visit.DisplayFields3());
    QVERIFY(!memo->FillHeight());
}

void TestVisitFrame::onePageHoldsEverything()
{
    open(newVisit());
    auto* tabsBox = w<QCheckBox>("CheckBoxVisitTabs");
    tabsBox->setChecked(false);
    // Unchecking the box also stores the choice as VisitTabs in the local settings.
    QCOMPARE(m_settings->GetValue(QStringLiteral("VisitTabs"), true), false);
    QVERIFY(!w<QWidget>("PageControlVisit")->isVisibleTo(m_frame.get()));
    auto* page = w<QScrollArea>("ScrollBoxVisit");
    QVERIFY(page->isVisibleTo(m_frame.get()));
    // The three panels one below the other, then the attachments under their title bar.
    QWidget* content = page->widget();
    int bottom = 0;
    for (const char* name : {"PanelVisit1", "PanelVisit2", "PanelVisit3"}) {
        auto* panel = w<QWidget>(name);
        QCOMPARE(panel->parentWidget(), content);
        // The panels are stacked with no gap: each one starts where the previous one ended (y plus
        // height).
        QCOMPARE(panel->y(), bottom);
        bottom = panel->y() + panel->height();
    }
    auto* title = w<QWidget>("PanelAttachmentsTitle");
    QCOMPARE(title->y(), bottom + 3);
    QCOMPARE(title->x(), 8);
    auto* attachments = w<QWidget>("FrameAttachments1");
    QCOMPARE(attachments->parentWidget(), content);
    QCOMPARE(attachments->height(), 200);
    tabsBox->setChecked(true);
    QVERIFY(w<QWidget>("PageControlVisit")->isVisibleTo(m_frame.get()));
    // Turning tabs back on moves the attachments frame back onto its own tab sheet.
    QCOMPARE(attachments->parentWidget(), w<QWidget>("TabSheetVisitAttachments"));
}

void TestVisitFrame::diagramsFollowTheFrameWidth()
{
    // The tick diagram and the first two body images are on and the third is off, so the blank
    // panel must stay hidden.
    m_settings->SetValue(QStringLiteral("BodyImageTicks"), true);
    m_settings->SetValue(QStringLiteral("BodyImage1"), true);
    m_settings->SetValue(QStringLiteral("BodyImage2"), true);
    m_settings->SetValue(QStringLiteral("BodyImage3"), false);
    m_frame->resize(700, 700);
    open(newVisit());
    QVERIFY(m_frame->Visit()->DisplayFields1().contains(vfImage));
    auto* ticks = w<QWidget>("PanelBodyTicks");
    auto* body = w<QWidget>("PanelBody");
    QVERIFY(ticks->isVisibleTo(m_frame.get()) && body->isVisibleTo(m_frame.get()));
    QVERIFY(!w<QWidget>("PanelBlank")->isVisibleTo(m_frame.get()));
    const int needed = m_frame->Diagrams()->NeededWidth();
    auto* box = w<QScrollArea>("ScrollBoxVisit1");
    auto sideBySide = [&] { return ticks->y() == body->y() && body->x() > ticks->x() + ticks->width(); };
    auto stacked = [&] { return ticks->x() == body->x() && body->y() > ticks->y() + ticks->height(); };
    // At 700 pixels the viewport is narrower than the diagrams need side by side, so they are
    // stacked.
    QVERIFY(box->viewport()->width() < needed);
    QVERIFY(!m_frame->WideImageLayout());
    QVERIFY(stacked());
    // Wider than the diagrams need: side by side, so the panel is less tall.
    const int stackedBottom = w<QWidget>("PanelImages")->geometry().bottom();
    m_frame->resize(needed + 200, 700);
    QVERIFY(box->viewport()->width() > needed);
    QVERIFY(m_frame->WideImageLayout());
    QVERIFY(sideBySide());
    QVERIFY(w<QWidget>("PanelImages")->geometry().bottom() < stackedBottom);
    // Narrowing the frame again brings back the stacked layout, so the layout follows resizes in
    // both directions.
    m_frame->resize(700, 700);
    QVERIFY(!m_frame->WideImageLayout());
    QVERIFY(stacked());
}

void TestVisitFrame::autosaveWaitsForTheStroke()
{
    std::unique_ptr<TVisit> visit = newVisit();
    const int id = visit->ID();
    open(std::move(visit));
    w<QLineEdit>("EditVisitReason")->setText(QStringLiteral("Niska"));
    QWidget* image = w<QWidget>("ImageBlank");
    // The blank image is used if it is shown, and the tick diagram otherwise.
    if (!image->isVisibleTo(m_frame.get()))
        image = w<QWidget>("ImageBodyTicks");
    QVERIFY(image->isVisibleTo(m_frame.get()));
    QTest::mousePress(image, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    QVERIFY(m_frame->Diagrams()->StrokeInProgress());
    // While a stroke is in progress the autosave tick stores nothing at all, not even the reason
    // typed before the stroke.
    m_frame->IdleTimerSaveVisitTimer();
    QCOMPARE(stored(id, "Reason"), QString());
    QTest::mouseRelease(image, Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
    // After the release the next tick stores the reason that waited for the stroke.
    m_frame->IdleTimerSaveVisitTimer();
    QCOMPARE(stored(id, "Reason"), QStringLiteral("Niska"));
}

void TestVisitFrame::strokeWithoutReleaseEndsAtTheTick()
{
    std::unique_ptr<TVisit> visit = newVisit();
    const int id = visit->ID();
    open(std::move(visit));
    w<QLineEdit>("EditVisitReason")->setText(QStringLiteral("Olkapää"));
    QWidget* image = w<QWidget>("ImageBodyTicks");
    QVERIFY(image->isVisibleTo(m_frame.get()));
    QTest::mousePress(image, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    QVERIFY(m_frame->Diagrams()->StrokeInProgress());
    // The button comes up over another window: the diagram never hears of it.
    QWidget elsewhere;
    elsewhere.resize(100, 100);
    elsewhere.show();
    QVERIFY(QTest::qWaitForWindowExposed(&elsewhere));
    QTest::mouseRelease(&elsewhere, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    // The release over the other window still ends the stroke, so the next tick can store the
    // reason.
    QVERIFY(!m_frame->Diagrams()->StrokeInProgress());
    m_frame->IdleTimerSaveVisitTimer();
    QCOMPARE(stored(id, "Reason"), QStringLiteral("Olkapää"));
}

void TestVisitFrame::errorWhileShowingKeepsEditing()
{
    std::unique_ptr<TVisit> first = newVisit();
    const int id = first->ID();
    std::unique_ptr<TVisit> second = newVisit();
    open(std::move(first));
    w<QLineEdit>("EditVisitReason")->setText(QStringLiteral("Ennen"));
    // Storing the shown visit fails, so showing the next one stops halfway.
    m_db->ExecSQL(QStringLiteral("create trigger StopSaving before update on Visit begin "
                                 "select raise(abort, 'tallennus estetty'); end"));
    QVERIFY_THROWS_EXCEPTION(std::exception, m_frame->ShowVisit(std::move(second)));
    m_db->ExecSQL(QStringLiteral("drop trigger StopSaving"));
    // After the failure the frame is not left updating and still holds the first visit, so later
    // edits reach that visit and are stored.
    QVERIFY(!m_frame->Updating());
    QCOMPARE(m_frame->Visit()->ID(), id);
    w<QLineEdit>("EditVisitReason")->setText(QStringLiteral("Jälkeen"));
    QCOMPARE(m_frame->Visit()->Reason(), QStringLiteral("Jälkeen"));
    m_frame->FlushVisit();
    QCOMPARE(stored(id, "Reason"), QStringLiteral("Jälkeen"));
}

void TestVisitFrame::deleteAndUndo()
{
    std::unique_ptr<TVisit> visit = newVisit();
    const int id = visit->ID();
    open(std::move(visit));
    w<QPushButton>("ButtonDeleteVisit")->click();
    // Deleting stores the flag at once and calls the title callback.
    QCOMPARE(stored(id, "Deleted"), QStringLiteral("1"));
    QVERIFY(!m_titles.isEmpty());
    w<QLineEdit>("EditVisitReason")->setText(QStringLiteral("Kumottava"));
    w<QPushButton>("ButtonUndoVisit")->click();
    // Undo after the delete clears the reason typed since then, in both the field and the visit.
    QCOMPARE(w<QLineEdit>("EditVisitReason")->text(), QString());
    QCOMPARE(m_frame->Visit()->Reason(), QString());
}

void TestVisitFrame::deleteAfterDrawingStaysDeleted()
{
    std::unique_ptr<TVisit> visit = newVisit();
    const int id = visit->ID();
    open(std::move(visit));
    QWidget* image = w<QWidget>("ImageBodyTicks");
    QVERIFY(image->isVisibleTo(m_frame.get()));
    QTest::mousePress(image, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    QTest::mouseRelease(image, Qt::LeftButton, Qt::NoModifier, QPoint(60, 40));
    // The drawing on the tick diagram marks diagram 0 as modified but is not yet stored.
    QVERIFY(m_frame->Diagrams()->Modified(0));
    w<QPushButton>("ButtonDeleteVisit")->click();
    // The next tick and leaving the visit store nothing that would undelete it.
    m_frame->IdleTimerSaveVisitTimer();
    m_frame->ReleaseVisit();
    QCOMPARE(stored(id, "Deleted"), QStringLiteral("1"));
    QVERIFY(!stored(id, "BodyImage2").isEmpty()); // the drawing went with the delete
}

void TestVisitFrame::copyVisit()
{
    std::unique_ptr<TVisit> visit = newVisit();
    const int source = visit->ID();
    open(std::move(visit));
    TVisitTypes types(*m_db);
    types.Select(true);
    const std::unique_ptr<TVisitType> type = types.Get(1);
    auto* combo = w<QComboBox>("ComboBoxVisitFormType");
    // Type 1 is chosen through the combo as a user would, with activated emitted by hand as
    // setCurrentIndex does not send it.
    combo->setCurrentIndex(1);
    emit combo->activated(1);
    w<QLineEdit>("EditVisitReason")->setText(QStringLiteral("Selkä"));
    w<QLineEdit>("EditVisitPayment")->setText(QStringLiteral("50"));
    // A stroke on the first diagram, not yet stored when the copy is asked for.
    auto* canvas = w<QWidget>("ImageBody");
    QTest::mousePress(canvas, Qt::LeftButton, {}, QPoint(20, 20));
    QTest::mouseMove(canvas, QPoint(60, 60));
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, QPoint(60, 60));
    whenModal([](QWidget* modal) {
        // "Kuvat" ticked as well.
        auto* list = child<QListWidget>(modal, "CheckListBoxFields");
        for (int row = 0; row < list->count(); ++row)
            if (list->item(row)->text() == VisitFieldCaption(vfImage))
                list->item(row)->setCheckState(Qt::Checked);
        child<QPushButton>(modal, "ButtonOK")->click();
    });
    w<QPushButton>("ButtonCopyVisit")->click();
    // The copy is shown: a new row with the reason (ticked by default), the drawings as they were on screen, the
    // type and its invoice text, and without the charge.
    QVERIFY(m_frame->Visit()->ID() != source);
    QCOMPARE(w<QLineEdit>("EditVisitReason")->text(), QStringLiteral("Selkä"));
    QCOMPARE(m_frame->Visit()->Payment(), 0);
    // The source row already has the reason, which shows the frame stored the source before making
    // the copy.
    QCOMPARE(stored(source, "Reason"), QStringLiteral("Selkä")); // the source was stored first
    QVERIFY(!m_frame->Visit()->BodyImage().isEmpty());
    // The copy's drawing equals what the source stored, so the stroke still on screen went into
    // the source before copying.
    QCOMPARE(m_frame->Visit()->BodyImage(), stored(source, "BodyImage"));
    QCOMPARE(m_frame->Visit()->Description(), type->Description());
    QCOMPARE(combo->currentText(), type->Name());
}

void TestVisitFrame::rollback()
{
    std::unique_ptr<TVisit> visit = newVisit();
    const int id = visit->ID();
    visit->SetReason(QStringLiteral("Ensin"));
    // Releasing the visit writes the first log row.
    visit.reset(); // one log row: the reason "Ensin"
    {
        TVisit later(*m_db, id);
        later.SetReason(QStringLiteral("Sitten"));
    }
    open(std::make_unique<TVisit>(*m_db, id));
    QCOMPARE(w<QLineEdit>("EditVisitReason")->text(), QStringLiteral("Sitten"));
    whenModal([](QWidget* modal) {
        auto* list = child<QTreeWidget>(modal, "ListViewChanges");
        // The oldest entry is the last one in the list, so the list runs from newest to oldest.
        list->setCurrentItem(list->topLevelItem(list->topLevelItemCount() - 1)); // the oldest entry
        child<QPushButton>(modal, "ButtonRollbackChanges")->click();
    });
    w<QPushButton>("ButtonVisitChanges")->click();
    // The rollback shows the earlier reason in the field and stores it.
    QCOMPARE(w<QLineEdit>("EditVisitReason")->text(), QStringLiteral("Ensin"));
    QCOMPARE(stored(id, "Reason"), QStringLiteral("Ensin"));
}

void TestVisitFrame::visitWindowPlacement_data()
{
    // State 0 is normal, 1 minimised and 2 maximised. A minimised window opens as normal.
    QTest::addColumn<QString>("stored"); // "state left top width height", empty for none
    QTest::addColumn<QRect>("expected"); // -1 in x: centred
    QTest::addColumn<bool>("maximised");
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QTest::newRow("first opening") << QString() << QRect(-1, -1, 750, 700) << false;
    QTest::newRow("as closed") << "0 40 50 600 500" << QRect(40, 50, 600, 500) << false;
    // A left edge beyond the screen is pulled back so that 50 pixels of the window stay on screen.
    QTest::newRow("off to the right") << QStringLiteral("0 %1 10 600 500").arg(screen.width() + 400)
                                      << QRect(screen.width() - 50, 10, 600, 500) << false;
    QTest::newRow("minimised counts as normal") << "1 40 50 600 500" << QRect(40, 50, 600, 500) << false;
    QTest::newRow("maximised") << "2 40 50 600 500" << QRect(40, 50, 600, 500) << true;
}

void TestVisitFrame::visitWindowPlacement()
{
    QFETCH(QString, stored);
    QFETCH(QRect, expected);
    QFETCH(bool, maximised);
    if (!stored.isEmpty()) {
        const QStringList v = stored.split(QLatin1Char(' '));
        const char* keys[] = {"VisitWindowState", "VisitWindowLeft", "VisitWindowTop", "VisitWindowWidth",
                              "VisitWindowHeight"};
        for (int i = 0; i < 5; ++i)
            m_settings->SetValue(QLatin1String(keys[i]), v[i].toInt());
    }
    // QPointer lets the test see when the window has deleted itself after closing.
    QPointer<TVisitForm> window = new TVisitForm(*m_db, *m_settings, nullptr);
    window->Show(QStringLiteral("Aalto, Aino"), newVisit());
    // The title is the visit word, the client's name and today's date, joined by " - ".
    QCOMPARE(window->windowTitle(), QStringLiteral("Käynti - Aalto, Aino - ") + DateToText(Today()));
    QCOMPARE(window->isMaximized() || window->windowState().testFlag(Qt::WindowMaximized), maximised);
    if (!maximised) {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        const QRect at = window->geometry();
        QCOMPARE(at.size(), expected.size());
        if (expected.x() == -1)
            QCOMPARE(window->pos(), QPoint((screen.width() - 750) / 2, (screen.height() - 700) / 2));
        else
            QCOMPARE(window->pos(), expected.topLeft());
    }
    window->close();
    // QTRY_VERIFY waits for the deferred deletion to happen.
    QTRY_VERIFY(window.isNull()); // freed, with its visit, before the database goes
}

void TestVisitFrame::visitWindowKeysAndClose()
{
    std::unique_ptr<TVisit> visit = newVisit();
    const int id = visit->ID();
    int told = 0;
    QPointer<TVisitForm> window = new TVisitForm(*m_db, *m_settings, [&](const TVisit& v) { told = v.ID(); });
    window->Show(QStringLiteral("Aalto"), std::move(visit));
    window->move(30, 40);
    auto* tabs = child<QTabWidget>(window, "PageControlVisit");
    QWidget* reason = child<QWidget>(window, "EditVisitReason");
    // Ctrl+Tab moves to the next tab, and Ctrl+Shift+Backtab moves back to the previous one.
    QTest::keyClick(reason, Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(tabs->currentIndex(), 1);
    QTest::keyClick(tabs->currentWidget(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(tabs->currentIndex(), 0);
    child<QLineEdit>(window, "EditVisitReason")->setText(QStringLiteral("Ikkunassa"));
    // Closing stores the visit and calls the callback with the visit's ID.
    child<QPushButton>(window, "ButtonCloseVisit")->click();
    QTRY_VERIFY(window.isNull());
    QCOMPARE(told, id);
    QCOMPARE(stored(id, "Reason"), QStringLiteral("Ikkunassa"));
    // Closing saves the window's position (30, 40) and its normal state 0 in the settings.
    QCOMPARE(m_settings->GetValue(QStringLiteral("VisitWindowLeft"), 0), 30);
    QCOMPARE(m_settings->GetValue(QStringLiteral("VisitWindowState"), -1), 0);
}

RUVO_TEST_MAIN(TestVisitFrame, RuvoApplication)
#include "test_visitframe.moc"
