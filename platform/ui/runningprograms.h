#pragma once
// Whether a program runs already: the check before the program starts its starter (Quillet) at
// start-up. Core asks here, never the system directly, so a test decides what runs.
//
// In test mode nothing is read from the system: the programs a test named with setRunning run,
// no other, and a test can make the check fail as an unreadable process list does.

#include <QString>
#include <QStringList>

namespace tarvo::ui {

class RunningPrograms {
public:
    // Whether a process with that executable name runs (names compare as tarvo::SameProcessName
    // does). Throws tarvo::Error ("Oops..." and the system's reason) when the list cannot be read.
    static bool isRunning(const QString& name);

    // ---- tests -------------------------------------------------------------------------------
    static void setRunning(const QStringList& names);
    static void setFailure(const QString& message); // every check throws tarvo::Error(message)
    static QStringList asked();                     // names checked since the last clear
    static void clear();                            // nothing runs, nothing fails, nothing asked
};

} // namespace tarvo::ui
