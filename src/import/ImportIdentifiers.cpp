#include "ImportIdentifiers.h"

#include "ImportBuild.h"
#include "ImportValueRules.h"

#include "Record.h"
#include "RecordPropertyValues.h"
#include "RecordSet.h"
#include "Terminology.h"

#include "CmnTextUtils.h"

#include <QBitArray>
#include <QHash>
#include <QSet>

#include <algorithm>

namespace {

// Integer identifiers within this range are marked in a bit array, others in a hash.
constexpr quint64 BitArrayRange = 100000000;

// The identifiers already met: by key, as bits for texts (whose keys are dense) and for integers within a
// compact range, else in a hash.
class CSeenKeys
{
public:
    CSeenKeys(qint64 lowest, qint64 highest, int expected) : lowest(lowest)
    {
        // Unsigned, so that the width of the widest range of 64-bit identifiers cannot overflow.
        const quint64 range = quint64(highest) - quint64(lowest);
        if (range < BitArrayRange)
            bits.resize(int(range) + 1);
        else
            hash.reserve(expected);
    }

    // Marks the key; false when it was marked already.
    bool Mark(qint64 key)
    {
        if (bits.isEmpty()) {
            const int before = hash.size();
            hash.insert(key);
            return hash.size() != before;
        }
        const int index = int(quint64(key) - quint64(lowest));
        if (bits.testBit(index))
            return false;
        bits.setBit(index);
        return true;
    }

    void Clear()
    {
        bits.fill(false);
        hash.clear();
    }

private:
    qint64 lowest;
    QBitArray bits;
    QSet<qint64> hash;
};

bool IsKept(const CImportBuild& build, const CImportLine& line)
{
    return line.id != build.noKey;
}

void Drop(CImportBuild& build, CImportLine& line)
{
    line.individual.reset();
    line.name = QString();
    line.id = build.noKey;
    ++build.linesDropped;
}

// The identifier of a key as the warnings and the identifier list write it.
QString KeyText(const CImportBuild& build, qint64 key)
{
    return build.places.integerIds ? CmnInt64ToString(key) : build.textKeys.Text(key);
}

QString LineText(const CImportBuild& build, const CImportLine& line)
{
    return QStringLiteral("Line %1, %2").arg(QString::number(line.lineNumber), build.AnimalWord());
}

void WarnNoId(CImportBuild& build, const CImportLine& line)
{
    build.messages.Add(CImportMessages::NoId, QStringLiteral("%1 with no ID, ignored").arg(LineText(build, line)));
}

void WarnDuplicate(CImportBuild& build, const CImportLine& line)
{
    build.messages.Add(CImportMessages::DuplicateId,
                       QStringLiteral("%1 with duplicate ID (%2), ignored")
                           .arg(LineText(build, line), ImportElidedText(KeyText(build, line.id))));
}

// Record numbers of keys: 1 + the key's position in the sorted identifier list. Text keys, and integer
// identifiers within a range a few times their number, are looked up in a table by key; other integers by a
// binary search.
class CRecordNumbers
{
public:
    CRecordNumbers(const CImportBuild& build, const std::vector<qint64>& sorted) : sorted(sorted)
    {
        quint64 range = quint64(build.textKeys.Count());
        if (build.places.integerIds) {
            if (sorted.empty())
                return;
            lowest = sorted.front();
            // Unsigned: the span of the widest range does not fit a signed integer, and the width 2^64 none.
            const quint64 span = quint64(sorted.back()) - quint64(lowest);
            if (span >= 4 * quint64(sorted.size()) + 1024)
                return;
            range = span + 1;
        }
        byKey.assign(size_t(range), 0);
        for (size_t position = 0; position < sorted.size(); ++position)
            byKey[size_t(quint64(sorted[position]) - quint64(lowest))] = qint32(position + 1);
    }

    qint32 Of(qint64 key) const
    {
        if (!byKey.empty())
            return byKey[size_t(quint64(key) - quint64(lowest))];
        return qint32(std::lower_bound(sorted.begin(), sorted.end(), key) - sorted.begin()) + 1;
    }

private:
    const std::vector<qint64>& sorted;
    qint64 lowest = 0;
    std::vector<qint32> byKey;
};

class CRecordsBuilder
{
public:
    explicit CRecordsBuilder(CImportBuild& build) : build(build), count(build.StoredLineCount()) {}

