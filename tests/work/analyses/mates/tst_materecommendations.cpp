/*
 * Checks the mate recommendations: requested animals are split into males and females, their pairs
 * get a value in a matrix with the females down, and the pairs are ranked. Run takes a request
 * through the registered work state and step, and its results are held against fractions worked
 * out by hand or against TabularRun, which computes the same values from a full relationship
 * matrix. Tests that need a pedigree share one record set, so they call Build first and change the
 * mating settings only after it, because Build puts these back to their defaults. Other tests
 * cover candidates without pairs, small buffers, a pair count over 32 bits and the stop flags.
 */
#include "../PopulationTestFixture.h"

#include "MateRecommendations.h"
#include "PopulationAnalyses.h"
#include "PopulationMetrics.h"
#include "RecordSetWorkRequest.h"
#include "WorkTasks.h"

#include <QtTest>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <numeric>
#include <vector>

namespace {

using Results = CRecordSetExtendedWorkResults_MateRecommendations;

// The tabular reference: the engine run with the full relationship matrix in doubles (flag 0x800), so that
// the offspring operations sum a(i, m) over the reference members pair by pair.
struct TabularRun : PopulationRun
{
    // Hides the base's Run: adds the relationship matrix and then maps each record number to its
    // local number, 1 to N. The map is only added to, so each run needs a new object. A run that
    // leaves no calculator counts as failed, since A reads from it.
    bool Run(const CRecordSet& set, const QVector<qint32>& ids, quint32 flags, const QString& kvText = QString())
    {
        context.kvWeightingsText = kvText;
        // The 1000 rounds equal GENEDROPROUNDS in PopulationTestRequest, so that the genome
        // uniqueness of both sides can be compared.
        if (!PopulationRun::Run(set, ids, flags | PopulationCoefficients, 1000, 0))
            return false;
        for (qint32 i = 1; i <= context.N; ++i)
            localOf[context.identities[i].record] = i;
        return context.calculatorInUse != nullptr;
    }
    // The relationship a, twice the kinship: 0.5 for full sibs of unrelated parents, whose
    // offspring then have F = 0.25. Both records must be in the analysed pedigree, as at() throws
    // for others.
    double A(qint32 recordA, qint32 recordB) const
    {
        return context.calculatorInUse->Value(localOf.at(recordA), localOf.at(recordB));
    }
    // Gene diversity after adding one offspring minus that before it. For 4 x 3 in
    // compositeByHand, n = 3 and the mean kinships 1/4, 1/4 and 1/6 sum to 2/3. The offspring's
    // own is 5/8 with the three members plus 1/2 with itself, over 4, so 9/32. The result is (1 -
    // 91/384) - 7/9 = -17/1152.
    double GD(qint32 male, qint32 female) const
    {
        const PopulationAnalysisContext& c = context;
        const double n = c.referenceCount;
        const double mk = OffspringMeanKinship(c, localOf.at(male), localOf.at(female));
        return (1.0 - (c.meanKinshipSum + mk) / (n + 1)) - (1.0 - c.meanKinshipSum / n);
    }
    // The same difference with the weighted kinships. In compositeByHand, which sets no weights
    // text, it comes out the same as GD.
    double GV(qint32 male, qint32 female) const
    {
        const PopulationAnalysisContext& c = context;
        const double n = c.referenceCount;
        const double kv = OffspringWeightedMeanKinship(c, localOf.at(male), localOf.at(female));
        return (1.0 - (c.kvSum + kv) / (n + 1)) - (1.0 - c.kvSum / n);
    }
    // A reference member's measure by record number.
    double Member(const double* values, qint32 record) const
    {
        // Non-founders, founder parents and childless founders are counted together, because
        // referenceMembers holds them all and the measures are indexed by the same position k.
        const qint32 members =
            context.nonFounderCount + context.founderParentsInReferenceCount + context.childlessFounderCount;
        for (qint32 k = 0; k < members; ++k) {
            if (context.identities[context.referenceMembers[k]].record == record)
                return values ? values[k] : 0.0;
        }
        // NaN makes Close fail for a record outside the reference, so such a record cannot pass as
        // a 0.
        return std::nan("");
    }
    // Founders are not in the non-founder arrays and count as 0, as in the pair means of genome
    // uniqueness.
    double NonFounder(const double* values, qint32 record) const
    {
        const qint32 j = NonFounderOf(record);
        return j < 0 ? 0.0 : values[j];
    }
    std::map<qint32, qint32> localOf;
};

// Finds the extra column of one code; its values are indexed by pair. The pointer goes into r, so
// r must outlive it, and is null if r has no such code.
const MateExtraValues* Extra(const Results& r, quint32 code)
{
    for (const MateExtraValues& extra : r.extraValues) {
        if (extra.code == code)
            return &extra;
    }
    return nullptr;
}

// The pair value of the ranking entry, from the matrix (females down, males across).
double Cell(const Results& r, const MateRankingEntry& e)
{
    return r.Value(r.RowIndexOfId(e.female), r.ColumnIndexOfId(e.male));
}

// Pair values are stored in the matrix kind; the ranking's order is on the double value, seen here through the
// extra values where there are some.
bool Close(double a, double b, double tolerance = 1e-12)
{
    return std::fabs(a - b) <= tolerance;
}

QString Text(double a, double b)
{
    return QStringLiteral("%1 against %2").arg(a, 0, 'g', 17).arg(b, 0, 'g', 17);
}

} // namespace

