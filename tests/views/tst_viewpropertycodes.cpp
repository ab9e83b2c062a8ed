/*
 * Checks which property codes CollectViewPropertyCodes lists for a record kind, a view context,
 * the column masks and the document settings. Each row of codes_data gives these inputs with the
 * three expected lists; codes applies them to the fixture's record set and compares element by
 * element, so the order counts as well. The remaining tests look at the statistics codes of the
 * main list and at the installed presentation services.
 */
#include "ViewPropertyCodes.h"

#include "ViewTestFixture.h"

#include "PropertyCodes.h"
#include "RecordSet.h"

#include <QtTest>

namespace {

using Codes = QVector<quint32>;

// What a case changes in the fixture and the settings.
enum ECaseSetup {
    // Single bits, so a row can join several with |. The rows cast them to int because Qt Test
    // checks each value's type against its column.
    SetupDisplayTexts = 0x1,
    SetupNoDatesOfDeath = 0x2,
    SetupUserFields = 0x4,
    SetupAllGenerationsAncestral = 0x8,
    SetupGenerationAverage = 0x10,
    SetupNoPedigreeMetricsOrSexes = 0x20,
    SetupNoLitters = 0x40
};

// The order inside these lists is part of the expectation: 0x490000 stands third among the ages
// and 0x700 last among the sib counts.
const Codes kPedigreeMetrics{0x540000, 0x550000, 0x560000, 0x570000, 0x580000};
const Codes kOffspringCounts{0x400000, 0x410000, 0x420000, 0x430000};
const Codes kGenerationalAges{0x4C0000, 0x4D0000, 0x490000, 0x4E0000, 0x4F0000};
const Codes kSibCounts{0x701, 0x702, 0x703, 0x704, 0x705, 0x700};

} // namespace

class TestViewPropertyCodes : public QObject
{
    Q_OBJECT
private slots:
    void codes_data();
    void codes();
    void statisticsColumnsAreExpanded();
    void tooltipServices();
};

