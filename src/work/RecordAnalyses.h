#pragma once

// Installs the state creators of the record analyses (pedigree analysis, descendants, general relations,
// families, litters, statistics-record individuals and data, and the role statistics); called once at start-up, before any work is queued.
void RegisterRecordAnalyses();
