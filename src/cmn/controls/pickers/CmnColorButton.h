#pragma once

#include "CmnItemPicker.h"

#include <QColor>

using CmnColorItem = TCmnNamedItem<QColor>;
using CmnColorItemList = TCmnItemList<QColor>;

// The shared colour lists: the pale background colours followed by the named colours, and the named colours
// alone ("Aqua" ... "Yellow"); both default to black and offer "More".
CmnColorItemList& CmnBackgroundColorItems();
CmnColorItemList& CmnNamedColorItems();
QString CmnColorDisplayName(const CmnColorItemList& list, const QColor& color);

class CCmnColorPopupItemSelector : public TCmnItemPopupItemSelector<QColor>
{
    Q_OBJECT
public:
    using TCmnItemPopupItemSelector<QColor>::TCmnItemPopupItemSelector;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class CCmnColorPopup : public TCmnItemPopup<QColor>
{
    Q_OBJECT
public:
    CCmnColorPopup(CmnColorItemList& list, const QString& defaultText, QWidget* button);

    bool IsValidItem(const QColor& item) const override { return item.isValid(); }
    Selector* MakeItemSelector(const CmnColorItemList& itemList) override;
    CCmnItemPopupCustomSelector* MakeCustomSelector() override;
    void EmitSelected() override { emit selected(Current()); }
    void EmitHid() override { emit hid(); }

signals:
    void selected(const QColor& color);
    void hid();

public slots:
    // Opens the colour dialog on the current colour; an accepted colour becomes the choice.
    void Slot_CustomSelected();

private slots:
    void Slot_ItemSelected() { ItemSelected(sender()); }
};

// A colour picker; with style flag 4 and a default text ("Default" when empty) it starts on the default
// cell, whose choice is the invalid colour.
class CCmnColorButton : public TCmnItemButton<QColor>
{
    Q_OBJECT
public:
    CCmnColorButton(CmnColorItemList& list, unsigned styleFlags, const QString& defaultText, QWidget* parent);

    QColor Color() const { return Current(); }
    bool IsValidItem(const QColor& item) const override { return item.isValid(); }
    QIcon MakeItemIcon(const QColor& item) const override;
    void EmitValueChanged(const QColor& value) override { emit valueChanged(value); }

signals:
    void valueChanged(const QColor& color);

public slots:
    void ButtonPressed(bool toggled) { OpenPopup(toggled); }
    void PopupClosed() { ClosePopup(); }
    void SetColor(const QColor& color) { SetItem(color); }
};