Q_DECLARE_METATYPE(MatingValueSettings)

class tst_MateRecommendations : public QObject
{
    Q_OBJECT

    CRecordSet set;

    void Build(const QVector<CTestIndividual>& individuals)
    {
        BuildPopulationTestSet(set, individuals);
        set.ComputeSettings().matingValues = MatingValueSettings();
    }

    // One run through the registered state, as the engine does it.
    QSharedPointer<Results> Run(const QVector<qint32>& ids, int ranking, qint32 marked = 0,
                                quint64 bytes = 16u << 20)
    {
        // The marked ancestor travels in options, the ranking kind in MATERANKING. The step works
        // on this thread, and its results have to be delivered to the state before they are read
        // from there. The return is null if the task has no state or gives results of another
        // type, so tests check it first.
        const QSharedPointer<CRecordSetWorkRequest> request = PopulationTestRequest(ids);
        request->options = marked;
        request->parameters.insert(QStringLiteral("MATERANKING"), ranking);
        const CRecordSetWorkRequestPtr shared(request);
        std::unique_ptr<CRecordSetWorkItemState> state(
            CreateWorkItemState(&set, TaskMateRecommendations, RecordTypeNone, 0, shared));
        if (!state)
            return {};
        std::unique_ptr<CRecordSetWorkItemStep> step(
            state->CreateStep(TaskMateRecommendations, RecordTypeNone, 0, shared, 0, 0));
        // At least one byte is allocated so that data() is usable, while bytes still tells the
        // step the size asked for.
        std::vector<char> buffer(qMax<quint64>(bytes, 1));
        quint64 peak = 0;
        step->Work(&set, nullptr, nullptr, buffer.data(), qint64(bytes), &peak);
        step->DeliverResults(state.get(), RecordTypeNone, 0, TaskMateRecommendations, shared, 0, buffer.data(),
                             qint64(bytes), &peak);
        step->ReleaseBuffers(&set);
        return state->results.dynamicCast<Results>();
    }

private slots:
    void initTestCase() { RegisterMateRecommendations(); }

    void texts()
    {
        const QStringList expected{"Composite",   "Inbreeding",  "GD Delta",   "GV Delta", "MK Delta",
                                   "Parental GU", "Parental MK", "Parental KV"};
        for (int kind = 0; kind < 8; ++kind)
            QCOMPARE(MateValueKindText(kind), expected.at(kind));
        QCOMPARE(MateValueKindText(8), QStringLiteral("??"));
    }

