#pragma once

// The common ground of the main window's tests: a small simulated pedigree, ways to simulate it and act while it
// settles or is installed, and a test object whose settings live in a folder of its own and whose message boxes
// are answered with `answer` (No unless a test says otherwise), their texts noted in `questions`.

#include "AppTestMessageBoxes.h"
#include "AppTestSetup.h"

#include "MainWindow.h"
#include "SimulationEngine.h"

#include "CmnMessageBox.h"
#include "RecordSet.h"
#include "RecordSetWorkQueue.h"

#include <QMessageBox>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>

constexpr int kAnimals = 2000;
// What the status bar says when an operation must wait for the document.
inline const QString kBusyNotice = QStringLiteral("Please wait: the document is busy.");

inline SimulationSettings SmallSimulation()
{
    SimulationSettings settings;
    settings.populationSize = kAnimals;
    return settings;
}

// Simulates the small pedigree and waits until its background work is done; whether both happened.
inline bool SimulateAndSettle(CMainWindow& window)
{
    if (!window.SimulatePedigree(SmallSimulation()))
        return false;
    CRecordSetWorkQueue* queue = WorkQueueOf(*window.RecordSet());
    return QTest::qWaitFor([queue] { return queue->OutstandingWorkUnits() == 0; }, 120000);
}

// Simulates again and acts once, as soon as the new record set is being installed (its configuration pass
// processes events before the progress dialog holds the window's input); whether both happened.
inline bool SimulateAgainActingDuringSetup(CMainWindow& window, const std::function<void()>& action)
{
    const CRecordSet* first = window.RecordSet().data();
    bool acted = false;
    QTimer poller;
    poller.setInterval(0);
    QObject::connect(&poller, &QTimer::timeout, [&] {
        if (acted || !window.RecordSet() || window.RecordSet().data() == first)
            return;
        acted = true;
        action();
    });
    poller.start();
    const bool simulated = window.SimulatePedigree(SmallSimulation());
    poller.stop();
    return simulated && acted;
}

// The base of the test objects; their initTestCase, init and cleanup slots call SetUpProgram, BeginTest and EndTest.
class CMainWindowTest : public QObject
{
protected:
    void SetUpProgram()
    {
        QVERIFY(settingsDir.isValid());
        SetUpProgramForTest(settingsDir.path());
    }

    void BeginTest()
    {
        QSettings().clear();
        questions.clear();
        answer = QMessageBox::No;
        CreateProcessRecords();
        AnswerMessageBoxes(&questions, &answer);
    }

    void EndTest()
    {
        CmnSetMessageBoxResponder(nullptr);
        DeleteProcessRecords();
    }

    QStringList questions;
    int answer = QMessageBox::No;

private:
    QTemporaryDir settingsDir;
};
