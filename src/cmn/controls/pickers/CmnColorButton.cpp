/*
 * Supplies two shared colour lists and the popup and button that pick from them. Toggling the
 * button opens or closes the popup; a choice, from a cell or the colour dialog, returns through
 * the popup's selected signal to the button's SetColor, and its hid signal lets the button close
 * up. An invalid colour stands for the default choice: cells paint it in the list's default
 * colour, and icons show it as an empty frame.
 */
#include "CmnColorButton.h"

#include <QColorDialog>
#include <QPainter>

namespace {

// Each row is the display name, then the colour text QColor parses; the row order is the order in
// the lists.
const char* const kNamedColors[][2] = {
    {"Aqua", "#00FFFF"},  {"Black", "#000000"}, {"Blue", "#0000FF"},   {"Fuchsia", "#FF00FF"}, {"Gray", "#808080"},
    {"Green", "#008000"}, {"Lime", "#00FF00"},  {"Maroon", "#800000"}, {"Navy", "#000080"},    {"Olive", "#808000"},
    {"Orange", "#FFA500"}, {"Purple", "#800080"}, {"Red", "#FF0000"},  {"Silver", "#C0C0C0"},  {"Teal", "#008080"},
    {"White", "#FFFFFF"}, {"Yellow", "#FFFF00"},
};

// Pale colours for record backgrounds, named by their own text; the list repeats a few on purpose, so
// that each keeps its place in the grid.
const char* const kPaleColors[] = {
    "#FEECEC", "#FEEEFB", "#FEECF5", "#FEEEFD", "#FCF2FF", "#F9ECFF", "#F0ECFF", "#FEECFF", "#F3D2F4", "#F8EEFF",
    "#F4EEFD", "#EEEDFC", "#E9F1FB", "#DAF0F7", "#EDEEFF", "#EBF4FF", "#F8FDFF", "#E5FCFF", "#F1FFFE", "#CEFEF0",
    "#E9FFEF", "#E2FBE9", "#F2F8F4", "#F0FEED", "#E6FFDF", "#F1FFEA", "#FEFFE3", "#FBFCE9", "#FAFBE8", "#FEFBDF",
    "#FEFAEA", "#FEF9EA", "#FEF7E6", "#FEF4EA", "#FEF1E6", "#F4F5E2", "#F8F5EC", "#F8F3EC", "#F8EFEC", "#F4E8E2",
    "#F9F2EF", "#F7F1F1", "#FEEAEA", "#F9E7EC", "#FEE3FF", "#F7E9FC", "#EDEEFF", "#EEF9FC", "#F1F9F8", "#FEF2F2",
    "#FEFEFB", "#FEF9FC", "#FEF9FE", "#FEFDFF", "#FCF9FF", "#FAF9FF", "#FEF9FF", "#FCF9FD", "#FDFDFF", "#FDFDFF",
    "#F6F5FE", "#F7FBFE", "#E9F7FB", "#F8F9FF", "#F8FCFF", "#FCFEFF", "#F8FEFF", "#FCFFFF", "#F6FFFD", "#F8FFFB",
    "#F9FEFB", "#FAFDFB", "#FCFFFD", "#F4FFF2", "#F9FFF7", "#FEFFFD", "#FCFDF0", "#FDFEFA", "#FEFEF7", "#FEFDF7",
    "#FEFDF9", "#FEFDF9", "#FEFEFD", "#FEF9F4", "#FCFDF9", "#FCFCF9", "#FBF9F5", "#FCFAF9", "#FCFAF9", "#FBF7F5",
    "#FCFBFB", "#FEFDFD", "#FDFAFB", "#FEFDFF", "#FEFFFF", "#FCFDFF", "#F9FDFE", "#F6FBFA",
};

// Appends without clearing, so the background list can put its pale colours first.
void AppendNamedColors(CmnColorItemList& list)
{
    for (const auto& named : kNamedColors)
        list.namedItems.append({QColor(QLatin1String(named[1])), QString::fromLatin1(named[0])});
}

CmnColorItemList MakeList()
{
    CmnColorItemList list;
    list.defaultItem = QColor(Qt::black);
    return list;
}

} // namespace

// The list is built on the first call and returned by reference, so its users share one object and
// a change through one is seen by the others.
CmnColorItemList& CmnBackgroundColorItems()
{
    static CmnColorItemList list = MakeList();
    // Filling only an empty list keeps later calls from adding the colours again.
    if (list.namedItems.isEmpty())
    {
        for (const char* pale : kPaleColors)
            list.namedItems.append({QColor(QLatin1String(pale)), QString::fromLatin1(pale)});
        AppendNamedColors(list);
    }
    return list;
}

