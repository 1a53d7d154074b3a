#pragma once
// Public interface of the database layer: what DM and tarvo-db talk to.
// It speaks the system's T-SQL; which engine runs below is not visible here.

#include "platform/text/error.h"
#include "resultset.h"
#include "value.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <utility>

namespace tarvo::db {

// The three parameters of the parameter file, plus where the embedded databases live.
struct ConnectionParams {
    QString server;   // "(local)" selects the embedded engine
    QString database; // e.g. "CLGL"; "master" opens the control connection
    QString password; // password of the sa login, used exactly as given
    QString dataDir;  // folder of the embedded database files; empty: <program folder>/data
};

using NamedValue = std::pair<QString, Value>; // "@carno" or "carno" -> value

// Result of a stored procedure call: its return value and its (first) result set.
struct ProcedureResult {
    int returnValue = 0;
    ResultSet rows;
};

class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Creates an empty database (application id, sa password) in the data folder; fails when it
    // exists. The schema is then created through a normal connection.
    static void createDatabase(const ConnectionParams& params);

    // Opens the connection. Throws tarvo::Error (wrong password, missing database, ...).
    // The database "master" opens the control connection, which runs BACKUP and RESTORE for any
    // database of the data folder.
    void open(const ConnectionParams& params);
    void close();
    bool isOpen() const;
    const ConnectionParams& params() const;
    // Changes the password of the installation's sa login (params.password is the current one;
    // "Login failed for user 'sa'." when it is wrong). between() runs while both passwords are
    // accepted: the place to rewrite Sys.dll, so that a failure at any point leaves a working pair.
    static void changeLoginPassword(const ConnectionParams& params, const QString& newPassword,
                                    const std::function<void()>& between = {});

    // Called once when a statement finds that a restore replaced the database since this
    // connection was opened. That statement and every later one fail with the error
    // "数据库已被恢复…"; the connection is of no further use.
    void setRestoredHandler(std::function<void()> handler);

    // Runs one statement (or a procedure call text, or the restore batch) and returns its rows.
    // Parameters (":Name", "@P1" or "?") are bound by position.
    ResultSet query(const QString& sql, const QList<Value>& params = {});
    // Same, with parameters bound by name (":Name" / "@Name" matched case-insensitively).
    ResultSet queryNamed(const QString& sql, const QList<NamedValue>& params);
    // Runs a statement that returns no rows; returns the number of rows changed.
    qint64 execute(const QString& sql, const QList<Value>& params = {});

    // Calls a stored procedure by name with named parameters ("@bs" or "bs").
    ProcedureResult callProcedure(const QString& name, const QList<NamedValue>& params);

    // Transactions; use Transaction below rather than these.
    void begin();
    void commit();
    void rollback();
    bool inTransaction() const;

    // Every statement text sent through this connection, as sent by the caller.
    using StatementListener = std::function<void(const QString& sql)>;
    int subscribe(StatementListener listener); // returns an id
    void unsubscribe(int id);

    // Engine-specific handle for code inside database/ (procedures, tool, benchmarks).
    struct Impl;
    Impl* impl() const { return d.get(); }

private:
    std::unique_ptr<Impl> d;
};

// Database names are plain identifiers: letters, digits and "_", not starting with a digit, at
// most 128 characters. Anything else would reach statements and file names unchecked.
bool isPlainDatabaseName(const QString& name);
// Throws tarvo::Error with a message for the user when the (trimmed) name is not a plain identifier.
void checkDatabaseName(const QString& name);

// RAII transaction: commits on commit(), rolls back when left without commit.
class Transaction {
public:
    explicit Transaction(Connection& c)
        : m_c(c) {
        m_c.begin();
    }
    ~Transaction() {
        if (!m_done) {
            try {
                m_c.rollback();
            } catch (...) {
            }
        }
    }
    void commit() {
        m_c.commit();
        m_done = true;
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

private:
    Connection& m_c;
    bool m_done = false;
};

// The engine clock: getdate(), lrdt and every "now" of the database layer read it.
// Tests set a fixed time; an empty function restores the wall clock.
namespace clock {
QDateTime now();
void set(std::function<QDateTime()> source);
} // namespace clock

} // namespace tarvo::db
