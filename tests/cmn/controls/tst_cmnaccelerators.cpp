/*
 * Checks how keyboard accelerators are shared out among texts, widgets and menus, and tests the
 * assignment solver SolveAssignment on its own. Table-driven slots compare AssignAccelerators and
 * SolveAssignment with fixed results. Where several answers are right, the slots count instead,
 * against the number of characters available or against an exhaustive search. Two more slots build
 * a small page and a menu bar, call the widget or menu function once and read the texts back. The
 * slots share no state, so none relies on another having run.
 */
#include "CmnAccelerators.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include <algorithm>
#include <cfloat>
#include <numeric>

class TestCmnAccelerators : public QObject
{
    Q_OBJECT

private slots:
    void assignAccelerators_data();
    void assignAccelerators();
    void moreTextsThanCharacters();
    void solveAssignment_data();
    void solveAssignment();
    void solverEndsOnImpossibleMatrices();
    void solverFindsTheCheapestAssignment_data();
    void solverFindsTheCheapestAssignment();
    void widgetTexts();
    void menuTexts();
};

void TestCmnAccelerators::assignAccelerators_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("empty") << QStringList() << QStringList();
    QTest::newRow("all marked") << QStringList{"&Open", "&Save", "E&xit"} << QStringList{"&Open", "&Save", "E&xit"};
    QTest::newRow("same marker kept twice") << QStringList{"&Open", "&Other"} << QStringList{"&Open", "&Other"};
    QTest::newRow("kept marker is taken") << QStringList{"&Open", "Options"} << QStringList{"&Open", "O&ptions"};
    // Markers already present are reserved before unmarked texts are served. P belongs to Preview
    // although Print comes first in the list, so Print gets r.
    QTest::newRow("later marker is taken") << QStringList{"Print", "&Preview"} << QStringList{"P&rint", "&Preview"};
    // Weights 4/6 and 6/6 over E, F, I, L, R, T: F to Filter (1) and I to File (125000 * 4/6 + 1).
    QTest::newRow("cheapest whole assignment") << QStringList{"File", "Filter"} << QStringList{"F&ile", "&Filter"};
    // A costs 50 * w + 7 from the capital of Ascii, but the marker goes to the first word start.
    QTest::newRow("first word start")
        << QStringList{"&Save", "Save as Ascii"} << QStringList{"&Save", "Save &as Ascii"};
    QTest::newRow("capital word start beats inner letter")
        << QStringList{"&Zoom", "&Out", "Zoom In"} << QStringList{"&Zoom", "&Out", "Zoom &In"};
    QTest::newRow("lower-case word start beats inner letter")
        << QStringList{"&Zoom", "&Out", "zoom in"} << QStringList{"&Zoom", "&Out", "zoom &in"};
    QTest::newRow("literal ampersand") << QStringList{"Salt && Pepper"} << QStringList{"&Salt && Pepper"};
    // The double ampersand is neither a marker nor a candidate. With S held by the first text, the
    // marker goes to the next word start, P, and not to the nearer a.
    QTest::newRow("literal ampersand, first taken")
        << QStringList{"&Salt", "Salt && Pepper"} << QStringList{"&Salt", "Salt && &Pepper"};
    QTest::newRow("trailing ampersand is no marker") << QStringList{"Open&"} << QStringList{"&Open&"};
    // Texts without a usable character come back unchanged, and accented letters are not
    // candidates here. Neither keeps OK from getting its marker.
    QTest::newRow("no candidates") << QStringList{"--", "\u00e9\u00e8", "OK"} << QStringList{"--", "\u00e9\u00e8", "&OK"};
    QTest::newRow("digits compete") << QStringList{"1st", "2nd", "&Next"} << QStringList{"&1st", "&2nd", "&Next"};
    // G is held by the first text, so r is next. Upper-casing a whole string turns the sharp s
    // into SS and lengthens it, so positions must be those of the original text.
    QTest::newRow("sharp s keeps positions") << QStringList{"&Gro\u00dfe", "Gr\u00fc\u00dfe"}
                                              << QStringList{"&Gro\u00dfe", "G&r\u00fc\u00dfe"};
}

void TestCmnAccelerators::assignAccelerators()
{
    QFETCH(QStringList, texts);
    QFETCH(QStringList, expected);
    QCOMPARE(AssignAccelerators(texts), expected);
    // A second pass finds every text marked (or unmarkable) and changes nothing.
    QCOMPARE(AssignAccelerators(expected), expected);
}

