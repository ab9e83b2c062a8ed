#pragma once

// Installs the state creators of the record analyses (pedigree analysis, ancestors, descendants, general
// relations, families, litters, statistics-record individuals and data, the role statistics and relationship
// matrices); called once at start-up, before any work is queued.
void RegisterRecordAnalyses();
