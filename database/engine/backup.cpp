// BACKUP DATABASE and RESTORE DATABASE on the embedded engine. A backup is a consistent,
// self-contained copy of the database file. A restore works on a private copy of the file (the
// file checked is the file restored), checks it completely (header, integrity, application id,
// schema version and shape) before the live database is touched, brings an older file up to the
// current version, gives it a new restore generation (every connection opened before fails its
// next statement), writes a safety copy of the live database beside it (the last five are kept)
// and copies the file in with the backup API, in one transaction: the live database is either
// replaced whole or left as it was.
//
// Killed backups and restores leave files behind (a backup's "<file>.partial", a restore's
// staging copy in data/). Each one is held with an flock while it is being written; the next
// connection to the data folder removes those nobody holds any more.
#include "procedure.h"
#include "sqlite_engine.h"

#include "platform/text/error.h"
#include "platform/text/privatefiles.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QUrl>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvo::db {

namespace {

constexpr int kSafetyCopiesKept = 5;
const QString kPartialSuffix = QStringLiteral(".partial");

struct Db {
    sqlite3* db = nullptr;
    QByteArray now;
    ~Db() { closeSqlite(db); }
};

// An exclusive flock on a file that this process creates or finds; released when destroyed.
class FileLock {
public:
    FileLock() = default;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock() { release(); }

    // Creates path when missing (private mode) and locks it. False when another process holds it.
    bool acquire(const QString& path) {
        const QByteArray name = QFile::encodeName(path);
        for (int attempt = 0; attempt < 3; ++attempt) {
            release();
            m_fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC,
                          privateFileMode(QFileInfo(path).absolutePath()));
            if (m_fd < 0)
                throw Error(
                    QStringLiteral("无法建立文件 %1: %2").arg(path, QString::fromLocal8Bit(strerror(errno))));
            if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
                release();
                return false;
            }
            // A cleaner may have removed the file between open and flock: then lock the new one.
            struct stat held {
            }, named{};
            if (::fstat(m_fd, &held) == 0 && ::stat(name.constData(), &named) == 0 &&
                held.st_ino == named.st_ino && held.st_dev == named.st_dev)
                return true;
        }
        release();
        return false;
    }
    // Locks an existing file; false when it is gone or held.
    bool tryExisting(const QString& path) {
        release();
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
        if (m_fd < 0 || ::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            release();
            return false;
        }
        return true;
    }
    int fd() const { return m_fd; }
    void release() {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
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
        throw Error(QStringLiteral("%1 failed: %2")
                        .arg(what, engineMessage(rc, QString::fromUtf8(sqlite3_errstr(rc)),
                                                 sqlite3_system_errno(dest))));
    }
}

void removeFileSet(const QString& path) {
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
        QFile::remove(path + QString::fromLatin1(suffix));
    }
}

// The marker in data/ that names a backup's partial file while it is written.
QString partialMarker(const QString& dataDir, const QString& partial) {
    return QDir(dataDir).filePath(
        QString::fromLatin1(QCryptographicHash::hash(partial.toUtf8(), QCryptographicHash::Md5).toHex()) +
        QStringLiteral(".backup-partial"));
}

// Writes a self-contained copy (rollback-journal mode, one file) of src to path, atomically.
void writeCopy(sqlite3* src, const QString& path, const QString& dataDir) {
    const QString partial = path + kPartialSuffix;
    const QString marker = partialMarker(dataDir, partial);
    FileLock held;
    if (!held.acquire(marker)) {
        throw Error(QStringLiteral("另一个备份正在写入 %1,请稍后再试").arg(path));
    }
    const QByteArray named = partial.toUtf8();
    if (::ftruncate(held.fd(), 0) != 0 ||
        ::write(held.fd(), named.constData(), size_t(named.size())) != named.size()) {
        throw Error(engineMessage(SQLITE_IOERR, QString::fromLocal8Bit(strerror(errno)), errno));
    }
    removeFileSet(partial);
    auto cleanup = qScopeGuard([&] {
        removeFileSet(partial);
        QFile::remove(marker);
    });
    {
        Db dest;
        dest.db = openSqlite(partial, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, &dest.now);
        execSqlite(dest.db, QStringLiteral("PRAGMA journal_mode=DELETE"));
        copyDatabase(dest.db, src, QStringLiteral("Writing %1").arg(path));
        execSqlite(dest.db, QStringLiteral("PRAGMA journal_mode=DELETE"));
    }
    if (std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(path).constData()) != 0) {
        throw Error(QStringLiteral("Cannot write the file %1: %2")
                        .arg(path, QString::fromLocal8Bit(strerror(errno))));
    }
}

