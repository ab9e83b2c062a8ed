#pragma once

#include <QString>
#include <QtGlobal>

class CDocumentProgress;
class CRecordSet;
class QStringList;
struct SimulationSettings;

// Fills the record set (cleared first) with a simulated pedigree: founders in the starting year, then a
// population that ages, dies, mates within itself, mates with outside partners and receives immigrants year
// by year until it holds the population size or can no longer change; then founders first, renumbering and
// the derived records, as after an import. The same settings give the same pedigree on every run and machine.
// The individuals are named by the record set's display texts and identified by integers. Returns errorText:
// empty on success, "Cancelled" when the user cancelled, "Out of memory", or what the derived-record step
// reports (its warnings go to messages; warningText stays empty). After a failure the record set is to be
// discarded. The progress, which may be null (no progress and no cancel), runs all of it through its Run: a
// CDocumentProgressDialog on a thread of its own.
QString GenerateSimulatedPopulation(CRecordSet& recordSet, QString& errorText, CDocumentProgress* progress,
                                    QString& warningText, QStringList& messages, const SimulationSettings& settings);

// The founders that the settings make: the founding sires, super sires and dams, at least one sire and one dam.
// The engine raises a population size below them to their number.
qint64 SimulationFounderCount(const SimulationSettings& settings);

// The first part of GenerateSimulatedPopulation alone: the individuals in order of creation, their record
// numbers equal to their positions, without derived records. Returns an empty text, "Cancelled" or
// "Out of memory".
QString SimulateIndividuals(CRecordSet& recordSet, CDocumentProgress* progress, const SimulationSettings& settings);

// For tests: the individuals' record allocations after `recordsBefore` more fail as when memory runs out;
// negative: none fails.
void SetSimulationRecordFailureForTest(qint64 recordsBefore);
