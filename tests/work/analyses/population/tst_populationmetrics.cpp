/*
 * Checks the population analyses against figures worked out by hand, by walking paths or by
 * enumerating outcomes. Each test fills one shared record set with a small pedigree, then goes in
 * at one of two levels: PopulationRun or RunPopulationMetrics yields the raw context arrays, while
 * RunTask and CheckNamedAnalysis drive a work item step and look at its results object. Context
 * arrays are indexed by local position, not record number, so the tests translate through
 * FounderOf, NonFounderOf or the identities table. Gene drop figures are random estimates and get
 * statistical tolerances, whereas the pedigree figures are held close to rounding error.
 */
#include "../PopulationTestFixture.h"

#include "CoefficientCalculations.h"
#include "PopulationAnalyses.h"
#include "PopulationMetrics.h"
#include "RecordSetWorkRequest.h"
#include "Terminology.h"
#include "WorkBufferArena.h"

#include <QtTest>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace {

// The genome share from unknown ancestors by walking every path.
double PathWalkingPU(const PopulationAnalysisContext& c, qint32 local, double weight)
{
    // Each step up the pedigree halves the weight, so an ancestor reached by several paths is
    // counted once per path. Starting from weight 1, an unknown dam adds 0.5 and an unknown parent
    // of a known parent adds 0.25. The walk repeats shared ancestors instead of remembering them,
    // which keeps it independent of the engine's own method but makes it suitable for small
    // pedigrees only.
    double sum = 0.0;
    for (qint32 parent : {c.parents[local].sire, c.parents[local].dam}) {
        // Local indices of real entries start above zero; anything else means that no parent is
        // stored here, which is where the recursion ends for a founder.
        if (parent <= 0)
            continue;
        // Record 0 marks the placeholder that stands in for an unknown parent. It has no pedigree
        // of its own, so its whole half is added and the walk stops there.
        sum += c.identities[parent].record == 0 ? weight / 2 : PathWalkingPU(c, parent, weight / 2);
    }
    return sum;
}

// Runs a population analysis step as a work thread would and returns its results.
template <class Results>
QSharedPointer<Results> RunTask(CRecordSet& set, ETask task, const QVector<qint32>& ids, quint64 bytes = 32u << 20)
{
    // The step writes its results into itself, so it has to live until the shared pointer has been
    // taken out of it. The buffer is the working memory handed to the step, 32 MiB unless the
    // caller asks for another size.
    CRecordSetWorkItemStep_PopulationMetrics step(set, task, PopulationTestRequest(ids));
    std::vector<char> buffer(bytes);
    quint64 peak = 0;
    step.Work(&set, nullptr, nullptr, buffer.data(), qint64(bytes), &peak);
    // A results object of another type gives a null pointer here, so callers verify the pointer
    // before they read through it.
    return step.results.template dynamicCast<Results>();
}

// The engine's state of a task is the analysis's named state, its step the named step, and the step's results the
// analysis's results.
template <class State, class Step, class Results>
void CheckNamedAnalysis(CRecordSet& set, ETask task, const QVector<qint32>& ids)
{
    // The shared pointer created below takes ownership of this raw request; the parameters are
    // filled in first, while the pointer is still a plain mutable one.
    auto* request = new CRecordSetWorkRequest;
    request->recordIds = ids;
    request->parameters.insert(QStringLiteral("ANCESTORGENERATIONS"), -1);
    const CRecordSetWorkRequestPtr shared(request);
    std::unique_ptr<CRecordSetWorkItemState> state(CreateWorkItemState(&set, task, RecordTypeIndividual, 0, shared));
    // QVERIFY returns from this helper alone. After a failure the calling test goes on to its next
    // analysis, though QtTest still records the test as failed.
    QVERIFY(dynamic_cast<State*>(state.get()));
    std::unique_ptr<CRecordSetWorkItemStep> step(state->CreateStep(task, RecordTypeIndividual, 0, shared, 0, 0));
    QVERIFY(dynamic_cast<Step*>(step.get()));
    std::vector<char> buffer(8u << 20);
    quint64 peak = 0;
    // Results are filled in by Work, so their type and message can be checked only after this
    // call.
    step->Work(&set, nullptr, nullptr, buffer.data(), qint64(buffer.size()), &peak);
    QVERIFY(step->results.template dynamicCast<Results>());
    QVERIFY(step->results->message.isEmpty());
}

} // namespace

// QtTest runs each private slot as a test, and a slot with a matching _data slot once per row of
// that table. The record set is a member and so outlives a single test, which is why the tests
// build their own pedigree before running anything.
class tst_PopulationMetrics : public QObject
{
    Q_OBJECT

    CRecordSet set;

    // Record numbers are the 1-based positions in the list, and an individual names its sire and
    // dam by these numbers, with 0 for an unknown one. Inserting an entry in a test's list
    // therefore shifts the numbers used in the rest of that test.
    void Build(const QVector<CTestIndividual>& individuals) { BuildPopulationTestSet(set, individuals); }

private slots:
    // QtTest calls this once ahead of the test functions, so the analyses are registered before
    // the first one is asked for by its task.
    void initTestCase() { RegisterPopulationAnalyses(); }

    void eachAnalysisHasItsNamedStateAndStep()
    {
        // Record 3 has a known sire only and record 4 has both parents, so both requested
        // individuals are non-founders and each analysis has something to compute. A request of
        // founders alone would yield a message and fail the empty message check.
        Build({Male(), Female(), Male(1), Female(1, 2)});
        const QVector<qint32> ids{3, 4};
        CheckNamedAnalysis<CRecordSetWorkItemState_GeneDiversityMetrics,
                           CRecordSetWorkItemStep_CurrentPopulationMetrics,
                           CRecordSetExtendedWorkResults_CurrentPopulationMetrics>(set, TaskGeneDiversityMetrics, ids);
        CheckNamedAnalysis<CRecordSetWorkItemState_FounderMetricsSummary, CRecordSetWorkItemStep_FounderMetricsSummary,
                           CRecordSetExtendedWorkResults_FounderMetricsSummary>(set, TaskFounderMetricsSummary, ids);
        CheckNamedAnalysis<CRecordSetWorkItemState_FounderMetricsContributionDetail,
                           CRecordSetWorkItemStep_FounderMetricsContributionDetail,
                           CRecordSetExtendedWorkResults_FounderMetricsContributionDetail>(
            set, TaskFounderMetricsContributionDetail, ids);
        CheckNamedAnalysis<CRecordSetWorkItemState_FounderMetricsGenomeUniquenessDetail,
                           CRecordSetWorkItemStep_FounderMetricsGenomeUniquenessDetail,
                           CRecordSetExtendedWorkResults_FounderMetricsGenomeUniquenessDetail>(
            set, TaskFounderMetricsGenomeUniquenessDetail, ids);
        CheckNamedAnalysis<CRecordSetWorkItemState_InfluentialAncestors, CRecordSetWorkItemStep_InfluentialAncestors,
                           CRecordSetExtendedWorkResults_InfluentialAncestors>(set, TaskInfluentialAncestors, ids);
        CheckNamedAnalysis<CRecordSetWorkItemState_UnknownFounders, CRecordSetWorkItemStep_UnknownFounders,
                           CRecordSetExtendedWorkResults_UnknownFounders>(set, TaskUnknownFounders, ids);
    }

