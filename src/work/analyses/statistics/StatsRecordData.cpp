/*
 * Computes statistics of one property over a list of member records, for all members together and,
 * where result codes ask for it, by sex. The members' values are first gathered into a vector of
 * the property's type, with presence marks and sex groups at the same positions. Each result code
 * then gets a slot in a vector of its column's type, and one scan per group fills the slots. Work
 * keeps this order, because the computation reads what the gather and the slot preparation leave
 * in the step. Delivery moves the results to the state, and ResultsReady writes them into the
 * stats record and closes values still awaiting computation.
 */
#include "StatsRecordData.h"

#include "Record.h"
#include "RecordPropertyTable.h"
#include "RecordPropertyValues.h"
#include "RecordSet.h"
#include "RecordSetWorkQueue.h"
#include "StatisticCodes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace {

// Values scanned between two looks at the stop flags, so that the inner loop does not load them
// for every value.
constexpr unsigned PollEvery = 100;

bool Stopped(const std::atomic<bool>* abandon, const std::atomic<bool>* stop)
{
    return (abandon && abandon->load(std::memory_order_relaxed)) || (stop && stop->load(std::memory_order_relaxed));
}

// Male flags are tested first, so a record with both male and female flags falls in group 1. No
// flag at all gives group 3, unknown sex.
quint8 SexGroupOf(quint32 flags)
{
    if (flags & (IndividualMaleGiven | IndividualMaleDeduced))
        return 1;
    if (flags & (IndividualFemaleGiven | IndividualFemaleDeduced))
        return 2;
    return 3;
}

// A statistic on its way into a slot: an integer, a real number or an age.
struct StatValue
{
    // Tells which of the three members below holds the value; the other two keep their defaults
    // and must not be read.
    enum EKind { Integer, Real, Age } kind = Integer;
    qint64 integer = 0;
    long double real = 0;
    CCmnDateSpan age;
};

StatValue OfInteger(qint64 v)
{
    StatValue value;
    value.integer = v;
    return value;
}

StatValue OfReal(long double v)
{
    StatValue value;
    value.kind = StatValue::Real;
    value.real = v;
    return value;
}

StatValue OfAge(CCmnDateSpan v)
{
    StatValue value;
    value.kind = StatValue::Age;
    value.age = v;
    return value;
}

// Converts to an integer slot: reals round to the nearest whole number, halves away from zero, and
// ages become days. A mean of 2.5 is stored as 3 in an int8 slot, while 200 is refused and leaves
// the vector untouched.
template <class T>
bool PutInteger(std::vector<T>& vector, int index, const StatValue& value)
{
    qint64 v = value.integer;
    if (value.kind == StatValue::Real) {
        // Tested before rounding, because llround has no defined result for a NaN, an infinity or
        // a number beyond its range. The limit lies just below 2^63, about 9.223e18.
        if (!std::isfinite(value.real) || std::fabs(value.real) > 9.2e18L)
            return false;
        v = qint64(std::llround(value.real));
    } else if (value.kind == StatValue::Age) {
        v = CCmnDateSpan::TotalDays(value.age);
    }
    // The range is compared in 64 bits before the cast, which would otherwise silently change a
    // value too large for T.
    if (v < qint64(std::numeric_limits<T>::min()) || v > qint64(std::numeric_limits<T>::max()))
        return false;
    vector[size_t(index)] = T(v);
    return true;
}

// Converts to a real slot, with ages in years of 360 days: 540 days become 1.5. Infinities, NaN
// and values beyond T's largest number are refused.
template <class T>
bool PutReal(std::vector<T>& vector, int index, const StatValue& value)
{
    long double v = value.real;
    if (value.kind == StatValue::Integer)
        v = value.integer;
    else if (value.kind == StatValue::Age)
        v = CCmnDateSpan::TotalDays(value.age) / 360.0L;
    if (!std::isfinite(v) || std::fabs(v) > std::numeric_limits<T>::max())
        return false;
    vector[size_t(index)] = T(v);
    return true;
}

