/*
 * Drives the colour and pixmap picker buttons and their popups the way a user would, and checks
 * the item lists behind them. The button tests build a button on a list, change its value through
 * a setter or through the popup, and compare the value, the text and the number of change signals.
 * Checking a button opens its popup and hiding the popup unchecks the button, so the two states
 * are tested together. Custom colours are stored in the list object that the buttons refer to, so
 * tests that add some use a local list and leave the program-wide ones unchanged.
 */
#include "CmnColorButton.h"
#include "CmnPixmapButton.h"
#include "CmnWidgetFactories.h"

#include <QColorDialog>
#include <QSignalSpy>
#include <QWindow>
#include <QtTest>

class TestCmnItemPickers : public QObject
{
    Q_OBJECT

private slots:
    void itemLists();
    void markerPixmapsAreBuiltIn();
    void toolButtonIconsAreBuiltIn();
    void settingTheShownValueEmitsNothing();
    void customColoursAreSharedAndNumbered();
    void pixmapOutsideTheListIsOther();
    void defaultCell();
    // QtTest calls the slot with the _data suffix first, then runs gridShape() once for each row
    // it added. The two names must stay in step or the rows are not found.
    void gridShape_data();
    void gridShape();
    void keyboardNavigation();
    void escapeClosesAndUnchecks();
    void moreOpensTheColourDialog();
    void popupStaysOnTheDesktop();

private:
    static CmnColorItemList SmallList();
};

// Returned by value, so a test owns the list its buttons add custom colours to. Black, the
// default, is not among the three named colours, so a button built on this list with no default
// text starts with an empty text.
CmnColorItemList TestCmnItemPickers::SmallList()
{
    CmnColorItemList list;
    list.defaultItem = Qt::black;
    list.namedItems = {{QColor("#FF0000"), "Red"}, {QColor("#00FF00"), "Lime"}, {QColor("#0000FF"), "Blue"}};
    return list;
}

void TestCmnItemPickers::itemLists()
{
    const CmnColorItemList& named = CmnNamedColorItems();
    QCOMPARE(named.namedItems.size(), 17);
    QCOMPARE(named.namedItems.first().name, QStringLiteral("Aqua"));
    // Positions are checked as well as names, because popup cells follow the order of the list;
    // inserting an entry shifts the indexes used here.
    QCOMPARE(named.namedItems[10].value, QColor(0xFF, 0xA5, 0x00));
    QCOMPARE(named.defaultItem, QColor(Qt::black));
    QVERIFY(!named.noCustom);

    const CmnColorItemList& background = CmnBackgroundColorItems();
    // The background list has 98 entries of its own followed by the 17 named colours, so index 98
    // is Aqua, the first of the named ones.
    QCOMPARE(background.namedItems.size(), 98 + 17);
    QCOMPARE(background.namedItems.first().name, QStringLiteral("#FEECEC"));
    QCOMPARE(background.namedItems[98].name, QStringLiteral("Aqua"));
    QSet<QRgb> distinct;
    for (int i = 0; i < 98; ++i)
        distinct.insert(background.namedItems[i].value.rgb());
    // Five of the 98 entries repeat a colour that occurs elsewhere among them (98 - 93), so a
    // colour value does not identify one position in the list.
    QCOMPARE(distinct.size(), 93);
    QCOMPARE(CmnColorDisplayName(background, QColor("#FDFDFF")), QStringLiteral("#FDFDFF"));

    const CmnPixmapItemList& markers = CmnMarkerPixmapItems();
    QCOMPARE(markers.namedItems.size(), 87);
    QVERIFY(markers.noCustom);
    QCOMPARE(markers.defaultItem, QStringLiteral(":/cmn/pixmaps/blue-bullet-9x9.png"));
    // The display names do not follow the file names: "block" reads Square, and both Grey and Gray
    // occur. The exact strings are therefore compared.
    QCOMPARE(CmnPixmapDisplayName(markers, ":/cmn/pixmaps/grey-block-16x16.png"), QStringLiteral("Grey Square"));
    QCOMPARE(CmnPixmapDisplayName(markers, ":/cmn/pixmaps/grey-label-14x14.png"), QStringLiteral("Gray Label"));
    QCOMPARE(CmnPixmapDisplayName(markers, ":/cmn/pixmaps/red-leftarrow-6x11.png"), QStringLiteral("Red Arrow Left"));
    QCOMPARE(markers.namedItems[54].name, QStringLiteral("Blue Arrow Up"));
    QCOMPARE(markers.namedItems.last().name, QStringLiteral("Thumbs Up"));
    // A path that is not in the list gives an empty name, not the path itself; the pixmap button
    // shows an empty text for such a file.
    QCOMPARE(CmnPixmapDisplayName(markers, ":/elsewhere.png"), QString());
}

