#pragma once

#include "RecordNumberList.h"
#include "RecordPropertyValues.h"
#include "RecordTypes.h"

#include "CmnDate.h"

#include <QPair>
#include <QString>
#include <QVariant>
#include <QVector>

#include <cstddef>
#include <new>

class CRecordSet;
class PreferenceAndHighlightSettings;
class QModelIndex;

// Base of every record of a pedigree. Records are owned by the record set and numbered by their position in
// their kind's vector (from 1; 0 means no record wherever a record number is stored).
class CRecord
{
public:
    virtual ~CRecord() = default;
    CRecord(const CRecord&) = delete;
    CRecord& operator=(const CRecord&) = delete;

    // Records live in the record memory blocks, in blocks of their own apart from their values (see
    // CRecordMemoryBlocks).
    static void* operator new(std::size_t bytes);
    static void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept;
    static void operator delete(void* record, std::size_t bytes);

    virtual ERecordType RecordType() const = 0;

    CRecordPropertyValues& PropertyValues() { return values; }
    const CRecordPropertyValues& PropertyValues() const { return values; }
    qint32 RecordNumber() const { return recordNumber; }
    void SetRecordNumber(qint32 number) { recordNumber = number; }

    // Releases the spare capacity of the record-number lists once they are complete.
    virtual void SqueezeLists() {}
    // 1 male, 2 female, 3 unknown.
    virtual int Sex() const { return 3; }
    // Value type of the identifying text: int64 for individuals of a record set with integer identifiers.
    virtual ERecordPropertyType IdValueType(const CRecordSet& recordSet) const;

    // Placement of statistics records on a date axis; other records have none.
    virtual bool HasGraphPosition() const { return false; }
    virtual double GraphPosition() const { return 0.0; }
    virtual bool IsGraphable() const { return false; }
    virtual QPair<double, double> GraphRange() const { return qMakePair(0.0, 0.0); }
    virtual QString GraphAxisTitle() const { return QString(); }
    // The calendar of the years of GraphPosition and GraphRange.
    virtual int GraphCalendar() const { return 0; }

    // Presentation (RecordPresentation.cpp). Views never format record fields themselves: they ask the record.
    // Item data roles are Qt's and those of ERecordItemDataRole; a role a record does not answer leaves the data
    // as it was, so that highlights merge into it. Records of every kind answer for the prototype of their kind
    // too, which HeaderData is asked through.

    // The heading of a column of the kind, its value type and its display format.
    virtual void HeaderData(QVariant& data, int role, const CRecordSet& recordSet, quint32 code) const;
    // The item data of the record's cell in a column. The model index tells whether a table cell's text was
    // shortened (CCmnTableModel), which is when it gets a tooltip.
    virtual void Data(QVariant& data, const QModelIndex& index, int role, const CRecordSet& recordSet, quint32 code,
                      const PreferenceAndHighlightSettings& settings) const;
    // The text that names the record in lists and headings.
    virtual QString IdText(const CRecordSet& recordSet) const;
    // The tooltip of the whole record.
    virtual QVariant VariantData(const CRecordSet& recordSet, const PreferenceAndHighlightSettings& settings) const;
    // Whether the record's value in a column (or its name) contains the find text, ignoring case.
    virtual bool MatchesText(const CRecordSet& recordSet, const QString& findText, quint32 code) const;
    virtual bool IsTextualProperty(const CRecordSet& recordSet, quint32 code) const;
    // Whether the record sorts before the other record of its kind by a column. Computed values are read
    // without the record set's mutex: a sort holds it for the whole sort.
    virtual bool CompareProperty(const CRecord& other, const CRecordSet& recordSet, bool descending, quint32 code,
                                 int definitionIndex, qint32 options) const;
    // Whether the record sorts before the other record of its kind by name.
    virtual bool CompareIds(const CRecord& other, const CRecordSet& recordSet, bool descending) const;

protected:
    CRecord() = default;

private:
    CRecordPropertyValues values;
    qint32 recordNumber = 0;
};

// Which of the four offspring lists of a record with parents.
enum EOffspringList : int {
    OffspringAll = 0,
    OffspringMale = 1,
    OffspringFemale = 2,
    OffspringUnknownSex = 3
};

