/*
 * Draws the ancestors of one chosen record as a chart of boxes, one column per generation, with
 * the sire's half above the dam's. A new source sets the subject and its parents and asks the
 * scene widget for a rebuild; changes of the combos, the preferences or the document settings ask
 * for the same. The scene widget's signals come back to the pane, which allocates a scene for the
 * context and then populates it. Populating fills the highlight colours and the column geometry,
 * two members that DrawPedigreeBox reads while it recurses from the parents, so both must be ready
 * before the first box.
 */
#include "RecordsInspectorPedigreePane.h"

#include "PedigreeWalks.h"
#include "Record.h"
#include "RecordPositionIndex.h"
#include "RecordPresentation.h"
#include "RecordSet.h"
#include "TerminologyCombos.h"
#include "WorkProgressPacer.h"

#include "CmnControls.h"
#include "CmnPrintPreviewGraphicsView.h"
#include "CmnPushButton.h"
#include "CmnSceneWidget.h"
#include "CmnSystemMemory.h"

#include <QBrush>
#include <QGraphicsRectItem>
#include <QGraphicsSceneHelpEvent>
#include <QGraphicsTextItem>
#include <QHBoxLayout>
#include <QPen>
#include <QVBoxLayout>

#include <array>
#include <utility>
#include <new>

namespace {

constexpr int GenerationsShownFirst = 4;

// Width of each column in percent of the usable width, and its font size in points, by generations shown.
struct ChartGeometry
{
    std::array<double, PedigreeMaxGenerations> widthPercent;
    std::array<double, PedigreeMaxGenerations> points;
};

const ChartGeometry& Geometry(int generations)
{
    // The percentages of a row add up to 100, as in 16 + 22 + 27 + 35, so the columns fill the
    // usable width exactly. Entries a row does not give are zero.
    static const std::array<ChartGeometry, PedigreeMaxGenerations - PedigreeMinGenerations + 1> tables{{
        {{40, 60}, {25, 20}},
        {{25, 30, 45}, {20, 18, 16}},
        {{16, 22, 27, 35}, {16, 15, 14, 12}},
        {{15, 18, 21, 22, 24}, {15, 14, 13, 10, 8}},
        {{13, 15, 18, 18, 18, 18}, {13, 12, 12, 10, 7, 5.5}},
    }};
    // The bound keeps the index inside the table: the minimum number of generations takes the
    // first row and each further generation the next.
    return tables[size_t(qBound(PedigreeMinGenerations, generations, PedigreeMaxGenerations) - PedigreeMinGenerations)];
}

QString HighlightModeText(int mode)
{
    switch (mode) {
    case PedigreeHighlightNone: return QStringLiteral("No Highlight");
    case PedigreeHighlightRepeat: return QStringLiteral("Highlight Repeat Ancestors");
    case PedigreeHighlightCommon: return QStringLiteral("Highlight Common Ancestors");
    default: return QString();
    }
}

// The parents of an individual; none for 0 or a number outside the individuals.
CParentsEntry IndividualParents(const CRecordSet& recordSet, qint32 record)
{
    if (record < 1 || record > recordSet.IndividualCount())
        return CParentsEntry();
    const CRecordIndividual* individual = recordSet.IndividualRecord(record);
    return CParentsEntry{individual->SireNumber(), individual->DamNumber()};
}

// A text item inside a box: as wide as the box, centred in it vertically.
void AddCentredText(QGraphicsRectItem* box, const QRectF& area, const QFont& font, const QString& html)
{
    auto* text = new QGraphicsTextItem(box);
    text->setFont(font);
    text->setTextWidth(area.width());
    text->setHtml(html);
    // The text's height is known only after font, width and content are set, so the position comes
    // last. A text 30 high in an area 20 high starts 5 above it and is cut equally at both ends by
    // the clipping box.
    text->setPos(area.left(), area.top() + (area.height() - text->boundingRect().height()) / 2);
}

} // namespace

QString PedigreeHighlightColour(int index)
{
    static const char* const colours[] = {
        "#FF7575", "#4985D6", "#6CA870", "#FF86E3", "#5FFEF7", "#A827FE", "#4BFE78", "#CDD11B",
        "#FFBBBB", "#8EB4E6", "#A6CAA9", "#FFACEC", "#B5FFFC", "#D698FE", "#A3FEBA", "#EEF093",
        "#FFDFDF", "#BAD0EF", "#DBEADC", "#FFDFF8", "#E1FFFE", "#E8C6FF", "#E3FBE9", "#FFFFB5",
        "#FFF2F2", "#E0EAF8", "#F3F8F4", "#FFEEFB", "#F2FFFE", "#F9EEFF", "#EAFFEF", "#FCFCE9",
    };
    // An index outside the 32 colours gives white, which looks like a box without a highlight.
    constexpr int count = int(sizeof colours / sizeof colours[0]);
    return QLatin1String(index >= 0 && index < count ? colours[index] : "#ffffff");
}