// Stores a value into a slot of a numeric or age type, converting it; a value the slot's type cannot hold
// leaves the slot absent.
void Put(StatResultSlot& slot, StatTypedValues& results, const StatValue& value)
{
    // A negative index means that the code has no column in the result table, so there is no place
    // to store anything.
    if (slot.index < 0)
        return;
    bool stored = false;
    switch (slot.type) {
    case PropertyTypeInt8: stored = PutInteger(results.int8, slot.index, value); break;
    case PropertyTypeInt16: stored = PutInteger(results.int16, slot.index, value); break;
    case PropertyTypeInt32: stored = PutInteger(results.int32, slot.index, value); break;
    case PropertyTypeInt64: stored = PutInteger(results.int64, slot.index, value); break;
    case PropertyTypeFloat: stored = PutReal(results.floats, slot.index, value); break;
    case PropertyTypeDouble: stored = PutReal(results.doubles, slot.index, value); break;
    // An age slot takes ages alone. A plain number is not turned into an age, since it carries no
    // unit to convert from.
    case PropertyTypeAge:
        stored = value.kind == StatValue::Age;
        if (stored)
            results.ages[size_t(slot.index)] = value.age;
        break;
    default: break;
    }
    // The state changes only after a successful store, so a reader of the slot never takes a
    // refused value for a result.
    if (stored)
        slot.state = PropertyStatePresent;
}

// How the values of a type count, compare and are written. Integers: exact, with mode and an integer total;
// float and double: within 1e-5 and 1e-12, no mode, a real total; ages: in 360-day years, zero days skipped,
// neither mode nor total. A zero of a number is a value like any other (an F of 0, no offspring): a property
// whose zero means "not known" stores it as unset (option bit 0), and only present values are gathered.
template <class T>
struct StatTraits
{
    static constexpr bool integer = std::is_integral<T>::value;
    static constexpr bool age = std::is_same<T, CCmnDateSpan>::value;
    // The types that have statistics: integers (not bits, held as quint8), float, double and ages.
    static constexpr bool numeric =
        (integer && !std::is_same<T, quint8>::value) || std::is_floating_point<T>::value || age;
    static constexpr double tolerance =
        std::is_same<T, float>::value ? 1e-5 : (std::is_same<T, double>::value ? 1e-12 : 0.0);

    // The number used for sums and averages. Ages are scaled to years here and scaled back in
    // Average, so the two factors of 360 must stay the same.
    static long double Number(T v)
    {
        if constexpr (age)
            return CCmnDateSpan::TotalDays(v) / 360.0L;
        else
            return v;
    }
    static bool Skip(T v)
    {
        if constexpr (age)
            return CCmnDateSpan::TotalDays(v) == 0;
        else
            return false;
    }
    // Ages are compared by their total days, however they are held. Floats and doubles use the
    // tolerance, which makes this relation not transitive: a may match b and b match c while a and
    // c differ.
    static bool Same(T a, T b)
    {
        if constexpr (age)
            return CCmnDateSpan::TotalDays(a) == CCmnDateSpan::TotalDays(b);
        else if constexpr (integer)
            return a == b;
        else
            return std::fabs(double(a) - double(b)) <= tolerance;
    }
    // Exact for numbers, without the tolerance. Sorting needs this, as a comparison with a
    // tolerance would not be a valid ordering.
    static bool Less(T a, T b)
    {
        if constexpr (age)
            return CCmnDateSpan::TotalDays(a) < CCmnDateSpan::TotalDays(b);
        else
            return a < b;
    }
    static StatValue Value(T v)
    {
        // An age is rebuilt from its total days, so two ages of equal length are written alike.
        if constexpr (age)
            return OfAge(CCmnDateSpan::FromTotalDays(CCmnDateSpan::TotalDays(v)));
        else if constexpr (integer)
            return OfInteger(v);
        else
            return OfReal(v);
    }
    // A mean, median or standard deviation (in years for ages).
    static StatValue Average(long double x)
    {
        // The fraction of a day is cut off, not rounded: ages of 1 and 2 days average 1.5 days and
        // are written as 1 day.
        if constexpr (age)
            return OfAge(CCmnDateSpan::FromTotalDays(qint64(std::trunc(x * 360.0L))));
        else
            return OfReal(x);
    }
};

// What one pass over a group collects. The minimum, maximum and shift mean something only once n
// is at least 1, so the code tests n before it uses them.
template <class T>
struct GroupStatistics
{
    qint32 n = 0;
    long double sum = 0;
    // Sums of the differences from the first value and of their squares: the variance of values far from zero
    // (int64 near 2^62) keeps its precision.
    long double shift = 0;
    long double shiftedSum = 0;
    long double shiftedSquares = 0;
    qint64 integerSum = 0;
    // Once set, integerSum holds a wrapped number and must not be written. The flag is not cleared
    // again within the group.
    bool totalOverflows = false;
    T minimum = T();
    T maximum = T();
    // Number of the first member, in member order, that held the current minimum; a later equal
    // value raises the count but does not replace it.
    qint32 minimumRecord = 0;
    qint32 maximumRecord = 0;
    qint32 minimumCount = 0;
    qint32 maximumCount = 0;
};

