/*
 * Exercises the highlight value type and its helper functions: the byte format, comparison, names,
 * spelling by locale, and the effect on fonts, item data and marker pictures. Most tests build
 * their values with Highlight(), where an invalid QColor means that no colour is set. The stream
 * tests write a value, read it back into a differently filled one and compare; damaged bytes must
 * be refused and leave the target as it was. The picture tests create their files in a temporary
 * folder for each run. The FIFO case needs a POSIX system because of mkfifo.
 */
#include "CmnHighlight.h"

#include <QDataStream>
#include <QFont>
#include <QPixmap>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

class TestCmnHighlight : public QObject
{
    Q_OBJECT

private slots:
    void defaultStreamsAsThreeBytes();
    void streamRoundTrip_data();
    void streamRoundTrip();
    void corruptStreams_data();
    void corruptStreams();
    void equality();
    void names_data();
    void names();
    void hatchStyleText();
    void colourWord_data();
    void colourWord();
    void applyToFont();
    void applyToItemData();
    void markerPixmapReadsOnlyFiles_data();
    void markerPixmapReadsOnlyFiles();
};

namespace {

// Italic and underline are not parameters and keep their defaults; tests that need them set the
// fields directly.
CCmnHighlight Highlight(bool bold, const QColor& text, int hatchStyle, const QColor& hatch, const QString& pixmap)
{
    CCmnHighlight highlight;
    highlight.bold = bold;
    highlight.textColour = text;
    highlight.hatchStyle = hatchStyle;
    highlight.hatchColour = hatch;
    highlight.pixmap = pixmap;
    return highlight;
}

} // namespace

void TestCmnHighlight::defaultStreamsAsThreeBytes()
{
    // The length is passed because the data contains zero bytes; without it QByteArray would stop
    // at the first one and hold a single byte. The three bytes are the version 1, a reserved 0 and
    // the mask of the fields that are set.
    QCOMPARE(CCmnHighlight().ToByteArray(), QByteArray("\x01\x00\x00", 3));
    CCmnHighlight styles;
    // The styles live in the mask alone, with no data after it: 0x23 is 0x01 + 0x02 + 0x20, one
    // bit for each of the three.
    styles.bold = styles.italic = styles.underline = true;
    QCOMPARE(styles.ToByteArray(), QByteArray("\x01\x00\x23", 3));
}

void TestCmnHighlight::streamRoundTrip_data()
{
    QTest::addColumn<CCmnHighlight>("highlight");
    QTest::addColumn<int>("mask");
    QTest::newRow("default") << CCmnHighlight() << 0;
    // A hatch style sets 0x10 only; the hatch colour has a bit of its own, so its absence survives
    // the round trip.
    QTest::newRow("pattern without colour") << Highlight(false, QColor(), 5, QColor(), QString()) << 0x10;
    // 0x5D is 0x01 for bold, 0x04 for the text colour, 0x08 for the hatch colour, 0x10 for the
    // hatch style and 0x40 for the pixmap path.
    QTest::newRow("everything") << Highlight(true, QColor(1, 2, 3), 14, QColor(Qt::cyan), QStringLiteral("m.png"))
                                << 0x5D;
}

void TestCmnHighlight::streamRoundTrip()
{
    QFETCH(CCmnHighlight, highlight);
    QFETCH(int, mask);
    const QByteArray bytes = highlight.ToByteArray();
    // The cast through quint8 keeps the mask in 0 to 255 whether char is signed or not.
    QCOMPARE(int(quint8(bytes.at(2))), mask);
    // The target starts with other values in its fields, so a field that reading fails to reset
    // shows up in the comparison.
    CCmnHighlight back = Highlight(true, Qt::red, 3, Qt::blue, QStringLiteral("old"));
    QVERIFY(back.FromByteArray(bytes));
    QCOMPARE(back, highlight);
    // Equality ignores the hatch colour when there is no hatch style, so its validity is compared
    // separately.
    QCOMPARE(back.hatchColour.isValid(), highlight.hatchColour.isValid());

    // The stream operators follow the stream's own version, as QSettings and QVariant use them.
    QByteArray streamed;
    QDataStream out(&streamed, QIODevice::WriteOnly);
    // Writer and reader must be set to the same version, as Qt types such as QColor and QString
    // are laid out by it; this one is deliberately not the default.
    out.setVersion(QDataStream::Qt_4_0);
    out << highlight;
    QDataStream in(streamed);
    in.setVersion(QDataStream::Qt_4_0);
    CCmnHighlight viaOperator;
    in >> viaOperator;
    QCOMPARE(in.status(), QDataStream::Ok);
    QCOMPARE(viaOperator, highlight);
}

