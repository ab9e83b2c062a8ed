#pragma once

// The common ground of the pedigree analysis tests: a walk over every path of the pedigree, which lives here only,
// with the tabular inbreeding and ancestors of the walked records to compare the pedigree walks with; small
// pedigrees of given shapes; and a test object that prepares record sets, runs single analyses and compares walks.

#include "ConfigureRecordSet.h"
#include "DocumentSettings.h"
#include "Inbreeding.h"
#include "PedigreeAnalysis.h"
#include "PedigreeWalks.h"
#include "RecordAnalyses.h"
#include "RecordPositionIndex.h"
#include "RecordSetWorkQueue.h"
#include "SystemSettings.h"
#include "Terminology.h"
#include "WholePedigrees.h"
#include "WorkProgressPacer.h"
#include "WorkTestPedigree.h"

#include <QRandomGenerator>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

inline const QVector<quint32> AnalysisCodes{0x520000, 0x530000, 0x540000, 0x550000, 0x560000, 0x570000, 0x580000};

inline qint64 Add(qint64 a, qint64 b) { return SaturatingAdd(a, b); }

// The walk of the analysis as written: a depth-first walk over every path, sire first.
class CPathWalkOracle
{
public:
    CPathWalkOracle(const CRecordSet& set, qint32 limit, qint32 sire, qint32 dam)
        : parents(set.ParentsTable()), n(set.IndividualCount()), limit(limit), sire(sire), dam(dam)
    {
        Visit(n + 1, 1);
    }

    std::vector<CPedigreeWalkEntry> entries;
    bool cut = false;

private:
    struct Values
    {
        qint32 deepest = -1;
        qint32 missing = -1;
        qint64 paths = 0;
        bool cut = false;
    };
    CParentsEntry Of(qint32 r) const { return r == n + 1 ? CParentsEntry{sire, dam} : parents.at(r); }

    Values Visit(qint32 r, qint32 depth)
    {
        Values values;
        const CParentsEntry pair = Of(r);
        for (qint32 parent : {pair.sire, pair.dam}) {
            if (!parent) {
                values.missing = values.missing < 0 ? depth : qMin(values.missing, depth);
                continue;
            }
            if (limit >= 0 && depth > limit) {
                values.cut = cut = true;
                continue;
            }
            const Values above = Visit(parent, depth + 1);
            values.cut = values.cut || above.cut;
            values.deepest = qMax(values.deepest, qMax(above.deepest, depth));
            if (above.missing >= 0)
                values.missing = values.missing < 0 ? above.missing : qMin(values.missing, above.missing);
            values.paths = Add(values.paths, Add(above.paths, 1));
        }
        CPedigreeWalkEntry entry;
        entry.node = r;
        entry.generation = depth - 1;
        entry.deepest = values.deepest;
        entry.missingDepth = values.missing;
        entry.occurrences = values.cut && r != n + 1 ? -1 : values.paths;
        const auto found = index.find(r);
        if (found == index.end()) {
            index[r] = int(entries.size());
            entries.push_back(entry);
        } else if (entry.generation < entries[size_t(found->second)].generation) {
            entries[size_t(found->second)] = entry;
        }
        return values;
    }

    const QVector<CParentsEntry>& parents;
    qint32 n;
    qint32 limit;
    qint32 sire;
    qint32 dam;
    std::map<qint32, int> index;
};

