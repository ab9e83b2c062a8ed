/*
 * Chooses keyboard accelerators for the texts of widgets, menus and actions, and writes them back
 * with an ampersand before the chosen letter. Texts that share a scope are gathered into one list;
 * those that already carry a marker keep it and reserve its letter. The others compete for the
 * remaining letters through a cost matrix, where a low cost means a prominent position in the
 * text. The Munkres method then finds the cheapest pairing of texts and letters, as a state
 * machine whose steps share one state object and each name their successor.
 */
#include "CmnAccelerators.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QWidget>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

const QLatin1String kAlphabet("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");

// Upper case one UTF-16 unit at a time, so that positions in the result are positions in the text
// (a character whose full upper case is longer, such as the sharp s, stays as it is).
QString UpperSameLength(const QString& text)
{
    QString upper = text;
    for (QChar& c : upper)
        c = c.toUpper();
    return upper;
}

// Index of the first space directly followed by c, or -1.
int SpaceBefore(const QString& text, QChar c)
{
    for (int i = 0; i + 1 < text.size(); ++i)
        if (text[i] == QLatin1Char(' ') && text[i + 1] == c)
            return i;
    return -1;
}

bool IsZero(double value)
{
    // Repeated subtraction leaves rounding residue, so an exact comparison could miss a zero and
    // stall the solver.
    return std::fabs(value) <= DBL_EPSILON;
}

// Additions saturate at DBL_MAX so that impossible entries never turn into infinity (and then NaN).
double SaturatingAdd(double a, double b)
{
    if (b > 0 && a > DBL_MAX - b)
        return DBL_MAX;
    return a + b;
}

// Impossible entries (DBL_MAX, infinity or NaN) become one finite cost larger than any assignment of
// possible entries can reach, so that the solver's sums stay finite and still keep every difference
// between possible costs; the caller recognises impossible pairs by its own matrix.
void ReplaceImpossibleCosts(CmnCostMatrix& matrix, int n)
{
    double largest = 0;
    for (const QVector<double>& row : qAsConst(matrix))
        for (double entry : row)
            if (entry < DBL_MAX && entry > -DBL_MAX)
                largest = qMax(largest, std::fabs(entry));
    // With n = 3 and a largest cost of 9 this gives 2 * 4 * 10 = 80, while three possible entries
    // add up to 27 at most.
    const double impossible = 2 * (n + 1) * (largest + 1);
    if (!(impossible < DBL_MAX / (8.0 * (n + 1))))
        return; // possible costs this large are left to the saturating sums
    // The negated comparison also catches NaN, which compares false with everything.
    for (QVector<double>& row : matrix)
        for (double& entry : row)
            if (!(entry < DBL_MAX))
                entry = impossible;
}

// A menu that holds itself as a sub-menu must not recurse for ever.
const int kMaxMenuDepth = 32;

// Declared ahead because menus and action lists call each other: an action may open a sub-menu,
// whose actions may open more.
void AssignMenuAcceleratorsAtDepth(QWidget* widget, int depth);

void AssignActionAcceleratorsAtDepth(const QList<QAction*>& actions, int depth)
{
    // The two lists run in parallel: text i belongs to action i, so both are appended together.
    QList<QAction*> taking;
    QStringList texts;
    for (QAction* action : actions)
    {
        if (!action || action->isSeparator())
            continue;
        // A sub-menu is a scope of its own and may reuse letters of this list. The depth limit is
        // checked on entry to that call.
        if (QMenu* menu = action->menu())
            AssignMenuAcceleratorsAtDepth(menu, depth + 1);
        if (!action->text().isEmpty())
        {
            taking.append(action);
            texts.append(action->text());
        }
    }
    const QStringList results = AssignAccelerators(texts);
    for (int i = 0; i < taking.size(); ++i)
        taking[i]->setText(results[i]);
}

void AssignMenuAcceleratorsAtDepth(QWidget* widget, int depth)
{
    if (!widget || depth > kMaxMenuDepth)
        return;
    // findChildren also returns nested menus, so a menu can be met here and again through the
    // action that opens it. Markers set on the first visit are kept on the second.
    for (QMenu* menu : widget->findChildren<QMenu*>())
        AssignActionAcceleratorsAtDepth(menu->actions(), depth + 1);
    AssignActionAcceleratorsAtDepth(widget->actions(), depth);
}

// --- Munkres steps; each returns the number of the next step (0 to finish). ---

