#pragma once

#include "RecordTypes.h"

#include "CmnDateSpan.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVector>

#include <cmath>
#include <cstring>
#include <utility>

class CCmnDate;
class CRecordPropertyTable;

// A record's property values: the table of its kind (not owned) and one value buffer laid out by the table,
// carved with others' from shared blocks that go back to the system with their last buffer. Strings and dates
// live in their 8-byte slots (a text as its QString, a date as its two words), so a value needs no allocation
// beyond its text. Only present values (state 3) hold anything; owned texts exist only in state 3.
class CRecordPropertyValues
{
public:
    CRecordPropertyValues() = default;
    ~CRecordPropertyValues() { Free(); }
    CRecordPropertyValues(CRecordPropertyValues&& other) noexcept;
    CRecordPropertyValues& operator=(CRecordPropertyValues&& other) noexcept;
    CRecordPropertyValues(const CRecordPropertyValues&) = delete;
    CRecordPropertyValues& operator=(const CRecordPropertyValues&) = delete;

    const CRecordPropertyTable* Table() const { return table; }
    bool IsAllocated() const { return bits != 0; }
    // Number of properties of the bound table; 0 when unbound.
    int Count() const;

    // Binds to a laid-out table and allocates a buffer with every property in state 0. Throws std::bad_alloc
    // when the buffer cannot be allocated (caught at the edge of the operation that builds the records).
    void Allocate(const CRecordPropertyTable* newTable);
    // Allocate for many values at once: their buffers lie in memory in the order given. Throws
    // std::bad_alloc; the values not yet bound then stay as they were.
    static void AllocateMany(CRecordPropertyValues* const* values, int count, const CRecordPropertyTable* newTable);
    // Unsets every present text, frees the buffer and unbinds.
    void Free();
    // Binds and allocates as Allocate, then fills each property from the source values by code, converting
    // between value types; dates are formatted and parsed with the date pattern.
    // The source indexes by position in the new table (PropertyIndexMap), when given, spare looking up each
    // code in each of many records bound to the same two tables.
    void CopyFrom(const CRecordPropertyTable* newTable, const CRecordPropertyValues& source,
                  const QString& datePattern, const QVector<int>* sourceIndexes = nullptr);
    // The second half of CopyFrom, for values just allocated (every property in state 0): fills each
    // property from the source values by code.
    void FillFrom(const CRecordPropertyValues& source, const QString& datePattern,
                  const QVector<int>* sourceIndexes = nullptr);
    // Exchanges tables and buffers with other values, freeing nothing.
    void Swap(CRecordPropertyValues& other) noexcept
    {
        std::swap(table, other.table);
        std::swap(bits, other.bits);
    }
    // Binds the values to another table with the same definitions and layout, keeping the buffer.
    void Rebind(const CRecordPropertyTable* sameLayout) { table = sameLayout; }
    // The indexes, ascending, of the properties in a state.
    QVector<int> IndexesInState(ERecordPropertyState state) const;

    // Raw access for the value functions below.
    quint8* Buffer() { return reinterpret_cast<quint8*>(bits & ~BlockTag); }
    const quint8* Buffer() const { return reinterpret_cast<const quint8*>(bits & ~BlockTag); }

private:
    // The buffer's address, its lowest bit set when it lies in a shared block (buffers are 8-byte aligned);
    // buffers too large for a block have their own allocation.
    static constexpr quintptr BlockTag = 1;

    const CRecordPropertyTable* table = nullptr;
    quintptr bits = 0;
};

// Stores one property in the values of many records bound to the same laid-out table, its slot resolved
// once: the quick way to write a computed column. Each call does exactly what the setter of the same name
// does on values bound to the table; it takes their buffer (CRecordPropertyValues::Buffer()). A value of the
// property's own type is stored inline: a pass writes tens of millions of them.
class CRecordPropertyWriter
{
public:
    CRecordPropertyWriter(const CRecordPropertyTable& table, int index);

