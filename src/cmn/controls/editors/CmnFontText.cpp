#include "CmnFontText.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QStringList>

void CmnParseFontText(const QString& text, CmnFontSpec* spec)
{
    const QStringList parts = text.split(QLatin1Char(';'));
    spec->family = parts.size() > 0 && !parts[0].isEmpty() ? parts[0] : QGuiApplication::font().family();
    spec->size = parts.size() > 1 ? parts[1].toInt() : 0;
    spec->style = parts.size() > 2 ? parts[2] : QString();
}

QString CmnFontText(const CmnFontSpec& spec)
{
    return spec.family + QLatin1Char(';') + QString::number(spec.size) + QLatin1Char(';') + spec.style;
}

QFont CmnFontFromText(const QString& text, CmnFontSpec* spec)
{
    CmnFontSpec parsed;
    CmnParseFontText(text, &parsed);
    QFontDatabase database;
    const QFont font = database.font(parsed.family, parsed.style, parsed.size);
    if (spec)
    {
        if (parsed.size < 1)
            parsed.size = font.pointSize();
        if (parsed.style.isEmpty())
            parsed.style = database.styleString(font);
        *spec = parsed;
    }
    return font;
}
