#include "DocumentFile.h"

#include "CmnProgressDialog.h"

#include <QProgressBar>
#include <QtTest>

// The progress of a document's thread as the window shows it.
class TestDocumentProgress : public QObject
{
    Q_OBJECT

private slots:
    void lastStepsShownWhileTheTimerFires();
};

// The steps a thread reports just before it ends are shown after it, in order, also when showing one of them
// processes events long enough for the showing timer to fire (a shown modal dialog processes events on every
// value): the timer's showing must not drop the steps still being shown.
void TestDocumentProgress::lastStepsShownWhileTheTimerFires()
{
    constexpr int kLastValue = 70;
    const QString lastText = QStringLiteral("Checking the last records...");
    CCmnProgressDialog dialog;
    dialog.InitModal(QStringLiteral("Loading"));
    auto* bar = dialog.findChild<QProgressBar*>();
    QVERIFY(bar);
    bool waited = false;
    connect(bar, &QProgressBar::valueChanged, &dialog, [&](int value) {
        if (value == kLastValue && !waited) {
            waited = true;
            QTest::qWait(150);
        }
    });
    CDocumentProgressDialog progress(&dialog);
    const QString result = progress.Run([&] {
        progress.BeginProgress(100);
        progress.SetProgressValue(kLastValue);
        progress.SetStepText(lastText);
        return QString();
    });
    QCOMPARE(result, QString());
    QVERIFY(waited);
    QCOMPARE(bar->value(), kLastValue);
    QCOMPARE(dialog.labelText(), lastText);
}

QTEST_MAIN(TestDocumentProgress)
#include "tst_documentprogress.moc"
