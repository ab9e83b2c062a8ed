/*
 * Tests small building blocks for controls: the nesting signal lock, length units, spin boxes,
 * combo box factories, layout and geometry helpers and a key event filter. Most slots create one
 * control or call one function and compare its properties with fixed values. Controls made without
 * a parent are held by scoped pointers, while those placed in a host widget are deleted with it.
 * The slots are independent of each other.
 */
#include "CmnControls.h"
#include "CmnKeyEventEater.h"
#include "CmnLengthUnits.h"
#include "CmnLineEdit.h"
#include "CmnHighlight.h"
#include "CmnTextEncodingCombos.h"
#include "CmnWidgetFactories.h"
#include "CmnWidgetUtils.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QTextCodec>
#include <QLabel>
#include <QtTest>

namespace {

// A control whose change handler follows the framework rule: nothing happens while its lock is held.
class CountingCheckBox : public CCmnCheckBox
{
public:
    CountingCheckBox()
    {
        connect(this, &QCheckBox::toggled, this, [this] {
            if (!SignalsLocked())
                ++handled;
        });
    }
    int handled = 0;
};

} // namespace

class TestCmnControls : public QObject
{
    Q_OBJECT

private slots:
    void signalLockNests();
    void convertLength_data();
    void convertLength();
    void lengthSpinBoxDefaults_data();
    void lengthSpinBoxDefaults();
    void lengthUnitCombo();
    void moveRectInside_data();
    void moveRectInside();
    void boxLayout();
    void percentSpinBox();
    void widthInChars();
    void keyEventEater();
    void textCodecCombo();
    void lineEndingCombo();
    void hatchStyleCombo();
};

// The lock is a count and not a flag: when the inner guard ends, the count drops from 2 to 1 and
// the second toggle is still ignored. Both toggles do change the box, which is unchecked again
// afterwards, so the last setChecked is a real change and is handled.
void TestCmnControls::signalLockNests()
{
    CountingCheckBox box;
    {
        CCmnSignalsLock outer(&box);
        {
            CCmnSignalsLock inner(&box);
            box.setChecked(true);
        }
        box.setChecked(false);
        QCOMPARE(box.LockCount(), 1u);
    }
    QCOMPARE(box.handled, 0);
    box.setChecked(true);
    QCOMPARE(box.handled, 1);
    CCmnSignalsLock none(nullptr); // a guard for no object does nothing
}

// Units are 0 for inches, 1 for centimetres and 2 for millimetres. Unit 7 is unknown and taken as
// inches, so 2 becomes 2 * 2.54 = 5.08 cm.
void TestCmnControls::convertLength_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<double>("expected");
    QTest::newRow("in to mm") << 1.0 << 0 << 2 << 25.4;
    QTest::newRow("mm to cm") << 10.0 << 2 << 1 << 1.0;
    QTest::newRow("cm to in") << 2.54 << 1 << 0 << 1.0;
    QTest::newRow("same unit") << 3.0 << 1 << 1 << 3.0;
    QTest::newRow("unknown counts as inches") << 2.0 << 7 << 1 << 5.08;
}

void TestCmnControls::convertLength()
{
    QFETCH(double, value);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(double, expected);
    // The comparison is relative, to allow for rounding in the conversion. It does not work
    // against zero, so a row expecting 0 would need another check.
    QVERIFY(qFuzzyCompare(CmnConvertLength(value, from, to), expected));
}

void TestCmnControls::lengthSpinBoxDefaults_data()
{
    QTest::addColumn<int>("unit");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<double>("step");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("suffix");
    QTest::newRow("inches") << 0 << 50.0 << 0.1 << 3 << "in";
    QTest::newRow("centimetres") << 1 << 100.0 << 0.25 << 2 << "cm";
    QTest::newRow("millimetres") << 2 << 1000.0 << 2.5 << 1 << "mm";
    QTest::newRow("unknown unit") << 5 << 50.0 << 0.1 << 3 << "??";
}

