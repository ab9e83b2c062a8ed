#pragma once

#include "MatingValueSettings.h"

#include <QtGlobal>

// The range of gene-drop rounds the document settings accept and the analyses run.
constexpr qint32 GeneDropRoundsMin = 1000;
constexpr qint32 GeneDropRoundsMax = 250000;
// The range of the genome uniqueness threshold (at most this many carriers make an allele unique).
constexpr qint32 GenomeUniquenessThresholdMax = 1000;

// The record set's copy of the computation part of the document settings, with the document defaults.
struct CRecordSetComputeSettings
{
    // Grouping and tagged-only choice of the last build of the statistics records.
    quint8 statsDateGrouping = 3;
    bool statsTaggedOnly = false;
    // Generations the pedigree analysis walks; negative: all.
    qint32 inbreedingGens = 16;
    bool ancestralInbreeding = false;
    bool pedigreeMetrics = true;
    // Per-sex results of the role statistics.
    bool offspringGenderSpecificMetrics = true;
    // The statistics switched on, one bit each: range 0x1, median 0x2, mean 0x4, mode 0x8, standard deviation
    // 0x10, variance 0x20, coefficient of variation 0x40 (range, mean and standard deviation by default).
    quint32 enabledStatistics = 0x15;
    // Statistics of samples (divide by n - 1).
    bool useSampleMean = false;
    // Maternal and paternal columns beside the combined ones in ancestor listings.
    bool separatedMaternalPaternalMetrics = true;
    // Value kind of coefficient matrices: 0 double, 1 single precision, 2 fixed point.
    quint32 matrixDataRepresentation = 1;
    MatingValueSettings matingValues;
    // Gene-drop rounds and genome uniqueness threshold of the population analyses whose request names none.
    qint32 geneDropRounds = 5000;
    qint32 genomeUniquenessThreshold = 1;
    // Column-set role masks: main list, relations, statistics, tooltip.
    quint32 roleMasks[4] = {0xFFFFFD, 0xFFFFFD, 0xFFFFFD, 0xFFFFFD};
    // Size of the work engine's large buffer in bytes (200 MiB).
    quint64 workBufferSize = 0xC800000;
    // Label style of headings: symbols ("F") and concise forms ("COI").
    bool symbolicLabels = true;
    bool conciseLabels = true;
};
