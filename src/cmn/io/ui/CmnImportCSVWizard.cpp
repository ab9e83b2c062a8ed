#include "CmnImportCSVWizard.h"

#include "CmnCSVWizardPages.h"
#include "CmnTextLineReader.h"

#include <QFile>
#include <QTextCodec>

#include <memory>

namespace {

// Where the line end at or after "from" (first) or the last one in the bytes (last) ends, -1 when there is
// none. UTF-16 line ends are two bytes at an even offset.
int LineEndPosition(const QByteArray& bytes, int from, bool last)
{
    const bool utf16le = bytes.startsWith("\xFF\xFE");
    const bool utf16be = bytes.startsWith("\xFE\xFF");
    if (utf16le || utf16be) {
        const int size = bytes.size() & ~1;
        const int step = last ? -2 : 2;
        for (int i = last ? size - 2 : (from + 1) & ~1; i >= 0 && i + 1 < size; i += step) {
            const char low = utf16le ? bytes[i] : bytes[i + 1];
            const char high = utf16le ? bytes[i + 1] : bytes[i];
            if (high == 0 && (low == '\n' || low == '\r'))
                return i + 2;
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
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("Cannot open file '%1' for reading: %2").arg(dataFileName, file.errorString());
    sampleBytes = ReadSampleBytes(&file);
    if (file.error() != QFileDevice::NoError)
        return QStringLiteral("Cannot read file '%1': %2").arg(dataFileName, file.errorString());
    return QString();
}

QByteArray CCmnImportCSVWizard::ReadSampleBytes(QIODevice* device)
{
    QByteArray bytes = device->read(SampleSize);
    if (bytes.size() < SampleSize || device->atEnd())
        return bytes;
    const int lastEnd = LineEndPosition(bytes, 0, true);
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
        const int end = LineEndPosition(bytes, searchFrom, false);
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
