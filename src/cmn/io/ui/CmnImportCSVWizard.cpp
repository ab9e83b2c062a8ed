#include "CmnImportCSVWizard.h"

#include "CmnCSVWizardPages.h"
#include "CmnFileOpener.h"
#include "CmnTextEncoding.h"
#include "CmnTextLineReader.h"

#include <QFile>
#include <QTextCodec>

#include <algorithm>
#include <memory>

namespace {

// Where the line end at or after "from" ends, a CR LF pair taken as one; -1 when there is none. UTF-16 and
// UTF-32 line ends are a unit of two or four bytes at a multiple of its size.
int LineEndPosition(const QByteArray& bytes, int from, const QString& codec)
{
    bool bigEndian = false;
    const int unit = CmnCodeUnitSize(codec, &bigEndian);
    const int size = bytes.size() / unit * unit;
    // The CR or LF of the unit at i, else 0.
    const auto lineEndAt = [&](int i) -> char {
        const int low = bigEndian ? i + unit - 1 : i;
        const char c = bytes[low];
        if (c != '\n' && c != '\r')
            return 0;
        for (int k = i; k < i + unit; ++k) {
            if (k != low && bytes[k] != 0)
                return 0;
        }
        return c;
    };
    for (int i = from / unit * unit; i + unit <= size; i += unit) {
        const char c = lineEndAt(i);
        if (c == '\r' && i + 2 * unit <= size && lineEndAt(i + unit) == '\n')
            return i + 2 * unit;
        if (c != 0)
            return i + unit;
    }
    return -1;
}

} // namespace

CCmnImportCSVWizard::CCmnImportCSVWizard(const QString& fileName, quint32 encodingPageFlags, quint32 formatPageFlags,
                                         QWidget* parent, Qt::WindowFlags flags)
    : CCmnImportExportCSVWizardBase(fileName, parent, flags)
{
    setWindowTitle(QStringLiteral("Import CSV"));
    encodingPage = new CCmnImportTextEncodingPage(encodingPageFlags | CmnCSVPanelImport, this);
    formatPage = new CCmnImportCSVFormatPage(formatPageFlags | CmnCSVPanelImport, this);
    AddTrackedPage(encodingPage);
    AddTrackedPage(formatPage);
}

QString CCmnImportCSVWizard::ReadSample()
{
    QFile file(dataFileName);
    QString error;
    if (!CmnOpenFileForReading(file, &error))
        return error;
    sampleBytes = ReadSampleBytes(&file);
    if (file.error() != QFileDevice::NoError)
        return QStringLiteral("Cannot read file '%1': %2").arg(dataFileName, file.errorString());
    if (!CmnLooksLikeText(sampleBytes)) {
        sampleBytes.clear();
        return QStringLiteral("%1 does not look like a text file").arg(dataFileName);
    }
    return QString();
}

QByteArray CCmnImportCSVWizard::ReadSampleBytes(QIODevice* device)
{
    QByteArray bytes = device->read(SampleSize);
    if (bytes.size() < SampleSize || device->atEnd())
        return bytes;
    CmnTextEncoding encoding;
    CmnDetectEncodingFromBOM(encoding, bytes);
    const QString codec = encoding.codec;
    // A line end at the very end of the bytes read may go on in the next read (a CR before its LF, a unit cut in
    // two): it counts once the bytes after it are read.
    int lines = 0;
    int lastEnd = -1;
    const auto countLines = [&](int from) {
        for (int end = LineEndPosition(bytes, from, codec); end > 0 && end < bytes.size();
             end = LineEndPosition(bytes, end, codec)) {
            ++lines;
            lastEnd = end;
        }
    };
    countLines(0);
    while (lines < SampleLines && bytes.size() < MaxSampleBytes) {
        const QByteArray more = device->read(std::min(64 * 1024, MaxSampleBytes - bytes.size()));
        if (more.isEmpty())
            return bytes;
        // Eight bytes back, two units of UTF-32: a CR LF pair that ends the bytes read so far is looked at again.
        const int searchFrom = std::max({lastEnd, bytes.size() - 8, 0});
        bytes.append(more);
        if (device->atEnd())
            return bytes;
        countLines(searchFrom);
    }
    if (lastEnd > 0)
        bytes.truncate(lastEnd);
    return bytes;
}

void CCmnImportCSVWizard::DeduceEncoding()
{
    CmnTextEncoding encoding;
    if (!CmnDetectEncodingFromBOM(encoding, sampleBytes) && encoding.codec == QLatin1String("LOCALE"))
        encoding.codec = QStringLiteral("windows-1252");
    encodingChoice.SetAutomaticValue(encoding);
}

void CCmnImportCSVWizard::DecodeSample()
{
    const CmnTextEncoding& encoding = encodingChoice.Value();
    sampleText.clear();
    sampleLines.clear();
    QTextCodec* codec = CmnCodecForName(encoding.codec);
    if (!codec)
        return;
    std::unique_ptr<QTextDecoder> decoder(codec->makeDecoder());
    sampleText = decoder->toUnicode(sampleBytes);
    CmnTextLineReader reader;
    reader.OpenString(CmnLineEndingFromText(encoding.lineEnd), sampleText, codec);
    while (reader.HasMoreData())
        sampleLines.append(reader.ReadLine());
}

void CCmnImportCSVWizard::DeduceFormat()
{
    CmnCsvFormat format;
    format.DeduceFromSampleLines(sampleLines, formatChoice.automaticValue.comment);
    formatChoice.SetAutomaticValue(format);
}

void CCmnImportCSVWizard::SplitSample()
{
    const CmnCsvFormat& format = formatChoice.Value();
    headerLabels = format.HeaderLabels(sampleLines);
    dataRows = format.SplitDataRows(sampleLines);
}

void CCmnImportCSVWizard::RunDeductions()
{
    DeduceEncoding();
    DecodeSample();
    DeduceFormat();
    SplitSample();
}

void CCmnImportCSVWizard::ApplySettings()
{
    ApplyChoiceSettings(false);
    CCmnImportExportCSVWizardBase::ApplySettings();
}
