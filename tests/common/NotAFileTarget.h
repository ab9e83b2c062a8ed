#pragma once

#include <QFile>
#include <QMetaType>
#include <QString>
#include <QTest>

#include <cerrno>

#include <sys/stat.h>
#include <sys/sysmacros.h>

// What may take the name a save is given without being a regular file: every save refuses it and leaves it as
// it is, since a file put in its place would take a FIFO from its reader and a device from its function.
enum class ENotAFile
{
    Fifo,
    Device,
    Folder,
};
Q_DECLARE_METATYPE(ENotAFile)

// Every kind, with a name for the rows of a data table.
inline QList<QPair<ENotAFile, const char*>> NotAFileKinds()
{
    return {{ENotAFile::Fifo, "FIFO"}, {ENotAFile::Device, "device node"}, {ENotAFile::Folder, "folder"}};
}

// The device a node is made for: the one that is always full, so that a write into it fails rather than goes
// anywhere. Its node is made in the test's own folder, never a system one.
inline dev_t NotAFileDevice()
{
    return makedev(1, 7);
}

// Makes one of the kind at path. 0, else the errno: EPERM where the process may make no device node.
inline int MakeNotAFile(ENotAFile kind, const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    int result = -1;
    switch (kind) {
    case ENotAFile::Fifo:
        result = ::mkfifo(name.constData(), 0600);
        break;
    case ENotAFile::Device:
        result = ::mknod(name.constData(), S_IFCHR | 0600, NotAFileDevice());
        break;
    case ENotAFile::Folder:
        result = ::mkdir(name.constData(), 0700);
        break;
    }
    return result == 0 ? 0 : errno;
}

// True while path is still what MakeNotAFile made there.
inline bool IsStillNotAFile(ENotAFile kind, const QString& path)
{
    struct stat status = {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return false;
    switch (kind) {
    case ENotAFile::Fifo:
        return S_ISFIFO(status.st_mode);
    case ENotAFile::Device:
        return S_ISCHR(status.st_mode) && status.st_rdev == NotAFileDevice();
    case ENotAFile::Folder:
        return S_ISDIR(status.st_mode);
    }
    return false;
}

// Makes one of the kind at path in a test function; skips the row where no device node can be made.
#define MAKE_NOT_A_FILE(kind, path)                                                                                    \
    do {                                                                                                               \
        const int made = MakeNotAFile(kind, path);                                                                     \
        if (made == EPERM)                                                                                             \
            QSKIP("no device node can be made here");                                                                  \
        QCOMPARE(made, 0);                                                                                             \
    } while (false)

// The rows of a drawing's save and print against every kind: each file type it saves, and a print into the file
// the print dialog chose, with the columns "name", "print" and "notAFile".
inline void AddDrawingNotAFileRows()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("print");
    QTest::addColumn<ENotAFile>("notAFile");
    for (const auto& taken : NotAFileKinds()) {
        for (const char* name : {"chart.pdf", "chart.ps", "chart.svg", "chart.png", "chart.jpg", "chart.bmp"})
            QTest::addRow("%s, %s", name, taken.second) << QString::fromLatin1(name) << false << taken.first;
        QTest::addRow("printed, %s", taken.second) << "chart.pdf" << true << taken.first;
    }
}
