#include "DerivedRecords.h"

#include "DocumentFile.h"

#include "PropertyCodeNames.h"
#include "Record.h"
#include "RecordPresentation.h"
#include "RecordPropertyTable.h"
#include "RecordSet.h"
#include "Terminology.h"

#include "CmnProgressDialog.h"
#include "CmnThreadStart.h"
#include "CmnTextUtils.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <algorithm>
#include <exception>
#include <initializer_list>
#include <memory>
#include <new>
#include <thread>
#include <vector>

namespace {

const char* const kCancelled = "Cancelled";

// Inbreeding coefficient and ancestral inbreeding coefficient: families and litters carry both.
const quint32 kPairInbreedingCodes[] = {InbreedingCode, AncestralInbreedingCode};

// The progress of one pass: step texts and ranges, and a value and cancel check every 2000 records, so that
// the dialog repaints and its cancel button is seen without slowing the pass. Does nothing without a progress.
// On the dialog's thread each report shows at once; a pass on a thread of its own leaves the showing to it.
class CPassProgress
{
public:
    explicit CPassProgress(CDocumentProgress* progress) : progress(progress) {}

    void Text(const QString& text)
    {
        if (!progress)
            return;
        progress->SetStepText(text);
        sincePause.start();
    }

    void Begin(const QString& text, int maximum)
    {
        Text(text);
        Range(maximum);
    }

    void Range(int maximum)
    {
        if (!progress)
            return;
        rangeMaximum = maximum;
        progress->BeginProgress(maximum);
        sincePause.start();
    }

    // At every counter value c with c mod 2000 = 1: shows the value and answers whether the user cancelled.
    bool Cancelled(int counter, int value)
    {
        if (!progress || counter % 2000 != 1)
            return false;
        progress->SetProgressValue(value);
        sincePause.start();
        return progress->WasCanceled();
    }

    void End()
    {
        if (!progress)
            return;
        progress->SetProgressValue(rangeMaximum);
        sincePause.start();
    }

    // Between two slices of a step that shows no values: lets the dialog repaint and answers whether the user
    // cancelled.
    bool Paused()
    {
        if (!progress)
            return false;
        if (progress->ProgressDialog())
            QCoreApplication::processEvents();
        sincePause.start();
        return progress->WasCanceled();
    }

    // In loops of steps that show no values: pauses as above once the dialog has waited a while, so that no
    // loop over a million records holds it for long.
    bool Tick()
    {
        if (!progress || ++ticks % 1024 != 0 || sincePause.elapsed() < kPauseEveryMs)
            return false;
        return Paused();
    }

private:
    static constexpr qint64 kPauseEveryMs = 30;

