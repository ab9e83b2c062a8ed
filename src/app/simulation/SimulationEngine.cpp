#include "SimulationEngine.h"

#include "OrderedSelection.h"
#include "SimulationRandom.h"

#include "DerivedRecords.h"
#include "DocumentFile.h"
#include "InbreedingAheadWorker.h"
#include "PropertyCodeNames.h"
#include "Record.h"
#include "RecordPropertyTable.h"
#include "RecordSet.h"
#include "SimulationSettings.h"
#include "Terminology.h"

#include "CmnDate.h"
#include "CmnSystemMemory.h"

#include <QStringList>

#include <algorithm>
#include <atomic>
#include <limits>
#include <memory>
#include <new>
#include <vector>

namespace {

const char* const kCancelled = "Cancelled";

// Properties that every simulated individual carries: inbreeding, ancestral inbreeding and age if living.
const quint32 kIndividualCodes[] = {InbreedingCode, AncestralInbreedingCode, AgeIfLivingCode};

constexpr int kFoundersPerCheck = 20;
constexpr int kStepsPerCheck = 100;
// Mating within the population retries a forbidden pair with fresh draws. When every pair that the wheel and
// the pool can still give is forbidden it would retry for ever, so this many rejections in a row end the
// matings of the year; at the rates a permitted pair is drawn in practice, the bound is never met otherwise.
constexpr int kMaxConsecutiveRejections = 10000;
// What one individual costs until the pedigree is complete, charged against the memory that the system can
// give: the record and its values, its name, identifier and list entries, and its share of what the derived
// records add (offspring lists, families, litters, the parents table). Linux grants allocations that it
// cannot back, so a size the machine cannot hold must be refused before the pages are touched.
constexpr quint64 kBytesPerIndividual = 640;
// Beyond this many individuals the lists grow as they fill.
constexpr quint64 kMaxReserve = 1 << 26;

// Record allocations still granted before the rest fail, for tests; negative: none fails.
std::atomic<qint64> recordsGranted{-1};

// A new individual's record; null when memory ran out.
CRecordIndividual* NewIndividualRecord()
{
    qint64 left = recordsGranted.load();
    while (left > 0 && !recordsGranted.compare_exchange_weak(left, left - 1)) {
    }
    return left == 0 ? nullptr : static_cast<CRecordIndividual*>(CreateRecordOfType(RecordTypeIndividual));
}

// One living individual as the simulation sees it.
struct SimulatedIndividual
{
    qint32 record = 0;
    qint32 birthYear = 0;
    double weight = 1.0;
    qint32 lastLitterYear = 0; // 0 until the individual (a dam) has had a litter
};

// The living individuals of one sex in order of creation. Those who die in a year are marked during the
// deaths and leave at the compaction that follows, so that the draws keep indexing the living in order. The
// death draws read only the birth years and the marks, kept apart from the rest so that random draws over a
// large herd stay within the processor's cache.
class CLivingList
{
public:
    void Append(const SimulatedIndividual& individual)
    {
        entries.push_back(individual);
        birthYears.push_back(individual.birthYear);
        dead.push_back(0);
    }
    int Count() const { return selection.Count(); }
    int Size() const { return int(entries.size()); }
    // Every individual of the list is alive: the deaths of a year draw among them all.
    void ResetSelection() { selection.Reset(Size()); }
    // The list position of the k-th living individual, and its birth year.
    int Find(int k) const { return selection.Find(k); }
    qint32 BirthYear(int position) const { return birthYears[size_t(position)]; }
    void MarkDead(int position)
    {
        dead[size_t(position)] = 1;
        selection.Remove(position);
    }
    // Drops the dead (dropped(entry) for each) and keeps the living in order (kept(position, entry) for each).
    template <typename Dropped, typename Kept>
    void Compact(Dropped dropped, Kept kept)
    {
        size_t count = 0;
        for (size_t position = 0; position < entries.size(); ++position) {
            if (dead[position]) {
                dropped(entries[position]);
                continue;
            }
            entries[count] = entries[position];
            birthYears[count] = birthYears[position];
            dead[count] = 0;
            kept(int(count), entries[count]);
            ++count;
        }
        entries.resize(count);
        birthYears.resize(count);
        dead.resize(count);
    }
    SimulatedIndividual& Entry(int position) { return entries[size_t(position)]; }
    const std::vector<SimulatedIndividual>& Entries() const { return entries; }

private:
    std::vector<SimulatedIndividual> entries;
    std::vector<qint32> birthYears;
    std::vector<quint8> dead;
    COrderedSelection selection;
};

// The kinds of close mating, in the order in which a pair is tested.
enum ECloseMating { ParentOffspring, GrandparentOffspring, FullSibs, HalfSibs, AuntUncle, FirstCousins };

class CSimulationEngine
{
public:
    CSimulationEngine(CRecordSet& recordSet, CDocumentProgress* progress, const SimulationSettings& settings);
    QString Run();
    // The parents of every individual (entry 0 unknown) by record number at creation, taken once Run is done.
    std::vector<CParentsEntry> TakeParents() { return std::move(parents); }

private:
    void Prepare();
    bool MakeFounders();
    bool RunYears();
    bool RunYear(bool& changed);
    bool RunDeaths(int deaths);
    void RecordDeath(const SimulatedIndividual& individual);
    void SetDatesOfDeath();
    void BuildWheel();
    void BuildPool();
    bool DamOutcrosses(int& count);
    bool SireOutcrosses(int& count);
    bool MatingsWithin(int& count);
    bool Immigrants(int& count);
    bool MayBreedLater() const;

