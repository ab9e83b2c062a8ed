/*
 * Writes and reads records as tagged parts, and checks the numbers by which records refer to each
 * other. WriteRecord and ReadRecord mirror each other field by field, so a change to one needs the
 * same change in the other. While a record is read, its lists gather in CRecordListsRead between
 * BeginRecord and EndRecord, which attaches them once the record is whole. CheckRecordLinks tests
 * ranges; OffspringListsMatchParents then compares offspring lists with the parents, families and
 * litters that individuals name. It uses list numbers as indexes without testing them, so the
 * range tests have to pass first.
 */
#include "RecordStream.h"

#include "DocumentFieldReader.h"
#include "DocumentReadLimits.h"
#include "Record.h"
#include "RecordPropertyTable.h"
#include "RecordPropertyValues.h"
#include "RecordListStore.h"
#include "RecordSet.h"

#include "CmnDate.h"
#include "CmnMappedArray.h"
#include "CmnThreadStart.h"

#include <QDataStream>
#include <QVarLengthArray>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace {

// The readers demand these exact bytes, so a changed value makes documents already written
// unreadable. Record parts put a zero byte after their tag; the three tags of the property block
// stand alone.
constexpr quint8 kRecordTag = 0x8B;
constexpr quint8 kWithParentsTag = 0x8C;
constexpr quint8 kIndividualTag = 0x8D;
constexpr quint8 kFamilyTag = 0x8E;
constexpr quint8 kLitterTag = 0x8F;
constexpr quint8 kStatsTag = 0x95;
constexpr quint8 kPropertyBlockTag = 0x84;
constexpr quint8 kValuesTag = 0x97;
constexpr quint8 kValuesEndTag = 0x98;
// What a list takes besides its entries: Qt's shared-data header and what the allocator adds.
constexpr quint64 kListOverhead = 48;

// States take two bits each, four to a byte, lowest bits first: index 5 lies in byte 1 at shift 2.
int StateAt(const quint8* states, int index)
{
    return (states[index >> 2] >> ((index & 3) * 2)) & 3;
}

// Clears the two bits before setting them, which leaves the other three states of the byte alone:
// index 5 clears mask 0x0C of byte 1. The state must be 0 to 3, or it would spill into its
// neighbours.
void WriteStateAt(quint8* states, int index, int state)
{
    const int shift = (index & 3) * 2;
    states[index >> 2] = quint8((states[index >> 2] & ~(3 << shift)) | (state << shift));
}

// Copying with memcpy lets a value lie at any offset, aligned or not.
template <typename T>
T Plain(const quint8* buffer, qint32 offset)
{
    T value;
    std::memcpy(&value, buffer + offset, sizeof value);
    return value;
}

template <typename T>
void SetPlain(quint8* buffer, qint32 offset, T value)
{
    std::memcpy(buffer + offset, &value, sizeof value);
}

void WritePart(QDataStream& stream, quint8 tag)
{
    stream << tag << quint8(0);
}

// A wrong tag gives false but leaves the stream's status as it was, so callers have to go by the
// result.
bool ReadPart(CDocumentFieldReader& reader, quint8 tag)
{
    quint8 readTag = 0;
    quint8 zero = 0;
    reader >> readTag >> zero;
    return reader.Ok() && readTag == tag && zero == 0;
}

template <typename List>
void WriteList(QDataStream& stream, const List& list)
{
    // ReadNumbers decodes the entries as big-endian, so the stream has to be in QDataStream's
    // default byte order.
    stream << quint32(list.size());
    for (qint32 number : list)
        stream << number;
}

// Reads a stored list's length and checks it against the limits; false when it cannot be read.
bool ReadListCount(CDocumentFieldReader& reader, quint32& count, CDocumentReadLimits& limits)
{
    reader >> count;
    // An empty list allocates nothing.
    const quint64 bytes = quint64(count) * sizeof(qint32);
    // The length cap comes before Declare, so a count refused by it charges nothing. A list of 10
    // numbers declares 40 bytes of stream and 88 of memory. The cap starts at 0, so only empty
    // lists pass until the load sets it.
    return reader.Ok() && count <= limits.maxListLength
        && (count == 0 || limits.Declare(reader.stream, bytes, bytes + kListOverhead));
}

bool ReadNumbers(CDocumentFieldReader& reader, qint32* numbers, quint32 count)
{
    if (count == 0)
        return true;
    // The whole list arrives in one read and is then converted in place.
    if (!reader.ReadBlock(numbers, int(count * sizeof(qint32))))
        return false;
    qFromBigEndian<qint32>(numbers, count, numbers);
    return true;
}

