#include "RecordRowsBuilder.h"

#include "RecordFilter.h"
#include "RecordGroup.h"
#include "Record.h"
#include "RecordPresentation.h"
#include "RecordPropertyTable.h"
#include "RecordPropertyValues.h"
#include "RecordSet.h"
#include "RecordSetMaintenance.h"
#include "PropertyCodes.h"

#include "CmnDateSpan.h"
#include "CmnTextFolding.h"
#include "CmnThreadStart.h"

#include <QElapsedTimer>
#include <QMetaObject>
#include <QMutex>

#include <algorithm>
#include <numeric>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <mutex>
#include <utility>

namespace {

// Records handled between two looks at the clock: filtered, and given a sort key (a name's key folds its text, which
// took tens of microseconds a record on a loaded machine).
constexpr int kBatch = 4096;
constexpr int kKeyBatch = 256;
// Record numbers written between two looks at the clock when every record is listed.
constexpr int kFillPiece = 1 << 16;
// Keys sorted in one go by the sort thread before it looks at its cancel flag.
constexpr int kSortBlock = 1 << 16;

qint64 NowMs()
{
    static QElapsedTimer clock;
    static const bool started = (clock.start(), true);
    Q_UNUSED(started);
    return clock.elapsed();
}

bool Expired(qint64 deadline)
{
    return deadline >= 0 && NowMs() >= deadline;
}

// The value lock for a stretch of a slice: a slice with a deadline takes it only when it is free. A work thread
// holding it is soon done, but on a loaded machine one at its low priority was kept off a CPU for a tenth of a
// second and more while the window waited; the slice ends instead and the next one tries again.
bool LockValues(std::unique_lock<QMutex>& lock, qint64 deadline)
{
    if (deadline < 0) {
        lock.lock();
        return true;
    }
    return lock.try_lock();
}

// Doubles as integers of the same order (NaN is absent before it gets here).
qint64 OrderedDoubleBits(double value)
{
    if (value == 0)
        value = 0; // -0 and +0 are equal
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    bits = (bits & 0x8000000000000000ull) ? ~bits : (bits | 0x8000000000000000ull);
    return qint64(bits ^ 0x8000000000000000ull);
}

// The order of CompareRelationshipValues as two integers.
void RelationshipKey(qint64 packed, qint64& major, qint64& minor)
{
    const CRelationshipValue value = UnpackRelationshipValue(packed);
    const qint64 nearest = qMin(value.firstCount, value.secondCount);
    const qint64 distance = qAbs(qint64(value.firstCount) - value.secondCount);
    major = (nearest << 32) | distance;
    const int low = value.flags & 3;
    const int lowRank = low == 0 ? 2 : ((low & 1) ? 0 : 1);
    minor = (qint64(value.firstCount < value.secondCount ? 0 : 1) << 24) | (qint64(3 - value.kind) << 16)
        | (qint64((value.flags & 4) ? 1 : 0) << 8) | lowRank;
}

} // namespace

// A prepared sort key: absent values before (-1) or after (1) every present one in both directions; present
// ones by major, minor, then text (its first eight characters are packed into major and minor).
struct CRecordRowsBuilder::CKey
{
    qint64 major = 0;
    qint64 minor = 0;
    qint32 textOffset = -1;
    qint32 textLength = 0;
    qint32 number = 0;
    qint8 absent = 0;
};

CRecordRowsBuilder::CRecordRowsBuilder(const QSharedPointer<CRecordSet>& recordSet, CRecordRowsSpec spec)
    : recordSet(recordSet)
    , spec(std::move(spec))
{
    candidateCount = this->spec.allRecords ? recordSet->RecordCount(this->spec.type) : this->spec.candidates.size();
    rows.reserve(candidateCount);
}

CRecordRowsBuilder::~CRecordRowsBuilder()
{
    cancelled = true;
    if (sortThread.joinable())
        sortThread.join();
}

void CRecordRowsBuilder::SetNotify(QObject* receiver, std::function<void()> call)
{
    notifyReceiver = receiver;
    notifyCall = std::move(call);
}

QVector<qint32> CRecordRowsBuilder::TakeRows()
{
    return std::move(rows);
}

