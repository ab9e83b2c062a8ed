/*
 * Finds a record number's position in a group's number list, through an array offset by the
 * smallest number or, for thinly spread numbers, a hash. BuildRecordGroup derives the bounds and
 * index from recordNumbers and has to run again whenever those change, since IndexOfId only reads
 * them.
 */
#include "RecordGroup.h"

#include "RecordPropertyValues.h"

#include <algorithm>

int CRecordGroup::IndexOfId(qint32 recordNumber) const
{
    // Rejecting numbers below the minimum also keeps the slot computed below from going negative.
    if (recordNumbers.isEmpty() || recordNumber < minimum || recordNumber > maximum)
        return -1;
    if (sparse)
        return sparseIndex.value(recordNumber, -1);
    // The index is checked too: a group whose numbers were replaced without a rebuild must not read past it.
    const qint64 slot = qint64(recordNumber) - minimum;
    return slot < denseIndex.size() ? denseIndex.at(int(slot)) : -1;
}

void CRecordGroup::Clear()
{
    recordNumbers = QVector<qint32>();
    minimum = 0;
    maximum = 0;
    sparse = false;
    denseIndex = QVector<qint32>();
    sparseIndex = QHash<qint32, qint32>();
}

void BuildRecordGroup(CRecordGroup& group)
{
    const QVector<qint32>& numbers = group.recordNumbers;
    if (numbers.isEmpty()) {
        // An index left over from earlier numbers would answer for records the group no longer holds.
        group.Clear();
        return;
    }
    const auto range = std::minmax_element(numbers.cbegin(), numbers.cend());
    group.minimum = *range.first;
    group.maximum = *range.second;
    const int count = numbers.size();
    const double span = double(group.maximum) - double(group.minimum);
    // Numbers 1, 50 and 101 give 3 / 100 = 0.03, so a hash; twenty numbers over that span give
    // 0.2, so an array of 101 slots. Equal bounds skip the division by zero.
    group.sparse = group.maximum > group.minimum && double(count) / span <= 0.15;
    if (group.sparse) {
        group.denseIndex = QVector<qint32>();
        QHash<qint32, qint32> index;
        index.reserve(qMax(1, int(count * 1.1)));
        // A repeated number keeps its last position, in either index.
        for (int position = 0; position < count; ++position)
            index.insert(numbers.at(position), position);
        index.squeeze();
        group.sparseIndex = std::move(index);
    } else {
        // Gaps stay -1, the same answer as for numbers out of range.
        QVector<qint32> index(int(qint64(group.maximum) - group.minimum + 1), -1);
        for (int position = 0; position < count; ++position)
            index[numbers.at(position) - group.minimum] = position;
        group.denseIndex = std::move(index);
        group.sparseIndex = QHash<qint32, qint32>();
    }
}

CTypedRecordGroup::CTypedRecordGroup() = default;

CTypedRecordGroup::~CTypedRecordGroup()
{
    recordType = RecordTypeNone;
    group.Clear();
    // Rows go before columns, whatever the members' declaration order.
    rows.reset();
    columns.reset();
}
