#pragma once
// Whole commands timed as processes, side by side: each round runs every contender once, in turn,
// so that a change in the machine's load falls on all of them; figures are medians.

#include <QString>
#include <QStringList>

#include <functional>

namespace tarvo::bench {

struct Command {
    QString label;
    QString program;
    QStringList arguments;
    QString output;               // file that receives the command's standard output (empty: discarded)
    std::function<void()> before; // runs before each run, untimed (e.g. gives the command a fresh folder)
};

// Runs the command once and returns its wall time in seconds. Throws tarvo::Error when it cannot
// start or exits with an error (its error output is in the message).
double timeCommand(const Command& command);

// Runs the commands round by round (each once per round, in turn) and returns each one's seconds
// per round, in the order of the commands.
QList<QList<double>> interleave(const QList<Command>& commands, int rounds);

double median(QList<double> values);

// The tarvo-db program built with the benchmarks.
QString tarvoDbProgram();

// The folder where the whole-command benchmarks keep their demo fleets.
QString sharedFleetFolder();

// A program folder with Sys.dll and a demo fleet of the given size (made once with tarvo-db init
// and tarvo-db demo, kept for later runs). Returns the folder.
QString demoProgramFolder(const QString& parent, int vehicles);

} // namespace tarvo::bench
