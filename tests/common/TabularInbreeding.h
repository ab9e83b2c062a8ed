#pragma once

// The inbreeding coefficients of a pedigree by the tabular method: the whole relationship matrix, row by row,
// parents before offspring. Quadratic in time and memory: the reference for the faster computations on small
// pedigrees.

#include "RecordSet.h"

#include <vector>

// parents[1..n] as (sire, dam) record numbers, 0 unknown, every parent below its offspring; F[0] is 0.
inline std::vector<double> TabularInbreeding(const CParentsEntry* parents, int n)
{
    std::vector<double> a(size_t(n + 1) * size_t(n + 1), 0.0);
    auto at = [&](int i, int j) -> double& { return a[size_t(i) * size_t(n + 1) + size_t(j)]; };
    std::vector<double> F(size_t(n) + 1, 0.0);
    for (int i = 1; i <= n; ++i) {
        const int s = parents[i].sire;
        const int d = parents[i].dam;
        for (int j = 1; j < i; ++j) {
            const double value = 0.5 * ((s ? at(j, s) : 0.0) + (d ? at(j, d) : 0.0));
            at(i, j) = at(j, i) = value;
        }
        F[size_t(i)] = (s && d) ? 0.5 * at(s, d) : 0.0;
        at(i, i) = 1.0 + F[size_t(i)];
    }
    return F;
}
