/*
 * Builds the statistics records of a record set: one for each distinct group start found among the
 * birth dates, in date order, and a last one that takes in every animal counted. The old records
 * are cleared first; one pass then gathers the group starts, the records are made, a second pass
 * notes each animal's place and the list sizes, and a third fills the lists from those notes. The
 * sorted starts tie the steps together: the start at index k belongs to record k + 1. A stop or a
 * lack of memory leaves no statistics records behind.
 */
#include "StatsRecords.h"

#include "Record.h"
#include "RecordPropertyTable.h"
#include "RecordPropertyValues.h"
#include "RecordSet.h"
#include "RecordSetWorkQueue.h"
#include "Terminology.h"
#include "WorkProgressPacer.h"

#include "CmnBitArray.h"
#include "CmnDate.h"

#include <algorithm>
#include <array>
#include <new>
#include <vector>

namespace {

// A poll falls where the low nine bits of the individual's number are 1: at 1, 513, 1025 and so
// on, so the first animal already polls.
constexpr int PollMask = 511;
// The member lists of a statistics record: all, then by sex.
constexpr int ListCount = OffspringUnknownSex + 1;
// The group starts are sorted and made unique whenever as many have been added as there were distinct ones (at
// least this many): a million animals share few periods, so that no sort of a million dates holds the GUI
// thread, and even with all dates distinct the sorts cost at most twice one sort.
constexpr int StartsSortedAfter = 65536;

void SortUnique(QVector<CCmnDate>& dates)
{
    std::sort(dates.begin(), dates.end());
    // unique drops only equal neighbours, so it relies on the sort before it.
    dates.erase(std::unique(dates.begin(), dates.end()), dates.end());
}

// An individual's group start, worked out once per run of equal birth dates: litter mates follow one another.
class CGroupStarts
{
public:
    explicit CGroupStarts(int grouping) : grouping(grouping) {}
    // The reference is to the cached start: a call with another birth date overwrites it, so use
    // or copy it before then.
    const CCmnDate& Of(const CCmnDate& birth)
    {
        // Until the first call there is no last birth date to compare with, which is what known
        // guards.
        if (!known || !(birth == lastBirth)) {
            lastBirth = birth;
            lastStart = CCmnDate::GroupStart(birth, grouping);
            known = true;
        }
        return lastStart;
    }

private:
    int grouping;
    bool known = false;
    CCmnDate lastBirth;
    CCmnDate lastStart;
};

// With taggedOnly, an individual numbered at or past the bit array's capacity counts as untagged;
// the capacity is tested first so that no bit outside the array is read.
bool Counts(const CCmnBitArray& tags, bool taggedOnly, qint32 individual)
{
    return !taggedOnly || (individual < tags.Capacity() && tags.TestBit(individual));
}

// The member list of an animal's sex beside the list of all.
EOffspringList SexList(quint32 flags)
{
    // Given and deduced sex weigh the same, and male is tested first, so it wins if flags of both
    // sexes are set.
    if (flags & (IndividualMaleGiven | IndividualMaleDeduced))
        return OffspringMale;
    if (flags & (IndividualFemaleGiven | IndividualFemaleDeduced))
        return OffspringFemale;
    return OffspringUnknownSex;
}

} // namespace

void ClearStatsRecords(CRecordSet& recordSet)
{
    if (auto* engine = WorkQueueOf(recordSet)) {
        engine->RemoveWorkItemsOfKind(RecordTypeStats, recordSet.MatchAnyTag());
        engine->RemoveCachedResultsOfType(RecordTypeStats);
    }
    // Held over both steps, so that nobody who takes this mutex finds the records freed but the
    // numbers not yet reset.
    QMutexLocker locker(&recordSet.EngineMutex());
    recordSet.FreeRecords(RecordTypeStats);
    recordSet.ResetRecordNumbers(RecordTypeStats);
}

