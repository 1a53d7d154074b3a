/*
 * Creates, starts, polls and stops a PostgreSQL cluster kept in the program folder's data/pgdata.
 * ServiceFiles derives every path from the program folder, or from a starter file two levels below
 * it. initialise runs initdb once and appends an include of private.conf plus a password rule;
 * start launches postgres detached with its output appended to the log; accepts and
 * waitUntilAccepting poll pg_isready; stop signals the pid read from postmaster.pid. Under root,
 * initdb and postgres run through runuser as postgres, and the data folder, cluster and files are
 * handed to that user first. initialise and stop throw Error; start logs the reason and returns
 * false.
 */
#include "starter/privateserver.h"

#include "platform/text/error.h"
#include "platform/text/privatefiles.h"

#include <QCollator>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvo::starter {

namespace {

// Only used when the effective user is root; otherwise the server runs as the caller.
const QString kServerUser = QStringLiteral("postgres"); // who runs the server when we are root
const QString kSettingsFile = QStringLiteral("private.conf");

bool runningAsRoot() {
    return ::geteuid() == 0;
}

// The bin folders of the PostgreSQL versions installed the Debian way, newest first.
QStringList installedServerFolders() {
    // Numeric collation puts version folders 16, 12, 9.6 in that order, where plain string order
    // would put 9.6 first.
    QDir versions(QStringLiteral("/usr/lib/postgresql"));
    QStringList names = versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCollator numeric;
    numeric.setNumericMode(true);
    std::sort(names.begin(), names.end(),
              [&](const QString& a, const QString& b) { return numeric.compare(b, a) < 0; });
    QStringList folders;
    for (const QString& name : names)
        folders << versions.filePath(name + QStringLiteral("/bin"));
    return folders;
}

void appendTo(const QString& file, const QByteArray& text) {
    QFile f(file);
    // Throws on a failed open and also on a short write.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append) || f.write(text) != text.size())
        throw Error(QStringLiteral("无法写入 %1: %2").arg(file, f.errorString()));
}

void giveToServerUser(const QString& path, const passwd* user) {
    // A null user (not running as root) makes this a no-op; otherwise both owner and group change.
    if (user && ::chown(QFile::encodeName(path).constData(), user->pw_uid, user->pw_gid) != 0)
        throw Error(QStringLiteral("无法把 %1 交给用户 %2").arg(path, kServerUser));
}

const passwd* serverUser() {
    // Null means no change of user is needed; under root a missing postgres account is an error
    // rather than a silent fallback.
    if (!runningAsRoot())
        return nullptr;
    const passwd* user = ::getpwnam(kServerUser.toLocal8Bit().constData());
    if (!user)
        throw Error(QStringLiteral("以 root 运行时数据库服务器须以系统用户 %1 运行, 但没有这个用户")
                        .arg(kServerUser));
    return user;
}

qint64 postmasterPid(const QString& cluster) {
    QFile pidFile(cluster + QStringLiteral("/postmaster.pid"));
    if (!pidFile.open(QIODevice::ReadOnly))
        return 0;
    // The first line of postmaster.pid holds the pid; a missing file or a non-numeric line gives
    // 0, which processAlive treats as not running.
    return pidFile.readLine().trimmed().toLongLong();
}

bool processAlive(qint64 pid) {
    // Signal 0 only tests existence; EPERM means the process exists but belongs to another user,
    // such as the postgres user when this program is not root.
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

} // namespace

int serverPort(const QString& dbServer) {
    // Accepts "host:5433", "[::1]:5432" and ":5432"; an unbracketed IPv6 address, a value without
    // a port, or a port such as 70000 falls back to DefaultServerPort.
    static const QRegularExpression hostPort(QStringLiteral("^(?:\\[[^\\]]*\\]|[^:\\[\\]]*):(\\d{1,5})$"));
    const QRegularExpressionMatch m = hostPort.match(dbServer.trimmed());
    const int port = m.hasMatch() ? m.captured(1).toInt() : 0;
    return port >= 1 && port <= 65535 ? port : DefaultServerPort;
}

// Each path is built from members initialised before it, which holds only while the header
// declares them in this same order.
ServiceFiles::ServiceFiles(const QString& programFolder)
    : program(QDir(programFolder).absolutePath())
    , sysFile(program + QStringLiteral("/Sys.dll"))
    , binn(program + QStringLiteral("/data/binn"))
    , starter(binn + QStringLiteral("/Quillet"))
    , cluster(program + QStringLiteral("/data/pgdata"))
    , log(program + QStringLiteral("/data/log/日志.log")) {}

ServiceFiles ServiceFiles::ofStarter(const QString& starterFile) {
    // The starter sits at <program>/data/binn/Quillet, so /opt/app/data/binn/Quillet gives the
    // program folder /opt/app.
    return ServiceFiles(QDir::cleanPath(QFileInfo(starterFile).absolutePath() + QStringLiteral("/../..")));
}

PrivateServer::PrivateServer(const QString& programFolder)
    : m_files(programFolder) {}

bool PrivateServer::isInitialised() const {
    // initdb writes PG_VERSION, so its presence marks a cluster that has been initialised.
    return QFileInfo(m_files.cluster + QStringLiteral("/PG_VERSION")).isFile();
}

QString PrivateServer::serverProgram(const QString& name) const {
    // The program folder's own binn comes first, then installed versions from newest to oldest,
    // then PATH.
    for (const QString& folder : QStringList{m_files.binn} + installedServerFolders()) {
        const QFileInfo file(folder + u'/' + name);
        if (file.isFile() && file.isExecutable())
            return file.absoluteFilePath();
    }
    return QStandardPaths::findExecutable(name);
}

PrivateServer::Command PrivateServer::serverCommand(const QString& program,
                                                    const QStringList& arguments) const {
    if (!runningAsRoot())
        return {program, arguments};
    QString runuser = QStandardPaths::findExecutable(QStringLiteral("runuser"));
    // runuser often lives in an sbin folder, which is searched when PATH does not contain it.
    if (runuser.isEmpty())
        runuser = QStandardPaths::findExecutable(QStringLiteral("runuser"), {"/usr/sbin", "/sbin"});
    return {runuser,
            QStringList{QStringLiteral("-u"), kServerUser, QStringLiteral("--"), program} + arguments};
}

// As root the server user must reach the cluster: the data folder joins its group with the right
// to pass through (not to list), and the cluster is its own.
void PrivateServer::grantServerAccess() const {
    const passwd* user = serverUser();
    if (!user)
        return;
    const QByteArray data = QFile::encodeName(QFileInfo(m_files.cluster).absolutePath());
    struct stat st {};
    // Only group execute is added to the existing mode bits, and uid_t(-1) leaves the owner
    // unchanged.
    if (::stat(data.constData(), &st) != 0 || ::chown(data.constData(), uid_t(-1), user->pw_gid) != 0 ||
        ::chmod(data.constData(), (st.st_mode & 07777) | S_IXGRP) != 0)
        throw Error(QStringLiteral("无法让用户 %1 进入 %2").arg(kServerUser, QString::fromLocal8Bit(data)));
    giveToServerUser(m_files.cluster, user);
}

void PrivateServer::initialise(const QString& saPassword, const QString& listen) const {
    if (isInitialised())
        throw Error(QStringLiteral("%1 中已有数据库集群").arg(m_files.cluster));
    if (saPassword.isEmpty())
        throw Error(QStringLiteral("sa 的密码不能为空: PostgreSQL 不接受空密码登录"));
    // The password file is read as a single line, so a line break would split the password.
    if (saPassword.contains(u'\n') || saPassword.contains(u'\r'))
        throw Error(QStringLiteral("sa 的密码不能含换行"));
    const QString initdb = serverProgram(QStringLiteral("initdb"));
    if (initdb.isEmpty())
        throw Error(QStringLiteral("找不到 PostgreSQL 的 initdb (安装 postgresql 软件包)"));
    const QString data = QFileInfo(m_files.cluster).absolutePath();
    if (!makePrivateDir(data) || !makePrivateDir(m_files.cluster))
        throw Error(QStringLiteral("无法建立文件夹 %1").arg(m_files.cluster));
    // A non-empty folder without PG_VERSION is refused rather than overwritten.
    if (!QDir(m_files.cluster).isEmpty())
        throw Error(QStringLiteral("%1 不是空的, 不能在其中建立数据库集群").arg(m_files.cluster));
    ::chmod(QFile::encodeName(m_files.cluster).constData(), 0700); // the server requires it
    grantServerAccess();

    // The password reaches initdb through a file only it can read, never through the command line.
    QTemporaryDir secret;
    const QString passwordFile = secret.filePath(QStringLiteral("sa"));
    // Under root initdb runs as postgres, so the temporary folder and the file must belong to it;
    // when not root these calls change nothing.
    writePrivateFile(passwordFile, saPassword.toUtf8() + '\n');
    const passwd* user = serverUser();
    giveToServerUser(secret.path(), user);
    giveToServerUser(passwordFile, user);

    const Command command =
        serverCommand(initdb, {QStringLiteral("--pgdata=") + m_files.cluster, QStringLiteral("--username=sa"),
                               QStringLiteral("--encoding=UTF8"), QStringLiteral("--locale=C"),
                               QStringLiteral("--lc-ctype=C.UTF-8"), QStringLiteral("--auth=scram-sha-256"),
                               QStringLiteral("--pwfile=") + passwordFile});
    QProcess process;
    // Merged output gives one text to quote in the error.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setWorkingDirectory(data);
    process.start(command.program, command.arguments);
    // Waits up to three minutes; on timeout, crash or a non-zero exit the process is killed, and
    // the message uses initdb's output, or QProcess's error when there is none.
    const bool finished = process.waitForFinished(180000);
    const QString output = QString::fromLocal8Bit(process.readAll()).trimmed();
    if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        process.kill();
        throw Error(QStringLiteral("initdb 未能建立数据库集群 %1: %2")
                        .arg(m_files.cluster, output.isEmpty() ? process.errorString() : output));
    }

