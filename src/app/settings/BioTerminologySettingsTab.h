#pragma once

#include "CmnTab.h"
#include "Terminology.h"

#include <QList>
#include <QPair>
#include <QVector>

class CCmnComboBox;
class CCmnGroupBox;
class CCmnLineEdit;
class QGridLayout;

// The "Terminology" tab of the preferences: a species preset, whose words are shown read-only, or "Custom", whose
// words the user types. Saving warns, when anything changed, that the new words take full effect after a
// restart.
class CBioTerminologySettingsTab : public CCmnTab
{
    Q_OBJECT
public:
    // The settings are edited in place and must outlive the tab.
    explicit CBioTerminologySettingsTab(BioTerminologySettings* settings, QWidget* parent = nullptr);

    void BuildTab() override;
    bool ExchangeData(CCmnDataExchange& dx) override;

    CCmnComboBox* PresetComboBox() const { return presetCombo; }
    CCmnGroupBox* TwoWordGroupBox() const { return twoWordGroup; }
    CCmnGroupBox* OneWordGroupBox() const { return oneWordGroup; }
    // The edits of a term: its singular and, for a two-word term, its plural; null for a term not shown.
    CCmnLineEdit* WordEdit(int term, bool plural) const;

private slots:
    void Slot_currentIndexChanged_Select(int index);

private:
    CCmnLineEdit* AddWordEdit(QGridLayout* grid, int row, int column, int widthInChars);
    // Each group of words is enabled exactly when the preset chosen is Custom.
    void EnableWordEdits();
    // Fills the edits with the words of the settings.
    void ShowWords(const BioTerminologySettings& words);

    BioTerminologySettings* settings;
    BioTerminologySettings loaded;
    CCmnComboBox* presetCombo = nullptr;
    QVector<int> twoWordTerms;
    CCmnGroupBox* twoWordGroup = nullptr;
    QList<QPair<CCmnLineEdit*, CCmnLineEdit*>> twoWordEdits;
    QVector<int> oneWordTerms;
    CCmnGroupBox* oneWordGroup = nullptr;
    QList<CCmnLineEdit*> oneWordEdits;
};
