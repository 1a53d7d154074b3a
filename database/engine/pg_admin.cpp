// Creating databases, the sa password, BACKUP and RESTORE on a PostgreSQL server.
//
// A backup is a pg_dump custom archive ("PGDMP" header) of the database, written by this
// workstation to the file the statement names. RESTORE checks the file completely before the live
// database is touched: it must be such an archive, hold the marker table with the system's kind,
// and every table of the schema. It then writes a safety copy of the live database (a pg_dump
// archive in the data folder, the last five kept), restores the file into a staging database,
// checks its shape, gives it a new restore generation, and swaps it in by renaming: the live
// database is either replaced whole or left as it was.
#include "pg_engine.h"

#include "pg_support_sql.h"
#include "procedure.h"
#include "sqlite_engine.h"

#include "platform/text/error.h"
#include "platform/text/privatefiles.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>

#include <libpq-fe.h>

namespace tarvo::db {

namespace {

constexpr int kSafetyCopiesKept = 5;

struct Conn {
    PGconn* c;
    ~Conn() { PQfinish(c); }
};

// Runs statements of the engine on a raw connection; throws tarvo::Error with the server's message.
void runSql(PGconn* c, const QString& sql) {
    PGresult* r = PQexec(c, sql.toUtf8().constData());
    const ExecStatusType status = PQresultStatus(r);
    const QString message = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
    PQclear(r);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        throw Error(message, sql);
    }
}

QString scalar(PGconn* c, const QString& sql) {
    PGresult* r = PQexec(c, sql.toUtf8().constData());
    const auto clear = qScopeGuard([r] { PQclear(r); });
    if (PQresultStatus(r) != PGRES_TUPLES_OK) {
        throw Error(QString::fromUtf8(PQresultErrorMessage(r)).trimmed(), sql);
    }
    return PQntuples(r) > 0 && !PQgetisnull(r, 0, 0) ? QString::fromUtf8(PQgetvalue(r, 0, 0)) : QString();
}

QString escaped(PGconn* c, const QString& text, char* (*escape)(PGconn*, const char*, size_t)) {
    const QByteArray u = text.toUtf8();
    char* q = escape(c, u.constData(), size_t(u.size()));
    const QString out = QString::fromUtf8(q);
    PQfreemem(q);
    return out;
}

QString literal(PGconn* c, const QString& text) {
    return escaped(c, text, PQescapeLiteral);
}

QString identifier(PGconn* c, const QString& name) {
    return escaped(c, name, PQescapeIdentifier);
}

bool databaseExists(PGconn* master, const QString& serverDb) {
    return !scalar(
                master,
                QStringLiteral("SELECT 1 FROM pg_database WHERE datname = %1").arg(literal(master, serverDb)))
                .isEmpty();
}

// An empty database in the system's locale: bytes order text (C), letters classified as Unicode.
void createEmptyDatabase(PGconn* master, const QString& serverDb) {
    const QString create =
        QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C' "
                       "LC_CTYPE '%2'")
            .arg(identifier(master, serverDb));
    try {
        runSql(master, create.arg(QStringLiteral("C.UTF-8")));
    } catch (const Error&) {
        if (databaseExists(master, serverDb)) {
            throw;
        }
        runSql(master, create.arg(QStringLiteral("C")));
    }
    runSql(master, QStringLiteral("REVOKE ALL ON DATABASE %1 FROM PUBLIC").arg(identifier(master, serverDb)));
}

void dropDatabase(PGconn* master, const QString& serverDb) {
    runSql(master,
           QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(identifier(master, serverDb)));
}

// A program of the server's client tools (pg_dump, pg_restore), preferring the newest version.
QString clientTool(const QString& name) {
    QStringList versions =
        QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    std::sort(versions.begin(), versions.end(),
              [](const QString& a, const QString& b) { return a.toInt() > b.toInt(); });
    for (const QString& v : versions) {
        const QString path = QStringLiteral("/usr/lib/postgresql/%1/bin/%2").arg(v, name);
        if (QFileInfo(path).isExecutable()) {
            return path;
        }
    }
    const QString found = QStandardPaths::findExecutable(name);
    if (found.isEmpty()) {
        throw Error(QStringLiteral("%1 was not found: install the PostgreSQL client programs").arg(name));
    }
    return found;
}

