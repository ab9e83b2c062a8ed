#include "CmnCsvFormat.h"

#include <algorithm>

namespace {

enum class Escapes
{
    Backslash,
    Doubled,
    Either // while deducing the format: recognise both and count them
};

struct SplitCounts
{
    int quotedFields = 0;
    int backslashEscapes = 0;
    int doubledEscapes = 0;
};

} // namespace

// Splits a line at the separator, honouring quoted fields when a quote character is given. This is the one
// splitter behind both forms of SplitLine and the deduction, so that all agree on what a field is. A field
// stays a run of the line until an escape leaves out a character inside it; from then on its pieces are
// copied into the fields' own text.
class CmnCsvSplitter
{
public:
    CmnCsvSplitter(CmnCsvFields& fields, QStringView line) : fields(fields), s(line.data()), n(int(line.size()))
    {
        fields.line = s;
        fields.composed.resize(0);
        fields.count = 0;
    }

    void Split(QChar separator, QChar quote, Escapes escapes, bool strip, SplitCounts* counts);

private:
    // Appends the characters [from, from + count) of the line to the field.
    void Append(int from, int count)
    {
        if (count <= 0)
            return;
        if (!composed) {
            if (length == 0) {
                start = from;
                length = count;
                return;
            }
            if (start + length == from) {
                length += count;
                return;
            }
            composed = true;
            const int at = fields.composed.size();
            fields.composed.append(s + start, length);
            start = at;
        }
        fields.composed.append(s + from, count);
        length += count;
    }

    // Ends the field, trimmed as QString::trimmed does. Quoting builds a field from nothing, so that a field
    // that received no character is a null string there, as it always was.
    void EndField(bool strip, bool nullWhenEmpty)
    {
        const QChar* base = composed ? fields.composed.constData() : s;
        int begin = start, end = start + length;
        if (strip) {
            while (begin < end && base[end - 1].isSpace())
                --end;
            while (begin < end && base[begin].isSpace())
                ++begin;
        }
        if (size_t(fields.count) == fields.spans.size())
            fields.spans.emplace_back();
        fields.spans[size_t(fields.count++)] =
            CmnCsvFields::Span{nullWhenEmpty && length == 0 ? -1 : begin, end - begin, composed};
        start = length = 0;
        composed = false;
    }

    CmnCsvFields& fields;
    const QChar* const s;
    const int n;
    int start = 0;
    int length = 0;
    bool composed = false;
};

void CmnCsvSplitter::Split(QChar separator, QChar quote, Escapes escapes, bool strip, SplitCounts* counts)
{
    const ushort sep = separator.unicode();
    const ushort q = quote.unicode();
    const bool hasQuote = !quote.isNull();
    const bool backslash = escapes != Escapes::Doubled;
    const bool doubled = escapes != Escapes::Backslash;
    SplitCounts local;
    SplitCounts& count = counts ? *counts : local;

    int i = 0;
    for (;;) {
        int j = i;
        if (hasQuote) {
            if (strip) {
                while (j < n && s[j].unicode() != sep && s[j].isSpace())
                    ++j;
            }
            int run = i;
            if (j < n && s[j].unicode() == q) {
                run = ++j;
                bool closed = false;
                while (j < n) {
                    const ushort c = s[j].unicode();
                    if (backslash && c == '\\' && j + 1 < n && (s[j + 1].unicode() == q || s[j + 1].unicode() == '\\')) {
                        Append(run, j - run);
                        Append(j + 1, 1);
                        if (s[j + 1].unicode() == q)
                            ++count.backslashEscapes;
                        j += 2;
                        run = j;
                    } else if (c == q) {
                        Append(run, j - run);
                        if (doubled && j + 1 < n && s[j + 1].unicode() == q) {
                            Append(j, 1);
                            ++count.doubledEscapes;
                            j += 2;
                            run = j;
                        } else {
                            run = ++j;
                            closed = true;
                            break;
                        }
                    } else {
                        ++j;
                    }
                }
                if (!closed) {
                    Append(run, n - run);
                    run = j = n;
                } else {
                    ++count.quotedFields;
                }
            }
            // Unquoted text (the whole field, or what follows a closing quote): a lone quote is literal.
            while (j < n && s[j].unicode() != sep) {
                const ushort c = s[j].unicode();
                const bool nextIsQuote = j + 1 < n && s[j + 1].unicode() == q;
                if (nextIsQuote && ((backslash && c == '\\') || (doubled && c == q))) {
                    Append(run, j - run);
                    Append(j + 1, 1);
                    ++(c == q ? count.doubledEscapes : count.backslashEscapes);
                    j += 2;
                    run = j;
                } else {
                    ++j;
                }
            }
            Append(run, j - run);
        } else {
            while (j < n && s[j].unicode() != sep)
                ++j;
            Append(i, j - i);
        }
        EndField(strip, hasQuote);
        if (j >= n)
            break;
        i = j + 1;
    }
}

