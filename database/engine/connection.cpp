/*
 * Opens and runs a database connection on one of three back ends: a server session, an SQLite file
 * in the data folder, or an in-memory SQLite handle for the master control connection. query,
 * queryNamed, execute and callProcedure notify listeners, check that the connection is open, and
 * pass the text to Executor. Executor recognises the text's form and sends it to translated plain
 * SQL, a procedure call, sp_executesql, backup or restore. Local writes outside transactions and
 * procedures get a transaction of their own, whose start checks that the database was not restored
 * meanwhile. begin, commit and rollback nest through numbered savepoints counted by txDepth.
 */
#include "connection.h"

#include "datetime.h"
#include "pg_engine.h"
#include "procedure.h"
#include "procedure_call.h"
#include "resultset_p.h"
#include "sqlite_engine.h"
#include "statement_guard.h"

#include "platform/text/error.h"
#include "platform/text/privatefiles.h"
#include "recognise.h"
#include "translate.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>

#include <sqlite3.h>

namespace tarvo::db {

namespace {

// The data folder sits next to the executable; without an application object, the path comes from
// the /proc/self/exe link.
QString defaultDataDir() {
    QString dir;
    if (QCoreApplication::instance()) {
        dir = QCoreApplication::applicationDirPath();
    } else {
        dir = QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).absolutePath();
    }
    return QDir(dir).filePath(QStringLiteral("data"));
}

QString resolvedDataDir(const ConnectionParams& p) {
    return p.dataDir.isEmpty() ? defaultDataDir() : p.dataDir;
}

// The message always names sa, whatever user the parameters give.
[[noreturn]] void loginFailed() {
    throw Error(QStringLiteral("Login failed for user 'sa'."));
}

// The control connection takes the installation's sa login (any password while the installation
// has no login yet, that is before its first database).
bool masterLoginAccepted(const QString& dataDir, const QString& password) {
    return !hasLogin(dataDir) || loginAccepts(dataDir, password);
}

// Statements that change data run in a transaction of their own that first checks that the
// database was not restored meanwhile (the check and the change see the same database).
bool changesData(const QString& sql) {
    static const QRegularExpression first(QStringLiteral(R"(^\s*([A-Za-z]+))"));
    // Only the first word counts: "  Insert into t" gives "insert", which is listed, while "select
    // ..." is not. "with" is listed because a common table expression can lead a change.
    const QString word = first.match(sql).captured(1).toLower();
    static const QStringList dml = {QStringLiteral("insert"), QStringLiteral("update"),
                                    QStringLiteral("delete"), QStringLiteral("replace"),
                                    QStringLiteral("create"), QStringLiteral("drop"),
                                    QStringLiteral("alter"),  QStringLiteral("with")};
    return dml.contains(word);
}

// Database files written before the login moved out of them carry a copy of it, and have no
// restore generation yet. Left as they are when the file cannot be written.
void upgradeLegacyFile(sqlite3* db) {
    try {
        const auto exists = [db](const char* table) {
            return scalarInt(db, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name='%1'")
                                     .arg(QLatin1String(table))) > 0;
        };
        const bool hasGeneration = exists("tarvo_restore");
        // No legacy login and a generation already present means the file is already upgraded.
        if (!exists("tarvo_login") && hasGeneration) {
            return;
        }
        // The write lock is taken before anything changes, so both steps land together or the
        // rollback undoes both. The rethrown error then reaches the outer catch, which only warns
        // and lets the open go on.
        execSqlite(db, QStringLiteral("BEGIN IMMEDIATE"));
        try {
            dropLegacyLogin(db);
            if (!hasGeneration) {
                setRestoreGeneration(db, 0);
            }
            execSqlite(db, QStringLiteral("COMMIT"));
        } catch (...) {
            execSqlite(db, QStringLiteral("ROLLBACK"));
            throw;
        }
    } catch (const Error& e) {
        qWarning("The database file was not upgraded: %s", qPrintable(e.message()));
    }
}

// The match ignores case, so "MASTER" and "Master" also name the control connection.
bool isMaster(const QString& database) {
    return database.compare(QStringLiteral("master"), Qt::CaseInsensitive) == 0;
}

// Records in *used the highest index asked for plus one, so callers can reject values the
// statement never used. The lambda holds values by reference and must not outlive them. Example:
// with two values, asking for index 2 throws.
ParamSource positional(const QList<Value>& values, int* used) {
    return [&values, used](int index, const QString&) {
        if (index >= values.size()) {
            throw Error(
                QStringLiteral("The statement has more parameters than the %1 given").arg(values.size()));
        }
        *used = std::max(*used, index + 1);
        return values[index];
    };
}

// Strips one leading @ or : from each given name and compares without case; the first match wins,
// so {"@Id", 5} answers the parameter "id".
ParamSource named(const QList<NamedValue>& values) {
    return [&values](int, const QString& name) {
        for (const NamedValue& nv : values) {
            QStringView n = nv.first;
            if (n.startsWith(u'@') || n.startsWith(u':')) {
                n = n.mid(1);
            }
            if (n.compare(name, Qt::CaseInsensitive) == 0) {
                return nv.second;
            }
        }
        throw Error(QStringLiteral("No value was given for the parameter \"%1\"").arg(name));
    };
}

// A number becomes an integer when it parses as one, else a double: "42" gives 42 and "4.2" gives
// 4.2. Other kinds, DEFAULT among them, give a null value.
Value literal(const tsql::CallArg& a) {
    switch (a.kind) {
    case tsql::CallArg::Kind::Text:
        return a.value;
    case tsql::CallArg::Kind::Number: {
        bool ok = false;
        const qint64 i = a.value.toLongLong(&ok);
        if (ok) {
            return i;
        }
        return a.value.toDouble();
    }
    default:
        return {};
    }
}

// Renders a value for the exec text shown to listeners. Blobs appear as the hex of at most 16
// bytes, plus "..." when longer. Text appears as N'...' with quotes doubled, so it's becomes
// N'it''s'.
QString describe(const Value& v) {
    switch (v.type()) {
    case Value::Type::Null:
        return QStringLiteral("NULL");
    case Value::Type::Integer:
    case Value::Type::Real:
        return v.toString();
    case Value::Type::Bytes:
        return QStringLiteral("0x") + QString::fromLatin1(v.toBytes().left(16).toHex()) +
               (v.toBytes().size() > 16 ? QStringLiteral("...") : QString());
    default:
        return QStringLiteral("N'") + v.toString().replace(u'\'', QStringLiteral("''")) + u'\'';
    }
}

} // namespace

