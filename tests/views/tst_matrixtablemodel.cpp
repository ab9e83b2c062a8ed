/*
 * Drives the matrix table model through Qt's model interface and checks what a view would be told:
 * texts, colours, header words, highlights and tooltips. A test fills a small matrix, adjusts
 * single cells or flags, hands it to the model with SetResults, and only then sorts, transposes or
 * marks. Two coordinate systems meet here: the sections shown on screen and the rows and columns
 * of the results. Sorting and transposing change the mapping between them, and MatrixCell leads
 * from a shown cell back to the results. The record set that supplies names and birth dates is
 * built once, before the first test, and shared by all of them.
 */
#include "MatrixTableModel.h"
#include "MatrixTableView.h"
#include "ResultValues.h"

#include "StandInMatrixResults.h"
#include "ViewTestFixture.h"

#include "CoefficientMatrixResults.h"

#include "PropertyCodeNames.h"
#include "RecordPresentation.h"
#include "RecordSet.h"
#include "Terminology.h"

#include "CmnHeaderView.h"
#include "CmnHighlight.h"
#include "CmnTextUtils.h"

#include <QAbstractItemModelTester>
#include <QBrush>
#include <QItemSelectionModel>
#include <QtTest>

#include <cmath>
#include <limits>

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInfinity = std::numeric_limits<double>::infinity();

using CStandInMatrixPtr = QSharedPointer<CStandInMatrix>;

// The ids name entries, not rows: with span 2 every entry takes two adjacent rows or columns, so
// four row ids give eight rows. All cells are filled here, so a test only has to set the cells
// whose value matters to it.
CStandInMatrixPtr MakeMatrix(const QVector<qint32>& rowIds, const QVector<qint32>& columnIds, int span = 1)
{
    auto matrix = CStandInMatrixPtr::create(rowIds, columnIds, span);
    matrix->FillWithPositions();
    return matrix;
}

} // namespace

class TestMatrixTableModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void passesTheModelTester_data();
    void passesTheModelTester();
    void cellText_data();
    void cellText();
    void cellColour_data();
    void cellColour();
    void headerTexts_data();
    void headerTexts();
    void valueOrderPutsUnsetFirst();
    void propertyOrderPutsNamedEntriesFirst();
    void transposeKeepsTheSelectedValue();
    void headerClickedTwiceIsUnmarked();
    void computedMatrixAndMarksHighlight();

private:
    // Built in initTestCase and then passed to the models by shared pointer. A test that needs a
    // model without records passes an empty pointer instead of changing this one.
    QSharedPointer<CRecordSet> set;
};

