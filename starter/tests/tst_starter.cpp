// The starter: its autostart entry, the private server of a program folder (a real cluster made
// by initdb, a real server on a free loopback port, stopped by the test) and the program itself.
#include "platform/process/processes.h"
#include "platform/text/error.h"
#include "platform/text/paramfile.h"
#include "starter/autostart.h"
#include "starter/privateserver.h"
#include "testsupport/files.h"
#include "testsupport/loopbackport.h"
#include "testsupport/serverfolder.h"

#include <QProcess>
#include <QScopeGuard>
#include <QTest>

using namespace tarvo;
using namespace tarvo::starter;

// Each slot is one Qt Test case; a slot ending in _data fills rows that QFETCH reads in the slot
// of the same name without that suffix, which then runs once per row.
class TestStarter : public QObject {
    Q_OBJECT
private slots:
    void serverPortOfDBServer_data();
    void serverPortOfDBServer();
    void execQuoting_data();
    void execQuoting();
    void autostartEntry_data();
    void autostartEntry();
    void autostartFolderUnwritable();
    void privateServer();
    void quilletProgram();
};

namespace {

// Runs psql as sa against 127.0.0.1:port; the output's first line, or "refused".
QString askServer(const PrivateServer& server, int port, const QString& password, const QString& sql) {
    QProcess psql;
    // PGPASSWORD gives psql the password and PGCONNECT_TIMEOUT bounds each connection attempt, so
    // a server that never answers cannot hold the test past the 30 seconds below.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGPASSWORD"), password);
    env.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QStringLiteral("10"));
    psql.setProcessEnvironment(env);
    // -X skips any psqlrc, -A and -t print bare unaligned rows, and -w never prompts, so a
    // rejected password makes psql exit non-zero instead of waiting for input.
    psql.start(server.serverProgram(QStringLiteral("psql")),
               {"-X", "-A", "-t", "-w", "-h", "127.0.0.1", "-p", QString::number(port), "-U", "sa", "-d",
                "postgres", "-c", sql});
    // A timeout, a failed start and a rejected login all come back as "refused", so callers can
    // only tell that no answer came.
    if (!psql.waitForFinished(30000) || psql.exitCode() != 0)
        return QStringLiteral("refused");
    return QString::fromUtf8(psql.readAllStandardOutput()).trimmed();
}

// Stops the folder's server when the test ends, however it ends.
auto stopping(const PrivateServer& server) {
    // The guard holds a reference, so the PrivateServer must outlive it; each test declares its
    // server first, which makes the guard go before the server does.
    return qScopeGuard([&server] { server.stop(); });
}

} // namespace

void TestStarter::serverPortOfDBServer_data() {
    QTest::addColumn<QString>("dbServer");
    QTest::addColumn<int>("port");
    QTest::newRow("host and port") << "127.0.0.1:15432" << 15432;
    QTest::newRow("blanks around") << " fleet-server:6000 " << 6000;
    QTest::newRow("bracketed IPv6") << "[::1]:5433" << 5433;
    // Without a ":port" part, or with one that is not a number or lies above 65535, serverPort
    // falls back to DefaultServerPort.
    QTest::newRow("host alone") << "fleet-server" << DefaultServerPort;
    QTest::newRow("embedded") << "(local)" << DefaultServerPort;
    QTest::newRow("not a number") << "host:54a" << DefaultServerPort;
    QTest::newRow("out of range") << "host:70000" << DefaultServerPort;
    // Colons without brackets are not split into host and port, so "::1" is not read as port 1;
    // only the bracketed form yields a port.
    QTest::newRow("bare IPv6") << "::1" << DefaultServerPort;
}

void TestStarter::serverPortOfDBServer() {
    QFETCH(QString, dbServer);
    QFETCH(int, port);
    QCOMPARE(serverPort(dbServer), port);
}