// A statistics record's own list.
bool ReadList(CDocumentFieldReader& reader, QVector<qint32>& list, CDocumentReadLimits& limits)
{
    quint32 count = 0;
    if (!ReadListCount(reader, count, limits))
        return false;
    if (count == 0) {
        list.clear();
        return true;
    }
    // Sized only after ReadListCount has accepted and charged the count.
    list.resize(int(count));
    return ReadNumbers(reader, list.data(), count);
}

// A list onto the end of the lists read; its length, or -1 when it could not be read.
qint32 ReadList(CDocumentFieldReader& reader, CRecordListsRead& lists, CDocumentReadLimits& limits)
{
    quint32 count = 0;
    if (!ReadListCount(reader, count, limits))
        return -1;
    // Append runs for an empty list too: it records a length of 0, and EndRecord tells the lists
    // apart by their position alone.
    return ReadNumbers(reader, lists.Append(int(count)), count) ? qint32(count) : -1;
}

// The value goes out without its type, so the reader needs a table with the same types in the same
// order.
void WritePresentValue(QDataStream& stream, const quint8* buffer, ERecordPropertyType type, qint32 offset)
{
    switch (type) {
    case PropertyTypeString: {
        // The text was made in this raw buffer by placement new, so the cast pointer goes through
        // std::launder to reach it.
        const QString* text = std::launder(reinterpret_cast<const QString*>(buffer + offset));
        // An empty text is held as no text object.
        if (text->isNull())
            stream << qint8(0);
        else
            stream << qint8(1) << *text;
        break;
    }
    // For a bit the offset counts bits, not bytes: offset 13 is bit 5 of byte 1.
    case PropertyTypeBit: stream << qint8((buffer[offset >> 3] >> (offset & 7)) & 1); break;
    case PropertyTypeInt8: stream << Plain<qint8>(buffer, offset); break;
    case PropertyTypeInt16: stream << Plain<qint16>(buffer, offset); break;
    case PropertyTypeInt32:
    case PropertyTypeAge: stream << Plain<qint32>(buffer, offset); break;
    case PropertyTypeInt64: stream << Plain<qint64>(buffer, offset); break;
    case PropertyTypeFloat: stream << Plain<float>(buffer, offset); break;
    case PropertyTypeDouble: stream << Plain<double>(buffer, offset); break;
    case PropertyTypeDate: {
        // A date fills two 32-bit words of the buffer, at the offset and 4 bytes on. In the stream
        // a flag goes first, and an invalid date is the flag 0 alone.
        const CCmnDate date = CCmnDate::FromWords(Plain<quint32>(buffer, offset), Plain<quint32>(buffer, offset + 4));
        if (date.IsValid())
            stream << qint8(1) << date;
        else
            stream << qint8(0);
        break;
    }
    default: break;
    }
}

// Reads one present value into its slot; false when the stream fails. A text slot is constructed here,
// so the caller marks the state present only afterwards.
bool ReadPresentValue(CDocumentFieldReader& reader, quint8* buffer, ERecordPropertyType type, qint32 offset,
                      CDocumentReadLimits& limits)
{
    switch (type) {
    case PropertyTypeString: {
        qint8 flag = 0;
        QString text;
        reader >> flag;
        if (!reader.Ok() || (flag && !limits.Read(reader.stream, text)))
            return false;
        // The slot gets a text object even for flag 0, because a present state means that one is
        // there. Placement new destroys nothing, so the slot must not hold a text already. An
        // empty text becomes a null one, which is written back as flag 0.
        new (buffer + offset) QString(text.isEmpty() ? QString() : text);
        return true;
    }
    case PropertyTypeBit: {
        qint8 value = 0;
        reader >> value;
        const quint8 mask = quint8(1u << (offset & 7));
        // Other bit properties may share the byte, so only the masked bit changes: offset 13 gives
        // mask 0x20 in byte 1.
        buffer[offset >> 3] = value ? quint8(buffer[offset >> 3] | mask) : quint8(buffer[offset >> 3] & ~mask);
        break;
    }
    case PropertyTypeInt8: { qint8 v = 0; reader >> v; SetPlain(buffer, offset, v); break; }
    case PropertyTypeInt16: { qint16 v = 0; reader >> v; SetPlain(buffer, offset, v); break; }
    case PropertyTypeInt32:
    case PropertyTypeAge: { qint32 v = 0; reader >> v; SetPlain(buffer, offset, v); break; }
    case PropertyTypeInt64: { qint64 v = 0; reader >> v; SetPlain(buffer, offset, v); break; }
    case PropertyTypeFloat: { float v = 0; reader.ReadFloating(v); SetPlain(buffer, offset, v); break; }
    case PropertyTypeDouble: { double v = 0; reader.ReadFloating(v); SetPlain(buffer, offset, v); break; }
    case PropertyTypeDate: {
        qint8 flag = 0;
        CCmnDate date;
        reader >> flag;
        if (flag && reader.Ok() && !reader.ReadDate(date))
            return false;
        // With flag 0 the words of a default-made date are stored, so the slot does not keep its
        // old content.
        SetPlain(buffer, offset, date.FirstWord());
        SetPlain(buffer, offset + 4, date.SecondWord());
        break;
    }
    default: break;
    }
    // One test serves the cases that leave the switch by break. The slot may already be written
    // when it fails; the caller then leaves its state unset.
    return reader.Ok();
}