bool BuildStatsRecords(CRecordSet& recordSet, int grouping, const CCmnBitArray& tags, bool taggedOnly,
                       CWorkProgressPacer& pacer)
{
    // Stored before the early return below, so the settings are kept even when no records are
    // built.
    recordSet.ComputeSettings().statsDateGrouping = quint8(grouping);
    recordSet.ComputeSettings().statsTaggedOnly = taggedOnly;
    ClearStatsRecords(recordSet);
    if (!(recordSet.ComputeSettings().roleMasks[2] & 0x1))
        return true;
    const int individuals = recordSet.IndividualCount();
    const QVector<CRecord*>& animals = recordSet.RecordVector(RecordTypeIndividual);
    try {
        QVector<CCmnDate> starts;
        CGroupStarts groupStarts(grouping);
        // Without litters the starts stay empty, and the record of all animals is the only one
        // made.
        if (recordSet.HasLitters()) {
            pacer.Begin(individuals, QStringLiteral("Identifying stats date ranges..."));
            int distinct = 0;
            for (qint32 i = 1; i <= individuals; ++i) {
                if ((i & PollMask) == 1 && !pacer.Poll(i - 1))
                    return false;
                if (!Counts(tags, taggedOnly, i))
                    continue;
                // The date of birth lies past the record's first cache line.
                PrefetchRecordsAhead(animals, i, false, true);
                const CCmnDate& start = groupStarts.Of(recordSet.IndividualRecord(i)->DateOfBirth());
                // A run of animals of one period adds it once.
                if (!starts.isEmpty() && starts.constLast() == start)
                    continue;
                starts.append(start);
                // With 10 distinct starts the next sort waits for 65536 added ones; with 100000
                // distinct it waits for 100000.
                if (starts.size() - distinct >= qMax(distinct, StartsSortedAfter)) {
                    SortUnique(starts);
                    distinct = starts.size();
                }
            }
            // Sorts in what was added since the last sort; the binary search further down needs
            // the whole list in order.
            SortUnique(starts);
        }

        CRecordPropertyTable& table = recordSet.PropertyTable(RecordTypeStats);
        if (!table.IsLaidOut())
            ComputePropertyLayout(table);
        const QVector<quint32> codes = table.Codes();
        const int periods = starts.size();
        recordSet.ReserveRecords(RecordTypeStats, periods + 1);
        // One round more than there are periods: with 3 periods, records 1 to 3 take them and
        // record 4 takes all animals.
        for (int k = 0; k <= periods; ++k) {
            auto* record = static_cast<CRecordStats*>(CreateRecordOfType(RecordTypeStats));
            if (!record)
                throw std::bad_alloc();
            record->PropertyValues().Allocate(&table);
            SetPropertyStatesOfCodes(record->PropertyValues(), codes, PropertyStateAwaiting);
            if (k == periods) {
                record->SetAllRecords(true);
            } else {
                record->SetPeriodStart(starts.at(k));
                record->SetPeriodEnd(CCmnDate::NextGroupStart(starts.at(k), grouping));
            }
            recordSet.AppendRecord(record);
        }
        recordSet.ResetRecordNumbers(RecordTypeStats);

        pacer.Begin(individuals, QStringLiteral("Building %1 lists for stats records...")
                                     .arg(TermWord(TermAnimal).toLower()));
        // Each animal's period and sex first, and the lists' sizes, so that every list is made once at its size:
        // grown by appending, a million members were copied again and again, and squeezed once more.
        constexpr qint32 NotCounted = -1;
        std::vector<qint32> placeOf(size_t(individuals) + 1, NotCounted);
        std::vector<std::array<qint32, ListCount>> sizes(size_t(periods) + 1);
        for (qint32 i = 1; i <= individuals; ++i) {
            // The two passes share one progress range, each taking half: with 1000 animals, number
            // 513 reports 256 here and 756 in the second pass.
            if ((i & PollMask) == 1 && !pacer.Poll((i - 1) / 2)) {
                ClearStatsRecords(recordSet);
                return false;
            }
            if (!Counts(tags, taggedOnly, i))
                continue;
            PrefetchRecordsAhead(animals, i, false, true);
            const CRecordIndividual* individual = recordSet.IndividualRecord(i);
            // Stands for the record of all animals, and remains when no period matches the
            // animal's start.
            qint32 period = periods;
            if (periods > 0) {
                const CCmnDate& start = groupStarts.Of(individual->DateOfBirth());
                const auto found = std::lower_bound(starts.cbegin(), starts.cend(), start);
                // lower_bound may stop at a later start, so only an equal one is a match.
                if (found != starts.cend() && *found == start)
                    period = qint32(found - starts.cbegin());
            }
            const EOffspringList sex = SexList(individual->Flags());
            // Packs period and list into one number, taken apart below by division and remainder.
            // Were ListCount 4, period 3 with list 2 would give 14, and 14 / 4 = 3, 14 % 4 = 2. It
            // is never negative, so it cannot be mistaken for NotCounted.
            placeOf[size_t(i)] = period * ListCount + sex;
            // An animal without a period already points at the last record, and would be counted
            // there twice without this test.
            if (period < periods) {
                ++sizes[size_t(period)][OffspringAll];
                ++sizes[size_t(period)][sex];
            }
            ++sizes[size_t(periods)][OffspringAll];
            ++sizes[size_t(periods)][sex];
        }
        for (int k = 0; k <= periods; ++k) {
            CRecordStats* record = recordSet.StatsRecord(k + 1);
            for (int list = OffspringAll; list <= OffspringUnknownSex; ++list)
                record->MemberList(EOffspringList(list)).reserve(sizes[size_t(k)][size_t(list)]);
        }
        CRecordStats* whole = recordSet.StatsRecord(periods + 1);
        // Works from the noted places alone, without reading the animals' records again; going up
        // by number leaves each list in ascending order.
        for (qint32 i = 1; i <= individuals; ++i) {
            if ((i & PollMask) == 1 && !pacer.Poll((individuals + i - 1) / 2)) {
                ClearStatsRecords(recordSet);
                return false;
            }
            const qint32 place = placeOf[size_t(i)];
            if (place == NotCounted)
                continue;
            const qint32 period = place / ListCount;
            const auto sex = EOffspringList(place % ListCount);
            if (period < periods) {
                CRecordStats* record = recordSet.StatsRecord(period + 1);
                record->MemberList(OffspringAll).append(i);
                record->MemberList(sex).append(i);
            }
            whole->MemberList(OffspringAll).append(i);
            whole->MemberList(sex).append(i);
        }
        for (int k = 1; k <= periods + 1; ++k) {
            CRecordStats* record = recordSet.StatsRecord(k);
            record->SqueezeLists();
            // The count codes follow one another in the order of the lists, so the list's number
            // is added to the first code.
            for (int list = OffspringAll; list <= OffspringUnknownSex; ++list)
                SetPropertyInt32ByCode(record->PropertyValues(), StatsCountCode + quint32(list),
                                       record->MemberList(EOffspringList(list)).size());
        }
        // The result is ignored: the records are complete, so a stop at this point changes
        // nothing.
        pacer.Poll(individuals);
    } catch (const std::bad_alloc&) {
        // Half-built records are removed, and the caller gets the same false as after a stop.
        ClearStatsRecords(recordSet);
        return false;
    }
    return true;
}
