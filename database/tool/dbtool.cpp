#include "database/tool/dbtool.h"

#include "platform/text/paramfile.h"
#include "platform/text/password.h"
#include "database/engine/connection.h"
#include "database/engine/sqlite_engine.h"
#include "database/procedures/procedures.h"
#include "database/schema/schema.h"
#include "database/tool/output.h"
#include "platform/text/error.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QTextStream>

namespace tarvo::dbtool {

namespace {

const QStringList kValueOptions = {"--dir", "--name", "--admin-password", "--password", "--server",
                                   "--db",  "--xls",  "--vehicles",       "--seed"};
const QStringList kFlags = {"--csv", "--help", "-h"};

struct UsageError {
    QString message;
};

struct CommandLine {
    QStringList positional; // the command first
    QHash<QString, QString> options;

    bool has(const QString& name) const { return options.contains(name); }
    QString value(const QString& name, const QString& fallback = {}) const {
        return options.value(name, fallback);
    }
};

CommandLine parse(const QStringList& arguments) {
    CommandLine line;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        QString arg = arguments.at(i);
        if (arg == u"--" && !optionsEnded) {
            optionsEnded = true; // everything after "--" is an argument, e.g. a statement "-- note ..."
            continue;
        }
        QString value;
        const qsizetype eq = arg.indexOf(u'=');
        const bool inlineValue = eq > 0;
        const QString name = inlineValue ? arg.left(eq) : arg;
        const bool known = kFlags.contains(name) || kValueOptions.contains(name);
        // A statement may start with "-" (a "--" comment): a text with blanks is never an option.
        if (optionsEnded || !arg.startsWith(u'-') || arg == u"-" ||
            (!known && arg.contains(QRegularExpression(QStringLiteral("\\s"))))) {
            line.positional << arg;
            continue;
        }
        if (inlineValue) {
            value = arg.mid(eq + 1);
            arg = name;
        }
        if (kFlags.contains(arg) && !inlineValue) {
            line.options.insert(arg, {});
        } else if (kValueOptions.contains(arg)) {
            if (!inlineValue) {
                if (++i >= arguments.size())
                    throw UsageError{QStringLiteral("选项 %1 缺少取值").arg(arg)};
                value = arguments.at(i);
            }
            line.options.insert(arg, value);
        } else {
            throw UsageError{QStringLiteral("未知选项 %1").arg(arg)};
        }
    }
    return line;
}

void allowOnly(const CommandLine& line, const QStringList& allowed, int positionals) {
    for (auto it = line.options.cbegin(); it != line.options.cend(); ++it) {
        if (it.key() != u"--dir" && !allowed.contains(it.key()))
            throw UsageError{QStringLiteral("命令 %1 不接受选项 %2").arg(line.positional.first(), it.key())};
    }
    if (line.positional.size() - 1 != positionals)
        throw UsageError{QStringLiteral("命令 %1 的参数个数不对").arg(line.positional.first())};
}

int intOption(const CommandLine& line, const QString& name, int fallback, int minimum) {
    if (!line.has(name))
        return fallback;
    bool ok = false;
    const int value = line.value(name).toInt(&ok);
    if (!ok || value < minimum)
        throw UsageError{QStringLiteral("选项 %1 需要不小于 %2 的整数").arg(name).arg(minimum)};
    return value;
}

QString quoted(const QString& text) {
    QString inner = text;
    inner.replace(u'\'', QStringLiteral("''"));
    return u'\'' + inner + u'\'';
}

struct Context {
    CommandLine line;
    QString folder; // program folder
    Streams io;

