/*
 * Checks how a picture is loaded, adjusted by brightness, contrast and gamma, cached as a pixmap,
 * fitted to an area and edited through its control. The tests read one sample PNG that
 * initTestCase writes into a temporary folder, so that step must succeed before the others mean
 * anything. Level arithmetic is tested first on bare images, then through CmnPicture with its
 * cache key, and last through the sliders of CCmnPicCtrl. Settings and the pixmap cache are
 * process-wide, so they are renewed before each test function and each data row.
 */
#include "CmnAppSettings.h"
#include "CmnLabel.h"
#include "CmnPageTestHelpers.h"
#include "CmnPictureCtrl.h"
#include "CmnPushButton.h"

#include <QPixmapCache>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A built-in resource of Qt's own style.
const QString kResourcePicture = QStringLiteral(":/qt-project.org/styles/commonstyle/images/standardbutton-apply-16.png");

// Three by two pixels, so that a test can look at the last pixel of the second row and not just at
// the first one.
QImage GreyImage(int value, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(3, 2, format);
    image.fill(QColor(value, value, value));
    return image;
}

} // namespace

class TestCmnPictureCtrl : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void adjustLevels_data();
    void adjustLevels();
    void adjustLevelsKeepsChannelsApart();
    void neutralLevelsCopyTheImage();
    void levelSettersClamp_data();
    void levelSettersClamp();
    void pixmapIsSharedThroughTheCache();
    void pathsHoldingMarkersKeepTheirOwnPixmaps();
    void fitToSize_data();
    void fitToSize();
    void selectAndRemove();
    void unreadableFileIsRefused_data();
    void unreadableFileIsRefused();
    void slidersAdjustThePicture();
    void resourcePictureHasNoCaption();

private:
    // Removed with its content when the test object goes, so the files the tests write need no
    // cleanup of their own.
    QTemporaryDir dir;
    QString picturePath;
};

// The sample is 8 x 4 in one colour with three different channels, except for the corner at (0,
// 0). The odd corner makes a flipped or shifted load visible, while tests of the levels read
// pixels away from it. PNG is lossless, so the values come back exactly.
void TestCmnPictureCtrl::initTestCase()
{
    QVERIFY(dir.isValid());
    picturePath = dir.filePath(QStringLiteral("sample.png"));
    QImage image(8, 4, QImage::Format_RGB32);
    image.fill(QColor(100, 150, 200));
    image.setPixelColor(0, 0, QColor(10, 20, 30));
    QVERIFY(image.save(picturePath));
}

void TestCmnPictureCtrl::cleanupTestCase()
{
    CmnDeleteAppSettings();
}

// Qt Test runs this before each data row too. The cache must be emptied because the tests share
// picturePath: a pixmap left by an earlier one under the same key would be found without the file
// being read.
void TestCmnPictureCtrl::init()
{
    // The settings of the previous run are dropped before new ones are made, so a folder stored by
    // one test is not seen by the next.
    CmnDeleteAppSettings();
    CmnCreateAppSettings();
    QPixmapCache::clear();
}