void TestCmnHighlight::corruptStreams_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("version 2") << QByteArray("\x02\x00\x00", 3);
    QTest::newRow("reserved 1") << QByteArray("\x01\x01\x00", 3);
    QTest::newRow("no mask") << QByteArray("\x01\x00", 2);
    // The mask announces a text colour, but the data ends right after it.
    QTest::newRow("colour missing") << QByteArray("\x01\x00\x04", 3);
    // The string claims 8 bytes of UTF-16, four characters, yet only the two bytes of "a" follow.
    QTest::newRow("pixmap cut short") << QByteArray("\x01\x00\x40\x00\x00\x00\x08\x00\x61", 9);
    // Hatch styles run from 0 to 14 in one byte, so 15 and -1 (0xff) are the nearest values
    // outside.
    QTest::newRow("hatch style 15") << QByteArray("\x01\x00\x10\x0f", 4);
    QTest::newRow("hatch style -1") << QByteArray("\x01\x00\x10\xff", 4);
    // A colour of an unknown spec (the first byte of a stored colour) would be kept as it is.
    QTest::newRow("text colour spec -1") << QByteArray::fromHex("010004" "ff" "ffff" "0000" "0000" "0000" "0000");
    // Both colours are complete, with one spec byte and five 16-bit values, so only the spec can
    // cause the refusal. 6 is one past the last QColor::Spec value, ExtendedRgb.
    QTest::newRow("hatch colour spec 6") << QByteArray::fromHex("010008" "06" "ffff" "0000" "0000" "0000" "0000");
}

void TestCmnHighlight::corruptStreams()
{
    QFETCH(QByteArray, bytes);
    // The target differs from a default highlight, so a failed read that merely reset it would be
    // noticed too.
    const CCmnHighlight before = Highlight(true, Qt::red, 0, QColor(), QString());
    CCmnHighlight highlight = before;
    QVERIFY(!highlight.FromByteArray(bytes));
    QCOMPARE(highlight, before);

    // The operator has no return value to signal failure, so it must show in the status of the
    // stream.
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_5_15);
    in >> highlight;
    QVERIFY(in.status() != QDataStream::Ok);
}

void TestCmnHighlight::equality()
{
    // A hatch colour counts only together with a hatch style: red and blue are equal at style 0
    // but differ at style 1.
    QCOMPARE(Highlight(false, QColor(), 0, Qt::red, QString()), Highlight(false, QColor(), 0, Qt::blue, QString()));
    QVERIFY(Highlight(false, QColor(), 1, Qt::red, QString()) != Highlight(false, QColor(), 1, Qt::blue, QString()));
    QVERIFY(Highlight(false, QColor(), 0, QColor(), QStringLiteral("a")) != CCmnHighlight());
    QVERIFY(Highlight(false, Qt::red, 0, QColor(), QString()) != CCmnHighlight());
}

void TestCmnHighlight::names_data()
{
    QTest::addColumn<CCmnHighlight>("highlight");
    QTest::addColumn<QString>("name");
    const QStringList predefined{"None", "Bold", "Italic", "Underline", "Red", "Green", "Blue"};
    // A failing QCOMPARE returns from this function, so the loop does not ask for an index that
    // may not exist.
    QCOMPARE(CmnPredefinedHighlightCount(), predefined.size());
    for (int index = 0; index < predefined.size(); ++index)
        QTest::addRow("predefined %d", index) << CmnPredefinedHighlight(index) << predefined.at(index);
    // The name goes by content, not by origin: a highlight built by hand equals the predefined
    // one. One more style, or the darker Qt::darkGreen, makes it custom.
    QTest::newRow("green") << Highlight(false, QColor(0, 255, 0), 0, QColor(), QString()) << QStringLiteral("Green");
    const QString custom = QStringLiteral("Custom");
    QTest::newRow("bold green") << Highlight(true, QColor(0, 255, 0), 0, QColor(), QString()) << custom;
    QTest::newRow("dark green") << Highlight(false, QColor(Qt::darkGreen), 0, QColor(), QString()) << custom;
}