    QString sysFile() const { return QDir(folder).filePath(QStringLiteral("Sys.dll")); }
};

SysParams readSys(const Context& ctx) {
    SysParams params;
    switch (ReadSysParams(ctx.sysFile(), params)) {
    case ParamFileStatus::Ok:
        return params;
    case ParamFileStatus::Missing:
        throw Error(
            QStringLiteral("对不起,数据库连接参数文件不存在: %1 (先运行 tarvo-db init)").arg(ctx.sysFile()));
    case ParamFileStatus::Malformed:
        break;
    }
    throw Error(QStringLiteral("对不起,数据库连接参数文件格式错误: %1").arg(ctx.sysFile()));
}

db::ConnectionParams connectionParams(const Context& ctx, const QString& database = {}) {
    const SysParams sys = readSys(ctx);
    return {sys.dbServer.trimmed(), database.isEmpty() ? sys.dbName.trimmed() : database, sys.pwd,
            QDir(ctx.folder).filePath(QStringLiteral("data"))};
}

int cmdInit(Context& ctx) {
    allowOnly(ctx.line, {"--name", "--admin-password", "--password"}, 0);
    const QString name = ctx.line.value("--name", QStringLiteral("CLGL")).trimmed();
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!identifier.match(name).hasMatch() || name.compare(u"master", Qt::CaseInsensitive) == 0)
        throw UsageError{QStringLiteral("数据库名 '%1' 必须是一个普通标识符(字母、数字、下划线)").arg(name)};
    const QString adminPassword = ctx.line.value("--admin-password");
    if (adminPassword.size() > 20)
        throw UsageError{QStringLiteral("密码不能超过20个字符")};

    const QString dataDir = QDir(ctx.folder).filePath(QStringLiteral("data"));
    const QString existing = db::databaseFile(dataDir, name);
    const QString file = existing.isEmpty() ? QDir(dataDir).filePath(name + QStringLiteral(".db")) : existing;
    if (!existing.isEmpty()) {
        ctx.io.err << QStringLiteral("数据库已存在,不会覆盖: %1").arg(file) << '\n';
        return ExitRefused;
    }
    const QString backupDir = QDir(ctx.folder).filePath(QStringLiteral("backup"));
    QDir().mkpath(backupDir);

    const db::ConnectionParams params{QStringLiteral("(local)"), name, ctx.line.value("--password"), dataDir};
    db::Connection::createDatabase(params);
    try {
        db::Connection connection;
        connection.open(params);
        createSchema(connection);
        seedDatabase(connection,
                     {EncryptPassword(adminPassword.trimmed()), QDir::toNativeSeparators(backupDir)});
        connection.close();
    } catch (...) {
        // A half-made database would make every later init refuse: remove it.
        for (const char* suffix : {"", "-wal", "-shm"})
            QFile::remove(file + QLatin1String(suffix));
        throw;
    }

    WriteSysParams(ctx.sysFile(), {params.server, params.database, params.password});
    ctx.io.out << QStringLiteral("已创建数据库 %1").arg(file) << '\n'
               << QStringLiteral("已写入 %1").arg(ctx.sysFile()) << '\n';
    return ExitOk;
}

int cmdSql(Context& ctx) {
    allowOnly(ctx.line, {"--csv", "--xls"}, 1);
    if (ctx.line.has("--csv") && ctx.line.has("--xls"))
        throw UsageError{QStringLiteral("--csv 和 --xls 只能选一个")};
    db::Connection connection;
    connection.open(connectionParams(ctx));
    const db::ResultSet rows = connection.query(ctx.line.positional.at(1));
    if (rows.columnCount() == 0)
        return ExitOk;
    if (ctx.line.has("--xls")) {
        const QString file = QFileInfo(ctx.line.value("--xls")).absoluteFilePath();
        writeXls(file, rows);
        ctx.io.out << QStringLiteral("已导出 %1 行到 %2").arg(rows.rowCount()).arg(file) << '\n';
    } else if (ctx.line.has("--csv"))
        writeCsv(ctx.io.out, rows);
    else
        writeTable(ctx.io.out, rows);
    return ExitOk;
}

int cmdBackup(Context& ctx) {
    allowOnly(ctx.line, {}, 1);
    const db::ConnectionParams params = connectionParams(ctx);
    const QString file = QFileInfo(ctx.line.positional.at(1).trimmed()).absoluteFilePath();
    db::Connection master;
    master.open(connectionParams(ctx, QStringLiteral("master")));
    master.execute(QStringLiteral("Backup database ") + params.database + QStringLiteral(" to disk=") +
                   quoted(file) + QStringLiteral(" with init"));
    ctx.io.out << QStringLiteral("数据备份成功: %1").arg(file) << '\n';
    return ExitOk;
}