// Handles each sex group in three stages: a pass that collects sums and extremes, the derived
// mean, variance, median and mode, and the filling of the slots whose codes name the group. The
// gathered values, their presence marks, the member groups and the members are read at one common
// index, so they must be equally long. False means that a flag stopped it, possibly with some
// groups already stored.
template <class T>
bool ComputeNumeric(CRecordSetWorkItemStep_BaseStat& step, const std::atomic<bool>* abandon,
                    const std::atomic<bool>* stop)
{
    using Traits = StatTraits<T>;
    const std::vector<T>& values = step.gathered.Of<T>();
    const bool byGroup = !step.memberGroups.isEmpty();
    unsigned polls = 0;
    // Declared outside the loop so that its memory is reused from one group to the next.
    std::vector<T> kept;
    for (int g : qAsConst(step.sexGroups)) {
        // Group 0 is listed even when all codes name a sex; without this test it would be scanned
        // for nothing.
        bool hasSlots = false;
        for (quint32 code : qAsConst(step.resultCodes))
            hasSlots = hasSlots || int(code & 3) == g;
        if (!hasSlots)
            continue;
        // Group 0 takes in every member, those of unknown sex included. The other groups need
        // memberGroups, which stays empty when no code asks for a sex.
        const auto inGroup = [&](size_t i) { return g == 0 || (byGroup && step.memberGroups.at(int(i)) == g); };

        GroupStatistics<T> s;
        kept.clear();
        // Only the median and the mode need the values themselves. A mode is found for integers
        // alone, so asking for one on real numbers or ages does not cause a copy.
        const bool keep = step.medianWanted || (step.modeWanted && Traits::integer);
        for (size_t i = 0; i < values.size(); ++i) {
            if (++polls % PollEvery == 0 && Stopped(abandon, stop))
                return false;
            if (!inGroup(i))
                continue;
            const T v = values[i];
            if (!step.gatheredPresent[i] || Traits::Skip(v))
                continue;
            const qint32 record = step.members.at(int(i));
            ++s.n;
            const long double number = Traits::Number(v);
            s.sum += number;
            // Must be set before the difference below is taken, so that the first value
            // contributes exactly 0 to both shifted sums.
            if (s.n == 1)
                s.shift = number;
            const long double d = number - s.shift;
            s.shiftedSum += d;
            s.shiftedSquares += d * d;
            if constexpr (Traits::integer) {
                // The builtin stores the wrapped sum and reports the overflow. Testing the flag
                // first ends the adding, so a later negative value cannot make a broken total look
                // valid again.
                if (!s.totalOverflows && __builtin_add_overflow(s.integerSum, qint64(v), &s.integerSum))
                    s.totalOverflows = true;
            }
            if (keep)
                kept.push_back(v);
            // The first value is both extremes, with a count of 1. It must skip the comparisons
            // below, which would find it equal to itself and count it twice.
            if (s.n == 1) {
                s.minimum = s.maximum = v;
                s.minimumRecord = s.maximumRecord = record;
                s.minimumCount = s.maximumCount = 1;
                continue;
            }
            // Equality is tested before order, so the tolerance wins: with floats 1.0 and then
            // 0.999995 the minimum stays 1.0, keeps its record and has a count of 2.
            if (Traits::Same(v, s.minimum)) {
                ++s.minimumCount;
            } else if (Traits::Less(v, s.minimum)) {
                s.minimum = v;
                s.minimumRecord = record;
                s.minimumCount = 1;
            }
            // Not an else of the minimum's test: while all values are equal, each one adds to both
            // counts.
            if (Traits::Same(v, s.maximum)) {
                ++s.maximumCount;
            } else if (Traits::Less(s.maximum, v)) {
                s.maximum = v;
                s.maximumRecord = record;
                s.maximumCount = 1;
            }
        }

        long double mean = 0;
        long double variance = 0;
        bool varianceAvailable = false;
        if (s.n >= 1) {
            // For 1000, 1002 and 1004 the shift is 1000, the differences sum to 6 and their
            // squares to 20. The mean is 1000 + 6 / 3 = 1002, and the squares about the mean are
            // 20 - 6 * 2 = 8.
            const long double meanShift = s.shiftedSum / s.n;
            mean = s.shift + meanShift;
            // Rounding can push the difference slightly below zero when the values are nearly
            // equal, and the square root would then give a NaN.
            const long double squares = std::max(0.0L, s.shiftedSquares - s.shiftedSum * meanShift);
            // The sample variance divides by n - 1 and so needs two values; the population
            // variance divides by n and is 0 for a single one. A sum of squares of 8 over three
            // values gives 4 or about 2.67.
            if (step.sampleStatistics) {
                varianceAvailable = s.n >= 2;
                if (varianceAvailable)
                    variance = squares / (s.n - 1);
            } else {
                varianceAvailable = true;
                variance = squares / s.n;
            }
        }
        long double median = 0;
        T mode = T();
        if (keep && s.n >= 1) {
            // Looked at once more here because the sorting below cannot be interrupted.
            if (Stopped(abandon, stop))
                return false;
            const auto less = [](T a, T b) { return Traits::Less(a, b); };
            const size_t middle = kept.size() / 2;
            if (!(step.modeWanted && Traits::integer)) {
                // The median alone needs only the middle values in place.
                std::nth_element(kept.begin(), kept.begin() + std::ptrdiff_t(middle), kept.end(), less);
                median = Traits::Number(kept[middle]);
                // After nth_element no value before the middle is greater than the middle one, so
                // the largest of them is the other middle value. For 7, 1, 5, 3 the middle is 5,
                // the largest below it 3, and the median 4.
                if (kept.size() % 2 == 0) {
                    const T lower = *std::max_element(kept.begin(), kept.begin() + std::ptrdiff_t(middle), less);
                    median = (Traits::Number(lower) + median) / 2;
                }
            } else {
                // The mode needs equal values side by side, so the whole vector is sorted and the
                // median is read from it as well.
                std::sort(kept.begin(), kept.end(), less);
                median = kept.size() % 2 ? Traits::Number(kept[middle])
                                         : (Traits::Number(kept[middle - 1]) + Traits::Number(kept[middle])) / 2;
                // The smallest of the most frequent values: runs of the sorted values, the first longest wins.
                size_t best = 0;
                for (size_t start = 0; start < kept.size();) {
                    size_t end = start + 1;
                    while (end < kept.size() && kept[end] == kept[start])
                        ++end;
                    // Strictly greater, so that a later run of equal length does not replace an
                    // earlier one: 2, 2, 3, 5, 5 gives 2.
                    if (end - start > best) {
                        best = end - start;
                        mode = kept[start];
                    }
                    start = end;
                }
            }
        }
        const long double deviation = varianceAvailable ? std::sqrt(variance) : 0;

        for (int k = 0; k < step.resultCodes.size(); ++k) {
            if (Stopped(abandon, stop))
                return false;
            const quint32 code = step.resultCodes.at(k);
            if (int(code & 3) != g)
                continue;
            StatResultSlot& slot = step.resultSlots[k];
            StatTypedValues& results = step.resultValues;
            // Comes before the test for an empty group, so that such a group reports a count of 0
            // while its other statistics stay unset.
            if ((code & 0xFFC) == StatisticPartSampleCount) {
                Put(slot, results, OfInteger(s.n));
                continue;
            }
            if (s.n == 0)
                continue;
            // The mask drops the property in the high 16 bits and the group in the low two, so one
            // case serves all groups.
            switch (code & 0xFFFC) {
            case StatisticPartMinimum: Put(slot, results, Traits::Value(s.minimum)); break;
            case StatisticPartMinimumRecord: Put(slot, results, OfInteger(s.minimumRecord)); break;
            case StatisticPartMinimumCount: Put(slot, results, OfInteger(s.minimumCount)); break;
            case StatisticPartMaximum: Put(slot, results, Traits::Value(s.maximum)); break;
            case StatisticPartMaximumRecord: Put(slot, results, OfInteger(s.maximumRecord)); break;
            case StatisticPartMaximumCount: Put(slot, results, OfInteger(s.maximumCount)); break;
            case StatisticPartMean: Put(slot, results, Traits::Average(mean)); break;
            case StatisticPartMedian:
                // The median may have been computed just because the mode needed the sort, or not
                // at all; it is stored only when asked for.
                if (step.medianWanted)
                    Put(slot, results, Traits::Average(median));
                break;
            case StatisticPartMode:
                // For real numbers and ages no mode is searched, and the variable still holds its
                // default, which must not be written as a result.
                if (Traits::integer && step.modeWanted)
                    Put(slot, results, Traits::Value(mode));
                break;
            case StatisticPartStandardDeviation:
                if (varianceAvailable)
                    Put(slot, results, Traits::Average(deviation));
                break;
            case StatisticPartVariance:
                if (varianceAvailable)
                    Put(slot, results, Traits::Average(variance));
                break;
            // The ratio keeps the sign of the mean. For 2, 4 and 6 with the sample variance the
            // deviation is 2, the mean 4 and the result 0.5.
            case StatisticPartCoefficientOfVariation:
                // A mean of zero (-3 and 3) has no ratio.
                if (varianceAvailable && std::fabs(mean) > Traits::tolerance)
                    Put(slot, results, OfReal(deviation / mean));
                break;
            case StatisticPartTotal:
                if constexpr (Traits::integer) {
                    // Integers use the exact integer sum rather than the long double one. A total
                    // beyond 64 bits is left unset instead of being stored wrapped.
                    if (!s.totalOverflows)
                        Put(slot, results, OfInteger(s.integerSum));
                } else if constexpr (!Traits::age) {
                    Put(slot, results, OfReal(s.sum));
                }
                break;
            default: break;
            }
        }
    }
    return true;
}