// Writes the packed states of the whole table, then the present values in table order, between
// tags. The states tell the reader which values follow, so no index or count is stored.
void WritePropertyBlock(QDataStream& stream, const CRecordPropertyValues& values, const CRecordPropertyTable& table)
{
    stream << kPropertyBlockTag;
    const int stateBytes = int(table.StateByteCount());
    // Values bound to another layout cannot be written against this table's definitions.
    const quint8* buffer = values.IsAllocated() && values.Table() == &table ? values.Buffer() : nullptr;
    if (buffer)
        stream.writeRawData(reinterpret_cast<const char*>(buffer), stateBytes);
    else
        stream.writeRawData(QByteArray(stateBytes, '\0').constData(), stateBytes);
    stream << kValuesTag;
    // Without a usable buffer the states are zeros and no value follows, which still makes a
    // complete block.
    const int count = buffer ? table.Count() : 0;
    for (int index = 0; index < count; ++index) {
        const qint32 offset = table.OffsetAt(index);
        // ReadPropertyBlock makes the same test on state and offset. If the two differed, the
        // reader would take one value's bytes for another's.
        if (StateAt(buffer, index) == PropertyStatePresent && offset >= 0)
            WritePresentValue(stream, buffer, table.DefinitionAt(index).valueType, offset);
    }
    stream << kValuesEndTag;
}

bool ReadPropertyBlock(CDocumentFieldReader& reader, CRecordPropertyValues& values, const CRecordPropertyTable& table,
                       CDocumentReadLimits& limits)
{
    quint8 tag = 0;
    reader >> tag;
    if (!reader.Ok() || tag != kPropertyBlockTag)
        return false;
    // The size comes from the table, not from the stream, so the table must have as many state
    // bytes as the one the block was written with.
    const int stateBytes = int(table.StateByteCount());
    // The states are held aside until each value has been read. Up to 256 bytes, which is 1024
    // states, they stay on the stack.
    QVarLengthArray<quint8, 256> states(stateBytes);
    if (!reader.ReadBlock(states.data(), stateBytes))
        return false;
    reader >> tag;
    if (!reader.Ok() || tag != kValuesTag)
        return false;
    // The table's offsets are used on this buffer, so the record's values must already be laid out
    // by the same table.
    quint8* buffer = values.Buffer();
    const int count = table.Count();
    for (int index = 0; index < count; ++index) {
        const int state = StateAt(states.constData(), index);
        const qint32 offset = table.OffsetAt(index);
        if (state == PropertyStatePresent && offset >= 0
            && !ReadPresentValue(reader, buffer, table.DefinitionAt(index).valueType, offset, limits))
            return false;
        // The state is set once the slot holds its value, so that a failed read frees nothing unmade.
        WriteStateAt(buffer, index, state);
    }
    // The end tag also shows whether the values took the bytes they should: a reader out of step
    // would normally meet some other byte here.
    reader >> tag;
    return reader.Ok() && tag == kValuesEndTag;
}

void WriteWithParentsPart(QDataStream& stream, const CRecordWithParents& record)
{
    WritePart(stream, kWithParentsTag);
    // Both numbers may be 0, for no parent.
    stream << record.SireNumber() << record.DamNumber();
    for (int list = OffspringAll; list <= OffspringUnknownSex; ++list)
        WriteList(stream, record.OffspringList(EOffspringList(list)));
}

