/*
 * Turns property codes into column headings and sorts codes by the record types that hold them,
 * the property group they fall in and the value type of their statistics. A heading starts as a
 * table entry in a small notation: its long or short and symbolic or worded choices are resolved
 * first, then the terminology words go in. Carets stay in the result as possible line breaks until
 * one of the two caret functions turns them into spaces or newlines. Statistic and sex headings
 * are built from the low bits of a code instead of the table. The functions keep no state of their
 * own, so apart from the headings' need for words from TermWord, they depend on their arguments
 * alone.
 */
#include "PropertyCodes.h"

#include "Terminology.h"

#include <algorithm>

namespace {

// One catalogue heading: the notation text with up to two terminology words for %1 and %2
// (term -1: none; flags as TermWord).
struct CatalogueHeading {
    // The whole code, statistic part included: 0x250000 and 0x250100 are separate entries.
    quint32 code;
    // Latin-1 text. "[long:short]" is chosen by the concise setting and "{symbol|words}" by the
    // symbolic one; "^" marks a place where the heading may break.
    const char* text;
    qint8 term1;
    qint8 flags1;
    // The second word is bound to %2 and not to the second placeholder met, so an entry may use %2
    // alone, with term1 left at -1, as 0x4F0000 does.
    qint8 term2;
    qint8 flags2;
};

// Must stay in ascending order of code, without duplicates, because the lookup is a binary search:
// an entry out of place could go unfound or hide others. A "%" followed by anything but 1 or 2, as
// in "%Blood", is ordinary text. An entry may use one term twice with different flags, as 0x10001
// does to give its long form word 1 and its short form word 2.
const CatalogueHeading kCatalogue[] = {
    {0x20, "[Record Name:Name]", -1, 0, -1, 0},
    {0x21, "Rec#", -1, 0, -1, 0},
    {0x22, "Seq#", -1, 0, -1, 0},
    {0x23, "%1", 9, 0, -1, 0},
    {0x24, "%1", 10, 0, -1, 0},
    {0x25, "Sex", -1, 0, -1, 0},
    {0x26, "ID", -1, 0, -1, 0},
    {0x27, "Living", -1, 0, -1, 0},
    {0x28, "[Date of^Birth:DOB]", -1, 0, -1, 0},
    {0x29, "[Date of^Death:DOD]", -1, 0, -1, 0},
    {0x2A, "[Date of^Birth:DOB]", -1, 0, -1, 0},
    {0x500, "Result#", -1, 0, -1, 0},
    {0x501, "[Description:Desc.]", -1, 0, -1, 0},
    {0x502, "Other^Parent", -1, 0, -1, 0},
    {0x503, "#[Times^Seen:Seen]", -1, 0, -1, 0},
    {0x504, "{F|[Inbreeding^Coefficient:COI]}", -1, 0, -1, 0},
    {0x505, "[Column:Col]", -1, 0, -1, 0},
    {0x506, "Row", -1, 0, -1, 0},
    {0x507, "[Contribution:Cont.]", -1, 0, -1, 0},
    {0x508, "Alleles^Retained", -1, 0, -1, 0},
    {0x509, "Founder^{GU|[Genome^Uniqueness:Genome^Uniq.]}", -1, 0, -1, 0},
    {0x50A, "[Marginal^Contribution:Marg.^Cont.]", -1, 0, -1, 0},
    {0x50B, "Missing^Parent", -1, 0, -1, 0},
    {0x50C, "{MK|[Mean^Kinship:Mean^Kin.]}", -1, 0, -1, 0},
    {0x50D, "%1^{MK|[Mean^Kinship:Mean^Kin.]}", 9, 0, -1, 0},
    {0x50E, "%1^{MK|[Mean^Kinship:Mean^Kin.]}", 10, 0, -1, 0},
    {0x50F, "{KV|[Kinship^Value:Kin. Val.]}", -1, 0, -1, 0},
    {0x510, "%1^{KV|[Kinship^Value:Kin. Val.]}", 9, 0, -1, 0},
    {0x511, "%1^{KV|[Kinship^Value:Kin. Val.]}", 10, 0, -1, 0},
    {0x512, "{GU|[Genome^Uniqueness:Genome^Uniq.]}", -1, 0, -1, 0},
    {0x513, "%1^{GU|[Genome^Uniqueness:Genome^Uniq.]}", 9, 0, -1, 0},
    {0x514, "%1^{GU|[Genome^Uniqueness:Genome^Uniq.]}", 10, 0, -1, 0},
    {0x515, "{PU|[Pedigree^Unknown:Ped. Unk.]}", -1, 0, -1, 0},
    {0x516, "%1^{PU|[Pedigree^Unknown:Ped. Unk.]}", 9, 0, -1, 0},
    {0x517, "%1^{PU|[Pedigree^Unknown:Ped. Unk.]}", 10, 0, -1, 0},
    {0x518, "[Parental:Par.]^{MK|[Mean^Kinship:Mean^Kin.]}^Delta", -1, 0, -1, 0},
    {0x519, "{GD|[Gene^Diversity:Gene^Div.]}^Delta", -1, 0, -1, 0},
    {0x51A, "Mating^Value", -1, 0, -1, 0},
    {0x51B, "[Parental:Par.]^{MK|[Mean^Kinship:Mean^Kin.]}", -1, 0, -1, 0},
    {0x51C, "[Parental:Par.]^{KV|[Kinship^Value:Kin. Val.]}", -1, 0, -1, 0},
    {0x51D, "[Parental:Par.]^{GU|[Genome^Uniqueness:Genome^Uniq.]}", -1, 0, -1, 0},
    {0x51E, "[Parental:Par.]^{PU|[Pedigree^Unknown:Ped. Unk.]}", -1, 0, -1, 0},
    {0x51F, "%1^{KC|[Kin.^Coeff.:KC]}^With^[Marked^Ancestor:Mark^Anc.]", 9, 0, -1, 0},
    {0x520, "%1^{KC|[Kin.^Coeff.:KC]}^With^[Marked^Ancestor:Mark^Anc.]", 10, 0, -1, 0},
    {0x521, "%1^{Vx|[Weighting:Weight.]}", 9, 0, -1, 0},
    {0x522, "%1^{Vx|[Weighting:Weight.]}", 10, 0, -1, 0},
    {0x523, "{GV|[Gene^Value:Gene^Val.]}^Delta", -1, 0, -1, 0},
    {0x600, "[Relation:Rel.]", -1, 0, -1, 0},
    {0x700, "#[Siblings:Sibs]", -1, 0, -1, 0},
    {0x701, "#Full^[Siblings:Sibs]", -1, 0, -1, 0},
    {0x702, "#%1^[Siblings:Sibs]", 11, 0, -1, 0},
    {0x703, "#Half^[Siblings:Sibs]", -1, 0, -1, 0},
    {0x704, "#[Paternal:Pat.]^[Siblings:Sibs]", -1, 0, -1, 0},
    {0x705, "#[Maternal:Mat.]^[Siblings:Sibs]", -1, 0, -1, 0},
    {0x10000, "Count", -1, 0, -1, 0},
    {0x10001, "[#%1:#%2]", 5, 1, 5, 3},
    {0x10002, "[#%1:#%2]", 6, 1, 6, 3},
    {0x10003, "#[Unknown^Sex:Unk]", -1, 0, -1, 0},
    {0x100000, "Closest^[Related:Rel.] As", -1, 0, -1, 0},
    {0x100004, "Closest^[Related:Rel.] To", -1, 0, -1, 0},
    {0x110000, "Furthest^[Related:Rel.] As", -1, 0, -1, 0},
    {0x110004, "Furthest^[Related:Rel.] To", -1, 0, -1, 0},
    {0x180000, "Nearest^[Generation#:G#]", -1, 0, -1, 0},
    {0x190000, "Nearest^[Generation#:G#]^[Paternal:Pat.]", -1, 0, -1, 0},
    {0x1A0000, "Nearest^[Generation#:G#]^[Maternal:Mat.]", -1, 0, -1, 0},
    {0x1B0000, "Furthest^[Generation#:G#]", -1, 0, -1, 0},
    {0x1C0000, "Furthest^[Generation#:G#]^[Paternal:Pat.]", -1, 0, -1, 0},
    {0x1D0000, "Furthest^[Generation#:G#]^[Maternal:Mat.]", -1, 0, -1, 0},
    {0x1E0000, "Path^[#Generation:#G]", -1, 0, -1, 0},
    {0x1E0100, "Min^Path^[#Generation:#G]", -1, 0, -1, 0},
    {0x1E0104, "Min^Path^[#Generation:#G]^[Seen With:With]", -1, 0, -1, 0},
    {0x1E0200, "Max^Path^[#Generation:#G]", -1, 0, -1, 0},
    {0x1E0204, "Max^Path^[#Generation:#G]^[Seen With:With]", -1, 0, -1, 0},
    {0x1F0000, "[#Occurrences:#Occs]", -1, 0, -1, 0},
    {0x1F0100, "Min^[#Occurrences:#Occs]", -1, 0, -1, 0},
    {0x1F0104, "Min^[#Occurrences:#Occs]^[Seen With:With]", -1, 0, -1, 0},
    {0x1F0200, "Max^[#Occurrences:#Occs]", -1, 0, -1, 0},
    {0x1F0204, "Max^[#Occurrences:#Occs]^[Seen With:With]", -1, 0, -1, 0},
    {0x1F0900, "Total^[#Occurrences:#Occs]", -1, 0, -1, 0},
    {0x200000, "[#Occurrences:#Occs]^[Paternal:Pat.]", -1, 0, -1, 0},
    {0x200100, "Min^[#Occurrences:#Occs]^[Paternal:Pat.]", -1, 0, -1, 0},
    {0x200104, "Min^[#Occurrences:#Occs]^[Paternal:Pat.]^[Seen With:With]", -1, 0, -1, 0},
    {0x200200, "Max^[#Occurrences:#Occs]^[Paternal:Pat.]", -1, 0, -1, 0},
    {0x200204, "Max^[#Occurrences:#Occs]^[Paternal:Pat.]^[Seen With:With]", -1, 0, -1, 0},
    {0x200900, "Total^[#Occurrences:#Occs]^[Paternal:Pat.]", -1, 0, -1, 0},
    {0x210000, "[#Occurrences:#Occs]^[Maternal:Mat.]", -1, 0, -1, 0},
    {0x210100, "Min^[#Occurrences:#Occs]^[Maternal:Mat.]", -1, 0, -1, 0},
    {0x210104, "Min^[#Occurrences:#Occs]^[Maternal:Mat.]^[Seen With:With]", -1, 0, -1, 0},
    {0x210200, "Max^[#Occurrences:#Occs]^[Maternal:Mat.]", -1, 0, -1, 0},
    {0x210204, "Max^[#Occurrences:#Occs]^[Maternal:Mat.]^[Seen With:With]", -1, 0, -1, 0},
    {0x210900, "Total^[#Occurrences:#Occs]^[Maternal:Mat.]", -1, 0, -1, 0},
    {0x220000, "%Blood", -1, 0, -1, 0},
    {0x220100, "Min^%Blood", -1, 0, -1, 0},
    {0x220104, "Min^%Blood^[Seen With:With]", -1, 0, -1, 0},
    {0x220200, "Max^%Blood", -1, 0, -1, 0},
    {0x220204, "Max %Blood^[Seen With:With]", -1, 0, -1, 0},
    {0x230000, "%Blood^[Paternal:Pat.]", -1, 0, -1, 0},
    {0x230100, "Min^%Blood^[Paternal:Pat.]", -1, 0, -1, 0},
    {0x230104, "Min^%Blood^[Paternal:Pat.]^[Seen With:With]", -1, 0, -1, 0},
    {0x230200, "Max^%Blood^[Paternal:Pat.]", -1, 0, -1, 0},
    {0x230204, "Max^%Blood^[Paternal:Pat.]^[Seen With:With]", -1, 0, -1, 0},
    {0x240000, "%Blood^[Maternal:Mat.]", -1, 0, -1, 0},
    {0x240100, "Min^%Blood^[Maternal:Mat.]", -1, 0, -1, 0},
    {0x240104, "Min^%Blood^[Maternal:Mat.]^[Seen With:With]", -1, 0, -1, 0},
    {0x240200, "Max^%Blood^[Maternal:Mat.]", -1, 0, -1, 0},
    {0x240204, "Max^%Blood^[Maternal:Mat.]^[Seen With:With]", -1, 0, -1, 0},
    {0x250000, "{KC|[Kinship^Coefficient:KC]}", -1, 0, -1, 0},
    {0x250100, "Min^{KC|[Kinship^Coefficient:KC]}", -1, 0, -1, 0},
    {0x250104, "Min^{KC|[Kinship^Coefficient:KC]}^[Seen With:With]", -1, 0, -1, 0},
    {0x250200, "Max^{KC|[Kinship^Coefficient:KC]}", -1, 0, -1, 0},
    {0x250204, "Max^{KC|[Kinship^Coefficient:KC]}^[Seen With:With]", -1, 0, -1, 0},
    {0x260000, "[Partial:Part.]^{F|[Inbreeding^Coefficient:COI]}", -1, 0, -1, 0},
    {0x260100, "Min^[Partial:Part.]^{F|[Inbreeding^Coefficient:COI]}", -1, 0, -1, 0},
    {0x260104, "Min^[Partial:Part.]^{F|[Inbreeding^Coefficient:COI]}^[Seen With:With]", -1, 0, -1, 0},
    {0x260200, "Max^[Partial:Part.]^{F|[Inbreeding^Coefficient:COI]}", -1, 0, -1, 0},
    {0x260204, "Max [Partial:Part.]^{F|[Inbreeding^Coefficient:COI]}^[Seen With:With]", -1, 0, -1, 0},
    {0x400000, "#%1", 1, 1, -1, 0},
    {0x410000, "#%1^%2", 1, 1, 5, 0},
    {0x420000, "#%1^%2", 1, 1, 6, 0},
    {0x430000, "#%1^[Unknown^Sex:Unk]", 1, 1, -1, 0},
    {0x450000, "#%1", 12, 1, -1, 0},
    {0x460000, "#%1", 11, 1, -1, 0},
    {0x470000, "{GN|[Generation^Number^(1 + Parental Max):Gen.#^(1 + Par. Max)]}", -1, 0, -1, 0},
    {0x480000, "{GN|[Generation^Number^(1 + Parental Avg):Gen.#^(1 + Par. Avg)]}", -1, 0, -1, 0},
    {0x490000, "[Generational:Gen.]^Age", -1, 0, -1, 0},
    {0x4A0000, "Age At^Death", -1, 0, -1, 0},
    {0x4B0000, "Age If^Living", -1, 0, -1, 0},
    {0x4C0000, "Age At^First^%1", 1, 1, -1, 0},
    {0x4D0000, "Age At^Last^%1", 1, 1, -1, 0},
    {0x4E0000, "Age Of^%1^At Birth", 9, 0, -1, 0},
    {0x4F0000, "Age Of^%2^At Birth", -1, 0, 10, 0},
    {0x500000, "{F|[Inbreeding^Coefficient:COI]}", -1, 0, -1, 0},
    {0x510000, "Ancestral^{F|[Inbreeding^Coefficient:COI]}", -1, 0, -1, 0},
    {0x520000, "{F|[Inbreeding^Coefficient:COI]}", -1, 0, -1, 0},
    {0x530000, "Ancestral^{F|[Inbreeding^Coefficient:COI]}", -1, 0, -1, 0},
    {0x540000, "[#Generations:#G]^Seen", -1, 0, -1, 0},
    {0x550000, "[#Generations:#G]^Full", -1, 0, -1, 0},
    {0x560000, "[#Ancestors:#A]^Seen", -1, 0, -1, 0},
    {0x570000, "[#Ancestors:#A]^Unique", -1, 0, -1, 0},
    {0x580000, "[Completeness:Comp.]", -1, 0, -1, 0},
};

// Finds only exact codes and gives null for the rest: 0x250300 has no entry although its base
// 0x250000 has one. The pointer is into the constant table, so it stays valid and is not to be
// freed.
const CatalogueHeading* FindCatalogueHeading(quint32 code)
{
    const auto end = std::end(kCatalogue);
    // Yields the first entry whose code is not less than the one sought, which for a code in a gap
    // is the next entry: 0x2B lands on 0x500.
    const auto it = std::lower_bound(std::begin(kCatalogue), end, code,
                                     [](const CatalogueHeading& entry, quint32 key) { return entry.code < key; });
    // The end test has to come first, since a code above the last entry leaves nothing to read;
    // the comparison then rejects a neighbour found for a gap.
    return it != end && it->code == code ? it : nullptr;
}

// Replaces %1 and %2 in one pass, so that words holding "%2" or notation characters stay as they are.
QString InsertWords(const QString& text, const QString& word1, const QString& word2)
{
    QString result;
    // Only an estimate to spare reallocations; the result is usually a little shorter, as the
    // placeholders drop out.
    result.reserve(text.size() + word1.size() + word2.size());
    for (int i = 0; i < text.size(); ++i) {
        // The bound on i + 1 keeps a "%" at the very end from reading past the text; it is then
        // copied like any other character.
        if (text.at(i) == QLatin1Char('%') && i + 1 < text.size()) {
            const QChar next = text.at(i + 1);
            if (next == QLatin1Char('1') || next == QLatin1Char('2')) {
                result += next == QLatin1Char('1') ? word1 : word2;
                // Steps over the digit, with the loop's own increment stepping over the "%", so
                // that the digit is not copied after the word.
                ++i;
                continue;
            }
        }
        result += text.at(i);
    }
    return result;
}

// Both ends belong to the range, so callers pass the last valid code and not the one after it.
bool InRange(quint32 code, quint32 first, quint32 last) { return code >= first && code <= last; }

// The record types that have a sire and a dam. The fixed parent fields, the generation and
// pedigree groups and the work classes all rest on this one test, so a type added here changes all
// of them.
bool IsParentedType(ERecordType type)
{
    return type == RecordTypeFamily || type == RecordTypeIndividual || type == RecordTypeLitter;
}

} // namespace

