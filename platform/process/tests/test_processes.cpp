// Running processes read from /proc, with real processes started for the test.
#include "platform/process/processes.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

using namespace tarvo;

class TestProcesses : public QObject {
    Q_OBJECT
private slots:
    void processes();
};

void TestProcesses::processes() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString base = QStringLiteral("QuiLLet-probe-%1").arg(QCoreApplication::applicationPid());
    const QString program = dir.filePath(base + QStringLiteral(".exe"));
    QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), program));
    QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner));

    QVERIFY(!IsProcessRunning(base));
    std::vector<std::unique_ptr<QProcess>> running;
    auto start = [&] {
        auto p = std::make_unique<QProcess>();
        p->start(program, {QStringLiteral("60")});
        QVERIFY(p->waitForStarted());
        running.push_back(std::move(p));
    };
    start();
    for (const QString& name : {base, base.toUpper(), base.toLower() + QStringLiteral(".EXE"), base + " "})
        QVERIFY2(IsProcessRunning(name), qPrintable(name));
    QVERIFY(!IsProcessRunning(base.chopped(1)));
    QVERIFY(!GetProcessList(base + QStringLiteral(".exe")));
    QCOMPARE(CountProcesses(base), 1);

    start();
    QVERIFY(GetProcessList(base + QStringLiteral(".exe")));
    QCOMPARE(CountProcesses(base), 2);

    for (auto& p : running) {
        p->kill();
        QVERIFY(p->waitForFinished());
    }
    QVERIFY(!IsProcessRunning(base));
    // The test program itself is found by its own name.
    QVERIFY(IsProcessRunning(QCoreApplication::applicationName()));
}

QTEST_GUILESS_MAIN(TestProcesses)
#include "test_processes.moc"