struct ToolResult {
    QByteArray out;
    QString error;
};

// Runs pg_dump or pg_restore as sa against the server of params; throws tarvo::Error on failure.
ToolResult runTool(const QString& tool, const ConnectionParams& params, const QStringList& arguments) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGPASSWORD"), params.password);
    env.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QStringLiteral("5"));
    p.setProcessEnvironment(env);
    QStringList args;
    if (tool != u"pg_restore" || arguments.contains(QStringLiteral("-d"))) {
        const QString server = params.server.trimmed();
        const qsizetype colon = std::max(server.lastIndexOf(u':'), server.lastIndexOf(u','));
        const bool port = colon > 0 && server.mid(colon + 1).toInt() > 0;
        args << QStringLiteral("-h") << (port ? server.left(colon) : server) << QStringLiteral("-p")
             << (port ? server.mid(colon + 1) : QStringLiteral("5432")) << QStringLiteral("-U")
             << QStringLiteral("sa") << QStringLiteral("--no-password");
    }
    p.start(clientTool(tool), args + arguments);
    if (!p.waitForStarted(10000)) {
        throw Error(QStringLiteral("%1 could not be started: %2").arg(tool, p.errorString()));
    }
    p.closeWriteChannel();
    p.waitForFinished(-1);
    ToolResult r{p.readAllStandardOutput(), QString::fromUtf8(p.readAllStandardError()).trimmed()};
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        throw Error(QStringLiteral("%1 failed: %2").arg(tool, r.error.isEmpty() ? p.errorString() : r.error));
    }
    return r;
}

// Writes a pg_dump custom archive of a database to file (replaced whole, or left as it was).
void dumpDatabase(const ConnectionParams& params, const QString& serverDb, const QString& file) {
    const QString partial = file + QStringLiteral(".partial");
    QFile::remove(partial);
    try {
        runTool(QStringLiteral("pg_dump"), params,
                {QStringLiteral("-Fc"), QStringLiteral("-d"), serverDb, QStringLiteral("-f"), partial});
    } catch (...) {
        QFile::remove(partial);
        throw;
    }
    QFile::remove(file);
    if (!QFile::rename(partial, file)) {
        QFile::remove(partial);
        throw Error(QStringLiteral("Cannot write the backup file %1").arg(file));
    }
}

// Refuses a file that is no backup of a Vardel database on a server, before anything is touched.
void validateArchive(const ConnectionParams& params, const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        throw Error(QStringLiteral("Cannot read the backup file %1: %2").arg(file, f.errorString()));
    }
    const QByteArray head = f.read(16);
    if (head.startsWith("SQLite format 3")) {
        throw Error(
            QStringLiteral("%1 is a backup of the embedded engine; it cannot be restored on a database "
                           "server")
                .arg(file));
    }
    if (!head.startsWith("PGDMP")) {
        throw Error(QStringLiteral("%1 is not a backup of this system").arg(file));
    }
    const QString toc =
        QString::fromUtf8(runTool(QStringLiteral("pg_restore"), params, {QStringLiteral("-l"), file}).out);
    QStringList missing;
    QStringList required = {QString::fromLatin1(kMarkerTable)};
    for (const auto& [table, columns] : requiredSchema().tables) {
        required << table.toLower();
    }
    for (const QString& table : required) {
        if (!toc.contains(QStringLiteral(" TABLE DATA public %1 ").arg(table))) {
            missing << table;
        }
    }
    if (!missing.isEmpty()) {
        throw Error(QStringLiteral("%1 is not a backup of this system: it lacks the tables %2")
                        .arg(file, missing.join(u',')));
    }
    const QByteArray marker =
        runTool(QStringLiteral("pg_restore"), params,
                {QStringLiteral("-a"), QStringLiteral("-t"), QString::fromLatin1(kMarkerTable),
                 QStringLiteral("-f"), QStringLiteral("-"), file})
            .out;
    if (!marker.contains(QByteArray("\n") + kMarkerKind + '\t')) {
        throw Error(QStringLiteral("%1 is not a backup of this system").arg(file));
    }
}

