/*
 * Builds and runs a settings page on which the user picks a terminology preset or types the words.
 * BuildTab sorts the editable terms into two lists and appends their edits in the same order, so
 * an index into a term list is also the index of its edits. ExchangeData carries the preset and
 * the words between settings and controls with the signals locked, and needs the controls that
 * BuildTab creates. A choice made by the user goes through the combo's slot instead, which changes
 * the edits but not the settings.
 */
#include "BioTerminologySettingsTab.h"

#include "TerminologyCombos.h"

#include "CmnAppInfo.h"
#include "CmnControls.h"
#include "CmnDataExchange.h"
#include "CmnExchangeFields.h"
#include "CmnLabel.h"
#include "CmnLineEdit.h"
#include "CmnMessageBox.h"
#include "CmnWidgetFactories.h"
#include "CmnWidgetUtils.h"

#include <QBoxLayout>
#include <QGridLayout>

namespace {

// The order in which the tab lists the terms.
constexpr int kTermOrder[] = {TermName, TermTitle,     TermSuffix, TermAnimal, TermOffspring, TermSex,
                              TermDateOfBirth, TermDateOfDeath, TermMale, TermFemale, TermUnknown, TermSire,
                              TermDam, TermParent, TermGrand, TermLitter, TermFamily, TermInbreeding};

constexpr int kSingularChars = 15;
constexpr int kPluralChars = 10;
// Used only when saving; a load passes the trim flag alone, so it does not ask for the required
// check.
constexpr unsigned kWordFlags = CmnDxTrim | CmnDxRequired;

} // namespace

CBioTerminologySettingsTab::CBioTerminologySettingsTab(BioTerminologySettings* settings, QWidget* parent)
    : CCmnTab(parent, Qt::Vertical), settings(settings)
{
    helpPageName = QStringLiteral("CBioTerminologySettingsTab.html");
}

CCmnLineEdit* CBioTerminologySettingsTab::AddWordEdit(QGridLayout* grid, int row, int column, int widthInChars)
{
    auto* edit = new CCmnLineEdit(this);
    // Equal minimum and maximum widths pin the edit, so it does not stretch with the tab.
    CmnSetMinimumWidthInChars(edit, widthInChars);
    CmnSetMaximumWidthInChars(edit, widthInChars);
    grid->addWidget(edit, row, column);
    return edit;
}

void CBioTerminologySettingsTab::BuildTab()
{
    presetCombo = CreateTerminologyPresetCombo({}, this);
    presetCombo->setObjectName(QStringLiteral("Select"));
    ApplyWhatsThis(presetCombo, presetCombo->objectName());
    auto* selectLabel = new CCmnLabel(tr("Select:"), this);
    selectLabel->setBuddy(presetCombo);
    // QOverload picks the int form of the signal, which in Qt 5 also has a form that carries the
    // text.
    connect(presetCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CBioTerminologySettingsTab::Slot_currentIndexChanged_Select);

    // The singular decides whether a term is listed at all, and the plural decides which list it
    // joins. The test is made once, so the lists stay fixed for the life of the tab.
    for (int term : kTermOrder) {
        if (!IsTermWordEditable(term, false))
            continue;
        (IsTermWordEditable(term, true) ? twoWordTerms : oneWordTerms).append(term);
    }
    // The label text is set once here and is not refreshed when another preset is chosen.
    const auto termLabel = [this](int term) {
        return new CCmnLabel(tr("'%1'").arg(DefaultTermText(term, false, true)), this);
    };
    const auto heading = [this](const QString& text) { return new CCmnLabel(text, this); };
    if (!twoWordTerms.isEmpty()) {
        auto* grid = new QGridLayout;
        grid->addWidget(heading(tr("<b>Term</b>")), 0, 0);
        grid->addWidget(heading(tr("<b>Singular:</b>")), 0, 1);
        grid->addWidget(heading(tr("<b>Plural:</b>")), 0, 2);
        // Row 0 holds the headings, so term i sits in row i + 1: the third term, with i = 2, is in
        // row 3.
        for (int i = 0; i < twoWordTerms.size(); ++i) {
            grid->addWidget(termLabel(twoWordTerms.at(i)), i + 1, 0);
            // The singular is made in a statement of its own because C++ leaves the evaluation
            // order of function arguments open, while Qt's default tab order follows the order in
            // which widgets are created.
            CCmnLineEdit* singular = AddWordEdit(grid, i + 1, 1, kSingularChars);
            twoWordEdits.append(qMakePair(singular, AddWordEdit(grid, i + 1, 2, kPluralChars)));
        }
        twoWordGroup = CreateCmnGroupBox(grid, QString(), this);
    }
    if (!oneWordTerms.isEmpty()) {
        auto* grid = new QGridLayout;
        grid->addWidget(heading(tr("<b>Term</b>")), 0, 0);
        grid->addWidget(heading(tr("<b>Use:</b>")), 0, 1);
        for (int i = 0; i < oneWordTerms.size(); ++i) {
            grid->addWidget(termLabel(oneWordTerms.at(i)), i + 1, 0);
            oneWordEdits.append(AddWordEdit(grid, i + 1, 1, kSingularChars));
        }
        oneWordGroup = CreateCmnGroupBox(grid, QString(), this);
    }
    QBoxLayout* rows = CmnBuildBoxLayout(
        CmnBoxVertical | CmnBoxNoMargins,
        {CmnBuildBoxLayout(CmnBoxTrailingStretch, {selectLabel, presetCombo}),
         CmnBuildBoxLayout(CmnBoxTrailingStretch, {twoWordGroup, oneWordGroup})});
    MainLayout()->addLayout(rows);
    FinishLayout(true);
}

