#pragma once
// A throw-away PostgreSQL server for tests: initdb into a temporary folder (superuser "sa" with a
// password, UTF-8), the server on a free loopback port with a private socket folder, stopped and
// removed when the object goes. When the tests run as root, the cluster belongs to the `postgres`
// system user and every server program runs as that user. A server that cannot start is no
// reason to skip: ok() is false and error() says why. Header only, Qt Core.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace tarvo::test {

class PgTestServer {
public:
    PgTestServer()
        : m_dir(QDir::tempPath() + QStringLiteral("/vardel-pg-XXXXXX")) {
        m_bin = binDir();
        if (m_bin.isEmpty()) {
            m_error = QStringLiteral("PostgreSQL server programs not found under /usr/lib/postgresql");
            return;
        }
        if (!m_dir.isValid() || !giveToServerUser(m_dir.path())) {
            m_error = QStringLiteral("cannot prepare the folder %1 for the server").arg(m_dir.path());
            return;
        }
        QFile pw(m_dir.filePath(QStringLiteral("pw")));
        if (!pw.open(QIODevice::WriteOnly) || pw.write(password().toUtf8() + '\n') < 0) {
            m_error = QStringLiteral("cannot write the password file");
            return;
        }
        pw.close();
        giveToServerUser(pw.fileName());
        QDir().mkpath(socketDir());
        giveToServerUser(socketDir());
        if (!runServerProgram(QStringLiteral("initdb"),
                              {QStringLiteral("-D"), dataDir(), QStringLiteral("-U"), QStringLiteral("sa"),
                               QStringLiteral("--auth=scram-sha-256"),
                               QStringLiteral("--pwfile=") + pw.fileName(), QStringLiteral("-E"),
                               QStringLiteral("UTF8"), QStringLiteral("--locale=C"),
                               QStringLiteral("--lc-ctype=C.UTF-8"), QStringLiteral("--no-sync")})) {
            return;
        }
        start();
    }
    ~PgTestServer() { stop(); }
    PgTestServer(const PgTestServer&) = delete;
    PgTestServer& operator=(const PgTestServer&) = delete;

    bool ok() const { return m_error.isEmpty() && m_running; }
    QString error() const { return m_error; }
    // The server as Sys.dll names it.
    QString server() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }
    quint16 port() const { return m_port; }
    static QString password() { return QStringLiteral("sa-test'pw"); }

    // Starts the server (again, on the same port); false with error() when it did not start.
    bool start() {
        if (m_port == 0)
            m_port = freePort();
        // Without fsync (the machine does not crash under a test), but every commit is written
        // before it returns: a test that stops the server at once loses nothing committed.
        const QString options = QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off "
                                               "-c full_page_writes=off")
                                    .arg(m_port)
                                    .arg(socketDir());
        if (!runServerProgram(QStringLiteral("pg_ctl"),
                              {QStringLiteral("-D"), dataDir(), QStringLiteral("-o"), options,
                               QStringLiteral("-l"), m_dir.filePath(QStringLiteral("server.log")),
                               QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("60"),
                               QStringLiteral("start")})) {
            return false;
        }
        m_running = true;
        return true;
    }
    // Stops the server at once (its connections end); the cluster stays for start().
    void stop() {
        if (m_running) {
            runServerProgram(QStringLiteral("pg_ctl"),
                             {QStringLiteral("-D"), dataDir(), QStringLiteral("-m"),
                              QStringLiteral("immediate"), QStringLiteral("-w"), QStringLiteral("stop")});
            m_running = false;
        }
    }

private:
    QString dataDir() const { return m_dir.filePath(QStringLiteral("data")); }
    QString socketDir() const { return m_dir.filePath(QStringLiteral("socket")); }

    static QString binDir() {
        QStringList versions =
            QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        std::sort(versions.begin(), versions.end(),
                  [](const QString& a, const QString& b) { return a.toInt() > b.toInt(); });
        for (const QString& v : versions) {
            const QString bin = QStringLiteral("/usr/lib/postgresql/%1/bin").arg(v);
            if (QFile::exists(bin + QStringLiteral("/initdb"))) {
                return bin;
            }
        }
        return {};
    }

    // The server refuses to run as root: as root, the cluster's files belong to `postgres`.
    static bool giveToServerUser(const QString& path) {
        if (geteuid() != 0) {
            return true;
        }
        const passwd* pw = getpwnam("postgres");
        return pw && chown(QFile::encodeName(path).constData(), pw->pw_uid, pw->pw_gid) == 0;
    }

    bool runServerProgram(const QString& program, const QStringList& arguments) {
        QProcess p;
        p.setWorkingDirectory(m_dir.path());
        const QString path = m_bin + u'/' + program;
        if (geteuid() == 0) {
            p.start(QStringLiteral("runuser"), QStringList{QStringLiteral("-u"), QStringLiteral("postgres"),
                                                           QStringLiteral("--"), path} +
                                                   arguments);
        } else {
            p.start(path, arguments);
        }
        if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            QFile log(m_dir.filePath(QStringLiteral("server.log")));
            log.open(QIODevice::ReadOnly);
            m_error =
                QStringLiteral("%1 failed: %2 %3 %4")
                    .arg(program, p.errorString(), QString::fromLocal8Bit(p.readAllStandardError()).trimmed(),
                         QString::fromLocal8Bit(log.readAll().right(2000)));
            return false;
        }
        m_error.clear();
        return true;
    }

    static quint16 freePort() {
        const int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        quint16 port = 0;
        if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
            getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0) {
            port = ntohs(a.sin_port);
        }
        close(s);
        return port;
    }

    QTemporaryDir m_dir;
    QString m_bin;
    QString m_error;
    quint16 m_port = 0;
    bool m_running = false;
};

} // namespace tarvo::test