QHash<qint32, QString> PedigreeHighlightColours(const QVector<qint32>& ancestors,
                                                const QVector<AncestorGenerationCounts>& paths, int mode)
{
    QHash<qint32, QString> colours;
    if (mode != PedigreeHighlightRepeat && mode != PedigreeHighlightCommon)
        return colours;
    // The two lists run in parallel: entry i of the paths belongs to ancestor i.
    const int count = qMin(ancestors.size(), paths.size());
    for (int i = 0; i < count; ++i) {
        const AncestorSummary summary = SummariseGenerationCounts(paths.at(i));
        // A common ancestor must occur on both sides: one found twice behind the sire but never
        // behind the dam does not count as common.
        const bool selected = mode == PedigreeHighlightRepeat
                                  ? summary.both.occurrences >= 2
                                  : summary.paternal.occurrences >= 1 && summary.maternal.occurrences >= 1;
        // The map's size before the insertion is the next colour's index, so ancestors that are
        // passed over use up no colour. The 33rd selected ancestor and later ones get white.
        if (selected)
            colours.insert(ancestors.at(i), PedigreeHighlightColour(colours.size()));
    }
    return colours;
}

CRecordsInspectorPedigreePaneGraphicsScene::CRecordsInspectorPedigreePaneGraphicsScene(
    CRecordsInspectorPedigreePane* pane)
    : pane(pane)
{
}

void CRecordsInspectorPedigreePaneGraphicsScene::helpEvent(QGraphicsSceneHelpEvent* event)
{
    // Tooltips are made when asked for: a chart has up to 126 boxes and is drawn far more often than hovered.
    if (pane) {
        QList<QGraphicsItem*> under;
        ItemsAt(under, event->scenePos(), event->widget());
        // The title and the texts carry no mark and are passed over. An empty answer is set too,
        // which removes the tooltip of an earlier hover once tooltips are switched off.
        for (QGraphicsItem* item : qAsConst(under)) {
            if (item->data(PedigreeBoxMarkKey).toInt() == PedigreeBoxMarkValue)
                item->setToolTip(pane->BoxToolTip(item->data(PedigreeBoxRecordKey).toInt()));
        }
    }
    // Comes last, so that the items already have their tooltips when the base class handles the
    // event.
    CCmnGraphicsScene::helpEvent(event);
}