// Looks the term up in the two lists and uses its index on the matching list of edits. A one-word
// term has a single edit, so asking for its plural gives null as well.
CCmnLineEdit* CBioTerminologySettingsTab::WordEdit(int term, bool plural) const
{
    const int twoWord = twoWordTerms.indexOf(term);
    if (twoWord >= 0)
        return plural ? twoWordEdits.at(twoWord).second : twoWordEdits.at(twoWord).first;
    const int oneWord = oneWordTerms.indexOf(term);
    return oneWord >= 0 && !plural ? oneWordEdits.at(oneWord) : nullptr;
}

bool CBioTerminologySettingsTab::ExchangeData(CCmnDataExchange& dx)
{
    // Setting the combo during a load would otherwise let the slot act as if the user had chosen a
    // preset.
    const CCmnSignalsLock lock(this);
    if (!dx.save) {
        // A stale preset answers its words without holding them; the edits show them held.
        if (settings->IsStale() && settings->Preset() != TerminologyCustom)
            settings->ApplyPreset(settings->Preset());
        // The snapshot that a save is compared with. Only a load renews it, so a second save is
        // still compared with what was last loaded.
        loaded = *settings;
    }
    // The preset passes through a local, so a combo exchange that fails returns before the
    // settings are changed.
    int preset = settings->Preset();
    if (!CmnExchangeComboItemData(dx, presetCombo, &preset))
        return false;
    const bool custom = preset == TerminologyCustom;
    if (dx.save && !custom) {
        // Only the preset is kept; its words are made again when next needed.
        settings->SetStalePreset(preset);
    } else {
        // A save switches the settings to Custom before the loops below read and store the single
        // words. On a load the locked slot returns at once, so the enabling it would have done is
        // called here.
        if (dx.save)
            settings->ApplyPreset(TerminologyCustom);
        else
            EnableWordEdits();
        // Works on a copy of the word, which goes back into the settings only on a save whose
        // exchange succeeded.
        const auto exchangeWord = [&](QLineEdit* edit, int term, bool plural) {
            QString word = settings->Word(term, plural);
            if (!CmnExchangeFileNameEdit(dx, edit, &word, dx.save ? kWordFlags : CmnDxTrim))
                return false;
            if (dx.save)
                settings->SetWord(term, plural, word, false);
            return true;
        };
        for (int i = 0; i < twoWordTerms.size(); ++i) {
            if (!exchangeWord(twoWordEdits.at(i).first, twoWordTerms.at(i), false)
                || !exchangeWord(twoWordEdits.at(i).second, twoWordTerms.at(i), true))
                return false;
        }
        for (int i = 0; i < oneWordTerms.size(); ++i) {
            if (!exchangeWord(oneWordEdits.at(i), oneWordTerms.at(i), false))
                return false;
        }
    }
    // An exchange that failed has already returned, so the message appears only after the preset,
    // and for Custom the words too, went into the settings.
    if (dx.save && loaded != *settings) {
        ShowMessageDontAskAgain(true, this, CmnGetAppInfo()->applicationName,
                                tr("Please restart %1 for terminology changes to properly take effect.")
                                    .arg(CmnGetAppInfo()->applicationName),
                                nullptr);
    }
    return FinishExchange(dx);
}

// Applies the chosen preset to a temporary settings object and shows its words, so the tab's own
// settings stay as they are until a save. Choosing Custom leaves the words now shown in place, as
// a start for the user's own.
void CBioTerminologySettingsTab::Slot_currentIndexChanged_Select(int)
{
    if (SignalsLocked())
        return;
    const int preset = CurrentComboEnumValue(presetCombo);
    if (preset != TerminologyCustom) {
        BioTerminologySettings words;
        words.ApplyPreset(preset);
        ShowWords(words);
    }
    // Needed in both cases: a preset closes the groups to typing and Custom opens them.
    EnableWordEdits();
}

void CBioTerminologySettingsTab::ShowWords(const BioTerminologySettings& words)
{
    for (int i = 0; i < twoWordTerms.size(); ++i) {
        twoWordEdits.at(i).first->setText(words.Word(twoWordTerms.at(i), false));
        twoWordEdits.at(i).second->setText(words.Word(twoWordTerms.at(i), true));
    }
    for (int i = 0; i < oneWordTerms.size(); ++i)
        oneWordEdits.at(i)->setText(words.Word(oneWordTerms.at(i), false));
}

void CBioTerminologySettingsTab::EnableWordEdits()
{
    // Reads the combo and not the settings, so the result is also right for a choice that has not
    // been saved yet.
    const bool custom = CurrentComboEnumValue(presetCombo) == TerminologyCustom;
    // A group is null when no term fell into its list.
    for (CCmnGroupBox* group : {twoWordGroup, oneWordGroup}) {
        if (group)
            group->setEnabled(custom);
    }
}
