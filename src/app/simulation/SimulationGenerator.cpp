/*
 * Turns command-line words into a simulated pedigree and writes it out as a document or as CSV.
 * RunSimulationGenerator applies each key=value argument to one SimulationSettings through a
 * setter looked up by key, takes the remaining argument as the output path, and checks the
 * population size once all settings are known. After that it fills a record set and hands it to
 * one of two writers. Wrong arguments end with exit code 2 before anything is simulated; a failure
 * in simulating or writing travels as a text and ends with 1.
 */
#include "SimulationGenerator.h"

#include "SimulationEngine.h"

#include "DocumentFile.h"
#include "Record.h"
#include "RecordSet.h"
#include "SimulationSettings.h"

#include "CmnCheckedSave.h"
#include "CmnFileErrors.h"

#include <QByteArray>
#include <QSaveFile>
#include <QStringList>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <new>

namespace {

// Nothing ties these keys to the table in FieldSetter, so a setting added there has to be named
// here too.
const char* const kUsage =
    "usage: brindlow-simulate [key=value ...] output.csv|output.brw\n"
    "keys: populationSize foundingSires foundingSuperSires foundingDams startingYear maxLittersPerDamPerYear\n"
    "      maxLitterSize maxAgeAtDeath maxAgeOfDam minAgeOfDam maxAgeOfSire minAgeOfSire minYearsBetweenLitters\n"
    "      sexRatio superSireChance superSireFactor immigrationRate sireOutcrossChance damOutcrossChance\n"
    "      deathRate birthRate allowParentOffspring allowGrandparentOffspring allowFullSibs allowHalfSibs\n"
    "      allowAuntUncleNieceNephew allowFirstCousins\n";

using CFieldSetter = std::function<bool(SimulationSettings&, const QString&)>;

// Binds a setter to one integer member. The setter returns false, with the field unchanged, when
// the text is not a whole number or does not fit the field.
template <typename Int>
CFieldSetter IntegerField(Int SimulationSettings::*field)
{
    return [field](SimulationSettings& settings, const QString& text) {
        bool ok = false;
        const qlonglong value = text.toLongLong(&ok);
        // The value is parsed in 64 bits and compared with the limits of the field's own type
        // before the cast, so a number too large is refused rather than wrapped: 2147483648 fails
        // for a signed 32-bit field.
        if (!ok || value < std::numeric_limits<Int>::min() || value > std::numeric_limits<Int>::max())
            return false;
        settings.*field = Int(value);
        return true;
    };
}

CFieldSetter DoubleField(double SimulationSettings::*field)
{
    return [field](SimulationSettings& settings, const QString& text) {
        bool ok = false;
        const double value = text.toDouble(&ok);
        if (!ok || !std::isfinite(value))
            return false;
        settings.*field = value;
        return true;
    };
}

CFieldSetter FlagField(bool SimulationSettings::*field)
{
    return [field](SimulationSettings& settings, const QString& text) {
        // Case is ignored, so "TRUE" works. Other words, "yes" or an empty text among them, are
        // refused rather than read as false.
        const QString word = text.toLower();
        if (word != QLatin1String("1") && word != QLatin1String("0") && word != QLatin1String("true")
            && word != QLatin1String("false"))
            return false;
        settings.*field = word == QLatin1String("1") || word == QLatin1String("true");
        return true;
    };
}

// Finds the setter by an exact, case-sensitive match of the key. An unknown key gives an empty
// function, which the caller must test before calling, since calling it would throw.
CFieldSetter FieldSetter(const QString& key)
{
    using S = SimulationSettings;
    // Built on the first call and kept for the later ones. The setters hold member pointers, not a
    // settings object, so they can be shared.
    static const QList<QPair<QString, CFieldSetter>> fields = {
        {"populationSize", IntegerField(&S::populationSize)},
        {"foundingSires", IntegerField(&S::foundingSires)},
        {"foundingSuperSires", IntegerField(&S::foundingSuperSires)},
        {"foundingDams", IntegerField(&S::foundingDams)},
        {"startingYear", IntegerField(&S::startingYear)},
        {"maxLittersPerDamPerYear", IntegerField(&S::maxLittersPerDamPerYear)},
        {"maxLitterSize", IntegerField(&S::maxLitterSize)},
        {"maxAgeAtDeath", IntegerField(&S::maxAgeAtDeath)},
        {"maxAgeOfDam", IntegerField(&S::maxAgeOfDam)},
        {"minAgeOfDam", IntegerField(&S::minAgeOfDam)},
        {"maxAgeOfSire", IntegerField(&S::maxAgeOfSire)},
        {"minAgeOfSire", IntegerField(&S::minAgeOfSire)},
        {"minYearsBetweenLitters", IntegerField(&S::minYearsBetweenLitters)},
        {"sexRatio", DoubleField(&S::sexRatio)},
        {"superSireChance", DoubleField(&S::superSireChance)},
        {"superSireFactor", DoubleField(&S::superSireFactor)},
        {"immigrationRate", DoubleField(&S::immigrationRate)},
        {"sireOutcrossChance", DoubleField(&S::sireOutcrossChance)},
        {"damOutcrossChance", DoubleField(&S::damOutcrossChance)},
        {"deathRate", DoubleField(&S::deathRate)},
        {"birthRate", DoubleField(&S::birthRate)},
        {"allowParentOffspring", FlagField(&S::allowParentOffspring)},
        {"allowGrandparentOffspring", FlagField(&S::allowGrandparentOffspring)},
        {"allowFullSibs", FlagField(&S::allowFullSibs)},
        {"allowHalfSibs", FlagField(&S::allowHalfSibs)},
        {"allowAuntUncleNieceNephew", FlagField(&S::allowAuntUncleNieceNephew)},
        {"allowFirstCousins", FlagField(&S::allowFirstCousins)},
    };
    for (const auto& field : fields) {
        if (field.first == key)
            return field.second;
    }
    return CFieldSetter();
}

// Appends a number, or nothing for 0 (unknown).
void AppendKnown(QByteArray& line, qint64 value)
{
    if (value != 0)
        line += QByteArray::number(value);
}

// Written as the program saves a document: never onto what is not a regular file, and in the document
// writer's words when the disk is full or the folder read-only.
QString WriteCsv(const CRecordSet& recordSet, const QString& path)
{
    QSaveFile file(path);
    bool existed = false;
    // A non-empty text means the file was not opened for saving and is returned as the error. The
    // existed flag filled in here has to reach the cancel or commit call below.
    const QString refused = CmnOpenSaveFile(file, path, &existed);
    if (!refused.isEmpty())
        return refused;
    QByteArray chunk("id,sire,dam,sex,birth,death\n");
    const int count = recordSet.IndividualCount();
    // Record numbers run from 1 to count, inclusive.
    for (qint32 number = 1; number <= count; ++number) {
        const CRecordIndividual* individual = recordSet.IndividualRecord(number);
        chunk += QByteArray::number(recordSet.IndividualIntId(number));
        chunk += ',';
        // Parents are stored as record numbers, while the CSV holds identifiers, so each is
        // translated first; an identifier of 0 leaves the field empty.
        AppendKnown(chunk, recordSet.IndividualIntId(individual->SireNumber()));
        chunk += ',';
        AppendKnown(chunk, recordSet.IndividualIntId(individual->DamNumber()));
        chunk += ',';
        const int sex = individual->Sex();
        chunk += sex == 1 ? "M" : sex == 2 ? "F" : "";
        chunk += ',';
        AppendKnown(chunk, individual->DateOfBirth().Year(eCmnCalendarGregorian));
        chunk += ',';
        AppendKnown(chunk, individual->DateOfDeath().Year(eCmnCalendarGregorian));
        chunk += '\n';
        // Rows are gathered and written in blocks of about 1 MiB (1 << 20 bytes), which avoids a
        // write per row. The last record flushes whatever is left, however small.
        if (chunk.size() >= (1 << 20) || number == count) {
            if (file.write(chunk) != chunk.size())
                return CmnCancelSaveFile(file, path, existed);
            chunk.clear();
        }
    }
    // Without individuals the loop never runs and the header is still waiting in chunk, so it is
    // written here.
    if (count == 0 && file.write(chunk) != chunk.size())
        return CmnCancelSaveFile(file, path, existed);
    return CmnCommitSaveFile(file, path, existed);
}

} // namespace

