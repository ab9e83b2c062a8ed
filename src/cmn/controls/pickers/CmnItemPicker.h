/*
 * Provides the shared logic of picker buttons as templates, while signals, drawing and item checks
 * come from concrete subclasses through virtual functions. OpenPopup rebuilds the grid from the
 * item list and the button's current item, then shows it. A cell chosen by mouse goes through
 * ItemSelected, one chosen by key through keyPressEvent; both set the popup's current item, call
 * EmitSelected and hide the popup. SetItem records a value in the button, and ClosePopup resets
 * the button after the popup has gone. Buttons, popups and cells hold the list by reference, so it
 * must outlive them.
 */
#pragma once

// Pickers that look like a push button showing the chosen item and open a grid popup of every choice:
// the colour button and the pixmap button are instances of the templates below over QColor and QString
// (a pixmap file name). The choices come from an item list shared by every button built on it.

#include "CmnControls.h"
#include "CmnLabel.h"
#include "CmnPushButton.h"

#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QList>
#include <QMap>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QStyle>

#include <cmath>

template <typename T>
struct TCmnNamedItem
{
    T value;
    QString name;
};

// The choices of one kind of picker: lives for the whole run; custom items only grow.
template <typename T>
struct TCmnItemList
{
    QList<TCmnNamedItem<T>> namedItems;
    QList<T> customItems;
    bool noCustom = false; // no "More" cell, and no custom items are ever added
    int itemsPerRow = -1;  // below 1: computed from the number of cells
    T defaultItem;

    int NamedIndex(const T& value) const
    {
        // With duplicate values the first one wins, so its name is the one displayed.
        for (int i = 0; i < namedItems.size(); ++i)
            if (namedItems[i].value == value)
                return i;
        return -1;
    }
    bool Contains(const T& value) const { return NamedIndex(value) >= 0 || customItems.contains(value); }
    // The name of the first named item with the value, else "Custom %1" for a custom item, else empty.
    QString DisplayName(const T& value) const
    {
        const int named = NamedIndex(value);
        if (named >= 0)
            return namedItems[named].name;
        // Numbers start at 1: the custom item at index 0 is "Custom 1". Items are only appended,
        // so a number stays with its value.
        const int custom = customItems.indexOf(value);
        return custom >= 0 ? QStringLiteral("Custom %1").arg(custom + 1) : QString();
    }
};

// The frame of one popup cell with its two signals (templates cannot declare signals).
class CCmnItemPopupSelectorFrame : public QFrame
{
    Q_OBJECT
public:
    using QFrame::QFrame;

signals:
    void clicked();
    void selected();
};

// One item cell of a popup.
template <typename T>
class TCmnItemPopupItemSelector : public CCmnItemPopupSelectorFrame
{
public:
    TCmnItemPopupItemSelector(const TCmnItemList<T>& list, QWidget* parent)
        : CCmnItemPopupSelectorFrame(parent), list(list)
    {
        setFocusPolicy(Qt::StrongFocus);
        setMouseTracking(true);
    }

    const T& Item() const { return item; }
    const QString& Name() const { return name; }
    void SetItem(const T& value, const QString& displayName)
    {
        item = value;
        name = displayName;
    }
    bool IsSelected() const { return isSelected; }
    void SetSelected(bool value) { isSelected = value; }

    virtual void EmitClicked() { emit clicked(); }
    virtual void EmitSelected() { emit selected(); }

protected:
    void mousePressEvent(QMouseEvent*) override
    {
        setFocus();
        update();
    }
    void mouseMoveEvent(QMouseEvent*) override
    {
        // Mouse tracking is on, so hovering moves the focus, and arrow keys continue from the cell
        // under the pointer.
        setFocus();
        update();
    }
    void mouseReleaseEvent(QMouseEvent*) override
    {
        // The mark is set before the signal, because ItemSelected clears the marks of the other
        // cells and leaves the sender's alone.
        isSelected = true;
        EmitSelected();
    }

    const TCmnItemList<T>& list;

private:
    T item;
    QString name;
    bool isSelected = false;
};

