/*
 * Runs the simulation generator in-process with argument lists and checks its exit code, its two
 * text outputs and what it leaves on disk. The success tests build the same population directly
 * through the engine and compare it with the written CSV or the reloaded document. The failure
 * tests cover bad arguments (exit code 2) and output or memory trouble (exit code 1), and check
 * that what stood at the output path is still there. Because both routes must yield the same
 * population, the argument list and the settings object of the tiny run have to be changed
 * together.
 */
#include "PedigreeDigest.h"
#include "SimulationEngine.h"
#include "SimulationGenerator.h"
#include "SimulationRecipes.h"

#include "DocumentFile.h"
#include "Record.h"
#include "RecordSet.h"
#include "SimulationSettings.h"

#include "CmnScratchMount.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/types.h>

namespace {

// What one run leaves behind: the exit code and the text of both streams, kept apart so that a
// test can demand that one of them is empty.
struct CGeneratorRun
{
    int exitCode = 0;
    QString out;
    QString err;
};

CGeneratorRun RunGenerator(const QStringList& arguments)
{
    // Declared before the streams because they write into its strings through pointers; it has to
    // outlive them.
    CGeneratorRun run;
    QTextStream out(&run.out);
    QTextStream err(&run.err);
    run.exitCode = RunSimulationGenerator(arguments, out, err);
    // Whatever the streams may still hold has to reach the strings before the result is handed
    // back.
    out.flush();
    err.flush();
    return run;
}

// The arguments that the settings of the tiny run differ from the defaults by.
const QStringList kTinyArguments = {QStringLiteral("populationSize=300"), QStringLiteral("foundingSires=4"),
                                    QStringLiteral("foundingSuperSires=1"), QStringLiteral("deathRate=0.1"),
                                    QStringLiteral("allowHalfSibs=true")};

// The same run as kTinyArguments, built from the defaults for 300 individuals. A value changed
// here but not there makes writesCsv and writesDocument compare two different populations.
SimulationSettings TinySettings()
{
    SimulationSettings settings = DefaultsRecipe(300);
    settings.foundingSires = 4;
    settings.foundingSuperSires = 1;
    settings.deathRate = 0.1;
    settings.allowHalfSibs = true;
    return settings;
}

// "id,sire,dam,sex,birth,death" as the record set holds it: integer identifiers, empty for unknown.
QStringList CsvLines(const CRecordSet& set)
{
    QStringList lines{QStringLiteral("id,sire,dam,sex,birth,death")};
    // An identifier or year of 0 stands for unknown and becomes an empty field, so a founder's
    // line has nothing between the commas for sire and dam.
    const auto known = [](qint64 value) { return value ? QString::number(value) : QString(); };
    // Record numbers start at 1, so the loop includes the count itself. The lines come out in
    // record order, which the CSV file must therefore follow too.
    for (qint32 number = 1; number <= set.IndividualCount(); ++number) {
        const CRecordIndividual* individual = set.IndividualRecord(number);
        // The record refers to its parents by record number, while the file names them by
        // identifier, hence the lookup for sire and dam. Sex 1 is written as M and anything else
        // as F.
        lines.append(QStringList({QString::number(set.IndividualIntId(number)),
                                  known(set.IndividualIntId(individual->SireNumber())),
                                  known(set.IndividualIntId(individual->DamNumber())),
                                  individual->Sex() == 1 ? QStringLiteral("M") : QStringLiteral("F"),
                                  known(individual->DateOfBirth().Year(eCmnCalendarGregorian)),
                                  known(individual->DateOfDeath().Year(eCmnCalendarGregorian))})
                         .join(QLatin1Char(',')));
    }
    return lines;
}

} // namespace

// Qt Test calls the private slots as tests. One whose name ends in _data is not a test itself but
// fills the table of rows for the slot of the same name without the ending, which then runs once
// per row.
class TestSimulationGenerator : public QObject
{
    Q_OBJECT

private slots:
    void writesCsv();
    void writesDocument();
    void writesTheFoundersAlone();
    void refusesBadArguments_data();
    void refusesBadArguments();
    void reportsWriteFailure();
    void refusesWhatIsNotAFile_data();
    void refusesWhatIsNotAFile();
    void reportsAFullDisk();
    void reportsRunningOutOfMemory_data();
    void reportsRunningOutOfMemory();
};