int StepReduceRows(AssignmentSolverState& s)
{
    // Taking the same amount from a whole row lowers every complete assignment equally, so the
    // best one stays the best. A row of 5, 3, 7 becomes 2, 0, 4. Rows must not be empty, which
    // holds because the solver returns early for size 0.
    for (QVector<double>& row : s.matrix)
    {
        const double minimum = *std::min_element(row.cbegin(), row.cend());
        for (double& entry : row)
            entry -= minimum;
    }
    return 2;
}

// Mask values are 0 for nothing, 1 for a star (a chosen zero) and 2 for a prime (a candidate
// zero). This greedy first choice stars at most one zero per row and column. The cover flags only
// serve as "already used" marks here and are cleared, since the next step expects no covers.
int StepStarZeros(AssignmentSolverState& s)
{
    for (int r = 0; r < s.size; ++r)
        for (int c = 0; c < s.size; ++c)
            if (IsZero(s.matrix[r][c]) && !s.rowCovered[r] && !s.columnCovered[c])
            {
                s.mask[r][c] = 1;
                s.rowCovered[r] = true;
                s.columnCovered[c] = true;
            }
    s.rowCovered.fill(false);
    s.columnCovered.fill(false);
    return 3;
}

int StepCoverStarredColumns(AssignmentSolverState& s)
{
    // No two stars share a column, so their number equals the number of covered columns. As many
    // stars as rows make the assignment complete.
    int stars = 0;
    for (int r = 0; r < s.size; ++r)
        for (int c = 0; c < s.size; ++c)
            if (s.mask[r][c] == 1)
            {
                s.columnCovered[c] = true;
                ++stars;
            }
    return stars >= s.size ? 0 : 4;
}

int StepPrimeZeros(AssignmentSolverState& s)
{
    // Each round either leaves the loop or covers one more row, so it ends after at most size
    // rounds.
    for (;;)
    {
        int row = -1;
        int column = -1;
        for (int r = 0; r < s.size && row < 0; ++r)
        {
            if (s.rowCovered[r])
                continue;
            for (int c = 0; c < s.size; ++c)
                if (!s.columnCovered[c] && IsZero(s.matrix[r][c]))
                {
                    row = r;
                    column = c; // the last uncovered zero of the row wins
                }
        }
        // No uncovered zero is left; step 6 must create one.
        if (row < 0)
            return 6;
        // A primed zero in a row without a star can raise the number of stars, and step 5 starts
        // from it.
        s.mask[row][column] = 2;
        const auto star = std::find(s.mask[row].cbegin(), s.mask[row].cend(), 1);
        if (star == s.mask[row].cend())
        {
            s.pathRow = row;
            s.pathColumn = column;
            return 5;
        }
        // Covering the row instead of the star's column keeps the star covered while exposing
        // other zeros of that column.
        s.rowCovered[row] = true;
        s.columnCovered[int(star - s.mask[row].cbegin())] = false;
    }
}

int StepAugmentPath(AssignmentSolverState& s)
{
    s.path.clear();
    // The path alternates between primes and stars: from a prime to the star in its column, then
    // to the prime in that star's row. It ends at a prime whose column has no star.
    s.path.append({s.pathRow, s.pathColumn});
    // Each star lies in its own column, so the path holds at most 2n entries.
    while (s.path.size() < 2 * s.size)
    {
        const int column = s.path.last().second;
        int starRow = -1;
        for (int r = 0; r < s.size; ++r)
            if (s.mask[r][column] == 1)
            {
                starRow = r;
                break;
            }
        if (starRow < 0)
            break;
        s.path.append({starRow, column});
        // This prime always exists: a starred column is uncovered only after a zero in its star's
        // row was primed.
        const auto prime = std::find(s.mask[starRow].cbegin(), s.mask[starRow].cend(), 2);
        s.path.append({starRow, int(prime - s.mask[starRow].cbegin())});
    }
    // Stars are removed and primes become stars. A path of prime, star, prime turns one star into
    // two, so each run gains exactly one.
    for (const QPair<int, int>& p : qAsConst(s.path))
        s.mask[p.first][p.second] = s.mask[p.first][p.second] == 1 ? 0 : 1;
    // Covers and primes belong to the old set of stars, so step 3 must start without them.
    s.rowCovered.fill(false);
    s.columnCovered.fill(false);
    for (QVector<int>& row : s.mask)
        std::replace(row.begin(), row.end(), 2, 0);
    return 3;
}

int StepAdjustCosts(AssignmentSolverState& s)
{
    // An uncovered entry drops by this amount, one covered by both row and column rises by it, and
    // the rest end unchanged. With a smallest cost of 3, an uncovered 3 becomes 0 and a doubly
    // covered 4 becomes 7. Stars and primes stay zeros, so step 4 can go on with the same covers.
    const double smallest = SmallestUncoveredCost(s);
    for (int r = 0; r < s.size; ++r)
        for (int c = 0; c < s.size; ++c)
        {
            double& entry = s.matrix[r][c];
            if (s.rowCovered[r])
                entry = SaturatingAdd(entry, smallest);
            if (!s.columnCovered[c])
                entry -= smallest;
        }
    return 4;
}

} // namespace