// The "More" cell: opens a dialog for a value outside the list.
class CCmnItemPopupCustomSelector : public CCmnFrame
{
    Q_OBJECT
public:
    explicit CCmnItemPopupCustomSelector(QWidget* parent);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

// The side of a popup cell and of a button icon.
inline int CmnItemCellSide(const QStyle* style)
{
    // Four pixels are added to the style's small icon size, so a 16 pixel icon gives a side of 20.
    return style->pixelMetric(QStyle::PM_SmallIconSize) + 4;
}

// The grid popup of a picker: the default cell (when the button has a default text), the named items,
// the custom items, an "Other" cell for a current value in neither list, and the "More" cell.
template <typename T>
class TCmnItemPopup : public QFrame
{
public:
    using Selector = TCmnItemPopupItemSelector<T>;

    // No cells are made here: the functions that make them are pure virtual and cannot be called
    // from this constructor. BuildGrid makes them when first needed.
    TCmnItemPopup(TCmnItemList<T>& list, const QString& defaultText, QWidget* button)
        : QFrame(button, Qt::Popup), list(list), defaultText(defaultText)
    {
        setFrameStyle(QFrame::StyledPanel);
        setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
        setFocusPolicy(Qt::StrongFocus);
        setMouseTracking(true);
    }

    const T& Current() const { return current; }
    const QList<Selector*>& Cells() const { return cells; }
    QGridLayout* Grid() const { return grid; }
    CCmnItemPopupCustomSelector* CustomCell() const { return customCell; }
    int ItemsPerRow() const { return itemsPerRow; }

    virtual bool IsValidItem(const T& item) const = 0;
    // The new cell must already be a child of the popup, because BuildGrid calls setVisible on it
    // before the layout takes it, and a widget without a parent would show as a window of its own.
    virtual Selector* MakeItemSelector(const TCmnItemList<T>& itemList) = 0;
    virtual CCmnItemPopupCustomSelector* MakeCustomSelector() = 0;
    virtual void EmitSelected() = 0;
    virtual void EmitHid() = 0;