// The texts offer the same 36 characters, so with 37 of them exactly one has to stay without a
// marker.
void TestCmnAccelerators::moreTextsThanCharacters()
{
    QStringList texts;
    for (int i = 0; i < 37; ++i)
        texts.append(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"));
    const QStringList results = AssignAccelerators(texts);
    QCOMPARE(results.size(), 37);
    QSet<QChar> used;
    int marked = 0;
    for (const QString& text : results)
    {
        const int marker = text.indexOf(QLatin1Char('&'));
        if (marker < 0)
            continue;
        ++marked;
        QVERIFY2(!used.contains(text[marker + 1]), qPrintable(text));
        used.insert(text[marker + 1]);
    }
    QCOMPARE(marked, 36);
}

using Pairs = QList<QPair<int, int>>;

// Expected pairs are (row, column) in row order; a row that ends up on a padding column is not
// listed. In the ragged case row 0 takes the entry it lacks, for a sum of about 1 instead of 3 + 2
// = 5.
void TestCmnAccelerators::solveAssignment_data()
{
    QTest::addColumn<CmnCostMatrix>("costs");
    QTest::addColumn<Pairs>("expected");

    QTest::newRow("empty") << CmnCostMatrix() << Pairs();
    // Taking the cheapest entry first, the 0 in row 1, would end at 6. The best sum is 1 + 2 + 2 =
    // 5.
    QTest::newRow("3x3") << CmnCostMatrix{{4, 1, 3}, {2, 0, 5}, {3, 2, 2}} << Pairs{{0, 1}, {1, 0}, {2, 2}};
    QTest::newRow("more columns") << CmnCostMatrix{{5, 1, 9}, {1, 5, 9}} << Pairs{{0, 1}, {1, 0}};
    // The row left over takes a padding column: here the most expensive one, row 1, goes without.
    QTest::newRow("more rows") << CmnCostMatrix{{5, 1}, {1, 5}, {0, 0}} << Pairs{{0, 1}, {2, 0}};
    // Short rows are padded with DBL_MIN, which costs next to nothing.
    QTest::newRow("ragged rows") << CmnCostMatrix{{3}, {1, 2}} << Pairs{{0, 1}, {1, 0}};
    QTest::newRow("impossible entries avoided")
        << CmnCostMatrix{{1, DBL_MAX}, {2, 100}} << Pairs{{0, 0}, {1, 1}};
}

void TestCmnAccelerators::solveAssignment()
{
    QFETCH(CmnCostMatrix, costs);
    QFETCH(Pairs, expected);
    QCOMPARE(SolveAssignment(costs), expected);
}

void TestCmnAccelerators::solverEndsOnImpossibleMatrices()
{
    // Rows that can take nothing must neither overflow to infinity nor loop for ever.
    const CmnCostMatrix impossible(4, QVector<double>(4, DBL_MAX));
    QVERIFY(SolveAssignment(impossible).size() <= 4);

    const CmnCostMatrix mixed{{DBL_MAX, DBL_MAX, 1}, {DBL_MAX, DBL_MAX, 2}, {DBL_MAX, DBL_MAX, 3}};
    const Pairs pairs = SolveAssignment(mixed);
    int feasible = 0;
    // The test allows impossible entries among the pairs, so it counts them by cost. Only column 2
    // has possible entries, hence one feasible pair at most.
    for (const auto& p : pairs)
        feasible += mixed[p.first][p.second] < DBL_MAX;
    QCOMPARE(feasible, 1);

    // Costs too large for a finite stand-in: the sums saturate instead of turning into infinity.
    const CmnCostMatrix huge{{1e307, DBL_MAX, 1e307}, {DBL_MAX, 1e307, DBL_MAX}, {DBL_MAX, DBL_MAX, 5e307}};
    // Row 1 can take no column but 1 and row 2 none but 2, so row 0 must take column 0, although
    // column 2 costs it the same.
    QCOMPARE(SolveAssignment(huge), (Pairs{{0, 0}, {1, 1}, {2, 2}}));

    const CmnCostMatrix infinite{{qInf(), 1}, {1, qInf()}};
    QCOMPARE(SolveAssignment(infinite), (Pairs{{0, 1}, {1, 0}}));
}

void TestCmnAccelerators::solverFindsTheCheapestAssignment_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");
    for (int rows = 1; rows <= 5; ++rows)
        for (int columns = 1; columns <= 5; ++columns)
            QTest::addRow("%dx%d", rows, columns) << rows << columns;
}

