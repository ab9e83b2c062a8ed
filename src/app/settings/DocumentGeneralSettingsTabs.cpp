/*
 * Implements two tabs that edit a block of general document settings through a pointer given to
 * them. In both, BuildTab creates the controls and ExchangeData moves values between controls and
 * block in either direction, so BuildTab has to run first. The first tab uses locals for fields
 * whose stored form differs from what the control takes, and converts them back only on a save.
 * The second ties check boxes to bool fields by a flag number, which is both the index of the box
 * and the key of the field.
 */
#include "DocumentGeneralSettingsTabs.h"

#include "DocumentSettings.h"

#include "CmnControls.h"
#include "CmnDataExchange.h"
#include "CmnDateCombos.h"
#include "CmnExchangeFields.h"
#include "CmnLabel.h"
#include "CmnWidgetFactories.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <iterator>

namespace {

// Lies within quint16, to which a save narrows the assumed age at death, so the largest value the
// box allows is not cut off.
constexpr int kMaxSpinValue = 32767;

} // namespace

CDocumentGeneralSettingsTab::CDocumentGeneralSettingsTab(DocumentGeneralSettings* general, QWidget* parent)
    : CCmnTab(parent, Qt::Vertical), general(general)
{
    helpPageName = QStringLiteral("CDocumentGeneralSettingsTab.html");
}

// Fills one grid row: the labelled box from column 0 and the unit text in column 2. With an empty
// unit, column 2 stays free for another widget, which BuildTab uses in row 3 for the date unit
// combo.
CCmnSpinBox* CDocumentGeneralSettingsTab::AddSpinRow(QGridLayout* grid, int row, const QString& label,
                                                      const QString& name, int minimum, int maximum, int step,
                                                      const QString& unit)
{
    auto* box = new CCmnSpinBox(this);
    // A Qt spin box starts with the range 0 to 99 and clamps to it, so the range has to be set
    // before larger values are exchanged.
    box->setRange(minimum, maximum);
    box->setSingleStep(step);
    AddLabelledControl(grid, row, 0, label, box, name);
    if (!unit.isEmpty())
        grid->addWidget(new CCmnLabel(unit, this), row, 2);
    return box;
}

// The check box brings its own text and needs no label, so it starts in column 1 and spans the
// unit column too.
CCmnCheckBox* CDocumentGeneralSettingsTab::AddCheckRow(QGridLayout* grid, int row, const QString& text,
                                                        const QString& name)
{
    auto* box = new CCmnCheckBox(text, this);
    box->setObjectName(name);
    ApplyWhatsThis(box, name);
    grid->addWidget(box, row, 1, 1, 2);
    return box;
}

void CDocumentGeneralSettingsTab::BuildTab()
{
    auto* grid = new QGridLayout;
    inbreedingGensBox = AddSpinRow(grid, 0, tr("Inbreeding #generations:"), QStringLiteral("InbreedingGens"), 0,
                                   kMaxSpinValue, 1, tr("#generations"));
    // Qt shows this text in place of the number while the box stands at its minimum, which is 0
    // here.
    inbreedingGensBox->setSpecialValueText(tr("All"));
    geneDropBox = AddSpinRow(grid, 1, tr("Gene drop analysis:"), QStringLiteral("GeneDropAnalysis"), 1000, 250000,
                             1000, tr("#rounds"));
    uniquenessBox = AddSpinRow(grid, 2, tr("Genome uniqueness threshold:"),
                               QStringLiteral("GenomeUniquenessThreshold"), 1, 1000, 1, tr("#animals"));
    deadAtAgeBox = AddSpinRow(grid, 3, tr("Assume dead at age:"), QStringLiteral("AssumeDeadAtAge"), 1,
                              kMaxSpinValue, 1, QString());
    // The number box and this combo together make up one setting, so both go by the same name.
    deadAtAgeUnitCombo = CreateCmnDateUnitCombo(QList<int>(), true, this);
    deadAtAgeUnitCombo->setObjectName(QStringLiteral("AssumeDeadAtAge"));
    ApplyWhatsThis(deadAtAgeUnitCombo, deadAtAgeUnitCombo->objectName());
    grid->addWidget(deadAtAgeUnitCombo, 3, 2);
    deadIfUnknownBox = AddCheckRow(grid, 4, tr("Assume dead if otherwise unknown"),
                                   QStringLiteral("AssumeDeadIfOtherwiseUnknown"));
    familyRecordsBox = AddCheckRow(grid, 5, tr("Enable family records"), QStringLiteral("EnableFamilyRecords"));
    litterRecordsBox = AddCheckRow(grid, 6, tr("Enable litter records"), QStringLiteral("EnableLitterRecords"));
    largeBufferBox = AddSpinRow(grid, 7, tr("Large buffer size:"), QStringLiteral("LargeBufferSize"), 0, 64000, 1,
                                tr("Mb. Use 0 for default"));
    matrixCombo = new CCmnComboBox(this);
    // The exchange goes by index and a save stores that index, so the order of the entries is part
    // of the stored format: "Single Precision" is 1.
    matrixCombo->addItems({tr("Double Precision"), tr("Single Precision"), tr("Integer")});
    AddLabelledControl(grid, 8, 0, tr("Matrix data representation:"), matrixCombo,
                       QStringLiteral("MatrixDataRepresentation"));
    // No widget sits in column 3; giving it the stretch keeps the other columns packed to the
    // left.
    grid->setColumnStretch(3, 1);
    MainLayout()->addLayout(grid);
    SetInitialFocusWidget(inbreedingGensBox);
    FinishLayout(true);
}