    // Rebuilds the cells for the button's current item.
    void BuildGrid(const T& buttonCurrent, const QStyle* style)
    {
        current = buttonCurrent;
        // Without a default cell there is nothing to stand for an invalid item, so the list's
        // default item is marked instead. With a default text the invalid item is kept; an empty
        // one then matches the default cell.
        if (!IsValidItem(current) && defaultText.isEmpty())
            current = list.defaultItem;
        const bool hasDefaultCell = !defaultText.isEmpty();
        // This happens, for example, when the list takes no custom items and the button holds a
        // value from outside it.
        const bool hasOtherCell = IsValidItem(current) && !list.Contains(current);
        const int named = list.namedItems.size();
        const int custom = list.customItems.size();
        const int count = named + custom + (hasOtherCell ? 1 : 0) + (hasDefaultCell ? 1 : 0);

        itemsPerRow = list.itemsPerRow;
        if (itemsPerRow < 1)
        {
            // Half the rounded-up square root gives the row length, as each item takes two
            // columns, cell and label. For 87 items without a "More" cell the root is 9.3, rounded
            // up to 10, so 5 items go in a row.
            const float cellCount = float(count + (list.noCustom ? 0 : 1));
            itemsPerRow = int(std::ceil(std::sqrt(cellCount)) * 0.5f);
        }
        // A single cell would give 0 (half of 1, cut to an integer). The wrap test in place()
        // would then never be met and everything would land in one row.
        itemsPerRow = qMax(itemsPerRow, 1);

        const int side = CmnItemCellSide(style);
        // Cells and labels are only added, in pairs, and reused by later rebuilds; surplus ones
        // are hidden below.
        while (cells.size() < count)
        {
            Selector* cell = MakeItemSelector(list);
            cell->setFixedSize(side, side);
            cells.append(cell);
            labels.append(new CCmnLabel(this));
        }

        // Only the first cell equal to the current item is marked, even if the list holds the
        // value twice.
        bool selectedOne = false;
        for (int i = 0; i < cells.size(); ++i)
        {
            Selector* cell = cells[i];
            const bool used = i < count;
            cell->setVisible(used);
            labels[i]->setVisible(used);
            if (!used)
                continue;
            // The default cell shifts the list items by one. With a default cell, 3 named and 2
            // custom items, i = 0 gives j = -1 (default), i = 1 to 3 are the named items, i = 4
            // and 5 are "Custom 1" and "Custom 2", and i = 6, if present, is "Other".
            const int j = hasDefaultCell ? i - 1 : i;
            if (j < 0)
                cell->SetItem(T(), defaultText);
            else if (j < named)
                cell->SetItem(list.namedItems[j].value, list.namedItems[j].name);
            else if (j < named + custom)
                cell->SetItem(list.customItems[j - named], QStringLiteral("Custom %1").arg(j - named + 1));
            else
                cell->SetItem(current, QStringLiteral("Other"));
            cell->setToolTip(cell->Name());
            labels[i]->setText(QStringLiteral("  ") + cell->Name() + QStringLiteral("   "));
            const bool isCurrent = !selectedOne && cell->Item() == current;
            cell->SetSelected(isCurrent);
            selectedOne = selectedOne || isCurrent;
            cell->update();
        }

        // The "More" cell is made once and kept; later rebuilds just place it again at the end.
        if (!list.noCustom && !customCell)
        {
            customCell = MakeCustomSelector();
            customCell->setFixedSize(side, side);
            customCell->setFrameRect(QRect(2, 2, side - 4, side - 4));
            customLabel = new CCmnLabel(QStringLiteral("  More   "), this);
        }

        // A widget takes only one layout, so the old grid has to go before a new one is set.
        // Deleting a layout leaves its widgets alive, as they belong to the popup.
        delete grid;
        grid = new QGridLayout(this);
        grid->setContentsMargins(1, 1, 1, 1);
        grid->setSpacing(0);
        // The map mirrors the grid for keyboard moves and would otherwise keep places from the
        // last layout.
        cellMap.clear();
        int row = 0;
        int column = 0;
        // Puts a cell in an even column and its label in the odd one after it, then moves on. With
        // 5 items per row the cells stand in columns 0, 2, 4, 6 and 8.
        auto place = [&](QWidget* cell, QWidget* label) {
            grid->addWidget(cell, row, column);
            grid->addWidget(label, row, column + 1);
            cellMap[row][column] = cell;
            cellMap[row][column + 1] = label;
            column += 2;
            if (column / 2 == itemsPerRow)
            {
                ++row;
                column = 0;
            }
        };
        for (int i = 0; i < count; ++i)
            place(cells[i], labels[i]);
        // The "More" cell comes last and has no entry in cells, so ItemCell returns null for it.
        if (customCell)
            place(customCell, customLabel);
        updateGeometry();
    }

    // The widget at a grid place, or null.
    QWidget* CellAt(int row, int column) const { return cellMap.value(row).value(column, nullptr); }

    // Reacts to the release of an item cell: the other cells lose their selection mark and the cell's item
    // becomes the choice.
    void ItemSelected(QObject* sender)
    {
        for (Selector* cell : qAsConst(cells))
            if (cell != sender && cell->IsSelected())
            {
                cell->SetSelected(false);
                cell->update();
            }
        // A sender that is not an item cell only closes the popup.
        if (Selector* cell = ItemCell(sender))
        {
            current = cell->Item();
            EmitSelected();
        }
        // Hiding comes last and is harmless if a receiver of the signal has already hidden the
        // popup.
        hide();
    }

protected:
    void SetCurrent(const T& value) { current = value; }

    void showEvent(QShowEvent* event) override
    {
        QFrame::showEvent(event);
        QWidget* focus = nullptr;
        // Looks for the marked cell so that the keyboard starts from the current item. Failing
        // that, the first cell gets the focus, or the popup itself when the grid is empty.
        for (int column = 0; !focus && column <= LastItemColumn(); column += 2)
            for (int row = 0; !focus && row < RowCount(); ++row)
            {
                Selector* cell = ItemCell(CellAt(row, column));
                if (cell && cell->IsSelected())
                    focus = cell;
            }
        if (!focus)
            focus = CellAt(0, 0);
        (focus ? focus : this)->setFocus();
    }

