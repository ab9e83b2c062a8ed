#pragma once

// Saving a drawing (a pedigree chart, a plot) to a file the user named. The kind of file follows the name's
// suffix: PDF, PostScript (written through PDF), SVG, or a raster image in any format Qt writes. Every writer
// replaces the file only once all of it was written: on any failure the old file stays as it was.

#include <QString>
#include <QStringList>

#include <functional>

class QPaintDevice;
class QWidget;

enum class ECmnDrawingFileKind
{
    Pdf,
    PostScript,
    Svg,
    Raster,
};

// The file dialog filters for saving a drawing, in order: "PDF files (*.pdf)", the image filters of
// CmnSaveImageFileFilters, "Scaled Vector Graphics files (*.svg)", "PostScript files (*.ps)". knownSuffixes,
// when given, receives every suffix they name, in lower case.
QStringList CmnDrawingFileFilters(QStringList* knownSuffixes = nullptr);

// The kind a file name asks for, by its suffix in any letter case: "pdf", "ps", "svg", anything else raster.
ECmnDrawingFileKind CmnDrawingFileKindOf(const QString& fileName);

// The name as entered, completed with the chosen filter's suffix when it has none of the filters' suffixes:
// "chart" under the PNG filter becomes "chart.png", under the PDF filter (or a filter naming no suffix)
// "chart.pdf".
QString CmnCompleteDrawingFileName(const QString& fileName, const QString& selectedFilter);

// Asks whether an existing file may be replaced ("<p>%1 already exists.</p><p>Do you want to replace
// it?</p>"); true when no such file exists or the user agrees.
bool CmnConfirmReplaceFile(QWidget* parent, const QString& fileName);

// The message of a failed save: "Failed to save to '%1': %2" with the native path and the reason.
QString CmnDrawingSaveFailure(const QString& fileName, const QString& reason);

// Paints the whole drawing into the device: begins its own painter on it and ends it; false when the
// painting could not be started or finished.
using CmnDrawingPainter = std::function<bool(QPaintDevice*)>;

// Writes an SVG file of the given size in pixels (its view box the same), with a title and a description. The
// file's width and height say how large it is printed: the pixels at the given dots per inch (1024 pixels at 300
// dots per inch are 86.7 mm). Empty on success, else the message of CmnDrawingSaveFailure.
QString CmnSaveSvgDrawing(const QString& fileName, int width, int height, int dotsPerInch, const QString& title,
                          const QString& description, const CmnDrawingPainter& paint);

// Writes a raster image of width x height pixels (transparent background, the given dots per inch recorded
// in the file, quality 0..100 where the format has one) in the format of the name's lower-cased suffix. A side
// below 1 or above CCmnSaveImageParamsDialog::kMaxRasterSide, more pixels than kMaxRasterPixels, or more bytes
// than the memory available refuse the image with a message; the image is encoded in memory before the file
// is written, so that a format the system cannot write ("no image plugin") leaves no file. Empty on success,
// else the message of CmnDrawingSaveFailure.
QString CmnSaveRasterDrawing(const QString& fileName, qint64 width, qint64 height, int dotsPerInch, int quality,
                             const CmnDrawingPainter& paint);

struct CmnSaveImageParams;

// Asks for the name to save a drawing of the kind under (CmnAskSaveFileName): a save dialog over the filters, in
// the folder and on the filter the kind last saved with, the chosen filter's suffix the default; the replace
// question is left to CmnConfirmReplaceFile on the completed name. False when cancelled.
bool CmnAskDrawingFileName(QWidget* parent, const QString& kind, const QString& title, const QString& proposedName,
                           const QStringList& filters, QString* fileName, QString* selectedFilter);

// Runs the parameters dialog of a kind of drawing file over a proposal; the answer replaces the proposal when
// accepted. The dialog's result.
int CmnRunSaveImageParamsDialog(QWidget* parent, unsigned kind, CmnSaveImageParams* params);
