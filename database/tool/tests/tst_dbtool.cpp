// tarvo-db commands on real database files in a temporary program folder.

#include "database/engine/connection.h"
#include "database/tool/dbtool.h"
#include "platform/text/paramfile.h"
#include "testsupport/files.h"
#include "testsupport/testengine.h"
#include "toolrun.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <ctime>

using namespace tarvo;
using namespace tarvo::dbtool;
using tarvo::dbtool::toolrun::Run;
using tarvo::dbtool::toolrun::runTool;

namespace {

void writeText(const QString& path, const QByteArray& bytes) {
    tarvo::test::writeFile(path, bytes);
}

QByteArray readFile(const QString& path) {
    return tarvo::test::readFile(path);
}

} // namespace

// Runs tarvo-db commands in-process against a fresh program folder per test function, and for a
// few checks starts the built tool as a separate process; the server tests share one PostgreSQL
// test server.
class TestDbTool : public QObject {
    Q_OBJECT

private slots:
    void init();
    void initRefusesToOverwrite();
    void usageErrors_data();
    void usageErrors();
    void sqlOutputAndErrors();
    void sqlToXls();
    void sqlToXlsDateTimes();
    void backupRestoreRoundTrip();
    void restoreRefusesBadFile();
    void configAndPasswd();
    void passwordChangeInterrupted_data();
    void passwordChangeInterrupted();
    void databaseNamesArePlainIdentifiers_data();
    void databaseNamesArePlainIdentifiers();
    void passwordsFromAFileOrStandardInput();
    void filesAreOwnerOnly();
    void restoreByAnotherProcessCutsOffThisOne();
    void checkReportsInPlainWords();
    void diskFullIsToldAsSuch();
    void safetyCopiesAreListed();
    void demoIsDeterministic();
    void serverDatabase();
    void serverBackupRestore_data();
    void serverBackupRestore();

private:
    // Path of the program folder that init() created for the current test function; every runTool
    // call below passes it as the folder.
    QString m_folder;
    // Owns the temporary folder; replacing it in init() deletes the previous test function's
    // folder, so no test sees another's files.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Qt Test calls init() before each test function, so each one starts from a newly made CLGL
// database with admin password "pw" and a Sys.dll beside it.
void TestDbTool::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    m_folder = m_dir->path();
    const Run r = runTool(m_folder, {"init", "--admin-password", "pw"});
    QCOMPARE(r.code, int(ExitOk));
    QVERIFY(QFile::exists(m_folder + "/data/CLGL.db"));
    QVERIFY(QFile::exists(m_folder + "/Sys.dll"));
}

// A row inserted first must survive the second init: the refusal has to leave the existing
// database untouched, which the count of exactly 1 shows.
void TestDbTool::initRefusesToOverwrite() {
    runTool(m_folder, {"sql", "insert into tblbase (info,dataname) values ('RYLB','甲醇')"});
    const Run again = runTool(m_folder, {"init"});
    QCOMPARE(again.code, int(ExitRefused));
    QCOMPARE(runTool(m_folder, {"sql", "select count(*) from tblbase where dataname='甲醇'", "--csv"}).out,
             QString("count(*)\n1\n"));
    // Another name in the same folder is a new database.
    QCOMPARE(runTool(m_folder, {"init", "--name", "Fleet2"}).code, int(ExitOk));
    // --name chooses the file name under data/, so "Fleet2" becomes data/Fleet2.db beside CLGL.db.
    QVERIFY(QFile::exists(m_folder + "/data/Fleet2.db"));
}

// Each row is a command line the parser must reject before doing any work: no command, unknown
// command or option, an option without its value, a non-number, sql with no text, and a name with
// a blank.
void TestDbTool::usageErrors_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("no command") << QStringList{};
    QTest::newRow("unknown command") << QStringList{"drop"};
    QTest::newRow("unknown option") << QStringList{"sql", "select 1", "--tsv"};
    QTest::newRow("missing value") << QStringList{"demo", "--vehicles"};
    QTest::newRow("bad number") << QStringList{"demo", "--vehicles", "many"};
    QTest::newRow("sql without text") << QStringList{"sql"};
    QTest::newRow("database name not an identifier") << QStringList{"init", "--name", "my db"};
}

void TestDbTool::usageErrors() {
    QFETCH(QStringList, arguments);
    const Run r = runTool(m_folder, arguments);
    QCOMPARE(r.code, int(ExitUsage));
    // A usage error is told by the exit code together with the usage text on standard error, not
    // by the exit code alone.
    QVERIFY(r.err.contains("用法: tarvo-db"));
}