void TestCmnItemPickers::markerPixmapsAreBuiltIn()
{
    // The expected size comes from the file name: grey-block-16x16.png captures 16 and 16. An
    // image replaced by one of another size therefore needs a new name too.
    static const QRegularExpression size(QStringLiteral("-(\\d+)x(\\d+)\\.png$"));
    for (const CmnPixmapItem& item : CmnMarkerPixmapItems().namedItems)
    {
        const QPixmap pixmap(item.value);
        // QPixmap reports a missing or unreadable resource only by being null, so this catches a
        // list entry whose image was not built in.
        QVERIFY2(!pixmap.isNull(), qPrintable(item.value));
        const QRegularExpressionMatch match = size.match(item.value);
        QVERIFY(match.hasMatch());
        QCOMPARE(pixmap.size(), QSize(match.captured(1).toInt(), match.captured(2).toInt()));
    }
}

void TestCmnItemPickers::toolButtonIconsAreBuiltIn()
{
    for (const char* base : {"go-next", "go-previous", "go-first", "go-last", "fit-width", "fit-page", "zoom-in",
                             "zoom-out", "layout-portrait", "layout-landscape", "view-page-one", "view-page-sided",
                             "view-page-multi", "print", "page-setup", "printpreview", "margins", "floppydisk"})
    {
        // The base name carries neither size nor extension. The icon has to come back with exactly
        // a 24 and a 32 pixel version, in that order, since the lists are compared element by
        // element.
        const QIcon icon = CmnLoadToolButtonIcon(QStringLiteral(":/cmn/toolbuttons/") + base);
        QCOMPARE(icon.availableSizes(), (QList<QSize>{QSize(24, 24), QSize(32, 32)}));
        QVERIFY2(!icon.pixmap(32).isNull(), base);
    }
}

void TestCmnItemPickers::settingTheShownValueEmitsNothing()
{
    CmnColorItemList list = SmallList();
    CCmnColorButton button(list, 0, QString(), nullptr);
    QCOMPARE(button.Color(), QColor(Qt::black));
    QCOMPARE(button.text(), QString()); // black is not in this list
    QSignalSpy changed(&button, &CCmnColorButton::valueChanged);
    // Going from black to Lime emits once. The repeated call sets what is already shown, so the
    // count stays at 1.
    button.SetColor(QColor("#00FF00"));
    QCOMPARE(button.text(), QStringLiteral("Lime"));
    button.SetColor(QColor("#00FF00"));
    QCOMPARE(changed.count(), 1);
    button.SetColor(QColor()); // invalid without a default text: refused
    QCOMPARE(button.Color(), QColor("#00FF00"));
    QCOMPARE(changed.count(), 1);
}

