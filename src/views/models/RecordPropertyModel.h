#pragma once

#include "OurModel.h"

#include "RecordSetWorkPriorityHint.h"

#include <QHash>
#include <QMap>
#include <QModelIndexList>
#include <QPair>
#include <QStringList>

#include <climits>

// Models with one row per property: a first column "Field" with the property's heading, then value columns
// (one per statistic of the rows' codes, or one per record). The selection stays on its property through
// every change of the rows.
class CRecordPropertyModel : public CRecordModel
{
    Q_OBJECT
public:
    using CRecordModel::CRecordModel;

    virtual int RowCount() const;
    int ColumnCount() const override { return headerLabels.size(); }
    // The code a cell shows; 0 for the "Field" column and outside the table.
    quint32 CellCode(int row, int column) const;
    // The cells of columns firstColumn..lastColumn that show a code: a view repaints only the columns in view,
    // which matters with a column per record of a million.
    QVector<QModelIndex> IndexesOfCode(quint32 code, int firstColumn = 1, int lastColumn = INT_MAX) const;
    // The priority hint for the visible block: false when the current hint still fits, else true with the new
    // hint (null: none).
    virtual bool BuildPriorityHint(QSharedPointer<CRecordSetWorkPriorityHint>& hint,
                                   const CRecordSetWorkPriorityHintPtr& current,
                                   int firstRow, int firstColumn, int lastRow, int lastColumn) const;
    // The cell codes that a finished task fills.
    virtual QVector<quint32> PropertyCodesOfTask(ERecordType type, qint32 id, ETask task,
                                                 quint32 discriminator) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    COurDelegate* CreateDelegate(QObject* parent) const override;

protected:
    virtual void Cell(QVariant& result, const QModelIndex& index, int role, int column, quint32 rowCode,
                      quint32 cellCode) const = 0;
    virtual void HorizontalHeader(QVariant& result, int role, int section) const;
    // Which value column's codes a column shows.
    virtual int ColumnKind(int column) const { return column; }

    // Rows and value columns from property codes; codes of statistics go to the column of their statistic.
    void BuildPropertyRows(const QVector<quint32>& codes);
    void ClearPropertyRows();
    // The selection by property code around a change of the rows.
    void SavePropertySelection();
    void RestorePropertySelection();
    // "Field": the heading of a row's code for a record type, or of a result column.
    void FieldCell(QVariant& result, const QModelIndex& index, int role, const QString& heading) const;
    // "Field" of a record type's property: its column heading. The statistics records' tables hold each
    // statistic's code but not the code of the row that gathers a property's statistics for a sex: that row
    // is headed by the property and the sex, as the charts name its statistics without the statistic. Rows
    // whose symbols are alike (both generation numbers are "GN") are headed by their words instead.
    void RecordTypeFieldCell(QVariant& result, const QModelIndex& index, int role, ERecordType type) const;
    // The tasks that fill the codes of the visible block's cells that the record type has.
    QVector<ETask> TasksOfRows(ERecordType type, int firstRow, int firstColumn, int lastRow, int lastColumn) const;

    QStringList headerLabels;
    QVector<quint32> rowCodes;
    QHash<QPair<int, int>, quint32> cellCodes;
    QHash<quint32, QPair<int, int>> cellOfCode;
    QMap<int, QString> sectionHeadings;

private:
    // The heading of a row's code in a label style.
    QString RowHeading(ERecordType type, quint32 rowCode, bool symbolic) const;

    QModelIndexList savedIndexes;
    QVector<QPair<quint32, int>> savedPlaces;
    // The rows' labels in the label style they were made in, made when first asked after the rows changed: the
    // "Field" column is painted often, and telling labels apart compares every row's.
    mutable QStringList fieldLabels;
    mutable int fieldLabelStyle = -1;
};
