/*
 * Times benchmark commands as child processes. timeCommand is the single timing step: it runs the
 * optional untimed hook, then the process, and throws on failure. interleave calls it round by
 * round, and median reduces each command's per-round seconds. demoProgramFolder also uses
 * timeCommand, to build a kept fleet with tarvo-db init followed by demo.
 */
#include "commands.h"

#include "platform/text/error.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>

namespace tarvo::bench {

double timeCommand(const Command& command) {
    // The hook runs before the timer starts, so its cost never enters the figure.
    if (command.before) {
        command.before();
    }
    QProcess process;
    process.setStandardOutputFile(command.output.isEmpty() ? QProcess::nullDevice() : command.output);
    QElapsedTimer timer;
    // The timer starts before process.start, so the process's own start-up is part of the measured
    // time.
    timer.start();
    process.start(command.program, command.arguments);
    if (!process.waitForStarted(-1)) {
        throw Error(QStringLiteral("%1 cannot be started: %2").arg(command.program, process.errorString()));
    }
    process.waitForFinished(-1);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    // A crash or a nonzero exit throws with the trimmed error output, so a failed run never yields
    // a time.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        throw Error(QStringLiteral("%1 failed (%2): %3")
                        .arg(command.label)
                        .arg(process.exitCode())
                        .arg(QString::fromLocal8Bit(process.readAllStandardError()).trimmed()));
    }
    return seconds;
}

QList<QList<double>> interleave(const QList<Command>& commands, int rounds) {
    QList<QList<double>> seconds(commands.size());
    for (int round = 0; round < rounds; ++round) {
        for (int i = 0; i < commands.size(); ++i) {
            seconds[i].append(timeCommand(commands[i]));
        }
    }
    return seconds;
}

// Takes a copy and sorts it, and returns 0 when empty. An even count averages the middle two, e.g.
// {3,1,4,2} gives (2+3)/2 = 2.5.
double median(QList<double> values) {
    if (values.isEmpty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

QString tarvoDbProgram() {
    return QStringLiteral(TARVO_DB_PROGRAM);
}

QString sharedFleetFolder() {
    return QDir::temp().filePath(QStringLiteral("tarvo-bench-fleets"));
}

QString demoProgramFolder(const QString& parent, int vehicles) {
    const QString folder = QDir(parent).filePath(QStringLiteral("fleet%1").arg(vehicles));
    // A folder holding Sys.dll is taken as already made. Otherwise the folder is wiped and made
    // again from scratch.
    if (QFileInfo::exists(QDir(folder).filePath(QStringLiteral("Sys.dll")))) {
        return folder;
    }
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const QString dir = QStringLiteral("--dir=") + folder;
    timeCommand({QStringLiteral("tarvo-db init"), tarvoDbProgram(), {QStringLiteral("init"), dir}, {}, {}});
    timeCommand({QStringLiteral("tarvo-db demo"),
                 tarvoDbProgram(),
                 {QStringLiteral("demo"), QStringLiteral("--vehicles"), QString::number(vehicles), dir},
                 {},
                 {}});
    return folder;
}

} // namespace tarvo::bench
