/*
 * Turns records and their property values into what item views ask for: display and plain text,
 * value types, formats, tooltips, highlights, headings, search matches and sort order. A request
 * enters at the most derived record class, which answers the columns it holds itself and passes
 * other codes up to its base; CRecord finally looks the code up in the property table of the
 * record's type. Cells that name another record are forwarded to that record. Property values are
 * read for display under the record set's engine mutex, which is released before another record is
 * asked. The comparators are strict less-than tests, so equal values give false in both
 * directions.
 */
#include "RecordPresentation.h"

#include "PreferenceSettings.h"
#include "PropertyCodes.h"
#include "Record.h"
#include "RecordPropertyTable.h"
#include "RecordPropertyValues.h"
#include "RecordSet.h"
#include "RecordSetMaintenance.h"
#include "Terminology.h"

#include "CmnAppSettings.h"
#include "CmnDateSpan.h"
#include "CmnHighlight.h"
#include "CmnSetup.h"
#include "CmnTableModel.h"
#include "CmnTextFolding.h"
#include "CmnTextUtils.h"

#include <QFont>
#include <QModelIndex>
#include <QMutexLocker>
#include <QStringList>

#include <atomic>
#include <cmath>
#include <limits>

namespace {

// Null until SetRecordPresentationServices is called, so each reader tests it first. Only the
// pointer is kept: the object behind it must outlive its use here. Being atomic, it can be set and
// read on different threads.
std::atomic<const CRecordPresentationServices*> presentationServices{nullptr};

bool IsHighlightRole(int role)
{
    return role == Qt::FontRole || role == Qt::DecorationRole || role == CCmnHighlight::kHighlightRole;
}

// May run more than once on the same data, as for an individual that is both added automatically
// and has a deduced sex: the second call finds a font in the data and does not build the screen
// font again.
void ApplyHighlight(QVariant& data, int role, const PreferenceAndHighlightSettings& settings, EHighlightEntry entry)
{
    // The screen font is the base only where the data holds no font yet; building it asks the font database.
    QFont baseFont;
    if (role == Qt::FontRole && data.userType() != QMetaType::QFont)
        baseFont = settings.preferences.ScreenFont();
    settings.Highlight(entry).ApplyToItemData(data, role, baseFont);
}

// A table cell whose text the delegate last had to shorten: such cells show their value as a tooltip.
bool IsShortenedTableCell(const QModelIndex& index)
{
    // An invalid index has no model and a model of another class fails the cast; both count as not
    // shortened. RecordTooltip relies on this when it passes an empty index.
    const auto* model = qobject_cast<const CCmnTableModel*>(index.model());
    return model && !model->IsShownInFull(index);
}

// Record numbers start at 1, so 0 stands for no record here, and the last valid number equals the
// count. The type is tested first, so that RecordCount is not asked about a type that does not
// exist.
bool IsRecordNumber(const CRecordSet& recordSet, ERecordType type, qint32 number)
{
    return IsValidRecordType(type) && number >= 1 && number <= recordSet.RecordCount(type);
}

// An empty search text is contained in every string, so it matches whatever column is searched
// through here.
bool ContainsText(const QString& text, const QString& findText)
{
    return text.contains(findText, Qt::CaseInsensitive);
}

QString FormatRecordDate(const CCmnDate& date)
{
    return CCmnDate::Format(date, RecordDatePattern(), date.Calendar());
}

// The answers of a date column: the date in the user's pattern, the spreadsheet form, the date type.
void DateItemData(QVariant& data, int role, const CCmnDate& date)
{
    switch (role) {
    case Qt::DisplayRole: data = FormatRecordDate(date); break;
    case RecordPlainTextRole: data = CCmnDate::ToSpreadsheetDateTime(date); break;
    case RecordValueTypeRole: data = int(PropertyTypeDate); break;
    case RecordDisplayFormatRole: data = 0; break;
    // Other roles leave the data as it came, which keeps a highlight that the caller has already
    // put in it.
    default: break;
    }
}

// Empty dates last in both directions; others by first day, then last day, reversed when descending.
bool CompareDates(const CCmnDate& a, const CCmnDate& b, bool descending)
{
    // The first date is tested before the second, so two empty dates give false both ways and
    // count as equal. Returning true for one of the directions would break the strict ordering
    // that sort algorithms need.
    if (!a.IsValid())
        return false;
    if (!b.IsValid())
        return true;
    // The dates are swapped instead of the result being negated: negation would make two equal
    // dates each come before the other when descending.
    const CCmnDate& first = descending ? b : a;
    const CCmnDate& second = descending ? a : b;
    if (first.FirstDay() != second.FirstDay())
        return first.FirstDay() < second.FirstDay();
    return first.LastDay() < second.LastDay();
}

// Descending swaps the operands. For 5 and 5 the answer is false in both directions, for 3 and 5
// it is true ascending and false descending. With bool values, false comes before true when
// ascending.
template <typename T>
bool CompareNumbers(T a, T b, bool descending)
{
    return descending ? b < a : a < b;
}

// The identifier itself (not its display text).
QString IndividualIdentifierText(const CRecordSet& recordSet, qint32 individual)
{
    // The record number itself is the index into the identifiers, without subtracting one. A
    // number outside the list gives an empty text.
    if (recordSet.HasIntegerIds())
        return individual >= 0 && individual < recordSet.IntIds().size()
            ? CmnInt64ToString(recordSet.IntIds().at(individual))
            : QString();
    return recordSet.TextIds().value(individual);
}

// A deduced sex counts only while the opposite one is not deduced as well. With both deduced and
// neither given, IsMale and IsFemale are both false and SexLetter returns an empty text.
bool IsMale(quint32 flags)
{
    return (flags & IndividualMaleGiven)
        || ((flags & IndividualMaleDeduced) && !(flags & IndividualFemaleDeduced));
}

bool IsFemale(quint32 flags)
{
    return (flags & IndividualFemaleGiven)
        || ((flags & IndividualFemaleDeduced) && !(flags & IndividualMaleDeduced));
}

QString SexLetter(quint32 flags)
{
    if (IsMale(flags))
        return TermWord(TermMale, TermWordInitialOnly);
    if (IsFemale(flags))
        return TermWord(TermFemale, TermWordInitialOnly);
    return QString();
}

// A statistic's own code: one with a group, with bits 2 and 3 clear (they mark the seen-with and times-seen
// values).
bool IsStatisticsCode(quint32 code)
{
    return code >= PropertyCodeGroupStep && (code & (StatisticPartSeenWith | StatisticPartTimesSeen)) == 0;
}

// An integer value; -1 when the index is outside the table or the value is not present.
qint64 IntegerValueAt(const CRecordPropertyValues& values, const CRecordPropertyTable& table, int index)
{
    // A stored -1 looks the same as a missing value to the callers, so this suits only counts and
    // record numbers, where -1 has no meaning of its own.
    if (GetPropertyState(values, index) != PropertyStatePresent)
        return -1;
    switch (PropertyValueTypeAt(table, index)) {
    case PropertyTypeInt8: return GetPropertyInt8(values, index);
    case PropertyTypeInt16: return GetPropertyInt16(values, index);
    case PropertyTypeInt32: return GetPropertyInt32(values, index);
    case PropertyTypeInt64: return GetPropertyInt64(values, index);
    default: return -1;
    }
}

qint64 IntegerValueOfCode(const CRecordPropertyValues& values, const CRecordPropertyTable& table, quint32 code)
{
    return IntegerValueAt(values, table, table.IndexOfCode(code));
}

// Keeps -1 as the mark for a missing value and brings other negatives to it. At the top,
// 3000000000 becomes 2147483647 instead of wrapping round to a negative number.
int ClampToInt(qint64 value)
{
    return int(qBound<qint64>(-1, value, std::numeric_limits<int>::max()));
}

// The tooltip of a statistic: who the value was seen with and how often, or the sample count.
void StatisticsTooltip(QVariant& data, const CRecord& record, const CRecordSet& recordSet, quint32 code)
{
    const CRecordPropertyTable& table = recordSet.PropertyTable(record.RecordType());
    const CRecordPropertyValues& values = record.PropertyValues();
    // Clears bits 4 to 11 and then sets the sample count part, so statistics that differ only in
    // those bits share one sample count. For the code 0x51230 the lookup starts from 0x51000.
    const quint32 samplesCode = (code & ~quint32(0xFF0)) | StatisticPartSampleCount;
    const bool hasSeenWith = table.HasCode(code | StatisticPartSeenWith);
    qint64 seenWith = 0;
    qint64 timesSeen = -1;
    qint64 samples = -1;
    {
        // The values are read together under one lock. It ends with this block, so the texts
        // below, which ask other records for their names, are built without it.
        QMutexLocker lock(&recordSet.EngineMutex());
        samples = IntegerValueOfCode(values, table, samplesCode);
        if (hasSeenWith) {
            seenWith = IntegerValueOfCode(values, table, code | StatisticPartSeenWith);
            timesSeen = IntegerValueOfCode(values, table, code | StatisticPartTimesSeen);
        }
    }
    // A statistic without a seen-with value can only tell its sample count. With no samples the
    // text is empty and the data stays untouched, so no empty tooltip is set.
    if (!hasSeenWith) {
        const QString text = SampleCountText(ClampToInt(samples));
        if (!text.isEmpty())
            data = text;
        return;
    }
    // Clamping comes before the range test, so a 64-bit value too large for a record number cannot
    // wrap into a valid one. A value of 0, a missing one or one beyond the records leaves the data
    // untouched.
    if (seenWith != 0 && IsRecordNumber(recordSet, RecordTypeIndividual, ClampToInt(seenWith)))
        data = DescribeRecordGroup(recordSet, qint32(seenWith), ClampToInt(timesSeen), ClampToInt(samples));
}

// Values that count as absent when sorting: not present, NaN, and with option bit 0 the type's zero.
bool SortsAsAbsent(const CRecordPropertyValues& values, int index, ERecordPropertyType type, qint32 options)
{
    if (GetPropertyState(values, index) != PropertyStatePresent)
        return true;
    const bool zeroIsUnset = options & PropertyOptionZeroIsUnset;
    switch (type) {
    case PropertyTypeFloat: {
        const float value = GetPropertyFloat(values, index);
        // NaN compares false with every number, which would make it equal to all of them and upset
        // the sort, so it is taken out as absent. The tolerance treats a float of 0.000005 as
        // zero, but only when the option is set.
        return std::isnan(value) || (zeroIsUnset && std::fabs(value) <= 1e-5f);
    }
    case PropertyTypeDouble: {
        const double value = GetPropertyDouble(values, index);
        return std::isnan(value) || (zeroIsUnset && std::fabs(value) <= 1e-12);
    }
    case PropertyTypeBit: return zeroIsUnset && !GetPropertyBit(values, index);
    case PropertyTypeInt8: return zeroIsUnset && GetPropertyInt8(values, index) == 0;
    case PropertyTypeInt16: return zeroIsUnset && GetPropertyInt16(values, index) == 0;
    case PropertyTypeInt32: return zeroIsUnset && GetPropertyInt32(values, index) == 0;
    case PropertyTypeInt64: return zeroIsUnset && GetPropertyInt64(values, index) == 0;
    // Without the option, an invalid age is not absent here; CompareRecordProperty then places it
    // last when ascending and first when descending. With the option it comes last in both
    // directions.
    case PropertyTypeAge: return zeroIsUnset && !GetPropertyAge(values, index).IsValid();
    // Strings and dates end up here: CompareRecordProperty tests for empty text itself and
    // CompareDates for invalid dates, and both put them last in either direction.
    default: return false;
    }
}

// Looks at the two lowest bits only and ranks bit 0 before bit 1 before neither: flags 1 and 3
// give 0, flags 2 gives 1, flags 0 or 4 gives 2.
int LowFlagsRank(int flags)
{
    const int low = flags & 3;
    if (low == 0)
        return 2;
    return (low & 1) ? 0 : 1;
}

// The whole-record tooltip of a record with parents: one "heading: value" line per tooltip column.
QVariant RecordTooltip(const CRecord& record, const CRecordSet& recordSet,
                       const PreferenceAndHighlightSettings& settings)
{
    // Without the services there is no list of columns, and the tooltip is empty.
    const CRecordPresentationServices* services = RecordPresentationServices();
    if (!services)
        return QString();
    QStringList lines;
    for (quint32 code : services->TooltipPropertyCodes(recordSet, record.RecordType())) {
        if (code == PropertyCodeRecordNumber)
            continue;
        QVariant value;
        // Data is virtual, so the columns a derived record answers itself, such as parents or
        // dates, work here as well. Asking for the display role matters: the tooltip role of the
        // name column leads back to this function and would recurse without end.
        record.Data(value, QModelIndex(), Qt::DisplayRole, recordSet, code, settings);
        QVariant format;
        // The format comes from the heading side, since the display role delivers only the value;
        // the preferences need both to write it. A column left without text gets no line.
        record.HeaderData(format, RecordDisplayFormatRole, recordSet, code);
        const QString text = FormatPreferenceValue(settings.preferences, value, format.toInt());
        if (text.isEmpty())
            continue;
        QVariant heading;
        record.HeaderData(heading, Qt::DisplayRole, recordSet, code);
        // HeaderData has turned the carets of the heading into line breaks, which would split the
        // tooltip line.
        const QString headingText = heading.toString().replace(QLatin1Char('\n'), QLatin1Char(' '));
        // Both texts go into one arg call. With two calls in a row, a place marker such as %2
        // inside the heading would be replaced by the value.
        lines.append(headingText.isEmpty() ? text : QStringLiteral("%1: %2").arg(headingText, text));
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace

void SetRecordPresentationServices(const CRecordPresentationServices* services)
{
    presentationServices = services;
}

const CRecordPresentationServices* RecordPresentationServices()
{
    return presentationServices;
}

// The user's own input pattern is used when the settings exist and it is not empty, else the
// default. Display, names of litters and property values share this pattern, so dates look alike
// in them.
QString RecordDatePattern()
{
    const CmnAppSettings* appSettings = CmnGetAppSettings();
    if (appSettings && !appSettings->inputDatePattern.isEmpty())
        return appSettings->inputDatePattern;
    return CmnDefaultInputDatePattern();
}

// The layout from the lowest bit: six bits of flags, two of kind, 27 of the second count from bit
// 8 and 27 of the first count from bit 35. Bits 62 and 63 are not read. It must stay in step with
// PackRelationshipValue.
CRelationshipValue UnpackRelationshipValue(qint64 packed)
{
    const quint64 bits = quint64(packed);
    CRelationshipValue value;
    value.firstCount = qint32((bits >> 35) & 0x7FFFFFF);
    value.secondCount = qint32((bits >> 8) & 0x7FFFFFF);
    value.kind = int((bits >> 6) & 3);
    value.flags = int(bits & 0x3F);
    return value;
}

// Counts 2 and 1 with kind 1 and flags 4 give 68719476736 + 256 + 64 + 4 = 68719477060. A count
// comes back unchanged only from 0 to 134217727, the range of 27 bits; higher bits are cut off so
// that they cannot spill into the neighbouring field. The two top bits stay clear, so the result
// is not negative.
qint64 PackRelationshipValue(const CRelationshipValue& value)
{
    return qint64((quint64(quint32(value.firstCount) & 0x7FFFFFF) << 35) |
                  (quint64(quint32(value.secondCount) & 0x7FFFFFF) << 8) | (quint64(value.kind & 3) << 6) |
                  quint64(value.flags & 0x3F));
}

// Sorts by a chain of keys, each consulted only when those before it are equal. The smaller of the
// two counts comes first: counts 1 and 5 sort before 2 and 2, because 1 is less than 2.
bool CompareRelationshipValues(const CRelationshipValue& a, const CRelationshipValue& b)
{
    const qint32 nearA = qMin(a.firstCount, a.secondCount);
    const qint32 nearB = qMin(b.firstCount, b.secondCount);
    if (nearA != nearB)
        return nearA < nearB;
    // With equal smaller counts, the pair with the smaller difference goes first: 1 and 1 before 1
    // and 2.
    const qint32 distanceA = qAbs(a.firstCount - a.secondCount);
    const qint32 distanceB = qAbs(b.firstCount - b.secondCount);
    if (distanceA != distanceB)
        return distanceA < distanceB;
    // What is left are equal or mirrored pairs. Of 1 and 2 against 2 and 1, the one whose first
    // count is the smaller goes first.
    const bool upA = a.firstCount < a.secondCount;
    const bool upB = b.firstCount < b.secondCount;
    if (upA != upB)
        return upA;
    // Here the higher kind goes first, against the direction of the count keys above.
    if (a.kind != b.kind)
        return a.kind > b.kind;
    // Values with bit 2 of the flags set follow those without it. The last key ranks bits 0 and 1;
    // bits 3 to 5 take no part, so values that differ only there are equal.
    const bool markedA = a.flags & 4;
    const bool markedB = b.flags & 4;
    if (markedA != markedB)
        return !markedA;
    return LowFlagsRank(a.flags) < LowFlagsRank(b.flags);
}

QVariant PropertyPlainText(const CRecordPropertyValues& values, int definitionIndex,
                           const PreferenceSettings& preferences)
{
    // An absent value gives an invalid QVariant, which a caller can tell apart from a present but
    // empty text.
    if (GetPropertyState(values, definitionIndex) != PropertyStatePresent)
        return QVariant();
    const CRecordPropertyTable& table = *values.Table();
    switch (PropertyValueTypeAt(table, definitionIndex)) {
    case PropertyTypeString: return GetPropertyString(values, definitionIndex);
    case PropertyTypeBit: return CmnBoolToText(GetPropertyBit(values, definitionIndex));
    case PropertyTypeInt8: return CmnIntToString(GetPropertyInt8(values, definitionIndex));
    case PropertyTypeInt16: return CmnIntToString(GetPropertyInt16(values, definitionIndex));
    case PropertyTypeInt32: return CmnIntToString(GetPropertyInt32(values, definitionIndex));
    case PropertyTypeInt64: {
        const qint64 value = GetPropertyInt64(values, definitionIndex);
        const CRecordPresentationServices* services = RecordPresentationServices();
        // Without the services, or with another display format, the packed number itself is
        // written out.
        if (PropertyDisplayFormatAt(table, definitionIndex) == PropertyFormatRelationship && services)
            return services->RelationshipName(value, preferences.preciseRelationDescriptions);
        return CmnInt64ToString(value);
    }
    // The value itself: the decimals preferences are for the screen.
    case PropertyTypeFloat: return CmnExactFloatToString(GetPropertyFloat(values, definitionIndex));
    case PropertyTypeDouble: return CmnExactDoubleToString(GetPropertyDouble(values, definitionIndex));
    case PropertyTypeDate: return CCmnDate::ToSpreadsheetDateTime(GetPropertyDate(values, definitionIndex));
    case PropertyTypeAge: return CCmnDateSpan::ToText(GetPropertyAge(values, definitionIndex), preferences.ageDisplay);
    default: return QVariant();
    }
}

namespace {

// The tooltip of a shortened cell in the form the value's display format asks for; nothing otherwise.
void PropertyTooltip(const CRecordPropertyValues& values, QVariant& data, int index,
                     const PreferenceSettings& preferences)
{
    const CRecordPropertyTable& table = *values.Table();
    const quint8 format = PropertyDisplayFormatAt(table, index);
    switch (PropertyValueTypeAt(table, index)) {
    case PropertyTypeFloat:
    case PropertyTypeDouble: {
        const double value = PropertyValueTypeAt(table, index) == PropertyTypeFloat
            ? double(GetPropertyFloat(values, index))
            : GetPropertyDouble(values, index);
        // Percent1 is always shown as a percentage, Percent2 and Percent3 only when the
        // coefficient preference is 1. With preference 2, Percent3 becomes a fraction and Percent2
        // sets nothing, leaving the data as it was.
        const bool coefficient = format == PropertyFormatPercent2 || format == PropertyFormatPercent3;
        if (format == PropertyFormatPercent3 && preferences.coefficientDisplayFormat == 2)
            data = FormatCoefficientFraction(value);
        else if (format == PropertyFormatPercent1 || (coefficient && preferences.coefficientDisplayFormat == 1))
            data = CmnFormatPercent(value, preferences.percentageDecimals);
        break;
    }
    case PropertyTypeInt8:
    case PropertyTypeInt16:
    case PropertyTypeInt32:
        // The cast to int loses nothing, as the three types here have at most 32 bits. The value
        // must be present, which the caller tests: otherwise the -1 of IntegerValueAt would be
        // shown as a number.
        if (format == PropertyFormatGrouped)
            data = CmnFormatIntGrouped(int(IntegerValueAt(values, table, index)));
        break;
    case PropertyTypeInt64: {
        const qint64 value = GetPropertyInt64(values, index);
        const CRecordPresentationServices* services = RecordPresentationServices();
        if (format == PropertyFormatGrouped)
            data = CmnFormatInt64Grouped(value);
        else if (format == PropertyFormatRelationship && services)
            data = services->RelationshipName(value, preferences.preciseRelationDescriptions);
        break;
    }
    default: break;
    }
}

} // namespace

// Takes no lock itself; CRecord::Data holds the engine mutex around the call. For roles it has no
// answer to, it leaves the data unchanged.
void RecordPropertyItemData(const CRecordPropertyValues& values, QVariant& data, const QModelIndex& index, int role,
                            int definitionIndex, const PreferenceAndHighlightSettings& settings)
{
    const CRecordPropertyTable* table = values.Table();
    // A column that the table does not define still gets an answer for display, type and format,
    // so nothing left in the data from before can pass for a value of it.
    if (!table || definitionIndex < 0 || definitionIndex >= table->Count()) {
        if (role == Qt::DisplayRole)
            data = QVariant();
        else if (role == RecordValueTypeRole)
            data = int(PropertyTypeNone);
        else if (role == RecordDisplayFormatRole)
            data = 0;
        return;
    }
    const ERecordPropertyState state = GetPropertyState(values, definitionIndex);
    switch (role) {
    case Qt::ToolTipRole:
        if (state == PropertyStatePresent && IsShortenedTableCell(index))
            PropertyTooltip(values, data, definitionIndex, settings.preferences);
        break;
    case RecordValueTypeRole: data = int(PropertyValueTypeAt(*table, definitionIndex)); break;
    case RecordDisplayFormatRole: data = int(PropertyDisplayFormatAt(*table, definitionIndex)); break;
    case RecordPlainTextRole: data = PropertyPlainText(values, definitionIndex, settings.preferences); break;
    case Qt::FontRole:
    case Qt::DecorationRole:
    case CCmnHighlight::kHighlightRole:
        // The computed highlight needs a present value, so an absent result is not marked. A value
        // still awaited is marked whether or not its column is computed. The data may already
        // carry a highlight of the whole record, to which this one is added.
        if (state == PropertyStatePresent && (table->DefinitionAt(definitionIndex).options & PropertyOptionComputed))
            ApplyHighlight(data, role, settings, HighlightComputedField);
        else if (state == PropertyStateAwaiting)
            ApplyHighlight(data, role, settings, HighlightDataNotReadyField);
        break;
    case Qt::DisplayRole:
    case Qt::EditRole:
        data = PropertyValueAsVariant(values, definitionIndex, settings.preferences.ageDisplay, RecordDatePattern());
        break;
    default: break;
    }
}

// The definition index must mean the same column in both value sets, since the type is taken from
// the table of the first alone. Absent values come after present ones in both directions.
bool CompareRecordProperty(const CRecordPropertyValues& a, int definitionIndex, qint32 options,
                           const CRecordPropertyValues& b, bool descending)
{
    if (!a.Table())
        return false;
    const ERecordPropertyType type = PropertyValueTypeAt(*a.Table(), definitionIndex);
    // The first value is tested before the second, so two absent values give false either way and
    // count as equal. The switch below can then rely on both being present.
    if (SortsAsAbsent(a, definitionIndex, type, options))
        return false;
    if (SortsAsAbsent(b, definitionIndex, type, options))
        return true;
    switch (type) {
    case PropertyTypeString: {
        const QString textA = GetPropertyString(a, definitionIndex);
        const QString textB = GetPropertyString(b, definitionIndex);
        // Empty texts are treated like absent values: last in both directions and equal among
        // themselves.
        if (textA.isEmpty())
            return false;
        if (textB.isEmpty())
            return true;
        const int order = CmnCompareTextFolded(textA, textB, true);
        return descending ? order > 0 : order < 0;
    }
    case PropertyTypeBit:
        return CompareNumbers(GetPropertyBit(a, definitionIndex), GetPropertyBit(b, definitionIndex), descending);
    case PropertyTypeInt8:
        return CompareNumbers(GetPropertyInt8(a, definitionIndex), GetPropertyInt8(b, definitionIndex), descending);
    case PropertyTypeInt16:
        return CompareNumbers(GetPropertyInt16(a, definitionIndex), GetPropertyInt16(b, definitionIndex), descending);
    case PropertyTypeInt32:
        return CompareNumbers(GetPropertyInt32(a, definitionIndex), GetPropertyInt32(b, definitionIndex), descending);
    case PropertyTypeInt64: {
        const qint64 valueA = GetPropertyInt64(a, definitionIndex);
        const qint64 valueB = GetPropertyInt64(b, definitionIndex);
        // Comparing the packed numbers would order by the first count alone at the top. Counts 5
        // and 1 pack to a larger number than 2 and 2, yet sort before them, as their smaller count
        // is 1.
        if (options & PropertyOptionRelationship) {
            const CRelationshipValue relationA = UnpackRelationshipValue(valueA);
            const CRelationshipValue relationB = UnpackRelationshipValue(valueB);
            return descending ? CompareRelationshipValues(relationB, relationA)
                              : CompareRelationshipValues(relationA, relationB);
        }
        return CompareNumbers(valueA, valueB, descending);
    }
    case PropertyTypeFloat:
        return CompareNumbers(GetPropertyFloat(a, definitionIndex), GetPropertyFloat(b, definitionIndex), descending);
    case PropertyTypeDouble:
        return CompareNumbers(GetPropertyDouble(a, definitionIndex), GetPropertyDouble(b, definitionIndex),
                              descending);
    case PropertyTypeDate:
        return CompareDates(GetPropertyDate(a, definitionIndex), GetPropertyDate(b, definitionIndex), descending);
    case PropertyTypeAge: {
        const CCmnDateSpan ageA = GetPropertyAge(a, definitionIndex);
        const CCmnDateSpan ageB = GetPropertyAge(b, definitionIndex);
        // Without an age: last ascending, first descending.
        if (!ageA.IsValid() || !ageB.IsValid())
            return descending ? !ageA.IsValid() && ageB.IsValid() : ageA.IsValid() && !ageB.IsValid();
        return CompareNumbers(CCmnDateSpan::TotalDays(ageA), CCmnDateSpan::TotalDays(ageB), descending);
    }
    // Types without an order of their own leave all their records equal.
    default: return false;
    }
}

void RecordNameItemData(QVariant& data, const QModelIndex& index, int role, qint32 recordNumber, int format,
                        const CRecordSet& recordSet, const PreferenceAndHighlightSettings& settings)
{
    // The formats from PropertyFormatRecordNumber on encode a record type: the base plus
    // RecordTypeIndividual, which the parent columns pass, yields RecordTypeIndividual here.
    const ERecordType type = ERecordType(format - PropertyFormatRecordNumber);
    // For a number that names no record, such as 0 for an unknown parent, the data is left as it
    // came, and a cell asked with empty data stays empty.
    if (!IsRecordNumber(recordSet, type, recordNumber))
        return;
    // The named record answers its own name column for each role, so a sire's cell also shows the
    // tooltip and highlight of the sire and not those of the row's record.
    recordSet.Record(type, recordNumber)->Data(data, index, role, recordSet, PropertyCodeRecordName, settings);
}

QString RecordDisplayText(const CRecordSet& recordSet, ERecordType type, qint32 number)
{
    // An empty text means that there is no such record; RecordDisplayTextWithId and the search in
    // parent columns build on that.
    if (!IsRecordNumber(recordSet, type, number))
        return QString();
    return recordSet.Record(type, number)->IdText(recordSet);
}

QString RecordDisplayTextWithId(const CRecordSet& recordSet, ERecordType type, qint32 number)
{
    QString text = RecordDisplayText(recordSet, type, number);
    // The identifier is added only when display texts exist, giving for example "Bella (ID 1042)".
    // Without them it is not added, and an empty name stays empty instead of becoming a bare
    // identifier.
    if (type == RecordTypeIndividual && recordSet.HasIdDisplayTexts() && !text.isEmpty())
        text += QStringLiteral(" (ID %1)").arg(IndividualIdentifierText(recordSet, number));
    return text;
}

// The count includes the named individual: 2 gives "+1 other", 5 gives "+4 others", and 1, 0 or
// the -1 of a missing value adds nothing. Samples below 1 are left out too. With 5 and 30, an
// individual shown as A12 reads "With A12 +4 others, #samples 30".
QString DescribeRecordGroup(const CRecordSet& recordSet, qint32 individual, int count, int samples)
{
    QString text = QStringLiteral("With ") + RecordDisplayText(recordSet, RecordTypeIndividual, individual);
    if (count == 2)
        text += QStringLiteral(" +1 other");
    else if (count > 2)
        text += QStringLiteral(" +%1 others").arg(count - 1);
    if (samples >= 1)
        text += QStringLiteral(", #samples %1").arg(CmnFormatIntGrouped(samples));
    return text;
}

QString SampleCountText(int samples)
{
    // Covers a true zero as well as the -1 that StatisticsTooltip passes for a missing count.
    if (samples < 1)
        return QString();
    return QStringLiteral("Sample count %1").arg(CmnFormatIntGrouped(samples));
}

// ---- CRecord

void CRecord::HeaderData(QVariant& data, int role, const CRecordSet& recordSet, quint32 code) const
{
    // Name and number are answered by the record itself and have no definition in the table, hence
    // the index of -1, which also gives them display format 0.
    const bool nameOrNumber = code == PropertyCodeRecordName || code == PropertyCodeRecordNumber;
    const CRecordPropertyTable& table = recordSet.PropertyTable(RecordType());
    const int index = nameOrNumber ? -1 : table.IndexOfCode(code);
    switch (role) {
    case Qt::DisplayRole: {
        // A code that is neither fixed nor in the table gets an empty heading instead of one
        // looked up in the record set.
        if (!nameOrNumber && index < 0) {
            data = QString();
            break;
        }
        // A heading stored in the table definition goes before the record set's heading for the
        // code, which fills in when the stored one is empty.
        QString heading = nameOrNumber ? QString() : table.DefinitionAt(index).heading;
        if (heading.isEmpty())
            heading = recordSet.GetPropertyHeading(code);
        data = ReplaceCaretWithNewline(heading);
        break;
    }
    case RecordValueTypeRole:
        if (code == PropertyCodeRecordNumber)
            data = int(PropertyTypeInt32);
        else if (code == PropertyCodeRecordName)
            data = int(IdValueType(recordSet));
        else
            data = index < 0 ? 0 : int(table.DefinitionAt(index).valueType);
        break;
    case RecordDisplayFormatRole: data = index < 0 ? 0 : int(table.DefinitionAt(index).displayFormat); break;
    default: break;
    }
}

void CRecord::Data(QVariant& data, const QModelIndex& index, int role, const CRecordSet& recordSet, quint32 code,
                   const PreferenceAndHighlightSettings& settings) const
{
    // This branch takes no lock. Its tooltip may call Data again for one column after another, and
    // those calls lock the engine mutex themselves; holding it here would block on a mutex that is
    // not recursive.
    if (code == PropertyCodeRecordName || code == PropertyCodeRecordNumber) {
        const bool isName = code == PropertyCodeRecordName;
        switch (role) {
        case Qt::DisplayRole:
            data = isName ? QVariant(IdText(recordSet)) : QVariant(RecordNumber());
            break;
        case RecordPlainTextRole: data = isName ? IdText(recordSet) : CmnIntToString(RecordNumber()); break;
        case RecordValueTypeRole: data = int(isName ? IdValueType(recordSet) : PropertyTypeInt32); break;
        case RecordDisplayFormatRole: data = 0; break;
        // VariantData is virtual: records with parents list their tooltip columns, statistics
        // records give an empty text and the base gives an invalid value.
        case Qt::ToolTipRole: data = VariantData(recordSet, settings); break;
        default: break;
        }
        return;
    }

    // A shortened cell shows its own value in full as the tooltip. This must come before the
    // statistics test, or a shortened statistic would show who it was seen with while its value
    // stayed cut off.
    if (role == Qt::ToolTipRole && IsShortenedTableCell(index))
        role = Qt::DisplayRole;
    if (role == Qt::ToolTipRole && IsStatisticsCode(code)) {
        StatisticsTooltip(data, *this, recordSet, code);
        return;
    }
    const CRecordPropertyTable& table = recordSet.PropertyTable(RecordType());
    const int definitionIndex = table.IndexOfCode(code);
    const quint8 format = PropertyDisplayFormatAt(table, definitionIndex);
    // An integer whose format lies in this range is the number of another record, and the offset
    // from PropertyFormatRecordNumber is that record's type. The upper bound keeps later formats
    // from being taken for a type.
    if (PropertyValueTypeAt(table, definitionIndex) == PropertyTypeInt32 && format >= PropertyFormatRecordNumber
        && format < PropertyFormatRecordNumber + RecordTypeCount) {
        qint32 number = 0;
        {
            // Only the number is read under the lock. It is released before the named record is
            // asked, because that record's Data can take the same lock.
            QMutexLocker lock(&recordSet.EngineMutex());
            number = GetPropertyInt32(PropertyValues(), definitionIndex);
        }
        RecordNameItemData(data, index, role, number, format, recordSet, settings);
        return;
    }
    // The lock is held through the whole call, so state and value are read from the same moment.
    QMutexLocker lock(&recordSet.EngineMutex());
    RecordPropertyItemData(PropertyValues(), data, index, role, definitionIndex, settings);
}

// The fallback name for record kinds that do not define their own: record 17 is called "{17}".
QString CRecord::IdText(const CRecordSet&) const
{
    return QStringLiteral("{%1}").arg(RecordNumber());
}

QVariant CRecord::VariantData(const CRecordSet&, const PreferenceAndHighlightSettings&) const
{
    return QVariant();
}

// A text column is searched first and the record's name after it, so a search in another column
// also finds records by name. Columns that are not text are searched by name alone, as is a code
// of 0.
bool CRecord::MatchesText(const CRecordSet& recordSet, const QString& findText, quint32 code) const
{
    if (code != 0 && code != PropertyCodeRecordName) {
        const CRecordPropertyTable& table = recordSet.PropertyTable(RecordType());
        const int index = table.IndexOfCode(code);
        if (PropertyValueTypeAt(table, index) == PropertyTypeString) {
            QString text;
            {
                // The text is copied under the lock and searched after it is released, which keeps
                // the lock short.
                QMutexLocker lock(&recordSet.EngineMutex());
                text = GetPropertyString(PropertyValues(), index);
            }
            if (ContainsText(text, findText))
                return true;
        }
    }
    return ContainsText(IdText(recordSet), findText);
}

bool CRecord::IsTextualProperty(const CRecordSet& recordSet, quint32 code) const
{
    if (code == PropertyCodeRecordName)
        return true;
    const CRecordPropertyTable& table = recordSet.PropertyTable(RecordType());
    return PropertyValueTypeAt(table, table.IndexOfCode(code)) == PropertyTypeString;
}

// The index and options describe a table column and are used only for such codes. Name and number
// are compared without them, and the name goes through the virtual CompareIds, so each record kind
// keeps its own order of names.
bool CRecord::CompareProperty(const CRecord& other, const CRecordSet& recordSet, bool descending, quint32 code,
                              int definitionIndex, qint32 options) const
{
    if (code == PropertyCodeRecordNumber)
        return CompareNumbers(RecordNumber(), other.RecordNumber(), descending);
    if (code == PropertyCodeRecordName)
        return CompareIds(other, recordSet, descending);
    return CompareRecordProperty(PropertyValues(), definitionIndex, options, other.PropertyValues(), descending);
}

bool CRecord::CompareIds(const CRecord& other, const CRecordSet&, bool descending) const
{
    return CompareNumbers(RecordNumber(), other.RecordNumber(), descending);
}

// ---- CRecordWithParents

namespace {

bool IsParentCode(quint32 code)
{
    return code == PropertyCodeSire || code == PropertyCodeDam;
}

// Unlike RecordDisplayText, which returns an empty text for a missing record, this spells out the
// unknown parent, so that the name of a pairing keeps both sides.
QString ParentIdText(const CRecordSet& recordSet, qint32 parent, int term)
{
    if (IsRecordNumber(recordSet, RecordTypeIndividual, parent))
        return recordSet.IndividualRecord(parent)->IdText(recordSet);
    return QStringLiteral("Unknown %1").arg(TermWord(term));
}

// Known parents by their names, a known one before an unknown one in both directions, unknown ones equal.
int CompareParent(const CRecordSet& recordSet, qint32 a, qint32 b, bool descending)
{
    const bool knownA = IsRecordNumber(recordSet, RecordTypeIndividual, a);
    const bool knownB = IsRecordNumber(recordSet, RecordTypeIndividual, b);
    // Returns a three-way result, so that a caller can go on to the next key on 0. An unknown
    // parent is placed before the direction is looked at, which keeps it last when descending as
    // well.
    if (!knownA || !knownB)
        return knownA == knownB ? 0 : (knownA ? -1 : 1);
    const CRecordIndividual* parentA = recordSet.IndividualRecord(a);
    const CRecordIndividual* parentB = recordSet.IndividualRecord(b);
    // CompareIds only answers less-than, so it is asked both ways round: neither way true means
    // equal names. The direction is passed in, not applied to the result.
    if (parentA->CompareIds(*parentB, recordSet, descending))
        return -1;
    return parentB->CompareIds(*parentA, recordSet, descending) ? 1 : 0;
}

} // namespace

void CRecordWithParents::HeaderData(QVariant& data, int role, const CRecordSet& recordSet, quint32 code) const
{
    if (!IsParentCode(code)) {
        CRecord::HeaderData(data, role, recordSet, code);
        return;
    }
    if (role == Qt::DisplayRole) {
        data = ReplaceCaretWithNewline(recordSet.GetPropertyHeading(code));
    } else if (role == RecordValueTypeRole || role == RecordDisplayFormatRole) {
        // The cells of a parent column hold the name of an individual, so type and format are
        // those of the individuals' name column. Without a prototype the data stays as it came.
        // The heading above is the parent column's own.
        if (const CRecord* prototype = recordSet.Prototype(RecordTypeIndividual))
            prototype->HeaderData(data, role, recordSet, PropertyCodeRecordName);
    }
}

void CRecordWithParents::Data(QVariant& data, const QModelIndex& index, int role, const CRecordSet& recordSet,
                              quint32 code, const PreferenceAndHighlightSettings& settings) const
{
    if (!IsParentCode(code)) {
        CRecord::Data(data, index, role, recordSet, code, settings);
        return;
    }
    // An unknown parent leaves the data untouched, so its cell is empty, although IdText writes
    // "Unknown" for the same parent.
    const qint32 parent = code == PropertyCodeSire ? SireNumber() : DamNumber();
    RecordNameItemData(data, index, role, parent, PropertyFormatRecordNumber + RecordTypeIndividual, recordSet,
                       settings);
}

QString CRecordWithParents::IdText(const CRecordSet& recordSet) const
{
    // A known sire shown as A1 without a known dam gives "A1 x Unknown" followed by the word for
    // the dam.
    return ParentIdText(recordSet, SireNumber(), TermSire) + QStringLiteral(" x ")
        + ParentIdText(recordSet, DamNumber(), TermDam);
}

QVariant CRecordWithParents::VariantData(const CRecordSet& recordSet,
                                         const PreferenceAndHighlightSettings& settings) const
{
    return RecordTooltip(*this, recordSet, settings);
}

bool CRecordWithParents::MatchesText(const CRecordSet& recordSet, const QString& findText, quint32 code) const
{
    // A parent column is searched by the parent's name alone, without falling back to the record's
    // own name as the base does. An unknown parent has an empty text and is found only by an empty
    // search.
    if (!IsParentCode(code))
        return CRecord::MatchesText(recordSet, findText, code);
    const qint32 parent = code == PropertyCodeSire ? SireNumber() : DamNumber();
    return ContainsText(RecordDisplayText(recordSet, RecordTypeIndividual, parent), findText);
}

bool CRecordWithParents::IsTextualProperty(const CRecordSet& recordSet, quint32 code) const
{
    return IsParentCode(code) || CRecord::IsTextualProperty(recordSet, code);
}

bool CRecordWithParents::CompareProperty(const CRecord& other, const CRecordSet& recordSet, bool descending,
                                         quint32 code, int definitionIndex, qint32 options) const
{
    if (!IsParentCode(code))
        return CRecord::CompareProperty(other, recordSet, descending, code, definitionIndex, options);
    // The cast is not checked: both records must be of a kind with parents, which holds when a
    // list of one kind is sorted.
    const auto& otherRecord = static_cast<const CRecordWithParents&>(other);
    if (code == PropertyCodeSire)
        return CompareParent(recordSet, SireNumber(), otherRecord.SireNumber(), descending) < 0;
    return CompareParent(recordSet, DamNumber(), otherRecord.DamNumber(), descending) < 0;
}

// The sire decides and the dam only breaks ties: records of one sire stand together, ordered by
// dam, with an unknown dam last among them. The result is negative, 0 or positive, so that litters
// can go on to their dates.
int CRecordWithParents::CompareParents(const CRecordWithParents& other, const CRecordSet& recordSet,
                                       bool descending) const
{
    const int bySire = CompareParent(recordSet, SireNumber(), other.SireNumber(), descending);
    return bySire != 0 ? bySire : CompareParent(recordSet, DamNumber(), other.DamNumber(), descending);
}

bool CRecordWithParents::CompareIds(const CRecord& other, const CRecordSet& recordSet, bool descending) const
{
    return CompareParents(static_cast<const CRecordWithParents&>(other), recordSet, descending) < 0;
}

// ---- CRecordIndividual

void CRecordIndividual::HeaderData(QVariant& data, int role, const CRecordSet& recordSet, quint32 code) const
{
    // Without display texts the names are the identifiers, so the name column takes the
    // identifier's heading. Only the display role is redirected; the type of the name column is
    // still worked out in CRecord.
    if (code == PropertyCodeRecordName && role == Qt::DisplayRole && !recordSet.HasIdDisplayTexts())
        code = PropertyCodeId;
    // Codes not held by individuals alone go up to the base classes: parents to
    // CRecordWithParents, then name, number and table columns to CRecord.
    if (FixedPropertyHolders(code) != FixedPropertyOfIndividuals) {
        CRecordWithParents::HeaderData(data, role, recordSet, code);
        return;
    }
    switch (role) {
    case Qt::DisplayRole: data = ReplaceCaretWithNewline(recordSet.GetPropertyHeading(code)); break;
    // Fixed columns other than the sequence number, the identifier and the two dates, such as sex,
    // report 0.
    case RecordValueTypeRole:
        if (code == PropertyCodeSequenceNumber)
            data = int(PropertyTypeInt32);
        else if (code == PropertyCodeId)
            data = int(recordSet.HasIntegerIds() ? PropertyTypeInt64 : PropertyTypeString);
        else if (code == PropertyCodeDateOfBirth || code == PropertyCodeDateOfDeath)
            data = int(PropertyTypeDate);
        else
            data = 0;
        break;
    case RecordDisplayFormatRole: data = 0; break;
    default: break;
    }
}

void CRecordIndividual::Data(QVariant& data, const QModelIndex& index, int role, const CRecordSet& recordSet,
                             quint32 code, const PreferenceAndHighlightSettings& settings) const
{
    // The highlight of an automatically added record is applied before the column is looked at, so
    // it reaches all columns of the row; the highlights of single fields follow on top of it.
    const bool highlightRole = IsHighlightRole(role);
    if (highlightRole && (flags & IndividualAutoAdded))
        ApplyHighlight(data, role, settings, HighlightAutoAddedRecord);
    switch (code) {
    case PropertyCodeSequenceNumber:
        if (role == Qt::DisplayRole)
            data = sequenceNumber;
        else if (role == RecordPlainTextRole)
            data = CmnIntToString(sequenceNumber);
        else if (role == RecordValueTypeRole)
            data = int(PropertyTypeInt32);
        else if (role == RecordDisplayFormatRole)
            data = 0;
        // Roles not handled for a fixed column, such as the tooltip, return with the data
        // unchanged. They must not go on to the base, which would look for the code in the
        // property table.
        return;
    case PropertyCodeSex:
        if (role == Qt::DisplayRole || role == RecordPlainTextRole) {
            data = SexLetter(flags);
        } else if (role == RecordValueTypeRole || role == RecordDisplayFormatRole) {
            data = 0;
        } else if (highlightRole) {
            // The two tests are independent: a sex that is both conflicting and deduced gets both
            // highlights, the deduced one last.
            if (SexIsConflicting())
                ApplyHighlight(data, role, settings, HighlightErrorField);
            if (SexIsDeduced())
                ApplyHighlight(data, role, settings, HighlightDeducedField);
        }
        return;
    case PropertyCodeId:
        // An integer identifier is handed out as a number for display and as text for the plain
        // text role.
        if (role == Qt::DisplayRole)
            data = recordSet.HasIntegerIds() ? QVariant(recordSet.IndividualIntId(RecordNumber()))
                                             : QVariant(IndividualIdentifierText(recordSet, RecordNumber()));
        else if (role == RecordPlainTextRole)
            data = IndividualIdentifierText(recordSet, RecordNumber());
        else if (role == RecordValueTypeRole)
            data = int(recordSet.HasIntegerIds() ? PropertyTypeInt64 : PropertyTypeString);
        else if (role == RecordDisplayFormatRole)
            data = 0;
        return;
    case PropertyCodeLiving:
        if (role == Qt::DisplayRole || role == RecordPlainTextRole)
            data = IsDead() ? QStringLiteral("Dead") : QStringLiteral("Alive");
        else if (role == RecordValueTypeRole || role == RecordDisplayFormatRole)
            data = 0;
        else if (highlightRole && (flags & (IndividualAliveDeduced | IndividualDeadDeduced)))
            ApplyHighlight(data, role, settings, HighlightDeducedField);
        return;
    case PropertyCodeDateOfBirth:
    case PropertyCodeDateOfDeath:
        DateItemData(data, role, code == PropertyCodeDateOfBirth ? dateOfBirth : dateOfDeath);
        return;
    default: CRecordWithParents::Data(data, index, role, recordSet, code, settings); return;
    }
}

QString CRecordIndividual::IdText(const CRecordSet& recordSet) const
{
    return recordSet.IndividualIdText(RecordNumber());
}

bool CRecordIndividual::MatchesText(const CRecordSet& recordSet, const QString& findText, quint32 code) const
{
    // Searches the identifier itself. A search by name goes to the base instead and looks in the
    // display text, which can differ from the identifier.
    if (code == PropertyCodeId)
        return ContainsText(IndividualIdentifierText(recordSet, RecordNumber()), findText);
    if (code == PropertyCodeSex) {
        // An empty search has no first letter to read, so it must return here. Unlike in the text
        // columns, it then matches nobody.
        if (findText.isEmpty())
            return false;
        // Only the first letter counts, in either case: "m", "M" and "male" all find the males.
        const QChar first = findText.toUpper().at(0);
        return (first == QLatin1Char('M') && IsMale(flags)) || (first == QLatin1Char('F') && IsFemale(flags));
    }
    return CRecordWithParents::MatchesText(recordSet, findText, code);
}

bool CRecordIndividual::IsTextualProperty(const CRecordSet& recordSet, quint32 code) const
{
    if (code == PropertyCodeSex)
        return true;
    if (code == PropertyCodeId)
        return recordSet.HasIntegerIds();
    return CRecordWithParents::IsTextualProperty(recordSet, code);
}

bool CRecordIndividual::CompareProperty(const CRecord& other, const CRecordSet& recordSet, bool descending,
                                        quint32 code, int definitionIndex, qint32 options) const
{
    // Sorting must pair individuals only, since the cast is unchecked and the fixed columns read
    // the other record's fields directly.
    const auto& otherIndividual = static_cast<const CRecordIndividual&>(other);
    switch (code) {
    case PropertyCodeSequenceNumber:
        return CompareNumbers(sequenceNumber, otherIndividual.sequenceNumber, descending);
    case PropertyCodeSex: return CompareIndividualSex(*this, otherIndividual, descending);
    case PropertyCodeId:
        return recordSet.CompareIndividualIds(RecordNumber(), otherIndividual.RecordNumber(), descending);
    case PropertyCodeLiving:
        // The living state is compared by its rank, so records with the same rank are equal.
        return CompareNumbers(LivingStateRank(), otherIndividual.LivingStateRank(), descending);
    case PropertyCodeDateOfBirth: return CompareDates(dateOfBirth, otherIndividual.dateOfBirth, descending);
    case PropertyCodeDateOfDeath: return CompareDates(dateOfDeath, otherIndividual.dateOfDeath, descending);
    default:
        return CRecordWithParents::CompareProperty(other, recordSet, descending, code, definitionIndex, options);
    }
}

bool CRecordIndividual::CompareIds(const CRecord& other, const CRecordSet& recordSet, bool descending) const
{
    // Without display texts the record set orders the identifiers, so the name column sorts just
    // like the identifier column. With them the displayed texts are compared, and individuals with
    // equal texts are equal in both directions.
    if (!recordSet.HasIdDisplayTexts())
        return recordSet.CompareIndividualIds(RecordNumber(), other.RecordNumber(), descending);
    const int order = CmnCompareTextFolded(recordSet.IndividualIdText(RecordNumber()),
                                           recordSet.IndividualIdText(other.RecordNumber()), false);
    return descending ? order > 0 : order < 0;
}

// ---- CRecordLitter

void CRecordLitter::HeaderData(QVariant& data, int role, const CRecordSet& recordSet, quint32 code) const
{
    if (code != PropertyCodeLitterDateOfBirth) {
        CRecordWithParents::HeaderData(data, role, recordSet, code);
        return;
    }
    switch (role) {
    case Qt::DisplayRole: data = ReplaceCaretWithNewline(recordSet.GetPropertyHeading(code)); break;
    case RecordValueTypeRole: data = int(PropertyTypeDate); break;
    case RecordDisplayFormatRole: data = 0; break;
    default: break;
    }
}

void CRecordLitter::Data(QVariant& data, const QModelIndex& index, int role, const CRecordSet& recordSet,
                         quint32 code, const PreferenceAndHighlightSettings& settings) const
{
    if (code != PropertyCodeLitterDateOfBirth) {
        CRecordWithParents::Data(data, index, role, recordSet, code, settings);
        return;
    }
    // The tooltip of a shortened date is the date as displayed. A date shown in full gets none, as
    // DateItemData does not answer the tooltip role.
    if (role == Qt::ToolTipRole && IsShortenedTableCell(index))
        role = Qt::DisplayRole;
    DateItemData(data, role, dateOfBirth);
}

QString CRecordLitter::IdText(const CRecordSet& recordSet) const
{
    QString text = CRecordWithParents::IdText(recordSet);
    // A litter without a date of birth is named by its parents alone; otherwise the date follows
    // after a comma, in the same pattern as in the date column.
    if (dateOfBirth.IsValid())
        text += QStringLiteral(", ") + FormatRecordDate(dateOfBirth);
    return text;
}

bool CRecordLitter::CompareProperty(const CRecord& other, const CRecordSet& recordSet, bool descending,
                                    quint32 code, int definitionIndex, qint32 options) const
{
    if (code == PropertyCodeLitterDateOfBirth)
        return CompareDates(dateOfBirth, static_cast<const CRecordLitter&>(other).dateOfBirth, descending);
    return CRecordWithParents::CompareProperty(other, recordSet, descending, code, definitionIndex, options);
}

bool CRecordLitter::CompareIds(const CRecord& other, const CRecordSet& recordSet, bool descending) const
{
    // Parents come first and the date of birth only separates litters of the same pairing.
    // Descending swaps the dates, so litters with equal dates stay equal in both directions.
    const auto& otherLitter = static_cast<const CRecordLitter&>(other);
    const int byParents = CompareParents(otherLitter, recordSet, descending);
    if (byParents != 0)
        return byParents < 0;
    return descending ? otherLitter.dateOfBirth < dateOfBirth : dateOfBirth < otherLitter.dateOfBirth;
}

// ---- CRecordStats

void CRecordStats::HeaderData(QVariant& data, int role, const CRecordSet& recordSet, quint32 code) const
{
    // Statistics records stand for periods, not for named records, so their name column has a
    // heading of its own and reports type and format 0. Other columns are described by the
    // property table.
    if (code != PropertyCodeRecordName) {
        CRecord::HeaderData(data, role, recordSet, code);
        return;
    }
    if (role == Qt::DisplayRole)
        data = QStringLiteral("Period");
    else if (role == RecordValueTypeRole || role == RecordDisplayFormatRole)
        data = 0;
}

QString CRecordStats::IdText(const CRecordSet& recordSet) const
{
    // The record over everything is tested first, so it keeps its label whatever its dates hold. A
    // period is labelled from its start date alone, in the grouping that the record set's compute
    // settings give.
    if (allRecords)
        return QStringLiteral("All Records");
    if (periodStart.IsValid())
        return CCmnDate::GroupLabel(periodStart, recordSet.ComputeSettings().statsDateGrouping,
                                    periodStart.Calendar());
    return QStringLiteral("Undated");
}

QVariant CRecordStats::VariantData(const CRecordSet&, const PreferenceAndHighlightSettings&) const
{
    return QString();
}

bool CRecordStats::CompareIds(const CRecord& other, const CRecordSet& recordSet, bool descending) const
{
    // Descending asks the other record with the direction turned off, which ends after one call.
    // The whole order is reversed, ranks included: the undated record then comes first and the one
    // over all records last.
    if (descending)
        return other.CompareIds(*this, recordSet, false);
    const auto& otherStats = static_cast<const CRecordStats&>(other);
    // All records, then the dated periods, then the undated one.
    const auto rank = [](const CRecordStats& stats) {
        return stats.allRecords ? 0 : (stats.periodStart.IsValid() ? 1 : 2);
    };
    const int rankA = rank(*this);
    const int rankB = rank(otherStats);
    // Only two dated periods, both of rank 1, go on to the dates. Two records of the same other
    // rank give false here and count as equal.
    if (rankA != rankB || rankA != 1)
        return rankA < rankB;
    // Periods that start on the same day are ordered by their last day, so the shorter one comes
    // first.
    if (periodStart.FirstDay() != otherStats.periodStart.FirstDay())
        return periodStart.FirstDay() < otherStats.periodStart.FirstDay();
    return periodEnd.LastDay() < otherStats.periodEnd.LastDay();
}