void TestDbTool::sqlOutputAndErrors() {
    Run r = runTool(m_folder, {"sql", "select cUCode, bAdmin from tUser where cUCode='admin'"});
    QCOMPARE(r.code, int(ExitOk));
    // Without --csv the result is a table: the header, a dash rule with "+" where the " | " column
    // separators fall, left-aligned cells padded to the column width, and a row count line.
    QCOMPARE(r.out, QString("cUCode | bAdmin\n-------+-------\nAdmin  | 1\n(1 行)\n"));

    r = runTool(m_folder, {"sql", "select dataname from tblbase where info='PDDJ'", "--csv"});
    QCOMPARE(r.out, QString("dataname\n一级\n二级\n三级\n"));

    // A failing statement reports on standard error and names the table; nothing, not even a
    // header, goes to standard output.
    r = runTool(m_folder, {"sql", "select * from nosuchtable"});
    QCOMPARE(r.code, int(ExitFailed));
    QVERIFY(r.err.contains("nosuchtable"));
    QVERIFY(r.out.isEmpty());

    // Two statements in one text are refused as a whole: the next line shows tUser still holds its
    // one row, so the delete after "select 1" never ran.
    r = runTool(m_folder, {"sql", "select 1; delete from tUser"});
    QCOMPARE(r.code, int(ExitFailed));
    QCOMPARE(runTool(m_folder, {"sql", "select count(*) n from tUser", "--csv"}).out, QString("n\n1\n"));
    // A statement may start with a "--" comment: after "--", or as a text with blanks.
    for (const QStringList& args :
         {QStringList{"sql", "--csv", "--", "-- how many\nselect count(*) n from tUser"},
          QStringList{"sql", "-- how many\nselect count(*) n from tUser", "--csv"}}) {
        // Both forms must reach the engine as one statement: "--" ends option parsing, and a text
        // holding a newline and blanks is taken as SQL, not as an option.
        r = runTool(m_folder, args);
        QCOMPARE(r.code, int(ExitOk));
        QCOMPARE(r.out, QString("n\n1\n"));
    }
}

// Writes an .xls file and checks every cell by reading it back outside the tool.
void TestDbTool::sqlToXls() {
    const QString file = m_folder + "/pddj.xls";
    const Run r =
        runTool(m_folder, {"sql", "select dataname, autoid from tblbase where info='PDDJ'", "--xls", file});
    QCOMPARE(r.code, int(ExitOk));
    // Read back by an independent reader.
    QProcess python;
    // The script prints all cells row by row joined with "|"; xlrd gives numbers back as floats,
    // so autoid 16 reads as "16.0".
    python.start("/usr/bin/python3", // the Debian python3 with python3-xlrd

                 {"-c",
                  "import sys, xlrd\n"
                  "s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
                  "print('|'.join(str(s.cell_value(r, c)) for r in range(s.nrows) for c in range(s.ncols)))",
                  file});
    // Gives the reader up to 60000 ms; a timeout fails the test rather than hanging it.
    QVERIFY(python.waitForFinished(60000));
    // On a non-zero exit the script's standard error becomes the failure message.
    QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());
    QCOMPARE(QString::fromUtf8(python.readAllStandardOutput()).trimmed(),
             QString("dataname|autoid|一级|16.0|二级|17.0|三级|18.0"));
}

// Date-times reach the workbook as stored, whatever the machine's time zone: 02:30 on the day New
// York's clocks jump from 02:00 to 03:00 stays 02:30. Dates before 1900-03-01 have no serial
// number and are written as text.
void TestDbTool::sqlToXlsDateTimes() {
    // The original TZ is kept so the guard can restore it, including the case where TZ was not set
    // at all (isNull) and must be unset again.
    const QByteArray savedZone = qgetenv("TZ");
    qputenv("TZ", "America/New_York");
    // tzset() makes the C library re-read TZ, so the tool sees New York time from here on.
    tzset();
    // The guard puts the zone back on every way out, including an early return from a failed
    // QCOMPARE.
    const auto restoreZone = qScopeGuard([&] {
        if (savedZone.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", savedZone);
        tzset();
    });
    // The jg column only fixes the row order for the select below; the four values cover a time
    // inside the skipped hour, an ordinary date-time, a bare date and a date before 1900-03-01.
    for (const char* values : {"('2021-03-14 02:30:00', 1)", "('2024-05-10 18:45:30', 2)",
                               "('2024-05-10', 3)", "('1899-12-31 08:00', 4)"}) {
        QCOMPARE(
            runTool(m_folder, {"sql", QString("insert into tsmslog (fsdt, jg) values %1").arg(values)}).code,
            int(ExitOk));
    }
    const QString file = m_folder + "/log.xls";
    QCOMPARE(runTool(m_folder, {"sql", "select fsdt from tsmslog order by jg", "--xls", file}).code,
             int(ExitOk));
    QProcess python;
    python.start("/usr/bin/python3", {"-c",
                                      "import sys, xlrd\n"
                                      "b = xlrd.open_workbook(sys.argv[1])\n"
                                      "s = b.sheet_by_index(0)\n"
                                      "for r in range(1, s.nrows):\n"
                                      "    c = s.cell(r, 0)\n"
                                      "    print(xlrd.xldate_as_tuple(c.value, b.datemode) if c.ctype == "
                                      "xlrd.XL_CELL_DATE else c.value)\n",
                                      file});
    QVERIFY(python.waitForFinished(60000));
    QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());
    // Date cells are decoded into (year, month, day, hour, minute, second) tuples, so 02:30 must
    // come back as 2, 30; the 1899 value is a text cell and prints as stored.
    QCOMPARE(QString::fromUtf8(python.readAllStandardOutput()).trimmed().split('\n'),
             QStringList({"(2021, 3, 14, 2, 30, 0)", "(2024, 5, 10, 18, 45, 30)", "(2024, 5, 10, 0, 0, 0)",
                          "1899-12-31 08:00:00"}));
}

