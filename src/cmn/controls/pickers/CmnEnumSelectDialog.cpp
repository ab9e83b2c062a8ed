/*
 * Runs modal choice dialogs whose widgets are made only on the first Exec, so the texts and
 * choices have to be set before that call. Exec creates the widgets and the two layout hooks then
 * place those that exist, a null pointer meaning that the part was not asked for. ExchangeData
 * loads currentValue into the widgets or saves the picked choice back into it. A choice, its radio
 * button and its list row share one index, which is how a widget is traced back to a value.
 */
#include "CmnEnumSelectDialog.h"

#include "CmnControls.h"
#include "CmnDataExchange.h"
#include "CmnExchangeFields.h"
#include "CmnLabel.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QMouseEvent>

CCmnEnumSelectDialog::CCmnEnumSelectDialog(QWidget* parent) : CCmnDialogEx(parent) {}

CCmnLabel* CCmnEnumSelectDialog::CreateLinkLabel(const QString& text)
{
    auto* label = new CCmnLabel(text);
    label->setWordWrap(true);
    // Qt opens links itself only when the text holds this exact lowercase tag.
    label->setOpenExternalLinks(text.contains(QLatin1String("<a href=")));
    return label;
}

int CCmnEnumSelectDialog::Exec()
{
    // Later runs reuse the widgets, so a text or choice added after the first Exec gets no widget.
    if (widgetsCreated)
        return CCmnDialogEx::Exec();
    widgetsCreated = true;
    if (!prompt.isEmpty())
        labelAbove = CreateLinkLabel(prompt);
    // This is a virtual call to the subclass, so it could not be made from the base constructor.
    CreateChoiceWidgets();
    if (!textBelow.isEmpty())
        labelBelow = CreateLinkLabel(textBelow);
    if (!checkBoxText.isEmpty())
        checkBox = new CCmnCheckBox(checkBoxText);
    return CCmnDialogEx::Exec();
}

void CCmnEnumSelectDialog::AddWidgetsBeforeButtons(QBoxLayout* layout)
{
    // The widgets were made without a parent; they get one when this box joins the dialog's
    // layout.
    auto* box = new QVBoxLayout;
    if (labelAbove)
        box->addWidget(labelAbove);
    AddChoiceWidgets(box);
    if (labelBelow)
        box->addWidget(labelBelow);
    layout->addLayout(box);
}

void CCmnEnumSelectDialog::AddWidgetsAfterButtons(QBoxLayout* layout)
{
    if (checkBox)
        layout->addWidget(checkBox);
}

// Subclasses move the choice first and call this last, so FinishExchange comes after both the
// choice and the check box.
bool CCmnEnumSelectDialog::ExchangeData(CCmnDataExchange& dx)
{
    if (checkBox)
        CmnExchangeCheckBox(dx, checkBox, &checkBoxValue);
    return FinishExchange(dx);
}

int CCmnEnumSelectDialog::CurrentChoiceIndex() const
{
    for (int i = 0; i < choices.size(); ++i) {
        if (choices.at(i).value == currentValue)
            return i;
    }
    return -1;
}

void CCmnEnumSelectDialog::AcceptUnlessLocked()
{
    if (!SignalsLocked())
        accept();
}

CCmnEnumRadioSelectDialog::CCmnEnumRadioSelectDialog(QWidget* parent)
    : CCmnEnumSelectDialog(parent), buttonGroup(new QButtonGroup(this))
{
    buttonGroup->setExclusive(true);
}

void CCmnEnumRadioSelectDialog::CreateChoiceWidgets()
{
    for (const CmnEnumChoice& choice : Choices()) {
        auto* button = new CCmnRadioButton(choice.text);
        connect(button, &CCmnRadioButton::SignalDoubleClicked, this,
                &CCmnEnumRadioSelectDialog::Slot_Radio_DoubleClicked);
        buttonGroup->addButton(button);
        radioButtons.append(button);
    }
}

void CCmnEnumRadioSelectDialog::AddChoiceWidgets(QBoxLayout* layout)
{
    for (CCmnRadioButton* button : qAsConst(radioButtons))
        layout->addWidget(button);
}

bool CCmnEnumRadioSelectDialog::ExchangeData(CCmnDataExchange& dx)
{
    if (!dx.save) {
        const int index = CurrentChoiceIndex();
        // A choice added after the buttons were made has an index but no button. When nothing
        // matches, no button is checked here.
        if (index >= 0 && index < radioButtons.size()) {
            radioButtons.at(index)->setChecked(true);
            OnChoiceChanged(index, currentValue);
        }
    } else {
        // The group is exclusive, so the first checked button is the only one. With none checked,
        // currentValue stays as it was.
        for (int i = 0; i < radioButtons.size(); ++i) {
            if (radioButtons.at(i)->isChecked()) {
                currentValue = Choices().at(i).value;
                break;
            }
        }
    }
    return CCmnEnumSelectDialog::ExchangeData(dx);
}

void CCmnEnumRadioSelectDialog::Slot_Radio_DoubleClicked(QMouseEvent*)
{
    AcceptUnlessLocked();
}

void CCmnEnumListSelectDialog::CreateChoiceWidgets()
{
    listWidget = new CCmnListWidget;
    for (const CmnEnumChoice& choice : Choices())
        listWidget->addItem(choice.text);
    connect(listWidget, &QListWidget::currentRowChanged, this,
            &CCmnEnumListSelectDialog::Slot_currentRowChanged_ListWidget);
    connect(listWidget, &QListWidget::itemDoubleClicked, this,
            &CCmnEnumListSelectDialog::Slot_itemDoubleClicked_ListWidget);
}

void CCmnEnumListSelectDialog::AddChoiceWidgets(QBoxLayout* layout)
{
    layout->addWidget(listWidget);
}

bool CCmnEnumListSelectDialog::ExchangeData(CCmnDataExchange& dx)
{
    // The list's row carries the choice both ways, as the radio buttons do.
    if (!dx.save) {
        const int index = CurrentChoiceIndex();
        if (index >= 0) {
            {
                // Setting the row emits currentRowChanged, whose slot would call OnChoiceChanged
                // as well. The lock silences the slot and ends before the direct call below, so
                // the hook runs once, even when the row was already current and Qt emits nothing.
                CCmnSignalsLock lock(this);
                listWidget->setCurrentRow(index);
            }
            OnChoiceChanged(index, currentValue);
        }
    } else {
        const int row = listWidget->currentRow();
        // The row is -1 when nothing is selected; currentValue is then kept.
        if (row >= 0 && row < Choices().size())
            currentValue = Choices().at(row).value;
    }
    return CCmnEnumSelectDialog::ExchangeData(dx);
}

void CCmnEnumListSelectDialog::Slot_currentRowChanged_ListWidget(int row)
{
    // The hook gets the row's own value, because currentValue is not updated until the data is
    // saved.
    if (!SignalsLocked() && row >= 0 && row < Choices().size())
        OnChoiceChanged(row, Choices().at(row).value);
}

void CCmnEnumListSelectDialog::Slot_itemDoubleClicked_ListWidget(QListWidgetItem*)
{
    AcceptUnlessLocked();
}