    void contributions()
    {
        // 4 = 1 x 2 and 5 = 1 x 3.
        Build({Male(), Female(), Female(), Male(1, 2), Female(1, 3)});
        PopulationRun run;
        // Record 4 is requested twice on purpose: the reference count of 2 below shows that a
        // duplicate adds no weight.
        QVERIFY(run.Run(set, {4, 5, 4}, PopulationFe));
        const PopulationAnalysisContext& c = run.context;
        // Asking for fe alone also switches on the founder contributions it is computed from, and
        // the flags handed back show that addition.
        QCOMPARE(run.flagsOut, quint32(PopulationFe | PopulationFounderContributions));
        QCOMPARE(c.referenceCount, 2);
        QCOMPARE(c.founderCount, 3);
        QCOMPARE(c.unknownParentCount, 0);
        // Founder 1 gives half of both 4 and 5, a mean of 1/2. Founders 2 and 3 each give half of
        // one individual and nothing to the other, a mean of 1/4.
        QCOMPARE(c.founderContribution[run.FounderOf(1)], 0.5);
        QCOMPARE(c.founderContribution[run.FounderOf(2)], 0.25);
        QCOMPARE(c.founderContribution[run.FounderOf(3)], 0.25);
        // fe is the reciprocal of the summed squared contributions: 1 / (1/4 + 1/16 + 1/16) = 16/6
        // = 8/3.
        QVERIFY(std::fabs(c.fe - 8.0 / 3) < 1e-12);
        // Without unknown parents the founder numbering and the real founder numbering coincide.
        for (qint32 k = 0; k < c.founderCount; ++k)
            QCOMPARE(c.founderToRealFounder[k], k);
    }

    void unknownParents()
    {
        // 3 has no known dam, 4 = 1 x 2; 5 = 3 x 4 requested with 3 and 4.
        Build({Male(), Female(), Male(1, 0), Female(1, 2), Female(3, 4)});
        PopulationRun run;
        // The reference is given out of order and holds parents together with their offspring;
        // none of this may change the figures.
        QVERIFY(run.Run(set, {5, 3, 4}, PopulationFe | PopulationPU));
        const PopulationAnalysisContext& c = run.context;
        QCOMPARE(c.unknownParentCount, 1);
        // The context's N counts local entries, the placeholder for the missing dam included: five
        // individuals plus one. The summary's N, tested further down, leaves the placeholder out.
        QCOMPARE(c.N, 6);
        QCOMPARE(c.founderCount, 3);
        QCOMPARE(c.realFounderCount, 2);
        const qint32 unknown = c.unknownParents[0];
        QCOMPARE(c.identities[unknown].record, 0);
        // A placeholder's aux field holds the local index of its child. The sign tells which
        // parent is missing, and negative means the dam, so it is negated before it is used as an
        // index.
        QCOMPARE(c.identities[-c.identities[unknown].aux].record, 3); // the dam is missing
        double sum = 0.0;
        // The placeholder counts as a founder here, so the contributions still add up to one whole
        // genome although an ancestor is unknown.
        for (qint32 k = 0; k < c.founderCount; ++k)
            sum += c.founderContribution[k];
        QVERIFY(std::fabs(sum - 1.0) < 1e-12);
        // Looking up record 0 finds the placeholder's founder slot. It has no real founder number,
        // hence -1, and code that indexes by real founder must test for that.
        QCOMPARE(c.founderToRealFounder[run.FounderOf(0)], -1);
        // Half of 3 comes from the unknown dam. 4 has two known founders as parents. 5 takes half
        // of its sire's share: 0.5 / 2 + 0 / 2 = 0.25.
        QCOMPARE(c.pu[run.NonFounderOf(3)], 0.5);
        QCOMPARE(c.pu[run.NonFounderOf(4)], 0.0);
        QCOMPARE(c.pu[run.NonFounderOf(5)], 0.25);
        // Reference members: the non-founders in local order.
        QCOMPARE(c.nonFounderCount, 3);
        QCOMPARE(c.maleCount, 1);
        QCOMPARE(c.femaleCount, 2);
    }

    void effectiveNumberOfAncestors_data()
    {
        QTest::addColumn<QVector<CTestIndividual>>("individuals");
        QTest::addColumn<QVector<qint32>>("reference");
        QTest::addColumn<double>("fe");
        QTest::addColumn<double>("fa");
        QTest::addColumn<QVector<qint32>>("picks");
        // The sire gives 1/2 and each dam 1/6, so fe = 1 / (1/4 + 3/36) = 3. Once the sire has
        // been picked, what is left splits into three parts of 1/6, which gives the same sum and
        // so the same fa.
        QTest::newRow("sire and three dams") << QVector<CTestIndividual>{Male(), Female(), Female(), Female(),
                                                                          Male(1, 2), Male(1, 3), Male(1, 4)}
                                             << QVector<qint32>{5, 6, 7} << 3.0 << 3.0 << QVector<qint32>{1, 4};
        // 3 = 1 x 2 mated to 4 and 5; the reference is his two offspring.
        QTest::newRow("son of two founders")
            << QVector<CTestIndividual>{Male(), Female(), Female(), Female(), Male(1, 2), Male(5, 3), Male(5, 4)}
            << QVector<qint32>{6, 7} << 4.0 << 8.0 / 3 << QVector<qint32>{5, 4, 3};
    }

