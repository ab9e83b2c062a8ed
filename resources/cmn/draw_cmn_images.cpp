// Draws the framework's marker pixmaps and tool-button icons and writes cmn.qrc beside them.
// Not part of the build: run it after changing a drawing, from this folder:
//   g++ -std=c++17 -fPIC draw_cmn_images.cpp $(pkg-config --cflags --libs Qt5Gui) -o /tmp/draw_cmn_images
//   QT_QPA_PLATFORM=offscreen /tmp/draw_cmn_images .
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>
#include <QtMath>

#include <functional>

namespace {

// One colour scheme for the marker drawings. The name becomes the first part of the PNG's file
// name, fill paints the interior and edge the outline.
struct Shade
{
    const char* name;
    QColor fill;
    QColor edge;
};

// DrawSingles picks blue, green and red from here by index (0, 1 and 5), so inserting or
// reordering entries changes the colours of its pictures. Each entry yields nine markers and four
// arrows, so the six shades give 78 files.
const Shade kShades[] = {
    {"blue", QColor(0x3A, 0x78, 0xD8), QColor(0x1B, 0x3F, 0x82)},
    {"green", QColor(0x3C, 0xAA, 0x3C), QColor(0x1C, 0x5E, 0x1C)},
    {"grey", QColor(0x9A, 0x9A, 0x9A), QColor(0x55, 0x55, 0x55)},
    {"orange", QColor(0xF4, 0x96, 0x1E), QColor(0x9C, 0x55, 0x08)},
    {"purple", QColor(0x8E, 0x4C, 0xC4), QColor(0x4E, 0x22, 0x74)},
    {"red", QColor(0xDC, 0x32, 0x2C), QColor(0x7E, 0x14, 0x10)},
};

using Drawing = std::function<void(QPainter&, double w, double h, const Shade&)>;

// Save appends here in drawing order and WriteQrc reads the list afterwards, so a picture is in
// cmn.qrc only if it was drawn in the same run.
QStringList pixmapFiles;
QStringList toolButtonFiles;

// Paints one picture through the callback and records its bare file name, without the folder,
// because WriteQrc adds the subfolder itself. The callback runs before Save returns, so callers
// may capture locals by reference.
void Save(const QString& folder, const QString& file, int w, int h, const std::function<void(QPainter&)>& draw,
          QStringList& list)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels; without this the background would be garbage
    // instead of see-through.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
    // The painter is still in scope here, so it is ended explicitly to finish the drawing before
    // the image is written.
    p.end();
    image.save(folder + "/" + file);
    list.append(file);
}

// Saves the same shape once per shade, under names such as blue-block-16x16.png. The drawing gets
// the size as doubles, so that w / 2 of a 13-pixel marker is 6.5 and not 6.
void Marker(const QString& dir, const QString& shape, int w, int h, const Drawing& draw)
{
    for (const Shade& shade : kShades)
        Save(dir, QString("%1-%2-%3x%4.png").arg(shade.name, shape).arg(w).arg(h), w, h,
             [&](QPainter& p) { draw(p, w, h, shade); }, pixmapFiles);
}

// Places points * 2 corners at equal angles, alternating between the outer and the inner radius.
// With 5 points the step is 36 degrees: corner 0 is an outer one at -90 degrees, which is straight
// up because y grows downwards, and corner 1 an inner one at -54.
QPainterPath Star(QPointF centre, double outer, double inner, int points)
{
    QPainterPath path;
    for (int i = 0; i < points * 2; ++i)
    {
        const double r = i % 2 ? inner : outer;
        const double a = -M_PI / 2 + i * M_PI / points;
        const QPointF q = centre + QPointF(r * std::cos(a), r * std::sin(a));
        // The first corner must be a moveTo; a lineTo would start the outline at the origin.
        i ? path.lineTo(q) : path.moveTo(q);
    }
    path.closeSubpath();
    return path;
}

// Joins the points in the order given and closes the outline back to the first, so callers don't
// repeat that point. An empty list gives an empty path.
QPainterPath Polygon(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    bool first = true;
    for (const QPointF& q : points)
    {
        first ? path.moveTo(q) : path.lineTo(q);
        first = false;
    }
    path.closeSubpath();
    return path;
}

