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
#include <QPaintEngine>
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

// The page size of the document laid out unbroken to learn its width, as wide as it needs up to three papers and
// as long as its type stays 6 pt or larger.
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
    const qreal readable = qBound<qreal>(1.0, document->defaultFont().pointSizeF() / 6.0, 3.0);
    const qreal scale = qBound<qreal>(1.0, (document->idealWidth() + 2 * frame.margin()) / paper.width(), readable);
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

// A text as a page shows it: where it starts on the page in device pixels, and how large its type is on paper.
struct DrawnText
{
    QString text;
    QPointF at;
    qreal points;
};

// Keeps the texts painted on it, and nothing else.
class TextRecordingEngine : public QPaintEngine
{
public:
    explicit TextRecordingEngine(qreal deviceDpi) : QPaintEngine(QPaintEngine::AllFeatures), deviceDpi(deviceDpi) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    Type type() const override { return QPaintEngine::User; }

    void drawTextItem(const QPointF& at, const QTextItem& item) override
    {
        // The document's type is sized for the screen it is laid out on; the painter scales it onto the paper.
        const QScreen* screen = QGuiApplication::primaryScreen();
        const qreal layoutDpi = screen ? screen->logicalDotsPerInchY() : 96.0;
        const QFont font = item.font();
        const qreal layoutPixels = font.pointSizeF() > 0 ? font.pointSizeF() * layoutDpi / 72.0 : font.pixelSize();
        const QTransform transform = painter()->combinedTransform();
        drawn.append({item.text(), transform.map(at), layoutPixels * transform.m22() * 72.0 / deviceDpi});
    }

    qreal deviceDpi;
    QVector<DrawnText> drawn;
};

// A page as large as the printer's, at its resolution.
class TextRecordingPage : public QPaintDevice
{
public:
    explicit TextRecordingPage(QPrinter* printer)
        : size(printer->pageRect(QPrinter::DevicePixel).size().toSize()), dpi(printer->resolution()),
          engine(printer->resolution())
    {
    }
    QPaintEngine* paintEngine() const override { return &engine; }
    // The texts painted from the page's top to its bottom (a row beyond it is clipped away).
    QVector<DrawnText> Shown() const
    {
        QVector<DrawnText> shown;
        for (const DrawnText& text : engine.drawn) {
            if (text.at.y() >= 0 && text.at.y() < size.height())
                shown.append(text);
        }
        return shown;
    }
    int Width() const { return size.width(); }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return size.width();
        case PdmHeight:
            return size.height();
        case PdmWidthMM:
            return qRound(size.width() * 25.4 / dpi);
        case PdmHeightMM:
            return qRound(size.height() * 25.4 / dpi);
        case PdmNumColors:
            return INT_MAX;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return dpi;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    QSize size;
    int dpi;
    mutable TextRecordingEngine engine;
};

QVector<DrawnText> ShownOnPage(CCmnTextDocumentPages* pages, QPrinter* printer, int page, int* pageWidth = nullptr)
{
    TextRecordingPage device(printer);
    QPainter painter(&device);
    pages->PaintPage(&painter, printer, page);
    painter.end();
    if (pageWidth)
        *pageWidth = device.Width();
    return device.Shown();
}

QStringList Texts(const QVector<DrawnText>& drawn)
{
    QStringList texts;
    for (const DrawnText& text : drawn)
        texts.append(text.text);
    return texts;
}

// The listing's kind of headings: words that a narrow column breaks into lines.
const QStringList kHeadings{QStringLiteral("#Offspring"), QStringLiteral("Inbreeding Coefficient"),
                            QStringLiteral("Pedigree Completeness (5 generations)"), QStringLiteral("Sire"),
                            QStringLiteral("#Descendants"), QStringLiteral("Ancestral Inbreeding")};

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
    void wideTablesPrintInBands_data();
    void wideTablesPrintInBands();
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

void TestCmnTextDocumentPages::wideTablesPrintInBands_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("repeated");
    QTest::addColumn<int>("leastBands");
    QTest::addColumn<int>("mostBands");
    // At the least type some seventy rows fill a page.
    QTest::newRow("eight columns") << 8 << 20 << 2 << 1 << 1;
    QTest::newRow("thirty columns, two pages a band") << 30 << 90 << 2 << 2 << 4;
    QTest::newRow("sixty columns") << 60 << 20 << 2 << 3 << 8;
    QTest::newRow("ninety columns") << 90 << 20 << 2 << 4 << 12;
    QTest::newRow("130 columns") << 130 << 12 << 2 << 6 << 16;
    QTest::newRow("130 columns, the number repeated") << 130 << 8 << 1 << 6 << 16;
}