    CDocumentProgress* progress;
    int rangeMaximum = 0;
    unsigned ticks = 0;
    QElapsedTimer sincePause;
};

QString Word(int term, int flags = 0)
{
    return TermWord(term, flags | TermWordLower);
}

// Male when any male mark is set (male wins), else female when any female mark is, else unknown.
EOffspringList SexClass(quint32 flags)
{
    if (flags & (IndividualMaleGiven | IndividualMaleDeduced))
        return OffspringMale;
    if (flags & (IndividualFemaleGiven | IndividualFemaleDeduced))
        return OffspringFemale;
    return OffspringUnknownSex;
}

void AddPairInbreedingDefinitions(CRecordSet& recordSet, ERecordType type)
{
    CRecordPropertyTable& table = recordSet.PropertyTable(type);
    for (quint32 code : kPairInbreedingCodes) {
        AddPropertyDefinition(table, code, recordSet.PropertyValueTypeOfCode(code), QString(),
                              recordSet.PropertyDisplayFormatOfCode(code), recordSet.PropertyOptionsOfCode(code),
                              recordSet.PropertyValueNamesOfCode(code));
    }
    ComputePropertyLayout(table);
}

// Runs work(first, last) over the items first to last of 0 to count - 1 in disjoint ranges of at least minRange
// items, on several threads (at most the worker-thread limit, this one included) when there are enough; the
// ranges of threads that do not start run here. Each range may only read what the others read and write its own
// items. What a range throws is thrown here once all have ended.
template <typename Work>
void OnRanges(qint64 count, qint64 minRange, Work work)
{
    constexpr qint64 kMaxThreads = 8;
    const qint64 rangeCount =
        qMax<qint64>(1, std::min({qint64(CmnWorkerThreadLimit()), kMaxThreads, count / minRange}));
    const qint64 step = (count + rangeCount - 1) / qMax<qint64>(1, rangeCount);
    std::vector<std::thread> threads;
    std::vector<std::exception_ptr> thrown(static_cast<size_t>(rangeCount));
    const auto run = [&work, &thrown, step, count](qint64 range) {
        try {
            work(range * step, qMin(count, (range + 1) * step) - 1);
        } catch (...) {
            thrown[size_t(range)] = std::current_exception();
        }
    };
    qint64 started = 1;
    while (started < rangeCount && CmnStartThread(threads, [&run, started] { run(started); }))
        ++started;
    run(0);
    for (qint64 range = started; range < rangeCount; ++range)
        run(range);
    for (std::thread& thread : threads)
        thread.join();
    for (const std::exception_ptr& exception : thrown) {
        if (exception)
            std::rethrow_exception(exception);
    }
}

// The fewest records a thread takes in the passes over records that run side by side.
constexpr qint64 kRecordsPerRange = 1 << 15;

// Sorts in slices, side by side, and merges them pairwise, pausing for the progress between the merges: one sort
// of a million entries would keep the dialog from repainting for a quarter of a second. The merges, which take
// buffers, run here, so that no other thread's heap keeps them. False when the user cancelled.
template <typename T, typename Less>
bool SortInSlices(QVector<T>& items, Less less, CPassProgress& progress)
{
    constexpr qint64 kSlice = 1 << 15;
    const qint64 size = items.size();
    T* const data = items.data();
    OnRanges((size + kSlice - 1) / kSlice, 1, [&](qint64 firstSlice, qint64 lastSlice) {
        for (qint64 slice = firstSlice; slice <= lastSlice; ++slice)
            std::sort(data + slice * kSlice, data + qMin(size, (slice + 1) * kSlice), less);
    });
    if (progress.Paused())
        return false;
    for (qint64 width = kSlice; width < size; width *= 2) {
        for (qint64 first = 0; first + width < size; first += 2 * width) {
            std::inplace_merge(data + first, data + first + width, data + qMin(size, first + 2 * width), less);
            if (progress.Paused())
                return false;
        }
    }
    return true;
}

// Lists of record numbers gathered by owner in two passes over the same items, counting and then placing, so
// that each owner's list is made once at its final size. Appending to lists scattered over a large pedigree
// would instead grow them step by step, with a cache miss at every append; the owners are then visited in order.
// The items are placed straight in an array of the list store when they are the owners' lists themselves, else
// in one of their own from which FillOffspring lays the offspring lists; neither is cleared first, since placing
// writes every item.
class CGroupedLists
{
public:
    // Kept in the store's arrays of the kind when store is given.
    explicit CGroupedLists(int owners, CRecordListStore* store = nullptr, ERecordType type = RecordTypeIndividual)
        : bounds(owners + 2, 0), store(store), type(type)
    {
    }

    // Counts the item while counting, places it after EndCounting; items keep the order in which they are placed.
    void Add(int owner, qint32 item)
    {
        if (counting)
            ++bounds[owner + 2];
        else
            items[bounds[owner + 1]++] = item;
    }
    void EndCounting()
    {
        for (int index = 2; index < bounds.size(); ++index)
            bounds[index] += bounds[index - 1];
        if (store) {
            items = store->Allocate(type, bounds.last());
        } else {
            own.reset(new qint32[size_t(bounds.last())]);
            items = own.get();
        }
        counting = false;
    }

    // After placing: whether an owner has items, and the owner's items as a list when they are kept in the store.
    bool IsEmpty(int owner) const { return bounds.at(owner) == bounds.at(owner + 1); }
    qint32* ListData(int owner) const { return IsEmpty(owner) ? nullptr : items + bounds.at(owner); }
    qint32 ListSize(int owner) const { return bounds.at(owner + 1) - bounds.at(owner); }

