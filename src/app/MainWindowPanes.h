/*
 * Declares a chain of pane classes, each adding to the one before. The base gives do-nothing
 * defaults, so a pane overrides just what it supports; the next class holds a shared record set,
 * whose presence enables the pane by default; the third ties a pane to one record type and adds
 * abstract tagging, marker, listing and find operations with their signals. The last class
 * implements them around a table and an inspector. Data comes in through SetRecordSet and the
 * Apply functions, and news goes out as signals, after which the receiver asks the pane for its
 * state.
 */
#pragma once

#include "CmnBitArray.h"
#include "CmnControls.h"
#include "RecordTypes.h"

#include <QSharedPointer>
#include <QVector>

// Pointers, references and shared pointers are the only uses of these types here, so declarations
// are enough; code that calls into them must include their own headers.
class CCmnProgressDialog;
class CCmnSettingsGroup;
class CRecordSet;
class CRecordSetTableWidget;
class CRecordsInspectorWidget;
class PreferenceAndHighlightSettings;
struct DocumentSettings;

// The tabs of the main window: one interface through which the window enables, names and feeds every tab
// and forwards the Record menu's commands.
class CMainWindowPane : public CCmnWidget
{
    Q_OBJECT
public:
    using CCmnWidget::CCmnWidget;

    // Enabled by default, so a pane that depends on a document has to override this, as the record
    // set pane does.
    virtual bool IsPaneEnabled() const { return true; }
    virtual QString PaneName() const { return QStringLiteral("?"); }
    virtual void ApplyPreferences(const PreferenceAndHighlightSettings&) {}
    virtual void ApplyDocumentSettings(CCmnProgressDialog*, const DocumentSettings&) {}
    virtual void StoreViewSettings(DocumentSettings*) const {}
    virtual void ExchangeSettings(const CCmnSettingsGroup&) {}
    virtual QString SettingsKey() const { return QString(); }
    virtual void RebuildStats(const DocumentSettings&, const CCmnBitArray&, CCmnProgressDialog*) {}
    // The three side pane functions belong together: a pane that returns true here must also
    // override the next two, since the defaults report a hidden side pane and ignore requests to
    // show it.
    virtual bool HasSidePane() const { return false; }
    virtual bool IsSidePaneVisible() const { return false; }
    virtual void SetSidePaneVisible(bool) {}
};

// A pane that shows the open record set.
class CMainWindowRecordSetPane : public CMainWindowPane
{
    Q_OBJECT
public:
    using CMainWindowPane::CMainWindowPane;

    // Follows the stored pointer directly, so passing a null record set to SetRecordSet is enough
    // to disable the pane.
    bool IsPaneEnabled() const override { return !recordSet.isNull(); }
    // The document's file is empty for an untitled document.
    virtual void SetRecordSet(const QSharedPointer<CRecordSet>& newRecordSet, CCmnProgressDialog*,
                              const DocumentSettings&, const QString&)
    {
        // Stores only the shared pointer and ignores the other arguments. An override must still
        // bring this member up to date, because RecordSet() is not virtual and reads it directly.
        // Replacing the pointer drops this pane's share in the former set.
        recordSet = newRecordSet;
    }
    // The document was saved to another file.
    virtual void SetDocumentFile(const QString&) {}
    // These three do nothing here, so a pane without a listing can receive the calls without
    // overriding them.
    virtual void ActivateListing() {}
    virtual void DetachListing() {}
    virtual void ReattachListing() {}
    // Returns a reference to the member, so it shows the new set after the next SetRecordSet; copy
    // the pointer to keep the present set alive.
    const QSharedPointer<CRecordSet>& RecordSet() const { return recordSet; }

protected:
    // Null until SetRecordSet has been given a set, so derived code has to test it before use.
    QSharedPointer<CRecordSet> recordSet;
};

// A pane of one record type, with the listing's signals and the Record menu's operations.
class CMainWindowRecordTypePane : public CMainWindowRecordSetPane
{
    Q_OBJECT
public:
    CMainWindowRecordTypePane(ERecordType type, QWidget* parent) : CMainWindowRecordSetPane(parent), recordType(type) {}

    ERecordType RecordType() const { return recordType; }

