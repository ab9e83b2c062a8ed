/*
 * Follows a web link in the help viewer with the keyboard and checks what the user is told when
 * the desktop's opener succeeds and when it fails. A replacement opener records the addresses it
 * receives and ends with the exit code of the data row, while a message box responder collects the
 * text shown. Both must be in place before the link is followed.
 */
#include "CmnHelpViewer.h"

#include "StandInUrlOpener.h"

#include "CmnMessageBox.h"

#include <QLabel>
#include <QTextBrowser>
#include <QtTest>

class TestCmnHelpViewer : public QObject
{
    Q_OBJECT

private slots:
    void linkToTheWebThatCannotBeOpened_data();
    void linkToTheWebThatCannotBeOpened();
};

void TestCmnHelpViewer::linkToTheWebThatCannotBeOpened_data()
{
    QTest::addColumn<QByteArray>("ending");
    QTest::addColumn<bool>("opened");
    QTest::newRow("opened") << QByteArray("exit 0") << true;
    QTest::newRow("no browser") << QByteArray("exit 3") << false;
}

// The link goes to the desktop's opener; when that finds no browser the user is told, with the address to copy
// (the click did nothing at all).
void TestCmnHelpViewer::linkToTheWebThatCannotBeOpened()
{
    QFETCH(QByteArray, ending);
    QFETCH(bool, opened);
    StandInUrlOpener standIn(ending);
    QVERIFY(standIn.IsValid());
    const QUrl address(QStringLiteral("https://www.example.org/herdbooks?breed=brindle"));
    QStringList texts;
    Qt::TextInteractionFlags flags;
    // The box is closed at once so that it cannot hold up the test; its text and flags are kept
    // for the checks below.
    CmnSetMessageBoxResponder([&](CCmnMessageBoxEx* box) {
        texts << box->text();
        flags = box->textInteractionFlags();
        box->close();
    });
    auto* viewer = new CCmnHelpViewer;
    viewer->Browser()->setHtml(QStringLiteral("<p>See the <a href=\"%1\">herdbooks</a>.</p>")
                                   .arg(address.toString(QUrl::FullyEncoded).toHtmlEscaped()));
    viewer->show();
    QVERIFY(QTest::qWaitForWindowExposed(viewer));
    viewer->Browser()->setFocus();
    // The keyboard's way to a link and to follow it.
    QTest::keyClick(viewer->Browser(), Qt::Key_Tab);
    QTest::keyClick(viewer->Browser(), Qt::Key_Return);
    const bool ended = QTest::qWaitFor(
        [&] { return !standIn.Urls().isEmpty() && !StandInUrlOpener::Running(); }, 20000);
    // Lets the viewer react to the opener's end before the responder is removed. The responder
    // refers to locals and a failed check returns early, so it and the viewer are cleaned up
    // before the checks.
    QCoreApplication::processEvents();
    CmnSetMessageBoxResponder(nullptr);
    delete viewer;
    QVERIFY2(ended, "the link never reached the desktop's opener");
    QCOMPARE(standIn.Urls(), QList<QUrl>{address});
    if (opened) {
        QVERIFY2(texts.isEmpty(), qPrintable(texts.join(QLatin1Char('\n'))));
        return;
    }
    QCOMPARE(texts.size(), 1);
    QVERIFY2(texts[0].contains(address.toDisplayString().toHtmlEscaped()), qPrintable(texts[0]));
    QVERIFY2(flags & Qt::TextSelectableByMouse, "the address cannot be selected to be copied");
}

QTEST_MAIN(TestCmnHelpViewer)
#include "tst_cmnhelpviewer.moc"
