#pragma once

#include "PropertyCodeNames.h"
#include "Record.h"
#include "RecordListStore.h"
#include "RecordPropertyTable.h"
#include "RecordSetComputeSettings.h"
#include "RecordTypes.h"

#include "CmnDate.h"

#include <QHash>
#include <QMutex>
#include <QPair>
#include <QStringList>
#include <QVector>
#include <QWaitCondition>

#include <atomic>
#include <memory>

class CCmnProgressDialog;
class CRecordSetWorkEngine;
class CWholePedigrees;

// Entry of the family index: one per family, sorted by sire, then dam (unsigned).
struct CFamilyIndexEntry
{
    quint32 sire = 0;
    quint32 dam = 0;
    qint32 family = 0;
};

// Entry of the litter index: one per litter, sorted by sire, dam, then date of birth.
struct CLitterIndexEntry
{
    quint32 sire = 0;
    quint32 dam = 0;
    CCmnDate dateOfBirth;
    qint32 litter = 0;
};

// Sire and dam record numbers of one individual (0 unknown).
struct CParentsEntry
{
    qint32 sire = 0;
    qint32 dam = 0;
};

// The inbreeding to maximum depth of every individual (entry 0 is -1) worked out ahead of the configuration
// pass, with the parents it was worked out from (entries 0..n): the pass takes it instead of computing again
// when its own parents are the same.
struct CInbreedingAhead
{
    QVector<CParentsEntry> parents;
    QVector<double> F;
};

// One open pedigree document in memory: the records of the four kinds with their property tables, the
// individuals' identifiers and parents, the family and litter indexes, the requester tags and the
// computation settings, and the work engine that computes analyses on it. Structural changes happen on the
// GUI thread while the work threads are stopped; the engine writes computed values under EngineMutex.
class CRecordSet
{
public:
    CRecordSet();
    ~CRecordSet();
    CRecordSet(const CRecordSet&) = delete;
    CRecordSet& operator=(const CRecordSet&) = delete;

    // Records by number (1 to the count, not range-checked) and counts, per kind.
    CRecord* Record(ERecordType type, qint32 number) const { return records[type].at(number); }
    CRecordFamily* FamilyRecord(qint32 number) const
    {
        return static_cast<CRecordFamily*>(records[RecordTypeFamily].at(number));
    }
    CRecordIndividual* IndividualRecord(qint32 number) const
    {
        return static_cast<CRecordIndividual*>(records[RecordTypeIndividual].at(number));
    }
    CRecordLitter* LitterRecord(qint32 number) const
    {
        return static_cast<CRecordLitter*>(records[RecordTypeLitter].at(number));
    }
    CRecordStats* StatsRecord(qint32 number) const
    {
        return static_cast<CRecordStats*>(records[RecordTypeStats].at(number));
    }
    int RecordCount(ERecordType type) const { return records[type].size() - 1; }
    int FamilyCount() const { return RecordCount(RecordTypeFamily); }
    int IndividualCount() const { return RecordCount(RecordTypeIndividual); }
    int LitterCount() const { return RecordCount(RecordTypeLitter); }
    int StatsCount() const { return RecordCount(RecordTypeStats); }
    // The kind's vector (entry 0 null). Builders that reorder records work on it directly.
    QVector<CRecord*>& RecordVector(ERecordType type) { return records[type]; }
    const QVector<CRecord*>& RecordVector(ERecordType type) const { return records[type]; }
    // Takes ownership of a record, numbers it by its new position in its kind's vector and returns the number.
    qint32 AppendRecord(CRecord* record);
    // Reserves room for a number of records of a kind (builders know their counts before they add).
    void ReserveRecords(ERecordType type, int count);
    // Frees every record of a kind, leaving the empty entry 0, and the kind's list arrays.
    void FreeRecords(ERecordType type);
    // The flat arrays of the records' number lists (offspring, families, litters).
    CRecordListStore& ListStore() { return listStore; }
    // The record of a kind that answers per-kind questions; never numbered.
    const CRecord* Prototype(ERecordType type) const { return prototypes[type].get(); }

    CRecordPropertyTable& PropertyTable(ERecordType type) { return tables[type]; }
    const CRecordPropertyTable& PropertyTable(ERecordType type) const { return tables[type]; }
    const CRecordPropertyTable& FamilyPropertyTable() const { return tables[RecordTypeFamily]; }
    const CRecordPropertyTable& IndividualPropertyTable() const { return tables[RecordTypeIndividual]; }
    const CRecordPropertyTable& LitterPropertyTable() const { return tables[RecordTypeLitter]; }
    const CRecordPropertyTable& StatsPropertyTable() const { return tables[RecordTypeStats]; }

