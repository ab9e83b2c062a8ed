#pragma once

#include "CmnHighlight.h"

#include <QColor>
#include <QString>

#include <array>

class CCmnSettingsGroup;
class QFont;
class QVariant;

// The most decimals the Preferences dialog offers for percentages and for other numbers.
constexpr int PreferenceDecimalsMax = 8;

// How values are shown in every document: ages, percentages, numbers and coefficients, tooltips, graph
// colours, label styles and the screen and printer fonts.
class PreferenceSettings
{
public:
    PreferenceSettings();

    // The fonts built from the stored font texts (the application font for an empty text).
    QFont ScreenFont() const;
    QFont PrinterFont() const;

    bool operator==(const PreferenceSettings& other) const;
    bool operator!=(const PreferenceSettings& other) const { return !(*this == other); }

    int ageDisplay = 2; // ECmnDatePrecision
    int percentageDecimals = 1;
    int floatingPointDecimals = 2;
    bool preciseRelationDescriptions = false;
    bool tooltipsEnabled = true;
    QColor graphColour1;
    QColor graphColour2;
    int coefficientDisplayFormat = 1; // 0 numbers, 1 percentages, 2 fractions
    bool findInSortColumn = true;
    bool symbolicLabels = true;
    bool conciseLabels = true;
    bool recordNamesInHorizontalHeader = false;
    QString screenFont;
    QString printerFont;
};

// The ten record highlights, in the order of their stored entries.
enum EHighlightEntry : int {
    HighlightMarkedRecord = 0,
    HighlightTaggedMale = 1,
    HighlightTaggedFemale = 2,
    HighlightTaggedRecord = 3,
    HighlightAutoAddedRecord = 4,
    HighlightErrorField = 5,
    HighlightComputedField = 6,
    HighlightDataNotReadyField = 7,
    HighlightDeducedField = 8,
    HighlightMatrix = 9
};

constexpr int HighlightEntryCount = 10;

// The settings key ("MarkedRecord", ...) and the label ("Record marker", ...) of an entry; empty outside 0-9.
QString HighlightEntryKey(int index);
QString HighlightEntryLabel(int index);
// The built-in highlight of an entry; the plain highlight outside 0-9.
CCmnHighlight DefaultHighlightEntry(int index);

// The display preferences with the ten highlights, edited and stored together.
class PreferenceAndHighlightSettings
{
public:
    PreferenceAndHighlightSettings();

    const CCmnHighlight& Highlight(EHighlightEntry entry) const { return highlights[entry]; }

    bool operator==(const PreferenceAndHighlightSettings& other) const;
    bool operator!=(const PreferenceAndHighlightSettings& other) const { return !(*this == other); }

    PreferenceSettings preferences;
    std::array<CCmnHighlight, HighlightEntryCount> highlights;
};

// The settings group that holds the record.
QString PreferenceSettingsGroupName();

// Loads or saves the record: the child group "general" with the preference keys, then the child group
// "display" with one child group per highlight key. Missing or unreadable values, and values outside what the
// Preferences dialog offers, load as the defaults.
void ExchangePreferenceSettings(PreferenceAndHighlightSettings* settings, const CCmnSettingsGroup& group,
                                const PreferenceAndHighlightSettings& defaults);

// The text of a coefficient by the coefficient display format: a mixed fraction (only when allowed), a
// percentage or fixed-point text.
QString FormatCoefficient(const PreferenceSettings& preferences, double value, bool fractionAllowed);
// A coefficient as a mixed fraction ("1/4", "1 + 3/16"), as every coefficient is shown in fraction form.
QString FormatCoefficientFraction(double value);
// The text of a property value of a display format (ERecordPropertyDisplayFormat); empty for an integer
// that is not a count and for any type other than text, integers and floating-point numbers.
QString FormatPreferenceValue(const PreferenceSettings& preferences, const QVariant& value, int displayFormat);

bool ByteArraysEqual(const QByteArray& a, const QByteArray& b);
