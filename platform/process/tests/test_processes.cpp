// Running processes read from /proc, with real processes started for the test.
#include "platform/process/processes.h"
#include "platform/text/error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

using namespace tarvo;

// Qt Test runs each private slot as a test, and fakeProcessTable runs once per row that
// fakeProcessTable_data adds.
class TestProcesses : public QObject {
    Q_OBJECT
private slots:
    void processes();
    void fakeProcessTable_data();
    void fakeProcessTable();
    void missingProcessTable();
};

// A process table below a temporary folder. Each process is "exe:PATH" (the exe link),
// "cmdline:ARGV0" or "comm:NAME" (another user's process, whose exe link cannot be read).
class FakeProc {
public:
    // Process ids start at 101 and rise by one per entry, in list order. The text before the first
    // colon picks the file kind, and everything after it, further colons included, is the content.
    explicit FakeProc(const QStringList& processes) {
        QDir root(dir.path());
        // A folder with a non-numeric name that processFolders must skip.
        root.mkdir(QStringLiteral("self")); // not a process
        qint64 pid = 100;
        for (const QString& process : processes) {
            const QString folder = root.filePath(QString::number(++pid));
            root.mkdir(QString::number(pid));
            // For "exe:/usr/bin/bash", kind is "exe" and value is "/usr/bin/bash".
            const QString kind = process.section(u':', 0, 0);
            const QString value = process.section(u':', 1);
            if (kind == u"exe")
                QFile::link(value, folder + QStringLiteral("/exe"));
            else
                write(folder + u'/' + kind,
                      value.toLocal8Bit() + (kind == u"cmdline" ? QByteArray("\0-x", 3) : "\n"));
        }
    }
    QString path() const { return dir.path(); }

private:
    // QVERIFY returns only from this helper on failure, but the failure is still recorded for the
    // running test.
    static void write(const QString& file, const QByteArray& bytes) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // QTemporaryDir removes the whole fake table when FakeProc is destroyed.
    QTemporaryDir dir;
};

void TestProcesses::processes() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The test's own process id keeps copies from parallel runs apart. The mixed case exercises
    // case-insensitive matching.
    const QString base = QStringLiteral("QuiLLet-probe-%1").arg(QCoreApplication::applicationPid());
    const QString program = dir.filePath(base + QStringLiteral(".exe"));
    // A copy of sleep gives a process whose exe link ends in a unique file name with the ".exe"
    // suffix that normalised() strips.
    QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), program));
    QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner));

    // Checked before anything starts, so later positive results come from the started copies.
    QVERIFY(!IsProcessRunning(base));
    std::vector<std::unique_ptr<QProcess>> running;
    auto start = [&] {
        auto p = std::make_unique<QProcess>();
        // A sleep of 60 seconds keeps the copy alive through every check; the loop at the end
        // kills it.
        p->start(program, {QStringLiteral("60")});
        QVERIFY(p->waitForStarted());
        running.push_back(std::move(p));
    };
    start();
    // The matching name is tried as upper case, as lower case with ".EXE", and with a trailing
    // space.
    for (const QString& name : {base, base.toUpper(), base.toLower() + QStringLiteral(".EXE"), base + " "})
        QVERIFY2(IsProcessRunning(name), qPrintable(name));
    // A prefix of the name does not match, because names compare whole.
    QVERIFY(!IsProcessRunning(base.chopped(1)));
    // A single copy is not "more than one".
    QVERIFY(!GetProcessList(base + QStringLiteral(".exe")));
    QCOMPARE(CountProcesses(base), 1);

    start();
    QVERIFY(GetProcessList(base + QStringLiteral(".exe")));
    QCOMPARE(CountProcesses(base), 2);

    // Waiting after kill lets each copy be reaped, so its /proc folder is gone before the final
    // check.
    for (auto& p : running) {
        p->kill();
        QVERIFY(p->waitForFinished());
    }
    QVERIFY(!IsProcessRunning(base));
    // The test program itself is found by its own name.
    QVERIFY(IsProcessRunning(QCoreApplication::applicationName()));
}

void TestProcesses::fakeProcessTable_data() {
    QTest::addColumn<QStringList>("processes");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("ofInstalledFile"); // processes running /opt/vardel/data/binn/Quillet

    const QString quillet = QStringLiteral("exe:/opt/vardel/data/binn/Quillet");
    QTest::newRow("none") << QStringList{QStringLiteral("exe:/usr/bin/bash")} << "Quillet" << 0 << 0;
    QTest::newRow("one") << QStringList{quillet, QStringLiteral("exe:/usr/bin/bash")} << "Quillet.exe" << 1
                         << 1;
    QTest::newRow("two copies") << QStringList{quillet, quillet} << "quillet.exe" << 2 << 2;
    // The argv[0] path differs from the installed path, so the name count is 2 while the path
    // lookup finds only the first.
    QTest::newRow("other user's copy by argv[0]")
        << QStringList{quillet, QStringLiteral("cmdline:/home/a/data/binn/Quillet")} << " QUILLET " << 2 << 1;
    QTest::newRow("by comm") << QStringList{QStringLiteral("comm:Quillet")} << "Quillet" << 1 << 0;
    // The " (deleted)" suffix is stripped, so both entries match by name and by path.
    QTest::newRow("replaced file") << QStringList{quillet + QStringLiteral(" (deleted)"), quillet}
                                   << "Quillet" << 2 << 2;
    // A name that merely starts with the wanted one is not counted.
    QTest::newRow("longer name") << QStringList{QStringLiteral("exe:/opt/QuilletX")} << "Quillet" << 0 << 0;
}

void TestProcesses::fakeProcessTable() {
    QFETCH(QStringList, processes);
    QFETCH(QString, name);
    QFETCH(int, count);
    QFETCH(int, ofInstalledFile);
    const FakeProc proc(processes);
    QCOMPARE(CountProcesses(name, proc.path()), count);
    QCOMPARE(IsProcessRunning(name, proc.path()), count > 0);
    QCOMPARE(GetProcessList(name, proc.path()), count > 1);
    // Link targets are compared as text, so the installed path does not have to exist on the test
    // machine.
    QCOMPARE(ProcessesRunning(QStringLiteral("/opt/vardel/data/binn/Quillet"), proc.path()).size(),
             ofInstalledFile);
}

void TestProcesses::missingProcessTable() {
    QTemporaryDir dir;
    // The "proc" folder is never created, so processFolders throws.
    QVERIFY_THROWS_EXCEPTION(Error, RunningProcessNames(dir.filePath(QStringLiteral("proc"))));
}

QTEST_GUILESS_MAIN(TestProcesses)
#include "test_processes.moc"
