#pragma once

#include <QSharedPointer>

class CRecordSetExtendedWorkResults_MateRecommendations;
class CRecordSetExtendedWorkResults_RecordGroup;

// The results list of mate recommendations for the group summary model: one row per recommended pair, in rank
// order, numbered by rank (a group without a record type). Columns: "Rank", the combined score, the offspring
// criteria, the sire and the dam (record numbers, shown as their names), the parental criteria, then the parents'
// value columns in sire and dam pairs, each only when the results name its code. The rows' values lie in
// blocks, not one allocation per row. Null when memory runs out.
QSharedPointer<CRecordSetExtendedWorkResults_RecordGroup>
MateRecommendationRows(const CRecordSetExtendedWorkResults_MateRecommendations& results);
