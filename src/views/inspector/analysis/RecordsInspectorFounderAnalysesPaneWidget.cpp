/*
 * Runs one founder-related analysis, picked by the task given at construction, and turns its
 * result into list rows and a one-line summary. The constructor derives the pane's parts from the
 * task, sets the wording and, for mate recommendations only, adds the ranking combo. TaskCode and
 * TaskParameters describe what to request, with the task in slot 0 alone. ClearPlot and StatusText
 * then both read Results(0) and find out by dynamic cast which kind of result arrived, so a result
 * that is null or of another kind falls through to an empty outcome.
 */
#include "RecordsInspectorFounderAnalysesPaneWidget.h"

#include "RequestParameterCombos.h"

#include "MateRecommendationRows.h"
#include "RecordGroupSummaryModel.h"
#include "ResultValues.h"
#include "ViewPropertyCodes.h"

#include "MateRecommendations.h"
#include "PopulationAnalyses.h"

#include "PropertyCodeNames.h"
#include "RecordPresentation.h"
#include "RecordPropertyTable.h"
#include "RecordPropertyValues.h"
#include "RecordSet.h"
#include "Terminology.h"

#include "CmnControls.h"
#include "CmnLabel.h"
#include "CmnTextUtils.h"

#include <QBoxLayout>

#include <utility>

namespace {

// The highest mate ranking kind.
constexpr int kMaxMateRanking = 7;

// "name=value", or nothing for an unset figure.
void AppendFigure(QStringList& parts, const QString& name, double value, const QString& text)
{
    // The value only decides whether the figure appears, and the text is printed as given, so each
    // caller picks its own number format. With name "fe", value 12.5 and text "12.50" the part
    // added is "fe=12.50".
    if (!IsUnsetResultValue(value))
        parts << QStringLiteral("%1=%2").arg(name, text);
}

} // namespace

// The option flags come from a static function of the parameter because the base is constructed
// before the member task has a value.
CRecordsInspectorFounderAnalysesPaneWidget::CRecordsInspectorFounderAnalysesPaneWidget(
    ETask task, const QString& name, ERecordType recordType, const QSharedPointer<CRecordSet>& recordSet,
    const DocumentGeneralSettings& settings, QWidget* parent, int frameFlags)
    : CRecordsInspectorCompoundPaneWidget(OptionFlagsOfTask(task), name, recordType, recordSet, settings, parent,
                                          frameFlags)
    , task(task)
{
    // The first pair of words names the row items and the second the column items, so dams form
    // the rows and sires the columns, as ListRowRecords also assumes.
    if (task == TaskMateRecommendations) {
        SetItemWords(TermWord(TermDam), TermWord(TermDam, TermWordPlural), TermWord(TermSire),
                     TermWord(TermSire, TermWordPlural));
        // The ranked pairs are what the breeder looks for first.
        SetStartOnMatrix(false);
    } else {
        SetItemWords(tr("Descendant"), tr("Descendants"), tr("Founder"), tr("Founders"));
    }
    // Column first, then row: this is the order in which ListRowRecords returns a pair, sire
    // before dam. The words must have been set above.
    SetRecordCaptions(ColumnWord(false), RowWord(false));
    // The last argument is the shift of the diagonal. Rows and columns hold different kinds of
    // records here, so no cell pairs a record with itself and the shift stays 0.
    SetColourRange(0.0, 1.0, 0.0);

    // Held to the end of the constructor, so that the ranking slot returns early if setting up the
    // controls triggers it.
    const CCmnSignalsLock lock(this);
    auto* controlsRow = new QHBoxLayout;
    // For the other tasks the combo stays null, which TaskParameters and callers of
    // MateRankingCombo() have to allow for.
    if (task == TaskMateRecommendations) {
        mateRankingCombo = CreateMateValueKindCombo({}, this);
        mateRankingCombo->setObjectName(Name() + QStringLiteral("_MateRanking"));
        mateRankingCombo->setEnabled(bool(recordSet));
        connect(mateRankingCombo, QOverload<int>::of(&QComboBox::activated), this,
                &CRecordsInspectorFounderAnalysesPaneWidget::Slot_activated_ComboBox_MateRanking);
        controlsRow->addWidget(new CCmnLabel(tr("Rank: "), this));
        controlsRow->addWidget(mateRankingCombo);
    }
    // The row is filled before this call because the layout appends its own controls after what
    // the row already holds, which puts "Rank: " ahead of them.
    BuildCompoundLayout(controlsRow);
    UpdateStatusLine();
}

