#pragma once

// The deep and wide herdbook of a breed club, shared by the benchmarks: yearly cohorts of 20,000 births (the
// first one founders), each sire drawn uniformly from the last 5,000 males born in earlier years and each dam
// from the last 20,000 females; 0.5% unknown sires, 0.5% unknown dams and 0.2% immigrants with both parents
// unknown. At a million animals that is 50 cohorts, 49 generations and about 240,000 sires of about 4
// offspring each. The same seed gives the same herdbook.

#include "RecordSet.h"

#include <QString>
#include <QTextStream>
#include <QVector>

#include <algorithm>
#include <random>
#include <vector>

struct DeepWideHerdbook
{
    QVector<CParentsEntry> parents; // entry 0 is (0, 0); parents before their offspring
    std::vector<char> male;
    std::vector<int> year; // cohort of each animal, 0 for the founders
};

constexpr int DeepWideCohort = 20000;
constexpr int DeepWideSirePool = 5000;
constexpr int DeepWideDamPool = 20000;

// n animals in cohorts of 20,000 (the last one smaller when n is not a multiple).
inline DeepWideHerdbook MakeDeepWideHerdbook(int n, quint64 seed = 20261214)
{
    std::mt19937_64 random(seed);
    DeepWideHerdbook book;
    book.parents.reserve(n + 1);
    book.parents.append(CParentsEntry{0, 0});
    book.male.assign(size_t(n) + 1, 0);
    book.year.assign(size_t(n) + 1, 0);
    std::vector<int> males;
    std::vector<int> females;
    for (int first = 1, year = 0; first <= n; first += DeepWideCohort, ++year) {
        const int last = std::min(n, first + DeepWideCohort - 1);
        // Parents are born in earlier years: the pools are those at the cohort's start.
        const size_t malePool = std::min<size_t>(DeepWideSirePool, males.size());
        const size_t femalePool = std::min<size_t>(DeepWideDamPool, females.size());
        const size_t malesBefore = males.size();
        const size_t femalesBefore = females.size();
        for (int i = first; i <= last; ++i) {
            CParentsEntry entry{0, 0};
            if (malePool > 0 && femalePool > 0) {
                const quint64 roll = random() % 1000;
                if (roll >= 2) { // 0.2% immigrants
                    entry.sire = males[malesBefore - 1 - size_t(random() % malePool)];
                    entry.dam = females[femalesBefore - 1 - size_t(random() % femalePool)];
                    if (roll < 7)
                        entry.sire = 0;
                    else if (roll < 12)
                        entry.dam = 0;
                }
            }
            book.parents.append(entry);
            const bool isMale = random() & 1;
            book.male[size_t(i)] = isMale;
            book.year[size_t(i)] = year;
            (isMale ? males : females).push_back(i);
        }
    }
    return book;
}

// The herdbook as the text of a comma-separated file an import reads: identifier, sire, dam, sex and date of
// birth (within the animal's year), unknown parents left empty.
inline QString DeepWideHerdbookCsv(const DeepWideHerdbook& book, int firstYear = 1970)
{
    QString text;
    text.reserve((book.parents.size()) * 40);
    QTextStream stream(&text);
    stream << "ID,Sire,Dam,Sex,Born\n";
    for (int i = 1; i < book.parents.size(); ++i) {
        const CParentsEntry& entry = book.parents[i];
        stream << "DW" << i << ',';
        if (entry.sire)
            stream << "DW" << entry.sire;
        stream << ',';
        if (entry.dam)
            stream << "DW" << entry.dam;
        stream << ',' << (book.male[size_t(i)] ? 'M' : 'F') << ',' << firstYear + book.year[size_t(i)] << '-'
               << QString::number(1 + (i / 28) % 12).rightJustified(2, '0') << '-'
               << QString::number(1 + i % 28).rightJustified(2, '0') << '\n';
    }
    stream.flush();
    return text;
}