// The expected values follow three steps in this order. Brightness adds that percentage of 255,
// contrast scales the distance from 127, and gamma raises value / 255 to the power 100 / gamma.
// After each step the value stays within 0 to 255, and fractions are cut off.
void TestCmnPictureCtrl::adjustLevels_data()
{
    QTest::addColumn<int>("brightness");
    QTest::addColumn<int>("contrast");
    QTest::addColumn<int>("gamma");
    QTest::addColumn<int>("in");
    QTest::addColumn<int>("out");

    QTest::newRow("neutral") << 0 << 100 << 100 << 128 << 128;
    QTest::newRow("full brightness") << 100 << 100 << 100 << 3 << 255;
    QTest::newRow("no brightness") << -100 << 100 << 100 << 250 << 0;
    // 10 percent of 255 is 25.5, cut to 25, so 100 becomes 125.
    QTest::newRow("brightness 10") << 10 << 100 << 100 << 100 << 125;
    // The offset is -2.55 and becomes -2, giving 98; rounding down to -3 would give 97.
    QTest::newRow("brightness truncates toward zero") << -1 << 100 << 100 << 100 << 98;
    QTest::newRow("contrast 0") << 0 << 0 << 100 << 240 << 127;
    // 128 lies 1 above the middle of 127, and five times that gives 132.
    QTest::newRow("contrast 500") << 0 << 500 << 100 << 128 << 132;
    QTest::newRow("contrast 200") << 0 << 200 << 100 << 100 << 73;
    // 60 lies 67 below 127; one and a half times that is -100.5, cut to -100, hence 27. Rounding
    // down would give 26.
    QTest::newRow("contrast truncates toward zero") << 0 << 150 << 100 << 60 << 27;
    QTest::newRow("gamma 10") << 0 << 100 << 10 << 128 << 0;
    // The exponent is 100 / 500 = 0.2, and 255 * (128 / 255) ^ 0.2 is about 222.2.
    QTest::newRow("gamma 500") << 0 << 100 << 500 << 128 << 222;
    QTest::newRow("gamma keeps white") << 0 << 100 << 50 << 255 << 255;
    // Tells the order of the steps: 0 is first raised to 255 and then flattened to 127. With
    // contrast first the result would be 127 + 255, held at 255.
    QTest::newRow("brightness then contrast") << 100 << 0 << 100 << 0 << 127;
    QTest::newRow("brightness then gamma") << -100 << 100 << 500 << 200 << 0;
    // Contrast flattens 30 to 127, which gamma lifts to 221.8, cut to 221. With gamma first,
    // contrast 0 would leave 127.
    QTest::newRow("contrast then gamma") << 0 << 0 << 500 << 30 << 221;
    // 100 + 25 = 125, then 127 - 2 * 2 = 123, then 255 * (123 / 255) ^ 2 = 59.3, cut to 59.
    QTest::newRow("all three") << 10 << 200 << 50 << 100 << 59;
    // Gives the same result as the gamma 10 row, the lowest gamma the setters store.
    QTest::newRow("levels out of range are held") << 0 << 100 << -5 << 128 << 0;
}

// Runs each row through three pixel formats, since an indexed image is adjusted in its colour
// table and not in its pixels.
void TestCmnPictureCtrl::adjustLevels()
{
    QFETCH(int, brightness);
    QFETCH(int, contrast);
    QFETCH(int, gamma);
    QFETCH(int, in);
    QFETCH(int, out);
    const QColor expected(out, out, out);

    // True colour, with and without alpha, and indexed.
    const QImage rgb = AdjustPictureLevels(GreyImage(in), brightness, contrast, gamma);
    QCOMPARE(rgb.pixelColor(2, 1), expected);

    QImage translucent(2, 2, QImage::Format_ARGB32);
    translucent.fill(qRgba(in, in, in, 0x40));
    const QImage opaque = AdjustPictureLevels(translucent, brightness, contrast, gamma);
    // Neutral levels hand back the image with its alpha and format, as neutralLevelsCopyTheImage
    // checks, so the opaque result is expected only when some level differs from neutral.
    if (brightness != 0 || contrast != 100 || gamma != 100) {
        QCOMPARE(opaque.format(), QImage::Format_RGB32);
        QCOMPARE(opaque.pixel(1, 1), qRgb(out, out, out));
    }

    QImage indexed(2, 2, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(0, 0, 0), qRgb(in, in, in)});
    indexed.fill(1);
    const QImage adjusted = AdjustPictureLevels(indexed, brightness, contrast, gamma);
    QCOMPARE(adjusted.format(), QImage::Format_Indexed8);
    // The pixel keeps its index; just the colour behind index 1 has changed.
    QCOMPARE(adjusted.pixelIndex(0, 0), 1);
    QCOMPARE(adjusted.color(1), qRgb(out, out, out));
}

void TestCmnPictureCtrl::adjustLevelsKeepsChannelsApart()
{
    QImage image(1, 1, QImage::Format_RGB32);
    image.setPixel(0, 0, qRgb(10, 20, 30));
    // Each channel gets the same offset of 25 from its own value. Grey images cannot show a mix-up
    // of channels, as their three are equal.
    QCOMPARE(AdjustPictureLevels(image, 10, 100, 100).pixel(0, 0), qRgb(35, 45, 55));
}

// Neutral is brightness 0 with contrast and gamma 100. The half-transparent pixel shows that alpha
// survives, which it does not once a level is changed.
void TestCmnPictureCtrl::neutralLevelsCopyTheImage()
{
    QImage image(2, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(1, 2, 3, 4));
    image.setPixel(1, 0, qRgba(200, 100, 50, 255));
    const QImage copy = AdjustPictureLevels(image, 0, 100, 100);
    QCOMPARE(copy, image);
    QCOMPARE(copy.format(), QImage::Format_ARGB32);
}

