#pragma once

// The twelve animals of the view tests: four founders, two generations of offspring, an animal of unknown
// sex and one whose sire is unknown; identifiers "I1" to "I12". With the inbred mating a thirteenth, "I13",
// joins them: a daughter of the full sibs 9 and 10, inbred to a quarter, whose grandparents 5 and 7 stand on
// both sides of her pedigree.

#include "../work/WorkTestPedigree.h"

#include "RecordSetWorkQueue.h"

#include <QSharedPointer>

//  1 M founder (dead)  2 F founder  3 M founder  4 F founder
//  5 M 1x2  6 F 1x2  7 F 3x4  8 M 3x4
//  9 M 5x7  10 F 5x7  11 ? 8x6  12 F 0x7 (no date of birth)
// 13 F 9x10 (with the inbred mating)
inline QVector<CTestIndividual> ViewTestIndividuals(bool inbredMating = false)
{
    const quint32 m = IndividualMaleGiven;
    const quint32 f = IndividualFemaleGiven;
    QVector<CTestIndividual> individuals{
        {0, 0, m | IndividualDeadGiven, Day(1, 1, 2000), Day(1, 1, 2009)},
        {0, 0, f, Day(2, 1, 2000), CCmnDate()},
        {0, 0, m, Day(1, 6, 2001), CCmnDate()},
        {0, 0, f, Day(3, 6, 2001), CCmnDate()},
        {1, 2, m, Day(5, 5, 2005), CCmnDate()},
        {1, 2, f, Day(5, 5, 2005), CCmnDate()},
        {3, 4, f, Day(9, 3, 2006), CCmnDate()},
        {3, 4, m, Day(9, 3, 2006), CCmnDate()},
        {5, 7, m, Day(1, 2, 2010), CCmnDate()},
        {5, 7, f, Day(1, 2, 2010), CCmnDate()},
        {8, 6, 0, Day(7, 7, 2011), CCmnDate()},
        {0, 7, f, CCmnDate(), CCmnDate()},
    };
    if (inbredMating)
        individuals.append({9, 10, f, Day(4, 4, 2013), CCmnDate()});
    return individuals;
}

inline QSharedPointer<CRecordSet> ViewTestRecordSet(QString* error, bool inbredMating = false)
{
    QSharedPointer<CRecordSet> set(new CRecordSet);
    *error = BuildTestPedigree(*set, ViewTestIndividuals(inbredMating));
    InstallWorkQueue(*set);
    return set;
}
