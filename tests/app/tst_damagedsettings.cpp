// A damaged settings file: the program starts, opens a document, paints its listing and shows the Stats tab with
// each pane of its inspector, every value it read from the file held to what its control offers and every stored
// view state checked before it was restored. Each file is tried in a child process (this program started again),
// so that a crash or a hang fails its row instead of ending the test.

#include "MainWindowTestFixture.h"

#include "MainWindowPanes.h"
#include "RunMain.h"
#include "SystemSettings.h"

#include "CmnAppSettings.h"
#include "CmnControls.h"
#include "CmnSettingsGroup.h"
#include "CmnThreadStart.h"
#include "CmnWidgetUtils.h"
#include "DocumentSettings.h"
#include "PropertyCodeNames.h"
#include "RecordSetTableWidget.h"
#include "RecordTableViews.h"
#include "RecordsInspectorWidget.h"

#include <QFile>
#include <QHeaderView>
#include <QProcess>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTabBar>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "FailingAllocations.h"

using CExpectedValues = QHash<QString, QString>;

namespace {

// Set in the child to its settings folder; the child's argument is the document to open.
const char* const kChildVariable = "BRINDLOW_DAMAGED_SETTINGS_CHILD";
// No single block of the program comes near this (the largest is the work engine's buffer of 200 MB): a block
// asked for beyond it is refused, so that a size read from the file cannot take the machine's memory.
constexpr std::size_t kBlockCeiling = std::size_t(1) << 30;
// A child takes a few seconds; one still running after this hangs.
constexpr int kChildTimeLimitMs = 120000;
// Children running side by side, ahead of the row that waits for its own.
constexpr int kParallelChildren = 4;

void Report(const char* key, const QString& value)
{
    std::printf("%s=%s\n", key, qPrintable(value));
    std::fflush(stdout);
}

void Report(const char* key, qint64 value)
{
    Report(key, QString::number(value));
}

// Whether every splitter's handle and every column of the main window lies within the screen, and every pane of
// a splitter within the window (which its panes' least sizes may make wider than the screen).
bool FitsScreen(const CMainWindow& window)
{
    const QSize screen = CmnAvailableDesktopSize();
    const int extent = qMax(screen.width(), screen.height());
    const int windowExtent = qMax(window.width(), window.height());
    for (const QSplitter* splitter : window.findChildren<QSplitter*>()) {
        const QList<int> sizes = splitter->sizes();
        if (splitter->handleWidth() > extent || std::any_of(sizes.cbegin(), sizes.cend(), [windowExtent](int size) {
                return size > windowExtent;
            }))
            return false;
    }
    for (const QHeaderView* header : window.findChildren<QHeaderView*>()) {
        for (int section = 0; section < header->count(); ++section) {
            if (header->sectionSize(section) > extent)
                return false;
        }
    }
    return true;
}

// Paints the widget, waits for the work its cells asked for and paints it again, with their numbers; whether both
// paintings had a surface.
bool PaintSettled(QWidget* widget, CRecordSetWorkQueue* queue)
{
    const bool painted = !widget->grab().isNull();
    return QTest::qWaitFor([queue] { return queue->OutstandingWorkUnits() == 0; }, kChildTimeLimitMs) && painted
           && !widget->grab().isNull();
}

// Paints the listing's first rows a page at a time across all its columns.
bool PaintColumns(const CRecordSetTableWidget* listing, CRecordSetWorkQueue* queue)
{
    QScrollBar* scrollBar = listing->View()->horizontalScrollBar();
    bool painted = true;
    for (int value = 0;; value += scrollBar->pageStep()) {
        scrollBar->setValue(value);
        painted = PaintSettled(listing->View()->viewport(), queue) && painted;
        if (value >= scrollBar->maximum())
            break;
    }
    scrollBar->setValue(0);
    return painted;
}

// Opens the document, paints its listing, shows the Stats tab and each pane of its inspector, reports what it shows
// and the values read from the settings, then closes as the program does, saving the settings.
int RunChild(int argc, char** argv)
{
    FailingAllocations::ceiling = kBlockCeiling;
    QApplication application(argc, argv);
    SetUpProgramForTest(qEnvironmentVariable(kChildVariable));
    CreateProcessRecords();
    CmnSetMessageBoxResponder([](CCmnMessageBoxEx* box) {
        Report("message", box->text());
        box->close();
    });
    ExchangeProcessSettingsGroups(false);
    {
        CMainWindow window;
        window.show();
        if (!window.OpenDocument(QCoreApplication::arguments().value(1), 0))
            return 2;
        CRecordSetWorkQueue* queue = WorkQueueOf(*window.RecordSet());
        const bool listed = PaintColumns(window.ListingPaneOfType(RecordTypeIndividual)->TableWidget(), queue);
        Report("listing", listed ? "painted" : "blank");
        QTabBar* tabs = window.TabWidget()->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(int(RecordTypeStats)).center());
        Report("tab", window.TabWidget()->currentIndex());
        // The statistics' means show in the numeric precision.
        CMainWindowRecordListingPane* stats = window.ListingPaneOfType(RecordTypeStats);
        bool shown = PaintColumns(stats->TableWidget(), queue);
        CCmnComboBox* panes = stats->Inspector()->PaneCombo();
        for (int pane = 1; pane < panes->count(); ++pane) {
            panes->setCurrentIndex(pane);
            emit panes->activated(pane);
            shown = PaintSettled(&window, queue) && shown;
        }
        Report("stats", shown ? "painted" : "blank");
        Report("fits", FitsScreen(window) ? "yes" : "no");

        const PreferenceSettings& preferences = window.Preferences().preferences;
        Report("agedisplay", preferences.ageDisplay);
        Report("percentagedecimals", preferences.percentageDecimals);
        Report("floatingpointdecimals", preferences.floatingPointDecimals);
        Report("coefficientdisplayformat", preferences.coefficientDisplayFormat);
        Report("graph1", preferences.graphColour1.name());
        Report("screenfontsize", preferences.ScreenFont().pointSize());
        Report("workerthreadcount", SystemSettings::Instance()->workerThreadCount);
        Report("workerthreadlimit", CmnWorkerThreadLimit());
        Report("resultscachesize", SystemSettings::Instance()->resultsCacheSize);
        Report("measurementunits", CmnGetAppSettings()->measurementUnits);
        window.close();
        window.SaveWindowSettings();
    }
    ExchangeProcessSettingsGroups(true);
    DeleteProcessRecords();
    Report("largest", qint64(FailingAllocations::largest.load()));
    return 0;
}

