#pragma once

#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

class CmnCsvSplitter;

// The fields of one line, split without copying: views into the line, or into text of the fields' own for
// a field from which an escape removed characters. Readers of millions of lines reuse one object, so that a
// line costs no allocation. The views stay valid until the next split and while the line is unchanged.
class CmnCsvFields
{
public:
    int size() const { return count; }
    // The field at index (0 <= index < size()); a null view where SplitLine gives a null string.
    QStringView at(int index) const
    {
        const Span& span = spans[size_t(index)];
        if (span.start < 0)
            return QStringView();
        return QStringView((span.composed ? composed.constData() : line) + span.start, span.length);
    }
    // The field at index, or an empty view beyond the fields of the line.
    QStringView value(int index) const { return index >= 0 && index < size() ? at(index) : QStringView(); }

private:
    friend class CmnCsvSplitter;
    struct Span
    {
        int start;  // -1: a null field
        int length;
        bool composed;
    };
    const QChar* line = nullptr;
    QString composed;
    // The first count spans are the line's; the vector only grows, so that a split costs no call to resize it.
    std::vector<Span> spans;
    int count = 0;
};

// How the fields of one line of delimited text are separated, quoted and cleaned, with the stored
// text form of the "csvformat" settings key (default "none,1,tab,#,1,1").
//
// Quoting: when a quote character is set, a quote at the start of a field (after leading white space
// when spaces are stripped) opens a quoted field in which separators do not split; the field ends at
// the closing quote, and any text after it up to the next separator is kept. An embedded quote is
// written as backslash + quote or as a doubled quote (inside quotes a backslash is written doubled in
// backslash mode); these escapes also apply outside quotes, where a lone quote is an ordinary
// character ("O'Brien"). An unclosed quote takes the rest of the line as the field.
struct CmnCsvFormat
{
    QChar quote;                // null: fields are never quoted
    bool backslashEscaped = true;
    QChar separator = QLatin1Char('\t');
    QChar comment = QLatin1Char('#'); // null: no comment lines
    bool headerLine = true;
    bool stripSpaces = true;

    QString ToText() const;
    // Fewer than six fields returns false and leaves the format unchanged.
    bool FromText(const QString& text);

    // true: double quotation mark, doubled embedded quotes and comma; false: as SetTabSeparated(true).
    void SetCommaSeparated(bool comma);
    // true: no quote and TAB; false: as SetCommaSeparated(true).
    void SetTabSeparated(bool tab);

    // The fields of one line; empty for a comment line or an empty line.
    QStringList SplitLine(const QString& line) const;
    // The same fields as views, into an object that the caller reuses from line to line.
    void SplitLine(const QString& line, CmnCsvFields& fields) const;
    // The same for a line that is a view into a longer text.
    void SplitLine(QStringView line, CmnCsvFields& fields) const;
    // Whether split fields hold no data: none (a comment or empty line) or one empty field (a line of
    // blanks with strip spaces). Such lines are neither a header line nor a data row.
    static bool IsEmptyRow(const QStringList& fields);
    static bool IsEmptyRow(const CmnCsvFields& fields);
    // One output line without line end; with a quote character every field is quoted, without one a
    // separator, CR or LF inside a field becomes a blank.
    QString JoinFields(const QStringList& fields) const;

    // Sets every field from the first lines of a file; comment is the comment character to use. The separator
    // is tab or comma, whichever more lines hold more of; where that leaves the first line with data whole, a
    // semicolon or a vertical bar that splits the first lines with data alike. The first line with data is a
    // header line when it has no empty field and at least half of its fields
    // are labels: words without blanks, or words without digits of which one stands above a number or an
    // empty field in the next line ("Animal ID" over "1042"). A word may begin with a mark ("#Offspring").
    void DeduceFromSampleLines(const QStringList& lines, QChar commentChar);
    // The trimmed fields of the first line with data, when the format has a header line.
    QStringList HeaderLabels(const QStringList& lines) const;
    // The fields of the lines with data after the header line (of all of them without one).
    QList<QStringList> SplitDataRows(const QStringList& lines) const;

    bool operator==(const CmnCsvFormat& other) const;
    bool operator!=(const CmnCsvFormat& other) const { return !(*this == other); }
};
