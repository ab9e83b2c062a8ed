#pragma once

#include "RecordTypes.h"

#include <QPair>
#include <QStringList>
#include <QVector>

#include <atomic>
#include <functional>
#include <memory>

class CCmnProgressDialog;
class CRecordSet;
class WorkBufferArena;
class QWidget;
struct DocumentGeneralSettings;
struct MatingValueSettings;

// (record type, property or recompute group code).
using CRecordCodePair = QPair<qint32, quint32>;
using CRecordCodePairs = QVector<CRecordCodePair>;

// The record set's large work buffer, which the configuration pass allocates and the work engine lends to
// one analysis at a time. Whoever owns the document keeps it beside the record set.
class CRecordSetWorkBuffer
{
public:
    void* Data() const { return data.get(); }
    quint64 Size() const { return size; }
    // Frees the buffer, then allocates the size; false (and no buffer) when that fails.
    bool Allocate(quint64 bytes);
    void Free();

private:
    std::unique_ptr<char[]> data;
    quint64 size = 0;
};

struct CConfigureRecordSetOptions
{
    QWidget* parent = nullptr;                 // of the messages
    CCmnProgressDialog* progress = nullptr;    // may be null
    CRecordSetWorkBuffer* workBuffer = nullptr; // null: the buffer is left as it is
    // (type, property code) pairs of the derived columns the document enables, and those it does not.
    CRecordCodePairs enabled;
    CRecordCodePairs disabled;
    // Everything is recomputed (a new record set, or stored values that could not be read).
    bool full = false;
    // The document's mate-ranking settings, copied into the record set's compute settings when given.
    const MatingValueSettings* matingValues = nullptr;
    // Every cached result goes.
    bool dropCache = false;
    // (type, group) pairs to recompute besides; after opening a document the two that depend on today.
    CRecordCodePairs groups;
    // Messages go to the user through message boxes; off, they are only returned.
    bool showMessages = true;
    // Nothing reads the record set while the pass runs (one not yet shown): its records take their new
    // layouts with events processed throughout.
    bool unseen = false;
    // Set from elsewhere to stop the pass, as the dialog's cancel does.
    const std::atomic<bool>* abandon = nullptr;
    // For tests: memory available in bytes instead of the system's figure, the arena the inbreeding
    // computation takes its work arrays from (null: the heap), and a call at the start of each step
    // (1 to 6, then 100 + the row of step 7).
    qint64 memoryAvailable = -1;
    WorkBufferArena* inbreedingArena = nullptr;
    std::function<void(int step)> onStep;
};

struct CConfigureRecordSetResult
{
    bool cancelled = false;
    QStringList messages;
    // The longest time the GUI went without processing events, in milliseconds.
    qint64 maxGapMs = 0;
};

// Prepares a loaded, imported or simulated record set for analysis, with the work threads stopped: the work
// buffer, stale work and cached results dropped, the property tables brought in line with the enabled
// derived columns, the living status assumed, the derived properties that need no work item computed, and
// the rest left awaiting the work engine. A cancelled pass leaves every value it did not compute, that no
// work item computes, in the error state.
CConfigureRecordSetResult ConfigureRecordSet(CRecordSet& recordSet, const DocumentGeneralSettings& general,
                                             const CConfigureRecordSetOptions& options);

// Group codes a kind can carry, and the (type, group) pairs that must be computed before a pair.
QVector<quint32> GroupCodesOfRecordType(ERecordType type);
CRecordCodePairs PrerequisiteGroupsOf(ERecordType type, quint32 group);
// The pairs with every pair appended that depends on one of them, sorted.
CRecordCodePairs AddDependentGroups(const CRecordCodePairs& pairs);
// The pairs with their prerequisites appended, in order.
CRecordCodePairs ClosePairsOverPrerequisites(const CRecordCodePairs& pairs);