CmnColorItemList& CmnNamedColorItems()
{
    static CmnColorItemList list = MakeList();
    if (list.namedItems.isEmpty())
        AppendNamedColors(list);
    return list;
}

QString CmnColorDisplayName(const CmnColorItemList& list, const QColor& color)
{
    return list.DisplayName(color);
}

void CCmnColorPopupItemSelector::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Width 0 makes a cosmetic pen, one pixel wide at any scale.
    QPen pen(Qt::gray, 0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    const double w = width();
    const double h = height();
    if (IsSelected())
    {
        // The frames sit on half coordinates, the pixel centres, and nest without overlap. In a
        // cell 20 wide the focus frame uses columns 0 and 19, this one 1 and 18, the border 3 and
        // 16, and the fill 4 to 15.
        painter.setPen(pen);
        painter.drawRect(QRectF(1.5, 1.5, w - 3, h - 3));
    }
    pen.setColor(Qt::black);
    painter.setPen(pen);
    painter.drawRect(QRectF(3.5, 3.5, w - 7, h - 7));
    painter.fillRect(QRect(4, 4, width() - 8, height() - 8), Item().isValid() ? Item() : list.defaultItem);
    // The painter has no brush, so this draws only an outline and leaves the fill visible.
    if (hasFocus())
        painter.drawRect(QRectF(0.5, 0.5, w - 1, h - 1));
}

CCmnColorPopup::CCmnColorPopup(CmnColorItemList& list, const QString& defaultText, QWidget* button)
    : TCmnItemPopup<QColor>(list, defaultText, button)
{
}

CCmnColorPopup::Selector* CCmnColorPopup::MakeItemSelector(const CmnColorItemList& itemList)
{
    // The popup is the cell's parent and so deletes it.
    auto* cell = new CCmnColorPopupItemSelector(itemList, this);
    connect(cell, &CCmnItemPopupSelectorFrame::selected, this, &CCmnColorPopup::Slot_ItemSelected);
    return cell;
}

CCmnItemPopupCustomSelector* CCmnColorPopup::MakeCustomSelector()
{
    auto* cell = new CCmnItemPopupCustomSelector(this);
    connect(cell, &CCmnItemPopupCustomSelector::clicked, this, &CCmnColorPopup::Slot_CustomSelected);
    return cell;
}

void CCmnColorPopup::Slot_CustomSelected()
{
    // The call blocks until the dialog closes and returns an invalid colour on cancel, which
    // leaves the current choice alone and emits nothing.
    const QColor chosen =
        QColorDialog::getColor(Current(), parentWidget(), QString(), QColorDialog::ShowAlphaChannel);
    if (!chosen.isValid())
        return; // cancelled
    // The choice must be set before the signal, because EmitSelected sends whatever Current
    // returns.
    SetCurrent(chosen);
    EmitSelected();
}

CCmnColorButton::CCmnColorButton(CmnColorItemList& list, unsigned styleFlags, const QString& defaultText,
                                 QWidget* parent)
    : TCmnItemButton<QColor>(list, styleFlags,
                             defaultText.isEmpty() && (styleFlags & StartOnDefault) ? QStringLiteral("Default")
                                                                                    : defaultText,
                             parent)
{
    // The popup gets the text held by the base class, so button and popup agree on it even when
    // "Default" was filled in.
    auto* popup = new CCmnColorPopup(list, DefaultText(), this);
    SetPopup(popup);
    connect(popup, &CCmnColorPopup::selected, this, &CCmnColorButton::SetColor);
    connect(popup, &CCmnColorPopup::hid, this, &CCmnColorButton::PopupClosed);
    connect(this, &QAbstractButton::toggled, this, &CCmnColorButton::ButtonPressed);
}

QIcon CCmnColorButton::MakeItemIcon(const QColor& item) const
{
    QPixmap pixmap = IconCanvas();
    // Only the width is read, so the canvas is taken to be square.
    const int side = pixmap.width();
    QPainter painter(&pixmap);
    painter.setPen(Qt::gray);
    painter.setBrush(item.isValid() ? QBrush(item) : QBrush(Qt::NoBrush));
    // An outline one pixel wide covers one pixel more than the given size: with side 16 it spans 2
    // to 13, leaving two free pixels on each edge.
    painter.drawRect(2, 2, side - 5, side - 5);
    // Painting has to end before the pixmap is handed to the icon.
    painter.end();
    return QIcon(pixmap);
}