    // After placing: one array of the kind for every owner's four offspring lists (all, then by sex class), each
    // owner's laid one after the other, twice its items; then each owner's lists laid in it.
    void AllocateOffspring(CRecordListStore& offspringStore, ERecordType offspringType)
    {
        laid = offspringStore.Allocate(offspringType, 2 * qint64(bounds.last()));
    }
    void FillOffspring(int owner, CRecordWithParents& record, const QVector<quint8>& sexClasses) const
    {
        const qint32* const first = items + bounds.at(owner);
        const qint32* const last = items + bounds.at(owner + 1);
        qint32 sizes[4] = {qint32(last - first), 0, 0, 0};
        if (first == last) {
            record.SetOffspringLists(nullptr, sizes);
            return;
        }
        for (const qint32* item = first; item != last; ++item)
            ++sizes[sexClasses.at(*item)];
        qint32* const lists = laid + 2 * qint64(bounds.at(owner));
        qint32* next[4] = {lists, lists + sizes[0], lists + sizes[0] + sizes[1],
                           lists + sizes[0] + sizes[1] + sizes[2]};
        for (const qint32* item = first; item != last; ++item) {
            *next[OffspringAll]++ = *item;
            *next[sexClasses.at(*item)]++ = *item;
        }
        record.SetOffspringLists(lists, sizes);
    }

private:
    // While counting, the count of owner o at o + 2; once placed, the items of owner o from o to o + 1.
    QVector<int> bounds;
    CRecordListStore* const store;
    const ERecordType type;
    std::unique_ptr<qint32[]> own;
    qint32* items = nullptr;
    qint32* laid = nullptr;
    bool counting = true;
};

// Two passes of a loop over records 1 to count that adds items to grouped lists: counting, then placing with the
// progress checks.
template <typename AddItem>
bool AddInTwoPasses(std::initializer_list<CGroupedLists*> groups, CPassProgress& progress, int count,
                    AddItem addItem)
{
    for (qint32 number = 1; number <= count; ++number) {
        if (progress.Tick())
            return false;
        addItem(number);
    }
    for (CGroupedLists* lists : groups)
        lists->EndCounting();
    for (qint32 number = 1; number <= count; ++number) {
        if (progress.Cancelled(number, number - 1))
            return false;
        addItem(number);
    }
    return true;
}

// One pass over a record set whose individuals are in place; the steps run in the order the records need.
class CDerivedRecordsBuilder
{
public:
    CDerivedRecordsBuilder(CRecordSet& recordSet, CDocumentProgress* reports, QStringList& warnings)
        : recordSet(recordSet), progress(reports), reports(reports), warnings(warnings),
          count(recordSet.IndividualCount())
    {
    }

    QString Run();

private:
    CRecordIndividual* Individual(qint32 number) const
    {
        return static_cast<CRecordIndividual*>(individuals[number]);
    }

    bool ParentsInRange(QString& error) const;
    // Calls visit(number) for the records 1 to last side by side (each call writes only what belongs to its
    // record), then pauses for the progress; false when the user cancelled.
    template <typename Visit>
    bool SideBySide(qint32 last, Visit visit)
    {
        OnRanges(last, kRecordsPerRange, [&visit](qint64 firstItem, qint64 lastItem) {
            for (qint32 number = qint32(firstItem) + 1; number <= qint32(lastItem) + 1; ++number)
                visit(number);
        });
        return !progress.Paused();
    }
    // Sets the family or litter number of the individuals 1 to last from the numbers by individual, side by side.
    void LinkIndividuals(qint32 last, const QVector<qint32>& numbers, void (CRecordIndividual::*set)(qint32));
    void DeduceSexes();
    bool SetLivingFlags();
    bool BuildParentOffspringLists();
    bool BuildFamilies();
    bool BuildFamilyRecords();
    bool BuildFamilyLists();
    bool BuildLitters();
    bool BuildLitterRecords();
    bool Trim();

