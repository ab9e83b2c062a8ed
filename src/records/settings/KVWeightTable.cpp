#include "KVWeightTable.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

// Sorts one sex's entries and returns false when there are none; sets its mean and first weights.
bool FinishList(QVector<KVWeightTable::Entry>& list, double* meanWeight, double* firstWeight)
{
    if (list.isEmpty())
        return false;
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
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        const QChar separator = line.contains(QLatin1Char(',')) ? QLatin1Char(',') : QLatin1Char('\t');
        const QStringList fields = line.split(separator);
        if (fields.size() < 3)
            continue;
        const QString sex = fields.at(0).toUpper();
        if (sex.isEmpty())
            continue;
        QVector<Entry>* list = nullptr;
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
        // A weight of infinity or NaN would poison every mean and ranking built on the table.
        if (!ok || !std::isfinite(weight))
            continue;
        list->append(Entry(age, weight));
    }
    if (maleWeights.isEmpty() && femaleWeights.isEmpty())
        return bothSexesRequired ? QStringLiteral("No weightings found") : QString();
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
    if (!KVAgeLess(list.first().first, age))
        return list.first().second;
    if (!KVAgeLess(age, list.last().first))
        return list.last().second;
    const auto next = std::upper_bound(list.begin(), list.end(), age, [](CCmnDateSpan value, const Entry& entry) {
        return KVAgeLess(value, entry.first);
    });
    return (next - 1)->second;
}