void TestCmnHighlight::names()
{
    QFETCH(CCmnHighlight, highlight);
    QFETCH(QString, name);
    QCOMPARE(CmnHighlightName(highlight), name);
}

void TestCmnHighlight::hatchStyleText()
{
    QCOMPARE(CmnHatchStyleText(0), QStringLiteral("None"));
    QCOMPARE(CmnHatchStyleText(11), QStringLiteral("Crossing Horizontal and Vertical Lines"));
    QCOMPARE(CmnHatchStyleText(14), QStringLiteral("Crossing Diagonal Lines"));
    // Numbers on either side of the valid range 0 to 14 give a placeholder text.
    QCOMPARE(CmnHatchStyleText(15), QStringLiteral("???"));
    QCOMPARE(CmnHatchStyleText(-1), QStringLiteral("???"));
}

void TestCmnHighlight::colourWord_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("word");
    // The country decides, not the language: French in Canada gets "Color", while English in
    // Britain gets "Colour".
    QTest::newRow("German") << QStringLiteral("de_DE") << QStringLiteral("Colour");
    QTest::newRow("British") << QStringLiteral("en_GB") << QStringLiteral("Colour");
    QTest::newRow("United States") << QStringLiteral("en_US") << QStringLiteral("Color");
    QTest::newRow("Canada") << QStringLiteral("fr_CA") << QStringLiteral("Color");
}

void TestCmnHighlight::colourWord()
{
    QFETCH(QString, locale);
    QFETCH(QString, word);
    QCOMPARE(CmnColourWord(QLocale(locale)), word);
    // The first argument is the spelling for the locales that use "Color", the second for the
    // others, so the word column also tells which one to expect.
    QCOMPARE(CmnLocaleSpelling(QStringLiteral("gray"), QStringLiteral("grey"), QLocale(locale)),
             word == QLatin1String("Color") ? QStringLiteral("gray") : QStringLiteral("grey"));
}

void TestCmnHighlight::applyToFont()
{
    // A highlight only adds styles: its unset italic flag must not clear the italic of the base
    // font.
    QFont base;
    base.setItalic(true);
    CCmnHighlight highlight;
    highlight.bold = true;
    const QFont font = highlight.ApplyToFont(base);
    QVERIFY(font.bold());
    QVERIFY(font.italic());
    QVERIFY(!font.underline());
}

