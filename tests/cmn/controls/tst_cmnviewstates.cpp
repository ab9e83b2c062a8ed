// Stored view states from a settings file that may be damaged: a splitter's state, a window's geometry and a main
// window's docks and toolbars are restored only when their length, counts and extents hold together.

#include "CmnViewStates.h"

#include <QDataStream>
#include <QDockWidget>
#include <QLabel>
#include <QMainWindow>
#include <QScreen>
#include <QSplitter>
#include <QToolBar>
#include <QtTest>

#include <functional>

namespace {

// A splitter state laid out as QSplitter::saveState lays it out; the count of sizes may differ from the sizes
// that follow it.
QByteArray SplitterState(const QList<int>& sizes, qint32 handleWidth, qint32 orientation, quint32 count,
                         qint32 marker = 0xff, qint32 version = 1)
{
    QByteArray state;
    QDataStream out(&state, QIODevice::WriteOnly);
    // The count is written as given, not taken from the list, so a row can announce more sizes
    // than follow.
    out << marker << version << count;
    for (int size : sizes)
        out << qint32(size);
    out << true << handleWidth << true << orientation;
    // Version 0 ends after the orientation; the last flag exists from version 1 on, which makes
    // the older state one byte shorter.
    if (version >= 1)
        out << false;
    return state;
}

// The well-formed case: the count matches the sizes, with the default marker and version.
QByteArray SplitterState(const QList<int>& sizes, qint32 handleWidth, qint32 orientation = Qt::Horizontal)
{
    return SplitterState(sizes, handleWidth, orientation, quint32(sizes.size()));
}

// Corners are inclusive, as in QRect: left 10 and right 409 make a width of 400.
struct StoredRect
{
    qint32 left;
    qint32 top;
    qint32 right;
    qint32 bottom;
};

// A geometry laid out as QWidget::saveGeometry lays it out, version 3.
QByteArray Geometry(const StoredRect& frame, qint32 screen = 0, qint32 screenWidth = 800, quint32 marker = 0x1D9D0CB)
{
    QByteArray geometry;
    QDataStream out(&geometry, QIODevice::WriteOnly);
    // Fixes the stream format to the one saveGeometry uses, whatever the default of the Qt in use.
    out.setVersion(QDataStream::Qt_4_0);
    out << marker << quint16(3) << quint16(0);
    // The client area inside the frame: the frame 10, 10, 409, 309 gives 12, 30, 407, 307.
    const StoredRect inner{frame.left + 2, frame.top + 20, frame.right - 2, frame.bottom - 2};
    for (const StoredRect& rect : {frame, inner})
        out << rect.left << rect.top << rect.right << rect.bottom;
    // The two zero bytes say that the window is neither maximized nor full screen.
    out << screen << quint8(0) << quint8(0) << screenWidth;
    out << inner.left << inner.top << inner.right << inner.bottom;
    return geometry;
}

// A main window with two dock widgets and two toolbars, all named, as QMainWindow::saveState needs them.
class CDockedWindow : public QMainWindow
{
public:
    CDockedWindow()
    {
        setCentralWidget(new QLabel(QStringLiteral("central")));
        // Loops over the addresses of the members so that it can fill them in; the object names
        // differ because a saved state finds its docks by name.
        for (QDockWidget** dock : {&first, &second}) {
            *dock = new QDockWidget(this);
            (*dock)->setObjectName(dock == &first ? QStringLiteral("first") : QStringLiteral("second"));
            (*dock)->setWidget(new QLabel((*dock)->objectName()));
            addDockWidget(Qt::BottomDockWidgetArea, *dock);
        }
        tools = addToolBar(QStringLiteral("tools"));
        tools->setObjectName(QStringLiteral("tools"));
        tools->addAction(QStringLiteral("one"));
        more = addToolBar(QStringLiteral("more"));
        more->setObjectName(QStringLiteral("more"));
        more->addAction(QStringLiteral("two"));
        resize(400, 300);
    }

    // Plain pointers for the tests: the window is the parent of these widgets and deletes them.
    QDockWidget* first = nullptr;
    QDockWidget* second = nullptr;
    QToolBar* tools = nullptr;
    QToolBar* more = nullptr;
};

using CArrangement = std::function<void(CDockedWindow&)>;

// Whether every dock widget and toolbar of the window lies within the desktop.
bool DocksWithinDesktop(const QMainWindow& window)
{
    const int extent = CmnLargestViewExtent();
    // The search covers all descendants, and a floating dock is still a child of the window, so it
    // is measured as well.
    for (const QWidget* widget : window.findChildren<QWidget*>()) {
        if ((qobject_cast<const QDockWidget*>(widget) || qobject_cast<const QToolBar*>(widget))
            && (widget->width() > extent || widget->height() > extent))
            return false;
    }
    return true;
}

} // namespace

