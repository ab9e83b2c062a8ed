/*
 * Holds a record's property values in one raw buffer laid out by a CRecordPropertyTable, and
 * converts what is written to the type the property declares. A setter resolves the index to a
 * Slot, and the Store functions pick the conversion by that type and leave the property present,
 * unset or in error. Getters do not convert: they read a present value of exactly their type and
 * otherwise give an empty one. Texts are live QString objects inside the buffer, so leaving the
 * present state must destroy them, and the table must outlive the values and stay unchanged while
 * bound.
 */
#include "RecordPropertyValues.h"

#include "RecordMemoryBlocks.h"
#include "RecordPropertyTable.h"

#include "CmnDate.h"
#include "CmnDateSpan.h"
#include "CmnTextUtils.h"

#include <QtAlgorithms>

#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace {

// The slot of a table's buffers, 8-byte aligned like the values it holds.
size_t SlotBytes(const CRecordPropertyTable& table)
{
    // Carving and releasing both take their size from here, so a table's buffer size must be the
    // same at both times.
    return CRecordMemoryBlocks::PieceBytes(table.BufferSize());
}

int StateAt(const quint8* buffer, int index)
{
    // Four states share a byte, the lowest index in the lowest bits: index 5 is in byte 1, bits 2
    // and 3.
    return (buffer[index >> 2] >> ((index & 3) * 2)) & 3;
}

// Changes the two state bits alone. It neither creates nor destroys a text, so callers that may
// cross the present state of a text use ChangeState or StoreText.
void WriteState(quint8* buffer, int index, int state)
{
    const int shift = (index & 3) * 2;
    quint8& byte = buffer[index >> 2];
    byte = quint8((byte & ~(3 << shift)) | (state << shift));
}

QString* TextSlot(quint8* buffer, qint32 offset)
{
    // Valid only while the state is present, since at other times no QString lives at the offset.
    // The launder is needed because the object was created by placement new in plain bytes.
    return std::launder(reinterpret_cast<QString*>(buffer + offset));
}

template <typename T>
T ReadPlain(const quint8* buffer, qint32 offset)
{
    T value;
    // Copying the bytes avoids reading the byte buffer through a pointer of another type.
    std::memcpy(&value, buffer + offset, sizeof value);
    return value;
}

// One property slot of bound values, resolved once per call.
struct Slot {
    // Points into the buffer of the values and does not own it, so a Slot must not outlive a Free
    // or Allocate.
    quint8* buffer = nullptr;
    int index = -1;
    // Counted in bytes, but in bits for a bit property.
    qint32 offset = -1;
    ERecordPropertyType type = PropertyTypeNone;
    qint32 options = 0;

    int State() const { return StateAt(buffer, index); }
    bool ZeroIsUnset() const { return (options & PropertyOptionZeroIsUnset) != 0; }
};

// False for unbound values, an index outside the table or a property without a slot.
bool Resolve(const CRecordPropertyValues& values, int index, Slot& slot)
{
    const CRecordPropertyTable* table = values.Table();
    if (!values.IsAllocated() || !table || index < 0 || index >= table->Count())
        return false;
    const CRecordPropertyDefinition& definition = table->DefinitionAt(index);
    // Getters and setters share this Slot; the const is cast away for the setters, and the getters
    // only read through it.
    slot.buffer = const_cast<quint8*>(values.Buffer());
    slot.index = index;
    slot.offset = table->OffsetAt(index);
    slot.type = definition.valueType;
    slot.options = definition.options;
    // A property of the none type, or a table not yet laid out, has offset -1 and is refused here,
    // although its state bits exist.
    return slot.offset >= 0;
}

// Resolves a present value of the expected type for a getter.
bool ResolvePresent(const CRecordPropertyValues& values, int index, ERecordPropertyType type, Slot& slot)
{
    return Resolve(values, index, slot) && slot.type == type && slot.State() == PropertyStatePresent;
}

// Moves a property between states and keeps the lifetime of its text in step: leaving the present
// state destroys the QString, entering it creates an empty one. Going from present to present
// leaves the value as it is.
void ChangeState(const Slot& slot, int state)
{
    const int old = slot.State();
    if (old == PropertyStatePresent && state != PropertyStatePresent && slot.type == PropertyTypeString)
        TextSlot(slot.buffer, slot.offset)->~QString();
    if (old != PropertyStatePresent && state == PropertyStatePresent) {
        // A value made present without a setter holds the type's zero, never uninitialised memory.
        if (slot.type == PropertyTypeString)
            new (slot.buffer + slot.offset) QString();
        else if (slot.type == PropertyTypeBit)
            slot.buffer[slot.offset >> 3] &= quint8(~(1u << (slot.offset & 7)));
        else
            std::memset(slot.buffer + slot.offset, 0, size_t(PropertyValueBits(slot.type) / 8));
    }
    WriteState(slot.buffer, slot.index, state);
}

