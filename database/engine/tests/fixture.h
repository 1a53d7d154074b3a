#pragma once
// A fresh embedded database in a temporary folder, opened.

#include "connection.h"

#include <QTemporaryDir>
#include <QTest>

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

} // namespace tarvo::db::test
