#include "CmnViewStates.h"

#include <QByteArray>
#include <QDataStream>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QSplitter>
#include <QWidget>

namespace {

constexpr qint32 kSplitterMarker = 0xff;
constexpr qint32 kSplitterVersion = 1;
constexpr quint32 kGeometryMarker = 0x1D9D0CB;
constexpr quint16 kGeometryVersion = 3;

// The markers of QMainWindow::saveState and of its parts.
constexpr qint32 kMainWindowMarker = 0xff;
constexpr quint8 kDockAreasMarker = 0xfd;
constexpr quint8 kToolBarLinesMarker = 0xfe;
constexpr quint8 kToolBarLinesWithGeometryMarker = 0xfc;
constexpr quint8 kDockSequenceMarker = 0xfc;
constexpr quint8 kDockTabsMarker = 0xfa;
constexpr quint8 kDockWidgetMarker = 0xfb;
constexpr quint8 kDockWidgetFloating = 0x2;
// Left, right, top and bottom.
constexpr qint32 kDockAreaCount = 4;
// Dock areas within dock areas, a level of reading each: no layout nests them so deep.
constexpr int kMaxDockNesting = 16;

bool WithinExtent(qint64 value, int extent)
{
    return value >= 0 && value <= extent;
}

// A stored rectangle as QDataStream writes it (left, top, right, bottom): an empty one, which Qt replaces, or one
// no larger than the desktop whose corners lie near it; in 64 bits, so that no corner can overflow a width.
bool ReadRect(QDataStream& in, int extent)
{
    qint32 left = 0;
    qint32 top = 0;
    qint32 right = 0;
    qint32 bottom = 0;
    in >> left >> top >> right >> bottom;
    const qint64 width = qint64(right) - left + 1;
    const qint64 height = qint64(bottom) - top + 1;
    const qint64 reach = 2 * qint64(extent);
    for (const qint32 corner : {left, top, right, bottom}) {
        if (corner < -reach || corner > reach)
            return false;
    }
    return width <= 0 || height <= 0 || (width <= extent && height <= extent);
}

// A count read from the stream: at most the bytes still to read, each entry taking one at least.
bool CountWithin(QDataStream& in, qint32 count)
{
    return in.status() == QDataStream::Ok && count >= 0 && count <= in.device()->bytesAvailable();
}

// A position or size within a dock area or a toolbar line; -1 for none.
bool WithinArea(qint32 value, int extent)
{
    return value >= -1 && value <= extent;
}

bool ReadDockArea(QDataStream& in, int extent, int nesting);

// A dock area's item: a dock widget by its name, docked or floating, or a nested dock area.
bool ReadDockItem(QDataStream& in, int extent, int nesting)
{
    quint8 marker = 0;
    in >> marker;
    if (marker == kDockWidgetMarker) {
        QString name;
        quint8 flags = 0;
        in >> name >> flags;
        if (flags & kDockWidgetFloating) {
            qint32 x = 0;
            qint32 y = 0;
            qint32 width = 0;
            qint32 height = 0;
            in >> x >> y >> width >> height;
            const qint64 reach = 2 * qint64(extent);
            return x >= -reach && x <= reach && y >= -reach && y <= reach && WithinExtent(width, extent)
                   && WithinExtent(height, extent);
        }
    } else if (marker != kDockSequenceMarker) {
        return false;
    }
    qint32 position = 0;
    qint32 size = 0;
    qint32 unused = 0;
    in >> position >> size >> unused >> unused;
    if (!WithinArea(position, extent) || !WithinArea(size, extent))
        return false;
    return marker == kDockWidgetMarker || ReadDockArea(in, extent, nesting + 1);
}

// A dock area: tabbed (with the index of the tab on top) or side by side, its orientation and its items.
bool ReadDockArea(QDataStream& in, int extent, int nesting)
{
    quint8 marker = 0;
    qint32 currentTab = -1;
    in >> marker;
    if (marker == kDockTabsMarker)
        in >> currentTab;
    else if (marker != kDockSequenceMarker)
        return false;
    quint8 orientation = 0;
    qint32 count = 0;
    in >> orientation >> count;
    if (nesting > kMaxDockNesting || (orientation != Qt::Horizontal && orientation != Qt::Vertical)
        || !CountWithin(in, count) || currentTab < -1 || currentTab >= qMax(count, 1))
        return false;
    for (qint32 i = 0; i < count; ++i) {
        if (!ReadDockItem(in, extent, nesting) || in.status() != QDataStream::Ok)
            return false;
    }
    return true;
}

// The dock areas by their numbers and sizes, the central widget's size and the areas the four corners belong to.
bool ReadDockAreas(QDataStream& in, int extent)
{
    qint32 count = 0;
    in >> count;
    if (!CountWithin(in, count) || count > kDockAreaCount)
        return false;
    for (qint32 i = 0; i < count; ++i) {
        qint32 area = -1;
        qint32 width = -1;
        qint32 height = -1;
        in >> area >> width >> height;
        if (area < 0 || area >= kDockAreaCount || !WithinExtent(width, extent) || !WithinExtent(height, extent)
            || !ReadDockArea(in, extent, 0))
            return false;
    }
    qint32 width = -1;
    qint32 height = -1;
    in >> width >> height;
    if (!WithinExtent(width, extent) || !WithinExtent(height, extent))
        return false;
    for (int corner = 0; corner < 4; ++corner) {
        qint32 area = 0;
        in >> area;
        if (area != Qt::LeftDockWidgetArea && area != Qt::RightDockWidgetArea && area != Qt::TopDockWidgetArea
            && area != Qt::BottomDockWidgetArea)
            return false;
    }
    return in.status() == QDataStream::Ok;
}

// The toolbar lines: each line's area and its toolbars by name, with their positions, sizes and, in the later
// form, their geometries when floating, packed in two words: a floating flag, x and width in the first, y and
// height in the second.
bool ReadToolBarLines(QDataStream& in, bool withGeometry, int extent)
{
    qint32 lines = 0;
    in >> lines;
    if (!CountWithin(in, lines))
        return false;
    for (qint32 line = 0; line < lines; ++line) {
        qint32 area = -1;
        qint32 count = 0;
        in >> area >> count;
        if (area < 0 || area >= kDockAreaCount || !CountWithin(in, count))
            return false;
        for (qint32 i = 0; i < count; ++i) {
            QString name;
            quint8 shownAndOrientation = 0;
            qint32 position = 0;
            qint32 size = 0;
            in >> name >> shownAndOrientation >> position >> size;
            if (withGeometry) {
                quint32 first = 0;
                quint32 second = 0;
                in >> first >> second;
                if ((first & 1) && (!WithinExtent(first >> 17, extent) || !WithinExtent(second >> 16, extent)))
                    return false;
            }
            if (in.status() != QDataStream::Ok || !WithinArea(position, extent) || !WithinArea(size, extent))
                return false;
        }
    }
    return true;
}

} // namespace

