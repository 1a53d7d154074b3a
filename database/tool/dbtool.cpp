/*
 * Implements the tarvo-db command-line tool. run parses the arguments into a CommandLine, resolves
 * the program folder and dispatches on the first positional word to one cmd handler, which writes
 * to the Streams held in Context. Handlers check their options and argument count with allowOnly,
 * and most read the connection parameters from Sys.dll in the program folder before opening a
 * Connection. Usage mistakes are thrown as UsageError and become the usage text with ExitUsage;
 * database and file errors are thrown as Error and become ExitFailed.
 */
#include "database/tool/dbtool.h"

#include "database/engine/connection.h"
#include "database/engine/pg_engine.h"
#include "database/engine/sqlite_engine.h"
#include "database/procedures/procedures.h"
#include "database/schema/schema.h"
#include "database/tool/output.h"
#include "database/tool/quillet.h"
#include "platform/text/error.h"
#include "platform/text/paramfile.h"
#include "platform/text/password.h"
#include "platform/text/privatefiles.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTextStream>
#include <QUrl>

#include <sqlite3.h>

namespace tarvo::dbtool {

namespace {

// Options that take a value, either as the next argument or after '=' in the same argument; parse
// rejects any other dash-word unless it is listed in kFlags.
const QStringList kValueOptions = {"--dir",
                                   "--name",
                                   "--admin-password",
                                   "--admin-password-file",
                                   "--password",
                                   "--password-file",
                                   "--old-password",
                                   "--server",
                                   "--db",
                                   "--xls",
                                   "--vehicles",
                                   "--seed",
                                   "--port",
                                   "--listen",
                                   "--from"};
// Options that take no value; writing one of them with an inline value, such as --csv=x, falls
// through to the unknown-option error.
const QStringList kFlags = {"--csv", "--help", "-h"};

// Thrown for command-line mistakes; run catches it and prints the message followed by the usage
// text.
struct UsageError {
    QString message;
};

struct CommandLine {
    QStringList positional; // the command first
    // Keyed by option name, with an empty value for flags; a repeated option keeps only its last
    // value, since insert replaces the earlier one.
    QHash<QString, QString> options;

