// tarvo-db commands on real database files in a temporary program folder.

#include "database/engine/connection.h"
#include "database/tool/dbtool.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

using namespace tarvo;
using namespace tarvo::dbtool;

namespace {

struct Run {
    int code = 0;
    QString out;
    QString err;
};

Run runTool(const QString& folder, const QStringList& arguments, const QString& input = {}) {
    Run r;
    QString in = input;
    QTextStream out(&r.out), err(&r.err), inStream(&in);
    r.code = run(arguments, folder, Streams{out, err, inStream});
    out.flush();
    err.flush();
    return r;
}

} // namespace

class TestDbTool : public QObject {
    Q_OBJECT

private slots:
    void init();
    void initRefusesToOverwrite();
    void usageErrors_data();
    void usageErrors();
    void sqlOutputAndErrors();
    void sqlToXls();
    void backupRestoreRoundTrip();
    void restoreRefusesBadFile();
    void configAndPasswd();
    void demoIsDeterministic();

private:
    QString m_folder;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestDbTool::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    m_folder = m_dir->path();
    const Run r = runTool(m_folder, {"init", "--admin-password", "pw"});
    QCOMPARE(r.code, int(ExitOk));
    QVERIFY(QFile::exists(m_folder + "/data/CLGL.db"));
    QVERIFY(QFile::exists(m_folder + "/Sys.dll"));
}

void TestDbTool::initRefusesToOverwrite() {
    runTool(m_folder, {"sql", "insert into tblbase (info,dataname) values ('RYLB','甲醇')"});
    const Run again = runTool(m_folder, {"init"});
    QCOMPARE(again.code, int(ExitRefused));
    QCOMPARE(runTool(m_folder, {"sql", "select count(*) from tblbase where dataname='甲醇'", "--csv"}).out,
             QString("count(*)\n1\n"));
    // Another name in the same folder is a new database.
    QCOMPARE(runTool(m_folder, {"init", "--name", "Fleet2"}).code, int(ExitOk));
    QVERIFY(QFile::exists(m_folder + "/data/Fleet2.db"));
}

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
    QVERIFY(r.err.contains("用法: tarvo-db"));
}

void TestDbTool::sqlOutputAndErrors() {
    Run r = runTool(m_folder, {"sql", "select cUCode, bAdmin from tUser where cUCode='admin'"});
    QCOMPARE(r.code, int(ExitOk));
    QCOMPARE(r.out, QString("cUCode | bAdmin\n-------+-------\nAdmin  | 1\n(1 行)\n"));

    r = runTool(m_folder, {"sql", "select dataname from tblbase where info='PDDJ'", "--csv"});
    QCOMPARE(r.out, QString("dataname\n一级\n二级\n三级\n"));

    r = runTool(m_folder, {"sql", "select * from nosuchtable"});
    QCOMPARE(r.code, int(ExitFailed));
    QVERIFY(r.err.contains("nosuchtable"));
    QVERIFY(r.out.isEmpty());

    r = runTool(m_folder, {"sql", "select 1; delete from tUser"});
    QCOMPARE(r.code, int(ExitFailed));
    QCOMPARE(runTool(m_folder, {"sql", "select count(*) n from tUser", "--csv"}).out, QString("n\n1\n"));
    // A statement may start with a "--" comment: after "--", or as a text with blanks.
    for (const QStringList& args :
         {QStringList{"sql", "--csv", "--", "-- how many\nselect count(*) n from tUser"},
          QStringList{"sql", "-- how many\nselect count(*) n from tUser", "--csv"}}) {
        r = runTool(m_folder, args);
        QCOMPARE(r.code, int(ExitOk));
        QCOMPARE(r.out, QString("n\n1\n"));
    }
}

void TestDbTool::sqlToXls() {
    const QString file = m_folder + "/pddj.xls";
    const Run r =
        runTool(m_folder, {"sql", "select dataname, autoid from tblbase where info='PDDJ'", "--xls", file});
    QCOMPARE(r.code, int(ExitOk));
    // Read back by an independent reader.
    QProcess python;
    python.start("/usr/bin/python3", // the Debian python3 with python3-xlrd

                 {"-c",
                  "import sys, xlrd\n"
                  "s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
                  "print('|'.join(str(s.cell_value(r, c)) for r in range(s.nrows) for c in range(s.ncols)))",
                  file});
    QVERIFY(python.waitForFinished(60000));
    QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());
    QCOMPARE(QString::fromUtf8(python.readAllStandardOutput()).trimmed(),
             QString("dataname|autoid|一级|16.0|二级|17.0|三级|18.0"));
}

