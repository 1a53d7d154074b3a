/*
 * Repeatedly kills a helper process that writes saves to a shared database, then checks that every
 * save it reported survived. Each of three rounds reads the helper's standard output until 150,
 * 200 and then 250 lines have arrived, sends SIGKILL, and takes the last non-empty line as the
 * last reported count. The test then reopens the database and checks its integrity. It also checks
 * that the counter reached at least that count and that saves holds exactly counter rows, then
 * resets both tables for the next round.
 */
#include "connection.h"
#include "fixture.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace tarvo::db;

class TestCrash : public QObject {
    Q_OBJECT
private slots:
    void killedWriterLosesNoCommittedSave();
};

void TestCrash::killedWriterLosesNoCommittedSave() {
    QTemporaryDir dir;
    const ConnectionParams p{"(local)", "CRASH", "pw", dir.path()};
    Connection::createDatabase(p);
    {
        Connection c;
        c.open(p);
        c.execute("create table saves (n int primary key, payload varchar(300))");
        c.execute("create table counter (n int)");
        c.execute("insert into counter values (0)");
    }
    for (int round = 0; round < 3; ++round) {
        QProcess child;
        child.start(CRASH_HELPER, {dir.path()});
        QVERIFY(child.waitForStarted());
        QByteArray out;
        while (out.count('\n') < 150 + round * 50) {
            QVERIFY2(child.waitForReadyRead(20000), qPrintable(child.readAllStandardError()));
            out += child.readAllStandardOutput();
        }
        child.kill(); // SIGKILL
        child.waitForFinished();
        out += child.readAllStandardOutput();
        const QList<QByteArray> lines = out.split('\n');
        int lastReported = 0;
        // A line cut off by the kill parses to a smaller number or 0, which only loosens the check
        // below.
        for (const QByteArray& l : lines) {
            if (!l.isEmpty()) {
                lastReported = l.toInt();
            }
        }

        Connection c;
        c.open(p);
        QCOMPARE(test::enginePragma(c, "integrity_check"), QString("ok"));
        const qint64 saved = c.query("select n from counter").integer(0, 0);
        QVERIFY2(saved >= lastReported, qPrintable(QString("%1 < %2").arg(saved).arg(lastReported)));
        QCOMPARE(c.query("select count(*) from saves").integer(0, 0), saved);
        c.execute("delete from saves");
        c.execute("update counter set n = 0");
    }
}

QTEST_GUILESS_MAIN(TestCrash)
#include "test_crash.moc"
