/*
 * Checks the control that picks a text highlight from a combo box, the dialog behind its
 * "Custom..." entry and the sample that shows the result. A choice must reach the control's
 * highlight, the combo's text and the sample alike; data moves in and out through exchange
 * objects, where false loads and true saves. The painting tests draw the sample into an image and
 * look for pixels of an exact colour, so they depend on a font drawn without antialiasing.
 */
#include "CmnColorButton.h"
#include "CmnDataExchange.h"
#include "CmnHighlightCtrl.h"
#include "CmnLabel.h"
#include "CmnPageTestHelpers.h"
#include "CmnPixmapButton.h"
#include "CmnWidgetFactories.h"

#include <QtTest>

namespace {

CCmnHighlight Predefined(int index)
{
    return CmnPredefinedHighlight(index);
}

// Chooses the combo item the way a user does.
void Choose(CCmnHighlightCtrl& ctrl, int index)
{
    ctrl.ComboBox()->setCurrentIndex(index);
    // QComboBox emits activated only for a choice made by the user, so it is sent by hand after
    // the index is set.
    emit ctrl.ComboBox()->activated(index);
}

QImage Render(QWidget& widget)
{
    // RGB32 has no transparency, so pixels can be compared with opaque colours.
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Leftmost x of a pixel of the colour; -1 when there is none.
int LeftmostPixel(const QImage& image, const QColor& colour)
{
    // Going column by column makes the first hit the leftmost one. The colour must match exactly.
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (image.pixelColor(x, y) == colour)
                return x;
    return -1;
}

QFont PlainFont()
{
    QFont font(QStringLiteral("DejaVu Sans"), 12);
    // With antialiasing, the edges of the letters are mixed with the background, and thin strokes
    // may hold no pixel of the exact text colour.
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

} // namespace

class TestCmnHighlightCtrl : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void predefinedChoice_data();
    void predefinedChoice();
    void customDialog_data();
    void customDialog();
    void dialogRoundTrip();
    void hatchColourFollowsHatchStyle();
    void exchangeShowsTheName();
    void samplePaintsTheHighlight();
    void wideSampleStartsAtTheLeftEdge();
};

void TestCmnHighlightCtrl::initTestCase()
{
    CmnInitControlsResources();
}

void TestCmnHighlightCtrl::predefinedChoice_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("name");
    QTest::newRow("None") << 0 << QStringLiteral("None");
    QTest::newRow("Bold") << 1 << QStringLiteral("Bold");
    QTest::newRow("Red") << 4 << QStringLiteral("Red");
    QTest::newRow("Blue") << 6 << QStringLiteral("Blue");
}

void TestCmnHighlightCtrl::predefinedChoice()
{
    QFETCH(int, index);
    QFETCH(QString, name);
    QWidget page;
    CCmnHighlightCtrl ctrl(&page, nullptr, QString(), QStringLiteral("Tagged:"), QString(), 0, true);
    page.setLayout(ctrl.Container());
    QCOMPARE(ctrl.ComboBox()->count(), 8);
    QCOMPARE(ctrl.ComboBox()->itemText(7), QStringLiteral("Custom..."));
    QCOMPARE(ctrl.SampleWidget()->SampleText(), QStringLiteral("Sample"));
    QVERIFY(!ctrl.SampleWidget()->isEnabled());

    // Starting from another predefined highlight makes each row a real change, also the one for
    // None.
    ctrl.SetHighlight(Predefined(2));
    Choose(ctrl, index);
    QCOMPARE(ctrl.Highlight(), Predefined(index));
    QCOMPARE(ctrl.ComboBox()->currentText(), name);
    QCOMPARE(ctrl.SampleWidget()->Highlight(), Predefined(index));
    if (name == QLatin1String("Red")) {
        CCmnHighlight red;
        red.textColour = QColor(Qt::red);
        QCOMPARE(ctrl.Highlight(), red);
        QVERIFY(!ctrl.Highlight().bold);
    }
}

void TestCmnHighlightCtrl::customDialog_data()
{
    QTest::addColumn<bool>("accept");
    QTest::newRow("accepted") << true;
    QTest::newRow("cancelled") << false;
}

