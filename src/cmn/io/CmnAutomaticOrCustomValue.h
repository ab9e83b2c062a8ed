#pragma once

// A choice between an automatic value (deduced from a file or proposed by the program) and the user's
// own custom value, as the CSV wizards and the export controllers hold an encoding or a CSV format.
// T is a plain value with operator==.
template <typename T>
struct CmnAutomaticOrCustomValue
{
    bool automatic = true;
    // Set while the user has not given a custom value of their own: each new automatic value is
    // copied into it, and a value stored for the file may replace it.
    bool customFollowsAutomatic = true;
    T automaticValue;
    T customValue;

    // The value in force.
    const T& Value() const { return automatic ? automaticValue : customValue; }

    void SetAutomaticValue(const T& value)
    {
        automaticValue = value;
        if (customFollowsAutomatic)
            customValue = value;
    }

    bool operator==(const CmnAutomaticOrCustomValue& other) const
    {
        return automatic == other.automatic && customFollowsAutomatic == other.customFollowsAutomatic
            && automaticValue == other.automaticValue && customValue == other.customValue;
    }
    bool operator!=(const CmnAutomaticOrCustomValue& other) const { return !(*this == other); }
};