    void offspringInbreeding_data()
    {
        QTest::addColumn<QVector<CTestIndividual>>("individuals");
        QTest::addColumn<QVector<qint32>>("ids");
        QTest::addColumn<double>("F");
        QTest::addColumn<qint32>("marked");
        QTest::addColumn<double>("sireKinship");
        QTest::addColumn<double>("damKinship");
        QTest::addColumn<int>("pedigreeSize");
        // Records are numbered from 1 in list order, so Male(1, 2) has sire 1 and dam 2. The
        // kinship of the pair is F: 1/4 for full sibs, 1/8 for half sibs by one sire.
        const QVector<CTestIndividual> fullSibs{Male(), Female(), Male(1, 2), Female(1, 2)};
        const QVector<CTestIndividual> halfSibs{Male(), Female(), Female(), Male(1, 2), Female(1, 3)};
        const QVector<CTestIndividual> unrelated{Male(), Female(), Male(), Female(), Male(1, 2), Female(3, 4)};
        // Without a marked ancestor the pedigree size counts the collected animals and one offspring per pair;
        // with one it is the analysed pedigree.
        QTest::newRow("full sibs") << fullSibs << QVector<qint32>{3, 4} << 0.25 << 0 << 0.0 << 0.0 << 5;
        // The pedigree has 4 animals: 4 + 1 offspring = 5 without a mark, 4 with one. Parent and
        // offspring have kinship 1/4, and founder 1 is a parent of both candidates.
        QTest::newRow("full sibs, sire marked") << fullSibs << QVector<qint32>{3, 4} << 0.25 << 1 << 0.25 << 0.25 << 4;
        QTest::newRow("half sibs") << halfSibs << QVector<qint32>{4, 5} << 0.125 << 0 << 0.0 << 0.0 << 6;
        QTest::newRow("half sibs, dam of the male marked")
            << halfSibs << QVector<qint32>{4, 5} << 0.125 << 2 << 0.25 << 0.0 << 5;
        QTest::newRow("unrelated") << unrelated << QVector<qint32>{5, 6} << 0.0 << 0 << 0.0 << 0.0 << 7;
        // The ids come dam first: the candidates are sorted by sex, not by request order. Founder
        // 3 is the sire of 6 alone, hence 0 and 0.25.
        QTest::newRow("unrelated, dam's sire marked")
            << unrelated << QVector<qint32>{6, 5} << 0.0 << 3 << 0.0 << 0.25 << 6;
        QTest::newRow("repeated identifiers") << fullSibs << QVector<qint32>{3, 4, 3, 4, 4} << 0.25 << 0 << 0.0 << 0.0
                                              << 5;
        QTest::newRow("repeated identifiers, marked")
            << fullSibs << QVector<qint32>{4, 3, 3, 4} << 0.25 << 2 << 0.25 << 0.25 << 4;
    }

    void offspringInbreeding()
    {
        QFETCH(QVector<CTestIndividual>, individuals);
        QFETCH(QVector<qint32>, ids);
        QFETCH(double, F);
        QFETCH(qint32, marked);
        QFETCH(double, sireKinship);
        QFETCH(double, damKinship);
        QFETCH(int, pedigreeSize);
        Build(individuals);
        const QSharedPointer<Results> r = Run(ids, 1, marked);
        QVERIFY(r);
        QVERIFY(r->message.isEmpty());
        QVERIFY(!r->insufficientMemory);
        QCOMPARE(r->valueCode, 0x504u);
        QCOMPARE(r->RowCount(), 1);
        QCOMPARE(r->ColumnCount(), 1);
        QCOMPARE(r->rankingCount, 1);
        QCOMPARE(int(r->ranking.size()), 1);
        QCOMPARE(r->ranking[0].value, float(F));
        QCOMPARE(r->ranking[0].pairIndex, 0);
        QCOMPARE(r->Value(0, 0), F);
        QCOMPARE(r->males, 1);
        QCOMPARE(r->females, 1);
        QCOMPARE(r->pedigreeSize, pedigreeSize);
        QCOMPARE(r->markedAncestor, marked);
        // Ranking by inbreeding has no parent measures of its own, so without a marked ancestor
        // there is no parent information at all.
        if (marked == 0) {
            QVERIFY(r->maleInformation.empty());
            QCOMPARE(r->sireInformationCodes[0], 0u);
            return;
        }
        // Slot 0 belongs to the kinship with the marked ancestor, the slots from 1 on to the
        // ranking's measures; here slot 1 is empty.
        QCOMPARE(r->sireInformationCodes[0], 0x51Fu);
        QCOMPARE(r->damInformationCodes[0], 0x520u);
        QCOMPARE(r->informationFormats[0], 2u);
        QCOMPARE(r->sireInformationCodes[1], 0u);
        QCOMPARE(int(r->maleInformation.size()), 1);
        QCOMPARE(int(r->femaleInformation.size()), 1);
        QCOMPARE(r->maleInformation[0].values[0], sireKinship);
        QCOMPARE(r->femaleInformation[0].values[0], damKinship);
    }

