#include "RecordsInspectorPaneTable.h"

#include "RecordsInspectorAssociatedRecordsPane.h"
#include "RecordsInspectorDetailsPane.h"
#include "RecordsInspectorPedigreePane.h"
#include "RecordsInspectorRelatedRecordsPane.h"

#include "RecordSet.h"
#include "Terminology.h"

QVector<RecordsInspectorPaneEntry> BuildInspectorPanes(const QString& inspectorPrefix, ERecordType type,
                                                       const QSharedPointer<CRecordSet>& recordSet,
                                                       const DocumentGeneralSettings& settings, QWidget* parent)
{
    QVector<RecordsInspectorPaneEntry> panes;
    if (!recordSet || !IsValidRecordType(type))
        return panes;
    const bool parented = type != RecordTypeStats;
    const bool litters = recordSet->HasLitters();
    auto add = [&](CRecordsInspectorPane* pane, const QString& title, const QString& key) {
        panes.append({pane, title, key});
    };
    auto prefix = [&](const char* suffix) { return inspectorPrefix + QLatin1String(suffix); };

    if (type == RecordTypeStats)
        add(new CRecordsInspectorIndividualsPane(prefix("_relations"), type, recordSet, settings, parent),
            QStringLiteral("%1 Within Period").arg(TermWord(TermAnimal, TermWordPlural)),
            QStringLiteral("relations"));
    else
        add(new CRecordsInspectorRelatedRecordsPane(prefix("_relations"), type, recordSet, settings, parent),
            QStringLiteral("Relations"), QStringLiteral("relations"));
    if (type == RecordTypeIndividual) {
        add(new CRecordsInspectorIndividualFamiliesPane(prefix("_individualfamilies"), type, recordSet, settings,
                                                        parent),
            TermWord(TermFamily, TermWordPlural), QStringLiteral("individualfamilies"));
        if (litters)
            add(new CRecordsInspectorIndividualLittersPane(prefix("_individuallitters"), type, recordSet, settings,
                                                           parent),
                TermWord(TermLitter, TermWordPlural), QStringLiteral("individuallitters"));
    }
    if (type == RecordTypeFamily && litters)
        add(new CRecordsInspectorFamilyLittersPane(prefix("_familylitters"), type, recordSet, settings, parent),
            TermWord(TermLitter, TermWordPlural), QStringLiteral("familylitters"));
    add(new CRecordsInspectorDetailsPane(prefix("_details"), type, recordSet, settings, parented, parent),
        parented ? QStringLiteral("Record Details") : QStringLiteral("Detailed Stats"), QStringLiteral("details"));
    if (parented)
        add(new CRecordsInspectorPedigreePane(prefix("_pedigree"), type, recordSet, settings, parent),
            QStringLiteral("Pedigree"), QStringLiteral("pedigree"));
    return panes;
}