void TestDbTool::backupRestoreRoundTrip() {
    const QString file = m_folder + "/backup/Korm_CLGL_BK202405101000";
    QCOMPARE(runTool(m_folder, {"sql", "prTdatabase_add '1','1','甲醇','RYLB'"}).code, int(ExitOk));
    QCOMPARE(runTool(m_folder, {"backup", file}).code, int(ExitOk));
    QVERIFY(QFile::exists(file));
    runTool(m_folder, {"sql", "delete from tblbase"});
    const Run restored = runTool(m_folder, {"restore", file});
    QCOMPARE(restored.code, int(ExitOk));
    QCOMPARE(runTool(m_folder,
                     {"sql", "select dataname from tblbase where info='RYLB' and dataname='甲醇'", "--csv"})
                 .out,
             QString("dataname\n甲醇\n"));
}

void TestDbTool::restoreRefusesBadFile() {
    const QString bad = m_folder + "/bad.bak";
    QFile f(bad);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("this is no backup");
    f.close();
    runTool(m_folder, {"sql", "prTdatabase_add '1','1','甲醇','RYLB'"});
    QCOMPARE(runTool(m_folder, {"restore", bad}).code, int(ExitFailed));
    QCOMPARE(runTool(m_folder, {"restore", m_folder + "/missing.bak"}).code, int(ExitFailed));
    QCOMPARE(runTool(m_folder, {"sql", "select count(*) n from tblbase where dataname='甲醇'", "--csv"}).out,
             QString("n\n1\n"));
}

void TestDbTool::configAndPasswd() {
    Run r = runTool(m_folder, {"config", "show"});
    QCOMPARE(r.out, QString("DBServer=(local)\nDBName=CLGL\nPWD=\n"));
    QCOMPARE(runTool(m_folder, {"config", "set", "--password", "s3cret"}).code, int(ExitOk));
    QCOMPARE(runTool(m_folder, {"config", "show"}).out,
             QString("DBServer=(local)\nDBName=CLGL\nPWD=******\n"));
    // The database still holds the old sa password: the connection is refused.
    QCOMPARE(runTool(m_folder, {"sql", "select 1"}).code, int(ExitFailed));
    runTool(m_folder, {"config", "set", "--password", ""});

    const QString before = runTool(m_folder, {"sql", "select cPWD from tUser", "--csv"}).out;
    QCOMPARE(runTool(m_folder, {"passwd", "admin"}, "neu\n").code, int(ExitOk));
    const QString after = runTool(m_folder, {"sql", "select cPWD from tUser", "--csv"}).out;
    QVERIFY(after != before);
    QVERIFY(after.mid(5).trimmed().contains(QRegularExpression("^[0-9]+$")));
    QCOMPARE(runTool(m_folder, {"passwd", "nobody", "--password", "x"}).code, int(ExitFailed));
}

void TestDbTool::demoIsDeterministic() {
    db::clock::set([] { return QDateTime(QDate(2024, 5, 10), QTime(10, 0)); });
    const QStringList dump = {
        "sql", "select carno,dwname,cz,htele,whdt,jqxdt,syxno from tblcar order by dano", "--csv"};
    QCOMPARE(runTool(m_folder, {"demo", "--vehicles", "40", "--seed", "7"}).code, int(ExitOk));
    const QString first = runTool(m_folder, dump).out;
    QCOMPARE(runTool(m_folder, {"demo", "--vehicles", "40"}).code, int(ExitRefused));

    QTemporaryDir other;
    QCOMPARE(runTool(other.path(), {"init"}).code, int(ExitOk));
    QCOMPARE(runTool(other.path(), {"demo", "--vehicles", "40", "--seed", "7"}).code, int(ExitOk));
    QCOMPARE(runTool(other.path(), dump).out, first);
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
    QCOMPARE(counts, QString("wh,types,mobiles\n40,5,40\n"));

    QTemporaryDir third;
    runTool(third.path(), {"init"});
    runTool(third.path(), {"demo", "--vehicles", "40", "--seed", "8"});
    QVERIFY(runTool(third.path(), dump).out != first);
    db::clock::set({});
}

QTEST_GUILESS_MAIN(TestDbTool)
#include "tst_dbtool.moc"