CRecordsInspectorPedigreePane::CRecordsInspectorPedigreePane(const QString& settingsPrefix, ERecordType recordType,
                                                             const QSharedPointer<CRecordSet>& recordSet,
                                                             const DocumentGeneralSettings& settings, QWidget* parent)
    : CRecordsInspectorPane(settingsPrefix, recordType, recordSet, settings, parent)
    , font(displaySettings.preferences.ScreenFont())
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* controls = new QHBoxLayout;
    QVector<int> generationValues;
    for (int g = PedigreeMinGenerations; g <= PedigreeMaxGenerations; ++g)
        generationValues.append(g);
    generationsCombo = CreateEnumValueCombo(
        generationValues, PedigreeMaxGenerations, [](int g) { return QStringLiteral("%1 G").arg(g); }, this);
    // Chosen before the signals are connected, so this does not ask for a rebuild while the scene
    // widget does not exist yet.
    generationsCombo->setCurrentIndex(generationsCombo->findData(GenerationsShownFirst));
    highlightCombo = CreateEnumValueCombo({}, PedigreeHighlightCommon, HighlightModeText, this);
    generationsCombo->setObjectName(settingsPrefix + QStringLiteral("_PedigreeGenerations"));
    highlightCombo->setObjectName(settingsPrefix + QStringLiteral("_PedigreeHighlight"));
    controls->addWidget(generationsCombo);
    controls->addWidget(highlightCombo);
    controls->addStretch(1);
    layout->addLayout(controls);

    // Landscape: the columns of a deep chart need the page's width more than its height.
    sceneWidget = new CCmnSceneWidget(CCmnSceneWidget::PreviewControl | CCmnSceneWidget::PrintWithScenePrintDialog
                                          | CCmnSceneWidget::TextButtons | CCmnSceneWidget::SaveControl,
                                      1, CmnScenePageSetup(), nullptr, this);
    sceneWidget->SetItemName(tr("Pedigree"));
    sceneWidget->SetDocumentName(tr("Pedigree"));
    layout->addWidget(sceneWidget, 1);
    // The chart's own controls are named here, which keys their What's-This texts in the window.
    const std::pair<QWidget*, const char*> sceneControls[] = {
        {sceneWidget->View(), "_PedigreeView"},
        {sceneWidget->SaveButton(), "_PedigreeSave"},
        {sceneWidget->PrintButtonSet().button, "_PedigreePrint"},
        {sceneWidget->PrinterCombo(), "_PedigreePrinter"},
        {sceneWidget->PaperCombo(), "_PedigreePaper"},
        {sceneWidget->LandscapeButton(), "_PedigreeLandscape"},
        {sceneWidget->PortraitButton(), "_PedigreePortrait"},
        {sceneWidget->MarginsButton(), "_PedigreeMargins"},
        {sceneWidget->FitWidthButton(), "_PedigreeFitWidth"},
        {sceneWidget->FitPageButton(), "_PedigreeFitPage"},
        {sceneWidget->ZoomCombo(), "_PedigreeZoom"},
        {sceneWidget->ZoomInButton(), "_PedigreeZoomIn"},
        {sceneWidget->ZoomOutButton(), "_PedigreeZoomOut"},
    };
    for (const auto& control : sceneControls) {
        if (control.first)
            control.first->setObjectName(settingsPrefix + QLatin1String(control.second));
    }

    // Qt sends activated only when the user picks an entry, whereas currentIndexChanged, used for
    // the highlight, also follows changes made by code.
    connect(generationsCombo, QOverload<int>::of(&QComboBox::activated), this,
            &CRecordsInspectorPedigreePane::Slot_activated_ComboBox_SelectGenerations);
    connect(highlightCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CRecordsInspectorPedigreePane::Slot_currentIndexChanged_ComboBox_SelectAncHighlight);
    connect(sceneWidget, &CCmnSceneWidget::SignalAllocateScene, this,
            &CRecordsInspectorPedigreePane::Slot_scene_Allocate);
    connect(sceneWidget, &CCmnSceneWidget::SignalPopulateScene, this,
            &CRecordsInspectorPedigreePane::Slot_scene_Populate);
    UpdateEnabling();
}

CRecordsInspectorPedigreePane::~CRecordsInspectorPedigreePane()
{
    // The scene widget, a child, outlives this part of the pane: it must not ask it for scenes any more.
    sceneWidget->disconnect(this);
}

void CRecordsInspectorPedigreePane::SetSourceRecords(const QString&, const QVector<qint32>& records, qint32)
{
    sourceRecords = records;
    // Must come before UpdateEnabling, which looks at the screen scene as it is after the rebuild
    // request made here.
    UpdateSubject();
    UpdateEnabling();
}

void CRecordsInspectorPedigreePane::ApplyPreferences(const PreferenceAndHighlightSettings& settings)
{
    displaySettings = settings;
    // ChartFont starts from this copy, so it is renewed before the rebuild.
    font = displaySettings.preferences.ScreenFont();
    sceneWidget->RebuildScene();
}

void CRecordsInspectorPedigreePane::ApplyDocumentSettings(const DocumentGeneralSettings& settings)
{
    CRecordsInspectorPane::ApplyDocumentSettings(settings);
    sceneWidget->RebuildScene();
}

QString CRecordsInspectorPedigreePane::BoxToolTip(qint32 record) const
{
    // Record 0 stands for an unknown parent, whose box has no tooltip.
    if (record < 1 || !recordSet || record > recordSet->IndividualCount()
        || !displaySettings.preferences.tooltipsEnabled)
        return QString();
    return recordSet->IndividualRecord(record)->VariantData(*recordSet, displaySettings).toString();
}

void CRecordsInspectorPedigreePane::UpdateSubject()
{
    // Reset first, so a source that fails a test below leaves no subject: none or several records,
    // a type after RecordTypeLitter, or a number out of range. Slot_scene_Populate then draws
    // nothing.
    subject = 0;
    sire = 0;
    dam = 0;
    name.clear();
    if (sourceRecords.size() == 1 && recordSet && recordType <= RecordTypeLitter) {
        const qint32 number = sourceRecords.first();
        if (number >= 1 && number <= recordSet->RecordCount(recordType)) {
            // The cast relies on the type test above: each type up to RecordTypeLitter must have
            // records derived from CRecordWithParents.
            const auto* record = static_cast<const CRecordWithParents*>(recordSet->Record(recordType, number));
            subject = number;
            name = RecordDisplayText(*recordSet, recordType, number);
            sire = record->SireNumber();
            dam = record->DamNumber();
        }
    }
    sceneWidget->SetDocumentName(subject ? tr("Pedigree of %1").arg(name) : tr("Pedigree"));
    sceneWidget->RebuildScene();
}

