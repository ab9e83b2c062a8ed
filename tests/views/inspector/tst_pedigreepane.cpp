/*
 * Checks the pedigree chart by reading back the graphics scene that the pane builds. ChartBoxes
 * turns the marked items of the screen scene into a sorted list, which the tests compare by
 * record, place, colour and text. Each test gets a fresh pane from init, gives it a source record
 * with Show and then works the combos with Choose. The record set is shared and stays the same
 * throughout. The highlight colours are also tested without a scene, through
 * PedigreeHighlightColours on made-up ancestor paths.
 */
#include "RecordsInspectorPedigreePane.h"

#include "ViewTestFixture.h"

#include "CmnControls.h"
#include "CmnSceneWidget.h"
#include "DocumentSettings.h"
#include "Inbreeding.h"
#include "PreferenceSettings.h"
#include "Record.h"
#include "RecordPresentation.h"
#include "RecordSet.h"
#include "Terminology.h"
#include "ViewPropertyCodes.h"

#include <QGraphicsRectItem>
#include <QGraphicsSceneHelpEvent>
#include <QGraphicsTextItem>
#include <QSet>
#include <QToolTip>
#include <QtTest>

#include <algorithm>
#include <memory>

// Lets the path counts, and vectors of them, travel through the QVariants behind QTest columns.
// The macro has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(AncestorGenerationCounts)

// Fill colours by record number.
using ColourMap = QHash<qint32, QString>;

namespace {

// A box of the chart as the user sees it.
struct Box
{
    // Points into the scene, so it is valid only until the chart is rebuilt or dropped.
    QGraphicsRectItem* item = nullptr;
    // Stays 0 for an ancestor that is not known.
    qint32 record = 0;
    QRectF rect;
    QString colour;
    QString text;
};

// The boxes of the shown chart, column by column from the left, top to bottom in each.
QVector<Box> ChartBoxes(CRecordsInspectorPedigreePane& pane)
{
    QVector<Box> boxes;
    // The holder is empty while there is nothing to chart, and the result is then an empty list.
    const QSharedPointer<CCmnGraphicsScene>& scene = pane.SceneWidget()->ContextScene(CmnSceneContextScreen);
    if (!scene)
        return boxes;
    for (QGraphicsItem* item : scene->items()) {
        // The scene lists every item, texts and frames included; the mark picks out the boxes.
        if (item->data(PedigreeBoxMarkKey).toInt() != PedigreeBoxMarkValue)
            continue;
        auto* rectItem = qgraphicsitem_cast<QGraphicsRectItem*>(item);
        if (!rectItem)
            continue;
        Box box;
        box.item = rectItem;
        box.record = item->data(PedigreeBoxRecordKey).toInt();
        // In the item's own coordinates. The tooltip test uses its centre as a scene position, so
        // the boxes must keep their position at the origin.
        box.rect = rectItem->rect();
        // QColor gives the name in lower case, while the palette strings are in upper case.
        // Expected box colours are therefore written in lower case.
        box.colour = rectItem->brush().color().name(QColor::HexRgb);
        for (QGraphicsItem* child : item->childItems()) {
            if (auto* text = qgraphicsitem_cast<QGraphicsTextItem*>(child))
                box.text = text->toPlainText();
        }
        boxes.append(box);
    }
    // Scene items come in stacking order, which says nothing about the layout. Boxes of one column
    // share the same left edge, so the left edge decides first and the top edge within a column.
    // The parents of box i then stand at 2i + 2 and 2i + 3: box 1 has its sire at 4 and its dam at
    // 5.
    std::sort(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) {
        return a.rect.left() != b.rect.left() ? a.rect.left() < b.rect.left() : a.rect.top() < b.rect.top();
    });
    return boxes;
}

// The texts of the shown scene's items that are not in boxes (the title).
QStringList TitleTexts(CRecordsInspectorPedigreePane& pane)
{
    QStringList texts;
    const QSharedPointer<CCmnGraphicsScene>& scene = pane.SceneWidget()->ContextScene(CmnSceneContextScreen);
    if (!scene)
        return texts;
    for (QGraphicsItem* item : scene->items()) {
        auto* text = qgraphicsitem_cast<QGraphicsTextItem*>(item);
        // Only texts with a parent item count, and that parent must not be a box; a text placed
        // directly in the scene is skipped.
        if (text && text->parentItem() && text->parentItem()->data(PedigreeBoxMarkKey).toInt() != PedigreeBoxMarkValue)
            texts.append(text->toPlainText());
    }
    return texts;
}

