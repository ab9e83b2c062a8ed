#pragma once

#include <QString>
#include <QStringList>

// File names, file dialog filters and file error texts.
//
// The suffix dot of a path is its last "." when that is not the last character, is followed by a
// letter or digit, and has no "/" or "\" after it; otherwise the path has no suffix.

// The text after the suffix dot; empty when the path has none.
QString CmnFileSuffix(const QString& path);
// The path before the suffix dot; the whole path when it has none.
QString CmnFileBaseName(const QString& path);
// True for "htm" and "html" in any case.
bool CmnIsHtmlSuffix(const QString& suffix);

// "Text files (*.txt *.csv)": the description and the suffixes in lower case; "(*)" with no suffix.
QString CmnFileDialogFilter(const QString& description, const QStringList& suffixes);
// "Images (*.bmp *.png ...)" with every format the image reader supports.
QString CmnImageReadFileFilter();
// The save-image filters (JPEG, TIFF, PNG, then the other formats the image writer supports) and the
// writer's format names as suffixes.
void CmnSaveImageFileFilters(QStringList& filters, QStringList& suffixes);

// The message of a QFile::FileError code; empty for no error, "unknown error" for a code it does not know.
QString CmnFileErrorText(int code);