void CRecordsInspectorPedigreePane::UpdateEnabling()
{
    // The combos follow the existence of the screen scene, not whether there is a subject.
    const bool shown = !sceneWidget->ContextScene(CmnSceneContextScreen).isNull();
    generationsCombo->setEnabled(shown);
    highlightCombo->setEnabled(shown);
}

int CRecordsInspectorPedigreePane::Generations() const
{
    // Without a selection the combo's data reads as 0, which the bound brings into range.
    return qBound(PedigreeMinGenerations, generationsCombo->currentData().toInt(), PedigreeMaxGenerations);
}

int CRecordsInspectorPedigreePane::HighlightMode() const
{
    return qBound(int(PedigreeHighlightNone), highlightCombo->currentData().toInt(), int(PedigreeHighlightCommon));
}

void CRecordsInspectorPedigreePane::Slot_activated_ComboBox_SelectGenerations(int)
{
    if (!SignalsLocked())
        sceneWidget->RebuildScene();
}

void CRecordsInspectorPedigreePane::Slot_currentIndexChanged_ComboBox_SelectAncHighlight(int)
{
    if (!SignalsLocked())
        sceneWidget->RebuildScene();
}

void CRecordsInspectorPedigreePane::Slot_scene_Allocate(CCmnSceneWidget* widget, ECmnSceneContextFlags context)
{
    if (!widget || !(context & (CmnSceneContextScreen | CmnSceneContextPrint | CmnSceneContextPrintPreview
                                | CmnSceneContextSave)))
        return;
    // Each context holds its own scene, and each scene points back to this pane for its tooltips.
    widget->ContextScene(context).reset(new CRecordsInspectorPedigreePaneGraphicsScene(this));
}

void CRecordsInspectorPedigreePane::CollectHighlights(int generations, int mode)
{
    // Cleared before any early return, so a chart that cannot be highlighted does not show the
    // colours of the previous subject.
    highlightColours.clear();
    if (mode == PedigreeHighlightNone || (sire == 0 && dam == 0))
        return;
    const CRecordSet& set = *recordSet;
    // The walk's index holds an entry per individual; without room for it the chart goes without colours.
    const quint64 indexBytes = (quint64(set.IndividualCount()) + 1) * sizeof(qint32);
    // The count is widened to 64 bits before the arithmetic, so the product cannot overflow:
    // 1,000,000 individuals need 1,000,001 entries of 4 bytes, or 4,000,004 bytes.
    if (indexBytes > CmnMemoryAvailable())
        return;
    try {
        CWorkProgressPacer pacer(nullptr);
        RecordPositionIndex index(set, set.IndividualCount());
        QVector<AncestorGenerationCounts> paths;
        QVector<qint32> ancestors;
        // Colours are assigned only when the walk reports success; otherwise the map stays empty
        // and the boxes are white.
        if (CollectAncestors(set, pacer, generations, sire, dam, &paths, &ancestors, index))
            highlightColours = PedigreeHighlightColours(ancestors, paths, mode);
        index.ReleaseTo(set);
    } catch (const std::bad_alloc&) {
        // The check above is only an estimate, so an allocation can still fail; the chart is then
        // drawn without colours.
        highlightColours.clear();
    }
}

QFont CRecordsInspectorPedigreePane::ChartFont(int pixelSize) const
{
    QFont chartFont = font;
    // Rounding at a low resolution can give 0, which QFont does not accept as a pixel size.
    chartFont.setPixelSize(qMax(1, pixelSize));
    return chartFont;
}

