/*
 * Tests the dialogs that offer a list of values, as radio buttons or as list rows, by running them
 * modally. Exec blocks, so each test first hands its actions to CmnOnNextModal, whose timer fires
 * inside the dialog's own event loop. The actions operate the widgets and note what they see in
 * local variables, which are checked once Exec has returned. A template derived from either dialog
 * class records the choice notifications.
 */
#include "CmnAppSettings.h"
#include "CmnControls.h"
#include "CmnEnumSelectDialog.h"
#include "CmnPageTestHelpers.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

namespace {

// Records the choice changes it is told about.
template <typename Base>
class Recording : public Base
{
public:
    using Base::Base;
    QList<QPair<int, int>> changes;

protected:
    void OnChoiceChanged(int index, int value) override { changes.append({index, value}); }
};

using RadioDialog = Recording<CCmnEnumRadioSelectDialog>;
using ListDialog = Recording<CCmnEnumListSelectDialog>;

void AddChoices(CCmnEnumSelectDialog& dialog, const QList<int>& values)
{
    for (int value : values)
        dialog.AddChoice(QStringLiteral("Choice %1").arg(value), value);
}

void ClickOk(QDialogButtonBox* box)
{
    box->button(QDialogButtonBox::Ok)->click();
}

} // namespace

class TestCmnChoiceDialog : public QObject
{
    Q_OBJECT

private slots:
    void radioLoadsTheCurrentValue_data();
    void radioLoadsTheCurrentValue();
    void radioDoubleClickAccepts();
    void linksOpenOnlyWithALink();
    void checkBoxOnlyWithAText();
    void listCarriesTheChoice();
};

// The last column is the index of the button expected to be checked, with -1 for none. When two
// choices carry the value 8, at indexes 1 and 2, the first one is checked.
void TestCmnChoiceDialog::radioLoadsTheCurrentValue_data()
{
    QTest::addColumn<QList<int>>("values");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("checked");
    QTest::newRow("found") << QList<int>{4, 7, 9} << 7 << 1;
    QTest::newRow("not carried") << QList<int>{4, 7, 9} << 5 << -1;
    QTest::newRow("same value twice") << QList<int>{3, 8, 8} << 8 << 1;
}

void TestCmnChoiceDialog::radioLoadsTheCurrentValue()
{
    QFETCH(QList<int>, values);
    QFETCH(int, current);
    QFETCH(int, checked);
    RadioDialog dialog;
    AddChoices(dialog, values);
    dialog.SetCurrentValue(current);
    // The states are collected in the modal action and compared later, because a failing QCOMPARE
    // in the lambda would leave just the lambda and not the test.
    QList<bool> states;
    CmnOnNextModal([&](QWidget*) {
        for (CCmnRadioButton* button : dialog.RadioButtons())
            states.append(button->isChecked());
        ClickOk(dialog.ButtonBox());
    });
    QCOMPARE(dialog.Exec(), int(QDialog::Accepted));
    for (int i = 0; i < states.size(); ++i)
        QCOMPARE(states.at(i), i == checked);
    QCOMPARE(states.size(), values.size());
    // Ok keeps a value no choice carries.
    QCOMPARE(dialog.CurrentValue(), current);
    // Showing the current value already counts as a choice change, so one entry is there although
    // no button was clicked.
    if (checked >= 0)
        QCOMPARE(dialog.changes, (QList<QPair<int, int>>{{checked, current}}));
    else
        QVERIFY(dialog.changes.isEmpty());
}