// Both types serve as test data columns, which QVariant can carry only once they are declared, and
// the macro has to stand outside any namespace.
Q_DECLARE_METATYPE(QList<int>)
Q_DECLARE_METATYPE(CArrangement)

class TestCmnViewStates : public QObject
{
    Q_OBJECT

private slots:
    void largestExtentIsTheDesktops();
    void splitterState_data();
    void splitterState();
    void splitterStateItSaved();
    void geometry_data();
    void geometry();
    void geometryItSaved();
    void mainWindowState_data();
    void mainWindowState();
    void damagedMainWindowState_data();
    void damagedMainWindowState();
};

void TestCmnViewStates::largestExtentIsTheDesktops()
{
    const QSize desktop = QGuiApplication::primaryScreen()->virtualSize();
    // On a desktop of several screens the extent is the longer side of all of them together, not
    // of one screen.
    QCOMPARE(CmnLargestViewExtent(), qMax(desktop.width(), desktop.height()));
}

void TestCmnViewStates::splitterState_data()
{
    QTest::addColumn<QByteArray>("state");
    QTest::addColumn<bool>("restored");
    QTest::addColumn<QList<int>>("sizes");

    const int extent = CmnLargestViewExtent();
    // The sizes splitterState sets before restoring; a refused state must leave them alone.
    const QList<int> unchanged{100, 100};
    // A handle width of -1 stands for the style's own width, so it is accepted although it is
    // negative.
    QTest::newRow("sizes") << SplitterState({60, 140}, -1) << true << QList<int>{60, 140};
    QTest::newRow("version 0") << SplitterState({60, 140}, -1, Qt::Horizontal, 2, 0xff, 0) << true
                               << QList<int>{60, 140};
    QTest::newRow("handle 0x6666ffff wide") << SplitterState({60, 140}, 0x6666ffff) << false << unchanged;
    QTest::newRow("size beyond the desktop") << SplitterState({60, extent + 1}, -1) << false << unchanged;
    QTest::newRow("negative size") << SplitterState({60, -140}, -1) << false << unchanged;
    // Four bytes for each of 0x40000002 sizes make 0x100000008, which is 8 in 32 bits and just the
    // length of the two sizes present. A length check has to calculate in a wider type or limit
    // the count first.
    QTest::newRow("a billion sizes") << SplitterState({60, 140}, -1, Qt::Horizontal, 0x40000002) << false
                                     << unchanged;
    // The state agrees with itself, but the splitter has two widgets, so the count must also match
    // the splitter.
    QTest::newRow("sizes of three widgets") << SplitterState({60, 140, 10}, -1) << false << unchanged;
    QTest::newRow("other orientation") << SplitterState({60, 140}, -1, Qt::Vertical) << false << unchanged;
    // Qt::Horizontal is 1 and Qt::Vertical is 2, so 3 is neither.
    QTest::newRow("no orientation") << SplitterState({60, 140}, -1, 3) << false << unchanged;
    QTest::newRow("other marker") << SplitterState({60, 140}, -1, Qt::Horizontal, 2, 0xfe) << false << unchanged;
    QTest::newRow("later version") << SplitterState({60, 140}, -1, Qt::Horizontal, 2, 0xff, 2) << false
                                   << unchanged;
    QTest::newRow("cut short") << SplitterState({60, 140}, -1).chopped(1) << false << unchanged;
    // Length has to match exactly: a surplus byte is refused just as a missing one is.
    QTest::newRow("a byte more") << SplitterState({60, 140}, -1) + '\0' << false << unchanged;
    QTest::newRow("empty") << QByteArray() << false << unchanged;
}

