#include "sqlite_engine.h"

#include "datetime.h"
#include "statement_guard.h"

#include "platform/text/error.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

#include <sqlite3.h>

namespace tarvo::db {

namespace {

constexpr int kBusyTimeoutMs = 10000;
constexpr int kPasswordRounds = 10000;

QByteArray pbkdf2(const QString& password, const QByteArray& salt, int rounds) {
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, password.toUtf8());
    mac.addData(salt + QByteArray("\0\0\0\1", 4));
    QByteArray u = mac.result();
    QByteArray out = u;
    for (int i = 1; i < rounds; ++i) {
        mac.reset();
        mac.addData(u);
        u = mac.result();
        for (qsizetype k = 0; k < out.size(); ++k) {
            out[k] = char(out[k] ^ u[k]);
        }
    }
    return out;
}

} // namespace

[[noreturn]] void throwSqlite(sqlite3* db, const QString& sql) {
    throw Error(QString::fromUtf8(db ? sqlite3_errmsg(db) : "out of memory"), sql);
}

Statement::Statement(sqlite3* db, const QString& sql)
    : m_db(db)
    , m_sql(sql) {
    const QByteArray utf8 = sql.toUtf8();
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &m_stmt, &tail) != SQLITE_OK) {
        throw Error(describePrepareError(db, utf8, QString::fromUtf8(sqlite3_errmsg(db))), sql);
    }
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

void execSqlite(sqlite3* db, const QString& sql) {
    Statement st(db, sql);
    while (st.step()) {
    }
}

qint64 scalarInt(sqlite3* db, const QString& sql) {
    Statement st(db, sql);
    return st.step() ? sqlite3_column_int64(st.get(), 0) : 0;
}

sqlite3* openSqlite(const QString& path, int flags, QByteArray* statementNow) {
    sqlite3* db = nullptr;
    const QByteArray p = QFile::encodeName(path);
    if (sqlite3_open_v2(p.constData(), &db, flags | SQLITE_OPEN_URI, nullptr) != SQLITE_OK) {
        const QString message = QString::fromUtf8(db ? sqlite3_errmsg(db) : "out of memory");
        sqlite3_close_v2(db);
        throw Error(QStringLiteral("Cannot open the database file %1: %2").arg(path, message));
    }
    try {
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_timeout(db, kBusyTimeoutMs);
        sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
        sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
        registerFunctions(db, statementNow);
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

void closeSqlite(sqlite3*& db) {
    if (db) {
        sqlite3_close_v2(db);
        db = nullptr;
    }
}

void storePassword(sqlite3* db, const QString& password) {
    execSqlite(db, QStringLiteral(
                       "CREATE TABLE IF NOT EXISTS tarvo_login (name TEXT PRIMARY KEY, salt BLOB NOT NULL, "
                       "hash BLOB NOT NULL, rounds INTEGER NOT NULL)"));
    QByteArray salt(16, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), 4);
    Statement st(db,
                 QStringLiteral(
                     "INSERT OR REPLACE INTO tarvo_login (name, salt, hash, rounds) VALUES ('sa', ?, ?, ?)"));
    st.bind(1, salt);
    st.bind(2, pbkdf2(password, salt, kPasswordRounds));
    st.bind(3, kPasswordRounds);
    st.step();
}

bool checkPassword(sqlite3* db, const QString& password) {
    if (scalarInt(db, QStringLiteral(
                          "SELECT count(*) FROM sqlite_master WHERE type='table' AND name='tarvo_login'")) ==
        0) {
        return false;
    }
    Statement st(db, QStringLiteral("SELECT salt, hash, rounds FROM tarvo_login WHERE name='sa'"));
    if (!st.step()) {
        return false;
    }
    const auto blob = [&](int col) {
        return QByteArray(static_cast<const char*>(sqlite3_column_blob(st.get(), col)),
                          sqlite3_column_bytes(st.get(), col));
    };
    const int rounds = sqlite3_column_int(st.get(), 2);
    if (rounds < 1 || rounds > 10000000) {
        return false;
    }
    const QByteArray expected = blob(1);
    const QByteArray got = pbkdf2(password, blob(0), rounds);
    if (expected.size() != got.size()) {
        return false;
    }
    char diff = 0;
    for (qsizetype i = 0; i < got.size(); ++i) {
        diff = char(diff | (got[i] ^ expected[i]));
    }
    return diff == 0;
}

QString databaseFile(const QString& dataDir, const QString& name) {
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
