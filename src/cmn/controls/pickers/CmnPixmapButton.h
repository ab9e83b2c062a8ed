#pragma once

#include "CmnItemPicker.h"

using CmnPixmapItem = TCmnNamedItem<QString>;
using CmnPixmapItemList = TCmnItemList<QString>;

// The 87 built-in marker pixmaps (":/cmn/pixmaps/..."); no custom items.
CmnPixmapItemList& CmnMarkerPixmapItems();
QString CmnPixmapDisplayName(const CmnPixmapItemList& list, const QString& fileName);

class CCmnPixmapPopupItemSelector : public TCmnItemPopupItemSelector<QString>
{
    Q_OBJECT
public:
    using TCmnItemPopupItemSelector<QString>::TCmnItemPopupItemSelector;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class CCmnPixmapPopup : public TCmnItemPopup<QString>
{
    Q_OBJECT
public:
    CCmnPixmapPopup(CmnPixmapItemList& list, const QString& defaultText, QWidget* button);

    bool IsValidItem(const QString& item) const override { return !item.isEmpty(); }
    Selector* MakeItemSelector(const CmnPixmapItemList& itemList) override;
    CCmnItemPopupCustomSelector* MakeCustomSelector() override;
    void EmitSelected() override { emit selected(Current()); }
    void EmitHid() override { emit hid(); }

signals:
    void selected(const QString& fileName);
    void hid();

public slots:
    // Pixmaps have no dialog of their own.
    void Slot_CustomSelected() {}

private slots:
    void Slot_ItemSelected() { ItemSelected(sender()); }
};

// A pixmap picker; with style flag 4 and a default text ("None" when empty) it starts on the default cell,
// whose choice is the empty file name.
class CCmnPixmapButton : public TCmnItemButton<QString>
{
    Q_OBJECT
public:
    CCmnPixmapButton(CmnPixmapItemList& list, unsigned styleFlags, const QString& defaultText, QWidget* parent);

    QString Filename() const { return Current(); }
    bool IsValidItem(const QString& item) const override { return !item.isEmpty(); }
    QIcon MakeItemIcon(const QString& item) const override;
    void EmitValueChanged(const QString& value) override { emit valueChanged(value); }

signals:
    void valueChanged(const QString& fileName);

public slots:
    void ButtonPressed(bool toggled) { OpenPopup(toggled); }
    void PopupClosed() { ClosePopup(); }
    void SetFilename(const QString& fileName) { SetItem(fileName); }
};