void TestCmnAccelerators::solverFindsTheCheapestAssignment()
{
    QFETCH(int, rows);
    QFETCH(int, columns);
    // Small costs with many ties and impossible entries, checked against every assignment: the solver must
    // give as many rows as possible a possible column, and among those assignments one of least cost.
    QRandomGenerator random(quint32(rows * 10 + columns));
    // Permuting the larger dimension covers both shapes. With 2 rows and 4 columns the last two
    // positions belong to no row; with 4 rows and 2 columns the values 2 and 3 are columns that
    // possible() rejects, so those rows go without.
    const int n = qMax(rows, columns);
    for (int trial = 0; trial < 40; ++trial)
    {
        CmnCostMatrix costs(rows, QVector<double>(columns));
        for (QVector<double>& row : costs)
            for (double& entry : row)
            {
                const int draw = random.bounded(12);
                entry = draw >= 9 ? DBL_MAX : draw;
            }
        auto possible = [&](int r, int c) { return r < rows && c < columns && costs[r][c] < DBL_MAX; };

        QVector<int> permutation(n);
        // next_permutation stops when it wraps round to sorted order, so the start must be sorted
        // for the loop to visit all n! permutations, 120 at most.
        std::iota(permutation.begin(), permutation.end(), 0);
        int bestCount = -1;
        double bestCost = 0;
        do
        {
            int count = 0;
            double cost = 0;
            for (int r = 0; r < rows; ++r)
                if (possible(r, permutation[r]))
                {
                    ++count;
                    cost += costs[r][permutation[r]];
                }
            if (count > bestCount || (count == bestCount && cost < bestCost))
            {
                bestCount = count;
                bestCost = cost;
            }
        } while (std::next_permutation(permutation.begin(), permutation.end()));

        const Pairs pairs = SolveAssignment(costs);
        QSet<int> usedRows;
        QSet<int> usedColumns;
        int count = 0;
        double cost = 0;
        for (const auto& p : pairs)
        {
            QVERIFY(p.first >= 0 && p.first < rows && p.second >= 0 && p.second < columns);
            QVERIFY(!usedRows.contains(p.first) && !usedColumns.contains(p.second));
            usedRows.insert(p.first);
            usedColumns.insert(p.second);
            if (possible(p.first, p.second))
            {
                ++count;
                cost += costs[p.first][p.second];
            }
        }
        // With ties the pairs may differ from the ones the search found, so count and cost are
        // compared. The costs are small whole numbers, whose sums a double holds exactly.
        QCOMPARE(count, bestCount);
        QCOMPARE(cost, bestCost);
    }
}

// The label without a buddy, the group box that cannot be checked and the tool button must keep
// their texts. The check box inside the group box keeps the E it brought along.
void TestCmnAccelerators::widgetTexts()
{
    QWidget page;
    auto* nameLabel = new QLabel(QStringLiteral("Name:"), &page);
    nameLabel->setBuddy(new QLineEdit(&page));
    auto* note = new QLabel(QStringLiteral("Note"), &page);
    auto* options = new QGroupBox(QStringLiteral("Options"), &page);
    options->setCheckable(true);
    auto* frame = new QGroupBox(QStringLiteral("Frame"), &page);
    auto* apply = new QPushButton(QStringLiteral("Apply"), &page);
    auto* tool = new QToolButton(&page);
    tool->setText(QStringLiteral("Tool"));
    auto* enabled = new QCheckBox(QStringLiteral("&Enabled"), options);

    AssignWidgetAccelerators(&page);

    QCOMPARE(nameLabel->text(), QStringLiteral("&Name:"));
    QCOMPARE(note->text(), QStringLiteral("Note"));
    QCOMPARE(options->title(), QStringLiteral("&Options"));
    QCOMPARE(frame->title(), QStringLiteral("Frame"));
    QCOMPARE(apply->text(), QStringLiteral("&Apply"));
    QCOMPARE(tool->text(), QStringLiteral("Tool"));
    QCOMPARE(enabled->text(), QStringLiteral("&Enabled"));
}

// Each menu is a scope of its own: O marks both Open in File and one.brw in the submenu. The
// submenu's title competes with the actions of File, and Save As falls back on A because Save has
// S.
void TestCmnAccelerators::menuTexts()
{
    QMenuBar bar;
    QMenu* file = bar.addMenu(QStringLiteral("File"));
    QAction* open = file->addAction(QStringLiteral("Open"));
    QAction* save = file->addAction(QStringLiteral("Save"));
    file->addSeparator();
    QAction* saveAs = file->addAction(QStringLiteral("Save As..."));
    QMenu* recent = file->addMenu(QStringLiteral("Recent"));
    QAction* first = recent->addAction(QStringLiteral("one.brw"));
    QMenu* edit = bar.addMenu(QStringLiteral("Edit"));

    AssignMenuAccelerators(&bar);

    QCOMPARE(file->title(), QStringLiteral("&File"));
    QCOMPARE(edit->title(), QStringLiteral("&Edit"));
    QCOMPARE(open->text(), QStringLiteral("&Open"));
    QCOMPARE(save->text(), QStringLiteral("&Save"));
    QCOMPARE(saveAs->text(), QStringLiteral("Save &As..."));
    QCOMPARE(recent->title(), QStringLiteral("&Recent"));
    QCOMPARE(first->text(), QStringLiteral("&one.brw"));
}

QTEST_MAIN(TestCmnAccelerators)
#include "tst_cmnaccelerators.moc"