// The outline is 1 wide and centred on the path, half a unit to each side. This is why the shapes
// mostly use coordinates ending in .5: an edge at x = 1.5 covers exactly the pixel column from 1
// to 2. A shape needs at least half a unit of margin or its outline is cut off.
void Fill(QPainter& p, const QPainterPath& path, const Shade& s)
{
    p.setPen(QPen(s.edge, 1));
    p.setBrush(s.fill);
    p.drawPath(path);
}

// The drawings work in pixels and many coordinates are fixed numbers, so changing a marker's size
// in its Marker call usually means changing its coordinates too.
void DrawMarkers(const QString& dir)
{
    Marker(dir, "block", 16, 16, [](QPainter& p, double w, double h, const Shade& s) {
        QPainterPath path;
        path.addRoundedRect(QRectF(1.5, 1.5, w - 3, h - 3), 2, 2);
        Fill(p, path, s);
    });
    Marker(dir, "bullet", 9, 9, [](QPainter& p, double w, double h, const Shade& s) {
        QPainterPath path;
        path.addEllipse(QRectF(0.5, 0.5, w - 1, h - 1));
        Fill(p, path, s);
    });
    // Subtracting the hole from the path leaves it transparent and gives it an outline of its own;
    // painting a disc over the tag would do neither.
    Marker(dir, "label", 14, 14, [](QPainter& p, double, double, const Shade& s) {
        QPainterPath path = Polygon({{1.5, 3.5}, {8.5, 3.5}, {12.5, 7}, {8.5, 10.5}, {1.5, 10.5}});
        QPainterPath hole;
        hole.addEllipse(QPointF(8.5, 7), 1.2, 1.2);
        Fill(p, path.subtracted(hole), s);
    });
    Marker(dir, "marker", 13, 13, [](QPainter& p, double w, double, const Shade& s) {
        QPainterPath pin;
        pin.addEllipse(QPointF(w / 2, 4.8), 4, 4);
        // The round head ends at y = 8.8 and the point starts at 6.8. Uniting the overlapping
        // shapes keeps the outline from crossing the pin where they meet.
        pin = pin.united(Polygon({{w / 2 - 3.2, 6.8}, {w / 2 + 3.2, 6.8}, {w / 2, 12.5}}));
        QPainterPath hole;
        hole.addEllipse(QPointF(w / 2, 4.8), 1.5, 1.5);
        Fill(p, pin.subtracted(hole), s);
    });
    Marker(dir, "plus", 16, 16, [](QPainter& p, double, double, const Shade& s) {
        Fill(p, Polygon({{6, 1.5}, {10, 1.5}, {10, 6}, {14.5, 6}, {14.5, 10}, {10, 10}, {10, 14.5}, {6, 14.5},
                         {6, 10}, {1.5, 10}, {1.5, 6}, {6, 6}}), s);
    });
    // The bar has the length (1.5 to 14.5) and the thickness (4) of the horizontal arm of the
    // plus, so the two match as a pair.
    Marker(dir, "minus", 16, 6, [](QPainter& p, double, double, const Shade& s) {
        QPainterPath path;
        path.addRect(QRectF(1.5, 1, 13, 4));
        Fill(p, path, s);
    });
    // The centre lies below the middle because a five-pointed star reaches less far down than up:
    // the top is at 7.6 - 6.5 = 1.1 and the lowest tips at about 12.9, which centres it in 14
    // pixels.
    Marker(dir, "star", 14, 14, [](QPainter& p, double w, double, const Shade& s) {
        Fill(p, Star(QPointF(w / 2, 7.6), 6.5, 2.7, 5), s);
    });
    // Drawn without an outline, hence not through Fill. The ellipses share one path with the
    // default odd-even fill, so they must stay apart: an overlap would become a hole.
    Marker(dir, "paw", 15, 14, [](QPainter& p, double, double, const Shade& s) {
        QPainterPath path;
        path.addEllipse(QPointF(7.5, 9.8), 3.4, 3);
        path.addEllipse(QPointF(2.6, 6.2), 1.6, 2);
        path.addEllipse(QPointF(5.6, 3.2), 1.6, 2.1);
        path.addEllipse(QPointF(9.4, 3.2), 1.6, 2.1);
        path.addEllipse(QPointF(12.4, 6.2), 1.6, 2);
        p.setPen(Qt::NoPen);
        p.setBrush(s.fill);
        p.drawPath(path);
    });
    // The discs are painted from the largest to the smallest, each covering the middle of the one
    // before. What stays visible of the fill colour is the ring between radii 4.2 and 2.2.
    Marker(dir, "target", 14, 14, [](QPainter& p, double, double, const Shade& s) {
        p.setPen(QPen(s.edge, 1));
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(7, 7), 6.2, 6.2);
        p.setBrush(s.fill);
        p.drawEllipse(QPointF(7, 7), 4.2, 4.2);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(7, 7), 2.2, 2.2);
        p.setBrush(s.edge);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(7, 7), 1, 1);
    });
}

