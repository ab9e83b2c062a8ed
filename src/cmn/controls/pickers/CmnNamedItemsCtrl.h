#pragma once

#include "CmnCtrl.h"

class QListWidgetItem;

// A composite control for a list of named items with buttons to add, delete, rename, update, move and
// tag them. Each slot passes the event on to an operation that a subclass provides.
class CCmnNamedItemsCtrl : public CCmnCtrl
{
    Q_OBJECT
public:
    using CCmnCtrl::CCmnCtrl;

public slots:
    void Slot_clicked_Add() { OnAdd(); }
    void Slot_clicked_Delete() { OnDelete(); }
    void Slot_clicked_Rename() { OnRename(); }
    void Slot_clicked_Update() { OnUpdate(); }
    void Slot_currentRowChanged(int row) { OnCurrentRowChanged(row); }
    // Passes on the item's row; an item outside any list is ignored.
    void Slot_itemDoubleClicked(QListWidgetItem* item);
    void Slot_clicked_MoveUp() { OnMoveUp(); }
    void Slot_clicked_MoveDown() { OnMoveDown(); }
    void Slot_clicked_ToggleTag() { OnToggleTag(); }

protected:
    virtual void OnAdd() = 0;
    virtual void OnDelete() = 0;
    virtual void OnRename() = 0;
    virtual void OnUpdate() = 0;
    virtual void OnCurrentRowChanged(int row) = 0;
    virtual void OnItemDoubleClicked(int row) = 0;
    virtual void OnMoveUp() = 0;
    virtual void OnMoveDown() = 0;
    virtual void OnToggleTag() = 0;
};
