/*
 * Checks the visit-field catalogue and the form-type texts. A field list is written as its field
 * names joined by commas and read back the same way. Reading skips empty and unknown tokens, and
 * the user hears of each distinct unknown name once. The catalogue's order fixes each field's
 * number, name and caption. Form-type numbers map to descriptions that follow the run's resource
 * strings, so formTypeDescriptions must reset the strings it swaps in before it returns.
 */
#include "app/ResourceStrings.h"
#include "tests/support/TestSupport.h"
#include "visits/VisitFieldUnit.h"
#include "visits/VisitTypeUnit.h"

#include <QCoreApplication>

class TestVisitFields : public QObject
{
    Q_OBJECT

private slots:
    void encoding_data();
    void encoding();
    void unknownTokensDropped();
    void catalogueOrder();
    void formTypeDescriptions_data();
    void formTypeDescriptions();
};

// Each row pairs an encoded text with its list, and both directions are checked. The text must
// therefore be exactly what encoding gives: no spaces, the list's own order, and an empty string
// for an empty list.
void TestVisitFields::encoding_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<TVisitFieldList>("list");
    QTest::newRow("empty") << "" << TVisitFieldList{};
    QTest::newRow("one") << "vfSummary" << TVisitFieldList{vfSummary};
    QTest::newRow("three in order") << "vfDate,vfPainAssessment,vfVisitReason"
                                    << TVisitFieldList{vfDate, vfPainAssessment, vfVisitReason};
    // The list keeps its own order and is not sorted into catalogue order: vfChanges stays before
    // vfDate although it comes later in the catalogue.
    QTest::newRow("reversed") << "vfChanges,vfDate" << TVisitFieldList{vfChanges, vfDate};
}

void TestVisitFields::encoding()
{
    QFETCH(QString, text);
    QFETCH(TVisitFieldList, list);
    QCOMPARE(EncodeFieldList(list), text);
    QCOMPARE(DecodeFieldList(text), list);
}

void TestVisitFields::unknownTokensDropped()
{
    // The recorder keeps the messages shown while it lives, so the comparison at the end covers
    // all three decodes together.
    MessageRecorder recorder;
    // The empty token between the two commas is dropped without a message; only the named unknown
    // token gets one.
    QCOMPARE(DecodeFieldList(QStringLiteral("vfDate,vfNothing,,vfInfo")), (TVisitFieldList{vfDate, vfInfo}));
    // Lists are decoded again and again while a visit is shown; the user hears of each unknown token once.
    QCOMPARE(DecodeFieldList(QStringLiteral("vfNothing,vfPlan,vfdate")), (TVisitFieldList{vfPlan}));
    // A list made only of unknown tokens decodes to the empty list and adds no message, since
    // "vfNothing" was reported earlier.
    QCOMPARE(DecodeFieldList(QStringLiteral("vfNothing")), TVisitFieldList{});
    QCOMPARE(recorder.messages, (QStringList{QStringLiteral("Tuntematon käynnin kenttä \"vfNothing\" ohitettiin."),
                                             QStringLiteral("Tuntematon käynnin kenttä \"vfdate\" ohitettiin.")}));
    QVERIFY(FieldListContains({vfDate, vfInfo}, vfInfo));
    QVERIFY(!FieldListContains({vfDate, vfInfo}, vfPlan));
}

void TestVisitFields::catalogueOrder()
{
    const std::pair<const char*, const char*> expected[] = {
        {"vfDate", "Päivämäärä"},
        {"vfPainAssessment", "Kipuarvio"},
        {"vfVisitReason", "Käynnin syy"},
        {"vfHistory", "Historia"},
        {"vfIrritants", "Ärsyttävät tekijät"},
        {"vfMitigants", "Helpottavat tekijät"},
        {"vfExamination", "Tutkimus"},
        {"vfInterview", "Haastattelu"},
        {"vfFindings", "Merkittävät löydökset"},
        {"vfImage", "Kuvat"},
        {"vfAgeWeightHeight", "Ikä, pituus, paino"},
        {"vfPayment", "Maksutiedot"},
        {"vfDiagnosis", "Työhypoteesi"},
        {"vfPrognosis", "Prognoosi"},
        {"vfPlan", "Suunnitelma"},
        {"vfTreatment", "Hoito"},
        {"vfInfo", "Lisätiedot"},
        {"vfConsiderations", "Erityistä huomioitavaa"},
        {"vfEtiology", "Etiologia"},
        {"vfChanges", "Muutokset"},
        {"vfSummary", "Yhteenveto"},
    };
    // The count is checked first so the loop cannot index past the table. The table's position is
    // the field's number: index 0 is vfDate with "Päivämäärä", and index 20 is vfSummary with
    // "Yhteenveto".
    QCOMPARE(VisitFieldCount, int(std::size(expected)));
    for (int i = 0; i < VisitFieldCount; ++i) {
        QCOMPARE(VisitFieldName(TVisitFieldType(i)), QString::fromUtf8(expected[i].first));
        QCOMPARE(VisitFieldCaption(TVisitFieldType(i)), QString::fromUtf8(expected[i].second));
        // VisitFieldFromName must be the inverse of VisitFieldName for every field, giving back
        // the same index.
        QCOMPARE(VisitFieldFromName(QString::fromUtf8(expected[i].first)), i);
    }
}

void TestVisitFields::formTypeDescriptions_data()
{
    QTest::addColumn<int>("formType");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0 << QStringLiteral("Käynti");
    QTest::newRow("1") << 1 << QStringLiteral("Aikuinen, ensimmäinen käynti");
    QTest::newRow("4") << 4 << QStringLiteral("Lapsi, jatkokäynti");
    QTest::newRow("5") << 5 << QStringLiteral("Viivästysmaksut");
    QTest::newRow("7") << 7 << QStringLiteral("Eläin, jatkokäynti");
    // A form type with no description of its own falls back to the generic "Käynti", the same text
    // as type 0.
    QTest::newRow("unknown") << 42 << QStringLiteral("Käynti");
}

void TestVisitFields::formTypeDescriptions()
{
    QFETCH(int, formType);
    QFETCH(QString, text);
    QCOMPARE(FormTypeDescription(formType), text);
    // The texts follow the language of the run.
    TranslateResourceStrings([](const QByteArray& key, const QString&) {
        return key == "mainform.rsoverduefees" ? QStringLiteral("Overdue fees") : QString();
    });
    QCOMPARE(FormTypeDescription(5), QStringLiteral("Overdue fees"));
    // Each data row runs this function once, so each run translates and then resets. This keeps
    // later rows and tests on the default Finnish texts.
    ResetResourceStrings();
}

RUVO_TEST_MAIN(TestVisitFields, QCoreApplication)
#include "test_visitfields.moc"
