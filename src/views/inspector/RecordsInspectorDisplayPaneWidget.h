#pragma once

#include "CmnControls.h"
#include "PreferenceSettings.h"
#include "RecordTypes.h"

#include <QPixmap>
#include <QSharedPointer>
#include <QString>
#include <QVector>

#include <array>

class CCmnLabel;
class CRecordSet;
class QBoxLayout;
struct DocumentGeneralSettings;

// A graph or compound results view that a display pane of the inspector hosts: it takes the records the host
// feeds it, follows the preferences and the document settings, and refreshes itself when any of them change.
// Its frame is a row of controls, one or two status lines and the content: one widget, or two in a splitter
// whose position is remembered under the widget's name.
class CRecordsInspectorDisplayPaneWidget : public CCmnWidget
{
    Q_OBJECT
public:
    // How the frame places its status lines.
    enum EFrameFlag : int {
        // The parts of the status text after the first go on a second line of their own.
        FrameSecondStatusLine = 0x1,
        // The first status line goes on a row of its own below the controls, not at the row's right end.
        FrameStatusOnOwnRow = 0x2
    };

    // The name prefixes the widget's stored view state and names it as a work requester.
    CRecordsInspectorDisplayPaneWidget(const QString& name, ERecordType recordType,
                                       const QSharedPointer<CRecordSet>& recordSet, QWidget* parent = nullptr,
                                       int frameFlags = 0);
    // Remembers the splitter's position, when there is one.
    ~CRecordsInspectorDisplayPaneWidget() override;

    // Copies the preferences and reloads the marker pixmaps of their highlights.
    virtual void ApplyPreferences(const PreferenceAndHighlightSettings& settings);
    virtual void ApplyDocumentSettings(const DocumentGeneralSettings&) {}
    // The records to analyse, the caption of their kind, the record type they were chosen as and the marker of
    // the listing they were chosen in (0: none).
    virtual void SetSourceRecords(const QString& caption, const QVector<qint32>& records, int sourceRecordType,
                                  qint32 markedRecord);
    // The one record the inspector's source names, beside a source of every record of the type.
    virtual void SetCurrentRecord(qint32 record);
    // Draws the content again; the frame itself only updates.
    virtual void Repaint();
    // The status text, its parts separated by ";", and whether it reports an error.
    virtual QString StatusText(bool* error) const;

    const QString& Name() const { return name; }
    int FrameFlags() const { return frameFlags; }
    ERecordType RecordType() const { return recordType; }
    const QSharedPointer<CRecordSet>& RecordSet() const { return recordSet; }
    const QString& Caption() const { return caption; }
    const QVector<qint32>& SourceRecords() const { return sourceRecords; }
    int SourceRecordType() const { return sourceRecordType; }
    qint32 MarkedRecord() const { return markedRecord; }
    qint32 CurrentRecord() const { return currentRecord; }
    const PreferenceAndHighlightSettings& Preferences() const { return preferences; }
    // The marker of a highlight of the preferences; null when its path is empty or does not load.
    const QPixmap& MarkerPixmap(EHighlightEntry entry) const { return markers[entry]; }

    // The frame's parts once laid out (the second status line and the splitter only when the frame has them).
    CCmnLabel* StatusLabel() const { return statusLabel; }
    CCmnLabel* SecondStatusLabel() const { return secondStatusLabel; }
    CCmnSplitter* Splitter() const { return splitter; }

    // The key under which the splitter's position is remembered.
    static QString SplitterStateKey(const QString& name);

protected:
    // Requests and shows the results of the current source; called whenever it or a setting changes while a
    // record set is bound.
    virtual void Refresh() = 0;
    // Empties the display.
    virtual void ClearResults() = 0;

    // Lays the frame out once: the controls row (its items, then a stretch) when it holds any, the status lines,
    // and the content with all the remaining height, one widget or two in a splitter. Completed by ClearResults
    // and Repaint.
    void SetFrameLayout(QBoxLayout* controlsRow, QWidget* content, QWidget* secondContent = nullptr);
    // Shows StatusText: with one line all parts joined by ", ", with two the first part on the first and the rest
    // on the second; in red when it reports an error.
    void UpdateStatusLine();

private:
    void LoadMarkers();

    QString name;
    int frameFlags = 0;
    ERecordType recordType;
    QSharedPointer<CRecordSet> recordSet;
    QString caption;
    QVector<qint32> sourceRecords;
    int sourceRecordType = 0;
    qint32 markedRecord = 0;
    qint32 currentRecord = 0;
    PreferenceAndHighlightSettings preferences;
    std::array<QPixmap, HighlightEntryCount> markers;
    CCmnLabel* statusLabel = nullptr;
    CCmnLabel* secondStatusLabel = nullptr;
    CCmnSplitter* splitter = nullptr;
};