bool ReadWithParentsPart(CDocumentFieldReader& reader, CRecordWithParents& record, CDocumentReadLimits& limits,
                         CRecordListsRead& lists)
{
    if (!ReadPart(reader, kWithParentsTag))
        return false;
    qint32 sire = 0;
    qint32 dam = 0;
    reader >> sire >> dam;
    // Set before the stream's status is looked at, so after a false result the record holds
    // whatever was read so far.
    record.SetSireNumber(sire);
    record.SetDamNumber(dam);
    // Laid with the record's other lists once the section is read.
    for (int list = OffspringAll; list <= OffspringUnknownSex; ++list) {
        if (ReadList(reader, lists, limits) < 0)
            return false;
    }
    return reader.Ok();
}

// Both ends belong to the range. Callers pass 0 as the low end for a link that may be absent and 1
// for a record's own number.
bool InRange(qint64 value, qint64 low, qint64 high)
{
    return value >= low && value <= high;
}

// Record numbers start at 1, so a 0 is refused here although a single link may be 0. An empty list
// passes.
template <typename List>
bool ListInRange(const List& list, int count)
{
    for (qint32 number : list) {
        if (number < 1 || number > count)
            return false;
    }
    return true;
}

} // namespace

void WriteRecord(QDataStream& stream, const CRecord& record, const CRecordPropertyTable& table)
{
    WritePart(stream, kRecordTag);
    WritePropertyBlock(stream, record.PropertyValues(), table);
    stream << record.RecordNumber();
    // The type itself is not written: ReadRecord goes by the type of the record object it is
    // given, so whoever reads must already know it.
    switch (record.RecordType()) {
    case RecordTypeFamily: {
        const auto& family = static_cast<const CRecordFamily&>(record);
        WriteWithParentsPart(stream, family);
        WritePart(stream, kFamilyTag);
        WriteList(stream, family.LitterList());
        stream << family.SireFamilyNumber() << family.DamFamilyNumber();
        break;
    }
    case RecordTypeIndividual: {
        const auto& individual = static_cast<const CRecordIndividual&>(record);
        WriteWithParentsPart(stream, individual);
        WritePart(stream, kIndividualTag);
        // These dates go out bare, without the flag that precedes a date property.
        stream << individual.Flags() << individual.SequenceNumber() << individual.LitterNumber()
               << individual.FamilyNumber() << individual.DateOfBirth() << individual.DateOfDeath();
        // The family list comes before the litter list; EndRecord relies on this order to tell
        // them apart.
        WriteList(stream, individual.FamilyList());
        WriteList(stream, individual.LitterList());
        break;
    }
    case RecordTypeLitter: {
        const auto& litter = static_cast<const CRecordLitter&>(record);
        WriteWithParentsPart(stream, litter);
        WritePart(stream, kLitterTag);
        stream << litter.FamilyNumber() << litter.DateOfBirth();
        break;
    }
    case RecordTypeStats: {
        const auto& stats = static_cast<const CRecordStats&>(record);
        WritePart(stream, kStatsTag);
        stream << stats.IsAllRecords() << stats.PeriodStart() << stats.PeriodEnd();
        for (int list = OffspringAll; list <= OffspringUnknownSex; ++list)
            WriteList(stream, stats.MemberList(EOffspringList(list)));
        break;
    }
    // Another type gets just the common part, and ReadRecord refuses such a record.
    default: break;
    }
}

void CRecordListsRead::BeginRecord()
{
    // Append and EndRecord measure from this mark, so it has to be set before the record's first
    // list is read.
    recordStart = used;
    listCount = 0;
}

// Returns room for count numbers right behind the record's previous list. The pointer holds only
// until the next call, which may move the lists, so the caller fills it at once.
qint32* CRecordListsRead::Append(int count)
{
    // A record's lists stay together: those read so far move with it to a new array.
    if (used + count > capacity) {
        // With capacity 1000, used 990 and a record begun at 950, a list of 30 does not fit: the
        // 40 numbers held move to the front of a new array, the list gets places 40 to 69 and used
        // becomes 70.
        const qint64 held = used - recordStart;
        // A record longer than the usual array gets one of just its own size.
        const qint64 size = qMax(arrayNumbers, held + count);
        // Applies to the next array: the sizes double from one array to the next up to the
        // maximum.
        arrayNumbers = qMin(2 * arrayNumbers, kMaxArrayNumbers);
        qint32* const next = store.Allocate(type, size);
        // Only this record's numbers are copied. Records read before keep their pointers into the
        // old array, so it must not be released here.
        std::copy(array + recordStart, array + used, next);
        array = next;
        capacity = size;
        used = held;
        recordStart = 0;
    }
    // An individual has the most lists, four of offspring, one of families and one of litters,
    // which fills the six lengths. The index stops at 5 to stay inside them.
    lengths[qMin(listCount++, 5)] = count;
    used += count;
    return array + used - count;
}

