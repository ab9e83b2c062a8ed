/*
 * Builds a spreadsheet workbook as XML in a memory text and passes it on to the file of the base
 * class in large pieces. After Open, the pre-pass fills the style table, BeginDocument writes the
 * styles and the head of the table, the cell methods append row by row, and EndDocument closes the
 * elements and hands over the rest. Styles have to be registered before BeginDocument, since cells
 * written later only look them up. Once an error is set, the public output methods do nothing.
 */
#include "CmnExportTableController_XLSXML.h"

#include <QDate>
#include <QXmlStreamWriter>

#include <cmath>

namespace {

// Judges a single UTF-16 unit. Surrogates (0xD800 to 0xDFFF) pass, so callers test them
// separately; 0xFFFE and 0xFFFF do not.
bool IsXmlChar(ushort c)
{
    return c >= 0x20 ? c < 0xFFFE : c == '\t' || c == '\n' || c == '\r';
}

// The text without the characters that XML 1.0 forbids (control characters from an imported file,
// unpaired surrogates): Qt's writer drops them but then reports an error.
QString XmlText(const QString& text)
{
    const QChar* s = text.constData();
    const int n = text.size();
    int i = 0;
    // Finds the first unit that needs a closer look; without one the text is returned as it is,
    // sharing its data. Even a valid surrogate pair stops this scan, as pairs are judged in the
    // loop below.
    while (i < n && IsXmlChar(s[i].unicode()) && !s[i].isSurrogate())
        ++i;
    if (i == n)
        return text;
    QString clean;
    clean.reserve(n);
    clean.append(s, i);
    for (; i < n; ++i) {
        const ushort c = s[i].unicode();
        // A valid pair is copied whole, and the extra increment skips its second half. A surrogate
        // without its partner matches neither branch and is dropped: "a", 0xD800, "b" becomes
        // "ab".
        if (s[i].isHighSurrogate() && i + 1 < n && s[i + 1].isLowSurrogate()) {
            clean.append(s + i, 2);
            ++i;
        } else if (IsXmlChar(c) && !s[i].isSurrogate()) {
            clean.append(s[i]);
        }
    }
    return clean;
}

// A number cell needs a finite number: an absent value has an empty raw text. Plain decimals, the
// usual raw text, are recognised without converting them.
bool IsNumberText(const QString& text)
{
    const QChar* s = text.constData();
    const int n = text.size();
    int i = n > 0 && (s[0] == QLatin1Char('-') || s[0] == QLatin1Char('+')) ? 1 : 0;
    int digits = 0;
    bool point = false;
    for (; i < n; ++i) {
        const ushort c = s[i].unicode();
        if (c >= '0' && c <= '9')
            ++digits;
        else if (c == '.' && !point)
            point = true;
        else
            break;
    }
    if (i == n && digits > 0 && digits < 300)
        return true;
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok && std::isfinite(value);
}

// A date cell needs a date: "yyyy-MM-dd" followed by the time.
bool IsDateText(const QString& text)
{
    // The length is tested first, as the code below indexes up to position 9. Whatever follows the
    // day is not examined.
    if (text.size() < 10 || text[4] != QLatin1Char('-') || text[7] != QLatin1Char('-'))
        return false;
    // A sign, blank or letter gives -1, which the comparisons below turn into a refusal; 30
    // February passes them and is refused by QDate.
    auto number = [&](int from, int count) {
        int value = 0;
        for (int i = from; i < from + count; ++i) {
            const ushort c = text[i].unicode();
            if (c < '0' || c > '9')
                return -1;
            value = value * 10 + (c - '0');
        }
        return value;
    };
    const int year = number(0, 4), month = number(5, 2), day = number(8, 2);
    return year >= 0 && month >= 0 && day >= 0 && QDate(year, month, day).isValid();
}

// Counted in UTF-16 units of the gathered text, not in bytes of the file.
constexpr int kPieceCharacters = 128 * 1024;

// The first registered style, index 1, becomes "s62". Index 0 is not passed in, as the default
// style has its own ID.
QString StyleId(int index)
{
    return QStringLiteral("s%1").arg(index + 61);
}

QString Zeros(int count)
{
    return QString(qMax(count, 0), QLatin1Char('0'));
}

} // namespace

