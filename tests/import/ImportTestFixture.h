#pragma once

// The common ground of the import tests: column specifications and reading options, imports of bytes with their
// result, messages and rows, what every finished import must hold, devices that fail, recorded progress and
// generated herdbooks.

#include "ImportColumnDeduction.h"
#include "ImportColumns.h"
#include "ImportRecordBuilder.h"

#include "DocumentFile.h"
#include "Inbreeding.h"
#include "PropertyCodes.h"
#include "Record.h"
#include "RecordPropertyValues.h"
#include "RecordSet.h"
#include "Terminology.h"

#include "CmnAppSettings.h"
#include "CmnCsvFormat.h"
#include "CmnDate.h"
#include "CmnFileOpener.h"
#include "CmnImportCSVWizard.h"
#include "CmnMessageBox.h"
#include "CmnProgressDialog.h"
#include "CmnTextEncoding.h"

#include <QBuffer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QThread>
#include <QtTest>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>


inline const QString kTextIds = QStringLiteral("1:1,1,ID;2:2,1,Sire;3:3,1,Dam");
inline const QString kIntIds = QStringLiteral("1:1,3,ID;2:2,3,Sire;3:3,3,Dam");
inline const QString kComma = QStringLiteral("\",0,comma,#,1,1");
inline const QString kUtf8 = QStringLiteral("UTF-8,LF,1");

// A stored column specification: the columns, then the reading options.
inline QString Spec(const QString& columns, const QString& nullId = QString(), bool caseSensitive = false)
{
    return QStringLiteral("0;%1;cs:%2;nullid:%3;male:M,MALE;female:F,FEMALE;dateformat:[[dd/]mm/]yyyy")
        .arg(columns, caseSensitive ? "1" : "0", nullId);
}

inline QString IdOf(const CRecordSet& set, qint32 number)
{
    return set.HasIntegerIds() ? QString::number(set.IntIds().at(number)) : set.TextIds().at(number);
}

inline const quint32 kGivenFlags =
    IndividualMaleGiven | IndividualFemaleGiven | IndividualAutoAdded | IndividualDeadGiven | IndividualAliveGiven;

// One individual as "id sire dam flags", the flags being those that the import states (hexadecimal), then
// " b=", " d=" and " n=" with the dates and the name when there are any.
inline QString Row(const CRecordSet& set, qint32 number)
{
    const CRecordIndividual* individual = set.IndividualRecord(number);
    QString row = QStringLiteral("%1 %2 %3 %4")
                      .arg(IdOf(set, number),
                           individual->SireNumber() ? IdOf(set, individual->SireNumber()) : QStringLiteral("-"),
                           individual->DamNumber() ? IdOf(set, individual->DamNumber()) : QStringLiteral("-"),
                           QString::number(individual->Flags() & kGivenFlags, 16));
    const QString pattern = QStringLiteral("dd/mm/yyyy");
    if (individual->DateOfBirth().IsValid())
        row += " b=" + CCmnDate::Format(individual->DateOfBirth(), pattern, eCmnCalendarGregorian);
    if (individual->DateOfDeath().IsValid())
        row += " d=" + CCmnDate::Format(individual->DateOfDeath(), pattern, eCmnCalendarGregorian);
    if (set.IdDisplayTexts() && !set.IdDisplayTexts()->at(number).isEmpty())
        row += " n=" + set.IdDisplayTexts()->at(number);
    return row;
}

inline QStringList Rows(const CRecordSet& set)
{
    QStringList rows;
    for (qint32 number = 1; number <= set.IndividualCount(); ++number)
        rows.append(Row(set, number));
    return rows;
}

// What a finished import must hold whatever the file: individuals numbered by position, founders first and
// every parent before its offspring, one identifier each, lists as long as the individuals and sequence
// numbers 1 to the count. Empty when it does.
inline QString Inconsistency(const CRecordSet& set)
{
    const int count = set.IndividualCount();
    if (count < 1)
        return "no individuals";
    if ((set.HasIntegerIds() ? set.IntIds().size() : set.TextIds().size()) != count + 1)
        return "identifier list";
    if (set.IdDisplayTexts() && set.IdDisplayTexts()->size() != count + 1)
        return "names list";
    if (!set.ParentsBeforeOffspring())
        return "parents before offspring";
    QVector<bool> sequence(count + 1, false);
    QStringList ids;
    for (qint32 number = 1; number <= count; ++number) {
        const CRecordIndividual* individual = set.IndividualRecord(number);
        if (individual->RecordNumber() != number)
            return QString("record number %1").arg(number);
        const qint32 seq = individual->SequenceNumber();
        if (seq < 1 || seq > count || sequence[seq])
            return QString("sequence number %1").arg(number);
        sequence[seq] = true;
        ids.append(IdOf(set, number));
    }
    ids.sort();
    for (int i = 1; i < ids.size(); ++i) {
        if (ids.at(i) == ids.at(i - 1))
            return "identifier twice: " + ids.at(i);
    }
    return QString();
}

