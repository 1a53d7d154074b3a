/*
 * Opens or first builds the benchmark fleet databases, and times the due-check procedure on them.
 * openDemoFleet must have opened the connection before timeCalls uses it.
 */
#include "fleet.h"

#include "database/engine/connection.h"
#include "database/engine/sqlite_engine.h"
#include "database/schema/schema.h"
#include "database/tool/dbtool.h"
#include "platform/text/error.h"

#include <QElapsedTimer>
#include <QTextStream>

namespace tarvo::bench {

void openDemoFleet(db::Connection& connection, const QString& dir, const QString& name, int vehicles,
                   quint32 seed, QTextStream& out) {
    const db::ConnectionParams params{QStringLiteral("(local)"), name, QStringLiteral("bench"), dir};
    // An existing database is only opened, so vehicles and seed are ignored then.
    if (!db::databaseFile(dir, name).isEmpty()) {
        connection.open(params);
        return;
    }
    out << "Creating " << vehicles << " vehicles in " << dir << " (kept for later runs)..." << Qt::endl;
    QElapsedTimer t;
    t.start();
    // The steps run in order: create the database, open it, add the schema, add the first rows,
    // then the fleet.
    db::Connection::createDatabase(params);
    connection.open(params);
    db::createSchema(connection);
    db::seedDatabase(connection, {});
    dbtool::generateDemoFleet(connection, vehicles, seed);
    out << "  done in " << t.elapsed() / 1000.0 << " s" << Qt::endl;
}

double timeCalls(db::Connection& conn, int days, int calls, int expected) {
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < calls; ++i) {
        const int result =
            conn.callProcedure(QStringLiteral("provcheck_cardq"), {{"@num", days}}).returnValue;
        if (result != expected)
            throw Error(QStringLiteral("provcheck_cardq %1 returned %2").arg(days).arg(result));
    }
    // Nanoseconds / 1000 / calls gives microseconds per call; for example, 4,000,000 ns over 2000
    // calls gives 2.0 us. The result checks are part of the timed loop.
    return double(t.nsecsElapsed()) / 1000.0 / calls;
}

} // namespace tarvo::bench
