/*
 * Lets the user choose a relationship matrix and how far the source records are extended, and
 * requests it as a single task in slot 0. The constructor builds the controls around the base's
 * layout and SetUpOptions gives them their starting values. A change to a control goes through
 * OptionChanged to a refresh, for which TaskCode and TaskParameters read the controls anew. No
 * choice is stored elsewhere, so the widgets are the only state this class adds.
 */
#include "RecordsInspectorRelationshipMatricesPaneWidget.h"

#include "RequestParameterCombos.h"

#include "CoefficientMatrixResults.h"

#include "Terminology.h"

#include "CmnControls.h"
#include "CmnLabel.h"
#include "CmnTextUtils.h"

#include <QBoxLayout>

namespace {

// The descendants combo starts on "None".
constexpr int kDefaultDescendantGenerations = 0;

} // namespace

CRecordsInspectorRelationshipMatricesPaneWidget::CRecordsInspectorRelationshipMatricesPaneWidget(
    const QString& name, ERecordType recordType, const QSharedPointer<CRecordSet>& recordSet,
    const DocumentGeneralSettings& settings, QWidget* parent, int frameFlags)
    : CRecordsInspectorCompoundPaneWidget(OptionMatrix | OptionOrderCombos | OptionAncestryGenerations
                                              | OptionDetails | OptionTransposeCheckBox,
                                          name, recordType, recordSet, settings, parent, frameFlags)
{
    const QString animal = TermWord(TermAnimal);
    // Rows and columns hold the same kind of record, so the two captions differ only by number.
    SetRecordCaptions(tr("%1 1").arg(animal), tr("%1 2").arg(animal));
    // Diagonal values are coloured less 1, so that an inbred animal's stands out as its inbreeding.
    SetColourRange(0.0, 1.0, -1.0);

    auto* row = new QHBoxLayout;
    {
        // Covers the creation of the controls only. The lock ends with this block, and a second
        // one is taken after the layout is built.
        const CCmnSignalsLock lock(this);
        descendantsCombo = new CCmnComboBox(this);
        matrixTypeCombo = new CCmnComboBox(this);
        showAncestorsCheckBox = new CCmnCheckBox(tr("Show ancestors"), this);
        descendantsCombo->setObjectName(Name() + QStringLiteral("_Descendants"));
        matrixTypeCombo->setObjectName(Name() + QStringLiteral("_MatrixType"));
        showAncestorsCheckBox->setObjectName(Name() + QStringLiteral("_ShowAncestors"));
        for (CCmnComboBox* combo : {descendantsCombo, matrixTypeCombo})
            combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        connect(descendantsCombo, QOverload<int>::of(&QComboBox::activated), this,
                &CRecordsInspectorRelationshipMatricesPaneWidget::Slot_activated_ComboBox_DescendantGenerations);
        connect(matrixTypeCombo, QOverload<int>::of(&QComboBox::activated), this,
                &CRecordsInspectorRelationshipMatricesPaneWidget::Slot_activated_ComboBox_RelationshipMatrixType);
        // Unlike activated, which only a user's choice emits, stateChanged is also emitted by
        // setChecked in code. The lock around SetUpOptions is what keeps that from causing a
        // refresh during construction.
        connect(showAncestorsCheckBox, &QCheckBox::stateChanged, this,
                &CRecordsInspectorRelationshipMatricesPaneWidget::Slot_stateChanged_CheckBox_IncludeAncestors);
    }
    // Has to run before the block below, which looks up the ancestry combo's position in this row.
    BuildCompoundLayout(row);
    {
        const CCmnSignalsLock lock(this);
        AncestryCombo()->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        // The layout puts "Ancestors: " after what the row holds; these follow it, before the row's stretch.
        int at = row->indexOf(AncestryCombo()) + 1;
        // Each insertion moves the position on by one, which keeps the listed order: with the
        // ancestry combo at index 1, the five widgets land at 2 to 6.
        for (QWidget* widget : std::initializer_list<QWidget*>{
                 new CCmnLabel(tr(" Descendants: "), this), descendantsCombo,
                 new CCmnLabel(tr(" Matrix: "), this), matrixTypeCombo, showAncestorsCheckBox})
            row->insertWidget(at++, widget);
        SetUpOptions();
    }
    UpdateStatusLine();
}

