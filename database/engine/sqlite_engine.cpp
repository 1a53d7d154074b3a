/*
 * Wraps the embedded SQLite engine. It opens files with the settings every connection shares, and
 * Statement prepares, binds and steps exactly one statement per text. Engine failures become Error
 * messages that begin with advice for the common conditions. The restore generation lives in table
 * tarvo_restore: setRestoreGeneration writes it, and checkNotRestored compares it with the value a
 * connection recorded at open, then marks that connection as restored for good. checkSchemaShape
 * compares an open database with the registered SchemaShape, and databaseFile maps a name to its
 * file in the data folder.
 */
#include "sqlite_engine.h"

#include "datetime.h"
#include "statement_guard.h"

#include "procedure.h"

#include "platform/text/error.h"
#include "platform/text/privatefiles.h"

#include <QDir>
#include <QFileInfo>

#include <sqlite3.h>

#include <cerrno>

namespace tarvo::db {

namespace {

// Ten seconds of waiting on a locked database before the engine reports it as busy.
constexpr int kBusyTimeoutMs = 10000;

} // namespace

// Extended result codes are enabled at open, so only the low byte selects the advice. An I/O error
// whose system errno is ENOSPC, EFBIG or EDQUOT is reported as a full disk: for example
// SQLITE_IOERR_WRITE with ENOSPC gets the SQLITE_FULL advice. Codes without advice return the
// engine's text unchanged.
QString engineMessage(int code, const QString& engineText, int systemErrno) {
    QString advice;
    const bool noSpace = systemErrno == ENOSPC || systemErrno == EFBIG || systemErrno == EDQUOT;
    if ((code & 0xff) == SQLITE_IOERR && noSpace)
        code = SQLITE_FULL;
    switch (code & 0xff) {
    case SQLITE_FULL:
        advice = QStringLiteral("磁盘空间不足,数据没有写入。请清理磁盘空间后重试。");
        break;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        advice = QStringLiteral("数据库正被其他程序占用,请稍后重试。");
        break;
    case SQLITE_READONLY:
    case SQLITE_PERM:
        advice = QStringLiteral("数据库文件不能写入,请检查数据库文件和 data 文件夹的写权限。");
        break;
    case SQLITE_IOERR:
        advice = QStringLiteral("读写数据库文件时磁盘出错,请检查磁盘后重试。");
        break;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        advice = QStringLiteral("数据库文件已损坏,请用 tarvo-db check 检查,必要时从备份恢复。");
        break;
    case SQLITE_CANTOPEN:
        advice = QStringLiteral("无法打开数据库文件,请检查文件是否存在及其权限。");
        break;
    default:
        return engineText;
    }
    return advice + QStringLiteral(" (") + engineText + u')';
}

// A null handle is reported as out of memory, because opening only leaves no handle when it cannot
// allocate one.
[[noreturn]] void throwSqlite(sqlite3* db, const QString& sql) {
    if (!db)
        throw Error(QStringLiteral("out of memory"), sql);
    throw Error(engineMessage(sqlite3_extended_errcode(db), QString::fromUtf8(sqlite3_errmsg(db)),
                              sqlite3_system_errno(db)),
                sql);
}

Statement::Statement(sqlite3* db, const QString& sql)
    : m_db(db)
    , m_sql(sql) {
    const QByteArray utf8 = sql.toUtf8();
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &m_stmt, &tail) != SQLITE_OK) {
        throw Error(describePrepareError(db, utf8, QString::fromUtf8(sqlite3_errmsg(db))), sql);
    }
    // Only whitespace and semicolons may follow the first statement, so "SELECT 1;;" passes and
    // "SELECT 1; SELECT 2" fails. The statement is finalized here because the destructor does not
    // run when a constructor throws.
    for (const char* p = tail; p && *p; ++p) {
        if (!QChar::isSpace(uchar(*p)) && *p != ';') {
            sqlite3_finalize(m_stmt);
            throw Error(QStringLiteral("Only one statement per text is allowed"), sql);
        }
    }
}

Statement::~Statement() {
    sqlite3_finalize(m_stmt);
}

// m_stmt is null when the text held no statement, for example only whitespace. Such a text yields
// no rows.
bool Statement::step() {
    if (!m_stmt) {
        return false;
    }
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) {
        return true;
    }
    if (rc == SQLITE_DONE) {
        return false;
    }
    throwSqlite(m_db, m_sql);
}