CCmnExportTableController_XLSXML::CCmnExportTableController_XLSXML(const QString& title, QWidget* parent)
    : CCmnExportTableController_TextFile(title, parent)
{
}

CCmnExportTableController_XLSXML::~CCmnExportTableController_XLSXML() = default;

bool CCmnExportTableController_XLSXML::Open(const QString& fileName)
{
    CmnAutomaticOrCustomValue<CmnTextEncoding> encoding;
    encoding.automaticValue.codec = QStringLiteral("UTF-8");
    encoding.automaticValue.lineEnd = QStringLiteral("LF");
    encoding.automaticValue.byteOrderMark = false;
    if (!CCmnExportTableController_TextFile::Open(fileName, encoding))
        return false;
    // The extra quarter (131072 + 32768 = 163840) leaves room for the row that carries the text
    // past the limit, without a reallocation unless the row is longer.
    text.reserve(kPieceCharacters + kPieceCharacters / 4);
    // The writer keeps the address of text. As text is declared before xml, it is destroyed after
    // it.
    xml = std::make_unique<QXmlStreamWriter>(&text);
    xml->setAutoFormatting(true);
    // Entry 0 only holds the place of the default style, so that 0 can mean "no style of its own"
    // and real styles start at 1.
    styles = {CmnExportCellFormat()};
    return true;
}

// Calls have to come in column order, one for each column: BeginDocument takes the position in
// columnStyles as the column number.
void CCmnExportTableController_XLSXML::PrepareColumn(const CmnExportCellFormat& format)
{
    columnStyles.append(StyleIndex(format, true));
}

void CCmnExportTableController_XLSXML::PrepareCell(const CmnExportCellFormat& format)
{
    StyleIndex(format, true);
}

// Formats that SameStyle holds equal share one entry. With add false, an unregistered format also
// gives 0, so its cell falls back to the default style.
int CCmnExportTableController_XLSXML::StyleIndex(const CmnExportCellFormat& format, bool add)
{
    if (format.IsText())
        return 0;
    for (int i = 1; i < styles.size(); ++i) {
        if (styles[i].SameStyle(format))
            return i;
    }
    if (!add)
        return 0;
    styles.append(format);
    return styles.size() - 1;
}

// Two decimals give "0.00", or "0.00%" for a percentage, which takes its count from
// percentDecimals; a count below 1 gives "0" or "0%". An empty result makes BeginDocument leave
// out the ss:Format attribute.
QString CCmnExportTableController_XLSXML::NumberFormat(const CmnExportCellFormat& format) const
{
    switch (format.valueType) {
    case CmnExportCellFormat::Int8:
    case CmnExportCellFormat::Int16:
    case CmnExportCellFormat::Int32:
    case CmnExportCellFormat::Int64:
        return QStringLiteral("0");
    case CmnExportCellFormat::Float:
    case CmnExportCellFormat::Double: {
        // Without decimals the format is "0": "0." would show "12." in spreadsheet programs.
        const int count = format.percentage ? percentDecimals : decimals;
        QString text = count < 1 ? QStringLiteral("0") : QStringLiteral("0.") + Zeros(count);
        if (format.percentage)
            text += QLatin1Char('%');
        return text;
    }
    case CmnExportCellFormat::Date:
        return QStringLiteral("Short Date");
    default:
        return QString();
    }
}

// Also false before a successful Open, when xml is still null, so callers may use xml once this
// holds.
bool CCmnExportTableController_XLSXML::Writing() const
{
    return xml && error.isEmpty();
}