void DrawArrows(const QString& dir)
{
    for (const Shade& shade : kShades)
    {
        // Each triangle has a base of 10 units and its tip 5 units away. With the half-unit
        // outline on both sides this fills 11 by 6 pixels, or 6 by 11 for the sideways arrows.
        const struct
        {
            const char* name;
            int w, h;
            QPainterPath path;
        } arrows[] = {
            {"uparrow", 11, 6, Polygon({{0.5, 5.5}, {5.5, 0.5}, {10.5, 5.5}})},
            {"downarrow", 11, 6, Polygon({{0.5, 0.5}, {10.5, 0.5}, {5.5, 5.5}})},
            {"leftarrow", 6, 11, Polygon({{5.5, 0.5}, {5.5, 10.5}, {0.5, 5.5}})},
            {"rightarrow", 6, 11, Polygon({{0.5, 0.5}, {5.5, 5.5}, {0.5, 10.5}})},
        };
        for (const auto& arrow : arrows)
            Save(dir, QString("%1-%2-%3x%4.png").arg(shade.name, arrow.name).arg(arrow.w).arg(arrow.h), arrow.w,
                 arrow.h, [&](QPainter& p) { Fill(p, arrow.path, shade); }, pixmapFiles);
    }
}

// Pictures that exist in one colouring only, so their file names are written out instead of being
// built from a shade.
void DrawSingles(const QString& dir)
{
    const Shade& green = kShades[1];
    const Shade& red = kShades[5];
    const Shade& blue = kShades[0];
    Save(dir, "green-tick-12x12.png", 12, 12, [&](QPainter& p) {
        // The stroke itself is the shape, so it takes the fill colour. Its round ends reach 1.2
        // beyond the points: the right end at 10.2 comes to 11.4, inside the 12 pixels.
        p.setPen(QPen(green.fill, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({{1.8, 6.5}, {4.6, 9.6}, {10.2, 2.2}}));
    }, pixmapFiles);
    Save(dir, "red-cross-12x12.png", 12, 12, [&](QPainter& p) {
        p.setPen(QPen(red.fill, 2.4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(2.2, 2.2), QPointF(9.8, 9.8));
        p.drawLine(QPointF(9.8, 2.2), QPointF(2.2, 9.8));
    }, pixmapFiles);
    Save(dir, "information-10x9.png", 10, 9, [&](QPainter& p) {
        p.setPen(QPen(blue.edge, 1));
        p.setBrush(blue.fill);
        p.drawEllipse(QRectF(0.5, 0.0, 8.8, 8.8));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(4.9, 2.2), 0.9, 0.9);
        p.drawRect(QRectF(4.1, 3.6, 1.6, 3.8));
    }, pixmapFiles);
    Save(dir, "rainbow-14x14.png", 14, 14, [&](QPainter& p) {
        const QColor bands[] = {QColor(0xE0, 0x30, 0x30), QColor(0xF4, 0x96, 0x1E), QColor(0xF0, 0xD8, 0x20),
                                QColor(0x3C, 0xAA, 0x3C), QColor(0x3A, 0x78, 0xD8), QColor(0x8E, 0x4C, 0xC4)};
        for (int i = 0; i < 6; ++i)
        {
            p.setPen(QPen(bands[i], 1.1, Qt::SolidLine, Qt::FlatCap));
            // The radii run from 6.4 down to 1.15 in steps of 1.05. The pen is 1.1 wide, so
            // neighbouring bands overlap slightly and no gap shows between them.
            const double r = 6.4 - i * 1.05;
            // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock, so
            // 0 with a span of 180 * 16 is the upper half circle.
            p.drawArc(QRectF(7 - r, 11 - r, 2 * r, 2 * r), 0, 180 * 16);
        }
    }, pixmapFiles);
    auto face = [&](QPainter& p, bool happy) {
        p.setPen(QPen(QColor(0x9C, 0x7A, 0x08), 1));
        p.setBrush(QColor(0xF8, 0xD8, 0x30));
        p.drawEllipse(QRectF(0.5, 0.5, 11, 11));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x40, 0x30, 0x10));
        p.drawEllipse(QPointF(4, 4.6), 0.9, 1.1);
        p.drawEllipse(QPointF(8, 4.6), 0.9, 1.1);
        p.setPen(QPen(QColor(0x40, 0x30, 0x10), 1, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // The smile runs from 200 to 340 degrees, the bottom of its ellipse, and the frown from 20
        // to 160, the top. The frown's box sits lower so that both mouths land in the same part of
        // the face.
        if (happy)
            p.drawArc(QRectF(3.2, 4.2, 5.6, 4.6), 200 * 16, 140 * 16);
        else
            p.drawArc(QRectF(3.2, 7.6, 5.6, 4.6), 20 * 16, 140 * 16);
    };
    Save(dir, "smiley-12x12.png", 12, 12, [&](QPainter& p) { face(p, true); }, pixmapFiles);
    Save(dir, "unhappy-12x12.png", 12, 12, [&](QPainter& p) { face(p, false); }, pixmapFiles);
    Save(dir, "stopsign-16x16.png", 16, 16, [&](QPainter& p) {
        QPainterPath octagon;
        for (int i = 0; i < 8; ++i)
        {
            // Starting at 22.5 degrees instead of 0 puts flat sides, not corners, at the top,
            // bottom, left and right.
            const double a = M_PI / 8 + i * M_PI / 4;
            const QPointF q(8 + 7.4 * std::cos(a), 8 + 7.4 * std::sin(a));
            i ? octagon.lineTo(q) : octagon.moveTo(q);
        }
        octagon.closeSubpath();
        Fill(p, octagon, red);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(3.5, 6.8, 9, 2.4));
    }, pixmapFiles);
    auto thumb = [&](QPainter& p, bool up) {
        if (!up)
        {
            // Together the two calls map y to 15 - y, where 15 is the picture's height, so the
            // thumb's tip at 1.2 moves to 13.8. x is unchanged and the cuff stays on the left.
            p.translate(0, 15);
            p.scale(1, -1);
        }
        QPainterPath hand;
        hand.addRoundedRect(QRectF(4.5, 6.5, 8, 7.5), 1.5, 1.5);
        hand = hand.united(Polygon({{4.5, 7.5}, {6.5, 1.2}, {8.6, 1.6}, {8.4, 6.8}}));
        const Shade& shade = up ? green : red;
        p.setBrush(shade.fill);
        p.setPen(QPen(shade.edge, 1));
        p.drawPath(hand.simplified());
        p.setBrush(shade.edge);
        p.setPen(Qt::NoPen);
        p.drawRect(QRectF(0.8, 7, 3, 7));
    };
    Save(dir, "thumbsup-14x15.png", 14, 15, [&](QPainter& p) { thumb(p, true); }, pixmapFiles);
    Save(dir, "thumbsdown-14x15.png", 14, 15, [&](QPainter& p) { thumb(p, false); }, pixmapFiles);
}

