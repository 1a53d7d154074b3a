#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Running processes, read from /proc. A process is known by its executable file name: the file
// name of /proc/PID/exe, or, when that link cannot be read (another user's process), the file
// name of argv[0], or else /proc/PID/comm. Names compare trimmed and case-insensitively, with or
// without a trailing ".exe" on either side, so "Quillet", "quillet.exe" and "QUILLET.EXE" are one name.
namespace tarvo {

// Every function reads the process table below procRoot ("/proc"; tests pass a folder laid out
// like it: numbered folders holding "exe", "cmdline" or "comm").

// Executable file names of all running processes, one per process.
// Throws tarvo::Error ("Oops..." followed by the system's reason) when procRoot cannot be read.
QStringList RunningProcessNames(const QString& procRoot = QStringLiteral("/proc"));

// How many running processes have that executable name. Throws like RunningProcessNames.
int CountProcesses(const QString& name, const QString& procRoot = QStringLiteral("/proc"));

// Whether any running process has that executable name. Throws like RunningProcessNames.
bool IsProcessRunning(const QString& name, const QString& procRoot = QStringLiteral("/proc"));

// Whether two executable names are one name by the rule above.
bool SameProcessName(const QString& a, const QString& b);

// Whether more than one running process has that executable name (the calling program counts when
// it has the name: a second copy sees two). Throws like RunningProcessNames.
bool GetProcessList(const QString& fileName, const QString& procRoot = QStringLiteral("/proc"));

// Process ids of the running processes whose executable is that file (a full path; only processes
// whose "exe" link can be read are found). Throws like RunningProcessNames.
QList<qint64> ProcessesRunning(const QString& executable, const QString& procRoot = QStringLiteral("/proc"));

} // namespace tarvo