void TestViewPropertyCodes::codes_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("context");
    QTest::addColumn<quint32>("mainMask");
    QTest::addColumn<int>("setup");
    QTest::addColumn<Codes>("identity");
    QTest::addColumn<Codes>("stored");
    QTest::addColumn<Codes>("computed");
    const int individual = RecordTypeIndividual;
    const Codes allComputed = Codes{0x4B0000, 41, 0x4A0000, 0x470000, 0x520000} + kPedigreeMetrics
        + kGenerationalAges + kOffspringCounts + Codes{0x450000, 0x460000} + kSibCounts;
    QTest::newRow("individuals, main list") << individual << 2 << 0xFFFFFDu << 0 << Codes{33, 32, 34}
                                            << Codes{37, 40, 35, 36, 39} << allComputed;
    // A main mask of 0 hides nothing here: context 1 does not go by roleMasks[0]. Of the stored
    // codes, 35 and 36 are left out.
    QTest::newRow("individuals, relation lists") << individual << 1 << 0u << 0 << Codes{33, 32, 34}
                                                 << Codes{37, 40, 39} << allComputed;
    // Details join the four masks: the main list's lack of a column does not hide it.
    QTest::newRow("individuals, details") << individual << 4 << 0x1u << 0 << Codes{33, 32, 34}
                                          << Codes{37, 40, 35, 36, 39} << allComputed;
    QTest::newRow("individuals, all roles") << individual << 5 << 0x1u << 0 << Codes{33, 32, 34}
                                            << Codes{37, 40, 35, 36, 39} << allComputed;
    QTest::newRow("context 0 stops at the identity") << individual << 0 << 0xFFFFFDu << 0 << Codes{33, 32, 34}
                                                     << Codes{} << Codes{};
    QTest::newRow("ID only with identifier texts")
        << individual << 2 << 0xFFFFFDu << int(SetupDisplayTexts) << Codes{33, 32, 34, 38}
        << Codes{37, 40, 35, 36, 39} << allComputed;
    // The texts are set as in the row before, but without mask bit 0x4 code 38 must not appear.
    QTest::newRow("ID hidden by the mask") << individual << 2 << (0xFFFFFDu & ~0x4u) << int(SetupDisplayTexts)
                                           << Codes{33, 32, 34} << Codes{37, 40, 35, 36, 39} << allComputed;
    Codes withoutDeath = allComputed;
    withoutDeath.removeAll(41);
    withoutDeath.removeAll(0x4A0000);
    QTest::newRow("no dates of death") << individual << 2 << 0xFFFFFDu << int(SetupNoDatesOfDeath)
                                       << Codes{33, 32, 34} << Codes{37, 40, 35, 36, 39} << withoutDeath;
    // Clearing mask bit 0x100 takes away 40, 0x4B0000, 0x4A0000 and all of kGenerationalAges,
    // while 41 stays.
    QTest::newRow("no date of birth column")
        << individual << 2 << (0xFFFFFDu & ~0x100u) << 0 << Codes{33, 32, 34} << Codes{37, 35, 36, 39}
        << Codes{41, 0x470000, 0x520000} + kPedigreeMetrics + kOffspringCounts + Codes{0x450000, 0x460000}
               + kSibCounts;
    // 0x500000 takes the place of 0x520000 and 0x510000 follows it; the replacement has to come
    // first, since the insertion looks for the new code.
    Codes allGenerations = allComputed;
    allGenerations.replace(allGenerations.indexOf(0x520000), 0x500000);
    allGenerations.insert(allGenerations.indexOf(0x500000) + 1, 0x510000);
    QTest::newRow("inbreeding over all generations")
        << individual << 2 << 0xFFFFFDu << int(SetupAllGenerationsAncestral) << Codes{33, 32, 34}
        << Codes{37, 40, 35, 36, 39} << allGenerations;
    // codes() defines 0x1000000, 0x1010000 and 0x1030000; the missing 0x1020000 ends the list, so
    // the third is not expected.
    Codes userFields = allComputed + Codes{0x1000000, 0x1010000};
    QTest::newRow("user fields up to the first gap") << individual << 2 << 0xFFFFFDu << int(SetupUserFields)
                                                     << Codes{33, 32, 34} << Codes{37, 40, 35, 36, 39} << userFields;
    // The mask is the one of the details row, but here it cuts 34, 40, 39 and the whole computed
    // list.
    QTest::newRow("only the main mask counts for the main list")
        << individual << 2 << 0x1u << 0 << Codes{33, 32} << Codes{37, 35, 36} << Codes{};
    QTest::newRow("families") << int(RecordTypeFamily) << 2 << 0xFFFFFDu << 0 << Codes{33, 35, 36} << Codes{}
                              << Codes{0x470000, 0x520000} + kPedigreeMetrics + kOffspringCounts + Codes{0x460000};
    // Against the plain families row, 0x480000 comes in front, and after 0x520000 only 0x400000 is
    // left.
    QTest::newRow("families, average generation numbers, no metrics")
        << int(RecordTypeFamily) << 2 << 0xFFFFFDu
        << int(SetupGenerationAverage | SetupNoPedigreeMetricsOrSexes | SetupNoLitters) << Codes{33, 35, 36}
        << Codes{} << Codes{0x480000, 0x470000, 0x520000, 0x400000};
    QTest::newRow("litters") << int(RecordTypeLitter) << 2 << 0xFFFFFDu << 0 << Codes{33, 35, 36, 42} << Codes{}
                             << kOffspringCounts + Codes{0x470000, 0x520000} + kPedigreeMetrics
                                    + Codes{0x490000, 0x4E0000, 0x4F0000};
    QTest::newRow("statistics, tooltip") << int(RecordTypeStats) << 3 << 0xFFFFFDu << 0
                                         << Codes{33, 32, 0x10000, 0x10001, 0x10002, 0x10003} << Codes{}
                                         << allComputed;
}