void TestCmnViewStates::splitterState()
{
    QFETCH(QByteArray, state);
    QSplitter splitter(Qt::Horizontal);
    splitter.addWidget(new QLabel(QStringLiteral("left")));
    splitter.addWidget(new QLabel(QStringLiteral("right")));
    // Leaves exactly 200 pixels for the two widgets, so 100 + 100 and the restored 60 + 140 both
    // fit without being adjusted.
    splitter.resize(200 + splitter.handleWidth(), 50);
    splitter.setSizes({100, 100});
    // Read before the restore, so that a refused state with a huge handle can be shown to have
    // changed nothing.
    const int handleWidth = splitter.handleWidth();
    QTEST(CmnRestoreSplitterState(&splitter, state), "restored");
    QTEST(splitter.sizes(), "sizes");
    QCOMPARE(splitter.orientation(), Qt::Horizontal);
    QCOMPARE(splitter.handleWidth(), handleWidth);
}

void TestCmnViewStates::splitterStateItSaved()
{
    QSplitter saved(Qt::Vertical);
    saved.addWidget(new QLabel(QStringLiteral("top")));
    saved.addWidget(new QLabel(QStringLiteral("bottom")));
    saved.setHandleWidth(7);
    saved.resize(50, 300);
    saved.setSizes({90, 200});
    QSplitter restored(Qt::Vertical);
    restored.addWidget(new QLabel(QStringLiteral("top")));
    restored.addWidget(new QLabel(QStringLiteral("bottom")));
    restored.resize(50, 300);
    QVERIFY(CmnRestoreSplitterState(&restored, saved.saveState()));
    // Compared with what the splitter reports, not with 90 and 200: with the handle these make
    // only 297 of 300 pixels, and the splitter shares out the rest.
    QCOMPARE(restored.sizes(), saved.sizes());
    QCOMPARE(restored.handleWidth(), 7);
}