void TestCmnHighlightCtrl::customDialog()
{
    QFETCH(bool, accept);
    QWidget page;
    CCmnHighlightCtrl ctrl(&page, nullptr, QString(), QString(), QStringLiteral("Tagged"), 0, true);
    page.setLayout(ctrl.Container());
    ctrl.SetHighlight(Predefined(4)); // Red

    bool seen = false;
    // Has to be set before the choice below: "Custom..." opens a modal dialog, and Choose returns
    // only when that is closed.
    CmnOnNextModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<CCmnHighlightDialog*>(modal);
        if (!dialog)
            return;
        seen = true;
        // Loaded from the control: red text and nothing else.
        if (dialog->TextColorButton()->Color() != QColor(Qt::red) || dialog->BoldCheckBox()->isChecked())
            return;
        // An invalid colour means no text colour. With bold alone left, the result equals
        // predefined 1, so the combo must show Bold and not Custom; a cancel has to bring it back
        // from "Custom..." to Red.
        dialog->TextColorButton()->SetColor(QColor());
        dialog->BoldCheckBox()->setChecked(true);
        if (accept)
            dialog->accept();
        else
            dialog->reject();
    });
    Choose(ctrl, 7);
    QVERIFY(seen);
    QCOMPARE(ctrl.Highlight(), accept ? Predefined(1) : Predefined(4));
    QCOMPARE(ctrl.ComboBox()->currentText(), accept ? QStringLiteral("Bold") : QStringLiteral("Red"));
    QCOMPARE(ctrl.SampleWidget()->Highlight(), ctrl.Highlight());
}

void TestCmnHighlightCtrl::dialogRoundTrip()
{
    CCmnHighlight highlight;
    highlight.italic = true;
    highlight.underline = true;
    // Colours and pixmap are taken by index from the lists of named items. value() gives a default
    // entry when a list is too short, which the validity check below would catch.
    highlight.textColour = CmnNamedColorItems().namedItems.value(3).value;
    highlight.hatchStyle = Qt::HorPattern;
    highlight.hatchColour = CmnBackgroundColorItems().namedItems.value(1).value;
    highlight.pixmap = CmnMarkerPixmapItems().namedItems.value(2).value;
    QVERIFY(highlight.textColour.isValid() && highlight.hatchColour.isValid() && !highlight.pixmap.isEmpty());

    CCmnHighlightDialog dialog(QString(), highlight, false);
    CCmnDataExchange load(false, &dialog);
    QVERIFY(dialog.ExchangeData(load));
    QCOMPARE(dialog.SampleWidget()->Highlight(), highlight);
    QVERIFY(dialog.HatchColorButton()->isEnabled());
    CCmnDataExchange save(true, &dialog);
    QVERIFY(dialog.ExchangeData(save));
    QCOMPARE(dialog.Highlight(), highlight);
    QCOMPARE(dialog.Highlight().pixmap, highlight.pixmap);
}

void TestCmnHighlightCtrl::hatchColourFollowsHatchStyle()
{
    CCmnHighlightDialog dialog(QString(), CCmnHighlight(), true);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Highlighting"));
    CCmnDataExchange load(false, &dialog);
    QVERIFY(dialog.ExchangeData(load));
    // Without a hatch style the hatch colour has no use, so its button and label are disabled;
    // their state has to follow the combo both ways.
    QVERIFY(!dialog.HatchColorButton()->isEnabled());
    QVERIFY(!dialog.HatchColorLabel()->isEnabled());

    QComboBox* combo = dialog.HatchStyleComboBox();
    combo->setCurrentIndex(combo->findData(int(Qt::Dense5Pattern)));
    QVERIFY(dialog.HatchColorButton()->isEnabled());
    QVERIFY(dialog.HatchColorLabel()->isEnabled());
    QCOMPARE(dialog.SampleWidget()->Highlight().hatchStyle, int(Qt::Dense5Pattern));

    dialog.ItalicCheckBox()->setChecked(true);
    QVERIFY(dialog.SampleWidget()->Highlight().italic);

    combo->setCurrentIndex(combo->findData(0));
    QVERIFY(!dialog.HatchColorButton()->isEnabled());
    QCOMPARE(dialog.SampleWidget()->Highlight().hatchStyle, 0);

    // Changes made under the dialog's lock leave the sample alone.
    {
        // The inner scope ends the lock before the check, so its release must not refresh the
        // sample either.
        CCmnSignalsLock lock(&dialog);
        dialog.BoldCheckBox()->setChecked(true);
    }
    QVERIFY(!dialog.SampleWidget()->Highlight().bold);
    // The dialog's own highlight changes only when it is saved.
    QCOMPARE(dialog.Highlight(), CCmnHighlight());
}