// Fail and Unset go through ChangeState so that a text held until now is destroyed before its
// state is overwritten.
void Fail(const Slot& slot) { ChangeState(slot, PropertyStateError); }
void Unset(const Slot& slot) { ChangeState(slot, PropertyStateNone); }

template <typename T>
void StorePlain(const Slot& slot, T value)
{
    // Plain types have nothing to destroy, so the old value can be overwritten whatever the state
    // was.
    std::memcpy(slot.buffer + slot.offset, &value, sizeof value);
    WriteState(slot.buffer, slot.index, PropertyStatePresent);
}

// The zero-is-unset option is not consulted here, so false in a bit property is a present value.
void StoreBit(const Slot& slot, bool value)
{
    quint8& byte = slot.buffer[slot.offset >> 3];
    const quint8 mask = quint8(1u << (slot.offset & 7));
    byte = value ? quint8(byte | mask) : quint8(byte & ~mask);
    WriteState(slot.buffer, slot.index, PropertyStatePresent);
}

void StoreText(const Slot& slot, const QString& text)
{
    if (text.isEmpty() && slot.ZeroIsUnset()) {
        Unset(slot);
        return;
    }
    // An empty text is held as a null QString: no allocation.
    const QString value = text.isEmpty() ? QString() : text;
    // An existing QString is assigned to, which releases its old text. In any other state the
    // bytes hold no object, and assigning to them would treat garbage as a QString, so one is
    // constructed in place.
    if (slot.State() == PropertyStatePresent)
        *TextSlot(slot.buffer, slot.offset) = value;
    else
        new (slot.buffer + slot.offset) QString(value);
    WriteState(slot.buffer, slot.index, PropertyStatePresent);
}

void StoreDate(const Slot& slot, const CCmnDate& date)
{
    // The two words lie at the offset and 4 bytes after it, the order in which GetPropertyDate
    // reads them back.
    const quint32 words[2] = {date.FirstWord(), date.SecondWord()};
    std::memcpy(slot.buffer + slot.offset, words, sizeof words);
    WriteState(slot.buffer, slot.index, PropertyStatePresent);
}

template <typename T>
void StoreIntegerOfType(const Slot& slot, qint64 value)
{
    // The range is checked before the cast, so a value too large becomes an error and is not
    // wrapped: 300 for an int8 property fails where a cast would give 44.
    if (value < std::numeric_limits<T>::min() || value > std::numeric_limits<T>::max())
        Fail(slot);
    else if (value == 0 && slot.ZeroIsUnset())
        Unset(slot);
    else
        StorePlain<T>(slot, T(value));
}

// With the zero-is-unset option, anything within 1e-5 of zero counts as zero, so 0.000005 is
// unset. NaN and infinities pass both tests and are stored as they are.
void StoreFloat(const Slot& slot, double value)
{
    // A finite value beyond the float range would become an infinity.
    if (std::isfinite(value) && std::fabs(value) > double(std::numeric_limits<float>::max()))
        Fail(slot);
    else if (std::fabs(value) <= 1e-5 && slot.ZeroIsUnset())
        Unset(slot);
    else
        StorePlain<float>(slot, float(value));
}

void StoreDouble(const Slot& slot, double value)
{
    // The margin is narrower than for a float: 0.000005 is kept here as a value.
    if (std::fabs(value) <= 1e-12 && slot.ZeroIsUnset())
        Unset(slot);
    else
        StorePlain<double>(slot, value);
}

void StoreAge(const Slot& slot, CCmnDateSpan age)
{
    // An invalid age is unset whether or not the property has the zero-is-unset option.
    if (!age.IsValid())
        Unset(slot);
    else
        StorePlain<quint32>(slot, age.Word());
}

// Chooses the conversion by the property's type, not by the caller's. Large integers lose digits
// in a float property: 16777217 is stored as 16777216. Date and age properties take no integer and
// go into error.
void StoreInteger(const Slot& slot, qint64 value)
{
    switch (slot.type) {
    case PropertyTypeString: StoreText(slot, CmnInt64ToString(value)); break;
    case PropertyTypeBit: StoreBit(slot, value != 0); break;
    case PropertyTypeInt8: StoreIntegerOfType<qint8>(slot, value); break;
    case PropertyTypeInt16: StoreIntegerOfType<qint16>(slot, value); break;
    case PropertyTypeInt32: StoreIntegerOfType<qint32>(slot, value); break;
    case PropertyTypeInt64: StoreIntegerOfType<qint64>(slot, value); break;
    case PropertyTypeFloat: StoreFloat(slot, double(value)); break;
    case PropertyTypeDouble: StoreDouble(slot, double(value)); break;
    default: Fail(slot); break;
    }
}

