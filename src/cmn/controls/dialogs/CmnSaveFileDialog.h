#pragma once

// The save dialog of every export. Each kind of export ("RecordTable", "Details", "Matrix", "Chart", ...) opens in
// the folder and on the file type that the last file of its kind was saved with: the preferences keep both, so
// that exporting again does not start over in the working folder on the first type of the list.

#include <QString>
#include <QStringList>

class QWidget;

struct CmnSaveFileQuestion
{
    // The kind of export whose folder and type are remembered; empty remembers nothing.
    QString kind;
    QString caption;
    // File dialog filters ("PDF files (*.pdf)"); the first is chosen when the kind remembers none of them. A
    // name typed without a suffix gets the chosen filter's.
    QStringList filters;
    // A name to propose, put in the remembered folder; its suffix follows the filter chosen first.
    QString proposedName;
    // Offer the folder that the proposed name names, where it names one that exists, instead of the remembered
    // one: a file saved again under another type belongs beside the file it came from.
    bool proposedFolderFirst = false;
    // Leave the replace question to the caller, who may complete the name first.
    bool dontConfirmOverwrite = false;
};

// Asks for the name to save to; false when cancelled. The chosen filter, when asked for, is one of the question's.
// The type remembered is the filter naming the name's suffix, where one does, else the chosen filter.
bool CmnAskSaveFileName(QWidget* parent, const CmnSaveFileQuestion& question, QString* fileName,
                        QString* selectedFilter = nullptr);

// The folder the last file of the kind was saved in; empty when none is remembered or it is gone.
QString CmnRememberedSaveFolder(const QString& kind);
// Remembers the folder of the file saved as the kind, for the next save of the kind.
void CmnRememberSaveFolder(const QString& kind, const QString& fileName);

// The suffixes of the patterns of a file dialog filter ("htm", "html" of "HTML files (*.htm *.html)"), in lower
// case.
QStringList CmnFileFilterSuffixes(const QString& filter);
// The suffix of the first pattern of a file dialog filter ("png" of "Portable Network Graphics files (*.png)"),
// in lower case; empty when it names none.
QString CmnFileFilterSuffix(const QString& filter);
