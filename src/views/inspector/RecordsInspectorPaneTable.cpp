#include "RecordsInspectorPaneTable.h"

#include "RecordsInspectorAssociatedRecordsPane.h"
#include "RecordsInspectorCorrelationGraphPaneWidget.h"
#include "RecordsInspectorDetailsPane.h"
#include "RecordsInspectorDisplayPane.h"
#include "RecordsInspectorFounderAnalysesPaneWidget.h"
#include "RecordsInspectorFrequencyGraphPaneWidget.h"
#include "RecordsInspectorPedigreePane.h"
#include "RecordsInspectorRelatedRecordsPane.h"
#include "RecordsInspectorRelationshipMatricesPaneWidget.h"
#include "RecordsInspectorRoleGraphPaneWidget.h"

#include "WorkTasks.h"

#include "RecordSet.h"
#include "Terminology.h"
#include "TerminologyCombos.h"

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
    // The graphs and the analyses of a population: each a display pane hosting its widget, fed as its flags say.
    using Host = CRecordsInspectorDisplayPane;
    auto host = [&](const char* suffix, quint32 flags, CRecordsInspectorDisplayPaneWidget* widget,
                    CCmnComboBox* sexCombo = nullptr) {
        return new Host(prefix(suffix), type, recordSet, settings, flags, widget, sexCombo, parent);
    };
    if (type == RecordTypeStats)
        add(host("_graphpane", Host::FeedAllRecords | Host::OffersSelectedRecord | Host::OffersAllRecords,
                 new CRecordsInspectorRoleGraphPaneWidget(prefix("_graphpane_graph"), type, recordSet, settings)),
            QStringLiteral("Date Plot"), QStringLiteral("graphs"));
    {
        // On statistics records the charts show the animals of the chosen record, of the sex the combo chooses.
        const bool stats = type == RecordTypeStats;
        const ERecordType charted = stats ? RecordTypeIndividual : type;
        const quint32 flags = stats ? Host::FeedStatsIndividuals | Host::OffersSelectedRecord | Host::OffersAllRecords
                                    : Host::FeedSource | Host::OffersAllRecords;
        auto statsSexCombo = [&](const char* paneSuffix) -> CCmnComboBox* {
            if (!stats)
                return nullptr;
            CCmnComboBox* combo = CreateTermFilterCombo({}, 0, nullptr);
            combo->setObjectName(prefix(paneSuffix) + QStringLiteral("_ChartSex"));
            return combo;
        };
        CCmnComboBox* sexCombo = statsSexCombo("_corrchartpane");
        add(host("_corrchartpane", flags,
                 new CRecordsInspectorCorrelationGraphPaneWidget(prefix("_corrchartpane_graph"), charted, recordSet,
                                                                 settings, nullptr,
                                                                 sexCombo ? QList<QWidget*>{sexCombo}
                                                                          : QList<QWidget*>()),
                 sexCombo),
            QStringLiteral("Correlation Chart"), QStringLiteral("corrcharts"));
        sexCombo = statsSexCombo("_freqchartpane");
        add(host("_freqchartpane", flags,
                 new CRecordsInspectorFrequencyGraphPaneWidget(prefix("_freqchartpane_graph"), charted, recordSet,
                                                               settings, nullptr,
                                                               sexCombo ? QList<QWidget*>{sexCombo}
                                                                        : QList<QWidget*>()),
                 sexCombo),
            QStringLiteral("Frequency Chart"), QStringLiteral("freqcharts"));
    }
    if (type == RecordTypeIndividual) {
        const quint32 allRecordsOrSource = Host::FeedSource | Host::OffersSelectedRecord | Host::OffersAllRecords;
        add(host("_relationshipmatricespane", allRecordsOrSource,
                 new CRecordsInspectorRelationshipMatricesPaneWidget(prefix("_relationshipmatrices"), type,
                                                                      recordSet, settings)),
            QStringLiteral("Relationship Matrices"), QStringLiteral("relationshipmatrices"));
        struct FounderPane
        {
            ETask task;
            quint32 flags;
            const char* widget;
            const char* pane;
            const char* title;
            const char* key;
        };
        const FounderPane founderPanes[] = {
            {TaskFounderMetricsSummary, allRecordsOrSource, "_foundermetrics", "_foundermetricspane",
             "Founder Metrics - Summary", "foundermetrics"},
            {TaskFounderMetricsContributionDetail, allRecordsOrSource, "_foundercontributiondetail",
             "_foundercontributiondetailpane", "Founder Metrics - Contribution Detail", "foundercontributiondetail"},
            {TaskFounderMetricsGenomeUniquenessDetail, allRecordsOrSource, "_foundergenomeuniquenessdetail",
             "_foundergenomeuniquenessdetailpane", "Founder Metrics - Genome Uniqueness Detail",
             "foundergenomeuniquenessdetail"},
            {TaskInfluentialAncestors, Host::FeedSource, "_influentialancestors", "_influentialancestorspane",
             "Influential Ancestors", "influentialancestors"},
            {TaskUnknownFounders, allRecordsOrSource, "_unknownfounders", "_unknownfounderspane", "Unknown Founders",
             "unknownfounders"},
            {TaskGeneDiversityMetrics, Host::FeedSource, "_genediversitymetricspane", "_genediversitymetricspane",
             "Gene Diversity Metrics", "genediversitymetricspane"},
            {TaskMateRecommendations, Host::FeedSource | Host::OffersAllRecords, "_materecommendations",
             "_materecommendationspane", "Mate Recommendations", "_materecommendations"},
        };
        for (const FounderPane& row : founderPanes) {
            // Gene diversity puts its founder figures on a second status line.
            const int frame = row.task == TaskGeneDiversityMetrics
                                  ? int(CRecordsInspectorDisplayPaneWidget::FrameSecondStatusLine)
                                  : 0;
            add(host(row.pane, row.flags,
                     new CRecordsInspectorFounderAnalysesPaneWidget(row.task, prefix(row.widget), type, recordSet,
                                                                    settings, nullptr, frame)),
                QLatin1String(row.title), QLatin1String(row.key));
        }
    }
    if (parented)
        add(new CRecordsInspectorPedigreePane(prefix("_pedigree"), type, recordSet, settings, parent),
            QStringLiteral("Pedigree"), QStringLiteral("pedigree"));
    return panes;
}