// The left edges of the columns.
QVector<double> ColumnLefts(const QVector<Box>& boxes)
{
    // Compares with the last edge only, so the boxes must come sorted as ChartBoxes returns them.
    QVector<double> lefts;
    for (const Box& box : boxes) {
        if (lefts.isEmpty() || !qFuzzyCompare(lefts.last(), box.rect.left()))
            lefts.append(box.rect.left());
    }
    return lefts;
}

// Picks an item of a combo with the keyboard, as the user does.
void Choose(QComboBox* combo, int index)
{
    // Home goes to the first item, and each Down moves one further, so index 2 takes Home and two
    // Downs. A disabled combo ignores keys, so a chart must be shown before this is called. Unlike
    // setCurrentIndex, the keys also make the combo emit activated.
    QTest::keyClick(combo, Qt::Key_Home);
    for (int i = 0; i < index; ++i)
        QTest::keyClick(combo, Qt::Key_Down);
}

// One ancestor of a made-up collection: paths per (generation, through the dam).
AncestorGenerationCounts Counts(const QVector<QPair<int, bool>>& occurrences)
{
    AncestorGenerationCounts counts;
    for (const auto& occurrence : occurrences)
        counts.Add(occurrence.first, occurrence.second);
    return counts;
}

// The first record of a kind with these parents, 0 when none.
qint32 RecordOfParents(const CRecordSet& set, ERecordType type, qint32 sire, qint32 dam)
{
    // Record numbers start at 1 and include the count itself, which leaves 0 free to mean no
    // match.
    for (qint32 n = 1; n <= set.RecordCount(type); ++n) {
        // The cast is unchecked, so the type must be a kind whose records have parents, as
        // families, individuals and litters do.
        const auto* record = static_cast<const CRecordWithParents*>(set.Record(type, n));
        if (record->SireNumber() == sire && record->DamNumber() == dam)
            return n;
    }
    return 0;
}

} // namespace

// The view animals with I13, daughter of the full sibs I9 and I10 (both 5x7).
class TestPedigreePane : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void controls();
    void founderChart_data();
    void founderChart();
    void twoGenerationsColumns();
    void generationsClamped_data();
    void generationsClamped();
    void highlights_data();
    void highlights();
    void highlightColoursOfCollection_data();
    void highlightColoursOfCollection();
    void highlightPaletteRunsOut();
    void noSingleSource_data();
    void noSingleSource();
    void familiesAndLitters_data();
    void familiesAndLitters();
    void boxTooltips_data();
    void boxTooltips();
    void scenesForEveryUse_data();
    void scenesForEveryUse();

private:
    void Show(qint32 record);

    QSharedPointer<CRecordSet> set;
    std::unique_ptr<CRecordsInspectorPedigreePane> pane;
};

// The terminology and the presentation services are set up before the records and the panes, which
// the tests compare by their display texts. The count of 13 is fixed here because other tests rely
// on I13 being the last animal.
void TestPedigreePane::initTestCase()
{
    CreateGlobalTerminology();
    InstallViewPresentationServices();
    QString error;
    set = ViewTestRecordSet(&error, true);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(set->IndividualCount(), 13);
}

void TestPedigreePane::cleanupTestCase()
{
    // The last pane is already gone, since cleanup runs after each test and before this.
    SetRecordPresentationServices(nullptr);
    set.reset();
}

// Runs before each data row as well as each test, so the combos are back at 4 G and no highlight.
// Tests that leave the generations alone therefore count 30 boxes.
void TestPedigreePane::init()
{
    pane.reset(new CRecordsInspectorPedigreePane(QStringLiteral("test_pedigree"), RecordTypeIndividual, set,
                                                 DocumentGeneralSettings()));
    pane->resize(900, 700);
    pane->show();
}

void TestPedigreePane::cleanup()
{
    pane.reset();
}

void TestPedigreePane::Show(qint32 record)
{
    pane->SetSourceRecords(QStringLiteral("Selected Record"), {record}, 0);
}

