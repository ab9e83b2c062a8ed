/*
 * Keeps a pedigree's records by kind, answers questions about identifiers, parents and relatives,
 * and describes the properties that records can show. Records are numbered from 1 by their
 * position in their kind's vector, and a number of 0 means none or unknown. Families and litters
 * are found by their parents through sorted indexes, so SortIndexes has to follow a change to the
 * entries. Property questions are decided from the code, by fixed codes and ranges first, then by
 * a property table. The work engine sits behind an atomic pointer, and its threads are stopped
 * before records are renumbered or freed.
 */
#include "RecordSet.h"

#include "PropertyCodes.h"
#include "RecordSetWorkEngine.h"

#include "CmnTextUtils.h"

#include <algorithm>
#include <atomic>
#include <mutex>

namespace {

// A stop may run on a thread of its own while the window processes events, and those events may stop the threads
// too (a save, a close): two stops at once would join the same threads.
std::mutex& StoppingMutex()
{
    // One mutex serves all record sets in the process, so stops of two different sets also wait
    // for each other.
    static std::mutex stopping;
    return stopping;
}

// Only these kinds have a sire and a dam; statistics records have member lists instead.
bool IsParentedType(ERecordType type)
{
    return type == RecordTypeFamily || type == RecordTypeIndividual || type == RecordTypeLitter;
}

bool InRange(quint32 code, quint32 first, quint32 last) { return code >= first && code <= last; }

// Groups of derived counts: int32 values shown as grouped numbers, zero meaning no value.
bool IsCountGroup(quint32 group)
{
    // Compares the whole value, so the caller must have cleared the statistic bits or know that
    // they are zero.
    switch (group) {
    case StatsCountCode: case OffspringCountCode: case MaleOffspringCountCode: case FemaleOffspringCountCode:
    case UnknownSexOffspringCountCode: case FamilyCountCode: case LitterCountCode:
    case GenerationsSeenCode: case FullGenerationsCode: case AncestorsSeenCode: case UniqueAncestorsCode:
        return true;
    default:
        return false;
    }
}

// The list without one record number, reserved to its exact size.
QVector<qint32> ListWithout(CRecordNumberList list, qint32 number)
{
    // Counting first costs a second pass but gives the exact size even when the number is absent
    // or occurs more than once, since the loop drops every occurrence.
    QVector<qint32> result;
    result.reserve(list.size() - int(std::count(list.cbegin(), list.cend(), number)));
    for (qint32 entry : list) {
        if (entry != number)
            result.append(entry);
    }
    return result;
}

} // namespace

quint64 CRecordSet::NewContentId()
{
    // Atomic, so that two threads asking at once get different ids. The increment comes before the
    // return: the first id is 1, and 0 can mark content without an id.
    static std::atomic<quint64> last{0};
    return ++last;
}

CRecordSet::CRecordSet()
{
    // Position 0 of each vector holds a null entry, so that a record's number is also its
    // position.
    for (int type = 0; type < RecordTypeCount; ++type) {
        records[type].append(nullptr);
        prototypes[type].reset(CreateRecordOfType(ERecordType(type)));
    }
    // The narrowing to a byte fits both outcomes: an index is at most 254, and the -1 of a failed
    // registration becomes 255, the mark of an unregistered tag.
    missingRolesTag = quint8(RegisterRequesterTag(QStringLiteral("_missingroles")));
    matchAnyTag = quint8(RegisterRequesterTag(QStringLiteral("_matchany")));
}

CRecordSet::~CRecordSet()
{
    // The threads end before the records they may be reading are deleted. The engine itself goes
    // last, when the vectors hold nothing but their null entry.
    StopWorkThreads();
    for (int type = 0; type < RecordTypeCount; ++type)
        FreeRecords(ERecordType(type));
    delete workEngine.exchange(nullptr);
}

// Adds the record at the end of its kind and returns its number, or 0 for a null record. The set
// owns the record from here on and deletes it in FreeRecords.
qint32 CRecordSet::AppendRecord(CRecord* record)
{
    if (!record)
        return 0;
    QVector<CRecord*>& list = records[record->RecordType()];
    // The size before the append is the position the record is about to take: with only the null
    // entry present the size is 1, so the first record becomes number 1.
    record->SetRecordNumber(list.size());
    list.append(record);
    return record->RecordNumber();
}

