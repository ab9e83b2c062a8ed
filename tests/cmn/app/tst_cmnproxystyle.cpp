/*
 * Renders table headers under CCmnProxyStyleEx laid over Fusion and checks where the text lands by
 * looking for dark pixels. The style is set for the whole application in initTestCase(), before
 * any view is made, and both tests rely on it. One test switches a CCmnHeaderView between its text
 * modes; the other takes a plain QTableView's header and compares the style's label and arrow
 * rectangles with the text's width and with what was painted. InkBox() does the measuring for
 * both, and the data functions supply the rows.
 */
#include "CmnHeaderView.h"
#include "CmnProxyStyleEx.h"

#include <QStandardItemModel>
#include <QStyleOptionHeader>
#include <QStyleFactory>
#include <QTableView>
#include <QtTest>

class TestCmnProxyStyle : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void labelPlacement_data();
    void labelPlacement();
    void sortedHeadingShowsWhole_data();
    void sortedHeadingShowsWhole();
};

namespace {

// The box around the label's dark pixels in a header section.
QRect InkBox(const QImage& image)
{
    // The null rectangle adds nothing to a union, so an image without dark pixels gives an empty
    // box; callers test for that before using its edges.
    QRect box;
    // The pixel at (2, 2) has to be plain background. Against a grey of 240 only pixels darker
    // than 160 count, which leaves out faint smoothing at the edges of letters.
    const QRgb background = image.pixel(2, 2);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < qGray(background) - 80)
                box |= QRect(x, y, 1, 1);
    return box;
}

} // namespace

void TestCmnProxyStyle::initTestCase()
{
    // The application takes ownership of the style. Naming the base style keeps the measurements
    // from depending on the desktop's own one.
    QApplication::setStyle(new CCmnProxyStyleEx(QStyleFactory::create(QStringLiteral("Fusion"))));
}

void TestCmnProxyStyle::labelPlacement_data()
{
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<bool>("right");
    QTest::newRow("left") << false << false;
    QTest::newRow("right") << false << true;
    QTest::newRow("vertical") << true << false;
}

void TestCmnProxyStyle::labelPlacement()
{
    QFETCH(bool, vertical);
    QFETCH(bool, right);
    QStandardItemModel model(1, 1);
    model.setHorizontalHeaderLabels({QStringLiteral("Inbreeding")});
    QTableView view;
    auto* header = new CCmnHeaderView(Qt::Horizontal, &view);
    view.setHorizontalHeader(header);
    view.setModel(&model);
    // Read before the modes are set: both branches below compare with this height.
    const int plainHeight = header->sizeHint().height();
    header->SetVerticalText(vertical);
    header->SetRightAlignment(right);
    // Wide enough for the word to fit in either half, so the two alignments can be told apart.
    header->resizeSection(0, 300);
    view.resize(400, 400);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    // Only the section itself is grabbed; the view is wider, and the empty header beyond the
    // section would shift the middle.
    const QImage image = header->grab(QRect(0, 0, header->sectionSize(0), header->height())).toImage();
    const QRect ink = InkBox(image);
    QVERIFY(!ink.isEmpty());
    if (vertical) {
        // Measured transposed: the section is as tall as the text is long, and the text runs downwards.
        QVERIFY(header->height() > 2 * plainHeight);
        QVERIFY2(ink.height() > 2 * ink.width(), qPrintable(QStringLiteral("ink %1x%2").arg(ink.width()).arg(ink.height())));
    } else {
        QCOMPARE(header->height(), plainHeight);
        // Taken from the image, since a grab may hold more pixels than the section's logical
        // width: 300 gives 150, and 600 on a doubled display gives 300.
        const int middle = image.width() / 2;
        QVERIFY(right ? ink.left() > middle : ink.right() < middle);
    }
}

void TestCmnProxyStyle::sortedHeadingShowsWhole_data()
{
    QTest::addColumn<QStringList>("headings");
    QTest::addColumn<int>("sorted");
    QTest::addColumn<Qt::LayoutDirection>("direction");
    const QString number = QStringLiteral("Rec#");
    // Three lines against one is the largest difference in height among the rows.
    const QStringList three{number, QStringLiteral("F\nStd.\nDev.")};
    QTest::newRow("one line alone") << QStringList{number, QStringLiteral("Period")} << 0 << Qt::LeftToRight;
    QTest::newRow("one line beside two") << QStringList{number, QStringLiteral("GN\nStd. Dev.")} << 0
                                         << Qt::LeftToRight;
    QTest::newRow("one line beside three") << three << 0 << Qt::LeftToRight;
    QTest::newRow("sorted by the taller") << QStringList{number, QStringLiteral("GN\nMin")} << 1 << Qt::LeftToRight;
    QTest::newRow("right to left") << three << 0 << Qt::RightToLeft;
}

