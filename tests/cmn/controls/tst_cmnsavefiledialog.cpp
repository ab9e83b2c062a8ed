/*
 * Checks what the save dialog offers and remembers: the folder and file type last used for each
 * kind of document. Every question goes through Ask, which opens the real dialog while a
 * SaveFileDialogAnswer made beforehand replies to it and notes what was offered. The remembered
 * values live in the process-wide hidden preferences, created once, cleared before each test and
 * exchanged with a settings store in one of them.
 */
#include "CmnSaveFileDialog.h"

#include "SaveFileDialogAnswer.h"

#include "CmnSettingsGroup.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The tests refer to these by index: 0 is PDF, 1 is PNG and 2 is SVG.
const QStringList kFilters{QStringLiteral("PDF files (*.pdf)"), QStringLiteral("PNG files (*.png)"),
                           QStringLiteral("Scaled Vector Graphics files (*.svg)")};

// Asks with the real dialog, answered as SaveFileDialogAnswer does.
bool Ask(const QString& kind, const QString& proposedName, const SaveFileDialogAnswer* answer, QString* fileName,
         QString* filter)
{
    CmnSaveFileQuestion question;
    question.kind = kind;
    question.caption = QStringLiteral("Save");
    question.filters = kFilters;
    question.proposedName = proposedName;
    const bool asked = CmnAskSaveFileName(nullptr, question, fileName, filter);
    // True needs both an accepted dialog and an answer that saw it, so a name returned without any
    // dialog fails the test. False alone does not tell the two apart, which is why the cancelling
    // tests check seen as well.
    return asked && answer->seen;
}

} // namespace

class TestCmnSaveFileDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { CmnCreatePreferenceHiddenSettings(); }
    void cleanupTestCase() { CmnDeletePreferenceHiddenSettings(); }
    // Qt Test calls this after initTestCase, so the preferences exist by then.
    void init() { CmnGetPreferenceHiddenSettings()->clear(); }
    void filterSuffix_data();
    void filterSuffix();
    void eachKindOffersItsLastFolderAndType();
    void cancelRemembersNothing();
    void theTypeOfTheTypedSuffixIsRemembered();
};

// The suffix is that of the first pattern, in lower case and without the dot. A bare * names no
// type and gives an empty suffix.
void TestCmnSaveFileDialog::filterSuffix_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("suffix");
    QTest::newRow("one") << QStringLiteral("PNG files (*.png)") << QStringLiteral("png");
    QTest::newRow("first of two") << QStringLiteral("HTML files (*.htm *.html)") << QStringLiteral("htm");
    QTest::newRow("upper case") << QStringLiteral("*.PS") << QStringLiteral("ps");
    QTest::newRow("none") << QStringLiteral("All files (*)") << QString();
}

void TestCmnSaveFileDialog::filterSuffix()
{
    QFETCH(QString, filter);
    QFETCH(QString, suffix);
    QCOMPARE(CmnFileFilterSuffix(filter), suffix);
}