void CRecordSet::ReserveRecords(ERecordType type, int count)
{
    // The count is in addition to the entries already there; a negative count adds nothing.
    records[type].reserve(records[type].size() + qMax(0, count));
}

void CRecordSet::FreeRecords(ERecordType type)
{
    QVector<CRecord*>& list = records[type];
    for (CRecord* record : list)
        delete record;
    // The vector goes back to its lone null entry, not to empty, so that AppendRecord numbers from
    // 1 again.
    list = QVector<CRecord*>(1, nullptr);
    listStore.Free(type);
}

// Reads the parents table and not the record, so a sire changed in a record shows here only after
// BuildParentsTable has run. A number outside the table gives 0, an unknown sire.
qint32 CRecordSet::SireNumber(qint32 individual) const
{
    return individual >= 0 && individual < parents.size() ? parents.at(individual).sire : 0;
}

qint32 CRecordSet::DamNumber(qint32 individual) const
{
    return individual >= 0 && individual < parents.size() ? parents.at(individual).dam : 0;
}

void CRecordSet::SetIdDisplayTexts(const QStringList& texts)
{
    // Indexed by record number like the identifiers, with entry 0 unused. PutParentsFirst reorders
    // the texts only when their count is the number of individuals plus one. Their presence also
    // turns the names of a set with integer identifiers into text, see PropertyValueType.
    displayTexts.reset(new QStringList(texts));
}

QString CRecordSet::IndividualIdText(qint32 individual) const
{
    // Display texts win over both kinds of identifier; a number beyond their end falls through to
    // the identifier itself. A number out of range there too gives an empty text.
    if (displayTexts && individual >= 0 && individual < displayTexts->size())
        return displayTexts->at(individual);
    if (integerIds)
        return individual >= 0 && individual < intIds.size() ? CmnInt64ToString(intIds.at(individual)) : QString();
    return textIds.value(individual);
}

qint64 CRecordSet::IndividualIntId(qint32 individual) const
{
    // 0 is returned both for a set with text identifiers and for a number out of range.
    return integerIds ? intIds.value(individual, 0) : 0;
}

void CRecordSet::SortIndexes()
{
    // The same comparisons serve the binary searches in FindFamilyOfParents and
    // FindLitterOfParents, which miss entries when the order is stale. Renumbering individuals
    // changes the sires and dams in the entries, so PutParentsFirst sorts again afterwards.
    std::sort(familyIndex.begin(), familyIndex.end(), FamilyIndexLess);
    std::sort(litterIndex.begin(), litterIndex.end(), LitterIndexLess);
}

qint32 CRecordSet::FindFamilyOfParents(qint32 sire, qint32 dam) const
{
    CFamilyIndexEntry key;
    key.sire = quint32(sire);
    key.dam = quint32(dam);
    const auto it = std::lower_bound(familyIndex.cbegin(), familyIndex.cend(), key, FamilyIndexLess);
    // The search stops at the first entry not less than the key, which may belong to other
    // parents: with (5, 9) as the only entry, a search for (5, 8) lands on it, and the comparison
    // of the dams turns that into 0.
    return it != familyIndex.cend() && it->sire == key.sire && it->dam == key.dam ? it->family : 0;
}

// Returns the litter of these parents born on these days, or 0. Only the entry where the search
// lands is compared, so the index order and the date comparison below have to agree on which dates
// are equal.
qint32 CRecordSet::FindLitterOfParents(qint32 sire, qint32 dam, const CCmnDate& dateOfBirth) const
{
    CLitterIndexEntry key;
    key.sire = quint32(sire);
    key.dam = quint32(dam);
    key.dateOfBirth = dateOfBirth;
    const auto it = std::lower_bound(litterIndex.cbegin(), litterIndex.cend(), key, LitterIndexLess);
    if (it == litterIndex.cend() || it->sire != key.sire || it->dam != key.dam)
        return 0;
    // The calendar takes no part: a date matches when it covers the same days.
    const bool sameDays = it->dateOfBirth.FirstDay() == dateOfBirth.FirstDay()
        && it->dateOfBirth.LastDay() == dateOfBirth.LastDay();
    return sameDays ? it->litter : 0;
}

