// BACKUP DATABASE and RESTORE DATABASE on the embedded engine. A backup is a consistent,
// self-contained copy of the database file. A restore validates the file completely before the
// live database is touched, writes a safety copy of the live database beside it, and then copies
// the file in with the backup API, in one transaction: the live database is either replaced
// whole or left as it was.
#include "procedure.h"
#include "sqlite_engine.h"

#include "platform/text/error.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QUrl>

#include <sqlite3.h>

#include <cstdio>

namespace tarvo::db {

namespace {

struct Db {
    sqlite3* db = nullptr;
    QByteArray now;
    ~Db() { closeSqlite(db); }
};

// Copies database "main" of src into dest in one step.
void copyDatabase(sqlite3* dest, sqlite3* src, const QString& what) {
    sqlite3_backup* b = sqlite3_backup_init(dest, "main", src, "main");
    if (!b) {
        throw Error(QStringLiteral("%1 failed: %2").arg(what, QString::fromUtf8(sqlite3_errmsg(dest))));
    }
    const int rc = sqlite3_backup_step(b, -1);
    sqlite3_backup_finish(b);
    if (rc != SQLITE_DONE) {
        throw Error(QStringLiteral("%1 failed: %2").arg(what, QString::fromUtf8(sqlite3_errstr(rc))));
    }
}

void removeFileSet(const QString& path) {
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
        QFile::remove(path + QString::fromLatin1(suffix));
    }
}

// Writes a self-contained copy (rollback-journal mode, one file) of src to path, atomically.
void writeCopy(sqlite3* src, const QString& path) {
    const QString partial = path + QStringLiteral(".partial");
    removeFileSet(partial);
    auto cleanup = qScopeGuard([&] { removeFileSet(partial); });
    {
        Db dest;
        dest.db = openSqlite(partial, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, &dest.now);
        execSqlite(dest.db, QStringLiteral("PRAGMA journal_mode=DELETE"));
        copyDatabase(dest.db, src, QStringLiteral("Writing %1").arg(path));
        execSqlite(dest.db, QStringLiteral("PRAGMA journal_mode=DELETE"));
    }
    if (std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(path).constData()) != 0) {
        throw Error(QStringLiteral("Cannot write the file %1").arg(path));
    }
}

QString absolutePath(const Connection::Impl& d, const QString& file) {
    if (file.trimmed().isEmpty()) {
        throw Error(QStringLiteral("No backup file was named"));
    }
    return QDir(d.dataDir).absoluteFilePath(file.trimmed());
}

void requirePassword(const QString& file, const QString& password) {
    Db db;
    db.db = openSqlite(file, SQLITE_OPEN_READWRITE, &db.now);
    if (!checkPassword(db.db, password)) {
        throw Error(QStringLiteral("Login failed for user 'sa'."));
    }
}

// Checks that a file is a sound database of this system holding the required tables. Messages name
// the file as the user chose it (shown), not the private copy that is checked.
void validateBackup(const QString& file, const QString& shown) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        throw Error(QStringLiteral("Cannot open backup device '%1'.").arg(shown));
    }
    if (f.read(16) != QByteArray("SQLite format 3\0", 16)) {
        throw Error(QStringLiteral("The file %1 is not a database backup").arg(shown));
    }
    f.close();
    Db db;
    QString verdict;
    try {
        db.db = openSqlite(
            QStringLiteral("file:%1?immutable=1").arg(QString::fromUtf8(QUrl::toPercentEncoding(file, "/"))),
            SQLITE_OPEN_READONLY, &db.now);
        Statement check(db.db, QStringLiteral("PRAGMA integrity_check"));
        if (check.step()) {
            verdict = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(check.get(), 0)));
        }
    } catch (const Error& e) {
        verdict = e.message();
    }
    if (verdict != QStringLiteral("ok")) {
        throw Error(QStringLiteral("The backup %1 is damaged: %2").arg(shown, verdict));
    }
    if (scalarInt(db.db, QStringLiteral("PRAGMA application_id")) != kApplicationId) {
        throw Error(QStringLiteral("The backup %1 is not a database of this system").arg(shown));
    }
    for (const QString& table : requiredTables()) {
        Statement st(
            db.db, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND lower(name)=lower(?)"));
        st.bind(1, table);
        if (!st.step()) {
            throw Error(QStringLiteral("The backup %1 has no table %2").arg(shown, table));
        }
    }
}

QString safetyCopyPath(const QString& live) {
    const QFileInfo fi(live);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString path = fi.dir().filePath(fi.completeBaseName() + QStringLiteral(".before-restore-") + stamp +
                                     QStringLiteral(".bak"));
    for (int n = 2; QFileInfo::exists(path); ++n) {
        path = fi.dir().filePath(
            QStringLiteral("%1.before-restore-%2-%3.bak").arg(fi.completeBaseName(), stamp).arg(n));
    }
    return path;
}

} // namespace

void backupDatabase(Connection::Impl& d, const QString& database, const QString& file, bool withInit) {
    const QString target = absolutePath(d, file);
    if (!withInit && QFileInfo::exists(target)) {
        throw Error(QStringLiteral("The backup file %1 exists").arg(target));
    }
    if (!d.master) {
        if (database.compare(d.database, Qt::CaseInsensitive) != 0) {
            throw Error(QStringLiteral("This connection can back up only the database %1").arg(d.database));
        }
        writeCopy(d.db, target);
        return;
    }
    const QString live = databaseFile(d.dataDir, database);
    if (live.isEmpty()) {
        throw Error(QStringLiteral("Database '%1' does not exist.").arg(database));
    }
    requirePassword(live, d.params.password);
    Db src;
    src.db = openSqlite(live, SQLITE_OPEN_READWRITE, &src.now);
    writeCopy(src.db, target);
}

void restoreDatabase(Connection::Impl& d, const QString& database, const QString& file) {
    if (!d.master) {
        throw Error(QStringLiteral("RESTORE DATABASE must be run on the master connection"));
    }
    if (database.compare(QStringLiteral("master"), Qt::CaseInsensitive) == 0) {
        throw Error(QStringLiteral("The master database cannot be restored"));
    }
    const QString source = absolutePath(d, file);
    if (!QFileInfo(source).isFile()) {
        throw Error(QStringLiteral("Cannot open backup device '%1'. The file does not exist.").arg(source));
    }
    QString live = databaseFile(d.dataDir, database);
    if (!live.isEmpty()) {
        requirePassword(live, d.params.password);
    }

    // Work on a private copy, so that the file checked is the file restored.
    const QString staging = QDir(d.dataDir).filePath(database + QStringLiteral(".restore-staging"));
    removeFileSet(staging);
    auto cleanup = qScopeGuard([&] { removeFileSet(staging); });
    if (!QFile::copy(source, staging)) {
        throw Error(QStringLiteral("Cannot read the backup file %1").arg(source));
    }
    validateBackup(staging, source);
    if (live.isEmpty()) {
        requirePassword(staging, d.params.password);
        live = QDir(d.dataDir).filePath(database + QStringLiteral(".db"));
    }

    Db dest;
    dest.db = openSqlite(live, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, &dest.now);
    if (QFileInfo(live).size() > 0) {
        writeCopy(dest.db, safetyCopyPath(live));
    }
    Db src;
    src.db = openSqlite(staging, SQLITE_OPEN_READONLY, &src.now);
    copyDatabase(dest.db, src.db, QStringLiteral("Restoring %1").arg(database));
    execSqlite(dest.db, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
}

} // namespace tarvo::db