    void effectiveNumberOfAncestors()
    {
        QFETCH(QVector<CTestIndividual>, individuals);
        QFETCH(QVector<qint32>, reference);
        QFETCH(double, fe);
        QFETCH(double, fa);
        QFETCH(QVector<qint32>, picks);
        Build(individuals);
        PopulationRun run;
        QVERIFY(run.Run(set, reference, PopulationFe | PopulationInfluentialAncestors));
        const PopulationAnalysisContext& c = run.context;
        QVERIFY(std::fabs(c.fe - fe) < 1e-12);
        // The failure text prints 17 significant digits, enough to tell any two doubles apart.
        QVERIFY2(std::fabs(c.fa - fa) < 1e-9, qPrintable(QString::number(c.fa, 'g', 17)));
        // The ancestors are stored in the order in which they were picked, as local indices. They
        // are turned into record numbers so that the expected list can be written in terms of the
        // pedigree.
        QVector<qint32> picked;
        for (qint32 k = 0; k < c.influentialAncestorCount; ++k)
            picked.append(c.identities[c.influentialAncestors[k].local].record);
        // Ties go to the higher local index; rounding may end the list once the bounds meet.
        QCOMPARE(picked.mid(0, picks.size()), picks);
    }

    void geneDropAgainstEnumeration()
    {
        // Two full sibs of two founders: each allele is lost with probability 1/4.
        Build({Male(), Female(), Male(1, 2), Female(1, 2)});
        PopulationRun run;
        const qint32 rounds = 20000;
        QVERIFY(run.Run(set, {3, 4}, 0x3F | PopulationFg, rounds));
        const PopulationAnalysisContext& c = run.context;
        // Each founder has two alleles per round, so retention is a mean of 2 x 20000 draws with
        // variance 0.75 x 0.25. Four standard errors come to about 0.0087.
        const double se = std::sqrt(0.75 * 0.25 / (2.0 * rounds));
        for (qint32 k = 0; k < 2; ++k) {
            QVERIFY(std::fabs(c.alleleRetention[k] - 0.75) < 4 * se);
            // Expected carriers per allele: each sib carries it with probability 1/2.
            QVERIFY(std::fabs(c.carrierShare[k] - 0.5) < 4 * std::sqrt(0.25 / (4.0 * rounds)));
            // An allele in exactly one sib (probability 1/2) is unique; copies per round average 2 per founder.
            QVERIFY(std::fabs(c.founderGenomeUniqueness[k] - 0.5) < 0.02);
        }
        // fg divides each squared contribution by the founder's retention before summing: 1 / (2 x
        // 0.25 / 0.75) = 1.5.
        QVERIFY(std::fabs(c.fg - 1.5) < 0.03);
        for (qint32 j = 0; j < 2; ++j) {
            // A copy carried by one sib is missing from the other half of the time, so half of a
            // sib's genome is unique on average.
            QVERIFY(std::fabs(c.genomeUniqueness[j] - 0.5) < 0.02);
            double contribution = 0.0;
            for (qint32 k = 0; k < 2; ++k) {
                // The details are stored row by row, one row per non-founder and one column per
                // founder, here two columns. Each sib has one allele from each founder, hence 0.5,
                // and half of those copies are unique, hence 0.25.
                QVERIFY(std::fabs(c.contributionDetail[j * 2 + k] - 0.5) < 0.02);
                QVERIFY(std::fabs(c.uniquenessDetail[j * 2 + k] - 0.25) < 0.02);
                contribution += c.contributionDetail[j * 2 + k];
            }
            // The row sum gets a rounding tolerance instead of a statistical one: in each round
            // both alleles of a sib come from some founder, so chance moves no share out of the
            // row.
            QVERIFY(std::fabs(contribution - 1.0) < 1e-12);
        }
        // A second run gives the same figures.
        PopulationRun again;
        // The repeat uses a fresh context and arena with equal arguments, so the random draws have
        // to be reproducible for the figures to agree.
        QVERIFY(again.Run(set, {3, 4}, 0x3F | PopulationFg, rounds));
        QCOMPARE(again.context.fg, c.fg);
        QCOMPARE(again.context.genomeUniqueness[1], c.genomeUniqueness[1]);
    }