// Inbreeding by the tabular method over the walked records, every link between them kept, and ancestral
// inbreeding from it; both in the entries' order.
inline void OracleInbreeding(const CRecordSet& set, qint32 sire, qint32 dam,
                             const std::vector<CPedigreeWalkEntry>& entries, std::vector<double>& F,
                             std::vector<double>& A)
{
    const qint32 n = set.IndividualCount();
    std::vector<qint32> nodes;
    for (const CPedigreeWalkEntry& entry : entries)
        nodes.push_back(entry.node);
    std::sort(nodes.begin(), nodes.end());
    std::map<qint32, int> local;
    for (size_t i = 0; i < nodes.size(); ++i)
        local[nodes[i]] = int(i);
    const auto localParent = [&](qint32 r, bool damSide) {
        const CParentsEntry pair = r == n + 1 ? CParentsEntry{sire, dam} : set.ParentsTable().at(r);
        const qint32 parent = damSide ? pair.dam : pair.sire;
        const auto found = local.find(parent);
        return parent && found != local.end() ? found->second : -1;
    };
    const size_t m = nodes.size();
    std::vector<std::vector<double>> a(m, std::vector<double>(m, 0.0));
    const auto at = [&](int i, int j) { return i < 0 || j < 0 ? 0.0 : a[size_t(i)][size_t(j)]; };
    std::vector<double> localF(m, 0.0), localA(m, 0.0);
    for (size_t i = 0; i < m; ++i) {
        const int s = localParent(nodes[i], false);
        const int d = localParent(nodes[i], true);
        for (size_t j = 0; j < i; ++j)
            a[i][j] = a[j][i] = 0.5 * (at(int(j), s) + at(int(j), d));
        localF[i] = 0.5 * at(s, d);
        a[i][i] = 1.0 + localF[i];
        const auto term = [&](int p) { return p < 0 ? 0.0 : (1.0 - localA[size_t(p)]) * localF[size_t(p)] + localA[size_t(p)]; };
        localA[i] = 0.5 * (term(s) + term(d));
    }
    F.clear();
    A.clear();
    for (const CPedigreeWalkEntry& entry : entries) {
        F.push_back(localF[size_t(local[entry.node])]);
        A.push_back(localA[size_t(local[entry.node])]);
    }
}

// CollectAncestors as written: a path walk with a stack, sire's side first.
inline void OracleAncestors(const CRecordSet& set, qint32 limit, qint32 sire, qint32 dam, QVector<qint32>& order,
                            std::map<qint32, std::map<qint32, QPair<qint64, qint64>>>& counts)
{
    const qint32 starts[2] = {sire, dam};
    for (int side = 0; side < 2; ++side) {
        if (!starts[side])
            continue;
        QVector<QPair<qint32, qint32>> stack{{starts[side], 1}};
        while (!stack.isEmpty()) {
            const QPair<qint32, qint32> item = stack.takeLast();
            if (!counts.count(item.first))
                order.append(item.first);
            QPair<qint64, qint64>& pair = counts[item.first][item.second];
            (side == 0 ? pair.first : pair.second) += 1;
            if (limit < 0 || item.second < limit) {
                const CParentsEntry parents = set.ParentsTable().at(item.first);
                if (parents.dam)
                    stack.append({parents.dam, item.second + 1});
                if (parents.sire)
                    stack.append({parents.sire, item.second + 1});
            }
        }
    }
}

// The distinct ancestors of a record (n + 1: the pair), all generations.
inline qint32 DistinctAncestors(const CRecordSet& set, qint32 record, qint32 sire, qint32 dam)
{
    const qint32 n = set.IndividualCount();
    QSet<qint32> seen;
    QVector<qint32> stack{record};
    while (!stack.isEmpty()) {
        const qint32 r = stack.takeLast();
        const CParentsEntry pair = r == n + 1 ? CParentsEntry{sire, dam} : set.ParentsTable().at(r);
        for (qint32 parent : {pair.sire, pair.dam}) {
            if (parent && !seen.contains(parent)) {
                seen.insert(parent);
                stack.append(parent);
            }
        }
    }
    return seen.size();
}

// A pedigree without a common ancestor over so many generations: 2^generations - 1 animals, the youngest last,
// with every other one as its ancestor.
inline QVector<CTestIndividual> AncestorTree(int generations)
{
    QVector<CTestIndividual> individuals;
    qint32 first = 0; // the first record of the generation before
    for (int g = 0; g < generations; ++g) {
        const int size = 1 << (generations - 1 - g);
        for (int k = 0; k < size; ++k) {
            const qint32 sire = g ? first + 2 * k : 0;
            individuals.append({sire, g ? sire + 1 : 0, k % 2 ? IndividualFemaleGiven : IndividualMaleGiven,
                                Day(1, 1, 1900 + g), CCmnDate()});
        }
        first = individuals.size() - size + 1;
    }
    return individuals;
}

// Two lines crossed with each other's generation before: a male and a female per generation from the third,
// each the only offspring of its own pair, so that every individual has a family of its own.
inline QVector<CTestIndividual> CrossedLines(int generations)
{
    QVector<CTestIndividual> individuals;
    const auto male = [](int g) { return 2 * g + 1; };
    const auto female = [](int g) { return 2 * g + 2; };
    for (int g = 0; g < generations; ++g) {
        const bool founders = g < 2;
        individuals.append({founders ? 0 : male(g - 1), founders ? 0 : female(g - 2), IndividualMaleGiven,
                            Day(1, 1, 1900 + g), CCmnDate()});
        individuals.append({founders ? 0 : male(g - 2), founders ? 0 : female(g - 1), IndividualFemaleGiven,
                            Day(1, 1, 1900 + g), CCmnDate()});
    }
    return individuals;
}

