// The sa login of the installation. As a server keeps its logins apart from its databases, the
// salted hash of the sa password lives in data/sa.login, outside every database file: a backup
// never carries it, and restoring another installation's backup keeps this installation's login.
//
// The file holds one line per accepted password: "current <rounds> <salt> <hash>" and, while a
// password change is half done, "pending <rounds> <salt> <hash>" (hex). Both are accepted until
// the change completes, so a change interrupted at any point leaves Sys.dll and the login a pair
// that works.
#include "sqlite_engine.h"

#include "platform/text/error.h"
#include "platform/text/privatefiles.h"

#include <QDir>
#include <QFile>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

#include <sqlite3.h>

namespace tarvo::db {

namespace {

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
        for (qsizetype k = 0; k < out.size(); ++k)
            out[k] = char(out[k] ^ u[k]);
    }
    return out;
}

bool sameBytes(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size())
        return false;
    char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff = char(diff | (a[i] ^ b[i]));
    return diff == 0;
}

struct Hash {
    int rounds = 0;
    QByteArray salt;
    QByteArray hash;
    bool isNull() const { return hash.isEmpty(); }
    bool accepts(const QString& password) const {
        return !isNull() && rounds >= 1 && rounds <= 10000000 &&
               sameBytes(pbkdf2(password, salt, rounds), hash);
    }
    static Hash of(const QString& password) {
        Hash h;
        h.rounds = kPasswordRounds;
        h.salt.resize(16);
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(h.salt.data()), 4);
        h.hash = pbkdf2(password, h.salt, h.rounds);
        return h;
    }
};

struct Login {
    Hash current;
    Hash pending;
};

QString loginPath(const QString& dataDir) {
    return QDir(dataDir).filePath(QStringLiteral("sa.login"));
}

Login readLogin(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("无法读取登录文件 %1: %2").arg(path, f.errorString()));
    Login login;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QList<QByteArray> parts = line.trimmed().split(' ');
        if (parts.size() != 4)
            continue;
        Hash h{parts[1].toInt(), QByteArray::fromHex(parts[2]), QByteArray::fromHex(parts[3])};
        if (parts[0] == "current")
            login.current = h;
        else if (parts[0] == "pending")
            login.pending = h;
    }
    if (login.current.isNull())
        throw Error(QStringLiteral("登录文件 %1 已损坏").arg(path));
    return login;
}

void writeLogin(const QString& path, const Login& login) {
    QByteArray text;
    const auto add = [&text](const char* kind, const Hash& h) {
        if (!h.isNull())
            text += QByteArray(kind) + ' ' + QByteArray::number(h.rounds) + ' ' + h.salt.toHex() + ' ' +
                    h.hash.toHex() + '\n';
    };
    add("current", login.current);
    add("pending", login.pending);
    writePrivateFile(path, text);
}

// The sa login kept inside database files written before the login moved out (table tarvo_login).
Hash legacyLogin(sqlite3* db) {
    if (scalarInt(db, QStringLiteral(
                          "SELECT count(*) FROM sqlite_master WHERE type='table' AND name='tarvo_login'")) ==
        0)
        return {};
    Statement st(db, QStringLiteral("SELECT salt, hash, rounds FROM tarvo_login WHERE name='sa'"));
    if (!st.step())
        return {};
    const auto blob = [&](int col) {
        return QByteArray(static_cast<const char*>(sqlite3_column_blob(st.get(), col)),
                          sqlite3_column_bytes(st.get(), col));
    };
    return Hash{sqlite3_column_int(st.get(), 2), blob(0), blob(1)};
}

// An installation made before the login moved out of the database files: the login of its first
// database becomes the installation's login.
void adoptLegacyLogin(const QString& dataDir) {
    const QStringList files = QDir(dataDir).entryList({QStringLiteral("*.db")}, QDir::Files, QDir::Name);
    for (const QString& f : files) {
        QByteArray now;
        sqlite3* db = nullptr;
        try {
            db = openSqlite(QDir(dataDir).filePath(f), SQLITE_OPEN_READONLY, &now);
            const Hash h = legacyLogin(db);
            closeSqlite(db);
            if (!h.isNull()) {
                writeLogin(loginPath(dataDir), Login{h, {}});
                return;
            }
        } catch (const Error&) {
            closeSqlite(db);
        }
    }
}

} // namespace

bool hasLogin(const QString& dataDir) {
    if (!QFile::exists(loginPath(dataDir)))
        adoptLegacyLogin(dataDir);
    return QFile::exists(loginPath(dataDir));
}

bool loginAccepts(const QString& dataDir, const QString& password) {
    if (!hasLogin(dataDir))
        return false;
    const Login login = readLogin(loginPath(dataDir));
    return login.current.accepts(password) || login.pending.accepts(password);
}

void createLogin(const QString& dataDir, const QString& password) {
    if (hasLogin(dataDir)) {
        if (!loginAccepts(dataDir, password))
            throw Error(QStringLiteral("Login failed for user 'sa'."));
        return;
    }
    writeLogin(loginPath(dataDir), Login{Hash::of(password), {}});
}

void changeLogin(const QString& dataDir, const QString& oldPassword, const QString& newPassword,
                 const std::function<void()>& between) {
    if (!loginAccepts(dataDir, oldPassword))
        throw Error(QStringLiteral("Login failed for user 'sa'."));
    const QString path = loginPath(dataDir);
    Login login = readLogin(path);
    if (!login.current.accepts(oldPassword))
        login.current = login.pending; // the old password was the pending one of an unfinished change
    login.pending = Hash::of(newPassword);
    writeLogin(path, login); // both passwords work
    if (between)
        between();
    writeLogin(path, Login{login.pending, {}});
}

void settleLogin(const QString& dataDir, const QString& password) {
    if (!hasLogin(dataDir))
        return;
    const QString path = loginPath(dataDir);
    const Login login = readLogin(path);
    if (login.pending.isNull())
        return;
    if (login.pending.accepts(password))
        writeLogin(path, Login{login.pending, {}});
    else if (login.current.accepts(password))
        writeLogin(path, Login{login.current, {}});
}

void dropLegacyLogin(sqlite3* db) {
    if (scalarInt(db, QStringLiteral(
                          "SELECT count(*) FROM sqlite_master WHERE type='table' AND name='tarvo_login'")) >
        0)
        execSqlite(db, QStringLiteral("DROP TABLE tarvo_login"));
}

} // namespace tarvo::db
