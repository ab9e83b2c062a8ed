/*
 * Tests a pane that lists the relatives of source records: how the choice of relation, qualifier
 * and generations turns into a task, a caption and result columns. Each data row gets its own
 * terminology, hidden settings and record set from init, a test makes one pane on that set, and
 * cleanup takes them down again. The choices alone decide the task and the columns, so only the
 * last test runs the set's work queue and waits for results to reach the pane.
 */
#include "RecordsInspectorRelatedRecordsPane.h"

#include "ViewTestFixture.h"
#include "inspector/ChooseComboItem.h"

#include "RecordAssociatedRecordsSummaryModel.h"

#include "RecordAnalyses.h"
#include "RelatedRecords.h"

#include "CmnLabel.h"
#include "CmnPushButton.h"
#include "CmnSettingsGroup.h"
#include "PropertyCodeNames.h"
#include "RecordSet.h"
#include "Terminology.h"

#include <QtTest>

using Pane = CRecordsInspectorRelatedRecordsPane;
using Codes = QVector<quint32>;

namespace {

// The combo must not be null, as it is used without a check.
QStringList ItemTexts(const QComboBox* combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

// Every optional column of the relation lists.
constexpr quint32 kFullMask = 0xFFFFFD;

} // namespace

class TestRelationsPane : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    // Runs before each data row and not once for the class, so the twelve rows of relationsTable
    // work on twelve separate sets.
    void init();
    void cleanup();
    void relationsTable_data();
    void relationsTable();
    void qualifierKeptAcrossKinds();
    void familyAndLitterSourcesOfferAncestorsAndDescendants_data();
    void familyAndLitterSourcesOfferAncestorsAndDescendants();
    void generationsCombo();
    void relationColumns_data();
    void relationColumns();
    void paneColumnsFollowSourceCount();
    void descendantsOfFounderArrive();

private:
    // Call it once in a test, after init has made the set: the member is simply overwritten, and
    // cleanup deletes just the pane it points to then.
    Pane* MakePane(ERecordType type)
    {
        pane = new Pane(QStringLiteral("test_relations"), type, set, DocumentGeneralSettings());
        return pane;
    }

    QSharedPointer<CRecordSet> set;
    Pane* pane = nullptr;
};

void TestRelationsPane::initTestCase()
{
    RegisterWorkMetaTypes();
    RegisterRecordAnalyses();
}

