#include "CmnFontText.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPointer>
#include <QStringList>
#include <QThread>

namespace {

// The last font built from a text on the GUI thread, with the application font it was built under: the listings
// ask for the screen font of every cell they paint or measure, and the font database takes tens of microseconds
// a time. It goes with the application, before the fonts' own caches.
class CLastTextFont : public QObject
{
public:
    using QObject::QObject;

    bool filled = false;
    QString text;
    QFont applicationFont;
    QFont font;
};

CLastTextFont* GuiThreadLastTextFont()
{
    static QPointer<CLastTextFont> last;
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || QThread::currentThread() != application->thread())
        return nullptr;
    if (!last)
        last = new CLastTextFont(application);
    return last;
}

// The named face as a font chosen by its weight, slant and width instead of its name: a font with a style name
// keeps that face whatever weight it is given, so a bold font made from it (listing headers, chart titles, bold
// highlights) would be the same face thickened by the painter, and a condensed face's bold would not be the
// condensed bold face. The database's widths are not public; the face is the one whose style name and widths
// match the named font at one of the widths, without scaling. The named font where no width gives the face.
QFont FontOfFace(const QFont& named)
{
    const QFontInfo face(named);
    const QFontMetricsF faceMetrics(named);
    const QString sample = QStringLiteral("Pedigree 0123456789");
    QFont font(named.family());
    font.setPointSizeF(named.pointSizeF());
    font.setWeight(face.weight());
    font.setStyle(face.style());
    for (int stretch : {int(QFont::Unstretched), int(QFont::AnyStretch), int(QFont::SemiCondensed),
                        int(QFont::Condensed), int(QFont::ExtraCondensed), int(QFont::UltraCondensed),
                        int(QFont::SemiExpanded), int(QFont::Expanded), int(QFont::ExtraExpanded),
                        int(QFont::UltraExpanded)}) {
        font.setStretch(stretch);
        const QFontInfo chosen(font);
        if (chosen.family() == face.family() && chosen.styleName() == face.styleName()
            && QFontMetricsF(font).horizontalAdvance(sample) == faceMetrics.horizontalAdvance(sample))
            return font;
    }
    return named;
}

} // namespace

void CmnParseFontText(const QString& text, CmnFontSpec* spec)
{
    const QStringList parts = text.split(QLatin1Char(';'));
    spec->family = parts.size() > 0 && !parts[0].isEmpty() ? parts[0] : QGuiApplication::font().family();
    const int size = parts.size() > 1 ? parts[1].toInt() : 0;
    spec->size = size >= 1 && size <= CmnFontSizeMax ? size : 0;
    spec->style = parts.size() > 2 ? parts[2] : QString();
}

QString CmnFontText(const CmnFontSpec& spec)
{
    return spec.family + QLatin1Char(';') + QString::number(spec.size) + QLatin1Char(';') + spec.style;
}

QFont CmnFontFromText(const QString& text, CmnFontSpec* spec)
{
    CLastTextFont* last = spec ? nullptr : GuiThreadLastTextFont();
    if (last && last->filled && last->text == text && last->applicationFont == QGuiApplication::font())
        return last->font;
    CmnFontSpec parsed;
    CmnParseFontText(text, &parsed);
    QFontDatabase database;
    // No text is the application's size; a text without a style is the family's normal face, which the font
    // database does not choose by itself (it may give an oblique one).
    if (parsed.size < 1 && text.trimmed().isEmpty())
        parsed.size = QGuiApplication::font().pointSize();
    const QString style = parsed.style.isEmpty() ? CmnNormalFontStyle(parsed.family) : parsed.style;
    const QFont font = FontOfFace(database.font(parsed.family, style,
                                                parsed.size > 0 ? parsed.size : QGuiApplication::font().pointSize()));
    if (spec)
    {
        if (parsed.size < 1)
            parsed.size = font.pointSize();
        // The face the font shows, not a made-up name ("Normal") that no style combo lists.
        if (parsed.style.isEmpty())
            parsed.style = style.isEmpty() ? QFontInfo(font).styleName() : style;
        *spec = parsed;
    }
    if (last) {
        last->filled = true;
        last->text = text;
        last->applicationFont = QGuiApplication::font();
        last->font = font;
    }
    return font;
}

QString CmnNormalFontStyle(const QString& family)
{
    QFontDatabase database;
    const QStringList styles = database.styles(family);
    // The face the database matches to an upright font of normal weight and width: the font database gives no
    // face's width, so going by weight and slant alone a condensed face may come before the regular one.
    QFont normal(family);
    normal.setWeight(QFont::Normal);
    normal.setStyle(QFont::StyleNormal);
    normal.setStretch(QFont::Unstretched);
    const QFontInfo matched(normal);
    if (matched.family() == family && styles.contains(matched.styleName()))
        return matched.styleName();
    for (const QString& style : styles) {
        const QFont face = database.font(family, style, 12);
        if (face.style() == QFont::StyleNormal && face.weight() == QFont::Normal)
            return style;
    }
    return styles.value(0);
}
