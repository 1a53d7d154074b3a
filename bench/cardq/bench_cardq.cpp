// The due check of the main window, provcheck_cardq, on fleets of 1,000 and 100,000 vehicles.
// Its cost must not grow with the fleet: it probes the indexes of the six due dates. Prints the
// time per call (best of five rounds) for a horizon with nothing due (all six probes) and one
// with something due, the ratio between the fleets, and the query plan of one probe.
// Exits with 1 when the large fleet is more than twice as slow.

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

using namespace tarvo;

namespace {

struct Fleet {
    int vehicles;
    double nothingDueUs = 0; // per call
    double dueUs = 0;
};

// Microseconds per call, best of five rounds.
double timeCalls(db::Connection& conn, int days, int calls, int expected) {
    double best = 1e300;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < calls; ++i) {
            const int result =
                conn.callProcedure(QStringLiteral("provcheck_cardq"), {{"@num", days}}).returnValue;
            if (result != expected)
                throw Error(QStringLiteral("provcheck_cardq %1 returned %2").arg(days).arg(result));
        }
        best = std::min(best, double(t.nsecsElapsed()) / 1000.0 / calls);
    }
    return best;
}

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
        QList<Fleet> fleets = {{1000}, {100000}};
        for (Fleet& fleet : fleets) {
            db::Connection conn;
            bench::openDemoFleet(conn, dir, QStringLiteral("CARDQ%1").arg(fleet.vehicles), fleet.vehicles,
                                 20240510u, out);
            // The demo spreads due dates from 60 days overdue to a year ahead.
            timeCalls(conn, 30, 100, 1); // warm the page cache
            fleet.nothingDueUs = timeCalls(conn, -61, calls, 0);
            fleet.dueUs = timeCalls(conn, 30, calls, 1);
            out << QStringLiteral("%1 vehicles: nothing due %2 us/call, something due %3 us/call")
                       .arg(fleet.vehicles, 6)
                       .arg(fleet.nothingDueUs, 0, 'f', 1)
                       .arg(fleet.dueUs, 0, 'f', 1)
                << Qt::endl;
            if (fleet.vehicles == fleets.last().vehicles)
                out << "Plan of one probe: " << queryPlan(conn) << Qt::endl;
        }
        const double ratioNothing = fleets[1].nothingDueUs / fleets[0].nothingDueUs;
        const double ratioDue = fleets[1].dueUs / fleets[0].dueUs;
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
