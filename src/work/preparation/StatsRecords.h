#pragma once

class CCmnBitArray;
class CRecordSet;
class CWorkProgressPacer;

// Statistics records: one per period of birth that holds an individual (by the date grouping: 0 century,
// 1 decade, 2 half decade, 3 year, 4 quarter, 5 month), then one for the whole population, each with its
// member lists and counts; their statistics columns wait for the work engine. Built on the GUI thread with
// the work threads stopped. With tagged-only set only the tagged individuals count. The user may cancel
// through the pacer: the build then leaves no statistics records and returns false.
bool BuildStatsRecords(CRecordSet& recordSet, int grouping, const CCmnBitArray& tags, bool taggedOnly,
                       CWorkProgressPacer& pacer);
// Drops every statistics record with the engine's queued work and cached results for them.
void ClearStatsRecords(CRecordSet& recordSet);
