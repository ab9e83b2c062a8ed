#pragma once

#include <QPair>
#include <QString>
#include <QVector>

// Small pieces of HTML for exported tables and rich tool tips.

// Attribute name and value pairs of a tag, in order. The name "!" writes its value alone (for
// attributes such as "nowrap" or a ready-made fragment).
using CmnHtmlAttributes = QVector<QPair<QString, QString>>;

// The text with <, >, & and " as entities; new lines unchanged.
QString CmnHtmlEscape(const QString& text);
// The same for a run of count characters; with convertNewLines a line feed becomes "<br/>".
QString CmnHtmlEscapeChars(const QChar* characters, int count, bool convertNewLines);

// "<td class='x' nowrap>"; a single quote inside a value is written as "&#39;" so that it cannot
// end the value early.
QString CmnHtmlTag(const CmnHtmlAttributes& attributes, const QString& tagName);
// The same tag closed as empty: "<img src='a.png'/>".
QString CmnHtmlEmptyTag(const CmnHtmlAttributes& attributes, const QString& tagName);
// "<br/>".
QString CmnHtmlBreakTag();
