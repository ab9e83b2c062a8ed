// The related-records listings: request parameters and filters, the position index, the merging of several
// source records in the request's order, descendants against a walk over every line of descent, and the
// families, litters and statistics-record individuals.

#include "RelativesTestFixture.h"

#include "Descendants.h"
#include "PedigreeWalks.h"
#include "RecordAnalyses.h"
#include "RecordPositionIndex.h"
#include "RelatedRecords.h"
#include "SimpleRelatedRecords.h"
#include "SystemSettings.h"
#include "Terminology.h"
#include "WorkProgressPacer.h"

#include <QThread>
#include <QtTest>

#include <algorithm>
#include <map>
#include <random>

namespace {

// Every line of descent walked as written, children in list order.
void OracleDescendants(const CRecordSet& set, qint32 limit, CRecordNumberList children, QVector<qint32>& order,
                       std::map<qint32, std::map<qint32, qint64>>& lines)
{
    // Pairs of record and generation still to visit. Children go on last to first because takeLast
    // takes from the end, so the first child and its whole line come off before the second child,
    // which gives list order, depth first.
    QVector<QPair<qint32, qint32>> stack;
    for (int k = children.size() - 1; k >= 0; --k)
        stack.append({children.at(k), 1});
    // This ends only if the lines of descent end or the limit is 0 or more. With a negative limit
    // and an offspring list that leads back to itself the stack would never empty.
    while (!stack.isEmpty()) {
        const QPair<qint32, qint32> item = stack.takeLast();
        // Tested before the increment below, which creates the map entry. The other way round no
        // record would look new and the order would stay empty.
        if (!lines.count(item.first))
            order.append(item.first);
        ++lines[item.first][item.second];
        // A negative limit means no limit. The starting children are already counted as generation
        // 1 before this test, so limits 0 and 1 give the same result.
        if (limit < 0 || item.second < limit) {
            const CRecordNumberList next = set.IndividualRecord(item.first)->OffspringList(OffspringAll);
            for (int k = next.size() - 1; k >= 0; --k)
                stack.append({next.at(k), item.second + 1});
        }
    }
}

// Founder templates: parent numbers of 0 mean no recorded sire or dam, and the last field, an
// empty date, is left unset.
const CTestIndividual M{0, 0, IndividualMaleGiven, Day(1, 1, 2000), CCmnDate()};
const CTestIndividual F{0, 0, IndividualFemaleGiven, Day(1, 1, 2000), CCmnDate()};

// Founders 1, 2 and 3; 1 x 2 give 4 (male) and 5 (female); 4 x 5 give 6 (dead); 4 x 3 give 7 and 8 on two
// dates.
QVector<CTestIndividual> SmallPedigree()
{
    // A place in this list, counted from 1, is the record number that later rows use as sire and
    // dam. Inserting or moving a row renumbers the rest, so the parent numbers here and the
    // expected rows in the tests would have to change with it.
    return {M,
            F,
            F,
            {1, 2, IndividualMaleGiven, Day(1, 1, 2001), CCmnDate()},
            {1, 2, IndividualFemaleGiven, Day(1, 1, 2001), CCmnDate()},
            {4, 5, IndividualFemaleGiven | IndividualDeadGiven, Day(1, 1, 2002), CCmnDate()},
            {4, 3, IndividualMaleGiven, Day(1, 1, 2003), CCmnDate()},
            {4, 3, IndividualFemaleGiven, Day(1, 1, 2004), CCmnDate()}};
}

} // namespace