    void compositeByHand_data()
    {
        QTest::addColumn<MatingValueSettings>("settings");
        QTest::addColumn<double>("score");
        // In the default row, the terms where less is better enter as 1 minus their value: 3 x
        // 11/12 + 7 x 1 + 4 x 1/2 + 1 x 1 + 3 x 1 = 15.75, over the weight sum 18.
        MatingValueSettings defaults;
        // 4 x 3: MK delta 1/12, normalised GD 1, parental GU 1/2, PU 0, F 0 with the weights 3, 7, 4, 1, 3.
        QTest::newRow("default weights") << defaults << 15.75 / 18;
        // Clears the five weights of the default row; the rows below copy the result and switch on
        // one or two terms.
        MatingValueSettings zero = defaults;
        zero.parentalMKDeltaWeight = zero.offspringGDDeltaWeight = zero.parentalGUWeight = 0.0;
        zero.parentalPUWeight = zero.offspringInbreedingWeight = 0.0;
        QTest::newRow("all weights 0") << zero << 0.0;
        MatingValueSettings gv = zero;
        // The weight divides out again: (-17 + 35) / 35 = 18/35 for 4 x 3. With the limit at 1,
        // the pair 4 x 2 with F = 0.25 is scored too.
        gv.offspringGVDeltaWeight = 2.0;
        gv.offspringInbreedingLimit = 1.0;
        // Both GV deltas are negative, -17/1152 and -35/1152: the range runs from the lower one to 0.
        QTest::newRow("GV only, range to 0") << gv << 18.0 / 35;
        MatingValueSettings mk = zero;
        // Both measures are 1/4 for animal 4 and 1/6 for 3, mean 5/24; each term is 1 - 5/24, and
        // so is their average.
        mk.parentalMKWeight = 1.0;
        mk.parentalKVWeight = 1.0;
        QTest::newRow("parental MK and KV") << mk << 1.0 - (0.25 + 1.0 / 6) / 2;
    }

    void compositeByHand()
    {
        QFETCH(MatingValueSettings, settings);
        QFETCH(double, score);
        // 4 = 1 x 2; requested 4, his dam 2 and the unrelated 3.
        Build({Male(), Female(), Female(), Male(1, 2)});
        set.ComputeSettings().matingValues = settings;
        // One male and two females: with the females down, pair 0 is 4 x 2 and pair 1 is 4 x 3,
        // whatever the order of the ids.
        const QSharedPointer<Results> r = Run({4, 3, 2}, 0);
        QVERIFY(r);
        QVERIFY2(r->message.isEmpty(), qPrintable(r->message));
        QCOMPARE(r->valueCode, 0x51Au);
        // Females in reference-member order: the founder parent 2, then the childless 3.
        QCOMPARE(r->RowId(0), 2);
        QCOMPARE(r->RowId(1), 3);
        QCOMPARE(r->ColumnId(0), 4);
        QCOMPARE(r->rankingCount, 2);
        // The value for 4 x 3 is worked out at TabularRun::GD. For 4 x 2 the offspring's mean
        // kinship is (3/4 + 5/8) / 4 = 11/32, which gives -35/1152. In the default row these two
        // are the ends of the range, so 4 x 3 gets 1; 4 x 2 counts in the range although it is
        // over the inbreeding limit.
        const MateExtraValues* gd = Extra(*r, 0x519);
        const MateExtraValues* F = Extra(*r, 0x504);
        QVERIFY(gd && F);
        QVERIFY2(Close(gd->values[1], -17.0 / 1152), qPrintable(Text(gd->values[1], -17.0 / 1152)));
        QVERIFY(Close(gd->values[0], -35.0 / 1152));
        QCOMPARE(F->values[0], 0.25);
        // Mean of 1 for animal 4 and 0 for the founder 3.
        QCOMPARE(Extra(*r, 0x51D)->values[1], 0.5); // GU 1 of the only non-founder
        QVERIFY2(Close(Cell(*r, r->ranking[0]), score), qPrintable(Text(Cell(*r, r->ranking[0]), score)));
        // The son with his dam is beyond the inbreeding limit (unless raised): it scores 0 and is still ranked.
        if (score > 0) {
            QCOMPARE(r->ranking[0].female, 3);
            QCOMPARE(r->ranking[0].pairIndex, 1);
            if (settings.offspringInbreedingLimit < 0.25) {
                QCOMPARE(r->ranking[1].female, 2);
                QCOMPARE(r->ranking[1].value, 0.0f);
            }
        } else {
            // Equal scores stay in pair order.
            QCOMPARE(r->ranking[0].pairIndex, 0);
            QCOMPARE(r->ranking[1].value, 0.0f);
        }
        QCOMPARE(r->sireInformationCodes[1], 0x50Du);
        QCOMPARE(r->damInformationCodes[4], 0x517u);
        QCOMPARE(r->maleInformation[0].values[1], 0.25); // MK of 4
        QCOMPARE(r->femaleInformation[0].record, 2);
        QCOMPARE(int(r->extraValues.size()), 8);
    }

