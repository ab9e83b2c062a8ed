#pragma once

// What the tests of failed thread starts share: a pedigree large enough for every thread of a save and an
// opening, the rows of failures, and file bytes.

#include "SimulationEngine.h"
#include "SimulationRecipes.h"

#include "RecordSet.h"

#include <QFile>
#include <QStringList>
#include <QtTest>

// Fills the record set with a simulated pedigree of more than 65,536 records (the refusal of a save is then
// checked on a thread beside the writing, and the opening checks its records side by side); an error text.
inline QString BuildThreadedPedigree(CRecordSet& set)
{
    QString error, warning;
    QStringList messages;
    GenerateSimulatedPopulation(set, error, nullptr, warning, messages, WideRecipe(50000));
    return error;
}

inline int RecordTotal(const CRecordSet& set)
{
    int records = 0;
    for (int type = 0; type < RecordTypeCount; ++type)
        records += set.RecordCount(ERecordType(type));
    return records;
}

// Rows of failures as CmnSetThreadStartFailureForTest takes them: none; each start of the operation alone;
// every start from the first on, and from the middle on.
inline void AddThreadStartFailureRows(int starts)
{
    QTest::addColumn<int>("startsBefore");
    QTest::addColumn<int>("count");
    QTest::newRow("none") << -1 << 1;
    for (int start = 0; start < starts; ++start)
        QTest::addRow("start %d", start) << start << 1;
    QTest::newRow("every start") << 0 << -1;
    if (starts > 2)
        QTest::addRow("from start %d on", starts / 2) << starts / 2 << -1;
}

inline QByteArray ThreadTestFileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
