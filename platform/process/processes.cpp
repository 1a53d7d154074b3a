#include "processes.h"

#include "platform/text/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

namespace tarvo {
namespace {

QString normalised(const QString& name) {
    QString n = name.trimmed().toLower();
    if (n.endsWith(QLatin1String(".exe")))
        n.chop(4);
    return n;
}

QString fileNameOf(const QString& path) {
    return QFileInfo(path).fileName();
}

QString executableName(const QString& pidDir) {
    QString exe = QFile::symLinkTarget(pidDir + QLatin1String("/exe"));
    if (!exe.isEmpty()) {
        // A program whose file was replaced or removed while running.
        if (exe.endsWith(QLatin1String(" (deleted)")))
            exe.chop(10);
        return fileNameOf(exe);
    }
    QFile cmdline(pidDir + QLatin1String("/cmdline"));
    if (cmdline.open(QIODevice::ReadOnly)) {
        const QByteArray args = cmdline.readAll();
        const QByteArray argv0 = args.left(args.indexOf('\0'));
        if (!argv0.isEmpty())
            return fileNameOf(QString::fromLocal8Bit(argv0));
    }
    QFile comm(pidDir + QLatin1String("/comm"));
    if (comm.open(QIODevice::ReadOnly))
        return QString::fromLocal8Bit(comm.readAll()).trimmed();
    return {};
}

} // namespace

QStringList RunningProcessNames() {
    QDir proc(QStringLiteral("/proc"));
    if (!proc.exists() || !proc.isReadable())
        throw Error(QStringLiteral("Oops...") +
                    QString::fromLocal8Bit(std::strerror(proc.exists() ? EACCES : ENOENT)));
    QStringList names;
    const QStringList entries = proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool isPid = false;
        entry.toInt(&isPid);
        if (!isPid)
            continue;
        const QString name = executableName(proc.filePath(entry));
        // A process that ended between listing and reading leaves no name.
        if (!name.isEmpty())
            names.append(name);
    }
    return names;
}

int CountProcesses(const QString& name) {
    const QString wanted = normalised(name);
    int count = 0;
    for (const QString& running : RunningProcessNames())
        if (normalised(running) == wanted)
            ++count;
    return count;
}

bool IsProcessRunning(const QString& name) {
    return CountProcesses(name) > 0;
}

bool GetProcessList(const QString& fileName) {
    return CountProcesses(fileName) > 1;
}

} // namespace tarvo
