// Whole commands, as a user runs them, side by side in one run (interleaved rounds, medians):
// - `tarvo-db sql --csv` of the archive list of 100,000 vehicles against `sqlite3 -csv` on the
//   same file (goal: at most 2x);
// - `tarvo-db demo` at 10,000 and at 100,000 vehicles: the cost per vehicle must stay flat
//   (goal: the large fleet at most 1.25x per vehicle).
// Exits with 1 when a goal is missed.
//
// Usage: bench_commands [--dir FOLDER] [--rounds N (5)] [--demo-rounds N (3)] [--no-csv] [--no-demo]

#include "bench/common/commands.h"
#include "platform/text/error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTextStream>

using namespace tarvo;
using namespace tarvo::bench;

namespace {

// The same SQL text goes to both tools, so their outputs and times compare the same query, and it
// is also printed in the report.
const QString kArchiveList = QStringLiteral("select * from tblcar where 1=1 order by lrdt desc");

// Counts newline bytes in 1 MiB reads (1 << 20), so a large CSV is never held whole. It returns -1
// when the file cannot be opened. A last line without a trailing newline is not counted.
qint64 lineCount(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        return -1;
    }
    qint64 lines = 0;
    while (!f.atEnd()) {
        lines += f.read(1 << 20).count('\n');
    }
    return lines;
}

QString seconds(const QList<double>& runs) {
    QStringList shown;
    for (double s : runs) {
        shown << QString::number(s, 'f', 2);
    }
    return shown.join(QStringLiteral(" "));
}

// Returns true when the comparison cannot run, so a missing sqlite3 does not count as a missed
// goal. Otherwise it returns whether tarvo-db took at most twice sqlite3's median time.
bool csvGoal(const QString& dir, int rounds, QTextStream& out) {
    const QString sqlite3 = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (sqlite3.isEmpty()) {
        out << "csv: sqlite3 is not installed (scripts/install-bench-deps): no comparison" << Qt::endl;
        return true;
    }
    // The fleet is kept under sharedFleetFolder rather than dir, so it outlives this run whatever
    // --dir says. The first call builds it with tarvo-db init and demo, which can take long but is
    // untimed.
    const QString folder = demoProgramFolder(sharedFleetFolder(), 100000);
    const QString file = QDir(folder).filePath(QStringLiteral("data/CLGL.db"));
    const QString ours = QDir(dir).filePath(QStringLiteral("tarvo-db.csv"));
    const QString theirs = QDir(dir).filePath(QStringLiteral("sqlite3.csv"));
    // Both outputs are written to files in dir, so their line counts can be printed side by side.
    // The "-header" option makes sqlite3 write a header row.
    const QList<Command> commands = {
        {QStringLiteral("tarvo-db sql --csv"),
         tarvoDbProgram(),
         {QStringLiteral("sql"), QStringLiteral("--dir=") + folder, QStringLiteral("--csv"), kArchiveList},
         ours,
         {}},
        {QStringLiteral("sqlite3 -csv"),
         sqlite3,
         {QStringLiteral("-csv"), QStringLiteral("-header"), file, kArchiveList},
         theirs,
         {}},
    };
    // runs[0] holds tarvo-db's seconds and runs[1] holds sqlite3's, in the order of commands.
    const QList<QList<double>> runs = interleave(commands, rounds);
    const double a = median(runs[0]);
    const double b = median(runs[1]);
    out << "csv: " << kArchiveList << " over 100,000 vehicles, " << lineCount(ours) << " lines (sqlite3 "
        << lineCount(theirs) << ")" << Qt::endl;
    out << "  tarvo-db sql --csv: median " << QString::number(a, 'f', 2) << " s (" << seconds(runs[0]) << ")"
        << Qt::endl;
    out << "  sqlite3 -csv:       median " << QString::number(b, 'f', 2) << " s (" << seconds(runs[1]) << ")"
        << Qt::endl;
    // For example, a 3.0 s median against 1.6 s gives 1.88x, which meets the goal of 2.
    out << "  ratio " << QString::number(a / b, 'f', 2) << "x (goal <= 2)" << Qt::endl;
    return a / b <= 2.0;
}