void TestDbTool::backupRestoreRoundTrip() {
    // Places the backup in a backup/ subfolder under a name given by the caller.
    const QString file = m_folder + "/backup/Korm_CLGL_BK202405101000";
    QCOMPARE(runTool(m_folder, {"sql", "prTdatabase_add '1','1','甲醇','RYLB'"}).code, int(ExitOk));
    QCOMPARE(runTool(m_folder, {"backup", file}).code, int(ExitOk));
    QVERIFY(QFile::exists(file));
    // Empties tblbase so that only the restore can bring the inserted row back.
    runTool(m_folder, {"sql", "delete from tblbase"});
    const Run restored = runTool(m_folder, {"restore", file});
    QCOMPARE(restored.code, int(ExitOk));
    QCOMPARE(runTool(m_folder,
                     {"sql", "select dataname from tblbase where info='RYLB' and dataname='甲醇'", "--csv"})
                 .out,
             QString("dataname\n甲醇\n"));
}

// A file with no backup in it, and a path that does not exist, must both fail without replacing
// the database.
void TestDbTool::restoreRefusesBadFile() {
    const QString bad = m_folder + "/bad.bak";
    QFile f(bad);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("this is no backup");
    f.close();
    runTool(m_folder, {"sql", "prTdatabase_add '1','1','甲醇','RYLB'"});
    QCOMPARE(runTool(m_folder, {"restore", bad}).code, int(ExitFailed));
    QCOMPARE(runTool(m_folder, {"restore", m_folder + "/missing.bak"}).code, int(ExitFailed));
    // The row added before the two restores is still there, once, so neither failed restore
    // touched the data.
    QCOMPARE(runTool(m_folder, {"sql", "select count(*) n from tblbase where dataname='甲醇'", "--csv"}).out,
             QString("n\n1\n"));
}

void TestDbTool::configAndPasswd() {
    Run r = runTool(m_folder, {"config", "show"});
    // After init the sa password is empty, so the masked PWD field shows nothing.
    QCOMPARE(r.out, QString("DBServer=(local)\nDBName=CLGL\nPWD=\n"));
    // Changing the sa password changes the login and Sys.dll together; the current one is required.
    QCOMPARE(runTool(m_folder, {"config", "set", "--password", "s3cret"}).code, int(ExitUsage));
    // With "-" the passwords come from standard input, current one on the first line and new one
    // on the second; "wrong" does not match the empty current password, so the change fails and
    // Sys.dll is unchanged.
    QCOMPARE(runTool(m_folder, {"config", "set", "--password-file", "-"}, "wrong\ns3cret\n").code,
             int(ExitFailed));
    QCOMPARE(runTool(m_folder, {"config", "show"}).out, QString("DBServer=(local)\nDBName=CLGL\nPWD=\n"));
    // The empty first line is the current (empty) password, so the change to "s3cret" goes
    // through.
    QCOMPARE(runTool(m_folder, {"config", "set", "--password-file", "-"}, "\ns3cret\n").code, int(ExitOk));
    // A set password is shown only as six asterisks.
    QCOMPARE(runTool(m_folder, {"config", "show"}).out,
             QString("DBServer=(local)\nDBName=CLGL\nPWD=******\n"));
    // The next sql must still open the database, proving the login and Sys.dll were changed
    // together.
    QCOMPARE(runTool(m_folder, {"sql", "select 1"}).code, int(ExitOk));
    const QString file = m_folder + "/pw.txt";
    // Same two-line layout in a file: "s3cret" is now the current password and "next one" the new
    // one.
    writeText(file, "s3cret\nnext one\n");
    QCOMPARE(runTool(m_folder, {"config", "set", "--password-file", file}).code, int(ExitOk));
    QCOMPARE(runTool(m_folder, {"sql", "select 1"}).code, int(ExitOk));
    // An empty --password sets the sa password back to empty, given the current one through
    // --old-password.
    QCOMPARE(runTool(m_folder, {"config", "set", "--password", "", "--old-password", "next one"}).code,
             int(ExitOk));
    QCOMPARE(runTool(m_folder, {"sql", "select 1"}).code, int(ExitOk));

    const QString before = runTool(m_folder, {"sql", "select cPWD from tUser", "--csv"}).out;
    // passwd reads the new admin password from standard input when --password is absent.
    QCOMPARE(runTool(m_folder, {"passwd", "admin"}, "neu\n").code, int(ExitOk));
    const QString after = runTool(m_folder, {"sql", "select cPWD from tUser", "--csv"}).out;
    QVERIFY(after != before);
    // mid(5) skips the CSV header "cPWD" and its newline (five characters), leaving a stored value
    // made only of digits.
    QVERIFY(after.mid(5).trimmed().contains(QRegularExpression("^[0-9]+$")));
    // An unknown user code fails instead of being created.
    QCOMPARE(runTool(m_folder, {"passwd", "nobody", "--password", "x"}).code, int(ExitFailed));
}

