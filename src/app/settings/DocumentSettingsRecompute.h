#pragma once

#include "ConfigureRecordSet.h"

struct DocumentGeneralSettings;
struct MatingValueSettings;

// What an edit of a document's settings makes the configuration pass compute again: (record type, task)
// pairs, and its two flags (recompute everything; drop the cached results), which are only ever set here.
CRecordCodePairs ListRecomputeForGeneralSettings(const DocumentGeneralSettings& edited,
                                                 const DocumentGeneralSettings& current, bool* recomputeAll,
                                                 bool* dropCache);
// Changed mating values or KV weightings invalidate every cached mate ranking: no pairs, the cache goes.
CRecordCodePairs ListRecomputeForMatingValues(const MatingValueSettings& edited, const MatingValueSettings& current,
                                              bool* dropCache);