QString absolutePath(const Connection::Impl& d, const QString& file) {
    if (file.trimmed().isEmpty()) {
        throw Error(QStringLiteral("No backup file was named"));
    }
    return QDir(d.dataDir).absoluteFilePath(file.trimmed());
}

// Copies the chosen file into the locked staging file. A file that cannot be read and a folder
// that cannot take the copy (no space) are told apart.
void copyToStaging(const QString& source, int stagingFd, const QString& staging) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        throw Error(QStringLiteral("Cannot open backup device '%1': %2").arg(source, in.errorString()));
    }
    if (::ftruncate(stagingFd, 0) != 0 || ::lseek(stagingFd, 0, SEEK_SET) != 0) {
        throw Error(engineMessage(SQLITE_IOERR, QString::fromLocal8Bit(strerror(errno)), errno));
    }
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 got = in.read(buffer.data(), buffer.size());
        if (got < 0) {
            throw Error(QStringLiteral("Cannot read the backup file %1: %2").arg(source, in.errorString()));
        }
        if (got == 0) {
            break;
        }
        for (qint64 done = 0; done < got;) {
            const ssize_t n = ::write(stagingFd, buffer.constData() + done, size_t(got - done));
            if (n <= 0) {
                const int err = n < 0 ? errno : ENOSPC;
                throw Error(QStringLiteral("%1 数据库没有改动。")
                                .arg(engineMessage(SQLITE_IOERR,
                                                   QStringLiteral("%1: %2").arg(
                                                       staging, QString::fromLocal8Bit(strerror(err))),
                                                   err)));
            }
            done += n;
        }
    }
    if (::fsync(stagingFd) != 0) {
        throw Error(engineMessage(SQLITE_IOERR, QString::fromLocal8Bit(strerror(errno)), errno));
    }
}

// Checks that a file is a sound database of this system with the schema this program uses.
// Messages name the file as the user chose it (shown), not the private copy that is checked.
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
    checkSchemaShape(db.db, shown);
}

