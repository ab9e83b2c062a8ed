/*
 * Checks how short help texts are parsed and styled, and which route a help page takes. Lines of
 * {begin key,extra}body{end} become a table from key to text, and a text is wrapped as HTML with
 * its image paths adjusted. A page that exists beside the program goes to the desktop first and to
 * the program's viewer if that fails; a missing one goes straight to the viewer. The URL handler,
 * opener and viewer are process-wide hooks, so the tests that set them also reset them.
 */
#include "CmnAppSettings.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QUrl>
#include <QtTest>

class TestCmnWhatsThis : public QObject
{
    Q_OBJECT

public slots:
    // QDesktopServices calls this by name through the meta-object system, so it must stay a slot
    // that takes one QUrl.
    void OpenUrl(const QUrl& url) { opened.append(url); }

private slots:
    void grammar_data();
    void grammar();
    void processWideTable();
    void html();
    void helpPages();
    void helpPageWithoutBrowser_data();
    void helpPageWithoutBrowser();

private:
    QList<QUrl> opened;
};

using Table = QHash<QString, QString>;

void TestCmnWhatsThis::grammar_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<Table>("table");
    // The text after the comma comes first in the source but last in the result, behind the body.
    QTest::newRow("extra text follows the body")
        << QStringList{"{begin Page.html:Name,<p>See <a href='Page.html'>Page</a></p>}<p>Body</p>{end}"}
        << Table{{"Page.html:Name", "<p>Body</p><p>See <a href='Page.html'>Page</a></p>"}};
    QTest::newRow("no comma") << QStringList{"{begin K}body{end}"} << Table{{"K", "body"}};
    // What stands after the word end joins the body without the blank before it: "body" and "more"
    // give "bodymore".
    QTest::newRow("word after end") << QStringList{"{begin K}body{end more}"} << Table{{"K", "bodymore"}};
    // Joined with blanks, the lines read {BEGIN K, x} one two{END}: the body " one two" is
    // followed by the extra text " x". The keywords also match in upper case, while keys keep
    // their case.
    QTest::newRow("line breaks are blanks")
        << QStringList{"{BEGIN K,", "x}", "one", "two{END}"} << Table{{"K", " one two x"}};
    QTest::newRow("text between definitions is dropped")
        << QStringList{"intro {begin A}a{end} between {begin B}b{end} tail"} << Table{{"A", "a"}, {"B", "b"}};
    // {ending} must not close the definition, although it starts with the same letters as {end}.
    QTest::newRow("other braces are dropped") << QStringList{"{begin A}a{note}b{ending}c{end}"} << Table{{"A", "abc"}};
    QTest::newRow("later definition replaces") << QStringList{"{begin A}1{end}{begin A}2{end}"} << Table{{"A", "2"}};
    QTest::newRow("keys are case-sensitive") << QStringList{"{begin a}1{end}{begin A}2{end}"}
                                             << Table{{"a", "1"}, {"A", "2"}};
    // A definition enters the table at its {end}, so an unfinished one leaves nothing behind.
    QTest::newRow("never ended") << QStringList{"{begin A}a"} << Table{};
    // With no definition open, key and body are both empty, and that pair is still stored.
    QTest::newRow("end without begin") << QStringList{"{end}"} << Table{{"", ""}};
    QTest::newRow("unclosed brace") << QStringList{"{begin A}a{end"} << Table{};
    QTest::newRow("empty") << QStringList{} << Table{};
}

void TestCmnWhatsThis::grammar()
{
    QFETCH(QStringList, lines);
    // The alias keeps the comma of QHash<QString, QString> out of the macro, which would take it
    // for an argument separator.
    QFETCH(Table, table);
    QCOMPARE(CmnParseWhatsThisDefinitions(lines), table);
}

void TestCmnWhatsThis::processWideTable()
{
    // Holds only while nothing in this process has filled the table; the assignment below writes
    // through the returned reference.
    QVERIFY(CmnWhatsThisDefinitions().isEmpty());
    CmnWhatsThisDefinitions() = CmnParseWhatsThisDefinitions({"{begin Tab.html:Select}text{end}"});
    QCOMPARE(CmnWhatsThisDefinitions().value(QStringLiteral("Tab.html:Select")), QStringLiteral("text"));
}