    void equalGDDeltas()
    {
        // One pair: its GD delta is the whole range, so the GD term is 0.
        Build({Male(), Female(), Female(), Male(1, 2)});
        // Only the GD weight is left. The range between lowest and highest delta is 0 here, and
        // the term must come out as 0, not as the NaN of 0 / 0.
        MatingValueSettings settings;
        settings.parentalMKDeltaWeight = settings.parentalGUWeight = settings.parentalPUWeight = 0.0;
        settings.offspringInbreedingWeight = 0.0;
        set.ComputeSettings().matingValues = settings;
        const QSharedPointer<Results> r = Run({4, 3}, 0);
        QVERIFY(r && r->rankingCount == 1);
        QCOMPARE(r->ranking[0].value, 0.0f);
        // The delta itself is not 0, so the 0 above comes from the scaling.
        QVERIFY(Extra(*r, 0x519)->values[0] != 0.0);
    }

    // The matrix-free pair values against the per-pair sums over the tabular calculator.
    void againstTabular_data()
    {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("kvText");
        QTest::newRow("60") << 11u << 60 << QString();
        QTest::newRow("150, KV weights by sex") << 12u << 150 << QStringLiteral("M,1,2\nM,5,1\nF,1,0.5\nF,4,3");
        QTest::newRow("400") << 13u << 400 << QStringLiteral("M,1,1\nF,2,0.25");
    }

    void againstTabular()
    {
        QFETCH(quint32, seed);
        QFETCH(int, n);
        QFETCH(QString, kvText);
        Build(RandomTestPedigree(seed, n));
        set.ComputeSettings().matingValues.kvWeightsText = kvText;
        // Takes n - 50 to n. With n = 150 the animal added below is 50, older than these; with n =
        // 60 it is 20, already among 10 to 60, and so a repeat.
        QVector<qint32> ids;
        for (qint32 r = n - 50; r <= n; ++r)
            ids.append(r);
        ids.append(n / 3); // an older animal among the candidates
        TabularRun tabular;
        QVERIFY(tabular.Run(set, ids, 0xF004, kvText));
        const qint32 marked = n / 2;
        const QSharedPointer<Results> r = Run(ids, 0, marked);
        QVERIFY(r);
        QVERIFY2(r->message.isEmpty(), qPrintable(r->message));
        QVERIFY(!r->insufficientMemory);
        QVERIFY(r->rankingCount > 100);
        QCOMPARE(r->pedigreeSize, tabular.context.N);
        const MateExtraValues* gd = Extra(*r, 0x519);
        const MateExtraValues* gv = Extra(*r, 0x523);
        const MateExtraValues* F = Extra(*r, 0x504);
        QVERIFY(gd && gv && F);
        for (const MateRankingEntry& e : r->ranking) {
            const size_t p = size_t(e.pairIndex);
            const double a = tabular.A(e.male, e.female);
            QVERIFY2(Close(F->values[p], a / 2), qPrintable(Text(F->values[p], a / 2)));
            QVERIFY2(Close(gd->values[p], tabular.GD(e.male, e.female)),
                     qPrintable(Text(gd->values[p], tabular.GD(e.male, e.female))));
            QVERIFY2(Close(gv->values[p], tabular.GV(e.male, e.female)),
                     qPrintable(Text(gv->values[p], tabular.GV(e.male, e.female))));
        }
        // The marked ancestor's kinships with every candidate.
        const bool inPedigree = tabular.localOf.count(marked) > 0;
        // The analysed pedigree holds the candidates and their ancestors; a marked animal outside
        // it gets code 0 and kinships of 0.
        QCOMPARE(r->sireInformationCodes[0], inPedigree ? 0x51Fu : 0u);
        for (const std::vector<MateParentEntry>* entries : {&r->maleInformation, &r->femaleInformation}) {
            for (size_t k = 0; k < entries->size(); ++k) {
                const MateParentEntry& e = entries->at(k);
                // Strictly rising record numbers also show that no candidate is listed twice.
                if (k > 0)
                    QVERIFY(entries->at(k - 1).record < e.record);
                const double expected = inPedigree ? tabular.A(marked, e.record) / 2 : 0.0;
                QVERIFY2(Close(e.values[0], expected), qPrintable(Text(e.values[0], expected)));
                QVERIFY(Close(e.values[1], tabular.Member(tabular.context.meanKinship, e.record)));
                QVERIFY(Close(e.values[2], tabular.Member(tabular.context.kv, e.record)));
            }
        }
        // Ranking 1 on both paths gives the same offspring inbreeding.
        for (qint32 mark : {0, marked}) {
            const QSharedPointer<Results> inbreeding = Run(ids, 1, mark);
            QVERIFY(inbreeding && inbreeding->rankingCount == r->rankingCount);
            for (const MateRankingEntry& e : inbreeding->ranking) {
                const double expected = tabular.A(e.male, e.female) / 2;
                QVERIFY2(Close(Cell(*inbreeding, e), expected), qPrintable(Text(Cell(*inbreeding, e), expected)));
            }
        }
    }