// The key=value lines a child printed.
QHash<QString, QString> ReportedValues(const QByteArray& output)
{
    QHash<QString, QString> values;
    for (const QString& line : QString::fromLocal8Bit(output).split(QLatin1Char('\n'))) {
        const int equals = line.indexOf(QLatin1Char('='));
        if (equals > 0)
            values.insert(line.left(equals), line.mid(equals + 1));
    }
    return values;
}

// The text of the settings file at the path once the function has changed it through QSettings.
QByteArray IniText(const QString& path, const QByteArray& text, const std::function<void(QSettings&)>& change)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return QByteArray();
    file.close();
    {
        QSettings settings(path, QSettings::IniFormat);
        change(settings);
    }
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The file with random values changed as damage would change them: a byte of a stored block, or a number's or
// a text's whole value.
QByteArray MutatedFile(const QString& path, const QByteArray& saved, quint32 seed, int mutations)
{
    return IniText(path, saved, [&](QSettings& settings) {
        QRandomGenerator random(seed);
        QStringList keys = settings.allKeys();
        std::sort(keys.begin(), keys.end());
        for (int i = 0; i < mutations && !keys.isEmpty(); ++i) {
            const QString key = keys.at(int(random.bounded(quint32(keys.size()))));
            const QVariant value = settings.value(key);
            QByteArray bytes = value.toByteArray();
            if (value.userType() == QMetaType::QByteArray && !bytes.isEmpty()) {
                bytes[int(random.bounded(quint32(bytes.size())))] = char(random.bounded(256u));
                settings.setValue(key, bytes);
            } else {
                settings.setValue(key, QString::number(qint32(random.generate())));
            }
        }
    });
}

// A row's program, started ahead of the row: its settings folder and its process.
struct CChildRun
{
    QTemporaryDir settingsDir;
    QProcess process;
};

} // namespace

class TestDamagedSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void damagedFile_data();
    void damagedFile();

private:
    // Adds the row and notes its file for the row's child.
    void AddRow(const char* name, const QByteArray& ini, const CExpectedValues& expected = {});
    // Starts the children of the rows from the row on (a few at a time) and waits for the row's own; its output.
    CChildRun& FinishChild(int row);

    QTemporaryDir settingsDir;
    QTemporaryDir workDir;
    QString documentPath;
    // The settings file's path within a settings folder.
    QString settingsFile;
    QVector<QByteArray> files;
    std::vector<std::unique_ptr<CChildRun>> children;
};

