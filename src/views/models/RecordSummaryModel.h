#pragma once

#include "OurModel.h"

#include "PropertyCodeNames.h"
#include "RecordGroup.h"

#include <QHash>
#include <QModelIndexList>
#include <QPair>

#include <memory>

class CCmnBusyCursorGuard;
class CRecordRowsBuilder;
struct CRecordRowsSpec;
class QTimer;

// Models with one row per record and one column per property code. The rows keep the view's selection and
// current index on their records through every filter and sort (Reorder, InvalidateRows, Refresh). Rows are
// built on the next question after a change; large lists are filtered and sorted in slices and in the
// background (see CRecordRowsBuilder) and go on showing their old rows until the new ones are swapped in, a
// newer change superseding a build still running.
class CRecordSummaryModel : public CRecordModel
{
    Q_OBJECT
public:
    explicit CRecordSummaryModel(QObject* parent = nullptr);
    ~CRecordSummaryModel() override;

    // The column codes, duplicates removed (the first kept). The owner wraps it in a layout change with the
    // layout-change counter raised, and reorders the rows after it: a sort by a property no longer listed ends, and
    // the rows take their unsorted order.
    void SetColumnPropertyCodes(const QVector<quint32>& codes);
    const QVector<quint32>& ColumnPropertyCodes() const { return columnCodes; }
    int LayoutChangeCounter() const { return layoutChangeCounter; }
    void RaiseLayoutChangeCounter() { ++layoutChangeCounter; }
    void LowerLayoutChangeCounter() { --layoutChangeCounter; }

    quint32 SortPropertyCode() const { return sortCode; }
    Qt::SortOrder SortOrder() const { return sortOrder; }
    // Sets the sort code and order without reordering (the owner restores a stored sort before the rows).
    void SetSortKey(quint32 code, Qt::SortOrder order);
    quint32 FilterWord() const { return filterWord; }
    void SetFilterWord(quint32 word) { filterWord = word; }

    void Reorder() override;
    void InvalidateRows() override;
    void Refresh() override;
    int RecordCount() const override;
    qint32 RecordNumberAt(int row) const override;
    int RowOfRecord(qint32 recordNumber) const override;
    QVector<qint32> RecordNumbers() const override;
    // Whether new rows are being built while the old ones are shown, or handed to the views in ranges.
    bool IsBuildingRows() const { return builder != nullptr || shownRows >= 0; }
    // Gives the views at once the rows of a long list still inserted in ranges (a find must reach every row).
    void ShowAllRows();
    // Lists of up to this many candidates (four times as many in record order without a filter) are built
    // at once when asked; longer ones in slices and in the background.
    void SetForegroundRows(int count) { foregroundRows = count; }
    int ColumnOfProperty(quint32 code) const override;
    quint32 ColumnPropertyCode(int column) const override;
    int ColumnCount() const override;

    // Qt
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // Sorting again by the same column and order changes nothing; column -1 gives the unsorted order.
    void sort(int column, Qt::SortOrder order) override;

    COurDelegate* CreateDelegate(QObject* parent) const override;

signals:
    // New rows from a build that ran in slices or in the background are in place.
    void SignalRowsReady();

protected:
    // What the rows are made of; false when there are none.
    virtual bool MakeRowsSpec(CRecordRowsSpec& spec) const = 0;
    // Drops the rows and any build (within a model reset).
    void ClearRows();
    virtual void HeaderCell(QVariant& result, int role, quint32 code) const = 0;
    virtual void Cell(QVariant& result, const QModelIndex& index, int role, qint32 recordNumber,
                      quint32 code) const = 0;
    virtual void VerticalHeaderCell(QVariant& result, int role, int row, qint32 recordNumber) const;

private slots:
    void Slot_BuildRows();

private:
    void EnsureRows() const;
    // Inserts the next ranges of rows, of up to rangeRows each, into an empty listing's views; SignalRowsReady after
    // the last.
    void ShowMoreRows(int rangeRows);
    void OutOfMemory() const;
    // Stops a build of new rows and drops what it made.
    void DropBuild() const;
    // The busy cursor shows while rows are built in slices or handed to the views in ranges.
    void FollowBuildWithCursor() const;

    mutable CRecordGroup rows;
    mutable bool stale = true;
    mutable std::unique_ptr<CRecordRowsBuilder> builder;
    // The rows a build made, indexed, until the views take them.
    mutable std::unique_ptr<CRecordGroup> built;
    // Indexes the built rows in slices; none once they are indexed.
    mutable std::unique_ptr<CRecordGroupIndexer> indexer;
    // The rows the views have while a large list is inserted in ranges into an empty listing; -1 when they
    // have every row.
    mutable int shownRows = -1;
    mutable std::unique_ptr<CCmnBusyCursorGuard> busyCursor;
    QTimer* sliceTimer = nullptr;
    int foregroundRows = 20000;
    QVector<quint32> columnCodes;
    QHash<quint32, int> columnOfCode;
    int layoutChangeCounter = 0;
    quint32 sortCode = PropertyCodeRecordNumber;
    Qt::SortOrder sortOrder = Qt::AscendingOrder;
    quint32 filterWord = 0;
    QModelIndexList savedIndexes;
    QVector<QPair<qint32, int>> savedPlaces;
    // Reorder and Refresh pair up; a Reorder inside a pending one adds nothing.
    int reorderDepth = 0;
};