// A present value as the statistics hold it.
template <class T>
T ReadStatValue(const CRecordPropertyValues& values, int index)
{
    // The branches are chosen at compile time, and the last one reads an age. Callers test the
    // value's state first, as an absent value has nothing to read.
    if constexpr (std::is_same<T, QString>::value)
        return GetPropertyString(values, index);
    else if constexpr (std::is_same<T, quint8>::value)
        return quint8(GetPropertyBit(values, index));
    else if constexpr (std::is_same<T, qint8>::value)
        return GetPropertyInt8(values, index);
    else if constexpr (std::is_same<T, qint16>::value)
        return GetPropertyInt16(values, index);
    else if constexpr (std::is_same<T, qint32>::value)
        return GetPropertyInt32(values, index);
    else if constexpr (std::is_same<T, qint64>::value)
        return GetPropertyInt64(values, index);
    else if constexpr (std::is_same<T, float>::value)
        return GetPropertyFloat(values, index);
    else if constexpr (std::is_same<T, double>::value)
        return GetPropertyDouble(values, index);
    else if constexpr (std::is_same<T, CCmnDate>::value)
        return GetPropertyDate(values, index);
    else
        return GetPropertyAge(values, index);
}

// Members read under one hold of the engine lock. Their records are asked for from memory before, outside the
// lock, so that a hold is short and the other work threads get the lock between two holds.
constexpr int MembersPerHold = 4096;

