/*
 * Builds the list of marker pictures and supplies the drawing and wiring of a picker whose items
 * are pixmap file names. The list is filled from small tables on first use and then shared by its
 * callers. The popup makes cells that report to its slots, and the button connects the popup's
 * signals and its own toggling to its handlers. DrawCentred paints the picture both in the popup
 * cells and on the button's icon.
 */
#include "CmnPixmapButton.h"

#include "CmnWidgetFactories.h"

#include <QPainter>

namespace {

// The first two columns form the file name and the third the displayed name, so a change in the
// former must match the picture files.
const char* const kShapes[][3] = {
    // file shape, size, display shape
    {"block", "16x16", "Square"}, {"bullet", "9x9", "Bullet"},   {"label", "14x14", "Label"},
    {"marker", "13x13", "Marker"}, {"plus", "16x16", "Plus"},    {"minus", "16x6", "Minus"},
    {"star", "14x14", "Star"},     {"paw", "15x14", "Paw"},      {"target", "14x14", "Target"},
};
const char* const kColours[][2] = {
    {"blue", "Blue"}, {"green", "Green"}, {"grey", "Gray"}, {"orange", "Orange"}, {"purple", "Purple"}, {"red", "Red"},
};
const char* const kArrows[][3] = {
    {"uparrow", "11x6", "Up"}, {"downarrow", "11x6", "Down"}, {"leftarrow", "6x11", "Left"}, {"rightarrow", "6x11", "Right"},
};
const char* const kSingles[][2] = {
    {"green-tick-12x12.png", "Tick"},      {"red-cross-12x12.png", "Cross"},        {"information-10x9.png", "Info"},
    {"rainbow-14x14.png", "Rainbow"},      {"smiley-12x12.png", "Smiley"},          {"unhappy-12x12.png", "Unhappy"},
    {"stopsign-16x16.png", "Stop!"},       {"thumbsdown-14x15.png", "Thumbs Down"}, {"thumbsup-14x15.png", "Thumbs Up"},
};

const QString kFolder = QStringLiteral(":/cmn/pixmaps/");

void Append(CmnPixmapItemList& list, const QString& file, const QString& name)
{
    list.namedItems.append({kFolder + file, name});
}

// Draws the pixmap of the file centred in a box of w x h less a border; a file that does not load draws
// nothing.
void DrawCentred(QPainter& painter, const QString& fileName, int w, int h, int border)
{
    if (fileName.isEmpty())
        return;
    // Loaded from the file name at each call, which happens for every paint of a popup cell.
    const QPixmap pixmap(fileName);
    if (pixmap.isNull())
        return;
    // Pictures are centred, not scaled. One 9 pixels wide in a 20 pixel cell with border 3 starts
    // at (20 - 6 - 9) / 2 + 3 = 5, the half pixel being cut off.
    painter.drawPixmap((w - 2 * border - pixmap.width()) / 2 + border, (h - 2 * border - pixmap.height()) / 2 + border,
                       pixmap);
}

} // namespace

CmnPixmapItemList& CmnMarkerPixmapItems()
{
    // Every caller gets this one list, which lives to the end of the program as the pickers'
    // references need.
    static CmnPixmapItemList list;
    if (list.namedItems.isEmpty())
    {
        CmnInitControlsResources();
        // The loop order is the order in the popup: each shape in six colours, 54 entries in all.
        for (const auto& shape : kShapes)
            for (const auto& colour : kColours)
            {
                // Two of the grey pictures have always been spelled "Grey" in their names.
                const bool greySpelling = qstrcmp(colour[0], "grey") == 0
                                          && (qstrcmp(shape[0], "block") == 0 || qstrcmp(shape[0], "bullet") == 0);
                // Block in blue gives "blue-block-16x16.png" named "Blue Square"; in grey its name
                // is "Grey Square", while the grey label is "Gray Label".
                Append(list, QStringLiteral("%1-%2-%3.png").arg(colour[0], shape[0], shape[1]),
                       QStringLiteral("%1 %2").arg(greySpelling ? "Grey" : colour[1], shape[2]));
            }
        // Here the colour is the outer loop, adding 24 entries such as "blue-uparrow-11x6.png"
        // named "Blue Arrow Up".
        for (const auto& colour : kColours)
            for (const auto& arrow : kArrows)
                Append(list, QStringLiteral("%1-%2-%3.png").arg(colour[0], arrow[0], arrow[1]),
                       QStringLiteral("%1 Arrow %2").arg(colour[1], arrow[2]));
        for (const auto& single : kSingles)
            Append(list, QString::fromLatin1(single[0]), QString::fromLatin1(single[1]));
        // This must match a file name built above, or the default would have no display name; it
        // is the entry "Blue Bullet".
        list.defaultItem = kFolder + QStringLiteral("blue-bullet-9x9.png");
        // The set is closed: no "More" cell, and a picture from elsewhere is not added but shown
        // as "Other".
        list.noCustom = true;
    }
    return list;
}