void TestCmnWhatsThis::html()
{
    // Only the lower-case images/ prefix becomes a resource path; Images/ is left as it is.
    QCOMPARE(CmnWhatsThisHtml(QStringLiteral("<img src='images/a.png'><img src='Images/b.png'>")),
             QStringLiteral("<html><style type=\"text/css\">body { color: #4C2626; }div.example { background-color: "
                            "#E5F3E5; }span.example { background-color: #E5F3E5; }table.flushbullet { border-top:0px; "
                            "border-right:0px; border-bottom:0px; border-left:0px; }</style><body><img "
                            "src=':/cmn/pixmaps/a.png'><img src='Images/b.png'></body></html>"));
}

void TestCmnWhatsThis::helpPages()
{
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/help/");
    QCOMPARE(CmnHelpFolderPath(), folder);
    QCOMPARE(CmnHelpFolderUrl(), QUrl::fromLocalFile(folder).toString());
    QVERIFY(QDir().mkpath(folder));
    QFile page(folder + QStringLiteral("CTestTab.html"));
    QVERIFY(page.open(QIODevice::WriteOnly));
    page.close();
    QVERIFY(CmnHelpPageExists(QStringLiteral("CTestTab.html")));
    QVERIFY(!CmnHelpPageExists(QStringLiteral("CMissingTab.html")));
    // The folder plus an empty name is the folder itself, which exists but is no page.
    QVERIFY(!CmnHelpPageExists(QString()));

    // From here on, file URLs land in OpenUrl instead of starting a program.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "OpenUrl");
    CmnShowHelpPage(QString());
    QVERIFY(opened.isEmpty());
    CmnShowHelpPage(QStringLiteral("CTestTab.html"));
    CmnShowUserGuide();
    // Removed before the comparison, which returns on failure and would leave the handler set.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QCOMPARE(opened, (QList<QUrl>{QUrl::fromLocalFile(folder + QStringLiteral("CTestTab.html")),
                                  QUrl::fromLocalFile(QCoreApplication::applicationDirPath() + "/userguide.pdf")}));
    QVERIFY(page.remove());
}

void TestCmnWhatsThis::helpPageWithoutBrowser_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("desktopOpens");
    QTest::addColumn<int>("desktopAsked");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("browser") << "CTestTab.html" << true << 1 << QStringList{};
    QTest::newRow("no browser") << "CTestTab.html#part" << false << 1 << QStringList{"CTestTab.html#part"};
    // A page missing beside the program is shown from the program's own copy.
    QTest::newRow("no page beside the program") << "CMissingTab.html" << true << 0 << QStringList{"CMissingTab.html"};
    // An empty name reaches neither the desktop nor the viewer.
    QTest::newRow("no page") << "" << false << 0 << QStringList{};
}

void TestCmnWhatsThis::helpPageWithoutBrowser()
{
    QFETCH(QString, page);
    QFETCH(bool, desktopOpens);
    QFETCH(QStringList, shown);
    QVERIFY(QDir().mkpath(CmnHelpFolderPath()));
    // No other page is created, so the row with CMissingTab.html finds no file.
    QFile file(CmnHelpFolderPath() + QStringLiteral("CTestTab.html"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QList<QUrl> asked;
    QStringList viewed;
    // This opener answers by its return value, so all is decided before CmnShowHelpPage returns
    // and no waiting is needed.
    CmnSetUrlOpener([&](const QUrl& url) {
        asked.append(url);
        return desktopOpens;
    });
    CmnSetHelpPageViewer([&](const QString& viewedPage) { viewed.append(viewedPage); });
    CmnShowHelpPage(page);
    CmnSetUrlOpener(nullptr);
    CmnSetHelpPageViewer(nullptr);
    QVERIFY(file.remove());
    QTEST(int(asked.size()), "desktopAsked");
    // Rows that expect no request leave the list empty, and first() must not be called on an empty
    // list.
    if (!asked.isEmpty())
        QCOMPARE(asked.first(), QUrl(CmnHelpFolderUrl() + page));
    QCOMPARE(viewed, shown);
}

QTEST_GUILESS_MAIN(TestCmnWhatsThis)
#include "tst_cmnwhatsthis.moc"
