#pragma once

#include <QString>
#include <QStringList>

// Largest text file read whole by CmnReadTextFileLines: settings, definitions and companion files
// are small, so anything larger is not what the caller expects.
constexpr qint64 CmnMaxTextFileBytes = 64 * 1024 * 1024;

// Every line of a text file (resource paths included), without line ends; the encoding is taken from
// a byte-order mark, else the locale's. A file that cannot be opened, is not a regular file, is larger
// than maxBytes, holds an overlong line or so many short lines that they would need more than a dozen
// times its size in memory gives an empty list, ok false and the reason in error. With maxLines not
// negative, a file of more lines is refused as well ("File <path> has more than <maxLines> lines: ..."),
// read no further than the line beyond them.
QStringList CmnReadTextFileLines(const QString& path, bool* ok = nullptr, QString* error = nullptr, int maxLines = -1,
                                 qint64 maxBytes = CmnMaxTextFileBytes);

// The path without its file suffix, then the suffix text, "." and the extension:
// ("C:/data/herd.csv", "txt", "-kvweights") gives "C:/data/herd-kvweights.txt".
QString CmnCompanionFilePath(const QString& path, const QString& extension, const QString& suffix);
// CmnReadTextFileLines of the companion file path.
QStringList CmnReadCompanionTextFileLines(const QString& path, const QString& extension, const QString& suffix,
                                          bool* ok = nullptr, QString* error = nullptr);

// Drops the lines whose first character is "#"; empty lines and lines with white space before "#" stay.
QStringList CmnRemoveCommentLines(const QStringList& lines);
// Appends each non-empty line starting with "+" (without the "+") to the line collected before it.
QStringList CmnJoinContinuationLines(const QStringList& lines);