namespace {

QStringList Split(const QString& line, QChar separator, QChar quote, Escapes escapes, bool strip,
                  SplitCounts* counts)
{
    CmnCsvFields views;
    CmnCsvSplitter(views, line).Split(separator, quote, escapes, strip, counts);
    QStringList fields;
    fields.reserve(views.size());
    for (int index = 0; index < views.size(); ++index)
        fields.append(views.at(index).toString());
    return fields;
}

Escapes EscapesOf(const CmnCsvFormat& format)
{
    return format.backslashEscaped ? Escapes::Backslash : Escapes::Doubled;
}

bool FlagFromText(const QString& text)
{
    return text.toInt() != 0;
}

QChar CharFromText(const QString& text, const QString& nullWord)
{
    return text.isEmpty() || text == nullWord ? QChar() : text.at(0);
}

bool StartsWith(QStringView line, QChar c)
{
    return !c.isNull() && !line.isEmpty() && line.front() == c;
}

bool HasDigit(const QString& text)
{
    for (const QChar c : text) {
        if (c.isDigit())
            return true;
    }
    return false;
}

// Whether the first letter or digit of the text is a letter: a word, also behind a mark such as the "#"
// of a count ("#Offspring") or the "%" of a share ("%Blood"), while "#12" or "-5" stay numbers.
bool StartsWithWord(const QString& text)
{
    for (const QChar c : text) {
        if (c.isLetterOrNumber())
            return c.isLetter();
    }
    return false;
}

// A label is a word without blanks; a heading with blanks such as "Date of Birth" counts as one when
// it holds no digit and some such heading stands above a number or an empty field of the next line,
// so that a line of registered names ("Champion Rex") is still taken as data.
bool LooksLikeHeader(const QStringList& fields, const QStringList& next)
{
    int labels = 0, headings = 0;
    bool aboveValue = false;
    for (int i = 0; i < fields.size(); ++i) {
        const QString& field = fields[i];
        if (field.isEmpty())
            return false;
        if (!StartsWithWord(field))
            continue;
        if (!field.contains(QLatin1Char(' ')))
            ++labels;
        if (!HasDigit(field)) {
            ++headings;
            aboveValue = aboveValue || (i < next.size() && (next[i].isEmpty() || HasDigit(next[i])));
        }
    }
    const int half = int(fields.size()) / 2;
    return labels >= half || (headings >= half && aboveValue);
}

// The first lines with data that another separator must split alike: a header line and the rows below it.
constexpr int kAgreeingLines = 6;

// Another common separator for lines whose first line with data the deduced one leaves whole: the first that
// splits the first lines with data into as many fields each, two or more; null when none does. Double
// quotation marks protect separators while counting, as in a name such as "Smith; Rex".
QChar OtherSeparator(const QStringList& sample, QChar deduced)
{
    QStringList first;
    for (const QString& line : sample) {
        if (first.size() == kAgreeingLines)
            break;
        if (!line.trimmed().isEmpty())
            first.append(line);
    }
    const QChar doubleQuote(QLatin1Char('"'));
    const auto fieldCount = [&](const QString& line, QChar separator) {
        return int(Split(line, separator, doubleQuote, Escapes::Either, true, nullptr).size());
    };
    if (first.isEmpty() || fieldCount(first.first(), deduced) != 1)
        return QChar();
    for (const QChar candidate : {QLatin1Char(';'), QLatin1Char('|')}) {
        const int count = fieldCount(first.first(), candidate);
        if (count >= 2 && std::all_of(first.begin(), first.end(),
                                      [&](const QString& line) { return fieldCount(line, candidate) == count; }))
            return candidate;
    }
    return QChar();
}

} // namespace