int cmdRestore(Context& ctx) {
    allowOnly(ctx.line, {}, 1);
    const QString file = QFileInfo(ctx.line.positional.at(1).trimmed()).absoluteFilePath();
    if (!QFileInfo::exists(file)) {
        ctx.io.err << QStringLiteral("对不起,文件不存在,不能恢复! %1").arg(file) << '\n';
        return ExitFailed;
    }
    const QString db = connectionParams(ctx).database;
    const QString f = quoted(file);
    const QStringList batch = {
        QStringLiteral(" ALTER DATABASE ") + db + QStringLiteral(" SET OFFLINE WITH ROLLBACK IMMEDIATE"),
        QStringLiteral(" if @@error<>0 begin select id=-1  end "),
        QStringLiteral(" RESTORE DATABASE ") + db + QStringLiteral(" FROM DISK=") + f +
            QStringLiteral(" WITH REPLACE"),
        QStringLiteral(" if @@error<>0 begin select id=-1  end "),
        QStringLiteral(" ALTER DATABASE ") + db + QStringLiteral(" SET ONLINE WITH ROLLBACK IMMEDIATE"),
        QStringLiteral(" if @@error<>0 begin select id=-1  end "),
        QStringLiteral(" select id=0 "),
    };
    db::Connection master;
    master.open(connectionParams(ctx, QStringLiteral("master")));
    const db::ResultSet rows = master.query(batch.join(QStringLiteral("\r\n")));
    if (rows.rowCount() == 0 || rows.value(0, u"id").toInt() != 0) {
        ctx.io.err << QStringLiteral("数据恢复失败!") << '\n';
        return ExitFailed;
    }
    ctx.io.out << QStringLiteral("数据恢复成功: %1").arg(file) << '\n';
    return ExitOk;
}

int cmdConfig(Context& ctx) {
    const QString sub = ctx.line.positional.value(1);
    if (sub == u"show") {
        allowOnly(ctx.line, {}, 1);
        const SysParams sys = readSys(ctx);
        ctx.io.out << "DBServer=" << sys.dbServer << '\n'
                   << "DBName=" << sys.dbName << '\n'
                   << "PWD=" << (sys.pwd.isEmpty() ? QString() : QStringLiteral("******")) << '\n';
        return ExitOk;
    }
    if (sub != u"set")
        throw UsageError{QStringLiteral("config 后面应为 show 或 set")};
    allowOnly(ctx.line, {"--server", "--db", "--password"}, 1);
    if (!ctx.line.has("--server") && !ctx.line.has("--db") && !ctx.line.has("--password"))
        throw UsageError{QStringLiteral("config set 需要 --server、--db 或 --password")};
    SysParams sys;
    if (ReadSysParams(ctx.sysFile(), sys) != ParamFileStatus::Ok)
        sys = {};
    sys.dbServer = ctx.line.value("--server", sys.dbServer).trimmed();
    sys.dbName = ctx.line.value("--db", sys.dbName).trimmed();
    sys.pwd = ctx.line.value("--password", sys.pwd).trimmed();
    if (sys.dbServer.isEmpty() || sys.dbName.isEmpty())
        throw UsageError{QStringLiteral("服务器名和数据库名不能为空")};
    WriteSysParams(ctx.sysFile(), sys);
    ctx.io.out << QStringLiteral("设置参数成功: %1").arg(ctx.sysFile()) << '\n';
    return ExitOk;
}

int cmdPasswd(Context& ctx) {
    allowOnly(ctx.line, {"--password"}, 1);
    const QString code = ctx.line.positional.at(1).trimmed();
    const QString password =
        (ctx.line.has("--password") ? ctx.line.value("--password") : ctx.io.in.readLine()).trimmed();
    if (password.size() > 20)
        throw UsageError{QStringLiteral("密码不能超过20个字符")};
    db::Connection connection;
    connection.open(connectionParams(ctx));
    const qint64 changed = connection.execute(QStringLiteral("UPDATE tUser SET cPWD=? WHERE cUCode=?"),
                                              {EncryptPassword(password), code});
    if (changed == 0) {
        ctx.io.err << QStringLiteral("对不起,该用户编码不存在! %1").arg(code) << '\n';
        return ExitFailed;
    }
    ctx.io.out << QStringLiteral("已设置用户 %1 的密码").arg(code) << '\n';
    return ExitOk;
}