void Statement::bind(int index, const Value& v) {
    int rc = SQLITE_OK;
    switch (v.type()) {
    case Value::Type::Null:
        rc = sqlite3_bind_null(m_stmt, index);
        break;
    case Value::Type::Integer:
        rc = sqlite3_bind_int64(m_stmt, index, v.toInt64());
        break;
    case Value::Type::Real:
        rc = sqlite3_bind_double(m_stmt, index, v.toDouble());
        break;
    case Value::Type::Text:
    case Value::Type::DateTime: {
        // SQLITE_TRANSIENT makes the engine copy the bytes, because u is destroyed at the end of
        // this block.
        const QByteArray u = v.toString().toUtf8(); // datetimes in their stored form
        rc = sqlite3_bind_text64(m_stmt, index, u.constData(), sqlite3_uint64(u.size()), SQLITE_TRANSIENT,
                                 SQLITE_UTF8);
        break;
    }
    case Value::Type::Bytes: {
        const QByteArray b = v.toBytes();
        rc = sqlite3_bind_blob64(m_stmt, index, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
        break;
    }
    }
    if (rc != SQLITE_OK) {
        throwSqlite(m_db, m_sql);
    }
}

// Steps to completion and discards any rows.
void execSqlite(sqlite3* db, const QString& sql) {
    Statement st(db, sql);
    while (st.step()) {
    }
}

// Returns 0 both when there is no row and when the first column is NULL.
qint64 scalarInt(sqlite3* db, const QString& sql) {
    Statement st(db, sql);
    return st.step() ? sqlite3_column_int64(st.get(), 0) : 0;
}

sqlite3* openSqlite(const QString& path, int flags, QByteArray* statementNow) {
    sqlite3* db = nullptr;
    const QByteArray p = QFile::encodeName(path);
    if ((flags & SQLITE_OPEN_CREATE) && path != QStringLiteral(":memory:") && !path.startsWith(u"file:"))
        createPrivateFile(path); // journals and WAL files take the mode of the database file
    // SQLITE_OPEN_URI is always added, so names starting with "file:" are read as URIs.
    const int rc = sqlite3_open_v2(p.constData(), &db, flags | SQLITE_OPEN_URI, nullptr);
    // A failed open can still leave an allocated handle that carries the error. It is read for the
    // message and then closed; closing a null handle does nothing.
    if (rc != SQLITE_OK) {
        const QString message =
            db ? engineMessage(sqlite3_extended_errcode(db), QString::fromUtf8(sqlite3_errmsg(db)),
                               sqlite3_system_errno(db))
               : engineMessage(rc, QString::fromUtf8(sqlite3_errstr(rc)));
        sqlite3_close_v2(db);
        throw Error(QStringLiteral("Cannot open the database file %1: %2").arg(path, message));
    }
    // Any failure during setup closes the handle before rethrowing, so the caller never receives a
    // half-configured connection.
    try {
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_timeout(db, kBusyTimeoutMs);
        // With DQS off, double quotes always name identifiers, so a misspelled "column" fails
        // instead of becoming a string literal.
        sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
        sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
        registerFunctions(db, statementNow);
        // WAL and synchronous=FULL are set only on writable file databases; read-only and
        // in-memory ones keep their journal mode.
        if (!(flags & SQLITE_OPEN_READONLY) && path != QStringLiteral(":memory:")) {
            execSqlite(db, QStringLiteral("PRAGMA journal_mode=WAL"));
            execSqlite(db, QStringLiteral("PRAGMA synchronous=FULL"));
        }
    } catch (...) {
        sqlite3_close_v2(db);
        throw;
    }
    return db;
}

// Nulls the caller's pointer, so a second close does nothing.
void closeSqlite(sqlite3*& db) {
    if (db) {
        sqlite3_close_v2(db);
        db = nullptr;
    }
}

// A failed prepare, such as a missing table, gives 0. Step errors other than row or done throw
// after the statement is finalized.
qint64 restoreGeneration(sqlite3* db) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT generation FROM tarvo_restore", -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return 0;
    }
    const int rc = sqlite3_step(st);
    const qint64 generation = rc == SQLITE_ROW ? sqlite3_column_int64(st, 0) : 0;
    sqlite3_finalize(st);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        throwSqlite(db, QStringLiteral("SELECT generation FROM tarvo_restore"));
    return generation;
}

