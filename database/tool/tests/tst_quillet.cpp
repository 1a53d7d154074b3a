// tarvo-db quillet install and remove on a temporary program folder: a real private server on a
// free loopback port, stopped by the test.

#include "database/tool/dbtool.h"
#include "platform/text/paramfile.h"
#include "starter/privateserver.h"
#include "testsupport/files.h"
#include "testsupport/loopbackport.h"
#include "testsupport/serverfolder.h"
#include "toolrun.h"

#include <QFileInfo>
#include <QScopeGuard>
#include <QTest>
#include <QTextStream>

using namespace tarvo;
using namespace tarvo::dbtool;

namespace {

using tarvo::dbtool::toolrun::Run;

// Appends --dir with the folder after the given arguments, so each tool run in these tests works
// on the temporary folder.
Run runTool(const QString& folder, const QStringList& arguments) {
    return tarvo::dbtool::toolrun::runTool(folder, arguments + QStringList{"--dir", folder});
}

// The result of ReadSysParams is not checked, so a failed read shows up only as mismatches in the
// comparisons that follow.
SysParams sysParams(const QString& folder) {
    SysParams sys;
    ReadSysParams(folder + QStringLiteral("/Sys.dll"), sys);
    return sys;
}

} // namespace

class TestQuillet : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void installRemoveRoundTrip();
    void refusedBeforeAnythingIsTouched_data();
    void refusedBeforeAnythingIsTouched();

private:
    // Lives as long as the test object, so the path put into XDG_CONFIG_HOME stays valid for every
    // test function.
    QTemporaryDir m_home; // the autostart folder of these tests
};

// Set before any test runs, so whatever the tool writes under the user's configuration folder
// lands in the temporary folder and is removed with it.
void TestQuillet::initTestCase() {
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.path()));
}

// Installs, checks the starter, the server and Sys.dll, changes a row, and removes. It then
// installs again to show that the cluster and the changed row outlive removal.
void TestQuillet::installRemoveRoundTrip() {
    test::ServerReachableDir folder;
    const starter::PrivateServer server(folder.path());
    const starter::ServiceFiles& files = server.files();
    // The guard stops the server on any exit from the test, including an early return from a
    // failed check.
    auto stop = qScopeGuard([&server] { server.stop(); });
    const QString port = QString::number(test::unusedLoopbackPort());
    // The password holds a quote and non-ASCII characters; the comparison of sys.pwd below checks
    // that it reaches Sys.dll unchanged.
    test::writeFile(folder.filePath(QStringLiteral("sa.txt")), "o'Brien 口令\n");
    const QStringList install = {"quillet", "install",         "--port",
                                 port,      "--password-file", folder.filePath("sa.txt"),
                                 "--from",  TARVO_QUILLET};

    Run r = runTool(folder.path(), install);
    QVERIFY2(r.code == ExitOk, qPrintable(r.err));
    QVERIFY(QFileInfo(files.starter).isExecutable());
    QVERIFY(server.isRunning());
    SysParams sys = sysParams(folder.path());
    QCOMPARE(sys.dbServer, QStringLiteral("127.0.0.1:") + port);
    QCOMPARE(sys.dbName, QStringLiteral("CLGL"));
    QCOMPARE(sys.pwd, QStringLiteral("o'Brien 口令"));
    // The row changed here is what the second installation must still find.
    r = runTool(folder.path(), {"sql", "update tBase set cName='私有' where cCCode='30' and cCode='0002'"});
    QVERIFY2(r.code == ExitOk, qPrintable(r.err));

    r = runTool(folder.path(), {"quillet", "remove"});
    QVERIFY2(r.code == ExitOk, qPrintable(r.err));
    QVERIFY(!QFileInfo::exists(files.starter));
    QVERIFY(!server.isRunning());
    // remove stops the server and deletes the starter but keeps the initialised cluster.
    QVERIFY(server.isInitialised()); // the database stays in data/pgdata
    sys = sysParams(folder.path());
    // After removal, Sys.dll points back to "(local)" and the database name stays.
    QCOMPARE(sys.dbServer, QStringLiteral("(local)"));
    QCOMPARE(sys.dbName, QStringLiteral("CLGL"));

    // A second installation uses the cluster and the database as they are.
    r = runTool(folder.path(), install);
    QVERIFY2(r.code == ExitOk, qPrintable(r.err));
    QCOMPARE(sysParams(folder.path()).dbServer, QStringLiteral("127.0.0.1:") + port);
    r = runTool(folder.path(),
                {"sql", "select cName from tBase where cCCode='30' and cCode='0002'", "--csv"});
    QVERIFY2(r.code == ExitOk, qPrintable(r.err));
    QVERIFY2(r.out.contains(QStringLiteral("私有")), qPrintable(r.out));

    r = runTool(folder.path(), {"quillet", "remove"});
    QVERIFY2(r.code == ExitOk, qPrintable(r.err));
    QVERIFY(!server.isRunning());
}

// Each row is an argument list the tool must refuse and the exit code it must give: ExitUsage for
// bad arguments, ExitFailed when the Quillet folder does not exist.
void TestQuillet::refusedBeforeAnythingIsTouched_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("code");
    const QString pw = QStringLiteral("--password=pw");
    const QString from = QStringLiteral("--from=" TARVO_QUILLET);
    QTest::newRow("no sa password") << QStringList{"quillet", "install", from} << int(ExitUsage);
    QTest::newRow("blank sa password")
        << QStringList{"quillet", "install", "--password", "  ", from} << int(ExitUsage);
    // 0 and 65536 are the values just outside the TCP port range.
    QTest::newRow("port 0") << QStringList{"quillet", "install", "--port", "0", pw, from} << int(ExitUsage);
    QTest::newRow("port too high") << QStringList{"quillet", "install", "--port", "65536", pw, from}
                                   << int(ExitUsage);
    QTest::newRow("database name with a quote")
        << QStringList{"quillet", "install", "--db", "a'b", pw, from} << int(ExitUsage);
    QTest::newRow("no Quillet to install")
        << QStringList{"quillet", "install", pw, "--from", "/nowhere/Quillet"} << int(ExitFailed);
    QTest::newRow("unknown sub-command") << QStringList{"quillet", "start"} << int(ExitUsage);
}

// Besides the exit code, each refusal must print an error and leave the folder empty, which shows
// the checks run before any file is written.
void TestQuillet::refusedBeforeAnythingIsTouched() {
    QFETCH(QStringList, arguments);
    QFETCH(int, code);
    test::ServerReachableDir folder;
    const Run r = runTool(folder.path(), arguments);
    QCOMPARE(r.code, code);
    QVERIFY(!r.err.isEmpty());
    QVERIFY(QDir(folder.path()).isEmpty());
}

QTEST_GUILESS_MAIN(TestQuillet)
#include "tst_quillet.moc"