void TestMatrixTableModel::initTestCase()
{
    QString error;
    set = ViewTestRecordSet(&error);
    // Stops here with the builder's own message, since header names and date ordering in the later
    // tests depend on these records.
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TestMatrixTableModel::passesTheModelTester_data()
{
    QTest::addColumn<int>("span");
    QTest::addColumn<bool>("transpose");
    QTest::addColumn<bool>("sort");
    QTest::newRow("plain") << 1 << false << false;
    QTest::newRow("transposed") << 1 << true << false;
    QTest::newRow("sorted on both axes") << 1 << false << true;
    // The last row combines everything, because sub-rows, ordering and transposition each alter
    // the index mapping and could be right alone yet wrong together.
    QTest::newRow("two sub-rows per entry, sorted and transposed") << 2 << true << true;
}

void TestMatrixTableModel::passesTheModelTester()
{
    QFETCH(int, span);
    QFETCH(bool, transpose);
    QFETCH(bool, sort);
    CRecordSetMatrixTableModel model;
    // Attached before any results exist, so the tester follows the model through every later
    // change, from empty to filled and back, and reports a broken signal or index as a test
    // failure.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.rowCount(), 0);
    // With no rows, index(0, 0) is an invalid index, and data() must answer it with an invalid
    // variant.
    QVERIFY(!model.data(model.index(0, 0)).isValid());
    // The id -1 stands for an entry without a record, so ordering by date of birth and header
    // lookups have to cope with it as well.
    auto matrix = MakeMatrix({1, 2, 3, -1}, {4, 5, 6}, span);
    model.SetResults(set, matrix);
    QCOMPARE(model.rowCount(), 4 * span);
    QCOMPARE(model.columnCount(), 3 * span);
    // A selection of cells that the layout changes must carry.
    QItemSelectionModel selection(&model);
    // The selection model holds on to its cells across layout changes, so the model must update
    // persistent indexes when it sorts or transposes.
    selection.select(model.index(1, 1), QItemSelectionModel::Select);
    if (sort) {
        // Rows by the last column descending in value, columns by the property of their individuals.
        model.SortByRole({0, 3 * span - 1}, {PropertyCodeDateOfBirth, -1});
        QVERIFY(model.RowSortKey() == (CMatrixSortKey{0, 3 * span - 1}));
    }
    if (transpose) {
        model.SetTranspose(true);
        // The counts swap: with span 2 the 8 by 6 table becomes 6 by 8.
        QCOMPARE(model.rowCount(), 3 * span);
        QCOMPARE(model.columnCount(), 4 * span);
    }
    model.ToggleMarkedRow(0);
    model.ToggleMarkedColumn(model.columnCount() - 1);
    model.SortByRole({}, {});
    model.SetTranspose(false);
    // A null matrix is a valid argument and empties the model, even after sorting, transposing and
    // marking.
    model.SetResults(set, nullptr);
    QCOMPARE(model.rowCount(), 0);
}

// Bit 1 of the display flags blanks values whose magnitude is at most 1e-12, with the limit itself
// included: 1e-12 is blank and 1.1e-12 is not. Format 0 gives two decimals and format 1 a
// percentage with one, so 0.25 reads "0.25" or "25.0%". NaN and both infinities are blank whatever
// the flags and format.
void TestMatrixTableModel::cellText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("displayFlags");
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("text");
    QTest::newRow("1e-12 blank") << 1e-12 << 1 << 0 << QString();
    QTest::newRow("-1e-12 blank") << -1e-12 << 1 << 0 << QString();
    QTest::newRow("1.1e-12 shown") << 1.1e-12 << 1 << 0 << CmnDoubleToString(1.1e-12, 2);
    QTest::newRow("1e-12 shown without the flag") << 1e-12 << 0 << 0 << CmnDoubleToString(1e-12, 2);
    QTest::newRow("plain") << 0.25 << 1 << 0 << QStringLiteral("0.25");
    QTest::newRow("rounded") << 0.4716796875 << 1 << 0 << QStringLiteral("0.47");
    QTest::newRow("percentage") << 0.25 << 1 << 1 << QStringLiteral("25.0%");
    QTest::newRow("NaN blank") << kNaN << 0 << 0 << QString();
    QTest::newRow("infinity blank") << kInfinity << 0 << 0 << QString();
    QTest::newRow("minus infinity blank") << -kInfinity << 0 << 1 << QString();
}

