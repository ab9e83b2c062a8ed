// The pedigree walks and the pedigree analysis work item against a walk over every path of the pedigree,
// which lives here only: orders, generations, counts, inbreeding and what the work item writes.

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

#include <QtTest>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <thread>

namespace {

// While set, every scalar allocation fails.
std::atomic<bool> failAllocations{false};

} // namespace

void* operator new(std::size_t size)
{
    if (failAllocations.load())
        throw std::bad_alloc();
    if (void* block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return failAllocations.load() ? nullptr : std::malloc(size ? size : 1);
}

void operator delete(void* block) noexcept
{
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}

namespace {

const QVector<quint32> AnalysisCodes{0x520000, 0x530000, 0x540000, 0x550000, 0x560000, 0x570000, 0x580000};

qint64 Add(qint64 a, qint64 b) { return SaturatingAdd(a, b); }

// The walk of Part of the analysis as written: a depth-first walk over every path, sire first.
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
void OracleInbreeding(const CRecordSet& set, qint32 sire, qint32 dam, const std::vector<CPedigreeWalkEntry>& entries,
                      std::vector<double>& F, std::vector<double>& A)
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
void OracleAncestors(const CRecordSet& set, qint32 limit, qint32 sire, qint32 dam, QVector<qint32>& order,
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
qint32 DistinctAncestors(const CRecordSet& set, qint32 record, qint32 sire, qint32 dam)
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

QVector<CTestIndividual> FullSibLine(int generations)
{
    QVector<CTestIndividual> individuals{{0, 0, IndividualMaleGiven, Day(1, 1, 1900), CCmnDate()},
                                         {0, 0, IndividualFemaleGiven, Day(1, 1, 1900), CCmnDate()}};
    for (int g = 1; g < generations; ++g) {
        const qint32 sire = 2 * g - 1;
        individuals.append({sire, sire + 1, IndividualMaleGiven, Day(1, 1, 1900 + g), CCmnDate()});
        individuals.append({sire, sire + 1, IndividualFemaleGiven, Day(1, 1, 1900 + g), CCmnDate()});
    }
    return individuals;
}

// A pedigree without a common ancestor over so many generations: 2^generations - 1 animals, the youngest last,
// with every other one as its ancestor.
QVector<CTestIndividual> AncestorTree(int generations)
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
QVector<CTestIndividual> CrossedLines(int generations)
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

void SetFullDepthInbreeding(CRecordSet& set)
{
    QVector<double> F(set.IndividualCount() + 1);
    QVERIFY(ComputeAllInbreeding(set.ParentsTable().constData(), set.IndividualCount(), F.data(), nullptr, nullptr,
                                 nullptr, nullptr));
    set.FullDepthInbreeding() = F;
}

// The maximum-depth inbreeding (0x500000) and ancestral inbreeding (0x510000) of every family, as the
// configuration pass leaves them, and the full-depth values it keeps.
void SetMaximumDepthValues(CRecordSet& set)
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
QString AnalysisValues(const CRecordSet& set, ERecordType type, qint32 number)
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
QString DifferenceFromWalk(const CRecordSet& set, CParentsEntry pair, const CWantedAncestor& wanted, bool wantF,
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

} // namespace

class TestPedigreeAnalysis : public QObject
{
    Q_OBJECT

private:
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

private slots:
    void initTestCase() { RegisterRecordAnalyses(); }
    void init() { CreateGlobalTerminology(); }
    void cleanup() { DestroyGlobalTerminology(); }

    // Every walk over random pedigrees with inbreeding loops equals the path walk, CollectAncestors' order
    // included.
    void walksEqualPathWalk_data()
    {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("limit");
        for (quint32 seed = 1; seed <= 4; ++seed) {
            for (int limit = -1; limit <= 6; ++limit) {
                const int size = limit < 0 ? 60 + 20 * int(seed) : 300;
                QTest::addRow("seed %u, %d animals, limit %d", seed, size, limit) << seed << size << limit;
            }
        }
    }
    void walksEqualPathWalk()
    {
        QFETCH(quint32, seed);
        QFETCH(int, size);
        QFETCH(int, limit);
        CRecordSet set;
        QVERIFY(BuildTestPedigree(set, RandomTestPedigree(seed, size)).isEmpty());
        SetFullDepthInbreeding(set);
        for (qint32 family = 1; family <= set.FamilyCount(); ++family) {
            CompareWithPathWalk(set, family, limit);
            if (QTest::currentTestFailed())
                return;
        }
    }

    // The youngest families of larger pedigrees, whose long walks cut many records near the pair, each of
    // whose inbreeding is traced over its parents' pedigrees.
    void longWalksEqualPathWalk_data()
    {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<int>("limit");
        for (quint32 seed = 11; seed <= 12; ++seed) {
            for (int limit : {12, 20})
                QTest::addRow("seed %u, limit %d", seed, limit) << seed << limit;
        }
    }
    void longWalksEqualPathWalk()
    {
        QFETCH(quint32, seed);
        QFETCH(int, limit);
        CRecordSet set;
        QVERIFY(BuildTestPedigree(set, RandomTestPedigree(seed, 4000)).isEmpty());
        SetFullDepthInbreeding(set);
        int longCutWalks = 0;
        for (qint32 family = set.FamilyCount(); family > set.FamilyCount() - 6; --family) {
            CompareWithPathWalk(set, family, limit, &longCutWalks);
            if (QTest::currentTestFailed())
                return;
        }
        QVERIFY(longCutWalks > 0);
    }

    // 70 generations of full-sib mating: 140 ancestors, more paths than 64 bits hold without a limit.
    void fullSibLine_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<qint64>("occurrences");
        QTest::addColumn<float>("completeness");
        QTest::addColumn<int>("seen");
        QTest::newRow("no limit") << -1 << PathCountMax << 0.0f << 70;
        QTest::newRow("limit 60") << 60 << (qint64(1) << 61) - 2 << 1.0f << 60;
        QTest::newRow("limit 61") << 61 << (qint64(1) << 62) - 2 << 0.0f << 61;
    }
    void fullSibLine()
    {
        QFETCH(int, limit);
        QFETCH(qint64, occurrences);
        QFETCH(float, completeness);
        QFETCH(int, seen);
        CRecordSet set;
        QVERIFY(Prepare(set, FullSibLine(71), limit));
        const qint32 family = FamilyOf(set, set.IndividualCount());
        Analyse(set, RecordTypeFamily, family);
        const CRecordPropertyValues& values = set.FamilyRecord(family)->PropertyValues();
        const CRecordPropertyTable& table = set.FamilyPropertyTable();
        QCOMPARE(GetPropertyInt64(values, table.IndexOfCode(0x560000)), occurrences);
        QCOMPARE(GetPropertyInt32(values, table.IndexOfCode(0x570000)), limit < 0 ? 140 : 2 * qMin(limit, 70));
        QCOMPARE(GetPropertyInt32(values, table.IndexOfCode(0x540000)), seen);
        QCOMPARE(GetPropertyFloat(values, table.IndexOfCode(0x580000)), completeness);
    }

    // The figures the analysis is known by, through the engine.
    void figures_data()
    {
        QTest::addColumn<QVector<CTestIndividual>>("individuals");
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("individual");
        QTest::addColumn<QString>("values");
        QTest::addColumn<int>("ancestralIndividual");
        QTest::addColumn<QString>("ancestralValues");
        const CTestIndividual m{0, 0, IndividualMaleGiven, Day(1, 1, 2000), CCmnDate()};
        const CTestIndividual f{0, 0, IndividualFemaleGiven, Day(1, 1, 2000), CCmnDate()};
        // Two founder parents.
        QTest::newRow("founder parents, limit 1")
            << QVector<CTestIndividual>{m, f, {1, 2, 0, Day(1, 1, 2001), CCmnDate()}} << 1 << 3 << "0 0 1 1 2 2 1"
            << 0 << QString();
        // Four grandparents: the parents' families are cut, so they are left to their own items.
        const QVector<CTestIndividual> grandparents{
            m, f, m, f, {1, 2, IndividualMaleGiven, Day(1, 1, 2001), CCmnDate()},
            {3, 4, IndividualFemaleGiven, Day(1, 1, 2001), CCmnDate()}, {5, 6, 0, Day(1, 1, 2002), CCmnDate()}};
        QTest::newRow("four grandparents, limit 1") << grandparents << 1 << 7 << "0 0 1 1 2 2 1" << 5 << "? ? ? ? ? ? ?";
        QTest::newRow("four grandparents, limit 2") << grandparents << 2 << 7 << "0 0 2 2 6 6 1" << 5 << "0 0 1 1 2 2 0.333333";
        // A parent-offspring mating: 4 from 1 x 2, 5 from 1 x 4.
        const QVector<CTestIndividual> backcross{
            m, f, {0, 0, 0, Day(1, 1, 2000), CCmnDate()}, {1, 2, IndividualFemaleGiven, Day(1, 1, 2001), CCmnDate()},
            {1, 4, 0, Day(1, 1, 2002), CCmnDate()}};
        QTest::newRow("backcross, no limit") << backcross << -1 << 5 << "0.25 0 2 1 4 3 0.666667" << 4 << "? ? 1 1 2 2 1";
        QTest::newRow("backcross, limit 2") << backcross << 2 << 5 << "0.25 0 2 1 4 3 0.666667" << 4 << "0 0 1 1 2 2 0.333333";
        // One parent unknown: the known side is walked; F 0 and ancestral F with the missing term 0.
        const QVector<CTestIndividual> oneParent{
            m, f, {1, 2, IndividualMaleGiven, Day(1, 1, 2001), CCmnDate()},
            {1, 2, IndividualFemaleGiven, Day(1, 1, 2001), CCmnDate()}, {3, 4, IndividualMaleGiven, Day(1, 1, 2002), CCmnDate()},
            {5, 0, 0, Day(1, 1, 2003), CCmnDate()}, {6, 4, 0, Day(1, 1, 2004), CCmnDate()}};
        QTest::newRow("one parent unknown") << oneParent << 16 << 6 << "0 0.125 3 - 7 5 5.34066e-05" << 5
            << "0.25 0 2 2 6 4 4.57771e-05";
        QTest::newRow("one parent unknown, no limit") << oneParent << -1 << 6 << "0 0.125 3 - 7 5 0.5" << 5 << "? ? 2 2 6 4 1";
    }
    void figures()
    {
        QFETCH(QVector<CTestIndividual>, individuals);
        QFETCH(int, limit);
        QFETCH(int, individual);
        QFETCH(QString, values);
        QFETCH(int, ancestralIndividual);
        QFETCH(QString, ancestralValues);
        CRecordSet set;
        QVERIFY(Prepare(set, individuals, limit));
        SetMaximumDepthValues(set);
        // Only the youngest individual is asked for: its family's walk fills the ancestral families it did not cut
        // (without a limit their F and ancestral F are left to their own items, which copy them).
        set.ComputeSettings().inbreedingGens = limit;
        Analyse(set, RecordTypeFamily, FamilyOf(set, individual));
        Analyse(set, RecordTypeIndividual, individual);
        QCOMPARE(AnalysisValues(set, RecordTypeIndividual, individual), values);
        QCOMPARE(AnalysisValues(set, RecordTypeFamily, FamilyOf(set, individual)), values);
        if (ancestralIndividual > 0)
            QCOMPARE(AnalysisValues(set, RecordTypeFamily, FamilyOf(set, ancestralIndividual)), ancestralValues);
    }

    // Whichever family is analysed first, a family with one unknown parent gets the same values, and without a
    // limit F and ancestral F are the maximum-depth values.
    void sameWhicheverRunsFirst_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("lineGenerations");
        QTest::newRow("limit 16") << 16 << 0;
        QTest::newRow("limit 3") << 3 << 0;
        QTest::newRow("no limit") << -1 << 0;
        // Youngest first, the first walk expects to fill more ancestral families than its Work counts for (the
        // pedigrees differ in size, so that no row meets the claims of the one before).
        QTest::newRow("crossed lines, no limit") << -1 << 100;
        QTest::newRow("crossed lines, limit 16") << 16 << 101;
    }
    void sameWhicheverRunsFirst()
    {
        QFETCH(int, limit);
        QFETCH(int, lineGenerations);
        QVector<CTestIndividual> individuals =
            lineGenerations > 0 ? CrossedLines(lineGenerations) : RandomTestPedigree(7, 150);
        QStringList results[2];
        for (int run = 0; run < 2; ++run) {
            CRecordSet set;
            QVERIFY(Prepare(set, individuals, limit));
            SetMaximumDepthValues(set);
            const CRecordPropertyTable& table = set.FamilyPropertyTable();
            for (qint32 k = 1; k <= set.FamilyCount(); ++k)
                Analyse(set, RecordTypeFamily, run == 1 ? k : set.FamilyCount() + 1 - k);
            for (qint32 family = 1; family <= set.FamilyCount(); ++family) {
                results[run] << AnalysisValues(set, RecordTypeFamily, family);
                if (limit < 0) {
                    const CRecordPropertyValues& values = set.FamilyRecord(family)->PropertyValues();
                    QCOMPARE(GetPropertyFloat(values, table.IndexOfCode(0x520000)),
                             GetPropertyFloat(values, table.IndexOfCode(0x500000)));
                    QCOMPARE(GetPropertyFloat(values, table.IndexOfCode(0x530000)),
                             GetPropertyFloat(values, table.IndexOfCode(0x510000)));
                }
            }
        }
        QCOMPARE(results[0], results[1]);
    }

    // A family's delivery that finds other than its Work expected from the walks' claims takes the way up the walk
    // again from there, with the same values as the items run one by one: the sire's family, which another walk
    // took (so Work expects a stop there), is still awaiting when that walk never delivers, and the delivery fills
    // it and its ancestors' families; when the other walk delivers between, it filled the family that Work
    // expected to fill (its pair's values alone, its parents' families being taken), and the delivery stops there
    // but still fills the dam's family (what it leaves awaiting, its own items fill).
    void deliveryFindsOtherThanWorkExpected_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<bool>("otherDelivers");
        QTest::newRow("limit 16, other never delivers") << 16 << false;
        QTest::newRow("limit 16, other delivers first") << 16 << true;
        QTest::newRow("no limit, other never delivers") << -1 << false;
        QTest::newRow("no limit, other delivers first") << -1 << true;
    }
    void deliveryFindsOtherThanWorkExpected()
    {
        QFETCH(int, limit);
        QFETCH(bool, otherDelivers);
        const QVector<CTestIndividual> individuals = RandomTestPedigree(5, 150);
        // Without the full-depth values kept, the walks list every ancestor (with them, an uncut pair's lists only
        // the ancestors whose families no walk took).
        const auto prepare = [&](CRecordSet& set) {
            QVERIFY(Prepare(set, individuals, limit));
            SetMaximumDepthValues(set);
            set.FullDepthInbreeding() = QVector<double>();
        };
        CRecordSet single;
        prepare(single);
        // The youngest individual whose parents' families differ, the dam's being no ancestor's family of the sire.
        const auto ancestorFamilies = [&](qint32 individual) {
            QSet<qint32> families;
            QVector<qint32> stack{individual};
            while (!stack.isEmpty()) {
                const CParentsEntry pair = single.ParentsTable().at(stack.takeLast());
                for (qint32 parent : {pair.sire, pair.dam}) {
                    if (parent) {
                        families.insert(FamilyOf(single, parent));
                        stack.append(parent);
                    }
                }
            }
            return families;
        };
        qint32 youngest = single.IndividualCount();
        for (; youngest >= 1; --youngest) {
            const CParentsEntry pair = single.ParentsTable().at(youngest);
            if (pair.sire && pair.dam && FamilyOf(single, pair.sire) >= 1 && FamilyOf(single, pair.dam) >= 1 &&
                FamilyOf(single, pair.sire) != FamilyOf(single, pair.dam) &&
                !ancestorFamilies(pair.sire).contains(FamilyOf(single, pair.dam)))
                break;
        }
        QVERIFY(youngest >= 1);
        const qint32 family = FamilyOf(single, youngest);
        const qint32 other = FamilyOf(single, single.ParentsTable().at(youngest).sire);
        const qint32 damFamily = FamilyOf(single, single.ParentsTable().at(youngest).dam);
        // The same items one by one: the other's item starts (and without a limit copies F) but never delivers,
        // or it runs before the family's.
        {
            CRecordSetWorkItemState_PedigreeAnalysis state(&single);
            std::unique_ptr<CRecordSetWorkItemStep>(
                state.CreateStep(TaskPedigreeAnalysis, RecordTypeFamily, other, CRecordSetWorkRequestPtr(), 0, 0));
        }
        if (otherDelivers)
            Analyse(single, RecordTypeFamily, other);
        Analyse(single, RecordTypeFamily, family);

        CRecordSet set;
        prepare(set);
        CRecordSetWorkItemState_PedigreeAnalysis state(&set);
        std::atomic<bool> flag{false};
        const auto workOf = [&](qint32 number) {
            std::unique_ptr<CRecordSetWorkItemStep> step(
                state.CreateStep(TaskPedigreeAnalysis, RecordTypeFamily, number, CRecordSetWorkRequestPtr(), 0, 0));
            step->Work(&set, &flag, &flag, nullptr, 0, nullptr);
            return step;
        };
        if (!otherDelivers)
            workOf(other)->ReleaseBuffers(&set);
        std::unique_ptr<CRecordSetWorkItemStep> step = workOf(family);
        if (otherDelivers)
            Analyse(set, RecordTypeFamily, other);
        step->PrefetchForDelivery(&set);
        step->DeliverResults(&state, RecordTypeFamily, family, TaskPedigreeAnalysis, CRecordSetWorkRequestPtr(), 0,
                             nullptr, 0, nullptr);
        step->ReleaseBuffers(&set);
        const QString awaiting = QStringLiteral("? ? ? ? ? ? ?");
        for (ERecordType type : {RecordTypeFamily, RecordTypeIndividual, RecordTypeLitter}) {
            for (qint32 r = 1; r <= set.RecordCount(type); ++r) {
                const QString values = AnalysisValues(set, type, r);
                if (!otherDelivers || values != awaiting)
                    QCOMPARE(values, AnalysisValues(single, type, r));
            }
        }
        // Without a limit, F and ancestral F of an ancestral family are its own item's copies.
        for (qint32 filled : {family, other, damFamily})
            QVERIFY(AnalysisValues(set, RecordTypeFamily, filled) != awaiting);
    }

    // Through the engine: every awaiting value of every kind is computed, the same as one by one.
    void engineFillsEveryKind()
    {
        const QVector<CTestIndividual> individuals = RandomTestPedigree(3, 200);
        CRecordSet set;
        QVERIFY(Prepare(set, individuals, 4));
        CRecordSetWorkQueue& queue = *WorkQueueOf(set);
        queue.QueueMissingPropertyWork(nullptr);
        queue.RunQueuedWork();
        CRecordSet single;
        QVERIFY(Prepare(single, individuals, 4));
        for (qint32 family = 1; family <= single.FamilyCount(); ++family)
            Analyse(single, RecordTypeFamily, family);
        for (ERecordType type : {RecordTypeFamily, RecordTypeIndividual, RecordTypeLitter}) {
            QVERIFY(set.RecordCount(type) > 0);
            for (qint32 r = 1; r <= set.RecordCount(type); ++r) {
                const QString values = AnalysisValues(set, type, r);
                QVERIFY2(!values.contains(QLatin1Char('?')), qPrintable(values));
                if (type == RecordTypeFamily)
                    QCOMPARE(values, AnalysisValues(single, type, r));
            }
        }
        for (qint32 i = 1; i <= set.IndividualCount(); ++i) {
            const qint32 family = FamilyOf(set, i);
            QCOMPARE(AnalysisValues(set, RecordTypeIndividual, i), AnalysisValues(set, RecordTypeFamily, family));
        }
        QCOMPARE(queue.CachedResultsCount(), 0);
    }

    // Computing the same record set's values again, after they were all reset, gives the same values (the walks'
    // claims on families from the first run are then stale).
    void engineComputesAgainTheSame()
    {
        CRecordSet set;
        QVERIFY(Prepare(set, RandomTestPedigree(4, 200), 4));
        CRecordSetWorkQueue& queue = *WorkQueueOf(set);
        QStringList runs[2];
        for (QStringList& values : runs) {
            queue.QueueMissingPropertyWork(nullptr);
            queue.RunQueuedWork();
            for (ERecordType type : {RecordTypeFamily, RecordTypeIndividual, RecordTypeLitter}) {
                for (qint32 r = 1; r <= set.RecordCount(type); ++r) {
                    values << AnalysisValues(set, type, r);
                    SetPropertyStatesOfCodes(set.Record(type, r)->PropertyValues(),
                                             AnalysisCodes,
                                             PropertyStateAwaiting);
                }
            }
        }
        QVERIFY(!runs[0].join(QString()).contains(QLatin1Char('?')));
        QCOMPARE(runs[1], runs[0]);
    }

    // A second round of the same record set's values (awaiting again, as after a change of limit) shares the
    // walks as the first did: the first items' walks fill the same ancestral families, not only their own (the
    // first round's claims on families must not outlive it).
    void secondRoundSharesWalks()
    {
        CRecordSet set;
        QVERIFY(Prepare(set, RandomTestPedigree(6, 200), 16));
        SetMaximumDepthValues(set);
        CRecordSetWorkQueue& queue = *WorkQueueOf(set);
        constexpr int Steps = 3;
        QVector<qint32> filled[2];
        QStringList values[2];
        for (int round = 0; round < 2; ++round) {
            for (ERecordType type : {RecordTypeFamily, RecordTypeIndividual, RecordTypeLitter}) {
                for (qint32 r = 1; r <= set.RecordCount(type); ++r)
                    SetPropertyStatesOfCodes(set.Record(type, r)->PropertyValues(), AnalysisCodes,
                                             PropertyStateAwaiting);
            }
            queue.QueueMissingPropertyWork(nullptr);
            QCOMPARE(queue.RunQueuedWork(Steps), Steps);
            for (qint32 family = 1; family <= set.FamilyCount(); ++family) {
                if (!AnalysisValues(set, RecordTypeFamily, family).contains(QLatin1Char('?')))
                    filled[round] << family;
            }
            queue.RunQueuedWork();
            for (ERecordType type : {RecordTypeFamily, RecordTypeIndividual, RecordTypeLitter}) {
                for (qint32 r = 1; r <= set.RecordCount(type); ++r)
                    values[round] << AnalysisValues(set, type, r);
            }
        }
        QVERIFY2(filled[0].size() > Steps, qPrintable(QString::number(filled[0].size())));
        QCOMPARE(filled[1], filled[0]);
        QCOMPARE(values[1], values[0]);
    }

    void threadsComputeTheSame_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("otherLimit");
        QTest::addColumn<bool>("parentsFirst");
        QTest::addColumn<bool>("stopMidway");

        QTest::newRow("limit 4, then none") << 4 << -1 << true << false;
        QTest::newRow("no limit, then 3") << -1 << 3 << true << false;
        QTest::newRow("stopped midway") << 6 << 2 << true << true;
        QTest::newRow("parents not first") << 5 << -1 << false << true;
    }

    // On the engine's work threads (walks side by side sharing their claims on families, each thread recycling
    // its walks' arrays), stopped half-way and started again, then a second round with another limit: every
    // family's values are those of its analysis alone, and its individuals and litters copy them.
    void threadsComputeTheSame()
    {
        QFETCH(int, limit);
        QFETCH(int, otherLimit);
        QFETCH(bool, parentsFirst);
        QFETCH(bool, stopMidway);
        const QVector<CTestIndividual> individuals = RandomTestPedigree(11, 1500);
        SystemSettings::CreateInstance();
        SystemSettings::SetInstance(4, 0);
        CRecordSet set;
        QVERIFY(Prepare(set, individuals, limit));
        SetMaximumDepthValues(set);
        set.SetParentsBeforeOffspring(parentsFirst);
        CRecordSetWorkQueue& queue = *WorkQueueOf(set);
        for (int round = 0; round < 2; ++round) {
            const qint32 roundLimit = round == 0 ? limit : otherLimit;
            set.ComputeSettings().inbreedingGens = roundLimit;
            for (ERecordType type : {RecordTypeFamily, RecordTypeIndividual, RecordTypeLitter}) {
                for (qint32 r = 1; r <= set.RecordCount(type); ++r)
                    SetPropertyStatesOfCodes(set.Record(type, r)->PropertyValues(), AnalysisCodes,
                                             PropertyStateAwaiting);
            }
            queue.QueueMissingPropertyWork(nullptr);
            const qint64 total = queue.OutstandingWorkUnits();
            QVERIFY(total > set.FamilyCount());
            queue.StartWorkThreads(false, nullptr);
            if (stopMidway) {
                while (queue.OutstandingWorkUnits() == total)
                    std::this_thread::yield();
                queue.StopWorkThreads();
                queue.StartWorkThreads(false, nullptr);
            }
            QTRY_COMPARE_WITH_TIMEOUT(queue.OutstandingWorkUnits(), qint64(0), 60000);
            CRecordSet single;
            QVERIFY(Prepare(single, individuals, roundLimit));
            SetMaximumDepthValues(single);
            single.SetParentsBeforeOffspring(parentsFirst);
            for (qint32 family = 1; family <= single.FamilyCount(); ++family) {
                Analyse(single, RecordTypeFamily, family);
                const QString values = AnalysisValues(set, RecordTypeFamily, family);
                QVERIFY2(values == AnalysisValues(single, RecordTypeFamily, family),
                         qPrintable(QStringLiteral("round %1 family %2: %3").arg(round).arg(family).arg(values)));
                QVERIFY(!values.contains(QLatin1Char('?')));
            }
            for (qint32 i = 1; i <= set.IndividualCount(); ++i)
                QCOMPARE(AnalysisValues(set, RecordTypeIndividual, i), AnalysisValues(set, RecordTypeFamily, FamilyOf(set, i)));
            for (qint32 l = 1; l <= set.LitterCount(); ++l) {
                const qint32 family = set.LitterRecord(l)->FamilyNumber();
                QCOMPARE(AnalysisValues(set, RecordTypeLitter, l), AnalysisValues(set, RecordTypeFamily, family));
            }
        }
        queue.StopWorkThreads();
        SystemSettings::DestroyInstance();
    }

    // Parents numbered after their offspring change no figure.
    void parentsAfterOffspring()
    {
        const QVector<CTestIndividual> individuals = RandomTestPedigree(5, 120);
        CRecordSet set;
        QVERIFY(BuildTestPedigree(set, individuals).isEmpty());
        // The same pedigree numbered in reverse.
        CRecordSet reversed;
        QVERIFY(BuildTestPedigree(reversed, individuals).isEmpty());
        const qint32 n = set.IndividualCount();
        QVector<CParentsEntry>& table = reversed.ParentsTable();
        for (qint32 r = 1; r <= n; ++r) {
            const CParentsEntry pair = set.ParentsTable().at(r);
            table[n + 1 - r] = {pair.sire ? n + 1 - pair.sire : 0, pair.dam ? n + 1 - pair.dam : 0};
        }
        reversed.SetParentsBeforeOffspring(false);
        CWorkProgressPacer pacer(nullptr);
        for (qint32 family = 1; family <= set.FamilyCount(); ++family) {
            const qint32 sire = set.FamilyRecord(family)->SireNumber();
            const qint32 dam = set.FamilyRecord(family)->DamNumber();
            if (!sire && !dam)
                continue;
            for (int limit : {-1, 3}) {
                CPedigreeAnalysis a, b;
                QCOMPARE(AnalysePedigree(set, pacer, limit, sire, dam, 0, true, true, a), EPedigreeAnalysisOutcome::Done);
                QCOMPARE(AnalysePedigree(reversed, pacer, limit, sire ? n + 1 - sire : 0, dam ? n + 1 - dam : 0, 0,
                                         true, true, b),
                         EPedigreeAnalysisOutcome::Done);
                QCOMPARE(a.entries.size(), b.entries.size());
                const size_t last = a.entries.size() - 1;
                QVERIFY(std::fabs(a.F[last] - b.F[last]) < 1e-12);
                QVERIFY(std::fabs(a.ancestralF[last] - b.ancestralF[last]) < 1e-12);
                QCOMPARE(a.entries[last].occurrences, b.entries[last].occurrences);
                QCOMPARE(a.entries[last].deepest, b.entries[last].deepest);
                QCOMPARE(a.entries[last].missingDepth, b.entries[last].missingDepth);
            }
            // The local pedigree of the walked records puts every parent first.
            QVector<qint32> ancestors;
            RecordPositionIndex map(reversed, n);
            QVERIFY(CollectAncestors(reversed, pacer, -1, sire ? n + 1 - sire : 0, dam ? n + 1 - dam : 0, nullptr,
                                     &ancestors, map));
            CLocalPedigree local;
            map.Clear();
            QVERIFY(BuildLocalPedigree(reversed, local, pacer, ancestors, false, map));
            QCOMPARE(local.Count(), ancestors.size());
            for (qint32 i = 1; i <= local.Count(); ++i) {
                QVERIFY(local.parents.at(i).sire < i && local.parents.at(i).dam < i);
                QCOMPARE(ancestors.at(local.inputPosition.at(i)), local.members.at(i));
            }
        }
    }

    // Out of memory during the walk: the values are marked in error, and individuals copy the error.
    void allocationFailureGivesErrors()
    {
        CRecordSet set;
        QVERIFY(Prepare(set, RandomTestPedigree(2, 60), 5));
        const qint32 individual = set.IndividualCount();
        const qint32 family = FamilyOf(set, individual);
        CRecordSetWorkItemState_PedigreeAnalysis state(&set);
        std::unique_ptr<CRecordSetWorkItemStep> step(
            state.CreateStep(TaskPedigreeAnalysis, RecordTypeFamily, family, CRecordSetWorkRequestPtr(), 0, 0));
        std::atomic<bool> flag{false};
        failAllocations = true;
        step->Work(&set, &flag, &flag, nullptr, 0, nullptr);
        failAllocations = false;
        step->DeliverResults(&state, RecordTypeFamily, family, TaskPedigreeAnalysis, CRecordSetWorkRequestPtr(), 0,
                             nullptr, 0, nullptr);
        step->ReleaseBuffers(&set);
        QCOMPARE(AnalysisValues(set, RecordTypeFamily, family), QStringLiteral("E E E E E E E"));
        Analyse(set, RecordTypeIndividual, individual);
        QCOMPARE(AnalysisValues(set, RecordTypeIndividual, individual), QStringLiteral("E E E E E E E"));
    }

    // A family whose item ran out of memory before its work could start (no state or step) keeps its values
    // awaiting; its individuals' items, released behind it, then copy errors, not 0s.
    void memberOfFamilyLeftAwaitingGetsErrors()
    {
        CRecordSet set;
        QVERIFY(Prepare(set, RandomTestPedigree(2, 60), 5));
        const qint32 individual = set.IndividualCount();
        QVERIFY(FamilyOf(set, individual) >= 1);
        Analyse(set, RecordTypeIndividual, individual);
        QCOMPARE(AnalysisValues(set, RecordTypeFamily, FamilyOf(set, individual)), QStringLiteral("? ? ? ? ? ? ?"));
        QCOMPARE(AnalysisValues(set, RecordTypeIndividual, individual), QStringLiteral("E E E E E E E"));
    }

    void summaryOfGenerationCounts()
    {
        AncestorGenerationCounts counts;
        counts.Add(2, false);
        counts.Add(2, true);
        counts.Add(3, true, 2);
        const AncestorSummary summary = SummariseGenerationCounts(counts);
        QCOMPARE(summary.paternal.firstGeneration, 2);
        QCOMPARE(summary.paternal.lastGeneration, 2);
        QCOMPARE(summary.maternal.firstGeneration, 2);
        QCOMPARE(summary.maternal.lastGeneration, 3);
        QCOMPARE(summary.maternal.occurrences, qint64(3));
        QCOMPARE(summary.both.occurrences, qint64(4));
        QCOMPARE(summary.both.blood, 0.75);
        counts.Add(4, false, PathCountMax);
        counts.Add(4, true, 5);
        QCOMPARE(SummariseGenerationCounts(counts).both.occurrences, PathCountMax);
    }

    // With some ancestors wanted, every entry given equals the walk's entry of its record, bit for bit (the
    // generation may be a deeper one: the values above it are the same), over random pedigrees with loops and
    // limits, a line whose paths overflow 64 bits and whose later pedigrees are deeper than the kept sets, and
    // crossed lines. Without a cut they come from the whole-pedigree values (walked when deeper than the kept
    // sets): the pair and the wanted ancestors reached through wanted ones; with one from the walk, the pair's
    // entry alone when neither parent is wanted.
    void wantedAncestorsEqualWalk_data()
    {
        QTest::addColumn<QVector<CTestIndividual>>("individuals");
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("wantedEvery"); // records wanted: 0 none, 1 all, 2 the even ones
        for (quint32 seed = 1; seed <= 3; ++seed) {
            for (int limit = -1; limit <= 6; ++limit)
                QTest::addRow("seed %u, limit %d", seed, limit) << RandomTestPedigree(seed, 300) << limit << int(seed - 1);
        }
        QTest::newRow("full-sib line, no limit") << FullSibLine(71) << -1 << 0;
        QTest::newRow("full-sib line, limit 60, all wanted") << FullSibLine(71) << 60 << 1;
        QTest::newRow("crossed lines, limit 16") << CrossedLines(60) << 16 << 2;
    }
    void wantedAncestorsEqualWalk()
    {
        QFETCH(QVector<CTestIndividual>, individuals);
        QFETCH(int, limit);
        QFETCH(int, wantedEvery);
        CRecordSet set;
        QVERIFY(BuildTestPedigree(set, individuals).isEmpty());
        SetFullDepthInbreeding(set);
        const CWantedAncestor wanted = [wantedEvery](qint32 record) {
            return wantedEvery > 0 && record % wantedEvery == 0;
        };
        CWorkProgressPacer pacer(nullptr);
        int uncut = 0;
        for (qint32 family = 1; family <= set.FamilyCount(); ++family) {
            const CRecordFamily* record = set.FamilyRecord(family);
            const qint32 twin = record->OffspringList(OffspringAll).value(0);
            for (bool wantF : {true, false}) {
                CPedigreeAnalysis walked;
                CPedigreeAnalysis some;
                const EPedigreeAnalysisOutcome outcome = AnalysePedigree(
                    set, pacer, limit, record->SireNumber(), record->DamNumber(), twin, wantF, wantF, walked);
                QCOMPARE(AnalysePedigree(set, pacer, limit, record->SireNumber(), record->DamNumber(), twin, wantF,
                                         wantF, some, wanted),
                         outcome);
                if (outcome != EPedigreeAnalysisOutcome::Done)
                    continue;
                const QString difference = DifferenceFromWalk(set, {record->SireNumber(), record->DamNumber()},
                                                              wanted, wantF, walked, some);
                QVERIFY2(difference.isEmpty(), qPrintable(QStringLiteral("family %1%2").arg(family).arg(difference)));
                uncut += walked.cut ? 0 : 1;
            }
        }
        // The whole-pedigree values were made for the uncut ones.
        QVERIFY(uncut == 0 || set.WholePedigrees());
    }

    // A caller that wants F but not ancestral F, and says which ancestors it wants, as the work item does, gets the
    // pair's F computed only over the common ancestors of its sire and dam: bit for bit the F of the walk that
    // computes every entry's, and so are the F of the uncut entries; a cut entry's F is that too or left 0.
    // Over random pedigrees with inbreeding loops and unknown parents, with and without the full-depth
    // inbreeding, under limits that cut few or most of the walked records.
    void pairInbreedingEqualsWholeWalk_data()
    {
        QTest::addColumn<QVector<CTestIndividual>>("individuals");
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("wantedEvery"); // records wanted: 0 none, 1 all, 2 the even ones
        for (quint32 seed = 1; seed <= 2; ++seed) {
            for (int limit : {-1, 1, 3, 5, 8})
                QTest::addRow("seed %u, limit %d", seed, limit)
                    << RandomTestPedigree(seed, 300) << limit << int(limit + 3) % 3;
        }
        // Deeper, so that the records whose pedigree the limit cut are most of each walk.
        QTest::newRow("1000 animals, limit 7") << RandomTestPedigree(7, 1000) << 7 << 1;
        QTest::newRow("crossed lines, limit 16") << CrossedLines(60) << 16 << 1;
        QTest::newRow("full-sib line, limit 5") << FullSibLine(40) << 5 << 1;
    }
    void pairInbreedingEqualsWholeWalk()
    {
        QFETCH(QVector<CTestIndividual>, individuals);
        QFETCH(int, limit);
        QFETCH(int, wantedEvery);
        CRecordSet set;
        QVERIFY(BuildTestPedigree(set, individuals).isEmpty());
        SetFullDepthInbreeding(set);
        const CWantedAncestor wanted = [wantedEvery](qint32 record) {
            return wantedEvery > 0 && record % wantedEvery == 0;
        };
        CWorkProgressPacer pacer(nullptr);
        int cutEntriesLeftOut = 0;
        for (bool known : {true, false}) {
            const QVector<double> full = set.FullDepthInbreeding();
            if (!known)
                set.FullDepthInbreeding() = QVector<double>();
            for (qint32 family = 1; family <= set.FamilyCount(); ++family) {
                const CRecordFamily* record = set.FamilyRecord(family);
                const qint32 twin = record->OffspringList(OffspringAll).value(0);
                CPedigreeAnalysis whole;
                CPedigreeAnalysis pair;
                const EPedigreeAnalysisOutcome outcome = AnalysePedigree(
                    set, pacer, limit, record->SireNumber(), record->DamNumber(), twin, true, false, whole);
                QCOMPARE(AnalysePedigree(set, pacer, limit, record->SireNumber(), record->DamNumber(), twin, true,
                                         false, pair, wanted),
                         outcome);
                if (outcome != EPedigreeAnalysisOutcome::Done)
                    continue;
                const QString where = QStringLiteral("family %1, full-depth F %2").arg(family).arg(known);
                QVERIFY2(std::memcmp(&pair.F.back(), &whole.F.back(), sizeof(double)) == 0, qPrintable(where));
                std::map<qint32, size_t> wholeEntry;
                for (size_t e = 0; e < whole.entries.size(); ++e)
                    wholeEntry[whole.entries[e].node] = e;
                for (size_t e = 0; e + 1 < pair.entries.size(); ++e) {
                    const double want = whole.F[wholeEntry.at(pair.entries[e].node)];
                    const bool same = std::memcmp(&pair.F[e], &want, sizeof(double)) == 0;
                    QVERIFY2(same || (pair.entries[e].occurrences < 0 && pair.F[e] == 0.0),
                             qPrintable(where + QStringLiteral(" record %1").arg(pair.entries[e].node)));
                    cutEntriesLeftOut += same ? 0 : 1;
                }
            }
            set.FullDepthInbreeding() = full;
        }
        // The cut entries whose F the pair's does not depend on were left out somewhere, when any was cut.
        if (limit >= 3 && wantedEvery == 1 && individuals.size() > 100)
            QVERIFY(cutEntriesLeftOut > 0);
    }

    // Without the full-depth inbreeding every walked record's F is computed over the walk: bit for bit what the
    // pass over all sires gives for the walked records, linked as in the walk (parents first), whichever way the
    // walk takes for them: over pedigrees with many sires side by side and inbreeding loops, cut by limits or
    // not, and over lines longer than the contributions stay exact in.
    void walkInbreedingEqualsPassOverAllSires_data()
    {
        QTest::addColumn<QVector<CTestIndividual>>("individuals");
        QTest::addColumn<int>("limit");
        for (int limit : {-1, 4, 9})
            QTest::addRow("1000 animals, limit %d", limit) << RandomTestPedigree(11, 1000) << limit;
        QTest::newRow("crossed lines, no limit") << CrossedLines(60) << -1;
        QTest::newRow("crossed lines, limit 50") << CrossedLines(60) << 50;
        QTest::newRow("full-sib line, no limit") << FullSibLine(71) << -1;
    }
    void walkInbreedingEqualsPassOverAllSires()
    {
        QFETCH(QVector<CTestIndividual>, individuals);
        QFETCH(int, limit);
        CRecordSet set;
        QVERIFY(BuildTestPedigree(set, individuals).isEmpty());
        CWorkProgressPacer pacer(nullptr);
        int computed = 0;
        for (qint32 family = 1; family <= set.FamilyCount(); family += 3) {
            const CRecordFamily* record = set.FamilyRecord(family);
            CPedigreeAnalysis analysis;
            if (AnalysePedigree(set, pacer, limit, record->SireNumber(), record->DamNumber(),
                                record->OffspringList(OffspringAll).value(0), true, true,
                                analysis) != EPedigreeAnalysisOutcome::Done)
                continue;
            const size_t count = analysis.entries.size();
            std::vector<CParentsEntry> local(count + 1);
            for (size_t e = 0; e < count; ++e)
                local[e + 1] = {analysis.links[e].sire + 1, analysis.links[e].dam + 1};
            std::vector<double> F(count + 1, 0.0);
            QVERIFY(ComputeAllInbreeding(local.data(), qint32(count), F.data(), nullptr, nullptr, nullptr, nullptr));
            for (size_t e = 0; e < count; ++e) {
                QVERIFY2(std::memcmp(&analysis.F[e], &F[e + 1], sizeof(double)) == 0,
                         qPrintable(QStringLiteral("family %1 record %2").arg(family).arg(analysis.entries[e].node)));
                computed += F[e + 1] > 0.0 ? 1 : 0;
            }
        }
        QVERIFY(computed > 0);
    }

    // Walks on several threads share the record set's whole-pedigree values, which the first walk that wants them
    // makes while the others wait, and the sets of ancestors that the counts make and publish without a lock: every
    // walk's entries equal its walk of every ancestor, also while one thread's walks are stopped (its making of
    // the values then ends early, and another thread makes them).
    void wholePedigreesSharedByThreads()
    {
        CRecordSet set;
        QVERIFY(BuildTestPedigree(set, RandomTestPedigree(8, 5000)).isEmpty());
        SetFullDepthInbreeding(set);
        const CWantedAncestor wanted = [](qint32 record) { return record % 3 != 0; };
        constexpr int Threads = 4;
        QString differences[Threads];
        int summarised[Threads] = {};
        std::atomic<bool> stop{true};
        std::atomic<int> ready{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < Threads; ++t) {
            threads.emplace_back([&, t] {
                CWorkProgressPacer pacer(nullptr, nullptr, t == 0 ? &stop : nullptr);
                CWorkProgressPacer unstopped(nullptr);
                CPedigreeAnalysis walked;
                CPedigreeAnalysis some;
                ++ready;
                while (ready.load() < Threads)
                    std::this_thread::yield();
                // The same families on every thread, at once: their walks make and read the same sets.
                for (qint32 family = 1; family <= set.FamilyCount() && differences[t].isEmpty(); family += 64) {
                    const CRecordFamily* record = set.FamilyRecord(family);
                    const CParentsEntry pair{record->SireNumber(), record->DamNumber()};
                    const qint32 twin = record->OffspringList(OffspringAll).value(0);
                    const EPedigreeAnalysisOutcome outcome =
                        AnalysePedigree(set, pacer, -1, pair.sire, pair.dam, twin, true, true, some, wanted);
                    if (outcome != EPedigreeAnalysisOutcome::Done) {
                        if (t != 0 && outcome != EPedigreeAnalysisOutcome::NoParents)
                            differences[t] = QStringLiteral("family %1 not done").arg(family);
                        continue;
                    }
                    AnalysePedigree(set, unstopped, -1, pair.sire, pair.dam, twin, true, true, walked);
                    const QString difference = DifferenceFromWalk(set, pair, wanted, true, walked, some);
                    if (!difference.isEmpty())
                        differences[t] = QStringLiteral("family %1%2").arg(family).arg(difference);
                    summarised[t] += some.entryAncestors.empty() ? 0 : 1;
                }
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        for (int t = 0; t < Threads; ++t)
            QVERIFY2(differences[t].isEmpty(), qPrintable(QStringLiteral("thread %1: ").arg(t) + differences[t]));
        QVERIFY(summarised[1] + summarised[2] + summarised[3] > 0);
        QVERIFY(set.WholePedigrees());
    }

    // A stop raised while a pair's wanted ancestors are gathered from the whole-pedigree values ends the analysis
    // within a few of them, as a walk's does, rather than after counting every one's ancestors.
    void stopWhileGatheringWantedAncestors()
    {
        // Ten generations of 100 males and 100 females, their parents from the generation before.
        QVector<CTestIndividual> individuals;
        QRandomGenerator random(9);
        for (int g = 0; g < 10; ++g) {
            const qint32 before = 200 * (g - 1);
            for (int k = 0; k < 200; ++k) {
                const qint32 sire = g ? before + 1 + 2 * int(random.bounded(100)) : 0;
                const qint32 dam = g ? before + 2 + 2 * int(random.bounded(100)) : 0;
                individuals.append({sire, dam, k % 2 ? IndividualFemaleGiven : IndividualMaleGiven,
                                    Day(1, 1, 2000 + g), CCmnDate()});
            }
        }
        CRecordSet set;
        QVERIFY(BuildTestPedigree(set, individuals).isEmpty());
        SetFullDepthInbreeding(set);
        CWorkProgressPacer unstopped(nullptr);
        CPedigreeAnalysis analysis;
        // The youngest pair given from the whole-pedigree values with many wanted ancestors.
        const CWantedAncestor all = [](qint32) { return true; };
        qint32 family = set.FamilyCount();
        for (; family >= 1; --family) {
            const CRecordFamily* record = set.FamilyRecord(family);
            if (AnalysePedigree(set, unstopped, -1, record->SireNumber(), record->DamNumber(),
                                record->OffspringList(OffspringAll).value(0), true, true, analysis, all) ==
                    EPedigreeAnalysisOutcome::Done &&
                analysis.entryAncestors.size() > 400)
                break;
        }
        QVERIFY(family >= 1);
        const CRecordFamily* record = set.FamilyRecord(family);
        std::atomic<bool> stop{false};
        int asked = 0;
        CWorkProgressPacer pacer(nullptr, nullptr, &stop);
        QCOMPARE(AnalysePedigree(set, pacer, -1, record->SireNumber(), record->DamNumber(),
                                 record->OffspringList(OffspringAll).value(0), true, true, analysis,
                                 [&](qint32) {
                                     stop = true;
                                     ++asked;
                                     return true;
                                 }),
                 EPedigreeAnalysisOutcome::Stopped);
        QVERIFY2(asked <= 256, qPrintable(QString::number(asked)));
    }

    // The whole-pedigree values equal those of each individual's own pair walked without a limit; they are made once
    // for the record set's parents and inbreeding, again when either changes, and not at all without full-depth
    // inbreeding, with parents after offspring, or without memory.
    void wholePedigreesFollowTheirData()
    {
        CRecordSet set;
        QVERIFY(BuildTestPedigree(set, RandomTestPedigree(6, 200)).isEmpty());
        const qint32 n = set.IndividualCount();
        const CParentsEntry youngest = set.ParentsTable().at(n);
        CWorkProgressPacer pacer(nullptr);
        QVERIFY(!CWholePedigrees::Of(set, pacer, youngest));
        SetFullDepthInbreeding(set);
        const std::shared_ptr<const CWholePedigrees> made = CWholePedigrees::Of(set, pacer, youngest);
        QVERIFY(made);
        QCOMPARE(CWholePedigrees::Of(set, pacer, youngest), made);
        for (qint32 r = 1; r <= n; ++r) {
            const CParentsEntry parents = set.ParentsTable().at(r);
            const CWholePedigrees::CValues& values = made->Values(r);
            CPedigreeAnalysis analysis;
            if (AnalysePedigree(set, pacer, -1, parents.sire, parents.dam, r, true, true, analysis) ==
                EPedigreeAnalysisOutcome::NoParents) {
                QCOMPARE(values.height, 0);
                QCOMPARE(values.missing, 0);
                QCOMPARE(values.paths, qint64(0));
                continue;
            }
            const CPedigreeWalkEntry& entry = analysis.entries.back();
            QCOMPARE(values.height, entry.deepest);
            QCOMPARE(values.missing, entry.missingDepth - 1);
            QCOMPARE(values.paths, entry.occurrences);
            QVERIFY(values.ancestralF == analysis.ancestralF.back());
        }
        // Other inbreeding data, parents changed in place.
        QVector<double> F = set.FullDepthInbreeding();
        F.detach();
        set.FullDepthInbreeding() = F;
        const std::shared_ptr<const CWholePedigrees> again = CWholePedigrees::Of(set, pacer, youngest);
        QVERIFY(again && again != made);
        const qint32 founder = 1;
        QCOMPARE(set.ParentsTable().at(n).sire == 0 ? 0 : 1, 1);
        set.ParentsTable()[n].sire = founder;
        const std::shared_ptr<const CWholePedigrees> changed = CWholePedigrees::Of(set, pacer, youngest);
        QVERIFY(changed && changed != again);
        QCOMPARE(changed->Values(n).height, qMax(1, 1 + changed->Values(set.ParentsTable().at(n).dam).height));
        // Out of memory: none, and the walk reports it; made once memory is back.
        F.detach();
        set.FullDepthInbreeding() = F;
        failAllocations = true;
        const std::shared_ptr<const CWholePedigrees> none = CWholePedigrees::Of(set, pacer, youngest);
        failAllocations = false;
        QVERIFY(!none);
        QVERIFY(CWholePedigrees::Of(set, pacer, youngest));
        set.SetParentsBeforeOffspring(false);
        QVERIFY(!CWholePedigrees::Of(set, pacer, youngest));
        set.ClearRecordSet();
        QVERIFY(!set.WholePedigrees());
    }

    // The whole-pedigree values hold the parents table and the inbreeding they were made from (tens of megabytes
    // at a million animals): a configuration pass that computes the inbreeding again, and a parents table built
    // again, let them go at once instead of when the next walk or a clear replaces them.
    void wholePedigreesGoWithTheirData()
    {
        CRecordSet set;
        QVERIFY(BuildTestPedigree(set, RandomTestPedigree(8, 200)).isEmpty());
        const qint32 n = set.IndividualCount();
        const CParentsEntry youngest = set.ParentsTable().at(n);
        CWorkProgressPacer pacer(nullptr);
        SetFullDepthInbreeding(set);
        std::weak_ptr<const CWholePedigrees> made = CWholePedigrees::Of(set, pacer, youngest);
        QVERIFY(!made.expired());
        CConfigureRecordSetOptions options;
        options.full = true;
        options.showMessages = false;
        options.enabled = {CRecordCodePair(RecordTypeIndividual, 0x500000)};
        QVERIFY(!ConfigureRecordSet(set, DocumentGeneralSettings(), options).cancelled);
        QVERIFY(made.expired());
        QCOMPARE(set.FullDepthInbreeding().size(), n + 1);
        made = CWholePedigrees::Of(set, pacer, youngest);
        QVERIFY(!made.expired());
        set.BuildParentsTable();
        QVERIFY(made.expired());
        // Made again from the new table.
        QVERIFY(CWholePedigrees::Of(set, pacer, youngest));
    }

    // A pair whose parents' sire lines (dams where sires are unknown) are deeper than the kept sets makes no
    // whole-pedigree values: its
    // pedigree would not use them. One of the same record set's shallower pairs makes them.
    void wholePedigreesNotMadeForDeepLines()
    {
        CRecordSet set;
        QVERIFY(BuildTestPedigree(set, FullSibLine(71)).isEmpty());
        SetFullDepthInbreeding(set);
        CWorkProgressPacer pacer(nullptr);
        const qint32 n = set.IndividualCount();
        QVERIFY(!CWholePedigrees::Of(set, pacer, set.ParentsTable().at(n)));
        QVERIFY(!set.WholePedigrees());
        CPedigreeAnalysis analysis;
        QCOMPARE(AnalysePedigree(set, pacer, -1, set.ParentsTable().at(n).sire, set.ParentsTable().at(n).dam, n, true,
                                 true, analysis, [](qint32) { return false; }),
                 EPedigreeAnalysisOutcome::Done);
        QVERIFY(!set.WholePedigrees());
        QCOMPARE(analysis.ancestors, 140);
        QVERIFY(CWholePedigrees::Of(set, pacer, set.ParentsTable().at(2 * CWholePedigrees::MaxSetHeight)));
    }

    // A thread's walks after a walk large enough for the thread to give its memory back equal the same walks on a
    // fresh thread: a small one, the large one again; cut, the large one computes inbreeding over its records.
    void walksAfterLargeWalk_data()
    {
        QTest::addColumn<int>("limit");
        QTest::newRow("no limit") << -1;
        QTest::newRow("limit 14") << 14;
    }
    void walksAfterLargeWalk()
    {
        QFETCH(int, limit);
        CRecordSet set;
        QVERIFY(BuildTestPedigree(set, AncestorTree(16)).isEmpty());
        SetFullDepthInbreeding(set);
        const auto analyse = [&](qint32 family, CPedigreeAnalysis& analysis) {
            return AnalyseFamilyPair(set, family, limit, analysis);
        };
        const qint32 families[2] = {FamilyOf(set, set.IndividualCount() - 20), FamilyOf(set, set.IndividualCount())};
        CPedigreeAnalysis fresh[2];
        EPedigreeAnalysisOutcome outcomes[2] = {};
        for (int k = 0; k < 2; ++k)
            std::thread([&, k] { outcomes[k] = analyse(families[k], fresh[k]); }).join();
        QCOMPARE(outcomes[0], EPedigreeAnalysisOutcome::Done);
        QCOMPARE(outcomes[1], EPedigreeAnalysisOutcome::Done);
        QVERIFY2(fresh[1].entries.size() > 30000, "the walk is too small to give memory back");
        QCOMPARE(fresh[1].cut, limit >= 0);
        for (int k : {1, 0, 1}) {
            CPedigreeAnalysis again;
            QCOMPARE(analyse(families[k], again), EPedigreeAnalysisOutcome::Done);
            const QString difference = WalkDifference(again, fresh[k]);
            QVERIFY2(difference.isEmpty(), qPrintable(QStringLiteral("family %1 %2").arg(families[k]).arg(difference)));
        }
    }

    // A thread's walks one after the other, each over thousands of ancestors that the one before also met at
    // other positions, equal the same walks on fresh threads: every walk starts from an index emptied of the
    // last one's records, also when they were too many to list one by one.
    void walksAfterWalksOfThousands_data()
    {
        QTest::addColumn<int>("limit");
        QTest::newRow("no limit") << -1;
        QTest::newRow("limit 40") << 40;
    }
    void walksAfterWalksOfThousands()
    {
        QFETCH(int, limit);
        CRecordSet set;
        QVERIFY(BuildTestPedigree(set, RandomTestPedigree(21, 40000)).isEmpty());
        SetFullDepthInbreeding(set);
        const auto analyse = [&](qint32 family, CPedigreeAnalysis& analysis) {
            return AnalyseFamilyPair(set, family, limit, analysis);
        };
        // The last families, youngest first.
        std::vector<qint32> families;
        for (qint32 family = set.FamilyCount(); family >= 1 && families.size() < 6; --family) {
            const CRecordFamily* record = set.FamilyRecord(family);
            if (record->SireNumber() && record->DamNumber())
                families.push_back(family);
        }
        std::vector<CPedigreeAnalysis> fresh(families.size()), again(families.size());
        std::vector<EPedigreeAnalysisOutcome> outcomes(2 * families.size());
        for (size_t k = 0; k < families.size(); ++k)
            std::thread([&, k] { outcomes[k] = analyse(families[k], fresh[k]); }).join();
        std::thread([&] {
            for (size_t k = 0; k < families.size(); ++k)
                outcomes[families.size() + k] = analyse(families[k], again[k]);
        }).join();
        for (EPedigreeAnalysisOutcome outcome : outcomes)
            QCOMPARE(outcome, EPedigreeAnalysisOutcome::Done);
        QVERIFY2(fresh[0].entries.size() > 5000, qPrintable(QString::number(fresh[0].entries.size())));
        for (size_t k = 0; k < families.size(); ++k) {
            const QString difference = WalkDifference(again[k], fresh[k]);
            QVERIFY2(difference.isEmpty(), qPrintable(QStringLiteral("family %1 %2").arg(families[k]).arg(difference)));
        }
    }

    // A thread's walk over a larger record set than it walked before, and over the smaller one again, equal the
    // same walks on fresh threads: the room a thread keeps for the records of one set grows for a larger one.
    void walksOverLargerRecordSet_data() { walksAfterLargeWalk_data(); }
    void walksOverLargerRecordSet()
    {
        QFETCH(int, limit);
        CRecordSet sets[2];
        QVERIFY(BuildTestPedigree(sets[0], AncestorTree(9)).isEmpty());
        QVERIFY(BuildTestPedigree(sets[1], AncestorTree(16)).isEmpty());
        const auto analyse = [limit](CRecordSet& set, CPedigreeAnalysis& analysis) {
            return AnalyseFamilyPair(set, set.IndividualRecord(set.IndividualCount())->FamilyNumber(), limit, analysis);
        };
        CPedigreeAnalysis fresh[2];
        EPedigreeAnalysisOutcome outcomes[5] = {};
        for (int k = 0; k < 2; ++k) {
            SetFullDepthInbreeding(sets[k]);
            std::thread([&, k] { outcomes[k] = analyse(sets[k], fresh[k]); }).join();
        }
        CPedigreeAnalysis again[3];
        std::thread([&] {
            for (int w = 0; w < 3; ++w)
                outcomes[2 + w] = analyse(sets[w % 2], again[w]);
        }).join();
        for (EPedigreeAnalysisOutcome outcome : outcomes)
            QCOMPARE(outcome, EPedigreeAnalysisOutcome::Done);
        QVERIFY2(fresh[1].entries.size() > 16 * fresh[0].entries.size(), "the larger walk is too small");
        for (int w = 0; w < 3; ++w) {
            const QString difference = WalkDifference(again[w], fresh[w % 2]);
            QVERIFY2(difference.isEmpty(), qPrintable(QStringLiteral("walk %1 %2").arg(w).arg(difference)));
        }
    }
};

QTEST_GUILESS_MAIN(TestPedigreeAnalysis)
#include "tst_pedigreeanalysis.moc"