    bool has(const QString& name) const { return options.contains(name); }
    QString value(const QString& name, const QString& fallback = {}) const {
        return options.value(name, fallback);
    }
};

// Splits arguments into positional words and options. Example: {"sql", "--csv", "select 1"} gives
// positional {"sql", "select 1"} and options {--csv: ""}, while {"--dir=/x", "init"} gives --dir
// "/x" and positional {"init"}.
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
        // eq must be above 0, so a word that begins with '=' is not split into an empty option
        // name.
        const bool inlineValue = eq > 0;
        const QString name = inlineValue ? arg.left(eq) : arg;
        // Whether an option is known depends only on the part before '=', so a known option whose
        // inline value contains blanks, such as --dir=/a b, still counts as an option.
        const bool known = kFlags.contains(name) || kValueOptions.contains(name);
        // A statement may start with "-" (a "--" comment): a text with blanks is never an option.
        if (optionsEnded || !arg.startsWith(u'-') || arg == u"-" ||
            (!known && arg.contains(QRegularExpression(QStringLiteral("\\s"))))) {
            // A lone '-' stays positional, and so does an unknown dash-word containing whitespace;
            // an unknown dash-word without whitespace, such as -x, goes on to the unknown-option
            // error.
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
                // The next argument becomes the value even when it starts with '-', so --password
                // -abc sets the password to -abc.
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

// --dir is allowed for every command because run handles it. positionals counts the words after
// the command: sql passes 1, so both a missing statement and a second one fail. run only
// dispatches when positional is non-empty, so first() always has an element.
void allowOnly(const CommandLine& line, const QStringList& allowed, int positionals) {
    for (auto it = line.options.cbegin(); it != line.options.cend(); ++it) {
        if (it.key() != u"--dir" && !allowed.contains(it.key()))
            throw UsageError{QStringLiteral("命令 %1 不接受选项 %2").arg(line.positional.first(), it.key())};
    }
    if (line.positional.size() - 1 != positionals)
        throw UsageError{QStringLiteral("命令 %1 的参数个数不对").arg(line.positional.first())};
}

// Returns fallback when the option is absent. Otherwise the value must parse as an int and be at
// least minimum, so --vehicles 0 with a minimum of 1 is a usage error, and so is an empty inline
// value.
int intOption(const CommandLine& line, const QString& name, int fallback, int minimum) {
    if (!line.has(name))
        return fallback;
    bool ok = false;
    const int value = line.value(name).toInt(&ok);
    if (!ok || value < minimum)
        throw UsageError{QStringLiteral("选项 %1 需要不小于 %2 的整数").arg(name).arg(minimum)};
    return value;
}

// Makes a SQL string literal by doubling each single quote: O'Brien becomes 'O''Brien'. backup and
// restore use it for the file paths they paste into their statements.
QString quoted(const QString& text) {
    QString inner = text;
    inner.replace(u'\'', QStringLiteral("''"));
    return u'\'' + inner + u'\'';
}

struct Context {
    CommandLine line;
    QString folder; // program folder
    Streams io;

    // Sys.dll in the program folder holds the connection parameters: the server, the database name
    // and the sa password.
    QString sysFile() const { return QDir(folder).filePath(QStringLiteral("Sys.dll")); }
};

// A missing file and a malformed file both throw Error. checkName is false only for config show,
// so it can print a file whose database name checkDatabaseName would reject.
SysParams readSys(const Context& ctx, bool checkName = true) {
    SysParams params;
    switch (ReadSysParams(ctx.sysFile(), params)) {
    case ParamFileStatus::Ok:
        if (checkName)
            db::checkDatabaseName(params.dbName);
        return params;
    case ParamFileStatus::Missing:
        throw Error(
            QStringLiteral("对不起,数据库连接参数文件不存在: %1 (先运行 tarvo-db init)").arg(ctx.sysFile()));
    case ParamFileStatus::Malformed:
        // Malformed breaks out of the switch to the throw below, and so would any status the
        // switch does not name.
        break;
    }
    throw Error(QStringLiteral("对不起,数据库连接参数文件格式错误: %1").arg(ctx.sysFile()));
}

QString dataDir(const Context& ctx) {
    return QDir(ctx.folder).filePath(QStringLiteral("data"));
}

// An empty database argument means the name stored in Sys.dll; backup and restore pass master to
// reach the server-wide database instead. For a non-server engine, settleLogin runs against the
// data folder first.
db::ConnectionParams connectionParams(const Context& ctx, const QString& database = {}) {
    const SysParams sys = readSys(ctx);
    // Only the server name decides the engine here, so the other fields are left empty.
    if (!db::isServerEngine({sys.dbServer, {}, {}, {}}))
        db::settleLogin(dataDir(ctx), sys.pwd); // a password change that was interrupted
    return {sys.dbServer.trimmed(), database.isEmpty() ? sys.dbName.trimmed() : database, sys.pwd,
            dataDir(ctx)};
}

// One line from the password file ("-": standard input), without its line end.
QString readPasswordLine(Context& ctx, const QString& file, QFile* opened) {
    // Reading standard input ignores opened, so two calls with '-' read two successive lines of
    // input.
    if (file == u"-")
        return ctx.io.in.readLine();
    // The file is opened only on the first call and then kept open in opened. Successive calls on
    // one QFile therefore return successive lines, which is how config set reads the current
    // password and then the new one.
    if (!opened->isOpen()) {
        opened->setFileName(file);
        if (!opened->open(QIODevice::ReadOnly | QIODevice::Text))
            throw Error(QStringLiteral("无法读取密码文件 %1: %2").arg(file, opened->errorString()));
    }
    QByteArray line = opened->readLine();
    // Strips both LF and CRLF endings; at end of file the result is an empty string.
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}

// A password given as --NAME-file FILE (one line; "-" reads standard input) or, visibly to every
// local account in the process list, as --NAME P.
QString passwordOption(Context& ctx, const QString& name) {
    // When neither the option nor its -file form is given, the result is an empty password.
    const QString fileOption = name + QStringLiteral("-file");
    if (ctx.line.has(name) && ctx.line.has(fileOption))
        throw UsageError{QStringLiteral("%1 和 %2 只能选一个").arg(name, fileOption)};
    if (!ctx.line.has(fileOption))
        return ctx.line.value(name);
    QFile file;
    return readPasswordLine(ctx, ctx.line.value(fileOption), &file);
}

// Creates the database, its schema and first rows on a PostgreSQL server (dropped again when any
// step fails), and points Sys.dll at it.
int initOnServer(Context& ctx, const db::ConnectionParams& params, const QString& adminPassword) {
    // The backup folder is created before the database, because seedDatabase stores its native
    // path.
    const QString backupDir = QDir(ctx.folder).filePath(QStringLiteral("backup"));
    makePrivateDir(backupDir);
    // Refusing here, before createDatabase, leaves an existing database untouched and reports
    // ExitRefused.
    if (db::serverDatabaseExists(params)) {
        ctx.io.err
            << QStringLiteral("数据库已存在,不会覆盖: %1 (服务器 %2)").arg(params.database, params.server)
            << '\n';
        return ExitRefused;
    }
    // createDatabase is outside the try: if it throws, there is no new database yet to drop.
    db::Connection::createDatabase(params);
    try {
        db::Connection connection;
        connection.open(params);
        createSchema(connection);
        seedDatabase(connection,
                     {EncryptPassword(adminPassword.trimmed()), QDir::toNativeSeparators(backupDir)});
    } catch (...) {
        db::dropServerDatabase(params); // a half-made database would make every later init refuse
        throw;
    }
    // Sys.dll is written only after the database is complete, so a failed init leaves the previous
    // parameters in place.
    WriteSysParams(ctx.sysFile(), {params.server, params.database, params.password});
    ctx.io.out << QStringLiteral("已在服务器 %1 上创建数据库 %2").arg(params.server, params.database) << '\n'
               << QStringLiteral("已写入 %1").arg(ctx.sysFile()) << '\n';
    return ExitOk;
}

// Takes the name from --db or --name (default CLGL) and reads both passwords. A server name that
// isServerEngine recognises goes to initOnServer; otherwise an embedded file is created under
// data/ with server (local).
int cmdInit(Context& ctx) {
    allowOnly(ctx.line,
              {"--name", "--db", "--server", "--admin-password", "--admin-password-file", "--password",
               "--password-file"},
              0);
    if (ctx.line.has("--name") && ctx.line.has("--db"))
        throw UsageError{QStringLiteral("--name 和 --db 只能选一个")};
    const QString name =
        ctx.line.value(ctx.line.has("--db") ? "--db" : "--name", QStringLiteral("CLGL")).trimmed();
    // master is refused in any letter case, because backup and restore connect to a database by
    // that name.
    if (!db::isPlainDatabaseName(name) || name.compare(u"master", Qt::CaseInsensitive) == 0)
        throw UsageError{QStringLiteral("数据库名 '%1' 必须是一个普通标识符(字母、数字、下划线)").arg(name)};
    const QString saPassword = passwordOption(ctx, QStringLiteral("--password"));
    const QString adminPassword = passwordOption(ctx, QStringLiteral("--admin-password"));
    // The limit counts the untrimmed text, while the value encrypted for Admin is trimmed.
    if (adminPassword.size() > 20)
        throw UsageError{QStringLiteral("密码不能超过20个字符")};
    const QString server = ctx.line.value("--server", QStringLiteral("(local)")).trimmed();
    if (server.isEmpty())
        throw UsageError{QStringLiteral("服务器名不能为空")};
    if (db::isServerEngine({server, {}, {}, {}}))
        return initOnServer(ctx, {server, name, saPassword, dataDir(ctx)}, adminPassword);

    const QString dataDir = QDir(ctx.folder).filePath(QStringLiteral("data"));
    // databaseFile finds an existing file for the name; when there is none, the new file is
    // name.db in data/, the same rule embeddedDatabasePath follows.
    const QString existing = db::databaseFile(dataDir, name);
    const QString file = existing.isEmpty() ? QDir(dataDir).filePath(name + QStringLiteral(".db")) : existing;
    if (!existing.isEmpty()) {
        ctx.io.err << QStringLiteral("数据库已存在,不会覆盖: %1").arg(file) << '\n';
        return ExitRefused;
    }
    const QString backupDir = QDir(ctx.folder).filePath(QStringLiteral("backup"));
    makePrivateDir(backupDir);

    const db::ConnectionParams params{QStringLiteral("(local)"), name, saPassword, dataDir};
    db::Connection::createDatabase(params);
    try {
        db::Connection connection;
        connection.open(params);
        createSchema(connection);
        seedDatabase(connection,
                     {EncryptPassword(adminPassword.trimmed()), QDir::toNativeSeparators(backupDir)});
        // Closing inside the try means that a failure while closing also reaches the cleanup
        // below.
        connection.close();
    } catch (...) {
        // A half-made database would make every later init refuse: remove it.
        for (const char* suffix : {"", "-wal", "-shm"})
            QFile::remove(file + QLatin1String(suffix));
        // The original error is rethrown after the cleanup, so run still reports it and exits with
        // ExitFailed.
        throw;
    }

    WriteSysParams(ctx.sysFile(), {params.server, params.database, params.password});
    ctx.io.out << QStringLiteral("已创建数据库 %1").arg(file) << '\n'
               << QStringLiteral("已写入 %1").arg(ctx.sysFile()) << '\n';
    return ExitOk;
}

// Runs the one positional statement against the Sys.dll database. A statement that returns no
// columns, such as an UPDATE, prints nothing. Otherwise the result goes to an Excel file, to CSV,
// or to a table on standard output.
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
        // The --xls path is made absolute so the message names exactly where the file was written.
        const QString file = QFileInfo(ctx.line.value("--xls")).absoluteFilePath();
        writeXls(file, rows);
        ctx.io.out << QStringLiteral("已导出 %1 行到 %2").arg(rows.rowCount()).arg(file) << '\n';
    } else if (ctx.line.has("--csv"))
        writeCsv(ctx.io.out, rows);
    else
        writeTable(ctx.io.out, rows);
    return ExitOk;
}

// Connects to master rather than the target database and sends BACKUP DATABASE ... WITH INIT,
// naming the Sys.dll database and the absolute file. The database name is pasted in unquoted;
// readSys has already checked it with checkDatabaseName.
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

// Sends one batch to master that takes the database offline, restores it from the file with
// REPLACE and brings it back online. After each step, an error selects id=-1; the batch ends with
// select id=0. Success is judged from the id column of the first row returned.
int cmdRestore(Context& ctx) {
    allowOnly(ctx.line, {}, 1);
    const QString file = QFileInfo(ctx.line.positional.at(1).trimmed()).absoluteFilePath();
    // Checking that the file exists first gives a plain message without contacting the server.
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
    // positional.value(1) is empty when no subcommand follows, which leads to the show-or-set
    // usage error.
    const QString sub = ctx.line.positional.value(1);
    if (sub == u"show") {
        allowOnly(ctx.line, {}, 1);
        const SysParams sys = readSys(ctx, false);
        ctx.io.out << "DBServer=" << sys.dbServer << '\n'
                   << "DBName=" << sys.dbName << '\n'
                   << "PWD=" << (sys.pwd.isEmpty() ? QString() : QStringLiteral("******")) << '\n';
        return ExitOk;
    }
    if (sub != u"set")
        throw UsageError{QStringLiteral("config 后面应为 show 或 set")};
    allowOnly(ctx.line, {"--server", "--db", "--password", "--password-file", "--old-password"}, 1);
    const bool changePassword = ctx.line.has("--password") || ctx.line.has("--password-file");
    if (!ctx.line.has("--server") && !ctx.line.has("--db") && !changePassword)
        throw UsageError{QStringLiteral("config set 需要 --server、--db 或 --password-file")};
    SysParams sys;
    // A missing or malformed Sys.dll starts from empty fields, so config set can create the file
    // as long as both --server and --db are given.
    if (ReadSysParams(ctx.sysFile(), sys) != ParamFileStatus::Ok)
        sys = {};
    db::settleLogin(dataDir(ctx), sys.pwd); // a password change that was interrupted
    sys.dbServer = ctx.line.value("--server", sys.dbServer).trimmed();
    sys.dbName = ctx.line.value("--db", sys.dbName).trimmed();
    if (sys.dbServer.isEmpty() || sys.dbName.isEmpty())
        throw UsageError{QStringLiteral("服务器名和数据库名不能为空")};
    if (!db::isPlainDatabaseName(sys.dbName) || sys.dbName.compare(u"master", Qt::CaseInsensitive) == 0)
        throw UsageError{QStringLiteral("数据库名 '%1' 必须是一个普通标识符(字母、数字、下划线,不以数字开头)")
                             .arg(sys.dbName)};
    // Without a password change only the file is rewritten, and the stored sa password is kept.
    if (!changePassword) {
        WriteSysParams(ctx.sysFile(), sys);
        ctx.io.out << QStringLiteral("设置参数成功: %1").arg(ctx.sysFile()) << '\n';
        return ExitOk;
    }
    // The sa login and Sys.dll change together: the current password is required.
    QString oldPassword, newPassword;
    // With one file, its first line is the current password and its second line the new one; with
    // '-', both come from standard input in that order.
    if (ctx.line.has("--password-file")) {
        if (ctx.line.has("--password") || ctx.line.has("--old-password"))
            throw UsageError{QStringLiteral("--password-file 不能与 --password、--old-password 同用")};
        QFile file;
        oldPassword = readPasswordLine(ctx, ctx.line.value("--password-file"), &file);
        newPassword = readPasswordLine(ctx, ctx.line.value("--password-file"), &file);
    } else {
        if (!ctx.line.has("--old-password"))
            throw UsageError{QStringLiteral("修改 sa 密码需要当前的密码(--password-file 或 --old-password)")};
        oldPassword = ctx.line.value("--old-password");
        newPassword = ctx.line.value("--password");
    }
    newPassword = newPassword.trimmed(); // as the connection dialog writes it
    // params carry the old password, so the change goes through the current login. The lambda that
    // rewrites Sys.dll, with sys.pwd already set to the new password, is handed to
    // changeLoginPassword.
    const db::ConnectionParams params{sys.dbServer, sys.dbName, oldPassword, dataDir(ctx)};
    sys.pwd = newPassword;
    db::Connection::changeLoginPassword(params, newPassword, [&] { WriteSysParams(ctx.sysFile(), sys); });
    ctx.io.out << QStringLiteral("已修改 sa 密码并写入 %1").arg(ctx.sysFile()) << '\n';
    return ExitOk;
}

// Sets an application user's password in tUser, encrypted the same way init encrypts Admin's. The
// password comes from --password or from one line of standard input, trimmed. An unknown user code
// updates no rows and returns ExitFailed.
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

// The end of a check: "完好" when nothing was found, else each problem and the conclusion.
int verdict(Context& ctx, const QStringList& problems, const QString& conclusion) {
    if (problems.isEmpty()) {
        ctx.io.out << QStringLiteral("结论: 完好。") << '\n';
        return ExitOk;
    }
    for (const QString& p : problems)
        ctx.io.out << QStringLiteral("  ") << p << '\n';
    ctx.io.out << conclusion << '\n';
    return ExitFailed;
}

// A database on a server: the server keeps its pages whole; what is checked is that it is a
// database of this system (marker, schema version) with every table and column of the schema.
int checkOnServer(Context& ctx, const db::ConnectionParams& params) {
    ctx.io.out << QStringLiteral("数据库 %1 (服务器 %2)").arg(params.database, params.server) << '\n';
    QStringList problems;
    try {
        db::Connection connection;
        connection.open(params);
        // Each table is probed with a query that selects all of its schema columns but matches no
        // rows, so a missing table or column surfaces as an Error without reading data. Problems
        // are collected table by table rather than stopping at the first.
        for (const auto& [table, columns] : db::schemaShape().tables) {
            try {
                connection.query(
                    QStringLiteral("SELECT %1 FROM %2 WHERE 1=0").arg(columns.join(u','), table));
            } catch (const Error& e) {
                problems << QStringLiteral("表 %1: %2").arg(table, e.message());
            }
        }
        // The version line is printed only when every table passed.
        if (problems.isEmpty())
            ctx.io.out << QStringLiteral("  结构: 版本 %1,表和列齐全。").arg(db::schemaVersion(connection))
                       << '\n';
    } catch (const Error& e) {
        // A failure to connect, or one from schemaShape or schemaVersion, ends the check with that
        // single message.
        problems << e.message();
    }
    return verdict(ctx, problems, QStringLiteral("结论: 有问题。"));
}

// integrity_check (with the engine's collation, which the sqlite3 shell lacks), application id and
// schema, reported in plain words.
int cmdCheck(Context& ctx) {
    // With a FILE argument, that file is checked. Otherwise the configured database is checked: on
    // a server through checkOnServer, or as an embedded file once loginAccepts confirms the sa
    // password. The expected positional count follows what was given, so both check and check FILE
    // pass.
    allowOnly(ctx.line, {}, ctx.line.positional.size() > 1 ? 1 : 0);
    QString file, shown;
    if (ctx.line.positional.size() > 1) {
        file = QFileInfo(ctx.line.positional.at(1)).absoluteFilePath();
        if (!QFileInfo(file).isFile())
            throw Error(QStringLiteral("对不起,文件不存在: %1").arg(file));
        shown = file;
    } else if (db::isServerEngine(connectionParams(ctx))) {
        return checkOnServer(ctx, connectionParams(ctx));
    } else {
        const db::ConnectionParams params = connectionParams(ctx);
        // The password is tested before the file is read, so a wrong Sys.dll password is refused
        // just as a connection would refuse it.
        if (!db::loginAccepts(params.dataDir, params.password))
            throw Error(QStringLiteral("Login failed for user 'sa'."));
        file = db::databaseFile(params.dataDir, params.database);
        if (file.isEmpty())
            throw Error(QStringLiteral("数据库 %1 不存在于 %2").arg(params.database, params.dataDir));
        shown = QStringLiteral("数据库 %1 (%2)").arg(params.database, file);
    }
    QStringList problems;
    QByteArray now;
    sqlite3* handle = nullptr;
    // The guard closes the handle whenever cmdCheck returns or throws after this point.
    auto closer = qScopeGuard([&] { db::closeSqlite(handle); });
    try {
        // The path goes into a file: URI with mode=ro. Percent-encoding everything except slashes
        // keeps characters such as spaces, '?' or '#' in the name from being read as URI syntax.
        handle = db::openSqlite(
            QStringLiteral("file:%1?mode=ro").arg(QString::fromUtf8(QUrl::toPercentEncoding(file, "/"))),
            SQLITE_OPEN_READONLY, &now);
        // integrity_check(20) stops listing after 20 problems; an undamaged database returns the
        // single row ok, which the comparison below tests for.
        db::Statement check(handle, QStringLiteral("PRAGMA integrity_check(20)"));
        QStringList lines;
        while (check.step())
            lines << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(check.get(), 0)));
        if (lines != QStringList{QStringLiteral("ok")}) {
            problems << QStringLiteral("完整性检查发现损坏(最多列出20处):");
            for (const QString& l : lines)
                problems << QStringLiteral("    ") + l;
        }
    } catch (const Error& e) {
        problems << QStringLiteral("文件不能作为数据库读取: ") + e.message();
    }
    ctx.io.out << shown << '\n';
    if (problems.isEmpty()) {
        ctx.io.out << QStringLiteral("  完整性检查: 通过,页面、记录和索引没有发现损坏。") << '\n';
        // The application id and the schema are examined only when integrity passed, which also
        // means the handle opened. A file with a different id is reported as not belonging to this
        // system, and its schema is not checked.
        if (db::scalarInt(handle, QStringLiteral("PRAGMA application_id")) != db::kApplicationId)
            problems << QStringLiteral("这不是本系统的数据库文件。");
        else {
            try {
                db::checkSchemaShape(handle, QStringLiteral("文件"));
                ctx.io.out << QStringLiteral("  结构: 版本 %1,表、列和视图齐全。")
                                  .arg(db::scalarInt(handle, QStringLiteral("PRAGMA user_version")))
                           << '\n';
            } catch (const Error& e) {
                problems << e.message();
            }
        }
    }
    return verdict(
        ctx, problems,
        QStringLiteral("结论: 有问题。请不要再向其中写入数据;用 tarvo-db restore 从最近的好备份恢复"
                       "(tarvo-db safety-copies 列出恢复前自动保存的副本)。"));
}

