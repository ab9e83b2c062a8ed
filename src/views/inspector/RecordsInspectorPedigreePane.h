#pragma once

#include "RecordsInspectorPane.h"

#include "CmnGraphicsScene.h"
#include "CmnScenePageSetup.h"
#include "PreferenceSettings.h"

#include <QFont>
#include <QHash>
#include <QPointer>

class CCmnComboBox;
class CCmnSceneWidget;
struct AncestorGenerationCounts;

// Item data of the boxes of a pedigree chart: the mark key holds the mark value on every box, the record key
// the box's individual (0 for an unknown ancestor).
enum EPedigreeBoxData : int {
    PedigreeBoxMarkKey = 123,
    PedigreeBoxMarkValue = 123,
    PedigreeBoxRecordKey = 124
};

// How the chart colours ancestors: not at all, those that occur more than once in it, or those that occur on
// the sire's and on the dam's side.
enum EPedigreeHighlightMode : int {
    PedigreeHighlightNone = 0,
    PedigreeHighlightRepeat = 1,
    PedigreeHighlightCommon = 2
};

// The generations a chart can show.
constexpr int PedigreeMinGenerations = 2;
constexpr int PedigreeMaxGenerations = 6;

// The fill colour of the index-th highlighted ancestor: 32 colours, strong ones first, then "#ffffff".
QString PedigreeHighlightColour(int index);

// The fill colours of the highlighted ancestors, by record number: the ancestors as collected
// (CollectAncestors, sire's side first) with their path counts per generation (sire's side the first kind),
// each selected one getting the next colour. Nothing for mode 0.
QHash<qint32, QString> PedigreeHighlightColours(const QVector<qint32>& ancestors,
                                                const QVector<AncestorGenerationCounts>& paths, int mode);

class CRecordsInspectorPedigreePane;

// The chart's scene: its boxes show their record's tooltip.
class CRecordsInspectorPedigreePaneGraphicsScene : public CCmnGraphicsScene
{
    Q_OBJECT
public:
    explicit CRecordsInspectorPedigreePaneGraphicsScene(CRecordsInspectorPedigreePane* pane);

protected:
    void helpEvent(QGraphicsSceneHelpEvent* event) override;

private:
    QPointer<CRecordsInspectorPedigreePane> pane;
};

// The pedigree chart of one record (an individual, a family or a litter): its parents in the first column of
// boxes, their parents in the next and so on for 2 to 6 generations, sires above dams, under the title
// "Pedigree of <name>". Repeated or common ancestors can be coloured. The framework's scene widget shows,
// prints, previews and saves it, asking the pane for a scene per use.
class CRecordsInspectorPedigreePane : public CRecordsInspectorPane
{
    Q_OBJECT
public:
    CRecordsInspectorPedigreePane(const QString& settingsPrefix, ERecordType recordType,
                                  const QSharedPointer<CRecordSet>& recordSet, const DocumentGeneralSettings& settings,
                                  QWidget* parent = nullptr);
    ~CRecordsInspectorPedigreePane() override;

    void SetSourceRecords(const QString& caption, const QVector<qint32>& records, qint32 marker) override;
    void ApplyPreferences(const PreferenceAndHighlightSettings& settings) override;
    void ApplyDocumentSettings(const DocumentGeneralSettings& settings) override;
    // One record at a time: the inspector offers only the selected record.
    bool SupportsMultipleRecordSources() const override { return false; }
    bool SupportsAllRecordsSource() const override { return false; }

    CCmnSceneWidget* SceneWidget() const { return sceneWidget; }
    CCmnComboBox* GenerationsCombo() const { return generationsCombo; }
    CCmnComboBox* HighlightCombo() const { return highlightCombo; }
    const PreferenceAndHighlightSettings& DisplaySettings() const { return displaySettings; }
    // The colours of the highlighted ancestors of the chart drawn last.
    const QHash<qint32, QString>& HighlightColours() const { return highlightColours; }
    // The tooltip of a box's individual: its record's tooltip while tooltips are enabled, else empty.
    QString BoxToolTip(qint32 record) const;

public slots:
    void Slot_activated_ComboBox_SelectGenerations(int index);
    void Slot_currentIndexChanged_ComboBox_SelectAncHighlight(int index);
    void Slot_scene_Allocate(CCmnSceneWidget* widget, ECmnSceneContextFlags context);
    void Slot_scene_Populate(CCmnGraphicsScene* scene, ECmnSceneContextFlags context);

private:
    // The column geometry of the chart drawn.
    struct Column
    {
        double x = 0.0;
        double width = 0.0;
        double childGap = 0.0;
        int pixelSize = 1;
    };

    void UpdateSubject();
    void UpdateEnabling();
    int Generations() const;
    int HighlightMode() const;
    void CollectHighlights(int generations, int mode);
    void DrawPedigreeBox(CCmnGraphicsScene* scene, qint32 record, int column, double y, double height);
    QFont ChartFont(int pixelSize) const;

    QVector<qint32> sourceRecords;
    // The single source record when it is one of the pane's kind, else 0: the record charted.
    qint32 subject = 0;
    CCmnSceneWidget* sceneWidget = nullptr;
    CCmnComboBox* generationsCombo = nullptr;
    CCmnComboBox* highlightCombo = nullptr;
    qint32 sire = 0;
    qint32 dam = 0;
    QString name;
    QHash<qint32, QString> highlightColours;
    PreferenceAndHighlightSettings displaySettings;
    QFont font;
    // Set while a scene is drawn.
    QVector<Column> columns;
};
