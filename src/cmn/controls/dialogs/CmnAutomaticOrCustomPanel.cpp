/*
 * Lets the user switch between an automatic choice and custom controls, and exchanges the result
 * with a bool that the panel only points to. BuildPanel makes one of three choosers according to
 * style and must come before the first ExchangeData, which sets the chooser. All choosers report
 * to one slot. The member custom holds the choice last applied: the slot compares the chooser with
 * it, and ExchangeData loads it from *automatic or writes it back, inverted both ways.
 */
#include "CmnAutomaticOrCustomPanel.h"

#include "CmnControls.h"
#include "CmnDataExchange.h"
#include "CmnLabel.h"
#include "CmnWidgetFactories.h"
#include "CmnWidgetUtils.h"

#include <QBoxLayout>
#include <QButtonGroup>

CCmnAutomaticOrCustomPanel::CCmnAutomaticOrCustomPanel(quint32 style, bool* automatic, QBoxLayout* layout,
                                                       QObject* parent)
    : CCmnPanel(layout, parent),
      style(style),
      automatic(automatic),
      automaticCaption(QStringLiteral("Automatic")),
      customCaption((style & RadioChooser) ? QStringLiteral("Custom") : QStringLiteral("Customize"))
{
}

void CCmnAutomaticOrCustomPanel::BuildPanel(QLayout* layout)
{
    customLayout = layout;
    QBoxLayout* panelLayout = Layout();
    if (!description.isEmpty()) {
        // Text inside a paragraph tag is taken by QLabel as rich text, so a plain description is
        // wrapped in one.
        const bool paragraph = description.left(3).toLower() == QLatin1String("<p>");
        auto* label = new CCmnLabel(paragraph ? description : QStringLiteral("<p>%1</p>").arg(description));
        label->setWordWrap(true);
        panelLayout->addWidget(label);
    }
    // This flag is tested first: with both set (1 + 4 = 5) the panel gets a checkable group box,
    // captioned "Custom".
    if (style & GroupBoxChooser) {
        groupBox = new CCmnGroupBox(customCaption);
        groupBox->setCheckable(true);
        ApplyWhatsThis(groupBox, QStringLiteral("Custom"));
        connect(groupBox, &QGroupBox::toggled, this, &CCmnAutomaticOrCustomPanel::Slot_toggled_CustomOrAutomatic);
    } else if (style & RadioChooser) {
        buttonGroup = new QButtonGroup(this);
        automaticButton = new CCmnRadioButton(automaticCaption);
        customButton = new CCmnRadioButton(customCaption);
        ApplyWhatsThis(automaticButton, QStringLiteral("Custom"));
        ApplyWhatsThis(customButton, QStringLiteral("Custom"));
        buttonGroup->addButton(automaticButton);
        buttonGroup->addButton(customButton);
        // One button's signal is enough: the group is exclusive, so a change of choice toggles the
        // automatic button too.
        connect(automaticButton, &QAbstractButton::toggled, this,
                &CCmnAutomaticOrCustomPanel::Slot_toggled_CustomOrAutomatic);
        panelLayout->addLayout(CmnBuildBoxLayout(CmnBoxTrailingStretch, {automaticButton, customButton}));
    } else {
        checkBox = new CCmnCheckBox(customCaption);
        ApplyWhatsThis(checkBox, QStringLiteral("Custom"));
        connect(checkBox, &QAbstractButton::toggled, this, &CCmnAutomaticOrCustomPanel::Slot_toggled_CustomOrAutomatic);
        panelLayout->addWidget(checkBox);
    }
    // The other two choosers still need a box around the custom controls, here without a title or
    // a check box.
    if (!groupBox)
        groupBox = new CCmnGroupBox;
    groupBox->setLayout(customLayout);
    panelLayout->addWidget(groupBox, 1);
}

bool CCmnAutomaticOrCustomPanel::IsCustomChecked() const
{
    // The group box exists with every chooser, so its own state counts only when there is neither
    // a radio button nor a check box.
    if (customButton)
        return customButton->isChecked();
    if (checkBox)
        return checkBox->isChecked();
    return groupBox && groupBox->isChecked();
}

void CCmnAutomaticOrCustomPanel::EnableCustomControls(bool enable)
{
    // The widgets are switched one by one: disabling the whole box would also disable its check
    // box when that is the chooser.
    for (QWidget* widget : CmnLayoutWidgets(customLayout))
        widget->setEnabled(enable);
}

bool CCmnAutomaticOrCustomPanel::ExchangeData(CCmnDataExchange& dx)
{
    if (!dx.save) {
        // The setChecked calls below can run the slot, which returns at once under this lock.
        // Loading a value is thus not reported through OnCustomChanged, and the controls have to
        // be enabled here.
        CCmnSignalsLock lock(this);
        custom = !*automatic;
        if (customButton)
            (custom ? customButton : automaticButton)->setChecked(true);
        else if (checkBox)
            checkBox->setChecked(custom);
        else if (groupBox)
            groupBox->setChecked(custom);
        EnableCustomControls(custom);
    } else {
        *automatic = !custom;
    }
    return FinishExchange(dx);
}

void CCmnAutomaticOrCustomPanel::Slot_toggled_CustomOrAutomatic(bool)
{
    if (SignalsLocked())
        return;
    if (IsCustomChecked() == custom)
        return;
    // The chooser and custom differ here, so inverting custom brings them together. The subclass
    // is told last, when the controls already have their new state.
    custom = !custom;
    EnableCustomControls(custom);
    OnCustomChanged(custom);
}
