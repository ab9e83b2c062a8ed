#pragma once

#include "CoefficientStore.h"
#include "KVWeightTable.h"

#include "CmnDateSpan.h"

#include <QMap>
#include <QPair>
#include <QString>
#include <QVariant>
#include <QVector>

#include <atomic>

class CRecordSet;
class WorkBufferArena;
struct CParentsEntry;
struct CRecordSetComputeSettings;

// The sub-computations of RunPopulationMetrics, one bit each.
enum : quint32 {
    PopulationCarrierShare = 0x1,
    PopulationAlleleRetention = 0x2,
    PopulationGenomeUniqueness = 0x4,
    PopulationFounderGenomeUniqueness = 0x8,
    PopulationUniquenessDetail = 0x10,
    PopulationContributionDetail = 0x20,
    PopulationGeneDrop = 0x3F,
    PopulationFounderContributions = 0x40,
    PopulationFe = 0x80,
    PopulationFg = 0x100,
    PopulationFa = 0x200,
    PopulationInfluentialAncestors = 0x400,
    PopulationCoefficients = 0x800,
    PopulationKVWeights = 0x1000,
    PopulationMeanKinship = 0x2000,
    PopulationKV = 0x4000,
    PopulationPU = 0x8000
};

// A local individual: its record number (0 for an inserted unknown parent) and, for an inserted unknown
// parent, the local index of its child, negated when the unknown parent is the dam.
struct PopulationIdentity
{
    qint32 record = 0;
    qint32 aux = 0;
};

struct InfluentialAncestor
{
    qint32 local = 0;
    double contribution = 0.0;
};

// One run over the requested individuals (the reference) and their ancestors (the analysed pedigree). The
// arrays live in the work buffer of the run's arena; per-founder arrays are indexed by founder position,
// per-non-founder arrays by non-founder position, the two detail matrices row by row (one row of founder
// count doubles per non-founder). Local indices run from 1 to N, parents before offspring.
struct PopulationAnalysisContext
{
    quint32 flags = 0;
    QString message;

    qint32 collectedCount = 0;
    qint32* collectedIds = nullptr;
    qint32 N = 0;
    CParentsEntry* parents = nullptr;          // [0..N]
    PopulationIdentity* identities = nullptr; // [0..N]
    qint32 referenceCount = 0;
    qint32* sortedReferenceIds = nullptr;
    qint32* referenceMembers = nullptr;        // non-founders, founder parents, childless founders
    qint32 unknownParentCount = 0;
    qint32 founderCount = 0;
    qint32* founders = nullptr;
    qint32* founderToRealFounder = nullptr;
    qint32 realFounderCount = 0;
    qint32* realFounders = nullptr;
    qint32* unknownParents = nullptr;
    qint32 nonFounderCount = 0;
    qint32* nonFounders = nullptr;
    qint32 founderParentsInReferenceCount = 0;
    qint32* founderParentsInReference = nullptr;
    qint32 childlessFounderCount = 0;
    qint32* childlessFounders = nullptr;
    qint32 maleCount = 0;
    qint32* males = nullptr;
    qint32 femaleCount = 0;
    qint32* females = nullptr;
    qint32* malePositions = nullptr;
    qint32* femalePositions = nullptr;

    double* carrierShare = nullptr;
    double* alleleRetention = nullptr;
    double* genomeUniqueness = nullptr;
    // NaN where neither of the founder's alleles was ever copied.
    double* founderGenomeUniqueness = nullptr;
    double* uniquenessDetail = nullptr;
    double* contributionDetail = nullptr;
    double* founderContribution = nullptr;
    double fe = 0.0;
    double fg = 0.0;
    double fa = 0.0;
    double faLowerBound = 0.0;
    double faUpperBound = 0.0;
    qint32 influentialAncestorCount = 0;
    InfluentialAncestor* influentialAncestors = nullptr;