void TestDbTool::passwordChangeInterrupted_data() {
    QTest::addColumn<bool>("sysWritten");
    QTest::newRow("before Sys.dll was written") << false;
    QTest::newRow("after Sys.dll was written") << true;
}

// Simulates a crash inside the password change, once before and once after Sys.dll received the
// new password.
void TestDbTool::passwordChangeInterrupted() {
    // A change that dies halfway leaves a pair that works, and the next command settles it.
    QFETCH(bool, sysWritten);
    // Fields are server, database, password and data folder; the empty password is the one init
    // left.
    const db::ConnectionParams params{"(local)", "CLGL", "", m_folder + "/data"};
    struct Died {};
    try {
        // The callback runs inside the change; throwing Died from it stops the change at that
        // point, and the catch below swallows it like a process that simply ended.
        db::Connection::changeLoginPassword(params, "new pw", [&] {
            if (sysWritten)
                WriteSysParams(m_folder + "/Sys.dll", {"(local)", "CLGL", "new pw"});
            throw Died{};
        });
    } catch (const Died&) {
    }
    // The next command must open the database whichever half of the change was done, and settle
    // login and Sys.dll on one password.
    QCOMPARE(runTool(m_folder, {"sql", "select 1"}).code, int(ExitOk));
    // If Sys.dll was written the new password must be the one in force; otherwise the old empty
    // one stays and "new pw" must be refused.
    const QString kept = sysWritten ? "new pw" : "", dropped = sysWritten ? "" : "new pw";
    db::Connection c;
    c.open({"(local)", "CLGL", kept, m_folder + "/data"});
    QVERIFY_THROWS_EXCEPTION(Error, c.open({"(local)", "CLGL", dropped, m_folder + "/data"}));
}

void TestDbTool::databaseNamesArePlainIdentifiers_data() {
    QTest::addColumn<QString>("name");
    // A name carrying statement text that would write a backup to the temporary folder if it were
    // pasted into SQL.
    QTest::newRow("statement in the name")
        << "CLGL to disk='" + QDir::tempPath() + "/elsewhere.bak' with init --";
    // A name that would climb out of data/ if used as a file path.
    QTest::newRow("path out of data") << "../../outside/victim";
    QTest::newRow("blank inside") << "CL GL";
    QTest::newRow("starts with a digit") << "1CLGL";
}

// Checks both ways a bad name can arrive: on the command line, and already in Sys.dll.
void TestDbTool::databaseNamesArePlainIdentifiers() {
    QFETCH(QString, name);
    const QByteArray sys = readFile(m_folder + "/Sys.dll");
    const Run set = runTool(m_folder, {"config", "set", "--db", name});
    QCOMPARE(set.code, int(ExitUsage));
    QVERIFY(set.err.contains("普通标识符"));
    // The rejected config set left Sys.dll the same byte for byte.
    QCOMPARE(readFile(m_folder + "/Sys.dll"), sys);
    // A Sys.dll written by other means is refused when read, before anything is opened or written.
    WriteSysParams(m_folder + "/Sys.dll", {"(local)", name, ""});
    const QString wanted = m_folder + "/wanted.bak";
    const Run backup = runTool(m_folder, {"backup", wanted});
    QCOMPARE(backup.code, int(ExitFailed));
    QVERIFY2(backup.err.contains("数据库名"), qPrintable(backup.err));
    // Neither the requested backup file nor the file named inside the injected statement may exist
    // afterwards.
    QVERIFY(!QFile::exists(wanted));
    QVERIFY(!QFile::exists(QDir::tempPath() + "/elsewhere.bak"));
    QCOMPARE(runTool(m_folder, {"sql", "select 1"}).code, int(ExitFailed));
    // The engine itself refuses the name too, not only the tool.
    QVERIFY_THROWS_EXCEPTION(Error, db::Connection().open({"(local)", name, "", m_folder + "/data"}));
}