void TestCmnControls::lengthSpinBoxDefaults()
{
    QFETCH(int, unit);
    QFETCH(double, maximum);
    QFETCH(double, step);
    QFETCH(int, decimals);
    QFETCH(QString, suffix);
    QDoubleSpinBox box;
    // None of the numbers passed after the unit shows up in the box: range, step and decimals are
    // the unit's own. An unknown unit gets the values for inches but a suffix of question marks.
    CmnSetupLengthSpinBox(&box, unit, -1, 9, 9, 9);
    QCOMPARE(box.minimum(), 0.0);
    QCOMPARE(box.maximum(), maximum);
    QCOMPARE(box.singleStep(), step);
    QCOMPARE(box.decimals(), decimals);
    QCOMPARE(box.suffix(), suffix);
}

void TestCmnControls::lengthUnitCombo()
{
    QScopedPointer<CCmnComboBox> all(CreateCmnLengthUnitCombo({}, 0, nullptr));
    QCOMPARE(all->count(), 3);
    QCOMPARE(all->itemText(1), QStringLiteral("Centimeters"));
    QCOMPARE(all->itemData(2).toInt(), 2);
    // An empty list, as above, offers all the units; a list offers just its own, in the order
    // given. Style 1 shows the short names where style 0 shows the long ones.
    QScopedPointer<CCmnComboBox> some(CreateCmnLengthUnitCombo({2, 0}, 1, nullptr));
    QCOMPARE(some->count(), 2);
    QCOMPARE(some->itemText(0), QStringLiteral("mm"));
    QCOMPARE(some->maxVisibleItems(), 2);
}

// The rectangle is moved but never resized. Beyond the right edge, x becomes 1024 - 500 = 524. One
// wider than the bounds is aligned on the right, x = 1024 - 1100 = -76, and so sticks out on the
// left; its y becomes 768 - 100 = 668.
void TestCmnControls::moveRectInside_data()
{
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<QRect>("expected");
    const QRect bounds(0, 0, 1024, 768);
    QTest::newRow("beyond right") << QRect(900, 10, 500, 100) << QRect(524, 10, 500, 100);
    QTest::newRow("before left and top") << QRect(-20, -5, 100, 100) << QRect(0, 0, 100, 100);
    QTest::newRow("wider than bounds") << QRect(-50, 700, 1100, 100) << QRect(-76, 668, 1100, 100);
    QTest::newRow("inside") << QRect(10, 10, 10, 10) << QRect(10, 10, 10, 10);
}

void TestCmnControls::moveRectInside()
{
    QFETCH(QRect, rect);
    QFETCH(QRect, expected);
    const QRect moved = CmnMoveRectInside(rect, QRect(0, 0, 1024, 768));
    QCOMPARE(moved, expected);
    QCOMPARE(moved.size(), rect.size());
}

void TestCmnControls::boxLayout()
{
    QWidget host;
    // Null entries are skipped, so this layout stays empty. It has no parent widget, hence the
    // scoped pointer.
    QScopedPointer<QBoxLayout> empty(CmnBuildBoxLayout(0, {nullptr, nullptr}));
    QCOMPARE(empty->count(), 0);
    QCOMPARE(empty->direction(), QBoxLayout::LeftToRight);

    auto* label = new QLabel(&host);
    auto* nested = new QHBoxLayout;
    QBoxLayout* layout = CmnBuildBoxLayout(CmnBoxVertical | CmnBoxTrailingStretch | CmnBoxNoMargins,
                                           {label, nullptr, nested});
    // From here on the host owns the layout, so it must not be deleted separately.
    host.setLayout(layout);
    QCOMPARE(layout->direction(), QBoxLayout::TopToBottom);
    // The three items are the label, the nested layout and the trailing stretch; the null between
    // the first two leaves no gap.
    QCOMPARE(layout->count(), 3);
    QCOMPARE(layout->itemAt(0)->widget(), label);
    QCOMPARE(layout->itemAt(1)->layout(), nested);
    QVERIFY(layout->itemAt(2)->spacerItem());
    QCOMPARE(layout->contentsMargins(), QMargins());
    auto* inner = new QLabel(&host);
    nested->addWidget(inner);
    // The search goes down into nested layouts, keeps the layout order and leaves out the stretch.
    QCOMPARE(CmnLayoutWidgets(layout), (QList<QWidget*>{label, inner}));
}