    int Index() const { return index; }
    void SetInt32(quint8* buffer, qint32 value) const
    {
        if (buffer && plainType == PropertyTypeInt32)
            StoreWord(buffer, quint32(value), value == 0 && zeroIsUnset);
        else
            SetInt32Converted(buffer, value);
    }
    void SetFloat(quint8* buffer, float value) const
    {
        if (buffer && plainType == PropertyTypeFloat) {
            // As the setter stores it: through a double.
            const float stored = float(double(value));
            quint32 word;
            std::memcpy(&word, &stored, sizeof word);
            StoreWord(buffer, word, std::fabs(double(value)) <= 1e-5 && zeroIsUnset);
        } else {
            SetFloatConverted(buffer, value);
        }
    }
    void SetInt64(quint8* buffer, qint64 value) const
    {
        if (buffer && plainType == PropertyTypeInt64) {
            quint64 word;
            std::memcpy(&word, &value, sizeof word);
            StoreWord(buffer, word, value == 0 && zeroIsUnset);
        } else {
            SetInt64Converted(buffer, value);
        }
    }
    void SetAge(quint8* buffer, CCmnDateSpan age) const
    {
        if (buffer && plainType == PropertyTypeAge)
            StoreWord(buffer, age.Word(), !age.IsValid());
        else
            SetAgeConverted(buffer, age);
    }
    void SetState(quint8* buffer, ERecordPropertyState state) const;

private:
    // Stores a 4- or 8-byte value in state 3, or unsets the property (state 0).
    template <typename Word>
    void StoreWord(quint8* buffer, Word word, bool unset) const
    {
        quint8& states = buffer[index >> 2];
        const int shift = (index & 3) * 2;
        if (unset) {
            states = quint8(states & ~(3u << shift));
            return;
        }
        std::memcpy(buffer + offset, &word, sizeof word);
        states = quint8((states & ~(3u << shift)) | (unsigned(PropertyStatePresent) << shift));
    }
    void SetInt32Converted(quint8* buffer, qint32 value) const;
    void SetInt64Converted(quint8* buffer, qint64 value) const;
    void SetFloatConverted(quint8* buffer, float value) const;
    void SetAgeConverted(quint8* buffer, CCmnDateSpan age) const;

    int index;
    bool inTable;
    qint32 offset = -1;
    ERecordPropertyType type = PropertyTypeNone;
    qint32 options = 0;
    // The type whose values are stored inline (none without a slot) and whether zero unsets them.
    ERecordPropertyType plainType = PropertyTypeNone;
    bool zeroIsUnset = false;
};

// For each property of the target table, the index of its code in the source table (-1 when it has none).
QVector<int> PropertyIndexMap(const CRecordPropertyTable& target, const CRecordPropertyTable& source);

// Sets properties in state 0 to a state without a value (awaiting computation, error) through a mask of the
// state bytes made once for a table: the quick way to mark new properties in many records.
QByteArray PropertyStateMask(const CRecordPropertyTable& table, const QVector<int>& indexes,
                             ERecordPropertyState state);
void ApplyPropertyStateMask(CRecordPropertyValues& values, const QByteArray& mask);

// State of a property; 0 for an index outside the table or unbound values.
ERecordPropertyState GetPropertyState(const CRecordPropertyValues& values, int index);
// The same for an index of the values' own table, inline and unchecked: for the work that reads the states of
// millions of records under the engine lock (0 for values without a buffer).
inline ERecordPropertyState PropertyStateInBuffer(const quint8* buffer, int index)
{
    return buffer ? ERecordPropertyState((buffer[index >> 2] >> ((index & 3) * 2)) & 3) : PropertyStateNone;
}
inline ERecordPropertyState PropertyStateOfIndex(const CRecordPropertyValues& values, int index)
{
    return PropertyStateInBuffer(values.Buffer(), index);
}

// Reads one property of many records bound to the same laid-out table as a double, as GetPropertyAsDouble does,
// its slot, type and scale resolved once: the quick way to read a column of a million records under the engine
// lock. Takes their buffer (CRecordPropertyValues::Buffer()).
class CRecordPropertyDoubleReader
{
public:
    CRecordPropertyDoubleReader(const CRecordPropertyTable& table, int index);

    // The value of a present property (state 3) and true; false for any other state, a null buffer or a
    // property without a slot. A type that is no number reads as 0.0.
    bool Read(const quint8* buffer, double* value) const
    {
        if (!buffer || offset < 0 || PropertyStateInBuffer(buffer, index) != PropertyStatePresent)
            return false;
        const quint8* slot = buffer + offset;
        switch (type) {
        case PropertyTypeInt8: *value = Plain<qint8>(slot); break;
        case PropertyTypeInt16: *value = Plain<qint16>(slot); break;
        case PropertyTypeInt32: *value = Plain<qint32>(slot); break;
        case PropertyTypeInt64: *value = double(Plain<qint64>(slot)); break;
        case PropertyTypeFloat: *value = double(Plain<float>(slot)) * scale; break;
        case PropertyTypeDouble: *value = Plain<double>(slot) * scale; break;
        case PropertyTypeAge: *value = CCmnDateSpan::TotalDays(CCmnDateSpan(Plain<quint32>(slot))) / 360.0; break;
        default: *value = 0.0; break;
        }
        return true;
    }

private:
    template <typename T>
    static T Plain(const quint8* slot)
    {
        T plain;
        std::memcpy(&plain, slot, sizeof plain);
        return plain;
    }