void TestCmnItemPickers::customColoursAreSharedAndNumbered()
{
    CmnColorItemList list = SmallList();
    // Both buttons work on the same list object, not on copies, so a colour added through one
    // shows up in the popup of the other. The list is declared first so that it outlives them.
    CCmnColorButton first(list, 0, QString(), nullptr);
    CCmnColorButton second(list, 0, QString(), nullptr);
    // Neither colour is a named one, so each is appended to customItems and its text is its
    // position there, counted from 1. (4, 5, 6) is the first custom colour of the second button
    // but the second in the list, hence Custom 2.
    first.SetColor(QColor(1, 2, 3));
    second.SetColor(QColor(4, 5, 6));
    QCOMPARE(first.text(), QStringLiteral("Custom 1"));
    QCOMPARE(second.text(), QStringLiteral("Custom 2"));
    first.SetColor(QColor("#FF0000"));
    QCOMPARE(list.customItems.size(), 2); // custom colours stay for the run

    second.setChecked(true);
    CCmnColorPopup* popup = qobject_cast<CCmnColorPopup*>(second.Popup());
    QVERIFY(popup->isVisible());
    QStringList names;
    // Only visible cells are compared. The cell that opens the colour dialog is not expected among
    // these names; CustomCell() gives access to it.
    for (const auto* cell : popup->Cells())
        if (cell->isVisible())
            names.append(cell->Name());
    QCOMPARE(names, (QStringList{"Red", "Lime", "Blue", "Custom 1", "Custom 2"}));
    // Three named colours come first, so Custom 2 sits at index 3 + 1 = 4, and it is the value the
    // second button holds.
    QVERIFY(popup->Cells()[4]->IsSelected());
    popup->hide();
}

void TestCmnItemPickers::pixmapOutsideTheListIsOther()
{
    CCmnPixmapButton button(CmnMarkerPixmapItems(), 0, QString(), nullptr);
    QCOMPARE(button.text(), QStringLiteral("Blue Bullet"));
    const QString outside = QStringLiteral(":/cmn/toolbuttons/print-24.png");
    button.SetFilename(outside);
    QCOMPARE(button.Filename(), outside);
    QCOMPARE(button.text(), QString());
    // Unlike a custom colour, an outside file is not added to customItems. This matters because
    // the marker list used here is the program-wide one.
    QCOMPARE(CmnMarkerPixmapItems().customItems.size(), 0);

    button.setChecked(true);
    const auto* popup = button.Popup();
    int visible = 0;
    // A bool adds 0 or 1, so this counts the visible cells: the 87 markers plus one for the
    // outside file make 88, with the extra cell at index 87.
    for (const auto* cell : popup->Cells())
        visible += cell->isVisible();
    QCOMPARE(visible, 88);
    QCOMPARE(popup->Cells()[87]->Name(), QStringLiteral("Other"));
    QCOMPARE(popup->Cells()[87]->Item(), outside);
    QVERIFY(popup->Cells()[87]->IsSelected());
    QVERIFY(!popup->CustomCell()); // markers offer no "More"
    button.Popup()->hide();
    QVERIFY(!button.isChecked());
}

void TestCmnItemPickers::defaultCell()
{
    CmnColorItemList list = SmallList();
    // With 4 where other tests pass 0, an invalid colour is a legal value: the button starts with
    // it and shows the text Default, although the list has black as its default item.
    CCmnColorButton button(list, 4, QString(), nullptr);
    QCOMPARE(button.text(), QStringLiteral("Default"));
    QVERIFY(!button.Color().isValid());
    // A real colour is set first, so that choosing the default cell is a change and has something
    // to emit. The spy is created only afterwards and does not count this call.
    button.SetColor(QColor("#0000FF"));
    button.show();
    button.setChecked(true);
    auto* popup = qobject_cast<CCmnColorPopup*>(button.Popup());
    auto* defaultCell = popup->Cells().first();
    QCOMPARE(defaultCell->Name(), QStringLiteral("Default"));
    QVERIFY(!defaultCell->Item().isValid());
    QSignalSpy changed(&button, &CCmnColorButton::valueChanged);
    // One click has to do everything: take over the invalid colour, emit once, close the popup and
    // uncheck the button.
    QTest::mouseClick(defaultCell, Qt::LeftButton);
    QCOMPARE(changed.count(), 1);
    QVERIFY(!button.Color().isValid());
    QCOMPARE(button.text(), QStringLiteral("Default"));
    QVERIFY(!popup->isVisible());
    QVERIFY(!button.isChecked());

    // The pixmap button treats the same argument alike, but its empty state reads None and is an
    // empty file name.
    CCmnPixmapButton none(CmnMarkerPixmapItems(), 4, QString(), nullptr);
    QCOMPARE(none.text(), QStringLiteral("None"));
    QCOMPARE(none.Filename(), QString());
}