// Brings the checked staging copy to the current schema version and gives it the next restore
// generation. Older files carry a copy of their installation's login: it is dropped, the login
// of this installation stays.
void prepareStaging(const QString& staging, qint64 liveGeneration) {
    Db db;
    db.db = openSqlite(staging, SQLITE_OPEN_READWRITE, &db.now);
    execSqlite(db.db, QStringLiteral("PRAGMA journal_mode=DELETE"));
    execSqlite(db.db, QStringLiteral("BEGIN IMMEDIATE"));
    dropLegacyLogin(db.db);
    const qint64 generation = std::max(liveGeneration, restoreGeneration(db.db)) + 1;
    setRestoreGeneration(db.db, generation);
    const SchemaShape schema = requiredSchema();
    if (!schema.isEmpty()) {
        execSqlite(db.db, QStringLiteral("PRAGMA user_version=%1").arg(schema.version));
    }
    execSqlite(db.db, QStringLiteral("COMMIT"));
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

QFileInfoList safetyCopies(const QString& dataDir, const QString& database) {
    QFileInfoList copies =
        QDir(dataDir).entryInfoList({database + QStringLiteral(".before-restore-*.bak")}, QDir::Files);
    std::sort(copies.begin(), copies.end(), [](const QFileInfo& a, const QFileInfo& b) {
        const QDateTime ta = a.lastModified(), tb = b.lastModified();
        return ta != tb ? ta < tb : a.fileName() < b.fileName();
    });
    return copies;
}

void removeLeftovers(const QString& dataDir) {
    const QDir dir(dataDir);
    for (const QString& name : dir.entryList({QStringLiteral("*.restore-staging")}, QDir::Files)) {
        FileLock lock;
        if (lock.tryExisting(dir.filePath(name))) {
            removeFileSet(dir.filePath(name));
        }
    }
    for (const QString& name : dir.entryList({QStringLiteral("*.backup-partial")}, QDir::Files)) {
        const QString marker = dir.filePath(name);
        FileLock lock;
        if (!lock.tryExisting(marker)) {
            continue;
        }
        QFile f(marker);
        const QString partial = f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
        if (partial.endsWith(kPartialSuffix)) {
            removeFileSet(partial);
        }
        QFile::remove(marker);
    }
}

void backupDatabase(Connection::Impl& d, const QString& database, const QString& file, bool withInit) {
    const QString target = absolutePath(d, file);
    if (!withInit && QFileInfo::exists(target)) {
        throw Error(QStringLiteral("The backup file %1 exists").arg(target));
    }
    if (!d.master) {
        if (database.compare(d.database, Qt::CaseInsensitive) != 0) {
            throw Error(QStringLiteral("This connection can back up only the database %1").arg(d.database));
        }
        checkNotRestored(d);
        writeCopy(d.db, target, d.dataDir);
        return;
    }
    const QString live = databaseFile(d.dataDir, database);
    if (live.isEmpty()) {
        throw Error(QStringLiteral("Database '%1' does not exist.").arg(database));
    }
    Db src;
    src.db = openSqlite(live, SQLITE_OPEN_READWRITE, &src.now);
    writeCopy(src.db, target, d.dataDir);
}

void restoreDatabase(Connection::Impl& d, const QString& database, const QString& file) {
    if (!d.master) {
        throw Error(QStringLiteral("RESTORE DATABASE must be run on the master connection"));
    }
    if (database.compare(QStringLiteral("master"), Qt::CaseInsensitive) == 0) {
        throw Error(QStringLiteral("The master database cannot be restored"));
    }
    QString live = databaseFile(d.dataDir, database);
    const QString source = absolutePath(d, file);
    if (!QFileInfo(source).isFile()) {
        throw Error(QStringLiteral("Cannot open backup device '%1'. The file does not exist.").arg(source));
    }
    if (source.endsWith(kPartialSuffix, Qt::CaseInsensitive)) {
        throw Error(
            QStringLiteral("The file %1 is an incomplete backup: the backup that wrote it did not finish")
                .arg(source));
    }

    // Work on a private copy, so that the file checked is the file restored.
    const QString staging = QDir(d.dataDir).filePath(database + QStringLiteral(".restore-staging"));
    FileLock held;
    if (!held.acquire(staging)) {
        throw Error(QStringLiteral("另一个恢复正在进行,请稍后再试 (%1)").arg(database));
    }
    auto cleanup = qScopeGuard([&] { removeFileSet(staging); });
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        QFile::remove(staging + QString::fromLatin1(suffix));
    }
    copyToStaging(source, held.fd(), staging);
    validateBackup(staging, source);

    Db dest;
    const bool replacing = !live.isEmpty() && QFileInfo(live).size() > 0;
    if (live.isEmpty()) {
        live = QDir(d.dataDir).filePath(database + QStringLiteral(".db"));
    }
    if (!hasLogin(d.dataDir)) {
        createLogin(d.dataDir, d.params.password); // the first database of the installation
    }
    dest.db = openSqlite(live, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, &dest.now);
    prepareStaging(staging, restoreGeneration(dest.db));
    if (replacing) {
        writeCopy(dest.db, safetyCopyPath(live), d.dataDir);
        const QFileInfoList copies = safetyCopies(d.dataDir, QFileInfo(live).completeBaseName());
        for (qsizetype i = 0; i + kSafetyCopiesKept < copies.size(); ++i) {
            QFile::remove(copies[i].filePath());
        }
    }
    Db src;
    src.db = openSqlite(staging, SQLITE_OPEN_READONLY, &src.now);
    copyDatabase(dest.db, src.db, QStringLiteral("Restoring %1").arg(database));
    execSqlite(dest.db, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
}

} // namespace tarvo::db