    // private.conf is written first; include_if_exists still lets the server start if that file is
    // later removed.
    setListenAddresses(listen);
    appendTo(m_files.cluster + QStringLiteral("/postgresql.conf"),
             "\n# The settings of this program folder's private server.\ninclude_if_exists = '" +
                 kSettingsFile.toUtf8() + "'\n");
    // Workstations reach it by password from wherever listen_addresses lets them in.
    appendTo(m_files.cluster + QStringLiteral("/pg_hba.conf"),
             "host    all    all    all    scram-sha-256\n");
}

void PrivateServer::setListenAddresses(const QString& listen) const {
    QString addresses = listen.trimmed();
    // Quotes and line breaks are removed so the value cannot close the quoted setting or add
    // lines; " '*'\n" becomes *. An empty unix_socket_directories leaves the server on TCP only.
    addresses.remove(u'\'').remove(u'\n').remove(u'\r');
    const QString file = m_files.cluster + u'/' + kSettingsFile;
    writePrivateFile(file, "# Written by tarvo-db and Quillet; the port comes from Sys.dll.\n"
                           "listen_addresses = '" +
                               addresses.toUtf8() +
                               "'\n"
                               "unix_socket_directories = ''\n");
    // Runs on its own too when addresses change, so the file is handed to the server user again
    // every time.
    giveToServerUser(file, serverUser());
}