void TestCmnItemPickers::gridShape_data()
{
    QTest::addColumn<bool>("background");
    QTest::addColumn<int>("perRow");
    // The number of rows is the cell count divided by perRow, rounded up: 18 / 2 = 9, while 116 /
    // 5 = 23.2 gives 24 with a single cell in the last row.
    QTest::addColumn<int>("rows");
    // 17 named colours and "More": 18 cells, two to a row.
    QTest::newRow("named colours") << false << 2 << 9;
    // 115 colours and "More": 116 cells, five to a row.
    QTest::newRow("background colours") << true << 5 << 24;
}

void TestCmnItemPickers::gridShape()
{
    QFETCH(bool, background);
    QFETCH(int, perRow);
    QFETCH(int, rows);
    // Both branches return references, so the button works on the real shared list and not on a
    // temporary copy.
    CmnColorItemList& list = background ? CmnBackgroundColorItems() : CmnNamedColorItems();
    CCmnColorButton button(list, 0, QString(), nullptr);
    // Builds the grid without opening the popup, so the shape can be checked with no window shown.
    button.Popup()->BuildGrid(button.Color(), button.style());
    QCOMPARE(button.Popup()->ItemsPerRow(), perRow);
    QCOMPARE(button.Popup()->Grid()->rowCount(), rows);
    // An item takes up two grid columns, so two items in a row need 4 columns and five need 10.
    // Cells are therefore found at even columns only.
    QCOMPARE(button.Popup()->Grid()->columnCount(), perRow * 2);
    QVERIFY(button.Popup()->CustomCell());
}

void TestCmnItemPickers::keyboardNavigation()
{
    // Seven cells, two to a row: the last row holds a single cell.
    CmnColorItemList list = SmallList();
    // The cells lie as Red, Lime / Blue, A / B, C / D. The column arguments below are grid
    // columns, so the second cell of a row is at column 2.
    list.itemsPerRow = 2;
    list.namedItems.append({{QColor(1, 1, 1), "A"}, {QColor(2, 2, 2), "B"}, {QColor(3, 3, 3), "C"}, {QColor(4, 4, 4), "D"}});
    // Without this the "More" cell would be the eighth and fill the last row, and the moves into a
    // short row would go untested.
    list.noCustom = true;
    CCmnColorButton button(list, 0, QString(), nullptr);
    button.SetColor(QColor(1, 1, 1));
    button.show();
    button.setChecked(true);
    auto* popup = button.Popup();
    QVERIFY(popup->isVisible());
    QCOMPARE(popup->Grid()->rowCount(), 4);
    // Offscreen windows are never active, so the popup's focus child stands for the focused cell.
    QCOMPARE(popup->focusWidget(), popup->CellAt(1, 2)); // the selected cell takes the focus

    // Focuses one cell, sends the key to the popup and searches the grid for the cell that has the
    // focus afterwards. The arguments are row then column, but the result is QPoint(column, row),
    // so QPoint(2, 0) means row 0, column 2. (-1, -1) means that no cell has the focus.
    auto focusAfter = [&](int row, int column, Qt::Key key) {
        popup->CellAt(row, column)->setFocus();
        QTest::keyClick(popup, key);
        for (int r = 0; r < popup->Grid()->rowCount(); ++r)
            for (int c = 0; c < popup->Grid()->columnCount(); c += 2)
                if (popup->CellAt(r, c) && popup->CellAt(r, c) == popup->focusWidget())
                    return QPoint(c, r);
        return QPoint(-1, -1);
    };
    // Left and Right run on across rows: Left from row 1, column 0 lands on row 0, column 2. At
    // the first and last cell the focus stays put instead of wrapping round.
    QCOMPARE(focusAfter(0, 2, Qt::Key_Up), QPoint(0, 0));
    QCOMPARE(focusAfter(0, 0, Qt::Key_Left), QPoint(0, 0));
    QCOMPARE(focusAfter(1, 0, Qt::Key_Left), QPoint(2, 0));
    QCOMPARE(focusAfter(0, 2, Qt::Key_Right), QPoint(0, 1));
    QCOMPARE(focusAfter(2, 2, Qt::Key_Down), QPoint(0, 3)); // the last row lacks column 2
    QCOMPARE(focusAfter(3, 0, Qt::Key_Down), QPoint(0, 3));
    QCOMPARE(focusAfter(3, 0, Qt::Key_Right), QPoint(0, 3));

    QSignalSpy changed(&button, &CCmnColorButton::valueChanged);
    // Row 2, column 0 is the fifth item, B, with colour (2, 2, 2). Return takes the focused cell,
    // not the selected one, which is still A.
    popup->CellAt(2, 0)->setFocus();
    QTest::keyClick(popup, Qt::Key_Return);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(button.Color(), QColor(2, 2, 2));
    QVERIFY(!popup->isVisible());
    QVERIFY(!button.isChecked());
}