// Integers take the value truncated toward zero; NaN, infinities and values beyond int64 fail.
void StoreReal(const Slot& slot, double value)
{
    // A bit property is not among the cases, so a real number puts it into error, although an
    // integer is accepted there. NaN is refused by the integer types but kept by the floating
    // ones.
    switch (slot.type) {
    case PropertyTypeString: StoreText(slot, CmnDoubleToString(value, 3)); break;
    case PropertyTypeInt8:
    case PropertyTypeInt16:
    case PropertyTypeInt32:
    case PropertyTypeInt64: {
        // 2.9 becomes 2 and -0.5 becomes 0, which StoreInteger then unsets if the option asks for
        // it. 200.7 for an int8 property becomes 200 and fails the range check there.
        const double truncated = std::trunc(value);
        // 2^63 is exactly representable; every double below it and at least -2^63 fits an int64.
        if (!std::isfinite(truncated) || truncated < -9223372036854775808.0 || truncated >= 9223372036854775808.0)
            Fail(slot);
        else
            StoreInteger(slot, qint64(truncated));
        break;
    }
    case PropertyTypeFloat: StoreFloat(slot, value); break;
    case PropertyTypeDouble: StoreDouble(slot, value); break;
    default: Fail(slot); break;
    }
}

// A text property needs a date pattern to hold a date; with an empty pattern it goes into error.
// Number, bit and age properties do not take dates.
void StoreDateValue(const Slot& slot, const CCmnDate& date, const QString& datePattern)
{
    if (slot.type == PropertyTypeDate)
        StoreDate(slot, date);
    else if (slot.type == PropertyTypeString && !datePattern.isEmpty())
        StoreText(slot, CCmnDate::Format(date, datePattern, date.Calendar()));
    else
        Fail(slot);
}

void StoreAgeValue(const Slot& slot, CCmnDateSpan age)
{
    // A text property gets the age written at year precision, so the text may say less than the
    // age did.
    if (slot.type == PropertyTypeAge)
        StoreAge(slot, age);
    else if (slot.type == PropertyTypeString)
        StoreText(slot, CCmnDateSpan::ToText(age, eCmnDatePrecisionYear));
    else
        Fail(slot);
}

void StoreTextValue(const Slot& slot, const QString& text, const QString& datePattern)
{
    // A text property keeps the text untrimmed, with its outer spaces; the types below parse the
    // trimmed text.
    if (slot.type == PropertyTypeString) {
        StoreText(slot, text);
        return;
    }
    const QString trimmed = text.trimmed();
    // Blank text for a number is unset with the zero-is-unset option and an error without it,
    // because an empty string does not parse.
    if (trimmed.isEmpty() && slot.ZeroIsUnset()) {
        Unset(slot);
        return;
    }
    bool ok = false;
    switch (slot.type) {
    case PropertyTypeBit: {
        const bool value = CmnParseBool(trimmed, &ok);
        ok ? StoreBit(slot, value) : Fail(slot);
        break;
    }
    case PropertyTypeInt8:
    case PropertyTypeInt16:
    case PropertyTypeInt32:
    case PropertyTypeInt64: {
        // The whole text must be a decimal integer: "42" is accepted, while "4.2" is an error and
        // is not truncated.
        const qint64 value = trimmed.toLongLong(&ok, 10);
        ok ? StoreInteger(slot, value) : Fail(slot);
        break;
    }
    case PropertyTypeFloat:
    case PropertyTypeDouble: {
        const double value = trimmed.toDouble(&ok);
        ok && std::isfinite(value) ? StoreReal(slot, value) : Fail(slot);
        break;
    }
    case PropertyTypeDate: {
        const CCmnDate date = CCmnDate::Parse(trimmed, datePattern, eCmnCalendarGregorian);
        date.IsValid() ? StoreDate(slot, date) : Fail(slot);
        break;
    }
    default: Fail(slot); break;
    }
}