// A table too wide to be read on one paper's width is printed in bands of its columns, each band's pages down the
// table before the next band's, every page led by the columns that name the rows; the type stays readable and
// every heading breaks between its words only.
void TestCmnTextDocumentPages::wideTablesPrintInBands()
{
    QFETCH(int, columns);
    QFETCH(int, rows);
    QFETCH(int, repeated);
    QFETCH(int, leastBands);
    QFETCH(int, mostBands);
    // The row's number, its name, then figures "row.column".
    Rows table{{QStringLiteral("#"), QStringLiteral("Name")}};
    QSet<QString> words{QStringLiteral("#"), QStringLiteral("Name")};
    for (int column = 2; column < columns; ++column) {
        table[0] << kHeadings[column % kHeadings.size()];
        words.unite(QSet<QString>::fromList(table[0].last().split(QLatin1Char(' '))));
    }
    for (int row = 1; row <= rows; ++row) {
        table << QStringList{QString::number(row), QStringLiteral("Animal%1").arg(row)};
        for (int column = 2; column < columns; ++column)
            table[row] << QStringLiteral("%1.%2").arg(row).arg(column);
        words.unite(QSet<QString>::fromList(table[row]));
    }
    const std::unique_ptr<QTextDocument> document = TableDocument(table, false);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::A4));
    CCmnTextDocumentPages pages;
    pages.SetDocument(document.get(), repeated);
    const int count = pages.PageCount(&printer);
    QVERIFY2(count >= 1, "no pages");

    QStringList firstPage;
    int bands = 0;
    int brokenHeadings = 0;
    int bandEnd = repeated; // the column after the last band's
    int lastRow = 0;        // the last row of the band so far
    for (int page = 1; page <= count; ++page) {
        const QString where = QStringLiteral("page %1 of %2: ").arg(page).arg(count);
        int firstColumn = columns;
        int lastColumn = -1;
        int firstRow = rows + 1;
        int pageLastRow = 0;
        qreal figuresLeft = 1e9;
        QMap<int, qreal> leadingAt; // the left of the row's last repeated column, by row
        int pageWidth = 0;
        const QVector<DrawnText> shown = ShownOnPage(&pages, &printer, page, &pageWidth);
        if (page == 1)
            firstPage = Texts(shown);
        for (const DrawnText& text : shown) {
            QVERIFY2(text.at.x() >= 0 && text.at.x() < pageWidth,
                     qPrintable(where + QStringLiteral("\"%1\" off the paper").arg(text.text)));
            QVERIFY2(text.points >= 6.0 - 0.01,
                     qPrintable(where + QStringLiteral("\"%1\" in %2 pt type").arg(text.text).arg(text.points)));
            for (const QString& word : text.text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
                QVERIFY2(words.contains(word), qPrintable(where + QStringLiteral("\"%1\" broken").arg(text.text)));
            if (!text.text.contains(QLatin1Char('.')) && !kHeadings.contains(text.text)
                && std::any_of(kHeadings.begin(), kHeadings.end(),
                               [&text](const QString& heading) { return heading.contains(text.text); }))
                ++brokenHeadings;
            // The cell's row and column, from its text.
            bool number = false;
            int row = text.text.toInt(&number);
            int column = 0;
            if (!number && text.text.startsWith(QLatin1String("Animal"))) {
                row = text.text.mid(6).toInt();
                column = 1;
            } else if (!number) {
                const QStringList figure = text.text.split(QLatin1Char('.'));
                if (figure.size() != 2)
                    continue; // a heading
                row = figure[0].toInt();
                column = figure[1].toInt();
            }
            if (column == repeated - 1) {
                leadingAt[row] = text.at.x();
            } else if (column >= repeated) {
                firstColumn = qMin(firstColumn, column);
                lastColumn = qMax(lastColumn, column);
                firstRow = qMin(firstRow, row);
                pageLastRow = qMax(pageLastRow, row);
                figuresLeft = qMin(figuresLeft, text.at.x());
            }
        }
        QVERIFY2(lastColumn >= firstColumn, qPrintable(where + "no figures"));
        if (firstColumn == bandEnd) { // over: the next band, from the table's top
            QVERIFY2(lastRow == 0 || lastRow == rows,
                     qPrintable(where + QStringLiteral("a band begins after row %1 of the last").arg(lastRow)));
            QVERIFY2(firstRow == 1, qPrintable(where + QStringLiteral("a band begins at row %1").arg(firstRow)));
            ++bands;
            bandEnd = lastColumn + 1;
        } else { // down: the band's next rows
            QVERIFY2(lastColumn + 1 == bandEnd,
                     qPrintable(where + QStringLiteral("columns %1 to %2 after a band that ended before %3")
                                            .arg(firstColumn).arg(lastColumn).arg(bandEnd)));
            QVERIFY2(firstRow == lastRow + 1,
                     qPrintable(where + QStringLiteral("row %1 after row %2").arg(firstRow).arg(lastRow)));
        }
        lastRow = pageLastRow;
        // The columns that name the rows on every page, left of the band.
        for (int row = firstRow; row <= pageLastRow; ++row) {
            QVERIFY2(leadingAt.contains(row), qPrintable(where + QStringLiteral("row %1 is not named").arg(row)));
            QVERIFY2(leadingAt[row] < figuresLeft, qPrintable(where + "the row's name is not left of the band"));
        }
    }
    QVERIFY2(bandEnd == columns && lastRow == rows,
             qPrintable(QStringLiteral("the pages end at column %1 row %2").arg(bandEnd).arg(lastRow)));
    QVERIFY2(bands >= leastBands && bands <= mostBands, qPrintable(QStringLiteral("%1 bands").arg(bands)));
    QVERIFY2(bands == 1 || brokenHeadings > 0, "no heading was narrowed: the table does not show the breaking");
    // The first page painted again after the last band's shows the same.
    QCOMPARE(Texts(ShownOnPage(&pages, &printer, 1)), firstPage);
}

QTEST_MAIN(TestCmnTextDocumentPages)
#include "tst_cmntextdocumentpages.moc"