void AssignWidgetAccelerators(QWidget* widget)
{
    if (!widget)
        return;
    QList<QLabel*> labels;
    QList<QGroupBox*> groupBoxes;
    QList<QAbstractButton*> buttons;
    // All three kinds share one list so that their letters do not clash. It is filled with labels,
    // then group boxes, then buttons, and the results must be handed out in the same order.
    QStringList texts;
    // A label's accelerator moves the focus to its buddy, so a label without one gets none.
    for (QLabel* label : widget->findChildren<QLabel*>())
        if (label->buddy() && !label->text().isEmpty())
        {
            labels.append(label);
            texts.append(label->text());
        }
    for (QGroupBox* box : widget->findChildren<QGroupBox*>())
        if (box->isCheckable() && !box->title().isEmpty())
        {
            groupBoxes.append(box);
            texts.append(box->title());
        }
    for (QAbstractButton* button : widget->findChildren<QAbstractButton*>())
        if (!qobject_cast<QToolButton*>(button) && !button->text().isEmpty())
        {
            buttons.append(button);
            texts.append(button->text());
        }

    const QStringList results = AssignAccelerators(texts);
    int i = 0;
    for (QLabel* label : qAsConst(labels))
        label->setText(results[i++]);
    for (QGroupBox* box : qAsConst(groupBoxes))
        box->setTitle(results[i++]);
    for (QAbstractButton* button : qAsConst(buttons))
        button->setText(results[i++]);
}

void AssignMenuAccelerators(QWidget* widget)
{
    AssignMenuAcceleratorsAtDepth(widget, 0);
}

void AssignActionAccelerators(const QList<QAction*>& actions)
{
    AssignActionAcceleratorsAtDepth(actions, 0);
}

QStringList AssignAccelerators(const QStringList& texts)
{
    // Letters are held in upper case, so a marker on "s" reserves "S" as well.
    QSet<QChar> available;
    for (QChar c : kAlphabet)
        available.insert(c.toUpper());

    QStringList output;
    QStringList toAssign;
    QList<int> positions;
    for (const QString& text : texts)
    {
        // A double ampersand shows as a literal one, so it is removed before looking for a marker:
        // "Cut && &Paste" reserves P. An ampersand at the very end marks nothing.
        QString probe = text;
        probe.remove(QStringLiteral("&&"));
        const int marker = probe.indexOf(QLatin1Char('&'));
        if (marker >= 0 && marker + 1 < probe.size())
        {
            available.remove(probe[marker + 1].toUpper());
            output.append(text);
        }
        else
        {
            // An empty placeholder keeps the text's position in the output until its result is
            // known.
            positions.append(output.size());
            output.append(QString());
            toAssign.append(text);
        }
    }
    if (toAssign.isEmpty())
        return texts;

    // This waits until every text has been read, because a marker in a later text also takes its
    // letter away from the earlier ones.
    const QStringList assigned = AssignAcceleratorsByCost(toAssign, available);
    for (int j = 0; j < toAssign.size(); ++j)
        output[positions[j]] = j < assigned.size() && !assigned[j].isEmpty() ? assigned[j] : toAssign[j];
    return output;
}