    // From here on the operations are pure virtual: a derived pane that leaves one out cannot be
    // created.
    virtual bool AllowsTagging() const = 0;
    virtual void TagSelection(bool tag, bool toMarker) = 0;
    virtual void SetMarker(bool set) = 0;
    virtual void TagAllListed(bool tag) = 0;
    virtual qint32 CurrentRecordID() const = 0;
    // ownCopy: the listing's copy (a listed marker), else the model's marker.
    virtual qint32 MarkerID(bool ownCopy) const = 0;
    // The vector is returned by value and does not follow later tagging; a caller that needs the
    // current tags has to ask again.
    virtual QVector<qint32> TaggedIDs() const = 0;
    virtual CCmnBitArray TaggedSet() const = 0;
    virtual int UnlistedTaggedCount() const = 0;
    virtual QVector<qint32> OrderedIDs() const = 0;
    virtual bool AllowsFind() const = 0;
    virtual void FocusFind() = 0;
    virtual bool HasFindText() const = 0;
    virtual void FindNext() = 0;
    virtual void FindPrevious() = 0;

signals:
    // The signals carry the record type and no data. One receiver can thus serve panes of several
    // types, picking the pane by type and then reading its current record, marker or tags.
    void SignalSelectionChanged(ERecordType eRecordType);
    void SignalMarkerChanged(ERecordType eRecordType);
    void SignalOrderedTaggedIDsChanged(ERecordType eRecordType);
    void SignalTaggedIDsChanged(ERecordType eRecordType);
    void SignalOrderedIDsChanged(ERecordType eRecordType);
    void SignalFindStateChanged(ERecordType eRecordType);
    void SignalTagResults(ERecordType eRecordType);

protected:
    ERecordType recordType;
};

// The listing of one record type and its records inspector, side by side in a splitter.
class CMainWindowRecordListingPane : public CMainWindowRecordTypePane
{
    Q_OBJECT
public:
    CMainWindowRecordListingPane(ERecordType type, const QVector<QWidget*>& extraWidgets, QWidget* parent);
    ~CMainWindowRecordListingPane() override;

    // Replaces the plain null test of the base, so callers should ask this function and not draw
    // the answer from RecordSet().
    bool IsPaneEnabled() const override;
    QString PaneName() const override;
    void ApplyPreferences(const PreferenceAndHighlightSettings& preferences) override;
    void ApplyDocumentSettings(CCmnProgressDialog* progress, const DocumentSettings& settings) override;
    void StoreViewSettings(DocumentSettings* settings) const override;
    QString SettingsKey() const override;
    void RebuildStats(const DocumentSettings& settings, const CCmnBitArray& tagged,
                      CCmnProgressDialog* progress) override;
    void SetRecordSet(const QSharedPointer<CRecordSet>& newRecordSet, CCmnProgressDialog* progress,
                      const DocumentSettings& settings, const QString& documentFile) override;
    void SetDocumentFile(const QString& documentFile) override;
    void ActivateListing() override;
    void DetachListing() override;
    void ReattachListing() override;
    bool HasSidePane() const override { return true; }
    bool IsSidePaneVisible() const override;
    void SetSidePaneVisible(bool visible) override;

    bool AllowsTagging() const override;
    void TagSelection(bool tag, bool toMarker) override;
    void SetMarker(bool set) override;
    void TagAllListed(bool tag) override;
    qint32 CurrentRecordID() const override;
    qint32 MarkerID(bool ownCopy) const override;
    QVector<qint32> TaggedIDs() const override;
    CCmnBitArray TaggedSet() const override;
    int UnlistedTaggedCount() const override;
    QVector<qint32> OrderedIDs() const override;
    bool AllowsFind() const override;
    void FocusFind() override;
    bool HasFindText() const override;
    void FindNext() override;
    void FindPrevious() override;
    // Declared here and not in the base classes, so it can be called only through a pointer to
    // this class.
    void TagRecords(const QVector<qint32>& numbers, bool tag);

    CRecordSetTableWidget* TableWidget() const { return tableWidget; }
    CRecordsInspectorWidget* Inspector() const { return inspector; }
    CCmnSplitter* Splitter() const { return splitter; }

protected:
    void focusInEvent(QFocusEvent* event) override;

private slots:
    // These slots take no argument, while the signals of the base class need the record type; a
    // slot that emits one of them has to supply recordType itself.
    void Slot_SelectionChanged_TableWidget();
    void Slot_MarkerChanged_TableWidget();
    void Slot_TaggedIDsChanged_TableWidget();
    void Slot_OrderedTaggedIDsChanged_TableWidget();
    void Slot_OrderedIDsChanged_TableWidget();
    void Slot_FindStateChanged_TableWidget();
    void Slot_TagResults_InspectorWidget();

private:
    // Hands the listing's current record, tags, listing and marker to the inspector.
    void PushListingToInspector();

    QString settingsPrefix;
    // The three pointers start as null, so code that runs before the constructor has assigned them
    // must allow for that.
    CCmnSplitter* splitter = nullptr;
    CRecordSetTableWidget* tableWidget = nullptr;
    CRecordsInspectorWidget* inspector = nullptr;
    // The document's choice of family and litter records.
    bool enableFamilyRecords = true;
    // Both flags start as true, so neither kind of record is switched off before document settings
    // have been applied.
    bool enableLitterRecords = true;
};
