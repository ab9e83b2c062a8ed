/*
 * Qt Test suite for the image size dialog and the length arithmetic behind it. Normalisation, unit
 * conversion, validators and titles are checked by direct calls. The other tests fill the dialog's
 * params, install a CmnModalAnswerer and then call Run(); the answerer's lambda works the widgets
 * while the dialog is modal and ends by closing it, after which the result and params are
 * compared. The answerer has to exist before Run(), since the test function itself is blocked
 * until the dialog closes.
 */
#include "../app/CmnModalAnswerer.h"

#include "CmnAppSettings.h"
#include "CmnControls.h"
#include "CmnLabel.h"
#include "CmnLineEdit.h"
#include "CmnMessageBox.h"
#include "CmnSaveImageParamsDialog.h"

#include <QPrinter>
#include <QtTest>

// Qt Test runs the private slots as tests. A slot ending in _data fills the table for the slot of
// the same name, which then runs once per row.
class TestCmnSaveImageParams : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void normalise_data();
    void normalise();
    void convertLength_data();
    void convertLength();
    void nothingProposedShowsDefaults();
    void lockedProposalTakesTheAspectRatio();
    void switchingToInches();
    void typingWhileLocked();
    void threeDecimalsCanBeTyped_data();
    void threeDecimalsCanBeTyped();
    void qualityTexts_data();
    void qualityTexts();
    void fixedUnitAndAspectRatio();
    void rasterPixelCap_data();
    void rasterPixelCap();

private:
    // Texts of the message boxes caught by the responder in rasterPixelCap(). cleanup() empties
    // it, so the count starts at zero for each row.
    QStringList messages;
};