void TestCmnPictureCtrl::levelSettersClamp_data()
{
    QTest::addColumn<int>("level"); // 0 brightness, 1 contrast, 2 gamma
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("stored");
    QTest::newRow("brightness above") << 0 << 150 << 100;
    QTest::newRow("brightness below") << 0 << -101 << -100;
    QTest::newRow("contrast below") << 1 << -3 << 0;
    QTest::newRow("contrast above") << 1 << 900 << 500;
    QTest::newRow("gamma below") << 2 << 0 << 10;
    QTest::newRow("gamma above") << 2 << 501 << 500;
    QTest::newRow("gamma within") << 2 << 70 << 70;
}

// One body serves the three levels: set and get pick the setter and the field by the level column.
// After the clamping it checks when a loaded pixmap is dropped.
void TestCmnPictureCtrl::levelSettersClamp()
{
    QFETCH(int, level);
    QFETCH(int, value);
    QFETCH(int, stored);
    CmnPicture picture;
    picture.SetPath(picturePath);
    const auto set = [&](int v) {
        if (level == 0)
            picture.SetBrightness(v);
        else if (level == 1)
            picture.SetContrast(v);
        else
            picture.SetGamma(v);
    };
    const auto get = [&] { return level == 0 ? picture.brightness : level == 1 ? picture.contrast : picture.gamma; };

    set(value);
    QCOMPARE(get(), stored);
    // The pixmap is loaded only on this call, so it must come before the checks of what the
    // setters keep or reset.
    picture.EnsurePixmap();
    QVERIFY(!picture.pixmap.isNull());
    // Setting the stored value again keeps the pixmap; another value resets it.
    set(stored);
    QVERIFY(!picture.pixmap.isNull());
    set(stored == 100 ? 99 : 100);
    // The other value is 100, or 99 where 100 is already stored. Both lie within the range of all
    // three levels, so neither can be clamped back to the stored value and leave the pixmap in
    // place.
    QVERIFY(picture.pixmap.isNull());
}

// Two pictures with the same path and levels must end up with one pixmap, while a changed level
// must lead to another.
void TestCmnPictureCtrl::pixmapIsSharedThroughTheCache()
{
    CmnPicture first;
    first.SetPath(picturePath);
    // The key is the path followed by the levels, here at their defaults, so a picture under other
    // levels gets its own entry.
    QCOMPARE(first.CacheKey(), picturePath + QStringLiteral(",0,100,100"));
    first.EnsurePixmap();
    QVERIFY(!first.pixmap.isNull());
    QImage expected(picturePath);
    // Both sides are brought to one format first, because a pixmap may hold its pixels in another
    // format than the file's image.
    QCOMPARE(first.pixmap.toImage().convertToFormat(QImage::Format_RGB32),
             expected.convertToFormat(QImage::Format_RGB32));

    CmnPicture second;
    second.SetPath(picturePath);
    second.EnsurePixmap();
    // Equal cacheKey values mean that both pixmaps share the same pixel data, not merely the same
    // content.
    QCOMPARE(second.pixmap.cacheKey(), first.pixmap.cacheKey());

    second.SetContrast(0);
    second.EnsurePixmap();
    QVERIFY(second.pixmap.cacheKey() != first.pixmap.cacheKey());
    // Contrast 0 takes 100, 150 and 200 alike to 127.
    QCOMPARE(second.pixmap.toImage().pixelColor(3, 3), QColor(127, 127, 127));

    CmnPicture missing;
    missing.SetPath(dir.filePath(QStringLiteral("absent.png")));
    missing.EnsurePixmap();
    // A file that is not there leaves the pixmap null.
    QVERIFY(missing.pixmap.isNull());
}

void TestCmnPictureCtrl::pathsHoldingMarkersKeepTheirOwnPixmaps()
{
    // "level%2.png" at brightness 0 must not share the cache entry of "level0.png".
    const QString marked = dir.filePath(QStringLiteral("level%2.png"));
    const QString plain = dir.filePath(QStringLiteral("level0.png"));
    QVERIFY(GreyImage(40).save(marked));
    QVERIFY(GreyImage(220).save(plain));

    CmnPicture first;
    first.SetPath(marked);
    // With a key filled in by successive arg() calls, the %2 in the path would take the brightness
    // and give "level0.png,0,100,100", the key of the other file. The second picture would then
    // show grey 40 instead of 220.
    QCOMPARE(first.CacheKey(), marked + QStringLiteral(",0,100,100"));
    first.EnsurePixmap();
    CmnPicture second;
    second.SetPath(plain);
    second.EnsurePixmap();
    QCOMPARE(first.pixmap.toImage().pixelColor(0, 0), QColor(40, 40, 40));
    QCOMPARE(second.pixmap.toImage().pixelColor(0, 0), QColor(220, 220, 220));
}