void TestSimulationGenerator::writesCsv()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("herd.csv"));
    const CGeneratorRun run = RunGenerator(kTinyArguments + QStringList(path));
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QCOMPARE(run.out, QStringLiteral("individuals=300\n"));

    CRecordSet expected;
    QString error, warning;
    QStringList messages;
    // An empty return string means success. The comparison below relies on generation being
    // repeatable: equal settings must give equal individuals in equal order.
    QCOMPARE(GenerateSimulatedPopulation(expected, error, nullptr, warning, messages, TinySettings()), QString());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The newline that ends the last row would otherwise yield an empty extra element and break
    // the comparison.
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines, CsvLines(expected));

    // Parents come before their offspring, and every parent named is a row of the file.
    QSet<QString> seen;
    // Counts the rows with both parents known; the boolean added below counts as 0 or 1.
    int withParents = 0;
    // The header is skipped. Fields 1 and 2 are sire and dam, and seen holds the identifiers of
    // the rows above.
    for (const QString& line : lines.mid(1)) {
        const QStringList fields = line.split(QLatin1Char(','));
        QCOMPARE(fields.size(), 6);
        for (int parent = 1; parent <= 2; ++parent) {
            if (!fields.at(parent).isEmpty())
                QVERIFY2(seen.contains(fields.at(parent)), qPrintable(line));
        }
        withParents += !fields.at(1).isEmpty() && !fields.at(2).isEmpty();
        // Added only after the parent check, so a row naming itself as its own parent fails.
        seen.insert(fields.at(0));
    }
    // Without this, a file in which the parent fields are all empty would pass the loop above
    // unnoticed.
    QVERIFY(withParents > 100);
}

// Same arguments as the CSV test, but the .brw ending of the path selects the document format. The
// file is read back into a fresh record set and compared with a population generated directly.
void TestSimulationGenerator::writesDocument()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("herd.brw"));
    const CGeneratorRun run = RunGenerator(kTinyArguments + QStringList(path));
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QCOMPARE(run.out, QStringLiteral("individuals=300\n"));

    CRecordSet expected;
    QString error, warning;
    QStringList messages;
    QCOMPARE(GenerateSimulatedPopulation(expected, error, nullptr, warning, messages, TinySettings()), QString());
    CRecordSet loaded;
    const QString loadError = LoadDocumentFile(loaded, nullptr, path, nullptr);
    QVERIFY2(loadError.isEmpty(), qPrintable(loadError));
    QCOMPARE(loaded.IndividualCount(), 300);
    // The digest stands for the pedigree as a whole; the checks after it name single properties,
    // so a failure there says more about what was lost in saving or loading.
    QCOMPARE(PedigreeDigest(loaded), PedigreeDigest(expected));
    QVERIFY(loaded.HasIntegerIds());
    QVERIFY(loaded.HasDatesOfDeath());
    QCOMPARE(loaded.FamilyCount(), expected.FamilyCount());
    QCOMPARE(loaded.LitterCount(), expected.LitterCount());
}

// The smallest population allowed is that of the founders alone.
void TestSimulationGenerator::writesTheFoundersAlone()
{
    // With default settings there are 20 founders, the same bound that the messages in
    // refusesBadArguments_data give, so 20 is accepted and leaves no room for offspring.
    QTemporaryDir dir;
    const CGeneratorRun run =
        RunGenerator({QStringLiteral("populationSize=20"), dir.filePath(QStringLiteral("herd.csv"))});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QCOMPARE(run.out, QStringLiteral("individuals=20\n"));
}

void TestSimulationGenerator::refusesBadArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("no path") << QStringList{"populationSize=100"} << "no output path";
    QTest::newRow("two paths") << QStringList{"a.csv", "b.csv"} << "unexpected argument b.csv";
    QTest::newRow("unknown key") << QStringList{"populationSise=100", "a.csv"}
                                 << "unknown setting populationSise";
    QTest::newRow("not a number") << QStringList{"deathRate=high", "a.csv"} << "invalid value in deathRate=high";
    QTest::newRow("beyond the field") << QStringList{"maxLitterSize=300", "a.csv"}
                                      << "invalid value in maxLitterSize=300";
    // Qt's number parsing accepts "inf" as a double, so a successful conversion alone is not
    // enough to let a value through.
    QTest::newRow("not finite") << QStringList{"superSireFactor=inf", "a.csv"}
                                << "invalid value in superSireFactor=inf";
    QTest::newRow("not a flag") << QStringList{"allowFullSibs=yes", "a.csv"} << "invalid value in allowFullSibs=yes";
    QTest::newRow("option") << QStringList{"--size=5", "a.csv"} << "unexpected argument --size=5";
    QTest::newRow("no population") << QStringList{"populationSize=0", "a.csv"}
                                   << "invalid value in populationSize=0: below the 20 founders, allowed 20 to "
                                      "2147483647";
    QTest::newRow("negative population") << QStringList{"populationSize=-5", "a.csv"}
                                         << "invalid value in populationSize=-5: below the 20 founders, allowed 20 "
                                            "to 2147483647";
    // The size is checked against the founders only once the whole list has been read:
    // foundingDams comes later and still counts. The 25 dams and the 10 other default founders
    // make 35, so 30 is too few.
    QTest::newRow("fewer than the founders named after it")
        << QStringList{"populationSize=30", "foundingDams=25", "a.csv"}
        << "invalid value in populationSize=30: below the 35 founders, allowed 35 to 2147483647";
}

