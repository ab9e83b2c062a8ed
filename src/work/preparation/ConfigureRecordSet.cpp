#include "ConfigureRecordSet.h"

#include "DerivedProperties.h"
#include "DocumentSettings.h"
#include "ParentsFirstOrder.h"
#include "PropertyCodes.h"
#include "Record.h"
#include "RecordMemoryBlocks.h"
#include "RecordPropertyTable.h"
#include "RecordPropertyValues.h"
#include "RecordRelayout.h"
#include "RecordSet.h"
#include "RecordSetWorkQueue.h"
#include "StatisticCodes.h"
#include "WorkProgressPacer.h"

#include "CmnDateSpan.h"
#include "CmnMessageBox.h"
#include "CmnProgressDialog.h"
#include "CmnSystemMemory.h"
#include "CmnTextUtils.h"

#include <QCoreApplication>

#include <algorithm>
#include <new>

namespace {

constexpr quint64 DefaultWorkBufferBytes = 1048576000; // 1000 MiB
constexpr int PollMask = 511;
// The emptied blocks of old values that the relayout keeps at most for the next kind's new values.
constexpr quint64 RecycledBytes = quint64(64) << 20;

// The part of the memory available that the work buffer may take; the rest stays for the records and the
// program.
quint64 MemoryAvailable(qint64 overrideBytes)
{
    return overrideBytes >= 0 ? quint64(overrideBytes) : CmnMemoryAvailable();
}

bool IsComputedByWorkItem(ERecordType type, quint32 code)
{
    const quint32 group = PropertyGroupOfCode(type, code);
    return group == PropertyGroupPedigreeAnalysis || (group & 0xFE000000) == PropertyGroupStatistics;
}

// Generation numbers and inbreeding: computed from the parents' values, so in parents-first order only.
bool DependsOnParentsFirst(quint32 code)
{
    return code == GenerationMaxCode || code == GenerationAvgCode || code == InbreedingCode
        || code == AncestralInbreedingCode;
}

bool ContainsSorted(const CRecordCodePairs& sorted, ERecordType type, quint32 code)
{
    return std::binary_search(sorted.cbegin(), sorted.cend(), CRecordCodePair(type, code));
}

class CConfigurationPass
{
public:
    CConfigurationPass(CRecordSet& newRecordSet, const DocumentGeneralSettings& newGeneral,
                       const CConfigureRecordSetOptions& newOptions)
        : recordSet(newRecordSet), general(newGeneral), options(newOptions),
          pacer(newOptions.progress, newOptions.abandon)
    {
    }

    CConfigureRecordSetResult Run();

private:
    void Step(int step)
    {
        if (options.onStep)
            options.onStep(step);
    }
    void Message(const QString& text);
    // The record set's copy of the settings that analyses read while the threads run.
    void CopyComputeSettings();
    void AllocateWorkBuffer();
    void DropStaleWork();
    // The (type, code) pairs of derived columns the tables are to hold, sorted.
    CRecordCodePairs WantedCodes() const;
    void RelayTables();
    // The individuals' inbreeding, when the pass will compute it, before the relayout: its work arrays then
    // fit beside the values the relayout adds.
    void ComputeInbreedingAhead();
    bool AssumeLivingStatus();
    bool ComputeDerivedProperties();
    bool ShouldRun(ERecordType type, quint32 code);
    void MarkUncomputedAsErrors();
    // Sets the codes to a state in every record of the kind.
    void SetStates(ERecordType type, const QVector<quint32>& codes, ERecordPropertyState state);
    void MarkPending(ERecordType type, const QVector<quint32>& codes) { SetStates(type, codes, PropertyStateAwaiting); }