sqlite3* sqliteHandle(const Connection& c) {
    return c.impl()->db;
}

bool isServerConnection(const Connection& c) {
    return c.impl()->pg != nullptr;
}

qint64 schemaVersion(Connection& c) {
    if (c.impl()->pg) {
        return c.impl()
            ->pg->exec(QStringLiteral("SELECT version FROM %1").arg(QLatin1String(kMarkerTable)))
            .value(0, 0)
            .toInt64();
    }
    return scalarInt(c.impl()->db, QStringLiteral("PRAGMA user_version"));
}

void setSchemaVersion(Connection& c, int version) {
    if (c.impl()->pg) {
        c.impl()->pg->exec(
            QStringLiteral("UPDATE %1 SET version = %2").arg(QLatin1String(kMarkerTable)).arg(version));
    } else {
        execSqlite(c.impl()->db, QStringLiteral("PRAGMA user_version=%1").arg(version));
    }
}

// Runs one caller text against a connection and its private state; a fresh instance is made for
// each text and holds only references.
class Executor {
public:
    Executor(Connection& c, Connection::Impl& d)
        : m_c(c)
        , m_d(d) {}

    // Runs one text of any form; *changes receives the rows changed by a plain statement.
    ResultSet run(const QString& sql, const ParamSource& params, qint64* changes) {
        const tsql::Recognised r = tsql::recognise(sql);
        int next = 0;
        switch (r.kind) {
        case tsql::Recognised::Kind::Sql:
            return plain(sql, params, changes);
        case tsql::Recognised::Kind::Call: {
            QList<NamedValue> args;
            // The first argument decides: when it has a name all must have one, otherwise none
            // may, so "exec p 1, @b=2" throws.
            const bool byName = !r.args.isEmpty() && !r.args[0].name.isEmpty();
            QList<Value> values;
            QList<bool> supplied; // DEFAULT leaves a parameter out
            for (const tsql::CallArg& a : r.args) {
                if (a.name.isEmpty() == byName) {
                    throw Error(QStringLiteral("Procedure arguments must be all positional or all named"),
                                sql);
                }
                // Parameter markers among the arguments take values from params in order, numbered
                // by next alone.
                const Value v = a.kind == tsql::CallArg::Kind::Param ? params(next++, a.value) : literal(a);
                // A named DEFAULT is just left out; a positional one keeps its slot with supplied
                // false, so later arguments stay at their positions.
                if (byName && a.kind != tsql::CallArg::Kind::Default) {
                    args.append({a.name, v});
                } else if (!byName) {
                    values.append(v);
                    supplied.append(a.kind != tsql::CallArg::Kind::Default);
                }
            }
            const ProcedureDef* def = requireProcedure(r.name, sql);
            // Only the procedure's rows are returned here.
            return (byName ? callByName(m_c, *def, args) : callByPosition(m_c, *def, values, supplied)).rows;
        }
        case tsql::Recognised::Kind::ExecuteSql:
            return executeSql(r, params, changes);
        case tsql::Recognised::Kind::Backup:
            // Without r.option, an existing backup file is refused before anything is written.
            if (!r.option && QFileInfo::exists(r.file)) {
                throw Error(
                    QStringLiteral("The backup file %1 exists; give WITH INIT to replace it").arg(r.file),
                    sql);
            }
            if (m_d.pg) {
                m_d.pg->backup(r.database, r.file);
            } else {
                backupDatabase(m_d, r.database, r.file, true);
            }
            return {};
        case tsql::Recognised::Kind::Restore:
            restore(r);
            return {};
        case tsql::Recognised::Kind::RestoreBatch:
            return restoreBatch(r);
        }
        return {};
    }

private:
    // The schema catalog and the guard of caller statements, set up on the first statement of
    // each opened handle.
    SchemaCatalog& catalog() {
        // Rebuilt whenever the handle differs from the one it was made for, as after a reopen. The
        // guard is installed once per such handle, and refresh runs on every call.
        if (!m_d.catalog || m_d.catalogDb != m_d.db) {
            m_d.catalog = std::make_unique<SchemaCatalog>(m_d.db);
            m_d.catalogDb = m_d.db;
            installGuard(m_d.db, &m_d.callerStatement);
        }
        m_d.catalog->refresh();
        return *m_d.catalog;
    }