    // Parents table, indexed by individual record number (entry 0 holds (0, 0)).
    QVector<CParentsEntry>& ParentsTable() { return parents; }
    const QVector<CParentsEntry>& ParentsTable() const { return parents; }
    qint32 SireNumber(qint32 individual) const;
    qint32 DamNumber(qint32 individual) const;
    bool ParentsBeforeOffspring() const { return parentsBeforeOffspring; }
    void SetParentsBeforeOffspring(bool value) { parentsBeforeOffspring = value; }
    // The inbreeding to maximum depth of every individual (entry 0 unused) as the configuration pass last
    // computed it in full; empty when it did not. Analyses of pedigrees closed under parents read it instead of
    // computing again; only the configuration pass, ClearRecordSet and PutParentsFirst change it.
    QVector<double>& FullDepthInbreeding() { return fullDepthInbreeding; }
    const QVector<double>& FullDepthInbreeding() const { return fullDepthInbreeding; }
    // Left by a simulation or an import, which work it out beside their derived records; taken (and so freed)
    // by the next configuration pass whatever its parents.
    CInbreedingAhead& InbreedingAhead() { return inbreedingAhead; }
    // Values over every individual's whole pedigree that the pedigree walks make from the parents table and
    // FullDepthInbreeding when they first want them (see WholePedigrees.h), shared by the work threads; each
    // holds the data it was made from and is made again when the record set's differ.
    // Renewed when the set is made and when it is emptied: tells apart the pedigrees that one record set, or
    // record sets at one address, held one after the other.
    quint64 ContentId() const { return contentId; }
    std::shared_ptr<const CWholePedigrees> WholePedigrees() const { return std::atomic_load(&wholePedigrees); }
    void SetWholePedigrees(std::shared_ptr<const CWholePedigrees> values) const
    {
        std::atomic_store(&wholePedigrees, std::move(values));
    }
    // Rebuilds the parents table from the individuals, with its parents-before-offspring flag: true when every
    // founder comes before every other individual and every parent before the individuals that name it.
    void BuildParentsTable();
    void ResetParentsTable();

    // Maintenance of the whole set (RecordSetMaintenance.cpp). ClearRecordSet stops the work threads and empties
    // the set before a document is loaded, imported or simulated; FinalizeRecordSet finishes it once its records
    // are in place and returns an error text, empty on success (the progress dialog may be null).
    void ClearRecordSet();
    QString FinalizeRecordSet(CCmnProgressDialog* progress);
    // For family f: element 2f the family of its sire's parents, 2f + 1 that of its dam's; elements 0, 1 are 0.
    const QVector<qint32>& FamilyParentsTable() const { return familyParents; }
    void BuildFamilyParentsTable();
    // The record numbers 1 to the count of a kind, ascending, as of the last FinalizeRecordSet.
    const QVector<qint32>& RecordNumbers(ERecordType type) const { return recordNumbers[type]; }
    // Sets that order to 1 to the kind's present count, for builders that replace a kind's records (throws
    // std::bad_alloc).
    void ResetRecordNumbers(ERecordType type);
    // Sets the listed codes that the kind's table holds to awaiting computation in every record of the kind.
    void MarkPropertiesPending(ERecordType type, const QVector<quint32>& codes);
    // The codes, in their order, that apply to the kind (type 4: none) or that the table (may be null) holds.
    QVector<quint32> ApplicableCodes(ERecordType type, const QVector<quint32>& codes,
                                     const CRecordPropertyTable* table) const;
    // Less-than test of two individuals by identifier: texts folded and case-insensitive, or integers.
    bool CompareIndividualIds(qint32 a, qint32 b, bool descending) const;
    // The full and half siblings of an individual: the sire's other offspring, then the dam's other offspring
    // that do not share that sire.
    QVector<qint32> CollectOffspringOfParents(qint32 individual) const;

    // Building a pedigree from a list of individuals (DerivedRecords.cpp), before BuildDerivedRecords:
    // founders (both parents unknown) first, each group in its previous order; then record numbers made equal
    // to the positions, parents and identifier lists following.
    void PutFoundersFirst();
    void RenumberIndividuals();
    // Puts the individuals parents-first (ParentsFirstOrder in ParentsFirstOrder.h: founders first in their
    // order, then each individual after both its parents, keeping the present order wherever the parents
    // allow) and renumbers everything that names them: parents, offspring, identifier and name lists, then
    // families and litters in the order of their first member, with their links, lists and indexes; work
    // and cached results are dropped first and the work threads left stopped for the caller to start. Works on individuals alone as on a complete record set; a set
    // already in that order is left as it is. Returns an empty text, "Out of memory", or for an animal that
    // is its own ancestor "'A' is its own ancestor: 'A' -> 'B' -> 'A'" (nothing changed).
    QString PutParentsFirst();