// Uses a folder of its own with no database, since init here must set the sa password from the
// start.
void TestDbTool::passwordsFromAFileOrStandardInput() {
    QTemporaryDir dir;
    writeText(dir.path() + "/sa.txt", "sa secret\n");
    // The sa password comes from a file, the admin password from standard input via "-"; the
    // trailing newline of each is not part of the password.
    QCOMPARE(runTool(dir.path(),
                     {"init", "--password-file", dir.path() + "/sa.txt", "--admin-password-file", "-"},
                     "admin pw\n")
                 .code,
             int(ExitOk));
    db::Connection c;
    c.open({"(local)", "CLGL", "sa secret", dir.path() + "/data"});
    // Exactly one user has a non-empty stored password: the admin set above.
    QCOMPARE(c.query("select count(*) from tUser where cPWD<>''").integer(0, 0), qint64(1));
    // A second database of the installation takes the installation's login.
    QCOMPARE(runTool(dir.path(), {"init", "--name", "Second", "--password-file", "-"}, "other\n").code,
             int(ExitFailed));
    QCOMPARE(runTool(dir.path(), {"init", "--name", "Second", "--password-file", "-"}, "sa secret\n").code,
             int(ExitOk));
    const QString help = runTool(dir.path(), {"--help"}).out;
    QVERIFY(help.contains("--password-file"));
    // The help text must name --password-file and mention /proc/<pid>/cmdline.
    QVERIFY(help.contains("/proc/<pid>/cmdline"));
}