    qint32 ChooseSire();
    int ChooseDamSlot();
    int LitterSize(int phaseRemaining);
    bool IsForbidden(qint32 sire, qint32 dam) const;
    void DamHadLitter(int poolSlot);
    bool MakeOffspring(qint32 sire, qint32 dam, const QString& name);
    qint32 CreateIndividual(bool male, qint32 sire, qint32 dam, const QString& name);
    bool Ended() const { return next > target; }

    // Progress: founders every 20 records, the main population every 100 steps and once a year.
    bool FounderCancelled();
    bool StepCancelled();
    bool CheckCancelled();
    void StepText(const QString& text);

    CRecordSet& recordSet;
    CDocumentProgress* progress;
    SimulationRandom random;

    // The settings as the engine uses them, clamped.
    qint64 foundingSires = 1;
    qint64 foundingSuperSires = 0;
    qint64 foundingDams = 1;
    qint32 target = 0;
    qint32 year = 1;
    int maxLittersPerDamPerYear = 1;
    int maxLitterSize = 1;
    int maxAgeAtDeath = 1;
    int maxAgeOfDam = 0;
    int minAgeOfDam = 0;
    int maxAgeOfSire = 0;
    int minAgeOfSire = 0;
    int minYearsBetweenLitters = 0;
    double sexRatio = 0.5;
    double superSireChance = 0.0;
    double superSireWeight = 1.0;
    double immigrationRate = 0.0;
    double sireOutcrossChance = 0.0;
    double damOutcrossChance = 0.0;
    double deathRate = 0.0;
    double birthRate = 0.02;
    bool allowed[6] = {};

    const CRecordPropertyTable* table = nullptr;
    QStringList* names = nullptr;
    QVector<qint64>* intIds = nullptr;
    std::vector<CParentsEntry> parents; // by record number at creation
    // The year of death of every individual (0 living) by record number at creation: the records learn their
    // dates of death at the end, in one pass in record order, rather than each when it leaves the living lists
    // (a cache miss on an old record for every death).
    std::vector<qint32> deathYears;
    quint64 memoryLeft = 0;
    qint32 next = 1;
    CCmnDate yearDate;
    QString animalWord;
    qint32 outcrossNumber = 0;
    qint32 birthNumber = 0;
    qint32 immigrantNumber = 0;
    qint64 steps = 0;