    int index;
    qint32 offset = -1;
    ERecordPropertyType type = PropertyTypeNone;
    // 100 for floating-point percentages.
    double scale = 1.0;
};

// The first index from the given one on whose property is in a state, or -1: the quick way to visit a few
// properties of many records, four states at a time.
int NextPropertyInState(const CRecordPropertyValues& values, ERecordPropertyState state, int from);
// Writes a state; leaving state 3 frees the value's text.
void SetPropertyState(CRecordPropertyValues& values, int index, ERecordPropertyState state);
// SetPropertyState for every listed code that the values' table holds.
void SetPropertyStatesOfCodes(CRecordPropertyValues& values, const QVector<quint32>& codes,
                              ERecordPropertyState state);

// Getters by index: the value in state 3, else the type's default (false, 0, empty text, empty date, no age).
// A getter of another type than the property's answers the default too.
bool GetPropertyBit(const CRecordPropertyValues& values, int index);
qint8 GetPropertyInt8(const CRecordPropertyValues& values, int index);
qint16 GetPropertyInt16(const CRecordPropertyValues& values, int index);
qint32 GetPropertyInt32(const CRecordPropertyValues& values, int index);
qint64 GetPropertyInt64(const CRecordPropertyValues& values, int index);
float GetPropertyFloat(const CRecordPropertyValues& values, int index);
double GetPropertyDouble(const CRecordPropertyValues& values, int index);
QString GetPropertyString(const CRecordPropertyValues& values, int index);
CCmnDate GetPropertyDate(const CRecordPropertyValues& values, int index);
CCmnDateSpan GetPropertyAge(const CRecordPropertyValues& values, int index);
// A numeric value as a double: percentages of floats times 100, ages in years of 360 days; else 0.0.
double GetPropertyAsDouble(const CRecordPropertyValues& values, int index);
// The value for item data: invalid unless present; a bit as "True"/"False", a date in the date pattern, an age
// as span text of the precision.
QVariant PropertyValueAsVariant(const CRecordPropertyValues& values, int index, int agePrecision,
                                const QString& datePattern);

// Typed setters. A value of the property's own type is stored in state 3 (or unset by the zero rules of
// option bit 0); a value of another type is converted to the property's type first, and a failed conversion
// sets state 2. The date pattern is needed only to turn a date into text; without one that conversion fails.
void SetPropertyBool(CRecordPropertyValues& values, int index, bool value);
void SetPropertyInt8(CRecordPropertyValues& values, int index, qint8 value);
void SetPropertyInt16(CRecordPropertyValues& values, int index, qint16 value);
void SetPropertyInt32(CRecordPropertyValues& values, int index, qint32 value);
void SetPropertyInt64(CRecordPropertyValues& values, int index, qint64 value);
void SetPropertyFloat(CRecordPropertyValues& values, int index, float value);
void SetPropertyDouble(CRecordPropertyValues& values, int index, double value);
void SetPropertyString(CRecordPropertyValues& values, int index, const QString& text);
void SetPropertyDate(CRecordPropertyValues& values, int index, const CCmnDate& date,
                     const QString& datePattern = QString());
void SetPropertyAge(CRecordPropertyValues& values, int index, CCmnDateSpan age);
// Converts a text to the property's type (dates parsed with the pattern) and stores it.
void SetPropertyFromString(CRecordPropertyValues& values, int index, const QString& text,
                           const QString& datePattern);
// SetPropertyInt32 on the index of a code; a code that the table lacks stores nothing.
void SetPropertyInt32ByCode(CRecordPropertyValues& values, quint32 code, qint32 value);
void SetPropertyInt8ByCode(CRecordPropertyValues& values, quint32 code, qint8 value);
void SetPropertyInt16ByCode(CRecordPropertyValues& values, quint32 code, qint16 value);
void SetPropertyInt64ByCode(CRecordPropertyValues& values, quint32 code, qint64 value);
void SetPropertyFloatByCode(CRecordPropertyValues& values, quint32 code, float value);
void SetPropertyDoubleByCode(CRecordPropertyValues& values, quint32 code, double value);
void SetPropertyAgeByCode(CRecordPropertyValues& values, quint32 code, CCmnDateSpan value);
