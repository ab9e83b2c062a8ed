/*
 * Maps record numbers to their positions in a list and builds that mapping in bounded pieces. An
 * indexer first finds the smallest and largest number, picks a vector or a hash from them, places
 * the positions in containers of its own, and moves the result into the group with the last piece.
 * Until then lookups in the group answer from its previous index.
 */
#include "RecordGroup.h"

#include "RecordPropertyValues.h"

#include <algorithm>
#include <limits>

int CRecordGroup::IndexOfId(qint32 recordNumber) const
{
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
    // Assigning new containers lets go of the old memory, which clearing a QVector in place may
    // keep as capacity.
    recordNumbers = QVector<qint32>();
    minimum = 0;
    maximum = 0;
    sparse = false;
    denseIndex = QVector<qint32>();
    sparseIndex = QHash<qint32, qint32>();
}

void BuildRecordGroup(CRecordGroup& group)
{
    CRecordGroupIndexer indexer(group);
    while (!indexer.Step(std::numeric_limits<int>::max())) {
    }
}

// Each stage takes its work off count and the loop carries the rest into the next stage, so one
// large count can finish everything. With a count of zero or less nothing advances.
bool CRecordGroupIndexer::Step(int count)
{
    const QVector<qint32>& numbers = group.recordNumbers;
    const int total = numbers.size();
    while (count > 0) {
        switch (stage) {
        case EStage::Range: {
            if (total == 0) {
                // An index left over from earlier numbers would answer for records the group no longer holds.
                group.Clear();
                stage = EStage::Done;
                break;
            }
            // Comparing the remainder with count first keeps position + count from overflowing
            // when count is the largest int.
            const int end = total - position <= count ? total : position + count;
            count -= end - position;
            if (position == 0)
                minimum = maximum = numbers.at(0);
            for (; position < end; ++position) {
                minimum = qMin(minimum, numbers.at(position));
                maximum = qMax(maximum, numbers.at(position));
            }
            if (position < total)
                break;
            const double span = double(maximum) - double(minimum);
            // Ten numbers over a span of 100 give 0.1 and go to the hash; twenty give 0.2 and get
            // the vector. Testing maximum > minimum first keeps a span of 0 out of the division.
            sparse = maximum > minimum && double(total) / span <= 0.15;
            if (sparse)
                sparseIndex.reserve(qMax(1, int(total * 1.1)));
            else
                denseIndex.reserve(int(qint64(maximum) - minimum + 1));
            position = 0;
            stage = sparse ? EStage::Place : EStage::Fill;
            break;
        }
        case EStage::Fill: {
            const int size = int(qint64(maximum) - minimum + 1);
            const int piece = qMin(count, size - denseIndex.size());
            denseIndex.insert(denseIndex.end(), piece, -1);
            count -= piece;
            if (denseIndex.size() == size)
                stage = EStage::Place;
            break;
        }
        case EStage::Place: {
            const int end = total - position <= count ? total : position + count;
            count -= end - position;
            // A number that occurs twice keeps its later position, in the hash as in the vector.
            if (sparse) {
                for (; position < end; ++position)
                    sparseIndex.insert(numbers.at(position), position);
            } else {
                for (; position < end; ++position)
                    denseIndex[numbers.at(position) - minimum] = position;
            }
            if (position < total)
                break;
            if (sparse)
                sparseIndex.squeeze();
            group.minimum = minimum;
            group.maximum = maximum;
            group.sparse = sparse;
            group.denseIndex = std::move(denseIndex);
            group.sparseIndex = std::move(sparseIndex);
            stage = EStage::Done;
            break;
        }
        case EStage::Done: return true;
        }
    }
    // The last piece may use up count exactly, so the loop can end without reaching the Done case.
    return stage == EStage::Done;
}

CTypedRecordGroup::CTypedRecordGroup() = default;

CTypedRecordGroup::~CTypedRecordGroup()
{
    recordType = RecordTypeNone;
    group.Clear();
    rows.reset();
    columns.reset();
}