void CRecordsInspectorPedigreePane::Slot_scene_Populate(CCmnGraphicsScene* scene, ECmnSceneContextFlags)
{
    if (!scene || subject == 0)
        return;
    const int generations = Generations();
    CollectHighlights(generations, HighlightMode());

    const QSizeF resolution = sceneWidget->PrinterResolution();
    const QRectF page = sceneWidget->PageRect();
    // A horizontal resolution of 600 gives a gap of 33.3. With four generations, three gaps and
    // two half-gap margins take four gaps off the page width, and the last column ends one margin
    // before the right edge.
    const double gap = resolution.width() / 18;
    const double margin = gap / 2;
    const double usable = page.width() - (generations - 1) * gap - 2 * margin;
    const ChartGeometry& geometry = Geometry(generations);
    columns.resize(generations);
    double x = page.left() + margin;
    for (int i = 0; i < generations; ++i) {
        Column& column = columns[i];
        column.x = x;
        column.width = geometry.widthPercent[size_t(i)] * usable / 100;
        // The space between the two parents of a box shrinks with depth: a whole gap for boxes in
        // the first column, half a gap for those in the fourth.
        column.childGap = (6 - i) * gap / 6;
        // Converts points, 72 to the inch, into pixels: 16 points at a resolution of 600 give 133.
        column.pixelSize = qRound(resolution.width() * geometry.points[size_t(i)] / 72);
        x += column.width + gap;
    }

    // A first column of 16 points gives a title of 17.6 points in a bar 21.12 points high.
    const double titlePoints = geometry.points[0] * 1.1;
    const double titleHeight = titlePoints * 1.2 / 72 * resolution.height();
    auto* title = scene->addRect(QRectF(page.left(), page.top(), page.width(), titleHeight), Qt::NoPen,
                                 QBrush(Qt::white));
    // A name too long for the bar is cut off instead of running into the chart.
    title->setFlag(QGraphicsItem::ItemClipsChildrenToShape);
    QFont titleFont = ChartFont(qRound(resolution.width() * titlePoints / 72));
    titleFont.setWeight(QFont::Bold);
    AddCentredText(title, title->rect(), titleFont,
                   QStringLiteral("<center>") + tr("Pedigree of ") + name.toHtmlEscaped()
                       + QStringLiteral("</center>"));

    const double areaTop = page.top() + titleHeight + gap;
    const double areaHeight = page.height() - titleHeight - gap;
    // One gap between the halves and a margin at either end: a height of 1000 with a gap of 40
    // leaves 920, so 460 for each parent.
    const double half = (areaHeight - gap - 2 * margin) / 2;
    DrawPedigreeBox(scene, sire, 0, areaTop + margin, half);
    DrawPedigreeBox(scene, dam, 0, areaTop + margin + half + gap, half);
    columns.clear();
}

// Draws one box, then the boxes of its parents in the next column, until the columns run out. An
// unknown record still gets an empty box and empty ancestors, so the chart keeps its full shape:
// four generations make 2 + 4 + 8 + 16 = 30 boxes.
void CRecordsInspectorPedigreePane::DrawPedigreeBox(CCmnGraphicsScene* scene, qint32 record, int column, double y,
                                                    double height)
{
    if (height <= 0)
        return;
    const Column& geometry = columns.at(column);
    const QRectF rect(geometry.x, y, geometry.width, height);
    // Width 0 and the cosmetic flag keep the outline one pixel wide at any zoom.
    QPen pen(QBrush(Qt::black), 0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    pen.setCosmetic(true);
    const auto colour = highlightColours.constFind(record);
    auto* box = scene->addRect(rect, pen,
                               QBrush(colour == highlightColours.cend() ? QColor(Qt::white) : QColor(*colour)));
    box->setFlag(QGraphicsItem::ItemClipsChildrenToShape);
    box->setData(PedigreeBoxMarkKey, int(PedigreeBoxMarkValue));
    box->setData(PedigreeBoxRecordKey, record);
    // The text is set as HTML, so the record's name is escaped and a "<" in it appears as typed.
    if (record != 0) {
        AddCentredText(box, rect.adjusted(1, 1, -1, -1), ChartFont(geometry.pixelSize),
                       QStringLiteral("<center>")
                           + RecordDisplayText(*recordSet, RecordTypeIndividual, record).toHtmlEscaped()
                           + QStringLiteral("</center>"));
    }
    if (column + 1 >= columns.size())
        return;
    // Limits the gap to 15 percent of the box, so it cannot use up the height of the parents'
    // boxes. A box 100 high with a gap of 40 uses 15 and leaves 42.5 for each parent.
    const double childGap = qMin(geometry.childGap, 0.15 * height);
    const double childHeight = (height - childGap) / 2;
    const CParentsEntry parents = IndividualParents(*recordSet, record);
    DrawPedigreeBox(scene, parents.sire, column + 1, y, childHeight);
    DrawPedigreeBox(scene, parents.dam, column + 1, y + childHeight + childGap, childHeight);
}
