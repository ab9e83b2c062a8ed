#pragma once

#include "CmnOptionsDialog.h"
#include "DocumentSettings.h"

#include <QSharedPointer>

class CDocumentComputeSettingsTab;
class CDocumentGeneralSettingsTab;
class CDocumentIndividualRoleSettingsTab;
class CDocumentKVWeightsSettingsTab;
class CDocumentMatingValuesSettingsTab;
class CRecordSet;

// Edits one set of document settings in eight tabs: general and compute options, the four column choices,
// the mating values and the KV weightings. The caller fills both copies, runs Exec and, when it was
// accepted, reads the current copy back; the tabs edit only its general block, role masks and mating values.
// "Use Defaults", shown only for an open document, puts the default copy's values into the current one.
// Copies what the dialog edits (the general block, the four role masks and the mating values with the KV
// weightings) from one set of document settings to another; the view state stays.
void CopyEditableDocumentSettings(DocumentSettings* to, const DocumentSettings& from);

class CDocumentSettingsDialog : public CCmnOptionsDialog
{
    Q_OBJECT
public:
    // Null when no document is open: every choice is offered and there is no "Use Defaults".
    CDocumentSettingsDialog(const QSharedPointer<CRecordSet>& recordSet, QWidget* parent);
    ~CDocumentSettingsDialog() override;

    // What the document holds, as the option bits of the column tabs (62 without a record set).
    static quint32 RecordFlags(const CRecordSet* recordSet);

    DocumentSettings current;
    DocumentSettings defaults;

    CDocumentGeneralSettingsTab* GeneralTab() const { return generalTab; }
    CDocumentComputeSettingsTab* ComputeTab() const { return computeTab; }
    // 0 main columns, 1 relation columns, 2 statistics columns, 3 tooltips.
    CDocumentIndividualRoleSettingsTab* RoleTab(int index) const { return roleTabs[index]; }
    CDocumentMatingValuesSettingsTab* MatingValuesTab() const { return matingValuesTab; }
    CDocumentKVWeightsSettingsTab* KVWeightsTab() const { return kvWeightsTab; }

protected:
    void ResetToDefaults() override;

private:
    QSharedPointer<CRecordSet> recordSet;
    CDocumentGeneralSettingsTab* generalTab = nullptr;
    CDocumentComputeSettingsTab* computeTab = nullptr;
    CDocumentIndividualRoleSettingsTab* roleTabs[4] = {};
    CDocumentMatingValuesSettingsTab* matingValuesTab = nullptr;
    CDocumentKVWeightsSettingsTab* kvWeightsTab = nullptr;
};