void TestCmnItemPickers::escapeClosesAndUnchecks()
{
    CmnColorItemList list = SmallList();
    CCmnColorButton button(list, 0, QString(), nullptr);
    button.show();
    button.setChecked(true);
    QVERIFY(button.Popup()->isVisible());
    QTest::keyClick(button.Popup(), Qt::Key_Escape);
    QVERIFY(!button.Popup()->isVisible());
    QVERIFY(!button.isChecked());
    QCOMPARE(button.Color(), QColor(Qt::black));
}

void TestCmnItemPickers::moreOpensTheColourDialog()
{
    CmnColorItemList list = SmallList();
    CCmnColorButton button(list, 0, QString(), nullptr);
    button.show();
    // Cancelling comes first, while the button still holds black; after the accepted round that
    // comparison could no longer be made.
    for (const bool accept : {false, true})
    {
        button.setChecked(true);
        // The click below does not return until the dialog has closed, so the answer is queued
        // beforehand; the timer fires inside the dialog's own event loop.
        QTimer::singleShot(0, [accept] {
            auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            dialog->setCurrentColor(QColor(7, 8, 9));
            accept ? dialog->accept() : dialog->reject();
        });
        QTest::mouseClick(button.Popup()->CustomCell(), Qt::LeftButton);
        // Leaves the button unchecked for the next round, since setChecked(true) on a checked
        // button would do nothing and not open the popup.
        button.Popup()->hide();
        QCOMPARE(button.Color(), accept ? QColor(7, 8, 9) : QColor(Qt::black)); // cancelling changes nothing
    }
    QCOMPARE(button.text(), QStringLiteral("Custom 1"));
    QCOMPARE(list.customItems, QList<QColor>{QColor(7, 8, 9)});
}

void TestCmnItemPickers::popupStaysOnTheDesktop()
{
    const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
    CCmnColorButton button(CmnNamedColorItems(), 0, QString(), nullptr);
    button.show();
    // Puts the button into the bottom right corner, where a popup opened beneath it would run off
    // the desktop.
    button.move(desktop.width() - 10, desktop.bottom() - 5);
    button.setChecked(true);
    const QSize size = button.Popup()->sizeHint();
    // The window system may place the contents inside a frame of its own.
    const QMargins frame = button.Popup()->windowHandle()->frameMargins();
    // The popup has to be pushed back until it just fits. With no frame, a 100x200 popup on an
    // 800x600 desktop at the origin goes to (700, 399), because bottom() is 599.
    QCOMPARE(button.Popup()->pos(), QPoint(desktop.width() - size.width() + frame.left(),
                                           desktop.bottom() - size.height() + frame.top()));
    button.Popup()->hide();
}

// Creates the QApplication that widgets need and runs the private slots in the order they are
// declared. The moc include has to follow because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestCmnItemPickers)
#include "tst_cmnitempickers.moc"