// A founder sire mated to his daughter, then to each daughter of that mating in turn, over so many generations: a
// daughter and a son a generation, the youngest last. The sire has no ancestor to share with his mates: only he
// himself is one of theirs.
inline QVector<CTestIndividual> SireToDaughters(int generations)
{
    QVector<CTestIndividual> individuals{{0, 0, IndividualMaleGiven, Day(1, 1, 1900), CCmnDate()},
                                         {0, 0, IndividualFemaleGiven, Day(1, 1, 1900), CCmnDate()}};
    for (int g = 1; g < generations; ++g) {
        const qint32 dam = g == 1 ? 2 : 2 * g - 1;
        individuals.append({1, dam, IndividualFemaleGiven, Day(1, 1, 1900 + g), CCmnDate()});
        individuals.append({1, dam, IndividualMaleGiven, Day(1, 1, 1900 + g), CCmnDate()});
    }
    return individuals;
}

// A breed club's herdbook in small: cohorts of 60 births (the first founders), each sire from the last 15 males
// born in earlier years, each dam from the last 60 females; about 2% unknown sires and 2% unknown dams.
inline QVector<CTestIndividual> DeepWidePedigree(quint32 seed, int cohorts)
{
    QRandomGenerator random(seed);
    QVector<CTestIndividual> individuals;
    QVector<qint32> males, females;
    for (int cohort = 0; cohort < cohorts; ++cohort) {
        const int maleCount = males.size();
        const int femaleCount = females.size();
        for (int k = 0; k < 60; ++k) {
            qint32 sire = 0;
            qint32 dam = 0;
            if (cohort > 0) {
                sire = males.at(maleCount - 1 - int(random.bounded(qMin(maleCount, 15))));
                dam = females.at(femaleCount - 1 - int(random.bounded(qMin(femaleCount, 60))));
                const quint32 roll = random.bounded(50);
                if (roll == 0)
                    sire = 0;
                else if (roll == 1)
                    dam = 0;
            }
            const bool male = random.bounded(2) == 0;
            individuals.append({sire, dam, male ? IndividualMaleGiven : IndividualFemaleGiven,
                                Day(1 + k % 28, 5, 1950 + cohort), CCmnDate()});
            (male ? males : females).append(individuals.size());
        }
    }
    return individuals;
}

// Makes every pedigree walk take a way of working out inbreeding while it lives.
struct CWayForcer
{
    explicit CWayForcer(EWalkInbreedingWay way, EWalkInbreedingWay* taken = nullptr)
    {
        SetWalkInbreedingWay(way, taken);
    }
    ~CWayForcer() { SetWalkInbreedingWay(EWalkInbreedingWay::Cheaper); }
};

// The maximum-depth inbreeding (0x500000) and ancestral inbreeding (0x510000) of every family, as the
// configuration pass leaves them, and the full-depth values it keeps.
inline void SetMaximumDepthValues(CRecordSet& set)
{
    SetFullDepthInbreeding(set);
    const QVector<double>& F = set.FullDepthInbreeding();
    QVector<double> A(F.size(), 0.0);
    const auto term = [&](qint32 p) { return p ? (1.0 - A[p]) * F[p] + A[p] : 0.0; };
    for (qint32 i = 1; i < F.size(); ++i)
        A[i] = 0.5 * (term(set.ParentsTable().at(i).sire) + term(set.ParentsTable().at(i).dam));
    const CRecordPropertyTable& table = set.FamilyPropertyTable();
    for (qint32 family = 1; family <= set.FamilyCount(); ++family) {
        const qint32 offspring = set.FamilyRecord(family)->OffspringList(OffspringAll).value(0);
        CRecordPropertyValues& values = set.FamilyRecord(family)->PropertyValues();
        SetPropertyFloat(values, table.IndexOfCode(0x500000), float(F.at(offspring)));
        SetPropertyFloat(values, table.IndexOfCode(0x510000), float(A.at(offspring)));
    }
}

