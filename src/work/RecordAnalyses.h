#pragma once

// Installs the state creators of the record analyses (pedigree analysis, descendants, families, litters and
// statistics-record individuals); called once at start-up, before any work is queued.
void RegisterRecordAnalyses();