QStringList AssignAcceleratorsByCost(const QStringList& texts, const QSet<QChar>& available)
{
    const int count = texts.size();
    QStringList upper;
    QVector<QSet<QChar>> candidates(count);
    QSet<QChar> all;
    for (int i = 0; i < count; ++i)
    {
        upper.append(UpperSameLength(texts[i]));
        for (QChar c : qAsConst(upper[i]))
            if (available.contains(c))
                candidates[i].insert(c);
        all.unite(candidates[i]);
    }
    QStringList result = texts;
    if (all.isEmpty())
        return result;

    QList<QChar> columns = all.values();
    // A set has no defined order. Sorting gives the solver the same matrix for the same texts, so
    // ties are settled the same way each time.
    std::sort(columns.begin(), columns.end(), [](QChar a, QChar b) { return a.unicode() < b.unicode(); });
    const int columnCount = columns.size();

    CmnCostMatrix costs(count, QVector<double>(columnCount, DBL_MAX));
    for (int i = 0; i < count; ++i)
    {
        const QString& u = upper[i];
        // The share of the competing letters that this text contains, above 0 and at most 1
        // wherever it is used below.
        const double weight = double(candidates[i].size()) / columnCount;
        for (int k = 0; k < columnCount; ++k)
        {
            const QChar c = columns[k];
            if (!candidates[i].contains(c))
                continue;
            // A text with a candidate letter is not empty, so its first character can be read.
            if (c == u[0])
            {
                costs[i][k] = weight;
                continue;
            }
            const int p = SpaceBefore(u, c);
            if (p >= 0)
            {
                // The search in the original text finds only words that begin with a capital or a
                // digit. For "Save As" with weight 0.4, S costs 0.4, A costs 50 * 0.4 + 4 = 24 and
                // V costs 125000 * 0.4 + 2 = 50002. In "Save as" the A would cost 2500 * 0.4 + 4 =
                // 1004.
                const int q = SpaceBefore(texts[i], c);
                costs[i][k] = q >= 0 ? 50 * weight + q : 2500 * weight + p;
            }
            else
            {
                costs[i][k] = 125000 * weight + u.indexOf(c);
            }
        }
    }

    for (const QPair<int, int>& pair : SolveAssignment(costs))
    {
        const int r = pair.first;
        const int k = pair.second;
        // The solver may pair a text with a letter it does not contain, for instance when there
        // are too few letters. Such a text keeps its original form.
        if (r >= count || k >= columnCount || !(costs[r][k] < DBL_MAX))
            continue;
        const QChar c = columns[k];
        const QString& u = upper[r];
        if (c == u[0])
        {
            result[r] = QLatin1Char('&') + texts[r];
            continue;
        }
        // Positions found in the upper-case text hold for the original because both have the same
        // length. For "Save As" and A the space is at 4, so the marker goes in at 5: "Save &As".
        const int space = SpaceBefore(u, c);
        const int position = space >= 0 ? space + 1 : u.indexOf(c);
        result[r] = texts[r].left(position) + QLatin1Char('&') + texts[r].mid(position);
    }
    return result;
}

// Returns (row, column) pairs with each row and each column used at most once. Rows may differ in
// length, and impossible pairs can be among the results, so the caller has to check them against
// its own costs.
QList<QPair<int, int>> SolveAssignment(const CmnCostMatrix& costs)
{
    const int rows = costs.size();
    int columns = 0;
    for (const QVector<double>& row : costs)
        columns = qMax(columns, row.size());
    QList<QPair<int, int>> pairs;
    const int n = qMax(rows, columns);
    if (n == 0)
        return pairs;

    AssignmentSolverState s;
    s.size = n;
    s.matrix = costs;
    ReplaceImpossibleCosts(s.matrix, n);
    // The method needs a square matrix: 3 texts and 5 letters become 5 by 5 with two added rows.
    s.matrix.resize(n);
    for (QVector<double>& row : s.matrix)
    {
        const int old = row.size();
        row.resize(n);
        // DBL_MIN lies below the tolerance of IsZero, so being paired with padding costs
        // practically nothing.
        std::fill(row.begin() + old, row.end(), DBL_MIN);
    }
    s.mask = MakeSquareIntMatrix(n, 0);
    s.rowCovered.fill(false, n);
    s.columnCovered.fill(false, n);

    // Each augmentation takes at most about 3n + 4 steps and there are at most n of them; the cap only
    // guards against costs that would never produce a new zero.
    const qint64 maxSteps = 16 * qint64(n + 2) * (n + 2);
    int step = 1;
    for (qint64 taken = 0; step != 0 && taken < maxSteps; ++taken)
    {
        switch (step)
        {
        case 1: step = StepReduceRows(s); break;
        case 2: step = StepStarZeros(s); break;
        case 3: step = StepCoverStarredColumns(s); break;
        case 4: step = StepPrimeZeros(s); break;
        case 5: step = StepAugmentPath(s); break;
        default: step = StepAdjustCosts(s); break;
        }
    }

    // Only stars inside the given costs are reported; those in the padding mean "left without a
    // partner". Should the step limit end the loop, the stars found so far still form a valid, if
    // smaller, pairing.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            if (s.mask[r][c] == 1)
                pairs.append({r, c});
    return pairs;
}

double SmallestUncoveredCost(const AssignmentSolverState& state)
{
    // DBL_MAX comes back when every entry is covered.
    double smallest = DBL_MAX;
    for (int r = 0; r < state.size; ++r)
    {
        if (state.rowCovered[r])
            continue;
        for (int c = 0; c < state.size; ++c)
            if (!state.columnCovered[c])
                smallest = qMin(smallest, state.matrix[r][c]);
    }
    return smallest;
}

CmnIntMatrix MakeSquareIntMatrix(int size, int value)
{
    return CmnIntMatrix(size, QVector<int>(size, value));
}