QVector<qint32> CRecordSet::LitterMatesOf(qint32 individual) const
{
    const CRecordIndividual* record = IndividualRecord(individual);
    // A litter is identified by both parents and a date of birth, so without any one of them there
    // are no litter mates to look up. The individual's number must be one of the set's, as the
    // record is used without a null check.
    if (!record->DateOfBirth().IsValid() || record->SireNumber() == 0 || record->DamNumber() == 0)
        return QVector<qint32>();
    const qint32 litter = FindLitterOfParents(record->SireNumber(), record->DamNumber(), record->DateOfBirth());
    if (litter <= 0 || litter > LitterCount())
        return QVector<qint32>();
    // The litter's offspring include the individual itself, which is taken out here.
    return ListWithout(LitterRecord(litter)->OffspringList(OffspringAll), individual);
}

// Takes the sire's whole offspring list, so full siblings are included along with those by other
// dams. An unknown sire gives an empty list.
QVector<qint32> CRecordSet::PaternalSiblingsOf(qint32 individual) const
{
    const qint32 sire = IndividualRecord(individual)->SireNumber();
    if (sire <= 0 || sire > IndividualCount())
        return QVector<qint32>();
    return ListWithout(IndividualRecord(sire)->OffspringList(OffspringAll), individual);
}

// Gives a text a small index that stays the same when the text is registered again, or -1 when the
// indexes have run out.
int CRecordSet::RegisterRequesterTag(const QString& text)
{
    // The default of 0 means not yet registered, which works because indexes start at 1.
    const int existing = tagIndexes.value(text, 0);
    if (existing > 0)
        return existing;
    // 255 marks a tag that is not registered, so indexes end at 254.
    if (tagCount >= 254)
        return -1;
    // An empty text takes position 0, so that a tag's index is also its position in tagTexts.
    if (tagTexts.isEmpty())
        tagTexts.append(QString());
    ++tagCount;
    tagTexts.append(text);
    tagIndexes.insert(text, tagCount);
    return tagCount;
}

void CRecordSet::SetLabelStyle(bool symbolicLabels, bool conciseLabels)
{
    // Headings follow at once, since GetPropertyHeading reads these settings on every call.
    computeSettings.symbolicLabels = symbolicLabels;
    computeSettings.conciseLabels = conciseLabels;
}

void CRecordSet::ResetRecordNumbers(ERecordType type)
{
    // Restores the plain sequence, in which the zero-based index k holds record number k + 1:
    // three records give 1, 2, 3. Any earlier selection or order in the list is lost.
    QVector<qint32>& numbers = recordNumbers[type];
    numbers.resize(RecordCount(type));
    for (int index = 0; index < numbers.size(); ++index)
        numbers[index] = index + 1;
}

// Takes ownership of the new engine, which may be null to leave the set without one. The old
// engine's threads are stopped before it is deleted.
void CRecordSet::SetWorkEngine(std::unique_ptr<CRecordSetWorkEngine> engine)
{
    StopWorkThreads();
    delete workEngine.exchange(engine.release());
}

// Hands the engine over to the caller and leaves the set without one. The threads are only asked
// to stop here, not waited for, so they may still be finishing when the caller receives the
// engine.
std::unique_ptr<CRecordSetWorkEngine> CRecordSet::TakeWorkEngine()
{
    // Asked before the lock is taken, so that the threads are already ending while this waits for
    // a stop in progress.
    AskWorkThreadsToStop();
    // A stop running on another thread (under a progress dialog) ends before its engine changes hands.
    const std::lock_guard<std::mutex> lock(StoppingMutex());
    return std::unique_ptr<CRecordSetWorkEngine>(workEngine.exchange(nullptr));
}

void CRecordSet::StartWorkThreads(bool clearModified, bool queueMissingWork, CCmnProgressDialog* progress)
{
    if (clearModified) {
        modified = false;
        // Cleared before queueing, so that only work queued from now on counts as newly computed results.
        if (CRecordSetWorkEngine* engine = WorkEngine())
            engine->ClearComputedResults();
    }
    // Without an engine, nothing is started; the modified flag has still been cleared if that was
    // asked for.
    if (CRecordSetWorkEngine* engine = WorkEngine())
        engine->StartWorkThreads(queueMissingWork, progress);
}