void TestSimulationGenerator::refusesBadArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QTemporaryDir dir;
    // The rows use relative paths such as a.csv, so the run takes place inside the temporary
    // folder, where a file written by mistake would be found by the last check. The old folder is
    // restored before the checks on the result, since a failing check returns at once and would
    // leave later tests in a deleted folder.
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    const CGeneratorRun run = RunGenerator(arguments);
    QVERIFY(QDir::setCurrent(previous));
    QCOMPARE(run.exitCode, 2);
    // The newline is part of the comparison, so the message must match to its end; the usage text
    // may follow.
    QVERIFY2(run.err.startsWith(QStringLiteral("brindlow-simulate: ") + message + QLatin1Char('\n')),
             qPrintable(run.err));
    QVERIFY(run.err.contains(QStringLiteral("usage: brindlow-simulate")));
    QVERIFY(run.out.isEmpty());
    QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

// A path whose folder does not exist fails with the system's reason and exit code 1.
void TestSimulationGenerator::reportsWriteFailure()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("missing/herd.csv"));
    const CGeneratorRun run = RunGenerator({QStringLiteral("populationSize=50"), path});
    QCOMPARE(run.exitCode, 1);
    // Only the start is compared, because the rest is the system's wording.
    QVERIFY2(run.err.startsWith(QStringLiteral("brindlow-simulate: ") + path + QStringLiteral(": ")),
             qPrintable(run.err));
    QVERIFY(run.out.isEmpty());
    QVERIFY(!QFile::exists(path));
}

namespace {

// The kind of what is at the path (S_IFDIR, S_IFIFO, ...), the link itself when it is one; 0 when nothing is.
mode_t KindAt(const QString& path)
{
    struct stat info {};
    // The mask strips the permission bits: a FIFO made with 0600 comes out as plain S_IFIFO, which
    // can be compared with the kind asked for.
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & S_IFMT) : 0;
}

// A file that cannot be opened gives the same empty result as an empty one. Callers therefore
// check the content before the failing run, or two empty results would pass for an unchanged file.
QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

void TestSimulationGenerator::refusesWhatIsNotAFile_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("name");
    // Both endings are tried because each leads to a different writer, and both have to refuse.
    for (const QString& name : {QStringLiteral("herd.csv"), QStringLiteral("herd.brw")}) {
        QTest::addRow("folder %s", qPrintable(name)) << int(S_IFDIR) << name;
        QTest::addRow("FIFO %s", qPrintable(name)) << int(S_IFIFO) << name;
        QTest::addRow("device node %s", qPrintable(name)) << int(S_IFCHR) << name;
    }
}

// A folder, a FIFO or a device node given as the output stays as it is: replaced by a file, a FIFO would lose
// its reader and a device its function.
void TestSimulationGenerator::refusesWhatIsNotAFile()
{
    QFETCH(int, kind);
    QFETCH(QString, name);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(name);
    const QByteArray encoded = QFile::encodeName(path);
    // Creates the object the row asks for. Making a device node usually needs privileges, so that
    // row is skipped rather than failed where the call is denied.
    if (kind == S_IFDIR)
        QVERIFY(QDir(dir.path()).mkdir(name));
    else if (kind == S_IFIFO)
        QCOMPARE(::mkfifo(encoded.constData(), 0600), 0);
    // A node of its own, in the test's folder, for the device that is always full: never a system one.
    else if (::mknod(encoded.constData(), S_IFCHR | 0600, makedev(1, 7)) != 0)
        QSKIP("no device node can be made here");
    const CGeneratorRun run = RunGenerator({QStringLiteral("populationSize=50"), path});
    QCOMPARE(run.exitCode, 1);
    // The path appears twice, once as the prefix and once in the reason; a single arg() call fills
    // both places.
    QCOMPARE(run.err, QStringLiteral("brindlow-simulate: %1: %1 is not a file\n").arg(path));
    QVERIFY(run.out.isEmpty());
    QCOMPARE(int(KindAt(path)), kind);
    // QDir::System is needed for FIFOs and device nodes to be listed at all. The name must be the
    // sole entry, so a leftover temporary file would fail here.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
             QStringList{name});
}

