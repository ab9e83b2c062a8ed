#include "CmnDatePatterns.h"

#include "CmnCalendars.h"
#include "CmnDate.h"

#include <QDate>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QVector>

#include <cstdlib>

namespace {

// ---------------------------------------------------------------------------------------------------
// Month names

struct SMonthNameTable
{
    QStringList fullNames; // months from 1
    QStringList shortNames;
    QStringList upperFullNames;
    QStringList upperShortNames;
};

SMonthNameTable MakeTable(const QStringList& fullNames, const QStringList& shortNames)
{
    SMonthNameTable table;
    table.fullNames = fullNames;
    table.shortNames = shortNames;
    for (const QString& name : fullNames)
        table.upperFullNames << name.toUpper().remove(QLatin1Char(' '));
    for (const QString& name : shortNames)
        table.upperShortNames << name.toUpper();
    return table;
}

const SMonthNameTable& MonthNameTable(int calendar)
{
    static const SMonthNameTable gregorian = MakeTable(
        { "January", "February", "March", "April", "May", "June", "July", "August", "September", "October",
            "November", "December" },
        { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" });
    static const SMonthNameTable hebrew = MakeTable(
        { "Tishri", "Cheshvan", "Kislev", "Tevet", "Shevat", "Adar", "AdarSheni", "Nisan", "Iyar", "Sivan",
            "Tammuz", "Av", "Elul" },
        { "Tsh", "Csh", "Ksl", "Tvt", "Shv", "Adr", "Ads", "Nsn", "Iyr", "Svn", "Tmz", "Aav", "Ell" });
    static const SMonthNameTable french = MakeTable(
        { "Vendemiaire", "Brumaire", "Frimaire", "Nivose", "Pluviose", "Ventose", "Germinal", "Floreal",
            "Prairial", "Messidor", "Thermindor", "Fructidor", "Jour Complementairs" },
        { "Vend", "Brum", "Frim", "Nivo", "Pluv", "Vent", "Germ", "Flor", "Prai", "Mess", "Ther", "Fruc",
            "Comp" });
    switch (calendar) {
    case eCmnCalendarHebrew:
        return hebrew;
    case eCmnCalendarFrench:
        return french;
    default:
        return gregorian;
    }
}

// ---------------------------------------------------------------------------------------------------
// Parsing

// What a pattern token matches, settled once when the pattern is expanded.
enum ECmnDateField : int {
    eSeparator = 0,
    eDay,        // d, dd
    eMonth,      // m, mm
    eShortMonth, // mmm
    eFullMonth,  // mmmm
    eShortYear,  // yy
    eYear,       // yyyy
    eUnknownField,
};

using SPatternToken = CCmnDateParser::SToken;
using TAlternative = QVector<SPatternToken>;
using TAlternatives = QVector<TAlternative>;

// A pattern from a user file may hold many bracket pairs, whose alternatives grow as 2^n: only the first
// ones are tried, and the expansions of recent patterns are kept.
constexpr int kMaxAlternatives = 64;
// The year-first base pattern, with a slash as every base.
const char* const kYearFirstBase = "yyyy[/mm[/dd]]";
constexpr int kMaxCachedPatterns = 64;

TAlternative Tokenize(const QString& alternative)
{
    TAlternative tokens;
    const int length = alternative.size();
    int i = 0;
    while (i < length) {
        const bool field = alternative[i].isLetterOrNumber();
        const int start = i;
        while (i < length && alternative[i].isLetterOrNumber() == field)
            ++i;
        SPatternToken token;
        token.text = alternative.mid(start, i - start);
        if (field) {
            static const QStringList names = {"d", "dd", "m", "mm", "mmm", "mmmm", "yy", "yyyy"};
            static const int fields[] = {eDay, eDay, eMonth, eMonth, eShortMonth, eFullMonth, eShortYear, eYear};
            const int index = names.indexOf(token.text);
            token.field = index < 0 ? eUnknownField : fields[index];
        } else {
            token.text = token.text.simplified();
            if (token.text.isEmpty())
                token.text = QStringLiteral(" ");
        }
        tokens.append(token);
    }
    return tokens;
}

// Expands the optional parts: each bracket pair (in the order of its "[") is first kept and then left
// out, and leaving a pair out also leaves out the pairs inside it. An "[" without its "]" runs to the end.
TAlternatives Expand(const QString& pattern)
{
    struct SPair
    {
        int open = 0;
        int close = -1; // -1 until matched: runs to the end
        int parent = -1;
    };
    QVector<SPair> pairs;
    QVector<int> open;
    QVector<bool> bracket(pattern.size(), false);
    for (int i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == QLatin1Char('[')) {
            SPair pair;
            pair.open = i;
            pair.parent = open.isEmpty() ? -1 : open.last();
            open.append(pairs.size());
            pairs.append(pair);
            bracket[i] = true;
        } else if (pattern[i] == QLatin1Char(']') && !open.isEmpty()) {
            pairs[open.takeLast()].close = i;
            bracket[i] = true;
        }
    }
    const int count = pairs.size();
    QVector<char> kept(count, 1);
    QVector<char> active(count, 1); // not inside a pair that is left out
    TAlternatives alternatives;
    while (true) {
        QVector<bool> removed = bracket;
        for (int p = 0; p < count; ++p) {
            if (active[p] && !kept[p]) {
                const int end = pairs[p].close < 0 ? pattern.size() - 1 : pairs[p].close;
                for (int i = pairs[p].open; i <= end; ++i)
                    removed[i] = true;
            }
        }
        QString text;
        for (int i = 0; i < pattern.size(); ++i) {
            if (!removed[i])
                text.append(pattern[i]);
        }
        alternatives.append(Tokenize(text.trimmed()));
        if (alternatives.size() >= kMaxAlternatives)
            break;
        // Next in depth-first order: leave out the last kept pair, and keep every pair after it.
        int last = count - 1;
        while (last >= 0 && !(active[last] && kept[last]))
            --last;
        if (last < 0)
            break;
        kept[last] = 0;
        for (int p = last + 1; p < count; ++p) {
            const int parent = pairs[p].parent;
            active[p] = parent < 0 || (active[parent] && kept[parent]);
            kept[p] = 1;
        }
    }
    return alternatives;
}

// The alternatives are looked up on work threads too, hence the lock.
TAlternatives Alternatives(const QString& pattern)
{
    static QMutex mutex;
    static QHash<QString, TAlternatives> cache;
    {
        QMutexLocker locker(&mutex);
        const auto found = cache.constFind(pattern);
        if (found != cache.constEnd())
            return found.value();
    }
    const TAlternatives alternatives = Expand(pattern.toLower());
    QMutexLocker locker(&mutex);
    if (cache.size() >= kMaxCachedPatterns)
        cache.clear();
    cache.insert(pattern, alternatives);
    return alternatives;
}

bool IsDigitAt(QStringView text, int position)
{
    return position < text.size() && text[position] >= QLatin1Char('0') && text[position] <= QLatin1Char('9');
}

int DigitAt(QStringView text, int position)
{
    return text[position].unicode() - '0';
}

// A two-digit year belongs to the current century up to this year, else to the previous one.
int TwoDigitYear(int value)
{
    const int current = QDate::currentDate().year() % 100;
    return value > current ? 1900 + value : 2000 + value;
}

bool MatchField(int field, QStringView text, int& position, int calendar, int& day, int& month, int& year)
{
    switch (field) {
    case eDay:
    case eMonth: {
        if (!IsDigitAt(text, position))
            return false;
        int value = DigitAt(text, position++);
        if (IsDigitAt(text, position))
            value = value * 10 + DigitAt(text, position++);
        if (value < 1)
            return false;
        (field == eDay ? day : month) = value;
        return true;
    }
    case eShortMonth:
    case eFullMonth: {
        const bool full = field == eFullMonth;
        const int start = position;
        while (position < text.size() && text[position].isLetterOrNumber())
            ++position;
        month = CmnMonthFromName(calendar, text.mid(start, position - start).toString().toUpper(), true, full);
        if (month == 0 && full) {
            // A full name written with its space ("Jour Complementairs"), as the formatter writes it.
            const QStringList& names = MonthNameTable(calendar).fullNames;
            for (int i = 0; i < names.size() && month == 0; ++i) {
                if (names[i].contains(QLatin1Char(' ')) && start + names[i].size() <= text.size()
                    && text.mid(start, names[i].size()).compare(names[i], Qt::CaseInsensitive) == 0) {
                    month = i + 1;
                    position = start + names[i].size();
                }
            }
        }
        return month != 0;
    }
    case eShortYear:
    case eYear: {
        if (!IsDigitAt(text, position) || !IsDigitAt(text, position + 1))
            return false;
        int value = DigitAt(text, position) * 10 + DigitAt(text, position + 1);
        position += 2;
        if (!IsDigitAt(text, position)) {
            // "00" is a year only where four digits could stand.
            if (value < 1 && field == eShortYear)
                return false;
            year = TwoDigitYear(value);
            return true;
        }
        if (field == eShortYear || !IsDigitAt(text, position + 1) || IsDigitAt(text, position + 2))
            return false;
        value = value * 100 + DigitAt(text, position) * 10 + DigitAt(text, position + 1);
        position += 2;
        if (value < 1)
            return false;
        year = value;
        return true;
    }
    default: return false;
    }
}

bool MatchSeparator(const QString& separator, QStringView text, int& position)
{
    for (const QChar c : separator) {
        if (c == QLatin1Char(' ')) {
            if (position >= text.size() || text[position] != QLatin1Char(' '))
                return false;
            while (position < text.size() && text[position] == QLatin1Char(' '))
                ++position;
        } else {
            if (position >= text.size() || text[position] != c)
                return false;
            ++position;
        }
    }
    return true;
}

CCmnDate MatchAlternative(const TAlternative& tokens, QStringView text, int calendar)
{
    if (tokens.isEmpty())
        return CCmnDate();
    int position = 0;
    int day = 0, month = 0, year = 0;
    for (const SPatternToken& token : tokens) {
        const bool matched = token.field != eSeparator
                                 ? MatchField(token.field, text, position, calendar, day, month, year)
                                 : MatchSeparator(token.text, text, position);
        if (!matched)
            return CCmnDate();
    }
    // A day that its month does not have (31 April, 29 February of a common year) is no date: the calendar
    // would carry it into the next month.
    CCmnDate date;
    if (position == text.size() && year != 0
        && (day == 0 || (month != 0 && day <= CmnCalendarMonthLength(calendar, month, year))))
        date.Set(calendar, day, month, year);
    return date;
}

// ---------------------------------------------------------------------------------------------------
// Formatting

// The year's text of width 2 or 4: dual-dated years as 1749/50, others by their absolute value.
QString YearText(int year, int width, bool dualDated)
{
    if (dualDated)
        return QStringLiteral("%1/%2").arg(year - 1).arg(std::abs(year) % 100, 2, 10, QLatin1Char('0'));
    const int value = std::abs(year);
    if (value >= 1000)
        return width == 4 ? QString::number(value) : QStringLiteral("%1").arg(value % 100, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1").arg(value, 4, 10, QLatin1Char('0')).right(width);
}

struct SFormatContext
{
    CCmnDateFields fields;
    bool hasMonth = false;
    bool hasDay = false;
    bool dualDated = false;
    QString shortMonth;
    QString fullMonth;
};

QString FormatToken(const QString& token, const SFormatContext& context)
{
    if (token.isEmpty())
        return QString();
    const auto twoDigits = [](int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); };
    if (token == QLatin1String("d"))
        return context.hasDay ? QString::number(context.fields.day) : QString();
    if (token == QLatin1String("dd"))
        return context.hasDay ? twoDigits(context.fields.day) : QString();
    const QString lower = token.toLower();
    if (lower == QLatin1String("yy") || lower == QLatin1String("yyyy"))
        return YearText(context.fields.year, lower.size(), context.dualDated);
    if (!context.hasMonth)
        return QString();
    if (lower == QLatin1String("m"))
        return QString::number(context.fields.month);
    if (lower == QLatin1String("mm"))
        return twoDigits(context.fields.month);
    if (lower == QLatin1String("mmm") || lower == QLatin1String("mmmm")) {
        const QString& name = lower.size() == 3 ? context.shortMonth : context.fullMonth;
        return token == lower ? name : name.toUpper();
    }
    return QString();
}

// Where each "[" ends: the index of its "]", or the pattern's end for an "[" that is never closed
// (it then runs to the end, as do the parts around it). Other indexes hold -1.
QVector<int> OptionalPartEnds(const QString& pattern)
{
    QVector<int> ends(pattern.size(), -1);
    QVector<int> open;
    for (int i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == QLatin1Char('['))
            open.append(i);
        else if (pattern[i] == QLatin1Char(']') && !open.isEmpty())
            ends[open.takeLast()] = i;
    }
    for (const int i : open)
        ends[i] = pattern.size();
    return ends;
}

// Formats the pattern; an optional part whose first field has no text loses that field's separators, those
// after it ("[dd/]") and those before it ("[/dd]"), so that a month-precision date shows no stray separator
// under either. The parts are walked with a stack of their own rather than by recursion, so that a pattern from
// a user file with thousands of nested brackets neither exhausts the call stack nor rescans its text.
QString FormatPattern(const QString& pattern, const SFormatContext& context)
{
    struct SPart
    {
        QString out;
        QString lead; // separators before the part's first field, kept only when that field has text
        QString token;
        bool firstField = false;
        bool skipping = false;
        int end = 0; // index of the part's "]", or the pattern's end
    };
    // Ends the part's current field; false when it was the part's first field and has no text.
    const auto endField = [&context](SPart& part) {
        const QString text = FormatToken(part.token, context);
        const bool first = part.firstField && !part.token.isEmpty();
        if (!part.token.isEmpty())
            part.firstField = false;
        part.token.clear();
        if (first && text.isEmpty()) {
            part.lead.clear();
            return false;
        }
        part.out += part.lead + text;
        part.lead.clear();
        return true;
    };
    const QVector<int> partEnds = OptionalPartEnds(pattern);
    QVector<SPart> parts(1);
    parts[0].end = pattern.size();
    int i = 0;
    while (true) {
        SPart& part = parts.last();
        if (i >= part.end) {
            endField(part);
            const QString text = part.out + part.lead;
            if (parts.size() == 1)
                return text;
            i = part.end + 1;
            parts.removeLast();
            parts.last().out += text;
            continue;
        }
        const QChar c = pattern[i];
        if (c == QLatin1Char('[')) {
            endField(part);
            part.out += part.lead;
            part.lead.clear();
            SPart inner;
            inner.firstField = true;
            inner.end = partEnds[i];
            parts.append(inner);
        } else if (c.isLetter()) {
            part.token += c;
            part.skipping = false;
        } else if (!part.token.isEmpty()) {
            if (endField(part))
                part.out += c;
            else
                part.skipping = true;
        } else if (part.firstField) {
            part.lead += c;
        } else if (!part.skipping) {
            part.out += c;
        }
        ++i;
    }
}

} // namespace

