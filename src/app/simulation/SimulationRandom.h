#pragma once

#include <QtGlobal>

// The simulation's own random generator: a multiply-with-carry generator of two 16-bit lags, seeded the same
// way on every run, so that a set of simulation parameters always yields the same pedigree on every build and
// machine. Integer arithmetic only, apart from one multiplication that makes a uniform double.
class SimulationRandom
{
public:
    SimulationRandom() = default;

    quint32 NextUint()
    {
        z = 36969u * (z & 65535u) + (z >> 16);
        w = 18000u * (w & 65535u) + (w >> 16);
        return (z << 16) + w;
    }

    // Strictly between 0 and 1.
    double NextUniform() { return (NextUint() + 1.0) * 2.328306435454494e-10; }

private:
    quint32 z = 987;
    quint32 w = 9874;
};
