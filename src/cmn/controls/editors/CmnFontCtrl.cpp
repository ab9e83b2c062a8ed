/*
 * Shows a font text in up to three combo boxes and puts a font text together from them. Loading
 * sets the family first, because the size and style lists are filled for the family's font, and a
 * new family chosen by the user refills both lists in the same way. Loads and slots hold a signals
 * lock, and a slot that finds the lock set returns at once, so a load emits nothing.
 */
#include "CmnFontCtrl.h"

#include "CmnComboBoxUtils.h"
#include "CmnControls.h"
#include "CmnDataExchange.h"
#include "CmnFontText.h"
#include "CmnWidgetFactories.h"

#include <QBoxLayout>
#include <QFontDatabase>

CCmnFontCtrl::CCmnFontCtrl(QObject* parent, CCmnTabOrDialogOrPanelOrPageMixin* owner, const QString& whatsThisPrefix,
                           unsigned styleFlags)
    : CCmnCtrl(parent, owner, whatsThisPrefix), styleFlags(styleFlags)
{
    // A style combo brings the family combo with it, because filling the styles reads the family
    // combo's font without a check: flags 2 give family and style, flags 4 the size alone.
    if (styleFlags & (FamilyCombo | StyleCombo))
    {
        familyCombo = new CCmnFontComboBox;
        connect(familyCombo, &QFontComboBox::currentFontChanged, this, &CCmnFontCtrl::Slot_currentFontChanged);
    }
    if (styleFlags & SizeCombo)
    {
        sizeCombo = new CCmnComboBox;
        connect(sizeCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                &CCmnFontCtrl::Slot_currentIndexChanged_Size);
    }
    if (styleFlags & StyleCombo)
    {
        styleCombo = new CCmnComboBox;
        connect(styleCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                &CCmnFontCtrl::Slot_currentIndexChanged_Style);
    }
    for (QWidget* combo : std::initializer_list<QWidget*>{familyCombo, sizeCombo, styleCombo})
        if (combo)
            ApplyWhatsThis(combo, QString());
    SetContainer(CmnBuildBoxLayout(CmnBoxTrailingStretch, {familyCombo, sizeCombo, styleCombo}));
}

bool CCmnFontCtrl::ExchangeData(CCmnDataExchange& dx, QString* text)
{
    if (!text)
        return true;
    if (dx.save)
        *text = FontText();
    else
        LoadFontText(*text);
    return true;
}

void CCmnFontCtrl::LoadFontText(const QString& text)
{
    // The spec comes back with a missing size or style filled in from the font, so the combos show
    // what the text really gives.
    CmnFontSpec spec;
    const QFont font = CmnFontFromText(text, &spec);
    CCmnSignalsLock lock(this);
    if (familyCombo)
        familyCombo->setCurrentFont(font);
    if (sizeCombo)
    {
        if (familyCombo)
            CmnFillFontSizeComboForFont(sizeCombo, familyCombo->currentFont(), spec.size);
        else
            CmnFillFontSizeCombo(sizeCombo, QFontDatabase::standardSizes(), true, spec.size);
    }
    if (styleCombo) {
        // A loaded text keeps nothing of the style shown before.
        CmnClearComboBox(styleCombo);
        CmnFillFontStyleCombo(styleCombo, familyCombo->currentFont(), spec.style);
    }
}

QString CCmnFontCtrl::FontText() const
{
    // A combo that was not asked for leaves its part empty or 0: a size combo alone, showing 12,
    // gives ";12;".
    CmnFontSpec spec;
    spec.family = familyCombo ? familyCombo->currentFont().family() : QString();
    spec.size = sizeCombo ? sizeCombo->currentText().toInt() : 0;
    spec.style = styleCombo ? styleCombo->currentText() : QString();
    return CmnFontText(spec);
}

void CCmnFontCtrl::Slot_currentFontChanged(const QFont& font)
{
    if (SignalsLocked())
        return;
    // Refilling the lists changes their current index; under the lock those slots return early,
    // and one choice of family gives one signal.
    CCmnSignalsLock lock(this);
    if (styleCombo)
        CmnFillFontStyleCombo(styleCombo, font, QString());
    if (sizeCombo)
        CmnFillFontSizeComboForFont(sizeCombo, font, -1);
    emit SignalFontChanged();
}

void CCmnFontCtrl::Slot_currentIndexChanged_Size(int)
{
    if (SignalsLocked())
        return;
    // Held while emitting, so a listener that sets the combos does not set off another signal.
    CCmnSignalsLock lock(this);
    emit SignalFontChanged();
}

void CCmnFontCtrl::Slot_currentIndexChanged_Style(int)
{
    if (SignalsLocked())
        return;
    CCmnSignalsLock lock(this);
    emit SignalFontChanged();
}
