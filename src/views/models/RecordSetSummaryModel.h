#pragma once

#include "RecordSummaryModel.h"

#include "CmnBitArray.h"

// All records of one type of the record set, as the main listing shows them: filtered by the filter word and
// "Tagged only", sorted by the sort code (0: record-number order), with tags and a marker.
class CRecordSetSummaryModel : public CRecordSummaryModel
{
    Q_OBJECT
public:
    using CRecordSummaryModel::CRecordSummaryModel;

    // Resets the model onto the records of a type of a record set (null: none); tags and marker are cleared.
    void SetRecordSet(const QSharedPointer<CRecordSet>& recordSet, ERecordType type);

    ERecordType RecordType() const override { return recordType; }

    bool TaggedOnly() const { return taggedOnly; }
    // The owner reorders after changing it.
    void SetTaggedOnly(bool on) { taggedOnly = on; }
    const CCmnBitArray& Tags() const { return tags; }
    bool IsTagged(qint32 number) const { return tags.TestBit(number); }
    // Set or clear tags; the changed rows are repainted. Returns whether anything changed.
    bool SetTagged(qint32 number, bool tagged);
    bool SetTaggedList(const QVector<qint32>& numbers, bool tagged);
    qint32 Marker() const { return marker; }
    // Moves the marker (0 clears it) and repaints the rows of the old and the new marker.
    void SetMarker(qint32 number);

protected:
    bool MakeRowsSpec(CRecordRowsSpec& spec) const override;
    void HeaderCell(QVariant& result, int role, quint32 code) const override;
    void Cell(QVariant& result, const QModelIndex& index, int role, qint32 recordNumber,
              quint32 code) const override;
    void VerticalHeaderCell(QVariant& result, int role, int row, qint32 recordNumber) const override;

private:
    void ApplyRecordHighlights(QVariant& result, int role, qint32 number) const;
    void RepaintRows(int first, int last);

    ERecordType recordType = RecordTypeNone;
    CCmnBitArray tags;
    bool taggedOnly = false;
    qint32 marker = 0;
};
