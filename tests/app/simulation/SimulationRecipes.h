#pragma once

// Simulation settings shared by the simulation tests and benchmarks.

#include "SimulationSettings.h"

// The digest (PedigreeDigest) of the defaults at 2,000 individuals, the same on every build and machine.
constexpr quint64 kDefaults2000Digest = 9441132157480945931ull;

inline SimulationSettings DefaultsRecipe(int size)
{
    SimulationSettings settings;
    settings.populationSize = size;
    return settings;
}

// Many founders, fast turnover: few generations.
inline SimulationSettings WideRecipe(int size)
{
    SimulationSettings settings = DefaultsRecipe(size);
    settings.foundingSires = 1000;
    settings.foundingSuperSires = 1;
    settings.foundingDams = 1000;
    settings.birthRate = 0.45;
    settings.deathRate = 0.30;
    return settings;
}

// Few founders breeding young and briefly, slow growth: about 280 generations at 1,000,000 individuals.
inline SimulationSettings DeepRecipe(int size)
{
    SimulationSettings settings = DefaultsRecipe(size);
    settings.foundingSires = 50;
    settings.foundingSuperSires = 5;
    settings.foundingDams = 100;
    settings.birthRate = 0.10;
    settings.deathRate = 0.08;
    settings.minAgeOfDam = 1;
    settings.minAgeOfSire = 1;
    settings.maxAgeOfDam = 3;
    settings.maxAgeOfSire = 4;
    return settings;
}