struct ImportRun
{
    QString result;
    QStringList messages;
    QStringList rows;
};

// The import alone, with the comma format and UTF-8.
inline QString Import(CRecordSet& set, const QByteArray& bytes, const ImportColumnSpec& columns, QStringList& messages)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    CmnCsvFormat csv;
    CmnTextEncoding encoding;
    csv.FromText(kComma);
    encoding.FromText(kUtf8);
    QString notice;
    return CreateRecordSetFromImportTable(set, nullptr, notice, messages, encoding, csv, columns, &buffer, 0);
}

inline ImportRun Import(CRecordSet& set, const QByteArray& bytes, const ImportColumnSpec& columns,
                        const QString& format = kComma, const QString& encoding = kUtf8, int dayShift = 0,
                        CCmnProgressDialog* progress = nullptr)
{
    ImportRun run;
    CmnCsvFormat csv;
    CmnTextEncoding textEncoding;
    if (!csv.FromText(format) || !textEncoding.FromText(encoding)) {
        run.result = "bad test input";
        return run;
    }
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QString notice;
    run.result = CreateRecordSetFromImportTable(set, progress, notice, run.messages, textEncoding, csv, columns,
                                                &buffer, dayShift);
    if (run.result.isEmpty())
        run.rows = Rows(set);
    return run;
}

inline ImportRun Import(CRecordSet& set, const QByteArray& bytes, const QString& spec, const QString& format = kComma,
                        const QString& encoding = kUtf8, int dayShift = 0, CCmnProgressDialog* progress = nullptr)
{
    ImportColumnSpec columns;
    if (!ReadImportColumnSpec(columns, spec))
        return ImportRun{"bad test input", QStringList(), QStringList()};
    return Import(set, bytes, columns, format, encoding, dayShift, progress);
}

inline ImportRun Import(const QByteArray& bytes, const QString& spec, const QString& format = kComma,
                        const QString& encoding = kUtf8, int dayShift = 0, CCmnProgressDialog* progress = nullptr)
{
    CRecordSet set;
    return Import(set, bytes, spec, format, encoding, dayShift, progress);
}

// A file that fails: a read error or an allocation failure once a number of bytes is read, and any size it
// is told to report.
class CFailingDevice : public QIODevice
{
public:
    enum EFailure { None, ReadError, OutOfMemory };

    CFailingDevice(const QByteArray& data, EFailure failure, qint64 failAt, qint64 reportedSize)
        : data(data), failure(failure), failAt(failAt), reportedSize(reportedSize)
    {
        open(QIODevice::ReadOnly);
    }
    qint64 size() const override { return reportedSize; }

protected:
    qint64 readData(char* buffer, qint64 maximum) override
    {
        if (failure != None && position >= failAt) {
            if (failure == OutOfMemory)
                throw std::bad_alloc();
            setErrorString("the disk is gone");
            return -1;
        }
        const qint64 count = qMin(maximum, qint64(data.size()) - position);
        memcpy(buffer, data.constData() + position, size_t(count));
        position += count;
        return count;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray data;
    EFailure failure;
    qint64 failAt;
    qint64 reportedSize;
    qint64 position = 0;
};

// Answers every question with the button of the code and records the question texts.
inline void AnswerQuestions(QMessageBox::StandardButton code, QStringList* texts)
{
    CmnSetMessageBoxResponder([code, texts](CCmnMessageBoxEx* box) {
        if (texts)
            texts->append(box->windowTitle() + ": " + box->text());
        const QString wanted = CCmnMessageBox::standardButtonText(code);
        for (QAbstractButton* button : box->buttons()) {
            if (button->text() == wanted) {
                button->click();
                return;
            }
        }
        box->close();
    });
}

// A progress that records the steps and the maximum each began with, and cancels at the first value shown
// in a step of the given text; the import runs in place under it.
class CRecordingProgress : public CDocumentProgress
{
public:
    explicit CRecordingProgress(const QString& cancelAt = QString()) : cancelAt(cancelAt) {}
    void SetStepText(const QString& text) override { steps.append(text); }
    void BeginProgress(int maximum) override { maxima[steps.value(steps.size() - 1)] = maximum; }
    void SetProgressValue(int) override { cancelled = cancelled || (!steps.isEmpty() && steps.last() == cancelAt); }
    bool WasCanceled() const override { return cancelled; }

