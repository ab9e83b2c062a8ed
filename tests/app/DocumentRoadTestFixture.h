#pragma once

// The common ground of the tests of a document's road through the main window: small pedigree files with their
// companion settings, a watched document whose freeing is observed, and a test object that answers the
// message boxes.

#include "../cmn/app/CmnModalAnswerer.h"

#include "AppTestSetup.h"
#include "CmnScratchMount.h"

#include <unistd.h>

#include "MainWindow.h"
#include "MainWindowPanes.h"
#include "PedigreeImport.h"
#include "RunMain.h"
#include "SimulationEngine.h"

#include "RecordAnalyses.h"
#include "RecordSetTableWidget.h"
#include "RecordSetWorkQueue.h"
#include "RecordSetWorkRequest.h"
#include "WorkTasks.h"

#include "CmnAppInfo.h"
#include "CmnControls.h"
#include "CmnDate.h"
#include "CmnMessageBox.h"
#include "CmnPushButton.h"
#include "CmnSettingsGroup.h"
#include "CmnSetup.h"
#include "DocumentFile.h"
#include "ImportColumns.h"
#include "RecordSet.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <atomic>


inline const QByteArray kPedigree = "Name,Sire,Dam,Sex,Born\n"
                             "Ash,,,M,2001/02/03\n"
                             "Bree,,,F,2001/05/06\n"
                             "Cole,Ash,Bree,M,2003/04/05\n"
                             "Dawn,Ash,Bree,F,2003/04/05\n";
inline const QString kColumns = QStringLiteral(
    "0;1:1,1,Name;2:2,1,Sire;3:3,1,Dam;4:4,1,Sex;5:5,2,Born;cs:0;nullid:;male:M;female:F;dateformat:yyyy/mm/dd");

inline void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

inline QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline QByteArray Companion(const QString& extra = QString())
{
    return ("showwizard:0\ncolumns:" + kColumns + "\n" + extra).toUtf8();
}

inline QStringList MessageLines(const CMainWindow& window)
{
    QStringList lines;
    for (int i = 0; i < window.MessagesList()->count(); ++i)
        lines.append(window.MessagesList()->item(i)->text());
    return lines;
}

// Watches a record set being freed: the thread that frees it, and whether a timer of the GUI thread fired
// meanwhile, which it can only when the freeing runs elsewhere.
struct FreeWatch
{
    std::atomic<int> ticks{0};
    bool waitForTicks = true;
    std::atomic<bool> freed{false};
    std::atomic<bool> onGuiThread{false};
    std::atomic<bool> ticked{false};
};

// A small simulated pedigree, installed in the window with its work threads running, whose deleter reports
// to the watch.
inline void InstallWatchedDocument(CMainWindow& window, FreeWatch& watch)
{
    QSharedPointer<CRecordSet> watched(new CRecordSet, [&watch](CRecordSet* set) {
        watch.onGuiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        const int from = watch.ticks;
        QElapsedTimer waited;
        waited.start();
        while (watch.waitForTicks && watch.ticks < from + 3 && waited.elapsed() < 5000)
            QThread::msleep(1);
        watch.ticked = watch.ticks >= from + 3;
        delete set;
        watch.freed = true;
    });
    SimulationSettings settings;
    settings.populationSize = 300;
    QString errorText, warningText;
    QStringList messages;
    const QString result = GenerateSimulatedPopulation(*watched, errorText, nullptr, warningText, messages, settings);
    QVERIFY2(result.isEmpty(), qPrintable(result));
    window.SetRecordSet(watched, nullptr, true, true);
    watched->StartWorkThreads(true, true, nullptr);
    QVERIFY(window.IsDocumentOpen());
}


// The base of the test objects: the program set up with its settings in a folder of the test's own, a folder
// for the files, and message boxes answered with the button named `answerText`, else with `answer` (No unless
// a test says otherwise), their texts and informative texts noted; their initTestCase, init and cleanup slots
// call SetUpProgram, BeginTest and EndTest.
class CDocumentRoadTest : public QObject
{
protected:
    void SetUpProgram()
    {
        QVERIFY(settingsDir.isValid());
        QVERIFY(dir.isValid());
        SetUpProgramForTest(settingsDir.path());
        RegisterRecordAnalyses();
    }

    void BeginTest()
    {
        QSettings().clear();
        questions.clear();
        informative.clear();
        answerText.clear();
        answer = QMessageBox::No;
        CreateProcessRecords();
        CmnSetMessageBoxResponder([this](CCmnMessageBoxEx* box) {
            questions.append(box->text());
            informative.append(box->informativeText());
            for (QAbstractButton* button : box->buttons()) {
                if (!answerText.isEmpty() && button->text() == answerText) {
                    button->click();
                    return;
                }
            }
            if (QAbstractButton* button = box->button(QMessageBox::StandardButton(answer)))
                button->click();
            else
                box->close();
        });
    }

    void EndTest()
    {
        CmnSetMessageBoxResponder(nullptr);
        DeleteProcessRecords();
    }

    // A pedigree file of the test folder and its companion settings file (none when empty).
    QString Herd(const QString& name, const QByteArray& companion = Companion())
    {
        const QString path = dir.filePath(name);
        WriteFile(path, kPedigree);
        const QFileInfo info(path);
        const QString base = info.suffix().isEmpty() ? path : path.left(path.size() - info.suffix().size() - 1);
        const QString companionPath = base + QStringLiteral("-pop.txt");
        QFile::remove(companionPath);
        if (!companion.isEmpty())
            WriteFile(companionPath, companion);
        return path;
    }

    QTemporaryDir settingsDir;
    QTemporaryDir dir;
    QStringList questions;
    QStringList informative;
    QString answerText;
    int answer = QMessageBox::No;
};
