/*
 * Supplies the words the program uses for animals, sexes, parents and the like, adapted to a
 * chosen preset or to custom words. Built-in words come from one table, preset replacements from a
 * second, and a table of flags decides which words a preset may replace. A settings object copies
 * the chosen words into its current table when a preset is applied; until then a stale preset is
 * resolved on each lookup. TermWord reads the global object, or a fallback before that exists, and
 * applies case and shortening.
 */
#include "Terminology.h"

#include "CmnSettingsGroup.h"

#include <memory>

namespace {

struct TermText {
    const char* singular;
    const char* plural; // null: the term has no plural of its own
    const char* longForm;
};

// Indexed by term number, so the row order must match the term constants. The numeric lists
// further down count these rows from 0: 9 is Sire, 17 is Unknown.
const TermText kTerms[TermCount] = {
    {"Animal", "Animals", nullptr},
    {"Offspring", "Offspring", nullptr},
    {"Sex", nullptr, nullptr},
    {"Date of Birth", nullptr, nullptr},
    {"Date of Death", nullptr, nullptr},
    {"Male", "Males", nullptr},
    {"Female", "Females", nullptr},
    {"Parent", "Parents", nullptr},
    {"Grand", nullptr, nullptr},
    {"Sire", "Sires", nullptr},
    {"Dam", "Dams", nullptr},
    {"Litter", "Litters", nullptr},
    {"Family", "Families", nullptr},
    {"Inbreeding", nullptr, "Coefficient of Inbreeding"},
    {"Name", nullptr, nullptr},
    {"Title", nullptr, nullptr},
    {"Suffix", nullptr, "Name Suffix"},
    {"Unknown", "Unknown", "Unknown Sex"},
};

struct PresetWord {
    int preset;
    int term;
    const char* singular;
    const char* plural;
};

// Only words that differ from the built-in ones are listed; other terms of a preset fall back to
// the defaults.
const PresetWord kPresetWords[] = {
    {TerminologyBirds, TermAnimal, "Bird", "Birds"},
    {TerminologyCats, TermAnimal, "Cat", "Cats"},
    {TerminologyDogs, TermAnimal, "Dog", "Dogs"},
    {TerminologyHorses, TermAnimal, "Horse", "Horses"},
    {TerminologyPeople, TermAnimal, "Person", "People"},
    {TerminologyPeople, TermOffspring, "Child", "Children"},
    {TerminologyPeople, TermSire, "Father", "Fathers"},
    {TerminologyPeople, TermDam, "Mother", "Mothers"},
    {TerminologyPeople, TermFamily, "Partner", "Partners"},
    {TerminologyRabbits, TermAnimal, "Rabbit", "Rabbits"},
};

bool IsTerm(int term) { return term >= 0 && term < TermCount; }

struct EditableTable {
    // The first index is the term, the second is 0 for singular and 1 for plural.
    bool flags[TermCount][2] = {};
    EditableTable()
    {
        for (int term : {0, 1, 5, 6, 7, 9, 10, 17})
            flags[term][0] = flags[term][1] = true;
        // These rows have no plural of their own, so only the singular is opened.
        for (int term : {2, 3, 4, 8})
            flags[term][0] = true;
    }
};

// Filled by a function-local static, so that the first use is safe from any thread.
EditableTable& Editable()
{
    static EditableTable table;
    return table;
}

// Null until created or set, and again after it is destroyed.
std::unique_ptr<BioTerminologySettings> globalTerminology;

} // namespace

// The plural wins over the long form, and a missing form falls through to the next. For row 17,
// the long form alone gives "Unknown Sex", but plural and long form together give "Unknown".
QString DefaultTermText(int term, bool plural, bool longForm)
{
    if (!IsTerm(term))
        return QString();
    const TermText& text = kTerms[term];
    if (plural && text.plural)
        return QString::fromLatin1(text.plural);
    if (longForm && text.longForm)
        return QString::fromLatin1(text.longForm);
    return QString::fromLatin1(text.singular);
}

bool IsTermWordEditable(int term, bool plural)
{
    return IsTerm(term) && Editable().flags[term][plural ? 1 : 0];
}

void SetTermWordEditable(int term, bool plural, bool editable)
{
    if (IsTerm(term))
        Editable().flags[term][plural ? 1 : 0] = editable;
}

// Opens the words of rows 11 and 12, Litter and Family, which start closed; for People, Family
// then becomes "Partner". The flags are read when a preset is resolved, so words already copied
// into a current table do not change until a preset is applied again.
void SetStartupEditableTermWords()
{
    SetTermWordEditable(TermName, false);
    for (int term : {0, 1, 5, 6, 9, 10, 11, 12}) {
        SetTermWordEditable(term, false);
        SetTermWordEditable(term, true);
    }
}

BioTerminologySettings::BioTerminologySettings()
{
    for (int term = 0; term < TermCount; ++term) {
        defaults[term][0] = QString::fromLatin1(kTerms[term].singular);
        // A term without a plural keeps an empty text here, which TermWord shows as "!".
        if (kTerms[term].plural)
            defaults[term][1] = QString::fromLatin1(kTerms[term].plural);
    }
}