void TestDamagedSettings::initTestCase()
{
    QVERIFY(settingsDir.isValid() && workDir.isValid());
    SetUpProgramForTest(settingsDir.path());
    settingsFile = QDir(settingsDir.path()).relativeFilePath(QSettings().fileName());
    documentPath = workDir.filePath(QStringLiteral("herd.brw"));
    CreateProcessRecords();
    {
        CMainWindow window;
        QVERIFY(SimulateAndSettle(window));
        QVERIFY(window.SaveDocument(documentPath));
    }
    DeleteProcessRecords();
}

void TestDamagedSettings::AddRow(const char* name, const QByteArray& ini, const CExpectedValues& expected)
{
    QTest::newRow(name) << int(files.size()) << expected;
    files.append(ini);
}

void TestDamagedSettings::damagedFile_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<CExpectedValues>("expected");

    const PreferenceSettings preferences;
    const QString percentage = QString::number(preferences.percentageDecimals);
    const QString numeric = QString::number(preferences.floatingPointDecimals);
    AddRow("no file", QByteArray(), {{"percentagedecimals", percentage}, {"floatingpointdecimals", numeric}});
    AddRow("percentage decimals 2^31 - 1", "[preferencesettings]\ngeneral\\percentagedecimals=2147483647\n",
           {{"percentagedecimals", percentage}});
    AddRow("numeric decimals 2^31 - 1", "[preferencesettings]\ngeneral\\floatingpointdecimals=2147483647\n",
           {{"floatingpointdecimals", numeric}});
    AddRow("numeric decimals 100000000", "[preferencesettings]\ngeneral\\floatingpointdecimals=100000000\n",
           {{"floatingpointdecimals", numeric}});
    AddRow("negative decimals", "[preferencesettings]\ngeneral\\percentagedecimals=-3\n",
           {{"percentagedecimals", percentage}});
    AddRow("display choices out of range",
           "[preferencesettings]\ngeneral\\agedisplay=99\ngeneral\\coefficientdisplayformat=-7\n"
           "general\\graph1=#notacolour\ngeneral\\screenfont=Sans;100000;Bold\n",
           {{"agedisplay", QString::number(preferences.ageDisplay)},
            {"coefficientdisplayformat", QString::number(preferences.coefficientDisplayFormat)},
            {"graph1", preferences.graphColour1.name()},
            {"screenfontsize", QString::number(QApplication::font().pointSize())}});

    // A splitter state with a handle 0x6666ffff pixels wide.
    AddRow("stats splitter handle 0x6666ffff wide",
           "[cmnpreferencehiddensettings]\ndata\\mainpane_stats_splitterstate=@ByteArray("
           "\\0\\0\\0\\xff\\0\\0\\0\\x1\\0\\0\\0\\x2\\0\\0\\x1\\x12\\0\\0\\x2\\x12"
           "\\x1\\x66\\x66\\xff\\xff\\x1\\0\\0\\0\\x1\\0)\n");
    AddRow("stats inspector splitter handle 0x6666ffff wide",
           "[cmnpreferencehiddensettings]\ndata\\mainpane_stats_inspector_relations_splitterstate=@ByteArray("
           "\\0\\0\\0\\xff\\0\\0\\0\\x1\\0\\0\\0\\x2\\0\\0\\0\\xfe\\0\\0\\0\\xfd"
           "\\x1\\x66\\x66\\xff\\xff\\x1\\0\\0\\0\\x2\\0)\n");
    // The same splitter claiming a billion sizes.
    AddRow("stats splitter of a billion sizes",
           "[cmnpreferencehiddensettings]\ndata\\mainpane_stats_splitterstate=@ByteArray("
           "\\0\\0\\0\\xff\\0\\0\\0\\x1@\\0\\0\\x2\\0\\0\\x1\\x12\\0\\0\\x2\\x12"
           "\\x1\\xff\\xff\\xff\\xff\\x1\\0\\0\\0\\x1\\0)\n");

    AddRow("worker threads and cache out of range",
           "[systemsettings]\nworkerthreadcount=1000000\nresultscachesize=2147483647\n",
           {{"workerthreadcount", "0"},
            {"workerthreadlimit", QString::number(QThread::idealThreadCount())},
            {"resultscachesize", "0"}});
    AddRow("measurement units out of range", "[cmnsystemsettings]\nmeasurementunits=7\n",
           {{"measurementunits", QString::number(CmnAppSettings().measurementUnits)}});

    // The document's own listing widths, one as wide as a column can be stored and one below nothing.
    const QString scratch = workDir.filePath(QStringLiteral("scratch.ini"));
    const QByteArray widths = IniText(scratch, QByteArray(), [this](QSettings& settings) {
        CmnFileSpecificHiddenMap map;
        SetCmnFileSpecificHiddenValue(
            &map, documentPath, QStringLiteral("mainpane_individual_table_settings"),
            WriteColumnWidths({{PropertyCodeRecordName, qint16(32767)}, {PropertyCodeRecordNumber, qint16(-20)}}));
        CCmnSettingsGroup(true, QSharedPointer<QSettings>(&settings, [](QSettings*) {}))
            .Child(QStringLiteral("cmnfilespecifichiddensettings"))
            .ExchangeSectionMap(QStringLiteral("data"), &map, {});
    });
    AddRow("listing column widths beyond the screen", widths);

    // Random damage to a file the program saved, of seeds that each damage a stored splitter or a number beyond
    // use: an unknown orientation, a count of a billion sizes, a handle 0x61ffffff wide, decimals in billions.
    QFile saved(QStringLiteral(BRINDLOW_SAVED_SETTINGS));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const QByteArray savedFile = saved.readAll();
    AddRow("saved file", savedFile);
    // The saved window state with its dock area's number (its fourth word, after a marker byte) made 0x66666666.
    AddRow("window state of dock area 0x66666666", IniText(scratch, savedFile, [](QSettings& settings) {
               const QString key = QStringLiteral("mainwindow/windowstate");
               QByteArray state = settings.value(key).toByteArray();
               state.replace(13, 4, QByteArray(4, '\x66'));
               settings.setValue(key, state);
           }));
    for (const quint32 seed : {12u, 26u, 67u, 112u, 143u}) {
        const QByteArray name = "saved file, random damage " + QByteArray::number(seed);
        AddRow(name.constData(), MutatedFile(scratch, savedFile, seed, 4));
    }
}

