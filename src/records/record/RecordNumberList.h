#pragma once

#include <QVector>
#include <QtGlobal>

#include <algorithm>
#include <type_traits>

// A record's list of record numbers (offspring, members, families, litters) as it lies in its kind's flat list
// array (CRecordListStore): a view that reads like a QVector<qint32> and holds no memory of its own. Number is
// qint32 for a list whose entries may be changed in place (not its length), const qint32 for a read-only one.
template <typename Number>
class TRecordNumberList
{
public:
    using value_type = qint32;
    using const_iterator = const qint32*;
    using iterator = Number*;

    TRecordNumberList() = default;
    TRecordNumberList(Number* numbers, int count) : numbers(numbers), count(numbers ? count : 0) {}
    // A read-only view of a vector's numbers (a statistics record's own lists, a list a caller made), valid while
    // the vector is unchanged.
    template <typename Vector, typename = std::enable_if_t<std::is_same<Vector, QVector<qint32>>::value &&
                                                           std::is_const<Number>::value>>
    TRecordNumberList(const Vector& vector) : numbers(vector.constData()), count(vector.size())
    {
    }
    // A changeable list reads as a read-only one.
    template <typename Other, typename = std::enable_if_t<!std::is_same<Other, Number>::value>>
    TRecordNumberList(const TRecordNumberList<Other>& other) : numbers(other.data()), count(other.size())
    {
    }

    Number* begin() const { return numbers; }
    Number* end() const { return numbers + count; }
    const qint32* cbegin() const { return numbers; }
    const qint32* cend() const { return numbers + count; }
    Number* data() const { return numbers; }
    const qint32* constData() const { return numbers; }
    int size() const { return count; }
    bool isEmpty() const { return count == 0; }
    qint32 at(int i) const { return numbers[i]; }
    Number& operator[](int i) const { return numbers[i]; }
    qint32 value(int i, qint32 fallback = 0) const { return i >= 0 && i < count ? numbers[i] : fallback; }
    qint32 first() const { return numbers[0]; }
    qint32 last() const { return numbers[count - 1]; }
    bool contains(qint32 number) const { return std::find(cbegin(), cend(), number) != cend(); }
    QVector<qint32> ToVector() const { return QVector<qint32>(cbegin(), cend()); }

    friend bool operator==(const TRecordNumberList& list, const QVector<qint32>& vector)
    {
        return std::equal(list.cbegin(), list.cend(), vector.cbegin(), vector.cend());
    }
    friend bool operator!=(const TRecordNumberList& list, const QVector<qint32>& vector) { return !(list == vector); }

private:
    Number* numbers = nullptr;
    int count = 0;
};

using CRecordNumberList = TRecordNumberList<const qint32>;
using CRecordNumberSpan = TRecordNumberList<qint32>;