// Qt Test runs the private slots as tests. A slot named with _data supplies the rows for the slot
// of the same name without it, and init and cleanup run around each row, so rows share no
// terminology state.
class TestRelatedRecords : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, before the first test, so that the requests made by the listing tests find their
    // analyses registered.
    void initTestCase() { RegisterRecordAnalyses(); }
    // Created afresh for each test and row. The heading test reads its expected words through
    // TermWord, so it doesn't depend on the wording itself.
    void init() { CreateGlobalTerminology(); }
    void cleanup() { DestroyGlobalTerminology(); }

    // Inserts in any order, including just below the minimum inside the window, are all found again.
    void positionIndex_data()
    {
        QTest::addColumn<QVector<qint32>>("records");
        QTest::newRow("ascending") << QVector<qint32>{5, 6, 7, 900};
        QTest::newRow("just below the minimum") << QVector<qint32>{500, 499, 300, 299, 701};
        // Takes in record number 0 and both ends of the range, so the index has to cope with
        // numbers that lie almost its full width apart.
        QTest::newRow("far apart") << QVector<qint32>{1000, 1, 999, 0, 2};
        QTest::newRow("alternating") << QVector<qint32>{400, 600, 350, 650, 399, 601};
    }
    void positionIndex()
    {
        QFETCH(QVector<qint32>, records);
        CRecordSet set;
        // The 1000 matches the highest number inserted or looked up below.
        RecordPositionIndex index(set, 1000);
        for (int k = 0; k < records.size(); ++k) {
            // The record must be absent first, and then get the next free position, which is k
            // since the lists hold no duplicates. In the second row 500 gets 0, 499 gets 1 and 300
            // gets 2, whatever their numeric order.
            QCOMPARE(index.Find(records.at(k)), -1);
            bool inserted = false;
            QCOMPARE(index.FindOrInsert(records.at(k), &inserted), k);
            QVERIFY(inserted);
            // Looks up the earlier records again after each insert, so an insert that extends the
            // index downwards and shifts or loses older entries is caught at once.
            for (int j = 0; j <= k; ++j)
                QCOMPARE(index.Find(records.at(j)), j);
        }
        // Numbers that were not inserted must stay unknown, including those lying between inserted
        // ones.
        for (qint32 r = 0; r <= 1000; ++r) {
            if (!records.contains(r))
                QCOMPARE(index.Find(r), -1);
        }
        // Clearing must forget the records and also restart the positions: the last record, which
        // had the highest position before, now gets 0.
        index.Clear();
        for (qint32 r : records)
            QCOMPARE(index.Find(r), -1);
        QCOMPARE(index.Insert(records.last()), 0);
    }

    void parameters()
    {
        // With no parameters the generation count reads as 0, not as unlimited. The listing test
        // below shows that such a request yields one generation.
        RelatedRecordsParameters empty = ReadRelatedRecordsParameters({});
        QCOMPARE(empty.generations, 0);
        QCOMPARE(empty.selection.sex, 0);
        QVERIFY(!empty.includeKinship);
        // Gives each selection field a value other than its default, so a key that was not read
        // would show up as 0 or false.
        const RelatedRecordsParameters read = ReadRelatedRecordsParameters(
            {{"GENERATIONS", -1}, {"SEXSELECT", 2}, {"LIVINGSELECT", 1}, {"PARENTALSTATUSSELECT", 2},
             {"INCLUDEKINSHIPCOEFFICIENTS", true}, {"INCLUDEPARTIALINBREEDINGCOEFFICIENTS", true}});
        QCOMPARE(read.generations, -1);
        QCOMPARE(read.selection.sex, 2);
        QCOMPARE(read.selection.living, 1);
        QCOMPARE(read.selection.parentalStatus, 2);
        QVERIFY(read.includeKinship && read.includePartialInbreeding);
    }

    void selection_data()
    {
        // In the rows 0 means no filter. Sex 1 is male, 2 female and 3 unknown; living 1 is living
        // and 2 dead; parental 1 is a parent and 2 a non-parent.
        QTest::addColumn<quint32>("flags");
        QTest::addColumn<int>("sex");
        QTest::addColumn<int>("living");
        QTest::addColumn<int>("parental");
        QTest::addColumn<bool>("passes");
        QTest::newRow("any") << 0u << 0 << 0 << 0 << true;
        // A sex deduced from being a sire counts like a declared one, so the record passes the
        // male filter and, in the next row, fails the one for unknown sex.
        QTest::newRow("sire without declared sex is male") << quint32(IndividualMaleDeduced) << 1 << 0 << 0 << true;
        QTest::newRow("sire is not of unknown sex") << quint32(IndividualMaleDeduced) << 3 << 0 << 0 << false;
        QTest::newRow("no marks, unknown sex") << 0u << 3 << 0 << 0 << true;
        QTest::newRow("dam is female") << quint32(IndividualFemaleDeduced) << 2 << 0 << 0 << true;
        QTest::newRow("other sex value") << 0u << 4 << 0 << 0 << false;
        QTest::newRow("dead given") << quint32(IndividualDeadGiven) << 0 << 2 << 0 << true;
        QTest::newRow("dead deduced") << quint32(IndividualDeadDeduced) << 0 << 2 << 0 << true;
        QTest::newRow("dead is not living") << quint32(IndividualDeadDeduced) << 0 << 1 << 0 << false;
        // Parenthood is read from the deduced sex marks, which come from having offspring. A
        // declared sex alone says nothing about it, hence the two rows that follow.
        QTest::newRow("parent") << quint32(IndividualFemaleDeduced) << 0 << 0 << 1 << true;
        QTest::newRow("declared male is no parent") << quint32(IndividualMaleGiven) << 0 << 0 << 1 << false;
        QTest::newRow("non-parent") << quint32(IndividualMaleGiven) << 0 << 0 << 2 << true;
    }
    void selection()
    {
        QFETCH(quint32, flags);
        QFETCH(int, sex);
        QFETCH(int, living);
        QFETCH(int, parental);
        QFETCH(bool, passes);
        CRecordIndividual individual;
        // The flags are the only thing set on this individual, which belongs to no record set, so
        // the filter has to decide from them alone.
        individual.SetFlags(flags);
        QCOMPARE(RecordPassesSelection(individual, RecordSelection{sex, living, parental}), passes);
    }

    // The role filters of the ancestor tasks, for the ancestors of 6 (4 x 5, both offspring of 1 x 2).
    void ancestorRoles_data()
    {
        QTest::addColumn<quint32>("task");
        QTest::addColumn<QVector<qint32>>("kept");
        // The expected order is that of the walk: sire 4, then his parents 1 and 2, then dam 5.
        // Her parents are 1 and 2 again and are not listed twice.
        QTest::newRow("all") << 0x08000000u << QVector<qint32>{4, 1, 2, 5};
        QTest::newRow("maternal") << 0x0A000000u << QVector<qint32>{1, 2, 5};
        QTest::newRow("paternal") << 0x0C000000u << QVector<qint32>{4, 1, 2};
        QTest::newRow("founders") << 0x0E000000u << QVector<qint32>{1, 2};
        QTest::newRow("non-founders") << 0x10000000u << QVector<qint32>{4, 5};
        // Records 1 and 2 are reached through both 4 and 5, so they pass the maternal, paternal
        // and both-sides roles, while 4 and 5 each lie on one side.
        QTest::newRow("both sides") << 0x12000000u << QVector<qint32>{1, 2};
    }
    void ancestorRoles()
    {
        QFETCH(quint32, task);
        QFETCH(QVector<qint32>, kept);
        CRecordSet set;
        QVERIFY(PrepareRelativesTestSet(set, SmallPedigree()));
        CWorkProgressPacer pacer(nullptr);
        RecordPositionIndex map(set, set.IndividualCount());
        QVector<AncestorGenerationCounts> paths;
        QVector<qint32> ancestors;
        // Starts from the parents 4 and 5 with no generation limit. Entry k of paths belongs to
        // entry k of ancestors, which the loop below relies on.
        QVERIFY(CollectAncestors(set, pacer, -1, 4, 5, &paths, &ancestors, map));
        QCOMPARE(ancestors, (QVector<qint32>{4, 1, 2, 5}));
        QVector<qint32> passed;
        // The roles are applied after the walk, to its finished counts, so one collected list
        // serves for every task in the table.
        for (int k = 0; k < ancestors.size(); ++k) {
            if (AncestorPassesRole(set, ancestors.at(k), RecordSelection(), ETask(task), SummariseGenerationCounts(paths.at(k))))
                passed.append(ancestors.at(k));
        }
        QCOMPARE(passed, kept);
        // The sire's sire and the dam's sire: two paths of generation 2, half the blood.
        const AncestorSummary summary = SummariseGenerationCounts(paths.at(1));
        // Entry 1 is ancestor 1, reached by 6-4-1 and 6-5-1. Each path gives a quarter of the
        // blood, and 2 x 0.25 = 0.5.
        QCOMPARE(summary.both.occurrences, qint64(2));
        QCOMPARE(summary.both.blood, 0.5);
        // The nearest generation is 2 on the sire's side and 2 on the dam's, which makes 4.
        QCOMPARE(summary.paternal.firstGeneration + summary.maternal.firstGeneration, 4);
        // A selection applies after the role.
        QVERIFY(!AncestorPassesRole(set, 2, RecordSelection{1, 0, 0}, ETask(0x08000000), summary));
    }

    void merges()
    {
        ExtremeWithSource<qint32> minimum;
        MergeMinimum(minimum, 0, 7); // below 1: no part
        QCOMPARE(minimum.source, 0);
        // The first real value is taken with its source 7. The same value from 8 is a tie: it
        // raises the count to 2 but leaves the source at 7. The larger 4 from 9 changes nothing.
        MergeMinimum(minimum, 3, 7);
        MergeMinimum(minimum, 3, 8);
        MergeMinimum(minimum, 4, 9);
        QCOMPARE(minimum.value, 3);
        QCOMPARE(minimum.source, 7);
        QCOMPARE(minimum.count, 2);
        // A smaller value takes over the source and starts the count again at 1, so ties on the
        // old value are forgotten.
        MergeMinimum(minimum, 2, 9);
        QCOMPARE(minimum.source, 9);
        QCOMPARE(minimum.count, 1);
        ExtremeWithSource<double> blood;
        // Blood fractions are compared with a tolerance: a difference of 1e-13 counts as a tie,
        // one of 1e-11 does not. Without it, rounding in the sums could split sources that are
        // really equal.
        MergeMinimumDouble(blood, 0.25, 4, true);
        MergeMinimumDouble(blood, 0.25 + 1e-13, 5, true);
        QCOMPARE(blood.count, 2);
        QCOMPARE(blood.source, 4);
        MergeMinimumDouble(blood, 0.25 + 1e-11, 6, true);
        QCOMPARE(blood.count, 2);
        ExtremeWithSource<double> maximum;
        MergeMaximumDouble(maximum, 0.5, 4, true);
        MergeMaximumDouble(maximum, 0.5 - 1e-13, 5, true);
        QCOMPARE(maximum.count, 1); // the descendant maximum counts exact ties only
        // The same value again, now with the last argument false, is close enough to count as a
        // tie. With true, just above, it was not.
        MergeMaximumDouble(maximum, 0.5 - 1e-13, 5, false);
        QCOMPARE(maximum.count, 2);
    }

    // The descendants walk equals the walk over every line of descent, order and lines per generation.
    void descendantsEqualLineWalk_data()
    {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<int>("limit");
        // Seeds are fixed, so a failing row can be repeated. The limits run from unlimited (-1)
        // through 0, where the children are still listed, up to 4.
        for (quint32 seed = 1; seed <= 3; ++seed) {
            for (int limit = -1; limit <= 4; ++limit)
                QTest::addRow("seed %u, limit %d", seed, limit) << seed << limit;
        }
    }
    void descendantsEqualLineWalk()
    {
        QFETCH(quint32, seed);
        QFETCH(int, limit);
        CRecordSet set;
        QVERIFY(BuildTestPedigree(set, RandomTestPedigree(seed, 200)).isEmpty());
        CWorkProgressPacer pacer(nullptr);
        // Takes the first 40 records at most as sources. The reference walk follows each line
        // separately, so its cost grows with the number of lines and not just with the number of
        // descendants.
        for (qint32 source = 1; source <= qMin(set.IndividualCount(), 40); ++source) {
            const CRecordNumberList children = set.IndividualRecord(source)->OffspringList(OffspringAll);
            QVector<qint32> order;
            std::map<qint32, std::map<qint32, qint64>> lines;
            OracleDescendants(set, limit, children, order, lines);
            // A new index for each source: the positions it hands out are places in that source's
            // histograms and descendants, so entries left from another source would point at the
            // wrong rows.
            RecordPositionIndex index(set, set.IndividualCount());
            QVector<GenerationHistogram> histograms;
            QVector<qint32> descendants;
            QVERIFY(CollectDescendants(set, pacer, limit, children, histograms, descendants, index));
            QCOMPARE(descendants, order);
            for (int k = 0; k < descendants.size(); ++k) {
                // The map is sorted by generation, so its first key is the nearest generation and
                // its last key the furthest.
                const auto& want = lines[descendants.at(k)];
                QCOMPARE(histograms.at(k).firstGeneration, want.begin()->first);
                QCOMPARE(histograms.at(k).lastGeneration, want.rbegin()->first);
                for (const auto& generation : want)
                    QCOMPARE(histograms.at(k).Count(generation.first), generation.second);
            }
        }
    }

    // Lines of descent where the limit stops a line short of its last generation (record 8 is met at 2 and 4,
    // so its child 9 only at 3 within limit 4), and in offspring lists that loop on themselves (no record set
    // holds such a pedigree, but a walk over one must end all the same).
    void descendantsWithLimitsAndLoops_data()
    {
        QTest::addColumn<bool>("loop");
        QTest::addColumn<int>("limit");
        for (bool loop : {false, true}) {
            for (int limit = -1; limit <= 7; ++limit)
                QTest::addRow("%s, limit %d", loop ? "loop" : "no loop", limit) << loop << limit;
        }
    }
    void descendantsWithLimitsAndLoops()
    {
        QFETCH(bool, loop);
        QFETCH(int, limit);
        const CCmnDate born = Day(1, 1, 2000);
        CRecordSet set;
        // From record 1 the lines reach 5 at generation 1, 6 at 2, 7 at 3, 8 at 2 and 4, 9 at 3
        // and 5, and 10 at 3, 4 and 6. A record met again at another depth therefore has
        // descendants whose counts depend on the limit.
        QVERIFY(BuildTestPedigree(set, {{0, 0, IndividualMaleGiven, born, {}},
                                        {0, 0, IndividualFemaleGiven, born, {}},
                                        {0, 0, IndividualFemaleGiven, born, {}},
                                        {0, 0, IndividualMaleGiven, born, {}},
                                        {1, 2, IndividualMaleGiven, born, {}},
                                        {5, 3, IndividualFemaleGiven, born, {}},
                                        {4, 6, IndividualFemaleGiven, born, {}},
                                        {5, 7, IndividualMaleGiven, born, {}},
                                        {8, 3, IndividualMaleGiven, born, {}},
                                        {9, 6, IndividualFemaleGiven, born, {}}})
                    .isEmpty());
        // Confirms that the numbering came out as written. The two routes to 8, straight from 5
        // and by way of 6 and 7, are what the limit cases depend on.
        QCOMPARE(set.IndividualRecord(8)->SireNumber(), 5);
        QCOMPARE(set.IndividualRecord(8)->DamNumber(), 7);
        if (loop) {
            // Closes the loop through the offspring list alone: 10 now leads back to 5, which
            // leads to 6 and on to 10. The list is copied, extended and stored back, keeping the
            // offspring already in it.
            QVector<qint32> offspring = set.IndividualRecord(10)->OffspringList(OffspringAll).ToVector();
            offspring.append(5);
            set.ListStore().SetOffspringList(*set.IndividualRecord(10), OffspringAll, offspring);
        }
        const CRecordNumberList children = set.IndividualRecord(1)->OffspringList(OffspringAll);
        CWorkProgressPacer pacer(nullptr);
        RecordPositionIndex index(set, set.IndividualCount());
        QVector<GenerationHistogram> histograms;
        QVector<qint32> descendants;
        QVERIFY(CollectDescendants(set, pacer, limit, children, histograms, descendants, index));
        // Handled apart and left before the reference walk below, which would not end on this
        // input. With a loop and a limit of 0 or more that walk does end, so those rows get the
        // full comparison.
        if (loop && limit < 0) {
            // Every line goes on for ever: each descendant is listed once, its lines counted down to one generation
            // beyond the number of descendants.
            QVector<qint32> sorted = descendants;
            // Sorted because this case checks which records are found, each one once, and leaves
            // their order open.
            std::sort(sorted.begin(), sorted.end());
            QCOMPARE(sorted, (QVector<qint32>{5, 6, 7, 8, 9, 10}));
            // Six descendants, so no generation may go beyond 7.
            for (const GenerationHistogram& histogram : qAsConst(histograms))
                QVERIFY(histogram.firstGeneration >= 1 && histogram.lastGeneration <= 7);
            return;
        }
        QVector<qint32> order;
        std::map<qint32, std::map<qint32, qint64>> lines;
        OracleDescendants(set, limit, children, order, lines);
        QCOMPARE(descendants, order);
        for (int k = 0; k < descendants.size(); ++k) {
            const auto& want = lines[descendants.at(k)];
            QCOMPARE(histograms.at(k).firstGeneration, want.begin()->first);
            QCOMPARE(histograms.at(k).lastGeneration, want.rbegin()->first);
            // Goes through the whole span, gaps included. Without a limit or a loop, record 10 has
            // lines at 3, 4 and 6, so generation 5 must report 0.
            for (qint32 g = want.begin()->first; g <= want.rbegin()->first; ++g)
                QCOMPARE(histograms.at(k).Count(g), want.count(g) ? want.at(g) : 0);
        }
        // Record 8 is counted at generation 4 but not followed further, so the line that would
        // bring 9 in at generation 5 is missing and the text is a plain 3.
        if (!loop && limit == 4)
            QCOMPARE(DescendantWhereText(histograms.at(descendants.indexOf(9))), QStringLiteral("3"));
    }

    void descendantsListing_data()
    {
        QTest::addColumn<int>("source");
        QTest::addColumn<CParameterMap>("parameters");
        // Each expected row starts with the record number, before the columns named below. In "6 2
        // 2x2 2 2 2 0.5" record 6 is result 2, with two lines at generation 2, and its blood is 2
        // x 0.25 = 0.5.
        QTest::addColumn<QStringList>("rows");
        // Columns: Result#, Where, nearest, furthest, occurrences, %Blood (and the other parent).
        QTest::newRow("all generations") << 1 << CParameterMap{{"GENERATIONS", -1}}
                                         << QStringList{"4 1 1 1 1 1 0.5", "6 2 2x2 2 2 2 0.5", "7 3 2 2 2 1 0.25",
                                                        "8 4 2 2 2 1 0.25", "5 5 1 1 1 1 0.5"};
        // Gives the same depth as a limit of 1 but without the other parent at the end of the row.
        // That column appears when GENERATIONS is 1.
        QTest::newRow("no GENERATIONS: one generation")
            << 1 << CParameterMap{} << QStringList{"4 1 1 1 1 1 0.5", "5 2 1 1 1 1 0.5"};
        QTest::newRow("children with the other parent")
            << 4 << CParameterMap{{"GENERATIONS", 1}}
            << QStringList{"6 1 1 1 1 1 0.5 5", "7 2 1 1 1 1 0.5 3", "8 3 1 1 1 1 0.5 3"};
        QTest::newRow("dam's children show the sire") << 3 << CParameterMap{{"GENERATIONS", 1}}
                                                      << QStringList{"7 1 1 1 1 1 0.5 4", "8 2 1 1 1 1 0.5 4"};
        // The selection filters the rows, not the walk: 8 is found through the male 4, who is not
        // listed himself. The dead female 6 drops out, and the results are numbered again from 1.
        QTest::newRow("living females") << 1 << CParameterMap{{"GENERATIONS", -1}, {"SEXSELECT", 2}, {"LIVINGSELECT", 1}}
                                        << QStringList{"8 1 2 2 2 1 0.25", "5 2 1 1 1 1 0.5"};
        QTest::newRow("no offspring") << 8 << CParameterMap{{"GENERATIONS", -1}} << QStringList{};
    }
    void descendantsListing()
    {
        QFETCH(int, source);
        QFETCH(QStringList, rows);
        QFETCH(CParameterMap, parameters);
        CRecordSet set;
        QVERIFY(PrepareRelativesTestSet(set, SmallPedigree()));
        const QSharedPointer<CTypedRecordGroup> group =
            RunRequest(set, RecordTypeIndividual, TaskDescendants, Request({source}, parameters));
        QVERIFY(group);
        if (!rows.isEmpty())
            QCOMPARE(Rows(*group), rows);
        // Covers the case without offspring as well: the request still returns a group, and the
        // group is empty.
        QCOMPARE(group->group.Count(), rows.size());
    }

    void otherParentHeading()
    {
        CRecordSet set;
        QVERIFY(PrepareRelativesTestSet(set, SmallPedigree()));
        const QSharedPointer<CTypedRecordGroup> sire =
            RunRequest(set, RecordTypeIndividual, TaskDescendants, Request({4}, {{"GENERATIONS", 1}}));
        // Source 4 is a male, so the other parent of his children is headed with the word for a
        // dam. For the female 3 below it is the word for a sire.
        QCOMPARE(sire->columns->DefinitionAt(sire->columns->IndexOfCode(ResultOtherParentCode)).heading, TermWord(TermDam));
        const QSharedPointer<CTypedRecordGroup> dam =
            RunRequest(set, RecordTypeIndividual, TaskDescendants, Request({3}, {{"GENERATIONS", 1}}));
        QCOMPARE(dam->columns->DefinitionAt(dam->columns->IndexOfCode(ResultOtherParentCode)).heading, TermWord(TermSire));
    }

    // Several sources: one row per descendant with the sources that reached each extreme.
    void descendantsOfSeveral()
    {
        CRecordSet set;
        QVERIFY(PrepareRelativesTestSet(set, SmallPedigree()));
        const QSharedPointer<CTypedRecordGroup> group =
            RunRequest(set, RecordTypeIndividual, TaskDescendants, Request({1, 2}, {{"GENERATIONS", -1}}));
        QVERIFY(group);
        const CRecordPropertyTable& table = *group->columns;
        // Both sources have the same children, 4 and 5, so the walks meet the same records in the
        // same order and the merged list holds each of them once.
        QCOMPARE(group->group.RecordNumbers(), (QVector<qint32>{4, 6, 7, 8, 5}));
        const CRecordPropertyValues& row = group->rows->at(1); // individual 6
        QCOMPARE(GetPropertyInt32(row, table.IndexOfCode(ResultTimesSeenCode)), 2);
        // Both sources reach 6 at generation 2. It is a tie, so the source stays 1, the first in
        // the request, and the count is 2.
        QCOMPARE(GetPropertyInt32(row, table.IndexOfCode(0x180100)), 2);
        QCOMPARE(GetPropertyInt32(row, table.IndexOfCode(0x180104)), 1);
        QCOMPARE(GetPropertyInt32(row, table.IndexOfCode(0x180108)), 2);
        // Lines are added up over the sources: 1-4-6, 1-5-6, 2-4-6 and 2-5-6 make 4.
        QCOMPARE(GetPropertyInt64(row, table.IndexOfCode(0x1F0900)), qint64(4));
        // Blood is not added up. Each source gives 2 x 0.25 = 0.5, and the merged value is that
        // shared extreme, reached by two sources.
        QCOMPARE(GetPropertyFloat(row, table.IndexOfCode(0x220200)), 0.5f);
        QCOMPARE(GetPropertyInt32(row, table.IndexOfCode(0x220208)), 2);
    }

    // The merge follows the request's order whatever order the steps deliver in.
    void mergeOrderIsTheRequests()
    {
        CRecordSet set;
        QVERIFY(PrepareRelativesTestSet(set, RandomTestPedigree(11, 200)));
        QVector<qint32> sources;
        for (qint32 r = 1; r <= 12; ++r)
            sources.append(r);
        const CRecordSetWorkRequestPtr request = Request(sources, {{"GENERATIONS", -1}});
        // A fixed seed makes the sequence of shuffles the same on each run of the test.
        std::mt19937 random(5);
        QStringList first;
        for (int run = 0; run < 50; ++run) {
            // Each run needs its own state, since the deliveries build up in it.
            std::unique_ptr<CRecordSetWorkItemState> state(
                CreateWorkItemState(&set, TaskDescendants, RecordTypeIndividual, 0, request));
            std::vector<std::unique_ptr<CRecordSetWorkItemStep>> steps;
            std::atomic<bool> flag{false};
            for (int k = 0; k < sources.size(); ++k) {
                // One step per source: the last argument is the source's place in the request. The
                // work of every step is finished before the first delivery, so the shuffle changes
                // nothing but the order of delivery.
                steps.emplace_back(state->CreateStep(TaskDescendants, RecordTypeIndividual, 0, request, 0, k));
                steps.back()->Work(&set, &flag, &flag, nullptr, 0, nullptr);
            }
            std::shuffle(steps.begin(), steps.end(), random);
            for (auto& step : steps)
                step->DeliverResults(state.get(), RecordTypeIndividual, 0, TaskDescendants, request, 0, nullptr, 0, nullptr);
            // Must follow the last delivery. The results read below are taken from the state after
            // this call.
            state->ResultsReady(RecordTypeIndividual, 0, TaskDescendants, request, 0, nullptr, 0, nullptr);
            auto* group = dynamic_cast<CRecordSetExtendedWorkResults_RecordGroup*>(state->results.data());
            QVERIFY(group);
            const QStringList rows = Rows(*group->typedGroup);
            QVERIFY(!rows.isEmpty());
            // The first run, itself shuffled, is the reference. The test therefore shows that the
            // order of delivery has no effect; the values are checked in the tests above.
            if (run == 0)
                first = rows;
            else
                QCOMPARE(rows, first);
        }
    }

    // On four work threads the steps finish in any order; the merged rows are the same every time.
    void mergeOnThreadsIsTheSame()
    {
        CRecordSet set;
        QVERIFY(PrepareRelativesTestSet(set, RandomTestPedigree(11, 200)));
        CRecordSetWorkQueue& queue = *WorkQueueOf(set);
        SystemSettings::CreateInstance();
        SystemSettings::SetInstance(4, 0);
        QVector<qint32> sources;
        for (qint32 r = 1; r <= 12; ++r)
            sources.append(r);
        const CRecordSetWorkRequestPtr request = Request(sources, {{"GENERATIONS", -1}});
        const quint8 tag = quint8(set.RegisterRequesterTag(QStringLiteral("threads")));
        QStringList first;
        for (int run = 0; run < 50; ++run) {
            // Without this, later runs would be answered from the results kept by the first, and
            // the threads would have nothing to do.
            queue.ClearCachedResults();
            // Nothing is ready yet, so the call returns null and leaves the work queued. The same
            // request after the threads have run fetches the finished results.
            QVERIFY(!queue.RequestWork(tag, RecordTypeIndividual, TaskDescendants, request, 0, {}));
            queue.StartWorkThreads(false, nullptr);
            QElapsedTimer clock;
            clock.start();
            // Waits at most 20 seconds, so work that hangs makes the check below fail instead of
            // blocking the test run.
            while (queue.OutstandingWorkUnits() > 0 && clock.elapsed() < 20000)
                QThread::msleep(1);
            QCOMPARE(queue.OutstandingWorkUnits(), qint64(0));
            queue.StopWorkThreads();
            const CRecordSetExtendedWorkResultsPtr results =
                queue.RequestWork(tag, RecordTypeIndividual, TaskDescendants, request, 0, {});
            auto* group = dynamic_cast<CRecordSetExtendedWorkResults_RecordGroup*>(results.data());
            QVERIFY(group);
            const QStringList rows = Rows(*group->typedGroup);
            if (run == 0)
                first = rows;
            else
                QCOMPARE(rows, first);
        }
        // Fifty empty lists would also be equal to each other, so the comparison needs at least
        // one row to mean anything.
        QVERIFY(!first.isEmpty());
        SystemSettings::DestroyInstance();
    }

    void familiesAndLitters()
    {
        CRecordSet set;
        QVERIFY(PrepareRelativesTestSet(set, SmallPedigree()));
        // Individual 4 sires three litters: with 5 (one date) and with 3 (two dates).
        const QVector<qint32> litters = set.IndividualRecord(4)->LitterList().ToVector();
        QCOMPARE(litters.size(), 3);
        const QSharedPointer<CTypedRecordGroup> own =
            RunRequest(set, RecordTypeIndividual, TaskLitters, Request({4}));
        QCOMPARE(own->recordType, RecordTypeLitter);
        QCOMPARE(own->group.RecordNumbers(), litters);
        // A row is the litter number followed by its place in the individual's litter list. With a
        // single source there is no column for the times seen.
        QCOMPARE(Rows(*own), (QStringList{QString("%1 1").arg(litters[0]), QString("%1 2").arg(litters[1]),
                                          QString("%1 3").arg(litters[2])}));
        // 1 and 2 share one family: one row seen twice.
        const QSharedPointer<CTypedRecordGroup> shared =
            RunRequest(set, RecordTypeIndividual, TaskFamilies, Request({1, 2}));
        QCOMPARE(shared->recordType, RecordTypeFamily);
        // The family number, result 1, and then 2 because both requested parents led to it.
        QCOMPARE(Rows(*shared), QStringList{QString("%1 1 2").arg(set.IndividualRecord(4)->FamilyNumber())});
        // A family's litters; a litter has none.
        const qint32 family = set.IndividualRecord(7)->FamilyNumber();
        // The family of 7 is 4 x 3, whose offspring 7 and 8 were born on two dates, which makes
        // two litters.
        QCOMPARE(RunRequest(set, RecordTypeFamily, TaskLitters, Request({family}))->group.Count(), 2);
        QCOMPARE(RunRequest(set, RecordTypeLitter, TaskLitters, Request({1}))->group.Count(), 0);
    }

    void statsRecordIndividuals()
    {
        CRecordSet set;
        QVERIFY(PrepareRelativesTestSet(set, SmallPedigree()));
        auto* stats = static_cast<CRecordStats*>(CreateRecordOfType(RecordTypeStats));
        stats->SetAllRecords(true);
        set.AppendRecord(stats);
        // Fills the list of all members and the list for each one's sex. The cast works because
        // the sex values match the list values; in this pedigree they are 1 or 2.
        for (qint32 i = 1; i <= set.IndividualCount(); ++i) {
            stats->MemberList(OffspringAll).append(i);
            const int sex = set.IndividualRecord(i)->Sex();
            stats->MemberList(EOffspringList(sex)).append(i);
        }
        // Not the list of females itself, so that reading it is seen to be what the selection does.
        stats->MemberList(OffspringFemale) = {2, 4};
        const QSharedPointer<CTypedRecordGroup> females =
            RunRequest(set, RecordTypeStats, TaskStatsRecordIndividuals, Request({1}, {{"SEXSELECT", 2}}));
        // Record 4 is a male, so its place in the result shows that a plain sex selection takes
        // the stored list as it stands and doesn't test the members again.
        QCOMPARE(Rows(*females), (QStringList{"2 1", "4 2"}));
        // With a living selection the list of all members is filtered, each row keeping its position there.
        const QSharedPointer<CTypedRecordGroup> living = RunRequest(
            set, RecordTypeStats, TaskStatsRecordIndividuals, Request({1}, {{"SEXSELECT", 2}, {"LIVINGSELECT", 1}}));
        // Members were added in number order from 1, so position and record number agree and one
        // value fills both fields. Unlike the descendants listing, the numbers are not closed up:
        // after 5 comes 8, because 6 is dead and 7 is male.
        QStringList expected;
        for (qint32 i = 1; i <= set.IndividualCount(); ++i) {
            const CRecordIndividual& individual = *set.IndividualRecord(i);
            if (individual.Sex() == 2 && !individual.IsDead())
                expected << QString("%1 %1").arg(i);
        }
        QCOMPARE(Rows(*living), expected);
    }
};

// Runs the tests without a graphical application. The moc output is included below because the
// Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestRelatedRecords)
#include "tst_relatedrecords.moc"
