#pragma once

#include "RecordPropertyModel.h"

class CRecordPropertyTable;
class CRecordSetExtendedWorkResults_RecordGroup;

// The result columns of one record's row in a record-group result, one property per row.
class CRecordSetExtendedWorkResultsPropertyModel : public CRecordPropertyModel
{
    Q_OBJECT
public:
    using CRecordPropertyModel::CRecordPropertyModel;

    // Resets onto a record set (null: none), dropping the results.
    void SetRecordSet(const QSharedPointer<CRecordSet>& recordSet);
    // Shows the row of a record (0: none) of results produced by a task, keeping the selected property: one row
    // per code that the results' columns or their record type hold, in order and once each (the results' own
    // columns when there are no codes).
    void SetResults(const QSharedPointer<CRecordSetExtendedWorkResults_RecordGroup>& results, ETask task,
                    qint32 recordNumber, const QVector<quint32>& codes = QVector<quint32>());

    ERecordType RecordType() const override;
    ERecordPropertyType PropertyValueType(quint32 code) const override;
    int PropertyDisplayFormat(quint32 code) const override;
    bool BuildPriorityHint(QSharedPointer<CRecordSetWorkPriorityHint>& hint,
                           const CRecordSetWorkPriorityHintPtr& current,
                           int firstRow, int firstColumn, int lastRow, int lastColumn) const override;
    QVector<quint32> PropertyCodesOfTask(ERecordType type, qint32 id, ETask task,
                                         quint32 discriminator) const override;

protected:
    void Cell(QVariant& result, const QModelIndex& index, int role, int column, quint32 rowCode,
              quint32 cellCode) const override;

private:
    const CRecordPropertyTable* Columns() const;

    QSharedPointer<CRecordSetExtendedWorkResults_RecordGroup> results;
    ETask task = TaskNone;
    qint32 recordNumber = 0;
};