// On a full disk the CSV output fails in the document writer's words, and the previous file stays.
void TestSimulationGenerator::reportsAFullDisk()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The limit is 262144 bytes. The first run, 50 lines of about 25 bytes, fits easily, while
    // 40000 lines need about 1000000. Declared after dir, the mount object is destroyed before the
    // folder is removed.
    CmnScratchMount disk(dir.path(), "size=256k");
    if (!disk.IsMounted())
        QSKIP("no file system of its own can be mounted here");
    const QString path = dir.filePath(QStringLiteral("herd.csv"));
    QCOMPARE(RunGenerator({QStringLiteral("populationSize=50"), path}).exitCode, 0);
    const QByteArray before = FileBytes(path);
    QVERIFY(before.startsWith("id,sire,dam,sex,birth,death\n"));

    // About 25 bytes a line: far beyond the disk.
    const CGeneratorRun run = RunGenerator({QStringLiteral("populationSize=40000"), path});
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.err, QStringLiteral("brindlow-simulate: %1: The disk is full: %1 was not saved; the previous "
                                     "version is unchanged.\n")
                          .arg(path));
    QCOMPARE(FileBytes(path), before);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("herd.csv")});

    // With no earlier file at this path the message must leave out the words about the previous
    // version, and no partial file may remain.
    const QString other = dir.filePath(QStringLiteral("other.csv"));
    const CGeneratorRun second = RunGenerator({QStringLiteral("populationSize=40000"), other});
    QCOMPARE(second.exitCode, 1);
    QCOMPARE(second.err, QStringLiteral("brindlow-simulate: %1: The disk is full: %1 was not saved.\n").arg(other));
    QVERIFY(!QFile::exists(other));
}

void TestSimulationGenerator::reportsRunningOutOfMemory_data()
{
    // The number of records that may still be allocated before one fails: 0 fails on the first,
    // and 299 on the last of the 300 in the tiny run.
    QTest::addColumn<int>("recordsBefore");
    QTest::addColumn<QString>("name");
    QTest::newRow("the first founder, CSV") << 0 << "herd.csv";
    QTest::newRow("a founder, document") << 3 << "herd.brw";
    QTest::newRow("the main population, CSV") << 150 << "herd.csv";
    QTest::newRow("the last individual, document") << 299 << "herd.brw";
}

// A record that cannot be allocated ends the run with "Out of memory" and exit code 1; the file there stays.
void TestSimulationGenerator::reportsRunningOutOfMemory()
{
    QFETCH(int, recordsBefore);
    QFETCH(QString, name);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    QCOMPARE(RunGenerator(kTinyArguments + QStringList(path)).exitCode, 0);
    const QByteArray before = FileBytes(path);
    QVERIFY(!before.isEmpty());
    // Set only after the first run, which has to succeed to provide the file that must survive.
    SetSimulationRecordFailureForTest(recordsBefore);
    const CGeneratorRun run = RunGenerator(kTinyArguments + QStringList(path));
    // The setting outlasts the call, so -1 switches it off before any check can return early;
    // otherwise later runs would fail as well.
    SetSimulationRecordFailureForTest(-1);
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.err, QStringLiteral("brindlow-simulate: %1: Out of memory\n").arg(path));
    QVERIFY(run.out.isEmpty());
    QCOMPARE(FileBytes(path), before);
    // One record more than the failure allowed: the run goes through.
    SetSimulationRecordFailureForTest(300);
    const CGeneratorRun whole = RunGenerator(kTinyArguments + QStringList(path));
    SetSimulationRecordFailureForTest(-1);
    QCOMPARE(whole.exitCode, 0);
}

// Supplies main(). The generated moc file is included below because the Q_OBJECT class is defined
// in this source file and not in a header.
QTEST_MAIN(TestSimulationGenerator)
#include "tst_simulationgenerator.moc"