    void geneDropAgainstEveryOutcome()
    {
        // 4 = 1 x 2, 5 = 1 x 3, 6 = 4 x 5, 7 = 4 x 2: every one of the 2^8 Mendelian outcomes, equally likely.
        Build({Male(), Female(), Female(), Male(1, 2), Female(1, 3), Male(4, 5), Female(4, 2)});
        const qint32 rounds = 20000;
        PopulationRun run;
        // Records 4 and 5 are both in the reference and parents of 6 and 7, so carriers are
        // counted across generations as well as among sibs.
        QVERIFY(run.Run(set, {4, 5, 6, 7}, 0x3F, rounds));
        const PopulationAnalysisContext& c = run.context;
        const int M = 4, F = 3;
        // Entry k holds the parents of record 4 + k. Parents come before their offspring, which
        // the filling loop below depends on.
        const qint32 sires[] = {1, 1, 4, 4}, dams[] = {2, 3, 5, 2};
        std::vector<double> carrier(F), retained(F), events(F), copies(F), gu(M), detail(M * F), unique(M * F);
        for (int outcome = 0; outcome < 256; ++outcome) {
            // Indexed by record number, so row 0 stays unused. Founder f owns alleles 2f and 2f +
            // 1, and halving an allele number therefore gives back its founder.
            int allele[8][2] = {};
            for (qint32 r = 1; r <= 3; ++r) {
                allele[r][0] = 2 * run.FounderOf(r);
                allele[r][1] = 2 * run.FounderOf(r) + 1;
            }
            // Two bits of the outcome belong to each non-founder: bit 2k chooses the sire's allele
            // and bit 2k + 1 the dam's. Outcome 1, for example, gives record 4 its sire's second
            // allele and takes the first allele everywhere else. Record 6 copies from the rows of
            // 4 and 5, so k has to run upwards.
            for (int k = 0; k < M; ++k) {
                allele[4 + k][0] = allele[sires[k]][(outcome >> (2 * k)) & 1];
                allele[4 + k][1] = allele[dams[k]][(outcome >> (2 * k + 1)) & 1];
            }
            int carriers[6] = {};
            for (int k = 0; k < M; ++k) {
                ++carriers[allele[4 + k][0]];
                // Carriers are individuals, copies are alleles. An individual with the same allele
                // on both sides is one carrier but adds two copies.
                if (allele[4 + k][1] != allele[4 + k][0])
                    ++carriers[allele[4 + k][1]];
                copies[size_t(allele[4 + k][0] / 2)] += 1.0 / 256;
                copies[size_t(allele[4 + k][1] / 2)] += 1.0 / 256;
            }
            for (int a = 0; a < 6; ++a) {
                // The divisor covers the founder's two alleles, the four members and the 256
                // outcomes, which makes the figure the share of members that carry an allele.
                carrier[size_t(a / 2)] += carriers[a] / (2.0 * M * 256);
                retained[size_t(a / 2)] += (carriers[a] > 0 ? 1.0 : 0.0) / (2 * 256);
                events[size_t(a / 2)] += (carriers[a] == 1 ? 1.0 : 0.0) / 256;
            }
            // Uniqueness depends on the finished carrier counts of this outcome, so it needs a
            // second pass over the members.
            for (int k = 0; k < M; ++k) {
                const qint32 j = run.NonFounderOf(4 + k);
                for (int side = 0; side < 2; ++side) {
                    const int a = allele[4 + k][side];
                    detail[size_t(j * F + a / 2)] += 0.5 / 256;
                    // At the threshold in force here an allele is unique when a single individual
                    // carries it. If that individual has it on both sides, both copies count, each
                    // for half of its genome.
                    if (carriers[a] == 1) {
                        gu[size_t(j)] += 0.5 / 256;
                        unique[size_t(j * F + a / 2)] += 0.5 / 256;
                    }
                }
            }
        }
        // Four standard errors of a mean of so many draws of variance at most 1/4.
        const double bound = 4 * std::sqrt(0.25 / rounds);
        for (int k = 0; k < F; ++k) {
            QVERIFY(std::fabs(c.carrierShare[k] - carrier[size_t(k)]) < bound);
            QVERIFY(std::fabs(c.alleleRetention[k] - retained[size_t(k)]) < bound);
            // Founder genome uniqueness is a quotient of two tallies, unique alleles over copies,
            // and not a mean of draws between 0 and 1. It is therefore allowed twice the bound.
            QVERIFY(std::fabs(c.founderGenomeUniqueness[k] - events[size_t(k)] / copies[size_t(k)]) < 2 * bound);
        }
        for (int j = 0; j < M; ++j) {
            QVERIFY(std::fabs(c.genomeUniqueness[j] - gu[size_t(j)]) < bound);
            for (int k = 0; k < F; ++k) {
                QVERIFY(std::fabs(c.contributionDetail[j * F + k] - detail[size_t(j * F + k)]) < bound);
                QVERIFY(std::fabs(c.uniquenessDetail[j * F + k] - unique[size_t(j * F + k)]) < bound);
            }
        }
    }

    void contributionDetailCountsEveryCopy_data()
    {
        // The rows differ in the number of founders, which decides how many rounds of the drop are
        // kept before they are added to the detail. Each first reference is the record just after
        // the founders in the two larger rows.
        QTest::addColumn<QVector<CTestIndividual>>("individuals");
        QTest::addColumn<qint32>("firstReference");
        QTest::newRow("random pedigree") << RandomTestPedigree(11, 400) << 250;
        // A few hundred rounds kept at a time, added three times; 185 non-founders, not a whole number of tiles.
        QTest::newRow("many founders") << ManyFounders(300, 185, 3) << 301;
        // So many founders (over 500) that all the rounds are kept and added at once.
        QTest::newRow("all rounds kept") << ManyFounders(1600, 500, 5) << 1601;
    }

    void contributionDetailCountsEveryCopy()
    {
        QFETCH(QVector<CTestIndividual>, individuals);
        QFETCH(qint32, firstReference);
        Build(individuals);
        QVector<qint32> reference;
        for (qint32 r = firstReference; r <= individuals.size(); ++r)
            reference.append(r);
        // At a threshold of every non-founder each copy is unique, so the uniqueness detail counts every copy
        // apart from the contribution detail: a whole copy over twice the rounds against a half copy over the
        // rounds, equal to the last bit. 1001 rounds end in a part batch.
        PopulationRun run;
        // The last argument is the uniqueness threshold; negative values are percentages, so -100
        // means as many carriers as there are non-founders, a count that no allele can exceed.
        QVERIFY(run.Run(set, reference, PopulationContributionDetail | PopulationUniquenessDetail, 1001, -100));
        const PopulationAnalysisContext& c = run.context;
        // Guards the meaning of the test: with few non-founders the cell comparison would say
        // little about tiles and batches.
        QVERIFY(c.nonFounderCount > 100);
        // The cell index is 64 bits wide because the product of non-founders and founders is
        // formed here. The comparison uses == since QCOMPARE on doubles accepts small differences.
        for (qint64 cell = 0; cell < qint64(c.nonFounderCount) * c.founderCount; ++cell) {
            QVERIFY2(c.contributionDetail[cell] == c.uniquenessDetail[cell],
                     qPrintable(QStringLiteral("cell %1: %2 against %3")
                                    .arg(cell)
                                    .arg(c.contributionDetail[cell], 0, 'g', 17)
                                    .arg(c.uniquenessDetail[cell], 0, 'g', 17)));
        }
        // Equal details could still both be wrong in the same way, so the first row is also
        // checked to add up to one genome.
        double sum = 0.0;
        for (qint32 k = 0; k < c.founderCount; ++k)
            sum += c.contributionDetail[k];
        QVERIFY(std::fabs(sum - 1.0) < 1e-12);
    }

    void contributionDetailInATightBuffer()
    {
        Build(ManyFounders(300, 185, 3));
        QVector<qint32> reference;
        for (qint32 r = 301; r <= 485; ++r)
            reference.append(r);
        PopulationRun roomy;
        QVERIFY(roomy.Run(set, reference, PopulationContributionDetail, 1001));
        const PopulationAnalysisContext& c = roomy.context;
        // With room to spare the drop keeps twice as many rounds as founders, 4 bytes per non-founder each. A
        // buffer short of half of them makes it keep fewer, and the detail stays the same.
        const quint64 keptBytes = quint64(c.nonFounderCount) * 4 * 2 * quint64(c.founderCount);
        // The size is taken from what the roomy run really used at its peak. With 185 non-founders
        // and 300 founders the kept rounds would take 185 x 4 x 600 = 444000 bytes, so the tight
        // buffer would lack 222000 of the peak.
        PopulationRun tight(roomy.arena.PeakBytes() - keptBytes / 2);
        QVERIFY(tight.Run(set, reference, PopulationContributionDetail, 1001));
        // The counts must agree before the cells are compared, since both runs are read with the
        // same cell index.
        QCOMPARE(tight.context.founderCount, c.founderCount);
        QCOMPARE(tight.context.nonFounderCount, c.nonFounderCount);
        for (qint64 cell = 0; cell < qint64(c.nonFounderCount) * c.founderCount; ++cell) {
            QVERIFY2(tight.context.contributionDetail[cell] == c.contributionDetail[cell],
                     qPrintable(QStringLiteral("cell %1").arg(cell)));
        }
    }

