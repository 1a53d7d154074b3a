// The due check of the main window, provcheck_cardq, on fleets of 1,000 and 100,000 vehicles.
// Its cost must not grow with the fleet: it probes the indexes of the six due dates. Prints the
// time per call (median of five rounds, the fleets taking turns round by round) for a horizon with
// nothing due (all six probes) and one with something due, the ratio between the fleets, and the
// query plan of one probe.
// Exits with 1 when the large fleet is more than twice as slow.

#include "bench/common/commands.h"
#include "bench/common/fleet.h"
#include "database/engine/connection.h"
#include "database/engine/sqlite_engine.h"
#include "database/procedures/procedures.h"
#include "platform/text/error.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTextStream>

#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace tarvo;
using tarvo::bench::median;

namespace {

struct Fleet {
    int vehicles;
    std::unique_ptr<db::Connection> conn;
    QList<double> nothingDueUs; // per call, one figure per round
    QList<double> dueUs;
};

QString queryPlan(db::Connection& conn) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db::sqliteHandle(conn), "EXPLAIN QUERY PLAN SELECT 1 FROM tblcar WHERE nsdt<? LIMIT 1",
                       -1, &st, nullptr);
    QString plan;
    while (st && sqlite3_step(st) == SQLITE_ROW)
        plan += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 3)));
    sqlite3_finalize(st);
    return plan;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QString dir = QDir::temp().filePath(QStringLiteral("tarvo-bench-cardq"));
    int calls = 2000;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QStringLiteral("--dir"))
            dir = args[i + 1];
        else if (args[i] == QStringLiteral("--calls"))
            calls = std::max(1, args[i + 1].toInt());
    }
    QTextStream out(stdout);
    db::initialiseDatabaseLayer();
    try {
        std::vector<Fleet> fleets;
        fleets.push_back({1000, std::make_unique<db::Connection>(), {}, {}});
        fleets.push_back({100000, std::make_unique<db::Connection>(), {}, {}});
        for (Fleet& fleet : fleets) {
            bench::openDemoFleet(*fleet.conn, dir, QStringLiteral("CARDQ%1").arg(fleet.vehicles),
                                 fleet.vehicles, 20240510u, out);
            bench::timeCalls(*fleet.conn, 30, 100, 1); // warm the page cache
        }
        // Round by round, both fleets in turn, so that a change of the machine's load falls on both.
        // The demo spreads due dates from 60 days overdue to a year ahead.
        for (int round = 0; round < 5; ++round) {
            for (Fleet& fleet : fleets) {
                fleet.nothingDueUs.append(bench::timeCalls(*fleet.conn, -61, calls, 0));
                fleet.dueUs.append(bench::timeCalls(*fleet.conn, 30, calls, 1));
            }
        }
        for (const Fleet& fleet : fleets) {
            out << QStringLiteral(
                       "%1 vehicles: nothing due %2 us/call, something due %3 us/call (medians of 5 "
                       "rounds)")
                       .arg(fleet.vehicles, 6)
                       .arg(median(fleet.nothingDueUs), 0, 'f', 1)
                       .arg(median(fleet.dueUs), 0, 'f', 1)
                << Qt::endl;
        }
        out << "Plan of one probe: " << queryPlan(*fleets.back().conn) << Qt::endl;
        const double ratioNothing = median(fleets[1].nothingDueUs) / median(fleets[0].nothingDueUs);
        const double ratioDue = median(fleets[1].dueUs) / median(fleets[0].dueUs);
        out << QStringLiteral("Ratio 100,000 / 1,000: nothing due %1x, something due %2x (limit 2x)")
                   .arg(ratioNothing, 0, 'f', 2)
                   .arg(ratioDue, 0, 'f', 2)
            << Qt::endl;
        return ratioNothing <= 2.0 && ratioDue <= 2.0 ? 0 : 1;
    } catch (const Error& e) {
        out << "Error: " << e.message() << Qt::endl;
        return 2;
    }
}