bool PrivateServer::isRunning() const {
    return processAlive(postmasterPid(m_files.cluster));
}

bool PrivateServer::start(int port) const {
    if (!isInitialised()) {
        log(QStringLiteral("%1 中没有数据库集群, 服务器未启动").arg(m_files.cluster));
        return false;
    }
    const QString postgres = serverProgram(QStringLiteral("postgres"));
    if (postgres.isEmpty()) {
        log(QStringLiteral("找不到 PostgreSQL 的 postgres, 服务器未启动"));
        return false;
    }
    try {
        // Access is granted again and the log file is created before every start, so postgres,
        // possibly running as another user, can append to it.
        grantServerAccess();
        if (!makePrivateDir(QFileInfo(m_files.log).absolutePath()))
            throw Error(QStringLiteral("无法建立文件夹 %1").arg(QFileInfo(m_files.log).absolutePath()));
        createPrivateFile(m_files.log);
    } catch (const Error& e) {
        log(e.message());
        return false;
    }
    // The -p given on the command line overrides any port in the configuration files.
    const Command command = serverCommand(
        postgres, {QStringLiteral("-D"), m_files.cluster, QStringLiteral("-p"), QString::number(port)});
    QProcess process;
    process.setProgram(command.program);
    process.setArguments(command.arguments);
    // From the starter's folder; the server user of root could not enter it, so there from the cluster.
    process.setWorkingDirectory(runningAsRoot() || !QFileInfo(m_files.binn).isDir() ? m_files.cluster
                                                                                    : m_files.binn);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(m_files.log, QIODevice::Append);
    process.setStandardErrorFile(m_files.log, QIODevice::Append);
    // true means only that the process was launched; waitUntilAccepting tells when connections are
    // accepted.
    if (process.startDetached())
        return true;
    log(QStringLiteral("无法启动 %1: %2").arg(postgres, process.errorString()));
    return false;
}