// Lists the copies db::safetyCopies returns for the configured database, each with its
// modification time, its size in MB to one decimal place, and its path. For example, 3,670,016
// bytes prints as 3.5 MB.
int cmdSafetyCopies(Context& ctx) {
    allowOnly(ctx.line, {}, 0);
    const db::ConnectionParams params = connectionParams(ctx);
    const QFileInfoList copies = db::safetyCopies(params.dataDir, params.database);
    if (copies.isEmpty()) {
        ctx.io.out << QStringLiteral("数据库 %1 还没有恢复前的安全副本。").arg(params.database) << '\n';
        return ExitOk;
    }
    ctx.io.out << QStringLiteral("数据库 %1 恢复前的安全副本(最新的在最后,保留最近5份):").arg(params.database)
               << '\n';
    for (const QFileInfo& copy : copies)
        ctx.io.out << copy.lastModified().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) << "  "
                   << QString::number(copy.size() / 1024.0 / 1024.0, 'f', 1) << " MB  "
                   << copy.absoluteFilePath() << '\n';
    ctx.io.out << QStringLiteral("用 tarvo-db restore <副本> 可以恢复其中任何一份。") << '\n';
    return ExitOk;
}

// Loads a generated fleet only into a database whose tblcar has no rows. --vehicles must be at
// least 1 and --seed at least 0; the load time is printed in milliseconds.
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