    ResultSet plain(const QString& sql, const ParamSource& params, qint64* changes) {
        if (m_d.pg) {
            return m_d.pg->run(sql, params, changes);
        }
        const tsql::Translation tr = tsql::translateForSqlite(sql, &catalog());
        // The flag is true while this statement runs and returns to its earlier value afterwards,
        // even on a throw, since procedure calls can nest statements; the guard installed in
        // catalog() holds its address.
        const bool outer = m_d.callerStatement;
        m_d.callerStatement = true;
        const auto restore = qScopeGuard([&] { m_d.callerStatement = outer; });
        Statement st(m_d.db, tr.sql);
        for (int i = 0; i < tr.paramNames.size(); ++i) {
            st.bind(i + 1, params(i, tr.paramNames[i]));
        }
        // A null statement handle gives an empty result.
        if (!st.get()) {
            return {};
        }
        // This applies only at caller level: outside procedures, explicit transactions and the
        // master connection. A statement that SQLite does not call read-only and whose first word
        // is listed gets its own Transaction. Anything else, a SELECT for example, just checks for
        // a restore before running.
        if (m_d.procDepth == 0 && m_d.txDepth == 0 && !m_d.master) {
            if (!sqlite3_stmt_readonly(st.get()) && changesData(tr.sql)) {
                Transaction guarded(m_c); // begin() checks for a restore
                ResultSet rows = step(st, sql, tr.sql, changes);
                guarded.commit();
                return rows;
            }
            checkNotRestored(m_d);
        }
        return step(st, sql, tr.sql, changes);
    }

