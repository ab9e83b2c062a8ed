#pragma once

#include <QString>

class QFont;

// A font stored as one text: family, size in points and style name joined by ";" (parts may be missing).
struct CmnFontSpec
{
    QString family;
    int size = 0;
    QString style;
};

// The largest size in points that a font text holds and that the size combos take.
constexpr int CmnFontSizeMax = 999;

// Missing parts give the application font's family, size 0 and an empty style; a size outside 1 to
// CmnFontSizeMax (a damaged settings file) gives 0 too, which is the application font's size.
void CmnParseFontText(const QString& text, CmnFontSpec* spec);
QString CmnFontText(const CmnFontSpec& spec);
// The font database's font for the text. The spec, when given, receives the parsed parts with a missing
// size or style taken from the resulting font.
QFont CmnFontFromText(const QString& text, CmnFontSpec* spec = nullptr);
// The family's upright face of normal weight and width ("Book", "Regular"), as the font database names it;
// its first style when it has none such, empty when it has no styles.
QString CmnNormalFontStyle(const QString& family);