// remove takes no options. install gathers the folder, the Quillet program (from --from, or by
// default quillet-dist/Quillet beside this executable), the port, the database name and the
// passwords into a QuilletInstall for installQuillet.
int cmdQuillet(Context& ctx) {
    const QString sub = ctx.line.positional.value(1);
    if (sub == u"remove") {
        allowOnly(ctx.line, {}, 1);
        return removeQuillet(ctx.folder, ctx.io);
    }
    if (sub != u"install")
        throw UsageError{QStringLiteral("quillet 后面应为 install 或 remove")};
    allowOnly(ctx.line,
              {"--port", "--db", "--password", "--password-file", "--admin-password", "--admin-password-file",
               "--listen", "--from"},
              1);
    QuilletInstall install;
    install.folder = ctx.folder;
    install.quilletFile = QFileInfo(ctx.line.value("--from", QCoreApplication::applicationDirPath() +
                                                                 QStringLiteral("/quillet-dist/Quillet")))
                              .absoluteFilePath();
    // intOption enforces the lower bound of 1 and the check below enforces the upper bound, so
    // accepted ports run from 1 to 65535.
    install.port = intOption(ctx.line, "--port", DefaultPrivatePort, 1);
    if (install.port > 65535)
        throw UsageError{QStringLiteral("端口应在 1 到 65535 之间")};
    install.database = ctx.line.value("--db", QStringLiteral("CLGL")).trimmed();
    if (!db::isPlainDatabaseName(install.database) ||
        install.database.compare(u"master", Qt::CaseInsensitive) == 0)
        throw UsageError{
            QStringLiteral("数据库名 '%1' 必须是一个普通标识符(字母、数字、下划线)").arg(install.database)};
    install.saPassword =
        passwordOption(ctx, QStringLiteral("--password")).trimmed(); // as the dialog writes it
    // Unlike init, an empty sa password is refused here before anything is installed.
    if (install.saPassword.isEmpty())
        throw UsageError{
            QStringLiteral("需要 sa 的密码 (--password-file FILE): PostgreSQL 不接受空密码登录")};
    install.adminPassword = passwordOption(ctx, QStringLiteral("--admin-password"));
    install.listen = ctx.line.value("--listen");
    return installQuillet(install, ctx.io);
}

} // namespace

