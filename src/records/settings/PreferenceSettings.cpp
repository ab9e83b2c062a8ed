/*
 * Holds the display preferences with their ten highlight styles: defaults, comparison, storage and
 * the formatting that depends on them. Highlights live in an array indexed by entry number, and
 * the same number selects the stored key, the label and the built-in style. One exchange routine
 * serves both loading and saving, with the group deciding the direction, so a field is listed
 * there once. The formatters take the preferences as an argument and share no state; a property
 * value is sorted by its type, then by its display format, and may go on to the coefficient rules.
 */
#include "PreferenceSettings.h"

#include "RecordPropertyTable.h"

#include "CmnDateSpan.h"
#include "CmnFontText.h"
#include "CmnSettingsGroup.h"
#include "CmnTextUtils.h"

#include <QFont>
#include <QVariant>

namespace {

struct HighlightEntryText
{
    const char* key;
    const char* label;
};

// Indexed by EHighlightEntry, so the rows must stay in the order of the enum. The keys name stored
// groups: changing one orphans what was saved under it, while a label can change freely.
constexpr HighlightEntryText kHighlightEntries[HighlightEntryCount] = {
    {"MarkedRecord", "Record marker"},
    {"TaggedMale", "Tagged males"},
    {"TaggedFemale", "Tagged females"},
    {"TaggedRecord", "Other tagged records"},
    {"AutoAddedRecord", "Auto-added records"},
    {"ErrorField", "Errors"},
    {"ComputedField", "Computed data"},
    {"DataNotReadyField", "Data awaiting computation"},
    {"DeducedField", "Deduced data"},
    {"Matrix", "Matrix rows/columns"},
};

// Guards the table lookups, which would otherwise read outside the array for a bad index.
bool IsHighlightEntry(int index)
{
    return index >= 0 && index < HighlightEntryCount;
}

CCmnHighlight Hatched(const QColor& textColour, const QColor& hatchColour, int hatchStyle, bool bold)
{
    CCmnHighlight highlight;
    highlight.bold = bold;
    highlight.textColour = textColour;
    highlight.hatchColour = hatchColour;
    highlight.hatchStyle = hatchStyle;
    return highlight;
}

// The default-constructed QColor is an invalid colour, standing for no hatch colour.
CCmnHighlight TextColoured(const QColor& colour)
{
    return Hatched(colour, QColor(), 0, false);
}

} // namespace

// The two colours are set here, while the other fields take their defaults from the class
// definition.
PreferenceSettings::PreferenceSettings()
    : graphColour1(Qt::blue)
    , graphColour2(Qt::darkRed)
{
}

QFont PreferenceSettings::ScreenFont() const
{
    return CmnFontFromText(screenFont);
}

QFont PreferenceSettings::PrinterFont() const
{
    return CmnFontFromText(printerFont);
}

// Compares each field by hand, so a new preference must be added here as well or a change to it
// goes unnoticed. Fonts are compared as stored text, not as built fonts.
bool PreferenceSettings::operator==(const PreferenceSettings& other) const
{
    return ageDisplay == other.ageDisplay && percentageDecimals == other.percentageDecimals
        && floatingPointDecimals == other.floatingPointDecimals
        && preciseRelationDescriptions == other.preciseRelationDescriptions
        && tooltipsEnabled == other.tooltipsEnabled && graphColour1 == other.graphColour1
        && graphColour2 == other.graphColour2 && coefficientDisplayFormat == other.coefficientDisplayFormat
        && findInSortColumn == other.findInSortColumn && symbolicLabels == other.symbolicLabels
        && conciseLabels == other.conciseLabels
        && recordNamesInHorizontalHeader == other.recordNamesInHorizontalHeader
        && screenFont == other.screenFont && printerFont == other.printerFont;
}

QString HighlightEntryKey(int index)
{
    return IsHighlightEntry(index) ? QString::fromLatin1(kHighlightEntries[index].key) : QString();
}

