#pragma once
// The private PostgreSQL server of a program folder: its cluster data/pgdata, initialised for the
// login sa, started from the installation's folders with its output appended to data/log/日志.log.
//
//   <program folder>/Sys.dll          DBServer "127.0.0.1:PORT" names the port the server listens on
//   <program folder>/data/binn/       Quillet (and, optionally, the server's own programs)
//   <program folder>/data/pgdata/     the cluster; private.conf holds the settings this program writes
//   <program folder>/data/log/日志.log the server's log
//
// The server's programs (initdb, postgres, pg_isready) are taken from data/binn/ when they are
// there, otherwise from the PostgreSQL the program was built with, otherwise from PATH. PostgreSQL
// refuses to run as root: when this program runs as root, the cluster belongs to the system user
// "postgres" and the server's programs run as that user.

#include <QString>
#include <QStringList>

namespace tarvo::starter {

// The port in DBServer's "host:port" ("[::1]:port" too); PostgreSQL's 5432 when it names none.
int serverPort(const QString& dbServer);
inline constexpr int DefaultServerPort = 5432;

// The folders and files of the private server, from the program folder.
struct ServiceFiles {
    explicit ServiceFiles(const QString& programFolder);
    // The program folder of a starter in <program folder>/data/binn.
    static ServiceFiles ofStarter(const QString& starterFile);

    QString program; // the program folder
    QString sysFile; // Sys.dll
    QString binn;    // data/binn
    QString starter; // data/binn/Quillet
    QString cluster; // data/pgdata
    QString log;     // data/log/日志.log
};

class PrivateServer {
public:
    explicit PrivateServer(const QString& programFolder);

    const ServiceFiles& files() const { return m_files; }

    // Whether data/pgdata holds a cluster.
    bool isInitialised() const;
    // Makes the cluster: UTF-8 (byte order, Unicode character classes), its superuser sa with that password
    // (PostgreSQL takes no empty one), password logins only, no Unix socket, listening on `listen`
    // (listen_addresses). Throws tarvo::Error with initdb's own words when it fails, or when a cluster is
    // there.
    void initialise(const QString& saPassword, const QString& listen = QStringLiteral("localhost")) const;
    // Rewrites the addresses the server listens on (takes effect at its next start).
    void setListenAddresses(const QString& listen) const;

    // Whether a server runs on the cluster (its postmaster.pid names a living process).
    bool isRunning() const;
    // Starts the server on that port, detached, without waiting. False when the cluster is not
    // initialised or the program cannot be started; what the server says goes to the log.
    bool start(int port) const;
    // Whether the server accepts connections on 127.0.0.1:port.
    bool accepts(int port) const;
    // Asks every 50 ms until the server accepts or timeoutMs have passed.
    bool waitUntilAccepting(int port, int timeoutMs) const;
    // Stops a running server (fast shutdown: sessions are ended, work in progress rolled back) and
    // waits until it has ended. Throws tarvo::Error when it does not end within a minute.
    void stop() const;

    // Appends a line to the server's log (what the starter has to say, since it shows nothing).
    void log(const QString& line) const;
    // The last lines of the log, for messages about a server that did not start.
    QString logTail(int lines = 5) const;

    // The server program file of that name ("postgres", "initdb", "pg_isready", "psql"); empty
    // when none is found.
    QString serverProgram(const QString& name) const;

private:
    struct Command {
        QString program;
        QStringList arguments;
    };
    Command serverCommand(const QString& name, const QStringList& arguments) const;
    void grantServerAccess() const;

    ServiceFiles m_files;
};

} // namespace tarvo::starter
