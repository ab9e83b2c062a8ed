/*
 * Tests a panel that switches a group of custom controls on or off through a check box, a
 * checkable group box or a pair of radio buttons. A small derived panel supplies the controls and
 * records the change notifications. Load and Save run the data exchange in one direction each,
 * between the caller's flag and the chooser. The tests load first, operate the chooser, and then
 * look at the controls, the notifications and the flag.
 */
#include "CmnAutomaticOrCustomPanel.h"
#include "CmnControls.h"
#include "CmnDataExchange.h"
#include "CmnLabel.h"

#include <QBoxLayout>
#include <QLineEdit>
#include <QSpinBox>
#include <QtTest>

namespace {

// A panel whose custom controls are a line edit and, in a nested row, a spin box.
class TestPanel : public CCmnAutomaticOrCustomPanel
{
public:
    // The panel is built here and not in the base constructor because the custom widgets do not
    // exist before this body runs. The description is set ahead of BuildPanel, and its label is
    // there once the constructor returns.
    TestPanel(quint32 style, bool* automatic, QBoxLayout* layout, const QString& text = QString())
        : CCmnAutomaticOrCustomPanel(style, automatic, layout)
    {
        description = text;
        auto* custom = new QVBoxLayout;
        custom->addWidget(edit = new QLineEdit);
        auto* row = new QHBoxLayout;
        row->addWidget(spinBox = new QSpinBox);
        custom->addLayout(row);
        BuildPanel(custom);
    }
    // This is not the opposite of CustomDisabled: if only one of the two controls were switched,
    // both would return false. A panel that forgets the nested spin box therefore fails either
    // check.
    bool CustomEnabled() const { return edit->isEnabled() && spinBox->isEnabled(); }
    bool CustomDisabled() const { return !edit->isEnabled() && !spinBox->isEnabled(); }
    QLineEdit* edit;
    QSpinBox* spinBox;
    QList<bool> changes;

protected:
    void OnCustomChanged(bool custom) override { changes.append(custom); }
};

// The exchange direction is the constructor argument: false carries the flag into the controls,
// true carries the controls' state back into the flag.
bool Load(CCmnPanel& panel)
{
    CCmnDataExchange dx(false);
    return panel.ExchangeData(dx);
}

bool Save(CCmnPanel& panel)
{
    CCmnDataExchange dx(true);
    return panel.ExchangeData(dx);
}

} // namespace

class TestCmnAutomaticOrCustomPanel : public QObject
{
    Q_OBJECT

private slots:
    void loadingAutomaticDisablesCustom_data();
    void loadingAutomaticDisablesCustom();
    void radioPairSwitches();
    void checkBoxSwitchesNestedControls();
    void description_data();
    void description();
};

void TestCmnAutomaticOrCustomPanel::loadingAutomaticDisablesCustom_data()
{
    QTest::addColumn<quint32>("style");
    QTest::newRow("check box") << quint32(0);
    QTest::newRow("group box") << quint32(CCmnAutomaticOrCustomPanel::GroupBoxChooser);
    QTest::newRow("radio pair") << quint32(CCmnAutomaticOrCustomPanel::RadioChooser);
}

void TestCmnAutomaticOrCustomPanel::loadingAutomaticDisablesCustom()
{
    QFETCH(quint32, style);
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    // The panel keeps this address and reads the flag anew at each load, so the variable must live
    // as long as the panel is used.
    bool automatic = true;
    TestPanel panel(style, &automatic, layout);
    QVERIFY(Load(panel));
    QVERIFY(panel.CustomDisabled());
    QVERIFY(!panel.IsCustomChecked());
    QVERIFY(panel.changes.isEmpty());

    automatic = false;
    QVERIFY(Load(panel));
    QVERIFY(panel.CustomEnabled());
    QVERIFY(panel.IsCustomChecked());
    // Loading has just switched the controls on, yet no change is reported. Notifications are for
    // changes made through the chooser.
    QVERIFY(panel.changes.isEmpty());
    // The flag is set against what the panel shows, so it can end up false only if the save writes
    // it.
    automatic = true;
    QVERIFY(Save(panel));
    QVERIFY(!automatic);
}

void TestCmnAutomaticOrCustomPanel::radioPairSwitches()
{
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    bool automatic = true;
    TestPanel panel(CCmnAutomaticOrCustomPanel::RadioChooser, &automatic, layout);
    Load(panel);
    const auto buttons = host.findChildren<CCmnRadioButton*>();
    QCOMPARE(buttons.size(), 2);
    QCOMPARE(buttons.at(0)->text(), QStringLiteral("Automatic"));
    QCOMPARE(buttons.at(1)->text(), QStringLiteral("Custom"));
    buttons.at(1)->click();
    QVERIFY(panel.CustomEnabled());
    QCOMPARE(panel.changes, QList<bool>{true});
    buttons.at(0)->click();
    QVERIFY(panel.CustomDisabled());
    QCOMPARE(panel.changes, (QList<bool>{true, false}));
    // The client's flag changes only when the host saves.
    QVERIFY(automatic);
    buttons.at(1)->click();
    Save(panel);
    QVERIFY(!automatic);
}

void TestCmnAutomaticOrCustomPanel::checkBoxSwitchesNestedControls()
{
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    bool automatic = true;
    TestPanel panel(0, &automatic, layout);
    Load(panel);
    auto* box = host.findChild<CCmnCheckBox*>();
    QVERIFY(box);
    QCOMPARE(box->text(), QStringLiteral("Customize"));
    // setChecked signals a change just as a click does, so the panel reacts and reports it.
    // Checked means custom, the reverse of the flag.
    box->setChecked(true);
    QVERIFY(panel.CustomEnabled());
    box->setChecked(false);
    QVERIFY(panel.CustomDisabled());
    QCOMPARE(panel.changes, (QList<bool>{true, false}));
}

// Plain text is wrapped in a paragraph; text that already starts with one is left alone, even with
// an upper-case tag and no closing tag.
void TestCmnAutomaticOrCustomPanel::description_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain") << "Columns are found by name." << "<p>Columns are found by name.</p>";
    QTest::newRow("paragraph") << "<P>Already a paragraph." << "<P>Already a paragraph.";
}

void TestCmnAutomaticOrCustomPanel::description()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    bool automatic = true;
    TestPanel panel(0, &automatic, layout, text);
    auto* label = host.findChild<CCmnLabel*>();
    QVERIFY(label);
    QCOMPARE(label->text(), shown);
    QVERIFY(label->wordWrap());
}

QTEST_MAIN(TestCmnAutomaticOrCustomPanel)
#include "tst_cmnautomaticorcustompanel.moc"
