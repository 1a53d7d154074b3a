#pragma once
// A fresh database, opened: a file in a temporary folder on the embedded engine, or a database of
// its own on the test program's PostgreSQL server (testsupport/testengine.h).

#include "connection.h"
#include "sqlite_engine.h"
#include "testsupport/testengine.h"

#include <QTemporaryDir>

#include <QTest>
#include <sqlite3.h>

namespace tarvo::db::test {

struct TempDatabase {
    QTemporaryDir dir;
    ConnectionParams params;
    Connection conn;

    explicit TempDatabase(const QString& name = QStringLiteral("CLGL"),
                          const QString& password = QStringLiteral("sa pw"))
        : params(tarvo::test::newDatabaseParams(dir.path(), name, password)) {
        Connection::createDatabase(params);
        conn.open(params);
    }
    QString file() const { return dir.filePath(params.database + QStringLiteral(".db")); }
};

// Runs a PRAGMA on the connection's engine handle (statements of callers may not) and returns
// the text of its first cell.
inline QString enginePragma(Connection& c, const QString& pragma) {
    Statement st(sqliteHandle(c), QStringLiteral("PRAGMA ") + pragma);
    return st.step() ? QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0)))
                     : QString();
}

} // namespace tarvo::db::test
