/*
 * Holds the QSaveFile behind a text export: Open creates it and attaches the text writer, derived
 * classes send lines or raw bytes to it, and destruction ends it. An empty error text means
 * success throughout and alone decides whether the file is committed or cancelled.
 */
#include "CmnExportTableController_TextFile.h"

#include "CmnCheckedSave.h"
#include "CmnFileUtils.h"

#include <QSaveFile>

CCmnExportTableController_TextFile::CCmnExportTableController_TextFile(const QString& title, QWidget* parent)
    : CCmnExportTableController(title, parent)
{
}

CCmnExportTableController_TextFile::~CCmnExportTableController_TextFile()
{
    // Runs after the derived destructors, so a derived class must have passed on whatever it
    // gathers before then.
    Finish();
}

bool CCmnExportTableController_TextFile::Open(const QString& name,
                                              const CmnAutomaticOrCustomValue<CmnTextEncoding>& choice)
{
    fileName = name;
    encoding = choice;
    file = std::make_unique<QSaveFile>(fileName);
    const QString refused = CmnOpenSaveFile(*file, fileName, &existed);
    if (!refused.isEmpty()) {
        SetError(QStringLiteral("Cannot open file '%1' for writing: %2").arg(fileName, refused));
        file.reset();
        return false;
    }
    // When the writer fails here, file stays set, and Finish cancels it later.
    SetError(writer.Open(encoding.Value(), file.get()));
    return error.isEmpty();
}

void CCmnExportTableController_TextFile::WriteLine(const QString& line)
{
    if (error.isEmpty())
        SetError(writer.WriteLine(line));
}

QIODevice* CCmnExportTableController_TextFile::Device() const
{
    return file.get();
}

QString CCmnExportTableController_TextFile::WriteErrorText() const
{
    const int code = file && file->error() != QFileDevice::NoError ? int(file->error()) : int(QFileDevice::WriteError);
    return CmnFileErrorText(code);
}

void CCmnExportTableController_TextFile::Finish()
{
    if (finished || !file)
        return;
    finished = true;
    if (error.isEmpty())
        SetError(CmnCommitSaveFile(*file, fileName, existed));
    else
        file->cancelWriting();
    file.reset();
}
