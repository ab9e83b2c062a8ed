#include "CmnImportCSVWizard.h"

#include "CmnCSVWizardPages.h"
#include "CmnFileOpener.h"
#include "CmnTextEncoding.h"
#include "CmnTextLineReader.h"

#include <QFile>
#include <QTextCodec>

#include <memory>

namespace {

// Where the line end at or after "from" (first) or the last one in the bytes (last) ends, -1 when there is
// none. UTF-16 and UTF-32 line ends are a unit of two or four bytes at a multiple of its size.
int LineEndPosition(const QByteArray& bytes, int from, bool last, const QString& codec)
{
    bool bigEndian = false;
    const int unit = CmnCodeUnitSize(codec, &bigEndian);
    if (unit > 1) {
        const int size = bytes.size() / unit * unit;
        const int step = last ? -unit : unit;
        for (int i = last ? size - unit : from / unit * unit; i >= 0 && i + unit <= size; i += step) {
            const int low = bigEndian ? i + unit - 1 : i;
            bool line = bytes[low] == '\n' || bytes[low] == '\r';
            for (int k = i; line && k < i + unit; ++k)
                line = k == low || bytes[k] == 0;
            if (line)
                return i + unit;
        }
        return -1;
    }
    if (last) {
        const int found = std::max(bytes.lastIndexOf('\n'), bytes.lastIndexOf('\r'));
        return found < 0 ? -1 : found + 1;
    }
    for (int i = from; i < bytes.size(); ++i) {
        if (bytes[i] == '\n')
            return i + 1;
        if (bytes[i] == '\r')
            return i + 1 < bytes.size() && bytes[i + 1] == '\n' ? i + 2 : i + 1;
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
    const int lastEnd = LineEndPosition(bytes, 0, true, codec);
    if (lastEnd > 0) {
        bytes.truncate(lastEnd);
        return bytes;
    }
    // A first line longer than the sample: read on to its end.
    while (bytes.size() < MaxFirstLineBytes) {
        const QByteArray more = device->read(std::min(64 * 1024, MaxFirstLineBytes - bytes.size()));
        if (more.isEmpty())
            return bytes;
        const int searchFrom = std::max(0, bytes.size() - 1);
        bytes.append(more);
        const int end = LineEndPosition(bytes, searchFrom, false, codec);
        if (end > 0) {
            bytes.truncate(end);
            return bytes;
        }
    }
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
