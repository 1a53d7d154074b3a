/*
 * Reads the process table below a /proc-like folder and answers questions about running processes,
 * either by executable name or by full executable path. processFolders lists the numbered
 * subfolders with their process ids. executableName gives each one a name from the exe link, else
 * from argv[0] in cmdline, else from comm. The public functions then compare those names through
 * normalised(), or compare exe link targets against an absolute path. Each call reads the folder
 * again, so no result is kept between calls.
 */
#include "processes.h"

#include "platform/text/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <utility>

namespace tarvo {
namespace {

// Folds a name so it can be compared: trims it, lowercases it, then drops one trailing ".exe". For
// example, " Tool.EXE " becomes "tool". Only one suffix goes, so "a.exe.exe" becomes "a.exe".
QString normalised(const QString& name) {
    QString n = name.trimmed().toLower();
    if (n.endsWith(QLatin1String(".exe")))
        n.chop(4);
    return n;
}

QString fileNameOf(const QString& path) {
    return QFileInfo(path).fileName();
}

// The file the process runs, when its "exe" link can be read.
QString executablePath(const QString& pidDir) {
    // The result is empty when "exe" is not a readable link, and executableName takes that as its
    // cue to fall back to cmdline.
    QString exe = QFile::symLinkTarget(pidDir + QLatin1String("/exe"));
    // A program whose file was replaced or removed while running.
    if (exe.endsWith(QLatin1String(" (deleted)")))
        exe.chop(10);
    return exe;
}

QString executableName(const QString& pidDir) {
    const QString exe = executablePath(pidDir);
    if (!exe.isEmpty())
        return fileNameOf(exe);
    QFile cmdline(pidDir + QLatin1String("/cmdline"));
    if (cmdline.open(QIODevice::ReadOnly)) {
        const QByteArray args = cmdline.readAll();
        // cmdline holds NUL-separated arguments, and argv[0] is the bytes before the first NUL.
        const QByteArray argv0 = args.left(args.indexOf('\0'));
        // An empty argv[0] falls through to comm.
        if (!argv0.isEmpty())
            return fileNameOf(QString::fromLocal8Bit(argv0));
    }
    QFile comm(pidDir + QLatin1String("/comm"));
    if (comm.open(QIODevice::ReadOnly))
        return QString::fromLocal8Bit(comm.readAll()).trimmed();
    return {};
}

// The folders of the running processes, by process id.
QList<std::pair<qint64, QString>> processFolders(const QString& procRoot) {
    QDir proc(procRoot);
    // The message ends with the system text for "permission denied" when the folder exists, or "no
    // such file" when it does not.
    if (!proc.exists() || !proc.isReadable())
        throw Error(QStringLiteral("Oops...") +
                    QString::fromLocal8Bit(std::strerror(proc.exists() ? EACCES : ENOENT)));
    QList<std::pair<qint64, QString>> folders;
    const QStringList entries = proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool isPid = false;
        // Only all-digit folder names such as "1234" become entries; "self" fails the conversion
        // and is skipped.
        const qint64 pid = entry.toLongLong(&isPid);
        if (isPid)
            folders.append({pid, proc.filePath(entry)});
    }
    return folders;
}

} // namespace

// Names come in the order the folder listing gives, one per process that still yields a name.
QStringList RunningProcessNames(const QString& procRoot) {
    QStringList names;
    for (const auto& [pid, folder] : processFolders(procRoot)) {
        const QString name = executableName(folder);
        // A process that ended between listing and reading leaves no name.
        if (!name.isEmpty())
            names.append(name);
    }
    return names;
}

// Both sides are normalised, so a request for "Tool.exe" counts every running "tool", "TOOL" or
// "tool.exe".
int CountProcesses(const QString& name, const QString& procRoot) {
    const QString wanted = normalised(name);
    int count = 0;
    for (const QString& running : RunningProcessNames(procRoot))
        if (normalised(running) == wanted)
            ++count;
    return count;
}

bool SameProcessName(const QString& a, const QString& b) {
    return normalised(a) == normalised(b);
}

bool IsProcessRunning(const QString& name, const QString& procRoot) {
    return CountProcesses(name, procRoot) > 0;
}

// True only when at least two processes match, for example the calling copy plus one more.
bool GetProcessList(const QString& fileName, const QString& procRoot) {
    return CountProcesses(fileName, procRoot) > 1;
}

// absoluteFilePath makes a relative argument absolute against the current folder but leaves
// symlinks in it, so the match is literal text against each exe link target. Processes whose link
// cannot be read give an empty path and are not matched.
QList<qint64> ProcessesRunning(const QString& executable, const QString& procRoot) {
    const QString wanted = QFileInfo(executable).absoluteFilePath();
    QList<qint64> pids;
    for (const auto& [pid, folder] : processFolders(procRoot))
        if (executablePath(folder) == wanted)
            pids.append(pid);
    return pids;
}

} // namespace tarvo