// Pointers are handed out only here, after the last Append, because an earlier one could still
// have been left behind by a move. Statistics records keep their lists in vectors of their own.
void CRecordListsRead::EndRecord(CRecord& record)
{
    if (type == RecordTypeStats)
        return;
    // Lists that the record's type lacks keep a count of 0: a litter has read four lists, a family
    // five.
    qint32 counts[6] = {};
    std::copy(lengths, lengths + qMin(listCount, 6), counts);
    qint32* next = array + recordStart;
    // The four offspring lists lie one behind the other, so a single pointer and the counts
    // describe them; it is null when all four are empty.
    qint32* const offspring = counts[0] + counts[1] + counts[2] + counts[3] > 0 ? next : nullptr;
    qint32* starts[6];
    for (int list = 0; list < 6; ++list) {
        // Counts of 3, 2, 1, 0, 2, 0 give starts at 0, 3, 5, none, 6, none.
        starts[list] = counts[list] > 0 ? next : nullptr;
        next += counts[list];
    }
    auto& withParents = static_cast<CRecordWithParents&>(record);
    withParents.SetOffspringLists(offspring, counts);
    if (type == RecordTypeFamily) {
        static_cast<CRecordFamily&>(record).SetLitterList(starts[4], counts[4]);
    } else if (type == RecordTypeIndividual) {
        auto& individual = static_cast<CRecordIndividual&>(record);
        individual.SetFamilyList(starts[4], counts[4]);
        individual.SetLitterList(starts[5], counts[5]);
    }
}

bool ReadRecord(QDataStream& stream, CRecord& record, const CRecordPropertyTable& table, CDocumentReadLimits& limits,
                CRecordListsRead& lists)
{
    // Comes before any list is read, so that the space of a record that failed earlier is not
    // taken for this one's.
    lists.BeginRecord();
    CDocumentFieldReader reader(stream);
    if (!ReadPart(reader, kRecordTag))
        return false;
    if (!ReadPropertyBlock(reader, record.PropertyValues(), table, limits)) {
        // A wrong tag in the block leaves the stream Ok, so the corruption is marked here.
        stream.setStatus(QDataStream::ReadCorruptData);
        return false;
    }
    qint32 number = 0;
    reader >> number;
    record.SetRecordNumber(number);
    switch (record.RecordType()) {
    case RecordTypeFamily: {
        auto& family = static_cast<CRecordFamily&>(record);
        // The steps follow the order in WriteRecord and stop at the first that fails. The litter
        // list is the fifth list read, which is where EndRecord looks for it.
        if (!ReadWithParentsPart(reader, family, limits, lists) || !ReadPart(reader, kFamilyTag)
            || ReadList(reader, lists, limits) < 0)
            return false;
        qint32 sireFamily = 0;
        qint32 damFamily = 0;
        reader >> sireFamily >> damFamily;
        family.SetSireFamilyNumber(sireFamily);
        family.SetDamFamilyNumber(damFamily);
        break;
    }
    case RecordTypeIndividual: {
        auto& individual = static_cast<CRecordIndividual&>(record);
        if (!ReadWithParentsPart(reader, individual, limits, lists) || !ReadPart(reader, kIndividualTag))
            return false;
        quint32 flags = 0;
        qint32 sequence = 0;
        qint32 litter = 0;
        qint32 family = 0;
        CCmnDate birth;
        CCmnDate death;
        reader >> flags >> sequence >> litter >> family;
        if (!reader.Ok() || !reader.ReadDate(birth) || !reader.ReadDate(death))
            return false;
        individual.SetFlags(flags);
        individual.SetSequenceNumber(sequence);
        individual.SetLitterNumber(litter);
        individual.SetFamilyNumber(family);
        individual.SetDateOfBirth(birth);
        individual.SetDateOfDeath(death);
        // Families first, then litters: they become the fifth and sixth lists for EndRecord. The
        // left side is evaluated first, so the order is certain.
        if (ReadList(reader, lists, limits) < 0 || ReadList(reader, lists, limits) < 0)
            return false;
        break;
    }
    case RecordTypeLitter: {
        auto& litter = static_cast<CRecordLitter&>(record);
        if (!ReadWithParentsPart(reader, litter, limits, lists) || !ReadPart(reader, kLitterTag))
            return false;
        qint32 family = 0;
        CCmnDate date;
        reader >> family;
        if (!reader.Ok() || !reader.ReadDate(date))
            return false;
        litter.SetFamilyNumber(family);
        litter.SetDateOfBirth(date);
        break;
    }
    case RecordTypeStats: {
        auto& stats = static_cast<CRecordStats&>(record);
        if (!ReadPart(reader, kStatsTag))
            return false;
        bool allRecords = false;
        CCmnDate start;
        CCmnDate end;
        // Read from the stream itself between calls of the reader, which relies on the reader
        // holding no bytes back.
        stream >> allRecords;
        if (stream.status() != QDataStream::Ok || !reader.ReadDate(start) || !reader.ReadDate(end))
            return false;
        stats.SetAllRecords(allRecords);
        stats.SetPeriodStart(start);
        stats.SetPeriodEnd(end);
        for (int list = OffspringAll; list <= OffspringUnknownSex; ++list) {
            // These lists go straight into the record's vectors and not into the shared arrays, so
            // EndRecord has nothing to attach.
            if (!ReadList(reader, stats.MemberList(EOffspringList(list)), limits))
                return false;
        }
        break;
    }
    default: return false;
    }
    // Catches a failure in the plain numbers above that were read without a test of their own,
    // such as the record number.
    if (stream.status() != QDataStream::Ok)
        return false;
    // Reached only by a whole record, so no record gets pointers to lists that were read in part.
    lists.EndRecord(record);
    return true;
}