int CmnLargestViewExtent()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return QWIDGETSIZE_MAX;
    const QSize desktop = screen->virtualSize();
    return qMax(desktop.width(), desktop.height());
}

bool CmnRestoreSplitterState(QSplitter* splitter, const QByteArray& state)
{
    // QSplitter::saveState: marker, version, the widgets' sizes, whether children collapse, the handle width (-1
    // for the style's), opaque resizing, the orientation and, from version 1, whether opaque resizing was set.
    QDataStream in(state);
    qint32 marker = 0;
    qint32 version = -1;
    quint32 count = 0;
    in >> marker >> version >> count;
    if (in.status() != QDataStream::Ok || marker != kSplitterMarker || version < 0 || version > kSplitterVersion
        || count != quint32(splitter->count()))
        return false;
    const int extent = CmnLargestViewExtent();
    for (quint32 i = 0; i < count; ++i) {
        qint32 size = -1;
        in >> size;
        if (!WithinExtent(size, extent))
            return false;
    }
    bool collapsible = false;
    qint32 handleWidth = 0;
    bool opaqueResize = false;
    qint32 orientation = 0;
    in >> collapsible >> handleWidth >> opaqueResize >> orientation;
    if (version >= 1) {
        bool opaqueResizeSet = false;
        in >> opaqueResizeSet;
    }
    if (in.status() != QDataStream::Ok || !in.atEnd() || handleWidth > extent
        || orientation != splitter->orientation())
        return false;
    return splitter->restoreState(state);
}

bool CmnRestoreGeometry(QWidget* window, const QByteArray& geometry)
{
    // QWidget::saveGeometry: marker, major and minor version, the frame and normal geometries, the screen's
    // number, the maximized and full-screen flags, from version 2 the screen's width and from version 3 the
    // geometry.
    QDataStream in(geometry);
    in.setVersion(QDataStream::Qt_4_0);
    quint32 marker = 0;
    quint16 major = 0;
    quint16 minor = 0;
    in >> marker >> major >> minor;
    if (in.status() != QDataStream::Ok || marker != kGeometryMarker || major < 1 || major > kGeometryVersion)
        return false;
    const int extent = CmnLargestViewExtent();
    if (!ReadRect(in, extent) || !ReadRect(in, extent))
        return false;
    qint32 screen = -1;
    quint8 maximized = 0;
    quint8 fullScreen = 0;
    in >> screen >> maximized >> fullScreen;
    if (screen < 0)
        return false;
    if (major >= 2) {
        qint32 screenWidth = -1;
        in >> screenWidth;
        if (!WithinExtent(screenWidth, extent))
            return false;
    }
    if (major >= 3 && !ReadRect(in, extent))
        return false;
    return in.status() == QDataStream::Ok && in.atEnd() && window->restoreGeometry(geometry);
}

bool CmnRestoreMainWindowState(QMainWindow* window, const QByteArray& state, int version)
{
    // QMainWindow::saveState: marker, version, then the dock areas' and the toolbar lines' parts, each opened by
    // its marker.
    QDataStream in(state);
    qint32 marker = 0;
    qint32 storedVersion = 0;
    in >> marker >> storedVersion;
    if (in.status() != QDataStream::Ok || marker != kMainWindowMarker || storedVersion != version)
        return false;
    const int extent = CmnLargestViewExtent();
    while (!in.atEnd()) {
        quint8 part = 0;
        in >> part;
        const bool read = part == kDockAreasMarker ? ReadDockAreas(in, extent)
                          : part == kToolBarLinesMarker || part == kToolBarLinesWithGeometryMarker
                              ? ReadToolBarLines(in, part == kToolBarLinesWithGeometryMarker, extent)
                              : false;
        if (!read || in.status() != QDataStream::Ok)
            return false;
    }
    return window->restoreState(state, version);
}