    CRecordSet& recordSet;
    CPassProgress progress;
    CDocumentProgress* reports;
    QStringList& warnings;
    const int count;
    CRecord* const* individuals = nullptr;
    const CParentsEntry* parents = nullptr;
    // By individual, beside the records so that the list passes read compact arrays: the sex class
    // (EOffspringList) once the sexes are deduced, the family and the litter numbers once they are linked.
    QVector<quint8> sexClasses;
    QVector<qint32> familyOf;
    QVector<qint32> litterOf;
};

bool CDerivedRecordsBuilder::ParentsInRange(QString& error) const
{
    for (qint32 number = 1; number <= count; ++number) {
        const CRecordIndividual* individual = Individual(number);
        const qint32 sire = individual->SireNumber();
        const qint32 dam = individual->DamNumber();
        if (sire < 0 || sire > count || dam < 0 || dam > count) {
            error = QStringLiteral("%1: parent record number out of range")
                        .arg(RecordDisplayTextWithId(recordSet, RecordTypeIndividual, number));
            return false;
        }
    }
    return true;
}

void CDerivedRecordsBuilder::LinkIndividuals(qint32 last, const QVector<qint32>& numbers,
                                             void (CRecordIndividual::*set)(qint32))
{
    const qint32* const byIndividual = numbers.constData();
    SideBySide(last, [&](qint32 number) { (Individual(number)->*set)(byIndividual[number]); });
}

void CDerivedRecordsBuilder::DeduceSexes()
{
    progress.Text(QStringLiteral("Deducing gender..."));
    QVector<qint32> sireCounts(count + 1, 0);
    QVector<qint32> damCounts(count + 1, 0);
    for (qint32 number = 1; number <= count; ++number) {
        ++sireCounts[parents[number].sire];
        ++damCounts[parents[number].dam];
    }
    const QString sireWord = TermWord(TermSire);
    const QString damWord = TermWord(TermDam);
    sexClasses.resize(count + 1);
    for (qint32 number = 1; number <= count; ++number) {
        const qint32 asSire = sireCounts.at(number);
        const qint32 asDam = damCounts.at(number);
        CRecordIndividual* individual = Individual(number);
        if (asSire == 0 && asDam > 0) {
            individual->AddFlags(IndividualFemaleDeduced);
        } else if (asSire > 0 && asDam == 0) {
            individual->AddFlags(IndividualMaleDeduced);
        } else if (asSire > 0 && asDam > 0) {
            // One argument list, so that a "%" in an identifier is never taken for a place marker.
            const QString name = RecordDisplayTextWithId(recordSet, RecordTypeIndividual, number);
            warnings.append(QStringLiteral("%1: appears as both %2 (%3) and %4 (%5)")
                                .arg(name, sireWord, CmnTimesText(asSire), damWord, CmnTimesText(asDam)));
            individual->AddFlags(IndividualMaleDeduced | IndividualFemaleDeduced);
        }
        sexClasses[number] = quint8(SexClass(individual->Flags()));
    }
}

bool CDerivedRecordsBuilder::SetLivingFlags()
{
    if (!recordSet.HasDatesOfDeath())
        return true;
    progress.Begin(QStringLiteral("Using date of death to update living flags..."), count);
    for (qint32 number = 1; number <= count; ++number) {
        if (progress.Cancelled(number, number - 1))
            return false;
        CRecordIndividual* individual = Individual(number);
        if (!(individual->Flags() & (IndividualAliveGiven | IndividualDeadGiven))
            && individual->DateOfDeath().IsValid())
            individual->AddFlags(IndividualDeadGiven);
    }
    progress.End();
    return true;
}

bool CDerivedRecordsBuilder::BuildParentOffspringLists()
{
    progress.Begin(QStringLiteral("Building %1 lists...").arg(Word(TermOffspring)), count);
    // An individual that is its own sire and dam is listed once.
    CGroupedLists offspring(count + 1);
    const bool complete = AddInTwoPasses({&offspring}, progress, count, [&](qint32 number) {
        const CParentsEntry& entry = parents[number];
        if (entry.sire != 0)
            offspring.Add(entry.sire, number);
        if (entry.dam != 0 && entry.dam != entry.sire)
            offspring.Add(entry.dam, number);
    });
    if (!complete)
        return false;
    offspring.AllocateOffspring(recordSet.ListStore(), RecordTypeIndividual);
    if (!SideBySide(count, [&](qint32 number) { offspring.FillOffspring(number, *Individual(number), sexClasses); }))
        return false;
    progress.End();
    return true;
}

// Identifies the families (one per distinct sire and dam pair, founders included) and numbers them in the
// order of their first member.
bool CDerivedRecordsBuilder::BuildFamilies()
{
    progress.Begin(QStringLiteral("Identifying %1...").arg(Word(TermFamily, TermWordPlural)), count);
    QVector<CFamilyIndexEntry>& index = recordSet.FamilyIndex();
    index.resize(count);
    CFamilyIndexEntry* const entries = index.data();
    OnRanges(count, kRecordsPerRange, [&](qint64 firstItem, qint64 lastItem) {
        for (qint64 item = firstItem; item <= lastItem; ++item) {
            const CParentsEntry& entry = parents[item + 1];
            entries[item] = CFamilyIndexEntry{quint32(entry.sire), quint32(entry.dam), 0};
        }
    });
    progress.End();
    if (!SortInSlices(index, FamilyIndexLess, progress))
        return false;
    index.erase(std::unique(index.begin(), index.end(),
                            [](const CFamilyIndexEntry& a, const CFamilyIndexEntry& b) {
                                return a.sire == b.sire && a.dam == b.dam && a.family == b.family;
                            }),
                index.end());
    index.squeeze();

    progress.Begin(QStringLiteral("Linking %1 to %2...")
                       .arg(Word(TermAnimal, TermWordPlural), Word(TermFamily, TermWordPlural)),
                   count);
    CFamilyIndexEntry* const first = index.data();
    CFamilyIndexEntry* const last = first + index.size();
    // Every key was inserted above, so each search finds its entry; the searches, which take most of the time,
    // run side by side, and the families are then numbered in the order of their first members.
    std::unique_ptr<qint32[]> positions(new qint32[size_t(count) + 1]);
    OnRanges(count, kRecordsPerRange, [&](qint64 firstItem, qint64 lastItem) {
        for (qint32 number = qint32(firstItem) + 1; number <= qint32(lastItem) + 1; ++number) {
            const CFamilyIndexEntry key{quint32(parents[number].sire), quint32(parents[number].dam), 0};
            positions[number] = qint32(std::lower_bound(first, last, key, FamilyIndexLess) - first);
        }
    });
    familyOf.fill(0, count + 1);
    qint32 next = 1;
    for (qint32 number = 1; number <= count; ++number) {
        // The individuals numbered before a cancel keep their numbers.
        if (progress.Cancelled(number, number - 1)) {
            LinkIndividuals(number - 1, familyOf, &CRecordIndividual::SetFamilyNumber);
            return false;
        }
        CFamilyIndexEntry& entry = first[positions[number]];
        if (entry.family == 0)
            entry.family = next++;
        familyOf[number] = entry.family;
    }
    LinkIndividuals(count, familyOf, &CRecordIndividual::SetFamilyNumber);
    progress.End();
    return true;
}

bool CDerivedRecordsBuilder::BuildFamilyRecords()
{
    AddPairInbreedingDefinitions(recordSet, RecordTypeFamily);
    const CRecordPropertyTable& table = recordSet.FamilyPropertyTable();
    const QVector<CFamilyIndexEntry>& index = recordSet.FamilyIndex();
    recordSet.FreeRecords(RecordTypeFamily);
    QVector<CRecord*>& families = recordSet.RecordVector(RecordTypeFamily);
    families.resize(index.size() + 1);
    progress.Begin(QStringLiteral("Creating %1 records...").arg(Word(TermFamily)), index.size());
    for (int position = 0; position < index.size(); ++position) {
        if (progress.Cancelled(position, position)) {
            recordSet.FreeRecords(RecordTypeFamily);
            return false;
        }
        const CFamilyIndexEntry& entry = index.at(position);
        auto* family = new CRecordFamily;
        families[entry.family] = family;
        family->PropertyValues().Allocate(&table);
        family->SetRecordNumber(entry.family);
        family->SetSireNumber(qint32(entry.sire));
        family->SetDamNumber(qint32(entry.dam));
    }
    progress.End();
    return SideBySide(families.size() - 1, [&](qint32 number) {
        auto* family = static_cast<CRecordFamily*>(families.at(number));
        family->SetSireFamilyNumber(familyOf.at(family->SireNumber()));
        family->SetDamFamilyNumber(familyOf.at(family->DamNumber()));
    });
}

bool CDerivedRecordsBuilder::BuildFamilyLists()
{
    const int familyCount = recordSet.FamilyCount();
    progress.Begin(QStringLiteral("Building %1 %2 lists...").arg(Word(TermFamily), Word(TermOffspring)), count);
    CGroupedLists members(familyCount + 1);
    if (!AddInTwoPasses({&members}, progress, count,
                        [&](qint32 number) { members.Add(familyOf.at(number), number); }))
        return false;
    members.AllocateOffspring(recordSet.ListStore(), RecordTypeFamily);
    if (!SideBySide(familyCount,
                    [&](qint32 number) { members.FillOffspring(number, *recordSet.FamilyRecord(number), sexClasses); }))
        return false;
    progress.End();

    progress.Begin(QStringLiteral("Building %1 lists...").arg(Word(TermFamily)), familyCount);
    CGroupedLists familyLists(count + 1, &recordSet.ListStore(), RecordTypeIndividual);
    const bool complete = AddInTwoPasses({&familyLists}, progress, familyCount, [&](qint32 number) {
        const CRecordFamily* family = recordSet.FamilyRecord(number);
        const qint32 sire = family->SireNumber();
        const qint32 dam = family->DamNumber();
        if (sire != 0)
            familyLists.Add(sire, number);
        if (dam != 0 && dam != sire)
            familyLists.Add(dam, number);
    });
    if (!complete)
        return false;
    if (!SideBySide(count, [&](qint32 number) {
            Individual(number)->SetFamilyList(familyLists.ListData(number), familyLists.ListSize(number));
        }))
        return false;
    progress.End();
    return true;
}

// Identifies the litters (one per distinct sire, dam and date of birth, founders included) and numbers them
// in the order of their first member.
bool CDerivedRecordsBuilder::BuildLitters()
{
    progress.Begin(QStringLiteral("Identifying %1...").arg(Word(TermLitter, TermWordPlural)), count);
    QVector<CLitterIndexEntry>& index = recordSet.LitterIndex();
    index.resize(count);
    CLitterIndexEntry* const entries = index.data();
    OnRanges(count, kRecordsPerRange, [&](qint64 firstItem, qint64 lastItem) {
        for (qint64 item = firstItem; item <= lastItem; ++item) {
            const CParentsEntry& entry = parents[item + 1];
            entries[item] = CLitterIndexEntry{quint32(entry.sire), quint32(entry.dam),
                                              Individual(qint32(item) + 1)->DateOfBirth(), 0};
        }
    });
    progress.End();
    if (!SortInSlices(index, LitterIndexLess, progress))
        return false;
    // Sorted, so neighbours share a key exactly when the first does not sort before the second; dates that
    // cover the same days are one key whatever their calendars.
    index.erase(std::unique(index.begin(), index.end(),
                            [](const CLitterIndexEntry& a, const CLitterIndexEntry& b) {
                                return !LitterIndexLess(a, b);
                            }),
                index.end());
    index.squeeze();

    progress.Begin(QStringLiteral("Linking %1 to %2 ...")
                       .arg(Word(TermAnimal, TermWordPlural), Word(TermLitter, TermWordPlural)),
                   count);
    CLitterIndexEntry* const first = index.data();
    CLitterIndexEntry* const last = first + index.size();
    // As for the families: the searches side by side, then the numbering in the order of the first members.
    std::unique_ptr<qint32[]> positions(new qint32[size_t(count) + 1]);
    OnRanges(count, kRecordsPerRange, [&](qint64 firstItem, qint64 lastItem) {
        for (qint32 number = qint32(firstItem) + 1; number <= qint32(lastItem) + 1; ++number) {
            const CLitterIndexEntry key{quint32(parents[number].sire), quint32(parents[number].dam),
                                        Individual(number)->DateOfBirth(), 0};
            positions[number] = qint32(std::lower_bound(first, last, key, LitterIndexLess) - first);
        }
    });
    litterOf.fill(0, count + 1);
    qint32 next = 1;
    for (qint32 number = 1; number <= count; ++number) {
        // The individuals numbered before a cancel keep their numbers.
        if (progress.Cancelled(number, number - 1)) {
            LinkIndividuals(number - 1, litterOf, &CRecordIndividual::SetLitterNumber);
            return false;
        }
        CLitterIndexEntry& entry = first[positions[number]];
        if (entry.litter == 0)
            entry.litter = next++;
        litterOf[number] = entry.litter;
    }
    LinkIndividuals(count, litterOf, &CRecordIndividual::SetLitterNumber);
    progress.End();
    return true;
}

bool CDerivedRecordsBuilder::BuildLitterRecords()
{
    const CRecordPropertyTable& table = recordSet.LitterPropertyTable();
    const QVector<CLitterIndexEntry>& index = recordSet.LitterIndex();
    QVector<CRecord*>& litters = recordSet.RecordVector(RecordTypeLitter);
    litters.resize(index.size() + 1);
    for (const CLitterIndexEntry& entry : index) {
        if (progress.Tick()) {
            recordSet.FreeRecords(RecordTypeLitter);
            return false;
        }
        auto* litter = new CRecordLitter;
        litters[entry.litter] = litter;
        litter->PropertyValues().Allocate(&table);
        litter->SetRecordNumber(entry.litter);
        litter->SetSireNumber(qint32(entry.sire));
        litter->SetDamNumber(qint32(entry.dam));
        litter->SetDateOfBirth(entry.dateOfBirth);
    }
    const int litterCount = recordSet.LitterCount();

    progress.Begin(QStringLiteral("Building %1 %2 lists...").arg(Word(TermLitter), Word(TermOffspring)), count);
    CGroupedLists members(litterCount + 1);
    if (!AddInTwoPasses({&members}, progress, count,
                        [&](qint32 number) { members.Add(litterOf.at(number), number); }))
        return false;
    members.AllocateOffspring(recordSet.ListStore(), RecordTypeLitter);
    if (!SideBySide(litterCount,
                    [&](qint32 number) { members.FillOffspring(number, *recordSet.LitterRecord(number), sexClasses); }))
        return false;
    progress.End();

    progress.Begin(QStringLiteral("Linking %1 to %2...")
                       .arg(Word(TermLitter, TermWordPlural), Word(TermFamily, TermWordPlural)),
                   litterCount);
    for (qint32 number = 1; number <= litterCount; ++number) {
        if (progress.Cancelled(number, number - 1))
            return false;
        CRecordLitter* litter = recordSet.LitterRecord(number);
        litter->SetFamilyNumber(recordSet.FindFamilyOfParents(litter->SireNumber(), litter->DamNumber()));
    }
    progress.End();

    progress.Begin(QStringLiteral("Building %1+%2 %3 lists...")
                       .arg(Word(TermAnimal), Word(TermFamily), Word(TermLitter)),
                   litterCount);
    CGroupedLists parentLitters(count + 1, &recordSet.ListStore(), RecordTypeIndividual);
    CGroupedLists familyLitters(recordSet.FamilyCount() + 1, &recordSet.ListStore(), RecordTypeFamily);
    const bool complete = AddInTwoPasses({&parentLitters, &familyLitters}, progress, litterCount, [&](qint32 number) {
        const CRecordLitter* litter = recordSet.LitterRecord(number);
        const qint32 sire = litter->SireNumber();
        const qint32 dam = litter->DamNumber();
        if (sire != 0)
            parentLitters.Add(sire, number);
        if (dam != 0 && dam != sire)
            parentLitters.Add(dam, number);
        familyLitters.Add(litter->FamilyNumber(), number);
    });
    if (!complete)
        return false;
    if (!SideBySide(count, [&](qint32 number) {
            Individual(number)->SetLitterList(parentLitters.ListData(number), parentLitters.ListSize(number));
        }))
        return false;
    if (!SideBySide(recordSet.FamilyCount(), [&](qint32 number) {
            recordSet.FamilyRecord(number)->SetLitterList(familyLitters.ListData(number),
                                                          familyLitters.ListSize(number));
        }))
        return false;
    progress.End();
    return true;
}

// The statistics records hold lists of their own (the other kinds' lie in the list store); their spare
// capacity goes once they are complete.
bool CDerivedRecordsBuilder::Trim()
{
    progress.Text(QStringLiteral("Trimming memory..."));
    const QVector<CRecord*>& list = recordSet.RecordVector(RecordTypeStats);
    progress.Range(list.size() - 1);
    for (int number = 1; number < list.size(); ++number) {
        list.at(number)->SqueezeLists();
        if (progress.Cancelled(number, number - 1))
            return false;
    }
    progress.End();
    return true;
}

QString CDerivedRecordsBuilder::Run()
{
    individuals = recordSet.RecordVector(RecordTypeIndividual).constData();
    QString error;
    if (!ParentsInRange(error))
        return error;
    // The individuals' lists are laid anew in the kind's list arrays: the old ones go first.
    for (qint32 number = 1; number <= count; ++number) {
        CRecordIndividual* individual = Individual(number);
        const qint32 none[4] = {};
        individual->SetOffspringLists(nullptr, none);
        individual->SetFamilyList(nullptr, 0);
        individual->SetLitterList(nullptr, 0);
    }
    recordSet.ListStore().Free(RecordTypeIndividual);
    recordSet.BuildParentsTable();
    parents = recordSet.ParentsTable().constData();
    DeduceSexes();
    if (!SetLivingFlags() || !BuildParentOffspringLists() || !BuildFamilies() || !BuildFamilyRecords()
        || !BuildFamilyLists())
        return QString::fromLatin1(kCancelled);
    AddPairInbreedingDefinitions(recordSet, RecordTypeLitter);
    recordSet.FreeRecords(RecordTypeLitter);
    if (recordSet.HasLitters() && (!BuildLitters() || !BuildLitterRecords()))
        return QString::fromLatin1(kCancelled);
    ComputePropertyLayout(recordSet.PropertyTable(RecordTypeStats));
    if (!Trim())
        return QString::fromLatin1(kCancelled);
    return recordSet.FinalizeRecordSet(reports ? reports->ProgressDialog() : nullptr);
}

} // namespace

