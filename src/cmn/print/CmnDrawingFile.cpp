/*
 * Turns a paint callback into an SVG or raster file and supplies the filters, names and questions
 * that go with saving a drawing. Both save functions render into memory and write the finished
 * bytes in one step, so a failed drawing or encoding never touches the target file. They return an
 * empty string on success and otherwise a translated message that already names the file.
 */
#include "CmnDrawingFile.h"

#include "CmnCheckedSave.h"
#include "CmnFileUtils.h"
#include "CmnMessageBox.h"
#include "CmnSaveFileDialog.h"
#include "CmnSaveImageParamsDialog.h"
#include "CmnSystemMemory.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QSvgGenerator>

#include <algorithm>

namespace {

// Free functions have no class context for translation, so all texts here share this one.
QString tr(const char* text)
{
    return QCoreApplication::translate("CmnDrawingFile", text);
}

// The suffix of a file dialog filter such as "Portable Network Graphics files (*.png)"; "pdf" when it
// names none.
QString FilterSuffix(const QString& filter)
{
    const QString suffix = CmnFileFilterSuffix(filter);
    return suffix.isEmpty() ? QStringLiteral("pdf") : suffix;
}

QString SaveDrawingBytes(const QString& fileName, const QByteArray& bytes)
{
    const QString failure = CmnSaveBytes(fileName, bytes);
    return failure.isEmpty() ? QString() : CmnDrawingSaveFailure(fileName, failure);
}

} // namespace

QStringList CmnDrawingFileFilters(QStringList* knownSuffixes)
{
    QStringList imageFilters, imageSuffixes;
    CmnSaveImageFileFilters(imageFilters, imageSuffixes);
    if (knownSuffixes) {
        *knownSuffixes = QStringList{QStringLiteral("pdf"), QStringLiteral("ps"), QStringLiteral("svg")};
        // Lower case matters because CmnCompleteDrawingFileName looks up a lower-cased suffix in
        // this list.
        for (const QString& suffix : imageSuffixes)
            *knownSuffixes << suffix.toLower();
    }
    return QStringList{tr("PDF files (*.pdf)")} + imageFilters
           + QStringList{tr("Scaled Vector Graphics files (*.svg)"), tr("PostScript files (*.ps)")};
}

ECmnDrawingFileKind CmnDrawingFileKindOf(const QString& fileName)
{
    const QString suffix = CmnFileSuffix(fileName).toLower();
    if (suffix == QLatin1String("pdf"))
        return ECmnDrawingFileKind::Pdf;
    if (suffix == QLatin1String("ps"))
        return ECmnDrawingFileKind::PostScript;
    if (suffix == QLatin1String("svg"))
        return ECmnDrawingFileKind::Svg;
    // Any other suffix, or none, counts as raster; whether an image writer exists for it shows
    // only when CmnSaveRasterDrawing encodes.
    return ECmnDrawingFileKind::Raster;
}

QString CmnCompleteDrawingFileName(const QString& fileName, const QString& selectedFilter)
{
    QStringList known;
    CmnDrawingFileFilters(&known);
    // A known suffix wins over the selected filter: "plot.SVG" stays as it is even under the PDF
    // filter. An unknown one is kept as part of the name, so "report.v2" under a PNG filter
    // becomes "report.v2.png".
    if (known.contains(CmnFileSuffix(fileName).toLower()))
        return fileName;
    return fileName + QLatin1Char('.') + FilterSuffix(selectedFilter);
}

bool CmnConfirmReplaceFile(QWidget* parent, const QString& fileName)
{
    // A name not in use returns true without a question. The file name is escaped because the
    // message is markup, where "<" or "&" in a name would garble it.
    return !QFileInfo::exists(fileName)
           || CmnAskYesNo(true, parent, QString(),
                          tr("<p>%1 already exists.</p><p>Do you want to replace it?</p>")
                              .arg(QFileInfo(fileName).fileName().toHtmlEscaped()),
                          nullptr)
                  == QMessageBox::Yes;
}

QString CmnDrawingSaveFailure(const QString& fileName, const QString& reason)
{
    return tr("Failed to save to '%1': %2").arg(QDir::toNativeSeparators(fileName), reason);
}

