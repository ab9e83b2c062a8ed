#pragma once

#include <QByteArray>

class CCmnSettingsGroup;

// The parameters of a simulated pedigree as last entered in the simulation dialog.
struct SimulationSettings
{
    SimulationSettings() = default;

    qint32 populationSize = 50000;
    qint32 foundingSires = 8;
    qint32 foundingSuperSires = 2;
    qint32 foundingDams = 10;
    qint16 startingYear = 1950;
    qint8 maxLittersPerDamPerYear = 1;
    qint8 maxLitterSize = 10;
    qint8 maxAgeAtDeath = 25;
    qint8 maxAgeOfDam = 8;
    qint8 minAgeOfDam = 2;
    qint8 maxAgeOfSire = 15;
    qint8 minAgeOfSire = 2;
    qint8 minYearsBetweenLitters = 1;
    double sexRatio = 0.5;
    double superSireChance = 0.05;
    double superSireFactor = 100.0;
    double immigrationRate = 0.01;
    double sireOutcrossChance = 0.02;
    double damOutcrossChance = 0.02;
    double deathRate = 0.08;
    double birthRate = 0.15;
    bool allowParentOffspring = false;
    bool allowGrandparentOffspring = false;
    bool allowFullSibs = false;
    bool allowHalfSibs = false;
    bool allowAuntUncleNieceNephew = false;
    bool allowFirstCousins = false;

    bool operator==(const SimulationSettings& other) const;
    bool operator!=(const SimulationSettings& other) const { return !(*this == other); }
};

QByteArray SaveSimulationSettings(const SimulationSettings& settings);
// False (settings unchanged) for a wrong tag or version, a short block, or a value outside the
// dialog's ranges.
bool LoadSimulationSettings(SimulationSettings* settings, const QByteArray& block);
// One byte array under the group's own key; a missing or undecodable block loads as the defaults.
void ExchangeSimulationSettings(SimulationSettings* settings, const CCmnSettingsGroup& group,
                                const SimulationSettings& defaults);