void CRecordSet::StopWorkThreads()
{
    // Held until the engine's stop returns. The mutex is not recursive, so a function that already
    // holds it must not call this one; TakeWorkEngine therefore asks for a stop before locking.
    const std::lock_guard<std::mutex> lock(StoppingMutex());
    if (CRecordSetWorkEngine* engine = WorkEngine())
        engine->StopWorkThreads();
}

void CRecordSet::AskWorkThreadsToStop()
{
    // Without the stopping mutex: a stop running elsewhere would make this wait for its joins.
    if (CRecordSetWorkEngine* engine = WorkEngine())
        engine->AskWorkThreadsToStop();
}

// Tells whether the kind has the property now: fixed codes are settled by the kind alone, others
// by their presence in its property table. StoresPropertyOfCode instead tells whether the kind can
// have it.
bool CRecordSet::HasProperty(ERecordType type, quint32 code) const
{
    const EFixedPropertyHolders holders = FixedPropertyHolders(code);
    if (holders != FixedPropertyNotFixed)
        return HoldsFixedProperty(type, holders);
    return IsValidRecordType(type) && tables[type].HasCode(code);
}

bool CRecordSet::StoresPropertyOfCode(ERecordType type, quint32 code) const
{
    // In a set without litters, the litter kind stores nothing, not even the codes accepted
    // further down.
    if (!IsValidRecordType(type) || (type == RecordTypeLitter && !hasLitters))
        return false;
    if (IsUserFieldCode(code))
        return true;
    const bool individual = type == RecordTypeIndividual;
    const bool individualOrLitter = individual || type == RecordTypeLitter;
    // Settled ahead of the fixed holders, so that this rule decides for the record name: every
    // valid kind but statistics stores one.
    if (code == PropertyCodeRecordName)
        return type != RecordTypeStats;
    const EFixedPropertyHolders holders = FixedPropertyHolders(code);
    if (holders != FixedPropertyNotFixed)
        return HoldsFixedProperty(type, holders);
    // Codes are matched whole, so a derived code with statistic bits set reaches the default and
    // is not stored.
    switch (code) {
    case SiblingCountCode: case FullSiblingCountCode: case HalfSiblingCountCode: case PaternalSiblingCountCode:
    case MaternalSiblingCountCode:
    case FamilyCountCode:
        return individual;
    case LitterSiblingCountCode: return individual && hasLitters;
    case OffspringCountCode: case MaleOffspringCountCode: case FemaleOffspringCountCode:
    case UnknownSexOffspringCountCode: case GenerationMaxCode: case GenerationAvgCode:
    case InbreedingCode: case AncestralInbreedingCode: case PedigreeInbreedingCode:
    case PedigreeAncestralInbreedingCode: case GenerationsSeenCode: case FullGenerationsCode:
    case AncestorsSeenCode: case UniqueAncestorsCode: case CompletenessCode:
        return IsParentedType(type);
    case StatsCountCode: case StatsMaleCountCode: case StatsFemaleCountCode: case StatsUnknownSexCountCode:
        return type == RecordTypeStats;
    case LitterCountCode: return (type == RecordTypeFamily || individual) && hasLitters;
    case GenerationalAgeCode: case SireAgeAtBirthCode: case DamAgeAtBirthCode: return individualOrLitter && hasLitters;
    case AgeIfLivingCode: case AgeAtFirstOffspringCode: case AgeAtLastOffspringCode: return individual && hasLitters;
    // The only case that depends on two things about the set: litters and dates of death.
    case AgeAtDeathCode: return individual && hasLitters && hasDatesOfDeath;
    default: return false;
    }
}

