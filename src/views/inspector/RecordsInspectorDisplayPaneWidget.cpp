/*
 * Keeps what the hosted views have in common: the source and current record, the preferences with
 * their marker pixmaps, and a frame of controls, status and content. Each setter stores its values
 * first and then calls the subclass's Refresh, but only while a record set is bound. A subclass
 * lays out the frame once through SetFrameLayout and calls UpdateStatusLine when its StatusText
 * has changed. The splitter position is read from the hidden preferences during layout and written
 * back by the destructor.
 */
#include "RecordsInspectorDisplayPaneWidget.h"

#include "CmnHighlight.h"

#include "RecordSet.h"

#include "CmnLabel.h"
#include "CmnSettingsGroup.h"
#include "CmnViewStates.h"

#include <QBoxLayout>
#include <QStringList>

CRecordsInspectorDisplayPaneWidget::CRecordsInspectorDisplayPaneWidget(const QString& name, ERecordType recordType,
                                                                       const QSharedPointer<CRecordSet>& recordSet,
                                                                       QWidget* parent, int frameFlags)
    : CCmnWidget(parent)
    , name(name)
    , frameFlags(frameFlags)
    , recordType(recordType)
    , recordSet(recordSet)
    , statusLabel(new CCmnLabel(this))
    , secondStatusLabel(frameFlags & FrameSecondStatusLine ? new CCmnLabel(this) : nullptr)
{
    LoadMarkers();
    // Inside the constructor the virtual call reaches this class's StatusText, so the status
    // starts out empty whatever a subclass would report.
    UpdateStatusLine();
}

CRecordsInspectorDisplayPaneWidget::~CRecordsInspectorDisplayPaneWidget()
{
    if (!splitter)
        return;
    if (QHash<QString, QVariant>* hidden = CmnGetPreferenceHiddenSettings())
        hidden->insert(SplitterStateKey(name), splitter->saveState());
}

QString CRecordsInspectorDisplayPaneWidget::SplitterStateKey(const QString& name)
{
    return name + QStringLiteral("_splitterstate");
}

void CRecordsInspectorDisplayPaneWidget::LoadMarkers()
{
    for (int entry = 0; entry < HighlightEntryCount; ++entry) {
        const QString& path = preferences.highlights[size_t(entry)].pixmap;
        markers[size_t(entry)] = CmnLoadMarkerPixmap(path);
    }
}

void CRecordsInspectorDisplayPaneWidget::ApplyPreferences(const PreferenceAndHighlightSettings& settings)
{
    preferences = settings;
    // LoadMarkers reads the paths from the stored preferences, so they must be replaced first.
    LoadMarkers();
    if (recordSet)
        Refresh();
}

void CRecordsInspectorDisplayPaneWidget::SetSourceRecords(const QString& newCaption, const QVector<qint32>& records,
                                                          int newSourceRecordType, qint32 newMarkedRecord)
{
    caption = newCaption;
    sourceRecords = records;
    sourceRecordType = newSourceRecordType;
    markedRecord = newMarkedRecord;
    if (recordSet)
        Refresh();
}

void CRecordsInspectorDisplayPaneWidget::SetCurrentRecord(qint32 record)
{
    currentRecord = record;
    if (recordSet)
        Refresh();
}

void CRecordsInspectorDisplayPaneWidget::Repaint()
{
    update();
}

QString CRecordsInspectorDisplayPaneWidget::StatusText(bool* error) const
{
    *error = false;
    return QString();
}

void CRecordsInspectorDisplayPaneWidget::SetFrameLayout(QBoxLayout* controlsRow, QWidget* content,
                                                        QWidget* secondContent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const bool hasControls = controlsRow && controlsRow->count() > 0;
    if (hasControls) {
        controlsRow->addStretch();
        if (!(frameFlags & FrameStatusOnOwnRow))
            controlsRow->addWidget(statusLabel);
        layout->addLayout(controlsRow);
    } else {
        // An empty row never enters the layout, which would otherwise own it, so it is deleted
        // here; null is harmless.
        delete controlsRow;
    }
    if (!hasControls || (frameFlags & FrameStatusOnOwnRow))
        layout->addWidget(statusLabel);
    if (secondStatusLabel)
        layout->addWidget(secondStatusLabel);
    if (secondContent) {
        splitter = new CCmnSplitter(this);
        splitter->addWidget(content);
        splitter->addWidget(secondContent);
        // Restored only after both widgets are in the splitter, because the saved sizes apply to
        // the widgets it already holds.
        if (const QHash<QString, QVariant>* hidden = CmnGetPreferenceHiddenSettings())
            CmnRestoreSplitterState(splitter, hidden->value(SplitterStateKey(name)).toByteArray());
        layout->addWidget(splitter, 1);
    } else {
        layout->addWidget(content, 1);
    }
    // ClearResults is pure virtual here, so a subclass must call SetFrameLayout from its own code,
    // once the widgets that its ClearResults touches exist.
    ClearResults();
    Repaint();
}

void CRecordsInspectorDisplayPaneWidget::UpdateStatusLine()
{
    bool error = false;
    // "5 found;2 tagged;1 open" gives "5 found" and "2 tagged, 1 open" on two lines, or "5 found,
    // 2 tagged, 1 open" on one. An empty text still splits into one empty part, so first() is
    // valid.
    const QStringList parts = StatusText(&error).split(QLatin1Char(';'));
    QStringList lines;
    if (secondStatusLabel)
        lines << parts.first() << parts.mid(1).join(QStringLiteral(", "));
    else
        lines << parts.join(QStringLiteral(", "));
    CCmnLabel* labels[] = {statusLabel, secondStatusLabel};
    for (int i = 0; i < lines.size(); ++i) {
        // Status texts name records, whose names come from the user's file: never read as markup, also in red.
        labels[i]->setTextFormat(error ? Qt::RichText : Qt::PlainText);
        labels[i]->setText(error ? QStringLiteral("<font color='red'>%1</font>").arg(lines[i].toHtmlEscaped())
                                 : lines[i]);
    }
}
