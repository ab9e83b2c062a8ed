#pragma once

#include "CmnDialogEx.h"

#include <QList>

class CCmnCheckBox;
class CCmnLabel;
class CCmnListWidget;
class CCmnRadioButton;
class QButtonGroup;
class QListWidgetItem;
class QMouseEvent;

// One numbered choice of a choice dialog.
struct CmnEnumChoice
{
    QString text;
    int value = 0;
};

// Asks the user to pick one of several choices, with optional texts above and below them (which may
// hold links) and an optional check box under the buttons. A double click on a choice accepts it.
class CCmnEnumSelectDialog : public CCmnDialogEx
{
    Q_OBJECT
public:
    explicit CCmnEnumSelectDialog(QWidget* parent = nullptr);

    void SetPrompt(const QString& text) { prompt = text; }
    void AddChoice(const QString& text, int value) { choices.append({text, value}); }
    void SetTextBelow(const QString& text) { textBelow = text; }
    // Without a text there is no check box and its value is never changed.
    void SetCheckBoxText(const QString& text) { checkBoxText = text; }
    void SetCheckBoxValue(bool value) { checkBoxValue = value; }
    bool CheckBoxValue() const { return checkBoxValue; }
    // The value of the chosen choice; a value no choice carries selects none and stays as it is.
    void SetCurrentValue(int value) { currentValue = value; }
    int CurrentValue() const { return currentValue; }
    const QList<CmnEnumChoice>& Choices() const { return choices; }

    int Exec();
    bool ExchangeData(CCmnDataExchange& dx) override;

protected:
    virtual void OnChoiceChanged(int /*index*/, int /*value*/) {}
    virtual void CreateChoiceWidgets() = 0;
    virtual void AddChoiceWidgets(QBoxLayout* layout) = 0;
    void AddWidgetsBeforeButtons(QBoxLayout* layout) override;
    void AddWidgetsAfterButtons(QBoxLayout* layout) override;

    // The index of the first choice with the current value, -1 when none has it.
    int CurrentChoiceIndex() const;
    void AcceptUnlessLocked();

    int currentValue = 0;

private:
    CCmnLabel* CreateLinkLabel(const QString& text);

    QString prompt;
    QList<CmnEnumChoice> choices;
    QString textBelow;
    QString checkBoxText;
    bool checkBoxValue = false;
    CCmnLabel* labelAbove = nullptr;
    CCmnLabel* labelBelow = nullptr;
    CCmnCheckBox* checkBox = nullptr;
    bool widgetsCreated = false;
};

// The choices as radio buttons (the welcome window).
class CCmnEnumRadioSelectDialog : public CCmnEnumSelectDialog
{
    Q_OBJECT
public:
    explicit CCmnEnumRadioSelectDialog(QWidget* parent = nullptr);

    const QList<CCmnRadioButton*>& RadioButtons() const { return radioButtons; }
    bool ExchangeData(CCmnDataExchange& dx) override;

protected:
    void CreateChoiceWidgets() override;
    void AddChoiceWidgets(QBoxLayout* layout) override;

protected slots:
    void Slot_Radio_DoubleClicked(QMouseEvent* event);

private:
    QList<CCmnRadioButton*> radioButtons;
    QButtonGroup* buttonGroup;
};

// The choices as the rows of a list.
class CCmnEnumListSelectDialog : public CCmnEnumSelectDialog
{
    Q_OBJECT
public:
    using CCmnEnumSelectDialog::CCmnEnumSelectDialog;

    CCmnListWidget* ListWidget() const { return listWidget; }
    bool ExchangeData(CCmnDataExchange& dx) override;

protected:
    void CreateChoiceWidgets() override;
    void AddChoiceWidgets(QBoxLayout* layout) override;

protected slots:
    void Slot_currentRowChanged_ListWidget(int row);
    void Slot_itemDoubleClicked_ListWidget(QListWidgetItem* item);

private:
    CCmnListWidget* listWidget = nullptr;
};