void TestCmnSaveImageParams::initTestCase()
{
    // Test mode and the application names come before CmnCreateAppSettings(), so that whatever the
    // settings look up through them belongs to this test and not to a real user profile.
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("BrindlowTests"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_cmnsaveimageparams"));
    CmnCreateAppSettings();
}

void TestCmnSaveImageParams::cleanupTestCase()
{
    CmnDeleteAppSettings();
}

void TestCmnSaveImageParams::cleanup()
{
    // Runs after every test function and every data row, including failed ones. The responder
    // captures this object, so it is removed here and cannot answer boxes in a later test.
    CmnSetMessageBoxResponder(nullptr);
    messages.clear();
}

void TestCmnSaveImageParams::normalise_data()
{
    QTest::addColumn<bool>("locked");
    QTest::addColumn<double>("aspect");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<double>("expectedAspect");
    QTest::addColumn<double>("expectedWidth");
    QTest::addColumn<double>("expectedHeight");
    // Sizes of -1 and 0.001 both count as not given, so the defaults 1024 x 768 apply and their
    // ratio replaces the proposed 2.0, even though the ratio is locked.
    QTest::newRow("nothing") << true << 2.0 << -1.0 << 0.001 << 1024.0 / 768.0 << 1024.0 << 768.0;
    // With one side given, the lock decides the other: 1024 / 2 = 512. Unlocked, as in the next
    // row, the missing side copies the given one and the ratio becomes 1.
    QTest::newRow("width locked") << true << 2.0 << 1024.0 << -1.0 << 2.0 << 1024.0 << 512.0;
    QTest::newRow("width unlocked") << false << 2.0 << 300.0 << -1.0 << 1.0 << 300.0 << 300.0;
    QTest::newRow("height locked") << true << 2.0 << -1.0 << 100.0 << 2.0 << 200.0 << 100.0;
    QTest::newRow("height unlocked") << false << 2.0 << 0.0 << 100.0 << 1.0 << 100.0 << 100.0;
    // When both sides are given and locked, the width wins: 400 / 4 = 100 replaces the proposed
    // height of 300. Unlocked, both sides stay and the ratio follows them, 400 / 200 = 2.
    QTest::newRow("both locked") << true << 4.0 << 400.0 << 300.0 << 4.0 << 400.0 << 100.0;
    QTest::newRow("both unlocked") << false << 4.0 << 400.0 << 200.0 << 2.0 << 400.0 << 200.0;
    // A height of 0.5 is kept, unlike 0.001 in the first row. The expected ratio is 3, not 3 / 0.5
    // = 6, which matches a divisor of at least one.
    QTest::newRow("both unlocked, tiny height") << false << 4.0 << 3.0 << 0.5 << 3.0 << 3.0 << 0.5;
    // A locked ratio of zero cannot be divided by, so it is taken from the sides instead: 50 / 50
    // = 1.
    QTest::newRow("no aspect ratio") << true << 0.0 << 50.0 << 50.0 << 1.0 << 50.0 << 50.0;
}

void TestCmnSaveImageParams::normalise()
{
    QFETCH(bool, locked);
    QFETCH(double, aspect);
    QFETCH(double, width);
    QFETCH(double, height);
    CmnSaveImageParams params;
    params.unit = QPrinter::Inch;
    params.lockAspectRatio = locked;
    params.aspectRatio = aspect;
    params.width = width;
    params.height = height;
    params.Normalise();
    // QTEST compares with the column of the given name in the current row, which is why the
    // expected values are not fetched above.
    QTEST(params.aspectRatio, "expectedAspect");
    QTEST(params.width, "expectedWidth");
    QVERIFY(std::isfinite(params.height));
    QTEST(params.height, "expectedHeight");
}

void TestCmnSaveImageParams::convertLength_data()
{
    QTest::addColumn<int>("target");
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("source");
    QTest::addColumn<int>("resolution");
    QTest::addColumn<double>("expected");
    // Units are QPrinter::Unit numbers: 0 millimetre, 1 point, 2 inch, 6 device pixel. Here 600
    // pixels at 300 dpi make 2 inches.
    QTest::newRow("pixels to inches") << 2 << 600.0 << 6 << 300 << 2.0;
    QTest::newRow("inches to millimetres") << 0 << 1.0 << 2 << 300 << 25.4;
    // 72 points are one inch, which at 96 dpi is 96 pixels. The resolution matters only where
    // pixels are involved.
    QTest::newRow("points to pixels") << 6 << 72.0 << 1 << 96 << 96.0;
    QTest::newRow("millimetres to points") << 1 << 25.4 << 0 << 300 << 72.0;
    QTest::newRow("zero resolution counts as one") << 6 << 3.0 << 2 << 0 << 3.0;
    // Unit 3 is QPrinter::Pica, which the conversion does not know, so the value passes through as
    // inches.
    QTest::newRow("unknown unit is inches") << 3 << 2.0 << 2 << 300 << 2.0;
}

void TestCmnSaveImageParams::convertLength()
{
    QFETCH(int, target);
    QFETCH(double, value);
    QFETCH(int, source);
    QFETCH(int, resolution);
    QFETCH(double, expected);
    QCOMPARE(CmnConvertImageLength(target, value, source, resolution), expected);
}

void TestCmnSaveImageParams::nothingProposedShowsDefaults()
{
    CCmnSaveImageParamsDialog dialog(0);
    CmnModalAnswerer answerer({[&](QWidget*) {
        QCOMPARE(dialog.WidthEdit()->text(), QStringLiteral("1024"));
        QCOMPARE(dialog.HeightEdit()->text(), QStringLiteral("768"));
        QCOMPARE(dialog.WidthUnitCombo()->currentText(), QStringLiteral("Pixels"));
        QCOMPARE(dialog.HeightUnitCombo()->currentText(), QStringLiteral("Pixels"));
        QVERIFY(dialog.LockCheckBox()->isChecked());
        // With pixels as the unit the label is plain; a pixel size is added once the unit is a
        // physical length.
        QCOMPARE(dialog.DpiLabel()->text(), QStringLiteral("dpi"));
        QCOMPARE(dialog.ResolutionEdit()->text(), QStringLiteral("300"));
        QVERIFY(!dialog.QualitySlider());
        dialog.accept();
    }});
    QCOMPARE(dialog.Run(), int(QDialog::Accepted));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Image File Parameters"));
    QCOMPARE(dialog.params.width, 1024.0);
    QCOMPARE(dialog.params.height, 768.0);
    QCOMPARE(dialog.params.unit, int(QPrinter::DevicePixel));
}

void TestCmnSaveImageParams::lockedProposalTakesTheAspectRatio()
{
    CCmnSaveImageParamsDialog dialog(0);
    dialog.params.aspectRatio = 2.0;
    dialog.params.width = 1024;
    CmnModalAnswerer answerer({[&](QWidget*) {
        QCOMPARE(dialog.HeightEdit()->text(), QStringLiteral("512"));
        dialog.reject();
    }});
    QCOMPARE(dialog.Run(), int(QDialog::Rejected));
}

void TestCmnSaveImageParams::switchingToInches()
{
    CCmnSaveImageParamsDialog dialog(0);
    dialog.params.aspectRatio = 2.0;
    dialog.params.width = 1024;
    CmnModalAnswerer answerer({[&](QWidget*) {
        // This is a position in the combo box, not a unit number: position 3 is Inches, while
        // QPrinter::Inch is 2.
        dialog.WidthUnitCombo()->setCurrentIndex(3);
        QCOMPARE(dialog.HeightUnitCombo()->currentText(), QStringLiteral("Inches"));
        // 1024 / 300 = 3.4133 and 512 / 300 = 1.7067, shown with three decimals. The label still
        // gives whole pixels, as 3.413 x 300 = 1023.9 rounds to 1024.
        QCOMPARE(dialog.WidthEdit()->text(), QStringLiteral("3.413"));
        QCOMPARE(dialog.HeightEdit()->text(), QStringLiteral("1.707"));
        QCOMPARE(dialog.DpiLabel()->text(), QStringLiteral("dpi (1,024 x 512 pixels)"));
        // The height combo moves the width combo along.
        dialog.HeightUnitCombo()->setCurrentIndex(2);
        QCOMPARE(dialog.WidthUnitCombo()->currentText(), QStringLiteral("Millimeters"));
        // The conversion starts from the rounded text: 3.413 x 25.4 = 86.690. Starting from the
        // original 1024 pixels would give 86.699.
        QCOMPARE(dialog.WidthEdit()->text(), QStringLiteral("86.690"));
        dialog.accept();
    }});
    QCOMPARE(dialog.Run(), int(QDialog::Accepted));
    QCOMPARE(dialog.params.unit, int(QPrinter::Millimeter));
    QCOMPARE(dialog.params.width, 86.69);
}

void TestCmnSaveImageParams::typingWhileLocked()
{
    CCmnSaveImageParamsDialog dialog(0);
    dialog.params.aspectRatio = 2.0;
    dialog.params.width = 4.0;
    dialog.params.unit = QPrinter::Inch;
    CmnModalAnswerer answerer({[&](QWidget*) {
        QCOMPARE(dialog.HeightEdit()->text(), QStringLiteral("2.000"));
        // Selecting everything first makes the typed keys replace the old text instead of being
        // inserted into it.
        dialog.WidthEdit()->selectAll();
        QTest::keyClicks(dialog.WidthEdit(), QStringLiteral("3.414"));
        QCOMPARE(dialog.HeightEdit()->text(), QStringLiteral("1.707"));
        QCOMPARE(dialog.DpiLabel()->text(), QStringLiteral("dpi (1,024 x 512 pixels)"));
        dialog.ResolutionEdit()->selectAll();
        QTest::keyClicks(dialog.ResolutionEdit(), QStringLiteral("600"));
        // The sides in inches stay and the pixels follow the resolution: 3.414 x 600 = 2048.4 and
        // 1.707 x 600 = 1024.2.
        QCOMPARE(dialog.DpiLabel()->text(), QStringLiteral("dpi (2,048 x 1,024 pixels)"));
        // Unlocked, the sides are free.
        dialog.LockCheckBox()->setChecked(false);
        dialog.HeightEdit()->selectAll();
        QTest::keyClicks(dialog.HeightEdit(), QStringLiteral("3"));
        QCOMPARE(dialog.WidthEdit()->text(), QStringLiteral("3.414"));
        // Locking again takes the height from the width.
        dialog.LockCheckBox()->setChecked(true);
        // The ratio of 2 has survived the free height of 3: 3.414 / 2 = 1.707. Had unlocked typing
        // changed the ratio, the height would have stayed 3.
        QCOMPARE(dialog.HeightEdit()->text(), QStringLiteral("1.707"));
        dialog.accept();
    }});
    QCOMPARE(dialog.Run(), int(QDialog::Accepted));
    QCOMPARE(dialog.params.width, 3.414);
    QCOMPARE(dialog.params.height, 1.707);
    QCOMPARE(dialog.params.resolution, 600);
    QVERIFY(dialog.params.lockAspectRatio);
}

void TestCmnSaveImageParams::threeDecimalsCanBeTyped_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("state");
    QTest::newRow("three decimals") << "3.413" << int(QValidator::Acceptable);
    QTest::newRow("one") << "1" << int(QValidator::Acceptable);
    QTest::newRow("most") << "10000" << int(QValidator::Acceptable);
    QTest::newRow("four decimals") << "3.4134" << int(QValidator::Invalid);
    // Too small is only Intermediate, so it can stand in the field during typing but is not a
    // finished value. A fourth decimal or a letter is refused at once.
    QTest::newRow("below one") << "0.5" << int(QValidator::Intermediate);
    QTest::newRow("letters") << "abc" << int(QValidator::Invalid);
}