    QString Run();

private:
    void ClearUnknownParentWords();
    bool DropLinesWithoutIdOrDuplicate();
    bool BuildIdList();
    bool SortIds();
    void PrepareLists();
    bool CreateRecords(const CRecordNumbers& numbers);
    bool CreateMissingFounders();
    void AddFounder(qint32 number);
    void CheckSexAgainstRole(const CImportLine& offspring, qint32 parent, bool asSire);

    // What the phase after the records' creation needs of them, by record number, kept apart from the records
    // so that a million lookups of random parents read one compact array.
    enum ERecordState : quint8 { Placed = 1, MaleGiven = 2, FemaleGiven = 4, RoleWarned = 8 };

    CImportBuild& build;
    const int count;
    std::vector<qint64> ids; // the keys in record number order
    std::unique_ptr<CSeenKeys> seen;
    std::vector<quint8> recordStates;
    // The line of each individual's record, for the warnings.
    std::vector<qint32> lineOfRecord;
};

// Text parents written as a word for an unknown parent ("0", "NA", "unknown", ...) that no line has as its own
// identifier are no parents: a file merged from several sources writes more than one such word, and each
// would become one founder who parents every animal it stands for. Integer identifiers read such words as
// none already.
void CRecordsBuilder::ClearUnknownParentWords()
{
    if (build.places.integerIds)
        return;
    QHash<qint64, qint64> words; // key -> the parents it made unknown
    const int keyCount = build.textKeys.Count();
    for (int key = 0; key < keyCount; ++key) {
        if (IsImportUnknownParentWord(build.textKeys.Text(key), true))
            words.insert(key, 0);
    }
    if (words.isEmpty())
        return;
    for (const CImportLine& line : build.lines) {
        if (IsKept(build, line))
            words.remove(line.id);
    }
    if (words.isEmpty())
        return;
    for (CImportLine& line : build.lines) {
        for (qint64* parent : {&line.sire, &line.dam}) {
            const auto word = words.find(*parent);
            if (word != words.end()) {
                ++word.value();
                *parent = build.noKey;
            }
        }
    }
    // In the order the words were first met.
    std::vector<qint64> keys(words.keyBegin(), words.keyEnd());
    std::sort(keys.begin(), keys.end());
    for (qint64 key : keys) {
        if (words.value(key) > 0)
            build.CountUnknownParent(build.textKeys.Text(key).trimmed(), words.value(key));
    }
}

bool CRecordsBuilder::DropLinesWithoutIdOrDuplicate()
{
    if (build.places.integerIds) {
        // Integer identifiers: the lines without one first, while finding the range of the identifiers.
        qint64 lowest = 0, highest = 0;
        bool first = true;
        for (CImportLine& line : build.lines) {
            if (!IsKept(build, line)) {
                WarnNoId(build, line);
                Drop(build, line);
                continue;
            }
            for (qint64 key : {line.id, line.sire, line.dam}) {
                if (key == build.noKey)
                    continue;
                if (first)
                    lowest = highest = key;
                first = false;
                lowest = qMin(lowest, key);
                highest = qMax(highest, key);
            }
        }
        build.messages.Close(CImportMessages::NoId);
        seen.reset(new CSeenKeys(lowest, highest, count));
    } else {
        seen.reset(new CSeenKeys(0, qint64(build.textKeys.Count()) - 1, count));
    }
    if (!build.Begin(QStringLiteral("Detecting duplicate IDs..."), count))
        return false;
    for (int index = 0; index < count; ++index) {
        if (!build.Poll(index))
            return false;
        CImportLine& line = build.lines[size_t(index)];
        if (!IsKept(build, line)) {
            // Integer lines without one were dropped above; text lines are warned about in line order.
            if (line.individual) {
                WarnNoId(build, line);
                Drop(build, line);
            }
        } else if (!seen->Mark(line.id)) {
            WarnDuplicate(build, line);
            Drop(build, line);
        }
    }
    build.messages.Close(CImportMessages::NoId);
    build.messages.Close(CImportMessages::DuplicateId);
    return build.End(count);
}

bool CRecordsBuilder::BuildIdList()
{
    if (!build.Begin(QStringLiteral("Building ID list..."), count))
        return false;
    seen->Clear();
    ids.reserve(size_t(count));
    for (int index = 0; index < count; ++index) {
        if (!build.Poll(index))
            return false;
        const CImportLine& line = build.lines[size_t(index)];
        if (!IsKept(build, line))
            continue;
        for (qint64 key : {line.id, line.sire, line.dam}) {
            if (key != build.noKey && seen->Mark(key))
                ids.push_back(key);
        }
    }
    seen.reset();
    return build.End(count);
}

bool CRecordsBuilder::SortIds()
{
    if (!build.Begin(QStringLiteral("Sorting IDs..."), count))
        return false;
    if (build.places.integerIds)
        std::sort(ids.begin(), ids.end());
    else if (!build.textKeys.SortKeys(ids, [this] { return build.Poll(0); }))
        return false;
    return build.End(count);
}

void CRecordsBuilder::PrepareLists()
{
    CRecordSet& recordSet = build.recordSet;
    const int size = int(ids.size()) + 1;
    recordSet.RecordVector(RecordTypeIndividual).fill(nullptr, size);
    if (build.places.integerIds) {
        QVector<qint64>& intIds = recordSet.IntIds();
        intIds.resize(size);
        intIds[0] = 0;
        std::copy(ids.begin(), ids.end(), intIds.begin() + 1);
    } else {
        QStringList& textIds = recordSet.TextIds();
        textIds.reserve(size);
        textIds.append(QString());
        for (qint64 key : ids)
            textIds.append(build.textKeys.Text(key));
    }
    if (QStringList* names = recordSet.IdDisplayTexts()) {
        names->reserve(size);
        for (int number = 0; number < size; ++number)
            names->append(QString());
    }
    recordStates.assign(size_t(size), 0);
    lineOfRecord.assign(size_t(size), 0);
}

bool CRecordsBuilder::CreateRecords(const CRecordNumbers& numbers)
{
    if (!build.Begin(QStringLiteral("Creating records..."), count))
        return false;
    QVector<CRecord*>& individuals = build.recordSet.RecordVector(RecordTypeIndividual);
    QStringList* names = build.recordSet.IdDisplayTexts();
    for (int index = 0; index < count; ++index) {
        if (!build.Poll(index))
            return false;
        CImportLine& line = build.lines[size_t(index)];
        if (!IsKept(build, line))
            continue;
        const qint32 number = numbers.Of(line.id);
        CRecordIndividual* individual = line.individual.release();
        individuals[number] = individual;
        individual->SetRecordNumber(number);
        individual->SetSequenceNumber(build.nextSequenceNumber++);
        line.recordNumber = number;
        line.sireNumber = line.sire != build.noKey ? numbers.Of(line.sire) : 0;
        line.damNumber = line.dam != build.noKey ? numbers.Of(line.dam) : 0;
        individual->SetSireNumber(line.sireNumber);
        individual->SetDamNumber(line.damNumber);
        if (names)
            (*names)[number] = std::move(line.name);
        const quint32 flags = individual->Flags();
        recordStates[size_t(number)] = Placed | (flags & IndividualMaleGiven ? MaleGiven : 0)
                                       | (flags & IndividualFemaleGiven ? FemaleGiven : 0);
        lineOfRecord[size_t(number)] = line.lineNumber;
    }
    return build.End(count);
}

void CRecordsBuilder::AddFounder(qint32 number)
{
    recordStates[size_t(number)] = Placed;
    auto* founder = new CRecordIndividual;
    build.recordSet.RecordVector(RecordTypeIndividual)[number] = founder;
    founder->SetRecordNumber(number);
    founder->SetSequenceNumber(build.nextSequenceNumber++);
    founder->AddFlags(IndividualAutoAdded);
    founder->PropertyValues().Allocate(&build.recordSet.IndividualPropertyTable());
    CRecordSet& recordSet = build.recordSet;
    if (QStringList* names = recordSet.IdDisplayTexts())
        (*names)[number] = recordSet.HasIntegerIds() ? QStringLiteral("(%1)").arg(recordSet.IntIds().at(number))
                                                     : recordSet.TextIds().at(number);
}

// A stated sex that the file's parenthood contradicts is kept, but named once with both roles: the derived
// records mark the conflict without saying where it comes from.
void CRecordsBuilder::CheckSexAgainstRole(const CImportLine& offspring, qint32 parent, bool asSire)
{
    quint8& state = recordStates[size_t(parent)];
    if ((state & RoleWarned) || !(state & (asSire ? FemaleGiven : MaleGiven)))
        return;
    state |= RoleWarned;
    build.messages.Add(CImportMessages::SexRole,
                       QStringLiteral("Line %1, %2 %3 is given as %4 but is the %5 of line %6")
                           .arg(QString::number(lineOfRecord[size_t(parent)]), build.AnimalWord(),
                                ImportElidedText(ImportIdentifierText(build.recordSet, parent)),
                                TermWord(asSire ? TermFemale : TermMale, TermWordLower),
                                TermWord(asSire ? TermSire : TermDam, TermWordLower),
                                QString::number(offspring.lineNumber)));
}

bool CRecordsBuilder::CreateMissingFounders()
{
    if (!build.Begin(QStringLiteral("Creating missing founder records..."), count))
        return false;
    for (int index = 0; index < count; ++index) {
        if (!build.Poll(index))
            return false;
        const CImportLine& line = build.lines[size_t(index)];
        if (!IsKept(build, line))
            continue;
        for (const bool asSire : {true, false}) {
            const qint32 parent = asSire ? line.sireNumber : line.damNumber;
            if (parent == 0)
                continue;
            if (!(recordStates[size_t(parent)] & Placed))
                AddFounder(parent);
            CheckSexAgainstRole(line, parent, asSire);
        }
    }
    build.messages.Close(CImportMessages::SexRole);
    return build.End(count);
}

QString CRecordsBuilder::Run()
{
    // Every field is read: no more keys are looked up.
    build.textKeys.ReleaseTable();
    ClearUnknownParentWords();
    build.ReportUnknownParents();
    if (!DropLinesWithoutIdOrDuplicate())
        return QString::fromLatin1(kImportCancelled);
    if (build.linesDropped == count)
        return QStringLiteral("No %1 to import: %2 read, %3 dropped")
            .arg(TermWord(TermAnimal, TermWordPlural | TermWordLower),
                 CmnCountText(build.linesRead, QStringLiteral("line"), QStringLiteral("lines")),
                 CmnCountText(build.linesDropped, QStringLiteral("data line"), QStringLiteral("data lines")));
    if (!BuildIdList() || !SortIds())
        return QString::fromLatin1(kImportCancelled);
    PrepareLists();
    {
        const CRecordNumbers numbers(build, ids);
        if (!CreateRecords(numbers))
            return QString::fromLatin1(kImportCancelled);
    }
    ids = std::vector<qint64>();
    if (!CreateMissingFounders())
        return QString::fromLatin1(kImportCancelled);
    // The lines are done with.
    build.lines = std::vector<CImportLine>();
    return QString();
}

} // namespace

