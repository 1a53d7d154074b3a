#pragma once
// The demo fleet databases of the benchmarks: made once with tarvo-db's demo generator (schema,
// first rows, demo fleet) and kept in a folder, so that later runs only open them.

#include <QString>
#include <QtGlobal>

class QTextStream;

namespace tarvo::db {
class Connection;
}

namespace tarvo::bench {

// Opens connection on the database `name` in dir (connection password "bench"). When the folder
// lacks it, creates it first with a demo fleet of `vehicles` vehicles drawn from seed, saying so
// and how long it took on out. Throws tarvo::Error when the database refuses.
void openDemoFleet(db::Connection& connection, const QString& dir, const QString& name, int vehicles,
                   quint32 seed, QTextStream& out);

// Microseconds per call of the due check provcheck_cardq with the horizon `days`, over `calls`
// calls; throws tarvo::Error when a call returns anything but `expected`.
double timeCalls(db::Connection& conn, int days, int calls, int expected);

} // namespace tarvo::bench