void TestStarter::execQuoting_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("exec");
    QTest::newRow("plain") << "/opt/vardel/data/binn/Quillet"
                           << "\"/opt/vardel/data/binn/Quillet\"";
    QTest::newRow("blank and Chinese") << "/opt/车队 档案/Quillet"
                                       << "\"/opt/车队 档案/Quillet\"";
    // Once the C++ escapes are undone, the expected text has two backslashes before the dollar,
    // and in the next row the percent sign is doubled.
    QTest::newRow("dollar") << "/opt/a$b/Quillet"
                            << "\"/opt/a\\\\$b/Quillet\"";
    QTest::newRow("percent") << "/opt/100%/Quillet"
                             << "\"/opt/100%%/Quillet\"";
    // Undone, the expected text turns a"b\c into a\\"b\\\\c: a quote gets two backslashes before
    // it and each backslash becomes four.
    QTest::newRow("quote and backslash") << "/opt/a\"b\\c/Quillet"
                                         << "\"/opt/a\\\\\"b\\\\\\\\c/Quillet\"";
}

void TestStarter::execQuoting() {
    QFETCH(QString, program);
    QFETCH(QString, exec);
    QCOMPARE(desktopExec(program), exec);
}

// written tells whether registerAutostart replaces the file: missing, empty or blank files and
// entries whose Exec is absent or blank are rewritten; any other Exec, even one naming a program
// that is gone, is kept.
void TestStarter::autostartEntry_data() {
    QTest::addColumn<bool>("present");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("written");
    QTest::newRow("missing") << false << QByteArray() << true;
    QTest::newRow("empty") << true << QByteArray() << true;
    QTest::newRow("blank lines") << true << QByteArray("\n   \n") << true;
    QTest::newRow("no command") << true << QByteArray("[Desktop Entry]\nName=x\n") << true;
    QTest::newRow("blank command") << true << QByteArray("[Desktop Entry]\nExec=   \n") << true;
    QTest::newRow("another program") << true << QByteArray("[Desktop Entry]\nExec=/usr/bin/true\n") << false;
    QTest::newRow("a command that is gone")
        << true << QByteArray("[Desktop Entry]\nExec=/gone/Quillet\n") << false;
}

void TestStarter::autostartEntry() {
    QFETCH(bool, present);
    QFETCH(QByteArray, content);
    QFETCH(bool, written);
    QTemporaryDir home;
    // The entry's place follows XDG_CONFIG_HOME, set here to a temporary folder so that no real
    // autostart entry is touched; each row sets it again.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    const QString entry = home.filePath(QStringLiteral("config/autostart/quillet.desktop"));
    QCOMPARE(autostartEntryFile(), entry);
    if (present)
        test::writeFile(entry, content);
    // A blank, Chinese text and "$1" in the path make the Exec line depend on desktopExec's
    // quoting.
    const QString starter = home.filePath(QStringLiteral("车队 $1/data/binn/Quillet"));

    QCOMPARE(registerAutostart(starter), written ? Autostart::Written : Autostart::Kept);
    const QByteArray after = test::readFile(entry);
    if (written) {
        QVERIFY(after.startsWith("[Desktop Entry]\nType=Application\n"));
        QVERIFY(after.contains("\nExec=" + desktopExec(starter).toUtf8() + '\n'));
        QVERIFY(
            after.contains("\nPath=" + home.filePath(QStringLiteral("车队 $1/data/binn")).toUtf8() + '\n'));
    } else {
        QCOMPARE(after, content);
    }
    // A second start keeps what the first one wrote.
    QCOMPARE(registerAutostart(starter), Autostart::Kept);
    QCOMPARE(test::readFile(entry), after);
    // Removing the starter takes away its own entry only.
    QCOMPARE(unregisterAutostart(starter), written);
    // A kept entry belongs to another program, so it must survive unregistering.
    QCOMPARE(QFileInfo::exists(entry), !written);
}

void TestStarter::autostartFolderUnwritable() {
    QTemporaryDir home;
    const QString notAFolder = home.filePath(QStringLiteral("config"));
    // A plain file where the configuration folder belongs makes the autostart folder impossible to
    // create; registration must report Failed and leave that file's bytes as they were.
    test::writeFile(notAFolder, "a file where the configuration folder should be");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(notAFolder));
    QCOMPARE(registerAutostart(home.filePath(QStringLiteral("data/binn/Quillet"))), Autostart::Failed);
    QCOMPARE(test::readFile(notAFolder), QByteArray("a file where the configuration folder should be"));
}

