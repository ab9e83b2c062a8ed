/*
 * Reads a table of weights by sex and age from text and looks up the weight for a given age. Parse
 * collects the entries of each sex, refuses unusable numbers, then has FinishList sort each list
 * and work out its mean and first weight. WeightAt relies on that order for its binary search, so
 * both use KVAgeLess. Parse reports problems as a message, and an empty string means success.
 */
#include "KVWeightTable.h"

#include "CmnTextFiles.h"

#include <algorithm>
#include <cmath>

namespace {

// Several times what a line of sex, age and weight takes.
constexpr qint64 kFileBytesPerLine = 100;

// Sorts one sex's entries and returns false when there are none; sets its mean and first weights.
bool FinishList(QVector<KVWeightTable::Entry>& list, double* meanWeight, double* firstWeight)
{
    // The outputs are left untouched for an empty list, so they keep the values of a fresh table.
    if (list.isEmpty())
        return false;
    // The sort is stable, so entries of equal age stay in the order of the text.
    std::stable_sort(list.begin(), list.end(), [](const KVWeightTable::Entry& a, const KVWeightTable::Entry& b) {
        return KVAgeLess(a.first, b.first);
    });
    double sum = 0.0;
    for (const KVWeightTable::Entry& entry : list)
        sum += entry.second;
    *meanWeight = sum / list.size();
    *firstWeight = list.first().second;
    return true;
}

} // namespace

// Orders valid ages by total days and puts invalid ones last, two invalid ones being equal. Spans
// with the same number of days but different words are ordered by word, so only identical spans
// tie.
bool KVAgeLess(CCmnDateSpan a, CCmnDateSpan b)
{
    if (!a.IsValid() || !b.IsValid())
        return a.IsValid() && !b.IsValid();
    const int daysA = CCmnDateSpan::TotalDays(a);
    const int daysB = CCmnDateSpan::TotalDays(b);
    return daysA != daysB ? daysA < daysB : a.Word() < b.Word();
}

QString KVWeightTable::Parse(const QString& text, bool bothSexesRequired)
{
    *this = KVWeightTable();
    // Counted before the text is split, so an oversized text is turned away without building its
    // list of lines. A final newline adds no line: "a\nb" and "a\nb\n" both count as 2.
    const int lineCount = text.count(QLatin1Char('\n')) + (text.endsWith(QLatin1Char('\n')) ? 0 : 1);
    if (lineCount > MaxLines) {
        return QStringLiteral("The KV weightings have %1 lines; a table has one line per sex and age, at most %2")
            .arg(lineCount)
            .arg(MaxLines);
    }
    // Clears the entries gathered so far, so a refused text does not leave half a table behind.
    const auto refuse = [this](const QString& message) {
        *this = KVWeightTable();
        return message;
    };
    const auto refuseLine = [&refuse](int index, const QString& message) {
        return refuse(QStringLiteral("Line %1: %2").arg(index + 1).arg(message));
    };
    const QStringList lines = text.split(QLatin1Char('\n'));
    double sum = 0.0;
    for (int index = 0; index < lines.size(); ++index) {
        const QString& line = lines.at(index);
        // Chosen for each line: one comma anywhere makes commas the separator, even if the line
        // also has tabs.
        const QChar separator = line.contains(QLatin1Char(',')) ? QLatin1Char(',') : QLatin1Char('\t');
        const QStringList fields = line.split(separator);
        // Lines that do not look like an entry, such as headings or blank lines, are skipped
        // without a message.
        if (fields.size() < 3)
            continue;
        const QString sex = fields.at(0).toUpper();
        if (sex.isEmpty())
            continue;
        QVector<Entry>* list = nullptr;
        // Only the first letter counts, in either case, so "m", "Male" and "M" are the same. A
        // leading space makes the line no entry.
        if (sex.at(0) == QLatin1Char('M'))
            list = &maleWeights;
        else if (sex.at(0) == QLatin1Char('F'))
            list = &femaleWeights;
        else
            continue;
        const CCmnDateSpan age = CCmnDateSpan::Parse(fields.at(1), eCmnDateUnitYears);
        if (!age.IsValid())
            continue;
        bool ok = false;
        const double weight = fields.at(2).toDouble(&ok);
        // Infinity, NaN, a number beyond the largest or a negative weight would poison every mean and value
        // weighed by the table; a word that is no number at all is no entry.
        if (!std::isfinite(weight))
            return refuseLine(index, QStringLiteral("the weight is not a finite number"));
        // Must come after the finite test: a number too large also clears ok but comes back as
        // infinity, and testing ok first would skip it silently instead of refusing it.
        if (!ok)
            continue;
        if (weight < 0)
            return refuseLine(index, QStringLiteral("the weight %1 is negative").arg(weight));
        sum += weight;
        if (!std::isfinite(sum))
            return refuseLine(index, QStringLiteral("the weights up to here add up beyond the largest number"));
        list->append(Entry(age, weight));
    }
    if (maleWeights.isEmpty() && femaleWeights.isEmpty())
        return bothSexesRequired ? QStringLiteral("No weightings found") : QString();
    // Negative weights are already refused, so a sum of zero means that each weight is zero.
    if (sum == 0)
        return refuse(QStringLiteral("Every KV weight is zero: weights are relative, so at least one must be more"));
    // FinishList stands first in the condition because it must run even when one sex may be
    // missing; with the operands swapped, the list would stay unsorted.
    if (!FinishList(maleWeights, &maleMeanWeight, &maleFirstWeight) && bothSexesRequired)
        return QStringLiteral("No male weightings found");
    if (!FinishList(femaleWeights, &femaleMeanWeight, &femaleFirstWeight) && bothSexesRequired)
        return QStringLiteral("No female weightings found");
    meanFirstWeight = (maleFirstWeight + femaleFirstWeight) / 2.0;
    return QString();
}

double KVWeightTable::WeightAt(bool male, CCmnDateSpan age) const
{
    const QVector<Entry>& list = male ? maleWeights : femaleWeights;
    if (!age.IsValid() || list.isEmpty())
        return male ? maleMeanWeight : femaleMeanWeight;
    // Ages at or below the first entry take its weight, and the next test does the same at the
    // upper end. The search below therefore has an entry on both sides.
    if (!KVAgeLess(list.first().first, age))
        return list.first().second;
    if (!KVAgeLess(age, list.last().first))
        return list.last().second;
    const auto next = std::upper_bound(list.begin(), list.end(), age, [](CCmnDateSpan value, const Entry& entry) {
        return KVAgeLess(value, entry.first);
    });
    // Weights hold from their age until the next one, with no interpolation. With 10 at one year,
    // 20 at two and 30 at three, an age of two and a half finds the three-year entry and steps
    // back to 20.
    return (next - 1)->second;
}

QStringList ReadKVWeightingsFileLines(const QString& path, bool* ok, QString* error)
{
    // Uses the same line limit as Parse, and the byte limit grows with it.
    return CmnReadTextFileLines(path, ok, error, KVWeightTable::MaxLines, KVWeightTable::MaxLines * kFileBytesPerLine);
}