    void hideEvent(QHideEvent* event) override
    {
        // Takes the focus off the cell before the button is told that the popup has gone.
        setFocus();
        EmitHid();
        QFrame::hideEvent(event);
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // A popup window also receives mouse events from outside its area, so the position has to
        // be checked.
        if (!rect().contains(event->pos()))
            hide();
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        int row = 0;
        int column = 0;
        // Without a focused cell the move starts from the first place.
        FocusedPlace(row, column);
        const int lastColumn = LastItemColumn();
        const int lastRow = RowCount() - 1;
        switch (event->key())
        {
        case Qt::Key_Up:
            // In the first row, Up goes to the first column.
            if (row > 0)
                --row;
            else
                column = 0;
            break;
        case Qt::Key_Down:
            if (row < lastRow)
            {
                // Only the last row can be short. With 87 cells in rows of 5 it holds 2, so Down
                // from column 8 of the row above lands on column 2, its last cell.
                ++row;
                if (!CellAt(row, column))
                    column = LastCellColumn(row);
            }
            break;
        case Qt::Key_Left:
            // Steps are of 2 to skip the labels. From the first column Left goes to the end of the
            // row above, which is always full.
            if (column >= 2)
                column -= 2;
            else if (row > 0)
            {
                --row;
                column = lastColumn;
            }
            break;
        case Qt::Key_Right:
            // The lookup stops Right at the end of a short last row, where there is no further row
            // to go to either.
            if (column < lastColumn && CellAt(row, column + 2))
                column += 2;
            else if (row < lastRow)
            {
                ++row;
                column = 0;
            }
            break;
        case Qt::Key_Space:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // The "More" cell is no item cell, so nothing is chosen for it here; it handles these
            // keys itself. The selection marks are left alone, as the next BuildGrid sets them
            // afresh.
            if (Selector* cell = ItemCell(CellAt(row, column)))
            {
                current = cell->Item();
                EmitSelected();
                hide();
            }
            return;
        case Qt::Key_Escape:
            hide();
            return;
        default:
            // Ignored keys are passed on to the parent by Qt.
            event->ignore();
            return;
        }
        if (QWidget* target = CellAt(row, column))
            target->setFocus();
    }

private:
    Selector* ItemCell(QObject* object) const
    {
        // Comparing pointers turns a plain object into a typed cell without a cast; null, labels
        // and foreign objects give null.
        for (Selector* cell : cells)
            if (cell == object)
                return cell;
        return nullptr;
    }
    int RowCount() const { return grid ? grid->rowCount() : 0; }
    // The last column holds labels, so the last one with cells is two below the count: 10 columns
    // give 8.
    int LastItemColumn() const { return grid ? grid->columnCount() - 2 : 0; }
    int LastCellColumn(int row) const
    {
        int last = 0;
        for (auto it = cellMap.value(row).cbegin(); it != cellMap.value(row).cend(); ++it)
            if (it.key() % 2 == 0)
                last = it.key();
        return last;
    }
    // The place of the popup's focus cell; left unchanged when no cell has the focus.
    void FocusedPlace(int& row, int& column) const
    {
        const QWidget* focused = focusWidget();
        for (int r = 0; r < RowCount(); ++r)
            for (int c = 0; c <= LastItemColumn(); c += 2)
                if (QWidget* cell = CellAt(r, c); cell && cell == focused)
                {
                    row = r;
                    column = c;
                    return;
                }
    }

    TCmnItemList<T>& list;
    QString defaultText;
    CCmnItemPopupCustomSelector* customCell = nullptr;
    CCmnLabel* customLabel = nullptr;
    // Row, then column, to widget: cells under even columns, labels under odd ones.
    QMap<int, QMap<int, QWidget*>> cellMap;
    // cells[i] and labels[i] belong together. Both may be longer than the number of cells in use.
    QList<Selector*> cells;
    QList<CCmnLabel*> labels;
    QGridLayout* grid = nullptr;
    T current;
    int itemsPerRow = 1;
};

// The button of a picker: shows the current item's icon and name, and opens the popup when checked.
template <typename T>
class TCmnItemButton : public CCmnPushButton
{
public:
    enum EStyle : unsigned
    {
        StartOnDefault = 4, // start on the default cell (the empty item) rather than the list's default item
    };

