/*
 * Saves small drawings as raster images and as SVG and checks both the results and the refusals,
 * together with the helpers that read a drawing's kind from its name, complete a name, list the
 * file filters and ask before replacing a file. A save test hands the function from a Painter to
 * the code under test, then looks at the returned text, which is empty on success, and at what is
 * left in the folder. Failures are made for real: a locked folder, a limit on file size, a name
 * taken by something else, a full disk. A fresh temporary folder is made before each data row and
 * removed after it, so rows share no files.
 */
#include "CmnScratchMount.h"
#include "FileSizeLimit.h"
#include "NotAFileTarget.h"
#include "SvgPrintedSize.h"

#include "CmnDrawingFile.h"
#include "CmnMessageBox.h"
#include "CmnSaveImageParamsDialog.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>

// Lets the enum be a test data column: addColumn and QFETCH need a registered metatype. The macro
// has to stand at global scope, outside the namespace below.
Q_DECLARE_METATYPE(ECmnDrawingFileKind)

namespace {

// Compared exactly with the centre pixel of saved pictures, which works because PNG and a rendered
// SVG keep the colour unchanged. A lossy format would need a tolerance.
const QColor kPaint(200, 40, 30);

// Fills the device with the paint colour, then draws as many small squares of changing colours as asked (which
// makes a large file of any kind); counts its calls.
struct Painter
{
    // Tells a refusal made before any drawing (0) from a save that drew exactly once (1).
    int calls = 0;
    // Zero leaves one plain fill, which the pixel checks rely on; only the full disk test asks for
    // more.
    int squares = 0;

    // The returned function holds a pointer to this object, so the Painter must outlive it. It
    // gives false when painting cannot begin or end on the device, and the call is counted even
    // then.
    CmnDrawingPainter Function()
    {
        return [this](QPaintDevice* device) {
            ++calls;
            QPainter painter;
            if (!painter.begin(device))
                return false;
            painter.fillRect(QRect(0, 0, device->width(), device->height()), kPaint);
            // Positions wrap around the device: on 400 x 300, square 100 lands at x = 700 % 400 =
            // 300 and y = 1300 % 300 = 100. The unsigned product may wrap too, and only its low 24
            // bits choose the colour: square 0 is black, square 1 is (55, 121, 177). Neighbouring
            // squares thus differ strongly, which keeps compression from shrinking the file much.
            // The device must not be empty when squares are asked for.
            for (int i = 0; i < squares; ++i)
                painter.fillRect(QRect((i * 7) % device->width(), (i * 13) % device->height(), 3, 3),
                                 QColor::fromRgb(QRgb(0xff000000u | quint32(i) * 2654435761u)));
            return painter.end();
        };
    }
};

// A file that cannot be opened gives the same empty array as an empty file, so a comparison with
// non-empty bytes also shows that the file is there and readable.
QByteArray Contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces whatever the file held. A failed check here marks the test as failed but leaves only
// this helper; the calling test runs on.
void WriteFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(data), qint64(data.size()));
}

// Used both as input for completing names and as the entry expected in the filter list, so its
// wording must match the list to the letter.
QString PngFilter()
{
    return QStringLiteral("Portable Network Graphics files (*.png)");
}

} // namespace

// Qt Test runs the private slots as tests, except init and cleanup, which surround each data row,
// and the slots ending in _data, which supply the rows for the slot of the same name. A new test
// must be declared among the slots to be run; the helpers below them are not.
class TestCmnDrawingFile : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void kindOf_data();
    void kindOf();
    void completeName_data();
    void completeName();
    void filters();
    void saveRaster_data();
    void saveRaster();
    void rasterSizeRefused_data();
    void rasterSizeRefused();
    void rasterFormatWithoutWriter();
    void unwritableTargetKeepsOldFile_data();
    void unwritableTargetKeepsOldFile();
    void failedWriteKeepsOldFile_data();
    void failedWriteKeepsOldFile();
    void notAFileIsLeftAlone_data();
    void notAFileIsLeftAlone();
    void fullDiskKeepsOldFile_data();
    void fullDiskKeepsOldFile();
    void saveSvg();
    void svgSizeFollowsResolution_data();
    void svgSizeFollowsResolution();
    void confirmReplace_data();
    void confirmReplace();