bool CRecordRowsBuilder::TakeIndexedRows(CRecordGroup* group)
{
    if (!rowsIndexed)
        return false;
    *group = std::move(indexedRows);
    rowsIndexed = false;
    // They shared their numbers.
    rows = QVector<qint32>();
    return true;
}

bool CRecordRowsBuilder::Run(int sliceMilliseconds)
{
    const qint64 deadline = sliceMilliseconds < 0 ? -1 : NowMs() + sliceMilliseconds;
    for (;;) {
        switch (phase) {
        case EPhase::Filter:
            if (!RunFilter(deadline))
                return false;
            break;
        case EPhase::Keys:
            if (!RunKeys(deadline))
                return false;
            break;
        case EPhase::Sort:
            if (!sortThread.joinable())
                StartSort(deadline >= 0 && rows.size() > spec.foregroundRows);
            if (!sortDone)
                return false;
            if (sortThread.joinable())
                sortThread.join();
            phase = EPhase::Done;
            break;
        case EPhase::Merge:
            if (!RunMerge(deadline))
                return false;
            phase = EPhase::Done;
            break;
        case EPhase::Done: return true;
        }
    }
}

bool CRecordRowsBuilder::RunFilter(qint64 deadline)
{
    const CRecordSet& set = *recordSet;
    const bool everything = spec.filterWord == 0 && !spec.taggedOnly;
    if (everything && spec.allRecords) {
        // In pieces between looks at the clock: a million numbers are 4 MB of fresh memory, and touching them
        // first at once held the window for over 100 ms on a loaded machine. The constructor reserved their room.
        while (position < candidateCount) {
            const int end = qMin(candidateCount, position + kFillPiece);
            rows.resize(end);
            std::iota(rows.begin() + position, rows.end(), position + 1);
            position = end;
            if (position < candidateCount && Expired(deadline))
                return false;
        }
    } else if (everything && position == 0) {
        rows = spec.candidates;
        position = candidateCount;
    }
    // Without the value lock: the filter reads only fields that the work threads leave alone. Taken batch by
    // batch, a lock that busy work threads seldom left free kept a million records from their rows for seconds.
    while (position < candidateCount) {
        const int end = qMin(candidateCount, position + kBatch);
        for (; position < end; ++position) {
            const qint32 number = spec.allRecords ? position + 1 : spec.candidates.at(position);
            if (spec.taggedOnly && !spec.tags.TestBit(number))
                continue;
            if (RecordPassesFilter(spec.filterWord, set, spec.type, number))
                rows.append(number);
        }
        if (position < candidateCount && Expired(deadline))
            return false;
    }
    position = 0;
    if (spec.sortCode == 0) {
        phase = EPhase::Done;
    } else if (spec.sortCode == PropertyCodeRecordNumber && spec.allRecords) {
        // Already in record-number order.
        if (spec.descending)
            std::reverse(rows.begin(), rows.end());
        phase = EPhase::Done;
    } else {
        ChooseKeyKind();
        if (keyKind == EKeyKind::None) {
            mergeTarget.resize(rows.size());
            phase = EPhase::Merge;
        } else {
            // Room only: the keys are made slice by slice. Made at once, a million (40 MB of fresh memory) held
            // the window for a quarter of a second on a loaded machine.
            keys.clear();
            keys.reserve(size_t(rows.size()));
            phase = EPhase::Keys;
        }
    }
    return true;
}

