#pragma once

#include "RecordTypes.h"

#include "CmnBitArray.h"
#include "RecordGroup.h"

#include <QSharedPointer>
#include <QVector>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

class CRecordPropertyTable;
class CTypedRecordGroup;
class CRecordPropertyValues;
class CRecordSet;
class QObject;

// What the rows of a record listing are made of: the candidates, a filter, the tags and a sort key.
struct CRecordRowsSpec
{
    ERecordType type = RecordTypeNone;
    // Without candidates every record of the type is one, in record-number order.
    bool allRecords = true;
    QVector<qint32> candidates;
    quint32 filterWord = 0;
    bool taggedOnly = false;
    CCmnBitArray tags;
    // 0 keeps the candidates' order.
    quint32 sortCode = 0;
    bool descending = false;
    // A result whose columns sort its records when the sort code is one of them (null: the records' own).
    QSharedPointer<CTypedRecordGroup> results;
    // Up to this many rows the keys are sorted on the calling thread.
    int foregroundRows = 20000;
};

// Builds the rows of a listing without holding up the GUI thread: filtering and reading the sort keys run on the
// calling thread in slices, the keys of computed values under the record set's value lock (the work threads write
// those; a slice takes it only when it is free) and the filter and every other key without it (they read the
// records' own fields, which change only on the GUI thread); the keys are sorted without the lock on a thread of
// the builder's own, which indexes the sorted rows too, and columns whose order only a record can tell are merged
// on the calling thread slice by slice. Destroying the builder cancels it.
class CRecordRowsBuilder
{
public:
    CRecordRowsBuilder(const QSharedPointer<CRecordSet>& recordSet, CRecordRowsSpec spec);
    ~CRecordRowsBuilder();
    CRecordRowsBuilder(const CRecordRowsBuilder&) = delete;
    CRecordRowsBuilder& operator=(const CRecordRowsBuilder&) = delete;

    // Works until the rows are ready or sliceMilliseconds have passed (negative: to the end, sorting on the
    // calling thread too). Returns whether the rows are ready. While the key sort runs in the background it
    // returns false at once; the builder then queues the notify call on the receiver's thread when the sort
    // is done (nothing once the receiver is gone).
    bool Run(int sliceMilliseconds);
    void SetNotify(QObject* receiver, std::function<void()> call);
    bool IsSortingInBackground() const { return sortThread.joinable() && !sortDone.load(); }
    // Whether the last slice ended because a work thread held the record set's value lock.
    bool WaitsForValueLock() const { return lockBusy; }
    QVector<qint32> TakeRows();
    // Moves the rows with their index into the group when the sort thread indexed them, and returns true; otherwise
    // false, and TakeRows takes them.
    bool TakeIndexedRows(CRecordGroup* group);

private:
    struct CKey;
    enum class EPhase { Filter, Keys, Sort, Merge, Done };
    enum class EKeyKind { None, RecordNumber, IndividualName, IndividualIdentifier, Parent, SequenceNumber, Sex,
                          Living, DateOfBirth, DateOfDeath, LitterDate, Value };

    bool RunFilter(qint64 deadline);
    bool RunKeys(qint64 deadline);
    void StartSort(bool inBackground);
    // Sorts the keys on up to threadCount threads into the rows.
    void SortKeys(int threadCount);
    // Sorts keys of numbers without texts into the rows by radix; false when the keys are of another kind.
    bool RadixSortKeys();
    // A present key's major part as an unsigned integer of the same order.
    quint64 RadixOrder(const CKey& key) const;
    void NoteKey(const CKey& key);
    // The rows in the order of the keys, which go.
    void RowsFromKeys();
    bool RunMerge(qint64 deadline);
    void ChooseKeyKind();
    void FillKey(CKey& key, qint32 number);
    void AddTextKey(CKey& key, const QString& text, bool caseSensitive);
    void PackTextKeys();
    void FillIndividualNameKey(CKey& key, qint32 individual);
    void FillValueKey(CKey& key, const CRecordPropertyValues& values, int index);
    bool KeyLess(const CKey& a, const CKey& b) const;
    int CompareText(const CKey& a, const CKey& b) const;
    bool RecordLess(qint32 a, qint32 b) const;

    QSharedPointer<CRecordSet> recordSet;
    CRecordRowsSpec spec;
    EPhase phase = EPhase::Filter;
    int position = 0;
    int candidateCount = 0;
    QVector<qint32> rows;

    EKeyKind keyKind = EKeyKind::None;
    int definitionIndex = -1;
    const CRecordPropertyTable* keyTable = nullptr;
    qint32 keyOptions = 0;
    std::vector<CKey> keys;
    std::vector<char16_t> texts;
    // Noted as the keys are made, for the radix sort: the bits of the present keys' orders that are set in any and
    // in all, their first minor part and whether others differ, the largest record number and whether the numbers
    // ascend.
    struct CKeySpread
    {
        quint64 any = 0;
        quint64 all = ~quint64(0);
        bool present = false;
        qint64 minor = 0;
        bool minorsDiffer = false;
        qint32 largest = 1;
        qint32 last = 0;
        bool ascending = true;
    };
    CKeySpread spread;

    // Bottom-up merge of the fallback: runs of width are merged from one buffer into the other.
    QVector<qint32> mergeTarget;
    int mergeWidth = 1;
    int mergeLow = 0, mergeMiddle = 0, mergeHigh = 0, mergeLeft = 0, mergeRight = 0, mergeOut = 0;
    bool merging = false;

    bool lockBusy = false;

    // The rows with their index, made by the sort thread.
    CRecordGroup indexedRows;
    bool rowsIndexed = false;

    std::thread sortThread;
    std::atomic<bool> cancelled{false};
    std::atomic<bool> sortDone{false};
    // The sort thread only posts to it, which is safe until it is deleted: its owner destroys the builder,
    // which joins the sort thread, before that.
    QObject* notifyReceiver = nullptr;
    std::function<void()> notifyCall;
};