QString CmnCsvFormat::ToText() const
{
    QStringList fields;
    fields << (quote.isNull() ? QStringLiteral("none") : QString(quote));
    fields << QString::number(backslashEscaped ? 1 : 0);
    if (separator == QLatin1Char(','))
        fields << QStringLiteral("comma");
    else if (separator == QLatin1Char('\t'))
        fields << QStringLiteral("tab");
    else
        fields << QString(separator);
    fields << (comment.isNull() ? QStringLiteral("none") : QString(comment));
    fields << QString::number(headerLine ? 1 : 0) << QString::number(stripSpaces ? 1 : 0);
    return fields.join(QLatin1Char(','));
}

bool CmnCsvFormat::FromText(const QString& text)
{
    const QStringList fields = text.split(QLatin1Char(','), Qt::KeepEmptyParts);
    if (fields.size() < 6)
        return false;
    quote = CharFromText(fields[0], QStringLiteral("none"));
    backslashEscaped = FlagFromText(fields[1]);
    if (fields[2].isEmpty() || fields[2] == QLatin1String("comma"))
        separator = QLatin1Char(',');
    else if (fields[2] == QLatin1String("tab"))
        separator = QLatin1Char('\t');
    else
        separator = fields[2].at(0);
    comment = CharFromText(fields[3], QStringLiteral("none"));
    headerLine = FlagFromText(fields[4]);
    stripSpaces = FlagFromText(fields[5]);
    return true;
}

void CmnCsvFormat::SetCommaSeparated(bool comma)
{
    quote = comma ? QChar(QLatin1Char('"')) : QChar();
    separator = comma ? QLatin1Char(',') : QLatin1Char('\t');
    // Spreadsheet programs read an embedded quote only when it is doubled.
    if (comma)
        backslashEscaped = false;
}

void CmnCsvFormat::SetTabSeparated(bool tab)
{
    SetCommaSeparated(!tab);
}

QStringList CmnCsvFormat::SplitLine(const QString& line) const
{
    if (line.isEmpty() || StartsWith(line, comment))
        return QStringList();
    return Split(line, separator, quote, EscapesOf(*this), stripSpaces, nullptr);
}

void CmnCsvFormat::SplitLine(const QString& line, CmnCsvFields& fields) const
{
    SplitLine(QStringView(line), fields);
}

void CmnCsvFormat::SplitLine(QStringView line, CmnCsvFields& fields) const
{
    CmnCsvSplitter splitter(fields, line);
    if (!line.isEmpty() && !StartsWith(line, comment))
        splitter.Split(separator, quote, EscapesOf(*this), stripSpaces, nullptr);
}

bool CmnCsvFormat::IsEmptyRow(const QStringList& fields)
{
    return fields.isEmpty() || (fields.size() == 1 && fields.first().isEmpty());
}

bool CmnCsvFormat::IsEmptyRow(const CmnCsvFields& fields)
{
    return fields.size() == 0 || (fields.size() == 1 && fields.at(0).isEmpty());
}

QString CmnCsvFormat::JoinFields(const QStringList& fields) const
{
    QString line;
    for (int i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line.append(separator);
        const QString field = stripSpaces ? fields[i].trimmed() : fields[i];
        if (quote.isNull()) {
            // Nothing protects a separator or a line end inside an unquoted field: a blank keeps
            // the later columns in place.
            for (const QChar c : field)
                line.append(c == separator || c == QLatin1Char('\n') || c == QLatin1Char('\r') ? QChar(QLatin1Char(' ')) : c);
            continue;
        }
        line.append(quote);
        for (const QChar c : field) {
            if (c == quote)
                line.append(backslashEscaped ? QChar(QLatin1Char('\\')) : quote);
            else if (backslashEscaped && c == QLatin1Char('\\'))
                line.append(c); // so that a backslash before the closing quote does not escape it
            line.append(c);
        }
        line.append(quote);
    }
    return line;
}