    // Identifiers of the individuals, indexed by record number: texts, or 64-bit integers when HasIntegerIds;
    // an optional list of display texts takes precedence for display and ordering.
    bool HasIntegerIds() const { return integerIds; }
    void SetIntegerIds(bool value) { integerIds = value; }
    QStringList& TextIds() { return textIds; }
    const QStringList& TextIds() const { return textIds; }
    QVector<qint64>& IntIds() { return intIds; }
    const QVector<qint64>& IntIds() const { return intIds; }
    bool HasIdDisplayTexts() const { return displayTexts != nullptr; }
    const QStringList* IdDisplayTexts() const { return displayTexts.get(); }
    QStringList* IdDisplayTexts() { return displayTexts.get(); }
    void SetIdDisplayTexts(const QStringList& texts);
    void ClearIdDisplayTexts() { displayTexts.reset(); }
    // The identifying text of an individual: its display text when the list holds one, else its text or integer
    // identifier; empty for a number outside the lists.
    QString IndividualIdText(qint32 individual) const;
    // The integer identifier of an individual; 0 when the record set has text identifiers or no such entry.
    qint64 IndividualIntId(qint32 individual) const;

    qint64 HeaderValue() const { return headerValue; }
    void SetHeaderValue(qint64 value) { headerValue = value; }
    const QString& HeaderText() const { return headerText; }
    void SetHeaderText(const QString& text) { headerText = text; }

    // The indexes; builders append entries and then sort them once.
    QVector<CFamilyIndexEntry>& FamilyIndex() { return familyIndex; }
    const QVector<CFamilyIndexEntry>& FamilyIndex() const { return familyIndex; }
    QVector<CLitterIndexEntry>& LitterIndex() { return litterIndex; }
    const QVector<CLitterIndexEntry>& LitterIndex() const { return litterIndex; }
    void SortIndexes();
    // The family of a (sire, dam) pair, or 0.
    qint32 FindFamilyOfParents(qint32 sire, qint32 dam) const;
    // The litter of (sire, dam, date of birth) whose date covers the same days, or 0.
    qint32 FindLitterOfParents(qint32 sire, qint32 dam, const CCmnDate& dateOfBirth) const;
    // The other members of an individual's litter; empty without a date of birth, both parents and a litter.
    QVector<qint32> LitterMatesOf(qint32 individual) const;
    // The other offspring of an individual's sire; empty when the sire is unknown.
    QVector<qint32> PaternalSiblingsOf(qint32 individual) const;

    // Dates of birth exist, so that litter records and the age properties exist.
    bool HasLitters() const { return hasLitters; }
    void SetHasLitters(bool value) { hasLitters = value; }
    bool HasDatesOfDeath() const { return hasDatesOfDeath; }
    void SetHasDatesOfDeath(bool value) { hasDatesOfDeath = value; }
    bool HasUserFields() const { return tables[RecordTypeIndividual].HasCode(FirstUserFieldCode); }
    bool IsModified() const { return modified; }
    void SetModified(bool value) { modified = value; }

    // Requester tags: the index of a tag text, registering it on first use; -1 when no byte index is left.
    int RegisterRequesterTag(const QString& text);
    QString RequesterTagText(int index) const { return tagTexts.value(index); }
    int RequesterTagCount() const { return tagCount; }
    quint8 MissingRolesTag() const { return missingRolesTag; }
    quint8 MatchAnyTag() const { return matchAnyTag; }

    CRecordSetComputeSettings& ComputeSettings() { return computeSettings; }
    const CRecordSetComputeSettings& ComputeSettings() const { return computeSettings; }
    // Copies the label style of the preferences; it chooses the heading forms.
    void SetLabelStyle(bool symbolicLabels, bool conciseLabels);

    // The work engine, owned by the record set once handed over (null until the engine layer sets one).
    void SetWorkEngine(std::unique_ptr<CRecordSetWorkEngine> engine);
    CRecordSetWorkEngine* WorkEngine() const { return workEngine.load(); }
    // Hands the engine back to the caller, who frees it before the record set: users that let go of a record set
    // going away whole then find no queue to take their requests out of. Its threads are asked to stop, not
    // joined (see AskWorkThreadsToStop): the engine's destructor joins them, so that freeing it on another
    // thread keeps the window from waiting. Steps still running may then find no engine through WorkEngine.
    std::unique_ptr<CRecordSetWorkEngine> TakeWorkEngine();
    // Guards the engine's state and the computed values it writes into records.
    QMutex& EngineMutex() const { return engineMutex; }
    QWaitCondition& EngineWaitCondition() const { return engineWaitCondition; }
    // Clears the modified and computed-results flags when asked, then has the engine start its threads (queueing
    // missing work first when asked, which may set the computed-results flag again; nothing without an engine).
    void StartWorkThreads(bool clearModified, bool queueMissingWork, CCmnProgressDialog* progress);
    void StopWorkThreads();
    // Tells the engine's threads to stop without waiting for them (see CRecordSetWorkEngine).
    void AskWorkThreadsToStop();