// Checks the tables of a restored staging database against the schema this program uses.
void checkShape(PGconn* c, const QString& shown) {
    const SchemaShape shape = requiredSchema();
    const qint64 version = scalar(c, QStringLiteral("SELECT version FROM tarvo_marker")).toLongLong();
    if (!shape.isEmpty() && version > shape.version) {
        throw Error(QStringLiteral("%1 holds a database of schema version %2; this program uses version %3")
                        .arg(shown)
                        .arg(version)
                        .arg(shape.version));
    }
    for (const auto& [table, columns] : shape.tables) {
        for (const QString& column : columns) {
            const QString found =
                scalar(c, QStringLiteral("SELECT 1 FROM pg_attribute WHERE attrelid = to_regclass('%1') "
                                         "AND attname = '%2' AND NOT attisdropped")
                              .arg(table.toLower(), column.toLower()));
            if (found.isEmpty()) {
                throw Error(
                    QStringLiteral("%1 does not hold the column %2 of table %3").arg(shown, column, table));
            }
        }
    }
}

QString safetyFolder(const ConnectionParams& params) {
    if (!params.dataDir.isEmpty()) {
        return params.dataDir;
    }
    const QString exe =
        QCoreApplication::instance()
            ? QCoreApplication::applicationDirPath()
            : QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).absolutePath();
    return QDir(exe).filePath(QStringLiteral("data"));
}

// A pg_dump archive of the live database in the program's data folder, named as the embedded
// engine names its safety copies (<db>.before-restore-<time>.bak, so that tarvo-db safety-copies
// lists them); the last five are kept.
void writeSafetyCopy(const ConnectionParams& params, const QString& database) {
    const QString folder = safetyFolder(params);
    if (!makePrivateDir(folder)) {
        throw Error(QStringLiteral("Cannot create the folder %1 for the safety copy").arg(folder));
    }
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString path = QDir(folder).filePath(QStringLiteral("%1.before-restore-%2.bak").arg(database, stamp));
    for (int n = 2; QFileInfo::exists(path); ++n) {
        path =
            QDir(folder).filePath(QStringLiteral("%1.before-restore-%2-%3.bak").arg(database, stamp).arg(n));
    }
    dumpDatabase(params, serverDatabaseName(database), path);
    QFileInfoList copies = safetyCopies(folder, database);
    while (copies.size() > kSafetyCopiesKept) {
        QFile::remove(copies.takeFirst().absoluteFilePath());
    }
}

} // namespace

void createServerDatabase(const ConnectionParams& params) {
    const QString serverDb = serverDatabaseName(params.database);
    Conn master{connectServer(params, QString::fromLatin1(kMaintenanceDatabase))};
    if (databaseExists(master.c, serverDb)) {
        throw Error(QStringLiteral("The database \"%1\" already exists on the server %2")
                        .arg(params.database.trimmed(), params.server.trimmed()));
    }
    createEmptyDatabase(master.c, serverDb);
    try {
        Conn db{connectServer(params, serverDb)};
        runSql(db.c, QStringLiteral("REVOKE ALL ON SCHEMA public FROM PUBLIC"));
        runSql(db.c, QString::fromUtf8(kPgSupportSql));
        runSql(db.c, QStringLiteral(
                         "CREATE TABLE %1 (kind text NOT NULL, version int NOT NULL, generation bigint NOT "
                         "NULL); INSERT INTO %1 VALUES ('%2', 0, 0)")
                         .arg(QLatin1String(kMarkerTable), QLatin1String(kMarkerKind)));
    } catch (...) {
        try {
            dropDatabase(master.c, serverDb);
        } catch (const Error&) {
        }
        throw;
    }
}

bool serverDatabaseExists(const ConnectionParams& params) {
    Conn master{connectServer(params, QString::fromLatin1(kMaintenanceDatabase))};
    return databaseExists(master.c, serverDatabaseName(params.database));
}

void dropServerDatabase(const ConnectionParams& params) {
    try {
        Conn master{connectServer(params, QString::fromLatin1(kMaintenanceDatabase))};
        dropDatabase(master.c, serverDatabaseName(params.database));
    } catch (const Error& e) {
        qWarning("The database %s was not dropped: %s", qPrintable(params.database), qPrintable(e.message()));
    }
}

