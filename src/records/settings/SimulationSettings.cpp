/*
 * Stores the simulation parameters as one compact binary block and checks them on the way back.
 * The number visitor and the permission visitor define the layout for both directions, and
 * equality is decided by comparing the saved blocks. Loading reads everything into a scratch
 * object, then tests the stream and the ranges before the caller's settings change. The
 * settings-group exchange wraps that block and falls back to the defaults.
 */
#include "SimulationSettings.h"

#include "SettingsBlock.h"

#include "CmnSettingsGroup.h"

#include <QDataStream>

namespace {

constexpr quint8 kSimulationTag = 0x91;

// Every field in stored order: the integers, the doubles, then the six permissions as flag bits.
template <typename Settings, typename Visit>
void ForEachNumber(Settings& s, Visit visit)
{
    // The member's type sets the stored width: four 4-byte, one 2-byte and eight 1-byte integers,
    // then eight 8-byte doubles, make 90 bytes. Changing a type or the order therefore changes the
    // format.
    visit(s.populationSize);
    visit(s.foundingSires);
    visit(s.foundingSuperSires);
    visit(s.foundingDams);
    visit(s.startingYear);
    visit(s.maxLittersPerDamPerYear);
    visit(s.maxLitterSize);
    visit(s.maxAgeAtDeath);
    visit(s.maxAgeOfDam);
    visit(s.minAgeOfDam);
    visit(s.maxAgeOfSire);
    visit(s.minAgeOfSire);
    visit(s.minYearsBetweenLitters);
    visit(s.sexRatio);
    visit(s.superSireChance);
    visit(s.superSireFactor);
    visit(s.immigrationRate);
    visit(s.sireOutcrossChance);
    visit(s.damOutcrossChance);
    visit(s.deathRate);
    visit(s.birthRate);
}

template <typename Settings, typename Visit>
void ForEachPermission(Settings& s, Visit visit)
{
    // The number is the bit position in the stored byte, so it must stay fixed for each
    // permission.
    visit(s.allowParentOffspring, 0);
    visit(s.allowGrandparentOffspring, 1);
    visit(s.allowFullSibs, 2);
    visit(s.allowHalfSibs, 3);
    visit(s.allowAuntUncleNieceNephew, 4);
    visit(s.allowFirstCousins, 5);
}

// False for a NaN value, since both comparisons fail.
bool Within(double value, double low, double high) { return value >= low && value <= high; }

bool IsFraction(double value) { return Within(value, 0.0, 1.0); }

bool InRange(const SimulationSettings& s)
{
    const bool agesInRange = Within(s.maxAgeAtDeath, 1, 110) && Within(s.maxAgeOfDam, 1, 110)
        && Within(s.minAgeOfDam, 1, 110) && Within(s.maxAgeOfSire, 1, 110) && Within(s.minAgeOfSire, 1, 110)
        && Within(s.minYearsBetweenLitters, 1, 110);
    // The founding counts have only a lower bound here.
    return Within(s.populationSize, 100, 20000000) && s.foundingSires >= 1 && s.foundingSuperSires >= 1
        && s.foundingDams >= 1 && Within(s.startingYear, 1, 2500) && Within(s.maxLittersPerDamPerYear, 1, 100)
        && Within(s.maxLitterSize, 1, 100) && agesInRange && IsFraction(s.sexRatio) && IsFraction(s.superSireChance)
        && Within(s.superSireFactor, 1.0, 10000.0) && IsFraction(s.immigrationRate)
        && IsFraction(s.sireOutcrossChance) && IsFraction(s.damOutcrossChance) && IsFraction(s.deathRate)
        && IsFraction(s.birthRate);
}

quint8 PermissionBits(const SimulationSettings& settings)
{
    quint8 bits = 0;
    // Full sibs and half sibs allowed alone give 4 + 8 = 12.
    ForEachPermission(settings, [&bits](bool value, int bit) { bits |= quint8(value ? 1u << bit : 0u); });
    return bits;
}

} // namespace

bool SimulationSettings::operator==(const SimulationSettings& other) const
{
    // A field left out of the visitors would be ignored here too. Doubles must match bit for bit,
    // so 0.0 and -0.0 count as different.
    return SaveSimulationSettings(*this) == SaveSimulationSettings(other);
}

QByteArray SaveSimulationSettings(const SimulationSettings& settings)
{
    QByteArray block;
    QDataStream out(&block, QIODevice::WriteOnly);
    StartSettingsBlock(out, kSimulationTag);
    ForEachNumber(settings, [&out](auto value) { out << value; });
    out << PermissionBits(settings);
    return block;
}

bool LoadSimulationSettings(SimulationSettings* settings, const QByteArray& block)
{
    QDataStream in(block);
    if (!OpenSettingsBlock(in, kSimulationTag))
        return false;
    SimulationSettings read;
    ForEachNumber(read, [&in](auto& value) { in >> value; });
    // Stays zero if the stream has already failed; the status check below then rejects the block.
    quint8 bits = 0;
    in >> bits;
    // Undoes PermissionBits: 12 sets bits 2 and 3 and clears the other permissions.
    ForEachPermission(read, [bits](bool& value, int bit) { value = (bits >> bit) & 1; });
    if (in.status() != QDataStream::Ok || !InRange(read))
        return false;
    *settings = read;
    return true;
}

void ExchangeSimulationSettings(SimulationSettings* settings, const CCmnSettingsGroup& group,
                                const SimulationSettings& defaults)
{
    QByteArray block;
    if (group.IsSave())
        block = SaveSimulationSettings(*settings);
    // On a load the fallback is an empty array, which fails the header check and so leads to the
    // defaults.
    group.ExchangeByteArray(QString(), &block, QByteArray());
    if (!group.IsSave() && !LoadSimulationSettings(settings, block))
        *settings = defaults;
}