void TestViewPropertyCodes::codes()
{
    QFETCH(int, kind);
    QFETCH(int, context);
    QFETCH(quint32, mainMask);
    QFETCH(int, setup);
    QFETCH(Codes, identity);
    QFETCH(Codes, stored);
    QFETCH(Codes, computed);
    QString error;
    const QSharedPointer<CRecordSet> set = ViewTestRecordSet(&error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // The mask under test goes to role 0 only. Role 1 gets 0x7FFFFD, so the rows with a small main
    // mask can tell which contexts look beyond role 0.
    set->ComputeSettings().roleMasks[0] = mainMask;
    set->ComputeSettings().roleMasks[1] = 0xFFFFFD & ~0x800000u;
    if (setup & SetupDisplayTexts) {
        // Entry 0 is a blank, since individuals are numbered from 1 and text i belongs to
        // individual i.
        QStringList texts{QString()};
        for (int i = 1; i <= set->IndividualCount(); ++i)
            texts << QStringLiteral("Name %1").arg(i);
        set->SetIdDisplayTexts(texts);
    }
    if (setup & SetupNoDatesOfDeath)
        set->SetHasDatesOfDeath(false);
    if (setup & SetupNoLitters)
        set->SetHasLitters(false);
    if (setup & SetupUserFields) {
        // Works on a copy: the set's records stay laid out by their old table until RelayRecords
        // takes the extended one, whose layout must be computed first.
        CRecordPropertyTable table = set->IndividualPropertyTable();
        for (quint32 code : {0x1000000u, 0x1010000u, 0x1030000u})
            AddPropertyDefinition(table, code, PropertyTypeString, QStringLiteral("Field"), 0, 1);
        ComputePropertyLayout(table);
        QVERIFY2(RelayRecords(*set, RecordTypeIndividual, table, {}, &error), qPrintable(error));
    }
    DocumentGeneralSettings settings;
    if (setup & SetupAllGenerationsAncestral) {
        settings.InbreedingGens = -1;
        settings.AncestralInbreeding = true;
    }
    if (setup & SetupGenerationAverage)
        settings.GenerationNumbersAvgParents = true;
    if (setup & SetupNoPedigreeMetricsOrSexes) {
        settings.PedigreeMetrics = false;
        settings.OffspringGenderSpecificMetrics = false;
    }
    // Each list starts with an entry of its own, so a collector that appended without clearing
    // would fail the comparisons, even where an empty list is expected.
    Codes a{1}, b{2}, c{3};
    CollectViewPropertyCodes(*set, settings, ERecordType(kind), context, a, b, c);
    QCOMPARE(a, identity);
    QCOMPARE(b, stored);
    QCOMPARE(c, computed);
}

// In the main list, statistics records show the statistics of the individuals' columns.
void TestViewPropertyCodes::statisticsColumnsAreExpanded()
{
    QString error;
    const QSharedPointer<CRecordSet> set = ViewTestRecordSet(&error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // The fixture has no computed columns, so two are added; their statistics are what the main
    // list should show.
    QVERIFY(AddTestCodes(*set, RecordTypeIndividual, {0x520000, 0x400000}));
    Codes a, b, c;
    CollectViewPropertyCodes(*set, DocumentGeneralSettings(), RecordTypeStats, ViewContextMainList, a, b, c);
    QVERIFY(c.isEmpty());
    QVERIFY(!b.isEmpty());
    QSet<quint32> groups;
    for (quint32 code : b) {
        QVERIFY2(code >= 0x400000 && code <= LastUserFieldCode, qPrintable(QString::number(code, 16)));
        // The low 16 bits must not all be zero: a bare column code such as 0x520000 fails,
        // 0x520001 would pass.
        QVERIFY(code & 0xFFFF);
        groups.insert(code & PropertyCodeGroupMask);
    }
    QVERIFY(groups.contains(0x520000));
    QVERIFY(groups.contains(0x400000));
}

void TestViewPropertyCodes::tooltipServices()
{
    QString error;
    const QSharedPointer<CRecordSet> set = ViewTestRecordSet(&error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    CViewPresentationServices& services = InstallViewPresentationServices();
    QCOMPARE(RecordPresentationServices(), &services);
    services.SetDocumentSettings(DocumentGeneralSettings());
    // Only codes the individuals have: the fixture holds no computed columns yet.
    QCOMPARE(services.TooltipPropertyCodes(*set, RecordTypeIndividual),
             (Codes{33, 32, 34, 37, 40, 35, 36, 39, 41}));
    // The operands are qint64 because bit 35 does not fit into an int.
    QCOMPARE(services.RelationshipName(qint64(1) << 35 | qint64(1) << 8 | 2, false), QStringLiteral("Sister"));
    // The registration is global, so it is taken back before the test ends.
    SetRecordPresentationServices(nullptr);
}

QTEST_MAIN(TestViewPropertyCodes)
#include "tst_viewpropertycodes.moc"