void TestPedigreePane::controls()
{
    QVERIFY(!pane->SupportsMultipleRecordSources());
    QVERIFY(!pane->SupportsAllRecordsSource());
    QVERIFY(pane->SupportsSelectedRecordSource());
    QCOMPARE(pane->SceneWidget()->ItemName(), QStringLiteral("Pedigree"));
    QVERIFY(pane->SceneWidget()->SaveButton());

    QStringList generations, modes;
    for (int i = 0; i < pane->GenerationsCombo()->count(); ++i)
        generations << pane->GenerationsCombo()->itemText(i);
    for (int i = 0; i < pane->HighlightCombo()->count(); ++i)
        modes << pane->HighlightCombo()->itemText(i);
    QCOMPARE(generations, (QStringList{"2 G", "3 G", "4 G", "5 G", "6 G"}));
    QCOMPARE(pane->GenerationsCombo()->currentText(), QStringLiteral("4 G"));
    QCOMPARE(modes, (QStringList{"No Highlight", "Highlight Repeat Ancestors", "Highlight Common Ancestors"}));
    QCOMPARE(pane->HighlightCombo()->currentIndex(), 0);

    // Nothing to chart yet: the choices wait for a chart.
    QVERIFY(!pane->GenerationsCombo()->isEnabled());
    QVERIFY(!pane->HighlightCombo()->isEnabled());
    Show(13);
    QVERIFY(pane->GenerationsCombo()->isEnabled());
    QVERIFY(pane->HighlightCombo()->isEnabled());
}

void TestPedigreePane::founderChart_data()
{
    QTest::addColumn<int>("generations");
    for (int g = 2; g <= 6; ++g)
        QTest::addRow("%d G", g) << g;
}

void TestPedigreePane::founderChart()
{
    QFETCH(int, generations);
    Show(1);
    // The first item stands for 2 generations, so the index is two less: 4 G is item 2.
    Choose(pane->GenerationsCombo(), generations - 2);
    QCOMPARE(pane->GenerationsCombo()->currentData().toInt(), generations);

    const QVector<Box> boxes = ChartBoxes(*pane);
    // Every place gets a box, known ancestor or not. The columns hold 2, 4, 8 and so on, which
    // adds up to 2^(g+1) - 2: 6 boxes for 2 generations, 30 for 4 and 126 for 6.
    QCOMPARE(boxes.size(), (1 << (generations + 1)) - 2);
    for (const Box& box : boxes) {
        QCOMPARE(box.record, 0);
        QCOMPARE(box.colour, QStringLiteral("#ffffff"));
        QVERIFY(box.text.isEmpty());
        QVERIFY(box.rect.height() > 0);
    }
    QCOMPARE(ColumnLefts(boxes).size(), generations);
    // The animal itself has no box and appears only in the title.
    QCOMPARE(TitleTexts(*pane), QStringList{QStringLiteral("Pedigree of I1")});
    QCOMPARE(pane->SceneWidget()->DocumentName(), QStringLiteral("Pedigree of I1"));
}

void TestPedigreePane::twoGenerationsColumns()
{
    Show(13);
    Choose(pane->GenerationsCombo(), 0);
    const QVector<Box> boxes = ChartBoxes(*pane);
    QCOMPARE(boxes.size(), 6);

    const CCmnSceneWidget* widget = pane->SceneWidget();
    const double gap = widget->PrinterResolution().width() / 18;
    const double margin = gap / 2;
    const QRectF page = widget->PageRect();
    // One gap lies between the two columns and half a gap at each edge. With a resolution width of
    // 180 the gap is 10 and the margin 5, so a page 520 wide leaves 500 for boxes. The columns are
    // then 200 and 300 wide, and the second starts 215 from the left edge of the page.
    const double usable = page.width() - gap - 2 * margin;
    QVERIFY(usable > 0);
    QCOMPARE(boxes.at(0).rect.left(), page.left() + margin);
    QCOMPARE(boxes.at(0).rect.width(), 0.4 * usable);
    QCOMPARE(boxes.at(2).rect.left(), page.left() + margin + 0.4 * usable + gap);
    QCOMPARE(boxes.at(2).rect.width(), 0.6 * usable);

    // Sires above dams: I9 over I10, and over each their parents I5 over I7.
    QStringList texts;
    for (const Box& box : boxes)
        texts << box.text;
    QCOMPARE(texts, (QStringList{"I9", "I10", "I5", "I7", "I5", "I7"}));
    QCOMPARE(boxes.at(0).record, 9);
    QCOMPARE(boxes.at(5).record, 7);
    // Each grandparent's box lies within the height of its child's.
    QVERIFY(boxes.at(2).rect.top() >= boxes.at(0).rect.top());
    QVERIFY(boxes.at(3).rect.bottom() <= boxes.at(0).rect.bottom());
    QVERIFY(boxes.at(4).rect.top() >= boxes.at(1).rect.top());
    // The two halves of the chart do not overlap, so all of the sire's side stands above the
    // dam's.
    QVERIFY(boxes.at(0).rect.bottom() < boxes.at(1).rect.top());
}