    void lostFounderKeepsFgFinite()
    {
        // Founder 1 stands twenty generations above the reference: its alleles are lost in every round.
        const int generations = 20;
        QVector<CTestIndividual> line{Male()};
        for (int k = 0; k < generations; ++k)
            line.append(Female());
        line.append(Male(1, 2));
        for (int k = 1; k < generations; ++k)
            line.append(Male(generations + 1 + k, 2 + k));
        Build(line);
        PopulationRun run;
        // Record 41 has an allele of founder 1 with probability 1 in 2^19, about one in 524000,
        // and the run has 1000 rounds.
        QVERIFY(run.Run(set, {qint32(line.size())}, PopulationFg, 1000));
        QCOMPARE(run.context.alleleRetention[run.FounderOf(1)], 0.0);
        // The founder's contribution is tiny but positive while its observed retention is 0.
        // Dividing one by the other would make the fg sum infinite or undefined, so a founder like
        // this needs separate treatment.
        QVERIFY(std::isfinite(run.context.fg));
        // The true value is close to 1: from the last dam backwards the terms of the sum are 1/2,
        // 1/4, 1/8 and so on. The lower limit leaves room for sampling error and still catches a
        // sum blown up by the lost founder.
        QVERIFY(run.context.fg > 0.5);
    }

    void meanKinshipAgainstTable()
    {
        Build(RandomTestPedigree(17, 120));
        QVector<qint32> reference;
        for (qint32 r = 81; r <= 120; ++r)
            reference.append(r);
        PopulationRun run;
        QVERIFY(run.Run(set, reference, PopulationKVWeights | PopulationMeanKinship | PopulationKV |
                                            PopulationCoefficients | PopulationPU));
        const PopulationAnalysisContext& c = run.context;
        QVERIFY(c.calculatorInUse);
        // Reference members are laid out in three consecutive groups: non-founders, founders that
        // are parents, and founders without offspring. The per-member arrays follow this order,
        // and the groups together must cover the whole reference.
        const qint32 members = c.nonFounderCount + c.founderParentsInReferenceCount + c.childlessFounderCount;
        QCOMPARE(members, reference.size());
        for (qint32 i = 0; i < members; ++i) {
            // The calculator's values are twice the kinship, hence the halving. The inner loop
            // includes the member itself, so its kinship with itself is part of the mean.
            double mk = 0.0;
            for (qint32 j = 0; j < members; ++j)
                mk += c.calculatorInUse->Value(c.referenceMembers[i], c.referenceMembers[j]) / 2;
            mk /= reference.size();
            QVERIFY2(std::fabs(mk - c.meanKinship[i]) < 1e-12, qPrintable(QString::number(i)));
            // No weightings: every weight 1, so KV is MK.
            QVERIFY(std::fabs(c.kv[i] - c.meanKinship[i]) < 1e-12);
        }
        // nonFounders holds local indices, which the path walk expects, while pu is indexed by
        // position in that list.
        for (qint32 j = 0; j < c.nonFounderCount; ++j)
            QVERIFY(std::fabs(c.pu[j] - PathWalkingPU(c, c.nonFounders[j], 1.0)) < 1e-15);
        // The hypothetical offspring of two members against its definition.
        const qint32 sire = c.males[0], dam = c.females[0];
        // The sum starts with the offspring's kinship with itself, (1 + F) / 2, where F is the
        // kinship of its parents, half the calculator's value. For unrelated parents that is 1/2.
        double sum = (1 + c.calculatorInUse->Value(sire, dam) / 2) / 2;
        // The offspring's kinship with a member is the mean of its parents' kinships with that
        // member. Averaging halves once and turning the calculator's values into kinships halves
        // again, hence the division by 4.
        for (qint32 i = 0; i < members; ++i)
            sum += (c.calculatorInUse->Value(c.referenceMembers[i], sire) +
                    c.calculatorInUse->Value(c.referenceMembers[i], dam)) /
                   4;
        // The offspring joins the population, so the mean is taken over one more than the members.
        // With unit weights the weighted version has to give the same figure.
        QVERIFY(std::fabs(OffspringMeanKinship(c, sire, dam) - sum / (members + 1)) < 1e-12);
        QVERIFY(std::fabs(OffspringWeightedMeanKinship(c, sire, dam) - sum / (members + 1)) < 1e-12);
    }

    void weightedKinship()
    {
        // 3 and 4 full sibs of 1 x 2; 4 dead; males weigh 2, females 1.
        Build({Male(), Female(), Male(1, 2), {1, 2, IndividualFemaleGiven | IndividualDeadGiven, Born, {}},
               Female(1, 2)});
        PopulationRun run;
        // The weightings are text in the context and have to be set before Run, which reads them
        // when it computes the KV weights.
        run.context.kvWeightingsText = QStringLiteral("M,1,2\nF,1,1\n");
        QVERIFY(run.Run(set, {3, 4, 5}, PopulationKVWeights | PopulationKV | PopulationMeanKinship));
        const PopulationAnalysisContext& c = run.context;
        // Members 3, 4, 5: weights 2, 0, 1; kinship of full sibs 1/4, of oneself 1/2.
        QCOMPARE(c.kvWeight[0], 2.0);
        // Being dead overrides the weight of 1 that the female would have by her sex.
        QCOMPARE(c.kvWeight[1], 0.0);
        QCOMPARE(c.kvWeight[2], 1.0);
        // The divisor is the sum of the weights, 2 + 0 + 1 = 3, not the number of members. The
        // dead sib drops out of the sum as well: (1 + 0.25) / 3 is about 0.417.
        QVERIFY(std::fabs(c.kv[0] - (0.5 * 2 + 0.25 * 1) / 3) < 1e-12);
        QVERIFY(std::fabs(c.kv[2] - (0.25 * 2 + 0.5 * 1) / 3) < 1e-12);
        // Mean kinship ignores the weights, so the dead member counts in full, both for her own
        // value and in the values of others.
        QVERIFY(std::fabs(c.meanKinship[1] - (0.25 + 0.5 + 0.25) / 3) < 1e-12);
    }