    CLivingList sires;
    CLivingList dams;
    // The sire wheel: each eligible sire's cumulative weight before it, and the total after the last one.
    std::vector<double> wheelStarts;
    std::vector<qint32> wheelSires;
    double wheelTotal = 0.0;
    // The dam pool: litters still allowed this year and the dam's index in the living dams.
    struct CPoolEntry
    {
        int allowance;
        int dam;
    };
    std::vector<CPoolEntry> pool;
    COrderedSelection poolSelection;
};

CSimulationEngine::CSimulationEngine(CRecordSet& recordSet, CDocumentProgress* progress,
                                     const SimulationSettings& s)
    : recordSet(recordSet), progress(progress)
{
    foundingSires = qMax<qint64>(s.foundingSires, 1);
    foundingSuperSires = qMax<qint64>(s.foundingSuperSires, 0);
    foundingDams = qMax<qint64>(s.foundingDams, 1);
    // Founders beyond what an int can number cannot be held anyway: Prepare refuses them for memory.
    const qint64 founders = SimulationFounderCount(s);
    target = qint32(qBound<qint64>(0, qMax<qint64>(s.populationSize, founders), std::numeric_limits<qint32>::max()));
    year = qMax<qint32>(s.startingYear, 1);
    maxLittersPerDamPerYear = qMax<int>(s.maxLittersPerDamPerYear, 1);
    maxLitterSize = qMax<int>(s.maxLitterSize, 1);
    maxAgeAtDeath = qMax<int>(s.maxAgeAtDeath, 1);
    maxAgeOfDam = qMax<int>(s.maxAgeOfDam, 0);
    minAgeOfDam = qMax<int>(s.minAgeOfDam, 0);
    maxAgeOfSire = qMax<int>(s.maxAgeOfSire, 0);
    minAgeOfSire = qMax<int>(s.minAgeOfSire, 0);
    minYearsBetweenLitters = qMax<int>(s.minYearsBetweenLitters, 0);
    // Probabilities and shares outside 0..1 (or not numbers) mean nothing; held there, the counts made from
    // them stay within the year's births.
    const auto fraction = [](double value) { return qBound(0.0, value, 1.0); };
    sexRatio = fraction(s.sexRatio);
    superSireChance = fraction(s.superSireChance);
    superSireWeight = s.superSireFactor >= 1.0 && s.superSireFactor <= 1e300 ? s.superSireFactor : 1.0;
    immigrationRate = fraction(s.immigrationRate);
    sireOutcrossChance = fraction(s.sireOutcrossChance);
    damOutcrossChance = fraction(s.damOutcrossChance);
    deathRate = qBound(0.0, s.deathRate, 0.75);
    birthRate = qBound(0.02, s.birthRate, 0.75);
    if (deathRate + 0.01 > birthRate)
        deathRate = birthRate - 0.01;
    allowed[ParentOffspring] = s.allowParentOffspring;
    allowed[GrandparentOffspring] = s.allowGrandparentOffspring;
    allowed[FullSibs] = s.allowFullSibs;
    allowed[HalfSibs] = s.allowHalfSibs;
    allowed[AuntUncle] = s.allowAuntUncleNieceNephew;
    allowed[FirstCousins] = s.allowFirstCousins;
}

QString CSimulationEngine::Run()
{
    Prepare();
    if (!MakeFounders() || !RunYears())
        return QString::fromLatin1(kCancelled);
    SetDatesOfDeath();
    if (progress)
        progress->SetProgressValue(target);
    // The lists grew by appending to the room reserved for the target; give back what a population that
    // stopped early did not use.
    recordSet.RecordVector(RecordTypeIndividual).squeeze();
    intIds->squeeze();
    return QString();
}

void CSimulationEngine::Prepare()
{
    recordSet.ClearRecordSet();
    recordSet.SetIntegerIds(true);
    recordSet.SetHeaderValue(0);
    recordSet.TextIds() = QStringList();
    recordSet.IntIds() = QVector<qint64>(1, 0);
    recordSet.SetIdDisplayTexts(QStringList(QString()));
    // Simulated individuals have dates of birth and, once dead, of death: the derived records make litters
    // and living flags from them.
    recordSet.SetHasLitters(true);
    recordSet.SetHasDatesOfDeath(true);

    CRecordPropertyTable& individualTable = recordSet.PropertyTable(RecordTypeIndividual);
    for (quint32 code : kIndividualCodes) {
        AddPropertyDefinition(individualTable, code, recordSet.PropertyValueTypeOfCode(code), QString(),
                              recordSet.PropertyDisplayFormatOfCode(code), recordSet.PropertyOptionsOfCode(code),
                              recordSet.PropertyValueNamesOfCode(code));
    }
    ComputePropertyLayout(individualTable);
    table = &recordSet.IndividualPropertyTable();
    names = recordSet.IdDisplayTexts();
    intIds = &recordSet.IntIds();

    memoryLeft = CmnMemoryAvailable(true);
    const qint64 founders = foundingSires + foundingSuperSires + foundingDams;
    if (founders >= std::numeric_limits<qint32>::max() || quint64(founders) > memoryLeft / kBytesPerIndividual)
        throw std::bad_alloc();
    // Room for the target, for what the memory allows or for the most that is reserved at once, whichever is
    // least; reserving only promises addresses, which the pages fill as individuals are made.
    const int room = int(qMin(qMin<quint64>(quint64(target), memoryLeft / kBytesPerIndividual), kMaxReserve));
    recordSet.ReserveRecords(RecordTypeIndividual, room);
    names->reserve(room + 1);
    intIds->reserve(room + 1);
    parents.reserve(size_t(room) + 1);
    parents.push_back(CParentsEntry());
    deathYears.reserve(size_t(room) + 1);
    deathYears.push_back(0);

    animalWord = TermWord(TermAnimal);
}

void CSimulationEngine::StepText(const QString& text)
{
    if (!progress)
        return;
    progress->SetStepText(text);
}

bool CSimulationEngine::CheckCancelled()
{
    if (!progress)
        return false;
    progress->SetProgressValue(next - 1);
    return progress->WasCanceled();
}

bool CSimulationEngine::FounderCancelled()
{
    return next % kFoundersPerCheck == 0 && CheckCancelled();
}

bool CSimulationEngine::StepCancelled()
{
    return ++steps % kStepsPerCheck == 0 && CheckCancelled();
}

qint32 CSimulationEngine::CreateIndividual(bool male, qint32 sire, qint32 dam, const QString& name)
{
    if (kBytesPerIndividual > memoryLeft)
        throw std::bad_alloc();
    memoryLeft -= kBytesPerIndividual;
    std::unique_ptr<CRecordIndividual> individual(NewIndividualRecord());
    if (!individual)
        throw std::bad_alloc();
    individual->SetFlags(male ? IndividualMaleGiven : IndividualFemaleGiven);
    individual->SetSireNumber(sire);
    individual->SetDamNumber(dam);
    individual->SetDateOfBirth(yearDate);
    individual->SetSequenceNumber(next);
    individual->PropertyValues().Allocate(table);
    parents.push_back(CParentsEntry{sire, dam});
    deathYears.push_back(0);
    names->append(name);
    // The integer identifier is the record number at creation: distinct, and kept when the founders are
    // put first and the individuals renumbered.
    intIds->append(next);
    recordSet.AppendRecord(individual.get());
    individual.release();
    return next++;
}

bool CSimulationEngine::MakeFounders()
{
    yearDate.SetGregorian(0, 0, year);
    const qint64 foundingSireCount = foundingSuperSires + foundingSires;
    StepText(QStringLiteral("Creating founding %1...").arg(TermWord(TermSire, TermWordPlural | TermWordLower)));
    if (progress)
        progress->BeginProgress(target);
    const QString sireName = QStringLiteral("Founding %1 ").arg(TermWord(TermSire));
    const QString sireCount = QLatin1Char('/') + QString::number(foundingSireCount);
    for (qint64 number = 1; number <= foundingSireCount; ++number) {
        const qint32 record = CreateIndividual(true, 0, 0, sireName + QString::number(number) + sireCount);
        const double weight = number <= foundingSuperSires ? superSireWeight : 1.0;
        sires.Append(SimulatedIndividual{record, year, weight, 0});
        if (FounderCancelled())
            return false;
    }
    StepText(QStringLiteral("Creating founding %1...").arg(TermWord(TermDam, TermWordPlural | TermWordLower)));
    const QString damName = QStringLiteral("Founding %1 ").arg(TermWord(TermDam));
    const QString damCount = QLatin1Char('/') + QString::number(foundingDams);
    for (qint64 number = 1; number <= foundingDams; ++number) {
        const qint32 record = CreateIndividual(false, 0, 0, damName + QString::number(number) + damCount);
        dams.Append(SimulatedIndividual{record, year, 1.0, 0});
        if (FounderCancelled())
            return false;
    }
    sires.ResetSelection();
    dams.ResetSelection();
    return true;
}

bool CSimulationEngine::RunYears()
{
    StepText(QStringLiteral("Creating main population..."));
    bool firstYear = true;
    while (!Ended() && sires.Count() + dams.Count() > 0) {
        ++year;
        yearDate.SetGregorian(0, 0, year);
        // Once a year at least, so that a population that grows slowly can still be cancelled.
        if (CheckCancelled())
            return false;
        const qint64 living = sires.Count() + dams.Count();
        const int births = int(qMin<qint64>(qint64(double(living) * birthRate), qint64(target) - next + 1));
        const int deaths = int(double(living) * deathRate);
        bool changed = false;
        if (!firstYear && deaths > 0) {
            if (!RunDeaths(deaths))
                return false;
            changed = true;
        }
        firstYear = false;

        BuildWheel();
        BuildPool();
        int damOutcrosses = qMax(int(births * damOutcrossChance), 0);
        int sireOutcrosses = qMax(int(births * sireOutcrossChance), 0);
        int immigrants = int(births * immigrationRate);
        int withinBirths = qMax(births - immigrants - sireOutcrosses - damOutcrosses, 0);
        const qint32 before = next;
        if (!DamOutcrosses(damOutcrosses) || !SireOutcrosses(sireOutcrosses) || !MatingsWithin(withinBirths)
            || !Immigrants(immigrants))
            return false;
        changed = changed || next != before;
        // The living lists hold the year's newborn too: the deaths of the next year draw among them all.
        sires.ResetSelection();
        dams.ResetSelection();

        // A year in which nobody died or was born repeats itself for ever once no death is due and nobody
        // can join the breeders later; the pedigree is then as complete as it can become.
        if (!changed && deaths == 0 && (births == 0 || !MayBreedLater()))
            break;
    }
    return true;
}

bool CSimulationEngine::RunDeaths(int deaths)
{
    int died = 0;
    while (died < deaths) {
        const int sireCount = sires.Count();
        const int damCount = dams.Count();
        if (sireCount + damCount == 0)
            break;
        // Each list in proportion to its size, so that both sexes die at the same rate.
        CLivingList& list = random.NextUniform() * double(sireCount + damCount) < double(sireCount) ? sires : dams;
        const int size = list.Count();
        const int index = qBound(0, int(double(size) * random.NextUniform()), size - 1);
        const int position = list.Find(index);
        const int age = year - list.BirthYear(position);
        if (age >= maxAgeAtDeath || random.NextUniform() < double(age) / double(maxAgeAtDeath)) {
            // The record learns its date of death when the dead leave the list, later this year.
            list.MarkDead(position);
            ++died;
        }
        if (StepCancelled())
            return false;
    }
    return true;
}

void CSimulationEngine::RecordDeath(const SimulatedIndividual& individual)
{
    deathYears[size_t(individual.record)] = year;
}

void CSimulationEngine::SetDatesOfDeath()
{
    CCmnDate date;
    qint32 dateYear = 0;
    for (qint32 record = 1; record < qint32(deathYears.size()); ++record) {
        const qint32 died = deathYears[size_t(record)];
        if (died == 0)
            continue;
        if (died != dateYear) {
            date.SetGregorian(0, 0, died);
            dateYear = died;
        }
        recordSet.IndividualRecord(record)->SetDateOfDeath(date);
    }
    deathYears = std::vector<qint32>();
}

void CSimulationEngine::BuildWheel()
{
    wheelStarts.clear();
    wheelSires.clear();
    wheelTotal = 0.0;
    sires.Compact([this](const SimulatedIndividual& sire) { RecordDeath(sire); },
                  [this](int, const SimulatedIndividual& sire) {
                      const int age = year - sire.birthYear;
                      if (age >= minAgeOfSire && age <= maxAgeOfSire) {
                          wheelStarts.push_back(wheelTotal);
                          wheelSires.push_back(sire.record);
                          wheelTotal += sire.weight;
                      }
                  });
}

void CSimulationEngine::BuildPool()
{
    pool.clear();
    const int allowance = minYearsBetweenLitters >= 1 ? 1 : maxLittersPerDamPerYear;
    dams.Compact([this](const SimulatedIndividual& dam) { RecordDeath(dam); },
                 [this, allowance](int position, const SimulatedIndividual& dam) {
                     const int age = year - dam.birthYear;
                     const bool rested =
                         dam.lastLitterYear == 0 || year - dam.lastLitterYear >= minYearsBetweenLitters;
                     if (rested && age >= minAgeOfDam && age <= maxAgeOfDam)
                         pool.push_back(CPoolEntry{allowance, position});
                 });
    poolSelection.Reset(int(pool.size()));
}

qint32 CSimulationEngine::ChooseSire()
{
    // The sire whose interval [start, start + weight) holds the draw.
    const double r = random.NextUniform() * wheelTotal;
    const auto after = std::upper_bound(wheelStarts.begin(), wheelStarts.end(), r);
    const int index = qBound(0, int(after - wheelStarts.begin()) - 1, int(wheelSires.size()) - 1);
    return wheelSires[size_t(index)];
}

int CSimulationEngine::ChooseDamSlot()
{
    const int size = poolSelection.Count();
    const int index = qMin(int(double(size) * random.NextUniform()), size - 1);
    return poolSelection.Find(index);
}

int CSimulationEngine::LitterSize(int phaseRemaining)
{
    const int drawn = 1 + int(random.NextUniform() * maxLitterSize);
    return qMin(qMin(drawn, maxLitterSize), qMin(phaseRemaining, target - next + 1));
}

void CSimulationEngine::DamHadLitter(int poolSlot)
{
    CPoolEntry& entry = pool[size_t(poolSlot)];
    dams.Entry(entry.dam).lastLitterYear = year;
    if (--entry.allowance == 0)
        poolSelection.Remove(poolSlot);
}

bool CSimulationEngine::MakeOffspring(qint32 sire, qint32 dam, const QString& name)
{
    const bool male = random.NextUniform() <= sexRatio;
    double weight = 1.0;
    if (male && random.NextUniform() <= superSireChance)
        weight = superSireWeight;
    const qint32 record = CreateIndividual(male, sire, dam, name);
    (male ? sires : dams).Append(SimulatedIndividual{record, year, weight, 0});
    return !StepCancelled();
}

bool CSimulationEngine::DamOutcrosses(int& count)
{
    while (count > 0 && !wheelSires.empty() && !Ended()) {
        const qint32 sire = ChooseSire();
        const int size = LitterSize(count);
        for (int offspring = 0; offspring < size; ++offspring, --count) {
            if (!MakeOffspring(sire, 0, QStringLiteral("Outcross ") + QString::number(++outcrossNumber)))
                return false;
        }
        if (StepCancelled())
            return false;
    }
    return true;
}

bool CSimulationEngine::SireOutcrosses(int& count)
{
    while (count > 0 && poolSelection.Count() > 0 && !Ended()) {
        const int slot = ChooseDamSlot();
        const qint32 dam = dams.Entry(pool[size_t(slot)].dam).record;
        const int size = LitterSize(count);
        for (int offspring = 0; offspring < size; ++offspring, --count) {
            if (!MakeOffspring(0, dam, QStringLiteral("Outcross ") + QString::number(++outcrossNumber)))
                return false;
        }
        DamHadLitter(slot);
        if (StepCancelled())
            return false;
    }
    return true;
}

bool CSimulationEngine::MatingsWithin(int& count)
{
    const QString prefix = animalWord + QLatin1Char(' ');
    int rejections = 0;
    while (count > 0 && !wheelSires.empty() && poolSelection.Count() > 0 && !Ended()) {
        const qint32 sire = ChooseSire();
        const int slot = ChooseDamSlot();
        const qint32 dam = dams.Entry(pool[size_t(slot)].dam).record;
        if (IsForbidden(sire, dam)) {
            if (++rejections == kMaxConsecutiveRejections)
                break;
            continue;
        }
        rejections = 0;
        const int size = LitterSize(count);
        for (int offspring = 0; offspring < size; ++offspring, --count) {
            if (!MakeOffspring(sire, dam, prefix + QString::number(++birthNumber)))
                return false;
        }
        DamHadLitter(slot);
        if (StepCancelled())
            return false;
    }
    return true;
}

bool CSimulationEngine::Immigrants(int& count)
{
    for (; count > 0 && !Ended(); --count) {
        if (!MakeOffspring(0, 0, QStringLiteral("Immigrant ") + QString::number(++immigrantNumber)))
            return false;
    }
    return true;
}

bool CSimulationEngine::IsForbidden(qint32 s, qint32 d) const
{
    // Record number 0 is an unknown parent, which matches nothing; parents[0] holds two unknowns.
    const auto same = [](qint32 a, qint32 b) { return a != 0 && a == b; };
    const CParentsEntry& sp = parents[size_t(s)];
    const CParentsEntry& dp = parents[size_t(d)];
    const CParentsEntry& ssp = parents[size_t(sp.sire)];
    const CParentsEntry& sdp = parents[size_t(sp.dam)];
    const CParentsEntry& dsp = parents[size_t(dp.sire)];
    const CParentsEntry& ddp = parents[size_t(dp.dam)];
    const qint32 ss = sp.sire, sd = sp.dam, ds = dp.sire, dd = dp.dam;
    const qint32 sss = ssp.sire, ssd = ssp.dam, sds = sdp.sire, sdd = sdp.dam;
    const qint32 dss = dsp.sire, dsd = dsp.dam, dds = ddp.sire, ddd = ddp.dam;

    const bool parentOffspring = same(s, ds) || same(d, sd);
    if (parentOffspring && !allowed[ParentOffspring])
        return true;
    const bool grandparent = same(s, dss) || same(s, dds) || same(d, ssd) || same(d, sdd);
    if (grandparent && !allowed[GrandparentOffspring])
        return true;
    const bool fullSibs = same(ss, ds) && same(sd, dd);
    if (fullSibs && !allowed[FullSibs])
        return true;
    const bool halfSibs = !fullSibs && (same(ss, ds) || same(sd, dd));
    if (halfSibs && !allowed[HalfSibs])
        return true;
    const bool auntUncle = !parentOffspring
        && (same(ss, dss) || same(ss, dds) || same(ds, sss) || same(ds, sds) || same(sd, dsd) || same(sd, ddd)
            || same(dd, ssd) || same(dd, sdd));
    if (auntUncle && !allowed[AuntUncle])
        return true;
    // Any grandparent shared by the two makes them first cousins, the maternal grandparents of both
    // (SDS = DDS, SDD = DDD) included, so that forbidding cousins forbids every first-cousin pair.
    const bool cousins = !fullSibs && !halfSibs
        && (same(sss, dss) || same(sss, dds) || same(ssd, dsd) || same(ssd, ddd) || same(dss, sds)
            || same(dsd, sdd) || same(sds, dds) || same(sdd, ddd));
    return cousins && !allowed[FirstCousins];
}

bool CSimulationEngine::MayBreedLater() const
{
    // Whether an individual that cannot breed this year will be able to in a later one: a sire or dam too
    // young for its window, or a dam still resting after a litter.
    if (minAgeOfSire <= maxAgeOfSire) {
        for (const SimulatedIndividual& sire : sires.Entries()) {
            if (year - sire.birthYear < minAgeOfSire)
                return true;
        }
    }
    for (const SimulatedIndividual& dam : dams.Entries()) {
        const int age = year - dam.birthYear;
        const int rested = dam.lastLitterYear == 0 ? minYearsBetweenLitters : year - dam.lastLitterYear;
        const bool eligibleNow = rested >= minYearsBetweenLitters && age >= minAgeOfDam && age <= maxAgeOfDam;
        const int wait = qMax(qMax(1, minAgeOfDam - age), minYearsBetweenLitters - rested);
        if (!eligibleNow && age + wait <= maxAgeOfDam)
            return true;
    }
    return false;
}

// Simulates the individuals; their parents as made go to parents when it is not null.
QString Simulate(CRecordSet& recordSet, CDocumentProgress* progress, const SimulationSettings& settings,
                 std::vector<CParentsEntry>* parents)
{
    try {
        CSimulationEngine engine(recordSet, progress, settings);
        const QString error = engine.Run();
        if (error.isEmpty() && parents)
            *parents = engine.TakeParents();
        return error;
    } catch (const std::bad_alloc&) {
        return QStringLiteral("Out of memory");
    }
}

} // namespace

