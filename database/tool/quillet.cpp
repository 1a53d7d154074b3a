/*
 * Installs and removes a per-user database server setup. installQuillet copies the starter program
 * into the service folder, then creates the database cluster or reuses the one already there. It
 * starts the server and waits for it, then creates the database through this tool's own init
 * command via run(). A database that already exists is kept, and only its connection is written to
 * the Sys file. removeQuillet ends running starters, stops the server, removes the autostart entry
 * and the starter, and points the Sys file back to the embedded (local) database, leaving the
 * cluster in place.
 */
#include "database/tool/quillet.h"

#include "platform/process/processes.h"
#include "platform/text/error.h"
#include "platform/text/paramfile.h"
#include "platform/text/privatefiles.h"
#include "starter/autostart.h"
#include "starter/privateserver.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <QThread>

#include <csignal>

namespace tarvo::dbtool {

using starter::PrivateServer;

namespace {

// The starter replaces an older copy by a rename, so that a copy still running keeps its file.
void copyStarter(const QString& from, const QString& to) {
    // The source is checked first, so a wrong path fails before any folder is created.
    const QFileInfo source(from);
    if (!source.isFile() || !source.isExecutable())
        throw Error(QStringLiteral("找不到 Quillet 程序 %1 (先构建它, 或用 --from 指出它)").arg(from));
    if (!makePrivateDir(QFileInfo(to).absolutePath()))
        throw Error(QStringLiteral("无法建立文件夹 %1").arg(QFileInfo(to).absolutePath()));
    // The copy goes to a ".new" sibling first; a stale one is removed because QFile::copy does not
    // overwrite.
    const QString partial = to + QStringLiteral(".new");
    QFile::remove(partial);
    // rename swaps the file into place in one step, with owner-only read, write and execute
    // rights. On any failure the partial copy is removed and the old starter stays untouched.
    if (!QFile::copy(from, partial) ||
        !QFile::setPermissions(partial, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner) ||
        ::rename(QFile::encodeName(partial).constData(), QFile::encodeName(to).constData()) != 0) {
        QFile::remove(partial);
        throw Error(QStringLiteral("无法把 Quillet 复制到 %1").arg(to));
    }
}

void startServer(const PrivateServer& server, int port) {
    // A server that is already running is kept only if it answers on the requested port.
    if (server.isRunning()) {
        if (!server.accepts(port))
            throw Error(
                QStringLiteral("数据库服务器已在运行, 但不在端口 %1 上应答; 先运行 tarvo-db quillet remove")
                    .arg(port));
        return;
    }
    // Waits up to 60000 ms for connections, and the error shows the tail of the server log.
    if (!server.start(port) || !server.waitUntilAccepting(port, 60000))
        throw Error(QStringLiteral("数据库服务器没有启动。日志 %1 的最后几行:\n%2")
                        .arg(server.files().log, server.logTail()));
}

// Asks each process to end and waits up to ten seconds for it.
void endProcesses(const QList<qint64>& pids) {
    // Signals every process before waiting, so they shut down side by side.
    for (const qint64 pid : pids)
        ::kill(pid_t(pid), SIGTERM);
    QElapsedTimer timer;
    timer.start();
    // The 10-second budget is shared by all pids; kill with signal 0 only tests whether the
    // process still exists, polled every 20 ms. Processes still alive after that are left running.
    for (const qint64 pid : pids)
        while (::kill(pid_t(pid), 0) == 0 && timer.elapsed() < 10000)
            QThread::msleep(20);
}

} // namespace

int installQuillet(const QuilletInstall& install, Streams io) {
    const PrivateServer server(install.folder);
    const starter::ServiceFiles& files = server.files();
    copyStarter(install.quilletFile, files.starter);
    io.out << QStringLiteral("已安装 %1").arg(files.starter) << '\n';

    if (!server.isInitialised()) {
        // The listen address defaults to localhost only for a new cluster; an existing cluster
        // keeps its setting unless --listen-style input is given.
        server.initialise(install.saPassword,
                          install.listen.isEmpty() ? QStringLiteral("localhost") : install.listen);
        io.out << QStringLiteral("已建立数据库集群 %1").arg(files.cluster) << '\n';
    } else {
        if (!install.listen.isEmpty())
            server.setListenAddresses(install.listen);
        io.out << QStringLiteral("沿用已有的数据库集群 %1").arg(files.cluster) << '\n';
    }
    startServer(server, install.port);
    io.out << QStringLiteral("数据库服务器在端口 %1 上运行, 日志 %2").arg(install.port).arg(files.log)
           << '\n';

    const QString address = QStringLiteral("127.0.0.1:%1").arg(install.port);
    QStringList init = {QStringLiteral("init"), QStringLiteral("--server"), address,
                        QStringLiteral("--db"), install.database,           QStringLiteral("--password"),
                        install.saPassword,     QStringLiteral("--dir"),    install.folder};
    if (!install.adminPassword.isEmpty())
        init << QStringLiteral("--admin-password") << install.adminPassword;
    // Re-enters this tool's command dispatcher with the same streams. ExitRefused means the
    // database is already there.
    const int created = run(init, install.folder, io);
    if (created == ExitRefused) {
        // The database is there from an earlier installation: use it as it is.
        WriteSysParams(files.sysFile, {address, install.database, install.saPassword});
        io.out << QStringLiteral("沿用已有的数据库 %1, 已写入 %2").arg(install.database, files.sysFile)
               << '\n';
    } else if (created != ExitOk) {
        // Returns init's own exit code and leaves the server running.
        io.err << QStringLiteral("数据库没有建立; 服务器仍在运行 (tarvo-db quillet remove 撤销安装)") << '\n';
        return created;
    }
    io.out << QStringLiteral("Tarvo 启动时会启动 Quillet, 由它在每次登录时启动数据库服务器。") << '\n';
    return ExitOk;
}

int removeQuillet(const QString& folder, Streams io) {
    const PrivateServer server(folder);
    const starter::ServiceFiles& files = server.files();
    // Starters are ended before the server is stopped.
    const QList<qint64> starters = ProcessesRunning(files.starter);
    endProcesses(starters);
    if (!starters.isEmpty())
        io.out << QStringLiteral("已结束 Quillet") << '\n';
    if (server.isRunning()) {
        server.stop();
        io.out << QStringLiteral("已停止数据库服务器") << '\n';
    }
    if (starter::unregisterAutostart(files.starter))
        io.out << QStringLiteral("已删除自动启动项 %1").arg(starter::autostartEntryFile()) << '\n';
    if (QFileInfo::exists(files.starter)) {
        if (!QFile::remove(files.starter))
            throw Error(QStringLiteral("无法删除 %1").arg(files.starter));
        io.out << QStringLiteral("已删除 %1").arg(files.starter) << '\n';
    }
    SysParams sys;
    // The Sys file changes only when it reads cleanly; otherwise it is left as found.
    if (ReadSysParams(files.sysFile, sys) == ParamFileStatus::Ok) {
        sys.dbServer = QStringLiteral("(local)");
        WriteSysParams(files.sysFile, sys);
        io.out << QStringLiteral("%1 已改回嵌入式数据库 (local)").arg(files.sysFile) << '\n';
        // The embedded database is looked for as program/data/<name>.db, with the name trimmed.
        if (!QFileInfo::exists(files.program + QStringLiteral("/data/") + sys.dbName.trimmed() +
                               QStringLiteral(".db")))
            io.out << QStringLiteral("嵌入式数据库 %1 还不存在: 用 tarvo-db init --name %1 建立它")
                          .arg(sys.dbName.trimmed())
                   << '\n';
    }
    if (server.isInitialised())
        io.out << QStringLiteral("数据库集群 %1 原样保留: 再次 tarvo-db quillet install 即可沿用其中的数据库;"
                                 "不再需要时可删除该文件夹。")
                      .arg(files.cluster)
               << '\n';
    return ExitOk;
}

} // namespace tarvo::dbtool