private:
    // Only joins the names and creates nothing. It needs the folder made by init.
    QString Path(const QString& name) const { return dir->filePath(name); }
    // A file name inside a folder that cannot be written: a folder without write permission, or, where
    // permissions do not bind (root), a regular file taken for a folder.
    QString UnwritablePath(const QString& name);
    QString Save(bool svg, const QString& fileName, Painter* painter);

    QScopedPointer<QTemporaryDir> dir;
    // Texts of the message boxes shown during the current row, in order; the responder in
    // confirmReplace fills it.
    QStringList questions;
};

void TestCmnDrawingFile::init()
{
    dir.reset(new QTemporaryDir);
    QVERIFY(dir->isValid());
    questions.clear();
}

void TestCmnDrawingFile::cleanup()
{
    // Done here and not at the end of confirmReplace because a failed check leaves that test
    // early, while cleanup still runs. The responder points to this object and would otherwise go
    // on answering boxes in later tests.
    CmnSetMessageBoxResponder(nullptr);
    // A folder without write permission must be writable again to be removed.
    QFile::setPermissions(Path(QStringLiteral("locked")), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                                | QFileDevice::ExeOwner);
    // Must come after the permissions are restored, since this removes the folder and all it
    // holds. For tests that made no locked folder the call above just fails without effect.
    dir.reset();
}

// The result is "locked/out.png" where the lock holds and "afile/out.png" where it does not;
// callers tell the two apart by the start of the path.
QString TestCmnDrawingFile::UnwritablePath(const QString& name)
{
    const QString locked = Path(QStringLiteral("locked"));
    QDir().mkdir(locked);
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // Only a real attempt to create a file shows whether the lock holds, as the permission bits
    // read the same for root.
    QFile probe(locked + QStringLiteral("/probe"));
    if (!probe.open(QIODevice::WriteOnly))
        return locked + QLatin1Char('/') + name;
    probe.close();
    probe.remove();
    // The single byte is what the caller later compares to see that this file was not touched.
    WriteFile(Path(QStringLiteral("afile")), "x");
    return Path(QStringLiteral("afile/") + name);
}

// Both kinds get the same 40 x 30 pixels at 300 dpi, so one test body can serve a raster row and
// an SVG row. saveSvg checks this size, title and description in the file, so changing them here
// means changing them there.
QString TestCmnDrawingFile::Save(bool svg, const QString& fileName, Painter* painter)
{
    if (svg)
        return CmnSaveSvgDrawing(fileName, 40, 30, 300, QStringLiteral("Title"), QStringLiteral("Description"),
                                 painter->Function());
    return CmnSaveRasterDrawing(fileName, 40, 30, 300, 80, painter->Function());
}

void TestCmnDrawingFile::kindOf_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<ECmnDrawingFileKind>("kind");
    QTest::newRow("ps") << "a.ps" << ECmnDrawingFileKind::PostScript;
    QTest::newRow("PS") << "a.PS" << ECmnDrawingFileKind::PostScript;
    QTest::newRow("Ps") << "a.Ps" << ECmnDrawingFileKind::PostScript;
    QTest::newRow("pdf") << "a.pdf" << ECmnDrawingFileKind::Pdf;
    QTest::newRow("PDF") << "a.PDF" << ECmnDrawingFileKind::Pdf;
    QTest::newRow("svg") << "a.svg" << ECmnDrawingFileKind::Svg;
    QTest::newRow("SVG") << "a.SVG" << ECmnDrawingFileKind::Svg;
    QTest::newRow("png") << "a.png" << ECmnDrawingFileKind::Raster;
    QTest::newRow("PNG") << "a.PNG" << ECmnDrawingFileKind::Raster;
    QTest::newRow("jpeg") << "a.jpeg" << ECmnDrawingFileKind::Raster;
    QTest::newRow("tif") << "a.tif" << ECmnDrawingFileKind::Raster;
    // Anything but ps, pdf and svg counts as raster, even a name without a suffix; whether a
    // writer exists for it is found out only on saving.
    QTest::newRow("no suffix") << "a" << ECmnDrawingFileKind::Raster;
    // The suffix must be taken from the last part of the path: a search for the last dot in the
    // whole string would find "pdf/a" here.
    QTest::newRow("pdf folder") << "charts.pdf/a" << ECmnDrawingFileKind::Raster;
}