    void kvWeightsOfAnyScale_data()
    {
        QTest::addColumn<QString>("weights");
        QTest::addColumn<bool>("bitForBit");
        // Scaled by a power of two, the weights give their values to the last bit.
        QTest::newRow("twice") << QStringLiteral("M,1,4\nF,1,2") << true;
        // These are 2^-59 and 2^-60, the unit weights 2 and 1 scaled by 2^-60. Scaling by a power
        // of two changes the exponent and leaves the digits alone, so the quotients can match
        // exactly.
        QTest::newRow("powers of two below the zero guard")
            << QStringLiteral("M,1,1.7347234759768071e-18\nF,1,8.673617379884035e-19") << true;
        QTest::newRow("1e-13") << QStringLiteral("M,1,2e-13\nF,1,1e-13") << false;
        // Two males and two females add up to 3e308, beyond the largest double of about 1.8e308.
        // Summing the weights as given would yield infinity.
        QTest::newRow("sums beyond the largest number") << QStringLiteral("M,1,1e308\nF,1,5e307") << false;
    }

    // Weights are relative: males weighing twice what females do give the same KV and weighted offspring mean
    // kinship at any scale, the smallest whose sum lies under the zero guard and the largest whose sum overflows.
    void kvWeightsOfAnyScale()
    {
        QFETCH(QString, weights);
        QFETCH(bool, bitForBit);
        // Two sons and two daughters of 1 x 2.
        Build({Male(), Female(), Male(1, 2), Male(1, 2), Female(1, 2), Female(1, 2)});
        const QVector<qint32> reference{3, 4, 5, 6};
        const quint32 flags = PopulationKVWeights | PopulationKV | PopulationCoefficients;
        PopulationRun unit;
        unit.context.kvWeightingsText = QStringLiteral("M,1,2\nF,1,1");
        QVERIFY(unit.Run(set, reference, flags));
        PopulationRun scaled;
        scaled.context.kvWeightingsText = weights;
        QVERIFY(scaled.Run(set, reference, flags));
        const PopulationAnalysisContext& u = unit.context;
        const PopulationAnalysisContext& c = scaled.context;
        // A NaN fails both branches, since comparisons with it are false, so an overflow that ends
        // in an undefined value cannot pass as equal.
        const auto same = [bitForBit](double value, double expected) {
            return bitForBit ? value == expected : std::fabs(value - expected) <= 1e-15;
        };
        // Makes sure that the unit run has real figures; otherwise two runs that both gave zero
        // would agree.
        QVERIFY(u.kvSum > 0.5);
        for (qint32 k = 0; k < reference.size(); ++k)
            QVERIFY2(same(c.kv[k], u.kv[k]),
                     qPrintable(QStringLiteral("%1: %2, not %3").arg(k).arg(c.kv[k]).arg(u.kv[k])));
        QVERIFY(same(c.kvSum, u.kvSum));
        const double offspring = OffspringWeightedMeanKinship(c, c.males[0], c.females[0]);
        QVERIFY2(same(offspring, OffspringWeightedMeanKinship(u, u.males[0], u.females[0])),
                 qPrintable(QString::number(offspring)));
    }

    void threshold_data()
    {
        QTest::addColumn<int>("threshold");
        QTest::addColumn<int>("nonFounders");
        QTest::addColumn<int>("expected");
        QTest::newRow("0 means 1") << 0 << 7 << 1;
        QTest::newRow("positive") << 3 << 7 << 3;
        // Negative thresholds are a percentage of the non-founders, cut down to a whole number: 7
        // x 50 / 100 = 3.5 becomes 3.
        QTest::newRow("-50 of 7") << -50 << 7 << 3;
        QTest::newRow("-250 caps at 100") << -250 << 7 << 7;
        // 10 percent of 7 is 0.7, which truncates to 0. The threshold is then raised to 1, because
        // at 0 no carried allele could count as unique.
        QTest::newRow("-10 of 7 truncates to 0: 1") << -10 << 7 << 1;
    }

    void threshold()
    {
        QFETCH(int, threshold);
        QFETCH(int, nonFounders);
        QFETCH(int, expected);
        QCOMPARE(GeneDropUniquenessThreshold(threshold, nonFounders), expected);
    }

    // The reference is 1 and 2, whose offspring 3 is not requested. Having offspring does not make
    // them non-founders, so there is nothing to drop genes into.
    void onlyFounders()
    {
        Build({Male(), Female(), Male(1, 2)});
        PopulationRun run;
        // Run still reports success. An empty set of non-founders is a valid outcome at this
        // level, and it is the analysis step that turns it into a message.
        QVERIFY(run.Run(set, {1, 2}, 0xF384));
        QCOMPARE(run.context.nonFounderCount, 0);
        QCOMPARE(run.flagsOut, 0xF384u); // left as given
        // The result array stays null in this case, so readers have to check the non-founder count
        // or the pointer first.
        QVERIFY(!run.context.genomeUniqueness);
    }

    void smallBufferRaisesTheFlag()
    {
        Build(RandomTestPedigree(5, 200));
        // 4096 bytes are too few for this reference of 101 individuals.
        PopulationRun run(4096);
        QVector<qint32> reference;
        for (qint32 r = 100; r <= 200; ++r)
            reference.append(r);
        QVERIFY(!run.Run(set, reference, 0xF384));
        // Run returns false for more than one reason. The arena's flag is what separates a lack of
        // memory from a stopped run.
        QVERIFY(run.arena.OutOfMemory());
    }

