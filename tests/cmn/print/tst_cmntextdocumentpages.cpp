#include "CmnTextDocumentPages.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QScreen>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QtTest>

#include <memory>

namespace {

using Rows = QList<QStringList>;

// A document of one table as the table exports build it: the first row and, with row headers, the first
// column in bold.
std::unique_ptr<QTextDocument> TableDocument(const Rows& rows, bool rowHeaders)
{
    auto document = std::make_unique<QTextDocument>();
    QTextCursor cursor(document.get());
    QTextTableFormat format;
    format.setCellPadding(2.0);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    QTextTable* table = cursor.insertTable(rows.size(), rows.first().size(), format);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    for (int row = 0; row < rows.size(); ++row) {
        for (int column = 0; column < rows[row].size(); ++column) {
            const bool label = row == 0 || (rowHeaders && column == 0);
            table->cellAt(row, column).firstCursorPosition().insertText(rows[row][column],
                                                                        label ? bold : QTextCharFormat());
        }
    }
    return document;
}

// The page size of the document laid out unbroken to learn its width, as wide as it needs up to three papers.
QSizeF FullyLaidOutPageSize(const QTextDocument& original, QPrinter* printer)
{
    std::unique_ptr<QTextDocument> document(original.clone());
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal dotsPerPoint = (screen ? screen->logicalDotsPerInchY() : 96.0) / 72.0;
    const QSizeF paper = printer->pageRect(QPrinter::Point).size() * dotsPerPoint;
    QTextFrameFormat frame = document->rootFrame()->frameFormat();
    frame.setMargin(28.0 * dotsPerPoint);
    document->rootFrame()->setFrameFormat(frame);
    document->setTextWidth(-1);
    const qreal scale = qBound<qreal>(1.0, (document->idealWidth() + 2 * frame.margin()) / paper.width(), 3.0);
    return paper * scale;
}

// The page of the document laid out whole, painted as the pages are.
QImage WholePage(QTextDocument* document, QPrinter* printer, int page)
{
    QImage image(printer->pageRect(QPrinter::DevicePixel).size().toSize(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    const QSizeF size = document->pageSize();
    const qreal toPrinter = image.width() / size.width();
    painter.scale(toPrinter, toPrinter);
    painter.translate(0, -(page - 1) * size.height());
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = QRectF(0, (page - 1) * size.height(), size.width(), size.height());
    painter.setClipRect(context.clip);
    document->documentLayout()->draw(&painter, context);
    return image;
}

QImage PaintedPage(CCmnTextDocumentPages* pages, QPrinter* printer, int page)
{
    QImage image(printer->pageRect(QPrinter::DevicePixel).size().toSize(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    pages->PaintPage(&painter, printer, page);
    return image;
}

// Whether the pages show the same, seen from afar: a page's rows may lie a fraction of a pixel apart (a pixel in
// the rounding), which shades their lines differently; another row, or a row more or less, changes far more.
bool Alike(const QImage& one, const QImage& other)
{
    if (one.size() != other.size())
        return false;
    const QImage oneFar = one.scaledToWidth(one.width() / 4, Qt::SmoothTransformation);
    const QImage otherFar = other.scaledToWidth(other.width() / 4, Qt::SmoothTransformation);
    int differing = 0;
    for (int y = 0; y < oneFar.height(); ++y) {
        for (int x = 0; x < oneFar.width(); ++x) {
            if (qAbs(qGray(oneFar.pixel(x, y)) - qGray(otherFar.pixel(x, y))) > 48)
                ++differing;
        }
    }
    return differing < oneFar.width() * oneFar.height() / 1000;
}

} // namespace

class TestCmnTextDocumentPages : public QObject
{
    Q_OBJECT

private slots:
    void tableWidthFromItsWidestCells_data();
    void tableWidthFromItsWidestCells();
    void otherDocuments();
    void pagesCutByRowsAsLaidOutWhole_data();
    void pagesCutByRowsAsLaidOutWhole();
    void printsThePageRange();
    void headingsBreakBetweenWordsOnly_data();
    void headingsBreakBetweenWordsOnly();
};

void TestCmnTextDocumentPages::tableWidthFromItsWidestCells_data()
{
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<bool>("rowHeaders");
    QTest::addColumn<int>("repeat");
    const QString wide = QStringLiteral("A rather long name of an animal with a kennel prefix ").repeated(3);
    QTest::newRow("narrow") << Rows{{"Name", "Born"}, {"Bella", "2020-01-02"}, {"Rex", "2019-05-06"}} << false << 80;
    QTest::newRow("wide, shrunk") << Rows{{"Name", "Notes"}, {"Bella", wide}, {"Rex", wide + wide}} << false << 100;
    QTest::newRow("wider than three papers")
        << Rows{{"Name", "Notes"}, {"Bella", wide.repeated(4)}, {"Rex", "x"}} << false << 50;
    QTest::newRow("bold label widest") << Rows{{"Coefficient of inbreeding", "x"}, {"0.25", "y"}} << false << 120;
    QTest::newRow("row headers") << Rows{{"", "Sire"}, {"A very long row heading", "Max"}, {"B", "Leo"}} << true
                                 << 80;
    QTest::newRow("lines within a cell")
        << Rows{{"Born\u2028day", "Name"}, {"1\u2028a much longer second line", "Bella"}, {"2", "Rex"}} << false
        << 60;
}

void TestCmnTextDocumentPages::tableWidthFromItsWidestCells()
{
    QFETCH(Rows, rows);
    QFETCH(bool, rowHeaders);
    QFETCH(int, repeat);
    Rows table{rows.first()};
    for (int i = 0; i < repeat; ++i)
        table += rows.mid(1);
    const std::unique_ptr<QTextDocument> document = TableDocument(table, rowHeaders);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QSizeF expected = FullyLaidOutPageSize(*document, &printer);
    CCmnTextDocumentPages pages;
    pages.SetDocument(document.get());
    const int count = pages.PageCount(&printer);
    QVERIFY2(qAbs(document->pageSize().width() - expected.width()) < 0.01,
             qPrintable(QStringLiteral("%1 instead of %2").arg(document->pageSize().width()).arg(expected.width())));
    QVERIFY(qAbs(document->pageSize().height() - expected.height()) < 0.01);
    QVERIFY(count > 1);
    QCOMPARE(count, document->pageCount());
}

void TestCmnTextDocumentPages::pagesCutByRowsAsLaidOutWhole_data()
{
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<int>("repeat");
    QTest::addColumn<bool>("cut");
    const QString wide = QStringLiteral("A rather long name of an animal with a kennel prefix ").repeated(2);
    QTest::newRow("one line") << Rows{{"Name", "Born"}, {"Bella", "2020-01-02"}, {"Rex", "2019-05-06"}} << 250
                              << true;
    QTest::newRow("one line, shrunk") << Rows{{"Name", "Notes"}, {"Bella", wide}, {"Rex", "x"}} << 100 << true;
    QTest::newRow("one page") << Rows{{"Name", "Born"}, {"Bella", "2020-01-02"}} << 5 << true;
    QTest::newRow("lines within a cell")
        << Rows{{"Name", "Born"}, {"Bella", "2020\u2028January"}, {"Rex", "2019"}} << 60 << false;
    QTest::newRow("wrapped on three papers") << Rows{{"Name", "Notes"}, {"Bella", wide.repeated(8)}} << 40 << false;
}

void TestCmnTextDocumentPages::pagesCutByRowsAsLaidOutWhole()
{
    QFETCH(Rows, rows);
    QFETCH(int, repeat);
    QFETCH(bool, cut);
    Rows table{rows.first()};
    for (int i = 0; i < repeat; ++i)
        table += rows.mid(1);
    const std::unique_ptr<QTextDocument> document = TableDocument(table, false);
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    CCmnTextDocumentPages pages;
    pages.SetDocument(document.get());
    const int count = pages.PageCount(&printer);
    QCOMPARE(pages.PagesCutByRows(), cut);

    // The same pages with the same rows on each as the whole document laid out.
    const std::unique_ptr<QTextDocument> whole(document->clone());
    whole->rootFrame()->setFrameFormat(document->rootFrame()->frameFormat());
    whole->setPageSize(document->pageSize());
    QCOMPARE(count, whole->pageCount());
    for (int page = 1; page <= count; ++page) {
        const QImage painted = PaintedPage(&pages, &printer, page);
        QVERIFY2(Alike(painted, WholePage(whole.get(), &printer, page)),
                 qPrintable(QStringLiteral("page %1").arg(page)));
    }
    // Painting an earlier page again paints it the same.
    QVERIFY(Alike(PaintedPage(&pages, &printer, 1), WholePage(whole.get(), &printer, 1)));
}

void TestCmnTextDocumentPages::otherDocuments()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    CCmnTextDocumentPages pages;
    QCOMPARE(pages.PageCount(&printer), 0);

    // Text around a table: laid out as a whole.
    QTextDocument document;
    QTextCursor cursor(&document);
    cursor.insertText(QStringLiteral("Heading of a very long report that is wider than the table below it"));
    cursor.insertTable(2, 2);
    pages.SetDocument(&document);
    QCOMPARE(pages.PageCount(&printer), 1);
    QVERIFY(qAbs(document.pageSize().width() - FullyLaidOutPageSize(document, &printer).width()) < 0.01);

    // A document that goes away leaves no pages.
    {
        QTextDocument gone;
        gone.setPlainText(QStringLiteral("text"));
        pages.SetDocument(&gone);
        QCOMPARE(pages.PageCount(&printer), 1);
    }
    QCOMPARE(pages.PageCount(&printer), 0);
    QVERIFY(!pages.Print(&printer));
}

void TestCmnTextDocumentPages::printsThePageRange()
{
    QTemporaryDir dir;
    Rows table{{"Name", "Born"}};
    for (int i = 0; i < 400; ++i)
        table.append({QStringLiteral("Animal %1").arg(i), QStringLiteral("2020-01-02")});
    const std::unique_ptr<QTextDocument> document = TableDocument(table, false);
    CCmnTextDocumentPages pages;
    pages.SetDocument(document.get());
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("all.pdf")));
    const int count = pages.PageCount(&printer);
    QVERIFY(count > 3);
    printer.setFromTo(2, 3);
    QVERIFY(pages.Print(&printer));
    QFile file(printer.outputFileName());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll().count("/Type /Page\n"), 2);
}

