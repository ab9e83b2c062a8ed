/*
 * Compares the results of the HTML helpers for escaping text and building tags with literal
 * markup. The data slots supply texts, attribute lists and expected strings, and the slots they
 * belong to make the calls. Escaping is tested for whole strings and for a pointer with a length,
 * where new lines may also become breaks.
 */
#include "CmnHtml.h"

#include <QtTest>

class TestCmnHtml : public QObject
{
    Q_OBJECT

private slots:
    void escape_data();
    void escape();
    void escapeChars_data();
    void escapeChars();
    void escapeCharsOfPartRun();
    void tags_data();
    void tags();
};

void TestCmnHtml::escape_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("html");
    QTest::newRow("specials") << "a<b>&\"c\"" << "a&lt;b&gt;&amp;&quot;c&quot;";
    QTest::newRow("plain") << "Sire of Bramble" << "Sire of Bramble";
    QTest::newRow("new lines kept") << "line 1\nline 2" << "line 1\nline 2";
    QTest::newRow("apostrophe kept") << "Dam's line" << "Dam's line";
    // An ampersand is escaped without regard to what follows, so text must be escaped exactly
    // once; a second pass changes it again.
    QTest::newRow("entity escaped again") << "&amp;" << "&amp;amp;";
    QTest::newRow("empty") << "" << "";
}

void TestCmnHtml::escape()
{
    QFETCH(QString, text);
    QFETCH(QString, html);
    QCOMPARE(CmnHtmlEscape(text), html);
}

void TestCmnHtml::escapeChars_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("convertNewLines");
    QTest::addColumn<QString>("html");
    // The flag affects new lines only; the special characters are escaped either way.
    QTest::newRow("breaks") << "a\nb<c" << true << "a<br/>b&lt;c";
    QTest::newRow("new line kept") << "a\nb<c" << false << "a\nb&lt;c";
    QTest::newRow("only a new line") << "\n" << true << "<br/>";
    QTest::newRow("unchanged") << "nothing to do" << true << "nothing to do";
    QTest::newRow("special last") << "x>" << false << "x&gt;";
}

void TestCmnHtml::escapeChars()
{
    QFETCH(QString, text);
    QFETCH(bool, convertNewLines);
    QFETCH(QString, html);
    QCOMPARE(CmnHtmlEscapeChars(text.constData(), text.size(), convertNewLines), html);
}

void TestCmnHtml::escapeCharsOfPartRun()
{
    const QString text = QStringLiteral("abc<def");
    QCOMPARE(CmnHtmlEscapeChars(text.constData(), 3, true), QStringLiteral("abc"));
    // Pointer and length pick out a run inside a longer text: from index 3, two characters are
    // "<d". Nothing past the length may be read into the result.
    QCOMPARE(CmnHtmlEscapeChars(text.constData() + 3, 2, true), QStringLiteral("&lt;d"));
    // An empty, negative or null run gives an empty text; the null case does so even with a
    // positive length.
    QCOMPARE(CmnHtmlEscapeChars(text.constData(), 0, true), QString());
    QCOMPARE(CmnHtmlEscapeChars(text.constData(), -4, true), QString());
    QCOMPARE(CmnHtmlEscapeChars(nullptr, 5, true), QString());
}

void TestCmnHtml::tags_data()
{
    QTest::addColumn<CmnHtmlAttributes>("attributes");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("empty");
    QTest::newRow("no attributes") << CmnHtmlAttributes() << "tr" << "<tr>" << "<tr/>";
    // An attribute named "!" contributes its value alone, unquoted and at its place in the list;
    // the others are written as name='value'.
    QTest::newRow("attributes in order")
        << CmnHtmlAttributes{{"class", "head"}, {"!", "nowrap"}, {"colspan", "2"}} << "td"
        << "<td class='head' nowrap colspan='2'>" << "<td class='head' nowrap colspan='2'/>";
    // A raw value is not escaped, so its double quotes stay as they are.
    QTest::newRow("raw attribute") << CmnHtmlAttributes{{"!", "style=\"color:red\""}} << "span"
                                   << "<span style=\"color:red\">" << "<span style=\"color:red\"/>";
    // A single quote in a value must not end the quoted value.
    QTest::newRow("quote in value") << CmnHtmlAttributes{{"title", "Dam's line"}} << "span"
                                    << "<span title='Dam&#39;s line'>" << "<span title='Dam&#39;s line'/>";
}

void TestCmnHtml::tags()
{
    QFETCH(CmnHtmlAttributes, attributes);
    QFETCH(QString, name);
    QFETCH(QString, start);
    QFETCH(QString, empty);
    // Both calls must treat the attributes alike; their results differ only in the slash before
    // the closing bracket.
    QCOMPARE(CmnHtmlTag(attributes, name), start);
    QCOMPARE(CmnHtmlEmptyTag(attributes, name), empty);
    QCOMPARE(CmnHtmlBreakTag(), QStringLiteral("<br/>"));
}

QTEST_GUILESS_MAIN(TestCmnHtml)
#include "tst_cmnhtml.moc"