void changeServerPassword(const ConnectionParams& params, const QString& newPassword,
                          const std::function<void()>& between) {
    // The new password is committed after between() wrote Sys.dll; until then the old one opens.
    Conn master{connectServer(params, QString::fromLatin1(kMaintenanceDatabase))};
    runSql(master.c, QStringLiteral("BEGIN"));
    try {
        runSql(master.c, QStringLiteral("ALTER ROLE sa PASSWORD %1").arg(literal(master.c, newPassword)));
        if (between) {
            between();
        }
        runSql(master.c, QStringLiteral("COMMIT"));
    } catch (...) {
        PQclear(PQexec(master.c, "ROLLBACK"));
        throw;
    }
}

void PgSession::backup(const QString& database, const QString& file) {
    if (!m_master) {
        throw Error(QStringLiteral("BACKUP runs on the control connection \"master\""));
    }
    const QString serverDb = serverDatabaseName(database);
    { // only databases of this system
        PgSession target(paramsFor(database));
    }
    dumpDatabase(m_params, serverDb, QFileInfo(file).absoluteFilePath());
}

void PgSession::restore(const QString& database, const QString& file) {
    if (!m_master) {
        throw Error(QStringLiteral("RESTORE runs on the control connection \"master\""));
    }
    checkDatabaseName(database);
    const QString serverDb = serverDatabaseName(database);
    const QString path = QFileInfo(file).absoluteFilePath();
    if (!QFileInfo::exists(path)) {
        throw Error(QStringLiteral("The backup file %1 does not exist").arg(path));
    }
    qint64 generation = 0;
    {
        PgSession live(paramsFor(database));
        generation = live.exec(QStringLiteral("SELECT generation FROM tarvo_marker")).value(0, 0).toInt64();
    }
    validateArchive(m_params, path);
    writeSafetyCopy(m_params, database.trimmed());

    const QString staging = serverDb + QStringLiteral("_restoring");
    dropDatabase(m_conn, staging);
    createEmptyDatabase(m_conn, staging);
    auto dropStaging = qScopeGuard([&] {
        try {
            dropDatabase(m_conn, staging);
        } catch (const Error&) {
        }
    });
    runTool(QStringLiteral("pg_restore"), m_params,
            {QStringLiteral("-d"), staging, QStringLiteral("--single-transaction"),
             QStringLiteral("--exit-on-error"), QStringLiteral("--no-owner"), path});
    {
        Conn c{connectServer(m_params, staging)};
        checkShape(c.c, path);
        runSql(c.c, QStringLiteral("UPDATE tarvo_marker SET generation = %1").arg(generation + 1));
    }
    // The swap: every connection to the live database ends (its next statement reconnects and
    // finds the new generation), the live database steps aside and the staging one takes its name.
    const QString old = serverDb + QStringLiteral("_replaced");
    dropDatabase(m_conn, old);
    runSql(
        m_conn,
        QStringLiteral("ALTER DATABASE %1 WITH ALLOW_CONNECTIONS false").arg(identifier(m_conn, serverDb)));
    auto allow = qScopeGuard([&] {
        try {
            runSql(m_conn, QStringLiteral("ALTER DATABASE %1 WITH ALLOW_CONNECTIONS true")
                               .arg(identifier(m_conn, serverDb)));
        } catch (const Error&) {
        }
    });
    runSql(m_conn, QStringLiteral(
                       "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = %1 AND pid <> "
                       "pg_backend_pid()")
                       .arg(literal(m_conn, serverDb)));
    runSql(m_conn, QStringLiteral("ALTER DATABASE %1 RENAME TO %2")
                       .arg(identifier(m_conn, serverDb), identifier(m_conn, old)));
    allow.dismiss();
    try {
        runSql(m_conn, QStringLiteral("ALTER DATABASE %1 RENAME TO %2")
                           .arg(identifier(m_conn, staging), identifier(m_conn, serverDb)));
    } catch (...) {
        runSql(m_conn, QStringLiteral("ALTER DATABASE %1 RENAME TO %2")
                           .arg(identifier(m_conn, old), identifier(m_conn, serverDb)));
        runSql(m_conn, QStringLiteral("ALTER DATABASE %1 WITH ALLOW_CONNECTIONS true")
                           .arg(identifier(m_conn, serverDb)));
        throw;
    }
    dropStaging.dismiss();
    runSql(m_conn, QStringLiteral("REVOKE ALL ON DATABASE %1 FROM PUBLIC").arg(identifier(m_conn, serverDb)));
    dropDatabase(m_conn, old);
}

} // namespace tarvo::db
