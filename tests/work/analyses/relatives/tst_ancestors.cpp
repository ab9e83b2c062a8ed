// The ancestor listings: where each ancestor stands, the role filters, blood shares at the float limit, and the
// kinship and partial inbreeding columns of one and of several records.

#include "Ancestors.h"
#include "RecordAnalyses.h"
#include "RecordSetWorkRequest.h"
#include "Terminology.h"
#include "WorkTestPedigree.h"

#include <QtTest>

#include <vector>

namespace {

// Runs ancestor listings over small pedigrees with known answers and compares single cells, found
// by column code and record number. Run plays the part of the engine on one thread: it creates the
// state, works and delivers one step per requested record, then calls ResultsReady once, after
// which the finished group hangs on the state's results. Settings that shape the columns are put
// on the set before Run, because the state and steps are created and worked inside it. Column and
// RowOf turn codes and record numbers into positions for the checks.
CRecordSetWorkRequestPtr Request(const QVector<qint32>& ids, const QMap<QString, QVariant>& parameters)
{
    auto* request = new CRecordSetWorkRequest;
    request->recordIds = ids;
    request->parameters = parameters;
    return CRecordSetWorkRequestPtr(request);
}

// Runs a request through its state and steps with a work buffer of the given size.
QSharedPointer<CRecordSetExtendedWorkResults_RecordGroup>
Run(CRecordSet& set, ETask task, const CRecordSetWorkRequestPtr& request, qint64 bufferBytes = 1 << 20)
{
    // The extra element keeps the vector from being empty, so data() points at real storage even
    // for a size below 8 bytes. The steps are told only bufferBytes.
    std::vector<double> buffer(size_t(bufferBytes / 8 + 1));
    std::unique_ptr<CRecordSetWorkItemState> state(CreateWorkItemState(&set, task, RecordTypeIndividual, 0, request));
    for (int k = 0; k < request->recordIds.size(); ++k) {
        std::unique_ptr<CRecordSetWorkItemStep> step(state->CreateStep(task, RecordTypeIndividual, 0, request, 0, k));
        quint64 peak = 0;
        step->Work(&set, nullptr, nullptr, buffer.data(), bufferBytes, &peak);
        // QVERIFY would not compile here, since it expands to a plain return and this function
        // returns a value. The direct call records the failure and lets the run go on.
        QTest::qVerify(peak <= quint64(bufferBytes), "peak", "", __FILE__, __LINE__);
        step->DeliverResults(state.get(), RecordTypeIndividual, 0, task, request, 0, buffer.data(), bufferBytes, &peak);
    }
    state->ResultsReady(RecordTypeIndividual, 0, task, request, 0, buffer.data(), bufferBytes, nullptr);
    // The cast pointer shares ownership, so the results outlive the state that ends here. It is
    // null when the results are of another type.
    return state->results.dynamicCast<CRecordSetExtendedWorkResults_RecordGroup>();
}

// X (1) is the sire's sire and the dam's dam of 6.
QVector<CTestIndividual> SharedGrandparent()
{
    const CCmnDate born = Day(1, 1, 2000);
    return {{0, 0, IndividualMaleGiven, born, {}},   {0, 0, IndividualFemaleGiven, born, {}},
            {0, 0, IndividualMaleGiven, born, {}},   {1, 2, IndividualMaleGiven, born, {}},
            {3, 1, IndividualFemaleGiven, born, {}}, {4, 5, IndividualMaleGiven, born, {}},
            {4, 5, IndividualFemaleGiven, born, {}}};
}

// 18 generations of sires, every dam unknown.
QVector<CTestIndividual> SireLine()
{
    // Record i has sire i - 1, so seen from 18 record r stands in generation 18 - r: 17 in
    // generation 1, record 1 in generation 17.
    QVector<CTestIndividual> individuals{{0, 0, IndividualMaleGiven, Day(1, 1, 2000), {}}};
    for (int i = 2; i <= 18; ++i)
        individuals.append({i - 1, 0, IndividualMaleGiven, Day(1, 1, 2000 + i), {}});
    return individuals;
}

// Gives -1 when the listing has no such column, which the tests use to show that a column was left
// out.
int Column(const CTypedRecordGroup& group, quint32 code)
{
    return group.columns->IndexOfCode(code);
}

// The record must be listed: indexOf gives -1 for any other, which turns into a huge index. The
// reference points into the group, so the results must stay alive while it is used.
const CRecordPropertyValues& RowOf(const CTypedRecordGroup& group, qint32 record)
{
    return group.rows->at(size_t(group.group.RecordNumbers().indexOf(record)));
}

bool IsSet(const CTypedRecordGroup& group, qint32 record, quint32 code)
{
    return GetPropertyState(RowOf(group, record), Column(group, code)) == PropertyStatePresent;
}

} // namespace