    CRecordSet& recordSet;
    const DocumentGeneralSettings& general;
    const CConfigureRecordSetOptions& options;
    CWorkProgressPacer pacer;
    CConfigureRecordSetResult result;
    CRecordCodePairs groups;     // sorted
    CRecordCodePairs newlyAdded; // sorted
    QVector<CDerivedPropertyRow> computedRows;
    // The first individual listed before a parent (empty: parents first), the ancestry values' inbreeding
    // computed ahead.
    QString orderProblem;
    CDerivedInbreeding inbreedingAhead;
};

void CConfigurationPass::Message(const QString& text)
{
    result.messages.append(text);
    if (options.showMessages)
        ShowMessageDontAskAgain(true, options.parent, QCoreApplication::applicationName(), text, nullptr);
}

void CConfigurationPass::CopyComputeSettings()
{
    CRecordSetComputeSettings& settings = recordSet.ComputeSettings();
    // The statistics columns laid out below follow the document's choice of statistics.
    settings.enabledStatistics = EnabledStatistics(general);
    settings.inbreedingGens = general.InbreedingGens;
    settings.ancestralInbreeding = general.AncestralInbreeding;
    settings.pedigreeMetrics = general.PedigreeMetrics;
    settings.useSampleMean = general.UseSampleMean;
    settings.separatedMaternalPaternalMetrics = general.SeparatedMaternalPaternalMetrics;
    settings.matrixDataRepresentation = general.MatrixDataRepresentation;
    if (options.matingValues)
        settings.matingValues = *options.matingValues;
}

void CConfigurationPass::AllocateWorkBuffer()
{
    CRecordSetWorkBuffer* buffer = options.workBuffer;
    if (!buffer)
        return;
    quint64 requested = quint64(qint64(general.LargeBufferSize)) << 20;
    if (general.LargeBufferSize <= 0)
        requested = DefaultWorkBufferBytes;
    if (buffer->Data() && buffer->Size() == requested)
        return;
    quint64 size = qMin(requested, MemoryAvailable(options.memoryAvailable) / 2);
    while (size > 0 && !buffer->Allocate(size))
        size >>= 1;
    if (size == 0)
        buffer->Free();
    if (auto* engine = WorkQueueOf(recordSet))
        engine->SetWorkBuffer(buffer->Data(), qint64(buffer->Size()));
    recordSet.ComputeSettings().workBufferSize = buffer->Size();
    if (size == 0)
        Message(QStringLiteral("Unable to allocate work buffer of %1; some operations will be unavailable")
                    .arg(CmnFormatMegabytes(requested)));
    else if (size < requested)
        Message(QStringLiteral("Unable to allocate work buffer of %1; using %2")
                    .arg(CmnFormatMegabytes(requested), CmnFormatMegabytes(size)));
}

void CConfigurationPass::DropStaleWork()
{
    auto* engine = WorkQueueOf(recordSet);
    if (options.full) {
        if (engine) {
            engine->RemoveAllWorkItems(recordSet.MatchAnyTag());
            engine->ClearCachedResults();
        }
        for (int type = 0; type < RecordTypeCount; ++type) {
            const ERecordType kind = ERecordType(type);
            MarkPending(kind, recordSet.ExpandPropertyGroups(kind, PropertyGroupsOfCodes(kind, recordSet.PropertyTable(kind).Codes())));
        }
        return;
    }
    if (engine)
        engine->RemoveAllWorkItems(recordSet.MissingRolesTag());
    for (const CRecordCodePair& pair : groups)
        MarkPending(ERecordType(pair.first), recordSet.PropertyCodesOfGroup(ERecordType(pair.first), pair.second));
    // The engine drops cached results as a whole only; dropping the ones that stay valid as well merely
    // costs their recomputation when asked again.
    if (engine && (options.dropCache || !groups.isEmpty()))
        engine->ClearCachedResults();
}

CRecordCodePairs CConfigurationPass::WantedCodes() const
{
    CRecordCodePairs wanted;
    CRecordCodePairs wantedGroups;
    for (const CRecordCodePair& pair : options.enabled) {
        if (!recordSet.StoresPropertyOfCode(ERecordType(pair.first), pair.second))
            continue;
        wanted.append(pair);
        const quint32 group = PropertyGroupOfCode(ERecordType(pair.first), pair.second);
        if (group != PropertyGroupNone && !wantedGroups.contains(CRecordCodePair(pair.first, group)))
            wantedGroups.append(CRecordCodePair(pair.first, group));
    }
    for (const CRecordCodePair& pair : ClosePairsOverPrerequisites(wantedGroups)) {
        for (quint32 code : recordSet.PropertyCodesOfGroup(ERecordType(pair.first), pair.second))
            wanted.append(CRecordCodePair(pair.first, code));
    }
    std::sort(wanted.begin(), wanted.end());
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
    return wanted;
}

void CConfigurationPass::RelayTables()
{
    const CRecordCodePairs wanted = WantedCodes();
    auto relay = [&](ERecordType type, const QVector<quint32>& remove, const QVector<quint32>& add) {
        QVector<quint32> added;
        const CRecordPropertyTable table = RebuiltPropertyTable(recordSet, type, remove, add, &added);
        QString error;
        const bool relaid = RelayRecords(recordSet, type, table, added, &error, &pacer,
                                         options.unseen ? ERelayoutReaders::None : ERelayoutReaders::Possible);
        // The allocations that follow sort the blocks the old layout gave up: a stretch of its own.
        pacer.PollNow(recordSet.RecordCount(type));
        if (!relaid) {
            Message(error);
            return;
        }
        for (quint32 code : added)
            newlyAdded.append(CRecordCodePair(type, code));
    };
    // The individuals, whose values grow the most, go first: the blocks of their old values are then kept and
    // carved again for the other kinds' new values, which spares as many fresh pages. The peak, a kind's old and
    // new values beside the other kinds' values, is lower too with the largest old values given up first.
    const CRecordMemoryBlocks::CRecycling recycling(qMin(RecycledBytes, MemoryAvailable(options.memoryAvailable) / 8));
    for (ERecordType type : {RecordTypeIndividual, RecordTypeFamily, RecordTypeLitter}) {
        if (type == RecordTypeLitter && !recordSet.HasLitters())
            continue;
        const CRecordPropertyTable& table = recordSet.PropertyTable(type);
        QVector<quint32> add;
        for (const CRecordCodePair& pair : wanted) {
            const quint32 code = pair.second;
            if (pair.first == type
                && ((code & ~0xFFu) == SiblingCountCode || (code >= OffspringCountCode && code <= LastUserFieldCode))
                && !table.HasCode(code))
                add.append(code);
        }
        QVector<quint32> remove;
        for (const CRecordCodePair& pair : options.disabled) {
            const quint32 code = pair.second;
            const bool kept = code == InbreedingCode || code == PedigreeAncestralInbreedingCode
                || code == AgeIfLivingCode || (code >= PropertyCodeRecordName && code <= PropertyCodeLitterDateOfBirth);
            if (pair.first == type && !kept && table.HasCode(code))
                remove.append(code);
        }
        if (!add.isEmpty() || !remove.isEmpty())
            relay(type, remove, add);
    }

    // Statistics: the counts, then the statistics of every derived or user column of the individuals.
    QVector<quint32> statsCodes{StatsCountCode, StatsMaleCountCode, StatsFemaleCountCode, StatsUnknownSexCountCode};
    QVector<quint32> halves;
    for (quint32 code : recordSet.IndividualPropertyTable().Codes()) {
        const quint32 half = code & PropertyCodeGroupMask;
        if (code >= OffspringCountCode && code <= LastUserFieldCode && !halves.contains(half)) {
            halves.append(half);
            statsCodes += recordSet.PropertyCodesOfGroup(RecordTypeStats, PropertyGroupStatistics | half);
        }
    }
    // A definition made with other options than the program now gives the code (a document saved by an earlier
    // version read a standard deviation of 0 as none) is made anew, with its values.
    QVector<quint32> removeStats;
    for (const CRecordPropertyDefinition& definition : recordSet.StatsPropertyTable().Definitions()) {
        if (!statsCodes.contains(definition.code)
            || definition.options != recordSet.PropertyOptionsOfCode(definition.code))
            removeStats.append(definition.code);
    }
    QVector<quint32> addStats;
    for (quint32 code : statsCodes) {
        if (!recordSet.StatsPropertyTable().HasCode(code) || removeStats.contains(code))
            addStats.append(code);
    }
    if (!addStats.isEmpty() || !removeStats.isEmpty()) {
        relay(RecordTypeStats, removeStats, addStats);
        // The counts of existing statistics records come from their member lists, not from a work item.
        for (int k = 1; k <= recordSet.StatsCount(); ++k) {
            CRecordStats* record = recordSet.StatsRecord(k);
            for (int list = OffspringAll; list <= OffspringUnknownSex; ++list)
                SetPropertyInt32ByCode(record->PropertyValues(), StatsCountCode + quint32(list),
                                       record->MemberList(EOffspringList(list)).size());
        }
    }
    std::sort(newlyAdded.begin(), newlyAdded.end());
}

void CConfigurationPass::ComputeInbreedingAhead()
{
    // As ShouldRun will decide once the tables are laid out.
    const CRecordCodePair pair(RecordTypeIndividual, InbreedingCode);
    const bool present = recordSet.IndividualPropertyTable().HasCode(pair.second);
    const bool added = !present && WantedCodes().contains(pair);
    if (orderProblem.isEmpty() && (added || (present && options.full)))
        inbreedingAhead = ComputeDerivedInbreeding(recordSet, pacer, options.inbreedingArena);
}

bool CConfigurationPass::AssumeLivingStatus()
{
    const quint32 recorded = IndividualDeadGiven | IndividualAliveGiven;
    const quint32 assumed = IndividualDeadDeduced | IndividualAliveDeduced;
    const int n = recordSet.IndividualCount();
    const bool byAge = general.AssumeDeadAtAge > 0 && recordSet.HasLitters();
    const int limit = byAge ? CmnDateUnitsToDays(general.AssumeDeadAtAgeUnit, general.AssumeDeadAtAge) : 0;
    const CCmnDate today = CCmnDate::CurrentDate();
    pacer.Begin(n, QStringLiteral("Pondering..."));
    const QVector<CRecord*>& records = recordSet.RecordVector(RecordTypeIndividual);
    // Each individual is settled in one visit, so that a stop leaves every individual with a whole status.
    for (int i = 1; i <= n; ++i) {
        if ((i & PollMask) == 1 && !pacer.Poll(i - 1))
            return false;
        // The flags and the date of birth lie past the record's first cache line.
        PrefetchRecordsAhead(records, i, false, true);
        auto* individual = static_cast<CRecordIndividual*>(records.at(i));
        quint32 flags = individual->Flags();
        if (flags & recorded)
            continue;
        flags &= ~assumed;
        if (byAge && individual->DateOfBirth().IsValid())
            flags |= individual->DateOfBirth().DaysUntil(today) > limit ? IndividualDeadDeduced : IndividualAliveDeduced;
        else
            flags |= general.AssumeDeadIfOtherwiseUnknown ? IndividualDeadDeduced : IndividualAliveDeduced;
        individual->SetFlags(flags);
    }
    return true;
}

bool CConfigurationPass::ShouldRun(ERecordType type, quint32 code)
{
    if (ContainsSorted(newlyAdded, type, code))
        return true;
    if (!recordSet.PropertyTable(type).HasCode(code))
        return false;
    const quint32 group = PropertyGroupOfCode(type, code);
    if (group == PropertyGroupGenerationMax || group == PropertyGroupGenerationAvg || group == PropertyGroupAgeAtDeath
        || group == PropertyGroupAgeIfLiving)
        return options.full || ContainsSorted(groups, type, group);
    return options.full;
}

bool CConfigurationPass::ComputeDerivedProperties()
{
    // The order of the rows, which the batch's sweeps keep: inbreeding (computed ahead of the relayout) before
    // ancestral inbreeding; generation numbers of individuals before those of families and litters; families'
    // values before the litters' copies of them.
    struct Row
    {
        ERecordType type;
        quint32 code;
        bool littersOnly;
    };
    static const Row rows[] = {
        {RecordTypeIndividual, InbreedingCode, false}, {RecordTypeIndividual, AncestralInbreedingCode, false},
        {RecordTypeIndividual, GenerationMaxCode, false}, {RecordTypeIndividual, GenerationAvgCode, false},
        {RecordTypeFamily, GenerationMaxCode, false}, {RecordTypeFamily, GenerationAvgCode, false},
        {RecordTypeLitter, GenerationMaxCode, true}, {RecordTypeLitter, GenerationAvgCode, true},
        {RecordTypeIndividual, AgeAtDeathCode, false}, {RecordTypeIndividual, AgeIfLivingCode, false},
        {RecordTypeIndividual, AgeAtFirstOffspringCode, false}, {RecordTypeIndividual, AgeAtLastOffspringCode, false},
        {RecordTypeIndividual, GenerationalAgeCode, false}, {RecordTypeIndividual, SireAgeAtBirthCode, false},
        {RecordTypeIndividual, DamAgeAtBirthCode, false}, {RecordTypeLitter, GenerationalAgeCode, true},
        {RecordTypeLitter, SireAgeAtBirthCode, true}, {RecordTypeLitter, DamAgeAtBirthCode, true},
        {RecordTypeIndividual, FamilyCountCode, false}, {RecordTypeIndividual, OffspringCountCode, false},
        {RecordTypeIndividual, MaleOffspringCountCode, false}, {RecordTypeIndividual, FemaleOffspringCountCode, false},
        {RecordTypeIndividual, UnknownSexOffspringCountCode, false}, {RecordTypeFamily, OffspringCountCode, false},
        {RecordTypeFamily, MaleOffspringCountCode, false}, {RecordTypeFamily, FemaleOffspringCountCode, false},
        {RecordTypeFamily, UnknownSexOffspringCountCode, false}, {RecordTypeIndividual, FullSiblingCountCode, false},
        {RecordTypeIndividual, PaternalSiblingCountCode, false},
        {RecordTypeIndividual, MaternalSiblingCountCode, false}, {RecordTypeIndividual, HalfSiblingCountCode, false},
        {RecordTypeIndividual, SiblingCountCode, false}, {RecordTypeIndividual, LitterSiblingCountCode, true},
        {RecordTypeIndividual, LitterCountCode, true}, {RecordTypeFamily, LitterCountCode, true},
        {RecordTypeLitter, OffspringCountCode, true}, {RecordTypeLitter, MaleOffspringCountCode, true},
        {RecordTypeLitter, FemaleOffspringCountCode, true}, {RecordTypeLitter, UnknownSexOffspringCountCode, true},
        {RecordTypeLitter, InbreedingCode, true}, {RecordTypeLitter, AncestralInbreedingCode, true},
    };
    // Values computed from the parents' values in record order would silently take a parent listed after its
    // offspring as unknown: with such a parent they are all errors, told once.
    bool orderTold = false;
    QVector<CDerivedPropertyRow> batch;
    QVector<int> stepOfBatch;
    for (int row = 0; row < int(sizeof rows / sizeof rows[0]); ++row) {
        const Row& entry = rows[row];
        if ((entry.littersOnly && !recordSet.HasLitters()) || !ShouldRun(entry.type, entry.code))
            continue;
        if (!orderProblem.isEmpty() && DependsOnParentsFirst(entry.code)) {
            Step(101 + row);
            SetStates(entry.type, {entry.code}, PropertyStateError);
            // The individuals' inbreeding passes fill the families' values too.
            if (entry.type == RecordTypeIndividual)
                SetStates(RecordTypeFamily, {entry.code}, PropertyStateError);
            if (entry.code == InbreedingCode) {
                recordSet.FullDepthInbreeding() = QVector<double>();
                recordSet.SetWholePedigrees(nullptr);
            }
            if (!orderTold)
                Message(orderProblem + QStringLiteral(": the values that depend on ancestry could not be computed."));
            orderTold = true;
            continue;
        }
        batch.append(CDerivedPropertyRow{entry.type, entry.code});
        stepOfBatch.append(101 + row);
    }
    const CDerivedPropertiesResult outcome = ::ComputeDerivedProperties(
        recordSet, batch, pacer, options.inbreedingArena, [&](int row) { Step(stepOfBatch.at(row)); },
        &inbreedingAhead);
    computedRows = batch + outcome.alsoWritten;
    if (outcome.inbreeding == EDerivedInbreedingOutcome::OutOfMemory)
        Message(QStringLiteral("Not enough memory to compute the inbreeding coefficients; they are left unknown."));
    return !outcome.stopped;
}

void CConfigurationPass::SetStates(ERecordType type, const QVector<quint32>& codes, ERecordPropertyState state)
{
    QVector<int> indexes;
    for (quint32 code : codes) {
        const int index = recordSet.PropertyTable(type).IndexOfCode(code);
        if (index >= 0)
            indexes.append(index);
    }
    if (indexes.isEmpty())
        return;
    const int count = recordSet.RecordCount(type);
    const QVector<CRecord*>& records = recordSet.RecordVector(type);
    for (int i = 1; i <= count; ++i) {
        if ((i & PollMask) == 0)
            pacer.Poll(0);
        PrefetchRecordsAhead(records, i, true);
        CRecordPropertyValues& values = records.at(i)->PropertyValues();
        for (int index : indexes)
            SetPropertyState(values, index, state);
    }
}

void CConfigurationPass::MarkUncomputedAsErrors()
{
    for (ERecordType type : {RecordTypeFamily, RecordTypeIndividual, RecordTypeLitter, RecordTypeStats}) {
        const CRecordPropertyTable& table = recordSet.PropertyTable(type);
        // What this pass computed holds a value or an error already.
        QVector<int> indexes;
        for (int index = 0; index < table.Count(); ++index) {
            const quint32 code = table.DefinitionAt(index).code;
            const bool computed = std::any_of(computedRows.cbegin(), computedRows.cend(), [&](const CDerivedPropertyRow& row) {
                return row.type == type && row.code == code;
            });
            if (!IsComputedByWorkItem(type, code) && !computed)
                indexes.append(index);
        }
        if (indexes.isEmpty())
            continue;
        const QVector<CRecord*>& records = recordSet.RecordVector(type);
        for (int i = 1; i <= recordSet.RecordCount(type); ++i) {
            if ((i & PollMask) == 0)
                pacer.Poll(0);
            PrefetchRecordsAhead(records, i, true);
            CRecordPropertyValues& values = records.at(i)->PropertyValues();
            for (int index : indexes) {
                if (GetPropertyState(values, index) == PropertyStateAwaiting)
                    SetPropertyState(values, index, PropertyStateError);
            }
        }
    }
}

CConfigureRecordSetResult CConfigurationPass::Run()
{
    try {
        Step(1);
        CopyComputeSettings();
        AllocateWorkBuffer();
        Step(2);
        pacer.Begin(0, QStringLiteral("Configuring..."));
        Step(3);
        groups = AddDependentGroups(options.groups);
        Step(4);
        DropStaleWork();
        Step(5);
        orderProblem = IndividualBeforeParentText(recordSet, [this] { pacer.Poll(0); });
        ComputeInbreedingAhead();
        RelayTables();
        Step(6);
        const bool livingStep = options.full || ContainsSorted(groups, RecordTypeIndividual, PropertyGroupLivingStatus);
        result.cancelled = !((!livingStep || AssumeLivingStatus()) && ComputeDerivedProperties());
        // Whatever still awaits computation here, stopped or not, no work item would ever compute.
        MarkUncomputedAsErrors();
    } catch (const std::bad_alloc&) {
        MarkUncomputedAsErrors();
        Message(QStringLiteral("Out of memory"));
    }
    result.maxGapMs = pacer.MaxGapMs();
    return result;
}

} // namespace