    QStringList steps;
    QHash<QString, int> maxima;

private:
    QString cancelAt;
    bool cancelled = false;
};

// The import of a device's lines; more, when given, adds to the run what it reads of the imported set.
inline ImportRun ImportFromDevice(QIODevice& device, const QString& spec, CDocumentProgress* progress,
                                  const QString& format = kComma, const QString& encodingText = kUtf8,
                                  const std::function<void(const CRecordSet&, ImportRun&)>& more = {})
{
    ImportRun run;
    ImportColumnSpec columns;
    CmnCsvFormat csv;
    CmnTextEncoding encoding;
    if (!ReadImportColumnSpec(columns, spec) || !csv.FromText(format) || !encoding.FromText(encodingText)) {
        run.result = "bad test input";
        return run;
    }
    CRecordSet set;
    QString notice;
    run.result = CreateRecordSetFromImportTableWithProgress(set, progress, notice, run.messages, encoding, csv,
                                                            columns, &device, 0);
    if (run.result.isEmpty()) {
        run.rows = Rows(set);
        if (more)
            more(set, run);
    }
    return run;
}

inline ImportRun ImportWithProgress(const QByteArray& bytes, const QString& spec, CDocumentProgress* progress,
                                    QIODevice* device = nullptr)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return ImportFromDevice(device ? *device : buffer, spec, progress);
}

// A herdbook of count animals with text identifiers in litters of one to nine, each litter born on one day to
// parents among the animals before it; every twentieth parent has no line of its own, and every hundredth
// line comes after its offspring.
inline QByteArray Herdbook(int count, bool shuffled)
{
    QRandomGenerator random(5);
    QVector<QByteArray> lines;
    lines.reserve(count);
    QByteArray sire, dam, born;
    for (int i = 1; i <= count; ++i) {
        if (i <= 50 || random.bounded(5) == 0) {
            auto parent = [&]() -> QByteArray {
                if (i <= 50)
                    return QByteArray();
                const int p = 1 + int(random.bounded(i - 1));
                return (p % 20 == 0 ? "X" : "K") + QByteArray::number(p);
            };
            sire = parent();
            dam = parent();
            born = QByteArray::number(1 + random.bounded(28)) + '/' + QByteArray::number(1 + random.bounded(12)) + '/'
                + QByteArray::number(1950 + i / 2000);
        }
        lines.append("K" + QByteArray::number(i) + ',' + sire + ',' + dam + (i % 2 ? ",M," : ",F,") + born);
    }
    if (shuffled) {
        QRandomGenerator order(42);
        std::shuffle(lines.begin(), lines.end(), order);
    } else {
        for (int i = 100; i < count; i += 100)
            std::swap(lines[i - 2], lines[i - 1]);
    }
    QByteArray file = "ID,Sire,Dam,Sex,Born\n";
    for (const QByteArray& line : lines)
        file += line + '\n';
    return file;
}

// Each individual as its identifier, its parents' identifiers, the flags the import states and the day of
// birth, cheaper to make than Row for a large pedigree.
inline QVector<QString> Pedigree(const CRecordSet& set)
{
    QVector<QString> pedigree;
    pedigree.reserve(set.IndividualCount());
    for (qint32 number = 1; number <= set.IndividualCount(); ++number) {
        const CRecordIndividual* individual = set.IndividualRecord(number);
        pedigree.append(IdOf(set, number) + ' ' + IdOf(set, individual->SireNumber()) + ' '
                        + IdOf(set, individual->DamNumber()) + ' '
                        + QString::number((individual->Flags() & kGivenFlags) * 100000000u
                                          + individual->DateOfBirth().FirstDay()));
    }
    return pedigree;
}

inline const QString kHerdbookSpec = Spec(kTextIds + ";4:4,1,Sex;5:5,2,Born");

// The file imported as the program does without showing the wizard: the sample read from the file, the
// encoding, format and columns deduced from it, then the import of the file.
inline ImportRun ImportThroughWizard(CRecordSet& set, const QByteArray& bytes)
{
    ImportRun run;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("herd.csv"));
    QFile written(path);
    if (!dir.isValid() || !written.open(QIODevice::WriteOnly) || written.write(bytes) != bytes.size()) {
        run.result = "bad test input";
        return run;
    }
    written.close();
    CCmnImportCSVWizard wizard(path, 0, 28);
    run.result = wizard.ReadSample();
    if (!run.result.isEmpty())
        return run;
    wizard.RunDeductions();
    ImportColumnSpec columns;
    columns.Reset();
    DeduceImportColumns(columns, wizard.headerLabels, wizard.dataRows, QStringLiteral("[[dd/]mm/]yyyy"));
    QFile file(path);
    if (!CmnOpenFileForReading(file, &run.result))
        return run;
    QString notice;
    run.result = CreateRecordSetFromImportTable(set, nullptr, notice, run.messages, wizard.encodingChoice.Value(),
                                                wizard.formatChoice.Value(), columns, &file, 0);
    if (run.result.isEmpty())
        run.rows = Rows(set);
    return run;
}

// The text without a byte-order mark in a wide codec.
inline QByteArray Encoded(const QString& text, const char* codec)
{
    QTextEncoder encoder(QTextCodec::codecForName(codec), QTextCodec::IgnoreHeader);
    return encoder.fromUnicode(text);
}

// What every import test program sets up first and tears down last: the terms and the application settings.
inline void SetUpImportTests()
{
    SetStartupEditableTermWords();
    CmnCreateAppSettings();
    CreateGlobalTerminology();
}

inline void TearDownImportTests()
{
    DestroyGlobalTerminology();
    CmnDeleteAppSettings();
}
