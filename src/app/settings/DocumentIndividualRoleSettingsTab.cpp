/*
 * Builds a tab of check boxes from one table and lets them edit the bits of a mask that the caller
 * owns. BuildTab walks the table, leaves out the choices that the option word does not offer, and
 * keeps each box it makes together with its bit. ExchangeData and CheckBoxOfBit work on that list,
 * so they see only the boxes that were made. If the enable box is among them, its state governs
 * the others and is applied after building, on an unlocked load and when the user changes it.
 */
#include "DocumentIndividualRoleSettingsTab.h"

#include "DocumentSettings.h"

#include "CmnControls.h"
#include "CmnDataExchange.h"
#include "CmnExchangeFields.h"

#include <QGridLayout>

namespace {

struct SRoleChoice
{
    // Marked under the context of the tab class because the table stands outside it; tr in
    // BuildTab looks the text up in that context.
    const char* text;
    const char* name;
    // Also the key of the row: the column break, the enable box and CheckBoxOfBit are all found by
    // it.
    quint32 bit;
    // An EOption bit, tested against the tab's option word and not against the mask.
    quint32 option; // 0: always shown
};

// The boxes appear in the order of these rows. A row added before the one for generational ages
// goes to the left column, and one added after it to the right.
const SRoleChoice kChoices[] = {
    {QT_TRANSLATE_NOOP("CDocumentIndividualRoleSettingsTab", "Enable stats tab"), "Enable", DocumentRoleEnable,
     CDocumentIndividualRoleSettingsTab::OptionStatsEnable},
    {QT_TRANSLATE_NOOP("CDocumentIndividualRoleSettingsTab", "Display external ID"), "ExternalID",
     DocumentRoleExternalID, CDocumentIndividualRoleSettingsTab::OptionExternalIds},
    {QT_TRANSLATE_NOOP("CDocumentIndividualRoleSettingsTab", "Display input sequence#"), "InputSequence",
     DocumentRoleInputSequence, 0},
    {QT_TRANSLATE_NOOP("CDocumentIndividualRoleSettingsTab", "Display offspring count(s)"), "OffspringCount",
     DocumentRoleOffspringCount, 0},
    {QT_TRANSLATE_NOOP("CDocumentIndividualRoleSettingsTab", "Display litter count"), "LitterCount",
     DocumentRoleLitterCount, CDocumentIndividualRoleSettingsTab::OptionLitters},
    {QT_TRANSLATE_NOOP("CDocumentIndividualRoleSettingsTab", "Display family count"), "FamilyCount",
     DocumentRoleFamilyCount, 0},
    {QT_TRANSLATE_NOOP("CDocumentIndividualRoleSettingsTab", "Display sib counts"), "SibCounts",
     DocumentRoleSibCounts, 0},
    {QT_TRANSLATE_NOOP("CDocumentIndividualRoleSettingsTab", "Display date of birth"), "DateOfBirth",
     DocumentRoleDateOfBirth, CDocumentIndividualRoleSettingsTab::OptionDatesOfBirth},
    {QT_TRANSLATE_NOOP("CDocumentIndividualRoleSettingsTab", "Display age if living"), "AgeIfLiving",
     DocumentRoleAgeIfLiving, CDocumentIndividualRoleSettingsTab::OptionDatesOfBirth},
    {QT_TRANSLATE_NOOP("CDocumentIndividualRoleSettingsTab", "Display living status"), "LivingStatus",
     DocumentRoleLivingStatus, 0},
    {QT_TRANSLATE_NOOP("CDocumentIndividualRoleSettingsTab", "Display date of death"), "DateOfDeath",
     DocumentRoleDateOfDeath, CDocumentIndividualRoleSettingsTab::OptionDatesOfDeath},
    {QT_TRANSLATE_NOOP("CDocumentIndividualRoleSettingsTab", "Display age at death"), "AgeAtDeath",
     DocumentRoleAgeAtDeath, CDocumentIndividualRoleSettingsTab::OptionDatesOfDeath},
    // The right column from here on.
    {QT_TRANSLATE_NOOP("CDocumentIndividualRoleSettingsTab", "Display generational ages"), "GenerationalAges",
     DocumentRoleGenerationalAges, CDocumentIndividualRoleSettingsTab::OptionDatesOfBirth},
    {QT_TRANSLATE_NOOP("CDocumentIndividualRoleSettingsTab", "Display generation numbers"), "GenerationNumbers",
     DocumentRoleGenerationNumbers, 0},
    {QT_TRANSLATE_NOOP("CDocumentIndividualRoleSettingsTab", "Display user fields"), "UserFields",
     DocumentRoleUserFields, CDocumentIndividualRoleSettingsTab::OptionUserFields},
    {QT_TRANSLATE_NOOP("CDocumentIndividualRoleSettingsTab", "Display inbreeding coefficient and related metrics"),
     "InbreedingCoefficientAndRelatedMetrics", DocumentRoleInbreedingCoefficientAndRelatedMetrics, 0},
    {QT_TRANSLATE_NOOP("CDocumentIndividualRoleSettingsTab", "Display #times a min/max value is seen"),
     "MinMaxTimes", DocumentRoleMinMaxTimes, 0},
    {QT_TRANSLATE_NOOP("CDocumentIndividualRoleSettingsTab", "Display the record a min/max value is seen with"),
     "MinMaxRecord", DocumentRoleMinMaxRecord, 0},
    {QT_TRANSLATE_NOOP("CDocumentIndividualRoleSettingsTab", "Display sample count"), "SampleCount",
     DocumentRoleSampleCount, 0},
    {QT_TRANSLATE_NOOP("CDocumentIndividualRoleSettingsTab", "Display %blood"), "Blood", DocumentRoleBlood,
     CDocumentIndividualRoleSettingsTab::OptionRelationChoices},
    {QT_TRANSLATE_NOOP("CDocumentIndividualRoleSettingsTab", "Display #occurrences"), "Occurrences",
     DocumentRoleOccurrences, CDocumentIndividualRoleSettingsTab::OptionRelationChoices},
    {QT_TRANSLATE_NOOP("CDocumentIndividualRoleSettingsTab",
                       "Display partial inbreeding coefficient with respect to each founder"),
     "PartialInbreedingCoefficient", DocumentRolePartialInbreedingCoefficient,
     CDocumentIndividualRoleSettingsTab::OptionRelationChoices},
    {QT_TRANSLATE_NOOP("CDocumentIndividualRoleSettingsTab", "Display kinship coefficient with respect to each ancestor"),
     "KinshipCoefficient", DocumentRoleKinshipCoefficient, CDocumentIndividualRoleSettingsTab::OptionRelationChoices},
};

// The first choice of the right column.
constexpr quint32 kRightColumnBit = DocumentRoleGenerationalAges;

} // namespace

