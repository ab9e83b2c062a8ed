/*
 * Stores, compares, names and applies text highlights made of font attributes, a text colour, a
 * hatch and a marker picture. A highlight travels as a short versioned record: WriteToStream and
 * ReadFromStream define it, and the byte array functions, the stream operators and the settings
 * exchange all go through them. For display, ApplyToItemData merges a highlight into the value of
 * one item role, taking fonts from ApplyToFont and pictures from CmnLoadMarkerPixmap. The
 * predefined highlights are built on demand, and a highlight is named by comparing it with each of
 * them.
 */
#include "CmnHighlight.h"

#include "CmnSettingsGroup.h"

#include <QByteArray>
#include <QFileInfo>
#include <QDataStream>
#include <QFont>
#include <QImageReader>
#include <QPixmap>
#include <QVariant>
#include <QVariantMap>

#include <array>

namespace {

// The version and the mask bits are part of the stored form: changing a value makes records
// already written unreadable or gives them another meaning.
constexpr quint8 kStreamVersion = 1;
constexpr quint8 kBold = 0x01;
constexpr quint8 kItalic = 0x02;
constexpr quint8 kTextColour = 0x04;
constexpr quint8 kHatchColour = 0x08;
constexpr quint8 kHatchStyle = 0x10;
constexpr quint8 kUnderline = 0x20;
constexpr quint8 kPixmap = 0x40;
constexpr int kMaxHatchStyle = Qt::DiagCrossPattern;

// Indexed in step with the cases of CmnPredefinedHighlight, so a new name needs its case there at
// the same position.
const std::array<const char*, 7> kPredefinedNames = {"None", "Bold", "Italic", "Underline", "Red", "Green", "Blue"};

// Qt keeps a stored colour spec it does not know as it is, giving a colour that no QColor function
// handles; refuse such a colour instead of reading it.
void ReadColour(QDataStream& stream, QColor& colour)
{
    char spec = 0;
    QIODevice* device = stream.device();
    // Peeking leaves the byte in place for the normal read below. Streams before Qt 4.0 hold no
    // spec byte, and at the end of the data the peek yields nothing, so that the normal read
    // reports the error.
    if (stream.version() >= QDataStream::Qt_4_0 && device && device->peek(&spec, 1) == 1
        && (qint8(spec) < QColor::Invalid || qint8(spec) > QColor::ExtendedRgb)) {
        stream.setStatus(QDataStream::ReadCorruptData);
        return;
    }
    stream >> colour;
}

} // namespace

// The hatch colour counts only when there is a hatch to paint. It is still written to the stream
// without one, so two equal highlights may give different bytes.
bool CCmnHighlight::operator==(const CCmnHighlight& other) const
{
    return bold == other.bold && italic == other.italic && underline == other.underline
        && textColour == other.textColour && hatchStyle == other.hatchStyle && pixmap == other.pixmap
        && (hatchStyle == 0 || hatchColour == other.hatchColour);
}

void CCmnHighlight::WriteToStream(QDataStream& stream) const
{
    quint8 mask = 0;
    if (bold)
        mask |= kBold;
    if (italic)
        mask |= kItalic;
    if (underline)
        mask |= kUnderline;
    if (textColour.isValid())
        mask |= kTextColour;
    if (hatchColour.isValid())
        mask |= kHatchColour;
    if (hatchStyle != 0)
        mask |= kHatchStyle;
    if (!pixmap.isEmpty())
        mask |= kPixmap;
    // The fixed head is version, a zero byte and the mask; the optional fields follow in the order
    // below, which ReadFromStream repeats. Bold with a text colour has the mask 0x01 | 0x04 =
    // 0x05, so just the colour follows; bold alone takes three bytes: 1, 0, 1.
    stream << kStreamVersion << quint8(0) << mask;
    if (mask & kTextColour)
        stream << textColour;
    if (mask & kHatchColour)
        stream << hatchColour;
    if (mask & kHatchStyle)
        stream << qint8(hatchStyle);
    if (mask & kPixmap)
        stream << pixmap;
}