bool CRecordSetWorkBuffer::Allocate(quint64 bytes)
{
    Free();
    if (bytes == 0 || bytes > quint64(PTRDIFF_MAX))
        return false;
    data.reset(new (std::nothrow) char[size_t(bytes)]);
    if (!data)
        return false;
    size = bytes;
    return true;
}

void CRecordSetWorkBuffer::Free()
{
    data.reset();
    size = 0;
}

CConfigureRecordSetResult ConfigureRecordSet(CRecordSet& recordSet, const DocumentGeneralSettings& general,
                                             const CConfigureRecordSetOptions& options)
{
    // The pass processes events while records change layout: requests made meanwhile wait until it ends.
    const CWorkRequestHold hold(recordSet);
    CConfigurationPass pass(recordSet, general, options);
    return pass.Run();
}

QVector<quint32> GroupCodesOfRecordType(ERecordType type)
{
    switch (type) {
    case RecordTypeFamily:
    case RecordTypeLitter:
        return {PropertyGroupPedigreeAnalysis, PropertyGroupGenerationMax, PropertyGroupGenerationAvg};
    case RecordTypeIndividual:
        return {PropertyGroupPedigreeAnalysis, PropertyGroupGenerationMax, PropertyGroupGenerationAvg,
                PropertyGroupLivingStatus, PropertyGroupAgeAtDeath, PropertyGroupAgeIfLiving};
    default:
        return {};
    }
}