    ResultSet step(Statement& st, const QString& sql, const QString& translated, qint64* changes) {
        // statementNow, the buffer that openSqlite was given for this handle, starts empty for
        // each statement.
        m_d.statementNow.clear();
        sqlite3_stmt* s = st.get();
        const int columns = sqlite3_column_count(s);
        QStringList names;
        std::vector<bool> dateColumn(size_t(columns), false);
        for (int c = 0; c < columns; ++c) {
            names.append(QString::fromUtf8(sqlite3_column_name(s, c)));
            const QByteArray decl = QByteArray(sqlite3_column_decltype(s, c)).toLower();
            // A declared type containing "date" or "time", such as DATETIME or timestamp, marks
            // text cells as DateTime; expressions have no declared type and stay Text.
            dateColumn[size_t(c)] = decl.contains("date") || decl.contains("time");
        }
        ResultSetBuilder b(names);
        try {
            while (st.step()) {
                for (int c = 0; c < columns; ++c) {
                    // The cell's storage class decides the type, so an integer in a date column
                    // stays an integer.
                    switch (sqlite3_column_type(s, c)) {
                    case SQLITE_INTEGER:
                        b.addInteger(sqlite3_column_int64(s, c));
                        break;
                    case SQLITE_FLOAT:
                        b.addReal(sqlite3_column_double(s, c));
                        break;
                    case SQLITE_TEXT: {
                        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, c));
                        b.addText(p, sqlite3_column_bytes(s, c),
                                  dateColumn[size_t(c)] ? Value::Type::DateTime : Value::Type::Text);
                        break;
                    }
                    case SQLITE_BLOB:
                        b.addBytes(sqlite3_column_blob(s, c), sqlite3_column_bytes(s, c));
                        break;
                    default:
                        b.addNull();
                        break;
                    }
                }
            }
        } catch (const Error& e) {
            // The error names the caller's text rather than the translated SQL.
            throw Error(e.message(), sql);
        }
        if (changes) {
            *changes = sqlite3_stmt_readonly(s) ? 0 : sqlite3_changes64(m_d.db);
        }
        static const QRegularExpression ddl(QStringLiteral(R"(^\s*(create|drop|alter)\b)"),
                                            QRegularExpression::CaseInsensitiveOption);
        // Matched on the translated text, since that is what ran.
        if (ddl.match(translated).hasMatch()) {
            m_d.catalog->clear(); // temporary tables change no schema version
        }
        return b.finish();
    }

    ResultSet executeSql(const tsql::Recognised& r, const ParamSource& params, qint64* changes) {
        // Named values keep their names; unnamed ones take the declared name at the same position.
        // With declarations "@a int, @b int" and values 1, @b=2, a gets 1 and b gets 2; a third
        // unnamed value throws.
        const QStringList declared = tsql::parseParamDeclarations(r.declarations);
        QList<NamedValue> values;
        int next = 0;
        for (int i = 0; i < r.args.size(); ++i) {
            const tsql::CallArg& a = r.args[i];
            const Value v = a.kind == tsql::CallArg::Kind::Param ? params(next++, a.value) : literal(a);
            if (!a.name.isEmpty()) {
                values.append({a.name, v});
            } else if (i < declared.size()) {
                values.append({declared[i], v});
            } else {
                throw Error(QStringLiteral("sp_executesql: more values than declared parameters"),
                            r.statement);
            }
        }
        // The inner text goes back through run, so it can itself be any recognised form.
        return run(r.statement, named(values), changes);
    }

    void restore(const tsql::Recognised& r) {
        if (m_d.pg) {
            m_d.pg->restore(r.database, r.file);
        } else {
            restoreDatabase(m_d, r.database, r.file);
        }
    }

    // A refused restore is logged and reported as a one-row result with id -1 instead of an error;
    // success gives 0.
    ResultSet restoreBatch(const tsql::Recognised& r) {
        int id = 0;
        try {
            restore(r);
        } catch (const Error& e) {
            qWarning("Restore of %s refused: %s", qPrintable(r.database), qPrintable(e.message()));
            id = -1;
        }
        ResultSetBuilder b({QStringLiteral("id")});
        b.addInteger(id);
        return b.finish();
    }

    Connection& m_c;
    Connection::Impl& m_d;
};