// Built-in properties get their type from the switch. A case that does not apply to the kind
// breaks out and is looked up in the kind's property table, like any other code.
ERecordPropertyType CRecordSet::PropertyValueType(ERecordType type, quint32 code) const
{
    const bool individual = type == RecordTypeIndividual;
    const ERecordPropertyType idType = integerIds ? PropertyTypeInt64 : PropertyTypeString;
    // Display texts may be any text, so with them a name is a string even when the identifiers are
    // integers. The identifier property keeps idType and stays a 64-bit integer.
    const ERecordPropertyType nameType = integerIds && !displayTexts ? PropertyTypeInt64 : PropertyTypeString;
    switch (code) {
    case PropertyCodeRecordName:
        return individual ? nameType : PropertyTypeString;
    case PropertyCodeRecordNumber:
        return PropertyTypeInt32;
    case PropertyCodeSequenceNumber:
        if (individual)
            return PropertyTypeInt32;
        break;
    case PropertyCodeSire:
    case PropertyCodeDam:
        if (IsParentedType(type))
            return nameType;
        break;
    case PropertyCodeSex:
    case PropertyCodeLiving:
        if (individual)
            return PropertyTypeString;
        break;
    case PropertyCodeId:
        if (individual)
            return idType;
        break;
    case PropertyCodeDateOfBirth:
    case PropertyCodeDateOfDeath:
        if (individual)
            return PropertyTypeDate;
        break;
    case PropertyCodeLitterDateOfBirth:
        if (type == RecordTypeLitter)
            return PropertyTypeDate;
        break;
    default:
        break;
    }
    if (!IsValidRecordType(type))
        return PropertyTypeNone;
    return PropertyValueTypeAt(tables[type], tables[type].IndexOfCode(code));
}

quint8 CRecordSet::PropertyDisplayFormat(ERecordType type, quint32 code) const
{
    if (!IsValidRecordType(type))
        return 0;
    return PropertyDisplayFormatAt(tables[type], tables[type].IndexOfCode(code));
}

QString CRecordSet::GetPropertyHeading(quint32 code) const
{
    // Comes before the range test below, as standard headings may belong to codes under the first
    // group, which would otherwise get an empty text.
    if (HasStandardPropertyHeading(code))
        return StandardPropertyHeading(code, computeSettings.symbolicLabels, computeSettings.conciseLabels);
    if (code < PropertyCodeGroupStep)
        return QString();
    // The heading of a statistic is that of its group followed by the statistic's own. Masking
    // removes the statistic bits, so the recursion goes one level deep: a field headed Weight with
    // a statistic headed Mean gives "Weight, Mean".
    if (code & PropertyCodeStatisticMask) {
        QString heading = GetPropertyHeading(code & PropertyCodeGroupMask);
        const QString statistic = StatisticHeading(code & PropertyCodeStatisticMask, computeSettings.conciseLabels);
        if (!statistic.isEmpty())
            heading += QStringLiteral(", ") + statistic;
        return heading;
    }
    if (IsUserFieldCode(code)) {
        // User fields are looked up among the individuals' definitions whichever kind is being
        // shown; a field missing there is headed by a question mark.
        const CRecordPropertyTable& table = tables[RecordTypeIndividual];
        const int index = table.IndexOfCode(code);
        return index >= 0 ? table.DefinitionAt(index).heading : QStringLiteral("?");
    }
    return QString();
}

// Returns the definition of a user field, or null for other codes and unknown fields. The pointer
// leads into the individuals' property table, so it must not be kept across a change to that
// table.
const CRecordPropertyDefinition* CRecordSet::UserFieldDefinition(quint32 code) const
{
    if (!IsUserFieldCode(code))
        return nullptr;
    const CRecordPropertyTable& table = tables[RecordTypeIndividual];
    // The mask lets a statistic of a field find the definition of the field itself.
    const int index = table.IndexOfCode(code & PropertyCodeGroupMask);
    return index >= 0 ? &table.DefinitionAt(index) : nullptr;
}