// The help text, shown for --help or -h and after every usage error.
QString usage() {
    return QStringLiteral(
        "用法: tarvo-db <命令> [选项]\n"
        "\n"
        "命令:\n"
        "  init [--name CLGL] [--password-file FILE] [--admin-password-file FILE]\n"
        "        在程序目录的 data/ 下建立数据库(不覆盖已有的数据库),写入 Sys.dll。\n"
        "        sa 密码和 Admin 的密码各从 FILE 的第一行读(FILE 为 - 时从标准输入读一行);\n"
        "        同一安装的第二个数据库须给出已有的 sa 密码\n"
        "  init --server HOST[:PORT] --db NAME --password-file FILE [--admin-password-file FILE]\n"
        "        在 PostgreSQL 服务器上建立数据库(以 sa 登录,sa 须为超级用户),写入 Sys.dll\n"
        "  sql \"T-SQL\" [--csv | --xls FILE]\n"
        "        执行一条语句并打印结果(表格;--csv 逗号分隔;--xls 写入 Excel 文件)\n"
        "        以 - 开头的语句(如 -- 注释)写在 -- 之后: tarvo-db sql -- \"-- 注释 ...\"\n"
        "  backup FILE           备份数据库到 FILE(覆盖 FILE)\n"
        "  restore FILE          用备份文件 FILE 恢复数据库;坏文件不会改动数据库\n"
        "  check [FILE]          检查数据库(或备份文件 FILE)是否完好,用平实的话报告\n"
        "  safety-copies         列出恢复前自动保存的安全副本(保留最近5份)\n"
        "  config show           显示 Sys.dll 的连接参数\n"
        "  config set [--server S] [--db NAME] [--password-file FILE]\n"
        "        修改 Sys.dll 的连接参数。--password-file 同时修改 sa 登录的密码:\n"
        "        FILE 第一行为当前密码,第二行为新密码(- 为标准输入)\n"
        "  passwd CODE           设置用户 CODE 的登录密码(从标准输入读一行)\n"
        "  demo [--vehicles N] [--seed S]\n"
        "        向空数据库装入演示车队(默认 200 辆,种子 1)\n"
        "  quillet install [--port 15432] [--db CLGL] --password-file FILE [--admin-password-file FILE]\n"
        "                  [--listen ADDRESSES] [--from QUILLET]\n"
        "        把 Quillet 装入 data/binn/, 在 data/pgdata 建立私有的 PostgreSQL 数据库集群并启动服务器,\n"
        "        用 init --server 建立数据库, Sys.dll 指向 127.0.0.1:PORT。--listen '*' 让其他工作站连接;\n"
        "        已有的集群和数据库原样沿用\n"
        "  quillet remove        结束 Quillet 和服务器, 删除 data/binn/Quillet 及其自动启动项,\n"
        "        Sys.dll 改回 (local); data/pgdata 原样保留\n"
        "\n"
        "所有命令都接受 --dir FOLDER: 程序目录(默认为 tarvo-db 所在目录)。\n"
        "\n"
        "警告: 仍然接受在命令行上直接给出密码(init 的 --password P 和 --admin-password P,\n"
        "config set 的 --password 新密码 --old-password 当前密码,passwd 的 --password P),\n"
        "但命令行对本机所有用户可见(ps, /proc/<pid>/cmdline),请改用密码文件或标准输入。\n"
        "\n"
        "退出码: 0 成功; 1 命令行错误; 2 数据库或文件出错(check: 发现问题); 3 "
        "拒绝覆盖(数据库已存在,或已有车辆档案)\n");
}

// --help or -h anywhere takes precedence even over an unknown command, but an unknown option still
// fails first in parse. --dir replaces programDir, and a relative folder is resolved against the
// current directory.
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
        // Each handler receives the Context and returns the exit code. For an unlisted command,
        // value() returns a null handler, which becomes a usage error.
        static const QHash<QString, Handler> handlers = {
            {"init", cmdInit},       {"sql", cmdSql},       {"backup", cmdBackup},
            {"restore", cmdRestore}, {"config", cmdConfig}, {"passwd", cmdPasswd},
            {"demo", cmdDemo},       {"check", cmdCheck},   {"safety-copies", cmdSafetyCopies},
            {"quillet", cmdQuillet},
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