// A record with a sire and a dam: an individual, a family (the pair) or a litter.
class CRecordWithParents : public CRecord
{
public:
    qint32 SireNumber() const { return sire; }
    qint32 DamNumber() const { return dam; }
    void SetSireNumber(qint32 number) { sire = number; }
    void SetDamNumber(qint32 number) { dam = number; }

    // Offspring of an individual or of a family's pair, members of a litter; individual record numbers. The four
    // lists lie one after the other in the kind's list array (CRecordListStore); their entries may be changed in
    // place, their lengths only by laying them anew.
    CRecordNumberSpan OffspringList(EOffspringList which)
    {
        return {offspring + OffspringStart(which), offspringCounts[which]};
    }
    CRecordNumberList OffspringList(EOffspringList which) const
    {
        return {offspring + OffspringStart(which), offspringCounts[which]};
    }
    // The four lists, laid one after the other at numbers (null when all are empty).
    void SetOffspringLists(qint32* numbers, const qint32 counts[4])
    {
        offspring = numbers;
        std::copy(counts, counts + 4, offspringCounts);
    }

    void HeaderData(QVariant& data, int role, const CRecordSet& recordSet, quint32 code) const override;
    void Data(QVariant& data, const QModelIndex& index, int role, const CRecordSet& recordSet, quint32 code,
              const PreferenceAndHighlightSettings& settings) const override;
    // Families: the sire's name, " x ", the dam's name.
    QString IdText(const CRecordSet& recordSet) const override;
    QVariant VariantData(const CRecordSet& recordSet, const PreferenceAndHighlightSettings& settings) const override;
    bool MatchesText(const CRecordSet& recordSet, const QString& findText, quint32 code) const override;
    bool IsTextualProperty(const CRecordSet& recordSet, quint32 code) const override;
    bool CompareProperty(const CRecord& other, const CRecordSet& recordSet, bool descending, quint32 code,
                         int definitionIndex, qint32 options) const override;
    // By sire, then dam: known parents by their names, a known parent before an unknown one in both directions.
    bool CompareIds(const CRecord& other, const CRecordSet& recordSet, bool descending) const override;

protected:
    CRecordWithParents() = default;
    // The order of the parents alone: negative, 0 or positive.
    int CompareParents(const CRecordWithParents& other, const CRecordSet& recordSet, bool descending) const;

private:
    int OffspringStart(EOffspringList which) const
    {
        int start = 0;
        for (int list = 0; list < which; ++list)
            start += offspringCounts[list];
        return start;
    }

    qint32 sire = 0;
    qint32 dam = 0;
    qint32 offspringCounts[4] = {};
    qint32* offspring = nullptr;
};

// Bits of an individual's flags word (stored in document files).
enum EIndividualFlag : quint32 {
    IndividualMaleGiven = 0x1,
    IndividualFemaleGiven = 0x2,
    IndividualMaleDeduced = 0x4,
    IndividualFemaleDeduced = 0x8,
    IndividualAutoAdded = 0x10,
    IndividualDeadGiven = 0x20,
    IndividualDeadDeduced = 0x40,
    IndividualAliveGiven = 0x80,
    IndividualAliveDeduced = 0x100
};

class CRecordIndividual : public CRecordWithParents
{
public:
    CRecordIndividual() = default;
    // Makes count individuals with their values bound to the table, carved a batch at a time from the record
    // memory blocks: threads that make records side by side take the blocks' lock once a batch, not twice a
    // record. Throws std::bad_alloc, having made none, when memory is short.
    static void CreateMany(CRecordIndividual** individuals, int count, const CRecordPropertyTable* table);
    ERecordType RecordType() const override { return RecordTypeIndividual; }