const QStringList& CmnDatePatterns()
{
    static const QStringList patterns = [] {
        const QStringList bases = { "[mm/[dd/]]yyyy", "[m/[d/]]yyyy", "[mmm/[dd/]]yyyy", "[mmm/[d/]]yyyy",
            "[mmmm/[dd/]]yyyy", "[mmmm/[d/]]yyyy", "[mm/[dd/]]yy", "[m/[d/]]yy", "[mmm/[dd/]]yy", "[mmm/[d/]]yy",
            "[mmmm/[dd/]]yy", "[mmmm/[d/]]yy", "[[dd/]mm/]yyyy", "[[d/]m/]yyyy", "[[d/]mmm/]yyyy",
            "[[dd/]mmm/]yyyy", "[[d/]mmmm/]yyyy", "[[dd/]mmmm/]yyyy", "[[dd/]mm/]yy", "[[d/]m/]yy", "[[d/]mmm/]yy",
            "[[dd/]mmm/]yy", "[[d/]mmmm/]yy", "[[dd/]mmmm/]yy" };
        QStringList all;
        for (const QString& base : bases) {
            all << base;
            for (const char* separator : { ":", "-", " " })
                all << QString(base).replace(QLatin1Char('/'), QLatin1String(separator));
        }
        // Added later, after the first 96, so that a pattern's index keeps its meaning: dots (the short date of
        // much of Europe), then the year first (ISO 8601 and what databases write).
        for (const QString& base : bases)
            all << QString(base).replace(QLatin1Char('/'), QLatin1Char('.'));
        for (const QString& base : { QString::fromLatin1(kYearFirstBase), QStringLiteral("yyyy[/m[/d]]") }) {
            all << base;
            for (const char* separator : { ":", "-", " ", "." })
                all << QString(base).replace(QLatin1Char('/'), QLatin1String(separator));
        }
        return all;
    }();
    return patterns;
}