// Stores the present value at a source index into the slot, converting between the two types.
void StoreFromSource(const Slot& slot, const CRecordPropertyValues& source, int sourceIndex,
                     const QString& datePattern)
{
    // Equal types take the same path as differing ones, so the target's options apply to copies
    // too: a 0 from the source becomes unset if the target treats zero as unset. The source value
    // must be present, or the getters would hand over an empty value as if it were real.
    switch (PropertyValueTypeAt(*source.Table(), sourceIndex)) {
    case PropertyTypeString: StoreTextValue(slot, GetPropertyString(source, sourceIndex), datePattern); break;
    // A bit travels as 1 or 0, so a text property receives the number and not "True" or "False".
    case PropertyTypeBit: StoreInteger(slot, GetPropertyBit(source, sourceIndex) ? 1 : 0); break;
    case PropertyTypeInt8: StoreInteger(slot, GetPropertyInt8(source, sourceIndex)); break;
    case PropertyTypeInt16: StoreInteger(slot, GetPropertyInt16(source, sourceIndex)); break;
    case PropertyTypeInt32: StoreInteger(slot, GetPropertyInt32(source, sourceIndex)); break;
    case PropertyTypeInt64: StoreInteger(slot, GetPropertyInt64(source, sourceIndex)); break;
    case PropertyTypeFloat: StoreReal(slot, double(GetPropertyFloat(source, sourceIndex))); break;
    case PropertyTypeDouble: StoreReal(slot, GetPropertyDouble(source, sourceIndex)); break;
    case PropertyTypeDate: StoreDateValue(slot, GetPropertyDate(source, sourceIndex), datePattern); break;
    case PropertyTypeAge: StoreAgeValue(slot, GetPropertyAge(source, sourceIndex)); break;
    default: break;
    }
}

} // namespace

// The source is left unbound, so that only one object frees the buffer and the texts in it.
CRecordPropertyValues::CRecordPropertyValues(CRecordPropertyValues&& other) noexcept
    : table(other.table), bits(other.bits)
{
    other.table = nullptr;
    other.bits = 0;
}

CRecordPropertyValues& CRecordPropertyValues::operator=(CRecordPropertyValues&& other) noexcept
{
    // Without this test a self-move would free the very buffer it is about to take over.
    if (this != &other) {
        Free();
        table = other.table;
        bits = other.bits;
        other.table = nullptr;
        other.bits = 0;
    }
    return *this;
}

int CRecordPropertyValues::Count() const
{
    return table ? table->Count() : 0;
}

// Drops the values held so far, and a null table leaves the object unbound.
void CRecordPropertyValues::Allocate(const CRecordPropertyTable* newTable)
{
    CRecordPropertyValues* self = this;
    AllocateMany(&self, 1, newTable);
}

// Gives each of count objects a fresh buffer with all states zero. The table is not copied, just
// pointed to. Small buffers are carved from shared blocks in batches, large ones come from the
// heap one by one.
void CRecordPropertyValues::AllocateMany(CRecordPropertyValues* const* values, int count,
                                         const CRecordPropertyTable* newTable)
{
    if (!newTable) {
        for (int i = 0; i < count; ++i)
            values[i]->Free();
        return;
    }
    const size_t slotBytes = SlotBytes(*newTable);
    const auto bind = [values, newTable](int i, quint8* buffer, quintptr tag) {
        // The value area is left uninitialised: a value is read only in state 3.
        std::memset(buffer, 0, newTable->StateByteCount());
        CRecordPropertyValues& target = *values[i];
        // The old buffer is freed while the object still has its old table, which Free needs to
        // find the texts. The new pointer and table are set afterwards, because Free clears both.
        target.Free();
        // The tag shares the word with the address, in bits that alignment leaves zero, and tells
        // Free how the buffer was obtained.
        target.bits = reinterpret_cast<quintptr>(buffer) | tag;
        target.table = newTable;
    };
    if (slotBytes > CRecordMemoryBlocks::MaxPieceBytes) {
        for (int i = 0; i < count; ++i)
            bind(i, new quint8[slotBytes], 0);
        return;
    }
    // 600 values are carved as 256, 256 and 88, so the pointer array on the stack keeps a fixed
    // size.
    constexpr int Batch = 256;
    quint8* buffers[Batch];
    for (int first = 0; first < count; first += Batch) {
        const int wanted = qMin(Batch, count - first);
        const int carved = CRecordMemoryBlocks::Carve(CRecordMemoryBlocks::Values, slotBytes, wanted, buffers);
        for (int k = 0; k < carved; ++k)
            bind(first + k, buffers[k], BlockTag);
        // The pieces that were carved are bound before the throw, so their objects own them. The
        // objects after them keep what they had.
        if (carved < wanted)
            throw std::bad_alloc();
    }
}

void CRecordPropertyValues::Free()
{
    quint8* buffer = Buffer();
    if (buffer && table) {
        const int count = table->Count();
        // Only present texts hold a QString, so states are checked before any destructor runs. The
        // other types need no cleanup.
        for (int index = 0; index < count; ++index) {
            if (table->DefinitionAt(index).valueType == PropertyTypeString && StateAt(buffer, index) == PropertyStatePresent
                && table->OffsetAt(index) >= 0)
                TextSlot(buffer, table->OffsetAt(index))->~QString();
        }
    }
    // A carved piece goes back to the blocks with the size it was carved with; a heap buffer is
    // deleted. An object without a buffer reaches the delete with null, which does nothing.
    if (bits & BlockTag) {
        CRecordMemoryBlocks::Release(buffer, table ? SlotBytes(*table) : 0);
    } else {
        delete[] buffer;
    }
    bits = 0;
    table = nullptr;
}