void TestPedigreePane::generationsClamped_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("columns");
    QTest::newRow("below") << 1 << 2;
    QTest::newRow("zero") << 0 << 2;
    QTest::newRow("above") << 9 << 6;
    QTest::newRow("far above") << 1000 << 6;
}

// The number of generations comes from the data of the chosen item and is held between 2 and 6. A
// value of 0 gives 2 columns with 6 boxes, and 1000 gives 6 columns with 126.
void TestPedigreePane::generationsClamped()
{
    QFETCH(int, value);
    QFETCH(int, columns);
    Show(13);
    CCmnComboBox* combo = pane->GenerationsCombo();
    // Changing the data of an item is no choice by the user and emits no activated signal, so the
    // settings are applied next to have the chart drawn again.
    combo->setItemData(combo->currentIndex(), value);
    pane->ApplyDocumentSettings(DocumentGeneralSettings());
    const QVector<Box> boxes = ChartBoxes(*pane);
    QCOMPARE(ColumnLefts(boxes).size(), columns);
    QCOMPARE(boxes.size(), (1 << (columns + 1)) - 2);
}

void TestPedigreePane::highlights_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("generations");
    QTest::addColumn<ColourMap>("colours");
    // An empty map means that every box is expected to be white.
    QTest::newRow("none") << 0 << 3 << ColourMap();
    // I5 and I7 are met through I9 and through I10: once on each side, twice in all.
    QTest::newRow("repeat, 2 G") << 1 << 2 << ColourMap{{5, "#ff7575"}, {7, "#4985d6"}};
    // The same colours as for repeats, because both paths to each grandparent lie on different
    // sides.
    QTest::newRow("common, 2 G") << 2 << 2 << ColourMap{{5, "#ff7575"}, {7, "#4985d6"}};
    // In the order of collection: I9's side first, each sire before its dam.
    QTest::newRow("repeat, 3 G") << 1 << 3
                                 << ColourMap{{5, "#ff7575"}, {1, "#4985d6"}, {2, "#6ca870"},
                                                           {7, "#ff86e3"}, {3, "#5ffef7"}, {4, "#a827fe"}};
}

// Runs the colours through the whole pane, from the combos to the brushes of the boxes. In the 3 G
// row I5 takes the first colour, its parents I1 and I2 the next two, and only then comes I7 with
// I3 and I4. I9 and I10 occur once each and stay white.
void TestPedigreePane::highlights()
{
    QFETCH(int, mode);
    QFETCH(int, generations);
    QFETCH(ColourMap, colours);
    Show(13);
    Choose(pane->GenerationsCombo(), generations - 2);
    Choose(pane->HighlightCombo(), mode);
    QCOMPARE(pane->HighlightCombo()->currentIndex(), mode);

    const QVector<Box> boxes = ChartBoxes(*pane);
    QCOMPARE(boxes.size(), (1 << (generations + 1)) - 2);
    for (const Box& box : boxes)
        QCOMPARE(box.colour, colours.value(box.record, QStringLiteral("#ffffff")));
    // Catches a colour given to an ancestor that has no box in the chart, which the loop above
    // cannot see.
    QCOMPARE(pane->HighlightColours().size(), colours.size());
}

// Mode 1 takes ancestors with two or more paths on whichever side, mode 2 those with a path on
// both sides. Colours go to the ancestors that qualify, not to places in the list: 14 is fourth
// but gets the third colour for repeats, as 13 is passed over. For common ancestors only 12
// qualifies and gets the first colour.
void TestPedigreePane::highlightColoursOfCollection_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QVector<AncestorGenerationCounts>>("paths");
    QTest::addColumn<ColourMap>("colours");
    const bool viaSire = false;
    const bool viaDam = true;
    // Ancestors 11 (twice through the sire), 12 (once each side), 13 (once), 14 (twice through the dam).
    const QVector<AncestorGenerationCounts> paths{Counts({{2, viaSire}, {3, viaSire}}),
                                                  Counts({{2, viaSire}, {2, viaDam}}), Counts({{1, viaSire}}),
                                                  Counts({{3, viaDam}, {3, viaDam}})};
    QTest::newRow("none") << 0 << paths << ColourMap();
    QTest::newRow("repeat") << 1 << paths
                            << ColourMap{{11, "#FF7575"}, {12, "#4985D6"}, {14, "#6CA870"}};
    QTest::newRow("common") << 2 << paths << ColourMap{{12, "#FF7575"}};
    QTest::newRow("unknown mode") << 3 << paths << ColourMap();
}

