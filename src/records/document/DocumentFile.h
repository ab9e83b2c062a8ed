#pragma once

#include "DocumentSettings.h"

#include <QString>

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

class QIODevice;
class CCmnProgressDialog;
class CRecordSet;

// Progress and cancel of reading and writing a document, called every 200 records.
class CDocumentProgress
{
public:
    virtual ~CDocumentProgress() = default;
    virtual void SetStepText(const QString& text) = 0;
    virtual void BeginProgress(int maximum) = 0;
    virtual void SetProgressValue(int value) = 0;
    virtual bool WasCanceled() const = 0;
    // The dialog in which the passes that finish a loaded record set show their progress; may be null.
    virtual CCmnProgressDialog* ProgressDialog() const { return nullptr; }
    // Runs a document's reading or writing, which reports here, and gives its result: by default in place.
    virtual QString Run(const std::function<QString()>& work) { return work(); }
};

// The progress of a document shown in the framework's progress dialog. Run does the work on a thread of its
// own while the dialog's thread goes on handling events and shows the progress every 50 ms, so that the window
// never waits; called on the dialog's thread, the progress calls show at once and process pending events.
class CDocumentProgressDialog : public CDocumentProgress
{
public:
    explicit CDocumentProgressDialog(CCmnProgressDialog* dialog);
    void SetStepText(const QString& text) override;
    void BeginProgress(int maximum) override;
    void SetProgressValue(int value) override;
    bool WasCanceled() const override;
    // Null off the dialog's thread.
    CCmnProgressDialog* ProgressDialog() const override;
    QString Run(const std::function<QString()>& work) override;

private:
    enum class EStep
    {
        Text,
        Begin,
        Value
    };
    struct Step
    {
        EStep kind;
        QString text;
        int value;
    };
    bool OnDialogThread() const;
    void Report(Step step);
    // On the dialog's thread: shows the steps reported since the last time, in their order.
    void ShowReported();

    CCmnProgressDialog* dialog;
    std::mutex mutex;
    std::vector<Step> reported;
    // How many of the reported steps were shown (the reporting thread drops them at its next report).
    size_t shownCount = 0;
    // On the dialog's thread: the steps being shown.
    std::vector<Step> showing;
    std::atomic<bool> canceled{false};
};

// Document files: one zlib stream holding a Qt data stream of the whole record set and its
// view settings. Results are empty on success, "Cancelled" when the user cancelled, otherwise the
// failure text.

// Writes the record set to an open device, with the work threads stopped; they are started again
// afterwards, also after a cancel or a failure (the record set itself is unchanged). "Write error"
// when the stream fails. A record set that LoadRecordSet would refuse is not written at all: "The document
// was not saved: 'X' is listed before its parent 'P'." (CRecordSet::PutParentsFirst mends that), or "The
// document was not saved: its records do not agree with one another."
QString SaveRecordSet(CRecordSet& recordSet, CDocumentProgress* progress, QIODevice* device,
                      const CViewSettingsHash& viewSettings);
// Stops the record set's work threads within the progress's Run, so that the window goes on while they reach
// their stops: one busy at its low priority on a loaded machine took a tenth of a second. In place without a
// progress.
void StopWorkThreadsUnderProgress(CRecordSet& recordSet, CDocumentProgress* progress);
// For the tests of the loader: SaveRecordSet without its refusal, to make the documents LoadRecordSet
// must refuse.
QString SaveRecordSetUnchecked(CRecordSet& recordSet, QIODevice* device, const CViewSettingsHash& viewSettings);

// Replaces the record set by the document read from an open device, checks that every record number
// it holds is consistent, builds the parents table and finalises the record set (its text is the
// result). A null hash reads and drops the view settings. "Invalid file format
// - file does not appear to be a <program> data file", "Unsupported file version", "File is
// corrupted", "Out of memory" or "Cancelled"; after a failure the record set is partly filled and is
// to be discarded. Every length the document declares is checked before it allocates: beyond what the
// rest of the stream can hold the file is corrupted; "Out of memory" when what the load allocates in all
// (records, texts, lists, indexes, view settings) would exceed the memory limit, by default (0) the memory
// and swap the system has free. The caller starts the work threads once it has
// installed the record set.
QString LoadRecordSet(CRecordSet& recordSet, CDocumentProgress* progress, QIODevice* device,
                      CViewSettingsHash* viewSettings, quint64 memoryLimit = 0);

// The file-level save: stops the work threads, writes through a QSaveFile and the compressing device (pieces
// deflated on several threads into one zlib stream), starts the threads again, and replaces the file
// only when everything, including the compressor's final flush and the sync to the disk, succeeded;
// otherwise an existing file is left exactly as it was. A failure says why in the same words for the same
// cause (CmnSaveFailureText): "The disk is full: <file> was not saved; the previous version is unchanged.",
// "<folder> is read-only: ...", or the system's text; "<file> is not a file" for a folder, a FIFO or a
// device; "Cancelled" and "Out of memory" as SaveRecordSet gives them.
QString SaveDocumentFile(CRecordSet& recordSet, CDocumentProgress* progress, const QString& path,
                         const CViewSettingsHash& viewSettings);
// Opens the file, reads it through the compressing device and requires the zlib stream to end
// intact after the document. "<file> is not a file" at once for a folder, a FIFO or a device, and "Cannot open
// file '<file>' for reading: <reason>" for a file that does not open (CmnOpenFileForReading). The load may
// allocate 40 times the file's size, at least 160 MB, and never more than the system has free.
QString LoadDocumentFile(CRecordSet& recordSet, CDocumentProgress* progress, const QString& path,
                         CViewSettingsHash* viewSettings);
