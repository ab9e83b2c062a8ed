/*
 * Follows a font text such as "Serif;12;Bold" (family, size, style) through the parser, the QFont
 * made from it and the combo boxes of the font control, and back to a text. Some tests call the
 * parser or a combo helper alone, others load, change and save a whole control. Several share two
 * family names picked from the installed fonts before the first test runs. Where a text leaves out
 * its size or style, the expected result is worked out at run time, since it depends on the
 * machine's fonts.
 */
#include "CmnComboBoxUtils.h"
#include "CmnControls.h"
#include "CmnDataExchange.h"
#include "CmnFontCtrl.h"
#include "CmnFontText.h"
#include "CmnMaskComboGroup.h"
#include "CmnTabOrDialogOrPanelOrPageMixin.h"
#include "CmnAppSettings.h"

#include <QBoxLayout>
#include <QFontDatabase>
#include <QFontInfo>
#include <QSignalSpy>
#include <QtTest>

class TestCmnFontCtrl : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void parseFontText_data();
    void parseFontText();
    void fontFromEmptyText();
    void fontFromFamilyOnly();
    void controlRoundTrip_data();
    void controlRoundTrip();
    void loadingIsQuietChoosingIsNot();
    void exchangeData();
    void whatsThisFromTheOwningPage();
    void sizeComboFallbacks();
    void typedSizeBounded();
    void styleComboFallbacks();
    void everyFaceOfAFamily_data();
    void everyFaceOfAFamily();
    void readOnlyEditableCombo();
    void maskComboGroup();

private:
    QString family;      // a family with several styles
    QString otherFamily; // another family
};

void TestCmnFontCtrl::initTestCase()
{
    QFontDatabase database;
    // Plain scalable families: names that carry a foundry ("C059 [urw]") do not round-trip through the
    // font combo.
    for (const QString& f : database.families())
    {
        if (f.contains('[') || !database.isSmoothlyScalable(f) || database.styles(f).isEmpty())
            continue;
        // Two styles let the tests ask for styles[1], which a fallback to the first style would
        // not give by luck. The else keeps the two names different: for A with one style, B with
        // four and C with two, otherFamily becomes A and family B.
        if (family.isEmpty() && database.styles(f).size() >= 2)
            family = f;
        else if (otherFamily.isEmpty())
            otherFamily = f;
    }
    // A skip here skips all the tests, so they use both names unchecked.
    if (family.isEmpty() || otherFamily.isEmpty())
        QSKIP("The font control needs two installed font families");
}

void TestCmnFontCtrl::parseFontText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("style");
    const QString appFamily = QGuiApplication::font().family();
    QTest::newRow("all parts") << "Serif;12;Bold" << "Serif" << 12 << "Bold";
    // An expected size of 0 means no usable size, an empty style none named. Of the missing parts,
    // the parser itself fills in only the family.
    QTest::newRow("empty") << "" << appFamily << 0 << "";
    QTest::newRow("family only") << "Serif" << "Serif" << 0 << "";
    QTest::newRow("empty family") << ";9;Italic" << appFamily << 9 << "Italic";
    QTest::newRow("bad size") << "Serif;x;" << "Serif" << 0 << "";
    // 999 is CmnFontSizeMax and is kept; the 100000 below becomes 0 rather than being cut down to
    // the largest.
    QTest::newRow("largest size") << "Serif;999;Bold" << "Serif" << CmnFontSizeMax << "Bold";
    // A damaged settings file's sizes: the application's.
    QTest::newRow("size beyond the largest") << "Serif;100000;Bold" << "Serif" << 0 << "Bold";
    QTest::newRow("negative size") << "Serif;-12;Bold" << "Serif" << 0 << "Bold";
}

void TestCmnFontCtrl::parseFontText()
{
    QFETCH(QString, text);
    QFETCH(QString, family);
    QFETCH(int, size);
    QFETCH(QString, style);
    CmnFontSpec spec;
    CmnParseFontText(text, &spec);
    QCOMPARE(spec.family, family);
    QCOMPARE(spec.size, size);
    QCOMPARE(spec.style, style);
    // Written out and parsed again, the spec must not change, also where a part was filled in: an
    // empty text gives the application's family with size 0, which has to read back as 0.
    CmnFontSpec again;
    CmnParseFontText(CmnFontText(spec), &again);
    QCOMPARE(again.family, spec.family);
    QCOMPARE(again.size, spec.size);
    QCOMPARE(again.style, spec.style);
}