// A picture that is too large shrinks until both sides fit; a smaller one grows until one side
// touches. For 300 x 600 in 100 x 100 the height decides: 600 to 100 is a sixth, so the width
// becomes 50.
void TestCmnPictureCtrl::fitToSize_data()
{
    QTest::addColumn<QSize>("source");
    QTest::addColumn<QSize>("current");
    QTest::addColumn<QSize>("area");
    QTest::addColumn<QSize>("expected");

    QTest::newRow("too wide") << QSize(200, 100) << QSize(200, 100) << QSize(100, 100) << QSize(100, 50);
    QTest::newRow("too wide and tall, wider") << QSize(400, 200) << QSize(400, 200) << QSize(100, 100)
                                              << QSize(100, 50);
    QTest::newRow("too wide and tall, taller") << QSize(300, 600) << QSize(300, 600) << QSize(100, 100)
                                               << QSize(50, 100);
    QTest::newRow("too tall") << QSize(50, 200) << QSize(50, 200) << QSize(100, 100) << QSize(25, 100);
    QTest::newRow("small, grows to width") << QSize(40, 10) << QSize(40, 10) << QSize(100, 100) << QSize(100, 25);
    QTest::newRow("small, grows to height") << QSize(10, 40) << QSize(10, 40) << QSize(100, 100) << QSize(25, 100);
    // A small picture with the same ratio as the area stays as it is, unlike the two rows above,
    // where the ratios differ.
    QTest::newRow("small, same ratio kept") << QSize(50, 50) << QSize(50, 50) << QSize(100, 100) << QSize(50, 50);
    QTest::newRow("touching kept") << QSize(100, 30) << QSize(100, 30) << QSize(100, 100) << QSize(100, 30);
    QTest::newRow("empty area") << QSize(100, 30) << QSize(100, 30) << QSize(0, 100) << QSize();
}

void TestCmnPictureCtrl::fitToSize()
{
    QFETCH(QSize, source);
    QFETCH(QSize, current);
    QFETCH(QSize, area);
    QFETCH(QSize, expected);
    QPixmap sourcePixmap(source);
    sourcePixmap.fill(Qt::red);
    QPixmap currentPixmap(current);
    const QPixmap fitted = CmnFitPictureToSize(sourcePixmap, currentPixmap, area);
    // A null pixmap has the size 0 x 0, whereas QSize() is -1 x -1, so the null case is mapped to
    // QSize() to match the empty area row.
    QCOMPARE(fitted.isNull() ? QSize() : fitted.size(), expected);
}

// Follows one control from empty through a chosen file back to empty. The Remove button and the
// sliders are enabled just while there is a picture.
void TestCmnPictureCtrl::selectAndRemove()
{
    QWidget page;
    CCmnPicCtrl ctrl(&page, nullptr, QString(), QStringLiteral("Picture"));
    // The page takes over the layout and becomes the parent of the widgets in it. It is declared
    // before the control and so outlives it.
    page.setLayout(ctrl.Container());
    QVERIFY(!ctrl.RemoveButton()->isEnabled());
    QVERIFY(!ctrl.BrightnessSlider()->isEnabled());

    // Levels without a path: choosing a file must replace the path alone and leave 20 and 80
    // standing.
    CmnPicture start;
    start.SetBrightness(20);
    start.SetGamma(80);
    ctrl.SetPicture(start);
    QVERIFY(ctrl.SelectPictureFile(picturePath));
    QCOMPARE(ctrl.Picture().path, picturePath);
    QCOMPARE(ctrl.Picture().brightness, 20); // the levels are kept
    QCOMPARE(ctrl.Picture().gamma, 80);
    QVERIFY(!ctrl.Picture().pixmap.isNull());
    QCOMPARE(ctrl.PixmapWidget()->Caption(), QStringLiteral("sample.png"));
    QVERIFY(ctrl.RemoveButton()->isEnabled());
    QVERIFY(ctrl.GammaSlider()->isEnabled());
    QCOMPARE(ctrl.BrightnessSlider()->value(), 20);
    QCOMPARE(CmnGetAppSettings()->StringValue(QStringLiteral("CmnLastPicFolder")), QFileInfo(picturePath).absolutePath());

    ctrl.RemoveButton()->click();
    QVERIFY(ctrl.Picture().path.isEmpty());
    // Removing, unlike choosing another file, takes the levels back to neutral, and the sliders
    // follow.
    QCOMPARE(ctrl.Picture().brightness, 0);
    QCOMPARE(ctrl.Picture().gamma, 100);
    QCOMPARE(ctrl.GammaSlider()->value(), 100);
    QVERIFY(ctrl.PixmapWidget()->Pixmap().isNull());
    QVERIFY(!ctrl.RemoveButton()->isEnabled());
    QVERIFY(!ctrl.ContrastSlider()->isEnabled());
}