// Runs the checks on the calling thread and, side by side, on helpers as well. Checks may then run
// at once and in no fixed order, so they must not depend on each other. Once one fails, those not
// yet started are skipped. An empty set holds.
bool AllChecksHold(const std::vector<std::function<bool()>>& checks, bool sideBySide)
{
    std::atomic<size_t> next{0};
    std::atomic<bool> hold{true};
    std::atomic<bool> failed{false};
    std::mutex thrownMutex;
    std::exception_ptr thrown;
    // Each thread takes the next check until none is left or one did not hold or threw.
    const auto take = [&] {
        try {
            // The shared counter gives each index to one thread. With 3 checks and 2 threads that
            // all hold, it ends at 5, as each thread draws one index past the end before it stops.
            for (size_t check; hold && !failed && (check = next++) < checks.size();) {
                if (!checks[check]())
                    hold = false;
            }
        } catch (...) {
            // An exception leaving a thread's function would end the program, so the first one is
            // kept here and thrown again on the calling thread.
            const std::lock_guard<std::mutex> lock(thrownMutex);
            if (!thrown)
                thrown = std::current_exception();
            failed = true;
        }
    };
    std::vector<std::thread> threads;
    // The calling thread counts as one: 3 checks under a limit of 8 start two helpers.
    const size_t threadCount = sideBySide ? qMin(checks.size(), size_t(CmnWorkerThreadLimit())) : 1;
    for (size_t helper = 1; helper < threadCount; ++helper) {
        // When a helper cannot be started, the threads already running and this one take all the
        // checks.
        if (!CmnStartThread(threads, take))
            break;
    }
    take();
    // The helpers use the local variables above, so they must end before this function returns or
    // throws.
    for (std::thread& thread : threads)
        thread.join();
    // A check that threw outweighs one that did not hold: the caller gets the exception, not
    // false.
    if (thrown)
        std::rethrow_exception(thrown);
    return hold;
}

// Tests what the record kinds share: a known type, a number within that type's count and equal to
// the record's own, values laid out by this very table, and parents and offspring that name
// existing individuals.
bool RecordIsValidIn(const CRecord& record, const CRecordSet& recordSet, int type, qint32 number,
                     const CRecordPropertyTable& table)
{
    // The type is tested first, because the count is asked for with the type cast to the enum.
    if (!IsValidRecordType(type) || !InRange(number, 1, recordSet.RecordCount(ERecordType(type)))
        || record.RecordNumber() != number || record.PropertyValues().Table() != &table)
        return false;
    // Statistics records have no parents, so the cast below must not be reached for them.
    if (record.RecordType() == RecordTypeStats)
        return true;
    const auto& withParents = static_cast<const CRecordWithParents&>(record);
    const int individuals = recordSet.IndividualCount();
    if (!InRange(withParents.SireNumber(), 0, individuals) || !InRange(withParents.DamNumber(), 0, individuals))
        return false;
    for (int list = OffspringAll; list <= OffspringUnknownSex; ++list) {
        if (!ListInRange(withParents.OffspringList(EOffspringList(list)), individuals))
            return false;
    }
    return true;
}