// Derives a value's type from its code alone, without asking whether some kind stores it. The
// tests run from special ranges to general groups, and user fields come last.
ERecordPropertyType CRecordSet::PropertyValueTypeOfCode(quint32 code) const
{
    // Sibling counts lie below the first group, so they have to be recognised before the next test
    // rejects that range.
    if (InRange(code, SiblingCountCode, MaternalSiblingCountCode))
        return PropertyTypeInt32;
    if (code < PropertyCodeGroupStep)
        return PropertyTypeNone;
    // These parts hold a record number or a count, so the type of the underlying property does not
    // matter.
    if (code & (StatisticPartSeenWith | StatisticPartTimesSeen))
        return PropertyTypeInt32;
    const quint32 group = code & PropertyCodeGroupMask;
    // Ancestors seen is a count too, but it is kept in 64 bits and gets its type in the switch
    // below.
    if (IsCountGroup(group) && group != AncestorsSeenCode)
        return StatisticValueType(PropertyTypeInt32, code);
    switch (group) {
    case GenerationMaxCode:
        return StatisticValueType(PropertyTypeInt32, code);
    case AncestorsSeenCode:
        return StatisticValueType(PropertyTypeInt64, code);
    case GenerationAvgCode: case InbreedingCode: case AncestralInbreedingCode: case PedigreeInbreedingCode:
    case PedigreeAncestralInbreedingCode: case CompletenessCode:
        return StatisticValueType(PropertyTypeFloat, code);
    case GenerationalAgeCode: case AgeAtDeathCode: case AgeIfLivingCode: case AgeAtFirstOffspringCode:
    case AgeAtLastOffspringCode: case SireAgeAtBirthCode: case DamAgeAtBirthCode:
        return StatisticValueType(PropertyTypeAge, code);
    default:
        break;
    }
    const CRecordPropertyDefinition* definition = UserFieldDefinition(code);
    return definition ? StatisticValueType(definition->valueType, code) : PropertyTypeNone;
}

quint8 CRecordSet::PropertyDisplayFormatOfCode(quint32 code) const
{
    if (InRange(code, SiblingCountCode, MaternalSiblingCountCode))
        return PropertyFormatGrouped;
    if (code < PropertyCodeGroupStep)
        return PropertyFormatPlain;
    // Seen-with alone is the number of an individual, shown through the format that adds the
    // record kind to its base. The order matters: the next test also matches this bit and would
    // show the number as a grouped count.
    if ((code & (StatisticPartSeenWith | StatisticPartTimesSeen)) == StatisticPartSeenWith)
        return quint8(PropertyFormatRecordNumber + int(RecordTypeIndividual));
    if (code & (StatisticPartSeenWith | StatisticPartTimesSeen))
        return PropertyFormatGrouped;
    // Tested before the groups, so that a coefficient of variation reads as a percentage whatever
    // it was computed from, counts and user fields included.
    if ((code & 0xF00) == StatisticPartCoefficientOfVariation)
        return PropertyFormatPercent1;
    const quint32 group = code & PropertyCodeGroupMask;
    if (IsCountGroup(group) || group == GenerationMaxCode) {
        // A statistic of a count need not be an integer, so the type is worked out first and
        // digits are grouped only for integer types. The range test relies on the integer types
        // being adjacent in the enumeration.
        const ERecordPropertyType type = PropertyValueTypeOfCode(code);
        return type >= PropertyTypeInt8 && type <= PropertyTypeInt64 ? PropertyFormatGrouped : PropertyFormatPlain;
    }
    switch (group) {
    case InbreedingCode: case AncestralInbreedingCode:
    case PedigreeInbreedingCode: case PedigreeAncestralInbreedingCode:
        return PropertyFormatPercent3;
    case CompletenessCode: return PropertyFormatPercent1;
    default: break;
    }
    // The percentage groups have already returned, so what remains of this range is shown plainly.
    // Groups outside it can only be user fields.
    if (InRange(group, GenerationAvgCode, DamAgeAtBirthCode))
        return PropertyFormatPlain;
    const CRecordPropertyDefinition* definition = UserFieldDefinition(code);
    return definition ? definition->displayFormat : quint8(PropertyFormatPlain);
}

qint32 CRecordSet::PropertyOptionsOfCode(quint32 code) const
{
    // A record's own count of 0 reads as none (no offspring, no ancestors seen), and the statistics gather present
    // counts only. A statistic (low bits set: a standard deviation of equal values, a sample count) and a
    // statistics record's member count are figures at 0 like any other.
    if (code >= PropertyCodeGroupStep && ((code & PropertyCodeStatisticMask) != 0 || code == StatsCountCode))
        return PropertyOptionComputed;
    const qint32 countOptions = PropertyOptionZeroIsUnset | PropertyOptionComputed;
    if (InRange(code, SiblingCountCode, MaternalSiblingCountCode))
        return countOptions;
    // The whole code can be passed as a group because the first test has returned for codes with
    // statistic bits.
    if (code >= PropertyCodeGroupStep && IsCountGroup(code))
        return countOptions;
    const CRecordPropertyDefinition* definition = UserFieldDefinition(code);
    // Values are marked as computed even for a user field, whose own options are added to that.
    return PropertyOptionComputed | (definition ? definition->options : 0);
}