void CRecordPropertyValues::CopyFrom(const CRecordPropertyTable* newTable, const CRecordPropertyValues& source,
                                     const QString& datePattern, const QVector<int>* sourceIndexes)
{
    // Allocate would free the source when an object is copied onto itself, for example to change
    // its layout. The old values are moved to a local first, which frees them under their old
    // table on return.
    if (&source == this) {
        CRecordPropertyValues copy(std::move(*this));
        CopyFrom(newTable, copy, datePattern, sourceIndexes);
        return;
    }
    Allocate(newTable);
    FillFrom(source, datePattern, sourceIndexes);
}

// Writes just the properties that have a state in the source; the others keep what they hold. Call
// it on freshly allocated values, as CopyFrom does, so that skipped properties are unset.
void CRecordPropertyValues::FillFrom(const CRecordPropertyValues& source, const QString& datePattern,
                                     const QVector<int>* sourceIndexes)
{
    if (!table || !IsAllocated() || !source.IsAllocated() || !source.Table())
        return;
    const CRecordPropertyTable& sourceTable = *source.Table();
    const int count = table->Count();
    for (int index = 0; index < count; ++index) {
        // Without a given map each property costs a code lookup. For many records of the same two
        // tables, PropertyIndexMap does these lookups once.
        const int sourceIndex = sourceIndexes ? sourceIndexes->value(index, -1)
                                              : sourceTable.IndexOfCode(table->DefinitionAt(index).code);
        if (sourceIndex < 0)
            continue;
        const int state = GetPropertyState(source, sourceIndex);
        Slot slot;
        if (!Resolve(*this, index, slot) || state == PropertyStateNone)
            continue;
        // The state is written directly, without destroying a text, which relies on the target not
        // holding one at this index yet.
        if (state != PropertyStatePresent)
            WriteState(Buffer(), index, state);
        else
            StoreFromSource(slot, source, sourceIndex, datePattern);
    }
}

// Looks up the offset, type and options once, so that many buffers of the same table can be
// written without going back to it. The writer copies these numbers, so it must be made again
// after a new layout.
CRecordPropertyWriter::CRecordPropertyWriter(const CRecordPropertyTable& table, int index)
    : index(index), inTable(index >= 0 && index < table.Count())
{
    if (!inTable)
        return;
    offset = table.OffsetAt(index);
    type = table.DefinitionAt(index).valueType;
    options = table.DefinitionAt(index).options;
    if (offset >= 0)
        plainType = type;
    zeroIsUnset = (options & PropertyOptionZeroIsUnset) != 0;
}

// An index outside the table leaves the defaults in place. The three percent formats set the scale
// to 100.
CRecordPropertyDoubleReader::CRecordPropertyDoubleReader(const CRecordPropertyTable& table, int index)
    : index(index)
{
    if (index < 0 || index >= table.Count())
        return;
    offset = table.OffsetAt(index);
    type = table.DefinitionAt(index).valueType;
    const quint8 format = table.DefinitionAt(index).displayFormat;
    if (format >= PropertyFormatPercent1 && format <= PropertyFormatPercent3)
        scale = 100.0;
}

// These converting setters do nothing for a null buffer or a property without a slot, and
// otherwise follow the same rules as the SetProperty functions. The buffer must belong to values
// bound to the writer's table.
void CRecordPropertyWriter::SetInt32Converted(quint8* buffer, qint32 value) const
{
    if (buffer && offset >= 0)
        StoreInteger(Slot{buffer, index, offset, type, options}, value);
}

void CRecordPropertyWriter::SetInt64Converted(quint8* buffer, qint64 value) const
{
    if (buffer && offset >= 0)
        StoreInteger(Slot{buffer, index, offset, type, options}, value);
}

void CRecordPropertyWriter::SetFloatConverted(quint8* buffer, float value) const
{
    if (buffer && offset >= 0)
        StoreReal(Slot{buffer, index, offset, type, options}, double(value));
}

void CRecordPropertyWriter::SetAgeConverted(quint8* buffer, CCmnDateSpan age) const
{
    if (buffer && offset >= 0)
        StoreAgeValue(Slot{buffer, index, offset, type, options}, age);
}

void CRecordPropertyWriter::SetState(quint8* buffer, ERecordPropertyState state) const
{
    if (!buffer || !inTable)
        return;
    // With a slot, ChangeState looks after the value. Without one there is no value to create or
    // destroy, so the state bits are enough.
    if (offset >= 0)
        ChangeState(Slot{buffer, index, offset, type, options}, state & 3);
    else
        WriteState(buffer, index, state & 3);
}

