#pragma once

#include "RecordSetWorkItemState.h"

#include <QString>
#include <QVector>

class CoefficientCalculator;
class CRecordSetExtendedWorkResults_RelationshipMatrices;

// Task 0x54000000: the additive (1), dominance (2) or gametic (3, "Genomic") relationship matrix of chosen
// individuals and their relatives ("ANCESTORGENERATIONS", "DESCENDANTGENERATIONS", negative: all), computed
// in the work buffer over the relatives' local pedigree; with "INCLUDEANCESTORS" false only the chosen
// individuals' cells are kept.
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
// a heap copy of the whole matrix without chosen records, else the chosen records' cells alone. The span is
// the calculator's dimension over N. False (insufficient memory marked when the copy fails) otherwise.
bool BuildRelationshipMatrixResult(CRecordSetExtendedWorkResults_RelationshipMatrices& result,
                                   const CoefficientCalculator& calculator, const qint32* records, qint32 N,
                                   const QVector<qint32>* chosen);

// What the inspector shows in place of a result whose insufficient-memory flag is set.
QString InsufficientMemoryText();

void RegisterRelationshipMatrices();