void TestCmnFontCtrl::fontFromEmptyText()
{
    CmnFontSpec spec;
    const QFont font = CmnFontFromText(QString(), &spec);
    QCOMPARE(spec.family, QGuiApplication::font().family());
    // The parser leaves the size of an empty text at 0, but CmnFontFromText puts the size and
    // style of the font it returns into the spec.
    QCOMPARE(spec.size, font.pointSize());
    QVERIFY(spec.size > 0);
    QCOMPARE(spec.style, QFontInfo(font).styleName());
    // The application's size in an upright face of normal weight, not whatever face the database gives first.
    QCOMPARE(spec.size, QGuiApplication::font().pointSize());
    QCOMPARE(font.style(), QFont::StyleNormal);
    QCOMPARE(font.weight(), int(QFont::Normal));
}

void TestCmnFontCtrl::fontFromFamilyOnly()
{
    CmnFontSpec spec;
    const QFont font = CmnFontFromText(family, &spec);
    QCOMPARE(spec.family, family);
    QCOMPARE(font.family(), family);
    QVERIFY(spec.size > 0);
    QVERIFY(!spec.style.isEmpty());
}

void TestCmnFontCtrl::controlRoundTrip_data()
{
    QTest::addColumn<unsigned>("flags");
    // The flags are bits: 1 for the family, 2 for the style, 4 for the size. 5 is 4 + 1, a control
    // without the style.
    QTest::newRow("family, style and size") << 7u;
    QTest::newRow("family and size") << 5u;
    QTest::newRow("size only") << 4u;
}

void TestCmnFontCtrl::controlRoundTrip()
{
    QFETCH(unsigned, flags);
    QWidget page;
    CCmnFontCtrl ctrl(&page, nullptr, QString(), flags);
    page.setLayout(ctrl.Container());
    const QString style = QFontDatabase().styles(family).value(1);
    const QString text = family + ";14;" + style;
    ctrl.LoadFontText(text);
    const QStringList parts = ctrl.FontText().split(';');
    // Both semicolons stay whatever the flags, and a part the control does not offer is saved
    // empty: "F;14;Bold" comes back as "F;14;" with flags 5 and as ";14;" with flags 4.
    QCOMPARE(parts.size(), 3);
    QCOMPARE(parts[0], flags & 1 ? family : QString());
    QCOMPARE(parts[1], QStringLiteral("14"));
    QCOMPARE(parts[2], flags & 2 ? style : QString());
    QCOMPARE(ctrl.FocusWidget(), ctrl.Widgets().value(0));
}

void TestCmnFontCtrl::loadingIsQuietChoosingIsNot()
{
    QWidget page;
    CCmnFontCtrl ctrl(&page, nullptr, QString(), 7);
    page.setLayout(ctrl.Container());
    QSignalSpy changed(&ctrl, &CCmnFontCtrl::SignalFontChanged);
    ctrl.LoadFontText(family + ";0;");
    QCOMPARE(changed.count(), 0);
    // A text without size or style is saved with the font's own size and style.
    CmnFontSpec spec;
    CmnFontFromText(family + ";0;", &spec);
    QCOMPARE(ctrl.FontText(), CmnFontText(spec));

    ctrl.FamilyComboBox()->setCurrentFont(QFont(otherFamily));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(ctrl.FontText().section(';', 0, 0), otherFamily);
    // Setting the index a combo already has emits no change, so this goes from 0 to 1 and from any
    // other index to 0.
    ctrl.SizeComboBox()->setCurrentIndex(ctrl.SizeComboBox()->currentIndex() == 0 ? 1 : 0);
    QCOMPARE(changed.count(), 2);
}

void TestCmnFontCtrl::exchangeData()
{
    QWidget page;
    CCmnFontCtrl ctrl(&page, nullptr, QString(), 7);
    page.setLayout(ctrl.Container());
    QString text = family + ";11;";
    // False loads the text into the control, true writes the control's state to the text.
    CCmnDataExchange load(false);
    QVERIFY(ctrl.ExchangeData(load, &text));
    QCOMPARE(ctrl.SizeComboBox()->currentText(), QStringLiteral("11"));

    QString saved;
    CCmnDataExchange save(true);
    QVERIFY(ctrl.ExchangeData(save, &saved));
    CmnFontSpec spec;
    CmnFontFromText(text, &spec);
    QCOMPARE(saved, CmnFontText(spec));
    QVERIFY(ctrl.ExchangeData(save, nullptr));
}

void TestCmnFontCtrl::whatsThisFromTheOwningPage()
{
    // The key is the help page's name, which comes from the owner, a colon and the name given to
    // the control.
    CmnWhatsThisDefinitions().insert(QStringLiteral("Prefs.html:ScreenFont"), QStringLiteral("The font of lists."));
    CCmnTabOrDialogOrPanelOrPageMixin owner;
    owner.SetHelpPageName(QStringLiteral("Prefs.html"));
    QWidget page;
    CCmnFontCtrl ctrl(&page, &owner, QStringLiteral("ScreenFont"), 7);
    page.setLayout(ctrl.Container());
    for (QWidget* combo : ctrl.Widgets())
        QVERIFY(combo->whatsThis().contains(QStringLiteral("The font of lists.")));
    QVERIFY(owner.HasWhatsThisTexts());

    CCmnFontCtrl withoutOwner(&page, nullptr, QStringLiteral("ScreenFont"), 1);
    QVERIFY(withoutOwner.FamilyComboBox()->whatsThis().isEmpty());
    // The page already has a layout and QWidget takes no second one, so nothing owns this
    // container; the test deletes it and the family combo that flags 1 give.
    delete withoutOwner.Container();
    delete withoutOwner.FamilyComboBox();
}

