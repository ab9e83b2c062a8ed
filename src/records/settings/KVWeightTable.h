#pragma once

#include "CmnDateSpan.h"

#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

// The parsed KV weightings: reproductive weights by sex and age, a step function of age.
struct KVWeightTable
{
    using Entry = QPair<CCmnDateSpan, double>;

    // Most lines a table may have: one line per sex and age, even of every month of a long life.
    static constexpr int MaxLines = 10000;

    QVector<Entry> maleWeights;   // sorted by age
    QVector<Entry> femaleWeights; // sorted by age
    double maleMeanWeight = 1.0;
    double femaleMeanWeight = 1.0;
    double maleFirstWeight = 1.0;
    double femaleFirstWeight = 1.0;
    double meanFirstWeight = 1.0;

    // Lines of sex, age and weight (split at commas, or at tabs when a line has no comma); lines that
    // form no entry are skipped. Returns "No weightings found", "No male weightings found" or
    // "No female weightings found" when both sexes are required and missing, else an empty text.
    // Refuses, leaving the table empty, a text of more than MaxLines lines, a weight that is negative or not
    // finite, or weights whose sum is not, naming the line ("Line 3: the weight -2 is negative"), and weights
    // that are all zero: weights are relative, so these leave nothing to weigh by.
    QString Parse(const QString& text, bool bothSexesRequired);
    // The weight of the last entry at or below the age, clamped to the first and last entries; the
    // sex's mean weight for an unknown age or a sex without entries.
    double WeightAt(bool male, CCmnDateSpan age) const;
};

// Ages in order of their length in days; the unknown span ranks above every other age.
bool KVAgeLess(CCmnDateSpan a, CCmnDateSpan b);

// The lines of a KV weightings file (CmnReadTextFileLines), refusing as well a file of more than
// KVWeightTable::MaxLines lines or of far more bytes than such lines take, which is read no further.
QStringList ReadKVWeightingsFileLines(const QString& path, bool* ok, QString* error);