void CRecordRowsBuilder::ChooseKeyKind()
{
    const quint32 code = spec.sortCode;
    const ERecordType type = spec.type;
    if (spec.results && spec.results->columns && spec.results->rows) {
        keyTable = spec.results->columns.data();
        definitionIndex = keyTable->IndexOfCode(code);
        if (definitionIndex >= 0) {
            keyOptions = keyTable->DefinitionAt(definitionIndex).options;
            keyKind = EKeyKind::Value;
            return;
        }
    }
    if (code == PropertyCodeRecordNumber) {
        keyKind = EKeyKind::RecordNumber;
        return;
    }
    if (type == RecordTypeIndividual) {
        switch (code) {
        case PropertyCodeRecordName: keyKind = EKeyKind::IndividualName; return;
        case PropertyCodeId: keyKind = EKeyKind::IndividualIdentifier; return;
        case PropertyCodeSequenceNumber: keyKind = EKeyKind::SequenceNumber; return;
        case PropertyCodeSex: keyKind = EKeyKind::Sex; return;
        case PropertyCodeLiving: keyKind = EKeyKind::Living; return;
        case PropertyCodeDateOfBirth: keyKind = EKeyKind::DateOfBirth; return;
        case PropertyCodeDateOfDeath: keyKind = EKeyKind::DateOfDeath; return;
        default: break;
        }
    }
    if (type == RecordTypeLitter && code == PropertyCodeLitterDateOfBirth) {
        keyKind = EKeyKind::LitterDate;
        return;
    }
    if ((code == PropertyCodeSire || code == PropertyCodeDam) && type <= RecordTypeLitter) {
        keyKind = EKeyKind::Parent;
        return;
    }
    if (code > PropertyCodeLitterDateOfBirth && IsValidRecordType(type)) {
        keyTable = &recordSet->PropertyTable(type);
        definitionIndex = keyTable->IndexOfCode(code);
        if (definitionIndex >= 0) {
            keyOptions = keyTable->DefinitionAt(definitionIndex).options;
            keyKind = EKeyKind::Value;
            return;
        }
    }
    // Names of families and litters, statistics periods: only the records can tell their order.
    keyKind = EKeyKind::None;
}

bool CRecordRowsBuilder::RunKeys(qint64 deadline)
{
    const CRecordSet& set = *recordSet;
    // Only computed values need the value lock; names, dates, sexes and parents are the records' own fields, which
    // the work threads leave alone.
    const bool computed = keyKind == EKeyKind::Value;
    while (position < rows.size()) {
        const int end = qMin(rows.size(), position + kKeyBatch);
        {
            std::unique_lock<QMutex> lock(set.EngineMutex(), std::defer_lock);
            lockBusy = computed && !LockValues(lock, deadline);
            if (lockBusy)
                return false;
            for (; position < end; ++position) {
                keys.emplace_back();
                FillKey(keys.back(), rows.at(position));
                NoteKey(keys.back());
            }
        }
        if (Expired(deadline))
            return false;
    }
    phase = EPhase::Sort;
    return true;
}

void CRecordRowsBuilder::AddTextKey(CKey& key, const QString& text, bool caseSensitive)
{
    const QString folded = CmnFoldText(text, caseSensitive);
    if (texts.size() + size_t(folded.size()) > size_t(std::numeric_limits<qint32>::max()))
        throw std::bad_alloc();
    const char16_t* chars = reinterpret_cast<const char16_t*>(folded.constData());
    key.textOffset = qint32(texts.size());
    key.textLength = folded.size();
    texts.insert(texts.end(), chars, chars + folded.size());
}

void CRecordRowsBuilder::PackTextKeys()
{
    // Identifiers of a herdbook share long prefixes ("KC00..."): leave out what all texts share, so that the
    // packed characters tell the keys apart and the texts themselves are seldom compared.
    const CKey* first = nullptr;
    int shared = 0;
    for (const CKey& key : keys) {
        if (key.textOffset < 0)
            continue;
        if (!first) {
            first = &key;
            shared = key.textLength;
            continue;
        }
        const char16_t* a = texts.data() + first->textOffset;
        const char16_t* b = texts.data() + key.textOffset;
        int common = 0;
        const int limit = qMin(shared, key.textLength);
        while (common < limit && a[common] == b[common])
            ++common;
        shared = common;
    }
    for (CKey& key : keys) {
        if (key.textOffset < 0)
            continue;
        const char16_t* chars = texts.data() + key.textOffset + shared;
        const int length = key.textLength - shared;
        quint64 packed[2] = {0, 0};
        for (int i = 0; i < 8 && i < length; ++i)
            packed[i / 4] |= quint64(chars[i]) << (16 * (3 - i % 4));
        // Unsigned packed characters compared as signed integers: flip the top bit.
        key.major = qint64(packed[0] ^ 0x8000000000000000ull);
        key.minor = qint64(packed[1] ^ 0x8000000000000000ull);
        key.textOffset += shared + qMin(length, 8);
        key.textLength = qMax(0, length - 8);
    }
}