void TestCmnPictureCtrl::unreadableFileIsRefused_data()
{
    QTest::addColumn<QString>("name");
    // QByteArray("") is empty but not null, so that row still creates a file, of zero bytes.
    QTest::addColumn<QByteArray>("content"); // null: no file at all
    QTest::newRow("not a picture") << QStringLiteral("notes.png") << QByteArray("just some text");
    QTest::newRow("empty file") << QStringLiteral("empty.png") << QByteArray("");
    QTest::newRow("missing file") << QStringLiteral("missing.png") << QByteArray();
}

void TestCmnPictureCtrl::unreadableFileIsRefused()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    const QString path = dir.filePath(name);
    // The file object ends with this block, which closes it and writes out its data before the
    // control tries to read it.
    if (!content.isNull()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QWidget page;
    CCmnPicCtrl ctrl(&page, nullptr, QString(), QStringLiteral("Picture"));
    page.setLayout(ctrl.Container());
    // A good picture is loaded first, so the test can show that a refused file leaves the old one
    // in place.
    QVERIFY(ctrl.SelectPictureFile(picturePath));
    // Created after the successful load, so the lists compared below hold just the message of the
    // refused file.
    CmnMessageRecorder recorder;
    QVERIFY(!ctrl.SelectPictureFile(path));
    QCOMPARE(recorder.texts, QStringList{QStringLiteral("Failed to load '%1'").arg(path)});
    QCOMPARE(recorder.titles, QStringList{QStringLiteral("Picture")});
    QCOMPARE(ctrl.Picture().path, picturePath);
    QVERIFY(!ctrl.Picture().pixmap.isNull());
}

void TestCmnPictureCtrl::slidersAdjustThePicture()
{
    QWidget page;
    CCmnPicCtrl ctrl(&page, nullptr, QString(), QStringLiteral("Picture"));
    page.setLayout(ctrl.Container());
    QVERIFY(ctrl.SelectPictureFile(picturePath));
    ctrl.ContrastSlider()->setValue(0);
    QCOMPARE(ctrl.Picture().contrast, 0);
    QCOMPARE(ctrl.PixmapWidget()->Pixmap().toImage().pixelColor(5, 2), QColor(127, 127, 127));
    ctrl.BrightnessSlider()->setValue(-100);
    // While contrast is 0, each value ends at 127 whatever the brightness. Contrast must return to
    // 100 before the -100 can show: even 200 - 255 is below 0 and held there.
    ctrl.ContrastSlider()->setValue(100);
    QCOMPARE(ctrl.PixmapWidget()->Pixmap().toImage().pixelColor(5, 2), QColor(0, 0, 0));
}

// The caption is meant for files on disk; a path into the built-in resources counts as none,
// though its picture is shown.
void TestCmnPictureCtrl::resourcePictureHasNoCaption()
{
    QVERIFY(!CmnIsFilePath(kResourcePicture));
    QVERIFY(!CmnIsFilePath(QString()));
    QVERIFY(CmnIsFilePath(picturePath));
    QWidget page;
    CCmnPicCtrl ctrl(&page, nullptr, QString(), QStringLiteral("Picture"));
    page.setLayout(ctrl.Container());
    CmnPicture picture;
    picture.SetPath(kResourcePicture);
    ctrl.SetPicture(picture);
    QVERIFY(!ctrl.PixmapWidget()->Pixmap().isNull());
    QVERIFY(ctrl.PixmapWidget()->Caption().isEmpty());
    // The widget paints the fitted picture without trouble at any size.
    ctrl.PixmapWidget()->resize(60, 40);
    QVERIFY(!ctrl.PixmapWidget()->grab().isNull());
}

// Builds the application object the pixmaps and widgets need before the first test runs. The moc
// output is included below because the class with Q_OBJECT is declared in this source file.
QTEST_MAIN(TestCmnPictureCtrl)
#include "tst_cmnpicturectrl.moc"