// Tool-button icons are drawn on a 24-unit grid and scaled to each size.
void Icon(const QString& dir, const QString& base, const std::function<void(QPainter&)>& draw)
{
    for (int size : {24, 32})
        Save(dir, QString("%1-%2.png").arg(base).arg(size), size, size, [&](QPainter& p) {
            // Pen widths scale along with the shapes: at 32 pixels the factor is 1.33, so a line
            // of width 1 becomes 1.33 pixels wide.
            p.scale(size / 24.0, size / 24.0);
            draw(p);
        }, toolButtonFiles);
}

const QColor kInk(0x33, 0x44, 0x55);
const QColor kPaper(0xFC, 0xFC, 0xF8);
const QColor kAccent(0x3A, 0x78, 0xD8);

void Page(QPainter& p, const QRectF& r)
{
    p.setPen(QPen(kInk, 1));
    p.setBrush(kPaper);
    p.drawRect(r);
    p.setPen(QPen(QColor(0xA8, 0xB4, 0xC0), 1));
    for (double y = r.top() + 3; y < r.bottom() - 2; y += 2.5)
        p.drawLine(QPointF(r.left() + 2.5, y), QPointF(r.right() - 2.5, y));
}

void Arrow(QPainter& p, bool right, bool bar)
{
    p.save();
    if (!right)
    {
        // Mirrors the right-hand drawing with x becoming 24 - x, so the tip at 19.5 moves to 4.5
        // and the bar lands at the left edge.
        p.translate(24, 0);
        p.scale(-1, 1);
    }
    p.setPen(QPen(kAccent.darker(160), 1));
    p.setBrush(kAccent);
    p.drawPath(Polygon({{5, 9}, {12, 9}, {12, 4.5}, {19.5, 12}, {12, 19.5}, {12, 15}, {5, 15}}));
    if (bar)
        p.drawRect(QRectF(19.5, 4.5, 2.5, 15));
    p.restore();
}

