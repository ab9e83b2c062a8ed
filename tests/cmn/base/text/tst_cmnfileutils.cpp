/*
 * Runs the helpers for file name parts, dialog filters and file error texts against expected
 * results under Qt Test. A slot whose name ends in _data fills a table, and the slot it is named
 * after then runs once per row and fetches the columns by name, so the column names in both must
 * agree. The two image tests have no fixed format list: they compare with what Qt's image reader
 * and writer report at run time, so their counts follow the installed plugins. FilterSuffixes
 * takes the filter texts apart for them.
 */
#include "CmnFileUtils.h"

#include <QImageReader>
#include <QImageWriter>
#include <QtTest>

class TestCmnFileUtils : public QObject
{
    Q_OBJECT

private slots:
    void suffixAndBaseName_data();
    void suffixAndBaseName();
    void htmlSuffix_data();
    void htmlSuffix();
    void dialogFilter_data();
    void dialogFilter();
    void imageReadFilter();
    void saveImageFilters();
    void fileErrorText_data();
    void fileErrorText();
};

namespace {

// The suffixes of a filter text "Description (*.a *.b)".
QStringList FilterSuffixes(const QString& filter)
{
    // The last opening bracket counts, so brackets inside the description do not disturb the
    // split.
    const int open = filter.lastIndexOf(QLatin1Char('('));
    if (open < 0 || !filter.endsWith(QLatin1Char(')')))
        return {};
    QStringList suffixes;
    // The length leaves out both brackets: in "PDF files (*.pdf)" the bracket is at 10 and the
    // size is 17, so mid(11, 5) yields "*.pdf".
    for (const QString& pattern : filter.mid(open + 1, filter.size() - open - 2).split(QLatin1Char(' '))) {
        // One pattern of another shape empties the whole result, so "All files (*)" gives an empty
        // list and callers notice it instead of getting a shortened one.
        if (!pattern.startsWith(QLatin1String("*.")))
            return {};
        suffixes << pattern.mid(2);
    }
    return suffixes;
}

} // namespace

void TestCmnFileUtils::suffixAndBaseName_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("baseName");
    QTest::newRow("upper-case suffix") << "C:/data/file.TXT" << "TXT" << "C:/data/file";
    // A dot before the last separator belongs to a folder, and both kinds of slash count as
    // separators.
    QTest::newRow("dot in folder") << "C:/data.dir/file" << "" << "C:/data.dir/file";
    QTest::newRow("dot in folder, backslash") << "C:\\data.dir\\file" << "" << "C:\\data.dir\\file";
    // Without a recognised suffix the base name is the whole path, so even a trailing dot stays.
    QTest::newRow("trailing dot") << "name." << "" << "name.";
    QTest::newRow("no letter after dot") << "a.-b" << "" << "a.-b";
    QTest::newRow("last dot") << "pedigree.tar.gz" << "gz" << "pedigree.tar";
    // The character after the dot may be a digit as well as a letter.
    QTest::newRow("digit first") << "archive.7z" << "7z" << "archive";
    QTest::newRow("none") << "/home/user/README" << "" << "/home/user/README";
    QTest::newRow("empty") << "" << "" << "";
}

void TestCmnFileUtils::suffixAndBaseName()
{
    QFETCH(QString, path);
    QFETCH(QString, suffix);
    QFETCH(QString, baseName);
    QCOMPARE(CmnFileSuffix(path), suffix);
    QCOMPARE(CmnFileBaseName(path), baseName);
}

void TestCmnFileUtils::htmlSuffix_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<bool>("html");
    QTest::newRow("htm") << "htm" << true;
    QTest::newRow("HTML") << "HTML" << true;
    QTest::newRow("Html") << "Html" << true;
    // The whole suffix has to match; ending in "html" is not enough.
    QTest::newRow("xhtml") << "xhtml" << false;
    QTest::newRow("txt") << "txt" << false;
    QTest::newRow("empty") << "" << false;
}

void TestCmnFileUtils::htmlSuffix()
{
    QFETCH(QString, suffix);
    QFETCH(bool, html);
    QCOMPARE(CmnIsHtmlSuffix(suffix), html);
}

void TestCmnFileUtils::dialogFilter_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<QStringList>("suffixes");
    QTest::addColumn<QString>("filter");
    QTest::newRow("one") << "PDF files" << QStringList{"pdf"} << "PDF files (*.pdf)";
    // Suffixes are passed without dot or star; the filter writes them in lower case and keeps
    // their order.
    QTest::newRow("several, lower case") << "Text files" << QStringList{"TXT", "Csv", "tab"}
                                         << "Text files (*.txt *.csv *.tab)";
    QTest::newRow("none") << "All files" << QStringList() << "All files (*)";
}

void TestCmnFileUtils::dialogFilter()
{
    QFETCH(QString, description);
    QFETCH(QStringList, suffixes);
    QFETCH(QString, filter);
    QCOMPARE(CmnFileDialogFilter(description, suffixes), filter);
}