QString HighlightEntryLabel(int index)
{
    return IsHighlightEntry(index) ? QString::fromLatin1(kHighlightEntries[index].label) : QString();
}

// Builds the style afresh on each call. The marker entry is the one that carries a pixmap; the
// rest differ from a plain highlight by colour, hatching, bold or italic. An entry added to the
// enum needs a case here, or it gets the plain highlight.
CCmnHighlight DefaultHighlightEntry(int index)
{
    switch (index) {
    case HighlightMarkedRecord: {
        CCmnHighlight highlight;
        highlight.pixmap = QStringLiteral(":/cmn/pixmaps/purple-marker-13x13.png");
        return highlight;
    }
    case HighlightTaggedMale:
        return Hatched(QColor("darkblue"), QColor("#daf0f7"), 7, true);
    case HighlightTaggedFemale:
        return Hatched(QColor("mediumvioletred"), QColor("#fee3ff"), 7, true);
    case HighlightTaggedRecord: {
        CCmnHighlight highlight;
        highlight.bold = true;
        return highlight;
    }
    case HighlightAutoAddedRecord: {
        CCmnHighlight highlight;
        highlight.italic = true;
        return highlight;
    }
    case HighlightErrorField: return TextColoured(Qt::red);
    case HighlightComputedField: return TextColoured(Qt::blue);
    // The invalid text colour means this entry sets a hatch without choosing a colour for the
    // text.
    case HighlightDataNotReadyField: return Hatched(QColor(), Qt::lightGray, 6, false);
    case HighlightDeducedField: return TextColoured(Qt::darkGray);
    case HighlightMatrix: return Hatched(QColor(), QColor("#FFA500"), 7, false);
    default: return CCmnHighlight();
    }
}

PreferenceAndHighlightSettings::PreferenceAndHighlightSettings()
{
    // Starts from the built-in styles, so a fresh object can serve directly as the defaults of an
    // exchange.
    for (int index = 0; index < HighlightEntryCount; ++index)
        highlights[index] = DefaultHighlightEntry(index);
}

bool PreferenceAndHighlightSettings::operator==(const PreferenceAndHighlightSettings& other) const
{
    return preferences == other.preferences && highlights == other.highlights;
}

QString PreferenceSettingsGroupName()
{
    return QStringLiteral("preferencesettings");
}

void ExchangePreferenceSettings(PreferenceAndHighlightSettings* settings, const CCmnSettingsGroup& group,
                                const PreferenceAndHighlightSettings& defaults)
{
    PreferenceSettings& p = settings->preferences;
    const PreferenceSettings& d = defaults.preferences;
    const CCmnSettingsGroup general = group.Child(QStringLiteral("general"));
    // The last two arguments are the lowest and highest accepted values, here the finest and the
    // coarsest age precision.
    general.ExchangeInt(QStringLiteral("agedisplay"), &p.ageDisplay, d.ageDisplay, eCmnDatePrecisionYearMonthDay,
                        eCmnDatePrecisionYear);
    general.ExchangeBool(QStringLiteral("pedanticrelationdescriptions"), &p.preciseRelationDescriptions,
                         d.preciseRelationDescriptions);
    general.ExchangeInt(QStringLiteral("percentagedecimals"), &p.percentageDecimals, d.percentageDecimals, 0,
                        PreferenceDecimalsMax);
    general.ExchangeInt(QStringLiteral("floatingpointdecimals"), &p.floatingPointDecimals, d.floatingPointDecimals, 0,
                        PreferenceDecimalsMax);
    general.ExchangeBool(QStringLiteral("enabletooltips"), &p.tooltipsEnabled, d.tooltipsEnabled);
    // The number is filled into the key, giving "graph1" and "graph2".
    general.ExchangeColor(QStringLiteral("graph%1").arg(1), &p.graphColour1, d.graphColour1);
    general.ExchangeColor(QStringLiteral("graph%1").arg(2), &p.graphColour2, d.graphColour2);
    // The range matches the three formats that FormatCoefficient tells apart.
    general.ExchangeInt(QStringLiteral("coefficientdisplayformat"), &p.coefficientDisplayFormat,
                        d.coefficientDisplayFormat, 0, 2);
    general.ExchangeBool(QStringLiteral("findinsortcol"), &p.findInSortColumn, d.findInSortColumn);
    general.ExchangeBool(QStringLiteral("symboliclabels"), &p.symbolicLabels, d.symbolicLabels);
    general.ExchangeBool(QStringLiteral("conciselabels"), &p.conciseLabels, d.conciseLabels);
    general.ExchangeBool(QStringLiteral("showrecordnameinhorzheader"), &p.recordNamesInHorizontalHeader,
                         d.recordNamesInHorizontalHeader);
    general.ExchangeString(QStringLiteral("screenfont"), &p.screenFont, d.screenFont);
    general.ExchangeString(QStringLiteral("printerfont"), &p.printerFont, d.printerFont);

    const CCmnSettingsGroup display = group.Child(QStringLiteral("display"));
    // Each highlight gets a child group named by its key, so entry 0 is stored under "display",
    // then "MarkedRecord". The index ties together the value, the key and the default.
    for (int index = 0; index < HighlightEntryCount; ++index)
        ExchangeCmnHighlight(&settings->highlights[index], display.Child(HighlightEntryKey(index)),
                             defaults.highlights[index]);
}