void CRecordRowsBuilder::FillIndividualNameKey(CKey& key, qint32 individual)
{
    const CRecordSet& set = *recordSet;
    if (individual < 1 || individual > set.IndividualCount()) {
        key.absent = 1;
        return;
    }
    if (set.HasIdDisplayTexts()) {
        AddTextKey(key, set.IndividualIdText(individual), false);
    } else if (set.HasIntegerIds()) {
        key.major = set.IntIds().value(individual);
    } else {
        AddTextKey(key, set.TextIds().value(individual), false);
    }
}

void CRecordRowsBuilder::FillValueKey(CKey& key, const CRecordPropertyValues& values, int index)
{
    const ERecordPropertyType type = PropertyValueTypeAt(*keyTable, index);
    if (GetPropertyState(values, index) != PropertyStatePresent) {
        key.absent = 1;
        return;
    }
    const bool zeroIsUnset = keyOptions & PropertyOptionZeroIsUnset;
    switch (type) {
    case PropertyTypeString: {
        const QString text = GetPropertyString(values, index);
        if (text.isEmpty())
            key.absent = 1;
        else
            AddTextKey(key, text, true);
        return;
    }
    case PropertyTypeBit: key.major = GetPropertyBit(values, index) ? 1 : 0; break;
    case PropertyTypeInt8: key.major = GetPropertyInt8(values, index); break;
    case PropertyTypeInt16: key.major = GetPropertyInt16(values, index); break;
    case PropertyTypeInt32: key.major = GetPropertyInt32(values, index); break;
    case PropertyTypeInt64:
        key.major = GetPropertyInt64(values, index);
        if (key.major != 0 || !zeroIsUnset) {
            if (keyOptions & PropertyOptionRelationship)
                RelationshipKey(key.major, key.major, key.minor);
            return;
        }
        break;
    case PropertyTypeFloat: {
        const float value = GetPropertyFloat(values, index);
        if (std::isnan(value) || (zeroIsUnset && std::fabs(value) <= 1e-5f))
            key.absent = 1;
        else
            key.major = OrderedDoubleBits(value);
        return;
    }
    case PropertyTypeDouble: {
        const double value = GetPropertyDouble(values, index);
        if (std::isnan(value) || (zeroIsUnset && std::fabs(value) <= 1e-12))
            key.absent = 1;
        else
            key.major = OrderedDoubleBits(value);
        return;
    }
    case PropertyTypeDate: {
        const CCmnDate date = GetPropertyDate(values, index);
        if (!date.IsValid())
            key.absent = 1;
        key.major = date.FirstDay();
        key.minor = date.LastDay();
        return;
    }
    case PropertyTypeAge: {
        const CCmnDateSpan age = GetPropertyAge(values, index);
        // Without an age: last ascending, first descending.
        if (!age.IsValid())
            key.absent = spec.descending ? -1 : 1;
        else
            key.major = CCmnDateSpan::TotalDays(age);
        return;
    }
    default: return;
    }
    if (zeroIsUnset && key.major == 0)
        key.absent = 1;
}

