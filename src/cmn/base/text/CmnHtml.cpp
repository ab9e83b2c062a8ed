/*
 * Turns plain text into HTML text and builds tags as strings. Escaping looks up each character's
 * replacement in one place, while both tag forms share one builder and differ only in their
 * closing characters. Tag names, attribute names and "!" fragments are written as given, so
 * callers pass them ready for output.
 */
#include "CmnHtml.h"

namespace {

// The entity of a character that HTML text must not hold as itself; null for any other character.
const char* Entity(QChar c, bool convertNewLines)
{
    switch (c.unicode()) {
    case u'<':
        return "&lt;";
    case u'>':
        return "&gt;";
    case u'&':
        return "&amp;";
    case u'"':
        return "&quot;";
    case u'\n':
        return convertNewLines ? "<br/>" : nullptr;
    default:
        return nullptr;
    }
}

QString TagText(const CmnHtmlAttributes& attributes, const QString& tagName, const char* end)
{
    QString tag = QLatin1Char('<') + tagName;
    for (const auto& attribute : attributes) {
        tag += QLatin1Char(' ');
        if (attribute.first == QLatin1String("!")) {
            tag += attribute.second;
        } else {
            // Only the delimiting quote is replaced; ampersands stay, so a value that already
            // holds entities is not escaped twice: "a&amp;b" is kept as it is.
            QString value = attribute.second;
            value.replace(QLatin1Char('\''), QLatin1String("&#39;"));
            tag += attribute.first + QStringLiteral("='") + value + QLatin1Char('\'');
        }
    }
    return tag + QLatin1String(end);
}

} // namespace

QString CmnHtmlEscape(const QString& text)
{
    return CmnHtmlEscapeChars(text.constData(), text.size(), false);
}

QString CmnHtmlEscapeChars(const QChar* characters, int count, bool convertNewLines)
{
    if (!characters || count <= 0)
        return QString();
    const QChar* end = characters + count;
    const QChar* first = characters;
    // Text that needs no entity is found by this scan alone and copied in one go below.
    while (first < end && !Entity(*first, convertNewLines))
        ++first;
    if (first == end)
        return QString(characters, count);

    QString text;
    text.reserve(count + count / 4 + 8);
    // The scanned prefix is known to need no entity: for "ab<c" it is "ab", and the loop then adds
    // "&lt;" and "c".
    text.append(characters, int(first - characters));
    for (const QChar* c = first; c < end; ++c) {
        if (const char* entity = Entity(*c, convertNewLines))
            text += QLatin1String(entity);
        else
            text += *c;
    }
    return text;
}

QString CmnHtmlTag(const CmnHtmlAttributes& attributes, const QString& tagName)
{
    return TagText(attributes, tagName, ">");
}

QString CmnHtmlEmptyTag(const CmnHtmlAttributes& attributes, const QString& tagName)
{
    return TagText(attributes, tagName, "/>");
}

QString CmnHtmlBreakTag()
{
    return CmnHtmlEmptyTag(CmnHtmlAttributes(), QStringLiteral("br"));
}
