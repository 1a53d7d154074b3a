// The server engine on fleets of 1,000 and 100,000 vehicles: the archive list through Connection
// into a ResultSet against PQexec of the same translated statement reading every value with raw
// libpq, and provcheck_cardq on both fleets (medians of the rounds, the fleets taking turns).
// The fleets are the embedded benchmarks' demo fleets, copied onto the server with COPY; the server
// is a throw-away one (testsupport/pgserver.h) unless --server names one (sa, --password).
// Exits with 1 when a target is missed.

#include "bench/common/fleet.h"
#include "database/engine/connection.h"
#include "database/engine/pg_engine.h"
#include "database/engine/sqlite_engine.h"
#include "database/procedures/procedures.h"
#include "database/schema/schema.h"
#include "database/tsql/translate.h"
#include "platform/text/error.h"
#include "testsupport/pgserver.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTextStream>

#include <libpq-fe.h>

#include <algorithm>
#include <memory>

using namespace tarvo;

namespace {

// The query in the program's own T-SQL form; Connection::query receives it as written, while the
// raw libpq path runs the PostgreSQL text that tsql::translateForPostgres makes from it, so both
// paths ask for the same rows.
const QString kList = QStringLiteral("select * from tblcar where 1=1 order by lrdt desc");

// Takes a copy and sorts it; for an even count it returns the upper of the two middle values, e.g.
// {4,1,3,2} sorts to {1,2,3,4} and index 4/2 = 2 gives 3. An empty list gives 0.
double median(QList<double> v) {
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

// One COPY line field: NULL as \N, bytes as \\x.., text with its backslashes, tabs and line
// breaks escaped.
QByteArray copyField(const db::ResultSet& rows, int r, int c) {
    // COPY's text format reads \N as NULL.
    if (rows.isNull(r, c))
        return "\\N";
    const db::Value v = rows.value(r, c);
    // The doubled backslash reaches the server as a single one, so the field arrives as bytea hex
    // input, e.g. bytes 01 AB become \\x01ab here.
    if (v.type() == db::Value::Type::Bytes)
        return "\\\\x" + v.toBytes().toHex();
    // Seventeen significant digits are enough for a double to read back as the same value.
    QByteArray t =
        v.type() == db::Value::Type::Real ? QByteArray::number(v.toDouble(), 'g', 17) : v.toString().toUtf8();
    // Backslashes are escaped before the other characters; doing it later would double the
    // backslashes just added for tabs and line breaks.
    t.replace('\\', "\\\\").replace('\t', "\\t").replace('\n', "\\n").replace('\r', "\\r");
    return t;
}

// Copies every table of the embedded fleet into the server database with COPY.
void copyFleet(db::Connection& from, db::Connection& to) {
    // COPY needs libpq's copy calls, so the raw handle behind the server connection is used
    // directly.
    PGconn* pg = to.impl()->pg->handle();
    for (const QString& table : db::schemaTables()) {
        // The whole table is read into memory before any of it is sent.
        const db::ResultSet rows = from.query("SELECT * FROM " + table);
        QStringList columns;
        for (int c = 0; c < rows.columnCount(); ++c)
            columns << rows.columnName(c);
        // The column list comes from the same ResultSet the fields are read from, so the field
        // order on each line matches the named columns.
        const QString copy = QStringLiteral("COPY %1 (%2) FROM STDIN").arg(table, columns.join(u','));
        PGresult* r = PQexec(pg, copy.toUtf8().constData());
        if (PQresultStatus(r) != PGRES_COPY_IN)
            throw Error(QString::fromUtf8(PQresultErrorMessage(r)), copy);
        PQclear(r);
        QByteArray chunk;
        for (int row = 0; row < rows.rowCount(); ++row) {
            for (int c = 0; c < rows.columnCount(); ++c)
                chunk += (c ? "\t" : "") + copyField(rows, row, c);
            chunk += '\n';
            // Sends whenever the buffer passes 1 MiB (1 << 20 bytes), and after the last row, so
            // no table is held in memory as one COPY buffer.
            if (chunk.size() > (1 << 20) || row + 1 == rows.rowCount()) {
                PQputCopyData(pg, chunk.constData(), int(chunk.size()));
                chunk.clear();
            }
        }
        // After the end of the copy, libpq reports the statement's outcome as a result; later
        // results are drained until null so the connection can take the next command.
        PQputCopyEnd(pg, nullptr);
        r = PQgetResult(pg);
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        const QString error = QString::fromUtf8(PQresultErrorMessage(r));
        PQclear(r);
        while ((r = PQgetResult(pg)))
            PQclear(r);
        if (!ok)
            throw Error(error, copy);
        // COPY writes autoid values without moving the serial sequence; setval to max + 1 with
        // is_called false makes the next generated id max + 1 (1 for an empty table).
        if (columns.contains(QStringLiteral("autoid"), Qt::CaseInsensitive))
            to.impl()->pg->exec(QStringLiteral("SELECT setval(pg_get_serial_sequence('%1', 'autoid'), "
                                               "coalesce(max(autoid), 0) + 1, false) FROM %1")
                                    .arg(table.toLower()));
    }
    // Gives the planner statistics on the freshly loaded tables before anything is timed.
    to.impl()->pg->exec(QStringLiteral("ANALYZE"));
}

// One server database per fleet size, with per-round timings in microseconds collected for each
// kind of call.
struct Fleet {
    int vehicles;
    db::Connection conn;
    QList<double> nothingDueUs;
    QList<double> dueUs;
};

// The server database of a fleet: made from the embedded demo fleet when the server lacks it.
void openServerFleet(Fleet& fleet, const db::ConnectionParams& server, const QString& dir, QTextStream& out) {
    // The server database is BENCH1000 or BENCH100000; the embedded source is CARDQ1000 or
    // CARDQ100000 in the same folder.
    db::ConnectionParams params = server;
    params.database = QStringLiteral("BENCH%1").arg(fleet.vehicles);
    params.dataDir = dir;
    // An existing server database is reused as it is, so only the first run pays for the copy.
    if (!db::serverDatabaseExists(params)) {
        db::Connection embedded;
        bench::openDemoFleet(embedded, dir, QStringLiteral("CARDQ%1").arg(fleet.vehicles), fleet.vehicles,
                             20240510u, out);
        out << "Copying " << fleet.vehicles << " vehicles onto the server..." << Qt::endl;
        QElapsedTimer t;
        t.start();
        db::Connection::createDatabase(params);
        fleet.conn.open(params);
        db::createSchema(fleet.conn);
        copyFleet(embedded, fleet.conn);
        out << "  done in " << t.elapsed() / 1000.0 << " s" << Qt::endl;
        return;
    }
    fleet.conn.open(params);
}

// Raw libpq: PQexec of the translated statement, every value read (length and first byte).
qint64 rawList(PGconn* pg, const QString& sql, qint64* rows) {
    QElapsedTimer t;
    t.start();
    PGresult* r = PQexec(pg, sql.toUtf8().constData());
    if (PQresultStatus(r) != PGRES_TUPLES_OK)
        throw Error(QString::fromUtf8(PQresultErrorMessage(r)), sql);
    // The length and first byte of every non-null value are added up, so each value is fetched as
    // the ResultSet path would fetch it.
    quint64 sum = 0;
    const int n = PQntuples(r), columns = PQnfields(r);
    for (int row = 0; row < n; ++row) {
        for (int c = 0; c < columns; ++c) {
            if (!PQgetisnull(r, row, c))
                sum += quint64(PQgetlength(r, row, c)) + uchar(PQgetvalue(r, row, c)[0]);
        }
    }
    PQclear(r);
    *rows = n + qint64(sum & 0); // every value was read
    // Nanoseconds; the caller divides by 1e6 for milliseconds.
    return t.nsecsElapsed();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QString dir = QDir::temp().filePath(QStringLiteral("tarvo-bench-server"));
    QString server;
    QString password;
    int rounds = 5;
    int calls = 500;
    const QStringList args = app.arguments();
    // Options are read in pairs, so a trailing option without a value is ignored; --rounds and
    // --calls are raised to at least 1, e.g. --rounds 0 runs one round.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == u"--dir")
            dir = args[i + 1];
        else if (args[i] == u"--server")
            server = args[i + 1];
        else if (args[i] == u"--password")
            password = args[i + 1];
        else if (args[i] == u"--rounds")
            rounds = std::max(1, args[i + 1].toInt());
        else if (args[i] == u"--calls")
            calls = std::max(1, args[i + 1].toInt());
    }
    QTextStream out(stdout);
    db::initialiseDatabaseLayer();
    // Keeps the throw-away server alive until main returns.
    std::unique_ptr<test::PgTestServer> own;
    if (server.isEmpty()) {
        out << "Starting a throw-away PostgreSQL server..." << Qt::endl;
        own = std::make_unique<test::PgTestServer>();
        if (!own->ok()) {
            out << "error: " << own->error() << Qt::endl;
            // Exit code 2 marks a run that could not measure, apart from 1 for a missed target.
            return 2;
        }
        server = own->server();
        password = own->password();
    }
    try {
        QDir().mkpath(dir);
        Fleet small{1000, {}, {}, {}};
        Fleet large{100000, {}, {}, {}};
        for (Fleet* fleet : {&small, &large})
            openServerFleet(*fleet, {server, {}, password, {}}, dir, out);

        // The archive list on the large fleet.
        PGconn* raw = large.conn.impl()->pg->handle();
        const QString translated = tsql::translateForPostgres(kList).sql;
        qint64 rows = 0;
        // An untimed first run, so the timed rounds don't include the first read of the table.
        rawList(raw, translated, &rows); // warm the server's cache
        QList<double> rawMs, rsMs;
        int rsRows = 0;
        // Each round times the raw path and then the ResultSet path on the same statement; rows is
        // overwritten by each raw run.
        for (int r = 0; r < rounds; ++r) {
            rawMs << rawList(raw, translated, &rows) / 1e6;
            QElapsedTimer t;
            t.start();
            const db::ResultSet rs = large.conn.query(kList);
            rsMs << t.nsecsElapsed() / 1e6;
            rsRows = rs.rowCount();
        }
        // Ratio of medians, e.g. 26 ms through ResultSet against 20 ms raw gives 1.3, exactly on
        // the target.
        const double listRatio = median(rsMs) / median(rawMs);
        out << "archive list: " << kList << " -> " << translated << "\n"
            << "  rows " << rsRows << " (raw " << rows << "); raw PQexec + every value " << median(rawMs)
            << " ms, Connection -> ResultSet " << median(rsMs) << " ms (medians of " << rounds << "), ratio "
            << listRatio << " (target <= 1.3)" << Qt::endl;

        // Warm-up with the same arguments as the "something due" timing, with 50 calls.
        for (Fleet* fleet : {&small, &large})
            bench::timeCalls(fleet->conn, 30, 50, 1); // warm
        // Within each round the two fleets take turns, so a slowdown of the machine during the run
        // falls on both.
        for (int round = 0; round < rounds; ++round) {
            for (Fleet* fleet : {&small, &large}) {
                fleet->nothingDueUs << bench::timeCalls(fleet->conn, -61, calls, 0);
                fleet->dueUs << bench::timeCalls(fleet->conn, 30, calls, 1);
            }
        }
        for (const Fleet* fleet : {&small, &large})
            out << QStringLiteral(
                       "provcheck_cardq, %1 vehicles: nothing due %2 us/call, something due %3 us/call")
                       .arg(fleet->vehicles, 6)
                       .arg(median(fleet->nothingDueUs), 0, 'f', 1)
                       .arg(median(fleet->dueUs), 0, 'f', 1)
                << Qt::endl;
        // One hundred times the vehicles may cost at most twice the time, e.g. 40 us against 25 us
        // gives 1.6x.
        const double ratioNothing = median(large.nothingDueUs) / median(small.nothingDueUs);
        const double ratioDue = median(large.dueUs) / median(small.dueUs);
        out << QStringLiteral("Ratio 100,000 / 1,000: nothing due %1x, something due %2x (limit 2x)")
                   .arg(ratioNothing, 0, 'f', 2)
                   .arg(ratioDue, 0, 'f', 2)
            << Qt::endl;
        // The row counts of the two list paths must also agree.
        const bool ok = listRatio <= 1.3 && ratioNothing <= 2.0 && ratioDue <= 2.0 && rsRows == rows;
        out << (ok ? "OK" : "TARGET MISSED") << Qt::endl;
        return ok ? 0 : 1;
    } catch (const Error& e) {
        out << "error: " << e.message() << " " << e.statement() << Qt::endl;
        return 2;
    }
}