    void singleRankings_data()
    {
        QTest::addColumn<int>("ranking");
        QTest::addColumn<quint32>("code");
        // True where a higher value ranks first. The sire codes are expected from slot 1 on, with
        // 0 in the slots left over.
        QTest::addColumn<bool>("descending");
        QTest::addColumn<QVector<quint32>>("sireCodes");
        QTest::newRow("GD delta") << 2 << 0x519u << true << QVector<quint32>{0x50D};
        QTest::newRow("GV delta") << 3 << 0x523u << true << QVector<quint32>{0x510};
        QTest::newRow("MK delta") << 4 << 0x518u << false << QVector<quint32>{0x50D};
        QTest::newRow("parental GU") << 5 << 0x512u << true << QVector<quint32>{0x513};
        QTest::newRow("parental MK") << 6 << 0x50Cu << false << QVector<quint32>{0x50D};
        QTest::newRow("parental KV") << 7 << 0x50Fu << false << QVector<quint32>{0x510, 0x521, 0x50D};
        // With no value to rank by, each cell is 0 and the pairs stay in index order.
        QTest::newRow("outside 0..7") << 9 << 0u << false << QVector<quint32>{};
    }

    void singleRankings()
    {
        QFETCH(int, ranking);
        QFETCH(quint32, code);
        QFETCH(bool, descending);
        QFETCH(QVector<quint32>, sireCodes);
        const int n = 200;
        Build(RandomTestPedigree(7, n));
        const QString kvText = QStringLiteral("M,1,3\nF,1,1");
        set.ComputeSettings().matingValues.kvWeightsText = kvText;
        QVector<qint32> ids;
        for (qint32 r = n - 40; r <= n; ++r)
            ids.append(r);
        TabularRun tabular;
        QVERIFY(tabular.Run(set, ids, 0xF004, kvText));
        const PopulationAnalysisContext& c = tabular.context;
        // Works out each ranking's pair value from the tabular run: the offspring's effect for GD
        // and GV, the difference between the parents for MK delta, and the parents' mean for 5 to
        // 7.
        const auto expected = [&](qint32 male, qint32 female) {
            const auto member = [&](const double* v, qint32 record) { return tabular.Member(v, record); };
            switch (ranking) {
            case 2: return tabular.GD(male, female);
            case 3: return tabular.GV(male, female);
            case 4: return std::fabs(member(c.meanKinship, male) - member(c.meanKinship, female));
            case 5:
                return (tabular.NonFounder(c.genomeUniqueness, male) +
                        tabular.NonFounder(c.genomeUniqueness, female)) /
                       2;
            case 6: return (member(c.meanKinship, male) + member(c.meanKinship, female)) / 2;
            case 7: return (member(c.kv, male) + member(c.kv, female)) / 2;
            default: return 0.0;
            }
        };
        const QSharedPointer<Results> r = Run(ids, ranking);
        QVERIFY(r);
        QVERIFY2(r->message.isEmpty(), qPrintable(r->message));
        QCOMPARE(r->valueCode, code);
        QCOMPARE(r->rankingCount, c.maleCount * c.femaleCount);
        QCOMPARE(int(r->ranking.size()), r->rankingCount);
        QVERIFY(r->extraValues.empty());
        for (int k = 0; k < 4; ++k)
            QCOMPARE(r->sireInformationCodes[k + 1], k < sireCodes.size() ? sireCodes.at(k) : 0u);
        QCOMPARE(int(r->maleInformation.size()), sireCodes.isEmpty() ? 0 : c.maleCount);
        // Each parent's measures, by their codes.
        const auto measure = [&](quint32 sireCode, qint32 record) {
            switch (sireCode) {
            case 0x50D: return tabular.Member(c.meanKinship, record);
            case 0x510: return tabular.Member(c.kv, record);
            case 0x513: return tabular.NonFounder(c.genomeUniqueness, record);
            case 0x521: return tabular.Member(c.kvWeight, record);
            default: return std::nan("");
            }
        };
        for (const std::vector<MateParentEntry>* entries : {&r->maleInformation, &r->femaleInformation}) {
            for (const MateParentEntry& e : *entries) {
                for (int k = 0; k < sireCodes.size(); ++k)
                    QVERIFY(Close(e.values[k + 1], measure(sireCodes.at(k), e.record)));
            }
        }
        // A second run on the same input must give the same order, the gene drop included.
        const QSharedPointer<Results> again = Run(ids, ranking);
        QVERIFY(again && again->ranking.size() == r->ranking.size());
        for (size_t k = 0; k < r->ranking.size(); ++k) {
            const MateRankingEntry& e = r->ranking[k];
            QCOMPARE(e.pairIndex, again->ranking[k].pairIndex);
            // A pair index is row x columns + column: with 3 males, index 7 is row 2, column 1.
            QCOMPARE(e.male, r->ColumnId(e.pairIndex % r->ColumnCount()));
            QCOMPARE(e.female, r->RowId(e.pairIndex / r->ColumnCount()));
            const double value = expected(e.male, e.female);
            QVERIFY2(Close(Cell(*r, e), value, ranking == 5 ? 1e-9 : 1e-12), qPrintable(Text(Cell(*r, e), value)));
            if (k == 0)
                continue;
            const MateRankingEntry& before = r->ranking[k - 1];
            const double previous = Cell(*r, before), current = Cell(*r, e);
            QVERIFY(descending ? previous >= current : previous <= current);
            // Equal values keep the pair order.
            if (previous == current)
                QVERIFY(before.pairIndex < e.pairIndex);
        }
        if (ranking == 9) {
            for (size_t k = 0; k < r->ranking.size(); ++k)
                QCOMPARE(r->ranking[k].pairIndex, qint32(k));
        }
    }