CRecordPropertyValueNames CRecordSet::PropertyValueNamesOfCode(quint32 code) const
{
    const CRecordPropertyDefinition* definition = UserFieldDefinition(code);
    return definition ? definition->valueNames : CRecordPropertyValueNames();
}

// Lists the codes a group stands for, or none when the kind does not have the group.
QVector<quint32> CRecordSet::PropertyCodesOfGroup(ERecordType type, quint32 group) const
{
    // The mask keeps the top seven bits, which tell statistics groups apart. Their codes are known
    // to the work engine alone, so without one the list is empty.
    if ((group & 0xFE000000) == PropertyGroupStatistics) {
        const CRecordSetWorkEngine* engine = WorkEngine();
        return engine ? engine->StatisticCodesOfGroup(type, group) : QVector<quint32>();
    }
    if (IsParentedType(type)) {
        if (group == PropertyGroupGenerationMax)
            return {GenerationMaxCode};
        if (group == PropertyGroupGenerationAvg)
            return {GenerationAvgCode};
        if (group == PropertyGroupPedigreeAnalysis) {
            // Pedigree inbreeding is listed whatever the settings; the rest of the analysis
            // appears only when its computation is switched on.
            QVector<quint32> codes{PedigreeInbreedingCode};
            if (computeSettings.ancestralInbreeding)
                codes.append(PedigreeAncestralInbreedingCode);
            if (computeSettings.pedigreeMetrics)
                codes << GenerationsSeenCode << FullGenerationsCode << AncestorsSeenCode << UniqueAncestorsCode
                      << CompletenessCode;
            return codes;
        }
    }
    if (type == RecordTypeIndividual) {
        if (group == PropertyGroupAgeAtDeath)
            return {AgeAtDeathCode};
        if (group == PropertyGroupAgeIfLiving)
            return {AgeIfLivingCode};
    }
    return QVector<quint32>();
}

QVector<quint32> CRecordSet::ExpandPropertyGroups(ERecordType type, const QVector<quint32>& groups) const
{
    QVector<quint32> codes;
    for (quint32 group : groups) {
        for (quint32 code : PropertyCodesOfGroup(type, group)) {
            // Groups may overlap; a code keeps the place where it was first met. The search is
            // linear, which suits short lists of codes.
            if (!codes.contains(code))
                codes.append(code);
        }
    }
    return codes;
}

QVector<int> KindListFromFlag(const CRecordSetComputeSettings& settings)
{
    // Kind 0 is in both lists; the other three are added only for gender-specific metrics.
    return settings.offspringGenderSpecificMetrics ? QVector<int>{0, 1, 2, 3} : QVector<int>{0};
}

// The map must be sorted by key in ascending order. With the entries (2, 5) and (4, 7), key 4
// gives 7, while key 3 lands on the entry of 4 and gives -1.
int SortedIntMapFind(const QVector<QPair<int, int>>& map, int key)
{
    const auto it = std::lower_bound(map.cbegin(), map.cend(), key,
                                     [](const QPair<int, int>& entry, int value) { return entry.first < value; });
    return it != map.cend() && it->first == key ? it->second : -1;
}

CRecordSetPropertyCursor::CRecordSetPropertyCursor(const CRecordSet& recordSet, ERecordType type, quint32 code,
                                                   quint32 extra)
    : code(code), extra(extra)
{
    // For an invalid kind or a code missing from its table, the format and options keep their
    // initial values.
    if (!IsValidRecordType(type))
        return;
    const CRecordPropertyTable& table = recordSet.PropertyTable(type);
    // Looked up once here so that reading many records need not search again; the index holds only
    // while the table's definitions stay in place.
    index = table.IndexOfCode(code);
    if (index >= 0) {
        displayFormat = table.DefinitionAt(index).displayFormat;
        options = table.DefinitionAt(index).options;
    }
}