// Serves as the sourceIndexes argument of CopyFrom and FillFrom. Properties whose code the source
// lacks get -1 and are skipped there, and so are those with code 4.
QVector<int> PropertyIndexMap(const CRecordPropertyTable& target, const CRecordPropertyTable& source)
{
    QVector<int> map(target.Count());
    for (int index = 0; index < target.Count(); ++index)
        map[index] = source.IndexOfCode(target.DefinitionAt(index).code);
    return map;
}

// Builds bytes in the shape of a buffer's state area, so one mask can be applied to many records.
// Index 5 in state 2 sets byte 1 to 0x08.
QByteArray PropertyStateMask(const CRecordPropertyTable& table, const QVector<int>& indexes,
                             ERecordPropertyState state)
{
    QByteArray mask(table.StateByteCount(), '\0');
    for (int index : indexes) {
        if (index >= 0 && index < table.Count())
            WriteState(reinterpret_cast<quint8*>(mask.data()), index, state & 3);
    }
    return mask;
}

// Sets many states at once by OR-ing, so the result equals the mask only where the state was zero:
// 1 and 2 would combine to 3, the present state. No value is created or cleared. A mask of another
// length is ignored.
void ApplyPropertyStateMask(CRecordPropertyValues& values, const QByteArray& mask)
{
    quint8* buffer = values.Buffer();
    if (!buffer || !values.Table() || quint32(mask.size()) != values.Table()->StateByteCount())
        return;
    for (int byte = 0; byte < mask.size(); ++byte)
        buffer[byte] |= quint8(mask.at(byte));
}

QVector<int> CRecordPropertyValues::IndexesInState(ERecordPropertyState state) const
{
    QVector<int> indexes;
    const quint8* buffer = Buffer();
    if (!buffer || !table)
        return indexes;
    const int count = table->Count();
    // The matches are counted first so that the list is allocated once at its exact size.
    int found = 0;
    for (int index = 0; index < count; ++index)
        found += StateAt(buffer, index) == state;
    indexes.reserve(found);
    for (int index = 0; index < count; ++index) {
        if (StateAt(buffer, index) == state)
            indexes.append(index);
    }
    return indexes;
}

ERecordPropertyState GetPropertyState(const CRecordPropertyValues& values, int index)
{
    // Resolve is not used here, because a property without a value slot still has a state to
    // report.
    if (!values.IsAllocated() || index < 0 || index >= values.Count())
        return PropertyStateNone;
    return ERecordPropertyState(StateAt(values.Buffer(), index));
}

// Returns the first index at or after from that is in the given state, or -1. To walk through all
// matches, pass the last result plus one; a negative start counts as 0.
int NextPropertyInState(const CRecordPropertyValues& values, ERecordPropertyState state, int from)
{
    const int count = values.Count();
    if (!values.IsAllocated() || from >= count)
        return -1;
    from = qMax(from, 0);
    const quint8* buffer = values.Buffer();
    // Four states a byte: after an xor with the state repeated, a matching state is two clear bits.
    const quint8 pattern = quint8(0x55 * (state & 3));
    // Hides the states before the start in the first byte: from 6 gives 0xF0, which leaves indexes
    // 6 and 7. Later bytes are searched whole.
    unsigned kept = (0xFFu << ((from & 3) * 2)) & 0xFF;
    for (int byte = from >> 2; byte < (count + 3) >> 2; ++byte) {
        // For state 2 the pattern is 0xAA. A byte 0xD8 holds the states 0, 2, 1, 3; the inverted
        // xor is 0x8D, and keeping the pairs with both bits set leaves 0x04. Its lowest set bit is
        // 2, so the match is the second state of the byte.
        const unsigned bits = ~unsigned(buffer[byte] ^ pattern) & kept;
        kept = 0xFF;
        const unsigned matches = bits & (bits >> 1) & 0x55;
        if (matches) {
            const int index = byte * 4 + qCountTrailingZeroBits(matches) / 2;
            // The unused states at the end of the last byte are zero and can match a search for
            // state 0. They come after the real ones, so such a hit means that none is left.
            return index < count ? index : -1;
        }
    }
    return -1;
}

void SetPropertyState(CRecordPropertyValues& values, int index, ERecordPropertyState state)
{
    if (!values.IsAllocated() || index < 0 || index >= values.Count())
        return;
    Slot slot;
    // Setting the present state on a property that was not present gives it a zero or an empty
    // text; one already present keeps its value.
    if (Resolve(values, index, slot)) {
        ChangeState(slot, state & 3);
    } else {
        // A property without a value slot still carries its state.
        WriteState(values.Buffer(), index, state & 3);
    }
}