// The values of the seven codes of a record, as text for comparisons ("-" unset, "E" error).
inline QString AnalysisValues(const CRecordSet& set, ERecordType type, qint32 number)
{
    const CRecordPropertyValues& values = set.Record(type, number)->PropertyValues();
    QStringList parts;
    for (quint32 code : AnalysisCodes) {
        const int index = set.PropertyTable(type).IndexOfCode(code);
        const ERecordPropertyState state = GetPropertyState(values, index);
        if (state == PropertyStateError)
            parts << QStringLiteral("E");
        else if (state == PropertyStateAwaiting)
            parts << QStringLiteral("?");
        else if (state != PropertyStatePresent)
            parts << QStringLiteral("-");
        else if (PropertyValueTypeAt(set.PropertyTable(type), index) == PropertyTypeFloat)
            parts << QString::number(GetPropertyFloat(values, index), 'g', 6);
        else if (PropertyValueTypeAt(set.PropertyTable(type), index) == PropertyTypeInt64)
            parts << QString::number(GetPropertyInt64(values, index));
        else
            parts << QString::number(GetPropertyInt32(values, index));
    }
    return parts.join(QLatin1Char(' '));
}

// How a pair's analysis with some ancestors wanted differs from its walk of every ancestor (empty: in nothing).
// Every entry given equals the walk's entry of its record, bit for bit (the generation may be a deeper one: the
// values above it are the same), with links to its parents among the entries, parents first. From the
// whole-pedigree values only the pair and wanted ancestors are given; walked, every entry or the pair's alone.
inline QString DifferenceFromWalk(const CRecordSet& set, CParentsEntry pair, const CWantedAncestor& wanted, bool wantF,
                                  const CPedigreeAnalysis& walked, const CPedigreeAnalysis& some)
{
    const qint32 n = set.IndividualCount();
    if (walked.ancestors + 1 != qint32(walked.entries.size()) || some.ancestors != walked.ancestors ||
        some.cut != walked.cut)
        return QStringLiteral(": ancestors or cut");
    if (some.F.size() != (wantF ? some.entries.size() : 0) || some.ancestralF.size() != some.F.size() ||
        some.links.size() != some.entries.size() || some.entries.empty() || some.entries.back().node != n + 1)
        return QStringLiteral(": sizes");
    std::map<qint32, size_t> walkedEntry;
    for (size_t e = 0; e < walked.entries.size(); ++e)
        walkedEntry[walked.entries[e].node] = e;
    std::vector<qint32> walkedMarks;
    std::vector<qint32> someMarks;
    for (size_t e = 0; e < some.entries.size(); ++e) {
        const CPedigreeWalkEntry& got = some.entries[e];
        const QString at = QStringLiteral(" record %1").arg(got.node);
        if (walkedEntry.count(got.node) != 1)
            return at + QStringLiteral(" not walked");
        if (!some.entryAncestors.empty() && got.node != n + 1 && !wanted(got.node))
            return at + QStringLiteral(" not wanted");
        const size_t w = walkedEntry[got.node];
        const CPedigreeWalkEntry& want = walked.entries[w];
        const auto above = [](qint32 value, qint32 generation) { return value < 0 ? -1 : value - generation; };
        if (got.generation < want.generation ||
            above(got.deepest, got.generation) != above(want.deepest, want.generation) ||
            above(got.missingDepth, got.generation) != above(want.missingDepth, want.generation) ||
            got.occurrences != want.occurrences)
            return at + QStringLiteral(" values");
        if (wantF && (some.F[e] != walked.F[w] || some.ancestralF[e] != walked.ancestralF[w]))
            return at + QStringLiteral(" F");
        const CParentsEntry parents = got.node == n + 1 ? pair : set.ParentsTable().at(got.node);
        for (int side = 0; side < 2; ++side) {
            const qint32 link = side == 0 ? some.links[e].sire : some.links[e].dam;
            if (link >= qint32(e) ||
                (link >= 0 && some.entries[size_t(link)].node != (side == 0 ? parents.sire : parents.dam)))
                return at + QStringLiteral(" links");
        }
        if (got.occurrences >= 0 && got.node != n + 1 &&
            CountWalkAncestors(some, e, someMarks) != CountWalkAncestors(walked, w, walkedMarks))
            return at + QStringLiteral(" distinct");
    }
    if (some.entryAncestors.empty() && some.entries.size() != walked.entries.size() && some.entries.size() != 1)
        return QStringLiteral(": walked entries");
    if (walked.cut && !some.entryAncestors.empty())
        return QStringLiteral(": cut but summarised");
    return QString();
}