void TestRelationsPane::init()
{
    CreateGlobalTerminology();
    CmnCreatePreferenceHiddenSettings();
    QString error;
    // A new set for each row lets a test change the set's settings, as generationsCombo does,
    // without affecting the others.
    set = ViewTestRecordSet(&error, true);
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TestRelationsPane::cleanup()
{
    // The pane goes first, while the set and the global objects it was made with still exist.
    // Deleting is harmless when a test made no pane, because the pointer is then null.
    delete pane;
    pane = nullptr;
    set.reset();
    CmnDeletePreferenceHiddenSettings();
    DestroyGlobalTerminology();
}

void TestRelationsPane::relationsTable_data()
{
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<quint32>("task");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("generations");

    // The major number picks the relation and the minor one the qualifier. Minors are codes and
    // not combo rows: 1 is "Common", the last row for ancestors, while 2 is "Maternal", the
    // second.
    QTest::newRow("ancestors") << 0 << 0 << 0x08000000u << "Ancestors" << true;
    QTest::newRow("maternal ancestors") << 0 << 2 << 0x0A000000u << "Maternal Ancestors" << true;
    // Generations do not apply to founders, although they do to the other ancestor rows here, so
    // the flag depends on the qualifier as well as on the relation.
    QTest::newRow("founders") << 0 << 4 << 0x0E000000u << "Founders Ancestors" << false;
    QTest::newRow("common ancestors") << 0 << 1 << 0x12000000u << "Common Ancestors" << true;
    QTest::newRow("descendants") << 1 << 0 << 0x14000000u << "Descendants" << true;
    QTest::newRow("sibs") << 2 << 0 << 0x16000000u << "Sibs" << false;
    QTest::newRow("half sibs") << 2 << 6 << 0x18000000u << "Half Sibs" << false;
    // The word for the dam comes from the terminology, so the expected text follows it and is not
    // fixed here.
    QTest::newRow("dam sibs") << 2 << 10 << 0x20000000u << TermWord(TermDam) + " Sibs" << false;
    QTest::newRow("full nephews") << 3 << 7 << 0x26000000u << "Full Nephews/Nieces" << true;
    QTest::newRow("paternal uncles") << 4 << 3 << 0x2C000000u << "Paternal Uncles/Aunts" << true;
    QTest::newRow("half cousins") << 5 << 6 << 0x38000000u << "Half Cousins" << true;
    QTest::newRow("all relatives") << 6 << 0 << 0x3C000000u << "All Relatives" << true;
}

// The user's choice of kind and qualifier names the task, the caption and whether generations apply.
void TestRelationsPane::relationsTable()
{
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(quint32, task);
    QFETCH(QString, kind);
    QFETCH(bool, generations);

    MakePane(RecordTypeIndividual);
    QCOMPARE(pane->TaskTable().size(), 27);
    // The relation is chosen first because it decides which qualifiers the second combo offers.
    QVERIFY(ChooseComboItem(pane->RelationCombo(), major));
    QVERIFY(ChooseComboItem(pane->QualifierCombo(), minor));
    QCOMPARE(quint32(pane->TaskCode()), task);
    QCOMPARE(pane->ResultsKindName(), kind);
    QCOMPARE(pane->GenerationsCombo()->isEnabled(), generations);
    pane->SetSourceRecords(QStringLiteral("Selected Record"), {9}, 0);
    // The queued work is not run in this test, so the caption keeps its pending form with dots.
    // Record 9 appears as I9.
    QCOMPARE(pane->CaptionLabel()->text(), kind + " of I9...");
    QCOMPARE(pane->SummaryModel()->Task(), ETask(task));
}

void TestRelationsPane::qualifierKeptAcrossKinds()
{
    MakePane(RecordTypeIndividual);
    QCOMPARE(ItemTexts(pane->RelationCombo()),
             (QStringList{"Ancestors", "Descendants", "Sibs", "Nephews/Nieces", "Uncles/Aunts", "Cousins",
                          "All Relatives"}));
    QCOMPARE(pane->LimitLabel()->text(), QStringLiteral("Limit to: "));
    QCOMPARE(ItemTexts(pane->QualifierCombo()),
             (QStringList{"All", "Maternal", "Paternal", "Founders", "Non-Founders", "Common"}));
    // "Maternal" exists for uncles and aunts too, so it survives the change of relation. Sibs do
    // not offer it, so the qualifier then falls back to "All".
    QVERIFY(ChooseComboItem(pane->QualifierCombo(), Pane::MinorMaternal));
    QVERIFY(ChooseComboItem(pane->RelationCombo(), Pane::MajorUnclesAunts));
    QCOMPARE(pane->QualifierCombo()->currentText(), QStringLiteral("Maternal"));
    QCOMPARE(pane->CurrentMinor(), int(Pane::MinorMaternal));
    QCOMPARE(pane->ResultsKindName(), QStringLiteral("Maternal Uncles/Aunts"));
    QVERIFY(ChooseComboItem(pane->RelationCombo(), Pane::MajorSibs));
    QCOMPARE(pane->QualifierCombo()->currentText(), QStringLiteral("All"));
    QCOMPARE(pane->CurrentMinor(), int(Pane::MinorAll));
    // Sibs have no generations to limit, but they do have several qualifiers, so only the first of
    // the two combos is disabled.
    QVERIFY(!pane->GenerationsCombo()->isEnabled());
    QVERIFY(pane->QualifierCombo()->isEnabled());
    // A relations pane has no filters of its own.
    QVERIFY(!pane->SexFilterCombo());
    QVERIFY(!pane->LivingFilterCombo());
    QVERIFY(!pane->ParentalStatusFilterCombo());
}

void TestRelationsPane::familyAndLitterSourcesOfferAncestorsAndDescendants_data()
{
    QTest::addColumn<int>("type");
    QTest::newRow("family") << int(RecordTypeFamily);
    QTest::newRow("litter") << int(RecordTypeLitter);
}

void TestRelationsPane::familyAndLitterSourcesOfferAncestorsAndDescendants()
{
    QFETCH(int, type);
    MakePane(ERecordType(type));
    // Families and litters have 7 tasks against the 27 of an individual, as only two relations are
    // offered.
    QCOMPARE(pane->TaskTable().size(), 7);
    QCOMPARE(ItemTexts(pane->RelationCombo()), (QStringList{"Ancestors", "Descendants"}));
    QVERIFY(pane->QualifierCombo()->isEnabled());
    QVERIFY(ChooseComboItem(pane->RelationCombo(), Pane::MajorDescendants));
    QCOMPARE(ItemTexts(pane->QualifierCombo()), QStringList{"All"});
    // Descendants have "All" as their single qualifier here, and a combo with one entry is
    // disabled.
    QVERIFY(!pane->QualifierCombo()->isEnabled());
    QCOMPARE(pane->TaskCode(), TaskDescendants);
    // The table can be asked for without a pane. An empty one means that the record type has no
    // relations to compute.
    QVERIFY(Pane::RelationsTaskTable(RecordTypeStats).isEmpty());
}

void TestRelationsPane::generationsCombo()
{
    MakePane(RecordTypeIndividual);
    const QComboBox* combo = pane->GenerationsCombo();
    QCOMPARE(combo->count(), 21);
    QCOMPARE(combo->currentText(), QStringLiteral("8 G"));
    QCOMPARE(combo->itemText(10), QStringLiteral("12 G"));
    QCOMPARE(combo->itemText(20), QStringLiteral("All"));
    // "All" carries -1 and not a large number, so code reading the item data must treat -1 as no
    // limit. The highest real limit, in the row before it, is 40.
    QCOMPARE(combo->itemData(20).toInt(), -1);
    QCOMPARE(combo->itemData(19).toInt(), 40);
    const CTaskParameters parameters = pane->TaskParameters();
    QCOMPARE(parameters.value("GENERATIONS").toInt(), 8);
    QVERIFY(parameters.value("INCLUDEKINSHIPCOEFFICIENTS").toInt() != 0);
    // The parameters are read from the set's settings at each call, so clearing the role bit shows
    // in the next call, while the copy taken above stays as it was.
    set->ComputeSettings().roleMasks[1] &= ~quint32(DocumentRoleKinshipCoefficient);
    QCOMPARE(pane->TaskParameters().value("INCLUDEKINSHIPCOEFFICIENTS").toInt(), 0);
    // The pane has no sex filter, so the parameter is absent and not merely empty.
    QVERIFY(!pane->TaskParameters().contains("SEXSELECT"));
}

void TestRelationsPane::relationColumns_data()
{
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<int>("generations");
    QTest::addColumn<int>("sources");
    QTest::addColumn<quint32>("mask");
    QTest::addColumn<bool>("separated");
    QTest::addColumn<Codes>("expected");

    const quint32 none = 0;
    // The codes are compared as a sequence, so the expected lists fix the order of the columns as
    // well as their presence.
    QTest::newRow("ancestors, one source, plain")
        << 0 << 0 << 8 << 1 << none << false << Codes{0x501, 0x1E0000, 0x180000, 0x1B0000};
    // Separation adds two further codes after 0x180000 and two after 0x1B0000, while 0x1E0000
    // stays single.
    QTest::newRow("ancestors, one source, separated")
        << 0 << 0 << 8 << 1 << none << true
        << Codes{0x501, 0x1E0000, 0x180000, 0x190000, 0x1A0000, 0x1B0000, 0x1C0000, 0x1D0000};
    // With several sources a single value no longer fits, so each column is replaced by a minimum
    // and a maximum: 0x1E0000 becomes 0x1E0100 and 0x1E0200. The plain code must not remain beside
    // them.
    QTest::newRow("ancestors, two sources, min/max")
        << 0 << 0 << 8 << 2 << none << false
        << Codes{0x501, 0x1E0100, 0x1E0200, 0x180100, 0x180200, 0x1B0100, 0x1B0200};
    // The two role bits add variants ending in 04 for the record and 08 for the times. Three
    // columns with two statistics and three variants each make 18 codes, and 0x501 comes first.
    QTest::newRow("ancestors, two sources, records and times")
        << 0 << 2 << 8 << 2 << quint32(DocumentRoleMinMaxRecord | DocumentRoleMinMaxTimes) << false
        << Codes{0x501,    0x1E0100, 0x1E0104, 0x1E0108, 0x1E0200, 0x1E0204, 0x1E0208, 0x180100, 0x180104,
                 0x180108, 0x180200, 0x180204, 0x180208, 0x1B0100, 0x1B0104, 0x1B0108, 0x1B0200, 0x1B0204,
                 0x1B0208};
    // Occurrences and blood bring the codes 0x1F0000 to 0x240000, and the two coefficients add
    // 0x250000 and 0x260000 at the end.
    QTest::newRow("ancestors, one source, occurrences, blood, kinship, partial")
        << 0 << 0 << 8 << 1
        << quint32(DocumentRoleOccurrences | DocumentRoleBlood | DocumentRoleKinshipCoefficient |
                   DocumentRolePartialInbreedingCoefficient)
        << true
        << Codes{0x501,    0x1E0000, 0x180000, 0x190000, 0x1A0000, 0x1B0000, 0x1C0000, 0x1D0000, 0x1F0000,
                 0x200000, 0x210000, 0x220000, 0x230000, 0x240000, 0x250000, 0x260000};
    // Only the times bit is set, so the variants ending in 08 appear without those ending in 04.
    // The order changes along the list: up to 0x1F each column has its minimum and maximum side by
    // side, but 0x20 and 0x21 come as a pair of minimums and then a pair of maximums, and the
    // blood columns are grouped in the same way by three.
    QTest::newRow("ancestors, two sources, occurrences and blood separated")
        << 0 << 0 << 8 << 2 << quint32(DocumentRoleOccurrences | DocumentRoleBlood | DocumentRoleMinMaxTimes)
        << true
        << Codes{0x501,
                 0x1E0100, 0x1E0108, 0x1E0200, 0x1E0208,
                 0x180100, 0x180108, 0x180200, 0x180208,
                 0x190100, 0x190108, 0x190200, 0x190208,
                 0x1A0100, 0x1A0108, 0x1A0200, 0x1A0208,
                 0x1B0100, 0x1B0108, 0x1B0200, 0x1B0208,
                 0x1C0100, 0x1C0108, 0x1C0200, 0x1C0208,
                 0x1D0100, 0x1D0108, 0x1D0200, 0x1D0208,
                 0x1F0100, 0x1F0108, 0x1F0200, 0x1F0208,
                 0x200100, 0x200108, 0x210100, 0x210108, 0x200200, 0x200208, 0x210200, 0x210208,
                 0x1F0900, 0x200900, 0x210900,
                 0x220100, 0x220108, 0x230100, 0x230108, 0x240100, 0x240108,
                 0x220200, 0x220208, 0x230200, 0x230208, 0x240200, 0x240208};
    // The code 0x502 is there only with a limit of one generation; the next row, with eight, lacks
    // it. Separation is on in both but adds nothing for descendants.
    QTest::newRow("descendants, one generation")
        << 1 << 0 << 1 << 1 << none << true << Codes{0x501, 0x502, 0x180000, 0x1B0000};
    QTest::newRow("descendants, eight generations")
        << 1 << 0 << 8 << 1 << none << true << Codes{0x501, 0x180000, 0x1B0000};
    // Although separation is on, occurrences and blood give just 0x1F and 0x22, without the
    // further codes that ancestors get.
    QTest::newRow("descendants, two sources, occurrences and blood")
        << 1 << 0 << 8 << 2 << quint32(DocumentRoleOccurrences | DocumentRoleBlood) << true
        << Codes{0x501, 0x180100, 0x180200, 0x1B0100, 0x1B0200, 0x1F0100, 0x1F0200, 0x1F0900, 0x220100, 0x220200};
    QTest::newRow("sibs") << 2 << 0 << 8 << 1 << none << true << Codes{0x502};
    QTest::newRow("half sibs") << 2 << 6 << 8 << 1 << none << true << Codes{0x502};
    // Full and litter sibs add no column, unlike all sibs and half sibs above.
    QTest::newRow("full sibs") << 2 << 7 << 8 << 1 << none << true << Codes{};
    QTest::newRow("litter sibs") << 2 << 8 << 8 << 1 << none << true << Codes{};
    // One source yields a single column even with the full mask. More sources add two columns, and
    // the mask decides whether these get their 04 and 08 variants, as the plain row below shows.
    // There is no split into minimum and maximum here.
    QTest::newRow("cousins, one source") << 5 << 0 << 8 << 1 << kFullMask << true << Codes{0x600};
    QTest::newRow("cousins, two sources")
        << 5 << 0 << 8 << 2 << kFullMask << true << Codes{0x600, 0x100000, 0x100004, 0x100008, 0x110000, 0x110004, 0x110008};
    QTest::newRow("all relatives, two sources, plain")
        << 6 << 0 << 8 << 3 << none << true << Codes{0x600, 0x100000, 0x110000};
}

void TestRelationsPane::relationColumns()
{
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(int, generations);
    QFETCH(int, sources);
    QFETCH(quint32, mask);
    QFETCH(bool, separated);
    QFETCH(Codes, expected);

    DocumentGeneralSettings settings;
    settings.SeparatedMaternalPaternalMetrics = separated;
    // A code is already in the list beforehand, so the comparison proves that the function appends
    // and leaves earlier entries alone.
    Codes stored{37};
    Pane::AppendRelationColumns(major, minor, generations, sources, mask, settings, stored);
    QCOMPARE(stored, Codes{37} + expected);
}

// The pane's columns: the view's codes, "Seen" and the min/max variants with several sources.
void TestRelationsPane::paneColumnsFollowSourceCount()
{
    MakePane(RecordTypeIndividual);
    Codes identity, stored, computed;
    // The sources must be set before the columns are built, since their number is taken from the
    // pane and is not an argument.
    pane->SetSourceRecords(QString(), {9}, 0);
    pane->BuildResultColumns(1, pane->TaskParameters(), RecordTypeIndividual, identity, stored, computed);
    QVERIFY(stored.contains(PropertyCodeSex));
    QVERIFY(stored.contains(PathLengthCode));
    QVERIFY(!stored.contains(ResultTimesSeenCode));
    QVERIFY(!stored.contains(PathLengthCode | StatisticPartMinimum));
    pane->SetSourceRecords(QString(), {9, 10}, 0);
    // The same lists are passed again, and the plain path length code from the first call must be
    // gone afterwards. BuildResultColumns therefore starts its lists anew, unlike
    // AppendRelationColumns.
    pane->BuildResultColumns(1, pane->TaskParameters(), RecordTypeIndividual, identity, stored, computed);
    QVERIFY(stored.contains(ResultTimesSeenCode));
    QVERIFY(!stored.contains(PathLengthCode));
    QVERIFY(stored.contains(PathLengthCode | StatisticPartMinimum));
    QVERIFY(stored.contains(PathLengthCode | StatisticPartMaximum));
    // Descendants with one generation add the other parent.
    QVERIFY(ChooseComboItem(pane->RelationCombo(), Pane::MajorDescendants));
    QVERIFY(ChooseComboItem(pane->GenerationsCombo(), 1));
    pane->BuildResultColumns(1, pane->TaskParameters(), RecordTypeIndividual, identity, stored, computed);
    QVERIFY(stored.contains(ResultOtherParentCode));
}

void TestRelationsPane::descendantsOfFounderArrive()
{
    MakePane(RecordTypeIndividual);
    QVERIFY(ChooseComboItem(pane->RelationCombo(), Pane::MajorDescendants));
    pane->SetSourceRecords(QStringLiteral("Selected Record"), {1}, 0);
    QCOMPARE(pane->CaptionLabel()->text(), QStringLiteral("Descendants of I1..."));
    // There is nothing to tag until results arrive, so the button is enabled only after the work
    // has run.
    QVERIFY(!pane->TagResultsButton()->isEnabled());
    // Work is only queued when the source is set, and the test has to run it explicitly.
    WorkQueueOf(*set)->RunQueuedWork();
    // The results may reach the pane through the event loop, so the check is repeated while events
    // are processed, until it holds or times out.
    QTRY_COMPARE(pane->CaptionLabel()->text(), QStringLiteral("Descendants of I1: 6 found"));
    QVector<qint32> found = pane->ResultRecordIDs();
    // Sorted because the test is about which records are found and not about the order in which
    // the pane lists them. The six ids agree with the count in the caption.
    std::sort(found.begin(), found.end());
    QCOMPARE(found, (QVector<qint32>{5, 6, 9, 10, 11, 13}));
    QCOMPARE(pane->ResultsRecordType(), RecordTypeIndividual);
    QVERIFY(pane->TagResultsButton()->isEnabled());
    QVERIFY(pane->DetailsCaptionLabel()->text().startsWith(QStringLiteral("Result #")));
}

// Supplies main with an application object, which widgets need before any of them can be created.
QTEST_MAIN(TestRelationsPane)
#include "tst_relationspane.moc"