void TestPedigreePane::highlightColoursOfCollection()
{
    QFETCH(int, mode);
    QFETCH(QVector<AncestorGenerationCounts>, paths);
    QFETCH(ColourMap, colours);
    // The two lists run in parallel: the paths at index i belong to the ancestor at index i.
    QCOMPARE(PedigreeHighlightColours({11, 12, 13, 14}, paths, mode), colours);
}

// The palette has 32 colours, and ancestors beyond them get white but keep their entry in the map.
// Of the 40 repeat ancestors 101 to 140 here, 132 gets the last colour and 133 the first white.
void TestPedigreePane::highlightPaletteRunsOut()
{
    QVector<qint32> ancestors;
    QVector<AncestorGenerationCounts> paths;
    for (qint32 r = 1; r <= 40; ++r) {
        ancestors.append(100 + r);
        // One path on each side, so each of them counts as a repeat.
        paths.append(Counts({{3, false}, {4, true}}));
    }
    const ColourMap colours = PedigreeHighlightColours(ancestors, paths, 1);
    QCOMPARE(colours.size(), 40);
    QCOMPARE(colours.value(101), QStringLiteral("#FF7575"));
    QCOMPARE(colours.value(109), QStringLiteral("#FFBBBB"));
    QCOMPARE(colours.value(132), QStringLiteral("#FCFCE9"));
    QCOMPARE(colours.value(133), QStringLiteral("#ffffff"));
    QCOMPARE(colours.value(140), QStringLiteral("#ffffff"));
    QSet<QString> distinct;
    for (qint32 r = 101; r <= 132; ++r)
        distinct.insert(colours.value(r).toLower());
    QCOMPARE(distinct.size(), 32);
    // White marks a box without highlight, so a palette colour must not look like it.
    QVERIFY(!distinct.contains(QStringLiteral("#ffffff")));
}

void TestPedigreePane::noSingleSource_data()
{
    QTest::addColumn<QVector<qint32>>("records");
    QTest::newRow("none") << QVector<qint32>();
    QTest::newRow("several") << QVector<qint32>{9, 13};
    // One past the 13 animals of the set.
    QTest::newRow("outside the records") << QVector<qint32>{14};
    QTest::newRow("no record") << QVector<qint32>{0};
}

void TestPedigreePane::noSingleSource()
{
    QFETCH(QVector<qint32>, records);
    // A chart is drawn first, so the checks below show that it is taken away and not merely
    // missing from the start.
    Show(13);
    QVERIFY(!ChartBoxes(*pane).isEmpty());
    pane->SetSourceRecords(QStringLiteral("Tagged Records"), records, 0);
    QCOMPARE(pane->SceneWidget()->DocumentName(), QStringLiteral("Pedigree"));
    // The scene itself is dropped, not just emptied, and the title falls back to the bare name.
    QVERIFY(pane->SceneWidget()->ContextScene(CmnSceneContextScreen).isNull());
    QVERIFY(ChartBoxes(*pane).isEmpty());
    QVERIFY(!pane->GenerationsCombo()->isEnabled());
    QVERIFY(!pane->HighlightCombo()->isEnabled());
}

void TestPedigreePane::familiesAndLitters_data()
{
    QTest::addColumn<int>("type");
    QTest::newRow("family") << int(RecordTypeFamily);
    QTest::newRow("individual") << int(RecordTypeIndividual);
    QTest::newRow("litter") << int(RecordTypeLitter);
}

// The chart starts from the parents of the source, so a family, a litter and an individual of I9
// and I10 all give the same boxes. For the individual the record is I13.
void TestPedigreePane::familiesAndLitters()
{
    QFETCH(int, type);
    const auto kind = ERecordType(type);
    const qint32 record = RecordOfParents(*set, kind, 9, 10);
    // RecordOfParents gives 0 when nothing matches, which would chart nothing.
    QVERIFY(record > 0);
    CRecordsInspectorPedigreePane typed(QStringLiteral("test_pedigree"), kind, set, DocumentGeneralSettings());
    typed.show();
    typed.SetSourceRecords(QStringLiteral("Selected Record"), {record}, 0);
    Choose(typed.HighlightCombo(), 2);
    const QVector<Box> boxes = ChartBoxes(typed);
    QCOMPARE(boxes.size(), 30);
    QCOMPARE(boxes.at(0).record, 9);
    QCOMPARE(boxes.at(1).record, 10);
    // I5 is the first ancestor collected that lies on both sides, so it gets the first colour. The
    // map keeps the palette's upper case, unlike the colours read from the boxes.
    QCOMPARE(typed.HighlightColours().value(5), QStringLiteral("#FF7575"));
    QCOMPARE(typed.SceneWidget()->DocumentName(),
             QStringLiteral("Pedigree of ") + RecordDisplayText(*set, kind, record));
}