    void empty_data()
    {
        QTest::addColumn<QVector<qint32>>("ids");
        QTest::addColumn<int>("ranking");
        QTest::addColumn<bool>("message");
        QTest::newRow("only males, inbreeding") << QVector<qint32>{1, 3} << 1 << false;
        QTest::newRow("only males, composite") << QVector<qint32>{1, 3} << 0 << false;
        QTest::newRow("only females, parental MK") << QVector<qint32>{2, 4} << 6 << false;
        // Founders 1 and 2 are a male and a female, yet the ranking ends with a message and no
        // pairs, unlike the rows with one sex, which are just empty.
        QTest::newRow("founders only, composite") << QVector<qint32>{1, 2} << 0 << true;
        QTest::newRow("founders only, MK delta") << QVector<qint32>{1, 2} << 4 << true;
        // Neither 0 nor 99 is a record of the set of four, and both are dropped without a message.
        QTest::newRow("nobody") << QVector<qint32>{0, 99} << 0 << false;
    }

    void empty()
    {
        QFETCH(QVector<qint32>, ids);
        QFETCH(int, ranking);
        QFETCH(bool, message);
        Build({Male(), Female(), Male(1, 2), Female(1, 2)});
        const QSharedPointer<Results> r = Run(ids, ranking);
        QVERIFY(r);
        QVERIFY(!r->insufficientMemory);
        QCOMPARE(!r->message.isEmpty(), message);
        QCOMPARE(r->rankingCount, 0);
        QVERIFY(r->ranking.empty());
        QCOMPARE(r->RowCount(), 0);
    }

    void markedOutsidePedigree()
    {
        // 3 is not an ancestor of the candidates 4 and 5.
        Build({Male(), Female(), Male(), Male(1, 2), Female(1, 2)});
        // The mark is echoed, but slot 0 stays empty while the parental MK in slot 1 is still
        // given.
        const QSharedPointer<Results> r = Run({4, 5}, 6, 3);
        QVERIFY(r && r->rankingCount == 1);
        QCOMPARE(r->sireInformationCodes[0], 0u);
        QCOMPARE(r->damInformationCodes[0], 0u);
        QCOMPARE(r->sireInformationCodes[1], 0x50Du);
        QCOMPARE(r->maleInformation[0].values[0], 0.0);
        QCOMPARE(r->markedAncestor, 3);
    }