int RunSimulationGenerator(const QStringList& arguments, QTextStream& out, QTextStream& err)
{
    SimulationSettings settings;
    QString path;
    // Settings are applied in the order given, so a repeated key takes its last value.
    for (const QString& argument : arguments) {
        // A word before "=" names a setting, so that a misspelt one is not taken for the path.
        const int equals = argument.indexOf(QLatin1Char('='));
        // indexOf gives -1 when there is no "=", and left(-1) would return the whole argument;
        // clamping to 0 makes the key empty, so "out.csv" goes on to the path branch.
        const QString key = argument.left(qMax(equals, 0));
        // The test for an empty key comes first because all_of is true for an empty range. In
        // "./a=b.csv" the key is "./a", which is not all letters, so the argument is taken as a
        // path.
        if (!key.isEmpty() && std::all_of(key.begin(), key.end(), [](QChar c) { return c.isLetter(); })) {
            const CFieldSetter setter = FieldSetter(key);
            if (!setter) {
                err << "brindlow-simulate: unknown setting " << key << "\n" << kUsage;
                return 2;
            }
            if (!setter(settings, argument.mid(equals + 1))) {
                err << "brindlow-simulate: invalid value in " << argument << "\n" << kUsage;
                return 2;
            }
        } else if (path.isEmpty() && !argument.isEmpty() && !argument.startsWith(QLatin1Char('-'))) {
            path = argument;
        } else {
            // Reached by a second path, an empty argument or one that starts with "-".
            err << "brindlow-simulate: unexpected argument " << argument << "\n" << kUsage;
            return 2;
        }
    }
    // The engine would raise a population below its founders to them without a word. Founders that no
    // population can hold are the engine's to refuse, for memory.
    const qint64 founders = SimulationFounderCount(settings);
    // The upper end of the range printed below. With more founders than this the range would run
    // backwards, so that case is left out of the check.
    const qint32 largest = std::numeric_limits<qint32>::max();
    if (settings.populationSize < founders && founders <= largest) {
        err << "brindlow-simulate: invalid value in populationSize=" << settings.populationSize << ": below the "
            << founders << " founders, allowed " << founders << " to " << largest << "\n"
            << kUsage;
        return 2;
    }
    if (path.isEmpty()) {
        err << "brindlow-simulate: no output path\n" << kUsage;
        return 2;
    }

    // Refused before the simulation rather than after it; the writers refuse it again when they open.
    QString error = CmnNotAFileText(path);
    CRecordSet recordSet;
    QString warning;
    QStringList messages;
    // The null progress means the run shows no progress and cannot be cancelled. The outcome is
    // read from error, which the call fills in by reference.
    if (error.isEmpty())
        GenerateSimulatedPopulation(recordSet, error, nullptr, warning, messages, settings);
    // Warnings are printed before the outcome is looked at, so they appear on failure too.
    for (const QString& message : messages)
        err << "warning: " << message << "\n";
    if (error.isEmpty()) {
        try {
            // The ending is compared without regard to case, so "x.BRW" is also saved as a
            // document.
            error = path.endsWith(QLatin1String(".brw"), Qt::CaseInsensitive)
                ? SaveDocumentFile(recordSet, nullptr, path, CViewSettingsHash())
                : WriteCsv(recordSet, path);
        } catch (const std::bad_alloc&) {
            // Running out of memory while writing becomes an ordinary error text and takes the
            // same exit as other failures.
            error = QStringLiteral("Out of memory");
        }
    }
    if (!error.isEmpty()) {
        err << "brindlow-simulate: " << path << ": " << error << "\n";
        return 1;
    }
    out << "individuals=" << recordSet.IndividualCount() << "\n";
    return 0;
}