// Reads into a local highlight and assigns it only at the end, so a failed read leaves this one as
// it was. The stream keeps its first error status, which lets one check after the last field catch
// a failure in any of them.
bool CCmnHighlight::ReadFromStream(QDataStream& stream)
{
    quint8 version = 0;
    quint8 reserved = 0;
    quint8 mask = 0;
    stream >> version >> reserved;
    if (stream.status() != QDataStream::Ok || version != kStreamVersion || reserved != 0)
        return false;
    stream >> mask;
    CCmnHighlight read;
    read.bold = mask & kBold;
    read.italic = mask & kItalic;
    read.underline = mask & kUnderline;
    if (mask & kTextColour)
        ReadColour(stream, read.textColour);
    if (mask & kHatchColour)
        ReadColour(stream, read.hatchColour);
    if (mask & kHatchStyle) {
        qint8 style = 0;
        stream >> style;
        read.hatchStyle = style;
    }
    if (mask & kPixmap)
        stream >> read.pixmap;
    // A style outside Qt's patterns would paint as something else entirely.
    if (stream.status() != QDataStream::Ok || read.hatchStyle < 0 || read.hatchStyle > kMaxHatchStyle)
        return false;
    *this = read;
    return true;
}

QByteArray CCmnHighlight::ToByteArray() const
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // QColor's stream form depends on the stream version, so this one is fixed and must match the
    // one in FromByteArray, whatever Qt the program runs with.
    out.setVersion(QDataStream::Qt_5_15);
    WriteToStream(out);
    return bytes;
}

bool CCmnHighlight::FromByteArray(const QByteArray& bytes)
{
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_5_15);
    return ReadFromStream(in);
}

// Attributes are only switched on: a bold highlight on an italic base font gives bold italic, and
// one without bold leaves a bold font bold.
QFont CCmnHighlight::ApplyToFont(const QFont& baseFont) const
{
    QFont font(baseFont);
    if (bold)
        font.setBold(true);
    if (italic)
        font.setItalic(true);
    if (underline)
        font.setUnderline(true);
    return font;
}

// The value in data is both input and output, so several highlights can be applied to it in turn,
// each adding to what the earlier ones left.
void CCmnHighlight::ApplyToItemData(QVariant& data, int role, const QFont& baseFont) const
{
    switch (role) {
    case Qt::DecorationRole: {
        const QPixmap marker = CmnLoadMarkerPixmap(pixmap);
        if (!marker.isNull())
            data = marker;
        break;
    }
    case Qt::FontRole:
        // A font already in data is built upon; baseFont serves only when there is none. The role
        // gets a font even when the highlight changes nothing in it.
        data = ApplyToFont(data.userType() == QMetaType::QFont ? data.value<QFont>() : baseFont);
        break;
    case kHighlightRole: {
        // Without a text colour or a hatch the map stays untouched, so a marker picture alone is
        // delivered through Qt::DecorationRole only.
        if (!textColour.isValid() && hatchStyle == 0)
            break;
        // Starts from the map already there: a highlight with just a hatch keeps an earlier
        // TEXTCOLOR, while a key set again takes the later value.
        QVariantMap map = data.toMap();
        if (textColour.isValid())
            map.insert(QStringLiteral("TEXTCOLOR"), textColour);
        if (hatchStyle != 0) {
            map.insert(QStringLiteral("HATCHSTYLE"), hatchStyle);
            if (hatchColour.isValid())
                map.insert(QStringLiteral("HATCHCOLOR"), hatchColour);
        }
        const QPixmap marker = CmnLoadMarkerPixmap(pixmap);
        if (!marker.isNull())
            map.insert(QStringLiteral("DECORATION"), marker);
        data = map;
        break;
    }
    default:
        break;
    }
}

QDataStream& operator<<(QDataStream& stream, const CCmnHighlight& highlight)
{
    highlight.WriteToStream(stream);
    return stream;
}