bool CDocumentGeneralSettingsTab::ExchangeData(CCmnDataExchange& dx)
{
    DocumentGeneralSettings& g = *general;
    // The spin box's lowest value reads "All", which the settings hold as -1.
    int generations = g.InbreedingGens < 0 ? 0 : g.InbreedingGens;
    // These exchanges take pointers to int, while a save casts the values to quint32, quint16 and
    // quint8, so locals stand in for the fields.
    int matrix = int(g.MatrixDataRepresentation);
    int deadAtAge = g.AssumeDeadAtAge;
    int unit = g.AssumeDeadAtAgeUnit;
    // The chain ends at the first exchange that fails, and the conversions below are then skipped.
    if (!CmnExchangeSpinBox(dx, inbreedingGensBox, &generations)
        || !CmnExchangeSpinBox(dx, largeBufferBox, &g.LargeBufferSize)
        || !CmnExchangeComboIndex(dx, matrixCombo, &matrix, 0)
        || !CmnExchangeSpinBox(dx, geneDropBox, &g.GeneDropAnalysis)
        || !CmnExchangeSpinBox(dx, uniquenessBox, &g.GenomeUniquenessThreshold)
        || !CmnExchangeSpinBox(dx, deadAtAgeBox, &deadAtAge) || !CmnExchangeComboItemData(dx, deadAtAgeUnitCombo, &unit)
        || !CmnExchangeCheckBox(dx, deadIfUnknownBox, &g.AssumeDeadIfOtherwiseUnknown)
        || !CmnExchangeCheckBox(dx, familyRecordsBox, &g.EnableFamilyRecords)
        || !CmnExchangeCheckBox(dx, litterRecordsBox, &g.EnableLitterRecords))
        return false;
    if (dx.save) {
        // Reverses the mapping made above: 0 becomes -1 and 5 stays 5. Any negative depth is shown
        // as 0, so a stored -3 would come back as -1.
        g.InbreedingGens = generations == 0 ? -1 : generations;
        // Qt gives index -1 for a combo without a selection; qMax turns that into 0, where the
        // bare cast would give 4294967295.
        g.MatrixDataRepresentation = quint32(qMax(matrix, 0));
        g.AssumeDeadAtAge = quint16(deadAtAge);
        g.AssumeDeadAtAgeUnit = quint8(unit);
    }
    return FinishExchange(dx);
}

CDocumentComputeSettingsTab::CDocumentComputeSettingsTab(DocumentGeneralSettings* general, QWidget* parent)
    : CCmnTab(parent, Qt::Vertical), general(general)
{
    helpPageName = QStringLiteral("CDocumentComputeSettingsTab.html");
}

// Turns a flag into the address of its bool in the block, so that one loop can exchange all the
// boxes. A new flag needs a case here and an entry in one of BuildTab's tables, because the loop
// uses both the box and the field for each number below FlagCount.
bool* CDocumentComputeSettingsTab::FlagField(EFlag flag) const
{
    DocumentGeneralSettings& g = *general;
    switch (flag) {
    case FlagPedigreeMetrics: return &g.PedigreeMetrics;
    case FlagOffspringGenderSpecific: return &g.OffspringGenderSpecificMetrics;
    case FlagSeparatedMaternalPaternal: return &g.SeparatedMaternalPaternalMetrics;
    case FlagUseSampleMean: return &g.UseSampleMean;
    case FlagMinMax: return &g.MinMax;
    case FlagMedian: return &g.Median;
    case FlagMean: return &g.Mean;
    case FlagMode: return &g.Mode;
    case FlagStandardDeviation: return &g.StandardDeviation;
    case FlagVariance: return &g.Variance;
    case FlagCoefficientOfVariability: return &g.CoefficientOfVariability;
    case FlagAncestralInbreeding: return &g.AncestralInbreeding;
    case FlagGenerationNumbersAvg: return &g.GenerationNumbersAvgParents;
    case FlagGenerationNumbersMax: return &g.GenerationNumbersMaxParents;
    // FlagCount is a count and has no field. Listing it in place of a default label lets the
    // compiler warn about a flag without a case.
    case FlagCount: break;
    }
    return nullptr;
}