CDocumentIndividualRoleSettingsTab::CDocumentIndividualRoleSettingsTab(quint32 options, quint32* mask,
                                                                       const QString& helpPage, QWidget* parent)
    : CCmnTab(parent, Qt::Vertical), options(options), mask(mask)
{
    helpPageName = helpPage;
}

void CDocumentIndividualRoleSettingsTab::BuildTab()
{
    auto* grid = new QGridLayout;
    int column = 0;
    int row = 0;
    for (const SRoleChoice& choice : kChoices) {
        // Tested before the option filter, so the right column begins even if its first choice is
        // not offered. Without OptionDatesOfBirth the generational ages are skipped, and "Display
        // generation numbers" takes column 1, row 0.
        if (choice.bit == kRightColumnBit) {
            column = 1;
            row = 0;
        }
        if (choice.option != 0 && !(options & choice.option))
            continue;
        auto* box = new CCmnCheckBox(tr(choice.text), this);
        box->setObjectName(QLatin1String(choice.name));
        ApplyWhatsThis(box, box->objectName());
        // The row advances only when a box is made, so choices left out leave no gap.
        grid->addWidget(box, row++, column);
        boxes.append({box, choice.bit});
        // Remembered because it governs the other boxes. On a tab without OptionStatsEnable this
        // row is skipped and enableBox stays null.
        if (choice.bit == DocumentRoleEnable) {
            enableBox = box;
            connect(box, &QCheckBox::stateChanged, this, &CDocumentIndividualRoleSettingsTab::stateChanged_Enable);
        }
    }
    // The boxes use columns 0 and 1; the empty column 2 takes the spare width.
    grid->setColumnStretch(2, 1);
    MainLayout()->addLayout(grid);
    if (!boxes.isEmpty())
        SetInitialFocusWidget(boxes.first().first);
    FinishLayout(true);
    // The signal comes only with a change, so the state at the start has to be applied by hand.
    UpdateEnabledStates();
}

bool CDocumentIndividualRoleSettingsTab::ExchangeData(CCmnDataExchange& dx)
{
    // Works on a copy, so an exchange that fails leaves the caller's mask as it was. The copy
    // starts with all the bits: if the mask is 0x9 and the only box shown, for 0x1, is cleared, a
    // save writes back 0x8.
    unsigned word = *mask;
    for (const auto& entry : qAsConst(boxes)) {
        if (!CmnExchangeFlagCheckBox(dx, entry.first, &word, entry.second))
            return false;
    }
    *mask = word;
    // A load that leaves the enable box as it was sends no signal, so the states are brought up to
    // date here.
    if (!dx.save && !SignalsLocked())
        UpdateEnabledStates();
    return FinishExchange(dx);
}

// Searches the boxes that were made, so the answer is also null before BuildTab has run.
CCmnCheckBox* CDocumentIndividualRoleSettingsTab::CheckBoxOfBit(quint32 bit) const
{
    for (const auto& entry : boxes) {
        if (entry.second == bit)
            return entry.first;
    }
    return nullptr;
}

void CDocumentIndividualRoleSettingsTab::stateChanged_Enable(int)
{
    if (!SignalsLocked())
        UpdateEnabledStates();
}

// Disabling a box does not clear it, so the choices made earlier are still there when the enable
// box is ticked again.
void CDocumentIndividualRoleSettingsTab::UpdateEnabledStates()
{
    const CCmnSignalsLock lock(this);
    // A tab without the enable box counts as enabled, so its choices stay open.
    const bool enabled = !enableBox || enableBox->isChecked();
    for (const auto& entry : qAsConst(boxes)) {
        // The enable box itself is passed over; once disabled, it could not be ticked again by the
        // user.
        if (entry.first != enableBox)
            entry.first->setEnabled(enabled);
    }
}
