/*
 * Paints single cells with the styled delegate into images and counts pixels, so the tests judge
 * what ends up on the canvas. CellModel supplies one row of role values, PaintCell turns its first
 * cell into an image, and CountColour and RightmostInk measure the result. The elision test
 * instead shows a real table view, because it reads back a bit that painting leaves in the model.
 * Exact colour matches need the unsmoothed font that PaintCell sets, and the model must be filled
 * before it is painted.
 */
#include "CmnControls.h"
#include "CmnHighlight.h"
#include "CmnStyledItemDelegate.h"
#include "CmnTableModel.h"
#include "CmnTextUtils.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QTableView>
#include <QtTest>

namespace {

// One row of cells, each a map of role to value.
class CellModel : public CCmnTableModel
{
public:
    // Sets the number of columns for good. The tests write to cells[0] directly, so at least one
    // column is needed.
    explicit CellModel(int columns) : cells(columns) {}

    // Cells have no children, so a valid parent reports no rows and no columns, as a table model
    // must.
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 1; }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : cells.size(); }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // Both lookups fall back to a default, so a role that was not set gives an invalid
        // QVariant, just like a cell without data.
        return index.isValid() ? cells.value(index.column()).value(role) : QVariant();
    }

    // Tests write here without any change signal. A view that already shows the model would not
    // notice, so it has to be repainted explicitly.
    QVector<QMap<int, QVariant>> cells;
};

// Without antialiasing every text pixel has exactly the pen colour.
QFont PlainFont()
{
    // Smoothed glyph edges would blend pen and background into colours that CountColour does not
    // match.
    QFont font(QStringLiteral("DejaVu Sans"), 12);
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

// RightmostInk takes every other colour for ink, so nothing a test wants to measure may be painted
// in this one.
const QColor kBackground(Qt::white);

// Paints the model's first cell with the delegate into a white image of the cell's size.
QImage PaintCell(const CCmnStyledItemDelegate& delegate, const CellModel& model, const QSize& size,
                 const QColor& pen = Qt::black, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter)
{
    QImage image(size, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels; without the fill, stray values would count as ink or as
    // a colour.
    image.fill(kBackground);
    QPainter painter(&image);
    // The hatch rows without a usable hatch colour expect this pen colour, so it has to be set
    // before the delegate paints.
    painter.setPen(pen);
    QStyleOptionViewItem option;
    option.rect = QRect(QPoint(0, 0), size);
    option.state = QStyle::State_Enabled | QStyle::State_Active;
    option.font = PlainFont();
    option.displayAlignment = alignment;
    option.textElideMode = Qt::ElideRight;
    option.showDecorationSelected = true; // as a table view paints its cells: the text takes the whole cell
    delegate.paint(&painter, option, model.index(0, 0));
    return image;
}

// Counts exact matches only: each comparison adds 0 or 1, and a pixel that is merely close in
// colour adds nothing.
int CountColour(const QImage& image, const QColor& colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixelColor(x, y) == colour;
    return count;
}

// Largest x of a pixel that is neither background nor excluded colour; -1 when there is none.
int RightmostInk(const QImage& image)
{
    int right = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) != kBackground)
                right = qMax(right, x);
    return right;
}

// Builds a highlight as the delegate reads it, keyed by strings such as HATCHSTYLE. If a key is
// given twice, the later value wins.
QVariantMap Map(std::initializer_list<std::pair<QString, QVariant>> entries)
{
    QVariantMap map;
    for (const auto& entry : entries)
        map.insert(entry.first, entry.second);
    return map;
}

} // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data first fills the
// table for the slot named without that ending. Renaming one of a pair cuts the test off from its
// rows.
class TestCmnStyledDelegate : public QObject
{
    Q_OBJECT

private slots:
    void displayText_data();
    void displayText();
    void elidedCellClearsItsBitUntilWidened_data();
    void elidedCellClearsItsBitUntilWidened();
    void hatch_data();
    void hatch();
    void textColour_data();
    void textColour();
    void decorationFollowsText_data();
    void decorationFollowsText();
    void referenceWidthAlignsNumbers();
    void wrapLayoutMargins_data();
    void wrapLayoutMargins();
};