void CDocumentComputeSettingsTab::BuildTab()
{
    struct SChoice
    {
        EFlag flag;
        // Only marked for translation in the tables; the call to tr comes when the box is made.
        const char* text;
        const char* name;
    };
    // The tables set the order on screen, which may differ from the enum because each box is
    // stored under its flag. Their 6 and 8 entries cover the 14 flags, so no slot of boxes stays
    // null.
    const SChoice data[] = {
        {FlagPedigreeMetrics, QT_TR_NOOP("Compute individual pedigree metrics"), "PedigreeMetrics"},
        {FlagAncestralInbreeding, QT_TR_NOOP("Compute ancestral inbreeding coefficients"), "AncestralInbreeding"},
        {FlagOffspringGenderSpecific, QT_TR_NOOP("Compute offspring gender-specific metrics"),
         "OffspringGenderSpecificMetrics"},
        {FlagSeparatedMaternalPaternal, QT_TR_NOOP("Separated maternal/paternal metrics"),
         "SeparatedMaternalPaternalMetrics"},
        {FlagGenerationNumbersAvg, QT_TR_NOOP("Compute generation numbers (avg. parents + 1)"),
         "GenerationNumbersAvgParents"},
        {FlagGenerationNumbersMax, QT_TR_NOOP("Compute generation numbers (max. parents + 1)"),
         "GenerationNumbersMaxParents"},
    };
    const SChoice stats[] = {
        {FlagMean, QT_TR_NOOP("Compute means"), "Mean"},
        {FlagMedian, QT_TR_NOOP("Compute medians"), "Median"},
        {FlagMode, QT_TR_NOOP("Compute modes"), "Mode"},
        {FlagMinMax, QT_TR_NOOP("Compute minima/maxima"), "MinMax"},
        {FlagStandardDeviation, QT_TR_NOOP("Compute standard deviations"), "StandardDeviation"},
        {FlagVariance, QT_TR_NOOP("Compute variances"), "Variance"},
        {FlagCoefficientOfVariability, QT_TR_NOOP("Compute coefficients of variability"), "CoefficientOfVariability"},
        {FlagUseSampleMean, QT_TR_NOOP("Use sample means"), "UseSampleMean"},
    };
    // Makes one titled group and, along the way, enters its boxes in the member array. The count
    // is passed separately because a pointer to the table no longer carries its size.
    const auto column = [this](const SChoice* choices, int count, const QString& title) {
        auto* layout = new QVBoxLayout;
        for (int i = 0; i < count; ++i) {
            auto* box = new CCmnCheckBox(tr(choices[i].text), this);
            box->setObjectName(QLatin1String(choices[i].name));
            ApplyWhatsThis(box, box->objectName());
            layout->addWidget(box);
            boxes[choices[i].flag] = box;
        }
        // Takes up the spare height, so the Data column, with 6 boxes against 8, stays packed at
        // the top.
        layout->addStretch(1);
        return CreateCmnGroupBox(layout, title, this);
    };
    auto* row = new QHBoxLayout;
    row->addWidget(column(data, int(std::size(data)), tr("Data")));
    row->addWidget(column(stats, int(std::size(stats)), tr("Stats")));
    MainLayout()->addLayout(row);
    SetInitialFocusWidget(boxes[FlagPedigreeMetrics]);
    FinishLayout(true);
}

bool CDocumentComputeSettingsTab::ExchangeData(CCmnDataExchange& dx)
{
    // Pairs box and field by number: flag 5 is FlagMedian, so boxes[5] is exchanged with the
    // Median field.
    for (int flag = 0; flag < FlagCount; ++flag) {
        if (!CmnExchangeCheckBox(dx, boxes[flag], FlagField(EFlag(flag))))
            return false;
    }
    return FinishExchange(dx);
}