// The before hook wipes and re-creates the folder and runs tarvo-db init, all untimed. Each timed
// demo run therefore starts from a fresh, empty database.
bool demoGoal(const QString& dir, int rounds, QTextStream& out) {
    QList<Command> commands;
    const QList<int> sizes = {10000, 100000};
    for (int vehicles : sizes) {
        const QString folder = QDir(dir).filePath(QStringLiteral("demo%1").arg(vehicles));
        commands.append({QStringLiteral("tarvo-db demo --vehicles %1").arg(vehicles),
                         tarvoDbProgram(),
                         {QStringLiteral("demo"), QStringLiteral("--dir=") + folder,
                          QStringLiteral("--vehicles"), QString::number(vehicles)},
                         {},
                         [folder] { // a fresh, empty database for every run
                             QDir(folder).removeRecursively();
                             QDir().mkpath(folder);
                             timeCommand({QStringLiteral("tarvo-db init"),
                                          tarvoDbProgram(),
                                          {QStringLiteral("init"), QStringLiteral("--dir=") + folder},
                                          {},
                                          {}});
                         }});
    }
    const QList<QList<double>> runs = interleave(commands, rounds);
    QList<double> perVehicle;
    for (int i = 0; i < sizes.size(); ++i) {
        // Microseconds per vehicle: median seconds / vehicles * 1e6. For example, 12 s over 10,000
        // vehicles gives 1200 us.
        perVehicle.append(median(runs[i]) / sizes[i] * 1e6);
        out << "demo " << sizes[i] << " vehicles: median " << QString::number(median(runs[i]), 'f', 1)
            << " s (" << seconds(runs[i]) << "), " << QString::number(perVehicle.last(), 'f', 0)
            << " us per vehicle" << Qt::endl;
    }
    // For example, 1200 us at 10,000 vehicles and 1400 us at 100,000 give 1.17x, within the 1.25
    // goal.
    const double ratio = perVehicle[1] / perVehicle[0];
    out << "  per-vehicle cost 100,000 / 10,000: " << QString::number(ratio, 'f', 2) << "x (goal <= 1.25)"
        << Qt::endl;
    for (int vehicles : sizes) {
        QDir(QDir(dir).filePath(QStringLiteral("demo%1").arg(vehicles))).removeRecursively();
    }
    return ratio <= 1.25;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QString dir = QDir::temp().filePath(QStringLiteral("tarvo-bench-commands"));
    int rounds = 5;
    int demoRounds = 3;
    const QStringList args = app.arguments();
    // The index steps by one, so a lone flag such as --no-csv is simply passed over. A recognised
    // option consumes its value with ++i, and an option in last place, with no value after it, is
    // ignored.
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QStringLiteral("--dir")) {
            dir = args[++i];
        } else if (args[i] == QStringLiteral("--rounds")) {
            rounds = std::max(1, args[++i].toInt());
        } else if (args[i] == QStringLiteral("--demo-rounds")) {
            demoRounds = std::max(1, args[++i].toInt());
        }
    }
    QDir().mkpath(dir);
    QTextStream out(stdout);
    try {
        bool ok = true;
        if (!args.contains(QStringLiteral("--no-csv"))) {
            // The call comes before "&& ok", so each goal still runs after an earlier one was
            // missed.
            ok = csvGoal(dir, rounds, out) && ok;
        }
        if (!args.contains(QStringLiteral("--no-demo"))) {
            ok = demoGoal(dir, demoRounds, out) && ok;
        }
        out << (ok ? "OK" : "GOAL MISSED") << Qt::endl;
        // Exit 0 when every goal that ran was met, 1 when one was missed, and 2 when a command
        // threw.
        return ok ? 0 : 1;
    } catch (const Error& e) {
        out << "error: " << e.message() << Qt::endl;
        return 2;
    }
}