    qint32 SequenceNumber() const { return sequenceNumber; }
    void SetSequenceNumber(qint32 number) { sequenceNumber = number; }
    quint32 Flags() const { return flags; }
    void SetFlags(quint32 value) { flags = value; }
    void AddFlags(quint32 value) { flags |= value; }
    qint32 LitterNumber() const { return litter; }
    void SetLitterNumber(qint32 number) { litter = number; }
    qint32 FamilyNumber() const { return family; }
    void SetFamilyNumber(qint32 number) { family = number; }
    const CCmnDate& DateOfBirth() const { return dateOfBirth; }
    void SetDateOfBirth(const CCmnDate& date) { dateOfBirth = date; }
    const CCmnDate& DateOfDeath() const { return dateOfDeath; }
    void SetDateOfDeath(const CCmnDate& date) { dateOfDeath = date; }
    // Families and litters in which the individual is sire or dam, in the kind's list arrays.
    CRecordNumberSpan FamilyList() { return {familyList, familyCount}; }
    CRecordNumberList FamilyList() const { return {familyList, familyCount}; }
    CRecordNumberSpan LitterList() { return {litterList, litterCount}; }
    CRecordNumberList LitterList() const { return {litterList, litterCount}; }
    void SetFamilyList(qint32* numbers, qint32 count)
    {
        familyList = numbers;
        familyCount = count;
    }
    void SetLitterList(qint32* numbers, qint32 count)
    {
        litterList = numbers;
        litterCount = count;
    }

    // Any male mark, given or deduced, wins over any female mark.
    int Sex() const override;
    bool SexIsDeduced() const;
    bool SexIsConflicting() const;
    // Order of the "Living" column: 0 alive given, 1 alive deduced, 2 dead given, 3 dead deduced, 4 unknown.
    int LivingStateRank() const;
    bool IsDead() const { return (flags & (IndividualDeadGiven | IndividualDeadDeduced)) != 0; }

    ERecordPropertyType IdValueType(const CRecordSet& recordSet) const override;

    void HeaderData(QVariant& data, int role, const CRecordSet& recordSet, quint32 code) const override;
    void Data(QVariant& data, const QModelIndex& index, int role, const CRecordSet& recordSet, quint32 code,
              const PreferenceAndHighlightSettings& settings) const override;
    QString IdText(const CRecordSet& recordSet) const override;
    bool MatchesText(const CRecordSet& recordSet, const QString& findText, quint32 code) const override;
    bool IsTextualProperty(const CRecordSet& recordSet, quint32 code) const override;
    bool CompareProperty(const CRecord& other, const CRecordSet& recordSet, bool descending, quint32 code,
                         int definitionIndex, qint32 options) const override;
    bool CompareIds(const CRecord& other, const CRecordSet& recordSet, bool descending) const override;

private:
    qint32 sequenceNumber = 0;
    quint32 flags = 0;
    qint32 litter = 0;
    qint32 family = 0;
    qint32 familyCount = 0;
    qint32 litterCount = 0;
    CCmnDate dateOfBirth;
    CCmnDate dateOfDeath;
    qint32* familyList = nullptr;
    qint32* litterList = nullptr;
};

class CRecordFamily : public CRecordWithParents
{
public:
    CRecordFamily() = default;
    ERecordType RecordType() const override { return RecordTypeFamily; }

    // Families of the sire's and of the dam's own parents; 0 when that parent is unknown.
    qint32 SireFamilyNumber() const { return sireFamily; }
    void SetSireFamilyNumber(qint32 number) { sireFamily = number; }
    qint32 DamFamilyNumber() const { return damFamily; }
    void SetDamFamilyNumber(qint32 number) { damFamily = number; }
    // The pair's litters, in the kind's list array.
    CRecordNumberSpan LitterList() { return {litterList, litterCount}; }
    CRecordNumberList LitterList() const { return {litterList, litterCount}; }
    void SetLitterList(qint32* numbers, qint32 count)
    {
        litterList = numbers;
        litterCount = count;
    }

private:
    qint32 sireFamily = 0;
    qint32 damFamily = 0;
    qint32 litterCount = 0;
    qint32* litterList = nullptr;
};

class CRecordLitter : public CRecordWithParents
{
public:
    CRecordLitter() = default;
    ERecordType RecordType() const override { return RecordTypeLitter; }

    qint32 FamilyNumber() const { return family; }
    void SetFamilyNumber(qint32 number) { family = number; }
    const CCmnDate& DateOfBirth() const { return dateOfBirth; }
    void SetDateOfBirth(const CCmnDate& date) { dateOfBirth = date; }