    // Property codes (see PropertyCodes.h): applicability, storage, value types and headings of a kind.
    bool HasProperty(ERecordType type, quint32 code) const;
    bool StoresPropertyOfCode(ERecordType type, quint32 code) const;
    ERecordPropertyType PropertyValueType(ERecordType type, quint32 code) const;
    quint8 PropertyDisplayFormat(ERecordType type, quint32 code) const;
    QString GetPropertyHeading(quint32 code) const;
    // Attributes of a new definition of a derived property or statistic, from its code alone.
    ERecordPropertyType PropertyValueTypeOfCode(quint32 code) const;
    quint8 PropertyDisplayFormatOfCode(quint32 code) const;
    qint32 PropertyOptionsOfCode(quint32 code) const;
    CRecordPropertyValueNames PropertyValueNamesOfCode(quint32 code) const;
    // The codes that a recompute group fills for a kind, and the codes of several groups without duplicates.
    QVector<quint32> PropertyCodesOfGroup(ERecordType type, quint32 group) const;
    QVector<quint32> ExpandPropertyGroups(ERecordType type, const QVector<quint32>& groups) const;

private:
    static quint64 NewContentId();
    // The individual definition of a user-field code's group, or null.
    const CRecordPropertyDefinition* UserFieldDefinition(quint32 code) const;

    QVector<CParentsEntry> parents;
    bool parentsBeforeOffspring = false;
    QVector<double> fullDepthInbreeding;
    CInbreedingAhead inbreedingAhead;
    mutable std::shared_ptr<const CWholePedigrees> wholePedigrees;
    quint64 contentId = NewContentId();
    QVector<qint32> familyParents;
    QVector<qint32> recordNumbers[RecordTypeCount];
    bool integerIds = false;
    std::unique_ptr<QStringList> displayTexts;
    QStringList textIds;
    QVector<qint64> intIds;
    qint64 headerValue = 0;
    QString headerText;
    QVector<CFamilyIndexEntry> familyIndex;
    QVector<CLitterIndexEntry> litterIndex;
    CRecordPropertyTable tables[RecordTypeCount];
    QVector<CRecord*> records[RecordTypeCount];
    CRecordListStore listStore;
    bool hasLitters = false;
    bool hasDatesOfDeath = false;
    std::unique_ptr<CRecord> prototypes[RecordTypeCount];
    // Owned. The engine's own threads read it (see WorkEngine) while the GUI thread hands it over, their stop
    // only asked for: atomic, so that they find the engine or none.
    std::atomic<CRecordSetWorkEngine*> workEngine{nullptr};
    mutable QMutex engineMutex;
    mutable QWaitCondition engineWaitCondition;
    int tagCount = 0;
    QStringList tagTexts;
    QHash<QString, int> tagIndexes;
    quint8 missingRolesTag = 255;
    quint8 matchAnyTag = 255;
    CRecordSetComputeSettings computeSettings;
    bool modified = false;
};

// The orders of the family and litter indexes: by sire, then dam (unsigned), then (litters) date of birth. Inline:
// the sorts and searches of a million entries call them tens of millions of times.
inline bool FamilyIndexLess(const CFamilyIndexEntry& a, const CFamilyIndexEntry& b)
{
    return a.sire != b.sire ? a.sire < b.sire : a.dam < b.dam;
}
inline bool LitterIndexLess(const CLitterIndexEntry& a, const CLitterIndexEntry& b)
{
    if (a.sire != b.sire)
        return a.sire < b.sire;
    if (a.dam != b.dam)
        return a.dam < b.dam;
    return a.dateOfBirth < b.dateOfBirth;
}

// The sex selections to compute: 0 (all), and 1, 2, 3 when the settings ask for per-sex results.
QVector<int> KindListFromFlag(const CRecordSetComputeSettings& settings);

// The value of a key in (key, value) pairs sorted by key, or -1.
int SortedIntMapFind(const QVector<QPair<int, int>>& map, int key);

// A property of one kind bound once for repeated reads of its value in many records.
struct CRecordSetPropertyCursor
{
    CRecordSetPropertyCursor(const CRecordSet& recordSet, ERecordType type, quint32 code, quint32 extra = 0);

    quint32 code = 0;
    quint32 extra = 0;
    int index = -1;
    quint8 displayFormat = 0;
    qint32 options = 0;
};