// Clears the controls first and fills them only when there is a record set. Otherwise the combos
// stay empty and disabled, and MatrixType() gives MatrixTypeNone. The caller must hold the signals
// lock, as setChecked may emit.
void CRecordsInspectorRelationshipMatricesPaneWidget::SetUpOptions()
{
    matrixTypeCombo->clear();
    descendantsCombo->clear();
    showAncestorsCheckBox->setChecked(false);
    const bool enabled = bool(RecordSet());
    if (enabled) {
        matrixTypeCombo->addItem(tr("Choose..."), int(MatrixTypeNone));
        matrixTypeCombo->addItem(tr("Additive"), int(MatrixAdditive));
        matrixTypeCombo->addItem(tr("Dominance"), int(MatrixDominance));
        matrixTypeCombo->addItem(tr("Genomic"), int(MatrixGenomic));
        // Selected by item data, so the default survives a reordering of the items. Should the
        // item be absent, findData gives -1 and the first entry is taken instead.
        matrixTypeCombo->setCurrentIndex(qMax(0, matrixTypeCombo->findData(int(MatrixAdditive))));
        FillGenerationsCombo(descendantsCombo, true, kDefaultDescendantGenerations);
        showAncestorsCheckBox->setChecked(true);
    }
    for (QWidget* control : std::initializer_list<QWidget*>{matrixTypeCombo, descendantsCombo, showAncestorsCheckBox})
        control->setEnabled(enabled);
}

int CRecordsInspectorRelationshipMatricesPaneWidget::MatrixType() const
{
    // The tests cover a combo not yet created and one without items, so this can be called at any
    // stage of construction.
    return matrixTypeCombo && matrixTypeCombo->currentIndex() >= 0 ? matrixTypeCombo->currentData().toInt()
                                                                    : int(MatrixTypeNone);
}

ETask CRecordsInspectorRelationshipMatricesPaneWidget::TaskCode(int slot) const
{
    // With "Choose..." selected slot 0 holds no task either, so nothing is requested.
    return slot == 0 && MatrixType() != MatrixTypeNone ? TaskRelationshipMatrices : TaskNone;
}

QMap<QString, QVariant> CRecordsInspectorRelationshipMatricesPaneWidget::TaskParameters() const
{
    QMap<QString, QVariant> parameters = CRecordsInspectorCompoundPaneWidget::TaskParameters();
    // An empty combo has no current data, and toInt then gives 0, the same as the default number
    // of generations.
    parameters.insert(QStringLiteral("DESCENDANTGENERATIONS"), descendantsCombo->currentData().toInt());
    parameters.insert(QStringLiteral("RELATIONSHIPMATRIXTYPE"), MatrixType());
    parameters.insert(QStringLiteral("INCLUDEANCESTORS"), showAncestorsCheckBox->isChecked() ? 1 : 0);
    return parameters;
}

QString CRecordsInspectorRelationshipMatricesPaneWidget::MemoryText(qint64 bytes, qint64 additionalBytes)
{
    // Negative sizes count as 0, since the unsigned conversion would otherwise yield an enormous
    // figure.
    QString text = CmnFormatMegabytes(quint64(qMax<qint64>(0, bytes)));
    if (additionalBytes > 0)
        text += QStringLiteral(" (+%1)").arg(CmnFormatMegabytes(quint64(additionalBytes)));
    return text;
}

QString CRecordsInspectorRelationshipMatricesPaneWidget::StatusText(bool* error) const
{
    const QString compound = CRecordsInspectorCompoundPaneWidget::StatusText(error);
    // An error from the base comes first, since choosing a matrix type would not remove it.
    if (*error)
        return compound;
    const CRecordSetExtendedWorkResultsPtr& results = Results(0);
    // Tested before the base's ordinary text, so that the prompt to choose takes its place. It is
    // flagged as an error though nothing failed, and a result still held suppresses it.
    if (!results && MatrixType() == MatrixTypeNone) {
        *error = true;
        return tr("Select matrix type");
    }
    if (!compound.isEmpty())
        return compound;
    // The cast gives null both for no result and for one of another type, and the status then
    // stays empty.
    const auto matrix = results.dynamicCast<const CRecordSetExtendedWorkResults_RelationshipMatrices>();
    if (!matrix)
        return QString();
    return tr("N=%1, memory %2")
        .arg(CmnFormatIntGrouped(matrix->N), MemoryText(matrix->MemoryUsage(), matrix->workBufferUsed));
}

void CRecordsInspectorRelationshipMatricesPaneWidget::OptionChanged()
{
    // The one place where the three slots meet the lock: changes made in code under a
    // CCmnSignalsLock stop here, and the others start a refresh.
    if (SignalsLocked())
        return;
    Refresh();
}

void CRecordsInspectorRelationshipMatricesPaneWidget::Slot_activated_ComboBox_DescendantGenerations(int)
{
    OptionChanged();
}

void CRecordsInspectorRelationshipMatricesPaneWidget::Slot_activated_ComboBox_RelationshipMatrixType(int)
{
    OptionChanged();
}

void CRecordsInspectorRelationshipMatricesPaneWidget::Slot_stateChanged_CheckBox_IncludeAncestors(int)
{
    // The state passed in is ignored, as TaskParameters asks the check box itself and sends 1 or
    // 0.
    OptionChanged();
}