// Resolves one choice per round, leftmost first, until none is left. With
// "{F|[Inbreeding^Coefficient:COI]}", symbolic gives "F" at once; otherwise the first round leaves
// "[Inbreeding^Coefficient:COI]" and the second gives "COI" when concise or
// "Inbreeding^Coefficient" when not. Notation without its separator or closing sign ends the work,
// and it and whatever follows it stay as written.
QString ResolveHeadingNotation(const QString& text, bool symbolic, bool concise)
{
    QString result = text;
    for (;;) {
        const int bracket = result.indexOf(QLatin1Char('['));
        const int brace = result.indexOf(QLatin1Char('{'));
        // A missing sign has index -1, which would win a plain minimum, so the minimum is taken
        // only when both are present. When both are missing this gives -1 as well.
        const int open = bracket < 0 ? brace : brace < 0 ? bracket : qMin(bracket, brace);
        if (open < 0)
            return result;
        const bool square = result.at(open) == QLatin1Char('[');
        const int separator = result.indexOf(square ? QLatin1Char(':') : QLatin1Char('|'), open + 1);
        if (separator < 0)
            return result;
        // Takes the first closing sign of the same kind after the separator. A bracket choice may
        // therefore stand inside a brace choice, as in the table, but a choice nested in the
        // second part of one of its own kind would be cut short.
        const int close = result.indexOf(square ? QLatin1Char(']') : QLatin1Char('}'), separator + 1);
        if (close < 0)
            return result;
        const bool first = square ? !concise : symbolic;
        // In "{F|COI}" the opening sign is at 0, the separator at 2 and the closing sign at 6, so
        // the first part is mid(1, 1), "F", and the second is mid(3, 3), "COI".
        const QString part = first ? result.mid(open + 1, separator - open - 1)
                                   : result.mid(separator + 1, close - separator - 1);
        // The chosen part replaces the whole choice, signs included, and the search restarts from
        // the beginning so that a choice inside that part is found next. Each round shortens the
        // text, so the loop ends.
        result.replace(open, close - open + 1, part);
    }
}