void SetPropertyStatesOfCodes(CRecordPropertyValues& values, const QVector<quint32>& codes,
                              ERecordPropertyState state)
{
    if (!values.Table())
        return;
    for (quint32 code : codes) {
        const int index = values.Table()->IndexOfCode(code);
        // Codes the table does not have are skipped.
        if (index >= 0)
            SetPropertyState(values, index, state);
    }
}

bool GetPropertyBit(const CRecordPropertyValues& values, int index)
{
    // False is returned for a stored false as well as for a value not present; GetPropertyState
    // tells them apart.
    Slot slot;
    if (!ResolvePresent(values, index, PropertyTypeBit, slot))
        return false;
    return (slot.buffer[slot.offset >> 3] >> (slot.offset & 7)) & 1;
}

// The type must match exactly: asking for an int64 from an int32 property gives 0, not the widened
// value.
template <typename T>
static T GetPlain(const CRecordPropertyValues& values, int index, ERecordPropertyType type)
{
    Slot slot;
    return ResolvePresent(values, index, type, slot) ? ReadPlain<T>(slot.buffer, slot.offset) : T(0);
}

qint8 GetPropertyInt8(const CRecordPropertyValues& values, int index)
{
    return GetPlain<qint8>(values, index, PropertyTypeInt8);
}

qint16 GetPropertyInt16(const CRecordPropertyValues& values, int index)
{
    return GetPlain<qint16>(values, index, PropertyTypeInt16);
}

qint32 GetPropertyInt32(const CRecordPropertyValues& values, int index)
{
    return GetPlain<qint32>(values, index, PropertyTypeInt32);
}

qint64 GetPropertyInt64(const CRecordPropertyValues& values, int index)
{
    return GetPlain<qint64>(values, index, PropertyTypeInt64);
}

float GetPropertyFloat(const CRecordPropertyValues& values, int index)
{
    return GetPlain<float>(values, index, PropertyTypeFloat);
}

double GetPropertyDouble(const CRecordPropertyValues& values, int index)
{
    return GetPlain<double>(values, index, PropertyTypeDouble);
}

QString GetPropertyString(const CRecordPropertyValues& values, int index)
{
    Slot slot;
    // A value not present gives a null QString, and so does a stored empty text.
    return ResolvePresent(values, index, PropertyTypeString, slot) ? *TextSlot(slot.buffer, slot.offset) : QString();
}

CCmnDate GetPropertyDate(const CRecordPropertyValues& values, int index)
{
    Slot slot;
    if (!ResolvePresent(values, index, PropertyTypeDate, slot))
        return CCmnDate();
    return CCmnDate::FromWords(ReadPlain<quint32>(slot.buffer, slot.offset),
                               ReadPlain<quint32>(slot.buffer, slot.offset + 4));
}

CCmnDateSpan GetPropertyAge(const CRecordPropertyValues& values, int index)
{
    Slot slot;
    if (!ResolvePresent(values, index, PropertyTypeAge, slot))
        return CCmnDateSpan();
    return CCmnDateSpan(ReadPlain<quint32>(slot.buffer, slot.offset));
}

// Gives 0.0 when nothing could be read, so a caller that must tell this from a real zero uses the
// reader's own result.
double GetPropertyAsDouble(const CRecordPropertyValues& values, int index)
{
    double value = 0.0;
    return values.Table() && CRecordPropertyDoubleReader(*values.Table(), index).Read(values.Buffer(), &value)
               ? value
               : 0.0;
}

QVariant PropertyValueAsVariant(const CRecordPropertyValues& values, int index, int agePrecision,
                                const QString& datePattern)
{
    // This test also covers unbound values, whose count is 0, so the table can be dereferenced
    // below.
    if (GetPropertyState(values, index) != PropertyStatePresent)
        return QVariant();
    switch (PropertyValueTypeAt(*values.Table(), index)) {
    case PropertyTypeString: return GetPropertyString(values, index);
    // Bits, dates and ages leave as text, numbers as numbers, so a caller sorting these variants
    // would compare dates by their written form.
    case PropertyTypeBit: return GetPropertyBit(values, index) ? QStringLiteral("True") : QStringLiteral("False");
    case PropertyTypeInt8: return int(GetPropertyInt8(values, index));
    case PropertyTypeInt16: return int(GetPropertyInt16(values, index));
    case PropertyTypeInt32: return GetPropertyInt32(values, index);
    case PropertyTypeInt64: return GetPropertyInt64(values, index);
    case PropertyTypeFloat: return double(GetPropertyFloat(values, index));
    case PropertyTypeDouble: return GetPropertyDouble(values, index);
    case PropertyTypeDate: {
        const CCmnDate date = GetPropertyDate(values, index);
        return CCmnDate::Format(date, datePattern, date.Calendar());
    }
    case PropertyTypeAge: return CCmnDateSpan::ToText(GetPropertyAge(values, index), agePrecision);
    default: return QVariant();
    }
}