void TestCmnDrawingFile::kindOf()
{
    QFETCH(QString, name);
    QFETCH(ECmnDrawingFileKind, kind);
    QCOMPARE(CmnDrawingFileKindOf(name), kind);
}

void TestCmnDrawingFile::completeName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("expected");
    const QString pdf = QStringLiteral("PDF files (*.pdf)");
    QTest::newRow("bare under pdf") << "chart" << pdf << "chart.pdf";
    QTest::newRow("bare under png") << "chart" << PngFilter() << "chart.png";
    QTest::newRow("bare under svg") << "chart" << "Scaled Vector Graphics files (*.svg)" << "chart.svg";
    // A filter that names no suffix falls back to PDF.
    QTest::newRow("bare under a filter without suffix") << "chart" << "All files (*)" << "chart.pdf";
    // A known suffix in the name wins over the chosen filter, and its case is kept.
    QTest::newRow("upper-case known suffix kept") << "chart.PNG" << pdf << "chart.PNG";
    QTest::newRow("svg kept under pdf") << "chart.svg" << pdf << "chart.svg";
    QTest::newRow("ps kept under png") << "chart.ps" << PngFilter() << "chart.ps";
    // "chart" is no known suffix, so it counts as part of the name and the filter's suffix is
    // added, not swapped in.
    QTest::newRow("unknown suffix completed") << "my.chart" << pdf << "my.chart.pdf";
    QTest::newRow("dotted folder") << "/tmp/v1.2/chart" << PngFilter() << "/tmp/v1.2/chart.png";
}

void TestCmnDrawingFile::completeName()
{
    QFETCH(QString, name);
    QFETCH(QString, filter);
    QFETCH(QString, expected);
    // Without a PNG writer, png is not sure to be a known suffix, and the rows that use it would
    // fail for no fault of the completion.
    if (!QImageWriter::supportedImageFormats().contains("png"))
        QSKIP("PNG is not installed");
    QCOMPARE(CmnCompleteDrawingFileName(name, filter), expected);
}

void TestCmnDrawingFile::filters()
{
    QStringList known;
    const QStringList filters = CmnDrawingFileFilters(&known);
    // PDF, SVG and PostScript are there whatever image plugins are installed; the raster filters
    // in between depend on them, so only the ends of the list are pinned.
    QVERIFY(filters.size() >= 3);
    QCOMPARE(filters.first(), QStringLiteral("PDF files (*.pdf)"));
    QCOMPARE(filters.mid(filters.size() - 2),
             (QStringList{"Scaled Vector Graphics files (*.svg)", "PostScript files (*.ps)"}));
    // The list of suffixes is an optional extra result and must not change the filters.
    QCOMPARE(CmnDrawingFileFilters(), filters);
    for (const char* suffix : {"pdf", "svg", "ps"})
        QVERIFY2(known.contains(QLatin1String(suffix)), suffix);
    for (const QByteArray& format : QImageWriter::supportedImageFormats())
        QVERIFY2(known.contains(QString::fromLatin1(format).toLower()), format.constData());
    if (QImageWriter::supportedImageFormats().contains("png")) {
        QVERIFY(known.contains(QStringLiteral("png")));
        QVERIFY(filters.contains(PngFilter()));
    }
    // The suffixes are kept in lower case, which is why the writer's format names are lowered
    // before the lookup above.
    for (const QString& suffix : known)
        QCOMPARE(suffix, suffix.toLower());
}