// The table keeps a single row: it is emptied and then refilled with the new generation.
void setRestoreGeneration(sqlite3* db, qint64 generation) {
    execSqlite(db, QStringLiteral("CREATE TABLE IF NOT EXISTS tarvo_restore (generation INTEGER NOT NULL)"));
    execSqlite(db, QStringLiteral("DELETE FROM tarvo_restore"));
    execSqlite(db, QStringLiteral("INSERT INTO tarvo_restore (generation) VALUES (%1)").arg(generation));
}

void checkNotRestored(Connection::Impl& d) {
    // The master connection and connections without a handle are never checked.
    if (d.master || !d.db)
        return;
    if (!d.restored) {
        // The engine's own table, read outside the guard of callers' statements.
        const bool caller = d.callerStatement;
        d.callerStatement = false;
        const qint64 generation = restoreGeneration(d.db);
        d.callerStatement = caller;
        if (generation == d.generation)
            return;
        d.restored = true;
        // The handler is copied before it is called, so it stays alive even if it replaces
        // d.onRestored.
        if (const std::function<void()> handler = d.onRestored)
            handler();
    }
    // Reached on the first detection and, because restored stays set, on every later call without
    // reading the table again.
    throw Error(QStringLiteral("数据库已被恢复,此连接已失效,请重新运行程序。(The database %1 was restored by "
                               "another session; this connection was closed.)")
                    .arg(d.database));
}

// Does nothing while no schema is registered. An older version passes as long as its tables,
// columns and views are present, and extra columns are allowed.
void checkSchemaShape(sqlite3* db, const QString& shown) {
    const SchemaShape shape = requiredSchema();
    if (shape.isEmpty())
        return;
    const qint64 version = scalarInt(db, QStringLiteral("PRAGMA user_version"));
    const auto refuse = [&](const QString& what) {
        throw Error(QStringLiteral("%1 的数据库结构(版本 %2)与本程序(结构版本 %3)不符: %4")
                        .arg(shown)
                        .arg(version)
                        .arg(shape.version)
                        .arg(what));
    };
    if (version > shape.version)
        refuse(QStringLiteral("它来自更新的程序版本"));
    for (const auto& [table, columns] : shape.tables) {
        Statement info(db, QStringLiteral("SELECT name FROM pragma_table_info(?)"));
        info.bind(1, table);
        QStringList present;
        while (info.step())
            present << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 0)));
        if (present.isEmpty())
            refuse(QStringLiteral("缺少表 %1").arg(table));
        for (const QString& column : columns)
            if (!present.contains(column, Qt::CaseInsensitive))
                refuse(QStringLiteral("表 %1 缺少列 %2").arg(table, column));
    }
    for (const QString& view : shape.views) {
        Statement find(
            db, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='view' AND lower(name)=lower(?)"));
        find.bind(1, view);
        if (!find.step())
            refuse(QStringLiteral("缺少视图 %1").arg(view));
        // Preparing and stepping a query that asks for no rows catches views that name missing
        // tables or columns. The engine's message is wrapped in the refusal.
        try {
            Statement use(db, QStringLiteral("SELECT * FROM %1 LIMIT 0").arg(view));
            use.step();
        } catch (const Error& e) {
            refuse(QStringLiteral("视图 %1 不能使用(%2)").arg(view, e.message()));
        }
    }
}

// Invalid names throw before the disk is touched. The exact file name wins; otherwise the first
// *.db entry that matches case-insensitively is used, in the order the directory listing gives. An
// empty string means there is no such file.
QString databaseFile(const QString& dataDir, const QString& name) {
    checkDatabaseName(name);
    const QDir dir(dataDir);
    const QString exact = dir.filePath(name + QStringLiteral(".db"));
    if (QFileInfo::exists(exact)) {
        return exact;
    }
    const QStringList files = dir.entryList({QStringLiteral("*.db")}, QDir::Files);
    for (const QString& f : files) {
        if (f.compare(name + QStringLiteral(".db"), Qt::CaseInsensitive) == 0) {
            return dir.filePath(f);
        }
    }
    return {};
}

} // namespace tarvo::db