// True exactly for the codes for which StandardPropertyHeading finds an entry; for others that
// function returns a null string.
bool HasStandardPropertyHeading(quint32 code)
{
    return FindCatalogueHeading(code) != nullptr;
}

// For 0x510, worded and concise, "%1^{KV|[Kinship^Value:Kin. Val.]}" becomes "%1^Kin. Val.", and
// then the word of term 9 takes the place of %1. Carets are left in for the caller to replace.
QString StandardPropertyHeading(quint32 code, bool symbolic, bool concise)
{
    const CatalogueHeading* entry = FindCatalogueHeading(code);
    if (!entry)
        return QString();
    // The notation is resolved before the words go in, so that custom words are never read as notation.
    const QString resolved = ResolveHeadingNotation(QString::fromLatin1(entry->text), symbolic, concise);
    // Term 0 would count as a real term; only a negative one means none, and gives an empty word.
    const QString word1 = entry->term1 >= 0 ? TermWord(entry->term1, entry->flags1) : QString();
    const QString word2 = entry->term2 >= 0 ? TermWord(entry->term2, entry->flags2) : QString();
    return InsertWords(resolved, word1, word2);
}

// Reads only the low 12 bits, so a full code serves as well as its bare statistic part. The name
// is made of the statistic, then what was seen, then the sex group: 0x104 gives "Min Seen With",
// and 0x301 gives "Mean, " and the plural male word.
QString StatisticHeading(quint32 modifier, bool concise)
{
    QString name;
    // The mask drops the sex bits but keeps the statistic, so only a sample count without a
    // statistic (0x00C to 0x00F) is named here. It is tested first because the switch below would
    // name it "Value Sample Count"; 0x10C does go through the switch and becomes "Min Sample
    // Count".
    if ((modifier & 0xFFC) == StatisticPartSampleCount) {
        name = QStringLiteral("#Samples");
    } else {
        switch (modifier & 0xF00) {
        case StatisticPartValue: name = concise ? QStringLiteral("Val") : QStringLiteral("Value"); break;
        case StatisticPartMinimum: name = QStringLiteral("Min"); break;
        case StatisticPartMaximum: name = QStringLiteral("Max"); break;
        case StatisticPartMean: name = QStringLiteral("Mean"); break;
        case StatisticPartMedian: name = QStringLiteral("Median"); break;
        case StatisticPartMode: name = QStringLiteral("Mode"); break;
        case StatisticPartStandardDeviation:
            name = concise ? QStringLiteral("Std. Dev.") : QStringLiteral("Standard^Deviation");
            break;
        case StatisticPartVariance: name = concise ? QStringLiteral("Var.") : QStringLiteral("Variance"); break;
        case StatisticPartCoefficientOfVariation:
            name = concise ? QStringLiteral("C.V.") : QStringLiteral("Coefficient^of Variation");
            break;
        case StatisticPartTotal: name = QStringLiteral("Total"); break;
        // An undefined statistic such as 0xA00 leaves the name empty, which the last line of the
        // method allows for by returning the sex heading without a leading comma.
        default: break;
        }
        switch (modifier & (StatisticPartSeenWith | StatisticPartTimesSeen)) {
        case StatisticPartSeenWith: name += concise ? QStringLiteral(" With") : QStringLiteral(" Seen With"); break;
        case StatisticPartTimesSeen: name += QStringLiteral(" #Times Seen"); break;
        case StatisticPartSampleCount: name += QStringLiteral(" Sample Count"); break;
        default: break;
        }
    }
    const QString sex = StatisticSexHeading(modifier, concise);
    if (sex.isEmpty())
        return name;
    return name.isEmpty() ? sex : name + QStringLiteral(", ") + sex;
}

