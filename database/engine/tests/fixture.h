#pragma once
// A fresh embedded database in a temporary folder, opened.

#include "connection.h"
#include "sqlite_engine.h"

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
        : params{QStringLiteral("(local)"), name, password, dir.path()} {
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