// Asks for the members' records, then for their value buffers. It reads no value: a record's buffer is placed
// only while the work threads are stopped.
void PrefetchMembers(const CRecordSet& recordSet, ERecordType type, const QVector<qint32>& members, int from, int to)
{
    const int count = recordSet.RecordCount(type);
    for (int k = from; k < to; ++k) {
        const qint32 member = members.at(k);
        if (member >= 1 && member <= count)
            __builtin_prefetch(recordSet.Record(type, member));
    }
    // A separate pass, since finding a buffer's address reads the record itself. The first pass
    // has asked for all the slice's records by then, so this one waits less for memory.
    for (int k = from; k < to; ++k) {
        const qint32 member = members.at(k);
        const CRecord* record = member >= 1 && member <= count ? recordSet.Record(type, member) : nullptr;
        if (record)
            __builtin_prefetch(record->PropertyValues().Buffer());
    }
}

// Calls visit(record) for each member in order, with null for a number that names no record; with an engine, in
// slices under its lock. False when a flag stopped it.
template <class Visit>
bool VisitMembers(const CRecordSetWorkItemStep_BaseStat& step, const CRecordSet& recordSet,
                  const CRecordSetWorkQueue* engine, const std::atomic<bool>* abandon,
                  const std::atomic<bool>* stop, Visit&& visit)
{
    const int count = recordSet.RecordCount(step.memberType);
    const int size = step.members.size();
    // 10000 members make three slices, of 4096, 4096 and 1808. The flags are looked at between
    // slices and not during one, so a stop takes effect after at most one slice.
    for (int from = 0; from < size; from += MembersPerHold) {
        if (Stopped(abandon, stop))
            return false;
        const int to = qMin(size, from + MembersPerHold);
        const auto read = [&] {
            for (int k = from; k < to; ++k) {
                const qint32 member = step.members.at(k);
                // A number that names no record is still visited, with null. The visitors append
                // one entry per call, which keeps their vectors in step with the members.
                visit(member >= 1 && member <= count ? recordSet.Record(step.memberType, member) : nullptr);
            }
        };
        if (engine) {
            // Done before the lock is taken, so that the memory is on its way when the reading
            // under the lock begins.
            PrefetchMembers(recordSet, step.memberType, step.members, from, to);
            engine->ReadValuesAside(read);
        } else {
            read();
        }
    }
    return true;
}