void TestCmnFontCtrl::sizeComboFallbacks()
{
    QComboBox combo;
    // The calls build on each other: a size that is not in the list falls back to the one the last
    // call left showing, and failing that to a place in the list.
    CmnFillFontSizeCombo(&combo, {8, 9, 10, 11, 12, 14}, false, 12);
    QCOMPARE(combo.currentText(), QStringLiteral("12"));
    CmnFillFontSizeCombo(&combo, {10, 12, 16}, true, 13);
    QCOMPARE(combo.currentText(), QStringLiteral("12")); // the size shown before
    QVERIFY(combo.isEditable());
    // Neither 7 nor the 12 shown before is listed. Of six entries, 6 / 3 = 2 is the index taken,
    // which holds 24; for the two entries below, 2 / 3 rounds down to 0, which holds 5.
    CmnFillFontSizeCombo(&combo, {20, 22, 24, 26, 28, 30}, false, 7);
    QCOMPARE(combo.currentText(), QStringLiteral("24")); // a third of the way down
    CmnFillFontSizeCombo(&combo, {5, 6}, false, 0);
    QCOMPARE(combo.currentText(), QStringLiteral("5"));
}

// An editable size combo takes the sizes a font text holds, also after it was not editable for a while.
void TestCmnFontCtrl::typedSizeBounded()
{
    QComboBox combo;
    CmnFillFontSizeCombo(&combo, {10, 12, 16}, true, 12);
    // A combo deletes its line edit when it stops being editable and makes a new one later, so the
    // limit on typing has to be set again.
    CmnFillFontSizeCombo(&combo, {10, 12}, false, 12);
    CmnFillFontSizeCombo(&combo, {10, 12, 16}, true, 12);
    combo.show();
    combo.lineEdit()->clear();
    QTest::keyClicks(combo.lineEdit(), QStringLiteral("100000"));
    // Keys are taken one at a time: after 100 another 0 would make 1000, beyond 999, and is
    // refused. In the next case the minus is refused and the 5 gets in.
    QCOMPARE(combo.currentText(), QStringLiteral("100"));
    combo.lineEdit()->clear();
    QTest::keyClicks(combo.lineEdit(), QStringLiteral("-5"));
    QCOMPARE(combo.currentText(), QStringLiteral("5"));
    QCOMPARE(combo.findChildren<QValidator*>().size(), 1);
}

void TestCmnFontCtrl::styleComboFallbacks()
{
    QComboBox combo;
    const QStringList styles = QFontDatabase().styles(family);
    CmnFillFontStyleCombo(&combo, QFont(family), styles[1]);
    QCOMPARE(combo.currentText(), styles[1]);
    // An unknown style keeps the one shown before, so the combo has to be cleared for the last
    // case.
    CmnFillFontStyleCombo(&combo, QFont(family), QStringLiteral("No Such Style"));
    QCOMPARE(combo.currentText(), styles[1]);
    combo.clear();
    // Nothing asked for and nothing shown before: the family's normal face, not its first style.
    CmnFillFontStyleCombo(&combo, QFont(family), QString());
    QCOMPARE(combo.currentText(), CmnNormalFontStyle(family));
}

void TestCmnFontCtrl::everyFaceOfAFamily_data()
{
    QTest::addColumn<QString>("style");
    // DejaVu Sans has condensed faces of normal weight beside its regular "Book".
    const QString dejaVu = QStringLiteral("DejaVu Sans");
    const QStringList styles = QFontDatabase().styles(dejaVu);
    if (!styles.contains(QStringLiteral("Condensed")))
        QSKIP("The test needs the DejaVu Sans fonts with their condensed faces");
    for (const QString& style : styles)
        QTest::newRow(qPrintable(style)) << style;
    QTest::newRow("no style") << QString();
}