    void HeaderData(QVariant& data, int role, const CRecordSet& recordSet, quint32 code) const override;
    void Data(QVariant& data, const QModelIndex& index, int role, const CRecordSet& recordSet, quint32 code,
              const PreferenceAndHighlightSettings& settings) const override;
    // The parents' part, then ", " and the date when the litter has one.
    QString IdText(const CRecordSet& recordSet) const override;
    bool CompareProperty(const CRecord& other, const CRecordSet& recordSet, bool descending, quint32 code,
                         int definitionIndex, qint32 options) const override;
    bool CompareIds(const CRecord& other, const CRecordSet& recordSet, bool descending) const override;

private:
    qint32 family = 0;
    CCmnDate dateOfBirth;
};

// One statistics period (or the whole record set), placed on a date axis by its period.
class CRecordStats : public CRecord
{
public:
    CRecordStats() = default;
    ERecordType RecordType() const override { return RecordTypeStats; }

    bool IsAllRecords() const { return allRecords; }
    void SetAllRecords(bool value) { allRecords = value; }
    const CCmnDate& PeriodStart() const { return periodStart; }
    void SetPeriodStart(const CCmnDate& date) { periodStart = date; }
    const CCmnDate& PeriodEnd() const { return periodEnd; }
    void SetPeriodEnd(const CCmnDate& date) { periodEnd = date; }
    // Member individuals: all, males, females, unknown sex.
    QVector<qint32>& MemberList(EOffspringList which) { return members[which]; }
    const QVector<qint32>& MemberList(EOffspringList which) const { return members[which]; }

    void SqueezeLists() override;
    bool HasGraphPosition() const override { return periodStart.IsValid(); }
    double GraphPosition() const override;
    bool IsGraphable() const override { return true; }
    QPair<double, double> GraphRange() const override;
    QString GraphAxisTitle() const override { return QStringLiteral("Date"); }
    int GraphCalendar() const override { return periodStart.Calendar(); }

    void HeaderData(QVariant& data, int role, const CRecordSet& recordSet, quint32 code) const override;
    // "All Records", the label of the period's date group, or "Undated".
    QString IdText(const CRecordSet& recordSet) const override;
    QVariant VariantData(const CRecordSet& recordSet, const PreferenceAndHighlightSettings& settings) const override;
    // All records first, then the dated periods by start and end, then the undated one; descending reverses it.
    bool CompareIds(const CRecord& other, const CRecordSet& recordSet, bool descending) const override;

private:
    bool allRecords = false;
    CCmnDate periodStart;
    CCmnDate periodEnd;
    QVector<qint32> members[4];
};

// A new record of the kind's class; null for any other value or when memory runs out.
CRecord* CreateRecordOfType(ERecordType type);

// For sweeps over a kind's records in number order (CRecordSet::RecordVector) at record i: asks for the record
// twice the distance ahead and, with values, for the value buffer of the record the distance ahead. Records
// lie scattered in memory, so each visit would otherwise wait for memory, twice when it reads the values.
// A record's head holds its values and number; a sweep that reads its lists or dates as well asks for the
// whole record, which spans up to three cache lines (individuals are 120 bytes). A sweep from the last record
// down to the first has a direction of -1.
inline void PrefetchRecordsAhead(const QVector<CRecord*>& records, int i, bool values, bool wholeRecord = false,
                                 int direction = 1)
{
    constexpr int Distance = 16;
    const int far = i + 2 * Distance * direction;
    if (far >= 1 && far < records.size()) {
        const char* record = reinterpret_cast<const char*>(records.at(far));
        // A null record asks for nothing harmful: a prefetch never faults.
        __builtin_prefetch(record);
        if (wholeRecord) {
            __builtin_prefetch(record + 64);
            __builtin_prefetch(record + 127);
        }
    }
    const int near = i + Distance * direction;
    const CRecord* nearRecord = values && near >= 1 && near < records.size() ? records.at(near) : nullptr;
    if (nearRecord)
        __builtin_prefetch(nearRecord->PropertyValues().Buffer());
}