// Does not check the term itself: Word does so beforehand, and ApplyPreset loops over valid terms
// only.
QString BioTerminologySettings::PresetWord(int term, bool plural) const
{
    const int column = plural ? 1 : 0;
    // Custom words have no table to come from; the current words are their only source.
    if (preset == TerminologyCustom)
        return current[term][column];
    if (IsTermWordEditable(term, plural)) {
        // Inside this class the name PresetWord finds the method, not the struct, so the row type
        // is left to auto.
        for (const auto& word : kPresetWords) {
            if (word.preset == preset && word.term == term)
                return QString::fromLatin1(plural ? word.plural : word.singular);
        }
    }
    return defaults[term][column];
}

QString BioTerminologySettings::Word(int term, bool plural, bool defaultWord) const
{
    if (!IsTerm(term))
        return QString();
    if (defaultWord)
        return defaults[term][plural ? 1 : 0];
    // While stale, the current table may still hold the words of an earlier preset, so it is
    // bypassed.
    return stale ? PresetWord(term, plural) : current[term][plural ? 1 : 0];
}

// With check off, a word is stored even if it is not editable; loading relies on this to restore
// what was saved.
void BioTerminologySettings::SetWord(int term, bool plural, const QString& text, bool check)
{
    if (!IsTerm(term) || (check && !IsTermWordEditable(term, plural)))
        return;
    current[term][plural ? 1 : 0] = text;
}

void BioTerminologySettings::ApplyPreset(int newPreset)
{
    stale = false;
    preset = newPreset;
    // Switching to custom keeps the current words as the starting point for editing.
    if (preset == TerminologyCustom)
        return;
    for (int term = 0; term < TermCount; ++term) {
        current[term][0] = PresetWord(term, false);
        current[term][1] = PresetWord(term, true);
    }
}

void BioTerminologySettings::Refresh()
{
    if (stale)
        ApplyPreset(preset);
}

void BioTerminologySettings::SetStalePreset(int newPreset)
{
    // Records the choice without touching the current words; Refresh copies them in later.
    preset = newPreset;
    stale = true;
}

bool BioTerminologySettings::operator==(const BioTerminologySettings& other) const
{
    if (preset != other.preset)
        return false;
    // The words of a named preset follow from its number, so they are compared only for custom
    // settings.
    if (preset != TerminologyCustom)
        return true;
    for (int term = 0; term < TermCount; ++term) {
        if (current[term][0] != other.current[term][0] || current[term][1] != other.current[term][1])
            return false;
    }
    return true;
}

QString TermWord(int term, int flags)
{
    // Picks the word first, then applies case, the "!" placeholder and shortening in that order.
    // Upper case wins if both case flags are set.
    QString word = GlobalTerminology().Word(term, (flags & TermWordPlural) != 0, (flags & TermWordDefault) != 0);
    if (flags & TermWordUpper)
        word = word.toUpper();
    else if (flags & TermWordLower)
        word = word.toLower();
    if (word.isEmpty())
        word = QStringLiteral("!");
    // Only the sexes and the two parents shorten: "Dam" becomes "D", while "Litter" stays whole.
    if ((flags & TermWordInitialOnly)
        && (term == TermMale || term == TermFemale || term == TermSire || term == TermDam))
        word.truncate(1);
    return word;
}

void CreateGlobalTerminology()
{
    // Builds the flag table before the first preset is resolved.
    Editable();
    globalTerminology.reset(new BioTerminologySettings);
    globalTerminology->Refresh();
}

const BioTerminologySettings& GlobalTerminology()
{
    // Before start-up (and in tests) the general-purpose words answer.
    static const BioTerminologySettings fallback = [] {
        BioTerminologySettings settings;
        settings.Refresh();
        return settings;
    }();
    // The reference points into the global object, so it must not be kept across a create or
    // destroy call.
    return globalTerminology ? *globalTerminology : fallback;
}

void SetGlobalTerminology(const BioTerminologySettings& settings)
{
    if (!globalTerminology)
        globalTerminology.reset(new BioTerminologySettings);
    *globalTerminology = settings;
    // The copied settings may carry a stale preset, so its words are filled in at once.
    globalTerminology->Refresh();
}

void DestroyGlobalTerminology()
{
    globalTerminology.reset();
}

void ExchangeTerminologySettings(const CCmnSettingsGroup& group)
{
    if (!globalTerminology)
        CreateGlobalTerminology();
    BioTerminologySettings& settings = *globalTerminology;
    const BioTerminologySettings defaults;
    // Seeded with the present choice for a save; a load overwrites it.
    int preset = settings.Preset();
    group.ExchangeInt(QStringLiteral("which"), &preset, defaults.Preset(), TerminologyBirds, TerminologyCustom);
    if (!group.IsSave()) {
        if (preset == TerminologyCustom)
            settings.ApplyPreset(TerminologyCustom);
        else
            settings.SetStalePreset(preset);
    }
    if (preset == TerminologyCustom) {
        for (int term = 0; term < TermCount; ++term) {
            for (int plural = 0; plural < 2; ++plural) {
                // On a save this is the word to write. The keys hold term and column, so the
                // singular of row 9 is "which_9_0".
                QString word = settings.Word(term, plural != 0);
                // A fresh object's current words are empty: a word never saved loads empty (shown as "!").
                group.ExchangeString(QStringLiteral("which_%1_%2").arg(term).arg(plural), &word, QString());
                if (!group.IsSave())
                    settings.SetWord(term, plural != 0, word, false);
            }
        }
    }
    // After loading a named preset, this copies its words into the current table.
    settings.Refresh();
}
