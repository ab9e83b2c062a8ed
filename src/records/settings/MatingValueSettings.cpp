/*
 * Compares composite mate-ranking settings and turns them into a tagged byte block and back. One
 * visitor function walks the doubles in both directions, so the write order and the read order
 * cannot drift apart; the weightings text follows them. A load fills a scratch object and copies
 * it out only once the whole block has passed.
 */
#include "MatingValueSettings.h"

#include "SettingsBlock.h"

#include <QDataStream>

#include <cmath>

namespace {

constexpr quint8 kMateTag = 0x9D;

// The ten doubles in stored order.
template <typename Settings, typename Visit>
void ForEachDouble(Settings& s, Visit visit)
{
    // The flag tells a limit from a weight. This order is the stored layout, so moving or
    // inserting a line changes how existing blocks are read.
    visit(s.offspringInbreedingLimit, true);
    visit(s.puLimit, true);
    visit(s.parentalMKWeight, false);
    visit(s.parentalKVWeight, false);
    visit(s.parentalMKDeltaWeight, false);
    visit(s.offspringGDDeltaWeight, false);
    visit(s.offspringGVDeltaWeight, false);
    visit(s.parentalGUWeight, false);
    visit(s.parentalPUWeight, false);
    visit(s.offspringInbreedingWeight, false);
}

} // namespace

bool MatingValueSettings::operator==(const MatingValueSettings& other) const
{
    const double mine[] = {offspringInbreedingLimit, puLimit, parentalMKWeight, parentalKVWeight,
                           parentalMKDeltaWeight, offspringGDDeltaWeight, offspringGVDeltaWeight,
                           parentalGUWeight, parentalPUWeight, offspringInbreedingWeight};
    const double theirs[] = {other.offspringInbreedingLimit, other.puLimit, other.parentalMKWeight,
                             other.parentalKVWeight, other.parentalMKDeltaWeight, other.offspringGDDeltaWeight,
                             other.offspringGVDeltaWeight, other.parentalGUWeight, other.parentalPUWeight,
                             other.offspringInbreedingWeight};
    for (int i = 0; i < 10; ++i) {
        // The negated test makes a NaN on either side count as different.
        if (!(std::fabs(mine[i] - theirs[i]) <= 1e-12))
            return false;
    }
    return kvWeightsText == other.kvWeightsText;
}

QByteArray SaveMatingValueSettings(const MatingValueSettings& settings)
{
    QByteArray block;
    QDataStream out(&block, QIODevice::WriteOnly);
    StartSettingsBlock(out, kMateTag);
    ForEachDouble(settings, [&out](double value, bool) { out << value; });
    out << settings.kvWeightsText;
    return block;
}

bool LoadMatingValueSettings(MatingValueSettings* settings, const QByteArray& block)
{
    QDataStream in(block);
    if (!OpenSettingsBlock(in, kMateTag))
        return false;
    MatingValueSettings read;
    bool inRange = true;
    // Limits are fractions up to 1; weights go up to 10 in the dialog.
    ForEachDouble(read, [&in, &inRange](double& value, bool isLimit) {
        in >> value;
        // Negated so that NaN is refused too; 1.5 passes as a weight but not as a limit.
        if (!(value >= 0.0 && value <= (isLimit ? 1.0 : 10.0)))
            inRange = false;
    });
    in >> read.kvWeightsText;
    // A read past the end leaves the stream in an error state, so one check covers the reads
    // above.
    if (in.status() != QDataStream::Ok || !inRange)
        return false;
    *settings = read;
    return true;
}
