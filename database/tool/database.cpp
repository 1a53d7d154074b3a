/*
 * Finds where an embedded database file lives and creates one. The file is opened with create
 * rights, stamped with the application id and given the sa password. If either step fails, the
 * file is closed and deleted.
 */
#include "database/tool/database.h"

#include "database/engine/sqlite_engine.h"
#include "platform/text/error.h"

#include <QDir>
#include <QFileInfo>

#include <sqlite3.h>

namespace tarvo::db {

QString embeddedDatabasePath(const QString& dataDir, const QString& name) {
    const QString existing = databaseFile(dataDir, name.trimmed());
    return existing.isEmpty() ? QDir(dataDir).filePath(name.trimmed() + QStringLiteral(".db")) : existing;
}

void createEmbeddedDatabase(const ConnectionParams& params) {
    const QString path = embeddedDatabasePath(params.dataDir, params.database);
    if (QFileInfo::exists(path))
        throw Error(QStringLiteral("数据库已存在: %1").arg(path));
    if (!QDir().mkpath(params.dataDir))
        throw Error(QStringLiteral("无法建立数据目录: %1").arg(params.dataDir));
    QByteArray statementNow;
    sqlite3* db = openSqlite(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, &statementNow);
    try {
        execSqlite(db, QStringLiteral("PRAGMA application_id=%1").arg(kApplicationId));
        storePassword(db, params.password);
    } catch (...) {
        closeSqlite(db);
        // Deleting the half-made file matters because createEmbeddedDatabase refuses any path that
        // already exists, so a leftover file would block the next attempt.
        QFile::remove(path);
        throw;
    }
    closeSqlite(db);
}

} // namespace tarvo::db
