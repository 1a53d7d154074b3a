#pragma once

#include <QString>
#include <QStringList>

// Running processes, read from /proc. A process is known by its executable file name: the file
// name of /proc/PID/exe, or, when that link cannot be read (another user's process), the file
// name of argv[0], or else /proc/PID/comm. Names compare trimmed and case-insensitively, with or
// without a trailing ".exe" on either side, so "Quillet", "quillet.exe" and "QUILLET.EXE" are one name.
namespace tarvo {

// Executable file names of all running processes, one per process.
// Throws tarvo::Error ("Oops..." followed by the system's reason) when /proc cannot be read.
QStringList RunningProcessNames();

// How many running processes have that executable name. Throws like RunningProcessNames.
int CountProcesses(const QString& name);

// Whether any running process has that executable name. Throws like RunningProcessNames.
bool IsProcessRunning(const QString& name);

// Whether more than one running process has that executable name (the calling program counts when
// it has the name: a second copy sees two). Throws like RunningProcessNames.
bool GetProcessList(const QString& fileName);

} // namespace tarvo