namespace {

// Runs a caller's text; errors name that text as the failing statement.
ResultSet runReportingStatement(Connection& c, Connection::Impl& d, const QString& sql,
                                const ParamSource& params, qint64* changes) {
    // An error that already names this text is rethrown as is; any other keeps its message but
    // takes this text as its statement.
    try {
        return Executor(c, d).run(sql, params, changes);
    } catch (const Error& e) {
        if (e.statement() == sql) {
            throw;
        }
        throw Error(e.message(), sql);
    }
}

} // namespace

Connection::Connection()
    : d(std::make_unique<Impl>()) {}

Connection::~Connection() {
    close();
}

void Connection::open(const ConnectionParams& params) {
    // Closing first clears any earlier handle, counters and flags, so a reused object starts
    // fresh.
    close();
    const QString database = params.database.trimmed();
    if (database.isEmpty()) {
        throw Error(QStringLiteral("No database name was given"));
    }
    checkDatabaseName(database);
    // The server path returns early, without touching the data folder.
    if (isServerEngine(params)) {
        d->pg = std::make_unique<PgSession>(params);
        d->pg->setRestoredHandler(&d->onRestored);
        d->params = params;
        d->database = database;
        d->master = d->pg->isMaster();
        return;
    }
    const QString dataDir = resolvedDataDir(params);
    // Permissions are tightened and leftovers removed only when the folder already exists.
    if (QFileInfo(dataDir).isDir()) {
        restrictToOwner(dataDir);
        removeLeftovers(dataDir);
    }
    if (isMaster(database)) {
        if (!QFileInfo(dataDir).isDir()) {
            throw Error(QStringLiteral("The data folder %1 does not exist").arg(dataDir));
        }
        if (!masterLoginAccepted(dataDir, params.password)) {
            loginFailed();
        }
        // The control connection works on an in-memory handle; no database file is opened.
        d->db = openSqlite(QStringLiteral(":memory:"), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                           &d->statementNow);
        d->master = true;
    } else {
        const QString file = databaseFile(dataDir, database);
        if (file.isEmpty()) {
            throw Error(QStringLiteral(
                            "Cannot open database \"%1\" requested by the login: there is no such database "
                            "in %2")
                            .arg(database, dataDir));
        }
        restrictToOwner(file);
        // Opened without SQLITE_OPEN_CREATE, so a file that vanished since the lookup fails
        // instead of being created empty.
        d->db = openSqlite(file, SQLITE_OPEN_READWRITE, &d->statementNow);
        try {
            // A file stamped by another program carries a different application_id and is refused.
            if (scalarInt(d->db, QStringLiteral("PRAGMA application_id")) != kApplicationId) {
                throw Error(QStringLiteral("%1 is not a database of this system").arg(file));
            }
            const SchemaShape schema = requiredSchema();
            const qint64 version = scalarInt(d->db, QStringLiteral("PRAGMA user_version"));
            // An empty required schema skips this check. A file newer than this program is refused
            // with a message asking for a newer program, while an older one opens.
            if (!schema.isEmpty() && version > schema.version) {
                throw Error(
                    QStringLiteral("数据库 %1 的结构版本 %2 比本程序使用的版本 %3 新,请使用新版本的程序")
                        .arg(database)
                        .arg(version)
                        .arg(schema.version));
            }
            // The password is checked only after the file has passed the checks above.
            if (!loginAccepts(dataDir, params.password)) {
                loginFailed();
            }
            upgradeLegacyFile(d->db);
            d->generation = restoreGeneration(d->db);
        } catch (...) {
            closeSqlite(d->db);
            throw;
        }
        d->filePath = file;
        d->master = false;
    }
    // These are set only once everything has succeeded; a failed open leaves the connection
    // closed.
    d->params = params;
    d->dataDir = dataDir;
    d->database = database;
}

// Listeners and the restored handler survive closing; only the handle, session, counters and flags
// are reset.
void Connection::close() {
    d->pg.reset();
    closeSqlite(d->db);
    d->restored = false;
    d->generation = 0;
    d->txDepth = 0;
    d->procDepth = 0;
    d->filePath.clear();
    d->master = false;
}

bool Connection::isOpen() const {
    return d->db != nullptr || d->pg;
}

const ConnectionParams& Connection::params() const {
    return d->params;
}