void Magnifier(QPainter& p, bool plus)
{
    p.setPen(QPen(kInk, 2.2, Qt::SolidLine, Qt::RoundCap));
    // The handle goes first so that the lens, painted over it, hides its rounded inner end.
    p.drawLine(QPointF(15, 15), QPointF(21, 21));
    p.setPen(QPen(kInk, 1.6));
    p.setBrush(QColor(0xDD, 0xEE, 0xFF));
    p.drawEllipse(QPointF(10, 10), 6.5, 6.5);
    p.setPen(QPen(kAccent.darker(130), 1.8, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(6.5, 10), QPointF(13.5, 10));
    if (plus)
        p.drawLine(QPointF(10, 6.5), QPointF(10, 13.5));
}

// Painted from back to front: the body covers the foot of the upper sheet, and the lower sheet
// then covers part of the body.
void Printer(QPainter& p)
{
    p.setPen(QPen(kInk, 1));
    p.setBrush(kPaper);
    p.drawRect(QRectF(6.5, 2.5, 11, 8));
    p.setBrush(QColor(0x9A, 0xA4, 0xB0));
    p.drawRoundedRect(QRectF(2.5, 9.5, 19, 8), 1.5, 1.5);
    p.setBrush(kPaper);
    p.drawRect(QRectF(6.5, 14.5, 11, 7));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x3C, 0xAA, 0x3C));
    p.drawEllipse(QPointF(18.5, 12), 1, 1);
}