void CRecordRowsBuilder::FillKey(CKey& key, qint32 number)
{
    key = CKey();
    key.number = number;
    const CRecordSet& set = *recordSet;
    if (keyKind == EKeyKind::Value && spec.results && keyTable == spec.results->columns.data()) {
        const int row = spec.results->group.IndexOfId(number);
        if (row >= 0 && size_t(row) < spec.results->rows->size())
            FillValueKey(key, spec.results->rows->at(size_t(row)), definitionIndex);
        else
            key.absent = 1;
        return;
    }
    const CRecord* record = set.Record(spec.type, number);
    switch (keyKind) {
    case EKeyKind::RecordNumber: key.major = number; return;
    case EKeyKind::IndividualName: FillIndividualNameKey(key, number); return;
    case EKeyKind::IndividualIdentifier:
        if (set.HasIntegerIds())
            key.major = set.IntIds().value(number);
        else
            AddTextKey(key, set.TextIds().value(number), false);
        return;
    case EKeyKind::Parent: {
        const auto* withParents = static_cast<const CRecordWithParents*>(record);
        FillIndividualNameKey(key, spec.sortCode == PropertyCodeSire ? withParents->SireNumber()
                                                                     : withParents->DamNumber());
        return;
    }
    case EKeyKind::SequenceNumber:
        key.major = static_cast<const CRecordIndividual*>(record)->SequenceNumber();
        return;
    case EKeyKind::Sex: key.major = SexSortRank(static_cast<const CRecordIndividual*>(record)->Flags()); return;
    case EKeyKind::Living: key.major = static_cast<const CRecordIndividual*>(record)->LivingStateRank(); return;
    case EKeyKind::DateOfBirth:
    case EKeyKind::DateOfDeath:
    case EKeyKind::LitterDate: {
        const CCmnDate& date = keyKind == EKeyKind::LitterDate
            ? static_cast<const CRecordLitter*>(record)->DateOfBirth()
            : (keyKind == EKeyKind::DateOfBirth ? static_cast<const CRecordIndividual*>(record)->DateOfBirth()
                                                 : static_cast<const CRecordIndividual*>(record)->DateOfDeath());
        if (!date.IsValid())
            key.absent = 1;
        key.major = date.FirstDay();
        key.minor = date.LastDay();
        return;
    }
    case EKeyKind::Value: {
        // A record keeps values laid out by its own table: the configuration pass may re-lay records
        // between two slices.
        const CRecordPropertyValues& values = record->PropertyValues();
        if (values.Table() != keyTable) {
            key.absent = 1;
            return;
        }
        FillValueKey(key, values, definitionIndex);
        return;
    }
    case EKeyKind::None: return;
    }
}

int CRecordRowsBuilder::CompareText(const CKey& a, const CKey& b) const
{
    const char16_t* pa = texts.data() + a.textOffset;
    const char16_t* pb = texts.data() + b.textOffset;
    const int common = qMin(a.textLength, b.textLength);
    for (int i = 0; i < common; ++i) {
        if (pa[i] != pb[i])
            return pa[i] < pb[i] ? -1 : 1;
    }
    return a.textLength == b.textLength ? 0 : (a.textLength < b.textLength ? -1 : 1);
}

bool CRecordRowsBuilder::KeyLess(const CKey& a, const CKey& b) const
{
    if (a.absent != b.absent)
        return a.absent < b.absent;
    if (a.absent == 0) {
        int order = 0;
        if (a.major != b.major)
            order = a.major < b.major ? -1 : 1;
        else if (a.minor != b.minor)
            order = a.minor < b.minor ? -1 : 1;
        else if (a.textLength > 0 || b.textLength > 0)
            order = CompareText(a, b);
        if (order != 0)
            return spec.descending ? order > 0 : order < 0;
    }
    // Equal keys in record-number order, so that the rows do not depend on how the sort went.
    return a.number < b.number;
}

void CRecordRowsBuilder::RowsFromKeys()
{
    rows.resize(int(keys.size()));
    for (int i = 0; i < rows.size(); ++i)
        rows[i] = keys[size_t(i)].number;
    keys = std::vector<CKey>();
    texts = std::vector<char16_t>();
}

quint64 CRecordRowsBuilder::RadixOrder(const CKey& key) const
{
    // Descending ones turned over.
    const quint64 bits = quint64(key.major) ^ 0x8000000000000000ull;
    return spec.descending ? ~bits : bits;
}

void CRecordRowsBuilder::NoteKey(const CKey& key)
{
    spread.ascending = spread.ascending && key.number > spread.last;
    spread.last = key.number;
    spread.largest = qMax(spread.largest, key.number);
    if (key.absent != 0)
        return;
    if (!spread.present) {
        spread.present = true;
        spread.minor = key.minor;
    } else if (key.minor != spread.minor) {
        spread.minorsDiffer = true;
    }
    const quint64 order = RadixOrder(key);
    spread.any |= order;
    spread.all &= order;
}