namespace {

void requireOpen(const Connection::Impl& d, const QString& sql) {
    if (!d.db && !d.pg) {
        throw Error(QStringLiteral("The connection is not open"), sql);
    }
}

void notifyListeners(Connection::Impl& d, const QString& sql) {
    // Statements run inside procedures are not reported, only the caller-level text.
    if (d.procDepth > 0) {
        return;
    }
    const auto listeners = d.listeners; // a listener may unsubscribe
    for (const auto& [id, l] : listeners) {
        l(sql);
    }
}

} // namespace

ResultSet Connection::query(const QString& sql, const QList<Value>& params) {
    // Listeners hear the text even when the connection then turns out to be closed.
    notifyListeners(*d, sql);
    requireOpen(*d, sql);
    int used = 0;
    ResultSet rs = runReportingStatement(*this, *d, sql, positional(params, &used), nullptr);
    // Checked after the statement has run: three values for a statement that uses two throws "3
    // parameters were given for a statement with 2".
    if (used != params.size()) {
        throw Error(
            QStringLiteral("%1 parameters were given for a statement with %2").arg(params.size()).arg(used),
            sql);
    }
    return rs;
}

ResultSet Connection::queryNamed(const QString& sql, const QList<NamedValue>& params) {
    notifyListeners(*d, sql);
    requireOpen(*d, sql);
    return runReportingStatement(*this, *d, sql, named(params), nullptr);
}

qint64 Connection::execute(const QString& sql, const QList<Value>& params) {
    notifyListeners(*d, sql);
    requireOpen(*d, sql);
    int used = 0;
    qint64 changes = 0;
    runReportingStatement(*this, *d, sql, positional(params, &used), &changes);
    if (used != params.size()) {
        throw Error(
            QStringLiteral("%1 parameters were given for a statement with %2").arg(params.size()).arg(used),
            sql);
    }
    return changes;
}

ProcedureResult Connection::callProcedure(const QString& name, const QList<NamedValue>& params) {
    QStringList shown;
    for (const NamedValue& nv : params) {
        // Builds the text that listeners and errors see: p with {"id", 5} and {"@n", "x"} gives
        // "exec p @id=5, @n=N'x'".
        shown << (nv.first.startsWith(u'@') ? nv.first : u'@' + nv.first) + u'=' + describe(nv.second);
    }
    const QString text =
        QStringLiteral("exec ") + name + (shown.isEmpty() ? QString() : u' ' + shown.join(u", "));
    notifyListeners(*d, text);
    requireOpen(*d, text);
    return callByName(*this, *requireProcedure(name, text), params);
}

void Connection::begin() {
    requireOpen(*d, QStringLiteral("BEGIN"));
    if (d->pg) {
        // The server session handles nesting itself, given the current depth.
        d->pg->begin(d->txDepth);
    } else if (d->txDepth == 0) {
        execSqlite(d->db, QStringLiteral("BEGIN IMMEDIATE"));
        try {
            checkNotRestored(*d); // the write lock is held: no restore can come between
        } catch (...) {
            execSqlite(d->db, QStringLiteral("ROLLBACK"));
            throw;
        }
    } else {
        // Nested levels become savepoints numbered by the depth before the increment: the second
        // begin makes tarvo_1, which commit at depth 2 releases.
        execSqlite(d->db, QStringLiteral("SAVEPOINT tarvo_%1").arg(d->txDepth));
    }
    ++d->txDepth;
}

void Connection::commit() {
    requireOpen(*d, QStringLiteral("COMMIT"));
    if (d->txDepth <= 0) {
        throw Error(QStringLiteral("COMMIT without a transaction"));
    }
    if (d->pg) {
        d->pg->commit(d->txDepth);
    } else if (d->txDepth == 1) {
        execSqlite(d->db, QStringLiteral("COMMIT"));
    } else {
        execSqlite(d->db, QStringLiteral("RELEASE tarvo_%1").arg(d->txDepth - 1));
    }
    --d->txDepth;
}