// Goes through the integer path, so false in an int8 property with the zero-is-unset option is
// unset, while in a bit property it is stored.
void SetPropertyBool(CRecordPropertyValues& values, int index, bool value)
{
    Slot slot;
    if (Resolve(values, index, slot))
        StoreInteger(slot, value ? 1 : 0);
}

// The narrower integer setters widen to int64 and share one path. The property's type decides what
// is stored, so an int8 can be written to an int32 or text property.
void SetPropertyInt8(CRecordPropertyValues& values, int index, qint8 value)
{
    SetPropertyInt64(values, index, value);
}

void SetPropertyInt16(CRecordPropertyValues& values, int index, qint16 value)
{
    SetPropertyInt64(values, index, value);
}

void SetPropertyInt32(CRecordPropertyValues& values, int index, qint32 value)
{
    SetPropertyInt64(values, index, value);
}

void SetPropertyInt64(CRecordPropertyValues& values, int index, qint64 value)
{
    Slot slot;
    if (Resolve(values, index, slot))
        StoreInteger(slot, value);
}

void SetPropertyFloat(CRecordPropertyValues& values, int index, float value)
{
    Slot slot;
    // Widening a float is exact, so a double property receives the float's own value: 0.1f arrives
    // as about 0.10000000149.
    if (Resolve(values, index, slot))
        StoreReal(slot, double(value));
}

void SetPropertyDouble(CRecordPropertyValues& values, int index, double value)
{
    Slot slot;
    if (Resolve(values, index, slot))
        StoreReal(slot, value);
}

// Parses the text for properties of other types, with an empty date pattern. Use
// SetPropertyFromString where the property may be a date.
void SetPropertyString(CRecordPropertyValues& values, int index, const QString& text)
{
    SetPropertyFromString(values, index, text, QString());
}

// The pattern matters just for a text property; a date property stores the date itself.
void SetPropertyDate(CRecordPropertyValues& values, int index, const CCmnDate& date, const QString& datePattern)
{
    Slot slot;
    if (Resolve(values, index, slot))
        StoreDateValue(slot, date, datePattern);
}

void SetPropertyAge(CRecordPropertyValues& values, int index, CCmnDateSpan age)
{
    Slot slot;
    if (Resolve(values, index, slot))
        StoreAgeValue(slot, age);
}

void SetPropertyFromString(CRecordPropertyValues& values, int index, const QString& text, const QString& datePattern)
{
    Slot slot;
    if (Resolve(values, index, slot))
        StoreTextValue(slot, text, datePattern);
}

// The setters by code ignore unbound values and unknown codes: a lookup result of -1 is refused by
// Resolve. Each call repeats the lookup, so a loop over many records does better with a
// CRecordPropertyWriter.
void SetPropertyInt32ByCode(CRecordPropertyValues& values, quint32 code, qint32 value)
{
    if (values.Table())
        SetPropertyInt32(values, values.Table()->IndexOfCode(code), value);
}

void SetPropertyInt8ByCode(CRecordPropertyValues& values, quint32 code, qint8 value)
{
    if (values.Table())
        SetPropertyInt8(values, values.Table()->IndexOfCode(code), value);
}

void SetPropertyInt16ByCode(CRecordPropertyValues& values, quint32 code, qint16 value)
{
    if (values.Table())
        SetPropertyInt16(values, values.Table()->IndexOfCode(code), value);
}

// If several definitions share the code, only the one mapped last is written.
void SetPropertyInt64ByCode(CRecordPropertyValues& values, quint32 code, qint64 value)
{
    if (values.Table())
        SetPropertyInt64(values, values.Table()->IndexOfCode(code), value);
}

void SetPropertyFloatByCode(CRecordPropertyValues& values, quint32 code, float value)
{
    if (values.Table())
        SetPropertyFloat(values, values.Table()->IndexOfCode(code), value);
}

void SetPropertyDoubleByCode(CRecordPropertyValues& values, quint32 code, double value)
{
    if (values.Table())
        SetPropertyDouble(values, values.Table()->IndexOfCode(code), value);
}

// As with SetPropertyAge, an invalid age unsets an age property, and a number property goes into
// error.
void SetPropertyAgeByCode(CRecordPropertyValues& values, quint32 code, CCmnDateSpan value)
{
    if (values.Table())
        SetPropertyAge(values, values.Table()->IndexOfCode(code), value);
}
