#pragma once

#include <QFile>
#include <QSizeF>
#include <QString>
#include <QXmlStreamReader>

// The size an SVG file says it is printed at, from the width and height of its root element in millimetres;
// -1 x -1 when the file cannot be read or gives no such size.
inline QSizeF SvgPrintedSizeMm(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QSizeF(-1, -1);
    QXmlStreamReader xml(&file);
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("svg"))
        return QSizeF(-1, -1);
    const auto millimetres = [&xml](const QString& name) {
        const QString text = xml.attributes().value(name).toString();
        bool number = false;
        const double value = text.endsWith(QLatin1String("mm")) ? text.chopped(2).toDouble(&number) : 0.0;
        return number ? value : -1.0;
    };
    return QSizeF(millimetres(QStringLiteral("width")), millimetres(QStringLiteral("height")));
}

// Whether an SVG file's printed size is its pixels at the resolution, to a twentieth of a millimetre.
inline bool SvgPrintedAt(const QString& path, const QSizeF& pixels, int dotsPerInch, QString* message)
{
    const QSizeF expected = pixels * 25.4 / dotsPerInch;
    const QSizeF found = SvgPrintedSizeMm(path);
    if (qAbs(found.width() - expected.width()) < 0.05 && qAbs(found.height() - expected.height()) < 0.05)
        return true;
    *message = QStringLiteral("%1 x %2 pixels at %3 dpi are saved as %4 x %5 mm, not %6 x %7 mm")
                   .arg(pixels.width()).arg(pixels.height()).arg(dotsPerInch).arg(found.width())
                   .arg(found.height()).arg(expected.width(), 0, 'f', 2).arg(expected.height(), 0, 'f', 2);
    return false;
}