QString CmnPixmapDisplayName(const CmnPixmapItemList& list, const QString& fileName)
{
    return list.DisplayName(fileName);
}

void CCmnPixmapPopupItemSelector::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const double w = width();
    const double h = height();
    // The grey selection frame lies one pixel inside the focus frame, so a cell can show both.
    if (IsSelected())
    {
        painter.setPen(QPen(Qt::gray, 0));
        painter.drawRect(QRectF(1.5, 1.5, w - 3, h - 3));
    }
    DrawCentred(painter, Item(), width(), height(), 3);
    if (hasFocus())
        painter.drawRect(QRectF(0.5, 0.5, w - 1, h - 1));
}

CCmnPixmapPopup::CCmnPixmapPopup(CmnPixmapItemList& list, const QString& defaultText, QWidget* button)
    : TCmnItemPopup<QString>(list, defaultText, button)
{
}

CCmnPixmapPopup::Selector* CCmnPixmapPopup::MakeItemSelector(const CmnPixmapItemList& itemList)
{
    // The cell is a child of the popup, which therefore deletes it.
    auto* cell = new CCmnPixmapPopupItemSelector(itemList, this);
    connect(cell, &CCmnItemPopupSelectorFrame::selected, this, &CCmnPixmapPopup::Slot_ItemSelected);
    return cell;
}

CCmnItemPopupCustomSelector* CCmnPixmapPopup::MakeCustomSelector()
{
    auto* cell = new CCmnItemPopupCustomSelector(this);
    connect(cell, &CCmnItemPopupCustomSelector::clicked, this, &CCmnPixmapPopup::Slot_CustomSelected);
    return cell;
}

// A button told to start on the default but given no text gets "None". The base class needs a text
// that is not empty to start on the empty item, and the popup needs one to offer a default cell.
CCmnPixmapButton::CCmnPixmapButton(CmnPixmapItemList& list, unsigned styleFlags, const QString& defaultText,
                                   QWidget* parent)
    : TCmnItemButton<QString>(list, styleFlags,
                              defaultText.isEmpty() && (styleFlags & StartOnDefault) ? QStringLiteral("None")
                                                                                     : defaultText,
                              parent)
{
    // Takes the stored text, not the parameter, so that the popup also gets "None" when that was
    // filled in.
    auto* popup = new CCmnPixmapPopup(list, DefaultText(), this);
    SetPopup(popup);
    connect(popup, &CCmnPixmapPopup::selected, this, &CCmnPixmapButton::SetFilename);
    connect(popup, &CCmnPixmapPopup::hid, this, &CCmnPixmapButton::PopupClosed);
    // Connected to toggled rather than clicked, so changes of the checked state made by code
    // arrive too.
    connect(this, &QAbstractButton::toggled, this, &CCmnPixmapButton::ButtonPressed);
}

QIcon CCmnPixmapButton::MakeItemIcon(const QString& item) const
{
    QPixmap canvas = IconCanvas();
    const int side = canvas.width();
    QPainter painter(&canvas);
    painter.setPen(Qt::black);
    painter.drawRect(QRectF(0.5, 0.5, side - 1, side - 1));
    DrawCentred(painter, item, side, side, 0);
    // Painting has to end before the icon takes its copy of the canvas.
    painter.end();
    return QIcon(canvas);
}