// A table's header is as tall as its tallest heading. Fitted to its contents (as a listing fits its columns, and as
// a double click on a section's edge does), the sorted column shows its whole heading, drawn bold while a row is
// selected, beside the arrow. A heading of one line beside taller ones was cut short: Qt measures the arrow from
// the heading's height, the base style painted it from the section's.
void TestCmnProxyStyle::sortedHeadingShowsWhole()
{
    QFETCH(QStringList, headings);
    QFETCH(int, sorted);
    QFETCH(Qt::LayoutDirection, direction);
    QStandardItemModel model(3, headings.size());
    model.setHorizontalHeaderLabels(headings);
    QTableView view;
    view.setLayoutDirection(direction);
    view.setModel(&model);
    // Switching sorting on sorts at once by the header's current section, so the wanted column is
    // set afterwards.
    view.setSortingEnabled(true);
    view.sortByColumn(sorted, Qt::AscendingOrder);
    view.resize(600, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QHeaderView* header = view.horizontalHeader();
    // Fitted after sorting, so that the arrow is there to be measured, but before a row is
    // selected: the width must already leave room for the bold text that the selection brings.
    for (int column = 0; column < headings.size(); ++column)
        view.resizeColumnToContents(column);
    view.selectRow(0);
    QFont bold = header->font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    QStyleOptionHeader option;
    // Fills in the direction, which decides the arrow's side, along with the state and font
    // metrics. The fields that belong to a header have to be set by hand.
    option.initFrom(header);
    option.state |= QStyle::State_Horizontal;
    option.orientation = Qt::Horizontal;
    option.sortIndicator = QStyleOptionHeader::SortUp;
    option.text = headings.at(sorted);
    // Starts at zero, so the label and arrow rectangles are relative to the section and not to the
    // header.
    option.rect = QRect(0, 0, header->sectionSize(sorted), header->height());
    const QRect label = header->style()->subElementRect(QStyle::SE_HeaderLabel, &option, header);
    const QRect arrow = header->style()->subElementRect(QStyle::SE_HeaderArrow, &option, header);
    // Line breaks count here, so a heading of several lines gives the width of its longest line.
    const int width = metrics.size(0, headings.at(sorted)).width();
    const QString measures = QStringLiteral("label %1 of section %2 (height %3) for the text's %4, arrow %5 from %6")
                                 .arg(label.width())
                                 .arg(option.rect.width())
                                 .arg(option.rect.height())
                                 .arg(width)
                                 .arg(arrow.width())
                                 .arg(arrow.left());
    const bool leftToRight = direction == Qt::LeftToRight;
    // A QRect's right edge is its last column, so a label ending at 49 and an arrow starting at 50
    // do not overlap. From right to left the two change places.
    QVERIFY2(label.width() >= width && option.rect.contains(arrow)
                 && (leftToRight ? label.right() < arrow.left() : arrow.right() < label.left()),
             qPrintable(measures));
    // As painted: the heading's ink lies inside its label, clear of the arrow.
    const QRect text = leftToRight ? QRect(0, 0, arrow.left(), option.rect.height())
                                   : QRect(arrow.right() + 1, 0, option.rect.width() - arrow.right() - 1,
                                           option.rect.height());
    // The grab needs header coordinates, hence the shift by the section's position. InkBox()
    // counts from the strip's own edge, so its result is moved back by the strip's start to
    // compare with the label.
    const int left = header->sectionViewportPosition(sorted);
    const QRect ink = InkBox(header->grab(text.translated(left, 0)).toImage()).translated(text.left(), 0);
    QVERIFY2(!ink.isEmpty() && ink.left() >= label.left() && ink.right() <= label.right(),
             qPrintable(QStringLiteral("ink from %1 to %2; ").arg(ink.left()).arg(ink.right()) + measures));
}

QTEST_MAIN(TestCmnProxyStyle)
#include "tst_cmnproxystyle.moc"