bool CRecordRowsBuilder::RadixSortKeys()
{
    // Keys of texts, or whose minor parts tell present keys apart, take the comparisons.
    if (!texts.empty() || keys.empty() || spread.minorsDiffer)
        return false;
    // Each key in one integer: whether it is absent before or after the present ones, the span of bits in which the
    // present keys differ, and the record number, which orders equal keys. Keys that differ in more bits (doubles)
    // take the comparisons.
    const quint64 varying = spread.any ^ spread.all;
    const int low = varying != 0 ? qCountTrailingZeroBits(varying) : 0;
    const int span = varying != 0 ? 64 - qCountLeadingZeroBits(varying) - low : 0;
    const int numberBits = 32 - qCountLeadingZeroBits(quint32(spread.largest));
    if (2 + span + numberBits > 64)
        return false;
    const quint64 spanMask = span > 0 ? (quint64(1) << span) - 1 : 0;
    std::vector<quint64> packed(keys.size());
    quint64 any = 0;
    quint64 all = ~quint64(0);
    for (size_t i = 0; i < keys.size(); ++i) {
        const CKey& key = keys[i];
        const quint64 part = key.absent == 0 ? (RadixOrder(key) >> low) & spanMask : 0;
        const quint64 value =
            (quint64(key.absent + 1) << (span + numberBits)) | (part << numberBits) | quint64(key.number);
        packed[i] = value;
        any |= value;
        all &= value;
    }
    // A stable sort of digits of up to 11 bits over the bits in which the integers differ, above the record numbers
    // when the candidates come in their order: a million F values take three passes over 8 MB instead of some
    // twenty million comparisons of keys.
    const int from = qMax(spread.ascending ? numberBits : 0, any != all ? int(qCountTrailingZeroBits(any ^ all)) : 64);
    const int to = any != all ? 64 - qCountLeadingZeroBits(any ^ all) : 0;
    const int passes = from < to ? (to - from + 10) / 11 : 0;
    const int width = passes > 0 ? (to - from + passes - 1) / passes : 0;
    const quint64 digitMask = (quint64(1) << width) - 1;
    std::vector<quint32> starts(size_t(passes) << width);
    std::vector<quint64> buffer(passes > 0 ? packed.size() : 0);
    keys = std::vector<CKey>();
    for (quint64 value : packed) {
        for (int pass = 0; pass < passes; ++pass)
            ++starts[(size_t(pass) << width) + ((value >> (from + pass * width)) & digitMask)];
    }
    for (int pass = 0; pass < passes && !cancelled; ++pass) {
        quint32* bucket = starts.data() + (size_t(pass) << width);
        const int shift = from + pass * width;
        quint32 start = 0;
        for (quint64 digit = 0; digit <= digitMask; ++digit)
            start += std::exchange(bucket[digit], start);
        for (quint64 value : packed)
            buffer[bucket[(value >> shift) & digitMask]++] = value;
        packed.swap(buffer);
    }
    const quint64 numberMask = (quint64(1) << numberBits) - 1;
    rows.resize(int(packed.size()));
    for (int i = 0; i < rows.size(); ++i)
        rows[i] = qint32(packed[size_t(i)] & numberMask);
    return true;
}

void CRecordRowsBuilder::SortKeys(int threadCount)
{
    if (RadixSortKeys())
        return;
    if (!texts.empty())
        PackTextKeys();
    const auto less = [this](const CKey& a, const CKey& b) { return KeyLess(a, b); };
    const size_t count = keys.size();
    std::vector<CKey> buffer(count > size_t(kSortBlock) ? count : 0);
    // Runs the jobs on this thread and up to threadCount - 1 helpers; jobs are taken in turn until the
    // builder is cancelled.
    const auto parallel = [&](size_t jobs, const std::function<void(size_t)>& job) {
        std::atomic<size_t> next{0};
        const auto work = [&] {
            for (size_t j = next++; j < jobs && !cancelled; j = next++)
                job(j);
        };
        std::vector<std::thread> helpers;
        for (int t = 1; t < threadCount && size_t(t) < jobs; ++t) {
            if (!CmnStartThread(helpers, work))
                break; // fewer helpers
        }
        work();
        for (std::thread& helper : helpers)
            helper.join();
    };
    const size_t block = kSortBlock;
    parallel((count + block - 1) / block, [&](size_t b) {
        const auto first = keys.begin() + b * block;
        std::sort(first, first + qMin(block, count - b * block), less);
    });
    for (size_t width = block; width < count && !cancelled; width *= 2) {
        parallel((count + 2 * width - 1) / (2 * width), [&](size_t pair) {
            const size_t low = pair * 2 * width;
            const size_t middle = qMin(count, low + width);
            const size_t high = qMin(count, low + 2 * width);
            std::merge(keys.begin() + low, keys.begin() + middle, keys.begin() + middle, keys.begin() + high,
                       buffer.begin() + low, less);
        });
        if (!cancelled)
            keys.swap(buffer);
    }
    RowsFromKeys();
}