// Only bits 0 and 1 count. An empty string means all sexes together, and StatisticHeading relies
// on that to leave out the comma.
QString StatisticSexHeading(quint32 modifier, bool concise)
{
    switch (modifier & 0x3) {
    case 1: return TermWord(TermMale, TermWordPlural);
    case 2: return TermWord(TermFemale, TermWordPlural);
    case 3: return concise ? QStringLiteral("Unk") : QStringLiteral("Unknown^Sex");
    default: return QString();
    }
}

QString ReplaceCaretWithSpace(const QString& text)
{
    QString result = text;
    return result.replace(QLatin1Char('^'), QLatin1Char(' '));
}

QString ReplaceCaretWithNewline(const QString& text)
{
    QString result = text;
    result.replace(QLatin1Char('^'), QLatin1Char('\n'));
    // The comma that StatisticHeading puts before the sex group also becomes a line break, so
    // "Standard^Deviation, " followed by a sex word takes three lines.
    return result.replace(QStringLiteral(", "), QStringLiteral("\n"));
}

// Needs no record type: it names the set of types that hold the field, which HoldsFixedProperty
// then tests. The birth dates of individuals and of litters are separate codes with separate
// holders, although their headings read the same.
EFixedPropertyHolders FixedPropertyHolders(quint32 code)
{
    switch (code) {
    case PropertyCodeRecordName:
    case PropertyCodeRecordNumber:
        return FixedPropertyOfAllRecords;
    case PropertyCodeSequenceNumber:
    case PropertyCodeSex:
    case PropertyCodeId:
    case PropertyCodeLiving:
    case PropertyCodeDateOfBirth:
    case PropertyCodeDateOfDeath:
        return FixedPropertyOfIndividuals;
    case PropertyCodeSire:
    case PropertyCodeDam:
        return FixedPropertyOfParentedRecords;
    case PropertyCodeLitterDateOfBirth:
        return FixedPropertyOfLitters;
    default:
        return FixedPropertyNotFixed;
    }
}