void Connection::rollback() {
    requireOpen(*d, QStringLiteral("ROLLBACK"));
    if (d->txDepth <= 0) {
        throw Error(QStringLiteral("ROLLBACK without a transaction"));
    }
    // The depth drops first, so it names the savepoint to undo: at depth 2 this rolls back to and
    // releases tarvo_1.
    --d->txDepth;
    if (d->pg) {
        d->pg->rollback(d->txDepth);
    } else if (d->txDepth == 0) {
        // Skipped when SQLite has already left the transaction on its own, so the rollback raises
        // no error.
        if (!sqlite3_get_autocommit(d->db)) {
            execSqlite(d->db, QStringLiteral("ROLLBACK"));
        }
    } else {
        execSqlite(d->db, QStringLiteral("ROLLBACK TO tarvo_%1").arg(d->txDepth));
        // ROLLBACK TO keeps the savepoint open, so it is released as well.
        execSqlite(d->db, QStringLiteral("RELEASE tarvo_%1").arg(d->txDepth));
    }
}

bool Connection::inTransaction() const {
    if (d->pg) {
        return d->txDepth > 0 || d->pg->inTransaction();
    }
    // Also true for a transaction opened by SQL text, which leaves autocommit off without raising
    // txDepth.
    return d->db && (d->txDepth > 0 || !sqlite3_get_autocommit(d->db));
}

int Connection::subscribe(StatementListener listener) {
    // Ids count up per connection and are never reused.
    const int id = d->nextListener++;
    d->listeners.emplace(id, std::move(listener));
    return id;
}

void Connection::unsubscribe(int id) {
    d->listeners.erase(id);
}

void Connection::createDatabase(const ConnectionParams& params) {
    const QString database = params.database.trimmed();
    checkDatabaseName(database);
    // master is reserved for the control connection.
    if (isMaster(database)) {
        throw Error(QStringLiteral("\"%1\" cannot be the name of a database").arg(database));
    }
    if (isServerEngine(params)) {
        createServerDatabase(params);
        return;
    }
    const QString dataDir = resolvedDataDir(params);
    if (!makePrivateDir(dataDir)) {
        throw Error(QStringLiteral("Cannot create the data folder %1").arg(dataDir));
    }
    // An existing database is never overwritten.
    if (!databaseFile(dataDir, database).isEmpty()) {
        throw Error(QStringLiteral("The database \"%1\" already exists in %2").arg(database, dataDir));
    }
    createLogin(dataDir, params.password);
    const QString file = QDir(dataDir).filePath(database + QStringLiteral(".db"));
    QByteArray now;
    sqlite3* db = openSqlite(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, &now);
    try {
        execSqlite(db, QStringLiteral("PRAGMA application_id=%1").arg(kApplicationId));
        // A new file gets the application id that open() checks, and restore generation 0.
        setRestoreGeneration(db, 0);
    } catch (...) {
        // On failure, the half-made file and its -wal and -shm companions are removed.
        closeSqlite(db);
        QFile::remove(file);
        QFile::remove(file + QStringLiteral("-wal"));
        QFile::remove(file + QStringLiteral("-shm"));
        throw;
    }
    closeSqlite(db);
}

void Connection::changeLoginPassword(const ConnectionParams& params, const QString& newPassword,
                                     const std::function<void()>& between) {
    if (isServerEngine(params)) {
        changeServerPassword(params, newPassword, between);
        return;
    }
    changeLogin(resolvedDataDir(params), params.password, newPassword, between);
}

void Connection::setRestoredHandler(std::function<void()> handler) {
    // The server session holds this member's address, so a handler set after open still takes
    // effect.
    d->onRestored = std::move(handler);
}

bool isPlainDatabaseName(const QString& name) {
    // The name must start with a letter or underscore, then use only letters, digits or
    // underscores, 128 characters at most: "sales_db" passes, while "2sales" and "my-db" fail.
    static const QRegularExpression re(QStringLiteral(R"(^[A-Za-z_][A-Za-z0-9_]{0,127}$)"));
    return re.match(name).hasMatch();
}

void checkDatabaseName(const QString& name) {
    // The name is trimmed before the check, so surrounding blanks are allowed.
    if (!isPlainDatabaseName(name.trimmed())) {
        throw Error(QStringLiteral("对不起,数据库名\"%1\"不合法: 只能由字母、数字和下划线组成,不能以数字开头,"
                                   "最长128个字符")
                        .arg(name.trimmed()));
    }
}

} // namespace tarvo::db