void TestCmnDrawingFile::saveRaster_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("png") << "out.png";
    QTest::newRow("PNG") << "out.PNG";
}

void TestCmnDrawingFile::saveRaster()
{
    QFETCH(QString, name);
    if (!QImageWriter::supportedImageFormats().contains("png"))
        QSKIP("PNG is not installed");
    Painter painter;
    const QString path = Path(name);
    // An old file is in the way on purpose, so that success means it was replaced.
    WriteFile(path, "old picture");
    QCOMPARE(CmnSaveRasterDrawing(path, 40, 30, 300, 80, painter.Function()), QString());
    QCOMPARE(painter.calls, 1);
    QImageReader reader(path);
    QCOMPARE(reader.format(), QByteArray("png"));
    const QImage image = reader.read();
    QCOMPARE(image.size(), QSize(40, 30));
    QCOMPARE(QColor(image.pixel(20, 15)), kPaint);
    // The density is held in whole dots per metre: 300 / 0.0254 = 11811.02 becomes 11811, which
    // times 0.0254 gives 299.9994. Hence the rounding before the comparison.
    QCOMPARE(qRound(image.dotsPerMeterX() * 0.0254), 300);
    QCOMPARE(qRound(image.dotsPerMeterY() * 0.0254), 300);
    // Hidden files are listed too, so a temporary file left behind under a dotted name would show.
    // The name must also keep its case, as in "out.PNG".
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
}

void TestCmnDrawingFile::rasterSizeRefused_data()
{
    const qint64 side = CCmnSaveImageParamsDialog::kMaxRasterSide;
    QTest::addColumn<qint64>("width");
    QTest::addColumn<qint64>("height");
    // The other side is only 10, so the pixel count stays small and the limit on a single side
    // alone must refuse it. The casts on the constants matter: a value must have exactly the type
    // of its column.
    QTest::newRow("too wide") << side + 1 << qint64(10);
    QTest::newRow("too high") << qint64(10) << side + 1;
    // Each side is just within its own limit; only the product is too large.
    QTest::newRow("too many pixels") << side << side;
    QTest::newRow("no width") << qint64(0) << qint64(10);
    QTest::newRow("negative height") << qint64(10) << qint64(-5);
}