void TestCmnHighlightCtrl::exchangeShowsTheName()
{
    QWidget page;
    CCmnHighlightCtrl ctrl(&page, nullptr, QString(), QString(), QString(), 0, false);
    page.setLayout(ctrl.Container());
    QVERIFY(!ctrl.SampleWidget());

    CCmnHighlight green = Predefined(5);
    QVERIFY(CmnExchangeHighlightCtrl(CCmnDataExchange(false), &ctrl, &green));
    QCOMPARE(ctrl.ComboBox()->currentText(), QStringLiteral("Green"));
    // Green with bold equals no predefined highlight, so the combo shows Custom, without the dots
    // of the entry that opens the dialog. Saving must still give the whole highlight back.
    green.bold = true;
    QVERIFY(CmnExchangeHighlightCtrl(CCmnDataExchange(false), &ctrl, &green));
    QCOMPARE(ctrl.ComboBox()->currentText(), QStringLiteral("Custom"));

    CCmnHighlight saved;
    QVERIFY(CmnExchangeHighlightCtrl(CCmnDataExchange(true), &ctrl, &saved));
    QCOMPARE(saved, green);
}

void TestCmnHighlightCtrl::samplePaintsTheHighlight()
{
    const QColor text(255, 0, 0);
    const QColor hatch(0, 0, 255);
    CCmnHighlightSampleWidget sample(false, QStringLiteral("WWW"));
    sample.setFont(PlainFont());
    sample.resize(200, 40);
    const QImage plain = Render(sample);
    // There is no red before the highlight is set, so red found later comes from it.
    QCOMPARE(LeftmostPixel(plain, text), -1);

    CCmnHighlight highlight;
    highlight.textColour = text;
    highlight.hatchStyle = Qt::SolidPattern;
    highlight.hatchColour = hatch;
    sample.SetHighlight(highlight);
    const QImage painted = Render(sample);
    // A pixel by the corner of the contents lies away from the centred text, so it shows just the
    // hatch.
    const QPoint inside = sample.contentsRect().topLeft() + QPoint(1, 1);
    QCOMPARE(painted.pixelColor(inside), hatch);
    QVERIFY(LeftmostPixel(painted, text) > 0);
}

void TestCmnHighlightCtrl::wideSampleStartsAtTheLeftEdge()
{
    const QColor text(255, 0, 0);
    CCmnHighlight highlight;
    highlight.textColour = text;
    CCmnHighlightSampleWidget sample(false, QStringLiteral("A sample text far wider than its widget"));
    sample.setFont(PlainFont());
    sample.SetHighlight(highlight);

    sample.resize(60, 30);
    const int left = sample.contentsRect().left();
    const int narrowStart = LeftmostPixel(Render(sample), text);
    QVERIFY(narrowStart >= left);
    // Centred, a text this wide would begin left of the widget and lose its first letters. Three
    // pixels allow for the blank edge of the first letter.
    QVERIFY2(narrowStart <= left + 3, qPrintable(QString::number(narrowStart)));

    sample.resize(1000, 30);
    // A text of 300 pixels, for example, would start near (1000 - 300) / 2 = 350; one still at the
    // left edge would start far below 100.
    QVERIFY(LeftmostPixel(Render(sample), text) > 100); // centred when there is room
}

QTEST_MAIN(TestCmnHighlightCtrl)
#include "tst_cmnhighlightctrl.moc"