QString CmnSaveSvgDrawing(const QString& fileName, int width, int height, int dotsPerInch, const QString& title,
                          const QString& description, const CmnDrawingPainter& paint)
{
    // Drawn in memory, then saved in one piece through the checked save: the generator tells of no failed write.
    QBuffer drawn;
    drawn.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&drawn);
    // Without it the generator writes the size at 72 dots per inch, whatever was chosen.
    generator.setResolution(std::max(dotsPerInch, 1));
    generator.setSize(QSize(width, height));
    // The view box equals the size, so one drawing unit is one pixel and the callback paints in 0
    // to width and 0 to height at any resolution.
    generator.setViewBox(QRect(0, 0, width, height));
    generator.setTitle(title);
    generator.setDescription(description);
    // The callback must end its painter before it returns, since the generator writes the document
    // out at that point and the buffer is read right after.
    if (!paint(&generator))
        return CmnDrawingSaveFailure(fileName, tr("the drawing could not be made."));
    return SaveDrawingBytes(fileName, drawn.data());
}

QString CmnSaveRasterDrawing(const QString& fileName, qint64 width, qint64 height, int dotsPerInch, int quality,
                             const CmnDrawingPainter& paint)
{
    const qint64 maxSide = CCmnSaveImageParamsDialog::kMaxRasterSide;
    // The sides are checked before the product, and in 64 bits: 50000 x 50000 is 2,500,000,000,
    // too much for an int. Passing these limits also makes the casts to int below possible.
    if (width < 1 || height < 1 || width > maxSide || height > maxSide
        || width * height > CCmnSaveImageParamsDialog::kMaxRasterPixels)
        return CmnDrawingSaveFailure(fileName, tr("an image of %1 x %2 pixels cannot be made.").arg(width).arg(height));
    // Four bytes per pixel, as the ARGB32 format takes: 10000 x 5000 pixels need 200,000,000
    // bytes.
    if (quint64(width * height * 4) > CmnMemoryAvailable())
        return CmnDrawingSaveFailure(fileName, tr("Out of memory"));
    QImage image(int(width), int(height), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return CmnDrawingSaveFailure(fileName, tr("Out of memory"));
    // A new QImage holds undefined pixels, so it is cleared to fully transparent before anything
    // is painted.
    image.fill(QColor(255, 255, 255, 0));
    if (dotsPerInch > 0) {
        // An inch is 0.0254 m, so 300 dots per inch become 11811 per metre. Zero or less keeps the
        // image's default resolution.
        const int dotsPerMeter = qRound(dotsPerInch / 0.0254);
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
    }
    if (!paint(&image))
        return CmnDrawingSaveFailure(fileName, tr("the drawing could not be made."));

    // Encoded in memory first: image writers that meet a failing device part way (libpng) leak and give no
    // reason, and a format without a writer must leave no file behind.
    QBuffer encoded;
    encoded.open(QIODevice::WriteOnly);
    // The buffer has no file name to tell the format by, so the suffix is passed explicitly.
    QImageWriter writer(&encoded, CmnFileSuffix(fileName).toLower().toLatin1());
    writer.setQuality(quality);
    if (!writer.write(image))
        return CmnDrawingSaveFailure(fileName, writer.errorString());
    // Releases the pixels, which the encoded bytes have replaced, before the file is written.
    image = QImage();
    return SaveDrawingBytes(fileName, encoded.data());
}

bool CmnAskDrawingFileName(QWidget* parent, const QString& kind, const QString& title, const QString& proposedName,
                           const QStringList& filters, QString* fileName, QString* selectedFilter)
{
    CmnSaveFileQuestion question;
    question.kind = kind;
    question.caption = title;
    question.filters = filters;
    question.proposedName = proposedName;
    // The caller asks about replacing once the name has the chosen filter's suffix.
    question.dontConfirmOverwrite = true;
    return CmnAskSaveFileName(parent, question, fileName, selectedFilter);
}

int CmnRunSaveImageParamsDialog(QWidget* parent, unsigned kind, CmnSaveImageParams* params)
{
    CCmnSaveImageParamsDialog dialog(kind, parent);
    dialog.params = *params;
    // The kind passed in overrides the one in the caller's parameters.
    dialog.params.kind = kind;
    const int result = dialog.Run();
    // Only an accepted dialog copies its values back; after a cancel the caller's parameters are
    // unchanged.
    if (result == QDialog::Accepted)
        *params = dialog.params;
    return result;
}