void PrepareImportIdentifiers(CImportBuild& build)
{
    const ImportColumnSpec& spec = build.spec;
    if (build.places.integerIds) {
        build.nullIdText = spec.nullId.trimmed();
        qint64 value = 0;
        build.nullIntId = ReadImportIntegerId(spec.nullId, &value) ? value : 0;
        build.noKey = build.nullIntId;
    } else {
        build.nullIdText = spec.caseSensitiveIds ? spec.nullId : spec.nullId.toUpper();
        build.noKey = -1;
    }
}

bool ReadImportIdentifier(const CImportBuild& build, QStringView field, bool parent, qint32 lineNumber,
                          QString& scratch, CImportIdField& read, QString& error)
{
    read.key = build.noKey;
    read.text = QStringView();
    read.unknownWord = false;
    if (build.places.integerIds) {
        // No identifier: an empty field, the null ID's text (such as "NA") or its value.
        const QStringView trimmed = field.trimmed();
        if (trimmed.isEmpty())
            return true;
        if ((!build.nullIdText.isEmpty()
             && trimmed.compare(QStringView(build.nullIdText),
                                build.spec.caseSensitiveIds ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0)
            || (parent && IsImportUnknownParentWord(trimmed, false))) {
            // No such word is an integer identifier of the identifier column.
            read.unknownWord = true;
            return true;
        }
        if (!ReadImportIntegerId(trimmed, &read.key)) {
            read.key = build.noKey;
            error = QStringLiteral("Line %1: '%2' is not an integer identifier. Import the ID columns as Text.")
                        .arg(QString::number(lineNumber), ImportElidedText(field.toString()));
            return false;
        }
        return true;
    }
    const QStringView text = build.spec.caseSensitiveIds ? field : ImportUpperCase(field, scratch);
    if (text.isEmpty())
        return true;
    if (text == QStringView(build.nullIdText)) {
        read.unknownWord = true;
        return true;
    }
    read.text = text;
    read.hash = CImportTextKeys::Hash(text);
    return true;
}

QString CreateImportRecords(CImportBuild& build)
{
    return CRecordsBuilder(build).Run();
}