int cmdDemo(Context& ctx) {
    allowOnly(ctx.line, {"--vehicles", "--seed"}, 0);
    const int vehicles = intOption(ctx.line, "--vehicles", 200, 1);
    const int seed = intOption(ctx.line, "--seed", 1, 0);
    db::Connection connection;
    connection.open(connectionParams(ctx));
    const qint64 before = connection.query(QStringLiteral("SELECT COUNT(*) FROM tblcar")).integer(0, 0);
    if (before > 0) {
        ctx.io.err << QStringLiteral("数据库中已有 %1 份车辆档案,演示数据只装入空的数据库").arg(before)
                   << '\n';
        return ExitRefused;
    }
    QElapsedTimer timer;
    timer.start();
    generateDemoFleet(connection, vehicles, quint32(seed));
    ctx.io.out << QStringLiteral("已装入 %1 辆车的演示数据 (种子 %2, %3 ms)")
                      .arg(vehicles)
                      .arg(seed)
                      .arg(timer.elapsed())
               << '\n';
    return ExitOk;
}

} // namespace

QString usage() {
    return QStringLiteral(
        "用法: tarvo-db <命令> [选项]\n"
        "\n"
        "命令:\n"
        "  init [--name CLGL] [--admin-password P] [--password SA]\n"
        "        在程序目录的 data/ 下建立数据库(不覆盖已有的数据库),写入 Sys.dll\n"
        "  sql \"T-SQL\" [--csv | --xls FILE]\n"
        "        执行一条语句并打印结果(表格;--csv 逗号分隔;--xls 写入 Excel 文件)\n"
        "        以 - 开头的语句(如 -- 注释)写在 -- 之后: tarvo-db sql -- \"-- 注释 ...\"\n"
        "  backup FILE           备份数据库到 FILE(覆盖 FILE)\n"
        "  restore FILE          用备份文件 FILE 恢复数据库;坏文件不会改动数据库\n"
        "  config show           显示 Sys.dll 的连接参数\n"
        "  config set [--server S] [--db NAME] [--password P]\n"
        "                        修改 Sys.dll 的连接参数\n"
        "  passwd CODE [--password P]\n"
        "        设置用户 CODE 的登录密码(没有 --password 时从标准输入读一行)\n"
        "  demo [--vehicles N] [--seed S]\n"
        "        向空数据库装入演示车队(默认 200 辆,种子 1)\n"
        "\n"
        "所有命令都接受 --dir FOLDER: 程序目录(默认为 tarvo-db 所在目录)。\n"
        "\n"
        "退出码: 0 成功; 1 命令行错误; 2 数据库或文件出错; 3 拒绝覆盖(数据库已存在,或已有车辆档案)\n");
}

int run(const QStringList& arguments, const QString& programDir, Streams io) {
    db::initialiseDatabaseLayer();
    try {
        Context ctx{parse(arguments), programDir, io};
        if (ctx.line.has("--help") || ctx.line.has("-h")) {
            io.out << usage();
            return ExitOk;
        }
        if (ctx.line.positional.isEmpty())
            throw UsageError{QStringLiteral("缺少命令")};
        if (ctx.line.has("--dir"))
            ctx.folder = ctx.line.value("--dir");
        ctx.folder = QDir(ctx.folder).absolutePath();
        const QString command = ctx.line.positional.first();
        using Handler = int (*)(Context&);
        static const QHash<QString, Handler> handlers = {
            {"init", cmdInit},     {"sql", cmdSql},       {"backup", cmdBackup}, {"restore", cmdRestore},
            {"config", cmdConfig}, {"passwd", cmdPasswd}, {"demo", cmdDemo},
        };
        const Handler handler = handlers.value(command);
        if (!handler)
            throw UsageError{QStringLiteral("未知命令 %1").arg(command)};
        return handler(ctx);
    } catch (const UsageError& e) {
        io.err << e.message << "\n\n" << usage();
        return ExitUsage;
    } catch (const Error& e) {
        io.err << e.message() << '\n';
        return ExitFailed;
    }
}

} // namespace tarvo::dbtool