void TestCmnStyledDelegate::displayText_data()
{
    // The column names and types must match the QFETCH calls in displayText, otherwise the fetch
    // fails at run time.
    QTest::addColumn<quint32>("flags");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("percent") << quint32(2) << QVariant(0.25) << QStringLiteral("25.00%");
    // Text that is no number counts as 0 and is still formatted, unlike the null values in the
    // last rows, which stay empty.
    QTest::newRow("percent of text") << quint32(2) << QVariant(QStringLiteral("abc")) << QStringLiteral("0.00%");
    // 2.375 splits into the whole part 2 and the remainder 0.375, which is 3/8.
    QTest::newRow("mixed fraction") << quint32(8) << QVariant(2.375) << QStringLiteral("2 + 3/8");
    QTest::newRow("float") << quint32(0) << QVariant(1.5f) << QStringLiteral("1.500");
    QTest::newRow("double") << quint32(0) << QVariant(0.1234567) << QStringLiteral("0.123");
    QTest::newRow("integer") << quint32(0) << QVariant(1234567) << QStringLiteral("1234567");
    QTest::newRow("grouped integer") << quint32(4) << QVariant(1234567) << QStringLiteral("1,234,567");
    QTest::newRow("grouped text") << quint32(4) << QVariant(QStringLiteral("x")) << QStringLiteral("0");
    // The flag that groups integers leaves doubles alone: 1234.5 gets its three decimals but no
    // comma.
    QTest::newRow("grouped double keeps decimals") << quint32(4) << QVariant(1234.5) << QStringLiteral("1234.500");
    QTest::newRow("empty value stays empty") << quint32(2) << QVariant() << QString();
    QTest::newRow("null text stays empty") << quint32(4) << QVariant(QString()) << QString();
}

void TestCmnStyledDelegate::displayText()
{
    QFETCH(quint32, flags);
    QFETCH(QVariant, value);
    QFETCH(QString, expected);
    CCmnStyledItemDelegate delegate;
    delegate.flags = flags;
    // The C locale keeps the expected separators independent of the regional settings of the
    // machine.
    QCOMPARE(delegate.displayText(value, QLocale::c()), expected);

    // The text of a cell goes through the same formatting.
    CellModel model(1);
    model.cells[0][Qt::DisplayRole] = value;
    QStyleOptionViewItem option;
    // TextForIndex takes no locale argument, so the locale is handed over in the option.
    option.locale = QLocale::c();
    QCOMPARE(delegate.TextForIndex(option, model.index(0, 0)), expected);
}

void TestCmnStyledDelegate::elidedCellClearsItsBitUntilWidened_data()
{
    QTest::addColumn<bool>("wordWrap");
    QTest::addColumn<QString>("text");
    QTest::newRow("elided") << false << QStringLiteral("A text far too long for a narrow column");
    QTest::newRow("wrapped") << true << QStringLiteral("A text far too long for a narrow column");
    QTest::newRow("second line") << false << QStringLiteral("First\nSecond");
}