class tst_Ancestors : public QObject
{
    Q_OBJECT

private slots:
    // Registration runs once for the whole class, while init and cleanup give each test function
    // and each data row a terminology of its own.
    void initTestCase() { RegisterRecordAnalyses(); }
    void init() { CreateGlobalTerminology(); }
    void cleanup() { DestroyGlobalTerminology(); }

    void whereText()
    {
        // False puts a generation on the S side and true on the D side; a count above one is
        // appended, so two at generation 3 read D3x2.
        AncestorGenerationCounts counts;
        counts.Add(1, false);
        counts.Add(3, true, 2);
        QCOMPARE(AncestorWhereText(counts), QStringLiteral("S1 D3x2"));
        QCOMPARE(AncestorWhereText(AncestorGenerationCounts()), QString());
    }

    void roles_data()
    {
        // The full listing goes depth first, sire before dam, each ancestor where it is first met:
        // 4 with its parents 1 and 2, then 5 with 3, while 1 is not repeated as the dam of 5.
        QTest::addColumn<quint32>("task");
        QTest::addColumn<QVector<qint32>>("records");
        QTest::newRow("all") << 0x08000000u << QVector<qint32>{4, 1, 2, 5, 3};
        QTest::newRow("maternal") << 0x0A000000u << QVector<qint32>{5, 3, 1};
        QTest::newRow("paternal") << 0x0C000000u << QVector<qint32>{4, 1, 2};
        QTest::newRow("founders") << 0x0E000000u << QVector<qint32>{1, 2, 3};
        QTest::newRow("non-founders") << 0x10000000u << QVector<qint32>{4, 5};
        QTest::newRow("both sides") << 0x12000000u << QVector<qint32>{1};
    }
    void roles()
    {
        QFETCH(quint32, task);
        QFETCH(QVector<qint32>, records);
        CRecordSet set;
        QVERIFY(BuildTestPedigree(set, SharedGrandparent()).isEmpty());
        const auto result = Run(set, ETask(task), Request({6}, {{"GENERATIONS", -1}}));
        QVERIFY(result && result->typedGroup);
        const CTypedRecordGroup& group = *result->typedGroup;
        QVector<qint32> listed = group.group.RecordNumbers();
        // The one-sided listings are compared as sets; for the other roles the order counts too.
        if (task == 0x0A000000u || task == 0x0C000000u)
            std::sort(listed.begin(), listed.end()), std::sort(records.begin(), records.end());
        QCOMPARE(listed, records);
        if (!records.contains(1))
            return;
        // From 6 two paths lead to 1, through 4 and through 5, each two generations long. Each
        // carries a quarter of the blood, hence 2 x 0.25 = 0.5 in 0x220000.
        const CRecordPropertyValues& x = RowOf(group, 1);
        QCOMPARE(GetPropertyString(x, Column(group, ResultWhereCode)), QStringLiteral("S2 D2"));
        QCOMPARE(GetPropertyInt64(x, Column(group, 0x1F0000)), qint64(2));
        QCOMPARE(GetPropertyInt32(x, Column(group, 0x1E0000)), 4);
        QCOMPARE(GetPropertyFloat(x, Column(group, 0x220000)), 0.5f);
        QCOMPARE(GetPropertyInt32(x, Column(group, 0x180000)), 2);
        QCOMPARE(GetPropertyInt32(x, Column(group, 0x1A0000)), 2);
        QCOMPARE(GetPropertyFloat(x, Column(group, 0x230000)), 0.25f);
        // Kinship was not asked for, so its column is absent rather than empty.
        QCOMPARE(Column(group, 0x250000), -1);
    }