    CoefficientCalculator calculator;
    const CoefficientCalculator* calculatorInUse = nullptr;
    double* meanKinship = nullptr;
    double meanKinshipSum = 0.0;
    double* kv = nullptr;
    double kvSum = 0.0;
    // The members' KV weights as the table gives them.
    double* kvWeight = nullptr;
    KVWeightTable kvWeightingTable;
    // The binary exponent of the largest weight, the members' and the offspring's (ScaledKVWeight).
    int kvWeightExponent = 0;
    // The sum of the members' scaled KV weights.
    double totalKVWeight = 0.0;
    double* pu = nullptr;
    // The analysed pedigree keeps every parent its members have in the record set.
    bool closed = false;
    // Helper threads of a gene drop without details; -1: as many as the worker-thread limit and the size of the
    // drop suit.
    int geneDropHelpers = -1;

    // Inputs the step copies under the engine lock: the "Age If^Living" of requested individuals (sorted by
    // record number) and the KV weightings text.
    QVector<QPair<qint32, CCmnDateSpan>> ages;
    QString kvWeightingsText;
};

// Runs the selected sub-computations (flags closed first: fe needs the contributions, fg also the allele
// retention; the closed word is written back). True when each succeeded, also when there is no real
// founder or no non-founder (nothing computed). Everything is reserved in the arena; a failure that is no
// cancellation leaves the arena's out-of-memory flag raised, except a KV weighting text error (the message).
bool RunPopulationMetrics(PopulationAnalysisContext& context, const CRecordSet& recordSet,
                          const std::atomic<bool>* abandon, const std::atomic<bool>* stop, WorkBufferArena& arena,
                          const QVector<qint32>& requestedIds, qint32 generations, qint32 rounds, qint32 threshold,
                          quint32* flags);

// Raises the arena's out-of-memory flag for a failure that needed more room than the buffer had.
void MarkExhausted(WorkBufferArena& arena);

// F of every local individual (entries 0..N, F[0] = 0): the record set's full-depth values when the analysed
// pedigree is closed and they are there, else computed with the arena. False when stopped or out of room.
bool PopulationInbreeding(const PopulationAnalysisContext& context, const CRecordSet& recordSet,
                          const std::atomic<bool>* abandon, const std::atomic<bool>* stop, WorkBufferArena& arena,
                          double* F);

// The gene-drop rounds and genome uniqueness threshold of an analysis.
struct GeneDropParameters
{
    qint32 rounds = 0;
    qint32 threshold = 0;
};

// A request's "GENEDROPROUNDS" and "GENEDROPGENOMEUNIQUENESSTHRESHOLD", each the compute settings' value when the
// request has none or names no number (rounds also when below 1); rounds are bounded to the range the document
// settings accept, the threshold to -100 .. the largest threshold they accept.
GeneDropParameters ReadGeneDropParameters(const QMap<QString, QVariant>& parameters,
                                          const CRecordSetComputeSettings& settings);

// The threshold of unique alleles: 0 means 1, -p means p percent (at most 100) of the non-founders, at least 1.
qint32 GeneDropUniquenessThreshold(qint32 threshold, qint32 nonFounderCount);

// A KV weight relative to the largest: weights are relative, and KV and the offspring's weighted mean kinship
// are ratios of weighted sums, which neither overflow nor fall under their zero guards, whatever the weights'
// scale, once the largest weight is between 1 and 2. Scaled by a power of two, which rounds nothing, the ratios
// are to the last bit those of the weights as given wherever their sums did not overflow or underflow.
double ScaledKVWeight(const PopulationAnalysisContext& context, double weight);

// A hypothetical offspring of two local individuals, from the additive relationships of the calculator.
double OffspringSelfRelationship(const CoefficientCalculator& calculator, qint32 sire, qint32 dam);
double OffspringRelationship(const CoefficientCalculator& calculator, qint32 i, qint32 sire, qint32 dam);
double OffspringMeanKinship(const PopulationAnalysisContext& context, qint32 sire, qint32 dam);
double OffspringWeightedMeanKinship(const PopulationAnalysisContext& context, qint32 sire, qint32 dam);
