#pragma once

#include "RecordPropertyModel.h"

#include "RecordSetExtendedWorkResults.h"
#include "RecordSetWorkRequest.h"

// The properties of records of the record set: one value column per record, or, in combined mode, the
// values common to all records with "Multi Valued" where they differ.
class CRecordSetPropertyModel : public CRecordPropertyModel
{
    Q_OBJECT
public:
    CRecordSetPropertyModel(const QString& requesterName, QObject* parent = nullptr);
    ~CRecordSetPropertyModel() override;

    // Resets onto a record set (null: none), withdrawing this model's requests on the old one.
    void SetRecordSet(const QSharedPointer<CRecordSet>& recordSet);
    bool IsCombined() const { return combined; }
    // Takes effect with the next SetRecords.
    void SetCombined(bool on) { combined = on; }
    // Shows the properties (codes) of records of a type, keeping the selection on its property.
    void SetRecords(ERecordType type, const QVector<qint32>& numbers, const QVector<quint32>& codes);
    const QVector<qint32>& Records() const { return recordNumbers; }
    int RequesterTag() const { return requesterTag; }

    int ColumnCount() const override;
    ERecordType RecordType() const override { return recordType; }
    bool BuildPriorityHint(QSharedPointer<CRecordSetWorkPriorityHint>& hint,
                           const CRecordSetWorkPriorityHintPtr& current,
                           int firstRow, int firstColumn, int lastRow, int lastColumn) const override;
    QVector<quint32> PropertyCodesOfTask(ERecordType type, qint32 id, ETask task,
                                         quint32 discriminator) const override;

public slots:
    void Slot_WorkCompleted(ERecordType eRecordType, int nID, ETask eTask, quint32 u32Discriminator);

protected:
    void Cell(QVariant& result, const QModelIndex& index, int role, int column, quint32 rowCode,
              quint32 cellCode) const override;
    void HorizontalHeader(QVariant& result, int role, int section) const override;
    int ColumnKind(int column) const override;

private:
    struct CCombinedEntry
    {
        ETask task = TaskNone;
        CRecordSetWorkRequestPtr request;
        CRecordSetExtendedWorkResultsPtr result;
    };

    bool ShowsCombined() const { return combined && recordNumbers.size() >= 2; }
    bool ShowsRecordColumns() const { return !combined && recordNumbers.size() >= 2; }
    void Withdraw();
    void RequestCombinedEntries();
    // Asks for an entry; true when its result is there.
    bool RequestEntry(CCombinedEntry& entry);

    QString requesterName;
    int requesterTag = -1;
    bool combined = false;
    ERecordType recordType = RecordTypeNone;
    QVector<qint32> recordNumbers;
    // One entry per cell code in combined mode, found by code.
    QHash<quint32, CCombinedEntry> combinedEntries;
};