// A chart saved as PNG in one folder: the next chart's dialog opens there on PNG, with the proposed name a PNG; a
// plot keeps its own folder and type, also once the preferences were saved and loaded again.
void TestCmnSaveFileDialog::eachKindOffersItsLastFolderAndType()
{
    QTemporaryDir charts, plots, store;
    QVERIFY(charts.isValid() && plots.isValid() && store.isValid());
    QString name, filter;
    {
        // The answer picks filter 1, PNG, and types a path without a suffix.
        SaveFileDialogAnswer first(1, charts.filePath(QStringLiteral("first")));
        QVERIFY(Ask(QStringLiteral("Chart"), QStringLiteral("Brindlow.pdf"), &first, &name, &filter));
        // With nothing remembered yet, the first filter is offered and the proposed name keeps its
        // pdf suffix.
        QCOMPARE(first.filter, kFilters[0]);
        QCOMPARE(first.name, QStringLiteral("Brindlow.pdf"));
        // The typed "first" gets the suffix of the chosen filter.
        QCOMPARE(name, charts.filePath(QStringLiteral("first.png")));
        QCOMPARE(filter, kFilters[1]);
    }
    {
        SaveFileDialogAnswer plot(2, plots.filePath(QStringLiteral("plot")));
        QVERIFY(Ask(QStringLiteral("Plot"), QString(), &plot, &name, &filter));
        // The chart has just stored its folder, so a store shared by all kinds would show up here.
        QVERIFY2(plot.folder != QDir(charts.path()).absolutePath(), "a plot offered the charts' folder");
        QCOMPARE(plot.filter, kFilters[0]);
        QCOMPARE(name, plots.filePath(QStringLiteral("plot.svg")));
    }

    // Through the settings store, as between two runs of the program.
    const auto settings = QSharedPointer<QSettings>::create(store.filePath(QStringLiteral("settings.ini")),
                                                            QSettings::IniFormat);
    ExchangeCmnPreferenceHiddenSettings(CCmnSettingsGroup(true, settings));
    // Emptied between writing and reading, so whatever the next dialogs offer can only have come
    // from the settings file.
    CmnGetPreferenceHiddenSettings()->clear();
    ExchangeCmnPreferenceHiddenSettings(CCmnSettingsGroup(false, settings));

    {
        // Just a bare name is typed this time: the result lands in the charts' folder because the
        // dialog opened there.
        SaveFileDialogAnswer second(1, QStringLiteral("second"));
        QVERIFY(Ask(QStringLiteral("Chart"), QStringLiteral("Brindlow.pdf"), &second, &name, &filter));
        QCOMPARE(second.folder, QDir(charts.path()).absolutePath());
        QCOMPARE(second.filter, kFilters[1]);
        // The remembered type also changes the proposal, from Brindlow.pdf to Brindlow.png.
        QCOMPARE(second.name, QStringLiteral("Brindlow.png"));
        QCOMPARE(name, charts.filePath(QStringLiteral("second.png")));
    }
    // An answer without a name cancels the dialog, which is enough to read what it offered. The
    // plot still gets its own folder and SVG, although a chart was saved in between.
    SaveFileDialogAnswer again(0, QString());
    QVERIFY(!Ask(QStringLiteral("Plot"), QString(), &again, &name, &filter));
    QVERIFY(again.seen);
    QCOMPARE(again.folder, QDir(plots.path()).absolutePath());
    QCOMPARE(again.filter, kFilters[2]);
}

void TestCmnSaveFileDialog::cancelRemembersNothing()
{
    QString name, filter;
    SaveFileDialogAnswer cancel(0, QString());
    QVERIFY(!Ask(QStringLiteral("Chart"), QString(), &cancel, &name, &filter));
    QVERIFY(cancel.seen);
    // Opening and cancelling must not leave even an empty entry behind.
    QVERIFY(CmnGetPreferenceHiddenSettings()->isEmpty());
}

// "chart.svg" typed under the PDF filter is an SVG file: the next chart offers SVG.
void TestCmnSaveFileDialog::theTypeOfTheTypedSuffixIsRemembered()
{
    QTemporaryDir charts;
    QVERIFY(charts.isValid());
    QString name, filter;
    SaveFileDialogAnswer first(0, charts.filePath(QStringLiteral("chart.svg")));
    QVERIFY(Ask(QStringLiteral("Chart"), QString(), &first, &name, &filter));
    // The caller still gets the filter that was selected, PDF; only the remembered type follows
    // the typed suffix, as the second question shows.
    QCOMPARE(filter, kFilters[0]);
    SaveFileDialogAnswer second(0, QString());
    QVERIFY(!Ask(QStringLiteral("Chart"), QString(), &second, &name, &filter));
    QCOMPARE(second.filter, kFilters[2]);
}

QTEST_MAIN(TestCmnSaveFileDialog)
#include "tst_cmnsavefiledialog.moc"