QDataStream& operator>>(QDataStream& stream, CCmnHighlight& highlight)
{
    // The highlight keeps its old value on failure; the status also covers a wrong version or
    // hatch style, which the stream itself cannot notice.
    if (!highlight.ReadFromStream(stream))
        stream.setStatus(QDataStream::ReadCorruptData);
    return stream;
}

// One function serves both directions, as the group decides: saving encodes before the exchange,
// loading decodes after it. Bytes that do not decode, an empty array included, give the default
// value.
void ExchangeCmnHighlight(CCmnHighlight* highlight, const CCmnSettingsGroup& group, const CCmnHighlight& defaultValue)
{
    QByteArray bytes;
    if (group.IsSave())
        bytes = highlight->ToByteArray();
    group.ExchangeByteArray(QString(), &bytes, QByteArray());
    if (!group.IsSave() && !highlight->FromByteArray(bytes))
        *highlight = defaultValue;
}

int CmnPredefinedHighlightCount()
{
    return int(kPredefinedNames.size());
}

// Index 0 and any index outside the list give a highlight with nothing set.
CCmnHighlight CmnPredefinedHighlight(int index)
{
    CCmnHighlight highlight;
    switch (index) {
    case 1:
        highlight.bold = true;
        break;
    case 2:
        highlight.italic = true;
        break;
    case 3:
        highlight.underline = true;
        break;
    case 4:
        highlight.textColour = QColor(Qt::red);
        break;
    case 5:
        highlight.textColour = QColor(Qt::green);
        break;
    case 6:
        highlight.textColour = QColor(Qt::blue);
        break;
    default:
        break;
    }
    return highlight;
}

// The match must be exact: bold and italic together are "Custom". QColor's comparison includes the
// colour model, so a red held as HSV is not "Red" either.
QString CmnHighlightName(const CCmnHighlight& highlight)
{
    for (int index = 0; index < CmnPredefinedHighlightCount(); ++index) {
        if (CmnPredefinedHighlight(index) == highlight)
            return QString::fromLatin1(kPredefinedNames[index]);
    }
    return QStringLiteral("Custom");
}

QString CmnHatchStyleText(int style)
{
    // Indexed by Qt::BrushStyle, from NoBrush (0) to DiagCrossPattern (14), hence the fifteen
    // names in that order.
    static const std::array<const char*, kMaxHatchStyle + 1> names = {
        "None", "Solid", "Extremely Dense", "Very Dense", "Somewhat Dense", "Half Dense", "Somewhat Sparse",
        "Very Sparse", "Extremely Sparse", "Horizontal Lines", "Vertical Lines",
        "Crossing Horizontal and Vertical Lines", "Backward Diagonal Lines", "Forward Diagonal Lines",
        "Crossing Diagonal Lines"};
    if (style < 0 || style > kMaxHatchStyle)
        return QStringLiteral("???");
    return QString::fromLatin1(names[style]);
}

QString CmnColourWord(const QLocale& locale)
{
    return CmnLocaleSpelling(QStringLiteral("Color"), QStringLiteral("Colour"), locale);
}

QString CmnLocaleSpelling(const QString& american, const QString& other, const QLocale& locale)
{
    // The country decides, not the language, so a French locale of Canada gets the American
    // spelling too.
    switch (locale.country()) {
    case QLocale::Canada:
    case QLocale::UnitedStates:
    case QLocale::UnitedStatesMinorOutlyingIslands:
        return american;
    default:
        return other;
    }
}

QPixmap CmnLoadMarkerPixmap(const QString& path)
{
    // Paths starting with ":" are Qt resources and skip the file test; any other path must name an
    // existing file, not a folder.
    if (path.isEmpty() || (!path.startsWith(QLatin1Char(':')) && !QFileInfo(path).isFile()))
        return QPixmap();
    // The size from the picture's header, before its pixels are read.
    const QSize size = QImageReader(path).size();
    // A picture whose size cannot be told from its header is refused like one that is too large;
    // one exactly at the limit is loaded.
    if (!size.isValid() || size.width() > CmnMarkerPixmapMaxSize || size.height() > CmnMarkerPixmapMaxSize)
        return QPixmap();
    return QPixmap(path);
}
