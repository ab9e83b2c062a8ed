#pragma once

#include "CmnImportExportCSVWizardBase.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

class CCmnImportCSVFormatPage;
class CCmnImportTextEncodingPage;

// "Import CSV": deduces the encoding and the column formatting of a delimited text file from its first
// bytes, lets the user keep or change them, and hands on the decoded sample lines, the header labels and
// the split data rows to later pages (the caller may add its own after the two of this wizard).
//
// The pipeline runs step by step as the pages are entered and left; RunDeductions runs it whole for a
// caller that does not show the wizard.
class CCmnImportCSVWizard : public CCmnImportExportCSVWizardBase
{
    Q_OBJECT
public:
    // Bytes read from the start of the file.
    static constexpr int SampleSize = 10000;
    // Lines the sample holds at least where the file has them: a header line longer than the sample bytes comes
    // with data rows all the same.
    static constexpr int SampleLines = 20;
    // Bytes read at most to complete those lines, so that a file of one enormous line costs no more.
    static constexpr int MaxSampleBytes = 1024 * 1024;

    CCmnImportCSVWizard(const QString& fileName, quint32 encodingPageFlags, quint32 formatPageFlags,
                        QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    // Fills the sample bytes from the data file: the first SampleSize bytes, read on while they hold fewer
    // than SampleLines lines (at most MaxSampleBytes), up to the last line end in them, so that no cut line or
    // split character is taken for data. Returns an error text, empty on success: "<file> is not a file" at
    // once for a FIFO, a folder or a device (CmnOpenFileForReading), "<file> does not look like a text file"
    // for a sample that is no text (CmnLooksLikeText).
    QString ReadSample();
    static QByteArray ReadSampleBytes(QIODevice* device);

    // The automatic encoding from the sample bytes: the codec of a byte-order mark, else UTF-16 or UTF-32 as
    // their zero bytes tell, else the locale's; a sample the locale's codec cannot decode is taken as
    // windows-1252.
    void DeduceEncoding();
    // The sample text and lines in the encoding in force (an unknown codec gives none).
    void DecodeSample();
    // The automatic format from the sample lines, keeping the comment character of the automatic format.
    void DeduceFormat();
    // The header labels and data rows of the sample lines in the format in force.
    void SplitSample();
    // The four steps in order.
    void RunDeductions();

    QByteArray sampleBytes;
    QString sampleText;
    QStringList sampleLines;
    QStringList headerLabels;
    QList<QStringList> dataRows;
    CCmnImportTextEncodingPage* encodingPage;
    CCmnImportCSVFormatPage* formatPage;

protected:
    // A companion file's values become custom values that a value remembered for the file does not replace.
    void ApplySettings() override;
};