QString BuildDerivedRecords(CRecordSet& recordSet, CCmnProgressDialog* progress, QStringList& warnings)
{
    if (!progress)
        return BuildDerivedRecordsWithProgress(recordSet, nullptr, warnings);
    CDocumentProgressDialog reports(progress);
    return BuildDerivedRecordsWithProgress(recordSet, &reports, warnings);
}

QString BuildDerivedRecordsWithProgress(CRecordSet& recordSet, CDocumentProgress* progress, QStringList& warnings)
{
    try {
        return CDerivedRecordsBuilder(recordSet, progress, warnings).Run();
    } catch (const std::bad_alloc&) {
        return QStringLiteral("Out of memory");
    }
}

void CRecordSet::PutFoundersFirst()
{
    QVector<CRecord*>& individuals = records[RecordTypeIndividual];
    std::stable_partition(individuals.begin() + 1, individuals.end(), [](const CRecord* record) {
        const auto* individual = static_cast<const CRecordIndividual*>(record);
        return individual->SireNumber() == 0 && individual->DamNumber() == 0;
    });
}

void CRecordSet::RenumberIndividuals()
{
    QVector<CRecord*>& individuals = records[RecordTypeIndividual];
    const int count = individuals.size() - 1;
    QVector<qint32> newNumbers(count + 1, 0);
    for (qint32 position = 1; position <= count; ++position) {
        const qint32 old = individuals.at(position)->RecordNumber();
        if (old > 0 && old <= count)
            newNumbers[old] = position;
    }
    // A parent number that names no individual becomes unknown.
    const auto renumbered = [&newNumbers, count](qint32 old) {
        return old > 0 && old <= count ? newNumbers.at(old) : 0;
    };
    // Each identifier list moves its entries from the old numbers to the new ones, read from a copy; a list
    // shorter than the individuals keeps what it cannot move.
    const auto moveEntry = [](auto& list, const auto& copy, qint32 old, qint32 position) {
        if (old != position && old >= 0 && old < copy.size() && position < list.size())
            list[position] = copy.at(old);
    };
    const QStringList oldTexts = displayTexts ? *displayTexts : QStringList();
    const QStringList oldTextIds = textIds;
    const QVector<qint64> oldIntIds = intIds;
    for (qint32 position = 1; position <= count; ++position) {
        auto* individual = static_cast<CRecordIndividual*>(individuals.at(position));
        const qint32 old = individual->RecordNumber();
        individual->SetRecordNumber(position);
        individual->SetSireNumber(renumbered(individual->SireNumber()));
        individual->SetDamNumber(renumbered(individual->DamNumber()));
        if (displayTexts)
            moveEntry(*displayTexts, oldTexts, old, position);
        if (integerIds)
            moveEntry(intIds, oldIntIds, old, position);
        else
            moveEntry(textIds, oldTextIds, old, position);
    }
}