void TestCmnSaveImageParams::threeDecimalsCanBeTyped()
{
    QFETCH(QString, text);
    QFETCH(int, state);
    CCmnSaveImageParamsDialog dialog(0);
    int pos = 0;
    // The validators are in place after construction, so Run() is not needed. validate() takes the
    // text and position by reference, hence the named variables.
    QCOMPARE(int(dialog.WidthEdit()->validator()->validate(text, pos)), state);
    QCOMPARE(int(dialog.HeightEdit()->validator()->validate(text, pos)), state);
}

void TestCmnSaveImageParams::qualityTexts_data()
{
    QTest::addColumn<int>("quality");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0 << "Minimum image quality (smallest file size)";
    QTest::newRow("100") << 100 << "Maximum image quality (largest file size)";
    QTest::newRow("75") << 75 << "Default image quality";
    QTest::newRow("80") << 80 << "80% image quality";
}

void TestCmnSaveImageParams::qualityTexts()
{
    QFETCH(int, quality);
    QFETCH(QString, text);
    CCmnSaveImageParamsDialog dialog(CmnSaveImageParams::Raster);
    CmnModalAnswerer answerer({[&](QWidget*) {
        // Each row starts from the default text, so row 75 also checks that choosing the default
        // value leaves that text in place.
        QCOMPARE(dialog.QualityLabel()->text(), QStringLiteral("Default image quality"));
        dialog.QualitySlider()->setValue(quality);
        QCOMPARE(dialog.QualityLabel()->text(), text);
        dialog.accept();
    }});
    QCOMPARE(dialog.Run(), int(QDialog::Accepted));
    QCOMPARE(dialog.params.quality, quality);
}

