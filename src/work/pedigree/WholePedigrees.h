#pragma once

#include "RecordSet.h"

#include <QVector>

#include <atomic>
#include <memory>
#include <vector>

class CWorkProgressPacer;

// Values of every individual's whole pedigree (all generations), for the pedigree analysis of pairs whose
// pedigree the generation limit does not cut: then every figure of the pair follows from its parents' values
// here, except the number of distinct ancestors. That one is counted from sets of ancestors kept per sire: a
// pair's ancestors are those of its sire, of its dam line's dams and of their sires, and a few thousand sires
// father a herdbook of a million, so that each set is made once and then merged in a few cycles per member,
// where a walk waits on memory for every ancestor. For the pairs whose pedigree the limit cuts, the ancestor
// occurrences of every individual within the limit follow from its parents' within one generation less, and so
// do the generations seen and complete, capped at the limit: the counts of a pair then need no walk either.
//
// Made in one pass, parents first, from the record set's parents table and full-depth inbreeding; it holds
// both (shared, not copied), so that it can tell whether they are still the record set's: any change to them
// gives the record set new data.
class CWholePedigrees
{
public:
    struct CValues
    {
        qint32 height = 0;       // generations above the record, 0 when it has no known parent
        qint32 missing = -1;     // generations up to the nearest record, itself included, that lacks a parent
        qint64 paths = 0;        // ancestor occurrences over every path (saturating)
        double ancestralF = 0.0; // ancestral inbreeding to maximum depth
    };

    // Sets of ancestors are kept for pedigrees of at most so many generations: deeper ones have long dam lines
    // whose sires' sets overlap mostly, so that merging them costs more than walking.
    static constexpr qint32 MaxSetHeight = 48;

    ~CWholePedigrees();
    // The record set's values, made now when it has none for its present parents and inbreeding (other threads
    // wait for them); null when it keeps no full-depth inbreeding, numbers a parent after its offspring, has too
    // little memory, or the pacer stopped the pass. They are made only for a pair whose parents' sire lines (a
    // dam where the sire is unknown) are no deeper than MaxSetHeight: the sets would not serve a deeper one, whose
    // analysis alone should not wait for their making; it walks, unless another pair made them.
    static std::shared_ptr<const CWholePedigrees> Of(const CRecordSet& recordSet, CWorkProgressPacer& pacer,
                                                     CParentsEntry pair);

    const CValues& Values(qint32 record) const { return values[size_t(record)]; }
    // The values of an individual of the pair (each a record number, or 0: unknown), from the parents' values in
    // the order of operations of the pedigree analysis walk, sire first: bit for bit the walk's.
    CValues Combined(CParentsEntry pair) const;
    // The ancestor occurrences of every individual (by record number) within so many generations, saturating as
    // SaturatingAdd does: in one pass per generation over the individuals, each individual's from its
    // parents' within one generation less. Made the first time a number of generations is asked for, while other
    // threads asking wait; the last number asked for is kept. Null when the pacer stopped the passes or memory is
    // short.
    class COccurrences;
    std::shared_ptr<const COccurrences> OccurrencesWithin(qint32 generations, CWorkProgressPacer& pacer) const;
    // The values of a pair within a limit (not negative) as the pedigree analysis walk gives them, bit for bit: the
    // height and the distance to the nearest record lacking a parent where the limit reaches them (the height
    // capped at it, the distance -1 beyond it), and the ancestor occurrences within it; the ancestral inbreeding
    // stays the whole pedigree's. Below a limit of 2 no occurrences are needed, from 2 on those within
    // limit - 1 generations.
    CValues CombinedWithin(CParentsEntry pair, qint32 limit, const COccurrences* within) const;
    CParentsEntry Parents(qint32 record) const
    {
        return {Valid(parents.at(record).sire), Valid(parents.at(record).dam)};
    }
    double F(qint32 record) const { return inbreeding.at(record); }
    // The distinct records among the sire and the dam (0: unknown) and all their ancestors; -1 when their
    // pedigrees are too deep, or their sets too costly to merge or to make within a few walks' work.
    qint32 CountAncestors(qint32 sire, qint32 dam) const;

private:
    enum class EMade { Done, Stopped, Unusable };
    explicit CWholePedigrees(const CRecordSet& recordSet);
    bool Matches(const CRecordSet& recordSet) const;
    EMade Make(CWorkProgressPacer& pacer);
    qint32 Valid(qint32 record) const { return record >= 1 && record <= n ? record : 0; }
    // The set of a sire and its ancestors (its count first), made when missing; null when it cannot be had.
    const qint32* SetOf(qint32 sire, qint64& work) const;
    // The members of the union of the sire's and the dam's sets into the thread's list (only counted without
    // listing); -1 when it cannot be had, -2 when merging would cost too much for what it gives.
    qint64 Merge(qint32 sire, qint32 dam, qint64& work, bool listing) const;

    const QVector<CParentsEntry> parents;
    const QVector<double> inbreeding;
    const qint32 n;
    bool usable = false;
    std::vector<CValues> values;
    // Per individual, its set once made (TooCostly when it cannot be), and the members all sets may still take.
    std::unique_ptr<std::atomic<const qint32*>[]> sets;
    mutable std::atomic<qint64> setSpace{0};
    // The occurrences last asked for.
    mutable std::shared_ptr<const COccurrences> occurrences;
};