quint8 MemberSexGroup(const CRecordSetWorkItemStep_BaseStat& step, const CRecord* record)
{
    const bool individual = record && step.memberType == RecordTypeIndividual;
    // A null record, or one that is not an individual, has no sex flags and goes to group 3. The
    // cast is valid only behind the test of the member type.
    return SexGroupOf(individual ? static_cast<const CRecordIndividual*>(record)->Flags() : 0);
}

// An absent value reads as T() (0, no text, no date, no age) and is marked absent.
template <class T>
bool GatherTyped(CRecordSetWorkItemStep_BaseStat& step, const CRecordSet& recordSet, int index,
                 const CRecordSetWorkQueue* engine, const std::atomic<bool>* abandon, const std::atomic<bool>* stop,
                 bool groups)
{
    // Values are appended and later read by member position, so this vector and the presence marks
    // must be empty when the gather begins.
    std::vector<T>& values = step.gathered.Of<T>();
    values.reserve(size_t(step.members.size()));
    step.gatheredPresent.reserve(size_t(step.members.size()));
    return VisitMembers(step, recordSet, engine, abandon, stop, [&](const CRecord* record) {
        // Appended for absent values too; leaving one out would shift the groups of all members
        // after it.
        if (groups)
            step.memberGroups.append(MemberSexGroup(step, record));
        // The order matters: the record must exist and the property be defined before the state is
        // read.
        const bool present =
            record && index >= 0 && GetPropertyState(record->PropertyValues(), index) == PropertyStatePresent;
        values.push_back(present ? ReadStatValue<T>(record->PropertyValues(), index) : T());
        step.gatheredPresent.push_back(present ? 1 : 0);
    });
}

} // namespace

void StatTypedValues::Resize(ERecordPropertyType type, size_t size)
{
    // A type that has no vector here is ignored.
    VisitStatValueType(type, [&](auto tag) { Of<typename decltype(tag)::Type>().resize(size); }, [] {});
}

bool GatherStatValues(CRecordSetWorkItemStep_BaseStat& step, const CRecordSet& recordSet,
                      const CRecordSetWorkQueue* engine, const std::atomic<bool>* abandon,
                      const std::atomic<bool>* stop, quint32 code)
{
    // A negative index means that the property is not defined for this record type; the value type
    // then becomes PropertyTypeNone.
    const CRecordSetPropertyCursor cursor(recordSet, step.memberType, code);
    step.valueType = cursor.index >= 0 ? PropertyValueTypeAt(recordSet.PropertyTable(step.memberType), cursor.index)
                                       : PropertyTypeNone;
    step.sexGroups = {0};
    if (step.memberType == RecordTypeIndividual) {
        // A sex group is listed once, and only when some result code names it, so groups nobody
        // asked for cost no scan. Codes below PropertyCodeGroupStep are not taken as naming a
        // group.
        for (int g = 1; g <= 3; ++g) {
            for (quint32 resultCode : qAsConst(step.resultCodes)) {
                if (resultCode >= PropertyCodeGroupStep && int(resultCode & 3) == g) {
                    step.sexGroups.append(g);
                    break;
                }
            }
        }
    }
    // With group 0 alone memberGroups stays empty, which the computation and the comparison read
    // as no grouping.
    const bool groups = step.sexGroups.size() > 1;
    step.memberGroups.clear();
    if (groups)
        step.memberGroups.reserve(step.members.size());
    return VisitStatValueType(
        step.valueType,
        [&](auto tag) {
            return GatherTyped<typename decltype(tag)::Type>(step, recordSet, cursor.index, engine, abandon, stop,
                                                             groups);
        },
        [&] {
            // An undefined property: the members still count their groups, and every value is absent.
            if (!groups)
                return true;
            return VisitMembers(step, recordSet, engine, abandon, stop,
                                [&](const CRecord* record) { step.memberGroups.append(MemberSexGroup(step, record)); });
        });
}