void TestCmnDrawingFile::rasterSizeRefused()
{
    QFETCH(qint64, width);
    QFETCH(qint64, height);
    Painter painter;
    const QString path = Path(QStringLiteral("big.png"));
    const QString error = CmnSaveRasterDrawing(path, width, height, 300, 80, painter.Function());
    QCOMPARE(error, QStringLiteral("Failed to save to '%1': an image of %2 x %3 pixels cannot be made.")
                        .arg(QDir::toNativeSeparators(path))
                        .arg(width)
                        .arg(height));
    // The size is refused before the painter is called, so no image is made for nothing.
    QCOMPARE(painter.calls, 0);
    QVERIFY(QDir(dir->path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

void TestCmnDrawingFile::rasterFormatWithoutWriter()
{
    // One suffix no writer knows, and no suffix at all.
    for (const QString& name : {QStringLiteral("x.qqq"), QStringLiteral("x")}) {
        Painter painter;
        const QString error = CmnSaveRasterDrawing(Path(name), 40, 30, 300, 80, painter.Function());
        QVERIFY2(error.startsWith(QStringLiteral("Failed to save to '%1': ").arg(QDir::toNativeSeparators(Path(name)))),
                 qPrintable(error));
        // Some reason must follow the prefix, but its words are left open. Native separators
        // change characters, not the length, so the plain path serves here.
        QVERIFY(error.size() > QStringLiteral("Failed to save to '%1': ").arg(Path(name)).size());
        QVERIFY(QDir(dir->path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
    // An old file of that name stays as it was.
    WriteFile(Path(QStringLiteral("x.qqq")), "old");
    Painter painter;
    QVERIFY(!CmnSaveRasterDrawing(Path(QStringLiteral("x.qqq")), 40, 30, 300, 80, painter.Function()).isEmpty());
    QCOMPARE(Contents(Path(QStringLiteral("x.qqq"))), QByteArray("old"));
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"x.qqq"});
}

void TestCmnDrawingFile::unwritableTargetKeepsOldFile_data()
{
    QTest::addColumn<bool>("svg");
    QTest::addColumn<QString>("name");
    QTest::newRow("png") << false << "out.png";
    QTest::newRow("svg") << true << "out.svg";
}

void TestCmnDrawingFile::unwritableTargetKeepsOldFile()
{
    QFETCH(bool, svg);
    QFETCH(QString, name);
    if (!svg && !QImageWriter::supportedImageFormats().contains("png"))
        QSKIP("PNG is not installed");
    const QString path = UnwritablePath(name);
    // The old file, where the folder holds one: written before the folder was locked.
    const QString locked = Path(QStringLiteral("locked"));
    // In the other case the path leads through a regular file, so no old file can exist under it.
    const bool lockedFolder = path.startsWith(locked + QLatin1Char('/'));
    if (lockedFolder) {
        // The folder is opened just long enough to put the old file in, then locked again before
        // the save. The old file itself stays writable, so a save that overwrote it in place would
        // get through; the error expected below shows that saving needs to write to the folder.
        QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        WriteFile(path, "old contents");
        QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    Painter painter;
    const QString error = Save(svg, path, &painter);
    QVERIFY2(error.startsWith(QStringLiteral("Failed to save to '%1': ").arg(QDir::toNativeSeparators(path))),
             qPrintable(error));
    if (lockedFolder) {
        QCOMPARE(Contents(path), QByteArray("old contents"));
        QCOMPARE(QDir(locked).entryList(QDir::Files | QDir::Hidden), QStringList{name});
    } else {
        // The regular file taken for a folder must not have been replaced by a real folder or a
        // drawing.
        QCOMPARE(Contents(Path(QStringLiteral("afile"))), QByteArray("x"));
    }
}

void TestCmnDrawingFile::failedWriteKeepsOldFile_data()
{
    QTest::addColumn<bool>("svg");
    QTest::addColumn<QString>("name");
    QTest::newRow("png") << false << "out.png";
    QTest::newRow("svg") << true << "out.svg";
}

void TestCmnDrawingFile::failedWriteKeepsOldFile()
{
    QFETCH(bool, svg);
    QFETCH(QString, name);
    if (!svg && !QImageWriter::supportedImageFormats().contains("png"))
        QSKIP("PNG is not installed");
    const QString path = Path(name);
    // Written before the limit is set; its 12 bytes would fit under the 40 in any case.
    WriteFile(path, "old contents");
    Painter painter;
    // Declared outside the inner scope so that it outlives the limit, which is meant to cover the
    // save alone and not the checks after it.
    QString error;
    {
        // Any file grows no further than 40 bytes: the new file fails part way, whoever runs the test.
        FileSizeLimit limit(40);
        error = Save(svg, path, &painter);
    }
    QVERIFY2(error.startsWith(QStringLiteral("Failed to save to '%1': ").arg(QDir::toNativeSeparators(path))),
             qPrintable(error));
    QCOMPARE(Contents(path), QByteArray("old contents"));
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
}

void TestCmnDrawingFile::notAFileIsLeftAlone_data()
{
    QTest::addColumn<bool>("svg");
    QTest::addColumn<QString>("name");
    QTest::addColumn<ENotAFile>("notAFile");
    for (const auto& kind : NotAFileKinds()) {
        // Four rows for each kind of obstacle: three raster suffixes and the SVG one, as the two
        // save functions are separate ways in.
        for (const char* suffix : {"png", "jpg", "bmp"})
            QTest::addRow("%s, %s", suffix, kind.second) << false << QStringLiteral("taken.") + suffix << kind.first;
        QTest::addRow("svg, %s", kind.second) << true << "taken.svg" << kind.first;
    }
}

// A name that is taken by a FIFO, a device or a folder is refused and stays as it was: a saved drawing would
// replace it.
void TestCmnDrawingFile::notAFileIsLeftAlone()
{
    QFETCH(bool, svg);
    QFETCH(QString, name);
    QFETCH(ENotAFile, notAFile);
    if (!svg && !QImageWriter::supportedImageFormats().contains(QFileInfo(name).suffix().toLatin1()))
        QSKIP("the image format is not installed");
    const QString path = Path(name);
    MAKE_NOT_A_FILE(notAFile, path);
    Painter painter;
    const QString error = Save(svg, path, &painter);
    // One arg call fills both places marked %1, so the path appears twice.
    QCOMPARE(error, QStringLiteral("Failed to save to '%1': %1 is not a file").arg(QDir::toNativeSeparators(path)));
    QVERIFY2(IsStillNotAFile(notAFile, path), "replaced");
    // FIFOs and devices are listed only with the System flag. Without it the name would be missing
    // from the list, and with an extra entry a leftover of the save would show.
    QCOMPARE(QDir(dir->path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{name});
}

void TestCmnDrawingFile::fullDiskKeepsOldFile_data()
{
    QTest::addColumn<bool>("svg");
    QTest::addColumn<QString>("name");
    QTest::newRow("png") << false << "chart.png";
    QTest::newRow("svg") << true << "chart.svg";
}

// A drawing larger than the room left on a nearly full disk is refused in the words of a full disk, naming the
// file, and the file saved before stays as it was: the SVG generator takes a short write for a whole one.
void TestCmnDrawingFile::fullDiskKeepsOldFile()
{
    QFETCH(bool, svg);
    QFETCH(QString, name);
    if (!svg && !QImageWriter::supportedImageFormats().contains("png"))
        QSKIP("PNG is not installed");
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    // Mounted over the temporary folder, so paths inside it now lie on the small disk. Being
    // declared after the folder, it is destroyed first, before the folder is removed.
    CmnScratchMount disk(scratch.path(), "size=256k");
    if (!disk.IsMounted())
        QSKIP("no file system of its own can be mounted here");
    const QString path = scratch.filePath(name);
    WriteFile(path, "old drawing");
    // 248 KB of the 256 KB are taken, the old drawing's page among them.
    WriteFile(scratch.filePath(QStringLiteral("filler")), QByteArray(244 * 1024, 'x'));
    Painter painter;
    // About 8 KB are left of the 256. In the SVG each of the 20000 squares takes at least several
    // bytes, and the scattered colours keep the PNG large, so neither kind fits.
    painter.squares = 20000;
    const QString error =
        svg ? CmnSaveSvgDrawing(path, 400, 300, 300, QStringLiteral("Title"), QString(), painter.Function())
            : CmnSaveRasterDrawing(path, 400, 300, 300, 100, painter.Function());
    QCOMPARE(error, QStringLiteral("Failed to save to '%1': The disk is full: %1 was not saved; the previous version "
                                   "is unchanged.")
                        .arg(QDir::toNativeSeparators(path)));
    QCOMPARE(Contents(path), QByteArray("old drawing"));
    // Entries come sorted by name, so "chart" stands before "filler"; a new name in the data rows
    // has to keep that order.
    QCOMPARE(QDir(scratch.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{name, "filler"}));
}

void TestCmnDrawingFile::saveSvg()
{
    Painter painter;
    const QString path = Path(QStringLiteral("out.svg"));
    WriteFile(path, "old drawing");
    QCOMPARE(Save(true, path, &painter), QString());
    QCOMPARE(painter.calls, 1);
    QSvgRenderer renderer(path);
    QVERIFY(renderer.isValid());
    QCOMPARE(renderer.viewBox(), QRect(0, 0, 40, 30));
    const QByteArray svg = Contents(path);
    QVERIFY(svg.contains("<title>Title</title>"));
    QVERIFY(svg.contains("<desc>Description</desc>"));
    // As large as the view box, so the drawing is rendered one to one. The white fill comes first
    // so that a pixel the SVG leaves undrawn cannot pass for the paint colour.
    QImage image(40, 30, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter onImage(&image);
    renderer.render(&onImage);
    onImage.end();
    QCOMPARE(QColor(image.pixel(20, 15)), kPaint);

    // A drawing that fails leaves the file as it was.
    const QByteArray written = Contents(path);
    // This painter fails at once without touching the device, so the error must come from its
    // return value and not from writing the file.
    const QString error =
        CmnSaveSvgDrawing(path, 40, 30, 300, QString(), QString(), [](QPaintDevice*) { return false; });
    QCOMPARE(error, QStringLiteral("Failed to save to '%1': the drawing could not be made.")
                        .arg(QDir::toNativeSeparators(path)));
    QCOMPARE(Contents(path), written);
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"out.svg"});
}

void TestCmnDrawingFile::svgSizeFollowsResolution_data()
{
    QTest::addColumn<QSize>("pixels");
    QTest::addColumn<int>("dotsPerInch");
    // The first two rows have the same pixels and differ only in resolution: 1024 pixels are 86.7
    // mm wide at 300 dpi but 270.9 mm at 96 dpi. The last row is about 100 x 50 mm, as 4724 / 1200
    // * 25.4 = 99.99.
    QTest::newRow("300 dpi") << QSize(1024, 716) << 300;
    QTest::newRow("96 dpi") << QSize(1024, 716) << 96;
    QTest::newRow("72 dpi") << QSize(40, 30) << 72;
    QTest::newRow("1200 dpi") << QSize(4724, 2362) << 1200;
}

// A drawing opened in another program has the size it was saved for: its pixels at the chosen resolution
// (1024 x 716 at 300 dpi are 86.7 x 60.6 mm).
void TestCmnDrawingFile::svgSizeFollowsResolution()
{
    QFETCH(QSize, pixels);
    QFETCH(int, dotsPerInch);
    Painter painter;
    const QString path = Path(QStringLiteral("out.svg"));
    QCOMPARE(CmnSaveSvgDrawing(path, pixels.width(), pixels.height(), dotsPerInch, QString(), QString(),
                               painter.Function()),
             QString());
    QString message;
    QVERIFY2(SvgPrintedAt(path, pixels, dotsPerInch, &message), qPrintable(message));
    // The view box stays in pixels at every resolution; only the printed size may follow it.
    QCOMPARE(QSvgRenderer(path).viewBox(), QRect(QPoint(0, 0), pixels));
}

void TestCmnDrawingFile::confirmReplace_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<bool>("expected");
    // Nothing is there to replace, so the answer is yes without a question, even though the
    // responder would decline.
    QTest::newRow("no such file") << false << false << true;
    QTest::newRow("existing file kept") << true << false << false;
    QTest::newRow("existing file replaced") << true << true << true;
}

void TestCmnDrawingFile::confirmReplace()
{
    QFETCH(bool, exists);
    QFETCH(bool, yes);
    QFETCH(bool, expected);
    // The angle brackets show whether the name is escaped in the rich text of the question.
    const QString path = Path(QStringLiteral("a<b>.png"));
    if (exists)
        WriteFile(path, "old");
    // Stands in for the user, so the test does not wait on an open box. It clicks the real Yes
    // button, or closes the box without choosing, which has to count as a no.
    CmnSetMessageBoxResponder([this, yes](CCmnMessageBoxEx* box) {
        questions.append(box->text());
        if (yes && box->button(QMessageBox::Yes))
            box->button(QMessageBox::Yes)->click();
        else
            box->close();
    });
    QCOMPARE(CmnConfirmReplaceFile(nullptr, path), expected);
    if (exists)
        QCOMPARE(questions, QStringList{"<p>a&lt;b&gt;.png already exists.</p><p>Do you want to replace it?</p>"});
    else
        QVERIFY(questions.isEmpty());
    // The function only asks: even after a yes the old file is still there, and replacing it is
    // left to the save.
    QCOMPARE(QFile::exists(path), exists);
}

// The message boxes need a widget application, which this main function sets up. The include after
// it is needed because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestCmnDrawingFile)
#include "tst_cmndrawingfile.moc"