int CRecordsInspectorFounderAnalysesPaneWidget::OptionFlagsOfTask(ETask task)
{
    // Shared by the three tasks whose result is a matrix. The default case below leaves out the
    // matrix, the order combos and the transpose combo, since those results are plain lists of
    // records.
    const int matrix = OptionMatrix | OptionOrderCombos | OptionAncestryGenerations | OptionDetails
                       | OptionTransposeCombo;
    switch (task) {
    case TaskMateRecommendations: return matrix | OptionResultsList;
    case TaskFounderMetricsContributionDetail:
    case TaskFounderMetricsGenomeUniquenessDetail: return matrix;
    default: return OptionAncestryGenerations | OptionResultsList | OptionDetails;
    }
}

ETask CRecordsInspectorFounderAnalysesPaneWidget::TaskCode(int slot) const
{
    // TaskNone in the other slots makes the request loop skip them, which is why the rest of the
    // class reads Results(0) only.
    return slot == 0 ? task : TaskNone;
}

QMap<QString, QVariant> CRecordsInspectorFounderAnalysesPaneWidget::TaskParameters() const
{
    // Starts from the base's parameters and adds to them. Inserting a key that is already there
    // would replace the base's value.
    QMap<QString, QVariant> parameters = CRecordsInspectorCompoundPaneWidget::TaskParameters();
    const DocumentGeneralSettings& settings = DocumentSettings();
    // Both gene drop settings are sent whatever the task is, read afresh from the document's
    // settings at each request.
    parameters.insert(QStringLiteral("GENEDROPROUNDS"), settings.GeneDropAnalysis);
    parameters.insert(QStringLiteral("GENEDROPGENOMEUNIQUENESSTHRESHOLD"), settings.GenomeUniquenessThreshold);
    if (mateRankingCombo) {
        // The ranking is the item's data, not its position. A combo without a current item gives
        // 0, and the bound below keeps the value within 0 to 7, so 9 would be sent as 7.
        const int ranking = mateRankingCombo->currentIndex() >= 0 ? mateRankingCombo->currentData().toInt() : 0;
        parameters.insert(QStringLiteral("MATERANKING"), qBound(0, ranking, kMaxMateRanking));
    }
    return parameters;
}

void CRecordsInspectorFounderAnalysesPaneWidget::Slot_activated_ComboBox_MateRanking(int)
{
    // The index is ignored because TaskParameters reads the combo itself. The signal also comes
    // when the current item is picked again, and that refreshes too.
    if (SignalsLocked())
        return;
    Refresh();
}

// --- Results list ------------------------------------------------------------------------------------------------

void CRecordsInspectorFounderAnalysesPaneWidget::ClearPlot()
{
    // A null result fails both casts below, so the method then returns without touching the list.
    const CRecordSetExtendedWorkResultsPtr& results = Results(0);
    if (const auto* mates = dynamic_cast<const CRecordSetExtendedWorkResults_MateRecommendations*>(results.data())) {
        // Null when memory runs out: the list stays empty beside the matrix.
        SetListResults(MateRecommendationRows(*mates));
        return;
    }
    const auto group = results.dynamicCast<CRecordSetExtendedWorkResults_RecordGroup>();
    if (!group || !group->typedGroup)
        return;
    // The records' relation columns, then the analysis values.
    const CTypedRecordGroup& typed = *group->typedGroup;
    // For an invalid record type all three lists start empty, and the list shows only the columns
    // the group itself defines.
    QVector<quint32> identity, stored, computed;
    if (IsValidRecordType(typed.recordType))
        CollectViewPropertyCodes(*RecordSet(), DocumentSettings(), typed.recordType, ViewContextRelations, identity,
                                 stored, computed);
    // The group's own columns are appended last: with 2 computed codes collected above and 3 own
    // columns, the own ones take positions 2 to 4 of the computed list.
    const int ownCount = typed.columns ? typed.columns->Count() : 0;
    for (int index = 0; index < ownCount; ++index)
        computed.append(typed.columns->DefinitionAt(index).code);
    // The columns are set before the group is handed over, so its rows arrive with their columns
    // already in place.
    ListModel()->SetColumnCodeLists(identity, stored, computed);
    SetListResults(group);
}