QString FormatCoefficientFraction(double value)
{
    return CmnFormatMixedFraction(value, true, true, 5e-9);
}

// Format 2 falls back to a percentage where a fraction is not allowed, and a format other than 1
// or 2 gives plain decimals. With format 2 and a value of 0.25, the result is a fraction if
// allowed, otherwise a percentage with the preferred decimals.
QString FormatCoefficient(const PreferenceSettings& preferences, double value, bool fractionAllowed)
{
    switch (preferences.coefficientDisplayFormat) {
    case 2:
        if (fractionAllowed)
            return FormatCoefficientFraction(value);
        return CmnFormatPercent(value, preferences.percentageDecimals);
    case 1: return CmnFormatPercent(value, preferences.percentageDecimals);
    default: return CmnDoubleToString(value, preferences.floatingPointDecimals);
    }
}

QString FormatPreferenceValue(const PreferenceSettings& preferences, const QVariant& value, int displayFormat)
{
    // Switches on the stored type and does not try conversions, so a number held as text comes
    // back as that text, unformatted.
    switch (value.userType()) {
    case QMetaType::QString: return value.toString();
    case QMetaType::Int:
        // An integer is shown only as a grouped count; with another display format the text is
        // empty.
        return displayFormat == PropertyFormatGrouped ? CmnFormatIntGrouped(value.toInt()) : QString();
    case QMetaType::LongLong:
        return displayFormat == PropertyFormatGrouped ? CmnFormatInt64Grouped(value.toLongLong()) : QString();
    case QMetaType::Double:
    case QMetaType::Float: {
        // A float is widened to double, so both types share the rules below.
        const double number = value.toDouble();
        // This format is a percentage whatever the coefficient display format says; the next two
        // follow that preference.
        if (displayFormat == PropertyFormatPercent1)
            return CmnFormatPercent(number, preferences.percentageDecimals);
        // Both formats are coefficients, but only PropertyFormatPercent3 may be shown as a
        // fraction.
        if (displayFormat == PropertyFormatPercent2 || displayFormat == PropertyFormatPercent3)
            return FormatCoefficient(preferences, number, displayFormat == PropertyFormatPercent3);
        return CmnDoubleToString(number, preferences.floatingPointDecimals);
    }
    default: return QString();
    }
}

bool ByteArraysEqual(const QByteArray& a, const QByteArray& b)
{
    // QByteArray compares length and content, so a null array equals an empty one.
    return a == b;
}