    void unknownFounderRows()
    {
        // 3 has only a dam known, 4 only a sire; 5 = 3 x 4.
        Build({Male(), Female(), Male(0, 2), Female(1, 0), Female(3, 4)});
        // The missing parents belong to individuals above the reference, so this also checks that
        // ancestors of the requested record are searched.
        auto unknown = RunTask<CRecordSetExtendedWorkResults_UnknownFounders>(set, TaskUnknownFounders, {5});
        QVERIFY(unknown);
        QVERIFY(unknown->message.isEmpty());
        QCOMPARE(unknown->unknownParentCount, 2);
        // Each row stands for one missing parent and is listed under the record number of the
        // child that lacks it.
        QCOMPARE(unknown->typedGroup->group.RecordNumbers(), (QVector<qint32>{3, 4}));
        const CRecordPropertyRows& rows = *unknown->typedGroup->rows;
        // Column 1 names the missing parent, the sire for record 3 and the dam for record 4.
        // Column 2 gives the child's record number.
        QCOMPARE(GetPropertyString(rows.at(0), 1), TermWord(TermSire));
        QCOMPARE(GetPropertyInt32(rows.at(0), 2), 3);
        QCOMPARE(GetPropertyString(rows.at(1), 1), TermWord(TermDam));
        auto detail = RunTask<CRecordSetExtendedWorkResults_FounderMetricsContributionDetail>(
            set, TaskFounderMetricsContributionDetail, {5});
        QVERIFY(detail && !detail->insufficientMemory);
        // Two columns for the real founders and one in which the unknown ones are pooled. The
        // label of the pooled column is kept under key -1 and gives their number.
        QCOMPARE(detail->ColumnCount(), 3);
        QCOMPARE(detail->columnLabels.value(-1), QStringLiteral("Unknown Founders (2)"));
        QCOMPARE(detail->rowLabels.value(-1), QStringLiteral("Summary Contribution"));
        QCOMPARE(detail->RowCount(), 3);
        // Each real founder gives a quarter; the unknown ones the rest.
        QVERIFY(std::fabs(detail->Value(0, 0) - 0.25) < 1e-6);
        // 5 has four grandparents at a quarter each. Two are unknown, so the pooled column holds 2
        // x 0.25 = 0.5.
        QVERIFY(std::fabs(detail->Value(0, 2) - 0.5) < 1e-6);
        auto uniqueness = RunTask<CRecordSetExtendedWorkResults_FounderMetricsGenomeUniquenessDetail>(
            set, TaskFounderMetricsGenomeUniquenessDetail, {5});
        QVERIFY(uniqueness);
        // The uniqueness detail has no pooled column for unknown founders, so the same pedigree
        // gives one column fewer than the contribution detail.
        QCOMPARE(uniqueness->ColumnCount(), 2);
        QCOMPARE(uniqueness->rowLabels.value(-1), QStringLiteral("Summary GU"));
    }

    void currentPopulationRows()
    {
        // 3 has no offspring; 4 and 5 are full sibs of 1 x 2.
        Build({Male(), Female(), Female(), Male(1, 2), Female(1, 2)});
        // The request order is deliberately not the order of the rows, so that the grouping shows.
        auto current = RunTask<CRecordSetExtendedWorkResults_CurrentPopulationMetrics>(set, TaskGeneDiversityMetrics,
                                                                                       {3, 4, 5, 1});
        QVERIFY(current);
        QVERIFY(current->message.isEmpty());
        // Non-founders, then founders that are parents, then those without offspring.
        QCOMPARE(current->typedGroup->group.RecordNumbers(), (QVector<qint32>{4, 5, 1, 3}));
        // Counts cover the four requested individuals only; founder 2 is an ancestor here and not
        // a member of the reference.
        QCOMPARE(current->referenceCount, 4);
        QCOMPARE(current->nonFounderCount, 2);
        // MK of 4: (1/2 + 1/4 with its sib + 1/4 with its sire + 0) / 4.
        QVERIFY(std::fabs(GetPropertyFloat(current->typedGroup->rows->at(0), 1) - 0.25f) < 1e-6);
        // Row 2 is record 1, the founder that is a parent, as the group order above shows.
        QCOMPARE(GetPropertyFloat(current->typedGroup->rows->at(2), 3), 0.0f);
        // Gene diversity is tied to the mean of the mean kinships, so the two reported figures
        // must stay consistent with each other.
        QVERIFY(std::fabs(current->GD - (1.0 - current->meanMK)) < 1e-12);
    }

    void geneDropParameters_data()
    {
        QTest::addColumn<QVariantMap>("parameters");
        QTest::addColumn<int>("expectedRounds");
        QTest::addColumn<int>("expectedThreshold");
        const QString rounds = QStringLiteral("GENEDROPROUNDS");
        const QString threshold = QStringLiteral("GENEDROPGENOMEUNIQUENESSTHRESHOLD");
        // The compute settings hold 3000 rounds and a threshold of 4.
        QTest::newRow("none: the settings") << QVariantMap() << 3000 << 4;
        // A usable value in the request takes precedence over the compute settings, for the rounds
        // and the threshold independently.
        QTest::newRow("the request's win") << QVariantMap{{rounds, 20000}, {threshold, 7}} << 20000 << 7;
        QTest::newRow("zero rounds: the settings") << QVariantMap{{rounds, 0}} << 3000 << 4;
        QTest::newRow("negative rounds: the settings") << QVariantMap{{rounds, -5}} << 3000 << 4;
        QTest::newRow("no number: the settings") << QVariantMap{{rounds, QStringLiteral("many")}} << 3000 << 4;
        // A positive number of rounds is a real choice and is moved into the range 1000 to 250000,
        // whereas zero, negative or unreadable values fall back to the settings.
        QTest::newRow("few rounds raised") << QVariantMap{{rounds, 10}} << 1000 << 4;
        // 2^40 does not fit 32 bits, and its low 32 bits are all 0. Narrowing before limiting
        // could turn it into zero rounds and so into the settings' 3000 instead of the upper
        // limit.
        QTest::newRow("absurd rounds bounded") << QVariantMap{{rounds, qint64(1) << 40}} << 250000 << 4;
        QTest::newRow("percent threshold kept") << QVariantMap{{threshold, -20}} << 3000 << -20;
        QTest::newRow("threshold bounded below") << QVariantMap{{threshold, -500}} << 3000 << -100;
        QTest::newRow("threshold bounded above") << QVariantMap{{threshold, qint64(1) << 40}} << 3000 << 1000;
    }

    void geneDropParameters()
    {
        QFETCH(QVariantMap, parameters);
        QFETCH(int, expectedRounds);
        QFETCH(int, expectedThreshold);
        CRecordSetComputeSettings settings;
        settings.geneDropRounds = 3000;
        settings.genomeUniquenessThreshold = 4;
        const GeneDropParameters read = ReadGeneDropParameters(parameters, settings);
        QCOMPARE(read.rounds, expectedRounds);
        QCOMPARE(read.threshold, expectedThreshold);
    }