QVector<qint32> CRecordsInspectorFounderAnalysesPaneWidget::ListRowRecords(int row) const
{
    if (task != TaskMateRecommendations)
        return CRecordsInspectorCompoundPaneWidget::ListRowRecords(row);
    // A pair's row: the sire is the column record, the dam the row record, as in the matrix.
    const auto& results = ListModel()->Results();
    if (!results || !results->typedGroup || !results->typedGroup->rows || !results->typedGroup->columns)
        return {};
    const CTypedRecordGroup& typed = *results->typedGroup;
    // The row is looked up by its record number rather than used as an index, so the answer
    // doesn't depend on the order in which the list shows its rows. If row 0 shows record number
    // 42 and the group holds 42 at index 5, the values come from rows[5].
    const int index = typed.group.IndexOfId(ListModel()->RecordNumberAt(row));
    if (index < 0 || size_t(index) >= typed.rows->size())
        return {};
    const CRecordPropertyValues& values = typed.rows->at(size_t(index));
    QVector<qint32> records;
    // Sire before dam, to match the captions. A missing column or a number not above 0 is left
    // out, so the result may hold fewer than two records: sire 12 with dam 0 gives just 12.
    for (quint32 code : {MateSireCode, MateDamCode}) {
        const int column = typed.columns->IndexOfCode(code);
        const qint32 record = column >= 0 ? GetPropertyInt32(values, column) : 0;
        if (record > 0)
            records.append(record);
    }
    return records;
}

// --- Status ------------------------------------------------------------------------------------------------------

QString CRecordsInspectorFounderAnalysesPaneWidget::StatusText(bool* error) const
{
    // The base's text wins whenever it has any or reports an error, and the summary appears only
    // once there is a result. The error pointer is dereferenced and must not be null.
    const QString compound = CRecordsInspectorCompoundPaneWidget::StatusText(error);
    const CRecordSetExtendedWorkResultsPtr& results = Results(0);
    if (!compound.isEmpty() || *error || !results)
        return compound;
    QString text = SummaryText();
    if (!text.isEmpty())
        text += QStringLiteral(", ");
    // A negative usage is raised to 0 first, as the conversion to unsigned would turn it into a
    // huge figure.
    text += tr("memory %1").arg(CmnFormatMegabytes(quint64(qMax<qint64>(0, results->MemoryUsage()))));
    if (results->workBufferUsed > 0)
        text += QStringLiteral(" (+%1)").arg(CmnFormatMegabytes(quint64(results->workBufferUsed)));
    return text;
}