void TestCmnControls::percentSpinBox()
{
    // The caller gives fractions and the box shows percent: the range 0 to 1 becomes 0 to 100 and
    // the step 0.05 becomes 5.
    QScopedPointer<CCmnDoubleSpinBox> box(CreateCmnPercentSpinBox(0.05, 1, 0, 1, nullptr));
    QCOMPARE(box->minimum(), 0.0);
    QCOMPARE(box->maximum(), 100.0);
    QCOMPARE(box->singleStep(), 5.0);
    QCOMPARE(box->suffix(), QStringLiteral("%"));
}

void TestCmnControls::widthInChars()
{
    CCmnLineEdit edit;
    CmnSetMinimumWidthInChars(&edit, 8);
    QCOMPARE(edit.MinimumWidthInChars(), 8);
    QCOMPARE(edit.minimumWidth(), CmnWidthInChars(&edit, 8));
    // The width is more than the characters asked for: 8 characters take ten times the advance of
    // x. MinimumWidthInChars still returns the 8.
    QCOMPARE(CmnWidthInChars(&edit, 8), QFontMetrics(edit.font()).horizontalAdvance('x') * 10);
}

void TestCmnControls::keyEventEater()
{
    QLineEdit edit;
    CCmnKeyEventEater eater;
    edit.installEventFilter(&eater);
    QKeyEvent returnKey(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    // A filter returning true swallows the event. The eater starts disabled and lets Return
    // through; once enabled it stops Return but still passes letters. The filter is called
    // directly, so no event loop is needed.
    QVERIFY(!eater.eventFilter(&edit, &returnKey));
    eater.SetEnabled(true);
    QVERIFY(eater.eventFilter(&edit, &returnKey));
    QVERIFY(!eater.eventFilter(&edit, &letter));
}

void TestCmnControls::textCodecCombo()
{
    QScopedPointer<CCmnComboBox> combo(CreateCmnTextCodecCombo(nullptr));
    QVERIFY(combo->count() > 3);
    // This is the sort order expected of the list: UTF-8 and UTF-16 names first, then ISO names,
    // then the rest. UTF-32 names belong to the rest. Within a group the names ascend.
    auto group = [](const QString& name) {
        const QString upper = name.toUpper();
        return upper.startsWith("UTF-8") || upper.startsWith("UTF-16") ? 0 : upper.startsWith("ISO-") ? 1 : 2;
    };
    int locale = 0;
    for (int i = 0; i < combo->count(); ++i)
    {
        const QString name = combo->itemText(i);
        const QString data = combo->itemData(i).toString();
        QVERIFY2(data == name || data == "LOCALE", qPrintable(name));
        locale += data == "LOCALE";
        if (i > 0)
        {
            const QString previous = combo->itemText(i - 1);
            QVERIFY2(group(previous) < group(name) || (group(previous) == group(name) && previous <= name),
                     qPrintable(previous + " before " + name));
        }
    }
    // Exactly one entry stands for the system's codec. Its data is the word LOCALE, so the choice
    // follows the system, while its text is the name of the current codec.
    QCOMPARE(locale, 1);
    QCOMPARE(combo->itemText(combo->findData("LOCALE")), QString::fromLatin1(QTextCodec::codecForLocale()->name()));
}

void TestCmnControls::lineEndingCombo()
{
    QScopedPointer<CCmnComboBox> combo(CreateCmnLineEndingCombo(nullptr));
    QCOMPARE(combo->count(), 4);
    QCOMPARE(combo->itemText(2), QStringLiteral("Carriage Return, Linefeed (CR+LF)"));
    const QStringList data{"LF", "CR", "CRLF", "LOCALE"};
    for (int i = 0; i < 4; ++i)
        QCOMPARE(combo->itemData(i).toString(), data[i]);
}

void TestCmnControls::hatchStyleCombo()
{
    QScopedPointer<CCmnComboBox> combo(CreateCmnHatchStyleCombo(nullptr));
    QCOMPARE(combo->count(), 15);
    QCOMPARE(combo->maxVisibleItems(), 15);
    for (int style = 0; style < 15; ++style)
    {
        // The row, the item data and the style number are the same, so a style can serve directly
        // as an index.
        QCOMPARE(combo->itemData(style).toInt(), style);
        QCOMPARE(combo->itemText(style), CmnHatchStyleText(style));
    }
}

QTEST_MAIN(TestCmnControls)
#include "tst_cmncontrols.moc"