void TestCmnHighlight::applyToItemData()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString markerPath = dir.filePath(QStringLiteral("marker.png"));
    // Unequal sides make a swapped or replaced picture visible in the size checks.
    QPixmap marker(8, 6);
    marker.fill(Qt::magenta);
    QVERIFY(marker.save(markerPath));

    const int role = CCmnHighlight::kHighlightRole;

    // A pixmap alone changes neither the highlight map nor, when it does not load, the decoration.
    QVariant data = QStringLiteral("unchanged");
    Highlight(false, QColor(), 0, QColor(), markerPath).ApplyToItemData(data, role, QFont());
    QCOMPARE(data, QVariant(QStringLiteral("unchanged")));
    // A picture that cannot be loaded must leave the present decoration in place instead of
    // putting an empty pixmap there.
    const CCmnHighlight missingMarker = Highlight(false, QColor(), 0, QColor(), dir.filePath(QStringLiteral("no.png")));
    missingMarker.ApplyToItemData(data, Qt::DecorationRole, QFont());
    QCOMPARE(data, QVariant(QStringLiteral("unchanged")));
    Highlight(false, QColor(), 0, QColor(), markerPath).ApplyToItemData(data, Qt::DecorationRole, QFont());
    QCOMPARE(data.value<QPixmap>().size(), QSize(8, 6));

    // Later highlights add to the map that earlier ones filled.
    QVariant map;
    // The first call turns the empty variant into a map with the text colour; the second adds
    // hatch style and decoration without dropping that colour.
    Highlight(false, Qt::red, 0, QColor(), QString()).ApplyToItemData(map, role, QFont());
    Highlight(false, QColor(), 3, QColor(), markerPath).ApplyToItemData(map, role, QFont());
    const QVariantMap entries = map.toMap();
    QCOMPARE(entries.value(QStringLiteral("TEXTCOLOR")).value<QColor>(), QColor(Qt::red));
    QCOMPARE(entries.value(QStringLiteral("HATCHSTYLE")).toInt(), 3);
    // An invalid hatch colour adds no key at all.
    QVERIFY(!entries.contains(QStringLiteral("HATCHCOLOR")));
    QCOMPARE(entries.value(QStringLiteral("DECORATION")).value<QPixmap>().size(), QSize(8, 6));
    // A later highlight wins for a key that is already there: the hatch style changes from 3 to 4.
    Highlight(false, QColor(), 4, Qt::blue, QString()).ApplyToItemData(map, role, QFont());
    QCOMPARE(map.toMap().value(QStringLiteral("HATCHCOLOR")).value<QColor>(), QColor(Qt::blue));
    QCOMPARE(map.toMap().value(QStringLiteral("HATCHSTYLE")).toInt(), 4);

    // Fonts: an existing font keeps its own styles; otherwise the base font is used.
    QFont existing;
    existing.setUnderline(true);
    QVariant fontData = existing;
    QFont base;
    base.setItalic(true);
    // The variant already holds a font, so the base font and its italic are ignored: the result is
    // bold and underlined.
    Highlight(true, QColor(), 0, QColor(), QString()).ApplyToItemData(fontData, Qt::FontRole, base);
    QVERIFY(fontData.value<QFont>().bold());
    QVERIFY(fontData.value<QFont>().underline());
    QVERIFY(!fontData.value<QFont>().italic());
    // An int is not a font, so the base font is taken, recognisable by its italic.
    QVariant noFont = 5;
    Highlight(true, QColor(), 0, QColor(), QString()).ApplyToItemData(noFont, Qt::FontRole, base);
    QVERIFY(noFont.value<QFont>().italic());

    // With every kind of setting present, a role the highlight does not serve still keeps its
    // value.
    QVariant other = 5;
    Highlight(true, Qt::red, 1, Qt::red, markerPath).ApplyToItemData(other, Qt::DisplayRole, base);
    QCOMPARE(other, QVariant(5));
}

void TestCmnHighlight::markerPixmapReadsOnlyFiles_data()
{
    // Rows name a kind of path, not a path, because the temporary folder exists only while the
    // test function runs.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("loaded");
    QTest::newRow("picture file") << "file" << true;
    QTest::newRow("picture larger than a marker") << "large" << false;
    QTest::newRow("missing") << "missing" << false;
    // Reading it would wait for a writer: refused at once.
    QTest::newRow("FIFO") << "fifo" << false;
    QTest::newRow("folder") << "folder" << false;
    QTest::newRow("empty path") << "empty" << false;
}

void TestCmnHighlight::markerPixmapReadsOnlyFiles()
{
    QFETCH(QString, kind);
    QFETCH(bool, loaded);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The "missing" kind has no branch below, so this path is used without a file behind it.
    QString path = dir.filePath(QStringLiteral("marker.png"));
    if (kind == QLatin1String("file")) {
        QPixmap picture(4, 4);
        picture.fill(Qt::red);
        QVERIFY(picture.save(path, "PNG"));
    } else if (kind == QLatin1String("large")) {
        // One pixel above the limit in width is enough for a refusal, though the file itself is a
        // valid picture.
        QImage picture(CmnMarkerPixmapMaxSize + 1, 4, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QVERIFY(picture.save(path, "PNG"));
    } else if (kind == QLatin1String("fifo")) {
        // mkfifo takes the path as bytes, hence encodeName; 0 means the FIFO was created, without
        // which the row would test a missing file.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == QLatin1String("folder")) {
        path = dir.path();
    } else if (kind == QLatin1String("empty")) {
        path.clear();
    }
    const QPixmap marker = CmnLoadMarkerPixmap(path);
    // A null pixmap is how the loader reports each refusal.
    QCOMPARE(!marker.isNull(), loaded);
    if (loaded)
        QCOMPARE(marker.size(), QSize(4, 4));
}

// QPixmap needs a QGuiApplication, so the variant of the macro without a GUI would not do here.
QTEST_MAIN(TestCmnHighlight)
#include "tst_cmnhighlight.moc"