// A code that is not a fixed field is held by no type here, so false may also mean that the
// property is of another sort.
bool HoldsFixedProperty(ERecordType type, EFixedPropertyHolders holders)
{
    switch (holders) {
    case FixedPropertyOfAllRecords: return true;
    case FixedPropertyOfIndividuals: return type == RecordTypeIndividual;
    case FixedPropertyOfParentedRecords: return IsParentedType(type);
    case FixedPropertyOfLitters: return type == RecordTypeLitter;
    case FixedPropertyNotFixed: break;
    }
    return false;
}

// Maps a code to the group it shares with related codes, or to PropertyGroupNone. The same code
// can differ by type: 0x520000 is in the pedigree analysis group for an individual but in a
// statistics group of its own for a statistics record.
quint32 PropertyGroupOfCode(ERecordType type, quint32 code)
{
    // Clearing the low 16 bits puts all statistics of one property in one group: for a statistics
    // record, 0x500100 and 0x500301 both give 0x500000 combined with PropertyGroupStatistics.
    // Codes below OffspringCountCode, such as the member counts from 0x10000, get no group this
    // way.
    if (IsUserFieldCode(code) || (type == RecordTypeStats && code >= OffspringCountCode && code <= LastUserFieldCode))
        return (code & PropertyCodeGroupMask) | PropertyGroupStatistics;
    if (IsParentedType(type)) {
        if (code == GenerationMaxCode)
            return PropertyGroupGenerationMax;
        if (code == GenerationAvgCode)
            return PropertyGroupGenerationAvg;
        // Only base codes qualify, so 0x520000 and 0x580000 share the group while 0x520100,
        // although inside the range, does not.
        if ((code & PropertyCodeStatisticMask) == 0 && InRange(code, PedigreeInbreedingCode, CompletenessCode))
            return PropertyGroupPedigreeAnalysis;
    }
    if (type == RecordTypeIndividual) {
        if (code == AgeAtDeathCode)
            return PropertyGroupAgeAtDeath;
        if (code == AgeIfLivingCode)
            return PropertyGroupAgeIfLiving;
    }
    return PropertyGroupNone;
}