void DoubleArrow(QPainter& p, bool horizontal)
{
    p.save();
    if (!horizontal)
    {
        // Qt applies the last call to the points first: the centre of the grid moves to the
        // origin, the shape turns, and it moves back. The left tip (5, 12) ends at (12, 5), the
        // top.
        p.translate(12, 12);
        p.rotate(90);
        p.translate(-12, -12);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(kAccent);
    p.drawPath(Polygon({{5, 12}, {9, 8.5}, {9, 11}, {15, 11}, {15, 8.5}, {19, 12}, {15, 15.5}, {15, 13}, {9, 13},
                        {9, 15.5}}));
    p.restore();
}

// Each of the 18 names gives two files, one per size. Icons that combine helpers depend on the
// order of calls, since later shapes cover earlier ones.
void DrawToolButtons(const QString& dir)
{
    Icon(dir, "go-next", [](QPainter& p) { Arrow(p, true, false); });
    Icon(dir, "go-previous", [](QPainter& p) { Arrow(p, false, false); });
    Icon(dir, "go-last", [](QPainter& p) { Arrow(p, true, true); });
    Icon(dir, "go-first", [](QPainter& p) { Arrow(p, false, true); });
    Icon(dir, "zoom-in", [](QPainter& p) { Magnifier(p, true); });
    Icon(dir, "zoom-out", [](QPainter& p) { Magnifier(p, false); });
    Icon(dir, "fit-width", [](QPainter& p) {
        Page(p, QRectF(2.5, 4.5, 19, 15));
        DoubleArrow(p, true);
    });
    Icon(dir, "fit-page", [](QPainter& p) {
        Page(p, QRectF(5.5, 2.5, 13, 19));
        DoubleArrow(p, false);
    });
    Icon(dir, "layout-portrait", [](QPainter& p) { Page(p, QRectF(6.5, 2.5, 11, 19)); });
    Icon(dir, "layout-landscape", [](QPainter& p) { Page(p, QRectF(2.5, 6.5, 19, 11)); });
    Icon(dir, "view-page-one", [](QPainter& p) { Page(p, QRectF(6.5, 3.5, 11, 17)); });
    Icon(dir, "view-page-sided", [](QPainter& p) {
        Page(p, QRectF(1.5, 4.5, 10, 15));
        Page(p, QRectF(12.5, 4.5, 10, 15));
    });
    Icon(dir, "view-page-multi", [](QPainter& p) {
        for (double x : {2.5, 13.5})
            for (double y : {2.5, 13.5})
                Page(p, QRectF(x, y, 8, 8));
    });
    Icon(dir, "print", [](QPainter& p) { Printer(p); });
    Icon(dir, "printpreview", [](QPainter& p) {
        Page(p, QRectF(3.5, 2.5, 13, 18));
        // The page is drawn before this because the transform applies to everything after it. The
        // lens centre at 10 moves to 6 + 0.75 * 10 = 13.5, over the lower right of the page.
        p.translate(6, 6);
        p.scale(0.75, 0.75);
        Magnifier(p, false);
    });
    Icon(dir, "page-setup", [](QPainter& p) {
        Page(p, QRectF(3.5, 2.5, 13, 18));
        p.setPen(QPen(kInk, 1));
        p.setBrush(QColor(0xF4, 0x96, 0x1E));
        // Eight points with radii as close as 5.5 and 3.5 read as a gear wheel; the paper-coloured
        // disc below makes its hub.
        p.drawPath(Star(QPointF(17, 17), 5.5, 3.5, 8));
        p.setBrush(kPaper);
        p.drawEllipse(QPointF(17, 17), 1.8, 1.8);
    });
    Icon(dir, "margins", [](QPainter& p) {
        Page(p, QRectF(4.5, 2.5, 15, 19));
        p.setPen(QPen(kAccent, 1, Qt::DashLine));
        // Page leaves its paper brush set; without clearing it the dashed rectangle would be
        // filled and hide the ruled lines.
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(7.5, 5.5, 9, 13));
    });
    Icon(dir, "floppydisk", [](QPainter& p) {
        p.setPen(QPen(kInk, 1));
        p.setBrush(kAccent);
        p.drawPath(Polygon({{3.5, 3.5}, {18, 3.5}, {20.5, 6}, {20.5, 20.5}, {3.5, 20.5}}));
        p.setBrush(QColor(0xE8, 0xEC, 0xF0));
        p.drawRect(QRectF(7.5, 3.5, 9, 6));
        p.setBrush(kPaper);
        p.drawRect(QRectF(6.5, 12.5, 11, 8));
        p.setBrush(kInk);
        p.drawRect(QRectF(13.5, 4.5, 2, 4));
    });
}

// Lists the files under two resource prefixes. The alias is the bare file name, so a marker is
// reached as :/cmn/pixmaps/blue-block-16x16.png. The file is rewritten whole on each run, so
// entries added by hand are lost.
void WriteQrc(const QString& dir)
{
    QFile file(dir + "/cmn.qrc");
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return;
    QTextStream out(&file);
    out << "<!-- Written by draw_cmn_images.cpp. -->\n<RCC>\n";
    out << "  <qresource prefix=\"/cmn/pixmaps\">\n";
    for (const QString& f : qAsConst(pixmapFiles))
        out << "    <file alias=\"" << f << "\">pixmaps/" << f << "</file>\n";
    out << "  </qresource>\n  <qresource prefix=\"/cmn/toolbuttons\">\n";
    for (const QString& f : qAsConst(toolButtonFiles))
        out << "    <file alias=\"" << f << "\">toolbuttons/" << f << "</file>\n";
    out << "  </qresource>\n</RCC>\n";
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    // QImage::save doesn't create folders, so both must exist before the first drawing. Folders
    // already there are kept.
    QDir().mkpath(dir + "/pixmaps");
    QDir().mkpath(dir + "/toolbuttons");
    DrawMarkers(dir + "/pixmaps");
    DrawArrows(dir + "/pixmaps");
    DrawSingles(dir + "/pixmaps");
    DrawToolButtons(dir + "/toolbuttons");
    // Must come last, when the drawing calls have filled both file lists.
    WriteQrc(dir);
    return 0;
}