void TestDbTool::filesAreOwnerOnly() {
    const auto mode = [](const QString& path) { return int(QFileInfo(path).permissions()); };
    // Owner read and write only; the ...User bits are listed as well because Qt sets them
    // alongside the ...Owner bits for files the test process owns.
    const int file = int(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    // Folders additionally need the owner execute bit to be entered.
    const int dir = file | int(QFile::ExeOwner | QFile::ExeUser);
    QCOMPARE(runTool(m_folder, {"backup", m_folder + "/backup/b.bak"}).code, int(ExitOk));
    QCOMPARE(runTool(m_folder, {"restore", m_folder + "/backup/b.bak"}).code, int(ExitOk));
    // The restore kept one safety copy of the database in data/, named with ".before-restore-".
    const QStringList safety = QDir(m_folder + "/data").entryList({"*.before-restore-*"});
    QCOMPARE(safety.size(), 1);
    // Sys.dll, the database, the login file and the backup all carry owner-only modes, with no
    // group or other bits.
    for (const char* f : {"Sys.dll", "data/CLGL.db", "data/sa.login", "backup/b.bak"})
        QCOMPARE(mode(m_folder + "/" + QString::fromUtf8(f)), file);
    QCOMPARE(mode(m_folder + "/data/" + safety.first()), file);
    QCOMPARE(mode(m_folder + "/data"), dir);
    QCOMPARE(mode(m_folder + "/backup"), dir);

    // An installation folder shared with its group: the group may read and write too.
    QTemporaryDir shared;
    // A folder with group read, write and execute; the tool must carry the group's read and write
    // over to what it creates there.
    QFile::setPermissions(shared.path(), QFileDevice::Permissions(dir) | QFile::ReadGroup |
                                             QFile::WriteGroup | QFile::ExeGroup);
    QCOMPARE(runTool(shared.path(), {"init"}).code, int(ExitOk));
    const int group = int(QFile::ReadGroup | QFile::WriteGroup);
    for (const char* f : {"Sys.dll", "data/CLGL.db"})
        QCOMPARE(mode(shared.path() + "/" + QString::fromUtf8(f)), file | group);
    // Folders created inside also get group execute, so the group can enter them.
    QCOMPARE(mode(shared.path() + "/data"), dir | group | int(QFile::ExeGroup));
}

// A restore by a separate process must make an already open connection fail instead of writing
// onto the restored data.
void TestDbTool::restoreByAnotherProcessCutsOffThisOne() {
    const QString backup = m_folder + "/backup/b.bak";
    QCOMPARE(runTool(m_folder, {"sql", "prTdatabase_add '1','1','甲醇','RYLB'"}).code, int(ExitOk));
    QCOMPARE(runTool(m_folder, {"backup", backup}).code, int(ExitOk));
    // A clerk's connection, open before the restore, with an edit of its own in mind.
    db::Connection clerk;
    clerk.open({"(local)", "CLGL", "", m_folder + "/data"});
    int told = 0;
    // Counts how often the connection reports the restore; the test expects exactly one report.
    clerk.setRestoredHandler([&] { ++told; });
    // Before the restore the clerk's edit goes through and changes one row.
    QCOMPARE(clerk.execute("update tblbase set dataname='乙醇' where dataname='甲醇'"), qint64(1));

    QProcess restore;
    // TARVO_DB is the built tool, started as its own process so the clerk's connection belongs to
    // another process.
    restore.start(TARVO_DB, {"restore", backup, "--dir", m_folder});
    QVERIFY(restore.waitForFinished(60000));
    QCOMPARE(restore.exitCode(), int(ExitOk));

    try {
        // The same edit after the restore must be refused, and its message must begin with the
        // restore notice.
        clerk.execute("update tblbase set dataname='乙醇' where dataname='甲醇'");
        QFAIL("the stale edit went through");
    } catch (const Error& e) {
        QVERIFY2(e.message().startsWith("数据库已被恢复"), qPrintable(e.message()));
    }
    // A procedure call is refused as well, not only a plain statement.
    QVERIFY_THROWS_EXCEPTION(Error, clerk.callProcedure("prTdatabase_add", {{"@info", "RYLB"}}));
    // Two refused calls but one report: the handler fires once per restore, not once per failed
    // call.
    QCOMPARE(told, 1);
    // The restored data holds the name from the backup, not the clerk's edit made before the
    // restore.
    QCOMPARE(
        runTool(m_folder, {"sql", "select dataname from tblbase where dataname like '_醇'", "--csv"}).out,
        QString("dataname\n甲醇\n"));
}

void TestDbTool::checkReportsInPlainWords() {
    Run r = runTool(m_folder, {"check"});
    QCOMPARE(r.code, int(ExitOk));
    // The report is checked for its passed integrity line and its schema version line.
    QVERIFY(r.out.contains("完整性检查: 通过"));
    QVERIFY(r.out.contains("结构: 版本 1"));
    // The standard shell cannot run the check: our text collation is needed.
    QVERIFY(r.out.endsWith("结论: 完好。\n"));

    const QString damaged = m_folder + "/damaged.bak";
    QCOMPARE(runTool(m_folder, {"backup", damaged}).code, int(ExitOk));
    // Damages a backup made with the tool, so the rest of the file is still a database the check
    // can open.
    QByteArray bytes = readFile(damaged);
    // Overwrites the first 8 bytes of every 4096-byte block from offset 4096 on, leaving the first
    // 4096 bytes as they were.
    for (qsizetype page = 4096; page < bytes.size(); page += 4096)
        for (qsizetype k = page; k < page + 8; ++k)
            bytes[k] = char(0xA5);
    writeText(damaged, bytes);
    r = runTool(m_folder, {"check", damaged});
    QCOMPARE(r.code, int(ExitFailed));
    QVERIFY2(r.out.contains("结论: 有问题"), qPrintable(r.out));

    const QString other = m_folder + "/other.db";
    // A file that is not a database at all gets its own message instead of a check report.
    writeText(other, "no database at all");
    r = runTool(m_folder, {"check", other});
    QCOMPARE(r.code, int(ExitFailed));
    QVERIFY(r.out.contains("文件不能作为数据库读取"));
}

void TestDbTool::diskFullIsToldAsSuch() {
    // A file size limit stands in for a full disk: writes beyond it fail as they would there.
    QCOMPARE(runTool(m_folder, {"demo", "--vehicles", "300"}).code, int(ExitOk));
    const QString backup = m_folder + "/backup/full.bak";
    QCOMPARE(runTool(m_folder, {"backup", backup}).code, int(ExitOk));
    const QByteArray before = readFile(m_folder + "/data/CLGL.db");
    QProcess restore;
    // prlimit caps the size of any file the restore process writes at 65536 bytes.
    restore.start("prlimit", {"--fsize=65536", TARVO_DB, "restore", backup, "--dir", m_folder});
    QVERIFY(restore.waitForFinished(60000));
    const QString err = QString::fromUtf8(restore.readAllStandardError());
    QCOMPARE(restore.exitCode(), int(ExitFailed));
    QVERIFY2(err.contains("磁盘空间不足"), qPrintable(err));
    // The failure must be told as lack of disk space, not as damage or an unreadable file.
    QVERIFY2(!err.contains("damaged") && !err.contains("Cannot read"), qPrintable(err));
    // The live database is unchanged and no staging file remains in data/.
    QCOMPARE(readFile(m_folder + "/data/CLGL.db"), before);
    QVERIFY(QDir(m_folder + "/data").entryList({"*.restore-staging*"}).isEmpty());

    QProcess insert;
    // The limit is set to the database's current size, so any growth fails; zeroblob(4000000) asks
    // for about 4000000 more bytes.
    insert.start("prlimit",
                 {"--fsize=" + QString::number(QFileInfo(m_folder + "/data/CLGL.db").size()), TARVO_DB, "sql",
                  "insert into tcarimg (carno, img) values ('X', zeroblob(4000000))", "--dir", m_folder});
    QVERIFY(insert.waitForFinished(60000));
    const QString insertErr = QString::fromUtf8(insert.readAllStandardError());
    QCOMPARE(insert.exitCode(), int(ExitFailed));
    // The insert's message names the lack of disk space and contains a "(".
    QVERIFY2(insertErr.contains("磁盘空间不足") && insertErr.contains("("), qPrintable(insertErr));
}

void TestDbTool::safetyCopiesAreListed() {
    const QString backup = m_folder + "/backup/b.bak";
    QCOMPARE(runTool(m_folder, {"backup", backup}).code, int(ExitOk));
    // Before any restore there are no safety copies, and the listing says so.
    QVERIFY(runTool(m_folder, {"safety-copies"}).out.contains("还没有"));
    // Six restores, each making a safety copy of the database before it.
    for (int i = 0; i < 6; ++i)
        QCOMPARE(runTool(m_folder, {"restore", backup}).code, int(ExitOk));
    const Run r = runTool(m_folder, {"safety-copies"});
    QCOMPARE(r.code, int(ExitOk));
    // After six restores five safety copies are listed, and the listing contains a tarvo-db
    // restore command line.
    QCOMPARE(r.out.count(".before-restore-"), 5);
    QVERIFY(r.out.contains("tarvo-db restore"));
}

void TestDbTool::demoIsDeterministic() {
    db::clock::set([] { return QDateTime(QDate(2024, 5, 10), QTime(10, 0)); });
    const QStringList dump = {
        "sql", "select carno,dwname,cz,htele,whdt,jqxdt,syxno from tblcar order by dano", "--csv"};
    QCOMPARE(runTool(m_folder, {"demo", "--vehicles", "40", "--seed", "7"}).code, int(ExitOk));
    const QString first = runTool(m_folder, dump).out;
    // A second demo on a database that already has its data is refused.
    QCOMPARE(runTool(m_folder, {"demo", "--vehicles", "40"}).code, int(ExitRefused));

    // Same seed and clock in a fresh folder must give the same rows, character for character.
    QTemporaryDir other;
    QCOMPARE(runTool(other.path(), {"init"}).code, int(ExitOk));
    QCOMPARE(runTool(other.path(), {"demo", "--vehicles", "40", "--seed", "7"}).code, int(ExitOk));
    QCOMPARE(runTool(other.path(), dump).out, first);
    // 41 line ends: the header plus 40 vehicles.
    QCOMPARE(first.count('\n'), 41);
    QVERIFY(first.contains("·"));

    // Every register has rows and every type of unit exists.
    const QString counts =
        runTool(other.path(),
                {"sql",
                 "select (select count(*) from tblcar_wh) wh, (select count(distinct cLB) from tUnit) "
                 "types, (select count(*) from tblcar where htele like '1__________') mobiles",
                 "--csv"})
            .out;
    // One tblcar_wh row per vehicle, five distinct unit types, and all 40 htele values being "1"
    // followed by ten characters.
    QCOMPARE(counts, QString("wh,types,mobiles\n40,5,40\n"));

    QTemporaryDir third;
    runTool(third.path(), {"init"});
    // A different seed must give different data.
    runTool(third.path(), {"demo", "--vehicles", "40", "--seed", "8"});
    QVERIFY(runTool(third.path(), dump).out != first);
    db::clock::set({});
}

// A database on the test program's PostgreSQL server for the folder, made by init --server.
static QString initOnServer(const QString& folder) {
    // The counter gives each call a new name on the shared server, whose databases outlive a test
    // function's folder: Fleet_1, Fleet_2 and so on.
    static int count = 0;
    const QString name = QStringLiteral("Fleet_%1").arg(++count);
    tarvo::test::PgTestServer& server = tarvo::test::testServer();
    const Run r = runTool(folder, {"init", "--server", server.server(), "--db", name, "--password",
                                   server.password(), "--admin-password", "pw"});
    // On failure the tool's error text is logged and an empty name returned, which the callers
    // check with QVERIFY.
    if (r.code != ExitOk)
        qWarning().noquote() << r.err;
    return r.code == ExitOk ? name : QString();
}

void TestDbTool::serverDatabase() {
    const QString name = initOnServer(m_folder);
    QVERIFY(!name.isEmpty());
    const QString server = tarvo::test::testServer().server();
    SysParams sys;
    // init --server wrote the server address and database name into Sys.dll.
    QCOMPARE(ReadSysParams(m_folder + "/Sys.dll", sys), ParamFileStatus::Ok);
    QCOMPARE(sys.dbServer, server);
    QCOMPARE(sys.dbName, name);
    const QString password = tarvo::test::testServer().password();
    // init for a database that already exists on the server is refused.
    QCOMPARE(runTool(m_folder, {"init", "--server", server, "--db", name, "--password", password}).code,
             int(ExitRefused));
    const Run wrongPassword =
        runTool(m_folder, {"init", "--server", server, "--db", "Other", "--password", "x"});
    QCOMPARE(wrongPassword.code, int(ExitFailed));
    // A wrong sa password fails with the server's login message passed on unchanged.
    QVERIFY2(wrongPassword.err.contains("Login failed for user 'sa'."), qPrintable(wrongPassword.err));
    // Quotes and Chinese text reach the server as typed; text compares without regard to case.
    QCOMPARE(runTool(m_folder, {"sql", "insert into tblbase (info,dataname) values ('RYLB','O''Brien 甲醇')"})
                 .code,
             int(ExitOk));
    // The lower-case pattern 'o''b%醇' finds "O'Brien 甲醇", so the quote survived and the comparison
    // ignores case.
    QCOMPARE(
        runTool(m_folder, {"sql", "select dataname from tblbase where dataname like 'o''b%醇'", "--csv"}).out,
        QString("dataname\nO'Brien 甲醇\n"));
    QCOMPARE(runTool(m_folder, {"passwd", "admin", "--password", "new"}).code, int(ExitOk));
    QCOMPARE(runTool(m_folder, {"passwd", "nobody", "--password", "new"}).code, int(ExitFailed));
    QCOMPARE(runTool(m_folder, {"demo", "--vehicles", "30"}).code, int(ExitOk));
    QCOMPARE(runTool(m_folder, {"sql", "select count(*) n from tblcar", "--csv"}).out, QString("n\n30\n"));
    QCOMPARE(runTool(m_folder, {"demo", "--vehicles", "30"}).code, int(ExitRefused));
    QCOMPARE(runTool(m_folder, {"config", "show"}).out,
             QStringLiteral("DBServer=%1\nDBName=%2\nPWD=******\n").arg(server, name));
    const Run check = runTool(m_folder, {"check"});
    QCOMPARE(check.code, int(ExitOk));
    QVERIFY2(check.out.contains("结论: 完好。"), qPrintable(check.out));
    // Changing the sa password needs the current one; a wrong one changes nothing.
    QCOMPARE(runTool(m_folder, {"config", "set", "--password-file", "-"}, "wrong\nother\n").code,
             int(ExitFailed));
    QCOMPARE(runTool(m_folder, {"sql", "select 1"}).code, int(ExitOk));
}

void TestDbTool::serverBackupRestore_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("restored");
    QTest::newRow("backup of this database") << "good" << true;
    QTest::newRow("not a backup") << "garbage" << false;
    QTest::newRow("backup of the embedded engine") << "embedded" << false;
    QTest::newRow("cut-off backup") << "cut" << false;
}