void CCmnExportTableController_XLSXML::BeginDocument(bool rowHeaders, int rows, int columns)
{
    if (!Writing())
        return;
    const QString ss = QStringLiteral("urn:schemas-microsoft-com:office:spreadsheet");
    // A writer on a text knows no encoding and leaves it out of the declaration: write it here.
    text += QLatin1String("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    xml->writeStartElement(QStringLiteral("Workbook"));
    xml->writeAttribute(QStringLiteral("xmlns"), ss);
    xml->writeAttribute(QStringLiteral("xmlns:o"), QStringLiteral("urn:schemas-microsoft-com:office:office"));
    xml->writeAttribute(QStringLiteral("xmlns:x"), QStringLiteral("urn:schemas-microsoft-com:office:excel"));
    xml->writeAttribute(QStringLiteral("xmlns:ss"), ss);
    xml->writeAttribute(QStringLiteral("xmlns:html"), QStringLiteral("http://www.w3.org/TR/REC-html40"));

    xml->writeStartElement(QStringLiteral("Styles"));
    xml->writeStartElement(QStringLiteral("Style"));
    xml->writeAttribute(QStringLiteral("ss:ID"), QStringLiteral("Default"));
    xml->writeAttribute(QStringLiteral("ss:Name"), QStringLiteral("Normal"));
    // An element begun with writeEmptyElement still takes attributes until the next element
    // starts, so the attribute on the next line belongs to Alignment.
    xml->writeEmptyElement(QStringLiteral("Alignment"));
    xml->writeAttribute(QStringLiteral("ss:Vertical"), QStringLiteral("Bottom"));
    xml->writeEmptyElement(QStringLiteral("Borders"));
    xml->writeEmptyElement(QStringLiteral("Interior"));
    xml->writeEmptyElement(QStringLiteral("NumberFormat"));
    xml->writeEmptyElement(QStringLiteral("Protection"));
    xml->writeEndElement(); // Style
    // The ID comes from the position in styles, the same index that columns and cells use, so the
    // entries must keep their places.
    for (int i = 1; i < styles.size(); ++i) {
        xml->writeStartElement(QStringLiteral("Style"));
        xml->writeAttribute(QStringLiteral("ss:ID"), StyleId(i));
        xml->writeEmptyElement(QStringLiteral("NumberFormat"));
        const QString format = NumberFormat(styles[i]);
        if (!format.isEmpty())
            xml->writeAttribute(QStringLiteral("ss:Format"), format);
        xml->writeEndElement(); // Style
    }
    xml->writeEndElement(); // Styles

    xml->writeStartElement(QStringLiteral("Worksheet"));
    xml->writeAttribute(QStringLiteral("ss:Name"), QStringLiteral("Sheet1"));
    xml->writeStartElement(QStringLiteral("Table"));
    // A row header occupies the first sheet column and moves the data columns one to the right.
    const int shift = rowHeaders ? 1 : 0;
    xml->writeAttribute(QStringLiteral("ss:ExpandedColumnCount"), QString::number(qint64(columns) + shift));
    // The added row is the header row; the sum is made in 64 bits, so that it cannot overflow an
    // int.
    xml->writeAttribute(QStringLiteral("ss:ExpandedRowCount"), QString::number(qint64(rows) + 1));
    xml->writeAttribute(QStringLiteral("x:FullColumns"), QStringLiteral("1"));
    xml->writeAttribute(QStringLiteral("x:FullRows"), QStringLiteral("1"));
    for (int c = 0; c < columnStyles.size(); ++c) {
        if (columnStyles[c] == 0)
            continue;
        xml->writeEmptyElement(QStringLiteral("Column"));
        // Unstyled columns are skipped, so each element states its position, counted from 1: c = 2
        // with row headers gives 2 + 1 + 1 = 4.
        xml->writeAttribute(QStringLiteral("ss:Index"), QString::number(c + 1 + shift));
        xml->writeAttribute(QStringLiteral("ss:StyleID"), StyleId(columnStyles[c]));
    }
    WriteOut(false);
}

// Rows are written as their cells arrive: the row header comes first, and the cells need nothing
// of later ones, so the bytes are those of a row written at its end.
bool CCmnExportTableController_XLSXML::OpenRow()
{
    if (!Writing())
        return false;
    if (!rowOpen) {
        xml->writeStartElement(QStringLiteral("Row"));
        rowOpen = true;
    }
    return true;
}

void CCmnExportTableController_XLSXML::CloseRow()
{
    // OpenRow also starts a row that received no cells, so an empty row still yields a Row element
    // and the rows after it keep their positions.
    if (!OpenRow())
        return;
    xml->writeEndElement(); // Row
    rowOpen = false;
    // Text is handed over between rows and not within one, so a long row can grow it well past
    // kPieceCharacters.
    WriteOut(false);
}

// Adds an ordinary string cell at the current position; after data cells it would land in a later
// column.
void CCmnExportTableController_XLSXML::SetRowHeader(const QString& text)
{
    if (OpenRow())
        WriteStringCell(text);
}

void CCmnExportTableController_XLSXML::AddHeaderCell(const CmnExportCellFormat& /*format*/, const QString& label)
{
    if (OpenRow())
        WriteStringCell(label);
}

void CCmnExportTableController_XLSXML::EndHeaderRow()
{
    CloseRow();
}

void CCmnExportTableController_XLSXML::AddDataCell(const CmnExportCellFormat& format, const QString& rawText,
                                                   const QString& /*displayText*/)
{
    if (OpenRow())
        WriteDataCell(format, rawText);
}

void CCmnExportTableController_XLSXML::EndDataRow()
{
    CloseRow();
}

void CCmnExportTableController_XLSXML::EndDocument()
{
    // A successful export has to end here: this is the one place that hands over the remaining
    // text whatever its size. After a failure the elements stay open, as the file is discarded.
    if (!Writing())
        return;
    xml->writeEndElement(); // Table
    xml->writeEndElement(); // Worksheet
    xml->writeEndElement(); // Workbook
    xml->writeEndDocument();
    WriteOut(true);
}

// Expects OpenRow to have succeeded, since it uses xml without a test.
void CCmnExportTableController_XLSXML::WriteStringCell(const QString& text)
{
    xml->writeStartElement(QStringLiteral("Cell"));
    xml->writeStartElement(QStringLiteral("Data"));
    xml->writeAttribute(QStringLiteral("ss:Type"), QStringLiteral("String"));
    xml->writeCharacters(XmlText(text));
    xml->writeEndElement(); // Data
    xml->writeEndElement(); // Cell
}

void CCmnExportTableController_XLSXML::WriteDataCell(const CmnExportCellFormat& format, const QString& rawText)
{
    if (format.IsText()) {
        WriteStringCell(rawText);
        return;
    }
    // A type that is neither text, number nor date counts as having a value and is written as a
    // String, but keeps its style if one is registered.
    const bool number = format.IsNumber();
    const bool date = format.valueType == CmnExportCellFormat::Date;
    // A cell without a valid number or date keeps its place and style but holds no value, which
    // spreadsheet programs would refuse.
    const bool hasValue = number ? IsNumberText(rawText) : !date || IsDateText(rawText);
    // Every styled cell names its style: some spreadsheet programs ignore the style of a Column element.
    const int styleIndex = StyleIndex(format, false);
    const bool styled = styleIndex > 0;
    if (hasValue)
        xml->writeStartElement(QStringLiteral("Cell"));
    else
        xml->writeEmptyElement(QStringLiteral("Cell"));
    if (styled)
        xml->writeAttribute(QStringLiteral("ss:StyleID"), StyleId(styleIndex));
    // The empty element has no end tag to write and must get no Data child. An empty raw text in a
    // number column with style 1 thus becomes a lone Cell with ss:StyleID "s62".
    if (!hasValue)
        return;
    xml->writeStartElement(QStringLiteral("Data"));
    xml->writeAttribute(QStringLiteral("ss:Type"),
                        number ? QStringLiteral("Number") : date ? QStringLiteral("DateTime") : QStringLiteral("String"));
    xml->writeCharacters(XmlText(rawText));
    xml->writeEndElement(); // Data
    xml->writeEndElement(); // Cell
}

void CCmnExportTableController_XLSXML::WriteOut(bool all)
{
    // Tested before the size, so that an error of the XML writer stops the export at the end of
    // its row even while the text is still short.
    if (xml->hasError()) {
        SetError(WriteErrorText());
        return;
    }
    if (text.size() < (all ? 1 : kPieceCharacters))
        return;
    // Text is converted at element boundaries only, so no surrogate pair is split between two
    // pieces.
    const QByteArray bytes = text.toUtf8();
    // A short write counts as a failure just as -1 does, because the missing bytes would leave a
    // gap in the document.
    if (Device()->write(bytes) != bytes.size()) {
        SetError(WriteErrorText());
        return;
    }
    text.resize(0); // keeps the reserved capacity
}