void TestCmnFileUtils::imageReadFilter()
{
    const QString filter = CmnImageReadFileFilter();
    // The expected start includes "*.", so the "(*)" of an empty suffix list would fail here.
    QVERIFY2(filter.startsWith(QLatin1String("Images (*.")), qPrintable(filter));
    const QStringList suffixes = FilterSuffixes(filter);
    QVERIFY2(suffixes.contains(QLatin1String("png")), qPrintable(filter));
    QVERIFY2(suffixes.contains(QLatin1String("bmp")), qPrintable(filter));
    // The counts agree only if each format the reader reports has a pattern of its own; an
    // unreadable filter gives 0 suffixes.
    QCOMPARE(suffixes.size(), QImageReader::supportedImageFormats().size());
}

void TestCmnFileUtils::saveImageFilters()
{
    // Both lists start filled to show that the call replaces their contents. For suffixes a
    // leftover entry would show in the size.
    QStringList filters{"stale"};
    QStringList suffixes{"stale"};
    CmnSaveImageFileFilters(filters, suffixes);
    QVERIFY(!filters.contains(QLatin1String("stale")));
    QCOMPARE(suffixes.size(), QImageWriter::supportedImageFormats().size());
    QVERIFY(filters.contains(QLatin1String("Portable Network Graphics files (*.png)")));

    // Every writer format is offered in exactly one filter, in the order JPEG, TIFF, PNG, others.
    const QStringList prefixes = {"JPEG files (", "Tagged Image files (", "Portable Network Graphics files (",
                                  "Other image files ("};
    // The group index has to rise from filter to filter, so a repeated or misplaced group fails.
    // Absent groups are fine: indexes 0, 2, 3 pass. Starting at -1 lets index 0 pass first.
    int lastPrefix = -1;
    QStringList offered;
    for (const QString& filter : filters) {
        int prefix = 0;
        // An unknown description runs to the end of prefixes, which the next check rejects.
        while (prefix < prefixes.size() && !filter.startsWith(prefixes[prefix]))
            ++prefix;
        QVERIFY2(prefix < prefixes.size() && prefix > lastPrefix, qPrintable(filter));
        lastPrefix = prefix;
        const QStringList inFilter = FilterSuffixes(filter);
        QVERIFY2(!inFilter.isEmpty(), qPrintable(filter));
        // Index 3 is the group of other formats, where formats with a filter of their own must not
        // turn up again.
        if (prefix == 3) {
            for (const char* named : {"jpg", "jpeg", "tif", "tiff", "png"})
                QVERIFY2(!inFilter.contains(QLatin1String(named)), qPrintable(filter));
        }
        offered += inFilter;
    }
    // The filters group the formats in their own order, so both lists are sorted first. Duplicates
    // survive sorting, so a suffix offered twice fails just as a missing one does.
    QStringList sortedOffered = offered;
    QStringList sortedSuffixes = suffixes;
    sortedOffered.sort();
    sortedSuffixes.sort();
    QCOMPARE(sortedOffered, sortedSuffixes);

    // Depends on the writer offering both spellings. The expected order is not alphabetical, as
    // "jpeg" would sort before "jpg".
    if (suffixes.contains(QLatin1String("jpg")) && suffixes.contains(QLatin1String("jpeg")))
        QCOMPARE(filters.first(), QStringLiteral("JPEG files (*.jpg *.jpeg)"));
}

void TestCmnFileUtils::fileErrorText_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    // Codes 0 to 14 follow the numbering of QFileDevice::FileError.
    QTest::newRow("0") << 0 << "";
    QTest::newRow("1") << 1 << "read error";
    QTest::newRow("2") << 2 << "write error";
    QTest::newRow("3") << 3 << "fatal file error";
    QTest::newRow("4") << 4 << "resource error";
    QTest::newRow("5") << 5 << "open error (possibly the file does not exist)";
    QTest::newRow("6") << 6 << "aborted";
    QTest::newRow("7") << 7 << "timeout";
    QTest::newRow("8") << 8 << "unspecified error";
    QTest::newRow("9") << 9 << "failed to delete";
    QTest::newRow("10") << 10 << "failed to rename";
    QTest::newRow("11") << 11 << "file position error";
    QTest::newRow("12") << 12 << "failed to resize";
    QTest::newRow("13") << 13 << "file access error";
    QTest::newRow("14") << 14 << "copy error";
    // 15 and -1 lie just outside the known codes at either end and share the fallback text.
    QTest::newRow("15") << 15 << "unknown error";
    QTest::newRow("-1") << -1 << "unknown error";
}

void TestCmnFileUtils::fileErrorText()
{
    QFETCH(int, code);
    QFETCH(QString, text);
    QCOMPARE(CmnFileErrorText(code), text);
}

QTEST_GUILESS_MAIN(TestCmnFileUtils)
#include "tst_cmnfileutils.moc"