CChildRun& TestDamagedSettings::FinishChild(int row)
{
    children.resize(size_t(files.size()));
    for (int next = row; next < qMin(row + kParallelChildren, int(files.size())); ++next) {
        std::unique_ptr<CChildRun>& child = children[size_t(next)];
        if (child)
            continue;
        child = std::make_unique<CChildRun>();
        const QString path = child->settingsDir.filePath(settingsFile);
        QFile file(path);
        if (!QDir().mkpath(QFileInfo(path).path()) || !file.open(QIODevice::WriteOnly)
            || file.write(files.at(next)) != files.at(next).size() || !file.flush())
            qFatal("cannot write %s", qPrintable(path));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kChildVariable), child->settingsDir.path());
        child->process.setProcessEnvironment(environment);
        child->process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child->process.start(QCoreApplication::applicationFilePath(), {documentPath});
    }
    CChildRun& child = *children[size_t(row)];
    if (!child.process.waitForFinished(kChildTimeLimitMs)) {
        child.process.kill();
        child.process.waitForFinished(-1);
    }
    return child;
}

void TestDamagedSettings::damagedFile()
{
    QFETCH(int, row);
    QFETCH(CExpectedValues, expected);
    QProcess& child = FinishChild(row).process;
    const QByteArray output = child.readAllStandardOutput();
    const bool clean = child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
    QVERIFY2(clean, qPrintable(QStringLiteral("the program ended with %1 after:\n%2")
                                   .arg(child.exitStatus() == QProcess::NormalExit ? QString::number(child.exitCode())
                                                                                    : QStringLiteral("a crash or hang"),
                                        QString::fromLocal8Bit(output))));
    const QHash<QString, QString> reported = ReportedValues(output);
    CExpectedValues all{{"listing", "painted"}, {"tab", QString::number(RecordTypeStats)},
                        {"stats", "painted"},   {"fits", "yes"}};
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        all.insert(it.key(), it.value());
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        const QString value = reported.value(it.key());
        QVERIFY2(value == it.value(),
                 qPrintable(QStringLiteral("%1 is '%2', not '%3'").arg(it.key(), value, it.value())));
    }
    QVERIFY2(reported.value(QStringLiteral("largest")).toULongLong() <= kBlockCeiling,
             qPrintable(QStringLiteral("a block of %1 bytes was asked for").arg(reported.value("largest"))));
    QVERIFY2(!reported.contains(QStringLiteral("message")), qPrintable(reported.value(QStringLiteral("message"))));
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet(kChildVariable))
        return RunChild(argc, argv);
    QApplication application(argc, argv);
    TestDamagedSettings test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_damagedsettings.moc"