void TestPedigreePane::boxTooltips_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::newRow("enabled") << true;
    QTest::newRow("disabled") << false;
}

// The tip of a box is the record's own data text, made with the same settings that the pane was
// given. A box without a record has no tip, whether tips are enabled or not.
void TestPedigreePane::boxTooltips()
{
    QFETCH(bool, enabled);
    PreferenceAndHighlightSettings settings;
    settings.preferences.tooltipsEnabled = enabled;
    pane->ApplyPreferences(settings);
    Show(12); // sire unknown, dam I7
    const QVector<Box> boxes = ChartBoxes(*pane);
    QCOMPARE(boxes.size(), 30);
    QCOMPARE(boxes.at(0).record, 0);
    QCOMPARE(boxes.at(1).record, 7);
    CCmnGraphicsScene* scene = pane->SceneWidget()->ContextScene(CmnSceneContextScreen).data();

    // Sends the scene the event that Qt sends when the mouse rests on an item. The tip is read
    // after that, since the scene fills it in while handling the event. The screen position only
    // places the popup.
    const auto help = [scene](const Box& box) {
        QGraphicsSceneHelpEvent event(QEvent::GraphicsSceneHelp);
        event.setScenePos(box.rect.center());
        event.setScreenPos(QPoint(20, 20));
        QApplication::sendEvent(scene, &event);
        return box.item->toolTip();
    };
    const QString expected = set->IndividualRecord(7)->VariantData(*set, settings).toString();
    if (enabled) {
        QVERIFY(!expected.isEmpty());
        QCOMPARE(help(boxes.at(1)), expected);
        // Checks the popup as well as the item, and has to come before the empty box is asked for
        // its tip.
        QCOMPARE(QToolTip::text(), expected);
    } else {
        QCOMPARE(help(boxes.at(1)), QString());
    }
    QCOMPARE(help(boxes.at(0)), QString());
}

void TestPedigreePane::scenesForEveryUse_data()
{
    QTest::addColumn<unsigned>("context");
    QTest::addColumn<bool>("allocated");
    QTest::newRow("print") << unsigned(CmnSceneContextPrint) << true;
    QTest::newRow("preview") << unsigned(CmnSceneContextPrintPreview) << true;
    QTest::newRow("save") << unsigned(CmnSceneContextSave) << true;
    QTest::newRow("screen") << unsigned(CmnSceneContextScreen) << true;
    QTest::newRow("other") << 16u << false;
}

// Calls the two scene slots directly, first to allocate and then to populate, for each use of the
// chart. A context that the pane does not know must leave the holder empty.
void TestPedigreePane::scenesForEveryUse()
{
    QFETCH(unsigned, context);
    QFETCH(bool, allocated);
    Show(13);
    CCmnSceneWidget* widget = pane->SceneWidget();
    const auto flags = ECmnSceneContextFlags(context);
    // The save holder answers for contexts the widget does not know.
    widget->ContextScene(flags).reset();
    pane->Slot_scene_Allocate(widget, flags);
    CCmnGraphicsScene* scene = widget->ContextScene(flags).data();
    // The cast gives null for a null scene too, so one comparison covers both the right type and
    // no scene at all.
    QCOMPARE(qobject_cast<CRecordsInspectorPedigreePaneGraphicsScene*>(scene) != nullptr, allocated);
    if (!allocated)
        return;
    // Every use gets the whole chart.
    pane->Slot_scene_Populate(scene, flags);
    int boxes = 0;
    // Each comparison adds 1 for a marked box and 0 for other items; 30 is the full chart at the
    // default 4 G.
    for (QGraphicsItem* item : scene->items())
        boxes += item->data(PedigreeBoxMarkKey).toInt() == PedigreeBoxMarkValue;
    QCOMPARE(boxes, 30);
    // Drops the scenes made for other uses; the screen's scene is left in its holder.
    if (context != CmnSceneContextScreen)
        widget->ContextScene(flags).reset();
}

QTEST_MAIN(TestPedigreePane)
#include "tst_pedigreepane.moc"