// BACKUP writes a pg_dump archive; RESTORE checks the file before it touches the database, keeps a
// safety copy, and a refused file leaves the database as it was.
void TestDbTool::serverBackupRestore() {
    QFETCH(QString, file);
    QFETCH(bool, restored);
    // Each data row makes its own server database, so the four cases do not see each other's rows.
    QVERIFY(!initOnServer(m_folder).isEmpty());
    const QString backup = m_folder + "/backup/server.bak";
    runTool(m_folder, {"sql", "insert into tblbase (info,dataname) values ('RYLB','before')"});
    QCOMPARE(runTool(m_folder, {"backup", backup}).code, int(ExitOk));
    // The backup starts with "PGDMP", the mark of a pg_dump archive.
    QVERIFY(readFile(backup).startsWith("PGDMP"));
    // A row added after the backup: a successful restore removes it, a refused one keeps it.
    runTool(m_folder, {"sql", "insert into tblbase (info,dataname) values ('RYLB','after')"});
    QString restore = backup;
    if (file == u"garbage") {
        restore = m_folder + "/garbage.bak";
        // Has the archive's leading mark but nothing valid after it.
        writeText(restore, "PGDMP but no archive");
    } else if (file == u"cut") {
        restore = m_folder + "/cut.bak";
        // Keeps only the first half of a real backup's bytes.
        writeText(restore, readFile(backup).left(readFile(backup).size() / 2));
    } else if (file == u"embedded") {
        QTemporaryDir local;
        QCOMPARE(runTool(local.path(), {"init"}).code, int(ExitOk));
        restore = m_folder + "/embedded.bak";
        // A backup made by the embedded engine in another folder, which the server database must
        // refuse.
        QCOMPARE(runTool(local.path(), {"backup", restore}).code, int(ExitOk));
    }
    QCOMPARE(runTool(m_folder, {"restore", restore}).code, restored ? int(ExitOk) : int(ExitFailed));
    QCOMPARE(runTool(m_folder,
                     {"sql",
                      "select dataname from tblbase where info='RYLB' and dataname in ('before','after') "
                      "order by autoid",
                      "--csv"})
                 .out,
             restored ? QString("dataname\nbefore\n") : QString("dataname\nbefore\nafter\n"));
    // A safety copy exists only when the restore went through; a refused file leaves no copy
    // behind.
    const QStringList copies = QDir(m_folder + "/data").entryList({"*.before-restore-*.bak"});
    QCOMPARE(copies.size(), restored ? 1 : 0);
}

QTEST_GUILESS_MAIN(TestDbTool)
#include "tst_dbtool.moc"
