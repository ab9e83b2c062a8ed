#pragma once

// A stand-in for the desktop's "xdg-open", first on PATH while it lives: a shell script that appends the URL it
// gets to a file, then ends with the given shell command ("exit 3" for a desktop with no program for the URL).

#include <QCoreApplication>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

class StandInUrlOpener
{
public:
    explicit StandInUrlOpener(const QByteArray& ending) : oldPath(qgetenv("PATH"))
    {
        QFile script(dir.filePath(QStringLiteral("xdg-open")));
        valid = dir.isValid() && script.open(QIODevice::WriteOnly)
                && script.write("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + QFile::encodeName(UrlsPath()) + "'\n"
                                + ending + "\n")
                       > 0
                && script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
        script.close();
        qputenv("PATH", QFile::encodeName(dir.path()) + ':' + oldPath);
    }
    ~StandInUrlOpener() { qputenv("PATH", oldPath); }
    StandInUrlOpener(const StandInUrlOpener&) = delete;
    StandInUrlOpener& operator=(const StandInUrlOpener&) = delete;

    bool IsValid() const { return valid; }
    // The URLs the stand-in got, in order.
    QList<QUrl> Urls() const
    {
        QList<QUrl> urls;
        QFile file(UrlsPath());
        if (file.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : file.readAll().split('\n')) {
                if (!line.isEmpty())
                    urls.append(QUrl::fromEncoded(line));
            }
        }
        return urls;
    }
    // Whether an opener the program started is still running or has yet to tell its outcome: every outcome is
    // known once none is.
    static bool Running()
    {
        return !QCoreApplication::instance()->findChildren<QProcess*>(QString(), Qt::FindDirectChildrenOnly).isEmpty();
    }

private:
    QString UrlsPath() const { return dir.filePath(QStringLiteral("urls.txt")); }

    QTemporaryDir dir;
    QByteArray oldPath;
    bool valid = false;
};