void TestMatrixTableModel::cellText()
{
    QFETCH(double, value);
    QFETCH(int, displayFlags);
    QFETCH(int, format);
    QFETCH(QString, text);
    auto matrix = MakeMatrix({1, 2}, {1, 2});
    // An off-diagonal cell, so that swapping row and column anywhere on the way would show another
    // cell's text.
    matrix->SetValue(0, 1, value);
    matrix->displayFlags = displayFlags;
    matrix->valueFormat = format;
    CRecordSetMatrixTableModel model;
    model.SetResults(set, matrix);
    const QModelIndex cell = model.index(0, 1);
    QCOMPARE(model.data(cell).toString(), text);
    QCOMPARE(model.data(cell, Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    QCOMPARE(model.data(cell, RecordValueTypeRole).toInt(), int(PropertyTypeDouble));
    QCOMPARE(model.data(cell, RecordDisplayFormatRole).toInt(), format);
    // The plain text, which exports write, is the value itself, small ones too; unset ones have none.
    const QVariant plain = model.data(cell, RecordPlainTextRole);
    // The display text cannot serve here: 0.4716796875 is shown as "0.47", while the plain text
    // must parse back to exactly the same double.
    QCOMPARE(plain.isValid(), !IsUnsetResultValue(value));
    if (plain.isValid())
        QVERIFY2(plain.toString().toDouble() == value, qPrintable(plain.toString()));
}

// The saturation is the value, plus the offset on the diagonal, clamped to the range and
// multiplied by 150, with 255 as the ceiling. On the diagonal 1.5 with offset -1.0 becomes 0.5 and
// gives 75; clamping before adding the offset would give 0 instead. A value of 3.0 in the range 0
// to 4 would give 450 and is held at 255.
void TestMatrixTableModel::cellColour_data()
{
    QTest::addColumn<int>("hue");
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<double>("offset");
    QTest::addColumn<bool>("diagonal");
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("saturation"); // -1: no brush

    QTest::newRow("below the range") << 240 << 0.0 << 1.0 << -1.0 << false << -0.5 << 0;
    QTest::newRow("inside the range") << 240 << 0.0 << 1.0 << -1.0 << false << 0.5 << 75;
    QTest::newRow("at the top") << 240 << 0.0 << 1.0 << -1.0 << false << 1.0 << 150;
    QTest::newRow("above the range") << 240 << 0.0 << 1.0 << -1.0 << false << 3.0 << 150;
    // The range only clamps and does not rescale: 0.2 is raised to the minimum 0.5, and 0.5 * 150
    // is 75. Measured as a place within the range it would be 0.
    QTest::newRow("the clamped value, not its place in the range") << 240 << 0.5 << 1.0 << -1.0 << false << 0.2
                                                                   << 75;
    QTest::newRow("a wide range saturates at 255") << 240 << 0.0 << 4.0 << -1.0 << false << 3.0 << 255;
    // The product is far beyond an int, so the ceiling has to be applied while the number is still
    // a double.
    QTest::newRow("a huge value saturates at 255") << 240 << 0.0 << 1e300 << -1.0 << false << 1e299 << 255;
    QTest::newRow("diagonal offset -1.0") << 240 << 0.0 << 1.0 << -1.0 << true << 1.5 << 75;
    QTest::newRow("the offset only on the diagonal") << 240 << 0.0 << 1.0 << -1.0 << false << 0.5 << 75;
    QTest::newRow("diagonal offset 0") << 240 << 0.0 << 1.0 << 0.0 << true << 0.5 << 75;
    QTest::newRow("NaN") << 240 << 0.0 << 1.0 << -1.0 << false << kNaN << -1;
    QTest::newRow("infinity") << 240 << 0.0 << 1.0 << -1.0 << false << kInfinity << -1;
    // Hue -1 turns colour coding off, so no brush is given even for an ordinary value.
    QTest::newRow("no colour coding") << -1 << 0.0 << 1.0 << -1.0 << false << 0.5 << -1;
    QTest::newRow("a hue beyond 359 is clamped") << 500 << 0.0 << 1.0 << -1.0 << false << 0.5 << 75;
}

void TestMatrixTableModel::cellColour()
{
    QFETCH(int, hue);
    QFETCH(double, minimum);
    QFETCH(double, maximum);
    QFETCH(double, offset);
    QFETCH(bool, diagonal);
    QFETCH(double, value);
    QFETCH(int, saturation);
    auto matrix = MakeMatrix({1, 2}, {1, 2});
    // Row 1 is used in both cases: column 1 lies on the diagonal and column 0 beside it.
    const int column = diagonal ? 1 : 0;
    matrix->SetValue(1, column, value);
    CRecordSetMatrixTableModel model;
    model.SetResults(set, matrix);
    model.SetColourCoding(hue, minimum, maximum, offset);
    // -1 stays as it is because it means no colour, and anything above 359 becomes 359, as 500
    // does.
    QCOMPARE(model.Hue(), qBound(-1, hue, 359));
    const QVariant brush = model.data(model.index(1, column), Qt::BackgroundRole);
    if (saturation < 0) {
        QVERIFY(!brush.isValid());
        return;
    }
    const QColor colour = brush.value<QBrush>().color();
    // This holds for saturation 0 too, where the colour is plain white. A white made from RGB
    // reports hue -1, so the brush must carry a colour made from HSV.
    QCOMPARE(colour.hsvHue(), qBound(-1, hue, 359));
    QCOMPARE(colour.hsvSaturation(), saturation);
    QCOMPARE(colour.value(), 255);
    QCOMPARE(colour.alpha(), 255);
}

// A header is the entry's name, its position in the results counted from 1, and with span 2 a word
// for the sub-row. Section 5 with span 2 is entry 5 / 2 = 2, shown as 3, and sub-row 5 % 2 = 1,
// the dam; even sections are the sire.
void TestMatrixTableModel::headerTexts_data()
{
    QTest::addColumn<int>("span");
    QTest::addColumn<bool>("transpose");
    QTest::addColumn<Qt::Orientation>("orientation");
    QTest::addColumn<int>("section");
    QTest::addColumn<QString>("text");

    const QString sire = TermWord(TermSire);
    const QString dam = TermWord(TermDam);
    QTest::newRow("a record") << 1 << false << Qt::Vertical << 1 << QStringLiteral("I2 - 2");
    QTest::newRow("a named entry") << 1 << false << Qt::Vertical << 2 << QStringLiteral("Summary - 3");
    QTest::newRow("a column") << 1 << false << Qt::Horizontal << 0 << QStringLiteral("I7 - 1");
    QTest::newRow("a named column") << 1 << false << Qt::Horizontal << 1 << QStringLiteral("Unknown - 2");
    QTest::newRow("transposed, rows are the columns") << 1 << true << Qt::Vertical << 0 << QStringLiteral("I7 - 1");
    QTest::newRow("sire sub-row") << 2 << false << Qt::Vertical << 2 << QStringLiteral("I2 - 2 - %1").arg(sire);
    QTest::newRow("dam sub-row") << 2 << false << Qt::Vertical << 3 << QStringLiteral("I2 - 2 - %1").arg(dam);
    QTest::newRow("dam sub-column, transposed") << 2 << true << Qt::Horizontal << 5
                                                << QStringLiteral("Summary - 3 - %1").arg(dam);
}

void TestMatrixTableModel::headerTexts()
{
    QFETCH(int, span);
    QFETCH(bool, transpose);
    QFETCH(Qt::Orientation, orientation);
    QFETCH(int, section);
    QFETCH(QString, text);
    auto matrix = MakeMatrix({1, 2, -1}, {7, 0}, span);
    // Labels are looked up by id, not by position. They name the entries -1 and 0, which have no
    // record to take a name from.
    matrix->rowLabels.insert(-1, QStringLiteral("Summary"));
    matrix->columnLabels.insert(0, QStringLiteral("Unknown"));
    CRecordSetMatrixTableModel model;
    model.SetResults(set, matrix);
    model.SetTranspose(transpose);
    QCOMPARE(model.headerData(section, orientation).toString(), text);
    QCOMPARE(model.headerData(section, orientation, RecordPlainTextRole).toString(), text);
    QCOMPARE(model.headerData(section, orientation, RecordValueTypeRole).toInt(), int(PropertyTypeDouble));
    // The sum of both counts lies past the end of either axis, so one check serves both
    // orientations and the transposed case.
    QVERIFY(!model.headerData(model.rowCount() + model.columnCount(), orientation).isValid());
}

void TestMatrixTableModel::valueOrderPutsUnsetFirst()
{
    // Enough entries that a sort goes past its small-range insertion: NaN must not break the ordering there.
    QVector<qint32> ids;
    for (int i = 1; i <= 64; ++i)
        ids.append(i);
    auto matrix = MakeMatrix(ids, {1, 2});
    QVector<int> unset;
    for (int row = 0; row < ids.size(); ++row) {
        const bool isUnset = row % 3 == 0;
        // Multiplying by the odd number 37 modulo 64 scatters the rows over distinct values, such
        // as 37 for row 1 and 10 for row 2. Every third row is unset, infinite when even and NaN
        // when odd, so both kinds are mixed into the same column.
        matrix->SetValue(row, 1, isUnset ? (row % 2 ? kNaN : kInfinity) : double((row * 37) % 64));
        if (isUnset)
            unset.append(row);
    }
    CRecordSetMatrixTableModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.SetResults(set, matrix);
    // Only the rows get a key, by the values in column 1 of the results; the empty key leaves the
    // columns in place, so column 1 is still shown as column 1.
    model.SortByRole({0, 1}, {});
    qint32 row = 0;
    qint32 column = 0;
    // The unset values first, in the results' order.
    for (int i = 0; i < unset.size(); ++i) {
        QVERIFY(model.MatrixCell(i, 1, &row, &column));
        // Unset values count as equal, so this order comes out only if the sort keeps equal rows
        // in sequence.
        QCOMPARE(row, unset[i]);
        QCOMPARE(model.data(model.index(i, 1)).toString(), QString());
    }
    // Then ascending.
    double previous = -1.0;
    for (int i = unset.size(); i < ids.size(); ++i) {
        QVERIFY(model.MatrixCell(i, 1, &row, &column));
        const double value = matrix->Value(row, 1);
        QVERIFY(value >= previous);
        previous = value;
    }
    // The results' own order again.
    model.SortByRole({}, {});
    QVERIFY(model.MatrixCell(5, 1, &row, &column));
    QCOMPARE(row, 5);
    // A plain < is false both ways for NaN, which would make it equal to every number and break
    // the ordering a sort requires. Here NaN comes before numbers and ties with infinity.
    QVERIFY(ResultValueLess(kNaN, 0.0));
    QVERIFY(!ResultValueLess(kNaN, kInfinity));
    QVERIFY(!ResultValueLess(0.0, kNaN));
}

void TestMatrixTableModel::propertyOrderPutsNamedEntriesFirst()
{
    // Date of birth: I3 2001, I1 and I2 2000 (I1 a day earlier); entries 0 and below stand for no record, and 99 is
    // beyond the record set.
    auto matrix = MakeMatrix({3, -1, 1, 0, 2, 99}, {1});
    CRecordSetMatrixTableModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.SetResults(set, matrix);
    model.SortByRole({PropertyCodeDateOfBirth, -1}, {PropertyCodeDateOfBirth, -1});
    QVector<qint32> order;
    for (int section = 0; section < model.rowCount(); ++section) {
        qint32 row = 0;
        qint32 column = 0;
        QVERIFY(model.MatrixCell(section, 0, &row, &column));
        order.append(matrix->RowId(row));
    }
    // The entries with no date come first, in the order the matrix lists them: -1, 0, 99. The
    // dated ones follow from the earliest birth to the latest.
    QCOMPARE(order, (QVector<qint32>{-1, 0, 99, 1, 2, 3}));
    // Without a record set to read, the results' order.
    model.SetResults(QSharedPointer<CRecordSet>(), matrix);
    qint32 row = 0;
    qint32 column = 0;
    QVERIFY(model.MatrixCell(0, 0, &row, &column));
    QCOMPARE(matrix->RowId(row), 3);
}

void TestMatrixTableModel::transposeKeepsTheSelectedValue()
{
    // Three and four entries with span 2 give a 6 by 8 table, so a mix-up of the axes cannot go
    // unnoticed as it might in a square one.
    auto matrix = MakeMatrix({1, 2, 3}, {4, 5, 6, 7}, 2);
    CRecordSetMatrixTableModel model;
    model.SetResults(set, matrix);
    model.SortByRole({0, 3}, {PropertyCodeDateOfBirth, -1});
    CRecordSetMatrixTableView view;
    view.setModel(&model);
    view.setCurrentIndex(model.index(4, 3));
    const QString before = model.data(view.currentIndex()).toString();
    // Without this, two blank cells would compare as equal and the test would prove nothing.
    QVERIFY(!before.isEmpty());
    model.SetTranspose(true);
    // The orders stay with the axes of the results, so cell (4, 3) simply becomes (3, 4) although
    // both axes are sorted.
    QCOMPARE(view.currentIndex(), model.index(3, 4));
    QCOMPARE(model.data(view.currentIndex()).toString(), before);
    QVERIFY(view.selectionModel()->isSelected(model.index(3, 4)));
    // Ordering keeps it too.
    model.SortByRole({}, {0, 2});
    QCOMPARE(model.data(view.currentIndex()).toString(), before);
}

void TestMatrixTableModel::headerClickedTwiceIsUnmarked()
{
    auto matrix = MakeMatrix({1, 2, 3}, {4, 5, 6});
    CRecordSetMatrixTableModel model;
    model.SetResults(set, matrix);
    CRecordSetMatrixTableView view;
    view.setModel(&model);
    // As the compound pane answers: the column of the results unless transposed.
    connect(&view, &CRecordSetMatrixTableView::SignalHeaderSectionClicked, &model,
            [&model](Qt::Orientation orientation, int section) {
                // A horizontal header shows the results' columns when not transposed, and a
                // vertical one does when transposed. In both cases the comparison is true;
                // otherwise the section is a row of the results.
                if ((orientation == Qt::Horizontal) != model.IsTransposed())
                    model.ToggleMarkedColumn(section);
                else
                    model.ToggleMarkedRow(section);
            });
    view.resize(400, 300);
    view.show();
    // Section positions and mouse events need a window that has been laid out and shown.
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QVERIFY(qobject_cast<CCmnHeaderView*>(view.horizontalHeader()));
    QVERIFY(view.horizontalHeader()->highlightSections());
    QVERIFY(!view.horizontalHeader()->stretchLastSection());
    // Created after the setup, so that it counts only what the clicks cause.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QHeaderView* header = view.horizontalHeader();
    // The centre of section 1 in viewport coordinates, away from the edges where a press would
    // start resizing the section.
    const QPoint middle(header->sectionViewportPosition(1) + header->sectionSize(1) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, middle);
    QVERIFY(model.IsColumnMarked(1));
    QVERIFY(!model.IsColumnMarked(0));
    // One signal covers the whole column, from its first to its last row, rather than one signal
    // per cell.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().at(0).toModelIndex(), model.index(0, 1));
    QCOMPARE(changed.first().at(1).toModelIndex(), model.index(2, 1));
    QVERIFY(model.data(model.index(2, 1), CCmnHighlight::kHighlightRole).toMap().contains("HATCHSTYLE"));
    // The mark follows the entry when transposed: the column is now a row.
    model.SetTranspose(true);
    QVERIFY(model.IsColumnMarked(1));
    QVERIFY(model.data(model.index(1, 0), CCmnHighlight::kHighlightRole).toMap().contains("HATCHSTYLE"));
    model.SetTranspose(false);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, middle);
    QVERIFY(!model.IsColumnMarked(1));
    QVERIFY(!model.data(model.index(2, 1), CCmnHighlight::kHighlightRole).isValid());
    // Rows through the vertical header.
    QHeaderView* rowHeader = view.verticalHeader();
    QTest::mouseClick(rowHeader->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(rowHeader->width() / 2,
                             rowHeader->sectionViewportPosition(2) + rowHeader->sectionSize(2) / 2));
    QVERIFY(model.IsRowMarked(2));
    // Positions before the first and after the last row are allowed and simply count as unmarked.
    QVERIFY(!model.IsRowMarked(-1));
    QVERIFY(!model.IsRowMarked(3));
}

void TestMatrixTableModel::computedMatrixAndMarksHighlight()
{
    auto matrix = MakeMatrix({1, 2}, {1, 2});
    // Bit 2 asks for blue text and is independent of bit 1, which blanks small values.
    matrix->displayFlags = 2;
    CRecordSetMatrixTableModel model;
    model.SetResults(set, matrix);
    const QVariantMap map = model.data(model.index(0, 0), CCmnHighlight::kHighlightRole).toMap();
    QCOMPARE(map.value("TEXTCOLOR").value<QColor>(), QColor(Qt::blue));
    QVERIFY(!map.contains("HATCHSTYLE"));
    model.ToggleMarkedRow(0);
    const QVariantMap marked = model.data(model.index(0, 1), CCmnHighlight::kHighlightRole).toMap();
    QCOMPARE(marked.value("TEXTCOLOR").value<QColor>(), QColor(Qt::blue));
    // The mark adds its hatch to the same map and must leave the text colour in it.
    QCOMPARE(marked.value("HATCHSTYLE").toInt(), 7);
    QVERIFY(!model.data(model.index(1, 1), CCmnHighlight::kHighlightRole).toMap().contains("HATCHSTYLE"));
    // A tooltip only while tooltips are on.
    PreferenceAndHighlightSettings settings;
    settings.preferences.tooltipsEnabled = false;
    model.ApplyPreferences(settings, QFont());
    QVERIFY(!model.data(model.index(0, 1), Qt::ToolTipRole).isValid());
    settings.preferences.tooltipsEnabled = true;
    model.ApplyPreferences(settings, QFont());
    // When enabled, the tooltip repeats the cell's display text.
    QCOMPARE(model.data(model.index(0, 1), Qt::ToolTipRole), model.data(model.index(0, 1)));
}

// Provides the application object that the views need. The moc output is included afterwards
// because the class with Q_OBJECT is declared in this source file.
QTEST_MAIN(TestMatrixTableModel)
#include "tst_matrixtablemodel.moc"
