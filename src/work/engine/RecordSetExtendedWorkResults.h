#pragma once

#include "RecordGroup.h"
#include "RecordPropertyTable.h"
#include "RecordPropertyValues.h"

#include <QSharedPointer>
#include <QString>

// The results of one analysis as the requesters read them: filled by the steps without the engine lock,
// stamped and cached under it, never changed after delivery. Readers test the message, then the
// insufficient-memory flag, before anything else.
class CRecordSetExtendedWorkResults
{
public:
    CRecordSetExtendedWorkResults() = default;
    virtual ~CRecordSetExtendedWorkResults() = default;
    CRecordSetExtendedWorkResults(const CRecordSetExtendedWorkResults&) = delete;
    CRecordSetExtendedWorkResults& operator=(const CRecordSetExtendedWorkResults&) = delete;

    // Estimate in bytes of what the results hold; the results cache charges it against its budget.
    virtual qint64 MemoryUsage() const { return 0; }

    qint64 elapsedMilliseconds = 0;
    bool insufficientMemory = false;
    QString message;
    // Highest extent of the large work buffer that the computation reached; -1 when it used none.
    qint64 workBufferUsed = -1;
};

using CRecordSetExtendedWorkResultsPtr = QSharedPointer<CRecordSetExtendedWorkResults>;

// The result of waiting for data: it only has to exist once the awaited properties are computed.
class CRecordSetExtendedWorkResults_Bool : public CRecordSetExtendedWorkResults
{
public:
    bool value = false;
};

// One row of computed values over a table of its own.
class CRecordSetExtendedWorkResults_Row : public CRecordSetExtendedWorkResults
{
public:
    ~CRecordSetExtendedWorkResults_Row() override;
    // The size of the value buffer; 0 while the values are unbound.
    qint64 MemoryUsage() const override;

    CRecordPropertyValues values;
    CRecordPropertyTable table;
};

// A group of records with an optional row of values per member; the typed group may outlive the result.
class CRecordSetExtendedWorkResults_RecordGroup : public CRecordSetExtendedWorkResults
{
public:
    CRecordSetExtendedWorkResults_RecordGroup();
    // The group's indexes and record numbers, plus the rows when they exist (in 64 bits: a million rows of a
    // few kilobytes exceed 32 bits).
    qint64 MemoryUsage() const override;

    QSharedPointer<CTypedRecordGroup> typedGroup;
    // Shown beside the rows: what the listing lacks, such as coefficients the work buffer could not hold.
    QString note;
};
