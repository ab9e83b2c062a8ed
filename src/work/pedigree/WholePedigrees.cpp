#include "WholePedigrees.h"

#include "Inbreeding.h"
#include "WorkProgressPacer.h"

#include "CmnMappedArray.h"
#include "CmnSystemMemory.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <new>
#include <thread>

namespace {

// Stands for a set whose merge would cost too much for what it gives: no count tries to make it again.
const qint32 TooCostly[1] = {-1};

// The work a count may spend making missing sets, in members merged: about one walk's.
constexpr qint64 WorkPerCount = 1 << 16;

// Most pieces a merge takes: the sire's set, and per dam of the dam line the dam and her sire's set.
constexpr int MaxPieces = 2 * (CWholePedigrees::MaxSetHeight + 2);

// One mark per individual, all clear between merges, and the members of the last merge.
struct CMergeScratch
{
    std::vector<quint64> marks;
    std::vector<qint32> members;
};

thread_local CMergeScratch mergeScratch;

std::mutex makeMutex;
// The lock of the making of the occurrences within a limit.
std::mutex occurrencesMutex;

// Takes the lock while another thread makes what it guards, but sees a stop at once, since stopping the work
// threads waits for every one of them; false when the pacer stopped.
bool LockPolling(std::unique_lock<std::mutex>& locker, CWorkProgressPacer& pacer)
{
    while (!locker.try_lock()) {
        if (!pacer.Poll(0))
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace

class CWholePedigrees::COccurrences
{
public:
    COccurrences(qint32 generations, CmnMappedArray<qint64>&& counts)
        : generations(generations), counts(std::move(counts))
    {
    }
    qint64 Of(qint32 record) const { return counts[size_t(record)]; }
    const qint32 generations;

private:
    CmnMappedArray<qint64> counts;
};

CWholePedigrees::CWholePedigrees(const CRecordSet& recordSet)
    : parents(recordSet.ParentsTable()), inbreeding(recordSet.FullDepthInbreeding()), n(recordSet.IndividualCount())
{
}

CWholePedigrees::~CWholePedigrees()
{
    if (!sets)
        return;
    for (qint32 r = 0; r <= n; ++r) {
        const qint32* set = sets[size_t(r)].load(std::memory_order_relaxed);
        if (set != TooCostly)
            delete[] set;
    }
}

std::shared_ptr<const CWholePedigrees> CWholePedigrees::Of(const CRecordSet& recordSet, CWorkProgressPacer& pacer,
                                                           CParentsEntry pair)
{
    const qint32 n = recordSet.IndividualCount();
    if (n < 1 || !recordSet.ParentsBeforeOffspring() || recordSet.ParentsTable().size() != n + 1 ||
        recordSet.FullDepthInbreeding().size() != n + 1)
        return nullptr;
    std::shared_ptr<const CWholePedigrees> kept = recordSet.WholePedigrees();
    if (!kept || !kept->Matches(recordSet)) {
        const CParentsEntry* table = recordSet.ParentsTable().constData();
        for (qint32 parent : {pair.sire, pair.dam}) {
            qint32 height = 0;
            for (qint32 r = parent; r >= 1 && r <= n && height <= MaxSetHeight; ++height)
                r = table[r].sire ? table[r].sire : table[r].dam;
            if (height > MaxSetHeight)
                return nullptr;
        }
        std::unique_lock<std::mutex> locker(makeMutex, std::defer_lock);
        if (!LockPolling(locker, pacer))
            return nullptr;
        kept = recordSet.WholePedigrees();
        if (!kept || !kept->Matches(recordSet)) {
            // A stopped pass leaves nothing behind: the next waiter would start one again only to stop.
            if (!pacer.Poll(0))
                return nullptr;
            std::shared_ptr<CWholePedigrees> made;
            try {
                made.reset(new CWholePedigrees(recordSet));
                // Shared data only: a copy (a record set whose vectors cannot be shared) would never match.
                if (!made->Matches(recordSet))
                    return nullptr;
                const EMade outcome = made->Make(pacer);
                if (outcome == EMade::Stopped)
                    return nullptr;
                made->usable = outcome == EMade::Done;
            } catch (const std::bad_alloc&) {
                if (!made)
                    return nullptr;
                made->usable = false;
            }
            if (!made->usable) {
                // Remembered as unusable, so that the walks do not try again for the same data.
                made->values = std::vector<CValues>();
                made->sets.reset();
            }
            recordSet.SetWholePedigrees(made);
            kept = made;
        }
    }
    return kept->usable ? kept : nullptr;
}

bool CWholePedigrees::Matches(const CRecordSet& recordSet) const
{
    return n == recordSet.IndividualCount() && recordSet.ParentsBeforeOffspring() &&
           parents.constData() == recordSet.ParentsTable().constData() &&
           inbreeding.constData() == recordSet.FullDepthInbreeding().constData();
}

CWholePedigrees::EMade CWholePedigrees::Make(CWorkProgressPacer& pacer)
{
    const quint64 bytes = quint64(n + 1) * (sizeof(CValues) + sizeof(std::atomic<const qint32*>));
    if (bytes > (quint64(64) << 20) && bytes > CmnMemoryAvailable())
        return EMade::Unusable;
    // Filled record by record between polls: 24 bytes per individual of fresh pages, touched at once, held a
    // stop back for tens of milliseconds.
    values.reserve(size_t(n) + 1);
    values.emplace_back();
    sets.reset(new std::atomic<const qint32*>[size_t(n) + 1]());
    // Four members per individual on average, and a million more for small record sets.
    setSpace = 4 * qint64(n) + (qint64(1) << 20);
    const CParentsEntry* table = parents.constData();
    for (qint32 r = 1; r <= n; ++r) {
        if ((r & 4095) == 0 && !pacer.Poll(0))
            return EMade::Stopped;
        const CParentsEntry pair{Valid(table[r].sire), Valid(table[r].dam)};
        // The record set says that parents come first; a table that does not is not used.
        if (pair.sire >= r || pair.dam >= r)
            return EMade::Unusable;
        values.push_back(Combined(pair));
    }
    return EMade::Done;
}

CWholePedigrees::CValues CWholePedigrees::Combined(CParentsEntry pair) const
{
    CValues own;
    const auto term = [this](qint32 parent) {
        if (!parent)
            return 0.0;
        const double ancestral = values[size_t(parent)].ancestralF;
        return (1.0 - ancestral) * inbreeding[parent] + ancestral;
    };
    for (qint32 parent : {pair.sire, pair.dam}) {
        if (!parent) {
            own.missing = 0;
            continue;
        }
        const CValues& above = values[size_t(parent)];
        own.height = qMax(own.height, 1 + above.height);
        if (above.missing >= 0)
            own.missing = own.missing < 0 ? above.missing + 1 : qMin(own.missing, above.missing + 1);
        own.paths = SaturatingAdd(own.paths, SaturatingAdd(above.paths, 1));
    }
    own.ancestralF = 0.5 * (term(pair.sire) + term(pair.dam));
    return own;
}

std::shared_ptr<const CWholePedigrees::COccurrences> CWholePedigrees::OccurrencesWithin(qint32 generations,
                                                                                     CWorkProgressPacer& pacer) const
{
    std::shared_ptr<const COccurrences> kept = std::atomic_load(&occurrences);
    if (kept && kept->generations == generations)
        return kept;
    std::unique_lock<std::mutex> locker(occurrencesMutex, std::defer_lock);
    if (!LockPolling(locker, pacer))
        return nullptr;
    kept = std::atomic_load(&occurrences);
    if (kept && kept->generations == generations)
        return kept;
    // The counts within k generations and within k - 1, one array each; fresh room reads as zeros, the counts
    // within no generation.
    const quint64 bytes = 2 * quint64(n + 1) * sizeof(qint64);
    if (bytes > (quint64(64) << 20) && bytes > CmnMemoryAvailable())
        return nullptr;
    try {
        CmnMappedArray<qint64> within;
        CmnMappedArray<qint64> fewer;
        within.Reserve(size_t(n) + 1);
        fewer.Reserve(size_t(n) + 1);
        const CParentsEntry* table = parents.constData();
        for (qint32 k = 1; k <= generations; ++k) {
            std::swap(within, fewer);
            for (qint32 r = 1; r <= n; ++r) {
                if ((r & 4095) == 0 && !pacer.Poll(0))
                    return nullptr;
                qint64 count = 0;
                for (qint32 parent : {Valid(table[r].sire), Valid(table[r].dam)}) {
                    if (parent)
                        count = SaturatingAdd(count, SaturatingAdd(fewer[size_t(parent)], 1));
                }
                within[size_t(r)] = count;
            }
        }
        kept = std::make_shared<const COccurrences>(generations, std::move(within));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    std::atomic_store(&occurrences, kept);
    return kept;
}

CWholePedigrees::CValues CWholePedigrees::CombinedWithin(CParentsEntry pair, qint32 limit,
                                                         const COccurrences* within) const
{
    CValues own = Combined(pair);
    // Within the limit the whole pedigree: the limit cut nothing.
    if (own.height <= limit)
        return own;
    own.height = limit;
    if (own.missing > limit)
        own.missing = -1;
    own.paths = 0;
    for (qint32 parent : {Valid(pair.sire), Valid(pair.dam)}) {
        if (parent && limit >= 1)
            own.paths = SaturatingAdd(own.paths, SaturatingAdd(limit >= 2 ? within->Of(parent) : 0, 1));
    }
    return own;
}

qint32 CWholePedigrees::CountAncestors(qint32 sire, qint32 dam) const
{
    sire = Valid(sire);
    dam = Valid(dam);
    if ((sire && values[size_t(sire)].height > MaxSetHeight) || (dam && values[size_t(dam)].height > MaxSetHeight))
        return -1;
    qint64 work = WorkPerCount;
    try {
        const qint64 count = Merge(sire, dam, work, false);
        return count < 0 ? -1 : qint32(count);
    } catch (const std::bad_alloc&) {
        // The walk counts them then.
        return -1;
    }
}

const qint32* CWholePedigrees::SetOf(qint32 sire, qint64& work) const
{
    std::atomic<const qint32*>& slot = sets[size_t(sire)];
    const qint32* set = slot.load(std::memory_order_acquire);
    if (set)
        return set == TooCostly ? nullptr : set;
    const qint64 merged = Merge(Valid(parents.at(sire).sire), Valid(parents.at(sire).dam), work, true);
    const qint32* expected = nullptr;
    if (merged == -2) {
        slot.compare_exchange_strong(expected, TooCostly, std::memory_order_acq_rel);
        return nullptr;
    }
    if (merged < 0)
        return nullptr;
    const qint64 size = merged + 2; // the count, the ancestors, the sire
    if (setSpace.fetch_sub(size, std::memory_order_relaxed) < size) {
        setSpace.fetch_add(size, std::memory_order_relaxed);
        return nullptr;
    }
    qint32* made = new (std::nothrow) qint32[size_t(size)];
    if (!made) {
        setSpace.fetch_add(size, std::memory_order_relaxed);
        return nullptr;
    }
    made[0] = qint32(merged + 1);
    std::copy(mergeScratch.members.begin(), mergeScratch.members.begin() + merged, made + 1);
    made[size - 1] = sire;
    if (!slot.compare_exchange_strong(expected, made, std::memory_order_acq_rel)) {
        // Another thread made it meanwhile.
        delete[] made;
        setSpace.fetch_add(size, std::memory_order_relaxed);
        return expected == TooCostly ? nullptr : expected;
    }
    return made;
}

qint64 CWholePedigrees::Merge(qint32 sire, qint32 dam, qint64& work, bool listing) const
{
    // The sets of the sire and of each sire of the dam line, made first (each merge of their own is over before
    // this one marks anything), and the records taken one by one: the dams, and sires without known parents.
    const qint32* pieces[MaxPieces];
    qint32 singles[MaxPieces];
    int pieceCount = 0;
    int singleCount = 0;
    qint64 members = 0;
    qint64 largest = 0;
    const auto take = [&](qint32 male) {
        // A set once made is taken without reading the male's parents, which would wait on memory once more per
        // piece: only a male with parents has one.
        const qint32* set = sets[size_t(male)].load(std::memory_order_acquire);
        if (!set) {
            const CParentsEntry above = parents.at(male);
            if (!Valid(above.sire) && !Valid(above.dam)) {
                singles[singleCount++] = male;
                return true;
            }
            set = SetOf(male, work);
        } else if (set == TooCostly) {
            set = nullptr;
        }
        if (!set)
            return false;
        pieces[pieceCount++] = set;
        members += set[0];
        largest = qMax(largest, qint64(set[0]));
        return true;
    };
    if (sire && !take(sire))
        return -1;
    for (qint32 female = dam; female; female = Valid(parents.at(female).dam)) {
        // Bounded by the heights: a longer dam line means parents that do not come first.
        if (singleCount + 2 > MaxPieces || pieceCount + 1 > MaxPieces)
            return -1;
        singles[singleCount++] = female;
        const qint32 male = Valid(parents.at(female).sire);
        if (male && !take(male))
            return -1;
    }
    members += singleCount;
    if (members > 8 * largest + 4096)
        return -2;
    if (members > work)
        return -1;
    work -= members;

    CMergeScratch& scratch = mergeScratch;
    const size_t words = size_t(n) / 64 + 1;
    if (scratch.marks.size() != words)
        scratch.marks.assign(words, 0);
    quint64* marks = scratch.marks.data();
    if (!listing && pieceCount > 0) {
        // Only counted: the largest set (a set has no member twice) is looked up in the marks of the others, not
        // marked itself, and only the others' marks are cleared after.
        int kept = 0;
        for (int p = 1; p < pieceCount; ++p)
            kept = pieces[p][0] > pieces[kept][0] ? p : kept;
        qint64 count = 0;
        const auto mark = [&](qint32 record) {
            quint64& word = marks[size_t(record) / 64];
            const quint64 bit = quint64(1) << (record % 64);
            count += (word & bit) ? 0 : 1;
            word |= bit;
        };
        const auto others = [&](const auto& visit) {
            for (int p = 0; p < pieceCount; ++p) {
                if (p == kept)
                    continue;
                for (qint32 k = 1; k <= pieces[p][0]; ++k)
                    visit(pieces[p][k]);
            }
            for (int s = 0; s < singleCount; ++s)
                visit(singles[s]);
        };
        others(mark);
        const qint32* set = pieces[kept];
        for (qint32 k = 1; k <= set[0]; ++k)
            count += (marks[size_t(set[k]) / 64] >> (set[k] % 64)) & 1 ? 0 : 1;
        others([marks](qint32 record) { marks[size_t(record) / 64] = 0; });
        return count;
    }
    if (scratch.members.size() < size_t(members))
        scratch.members.resize(size_t(members));
    qint32* out = scratch.members.data();
    size_t count = 0;
    // Written always, kept only when new: no branch that the members' order could not predict.
    const auto add = [&](qint32 record) {
        quint64& word = marks[size_t(record) / 64];
        const quint64 bit = quint64(1) << (record % 64);
        out[count] = record;
        count += (word & bit) ? 0 : 1;
        word |= bit;
    };
    for (int p = 0; p < pieceCount; ++p) {
        const qint32* set = pieces[p];
        for (qint32 k = 1; k <= set[0]; ++k)
            add(set[k]);
    }
    for (int s = 0; s < singleCount; ++s)
        add(singles[s]);
    for (size_t k = 0; k < count; ++k)
        marks[size_t(out[k]) / 64] = 0;
    return qint64(count);
}