    void bloodAtTheFloatLimit()
    {
        CRecordSet set;
        QVERIFY(BuildTestPedigree(set, SireLine()).isEmpty());
        set.ComputeSettings().separatedMaternalPaternalMetrics = false;
        // Kinship asked with the dam unknown: no column.
        const auto result =
            Run(set, TaskAncestorsFirst, Request({18}, {{"GENERATIONS", -1}, {"INCLUDEKINSHIPCOEFFICIENTS", true}}));
        const CTypedRecordGroup& group = *result->typedGroup;
        QCOMPARE(group.group.Count(), 17);
        QCOMPARE(Column(group, 0x250000), -1);
        QCOMPARE(Column(group, 0x1A0000), -1);
        // Leaving the kinship out because of the unknown dam is silent, unlike the short buffer
        // case, which leaves a note.
        QVERIFY(result->note.isEmpty());
        // The share halves with each generation: 1/65536, about 0.000015, still shows, and
        // 1/131072, about 0.0000076, is left unset. The generation cell of record 1 is filled all
        // the same.
        QVERIFY(IsSet(group, 2, 0x220000));  // generation 16
        QVERIFY(!IsSet(group, 1, 0x220000)); // generation 17
        QCOMPARE(GetPropertyInt32(RowOf(group, 1), Column(group, 0x1B0000)), 17);
    }

    void coefficients_data()
    {
        QTest::addColumn<quint32>("kind");
        QTest::addColumn<int>("generations");
        QTest::newRow("double, all generations") << 0u << -1;
        QTest::newRow("single, all generations") << 1u << -1;
        // Two generations already reach every ancestor of 6, so the expected values are those of
        // the unlimited rows.
        QTest::newRow("integer, two generations") << 2u << 2;
    }
    void coefficients()
    {
        QFETCH(quint32, kind);
        QFETCH(int, generations);
        CRecordSet set;
        QVERIFY(BuildTestPedigree(set, SharedGrandparent()).isEmpty());
        set.ComputeSettings().matrixDataRepresentation = kind;
        const auto result = Run(set, TaskAncestorsFirst,
                                Request({6}, {{"GENERATIONS", generations},
                                              {"INCLUDEKINSHIPCOEFFICIENTS", true},
                                              {"INCLUDEPARTIALINBREEDINGCOEFFICIENTS", true}}));
        const CTypedRecordGroup& group = *result->typedGroup;
        QVERIFY(result->note.isEmpty());
        const int kinship = Column(group, 0x250000), partial = Column(group, 0x260000);
        QVERIFY(kinship > 0 && partial > kinship);
        // a(1, 6) = 0.5, a(4, 6) = a(5, 6) = 0.5 + a(4, 5) / 2 = 0.625; F(6) = 0.125, all through 1.
        QVERIFY(qAbs(GetPropertyFloat(RowOf(group, 1), kinship) - 0.25f) < 1e-6f);
        // Kinship is half the relationship a: 0.625 / 2 = 0.3125 for 4. For 3, a(3, 6) = (0 + 0.5)
        // / 2 = 0.25, which gives 0.125.
        QVERIFY(qAbs(GetPropertyFloat(RowOf(group, 4), kinship) - 0.3125f) < 1e-6f);
        QVERIFY(qAbs(GetPropertyFloat(RowOf(group, 3), kinship) - 0.125f) < 1e-6f);
        QVERIFY(qAbs(GetPropertyFloat(RowOf(group, 1), partial) - 0.125f) < 1e-6f);
        QVERIFY(!IsSet(group, 2, 0x260000)); // a founder whose genes meet nowhere: 0, unset
        QVERIFY(!IsSet(group, 4, 0x260000)); // not a founder: -1, unset
    }