    void tinyWorkBuffer_data()
    {
        QTest::addColumn<int>("ranking");
        QTest::newRow("inbreeding only") << 1;
        QTest::newRow("composite") << 0;
        QTest::newRow("GD delta") << 2;
    }

    void tinyWorkBuffer()
    {
        QFETCH(int, ranking);
        Build(RandomTestPedigree(3, 120));
        QVector<qint32> ids;
        for (qint32 r = 80; r <= 120; ++r)
            ids.append(r);
        // 256 bytes cannot hold the work for 41 candidates; the outcome must be a flagged, empty
        // result.
        const QSharedPointer<Results> r = Run(ids, ranking, 0, 256);
        QVERIFY(r);
        QVERIFY(r->insufficientMemory);
        QVERIFY(r->ranking.empty());
    }

    void pairCountBeyond32Bits()
    {
        // 46,341 males and as many females: their product passes 2^31.
        const int each = 46341;
        // 46341 x 46341 = 2,147,488,281 against 2^31 = 2,147,483,648, while 46340 squared would
        // still fit. Counted in a signed 32-bit number, the product would overflow before it could
        // be held against the buffer size.
        QVector<CTestIndividual> founders;
        founders.reserve(2 * each);
        QVector<qint32> ids;
        for (int k = 0; k < 2 * each; ++k) {
            founders.append(k % 2 ? Female() : Male());
            ids.append(k + 1);
        }
        Build(founders);
        const QSharedPointer<Results> r = Run(ids, 1);
        QVERIFY(r);
        QVERIFY(r->insufficientMemory);
        QVERIFY(r->ranking.empty());
        QCOMPARE(r->RowCount(), 0);
    }

    void abandoned()
    {
        Build(RandomTestPedigree(5, 100));
        auto* request = new CRecordSetWorkRequest;
        for (qint32 r = 60; r <= 100; ++r)
            request->recordIds.append(r);
        const CRecordSetWorkRequestPtr shared(request);
        // Uses the step directly, because Run passes no abandon flag; without delivery the results
        // are read from the step.
        CRecordSetWorkItemStep_MateRecommendations step(set, shared);
        std::vector<char> buffer(1 << 20);
        // Set from the start, so Work must give up with an empty result, which is not to be taken
        // for a lack of memory.
        const std::atomic<bool> abandon(true);
        quint64 peak = 0;
        step.Work(&set, &abandon, nullptr, buffer.data(), qint64(buffer.size()), &peak);
        const auto r = step.results.dynamicCast<Results>();
        QVERIFY(r);
        QVERIFY(!r->insufficientMemory);
        QVERIFY(r->ranking.empty());
        QCOMPARE(r->RowCount(), 0);
    }

    // The matrix of a large herd's pairs is filled row by row, each row seeing the flags: stopping the threads
    // does not wait for millions of cells.
    void matrixStopsAtFlag_data()
    {
        QTest::addColumn<bool>("stopped");
        QTest::newRow("running") << false;
        QTest::newRow("stopped") << true;
    }

    void matrixStopsAtFlag()
    {
        QFETCH(bool, stopped);
        const qint32 females = 30, males = 20;
        std::vector<double> values(size_t(females * males));
        // The pattern of 7 does not fit the 20 columns, so swapped indices show: cell (3, 5) is k
        // = 65, value 0.02, while (5, 3) is k = 103, value 0.05.
        for (size_t k = 0; k < values.size(); ++k)
            values[k] = 0.01 * double(k % 7);
        std::vector<qint32> femaleRecords(females), maleRecords(males);
        std::iota(femaleRecords.begin(), femaleRecords.end(), 1);
        std::iota(maleRecords.begin(), maleRecords.end(), 100);
        const std::atomic<bool> stop(stopped);
        CRecordSetExtendedWorkResults_CoefficientMatrix r(CoefficientDouble, false);
        // True only for a finished matrix; a stopped one is left with no rows, not with some
        // filled ones.
        QCOMPARE(InitialiseCoefficientMatrix(r, values.data(), femaleRecords.data(), females, maleRecords.data(),
                                             males, nullptr, &stop),
                 !stopped);
        QVERIFY(!r.insufficientMemory);
        QCOMPARE(r.RowCount(), stopped ? 0 : females);
        if (!stopped)
            QCOMPARE(r.Value(3, 5), values[3 * males + 5]);
    }
};

QTEST_GUILESS_MAIN(tst_MateRecommendations)
#include "tst_materecommendations.moc"