// Adds the links special to each kind to the tests of RecordIsValidIn. These are range tests only:
// whether an offspring list agrees with what the individuals name is left to
// OffspringListsMatchParents.
bool CheckRecordLinks(const CRecord& record, const CRecordSet& recordSet, qint32 number,
                      const CRecordPropertyTable& table)
{
    const int families = recordSet.FamilyCount();
    const int litters = recordSet.LitterCount();
    const int individuals = recordSet.IndividualCount();
    switch (record.RecordType()) {
    case RecordTypeFamily: {
        const auto& family = static_cast<const CRecordFamily&>(record);
        // The passed type is fixed by the case, so the number is held against the count of
        // families.
        return RecordIsValidIn(record, recordSet, RecordTypeFamily, number, table)
            && ListInRange(family.LitterList(), litters) && InRange(family.SireFamilyNumber(), 0, families)
            && InRange(family.DamFamilyNumber(), 0, families);
    }
    case RecordTypeIndividual: {
        const auto& individual = static_cast<const CRecordIndividual&>(record);
        return RecordIsValidIn(record, recordSet, RecordTypeIndividual, number, table)
            && InRange(individual.LitterNumber(), 0, litters) && InRange(individual.FamilyNumber(), 0, families)
            && ListInRange(individual.FamilyList(), families) && ListInRange(individual.LitterList(), litters);
    }
    case RecordTypeLitter:
        return RecordIsValidIn(record, recordSet, RecordTypeLitter, number, table)
            && InRange(static_cast<const CRecordLitter&>(record).FamilyNumber(), 0, families);
    case RecordTypeStats: {
        const auto& stats = static_cast<const CRecordStats&>(record);
        if (!RecordIsValidIn(record, recordSet, RecordTypeStats, number, table))
            return false;
        // RecordIsValidIn returns before the lists for statistics records, so their members are
        // tested here.
        for (int list = OffspringAll; list <= OffspringUnknownSex; ++list) {
            if (!ListInRange(stats.MemberList(EOffspringList(list)), individuals))
                return false;
        }
        return true;
    }
    default: return false;
    }
}

namespace {

// What the offspring-list check needs of an individual: the records whose lists it belongs to, its sex and
// the list of each kind of owner that last named it (each kind checked on a thread of its own writes only its
// own). The list entries name individuals in any order: gathered in one pass over the records, what each entry
// needs lies in one small slot instead of across a record object.
struct alignas(32) CListedIndividual
{
    // Five numbers and three list ids of 4 bytes make 32, so with this alignment no slot straddles
    // a 64-byte cache line.
    qint32 sire;
    qint32 dam;
    qint32 family;
    qint32 litter;
    qint32 sex;
    // Indexed by the kind of owner: 0 for individuals, 1 for families, 2 for litters. A 0 means
    // not named yet, as list ids start at 1.
    quint32 lastList[3];
};

// The individuals' slots, by record number.
struct CListedIndividuals
{
    // Points into the caller's array and owns nothing; count includes slot 0.
    CListedIndividual* entries;
    size_t count;
};

// Individuals gathered by one piece of the offspring-list check.
constexpr qint32 kGatherPieceRecords = 262144;

// The records of one kind whose offspring lists an individual belongs to: up to two record numbers, 0 for
// none.
struct COwners
{
    qint32 first = 0;
    qint32 second = 0;
    // Meant for owner numbers from 1 up: 0 would match an absent owner.
    bool Has(qint32 number) const { return number == first || number == second; }
    // The same number in both places counts once, as one owner lists an individual once: 7 and 7
    // give 1, 7 and 9 give 2, 0 and 9 give 1.
    int Count() const { return (first > 0) + (second > 0 && second != first); }
};

// Each list entry names an individual that the owner really holds (in a sex list, one of that sex), no list
// names one twice, and the lists hold as many entries as there are such pairs: so every pair is listed
// exactly once, in the list of all and in the list of its sex.
template <typename OwnersOf>
bool ListsMatchOwners(const CRecordSet& recordSet, ERecordType ownerType, const CListedIndividuals& listed,
                      OwnersOf ownersOf)
{
    const int kind = ownerType == RecordTypeIndividual ? 0 : ownerType == RecordTypeFamily ? 1 : 2;
    quint64 pairs = 0;
    // Counts the pairs from the individuals' side, to be held against the list entries counted
    // below.
    for (size_t i = 0; i < listed.count; ++i)
        pairs += quint64(ownersOf(listed.entries[i]).Count());
    quint32 listId = 0;
    quint64 entries[2] = {0, 0};
    for (qint32 owner = 1; owner <= recordSet.RecordCount(ownerType); ++owner) {
        const auto& record = static_cast<const CRecordWithParents&>(*recordSet.Record(ownerType, owner));
        for (int list = OffspringAll; list <= OffspringUnknownSex; ++list) {
            // Each list of each owner gets an id of its own, so a slot that already carries the
            // current id has been named twice by this list. The slots need no resetting between
            // lists.
            ++listId;
            const CRecordNumberList numbers = record.OffspringList(EOffspringList(list));
            for (qint32 number : numbers) {
                // The number is used as an index untested, which is why CheckRecordLinks must have
                // accepted the records before.
                CListedIndividual& individual = listed.entries[size_t(number)];
                if (individual.lastList[kind] == listId || !ownersOf(individual).Has(owner)
                    || (list != OffspringAll && individual.sex != list))
                    return false;
                individual.lastList[kind] = listId;
            }
            // Lists of all are summed in the first total, lists by sex together in the second.
            entries[list == OffspringAll ? 0 : 1] += quint64(numbers.size());
        }
    }
    // The loop has shown the entries to be true and distinct, so equal totals mean that none is
    // missing. One individual with sire 3 and dam 4 makes 2 pairs and needs 2 entries in the lists
    // of all and 2 in the lists by sex.
    return entries[0] == pairs && entries[1] == pairs;
}

} // namespace