void TestStarter::privateServer() {
    test::ServerReachableDir folder;
    const PrivateServer server(folder.path());
    QVERIFY(!server.isInitialised());
    // An empty password is refused and must leave no data/pgdata behind, so the next initialise
    // starts from nothing.
    QVERIFY_THROWS_EXCEPTION(Error, server.initialise(QString()));
    QVERIFY(!QFileInfo::exists(server.files().cluster));
    QVERIFY(!server.start(test::unusedLoopbackPort())); // nothing to start yet

    // A quote, a blank and Chinese text in the password must reach initdb intact; logging in with
    // it below proves they did.
    const QString password = QStringLiteral("pa'ss 口令");
    server.initialise(password);
    QVERIFY(server.isInitialised());
    QVERIFY_THROWS_EXCEPTION(Error, server.initialise(password)); // never over an existing cluster

    const int port = test::unusedLoopbackPort();
    // Armed before start, so that a check failing below still stops the server.
    auto stop = stopping(server);
    QVERIFY(!server.isRunning());
    QVERIFY(server.start(port));
    QVERIFY2(server.waitUntilAccepting(port, 60000), qPrintable(server.logTail()));
    QVERIFY(server.isRunning());
    // The row reads "sa UTF8 ." only when the user is sa, the encoding is UTF-8 and
    // unix_socket_directories is empty, leaving nothing before the final dot.
    QCOMPARE(
        askServer(
            server, port, password,
            "select current_user || ' ' || pg_encoding_to_char(encoding) || ' ' || "
            "current_setting('unix_socket_directories') || '.' from pg_database where datname = 'postgres'"),
        QStringLiteral("sa UTF8 ."));
    // The wrong password must be turned away, showing that a login needs the right password.
    QCOMPARE(askServer(server, port, QStringLiteral("wrong"), "select 1"), QStringLiteral("refused"));
    QVERIFY(test::readFile(server.files().log).contains("database system is ready to accept connections"));

    server.stop();
    QVERIFY(!server.isRunning());
    QVERIFY(!server.accepts(port));
}

// Runs a copy of the Quillet program against a fresh folder and checks that the first copy makes
// the cluster, starts the server and stays, while a second copy ends at once.
void TestStarter::quilletProgram() {
    test::ServerReachableDir folder;
    const PrivateServer server(folder.path());
    // A name of its own, so that a Quillet running elsewhere on this machine does not count.
    const QString starter =
        server.files().binn + QStringLiteral("/Quillet-%1").arg(QCoreApplication::applicationPid());
    QVERIFY(QDir().mkpath(server.files().binn));
    QVERIFY(QFile::copy(QStringLiteral(TARVO_QUILLET), starter));
    const int port = test::unusedLoopbackPort();
    // Sys.dll names the free port and the password sa-口令; the starter must take both from it,
    // since the test gives it no arguments.
    WriteSysParams(server.files().sysFile, {QStringLiteral("127.0.0.1:%1").arg(port), "CLGL", "sa-口令"});

    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
    // The offscreen platform lets the starter run without a display; XDG_CONFIG_HOME keeps its
    // autostart entry in the temporary home.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    auto run = [&](QProcess& p) {
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(home.path()); // as at login: not the starter's folder
        p.start(starter, {});
        QVERIFY(p.waitForStarted());
    };
    QProcess first;
    auto stop = stopping(server);
    // Declared after stop, this guard runs first when the test ends, so the resident starter is
    // killed before the server is stopped.
    auto end = qScopeGuard([&first] {
        first.kill();
        first.waitForFinished();
    });
    run(first);
    // No cluster yet: the first start makes it, then starts the server.
    QVERIFY2(server.waitUntilAccepting(port, 120000), qPrintable(server.logTail()));
    QCOMPARE(askServer(server, port, QStringLiteral("sa-口令"), "select current_user"), QStringLiteral("sa"));
    QVERIFY(test::readFile(home.filePath(QStringLiteral("autostart/quillet.desktop")))
                .contains("\nExec=" + desktopExec(starter).toUtf8() + '\n'));
    QCOMPARE(first.state(), QProcess::Running); // resident

    QProcess second;
    run(second);
    // With the first copy resident, the second finds itself already running and exits with 0.
    QVERIFY(second.waitForFinished(30000)); // a second copy ends at once
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(first.state(), QProcess::Running);
    // Only the first copy is left among the processes carrying the pid-suffixed name.
    QCOMPARE(CountProcesses(QFileInfo(starter).fileName()), 1);
}

// Builds main from the class: a QCoreApplication without GUI, then every private slot in
// declaration order.
QTEST_GUILESS_MAIN(TestStarter)
#include "tst_starter.moc"
