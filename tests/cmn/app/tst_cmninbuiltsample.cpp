/*
 * Tests how sample descriptions and their folder's configuration are read, and the dialog that
 * offers the samples. The parse tests feed lines straight from their tables; the folder and
 * double-click tests read the files that initTestCase writes once into a temporary directory.
 * Where the dialog is run, a CmnModalAnswerer has to exist before Exec is called, because Exec
 * returns only after the dialog has been closed from within its own event loop.
 */
#include "CmnModalAnswerer.h"

#include "CmnControls.h"
#include "CmnInbuiltSampleSelectDialog.h"

#include <QListWidget>
#include <QTemporaryDir>
#include <QtTest>

class TestCmnInbuiltSample : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void parseSample_data();
    void parseSample();
    void parseConfig_data();
    void parseConfig();
    void folderSortedByKey();
    void doubleClickAcceptsSample();
    void emptyFolder();

private:
    void WriteFile(const QString& name, const QByteArray& content);

    QTemporaryDir dir;
};

// A failed QVERIFY returns from this helper only, so the caller goes on with the test marked as
// failed. The file is closed, and its content written out, when file goes out of scope.
void TestCmnInbuiltSample::WriteFile(const QString& name, const QByteArray& content)
{
    QFile file(dir.filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

void TestCmnInbuiltSample::initTestCase()
{
    QVERIFY(dir.isValid());
    // Has no SORT line, so its name serves as the sort key.
    WriteFile(QStringLiteral("mate.info"), "NAME Mate Recommendations Example\nDATA mate.csv\n<p>Mates</p>\n");
    // Upper-case suffix, lower-case sort header and description text on both sides of the headers:
    // all of these must still be read.
    WriteFile(QStringLiteral("influential.INFO"),
              "<p>First</p>\nsort Influential Ancestors 2\nNAME Influential\nDATA infl.csv\n<p>Second</p>\n");
    WriteFile(QStringLiteral("zoo.info"), "NAME Zoo\nDATA zoo.brw\nSORT zoo\n");
    WriteFile(QStringLiteral("upper.info"), "NAME Upper\nDATA upper.csv\nSORT Zebra\n");
    // Without a DATA line it is left out, so five descriptions give four samples.
    WriteFile(QStringLiteral("nodata.info"), "NAME No data\n<p>Never listed</p>\n");
    WriteFile(QStringLiteral("mate.csv"), "Name,Sire,Dam\n");
    // Keys in mixed case, blanks around the equals sign, a width below the lower limit and a line
    // that is ignored.
    WriteFile(QStringLiteral("CONFIG.TXT"), "title = Samples\nLabel=Pick one\nwidthpercent=5\nnot a setting\n");
}

void TestCmnInbuiltSample::parseSample_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("sortKey");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("dataFileName");
    QTest::addColumn<QString>("description");

    // Headers count in any letter case and wherever they stand, and their values are trimmed. The
    // other lines are joined into the description.
    QTest::newRow("headers anywhere") << QStringList{"<p>a</p>", "Name  Herd ", "data herd.csv", "<p>b</p>"} << true
                                      << "Herd" << "Herd" << "herd.csv" << "<p>a</p>\n<p>b</p>";
    QTest::newRow("second name is description") << QStringList{"NAME One", "NAME Two", "DATA x.csv", "SORT k"}
                                                 << true << "k" << "One" << "x.csv" << "NAME Two";
    QTest::newRow("no name") << QStringList{"DATA x.csv"} << false << "" << "" << "x.csv" << "";
    // An invalid sample still has the fields that could be read, here the name and the sort key
    // taken from it.
    QTest::newRow("no data file") << QStringList{"NAME One", "DATA   "} << false << "One" << "One" << "" << "";
    QTest::newRow("header needs its blank") << QStringList{"NAMEOne", "DATA x.csv"} << false << "" << "" << "x.csv"
                                            << "NAMEOne";
}

void TestCmnInbuiltSample::parseSample()
{
    QFETCH(QStringList, lines);
    CmnInbuiltSample sample;
    QTEST(CCmnInbuiltSampleSelectDialog::ParseSample(lines, &sample), "valid");
    QTEST(sample.sortKey, "sortKey");
    QTEST(sample.name, "name");
    QTEST(sample.dataFileName, "dataFileName");
    QTEST(sample.description, "description");
}

void TestCmnInbuiltSample::parseConfig_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");

    // Each row changes one line of a default configuration, whose width and height are 50: 5 is
    // raised to 10, and 250 is lowered to 100.
    QTest::newRow("too narrow") << "WIDTHPERCENT=5" << "" << 10 << 50;
    QTest::newRow("too high") << "heightpercent = 250" << "" << 50 << 100;
    // Text that is no number ends at the lower limit of 10, not at the default of 50.
    QTest::newRow("not a number") << "WidthPercent=wide" << "" << 10 << 50;
    QTest::newRow("value keeps its equals signs") << " Title = a=b " << "a=b" << 50 << 50;
    QTest::newRow("no equals sign") << "TITLE Samples" << "" << 50 << 50;
}

