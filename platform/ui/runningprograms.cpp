/*
 * Answers isRunning from the system outside test mode. In test mode it logs the name, throws the
 * message set by setFailure if there is one, and otherwise matches the name against those given to
 * setRunning. All three lists persist until clear.
 */
#include "runningprograms.h"

#include "platform/process/processes.h"
#include "platform/text/error.h"
#include "testmode.h"

#include <algorithm>

namespace tarvo::ui {

namespace {
QStringList running;
QString failure;
QStringList askedNames;
} // namespace

bool RunningPrograms::isRunning(const QString& name) {
    if (!isTestMode())
        return tarvo::IsProcessRunning(name);
    // The name is recorded before the failure check, so a check that throws still appears in
    // asked.
    askedNames.append(name);
    if (!failure.isEmpty())
        throw tarvo::Error(failure);
    return std::any_of(running.cbegin(), running.cend(),
                       [&name](const QString& r) { return tarvo::SameProcessName(r, name); });
}

void RunningPrograms::setRunning(const QStringList& names) {
    running = names;
}

void RunningPrograms::setFailure(const QString& message) {
    failure = message;
}

QStringList RunningPrograms::asked() {
    return askedNames;
}

void RunningPrograms::clear() {
    running.clear();
    failure.clear();
    askedNames.clear();
}

} // namespace tarvo::ui