// The base of the test objects.
class CPedigreeAnalysisTest : public QObject
{
protected:
    // A record set of the individuals with the analysis codes awaiting computation in every kind, its engine
    // installed, and the limit set.
    bool Prepare(CRecordSet& set, const QVector<CTestIndividual>& individuals, qint32 limit)
    {
        const QString error = BuildTestPedigree(set, individuals);
        if (!error.isEmpty()) {
            qWarning("%s", qPrintable(error));
            return false;
        }
        for (ERecordType type : {RecordTypeFamily, RecordTypeIndividual, RecordTypeLitter}) {
            if (!AddTestCodes(set, type, AnalysisCodes + QVector<quint32>{0x500000, 0x510000}))
                return false;
            set.MarkPropertiesPending(type, AnalysisCodes);
        }
        set.ComputeSettings().inbreedingGens = limit;
        InstallWorkQueue(set);
        return true;
    }
    // Runs the analysis of one record now.
    void Analyse(CRecordSet& set, ERecordType type, qint32 number)
    {
        CRecordSetWorkItemState_PedigreeAnalysis state(&set);
        QMutexLocker locker(&set.EngineMutex());
        std::unique_ptr<CRecordSetWorkItemStep> step(
            state.CreateStep(TaskPedigreeAnalysis, type, number, CRecordSetWorkRequestPtr(), 0, 0));
        locker.unlock();
        std::atomic<bool> flag{false};
        step->Work(&set, &flag, &flag, nullptr, 0, nullptr);
        locker.relock();
        step->DeliverResults(&state, type, number, TaskPedigreeAnalysis, CRecordSetWorkRequestPtr(), 0, nullptr, 0,
                             nullptr);
        step->ReleaseBuffers(&set);
    }
    qint32 FamilyOf(const CRecordSet& set, qint32 individual) { return set.IndividualRecord(individual)->FamilyNumber(); }
    // The ancestors wanted by a "wantedEvery" column: 0 none, 1 all, 2 the even records.
    static CWantedAncestor WantedEvery(int every)
    {
        return [every](qint32 record) { return every > 0 && record % every == 0; };
    }
    // The walk of a family's pair with F and ancestral F, its first offspring answering for the pair's.
    static EPedigreeAnalysisOutcome AnalyseFamilyPair(const CRecordSet& set, qint32 family, int limit,
                                                      CPedigreeAnalysis& analysis)
    {
        CWorkProgressPacer pacer(nullptr);
        const CRecordFamily* record = set.FamilyRecord(family);
        return AnalysePedigree(set, pacer, limit, record->SireNumber(), record->DamNumber(),
                               record->OffspringList(OffspringAll).value(0), true, true, analysis);
    }
    // Where two walks differ in an entry's values, links or inbreeding ("" when they are the same).
    static QString WalkDifference(const CPedigreeAnalysis& got, const CPedigreeAnalysis& want)
    {
        if (got.entries.size() != want.entries.size())
            return QStringLiteral("%1 entries, not %2").arg(got.entries.size()).arg(want.entries.size());
        for (size_t e = 0; e < got.entries.size(); ++e) {
            const CPedigreeWalkEntry& a = got.entries[e];
            const CPedigreeWalkEntry& b = want.entries[e];
            if (a.node != b.node || a.generation != b.generation || a.deepest != b.deepest ||
                a.missingDepth != b.missingDepth || a.occurrences != b.occurrences)
                return QStringLiteral("entry %1").arg(e);
            if (got.links[e].sire != want.links[e].sire || got.links[e].dam != want.links[e].dam)
                return QStringLiteral("entry %1 links").arg(e);
            if (got.F[e] != want.F[e] || got.ancestralF[e] != want.ancestralF[e])
                return QStringLiteral("entry %1 F").arg(e);
        }
        return QString();
    }