void CRecordRowsBuilder::StartSort(bool inBackground)
{
    if (!inBackground) {
        SortKeys(1);
        sortDone = true;
        return;
    }
    QObject* receiver = notifyReceiver;
    const std::function<void()> notify = notifyCall;
    const bool started = CmnStartThread(sortThread, [this, receiver, notify] {
        try {
            // Half the threads of the worker-thread limit: the work threads and other listings share the machine.
            SortKeys(qBound(1, CmnWorkerThreadLimit() / 2, 4));
        } catch (const std::bad_alloc&) {
            // The keys stay in part sorted; the rows follow them rather than fail.
            if (!keys.empty())
                RowsFromKeys();
        }
        try {
            // Indexed here, a million rows' index does not hold up the calling thread.
            if (!cancelled) {
                indexedRows.RecordNumbers() = rows;
                BuildRecordGroup(indexedRows);
                rowsIndexed = true;
            }
        } catch (const std::bad_alloc&) {
            indexedRows = CRecordGroup();
        }
        sortDone = true;
        if (receiver && !cancelled)
            QMetaObject::invokeMethod(receiver, notify, Qt::QueuedConnection);
    });
    // Without a thread of its own the sort runs here.
    if (!started) {
        SortKeys(1);
        sortDone = true;
    }
}

bool CRecordRowsBuilder::RecordLess(qint32 a, qint32 b) const
{
    const CRecordSet& set = *recordSet;
    const CRecord* first = set.Record(spec.type, a);
    const CRecord* second = set.Record(spec.type, b);
    // Only codes without a stored value come here (names, fields the kind lacks): no definition index.
    return first->CompareProperty(*second, set, spec.descending, spec.sortCode, -1, 0);
}

bool CRecordRowsBuilder::RunMerge(qint64 deadline)
{
    const CRecordSet& set = *recordSet;
    const int count = rows.size();
    int steps = 0;
    std::unique_lock<QMutex> lock(set.EngineMutex(), std::defer_lock);
    lockBusy = !LockValues(lock, deadline);
    if (lockBusy)
        return false;
    while (mergeWidth < count) {
        if (!merging) {
            if (mergeLow >= count) {
                rows.swap(mergeTarget);
                mergeWidth *= 2;
                mergeLow = 0;
                continue;
            }
            mergeMiddle = qMin(count, mergeLow + mergeWidth);
            mergeHigh = qMin(count, mergeLow + 2 * mergeWidth);
            mergeLeft = mergeLow;
            mergeRight = mergeMiddle;
            mergeOut = mergeLow;
            merging = true;
        }
        while (mergeOut < mergeHigh) {
            // The right run's record goes first only when it sorts strictly before: equal records keep
            // their order.
            if (mergeLeft < mergeMiddle
                && (mergeRight >= mergeHigh || !RecordLess(rows.at(mergeRight), rows.at(mergeLeft))))
                mergeTarget[mergeOut++] = rows.at(mergeLeft++);
            else
                mergeTarget[mergeOut++] = rows.at(mergeRight++);
            if (++steps == 1024) {
                steps = 0;
                if (Expired(deadline))
                    return false;
            }
        }
        merging = false;
        mergeLow = mergeHigh;
    }
    mergeTarget = QVector<qint32>();
    return true;
}