// Tries the result types in turn, and the first cast that succeeds decides the text. An empty
// return leaves StatusText with the memory figure alone.
QString CRecordsInspectorFounderAnalysesPaneWidget::SummaryText() const
{
    const CRecordSetExtendedWorkResults* results = Results(0).data();
    const PreferenceSettings& preferences = Preferences().preferences;
    // Two formats are in use: effective numbers follow the preferred count of decimals, while the
    // diversity and kinship figures go through the coefficient format.
    const auto fixed = [&](double value) { return CmnDoubleToString(value, preferences.floatingPointDecimals); };
    const auto coefficient = [&](double value) { return FormatCoefficient(preferences, value, false); };
    // fe, fg, fa and N, which every population result carries.
    const auto founderFigures = [&](const PopulationFounderSummary& summary) {
        QStringList parts;
        AppendFigure(parts, QStringLiteral("fe"), summary.fe, fixed(summary.fe));
        AppendFigure(parts, QStringLiteral("fg"), summary.fg, fixed(summary.fg));
        AppendFigure(parts, QStringLiteral("fa"), summary.fa, fixed(summary.fa));
        // N is added without the unset test, so this list is never empty and the text joined from
        // it never ends in a separator.
        parts << QStringLiteral("N=%1").arg(CmnFormatIntGrouped(summary.N));
        return parts;
    };
    const QString founders = tr("founder");
    const QString foundersPlural = tr("founders");

    if (const auto* detail = dynamic_cast<const CRecordSetExtendedWorkResults_FounderMetricsDetail*>(results)) {
        QStringList parts{CmnCountText(detail->realFounderCount, founders, foundersPlural),
                          CmnCountText(detail->nonFounderCount, tr("descendant"), tr("descendants"))};
        return (parts + founderFigures(*detail)).join(QStringLiteral(", "));
    }
    if (const auto* summary = dynamic_cast<const CRecordSetExtendedWorkResults_FounderMetricsSummary*>(results)) {
        // "unknown" has no plural.
        QStringList parts{CmnCountText(summary->realFounderCount, founders, foundersPlural),
                          CmnCountText(summary->unknownParentCount, tr("unknown"), QString())};
        return (parts + founderFigures(*summary)).join(QStringLiteral(", "));
    }
    if (const auto* ancestors = dynamic_cast<const CRecordSetExtendedWorkResults_InfluentialAncestors*>(results)) {
        QStringList parts{CmnCountText(ancestors->influentialAncestorCount, tr("ancestor"), tr("ancestors"))};
        return (parts + founderFigures(*ancestors)).join(QStringLiteral(", "));
    }
    if (const auto* current = dynamic_cast<const CRecordSetExtendedWorkResults_CurrentPopulationMetrics*>(results)) {
        QStringList parts{CmnCountText(current->referenceCount, TermWord(TermAnimal, TermWordLower),
                                       TermWord(TermAnimal, TermWordLower | TermWordPlural))};
        // Pairing each name with its value lets one loop test and format them alike. The order
        // here is the order on the status line, and unset figures drop out without leaving a gap.
        const std::pair<QString, double> figures[] = {
            {QStringLiteral("GD"), current->GD},         {QStringLiteral("GV"), current->GV},
            {QStringLiteral("mean MK"), current->meanMK}, {QStringLiteral("mean KV"), current->meanKV},
            {QStringLiteral("mean GU"), current->meanGU}, {QStringLiteral("mean PU"), current->meanPU}};
        for (const auto& figure : figures)
            AppendFigure(parts, figure.first, figure.second, coefficient(figure.second));
        // The founder figures go on the second status line.
        return parts.join(QStringLiteral(", ")) + QLatin1Char(';')
               + founderFigures(*current).join(QStringLiteral(", "));
    }
    if (const auto* mates = dynamic_cast<const CRecordSetExtendedWorkResults_MateRecommendations*>(results)) {
        // N is the pedigree size here. This result gets no founder figures, just the numbers of
        // candidates on either side.
        QString text = QStringList{CmnCountText(mates->males, TermWord(TermSire, TermWordLower),
                                                TermWord(TermSire, TermWordLower | TermWordPlural)),
                                   CmnCountText(mates->females, TermWord(TermDam, TermWordLower),
                                                TermWord(TermDam, TermWordLower | TermWordPlural)),
                                   QStringLiteral("N=%1").arg(CmnFormatIntGrouped(mates->pedigreeSize))}
                           .join(QStringLiteral(", "));
        // 0 stands for no marked ancestor, and the text then ends after N.
        if (mates->markedAncestor != 0)
            text += tr(", significant ancestor '%1'")
                        .arg(RecordDisplayText(*RecordSet(), RecordTypeIndividual, mates->markedAncestor));
        return text;
    }
    // The unknown founders' list speaks for itself; other results have no summary either.
    return QString();
}