void TestCmnViewStates::geometry_data()
{
    QTest::addColumn<QByteArray>("geometry");
    QTest::addColumn<bool>("restored");

    const qint32 extent = CmnLargestViewExtent();
    QTest::newRow("on the screen") << Geometry({10, 10, 409, 309}) << true;
    // The largest geometry accepted: corners 0 and extent - 1 span exactly extent pixels.
    QTest::newRow("as large as the desktop") << Geometry({0, 0, extent - 1, extent - 1}) << true;
    QTest::newRow("0x66666666 wide") << Geometry({0, 0, 0x66666666, 309}) << false;
    // This width is 2 to the power of 32, which wraps to 0 in 32 bits, so plain int arithmetic
    // would take the rectangle for a small one. The lowest int is written as a subtraction because
    // its positive counterpart does not fit an int.
    QTest::newRow("corners at the ends of an int") << Geometry({-2147483647 - 1, 0, 2147483647, 309}) << false;
    // The size is an ordinary 400 x 300; only the position is out of reach, so checking extents
    // alone would let it through.
    QTest::newRow("far beyond the desktop") << Geometry({100 * extent, 10, 100 * extent + 399, 309}) << false;
    QTest::newRow("negative screen") << Geometry({10, 10, 409, 309}, -1) << false;
    QTest::newRow("screen 0x66666666 wide") << Geometry({10, 10, 409, 309}, 0, 0x66666666) << false;
    QTest::newRow("other marker") << Geometry({10, 10, 409, 309}, 0, 800, 0x1D9D0CC) << false;
    QTest::newRow("cut short") << Geometry({10, 10, 409, 309}).chopped(4) << false;
    QTest::newRow("a byte more") << Geometry({10, 10, 409, 309}) + '\0' << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void TestCmnViewStates::geometry()
{
    QFETCH(QByteArray, geometry);
    QWidget window;
    // A small known size to start from, so the limit below also holds for rows that are refused.
    window.resize(123, 45);
    QTEST(CmnRestoreGeometry(&window, geometry), "restored");
    QVERIFY(window.width() <= CmnLargestViewExtent() && window.height() <= CmnLargestViewExtent());
}

void TestCmnViewStates::geometryItSaved()
{
    QWidget saved;
    saved.resize(321, 123);
    saved.show();
    // Saved only once the window is on screen, so that its state holds a real frame position.
    QVERIFY(QTest::qWaitForWindowExposed(&saved));
    QWidget restored;
    QVERIFY(CmnRestoreGeometry(&restored, saved.saveGeometry()));
    QCOMPARE(restored.size(), saved.size());
}

void TestCmnViewStates::mainWindowState_data()
{
    QTest::addColumn<CArrangement>("arrange");
    QTest::newRow("docks hidden") << CArrangement([](CDockedWindow& window) {
        window.first->hide();
        window.second->hide();
    });
    QTest::newRow("dock on the right") << CArrangement([](CDockedWindow& window) {
        window.addDockWidget(Qt::RightDockWidgetArea, window.first);
        // Only a dock that is already on the right has a width of its own to set, so this follows
        // the move.
        window.resizeDocks({window.first}, {150}, Qt::Horizontal);
    });
    QTest::newRow("docks in tabs") << CArrangement([](CDockedWindow& window) {
        window.tabifyDockWidget(window.first, window.second);
    });
    QTest::newRow("docks split") << CArrangement([](CDockedWindow& window) {
        window.splitDockWidget(window.first, window.second, Qt::Vertical);
    });
    QTest::newRow("dock floating") << CArrangement([](CDockedWindow& window) {
        window.second->setFloating(true);
        // Set after floating, because a docked widget gets its place from the window's layout.
        window.second->setGeometry(50, 60, 200, 100);
    });
    QTest::newRow("toolbars on two lines") << CArrangement([](CDockedWindow& window) {
        window.addToolBarBreak(Qt::TopToolBarArea);
        window.addToolBar(Qt::LeftToolBarArea, window.more);
        window.tools->hide();
    });
}

// What a main window saved restores, whatever its docks and toolbars.
void TestCmnViewStates::mainWindowState()
{
    QFETCH(CArrangement, arrange);
    CDockedWindow saved;
    saved.show();
    QVERIFY(QTest::qWaitForWindowExposed(&saved));
    arrange(saved);
    // Lets pending layout and window events finish, so that the saved state describes the final
    // arrangement.
    QCoreApplication::processEvents();
    CDockedWindow restored;
    QVERIFY(CmnRestoreMainWindowState(&restored, saved.saveState(3), 3));
    for (QDockWidget* dock : {restored.first, restored.second}) {
        // Pairs each dock with its counterpart in the saved window, since the two windows own
        // different widgets.
        QDockWidget* original = dock == restored.first ? saved.first : saved.second;
        QCOMPARE(restored.dockWidgetArea(dock), saved.dockWidgetArea(original));
        QCOMPARE(dock->isFloating(), original->isFloating());
        QCOMPARE(dock->isHidden(), original->isHidden());
    }
    QCOMPARE(restored.toolBarArea(restored.more), saved.toolBarArea(saved.more));
    QCOMPARE(restored.tools->isHidden(), saved.tools->isHidden());
    // The version must match as well: the same state, saved as 3, is refused when 4 is asked for.
    QVERIFY(!CmnRestoreMainWindowState(&restored, saved.saveState(3), 4));
}

void TestCmnViewStates::damagedMainWindowState_data()
{
    // Uses the same arrangements as the undamaged test, so a new row there is tried with damage
    // here too.
    mainWindowState_data();
}

// Every word of a saved state replaced by a large, a negative or the largest number: the state is refused, or
// restores within the desktop.
void TestCmnViewStates::damagedMainWindowState()
{
    QFETCH(CArrangement, arrange);
    CDockedWindow saved;
    saved.show();
    QVERIFY(QTest::qWaitForWindowExposed(&saved));
    arrange(saved);
    QCoreApplication::processEvents();
    const QByteArray state = saved.saveState(3);
    // One window takes every damaged state in turn, so each restore starts from whatever the one
    // before it left.
    CDockedWindow restored;
    // Moves on by one byte, not four, because fields of other lengths shift the numbers off
    // four-byte steps. The bound keeps the last word inside the state.
    for (int at = 0; at + 4 <= state.size(); ++at) {
        for (const quint32 word : {0x66666666u, 0x7fffffffu, 0x80000000u, 0xffffffffu}) {
            QByteArray damaged = state;
            // Writes the highest byte first, as QDataStream does: 0x7fffffff becomes 7f ff ff ff.
            for (int byte = 0; byte < 4; ++byte)
                damaged[at + byte] = char(word >> (24 - 8 * byte));
            // The result is ignored because refusing and restoring are both allowed; only the
            // sizes afterwards count.
            CmnRestoreMainWindowState(&restored, damaged, 3);
            // Names the word in hexadecimal and its offset, so that a failing state can be built
            // again.
            QVERIFY2(DocksWithinDesktop(restored), qPrintable(QStringLiteral("%1 at %2").arg(word, 0, 16).arg(at)));
        }
    }
}

QTEST_MAIN(TestCmnViewStates)
#include "tst_cmnviewstates.moc"
