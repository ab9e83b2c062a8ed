#pragma once

#include "RecordSetWorkItemState.h"

#include <QString>
#include <QVector>

class CoefficientCalculator;
class CRecordSetExtendedWorkResults_RelationshipMatrices;

// Task 0x54000000: the additive (1), dominance (2) or gametic (3, "Genomic") relationship matrix of chosen
// individuals and their relatives ("ANCESTORGENERATIONS", "DESCENDANTGENERATIONS", negative: all), computed
// over the relatives' local pedigree: with "INCLUDEANCESTORS" the whole table, straight into the result's own
// memory with the work buffer as scratch; without, in the work buffer, and only the chosen individuals' cells
// are kept.
class CRecordSetWorkItemStep_RelationshipMatrices : public CRecordSetWorkItemStep
{
public:
    explicit CRecordSetWorkItemStep_RelationshipMatrices(const CRecordSetWorkRequestPtr& request);
    void Work(CRecordSet* recordSet, const std::atomic<bool>* abandon, const std::atomic<bool>* stop, void* workBuffer,
              qint64 workBufferSize, quint64* peakUse) override;

private:
    QVector<qint32> chosen;
    qint32 ancestorGenerations = 0;
    qint32 descendantGenerations = 0;
    qint32 matrixType = 0;
    bool includeAncestors = false;
};

// Fills the result from a calculator over local positions 1..N (records[k] the record number at position k):
// without chosen records the whole matrix, computed in the result's own store (the calculator must be it),
// else a copy of the chosen records' cells alone. The span is the calculator's dimension over N. False
// (insufficient memory marked when the copy's store cannot be allocated) otherwise.
bool BuildRelationshipMatrixResult(CRecordSetExtendedWorkResults_RelationshipMatrices& result,
                                   const CoefficientCalculator& calculator, const qint32* records, qint32 N,
                                   const QVector<qint32>* chosen);

// What the inspector shows in place of a result whose insufficient-memory flag is set.
QString InsufficientMemoryText();

void RegisterRelationshipMatrices();