void TestCmnTextDocumentPages::headingsBreakBetweenWordsOnly_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("repeat");
    // The listing of animals has some thirty columns, most of them numbers under headings of a word or two.
    QTest::newRow("thirty columns") << 30 << 40;
    QTest::newRow("sixty columns") << 60 << 5;
    QTest::newRow("ninety columns, one page") << 90 << 1;
}

// A table far wider than the paper has its columns narrowed and its headings broken into lines: between their
// words, never inside one ("#Offsprin g"); a word wider than its column is set smaller, and the table stays on the
// paper.
void TestCmnTextDocumentPages::headingsBreakBetweenWordsOnly()
{
    QFETCH(int, columns);
    QFETCH(int, repeat);
    const QStringList headings{QStringLiteral("#Offspring"), QStringLiteral("Inbreeding Coefficient"),
                               QStringLiteral("Pedigree Completeness (5 generations)"), QStringLiteral("Sire"),
                               QStringLiteral("#Descendants"), QStringLiteral("Ancestral Inbreeding")};
    Rows table{{}, {}};
    for (int column = 0; column < columns; ++column) {
        table[0] << headings[column % headings.size()];
        table[1] << QString::number(column % 7);
    }
    for (int i = 1; i < repeat; ++i)
        table << table[1];
    const std::unique_ptr<QTextDocument> document = TableDocument(table, false);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::A4));
    CCmnTextDocumentPages pages;
    pages.SetDocument(document.get());
    QVERIFY(pages.PageCount(&printer) >= 1);

    QAbstractTextDocumentLayout* layout = document->documentLayout();
    auto* laidOut = qobject_cast<QTextTable*>(document->rootFrame()->childFrames().value(0));
    QVERIFY(laidOut);
    int broken = 0;
    for (int column = 0; column < columns; ++column) {
        const QTextBlock block = laidOut->cellAt(0, column).firstCursorPosition().block();
        layout->blockBoundingRect(block);
        const QTextLayout* lines = block.layout();
        QVERIFY(lines && lines->lineCount() > 0);
        const QString text = block.text();
        for (int line = 0; line + 1 < lines->lineCount(); ++line) {
            const int end = lines->lineAt(line).textStart() + lines->lineAt(line).textLength();
            QVERIFY2(end > 0 && end < text.size() && (text.at(end - 1).isSpace() || text.at(end).isSpace()),
                     qPrintable(QStringLiteral("\"%1\" broken after \"%2\"").arg(text, text.left(end))));
            ++broken;
        }
    }
    QVERIFY2(broken > 0, "no heading was narrowed: the table does not show the fault");
    const qreal right = layout->frameBoundingRect(laidOut).right();
    QVERIFY2(right <= document->pageSize().width() + 0.5,
             qPrintable(QStringLiteral("the table ends at %1, the page at %2").arg(right).arg(
                 document->pageSize().width())));
}

QTEST_MAIN(TestCmnTextDocumentPages)
#include "tst_cmntextdocumentpages.moc"
