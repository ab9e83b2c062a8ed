/*
 * Builds combo boxes whose items carry a value as item data: the pattern for date formats, an
 * integer code for precisions, units and groupings. The three code combos share CreateCodeCombo
 * and differ in their name function and in the number of codes they take by default.
 * CmnDateGroupingComboValue reads a code back from the current item.
 */
#include "CmnDateCombos.h"

#include "CmnControls.h"
#include "CmnDate.h"
#include "CmnDateSpan.h"

#include <functional>

namespace {

CCmnComboBox* CreateCodeCombo(const QList<int>& codes, int defaultCount, const std::function<QString(int)>& name,
                              QWidget* parent)
{
    auto* combo = new CCmnComboBox(parent);
    QList<int> used = codes;
    // An empty list stands for the codes from 0 to defaultCount - 1: 3 gives 0, 1 and 2.
    if (used.isEmpty())
        for (int code = 0; code < defaultCount; ++code)
            used.append(code);
    for (int code : qAsConst(used))
        combo->addItem(name(code), code);
    // Up to 20 items are shown without scrolling.
    combo->setMaxVisibleItems(qMin(combo->count(), 20));
    return combo;
}

} // namespace

CCmnComboBox* CreateCmnDateFormatCombo(const QStringList& patterns, bool showExample, bool showReducedExamples,
                                       const CCmnDate& example, QWidget* parent)
{
    auto* combo = new CCmnComboBox(parent);
    // The reduced dates are copies, made once for all patterns, so that example keeps its own
    // precision.
    CCmnDate month = example;
    month.ToMonthPrecision();
    CCmnDate year = example;
    year.ToYearPrecision();
    for (const QString& pattern : patterns)
    {
        // Only the shown text loses the brackets, "[d ]M" becoming "d M"; Format and the item data
        // get the pattern with them.
        QString text = pattern;
        text.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
        if (showExample)
            text += QStringLiteral(" E.g. '%1'").arg(CCmnDate::Format(example, pattern, eCmnCalendarGregorian));
        if (showReducedExamples)
        {
            text += QStringLiteral(" or '%1'").arg(CCmnDate::Format(month, pattern, eCmnCalendarGregorian));
            text += QStringLiteral(" or '%1'").arg(CCmnDate::Format(year, pattern, eCmnCalendarGregorian));
        }
        combo->addItem(text, pattern);
    }
    return combo;
}

CCmnComboBox* CreateCmnDatePrecisionCombo(const QList<int>& codes, QWidget* parent)
{
    return CreateCodeCombo(codes, 3, [](int code) { return CmnDatePrecisionName(code); }, parent);
}

CCmnComboBox* CreateCmnDateUnitCombo(const QList<int>& codes, bool plural, QWidget* parent)
{
    return CreateCodeCombo(codes, 3, [plural](int code) { return CmnDateUnitName(code, plural); }, parent);
}

CCmnComboBox* CreateCmnDateGroupingCombo(const QList<int>& codes, bool plural, QWidget* parent)
{
    return CreateCodeCombo(codes, 6, [plural](int code) { return CmnDateGroupingName(code, plural); }, parent);
}

int CmnDateGroupingComboValue(const QComboBox* combo)
{
    if (combo->currentIndex() < 0)
        return 0;
    // Data that is no number counts as 0, and a code of 7 would come back as 5.
    return qBound(0, combo->currentData().toInt(), 5);
}
