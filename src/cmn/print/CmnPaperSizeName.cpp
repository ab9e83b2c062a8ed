/*
 * Turns a numeric paper code into a display name. Codes covered by the table take their name and
 * dimensions from it, later codes up to Qt's last page size are described from QPageSize, and the
 * rest become "Unknown". Both known cases end in the same helper, which adds the brackets.
 */
#include "CmnPaperSizeName.h"

#include <QCoreApplication>
#include <QPageSize>
#include <QSizeF>

namespace {

// An entry's position in the table is its code, so inserting or reordering entries would rename
// papers. Null dimensions mean that the paper has no fixed size.
struct PaperName
{
    const char* name;
    const char* dimensions;
};

// Codes 0 to 30, as the program has always named them.
const PaperName kClassicPapers[] = {
    {"A4", "210 x 297mm"},
    {"B5", "176 x 250mm"},
    {"Letter", "8.5 x 11in"},
    {"Legal", "8.5 x 14in"},
    {"Executive", "7.5 x 10in"},
    {"A0", "841 x 1189mm"},
    {"A1", "594 x 841mm"},
    {"A2", "420 x 594mm"},
    {"A3", "297 x 420mm"},
    {"A5", "148 x 210mm"},
    {"A6", "105 x 148mm"},
    {"A7", "74 x 105mm"},
    {"A8", "52 x 74mm"},
    {"A9", "37 x 52mm"},
    {"B0", "1000 x 1414mm"},
    {"B1", "707 x 1000mm"},
    {"B10", "31 x 44mm"},
    {"B2", "500 x 707mm"},
    {"B3", "353 x 500mm"},
    {"B4", "250 x 353mm"},
    {"B6", "125 x 176mm"},
    {"B7", "88 x 125mm"},
    {"B8", "62 x 88mm"},
    {"B9", "33 x 62mm"},
    {"C5E", "163 x 229mm"},
    {"U.S. Common 10 Envelope", "105 x 241mm"},
    {"DLE", "110 x 220mm"},
    {"Folio", "210 x 330mm"},
    {"Ledger", "431.8 x 279.4mm"},
    {"Tabloid", "279.4 x 431.8mm"},
    {"Custom", nullptr},
};

QString tr(const char* text)
{
    return QCoreApplication::translate("CmnPaperSizeName", text);
}

// Empty dimensions give the bare name, so Custom never shows empty brackets.
QString WithDimensions(const QString& name, const QString& dimensions, bool withDimensions)
{
    if (!withDimensions || dimensions.isEmpty())
        return name;
    return QStringLiteral("%1 (%2)").arg(name, dimensions);
}

} // namespace

QString CmnPaperSizeName(int code, bool withDimensions)
{
    constexpr int classicCount = int(sizeof(kClassicPapers) / sizeof(kClassicPapers[0]));
    // Code 2 gives "Letter (8.5 x 11in)", or "Letter" without dimensions.
    if (code >= 0 && code < classicCount) {
        const PaperName& paper = kClassicPapers[code];
        return WithDimensions(tr(paper.name), paper.dimensions ? QString::fromLatin1(paper.dimensions) : QString(),
                              withDimensions);
    }
    // The sizes Qt 5 added after the custom code are real sizes with names of their own.
    if (code < classicCount || code > int(QPageSize::LastPageSize))
        return tr("Unknown");
    const auto id = QPageSize::PageSizeId(code);
    const QSizeF size = QPageSize::definitionSize(id);
    const QString unit = QPageSize::definitionUnits(id) == QPageSize::Inch ? QStringLiteral("in")
                                                                           : QStringLiteral("mm");
    // Six significant digits without trailing zeros, and the unit joined on without a space, match
    // the form of the table: 8.5 by 11 inches becomes "8.5 x 11in".
    return WithDimensions(QPageSize::name(id),
                          QStringLiteral("%1 x %2%3").arg(QString::number(size.width(), 'g', 6),
                                                          QString::number(size.height(), 'g', 6), unit),
                          withDimensions);
}