void TestCmnChoiceDialog::radioDoubleClickAccepts()
{
    RadioDialog dialog;
    AddChoices(dialog, {1, 2, 3});
    dialog.SetCurrentValue(1);
    CmnOnNextModal([&](QWidget*) {
        CCmnRadioButton* third = dialog.RadioButtons().at(2);
        QTest::mouseClick(third, Qt::LeftButton);
        QTest::mouseDClick(third, Qt::LeftButton);
    });
    QCOMPARE(dialog.Exec(), int(QDialog::Accepted));
    QCOMPARE(dialog.CurrentValue(), 3);

    // Running the dialog again shows the same choices with the last one chosen.
    int checked = -1;
    CmnOnNextModal([&](QWidget*) {
        for (int i = 0; i < dialog.RadioButtons().size(); ++i)
            if (dialog.RadioButtons().at(i)->isChecked())
                checked = i;
        dialog.reject();
    });
    dialog.Exec();
    // The second run must not add the choices again: there are still three buttons, not six.
    QCOMPARE(dialog.RadioButtons().size(), 3);
    QCOMPARE(checked, 2);
}

void TestCmnChoiceDialog::linksOpenOnlyWithALink()
{
    RadioDialog dialog;
    AddChoices(dialog, {1});
    dialog.SetPrompt(QStringLiteral("Open <a href=\"https://example.org/\">the guide</a>"));
    dialog.SetTextBelow(QStringLiteral("No links here"));
    // The labels are used after Exec has returned, so the test relies on them outliving the modal
    // run.
    QList<QLabel*> labels;
    CmnOnNextModal([&](QWidget*) {
        labels = dialog.findChildren<QLabel*>();
        dialog.reject();
    });
    dialog.Exec();
    QLabel* prompt = nullptr;
    QLabel* below = nullptr;
    for (QLabel* label : labels) {
        if (label->text().startsWith(QStringLiteral("Open")))
            prompt = label;
        else if (label->text() == QStringLiteral("No links here"))
            below = label;
    }
    QVERIFY(prompt && below);
    QVERIFY(prompt->openExternalLinks());
    QVERIFY(!below->openExternalLinks());
}

void TestCmnChoiceDialog::checkBoxOnlyWithAText()
{
    for (const QString& text : {QString(), QStringLiteral("Show this at start-up")}) {
        RadioDialog dialog;
        AddChoices(dialog, {1, 2});
        dialog.SetCheckBoxText(text);
        // The value starts as false, so true can come only from the box. Without a text there is
        // no box to check, and the value has to stay false.
        dialog.SetCheckBoxValue(false);
        // A count of -1 would show that the action never ran, which 0 could not tell from a dialog
        // without a box.
        int boxes = -1;
        CmnOnNextModal([&](QWidget*) {
            const auto found = dialog.findChildren<QCheckBox*>();
            boxes = found.size();
            for (QCheckBox* box : found)
                box->setChecked(true);
            ClickOk(dialog.ButtonBox());
        });
        QCOMPARE(dialog.Exec(), int(QDialog::Accepted));
        QCOMPARE(boxes, text.isEmpty() ? 0 : 1);
        QCOMPARE(dialog.CheckBoxValue(), !text.isEmpty());
    }
}

void TestCmnChoiceDialog::listCarriesTheChoice()
{
    ListDialog dialog;
    AddChoices(dialog, {10, 20, 30});
    dialog.SetCurrentValue(20);
    int loadedRow = -1;
    CmnOnNextModal([&](QWidget*) {
        loadedRow = dialog.ListWidget()->currentRow();
        dialog.ListWidget()->setCurrentRow(2);
        QListWidgetItem* item = dialog.ListWidget()->item(2);
        // The signal is emitted directly instead of simulating the mouse. It has to close the
        // dialog with Accepted on its own, as Ok is not clicked here.
        emit dialog.ListWidget()->itemDoubleClicked(item);
    });
    QCOMPARE(dialog.Exec(), int(QDialog::Accepted));
    QCOMPARE(loadedRow, 1);
    QCOMPARE(dialog.CurrentValue(), 30);
    // The first entry comes from loading row 1, the second from selecting row 2. Neither the
    // double click nor accepting adds a third.
    QCOMPARE(dialog.changes, (QList<QPair<int, int>>{{1, 20}, {2, 30}}));
}

QTEST_MAIN(TestCmnChoiceDialog)
#include "tst_cmnchoicedialog.moc"