const QStringList& CmnDateDisplayPatterns()
{
    static const QStringList patterns = [] {
        QStringList all;
        for (const QString& pattern : CmnDatePatterns()) {
            all << pattern;
            if (pattern.contains(QLatin1String("mmmm")))
                all << QString(pattern).replace(QLatin1String("mmmm"), QLatin1String("MMMM"));
            else if (pattern.contains(QLatin1String("mmm")))
                all << QString(pattern).replace(QLatin1String("mmm"), QLatin1String("MMM"));
        }
        return all;
    }();
    return patterns;
}

QString CmnDatePatternReadingAll(const QStringList& texts, const QString& preferred)
{
    if (texts.isEmpty() || preferred.isEmpty())
        return QString();
    // The separators a file's dates are written with, and the year-first built-in patterns with them. A colon is
    // left out: times ("12:05:30") would read as dates.
    static const QString separators = QStringLiteral("/-. ");
    QStringList candidates{preferred};
    QChar separator;
    bool oneSeparator = true;
    for (const QChar c : preferred) {
        if (c.isLetterOrNumber() || c == QLatin1Char('[') || c == QLatin1Char(']'))
            continue;
        oneSeparator = oneSeparator && (separator.isNull() || c == separator);
        separator = c;
    }
    if (oneSeparator && separators.contains(separator)) {
        for (const QChar other : separators) {
            if (other != separator)
                candidates << QString(preferred).replace(separator, other);
        }
    }
    for (const QChar other : separators)
        candidates << QString::fromLatin1(kYearFirstBase).replace(QLatin1Char('/'), other);

    for (int c = 0; c < candidates.size(); ++c) {
        const CCmnDateParser parser(candidates[c], eCmnCalendarGregorian);
        const bool yearFirst = c > 0 && candidates[c].startsWith(QLatin1String("yyyy"));
        bool readsAll = true;
        for (int t = 0; t < texts.size() && readsAll; ++t) {
            const QStringView text = QStringView(texts[t]).trimmed();
            // A year is read first only when written with four digits: "10-02-01" is no day of the year 2010.
            const bool fourDigitYear = text.size() >= 4 && IsDigitAt(text, 0) && IsDigitAt(text, 1)
                                       && IsDigitAt(text, 2) && IsDigitAt(text, 3) && !IsDigitAt(text, 4);
            readsAll = (!yearFirst || fourDigitYear) && parser.Parse(text).IsValid();
        }
        if (readsAll)
            return candidates[c];
    }
    return QString();
}