    // Compares the walks of one family with the path walk: every value and link of AnalysePedigree (with and
    // without the full-depth inbreeding), and every value and the order of CollectAncestors. Counts the walks
    // that were cut and long.
    void CompareWithPathWalk(CRecordSet& set, qint32 family, qint32 limit, int* longCutWalks = nullptr)
    {
        const qint32 n = set.IndividualCount();
        CWorkProgressPacer pacer(nullptr);
        const CRecordFamily* record = set.FamilyRecord(family);
        const qint32 sire = record->SireNumber();
        const qint32 dam = record->DamNumber();
        if (!sire && !dam)
            return;
        const CPathWalkOracle oracle(set, limit, sire, dam);
        std::vector<double> F, A;
        OracleInbreeding(set, sire, dam, oracle.entries, F, A);
        // With the full-depth values for uncut pedigrees, and computing them over the walked records.
        for (bool kept : {true, false}) {
            QVector<double> full = set.FullDepthInbreeding();
            if (!kept)
                set.FullDepthInbreeding() = QVector<double>();
            CPedigreeAnalysis analysis;
            const EPedigreeAnalysisOutcome outcome = AnalysePedigree(
                set, pacer, limit, sire, dam, record->OffspringList(OffspringAll).value(0), true, true, analysis);
            set.FullDepthInbreeding() = full;
            std::vector<qint32> marks;
            QCOMPARE(outcome, EPedigreeAnalysisOutcome::Done);
            QCOMPARE(analysis.cut, oracle.cut);
            QCOMPARE(analysis.entries.size(), oracle.entries.size());
            // The entries come parents first, the pair last; the order is otherwise the walk's own.
            std::map<qint32, size_t> entryOf;
            for (size_t e = 0; e < analysis.entries.size(); ++e) {
                entryOf[analysis.entries[e].node] = e;
                for (qint32 parent : {analysis.links[e].sire, analysis.links[e].dam})
                    QVERIFY(parent < qint32(e));
            }
            QCOMPARE(analysis.entries.back().node, n + 1);
            for (size_t w = 0; w < oracle.entries.size(); ++w) {
                const CPedigreeWalkEntry& want = oracle.entries[w];
                const QString where = QStringLiteral("family %1 record %2").arg(family).arg(want.node);
                QVERIFY2(entryOf.count(want.node) == 1, qPrintable(where));
                const size_t e = entryOf[want.node];
                const CPedigreeWalkEntry& got = analysis.entries[e];
                QVERIFY2(got.generation == want.generation, qPrintable(where));
                QVERIFY2(got.deepest == want.deepest, qPrintable(where));
                QVERIFY2(got.missingDepth == want.missingDepth, qPrintable(where));
                QVERIFY2(got.occurrences == want.occurrences, qPrintable(where));
                // Every link between walked records is kept.
                const CParentsEntry parents = want.node == n + 1 ? CParentsEntry{sire, dam} : set.ParentsTable().at(want.node);
                for (int side = 0; side < 2; ++side) {
                    const qint32 parent = side == 0 ? parents.sire : parents.dam;
                    const qint32 link = side == 0 ? analysis.links[e].sire : analysis.links[e].dam;
                    const qint32 wanted = parent && entryOf.count(parent) ? qint32(entryOf[parent]) : -1;
                    QVERIFY2(link == wanted, qPrintable(where + " link"));
                }
                // An uncut record's distinct ancestors are its whole pedigree's.
                if (want.occurrences >= 0 && (want.node != n + 1 || !oracle.cut))
                    QVERIFY2(CountWalkAncestors(analysis, e, marks) == DistinctAncestors(set, want.node, sire, dam),
                             qPrintable(where + " distinct"));
                QVERIFY2(std::fabs(analysis.F[e] - F[w]) < 1e-12, qPrintable(where + " F"));
                QVERIFY2(std::fabs(analysis.ancestralF[e] - A[w]) < 1e-12, qPrintable(where + " A"));
            }
        }
        // The ancestors of the pair, in the path walk's order, with its counts per generation.
        QVector<qint32> order;
        std::map<qint32, std::map<qint32, QPair<qint64, qint64>>> counts;
        OracleAncestors(set, limit, sire, dam, order, counts);
        RecordPositionIndex map(set, n);
        QVector<AncestorGenerationCounts> paths;
        QVector<qint32> ancestors;
        QVERIFY(CollectAncestors(set, pacer, limit, sire, dam, &paths, &ancestors, map));
        QCOMPARE(ancestors, order);
        for (int k = 0; k < ancestors.size(); ++k) {
            const auto& want = counts[ancestors.at(k)];
            QCOMPARE(paths.at(k).firstGeneration, want.begin()->first);
            QCOMPARE(paths.at(k).lastGeneration, want.rbegin()->first);
            for (const auto& generation : want)
                QCOMPARE(paths.at(k).counts.at(generation.first), generation.second);
            QCOMPARE(map.Find(ancestors.at(k)), k);
        }
        if (longCutWalks && oracle.cut && oracle.entries.size() >= 256)
            ++*longCutWalks;
    }
};
