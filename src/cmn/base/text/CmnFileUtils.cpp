/*
 * Splits paths at their suffix dot, builds the filter strings for file dialogs and turns file
 * error codes into text. SuffixDot alone decides where a suffix begins, so CmnFileSuffix and
 * CmnFileBaseName agree on the same path. The filter functions put their suffixes through
 * Wildcards and add a description in front; the two image filters take their formats from Qt's
 * image reader and writer at run time, so they follow the plugins that are installed. No state is
 * kept between calls.
 */
#include "CmnFileUtils.h"

#include <QImageReader>
#include <QImageWriter>

namespace {

// Index of the suffix dot, -1 when the path has none.
int SuffixDot(const QString& path)
{
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    // A trailing dot starts no suffix, as in "name."; this test also keeps the at() below inside
    // the string.
    if (dot < 0 || dot + 1 >= path.size())
        return -1;
    const QChar next = path.at(dot + 1);
    if (!next.isLetter() && !next.isDigit())
        return -1;
    // A dot in a folder name is no suffix dot: in "/a.b/c" the last dot is at 2, but a "/" follows
    // it.
    if (path.indexOf(QLatin1Char('/'), dot) >= 0 || path.indexOf(QLatin1Char('\\'), dot) >= 0)
        return -1;
    return dot;
}

QString Wildcards(const QStringList& suffixes)
{
    QStringList patterns;
    for (const QString& suffix : suffixes)
        patterns << QStringLiteral("*.") + suffix;
    return patterns.join(QLatin1Char(' '));
}

} // namespace

QString CmnFileSuffix(const QString& path)
{
    const int dot = SuffixDot(path);
    return dot < 0 ? QString() : path.mid(dot + 1);
}

// Only the last suffix goes and the folders stay: "/a/b.tar.gz" gives "/a/b.tar".
QString CmnFileBaseName(const QString& path)
{
    const int dot = SuffixDot(path);
    return dot < 0 ? path : path.left(dot);
}

bool CmnIsHtmlSuffix(const QString& suffix)
{
    const QString lower = suffix.toLower();
    return lower == QLatin1String("htm") || lower == QLatin1String("html");
}

QString CmnFileDialogFilter(const QString& description, const QStringList& suffixes)
{
    if (suffixes.isEmpty())
        return description + QStringLiteral(" (*)");
    QStringList lower;
    for (const QString& suffix : suffixes)
        lower << suffix.toLower();
    return description + QStringLiteral(" (") + Wildcards(lower) + QLatin1Char(')');
}

QString CmnImageReadFileFilter()
{
    QStringList formats;
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        formats << QString::fromLatin1(format);
    return QStringLiteral("Images (") + Wildcards(formats) + QLatin1Char(')');
}

// Earlier contents of both lists are dropped. The lists do not run in parallel: suffixes has one
// entry for each writer format, in the writer's order, while one filter may cover several formats,
// so an index into one says nothing about the other.
void CmnSaveImageFileFilters(QStringList& filters, QStringList& suffixes)
{
    filters.clear();
    suffixes.clear();
    QStringList others;
    bool jpg = false, jpeg = false, tif = false, tiff = false, png = false;
    for (const QByteArray& format : QImageWriter::supportedImageFormats()) {
        const QString name = QString::fromLatin1(format);
        suffixes << name;
        // Compared in upper case, so the writer's spelling does not matter; suffixes and the
        // "other" filter keep that spelling.
        const QString upper = name.toUpper();
        if (upper == QLatin1String("JPG"))
            jpg = true;
        else if (upper == QLatin1String("JPEG"))
            jpeg = true;
        else if (upper == QLatin1String("TIF"))
            tif = true;
        else if (upper == QLatin1String("TIFF"))
            tiff = true;
        else if (upper == QLatin1String("PNG"))
            png = true;
        else
            others << name;
    }
    // The named pair of suffixes, the supported ones only.
    const auto pair = [](bool first, const char* firstSuffix, bool second, const char* secondSuffix) {
        // With jpg supported but not jpeg, the list is just "jpg" and the filter reads "JPEG files
        // (*.jpg)".
        QStringList list;
        if (first)
            list << QString::fromLatin1(firstSuffix);
        if (second)
            list << QString::fromLatin1(secondSuffix);
        return list;
    };
    if (jpg || jpeg)
        filters << QStringLiteral("JPEG files (") + Wildcards(pair(jpg, "jpg", jpeg, "jpeg")) + QLatin1Char(')');
    if (tif || tiff)
        filters << QStringLiteral("Tagged Image files (") + Wildcards(pair(tif, "tif", tiff, "tiff")) + QLatin1Char(')');
    if (png)
        filters << QStringLiteral("Portable Network Graphics files (*.png)");
    if (!others.isEmpty())
        filters << QStringLiteral("Other image files (") + Wildcards(others) + QLatin1Char(')');
}

QString CmnFileErrorText(int code)
{
    // The numbers are the values of QFileDevice::FileError, for instance 5 for OpenError and 13
    // for PermissionsError, so a text must stay with its number.
    switch (code) {
    case 0:
        return QString();
    case 1:
        return QStringLiteral("read error");
    case 2:
        return QStringLiteral("write error");
    case 3:
        return QStringLiteral("fatal file error");
    case 4:
        return QStringLiteral("resource error");
    case 5:
        return QStringLiteral("open error (possibly the file does not exist)");
    case 6:
        return QStringLiteral("aborted");
    case 7:
        return QStringLiteral("timeout");
    case 8:
        return QStringLiteral("unspecified error");
    case 9:
        return QStringLiteral("failed to delete");
    case 10:
        return QStringLiteral("failed to rename");
    case 11:
        return QStringLiteral("file position error");
    case 12:
        return QStringLiteral("failed to resize");
    case 13:
        return QStringLiteral("file access error");
    case 14:
        return QStringLiteral("copy error");
    default:
        return QStringLiteral("unknown error");
    }
}