void TestCmnStyledDelegate::elidedCellClearsItsBitUntilWidened()
{
    QFETCH(bool, wordWrap);
    QFETCH(QString, text);
    CellModel model(2);
    model.cells[0][Qt::DisplayRole] = text;
    model.cells[1][Qt::DisplayRole] = QStringLiteral("short");
    CCmnStyledItemDelegate delegate;
    QTableView view;
    view.setModel(&model);
    view.setItemDelegate(&delegate);
    view.setWordWrap(wordWrap);
    // Wide enough for both columns at their widest, 600 + 200 = 800, so that neither cell is
    // scrolled out of view and left unpainted.
    view.resize(900, 200);
    view.setColumnWidth(0, 40);
    view.setColumnWidth(1, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    // Grabbing renders the view at once, and painting is what updates the bits. Each check below
    // therefore needs a grab after the width change before it.
    view.grab();
    QVERIFY(!model.IsShownInFull(model.index(0, 0)));
    // A cell counts as not shown in full until its bit is set, so this also proves that painting
    // sets the bit and keeps it per cell.
    QVERIFY(model.IsShownInFull(model.index(0, 1)));

    view.setColumnWidth(0, 600);
    view.grab();
    // Only the first line of a cell is drawn.
    QCOMPARE(model.IsShownInFull(model.index(0, 0)), !text.contains(QLatin1Char('\n')));

    // Narrowing again shows that the bit follows each paint and does not stay set after one wide
    // paint.
    view.setColumnWidth(0, 40);
    view.grab();
    QVERIFY(!model.IsShownInFull(model.index(0, 0)));
}

void TestCmnStyledDelegate::hatch_data()
{
    QTest::addColumn<QVariantMap>("highlight");
    QTest::addColumn<QColor>("pen");
    QTest::addColumn<QColor>("expected");
    // True when the expected colour must fill the whole cell, false when it may cover only part of
    // it.
    QTest::addColumn<bool>("solid");

    const QColor red(255, 0, 0);
    const QColor green(0, 128, 0);
    QTest::newRow("solid in hatch colour")
        << Map({{"HATCHSTYLE", int(Qt::SolidPattern)}, {"HATCHCOLOR", red}}) << QColor(Qt::black) << red << true;
    QTest::newRow("solid in pen colour without hatch colour")
        << Map({{"HATCHSTYLE", int(Qt::SolidPattern)}}) << green << green << true;
    // The hatch colour here is a string, not a QColor. Although it names red, it counts as no
    // colour and the green pen is used.
    QTest::newRow("hatch colour that is not a colour")
        << Map({{"HATCHSTYLE", int(Qt::SolidPattern)}, {"HATCHCOLOR", QStringLiteral("red")}}) << green << green
        << true;
    QTest::newRow("horizontal lines")
        << Map({{"HATCHSTYLE", int(Qt::HorPattern)}, {"HATCHCOLOR", red}}) << QColor(Qt::black) << red << false;
    // Nothing may be drawn for this style, so the whole cell keeps the background, which is why
    // the row is marked solid.
    QTest::newRow("gradient style is ignored")
        << Map({{"HATCHSTYLE", int(Qt::LinearGradientPattern)}, {"HATCHCOLOR", red}}) << QColor(Qt::black)
        << kBackground << true;
}

void TestCmnStyledDelegate::hatch()
{
    QFETCH(QVariantMap, highlight);
    QFETCH(QColor, pen);
    QFETCH(QColor, expected);
    QFETCH(bool, solid);

    CellModel model(1);
    // The cell gets no text, so no glyph can cover hatch pixels and the solid rows can demand
    // every pixel.
    model.cells[0][CCmnHighlight::kHighlightRole] = highlight;
    CCmnStyledItemDelegate delegate;
    const QImage image = PaintCell(delegate, model, QSize(60, 24), pen);
    const int count = CountColour(image, expected);
    const int all = image.width() * image.height();
    if (solid) {
        QCOMPARE(count, all);
    } else {
        // For 60 x 24 = 1440 pixels the count must lie between 144 and 1296, which proves that
        // lines were drawn with gaps between them, whatever their exact spacing.
        QVERIFY2(count > all / 10 && count < all * 9 / 10, qPrintable(QString::number(count)));
    }
}

void TestCmnStyledDelegate::textColour_data()
{
    QTest::addColumn<QVariantMap>("highlight");
    QTest::addColumn<QColor>("ink");

    const QColor blue(0, 0, 255);
    QTest::newRow("highlight colour") << Map({{"TEXTCOLOR", blue}}) << blue;
    QTest::newRow("palette text colour") << QVariantMap() << QStyleOptionViewItem().palette.color(QPalette::Text);
    // Blue must survive on a solid yellow cell, so the hatch has to be painted before the text.
    QTest::newRow("text colour over a hatch")
        << Map({{"TEXTCOLOR", blue}, {"HATCHSTYLE", int(Qt::SolidPattern)}, {"HATCHCOLOR", QColor(Qt::yellow)}})
        << blue;
}

void TestCmnStyledDelegate::textColour()
{
    QFETCH(QVariantMap, highlight);
    QFETCH(QColor, ink);

    CellModel model(1);
    model.cells[0][Qt::DisplayRole] = QStringLiteral("WWWW");
    model.cells[0][CCmnHighlight::kHighlightRole] = highlight;
    CCmnStyledItemDelegate delegate;
    const QImage image = PaintCell(delegate, model, QSize(120, 24));
    // The glyph shapes depend on the installed font, so only a clear presence of the colour is
    // asked for, not an exact count.
    QVERIFY(CountColour(image, ink) > 20);
}

void TestCmnStyledDelegate::decorationFollowsText_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("with text") << QStringLiteral("ab");
    QTest::newRow("without text") << QString();
}