qint64 SimulationFounderCount(const SimulationSettings& settings)
{
    return qMax<qint64>(settings.foundingSires, 1) + qMax<qint64>(settings.foundingSuperSires, 0)
        + qMax<qint64>(settings.foundingDams, 1);
}

void SetSimulationRecordFailureForTest(qint64 recordsBefore)
{
    recordsGranted = recordsBefore;
}

QString SimulateIndividuals(CRecordSet& recordSet, CDocumentProgress* progress, const SimulationSettings& settings)
{
    return Simulate(recordSet, progress, settings, nullptr);
}

QString GenerateSimulatedPopulation(CRecordSet& recordSet, QString& errorText, CDocumentProgress* progress,
                                    QString& warningText, QStringList& messages, const SimulationSettings& settings)
{
    warningText.clear();
    const auto generate = [&]() {
        std::vector<CParentsEntry> parents;
        QString error = Simulate(recordSet, progress, settings, &parents);
        if (!error.isEmpty())
            return error;
        // A cancel in the simulation's last moment leaves the derived records unbuilt.
        if (progress && progress->WasCanceled())
            return QString::fromLatin1(kCancelled);
        {
            // Worked out from the parents as the simulation made them. Putting the founders first keeps every
            // other individual in its order, which leaves the computation's order, and so every value, as it is:
            // the values move to the new numbers, each individual's integer identifier being its number at
            // creation.
            CInbreedingAheadWorker inbreeding(std::move(parents));
            recordSet.PutFoundersFirst();
            recordSet.RenumberIndividuals();
            error = BuildDerivedRecordsWithProgress(recordSet, progress, messages);
            const auto createdNumber = [&recordSet](qint32 i) { return recordSet.IndividualIntId(i); };
            if (error.isEmpty() && !inbreeding.Finish(recordSet, progress, createdNumber))
                error = QString::fromLatin1(kCancelled);
        }
        // What the simulation freed goes back to the system here, beside the window's thread: left in the
        // heap's free lists, it would be given back by the configuration pass's first trim, which runs on the
        // window's thread and took up to a fifth of a second at a million animals.
        CmnReleaseFreeMemory();
        return error;
    };
    try {
        // None of these steps touches a widget: the progress may run them on a thread of its own while its
        // dialog goes on repainting and seeing its cancel button.
        errorText = progress ? progress->Run(generate) : generate();
    } catch (const std::bad_alloc&) {
        errorText = QStringLiteral("Out of memory");
    }
    return errorText;
}