    TCmnItemButton(TCmnItemList<T>& list, unsigned styleFlags, const QString& defaultText, QWidget* parent)
        : CCmnPushButton(parent), list(list), styleFlags(styleFlags), defaultText(defaultText)
    {
        setFocusPolicy(Qt::StrongFocus);
        setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
        // Keeps Return in a dialog from pressing this button as an automatic default.
        setAutoDefault(false);
        setAutoFillBackground(true);
        // The checked state stands for an open popup.
        setCheckable(true);
        setStyleSheet(QStringLiteral("text-align: left;"));
        const int side = CmnItemCellSide(style());
        setIconSize(QSize(side, side));
        // The flag counts only together with a default text, since without one there is no default
        // cell to start on.
        if (!defaultText.isEmpty() && (styleFlags & StartOnDefault))
        {
            current = T();
            setText(defaultText);
        }
        else
        {
            current = list.defaultItem;
            setText(list.DisplayName(current));
        }
    }

    const T& Current() const { return current; }
    unsigned StyleFlags() const { return styleFlags; }
    const QString& DefaultText() const { return defaultText; }
    TCmnItemPopup<T>* Popup() const { return popup; }

    virtual void EmitValueChanged(const T& value) = 0;
    virtual bool IsValidItem(const T& item) const = 0;
    virtual QIcon MakeItemIcon(const T& item) const = 0;

protected:
    void SetPopup(TCmnItemPopup<T>* made) { popup = made; }

    void SetItem(const T& value)
    {
        // Setting the same value again reports nothing.
        if (value == current)
            return;
        const bool valid = IsValidItem(value);
        // An invalid value means "default" if there is a default text, and is refused otherwise.
        if (!valid && defaultText.isEmpty())
            return;
        current = value;
        // The value has to be in the list before its name is asked for, or it would have no
        // "Custom" name. As the list is shared, the item also appears in other buttons' popups
        // when they next open.
        if (valid && !list.noCustom && !list.Contains(value))
            list.customItems.append(value);
        if (valid)
            setText(list.DisplayName(value));
        else
        {
            // Whatever invalid value came in, the button holds the empty item, which is what the
            // default cell carries.
            current = T();
            setText(defaultText);
        }
        iconStale = true;
        // Closes the popup if the value was set while it was open; hiding a hidden one does
        // nothing.
        if (popup)
            popup->hide();
        repaint();
        EmitValueChanged(value);
    }

    void OpenPopup(bool checked)
    {
        // Unchecking the button, as ClosePopup does, opens nothing.
        if (!checked || !popup)
            return;
        // The grid must be built before sizeHint is asked for, because the number of cells can
        // change between openings.
        popup->BuildGrid(current, style());
        const QScreen* screen = QGuiApplication::primaryScreen();
        const QRect desktop = screen ? screen->virtualGeometry() : QRect();
        QPoint p = mapToGlobal(rect().bottomLeft());
        p.setX(qMax(p.x(), desktop.left()));
        p.setY(qMax(p.y(), desktop.top()));
        const QSize size = popup->sizeHint();
        if (p.x() + size.width() > desktop.width())
            p.setX(desktop.width() - size.width());
        if (p.y() + size.height() > desktop.bottom())
            p.setY(desktop.bottom() - size.height());
        // The place is set before showing, so the popup does not appear elsewhere first.
        popup->move(p);
        clearFocus();
        update();
        popup->setFocus();
        // Showing runs showEvent, which hands the focus on to the marked cell.
        popup->show();
    }

    void ClosePopup()
    {
        // Without this the next click would uncheck the button instead of opening the popup.
        setChecked(false);
        setFocus();
    }

    void paintEvent(QPaintEvent* event) override
    {
        if (iconStale)
        {
            // setIcon schedules another paint; with the flag cleared, that one keeps the icon and
            // the painting comes to rest.
            iconStale = false;
            setIcon(MakeItemIcon(current));
        }
        CCmnPushButton::paintEvent(event);
    }

    // A square of the icon's side filled with the button colour, on which the item is drawn.
    QPixmap IconCanvas() const
    {
        const int side = CmnItemCellSide(style());
        QPixmap pixmap(side, side);
        pixmap.fill(palette().button().color());
        return pixmap;
    }

private:
    TCmnItemList<T>& list;
    unsigned styleFlags;
    QString defaultText;
    T current;
    // Starts true so that the first paint makes the icon: MakeItemIcon is pure virtual and cannot
    // be called from the constructor.
    bool iconStale = true;
    TCmnItemPopup<T>* popup = nullptr;
};