void TestCmnStyledDelegate::decorationFollowsText()
{
    QFETCH(QString, text);
    // A colour that neither text nor background uses, so every match belongs to the pixmap.
    const QColor marker(255, 0, 255);
    QPixmap pixmap(6, 6);
    pixmap.fill(marker);

    CellModel model(1);
    model.cells[0][Qt::DisplayRole] = text;
    CCmnStyledItemDelegate delegate;
    // Painted before the highlight is added, to learn where the text alone ends.
    const QImage plain = PaintCell(delegate, model, QSize(120, 24));
    model.cells[0][CCmnHighlight::kHighlightRole] = Map({{"DECORATION", pixmap}});
    const QImage decorated = PaintCell(delegate, model, QSize(120, 24));

    if (text.isEmpty()) {
        // The decoration belongs to the text: with no text it is not drawn at all.
        QCOMPARE(CountColour(decorated, marker), 0);
        return;
    }
    // All 6 x 6 pixels must appear, so the pixmap is neither scaled, clipped nor covered.
    QCOMPARE(CountColour(decorated, marker), 36);
    // Starts one past the last column, so the first marker pixel found lowers it. The count above
    // makes sure there is one.
    int markerLeft = decorated.width();
    for (int y = 0; y < decorated.height(); ++y)
        for (int x = 0; x < decorated.width(); ++x)
            if (decorated.pixelColor(x, y) == marker)
                markerLeft = qMin(markerLeft, x);
    QVERIFY(markerLeft > RightmostInk(plain));
}

void TestCmnStyledDelegate::referenceWidthAlignsNumbers()
{
    CCmnStyledItemDelegate delegate;
    delegate.referenceText = QStringLiteral("8888");
    CellModel shortValue(1);
    shortValue.cells[0][Qt::DisplayRole] = QStringLiteral("1");
    CellModel longValue(1);
    longValue.cells[0][Qt::DisplayRole] = QStringLiteral("111");
    const QSize size(120, 24);

    // Without the flag the reference text has no effect: both numbers start at the left, so "1"
    // ends before "111".
    QVERIFY(RightmostInk(PaintCell(delegate, shortValue, size)) < RightmostInk(PaintCell(delegate, longValue, size)));
    delegate.flags = CCmnStyledItemDelegate::AlignOnReference;
    const int shortRight = RightmostInk(PaintCell(delegate, shortValue, size));
    // Rules out a match of two blank images, for which RightmostInk would return -1 both times.
    QVERIFY(shortRight > 0);
    QCOMPARE(shortRight, RightmostInk(PaintCell(delegate, longValue, size)));

    // A reference wider than the cell no longer counts once the text is shortened.
    delegate.referenceText = QString(60, QLatin1Char('8'));
    // This image is dropped on purpose. The comparison uses the next paint, so anything the first
    // one leaves behind in the delegate is covered too.
    PaintCell(delegate, shortValue, size);
    QCOMPARE(RightmostInk(PaintCell(delegate, shortValue, size)),
             RightmostInk(PaintCell(CCmnStyledItemDelegate(), shortValue, size)));
}

void TestCmnStyledDelegate::wrapLayoutMargins_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<QVector<int>>("margins"); // left, top, right, bottom
    // The edge opposite the given side gets 5 and the others 0, so "left" leaves a gap on the
    // right. A side of 0 keeps the layout's own margins.
    QTest::newRow("left") << 1 << QVector<int>{0, 0, 5, 0};
    QTest::newRow("right") << 2 << QVector<int>{5, 0, 0, 0};
    QTest::newRow("top") << 0x20 << QVector<int>{0, 0, 0, 5};
    QTest::newRow("bottom") << 0x40 << QVector<int>{0, 5, 0, 0};
    QTest::newRow("other") << 0 << QVector<int>{7, 7, 7, 7};
}

void TestCmnStyledDelegate::wrapLayoutMargins()
{
    QFETCH(int, side);
    QFETCH(QVector<int>, margins);
    auto* layout = new QHBoxLayout;
    // 7 differs from both 0 and 5, so margins that were left alone can be told from margins that
    // were set.
    layout->setContentsMargins(7, 7, 7, 7);
    // The wrapper comes back without a parent, so the caller owns it; deleting it also deletes the
    // layout it has taken over.
    QScopedPointer<CCmnWidget> wrapped(CmnWrapLayoutInWidget(layout, side));
    QCOMPARE(wrapped->layout(), layout);
    QVERIFY(!wrapped->parent());
    const QMargins m = layout->contentsMargins();
    // The extra parentheses keep the macro from splitting the braced list at its commas.
    QCOMPARE((QVector<int>{m.left(), m.top(), m.right(), m.bottom()}), margins);

    auto* label = new QLabel(QStringLiteral("x"));
    QScopedPointer<CCmnWidget> single(CmnWrapWidgetInWidget(label, side));
    // The wrapper becomes the parent of the label and deletes it, so the test must not do so
    // itself.
    QCOMPARE(label->parentWidget(), single.data());
    QCOMPARE(single->layout()->count(), 1);
}

QTEST_MAIN(TestCmnStyledDelegate)
#include "tst_cmnstyleddelegate.moc"