// Gives each group once, in the order in which the codes first call for it, and leaves out codes
// without one. For an individual, 0x520000, 0x4A0000 and 0x560000 give two groups: pedigree
// analysis, then age at death. Empty input gives an empty list.
QVector<quint32> PropertyGroupsOfCodes(ERecordType type, const QVector<quint32>& codes)
{
    QVector<quint32> groups;
    for (quint32 code : codes) {
        const quint32 group = PropertyGroupOfCode(type, code);
        if (group != PropertyGroupNone && !groups.contains(group))
            groups.append(group);
    }
    return groups;
}

// The result depends on both task and type, and 4 is the answer for every pair not named. The
// tests do not overlap, so their order does not affect the result.
int RoleCodeWorkClass(ERecordType type, quint32 task)
{
    if (IsParentedType(type)) {
        // Both ranges include their ends, and between them only 0x14000000 itself counts:
        // 0x13000000 gives 4.
        if (InRange(task, 0x08000000, 0x12000000) || task == 0x14000000 || InRange(task, 0x16000000, 0x3C000000))
            return 1;
    }
    if (task == 0x40000000 && (type == RecordTypeFamily || type == RecordTypeIndividual))
        return 2;
    if (task == 0x3E000000 && type == RecordTypeIndividual)
        return 0;
    if (task == 0x4A000000 && type == RecordTypeStats)
        return 1;
    return 4;
}