CRecordCodePairs PrerequisiteGroupsOf(ERecordType type, quint32 group)
{
    if (group == PropertyGroupPedigreeAnalysis && (type == RecordTypeIndividual || type == RecordTypeLitter))
        return {CRecordCodePair(RecordTypeFamily, PropertyGroupPedigreeAnalysis)};
    if ((group == PropertyGroupGenerationMax || group == PropertyGroupGenerationAvg)
        && (type == RecordTypeFamily || type == RecordTypeLitter))
        return {CRecordCodePair(RecordTypeIndividual, group)};
    return {};
}

CRecordCodePairs AddDependentGroups(const CRecordCodePairs& pairs)
{
    CRecordCodePairs result = pairs;
    for (;;) {
        CRecordCodePairs collected;
        for (int type = 0; type < RecordTypeCount; ++type) {
            for (quint32 group : GroupCodesOfRecordType(ERecordType(type))) {
                const CRecordCodePair pair(type, group);
                if (result.contains(pair) || collected.contains(pair))
                    continue;
                for (const CRecordCodePair& prerequisite : PrerequisiteGroupsOf(ERecordType(type), group)) {
                    if (result.contains(prerequisite)) {
                        collected.append(pair);
                        break;
                    }
                }
            }
        }
        if (collected.isEmpty())
            break;
        result += collected;
    }
    std::sort(result.begin(), result.end());
    result.erase(std::unique(result.begin(), result.end()), result.end());
    return result;
}

CRecordCodePairs ClosePairsOverPrerequisites(const CRecordCodePairs& pairs)
{
    CRecordCodePairs result = pairs;
    for (int next = 0; next < result.size(); ++next) {
        const CRecordCodePair pair = result.at(next);
        for (const CRecordCodePair& prerequisite : PrerequisiteGroupsOf(ERecordType(pair.first), pair.second)) {
            if (!result.contains(prerequisite))
                result.append(prerequisite);
        }
    }
    return result;
}