bool OffspringListsMatchParents(const CRecordSet& recordSet, bool sideBySide)
{
    const qint32 individuals = recordSet.IndividualCount();
    // Left unmade: each slot is written once, by the piece that gathers it, so that pieces side by side touch
    // the fresh pages first, in huge pages. Slot 0 stands for no individual and belongs to no list.
    CmnMappedArray<CListedIndividual> listed;
    // One slot more than there are individuals, because record numbers start at 1 and serve as
    // indexes.
    listed.Reserve(size_t(individuals) + 1);
    // The count of pairs runs over slot 0 too, so it must be zeroed to add none.
    listed[0] = CListedIndividual{};
    const QVector<CRecord*>& records = recordSet.RecordVector(RecordTypeIndividual);
    std::vector<std::function<bool()>> pieces;
    // 600,000 individuals make three pieces: 1 to 262144, 262145 to 524288 and 524289 to 600000.
    for (qint32 first = 1; first <= individuals; first += kGatherPieceRecords) {
        const qint32 last = qMin(individuals, first + kGatherPieceRecords - 1);
        // The bounds are captured by value, since they change with each turn of the loop; the
        // records and slots outlive the pieces.
        pieces.push_back([&records, &listed, first, last] {
            for (qint32 number = first; number <= last; ++number) {
                PrefetchRecordsAhead(records, number, false, true);
                const auto& record = static_cast<const CRecordIndividual&>(*records.at(number));
                // The empty braces at the end zero the three list ids, without which fresh memory
                // could pass for a list already seen.
                listed[size_t(number)] = {record.SireNumber(), record.DamNumber(), record.FamilyNumber(),
                                          record.LitterNumber(), record.Sex(), {}};
            }
            return true;
        });
    }
    // The pieces only return true, so the result tells nothing; an exception still comes through.
    // All slots are filled when this returns, which the checks below need.
    AllChecksHold(pieces, sideBySide);
    const CListedIndividuals all{&listed[0], size_t(individuals) + 1};
    // The three checks share the slots: they read the same owners and sex, but each writes only
    // the list id of its own kind. An individual names one family and one litter, so those two
    // leave the second owner 0.
    return AllChecksHold({[&all, &recordSet] {
                              return ListsMatchOwners(recordSet, RecordTypeIndividual, all,
                                                      [](const CListedIndividual& i) { return COwners{i.sire, i.dam}; });
                          },
                          [&all, &recordSet] {
                              return ListsMatchOwners(recordSet, RecordTypeFamily, all,
                                                      [](const CListedIndividual& i) { return COwners{i.family, 0}; });
                          },
                          [&all, &recordSet] {
                              return ListsMatchOwners(recordSet, RecordTypeLitter, all,
                                                      [](const CListedIndividual& i) { return COwners{i.litter, 0}; });
                          }},
                         sideBySide);
}