// Looks only at the statistic in bits 8 to 11; the seen-with, times-seen and sex bits play no
// part, so 0x101 gives the same type as 0x100. PropertyTypeNone means that the statistic does not
// apply to the base type, as with the mean of a text.
ERecordPropertyType StatisticValueType(ERecordPropertyType base, quint32 code)
{
    // Relies on the integer types standing together in the enumeration from Int8 to Int64; a type
    // placed between them would be taken for an integer.
    const bool integer = base >= PropertyTypeInt8 && base <= PropertyTypeInt64;
    const bool real = base == PropertyTypeFloat || base == PropertyTypeDouble;
    const bool age = base == PropertyTypeAge;
    switch (code & 0xF00) {
    case StatisticPartValue:
        return base;
    case StatisticPartMinimum:
    case StatisticPartMaximum:
        return integer || real || age ? base : PropertyTypeNone;
    case StatisticPartMean:
    case StatisticPartMedian:
    case StatisticPartStandardDeviation:
    case StatisticPartVariance:
        // Whole numbers can have a fractional result, 1 and 2 averaging 1.5, so they move to
        // double; real numbers and ages keep their own type.
        return integer ? PropertyTypeDouble : real || age ? base : PropertyTypeNone;
    case StatisticPartMode:
        return integer ? base : PropertyTypeNone;
    case StatisticPartCoefficientOfVariation:
        // A ratio of deviation to mean has no unit, so even for ages it is a plain double.
        return integer || real || age ? PropertyTypeDouble : PropertyTypeNone;
    case StatisticPartTotal:
        // Totals take the widest type of their kind because a sum can outgrow its values: two Int8
        // values of 100 make 200, above the limit of 127. Ages have no total.
        return integer ? PropertyTypeInt64 : real ? PropertyTypeDouble : PropertyTypeNone;
    default:
        return PropertyTypeNone;
    }
}
