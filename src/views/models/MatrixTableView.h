#pragma once

#include "RecordTableViews.h"

class COurDelegate;

// The view of a matrix model: the program's delegate, and clickable headers that highlight the sections of the
// selection and report clicks, which the owning pane answers by marking the row or column.
class CRecordSetMatrixTableView : public COurTableView
{
    Q_OBJECT
public:
    explicit CRecordSetMatrixTableView(QWidget* parent = nullptr);

    COurDelegate* Delegate() const { return delegate; }

signals:
    void SignalHeaderSectionClicked(Qt::Orientation eOrientation, int nSection);

private slots:
    void Slot_sectionClicked_HorzHeader(int nSection);
    void Slot_sectionClicked_VertHeader(int nSection);

private:
    COurDelegate* delegate = nullptr;
};
