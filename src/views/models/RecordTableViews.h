#pragma once

#include "RecordTypes.h"
#include "RecordSetWorkPriorityHint.h"

#include "CmnTableView.h"

#include <QHash>
#include <QSharedPointer>

class COurDelegate;
class CRecordSet;
class QTimer;

// Base of the program's table views.
class COurTableView : public CCmnTableView
{
    Q_OBJECT
public:
    using CCmnTableView::CCmnTableView;
};

// A view of a record model that steers the background work: on paint it registers the visible block as its
// priority hint (only when the block's content changed), and when a piece of work finishes it repaints exactly
// the cells that the work filled. It withdraws its hint and queued work when it gets another record set or
// goes, so that no completion reaches it afterwards.
class CRecordModelTableView : public COurTableView
{
    Q_OBJECT
public:
    // Takes ownership of the delegate.
    CRecordModelTableView(COurDelegate* delegate, const QString& settingsPrefix, QWidget* parent = nullptr);
    ~CRecordModelTableView() override;

    COurDelegate* Delegate() const { return delegate; }
    const QString& SettingsPrefix() const { return settingsPrefix; }
    // The record set the view requests work of (null: none).
    void SetRecordSet(const QSharedPointer<CRecordSet>& recordSet);
    const QSharedPointer<CRecordSet>& RecordSet() const { return recordSet; }
    int RequesterTag() const { return requesterTag; }
    const CRecordSetWorkPriorityHintPtr& CurrentHint() const { return currentHint; }

    // Column widths by property code (columns of code 0 keep theirs) or by column number.
    static void RestoreColumnWidths(QTableView* view, const QHash<int, qint16>& widths);
    static void RestoreColumnWidthsByIndex(QTableView* view, const QHash<int, qint16>& widths);

public slots:
    void Slot_WorkCompleted(ERecordType eRecordType, int nID, ETask eTask, quint32 u32Discriminator);

protected:
    void paintEvent(QPaintEvent* event) override;
    // The hint of the visible block: false when the current hint still fits, else true with the new hint
    // (null: none).
    virtual bool BuildPriorityHint(QSharedPointer<CRecordSetWorkPriorityHint>& hint,
                                   const CRecordSetWorkPriorityHintPtr& current, int firstColumn, int firstRow,
                                   int lastColumn, int lastRow) const;
    virtual void UpdateCompletedCells(ERecordType type, int id, ETask task, quint32 discriminator);

private:
    void RegisterHint(const CRecordSetWorkPriorityHintPtr& hint);
    // Hands the current hint to the engine unless a work thread holds its lock; then again a little later.
    void SendHint();
    void Withdraw();

    COurDelegate* delegate = nullptr;
    QSharedPointer<CRecordSet> recordSet;
    QString settingsPrefix;
    int requesterTag = -1;
    CRecordSetWorkPriorityHintPtr currentHint;
    QTimer* hintRetry = nullptr;
};

// The view of summary models: visible records and the recompute groups of visible columns, the selected
// record first. With sorting enabled, the heading's arrow stays on the column of the property the model sorts
// by when columns come, go or move, and shows nowhere when no column holds it.
class CRecordSummaryModelTableView : public CRecordModelTableView
{
    Q_OBJECT
public:
    CRecordSummaryModelTableView(const QString& settingsPrefix, QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;

protected:
    bool BuildPriorityHint(QSharedPointer<CRecordSetWorkPriorityHint>& hint,
                           const CRecordSetWorkPriorityHintPtr& current, int firstColumn, int firstRow,
                           int lastColumn, int lastRow) const override;
    void UpdateCompletedCells(ERecordType type, int id, ETask task, quint32 discriminator) override;
    // Keeps the row headings wide enough for the largest grouped row number and a marker: the header
    // measures only the rows in view.
    void updateGeometries() override;

private:
    void ShowSortedColumn();
};

// The view of property models, without row headings.
class CRecordPropertyModelTableView : public CRecordModelTableView
{
    Q_OBJECT
public:
    CRecordPropertyModelTableView(const QString& settingsPrefix, QWidget* parent = nullptr);

protected:
    bool BuildPriorityHint(QSharedPointer<CRecordSetWorkPriorityHint>& hint,
                           const CRecordSetWorkPriorityHintPtr& current, int firstColumn, int firstRow,
                           int lastColumn, int lastRow) const override;
    void UpdateCompletedCells(ERecordType type, int id, ETask task, quint32 discriminator) override;
};