    void shortBufferLeavesANote()
    {
        CRecordSet set;
        QVERIFY(BuildTestPedigree(set, SharedGrandparent()).isEmpty());
        const auto result =
            Run(set, TaskAncestorsFirst, Request({6}, {{"GENERATIONS", -1}, {"INCLUDEKINSHIPCOEFFICIENTS", true}}), 16);
        // 16 bytes hold two doubles. The lack of room costs only the kinship column: all five
        // ancestors are listed, and the note tells of it instead of an error message.
        QVERIFY(!result->insufficientMemory);
        QVERIFY(result->message.isEmpty());
        QVERIFY(result->note.contains(QStringLiteral("Kinship")));
        QCOMPARE(result->typedGroup->group.Count(), 5);
        QCOMPARE(Column(*result->typedGroup, 0x250000), -1);
    }

    void mergedSources()
    {
        CRecordSet set;
        QVERIFY(BuildTestPedigree(set, SharedGrandparent()).isEmpty());
        set.ComputeSettings().matrixDataRepresentation = 0;
        // Full sibs 6 and 7, then 4, whose ancestors are 1 and 2.
        const auto result = Run(set, TaskAncestorsFirst,
                                Request({6, 7, 4}, {{"GENERATIONS", -1},
                                                    {"INCLUDEKINSHIPCOEFFICIENTS", true},
                                                    {"INCLUDEPARTIALINBREEDINGCOEFFICIENTS", true}}));
        const CTypedRecordGroup& group = *result->typedGroup;
        // The order is that of the first source; 7 and 4 bring no new ancestor. 4 is listed
        // although it is a source itself, being the sire of 6 and 7.
        QCOMPARE(group.group.RecordNumbers(), (QVector<qint32>{4, 1, 2, 5, 3}));
        const CRecordPropertyValues& x = RowOf(group, 1);
        QCOMPARE(GetPropertyInt32(x, Column(group, ResultTimesSeenCode)), 3);
        // Kinship of 1 is 0.25 with 6 and 7 (a tie) and also 0.25 with 4.
        QCOMPARE(GetPropertyFloat(x, Column(group, 0x250100)), 0.25f);
        // On a tie the source named first in the request is shown, and the next cell counts all
        // three that share the value.
        QCOMPARE(GetPropertyInt32(x, Column(group, 0x250104)), 6);
        QCOMPARE(GetPropertyInt32(x, Column(group, 0x250108)), 3);
        // Summed over the sources: two paths each from 6 and 7 and one from 4 make 5.
        QCOMPARE(GetPropertyInt64(x, Column(group, 0x1F0900)), qint64(5));
        // The lowest value, 1, comes from 4, whose sire is 1; from 6 and 7 the same ancestor is
        // two generations away.
        QCOMPARE(GetPropertyInt32(x, Column(group, 0x180100)), 1);
        QCOMPARE(GetPropertyInt32(x, Column(group, 0x180104)), 4);
        QCOMPARE(GetPropertyInt32(x, Column(group, 0x1E0200)), 4);
        QCOMPARE(GetPropertyInt32(x, Column(group, 0x1E0208)), 2);
        // Partial inbreeding through 1: 0.125 in 6 and 7; 4 is not inbred and its parents are founders.
        QCOMPARE(GetPropertyFloat(x, Column(group, 0x260200)), 0.125f);
        QCOMPARE(GetPropertyInt32(x, Column(group, 0x260208)), 2);
        // The lowest value is the 0 of source 4, so a source that is not inbred still takes part
        // in the merge.
        QCOMPARE(GetPropertyFloat(x, Column(group, 0x260100)), 0.0f);
        QCOMPARE(GetPropertyInt32(x, Column(group, 0x260104)), 4);
    }
};

// The tests need no window, so a core application is enough. The moc output is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(tst_Ancestors)
#include "tst_ancestors.moc"
