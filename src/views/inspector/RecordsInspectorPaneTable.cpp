/*
 * Lists the panes the inspector offers for a record type, each as a title, a key and a function
 * that builds it later. Nothing is constructed while the list is made: the functions carry copies
 * of the prefix, the type and the shared record set, and receive the document settings and the
 * parent when they are called. The order of the add and addHosted calls is the order of the stack.
 * Plain panes go through add directly, while graphs and analyses go through addHosted, which wraps
 * a widget in a display pane.
 */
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

QVector<RecordsInspectorPaneEntry> InspectorPaneEntries(const QString& inspectorPrefix, ERecordType type,
                                                        const QSharedPointer<CRecordSet>& recordSet)
{
    using Settings = DocumentGeneralSettings;
    // Stays empty without a record set or with an invalid type, so the code below can use both
    // unchecked.
    QVector<RecordsInspectorPaneEntry> panes;
    if (!recordSet || !IsValidRecordType(type))
        return panes;
    const bool parented = type != RecordTypeStats;
    // Read once while the list is made; an existing list does not gain or lose its litter panes
    // afterwards.
    const bool litters = recordSet->HasLitters();
    // Capturing by reference is enough here, because add runs only during this call; the build
    // functions it stores outlive the call and therefore capture by value.
    auto add = [&](const QString& title, const QString& key,
                   std::function<CRecordsInspectorPane*(const Settings&, QWidget*)> build) {
        panes.append({title, key, std::move(build)});
    };
    // Holds its own copy of the inspector's prefix, since the build functions copy this helper and
    // use it after the call has returned. With the prefix "main", "_details" gives "main_details".
    auto prefix = [inspectorPrefix](const char* suffix) { return inspectorPrefix + QLatin1String(suffix); };

    // Both branches use the key "relations", so the first pane is found under the same key for any
    // type, although the pane class and the title differ.
    if (type == RecordTypeStats)
        add(QStringLiteral("%1 Within Period").arg(TermWord(TermAnimal, TermWordPlural)), QStringLiteral("relations"),
            [=](const Settings& settings, QWidget* parent) {
                return new CRecordsInspectorIndividualsPane(prefix("_relations"), type, recordSet, settings, parent);
            });
    else
        add(QStringLiteral("Relations"), QStringLiteral("relations"), [=](const Settings& settings, QWidget* parent) {
            return new CRecordsInspectorRelatedRecordsPane(prefix("_relations"), type, recordSet, settings, parent);
        });
    if (type == RecordTypeIndividual) {
        add(TermWord(TermFamily, TermWordPlural), QStringLiteral("individualfamilies"),
            [=](const Settings& settings, QWidget* parent) {
                return new CRecordsInspectorIndividualFamiliesPane(prefix("_individualfamilies"), type, recordSet,
                                                                   settings, parent);
            });
        if (litters)
            add(TermWord(TermLitter, TermWordPlural), QStringLiteral("individuallitters"),
                [=](const Settings& settings, QWidget* parent) {
                    return new CRecordsInspectorIndividualLittersPane(prefix("_individuallitters"), type, recordSet,
                                                                      settings, parent);
                });
    }
    if (type == RecordTypeFamily && litters)
        add(TermWord(TermLitter, TermWordPlural), QStringLiteral("familylitters"),
            [=](const Settings& settings, QWidget* parent) {
                return new CRecordsInspectorFamilyLittersPane(prefix("_familylitters"), type, recordSet, settings,
                                                              parent);
            });
    // One pane class serves all types; the parented flag tells it whether the records have
    // parents, and only the title changes with it.
    add(parented ? QStringLiteral("Record Details") : QStringLiteral("Detailed Stats"), QStringLiteral("details"),
        [=](const Settings& settings, QWidget* parent) {
            return new CRecordsInspectorDetailsPane(prefix("_details"), type, recordSet, settings, parented, parent);
        });
    // The graphs and the analyses of a population: each a display pane hosting its widget, fed as its flags say;
    // a chart of statistics records also shows the combo of the sex it charts (made with the pane).
    using Host = CRecordsInspectorDisplayPane;
    using MakeWidget = std::function<CRecordsInspectorDisplayPaneWidget*(const Settings&, CCmnComboBox* sexCombo)>;
    // Adds an entry whose build function makes the optional sex combo, then the widget, then the
    // host. The order is fixed: the widget receives the combo to place it in its frame, and the
    // host takes both as children and feeds the widget. The suffix names the host's settings,
    // while the widget's name is chosen by makeWidget.
    auto addHosted = [&](const QString& title, const QString& key, const char* suffix, quint32 flags,
                         MakeWidget makeWidget, bool withSexCombo = false) {
        const QString hostPrefix = prefix(suffix);
        add(title, key, [=](const Settings& settings, QWidget* parent) -> CRecordsInspectorPane* {
            CCmnComboBox* sexCombo = nullptr;
            if (withSexCombo) {
                // Made without a parent and anew in each build, so every host gets a combo of its
                // own.
                sexCombo = CreateTermFilterCombo({}, 0, nullptr);
                sexCombo->setObjectName(hostPrefix + QStringLiteral("_ChartSex"));
            }
            return new Host(hostPrefix, type, recordSet, settings, flags, makeWidget(settings, sexCombo), sexCombo,
                            parent);
        });
    };
    if (type == RecordTypeStats)
        addHosted(QStringLiteral("Date Plot"), QStringLiteral("graphs"), "_graphpane",
                  Host::FeedAllRecords | Host::OffersSelectedRecord | Host::OffersAllRecords,
                  [=](const Settings& settings, CCmnComboBox*) {
                      return new CRecordsInspectorRoleGraphPaneWidget(prefix("_graphpane_graph"), type, recordSet,
                                                                      settings);
                  });
    {
        // On statistics records the charts show the animals of the chosen record, of the sex the combo chooses.
        const bool stats = type == RecordTypeStats;
        // The widget is told the type of the records it will be fed, while the host keeps the
        // inspector's type. For statistics records the host thus reads a statistics record as its
        // source and the chart works on individuals.
        const ERecordType charted = stats ? RecordTypeIndividual : type;
        // A single selected record is offered as a source only for statistics, where it stands for
        // a whole group of individuals; for the other types the charts take several records or all
        // of them.
        const quint32 flags = stats ? Host::FeedStatsIndividuals | Host::OffersSelectedRecord | Host::OffersAllRecords
                                    : Host::FeedSource | Host::OffersAllRecords;
        // Gives an empty list rather than a list with a null widget when there is no combo, which
        // is the case for all types but statistics.
        auto extraWidgets = [](CCmnComboBox* sexCombo) {
            return sexCombo ? QList<QWidget*>{sexCombo} : QList<QWidget*>();
        };
        addHosted(QStringLiteral("Correlation Chart"), QStringLiteral("corrcharts"), "_corrchartpane", flags,
                  [=](const Settings& settings, CCmnComboBox* sexCombo) {
                      return new CRecordsInspectorCorrelationGraphPaneWidget(prefix("_corrchartpane_graph"), charted,
                                                                             recordSet, settings, nullptr,
                                                                             extraWidgets(sexCombo));
                  },
                  stats);
        addHosted(QStringLiteral("Frequency Chart"), QStringLiteral("freqcharts"), "_freqchartpane", flags,
                  [=](const Settings& settings, CCmnComboBox* sexCombo) {
                      return new CRecordsInspectorFrequencyGraphPaneWidget(prefix("_freqchartpane_graph"), charted,
                                                                           recordSet, settings, nullptr,
                                                                           extraWidgets(sexCombo));
                  },
                  stats);
    }
    if (type == RecordTypeIndividual) {
        // The Feed flag decides what reaches the widget, the Offers flags only which sources the
        // pane says it supports. A row below with FeedSource alone refuses both the selected
        // record and all records, which leaves the multiple record sources that the base class
        // accepts by default.
        const quint32 allRecordsOrSource = Host::FeedSource | Host::OffersSelectedRecord | Host::OffersAllRecords;
        addHosted(QStringLiteral("Relationship Matrices"), QStringLiteral("relationshipmatrices"),
                  "_relationshipmatricespane", allRecordsOrSource, [=](const Settings& settings, CCmnComboBox*) {
                      return new CRecordsInspectorRelationshipMatricesPaneWidget(prefix("_relationshipmatrices"),
                                                                                  type, recordSet, settings);
                  });
        struct FounderPane
        {
            ETask task;
            quint32 flags;
            const char* widget;
            const char* pane;
            const char* title;
            const char* key;
        };
        // One row per analysis, all shown by the same widget class and told apart by the task. The
        // widget and the pane have separate suffixes because each stores its settings under its
        // own name.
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
            // The build function keeps its own task, name and frame flags, so it does not need the
            // local table when it runs later.
            const ETask task = row.task;
            const QString widgetName = prefix(row.widget);
            addHosted(QLatin1String(row.title), QLatin1String(row.key), row.pane, row.flags,
                      [=](const Settings& settings, CCmnComboBox*) {
                          return new CRecordsInspectorFounderAnalysesPaneWidget(task, widgetName, type, recordSet,
                                                                                settings, nullptr, frame);
                      });
        }
    }
    // Statistics records have no parents to chart.
    if (parented)
        add(QStringLiteral("Pedigree"), QStringLiteral("pedigree"), [=](const Settings& settings, QWidget* parent) {
            return new CRecordsInspectorPedigreePane(prefix("_pedigree"), type, recordSet, settings, parent);
        });
    // For example, statistics records get 5 panes, families with litters 6, and individuals 15
    // with litters or 14 without.
    return panes;
}
