#pragma once
// The server engine on PostgreSQL (libpq), for code inside database/ only. A Connection whose
// server is not "(local)" holds a PgSession; Connection's methods hand their work to it.

#include "connection.h"

#include "catalog.h"

#include <QHash>
#include <QString>

#include <functional>
#include <memory>

struct pg_conn;
struct pg_result;

namespace tarvo::tsql {
struct Translation;
}

namespace tarvo::db {

// Supplies the value of the n-th placeholder of a statement text.
using ParamSource = std::function<Value(int index, const QString& name)>;

// The engine is PostgreSQL when the server names a host: "host" or "host:port".
bool isServerEngine(const ConnectionParams& params);

// The database of the control connection "master" on a PostgreSQL server.
inline constexpr char kMaintenanceDatabase[] = "postgres";
// The marker table every Vardel database on a server holds (kind, schema version, restore generation).
inline constexpr char kMarkerTable[] = "tarvo_marker";
inline constexpr char kMarkerKind[] = "Vardel";

// Column kinds of the tables a statement names, read from the server's catalog at the first
// statement and again after this connection changed the schema.
class PgCatalog : public tsql::Catalog {
public:
    explicit PgCatalog(pg_conn* conn)
        : m_conn(conn) {}
    QList<tsql::ColumnInfo> columns(const QString& table) const override;
    void clear() { m_loaded = false; }

private:
    void load() const;

    pg_conn* m_conn;
    mutable bool m_loaded = false;
    mutable QHash<QString, QList<tsql::ColumnInfo>> m_columns; // key: lower-case name
};

class PgSession {
public:
    // Connects; throws tarvo::Error with the system's messages (login failed, no such database,
    // server cannot be reached). "master" connects to the maintenance database.
    explicit PgSession(const ConnectionParams& params);
    ~PgSession();
    PgSession(const PgSession&) = delete;
    PgSession& operator=(const PgSession&) = delete;

    bool isMaster() const { return m_master; }
    const QString& database() const { return m_database; }
    pg_conn* handle() const { return m_conn; }

    // Runs a caller's plain statement: translated, parameters bound, rows read.
    ResultSet run(const QString& sql, const ParamSource& params, qint64* changes);
    // Runs a statement of the engine itself (no translation, no parameters); throws tarvo::Error.
    ResultSet exec(const QString& sql);

    void begin(int depth);
    void commit(int depth);
    void rollback(int depth);
    bool inTransaction() const;

    void setRestoredHandler(std::function<void()>* handler) { m_onRestored = handler; }

    // Backup and restore on the control connection.
    void backup(const QString& database, const QString& file);
    void restore(const QString& database, const QString& file);

    // The connection parameters with which to reach another database of the same server.
    ConnectionParams paramsFor(const QString& database) const;

private:
    ResultSet read(pg_result* result, const QString& sql, qint64* changes);
    QStringList columnNames(const pg_result* result, const QString& sql) const;
    void checkConnection(const QString& sql);
    [[noreturn]] void fail(pg_result* result, const QString& sql, const QString& translated);

    ConnectionParams m_params;
    pg_conn* m_conn = nullptr;
    QString m_database; // name on the server (lower case)
    bool m_master = false;
    unsigned m_dateTimeOid = 0;
    qint64 m_generation = 0;
    bool m_restored = false;
    std::function<void()>* m_onRestored = nullptr;
    std::unique_ptr<PgCatalog> m_catalog;
};

// Creates an empty database on the server (types and functions of pg_support.sql, the marker
// table) through the maintenance database; fails when it exists.
void createServerDatabase(const ConnectionParams& params);
bool serverDatabaseExists(const ConnectionParams& params);
// Drops a database of the server (init removes what it half made); errors are only logged.
void dropServerDatabase(const ConnectionParams& params);
// Changes the password of the sa role; between() runs while the old password is still known.
void changeServerPassword(const ConnectionParams& params, const QString& newPassword,
                          const std::function<void()>& between);

// Opens a libpq connection as sa to a database of the server (its name as the server keeps it);
// throws tarvo::Error with the system's messages.
pg_conn* connectServer(const ConnectionParams& params, const QString& serverDb);

// The database name as the server keeps it: unquoted identifiers are folded to lower case.
QString serverDatabaseName(const QString& name);

} // namespace tarvo::db
