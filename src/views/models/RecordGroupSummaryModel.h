#pragma once

#include "RecordSummaryModel.h"

class CRecordPropertyValues;
class CRecordSetExtendedWorkResults_RecordGroup;
struct CRecordPropertyDefinition;

// The item data of a value of a result row: a record number column names its record, other values are
// formatted by their type and display format.
void ResultValueItemData(QVariant& result, const QModelIndex& index, int role, const CRecordPropertyValues& row,
                         int definition, const CRecordSet& recordSet, const PreferenceAndHighlightSettings& settings);

// The records of an analysis result's record group with the result's own columns: "Result#" first, then the
// owner's columns that apply to the records or are columns of the result. A group without a record type (the
// pairs of mate recommendations, MateRecommendationRows) lists its result rows by their numbers, unfiltered,
// sorted by the result's columns.
class CRecordGroupSummaryModel : public CRecordSummaryModel
{
    Q_OBJECT
public:
    using CRecordSummaryModel::CRecordSummaryModel;

    // Resets the model onto a record set (null: none), dropping the results.
    void SetRecordSet(const QSharedPointer<CRecordSet>& recordSet);
    // The owner's three column lists (CollectViewPropertyCodes); applied with the next results.
    void SetColumnCodeLists(const QVector<quint32>& identity, const QVector<quint32>& stored,
                            const QVector<quint32>& computed);
    // Applies the column lists to the results held now: a reset only when the columns change.
    void ApplyColumnCodeLists();
    // Resets the model onto new results (null: none) and rebuilds the columns.
    void SetResults(const QSharedPointer<CRecordSetExtendedWorkResults_RecordGroup>& results);
    const QSharedPointer<CRecordSetExtendedWorkResults_RecordGroup>& Results() const { return results; }

    ERecordType RecordType() const override;
    ERecordPropertyType PropertyValueType(quint32 code) const override;
    int PropertyDisplayFormat(quint32 code) const override;

signals:
    void SignalResultsChanged();

protected:
    bool MakeRowsSpec(CRecordRowsSpec& spec) const override;
    void HeaderCell(QVariant& result, int role, quint32 code) const override;
    void Cell(QVariant& result, const QModelIndex& index, int role, qint32 recordNumber,
              quint32 code) const override;
    // Takes new results within a model reset.
    void TakeResults(const QSharedPointer<CRecordSetExtendedWorkResults_RecordGroup>& newResults);

private:
    void RebuildColumns();
    QVector<quint32> ResultColumnCodes() const;
    // The definition of a result column, or null.
    const CRecordPropertyDefinition* ResultColumn(quint32 code) const;
    // The result row of a record, or null.
    const CRecordPropertyValues* ResultRow(qint32 recordNumber) const;
    void ResultCell(QVariant& result, const QModelIndex& index, int role, const CRecordPropertyValues& row,
                    quint32 code) const;

    QVector<quint32> codeLists[3];
    QSharedPointer<CRecordSetExtendedWorkResults_RecordGroup> results;
};