void CmnCsvFormat::DeduceFromSampleLines(const QStringList& lines, QChar commentChar)
{
    comment = commentChar;
    QStringList sample;
    for (const QString& line : lines) {
        if (!line.isEmpty() && !StartsWith(line, comment))
            sample.append(line);
    }

    int tabVotes = 0, commaVotes = 0;
    for (const QString& line : sample) {
        const int tabs = line.count(QLatin1Char('\t'));
        const int commas = line.count(QLatin1Char(','));
        if (tabs >= 2 && tabs > commas)
            ++tabVotes;
        else if (commas >= 2 && commas > tabs)
            ++commaVotes;
    }
    separator = tabVotes > commaVotes ? QLatin1Char('\t') : QLatin1Char(',');
    const QChar other = OtherSeparator(sample, separator);
    if (!other.isNull())
        separator = other;

    // A line votes for the quote character that encloses more of its fields.
    const QChar doubleQuote(QLatin1Char('"')), apostrophe(QLatin1Char('\''));
    auto quotedFields = [&](const QString& line, QChar candidate) {
        SplitCounts counts;
        const int fieldCount = Split(line, separator, candidate, Escapes::Either, true, &counts).size();
        return fieldCount >= 3 ? counts.quotedFields : 0;
    };
    int doubleVotes = 0, apostropheVotes = 0;
    for (const QString& line : sample) {
        const int doubles = quotedFields(line, doubleQuote);
        const int apostrophes = quotedFields(line, apostrophe);
        if (doubles > apostrophes)
            ++doubleVotes;
        else if (apostrophes > doubles)
            ++apostropheVotes;
    }
    quote = doubleVotes > apostropheVotes ? doubleQuote : apostropheVotes > doubleVotes ? apostrophe : QChar();

    if (!quote.isNull()) {
        int backslashes = 0, doubles = 0;
        for (const QString& line : sample) {
            SplitCounts counts;
            if (Split(line, separator, quote, Escapes::Either, true, &counts).size() >= 3) {
                backslashes += counts.backslashEscapes;
                doubles += counts.doubledEscapes;
            }
        }
        backslashEscaped = backslashes >= doubles;
    }

    stripSpaces = true;
    QStringList first, next;
    for (const QString& line : sample) {
        QStringList fields = SplitLine(line);
        if (IsEmptyRow(fields))
            continue;
        if (!first.isEmpty()) {
            next = std::move(fields);
            break;
        }
        first = std::move(fields);
    }
    if (!first.isEmpty())
        headerLine = LooksLikeHeader(first, next);
}

QStringList CmnCsvFormat::HeaderLabels(const QStringList& lines) const
{
    if (!headerLine)
        return QStringList();
    for (const QString& line : lines) {
        QStringList fields = SplitLine(line);
        if (IsEmptyRow(fields))
            continue;
        for (QString& field : fields)
            field = field.trimmed();
        return fields;
    }
    return QStringList();
}

QList<QStringList> CmnCsvFormat::SplitDataRows(const QStringList& lines) const
{
    QList<QStringList> rows;
    bool headerPending = headerLine;
    for (const QString& line : lines) {
        QStringList fields = SplitLine(line);
        if (IsEmptyRow(fields))
            continue;
        if (headerPending)
            headerPending = false;
        else
            rows.append(fields);
    }
    return rows;
}

bool CmnCsvFormat::operator==(const CmnCsvFormat& other) const
{
    return quote == other.quote && backslashEscaped == other.backslashEscaped && separator == other.separator
        && comment == other.comment && headerLine == other.headerLine && stripSpaces == other.stripSpaces;
}
