#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <sys/mount.h>

// A small file system of its own for a test, where the process may mount one (as root); unmounted on
// destruction.
class CmnScratchMount
{
public:
    CmnScratchMount(const QString& folder, const QByteArray& options) : folder(QFile::encodeName(folder))
    {
        mounted = ::mount("tmpfs", this->folder.constData(), "tmpfs", 0, options.constData()) == 0;
    }
    ~CmnScratchMount()
    {
        if (mounted)
            ::umount(folder.constData());
    }
    CmnScratchMount(const CmnScratchMount&) = delete;
    CmnScratchMount& operator=(const CmnScratchMount&) = delete;

    bool IsMounted() const { return mounted; }
    bool RemountReadOnly()
    {
        return ::mount("tmpfs", folder.constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

private:
    QByteArray folder;
    bool mounted = false;
};