// Each face of the family is shown in the style combo and saved back unchanged; its font is that face, and
// the bold font made from it is a bold face of the family in its own width, not the face thickened.
void TestCmnFontCtrl::everyFaceOfAFamily()
{
    QFETCH(QString, style);
    const QString dejaVu = QStringLiteral("DejaVu Sans");
    const QString face = style.isEmpty() ? QStringLiteral("Book") : style;
    const QString text = dejaVu + QStringLiteral(";11;") + style;
    QFontDatabase database;

    QWidget page;
    CCmnFontCtrl ctrl(&page, nullptr, QString(), 7);
    page.setLayout(ctrl.Container());
    ctrl.LoadFontText(text);
    QVERIFY2(ctrl.StyleComboBox()->currentText() == face,
             qPrintable(text + " shows the style " + ctrl.StyleComboBox()->currentText()));
    QCOMPARE(ctrl.FontText(), dejaVu + QStringLiteral(";11;") + face);

    const QString sample = QStringLiteral("Pedigree 0123456789");
    const QFont font = CmnFontFromText(text);
    const QFontInfo info(font);
    QVERIFY2(info.styleName() == face, qPrintable(text + " gives the face " + info.styleName()));
    // The style name alone could be right for a wrong font, so weight, slant and text width are
    // compared with the database's own font for the face. Width is what tells a condensed face
    // from a regular one of the same weight.
    QCOMPARE(info.weight(), database.weight(dejaVu, face));
    QCOMPARE(info.style(), QFontInfo(database.font(dejaVu, face, 11)).style());
    QCOMPARE(info.pointSize(), 11);
    QCOMPARE(QFontMetricsF(font).horizontalAdvance(sample),
             QFontMetricsF(database.font(dejaVu, face, 11)).horizontalAdvance(sample));

    QFont bold = font;
    bold.setBold(true);
    const QFontInfo boldInfo(bold);
    // A face that is merely drawn thicker keeps its own style name, which is not a bold one, so
    // the database is asked whether the named face is bold.
    QVERIFY2(database.bold(dejaVu, boldInfo.styleName()),
             qPrintable("The bold of " + face + " is " + boldInfo.styleName() + " thickened"));
    QCOMPARE(boldInfo.style(), info.style());
    QCOMPARE(QFontMetricsF(bold).horizontalAdvance(sample),
             QFontMetricsF(database.font(dejaVu, boldInfo.styleName(), 11)).horizontalAdvance(sample));
    // Condensed faces stay condensed in bold.
    QCOMPARE(boldInfo.styleName().contains(QStringLiteral("Condensed")), face.contains(QStringLiteral("Condensed")));
    QCOMPARE(CmnNormalFontStyle(dejaVu), QStringLiteral("Book"));
}

void TestCmnFontCtrl::readOnlyEditableCombo()
{
    QComboBox combo;
    combo.addItems({"One", "Two"});
    CmnMakeComboReadOnlyEditable(&combo);
    auto* edit = qobject_cast<CCmnComboBoxReadOnlyLineEdit*>(combo.lineEdit());
    QVERIFY(edit);
    QVERIFY(edit->isReadOnly());
    combo.show();
    QTest::keyClicks(edit, "xyz");
    QCOMPARE(combo.currentText(), QStringLiteral("One"));
    QTest::mouseClick(edit, Qt::LeftButton);
    // The popup may open only once events are handled, so this polls.
    QTRY_VERIFY(combo.view()->isVisible());
    combo.hidePopup();
}

void TestCmnFontCtrl::maskComboGroup()
{
    CmnMaskComboChoiceGroups groups{{}, {}};
    groups[0].mask = 0x03;
    groups[0].choices = {{"Any sex", 0}, {"Males", 1}, {"Females", 2}};
    groups[1].mask = 0x30;
    groups[1].choices = {{"Any state", 0}, {"Living", 0x10}, {"Dead", 0x20}};
    QWidget host;
    auto* layout = new QHBoxLayout(&host);
    CCmnMaskComboGroup group;
    QCOMPARE(group.Value(), 0u);
    group.CreateCombos(groups, layout);
    QCOMPARE(layout->count(), 2);
    group.SetChoices(groups);
    QCOMPARE(group.Combos()[1]->count(), 3);

    // 0x21 & 0x03 = 1 picks Males, 0x21 & 0x30 = 0x20 picks Dead, and Value() joins the two to
    // 0x21.
    group.SetValue(groups, 0x21 | 0x400); // bits outside every mask are ignored
    QCOMPARE(group.Value(), 0x21u);
    // 0x03 & 0x03 = 3 matches none of 0, 1 and 2, so the first combo goes to "Any sex" with 0;
    // 0x10 picks Living, and together they give 0x10.
    group.SetValue(groups, 0x03 | 0x10); // a masked value that no choice carries takes the first
    QCOMPARE(group.Value(), 0x10u);
    QCOMPARE(group.Combos()[0]->currentIndex(), 0);

    group.SetEnabled(false);
    QVERIFY(!group.Combos()[0]->isEnabled());
    group.ClearCombos();
    QCOMPARE(group.Combos()[0]->count(), 0);
    QCOMPARE(group.Value(), 0u);
}

QTEST_MAIN(TestCmnFontCtrl)
#include "tst_cmnfontctrl.moc"