// Gives each code the next free index in the vector of its column's type. Columns of type int32,
// double and int32 get the indices 0, 0 and 1, which makes two int32 results and one double.
bool PrepareStatResultSlots(CRecordSetWorkItemStep_BaseStat& step)
{
    step.resultSlots.clear();
    step.resultSlots.reserve(step.resultCodes.size());
    int counts[PropertyTypeNone] = {};
    for (quint32 code : qAsConst(step.resultCodes)) {
        StatResultSlot slot;
        const int index = step.resultTable ? step.resultTable->IndexOfCode(code) : -1;
        slot.type = index >= 0 ? PropertyValueTypeAt(*step.resultTable, index) : PropertyTypeNone;
        if (slot.type < PropertyTypeNone)
            slot.index = counts[slot.type]++;
        // Appended for codes without a column too, because slots and codes are paired by position.
        step.resultSlots.append(slot);
        // ComputeNumeric decides from these two flags whether to keep the values, so the slots
        // must be prepared before it runs.
        const quint32 part = code & 0xF00;
        if (part == StatisticPartMedian)
            step.medianWanted = true;
        else if (part == StatisticPartMode)
            step.modeWanted = true;
    }
    // The sizes are known only after all codes are counted, so the vectors are sized here and the
    // slot indices are valid from now on.
    for (int type = 0; type < PropertyTypeNone; ++type)
        step.resultValues.Resize(ERecordPropertyType(type), size_t(counts[type]));
    return true;
}

bool ComputeStatsByValueType(CRecordSetWorkItemStep_BaseStat& step, const std::atomic<bool>* abandon,
                             const std::atomic<bool>* stop)
{
    return VisitStatValueType(
        step.valueType,
        [&](auto tag) {
            using T = typename decltype(tag)::Type;
            // Text, bits and dates have no statistics. The step still succeeds, and their slots
            // stay as prepared, the sample count included.
            if constexpr (StatTraits<T>::numeric)
                return ComputeNumeric<T>(step, abandon, stop);
            else
                return true;
        },
        [] { return true; });
}

void WriteStatResults(CRecordPropertyValues& values, const QVector<quint32>& codes,
                      const QVector<StatResultSlot>& resultSlots, const StatTypedValues& results)
{
    const CRecordPropertyTable* table = values.Table();
    if (!table)
        return;
    // Bounded by both lists: work stopped before the slots were prepared leaves none, and nothing
    // is written.
    for (int k = 0; k < codes.size() && k < resultSlots.size(); ++k) {
        const quint32 code = codes.at(k);
        const int index = table->IndexOfCode(code);
        if (index < 0)
            continue;
        const StatResultSlot& slot = resultSlots.at(k);
        // A slot without a value passes its state on, so an error found in the work shows in the
        // row. A value whose type differs from the column's becomes an error as well, because it
        // would have to be read from another vector.
        if (slot.state != PropertyStatePresent || slot.index < 0 || PropertyValueTypeAt(*table, index) != slot.type) {
            SetPropertyState(values, index, slot.state == PropertyStatePresent ? PropertyStateError
                                                                                : ERecordPropertyState(slot.state));
            continue;
        }
        const size_t at = size_t(slot.index);
        switch (slot.type) {
        case PropertyTypeString: SetPropertyString(values, index, results.strings.at(at)); break;
        case PropertyTypeBit: SetPropertyBool(values, index, results.bits.at(at)); break;
        case PropertyTypeInt8: SetPropertyInt8ByCode(values, code, results.int8.at(at)); break;
        case PropertyTypeInt16: SetPropertyInt16ByCode(values, code, results.int16.at(at)); break;
        case PropertyTypeInt32: SetPropertyInt32ByCode(values, code, results.int32.at(at)); break;
        case PropertyTypeInt64: SetPropertyInt64ByCode(values, code, results.int64.at(at)); break;
        case PropertyTypeFloat: SetPropertyFloatByCode(values, code, results.floats.at(at)); break;
        case PropertyTypeDouble: SetPropertyDoubleByCode(values, code, results.doubles.at(at)); break;
        case PropertyTypeDate: SetPropertyDate(values, index, results.dates.at(at)); break;
        case PropertyTypeAge: SetPropertyAgeByCode(values, code, results.ages.at(at)); break;
        default: break;
        }
    }
}

bool CRecordSetWorkItemStep_BaseStat::GatherMembersValues(CRecordSet* recordSet, const std::atomic<bool>* abandon,
                                                          const std::atomic<bool>* stop)
{
    // A queue makes the gather read in slices under its lock; with a null queue VisitMembers reads
    // the records directly.
    return recordSet && GatherStatValues(*this, *recordSet, WorkQueueOf(*recordSet), abandon, stop, propertyCode);
}

