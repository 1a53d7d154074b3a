// Reads the archive list of a large fleet twice per round: through Connection into a ResultSet,
// and by stepping the same translated statement with the raw sqlite3 API. Prints the best time
// of each, their ratio, the size of the row data and the peak memory the ResultSet adds (each
// round measured from the resident size just before its query; the median is reported).
#include "bench/common/commands.h"
#include "bench/common/fleet.h"
#include "bench/common/memory.h"
#include "bench/common/rawstep.h"
#include "database/engine/connection.h"
#include "database/engine/procedure.h"
#include "database/engine/sqlite_engine.h"
#include "database/tsql/translate.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <limits>

using namespace tarvo;

using tarvo::bench::resetPeak;
using tarvo::bench::statusKiB;

namespace {

const QString kStatement = QStringLiteral("select * from tblcar where 1=1 order by lrdt desc");

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int vehicles = 100000;
    int rounds = 5;
    QString dir = QDir::temp().filePath(QStringLiteral("tarvo-bench-resultset"));
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QStringLiteral("--vehicles")) {
            vehicles = args[i + 1].toInt();
        } else if (args[i] == QStringLiteral("--rounds")) {
            rounds = std::max(1, args[i + 1].toInt());
        } else if (args[i] == QStringLiteral("--dir")) {
            dir = args[i + 1];
        }
    }
    QTextStream out(stdout);
    try {
        db::Connection conn;
        bench::openDemoFleet(conn, dir, QStringLiteral("BENCH%1").arg(vehicles), vehicles, 20240131u, out);

        sqlite3* raw = db::sqliteHandle(conn);
        const QString translated = tsql::translateForSqlite(kStatement).sql;
        bench::RawPass pass = bench::rawPass(raw, translated); // warm the page cache
        (void)conn.query(kStatement);

        qint64 bestRaw = std::numeric_limits<qint64>::max();
        qint64 bestRs = std::numeric_limits<qint64>::max();
        int rows = 0;
        qsizetype held = 0;
        QList<double> peaksKb; // each round from its own baseline: resident size just before its query
        QElapsedTimer t;
        for (int r = 0; r < rounds; ++r) {
            t.start();
            pass = bench::rawPass(raw, translated);
            bestRaw = std::min(bestRaw, t.nsecsElapsed());
            const qint64 rssBefore = statusKiB("VmRSS:");
            resetPeak();
            t.start();
            const db::ResultSet rs = conn.query(kStatement);
            bestRs = std::min(bestRs, t.nsecsElapsed());
            peaksKb.append(double(statusKiB("VmHWM:") - rssBefore));
            rows = rs.rowCount();
            held = rs.memoryBytes();
        }
        const double peakKb = bench::median(peaksKb);

        const double ratio = double(bestRs) / double(bestRaw);
        const double memRatio = double(peakKb) * 1024.0 / double(pass.payloadBytes);
        out << "statement: " << kStatement << "\n";
        out << "rows: " << rows << " (raw " << pass.rows
            << "), columns of row data: " << pass.payloadBytes / 1048576.0 << " MB\n";
        out << "raw sqlite3 stepping: " << bestRaw / 1e6 << " ms (best of " << rounds << ")\n";
        out << "Connection::query into ResultSet: " << bestRs / 1e6 << " ms, ratio " << ratio
            << " (target <= 1.3)\n";
        out << "ResultSet holds " << held / 1048576.0 << " MB; peak memory added by the query "
            << peakKb / 1024.0 << " MB (median of " << rounds << " rounds, largest "
            << *std::max_element(peaksKb.begin(), peaksKb.end()) / 1024.0 << " MB) = " << memRatio
            << " x the row data (target <= 2)\n";
        const bool ok = ratio <= 1.3 && memRatio <= 2.0 && rows == pass.rows;
        out << (ok ? "OK" : "TARGET MISSED") << Qt::endl;
        return ok ? 0 : 1;
    } catch (const Error& e) {
        out << "error: " << e.message() << " " << e.statement() << Qt::endl;
        return 2;
    }
}