bool PrivateServer::accepts(int port) const {
    const QString isReady = serverProgram(QStringLiteral("pg_isready"));
    if (isReady.isEmpty())
        return false;
    QProcess process;
    // Exit code 0 means the server accepts connections; -t 2 limits each connection attempt to two
    // seconds. Without pg_isready this is always false.
    process.start(isReady,
                  {QStringLiteral("-q"), QStringLiteral("-h"), QStringLiteral("127.0.0.1"),
                   QStringLiteral("-p"), QString::number(port), QStringLiteral("-t"), QStringLiteral("2")});
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

bool PrivateServer::waitUntilAccepting(int port, int timeoutMs) const {
    QElapsedTimer timer;
    timer.start();
    // Each accepts call can take up to its own timeout, so the total wait can run past timeoutMs.
    while (!accepts(port)) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QThread::msleep(50);
    }
    return true;
}

void PrivateServer::stop() const {
    const qint64 pid = postmasterPid(m_files.cluster);
    if (!processAlive(pid))
        return;
    ::kill(pid_t(pid), SIGINT);
    QElapsedTimer timer;
    timer.start();
    while (processAlive(pid)) {
        if (timer.elapsed() > 60000)
            throw Error(QStringLiteral("数据库服务器 (进程 %1) 一分钟内没有停止").arg(pid));
        QThread::msleep(20);
    }
}

void PrivateServer::log(const QString& line) const {
    // Creates the folder and the file when missing; any failure is swallowed.
    try {
        if (!makePrivateDir(QFileInfo(m_files.log).absolutePath()))
            return;
        createPrivateFile(m_files.log);
        appendTo(m_files.log, (QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) +
                               QStringLiteral(" Quillet: ") + line + u'\n')
                                  .toUtf8());
    } catch (const Error&) {
        // Nowhere left to say it.
    }
}

QString PrivateServer::logTail(int lines) const {
    QFile file(m_files.log);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Only the last 64 KiB are read, so the first line after the seek may be cut. Empty lines are
    // dropped; with 5 lines and lines=3 the last three are returned, and a larger count returns
    // them all.
    if (file.size() > 65536)
        file.seek(file.size() - 65536);
    const QStringList all = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    return all.mid(std::max<qsizetype>(0, all.size() - lines)).join(u'\n');
}

} // namespace tarvo::starter
