#include "CmnPrintFile.h"

#include "CmnBusyCursor.h"
#include "CmnCheckedSave.h"
#include "CmnDrawingFile.h"
#include "CmnFileErrors.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTimer>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("CmnPrintFile", text);
}

QString NoConverterMessage()
{
    return tr("PostScript needs pdftops (poppler-utils) or Ghostscript; neither was found. Save as PDF instead.");
}

// True when the file ends with the PDF trailer, as every completely written PDF does.
bool HasPdfTrailer(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < 8)
        return false;
    const qint64 tail = qMin<qint64>(file.size(), 1024);
    if (!file.seek(file.size() - tail))
        return false;
    return file.read(tail).trimmed().endsWith("%%EOF");
}

bool StartsWith(const QString& path, const QByteArray& magic)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(magic.size()) == magic;
}

// Replaces the target by the finished file through the checked save, which keeps the target's permissions and
// swaps the files only when everything reached the disk. Copied in pieces: a PDF of a large table is large.
QString CopyInto(const QString& source, const QString& target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return CmnDrawingSaveFailure(target, in.errorString());
    QSaveFile out(target);
    bool existed = false;
    QString failure = CmnOpenSaveFile(out, target, &existed);
    while (failure.isEmpty() && !in.atEnd()) {
        const QByteArray buffer = in.read(1 << 20);
        if (buffer.isEmpty() && in.error() != QFileDevice::NoError)
            failure = CmnCancelSaveFile(out, target, existed, in.errorString());
        else if (out.write(buffer) != buffer.size())
            failure = CmnCancelSaveFile(out, target, existed);
    }
    if (failure.isEmpty())
        failure = CmnCommitSaveFile(out, target, existed);
    return failure.isEmpty() ? QString() : CmnDrawingSaveFailure(target, failure);
}

} // namespace

QString CmnFindPostScriptConverter()
{
    const QString pdftops = QStandardPaths::findExecutable(QStringLiteral("pdftops"));
    if (!pdftops.isEmpty())
        return pdftops;
    return QStandardPaths::findExecutable(QStringLiteral("gs"));
}

QString CmnConvertPdfToPostScript(const QString& pdfPath, const QString& psPath, int timeLimitMs)
{
    const QString converter = CmnFindPostScriptConverter();
    if (converter.isEmpty())
        return NoConverterMessage();
    QStringList arguments;
    if (QFileInfo(converter).fileName() == QLatin1String("pdftops"))
        arguments << QDir::toNativeSeparators(pdfPath) << QDir::toNativeSeparators(psPath);
    else
        arguments << QStringLiteral("-q") << QStringLiteral("-dNOPAUSE") << QStringLiteral("-dBATCH")
                  << QStringLiteral("-dSAFER") << QStringLiteral("-sDEVICE=ps2write")
                  << QStringLiteral("-sOutputFile=%1").arg(QDir::toNativeSeparators(psPath))
                  << QDir::toNativeSeparators(pdfPath);

    CCmnBusyCursorGuard busy;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // The window keeps repainting while the converter runs, but takes no input meanwhile.
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    bool timedOut = false;
    QObject::connect(&process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), &loop,
                     &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&loop](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            loop.quit();
    });
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    process.start(converter, arguments);
    timer.start(timeLimitMs);
    loop.exec(QEventLoop::ExcludeUserInputEvents);

    const QString name = QFileInfo(converter).fileName();
    if (process.error() == QProcess::FailedToStart)
        return tr("The PostScript converter %1 could not be started: %2").arg(name, process.errorString());
    if (timedOut) {
        process.kill();
        process.waitForFinished(2000);
        return tr("The PostScript converter %1 did not finish within %2 seconds.")
            .arg(name)
            .arg(timeLimitMs / 1000);
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        const QString output = QString::fromLocal8Bit(process.readAll()).trimmed().left(500);
        return tr("The PostScript converter %1 failed (exit code %2).%3")
            .arg(name)
            .arg(process.exitCode())
            .arg(output.isEmpty() ? QString() : QStringLiteral(" ") + output);
    }
    if (!StartsWith(psPath, "%!PS"))
        return tr("The PostScript converter %1 wrote no PostScript.").arg(name);
    return QString();
}

QString CmnPrintToFile(QPrinter* printer, const QString& path, bool postScript,
                       const std::function<void(QPrinter*)>& paint)
{
    // Nothing is painted for a file that cannot be made; what is not a file is refused here, before a large
    // document is painted, and again by the checked save.
    const QString notAFile = CmnNotAFileText(path);
    if (!notAFile.isEmpty())
        return CmnDrawingSaveFailure(path, notAFile);
    if (postScript && CmnFindPostScriptConverter().isEmpty())
        return NoConverterMessage();
    const QFileInfo target(path);
    const QString pattern = target.absolutePath() + QLatin1Char('/') + QLatin1Char('.')
                            + target.fileName() + QStringLiteral(".XXXXXX");
    // Made in the target folder, so that an unwritable folder fails before anything is painted.
    QTemporaryFile pdfFile(pattern + QStringLiteral(".pdf"));
    if (!pdfFile.open())
        return CmnDrawingSaveFailure(path, pdfFile.errorString());
    pdfFile.close();

    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(pdfFile.fileName());
    paint(printer);
    const bool printerFailed = printer->printerState() == QPrinter::Error;
    printer->setOutputFileName(target.absoluteFilePath());
    if (printerFailed)
        return CmnDrawingSaveFailure(path, tr("the printer reported an error."));
    if (!HasPdfTrailer(pdfFile.fileName()))
        return CmnDrawingSaveFailure(path, tr("the PDF file was not written completely."));
    if (!postScript)
        return CopyInto(pdfFile.fileName(), path);

    QTemporaryFile psFile(pattern + QStringLiteral(".ps"));
    if (!psFile.open())
        return CmnDrawingSaveFailure(path, psFile.errorString());
    psFile.close();
    const QString error = CmnConvertPdfToPostScript(pdfFile.fileName(), psFile.fileName());
    if (!error.isEmpty())
        return CmnDrawingSaveFailure(path, error);
    return CopyInto(psFile.fileName(), path);
}

QString CmnPrintAsChosen(QPrinter* printer, const std::function<bool(QPrinter*)>& paint)
{
    // A file is not left to the printer, which would write into a FIFO or a device and leave a cut file on a
    // full disk.
    const QString fileName = printer->outputFileName();
    if (!fileName.isEmpty())
        return CmnPrintToFile(printer, fileName, false, [&paint](QPrinter* target) { paint(target); });
    if (!paint(printer))
        return tr("Printing failed: the printer could not be started.");
    if (printer->printerState() == QPrinter::Error)
        return tr("Printing failed: the printer reported an error.");
    return QString();
}
