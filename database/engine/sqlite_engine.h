#pragma once
// Internals of the embedded SQLite engine, for code inside database/ only.

#include "connection.h"

#include <QByteArray>
#include <QFileInfoList>
#include <QString>

#include <functional>
#include <map>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace tarvo::db {

class SchemaCatalog;
class PgSession;

// The application id every database file of the system carries ("TRVO").
inline constexpr int kApplicationId = 0x5452564F;

struct Connection::Impl {
    ConnectionParams params;
    QString dataDir;
    QString database; // trimmed name as given
    QString filePath; // empty for the control connection
    bool master = false;
    sqlite3* db = nullptr;
    int txDepth = 0;
    int procDepth = 0;
    QByteArray statementNow; // getdate() of the running statement
    std::map<int, StatementListener> listeners;
    int nextListener = 1;
    std::unique_ptr<SchemaCatalog> catalog; // column kinds for the translator
    sqlite3* catalogDb = nullptr;           // the handle catalog and guard were set up for
    bool callerStatement = false;           // a caller's statement is being prepared or run
    qint64 generation = 0;                  // restore generation of the database when it was opened
    bool restored = false;                  // a restore replaced the database since: every statement fails
    std::function<void()> onRestored;
    std::unique_ptr<PgSession> pg; // the server engine's session, when the server names a host
};

// The raw handle of an open connection (benchmarks, tools).
sqlite3* sqliteHandle(const Connection& c);

// Whether a connection runs on a PostgreSQL server rather than the embedded engine.
bool isServerConnection(const Connection& c);
// The schema version of the connection's database, and recording it (either engine).
qint64 schemaVersion(Connection& c);
void setSchemaVersion(Connection& c, int version);

// Opens a database file and sets it up as every connection of the system is: busy timeout, DQS
// off, WAL, synchronous=FULL, collation and functions. Throws tarvo::Error.
sqlite3* openSqlite(const QString& path, int flags, QByteArray* statementNow);
void closeSqlite(sqlite3*& db);

// Registers getdate, dateadd, ms_convert, ms_len, ms_datetime and the text collation.
void registerFunctions(sqlite3* db, QByteArray* statementNow);

// Runs a statement without parameters that the engine itself issues; throws tarvo::Error.
void execSqlite(sqlite3* db, const QString& sql);
// Reads the first column of the first row as an integer (0 without a row).
qint64 scalarInt(sqlite3* db, const QString& sql);

// RAII statement.
class Statement {
public:
    Statement(sqlite3* db, const QString& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    sqlite3_stmt* get() const { return m_stmt; }
    bool step(); // true while a row is available; throws tarvo::Error
    void bind(int index, const Value& v);

private:
    sqlite3* m_db;
    QString m_sql;
    sqlite3_stmt* m_stmt = nullptr;
};

[[noreturn]] void throwSqlite(sqlite3* db, const QString& sql);

// Whether a message of the engine reports the primary result code (SQLITE_FULL, ...).
// Messages of the common conditions (disk full, locked, read-only, I/O error, damaged file) start
// with what to do, in Chinese, followed by the engine's own text.
QString engineMessage(int code, const QString& engineText, int systemErrno = 0);

// The sa login of the installation (data/sa.login, outside every database file; login.cpp).
bool hasLogin(const QString& dataDir); // adopts the login of a database made before it moved out
bool loginAccepts(const QString& dataDir, const QString& password);
// Creates the login when the installation has none; otherwise checks the password against it.
void createLogin(const QString& dataDir, const QString& password);
// Changes the password; between() runs while both passwords are accepted (it writes Sys.dll).
void changeLogin(const QString& dataDir, const QString& oldPassword, const QString& newPassword,
                 const std::function<void()>& between);
// Finishes a change that was interrupted: keeps the one of the two passwords that password is.
void settleLogin(const QString& dataDir, const QString& password);
// Drops the copy of the login that database files made before it moved out carry.
void dropLegacyLogin(sqlite3* db);

// Restore generation (table tarvo_restore): a restore gives the database a new one, and every
// connection opened before fails its next statement.
qint64 restoreGeneration(sqlite3* db); // 0 when the table is missing
void setRestoreGeneration(sqlite3* db, qint64 generation);
// Throws the "database was restored" error when the database was restored since d opened it.
void checkNotRestored(Connection::Impl& d);

// Leftovers of killed backups and restores in the data folder (and the partial backups they
// name elsewhere) are removed when nobody works on them any more.
void removeLeftovers(const QString& dataDir);
// Safety copies a restore wrote of the database (data/<db>.before-restore-<time>.bak), oldest first.
// A restore keeps the last five.
QFileInfoList safetyCopies(const QString& dataDir, const QString& database);

// Backup and restore (Connection dispatch).
void backupDatabase(Connection::Impl& d, const QString& database, const QString& file, bool withInit);
void restoreDatabase(Connection::Impl& d, const QString& database, const QString& file);

// The file of a database in the data folder (name matched case-insensitively when no exact file
// exists); empty when there is none. Throws tarvo::Error for a name that is not a plain identifier.
QString databaseFile(const QString& dataDir, const QString& name);

// Checks the version and the shape (tables, columns, views) of an open database against the
// schema this program uses; throws tarvo::Error naming what does not match. Does nothing while no
// schema is registered.
void checkSchemaShape(sqlite3* db, const QString& shown);

} // namespace tarvo::db