void CRecordSetWorkItemStep_BaseStat::Work(CRecordSet* recordSet, const std::atomic<bool>* abandon,
                                           const std::atomic<bool>* stop, void*, qint64, quint64*)
{
    // Without codes there is nothing to compute. A gather that was stopped leaves incomplete
    // vectors, so the work must end before anything reads them.
    if (resultCodes.isEmpty() || !GatherMembersValues(recordSet, abandon, stop))
        return;
    if (PrepareStatResultSlots(*this))
        computed = ComputeStatsByValueType(*this, abandon, stop);
}

void CRecordSetWorkItemStep_StatsRecordData::DeliverResults(CRecordSetWorkItemState* baseState, ERecordType, qint32,
                                                            ETask, const CRecordSetWorkRequestPtr&, qint64, void*,
                                                            qint64, quint64*)
{
    // The cast relies on this kind of step being delivered to the state whose CreateStep made it.
    auto* state = static_cast<CRecordSetWorkItemState_StatsRecordData*>(baseState);
    state->delivered = true;
    state->resultCodes = resultCodes;
    state->resultSlots = resultSlots;
    // Moved, not copied, so the step has no results left afterwards and can deliver them once. The
    // state keeps them until ResultsReady.
    state->resultValues = std::move(resultValues);
}

CRecordSetWorkItemStep* CRecordSetWorkItemState_StatsRecordData::CreateStep(ETask task, ERecordType type,
                                                                            qint32 recordNumber,
                                                                            const CRecordSetWorkRequestPtr&, int,
                                                                            int)
{
    std::unique_ptr<CRecordSetWorkItemStep_StatsRecordData> step(new CRecordSetWorkItemStep_StatsRecordData);
    step->task = task;
    step->statsRecord = recordNumber;
    step->memberType = RecordTypeIndividual;
    // The property comes from the task itself, not from a request as in the row steps.
    step->propertyCode = task & TaskParameterMask & PropertyCodeGroupMask;
    step->sampleStatistics = recordSet->ComputeSettings().useSampleMean;
    // Points into the record set, so the columns of the stats records decide the type of each
    // result slot.
    step->resultTable = &recordSet->StatsPropertyTable();
    // A wrong record type or number gives a step without codes or members, whose Work then does
    // nothing.
    if (type != RecordTypeStats || recordNumber < 1 || recordNumber > recordSet->StatsCount())
        return step.release();
    step->members = recordSet->StatsRecord(recordNumber)->MemberList(OffspringAll);
    step->resultCodes = recordSet->PropertyCodesOfGroup(RecordTypeStats, task);
    return step.release();
}

void CRecordSetWorkItemState_StatsRecordData::ResultsReady(ERecordType type, qint32 recordNumber, ETask task,
                                                           const CRecordSetWorkRequestPtr&, qint64, void*, qint64,
                                                           quint64*)
{
    // The same test as in CreateStep, made before the record is looked up by its number.
    if (type != RecordTypeStats || recordNumber < 1 || recordNumber > recordSet->StatsCount())
        return;
    CRecordPropertyValues& values = recordSet->StatsRecord(recordNumber)->PropertyValues();
    if (delivered)
        WriteStatResults(values, resultCodes, resultSlots, resultValues);
    // What was not delivered (memory ran out) would await computation for ever.
    const CRecordPropertyTable* table = values.Table();
    if (!table)
        return;
    // Must follow the write: values already stored are no longer awaiting and are left alone,
    // while the remaining ones become errors.
    for (quint32 code : recordSet->PropertyCodesOfGroup(RecordTypeStats, task)) {
        const int index = table->IndexOfCode(code);
        if (index >= 0 && GetPropertyState(values, index) == PropertyStateAwaiting)
            SetPropertyState(values, index, PropertyStateError);
    }
}

namespace {

CRecordSetWorkItemState* CreateStatsRecordDataState(CRecordSet* recordSet, ETask, ERecordType, qint32,
                                                    const CRecordSetWorkRequestPtr&)
{
    // Gives null when memory runs out instead of throwing, so the caller must be ready for a
    // missing state.
    return new (std::nothrow) CRecordSetWorkItemState_StatsRecordData(recordSet);
}

} // namespace

void RegisterStatsRecordData()
{
    RegisterWorkItemStateCreator(TaskStatsRecordData, &CreateStatsRecordDataState);
}
