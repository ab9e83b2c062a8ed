#pragma once

#include "CmnAutomaticOrCustomValue.h"
#include "CmnExportTableController.h"
#include "CmnTextEncoding.h"
#include "CmnTextWriter.h"

#include <memory>

class QIODevice;
class QSaveFile;

// An export into a text file. The lines go to a temporary file beside the target, which replaces the
// target only when the export ends without a failure: a failed or cancelled export leaves an existing
// file as it was and creates none. A target that is not a regular file is refused (see CmnCheckedSave).
class CCmnExportTableController_TextFile : public CCmnExportTableController
{
public:
    // Commits or discards the file; a failure to commit becomes the error that is reported.
    ~CCmnExportTableController_TextFile() override;

    // Opens the file and the text writer in the encoding in force (which may write a byte-order
    // mark). False, with the error set, when either fails.
    bool Open(const QString& fileName, const CmnAutomaticOrCustomValue<CmnTextEncoding>& encoding);

protected:
    CCmnExportTableController_TextFile(const QString& title, QWidget* parent);

    // Writes the line and the encoding's line end; the first failure becomes the error. Once there
    // is an error nothing more is written, since the file will be discarded.
    void WriteLine(const QString& line);
    // The open file, for writers of their own; null before a successful Open.
    QIODevice* Device() const;
    // The message of the file's error, "write error" when the file reports none.
    QString WriteErrorText() const;

private:
    void Finish();

    std::unique_ptr<QSaveFile> file;
    QString fileName;
    bool existed = false; // whether the target was there before
    CmnAutomaticOrCustomValue<CmnTextEncoding> encoding;
    CmnTextWriter writer;
    bool finished = false;
};
