/*
 * Builds the eight tabs around one working copy of the document settings. Each tab gets a pointer
 * into that copy, so edits land there directly and the caller reads them back after the dialog is
 * accepted. The open record set decides which choices the column tabs offer, and a reset copies
 * the defaults over the same blocks the tabs point into.
 */
#include "DocumentSettingsDialog.h"

#include "DocumentGeneralSettingsTabs.h"
#include "DocumentIndividualRoleSettingsTab.h"
#include "DocumentMatingValuesSettingsTabs.h"

#include "RecordSet.h"

CDocumentSettingsDialog::CDocumentSettingsDialog(const QSharedPointer<CRecordSet>& recordSet, QWidget* parent)
    : CCmnOptionsDialog(parent), recordSet(recordSet)
{
    SetResetTexts(tr("Use Defaults"),
                  tr("<p>This will set all document settings to their defaults.</p><p>Are you sure about that?</p>"));
    SetShowResetButton(!recordSet.isNull());
    using Tab = CDocumentIndividualRoleSettingsTab;
    const quint32 flags = RecordFlags(recordSet.data());
    // This pointer and those given to the other tabs refer to members of the dialog's own copy.
    // They stay valid when the caller assigns the whole copy after construction, because the
    // assignment overwrites the members in place.
    generalTab = new CDocumentGeneralSettingsTab(&current.general, this);
    AddTab(generalTab, tr("General"));
    computeTab = new CDocumentComputeSettingsTab(&current.general, this);
    AddTab(computeTab, tr("Compute"));
    roleTabs[0] = new Tab(flags, &current.mainListRoles, QStringLiteral("CDocumentMainColumnSettingsTab.html"), this);
    AddTab(roleTabs[0], tr("Main Columns"));
    roleTabs[1] = new Tab(flags | Tab::OptionRelationChoices, &current.associatedRecordsRoles,
                          QStringLiteral("CDocumentRelationColumnSettingsTab.html"), this);
    AddTab(roleTabs[1], tr("Relation Columns"));
    roleTabs[2] = new Tab(flags | Tab::OptionStatsEnable, &current.statsRoles,
                          QStringLiteral("CDocumentStatsColumnSettingsTab.html"), this);
    AddTab(roleTabs[2], tr("Stats Columns"));
    matingValuesTab = new CDocumentMatingValuesSettingsTab(&current.matingValues, this);
    AddTab(matingValuesTab, tr("Mating Values"));
    // Shares the mating values block with the tab before it, so a change in either tab counts as a
    // change of the same block.
    kvWeightsTab = new CDocumentKVWeightsSettingsTab(&current.matingValues, this);
    AddTab(kvWeightsTab, tr("KV Weights"));
    // The index in roleTabs follows the accessor's numbering, not the tab position: index 3 is the
    // eighth tab.
    roleTabs[3] = new Tab(flags, &current.tooltipRoles, QStringLiteral("CDocumentToolTipSettingsTab.html"), this);
    AddTab(roleTabs[3], tr("ToolTips"));
    setWindowTitle(tr("Document Settings"));
}

CDocumentSettingsDialog::~CDocumentSettingsDialog() = default;

// Without a record set all five options are offered, as the settings may later meet any kind of
// pedigree. With one, each option depends on what the records hold.
quint32 CDocumentSettingsDialog::RecordFlags(const CRecordSet* recordSet)
{
    using Tab = CDocumentIndividualRoleSettingsTab;
    if (!recordSet) {
        return Tab::OptionExternalIds | Tab::OptionLitters | Tab::OptionDatesOfBirth | Tab::OptionDatesOfDeath
               | Tab::OptionUserFields;
    }
    quint32 flags = 0;
    if (recordSet->HasIdDisplayTexts())
        flags |= Tab::OptionExternalIds;
    // Litters bring dates of birth with them: a record set with litters and none of the other data
    // gets exactly these two bits.
    if (recordSet->HasLitters())
        flags |= Tab::OptionLitters | Tab::OptionDatesOfBirth;
    if (recordSet->HasDatesOfDeath())
        flags |= Tab::OptionDatesOfDeath;
    if (recordSet->HasUserFields())
        flags |= Tab::OptionUserFields;
    return flags;
}

// A block the dialog learns to edit has to be added here too, or resetting and editing the
// defaults would leave it out.
void CopyEditableDocumentSettings(DocumentSettings* to, const DocumentSettings& from)
{
    to->general = from.general;
    to->mainListRoles = from.mainListRoles;
    to->associatedRecordsRoles = from.associatedRecordsRoles;
    to->statsRoles = from.statsRoles;
    to->tooltipRoles = from.tooltipRoles;
    to->matingValues = from.matingValues;
}

void CDocumentSettingsDialog::ResetToDefaults()
{
    CopyEditableDocumentSettings(&current, defaults);
}
