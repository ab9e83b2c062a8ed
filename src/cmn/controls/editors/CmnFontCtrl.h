#pragma once

#include "CmnCtrl.h"

#include <QFont>

class CCmnComboBox;
class CCmnDataExchange;
class CCmnFontComboBox;

// Edits a font text (family;size;style, see CmnFontText.h) with up to three combo boxes in a row.
// A style combo needs the family combo, whose font it lists.
class CCmnFontCtrl : public CCmnCtrl
{
    Q_OBJECT
public:
    enum EStyle : unsigned
    {
        FamilyCombo = 1,
        StyleCombo = 2,
        SizeCombo = 4,
    };

    CCmnFontCtrl(QObject* parent, CCmnTabOrDialogOrPanelOrPageMixin* owner, const QString& whatsThisPrefix,
                 unsigned styleFlags);

    // Load fills the combos from the text, save writes the text from the combos (a null text is left
    // alone either way); there is nothing to validate, so the result is always true.
    bool ExchangeData(CCmnDataExchange& dx, QString* text);
    // Fills the combos from a font text without emitting SignalFontChanged().
    void LoadFontText(const QString& text);
    // The font text of what the combos show.
    QString FontText() const;

    CCmnFontComboBox* FamilyComboBox() const { return familyCombo; }
    CCmnComboBox* SizeComboBox() const { return sizeCombo; }
    CCmnComboBox* StyleComboBox() const { return styleCombo; }

signals:
    void SignalFontChanged();

private slots:
    void Slot_currentFontChanged(const QFont& font);
    void Slot_currentIndexChanged_Size(int index);
    void Slot_currentIndexChanged_Style(int index);

private:
    unsigned styleFlags;
    CCmnFontComboBox* familyCombo = nullptr;
    CCmnComboBox* sizeCombo = nullptr;
    CCmnComboBox* styleCombo = nullptr;
};
