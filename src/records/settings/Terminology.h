#pragma once

#include <QString>

class CCmnSettingsGroup;

// The 18 terms whose words the user can change.
enum ETerm : int {
    TermAnimal = 0,
    TermOffspring = 1,
    TermSex = 2,
    TermDateOfBirth = 3,
    TermDateOfDeath = 4,
    TermMale = 5,
    TermFemale = 6,
    TermParent = 7,
    TermGrand = 8,
    TermSire = 9,
    TermDam = 10,
    TermLitter = 11,
    TermFamily = 12,
    TermInbreeding = 13,
    TermName = 14,
    TermTitle = 15,
    TermSuffix = 16,
    TermUnknown = 17
};

constexpr int TermCount = 18;

// Flags of TermWord.
enum ETermWordFlag : int {
    TermWordPlural = 0x01,
    TermWordInitialOnly = 0x02, // Male, Female, Sire and Dam only
    TermWordDefault = 0x10,     // the general-purpose word whatever the preset
    TermWordUpper = 0x20,
    TermWordLower = 0x40        // ignored with TermWordUpper
};

// Species presets; the value is stored in the settings.
enum ETerminologyPreset : int {
    TerminologyBirds = 0,
    TerminologyCats = 1,
    TerminologyDogs = 2,
    TerminologyHorses = 3,
    TerminologyPeople = 4,
    TerminologyRabbits = 5,
    TerminologyGeneralPurpose = 6,
    TerminologyCustom = 7
};

// The words of the terms: a species preset or a custom set.
class BioTerminologySettings
{
public:
    BioTerminologySettings();

    // The default (general-purpose) word, or the current word. A stale object answers the words of its
    // preset without changing itself, so that reading is safe from any thread.
    QString Word(int term, bool plural, bool defaultWord = false) const;
    // Sets a current word; with check set only when that word is editable.
    void SetWord(int term, bool plural, const QString& text, bool check);
    void ApplyPreset(int preset);
    // Applies the preset when the words are stale (on the thread that owns the object).
    void Refresh();

    int Preset() const { return preset; }
    bool IsStale() const { return stale; }
    // Marks the current words for rebuilding from a new preset (a loaded non-custom preset).
    void SetStalePreset(int newPreset);

    bool operator==(const BioTerminologySettings& other) const;
    bool operator!=(const BioTerminologySettings& other) const { return !(*this == other); }

private:
    QString PresetWord(int term, bool plural) const;

    int preset = TerminologyGeneralPurpose;
    bool stale = true;
    QString current[TermCount][2];
    QString defaults[TermCount][2];
};

// The word of a term from the global terminology, shaped by ETermWordFlag bits; an empty word gives "!".
QString TermWord(int term, int flags = 0);

// The built-in word of a term: plural, long form or singular; empty for an index outside 0-17.
QString DefaultTermText(int term, bool plural, bool longForm);

// Which words the terminology tab offers for editing and a preset may replace.
bool IsTermWordEditable(int term, bool plural);
void SetTermWordEditable(int term, bool plural, bool editable = true);
// Marks the words that the program offers for editing beyond the built-in table; called once at start-up.
void SetStartupEditableTermWords();

// The process-wide terminology. Create, set and exchange happen on the GUI thread only; each of them leaves
// the words applied, so that TermWord never changes shared state.
void CreateGlobalTerminology();
const BioTerminologySettings& GlobalTerminology();
void SetGlobalTerminology(const BioTerminologySettings& settings);
void DestroyGlobalTerminology();
// Loads or saves the global terminology: the preset under "which", and for the custom preset each word under
// "which_<term>_0" (singular) and "which_<term>_1" (plural).
void ExchangeTerminologySettings(const CCmnSettingsGroup& group);