void TestCmnInbuiltSample::parseConfig()
{
    QFETCH(QString, line);
    CmnInbuiltSampleConfig config;
    CCmnInbuiltSampleSelectDialog::ParseConfig({line}, &config);
    QTEST(config.title, "title");
    QTEST(config.widthPercent, "width");
    QTEST(config.heightPercent, "height");
}

void TestCmnInbuiltSample::folderSortedByKey()
{
    CmnInbuiltSampleConfig config;
    const QVector<CmnInbuiltSample> samples = CCmnInbuiltSampleSelectDialog::ReadFolder(dir.path(), &config);
    QStringList names;
    for (const CmnInbuiltSample& sample : samples)
        names.append(sample.name);
    // Code-unit order: an upper-case key sorts before every lower-case one.
    QCOMPARE(names, (QStringList{"Influential", "Mate Recommendations Example", "Upper", "Zoo"}));
    // The header lines between the two paragraphs leave no gap in the description.
    QCOMPARE(samples.first().description, QStringLiteral("<p>First</p>\n<p>Second</p>"));
    QCOMPARE(config.title, QStringLiteral("Samples"));
    QCOMPARE(config.label, QStringLiteral("Pick one"));
    QCOMPARE(config.widthPercent, 10);
    QCOMPARE(config.heightPercent, 50);
}

void TestCmnInbuiltSample::doubleClickAcceptsSample()
{
    CCmnInbuiltSampleSelectDialog dialog(dir.path());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Samples"));
    QCOMPARE(dialog.ListWidget()->count(), 4);
    QCOMPARE(dialog.ListWidget()->currentRow(), 0);
    QVERIFY(dialog.DescriptionPane()->toPlainText().contains(QStringLiteral("Second")));

    // Runs from the answerer's timer inside Exec, so it sees the dialog as the user would, already
    // open.
    CmnModalAnswerer answerer({[](QWidget* modal) {
        auto* shown = qobject_cast<CCmnInbuiltSampleSelectDialog*>(modal);
        QVERIFY(shown);
        QListWidget* list = shown->ListWidget();
        list->setCurrentRow(1);
        QVERIFY(shown->DescriptionPane()->toPlainText().contains(QStringLiteral("Mates")));
        // Emitting the signal stands for the mouse; the dialog must close itself as accepted,
        // since nothing here calls accept.
        emit list->itemDoubleClicked(list->item(1));
    }});
    QCOMPARE(dialog.Exec(), int(QDialog::Accepted));
    // The path is that of the sample's data file, not of its description.
    QCOMPARE(dialog.SelectedFilePath(), dir.path() + QStringLiteral("/mate.csv"));
}

void TestCmnInbuiltSample::emptyFolder()
{
    QTemporaryDir empty;
    CCmnInbuiltSampleSelectDialog dialog(empty.path());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Examples"));
    QCOMPARE(dialog.ListWidget()->count(), 0);
    CmnModalAnswerer answerer({[](QWidget* modal) { static_cast<QDialog*>(modal)->accept(); }});
    // Accepting with no sample to select is allowed and leaves the path empty, so a caller has to
    // check the path as well as the result.
    QCOMPARE(dialog.Exec(), int(QDialog::Accepted));
    QVERIFY(dialog.SelectedFilePath().isEmpty());
}

QTEST_MAIN(TestCmnInbuiltSample)
#include "tst_cmninbuiltsample.moc"