void CmnMonthNames(int calendar, int month, QString& shortName, QString& fullName)
{
    const SMonthNameTable& table = MonthNameTable(calendar);
    if (month == 0) {
        shortName.clear();
        fullName.clear();
    } else if (month < 0 || month > table.fullNames.size()) {
        shortName = fullName = QStringLiteral("?");
    } else {
        shortName = table.shortNames[month - 1];
        fullName = table.fullNames[month - 1];
    }
}

int CmnMonthFromName(int calendar, const QString& upperWord, bool exact, bool fullName)
{
    if (upperWord.isEmpty())
        return 0;
    const SMonthNameTable& table = MonthNameTable(calendar);
    const QStringList& names = fullName ? table.upperFullNames : table.upperShortNames;
    for (int i = 0; i < names.size(); ++i) {
        if (exact ? names[i] == upperWord : names[i].startsWith(upperWord))
            return i + 1;
    }
    return 0;
}

CCmnDateParser::CCmnDateParser(const QString& pattern, int calendar)
    : alternatives(Alternatives(pattern)), calendar(calendar)
{
}

CCmnDate CCmnDateParser::Parse(QStringView text) const
{
    const QStringView trimmed = text.trimmed();
    for (const TAlternative& alternative : alternatives) {
        const CCmnDate date = MatchAlternative(alternative, trimmed, calendar);
        if (date.IsValid())
            return date;
    }
    return CCmnDate();
}

CCmnDate CCmnDate::Parse(const QString& text, const QString& pattern, int calendar)
{
    return CCmnDateParser(pattern, calendar).Parse(text);
}

QString CCmnDate::Format(const CCmnDate& date, const QString& pattern, int calendar)
{
    if (!date.IsValid() || pattern.isEmpty())
        return QString();
    SFormatContext context;
    context.fields = CmnCalendarFields(calendar, date.LastDay());
    if (context.fields.year == 0)
        return QString();
    context.hasMonth = date.HasMonth();
    context.hasDay = date.IsExactDay();
    context.dualDated = calendar == eCmnCalendarGregorianDual;
    if (context.hasMonth)
        CmnMonthNames(calendar, context.fields.month, context.shortMonth, context.fullMonth);
    return FormatPattern(pattern, context);
}

QString CCmnDate::ToSpreadsheetDateTime(const CCmnDate& date)
{
    if (!date.IsValid())
        return QString();
    const CCmnDateFields fields = CmnCalendarFields(eCmnCalendarGregorian, date.FirstDay());
    if (fields.year < 1 || fields.year > 9999)
        return QString();
    return QString::asprintf("%04d-%02d-%02dT00:00:00.000", fields.year, fields.month, fields.day);
}