void TestCmnSaveImageParams::fixedUnitAndAspectRatio()
{
    CCmnSaveImageParamsDialog dialog(14);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("SVG File Parameters"));
    QVERIFY(!dialog.WidthUnitCombo()->isEnabled());
    QVERIFY(!dialog.HeightUnitCombo()->isEnabled());
    QVERIFY(!dialog.LockCheckBox()->isEnabled());
    QCOMPARE(CCmnSaveImageParamsDialog(16).windowTitle(), QStringLiteral("PDF File Parameters"));
    QCOMPARE(CCmnSaveImageParamsDialog(32).windowTitle(), QStringLiteral("PostScript File Parameters"));
    // 48 is 16 + 32, and the title is the one for 16, so PDF wins over PostScript when both are
    // set.
    QCOMPARE(CCmnSaveImageParamsDialog(48).windowTitle(), QStringLiteral("PDF File Parameters"));
}

void TestCmnSaveImageParams::rasterPixelCap_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<int>("resolution");
    QTest::addColumn<QString>("pixels"); // empty: accepted
    // 20 x 1000 = 20,000 pixels is still accepted as a side; the last row, 20.001 x 1000 = 20,001,
    // is one pixel too many.
    QTest::newRow("largest side") << 20.0 << 1.0 << 1000 << "";
    QTest::newRow("too wide") << 10000.0 << 1.0 << 1200 << "12,000,000 x 1,200";
    // Each side is 18,000 and would pass alone, but together they make 324 million pixels, so the
    // total is limited as well.
    QTest::newRow("too many in all") << 15.0 << 15.0 << 1200 << "18,000 x 18,000";
    QTest::newRow("just too high") << 1.0 << 20.001 << 1000 << "1,000 x 20,001";
}

void TestCmnSaveImageParams::rasterPixelCap()
{
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(int, resolution);
    QFETCH(QString, pixels);
    // Stands in for the user: it records the text and closes the box, so that the refusal inside
    // accept() can return.
    CmnSetMessageBoxResponder([this](CCmnMessageBoxEx* box) {
        messages.append(box->text());
        box->close();
    });
    CCmnSaveImageParamsDialog dialog(CmnSaveImageParams::Raster);
    dialog.params.unit = QPrinter::Inch;
    dialog.params.lockAspectRatio = false;
    dialog.params.width = width;
    dialog.params.height = height;
    dialog.params.resolution = resolution;
    bool stayedOpen = false;
    int result = -1;
    {
        CmnModalAnswerer answerer({[&](QWidget*) {
            // A refused accept() leaves the dialog visible. It is then rejected by hand, because
            // Run() would otherwise not return.
            dialog.accept();
            stayedOpen = dialog.isVisible();
            if (stayedOpen)
                dialog.reject();
        }});
        result = dialog.Run();
    }
    if (pixels.isEmpty()) {
        QCOMPARE(result, int(QDialog::Accepted));
        QVERIFY(messages.isEmpty());
        return;
    }
    QCOMPARE(result, int(QDialog::Rejected));
    QVERIFY(stayedOpen);
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages.first().contains(QStringLiteral("The image would be %1 pixels").arg(pixels)),
             qPrintable(messages.first()));
    // Other kinds of image have no such limit.
    CCmnSaveImageParamsDialog svg(14);
    svg.params = dialog.params;
    // The assignment above also copied the raster kind, so the kind is set back before the same
    // oversized params are tried.
    svg.params.kind = 14;
    CmnModalAnswerer svgAnswerer({[&](QWidget*) { svg.accept(); }});
    QCOMPARE(svg.Run(), int(QDialog::Accepted));
    // Still one message, the one from the raster dialog: the second dialog accepted the size
    // without asking.
    QCOMPARE(messages.size(), 1);
}

QTEST_MAIN(TestCmnSaveImageParams)
#include "tst_cmnsaveimageparams.moc"
