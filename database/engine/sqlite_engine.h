#pragma once
// Internals of the embedded SQLite engine, for code inside database/ only.

#include "connection.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace tarvo::db {

class SchemaCatalog;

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
};

// The raw handle of an open connection (benchmarks, tools).
sqlite3* sqliteHandle(const Connection& c);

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

// Password of the sa login, salted and hashed in the database.
void storePassword(sqlite3* db, const QString& password);
bool checkPassword(sqlite3* db, const QString& password);

// Backup and restore (Connection dispatch).
void backupDatabase(Connection::Impl& d, const QString& database, const QString& file, bool withInit);
void restoreDatabase(Connection::Impl& d, const QString& database, const QString& file);

// The file of a database in the data folder (name matched case-insensitively when no exact file
// exists); empty when there is none.
QString databaseFile(const QString& dataDir, const QString& name);

} // namespace tarvo::db
