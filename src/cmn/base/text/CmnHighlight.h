#pragma once

#include <QColor>
#include <QLocale>
#include <QMetaType>
#include <QString>

class CCmnSettingsGroup;
class QByteArray;
class QDataStream;
class QFont;
class QPixmap;
class QVariant;

// How an item in a list, table or chart is marked: text styles, a text colour, a hatched background
// and a small marker pixmap.
class CCmnHighlight
{
public:
    // Item-data role of the highlight map ("TEXTCOLOR", "HATCHSTYLE", "HATCHCOLOR", "DECORATION")
    // that the framework delegate paints.
    static constexpr int kHighlightRole = Qt::UserRole + 100;

    // The hatch colour only matters when there is a pattern.
    bool operator==(const CCmnHighlight& other) const;
    bool operator!=(const CCmnHighlight& other) const { return !(*this == other); }

    // The stream form in a byte array, and back; FromByteArray returns false (and leaves the
    // highlight unchanged) when the bytes do not decode.
    QByteArray ToByteArray() const;
    bool FromByteArray(const QByteArray& bytes);
    // Reads the stream form; returns false when it does not read.
    bool ReadFromStream(QDataStream& stream);
    void WriteToStream(QDataStream& stream) const;

    // The base font with this highlight's styles switched on (styles it lacks stay as the font has them).
    QFont ApplyToFont(const QFont& baseFont) const;
    // Merges this highlight into one item-data value of a view for the role.
    void ApplyToItemData(QVariant& data, int role, const QFont& baseFont) const;

    bool bold = false;
    bool italic = false;
    bool underline = false;
    QColor textColour;
    QColor hatchColour;
    int hatchStyle = 0; // Qt::BrushStyle, 0 (no pattern) to 14
    QString pixmap;     // file or resource path of the marker; empty for none
};

Q_DECLARE_METATYPE(CCmnHighlight)

QDataStream& operator<<(QDataStream& stream, const CCmnHighlight& highlight);
// Sets QDataStream::ReadCorruptData when the stream form does not read.
QDataStream& operator>>(QDataStream& stream, CCmnHighlight& highlight);

// Exchanges the highlight as one byte array under the group's own key; a missing or undecodable
// value loads as the default.
void ExchangeCmnHighlight(CCmnHighlight* highlight, const CCmnSettingsGroup& group, const CCmnHighlight& defaultValue);

// The predefined highlights in list order: None, Bold, Italic, Underline, Red, Green, Blue.
int CmnPredefinedHighlightCount();
CCmnHighlight CmnPredefinedHighlight(int index);
// The name of the first predefined highlight equal to it, else "Custom".
QString CmnHighlightName(const CCmnHighlight& highlight);
QString CmnHatchStyleText(int style);

// "Color" for North American locales, else "Colour".
QString CmnColourWord(const QLocale& locale = QLocale::system());
// The American spelling for the locales of Canada and the United States, else the other one.
QString CmnLocaleSpelling(const QString& american, const QString& other, const QLocale& locale = QLocale::system());

// The largest width and height of a marker picture, which is drawn beside a row's text (the program's own are
// 16 pixels at most).
constexpr int CmnMarkerPixmapMaxSize = 256;

// The marker picture the user chose; a failed load counts as no pixmap. Only a compiled-in picture or a regular
// file is read: a FIFO chosen as the picture would wait for a writer with the window frozen. A picture larger than
// a marker (a path in a damaged settings file) is not read: it could take gigabytes.
QPixmap CmnLoadMarkerPixmap(const QString& path);
