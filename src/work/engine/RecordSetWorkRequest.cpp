/*
 * Decides whether two work requests are equal, with cheap scalar and size checks ahead of the
 * identifier and parameter contents.
 */
#include "RecordSetWorkRequest.h"

#include <cstring>

bool CRecordSetWorkRequest::operator==(const CRecordSetWorkRequest& other) const
{
    return discriminator == other.discriminator && recordIds.size() == other.recordIds.size() &&
           parameters.size() == other.parameters.size() && options == other.options && SameIdsAndParameters(other);
}

bool CRecordSetWorkRequest::SameIdsAndParameters(const CRecordSetWorkRequest& other) const
{
    const int count = recordIds.size();
    if (count != other.recordIds.size())
        return false;
    // Above 1000 identifiers, 517 and count - 10 (at least 991) are valid positions; a match here
    // settles nothing, since the memcmp below still compares the full list.
    if (count > 1000) {
        for (int position : {0, 517, count - 10}) {
            if (recordIds.at(position) != other.recordIds.at(position))
                return false;
        }
    }
    if (count > 0 && std::memcmp(recordIds.constData(), other.recordIds.constData(), size_t(count) * sizeof(qint32)))
        return false;
    return parameters == other.parameters;
}

bool SameWorkRequest(const CRecordSetWorkRequestPtr& a, const CRecordSetWorkRequestPtr& b)
{
    // Past this check both pointers are non-null and can be dereferenced.
    if (!a || !b)
        return !a && !b;
    return a == b || *a == *b;
}
