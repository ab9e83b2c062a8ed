#include "CmnExportTableController_TextFile.h"

#include "CmnFileUtils.h"

#include <QSaveFile>

CCmnExportTableController_TextFile::CCmnExportTableController_TextFile(const QString& title, QWidget* parent)
    : CCmnExportTableController(title, parent)
{
}

CCmnExportTableController_TextFile::~CCmnExportTableController_TextFile()
{
    Finish();
}

bool CCmnExportTableController_TextFile::Open(const QString& name,
                                              const CmnAutomaticOrCustomValue<CmnTextEncoding>& choice)
{
    fileName = name;
    encoding = choice;
    file = std::make_unique<QSaveFile>(fileName);
    if (!file->open(QIODevice::WriteOnly)) {
        SetError(QStringLiteral("Cannot open file '%1' for writing: %2").arg(fileName, file->errorString()));
        file.reset();
        return false;
    }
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
    // Qt 5's commit does not notice a failure of the file's own last flush and would put a cut file in
    // place: flush first and keep the old file when that fails.
    if (error.isEmpty() && (!file->flush() || file->error() != QFileDevice::NoError))
        SetError(file->errorString());
    if (error.isEmpty()) {
        if (!file->commit())
            SetError(file->errorString());
    } else {
        file->cancelWriting();
    }
    file.reset();
}