    void analysisWithoutRoundsUsesTheComputeSettings()
    {
        Build(ManyFounders(10, 40, 17));
        QVector<qint32> ids;
        for (qint32 id = 11; id <= 50; ++id)
            ids.append(id);
        // Runs the founder summary and returns column 2 of its rows as a fingerprint of the gene
        // drop. An invalid variant means that the request names no rounds at all.
        const auto retained = [&](QVariant rounds) {
            const auto request = PopulationTestRequest(ids);
            // The key is removed first, so that whatever the request helper put there cannot hide
            // the settings.
            request->parameters.remove(QStringLiteral("GENEDROPROUNDS"));
            if (rounds.isValid())
                request->parameters.insert(QStringLiteral("GENEDROPROUNDS"), rounds);
            CRecordSetWorkItemStep_PopulationMetrics step(set, TaskFounderMetricsSummary, request);
            std::vector<char> buffer(32u << 20);
            quint64 peak = 0;
            step.Work(&set, nullptr, nullptr, buffer.data(), qint64(buffer.size()), &peak);
            QVector<float> values;
            auto summary = step.results.dynamicCast<CRecordSetExtendedWorkResults_FounderMetricsSummary>();
            // On a missing or differently typed result the list stays empty, which the caller
            // checks for.
            if (summary && summary->typedGroup->rows) {
                for (const CRecordPropertyValues& row : *summary->typedGroup->rows)
                    values.append(GetPropertyFloat(row, 2));
            }
            return values;
        };
        set.ComputeSettings().geneDropRounds = 2000;
        const QVector<float> fromSettings = retained(QVariant());
        // Two failed runs would both return an empty list and compare equal, so this has to hold
        // before the comparison.
        QVERIFY(!fromSettings.isEmpty());
        QCOMPARE(fromSettings, retained(2000));
        // Shows that the number of rounds really affects these values. Without it the equalities
        // around it would hold even if the rounds were ignored.
        QVERIFY(fromSettings != retained(1000));
        // The request's rounds win over the settings'.
        set.ComputeSettings().geneDropRounds = 1000;
        // The settings now say 1000, so getting the earlier figures back proves that the 2000 came
        // from the request.
        QCOMPARE(retained(2000), fromSettings);
    }

    void populationSizeCountsItsIndividuals_data()
    {
        QTest::addColumn<QVector<CTestIndividual>>("individuals");
        QTest::addColumn<QVector<qint32>>("reference");
        QTest::addColumn<int>("task");
        QTest::addColumn<int>("N");
        // 3 has no offspring; 4 and 5 are full sibs of 1 x 2; 2 is in by being a parent.
        const QVector<CTestIndividual> sibs{Male(), Female(), Female(), Male(1, 2), Female(1, 2)};
        // 3 has no known dam, 4 = 1 x 2; 5 = 3 x 4: the unknown dam of 3 is no individual.
        const QVector<CTestIndividual> unknownDam{Male(), Female(), Male(1, 0), Female(1, 2), Female(3, 4)};
        // Both tasks report the same population size, so each pedigree runs under each task. The
        // task number goes into the row name to keep the names distinct.
        for (ETask task : {TaskGeneDiversityMetrics, TaskFounderMetricsSummary}) {
            const QString name = QString::number(task, 16);
            QTest::newRow(qPrintable(name + QStringLiteral(" sibs"))) << sibs << QVector<qint32>{3, 4, 5, 1}
                                                                       << int(task) << 5;
            QTest::newRow(qPrintable(name + QStringLiteral(" unknown dam")))
                << unknownDam << QVector<qint32>{5, 3, 4} << int(task) << 5;
            // Only the requested individual and its ancestors.
            QTest::newRow(qPrintable(name + QStringLiteral(" one offspring")))
                << sibs << QVector<qint32>{4} << int(task) << 3;
        }
    }

    void populationSizeCountsItsIndividuals()
    {
        QFETCH(QVector<CTestIndividual>, individuals);
        QFETCH(QVector<qint32>, reference);
        QFETCH(int, task);
        QFETCH(int, N);
        Build(individuals);
        auto results = RunTask<CRecordSetExtendedWorkResults>(set, ETask(task), reference);
        QVERIFY(results && results->message.isEmpty());
        // The two tasks have different result types, and the summary is a base they share. The
        // cast goes across from the common results type and gives null if a type lacks that base.
        const auto* summary = dynamic_cast<const PopulationFounderSummary*>(results.data());
        QVERIFY(summary);
        // N is the reference together with its ancestors, each counted once: {3, 4, 5, 1} brings
        // in 2 and makes 5, while {4} brings in 1 and 2 and makes 3.
        QCOMPARE(summary->N, N);
    }

    void onlyFoundersGiveAMessage_data()
    {
        QTest::addColumn<int>("task");
        // Enum values travel through the table as int and are cast back in the test.
        for (ETask task : {TaskGeneDiversityMetrics, TaskFounderMetricsSummary, TaskFounderMetricsContributionDetail,
                           TaskFounderMetricsGenomeUniquenessDetail, TaskInfluentialAncestors, TaskUnknownFounders})
            QTest::newRow(qPrintable(QString::number(task, 16))) << int(task);
    }

    void onlyFoundersGiveAMessage()
    {
        QFETCH(int, task);
        Build({Male(), Female(), Male(1, 2)});
        auto results = RunTask<CRecordSetExtendedWorkResults>(set, ETask(task), {1, 2});
        QVERIFY(results);
        QVERIFY(!results->message.isEmpty());
        // Having no non-founders must not look like a lack of memory, for which results carry a
        // separate flag.
        QVERIFY(!results->insufficientMemory);
    }

    void stopFlagEndsTheRun()
    {
        Build(RandomTestPedigree(5, 200));
        std::vector<char> buffer(8u << 20);
        WorkBufferArena arena(buffer.data(), buffer.size());
        PopulationAnalysisContext context;
        // Set before the run begins, so the outcome does not depend on timing.
        std::atomic<bool> stop{true};
        quint32 flags = 0xF384;
        QVERIFY(!RunPopulationMetrics(context, set, nullptr, &stop, arena, {150, 160}, -1, 1000, 1, &flags));
        // The buffer is large enough, so the false return has to come from the stop flag, and the
        // arena must not report a shortage.
        QVERIFY(!arena.OutOfMemory());
    }
};

// Starts the tests with a core application and no GUI. The include after it is needed because the
// class with Q_OBJECT is defined in a source file, so its generated code has to be compiled into
// this same unit.
QTEST_GUILESS_MAIN(tst_PopulationMetrics)
#include "tst_populationmetrics.moc"
