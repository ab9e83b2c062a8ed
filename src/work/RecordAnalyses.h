#pragma once

// Installs the state creators of the record analyses (pedigree analysis, descendants, general relations,
// families, litters and statistics-record individuals); called once at start-up, before any work is queued.
void RegisterRecordAnalyses();
