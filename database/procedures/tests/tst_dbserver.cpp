// Several workstations on one database of a PostgreSQL server: saves that meet, a reminder check
// beside a save, a connection cut during a save, the server going away and coming back.
#include "database/testkit/testdatabase.h"
#include "procedurecalls.h"

#include "database/engine/pg_engine.h"
#include "database/engine/sqlite_engine.h"
#include "platform/text/error.h"

#include <QTest>

#include <thread>

using namespace tarvo::db;
using namespace tarvo::db::testing;

namespace {

// Runs a statement of the engine itself (the server's views are out of reach of callers).
qint64 serverScalar(Connection& c, const QString& sql) {
    return c.impl()->pg->exec(sql).value(0, 0).toInt64();
}

// Waits until a session of the server waits for a lock another one holds. No timing: the loop
// ends when the server reports the wait (or the test's own timeout ends the program).
void waitForLockWait(Connection& watcher) {
    while (serverScalar(watcher, "SELECT count(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock'") == 0)
        std::this_thread::yield();
}

qint64 count(Connection& c, const QString& where) {
    return c.query("SELECT COUNT(*) FROM tblcar WHERE " + where).integer(0, 0);
}

} // namespace

class TestDbServer : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void savesAtOnce_data();
    void savesAtOnce();
    void dueCheckBesideASave();
    void connectionCutDuringASave();
    void quotesInEveryText_data();
    void quotesInEveryText();
    void serverGoesAwayAndComesBack();

private:
    std::unique_ptr<FixedClock> m_clock;
    std::unique_ptr<TestDatabase> m_db;
};

void TestDbServer::initTestCase() {
    qputenv("TARVO_TEST_ENGINE", "postgres"); // this program is about the server engine
}

void TestDbServer::init() {
    m_clock = std::make_unique<FixedClock>(at("2024-05-10 10:00"));
    m_db = std::make_unique<TestDatabase>();
}

void TestDbServer::cleanup() {
    m_db.reset();
    m_clock.reset();
}

void TestDbServer::savesAtOnce_data() {
    QTest::addColumn<QString>("dano");
    QTest::addColumn<QString>("carno");
    QTest::addColumn<bool>("meet"); // the second save waits for the first one's row
    QTest::newRow("same plate") << "B002"
                                << "京a·10001 " << true;
    QTest::newRow("same file number") << "a001"
                                      << "京B·20002" << true;
    QTest::newRow("different vehicles") << "B002"
                                        << "京B·20002" << false;
}

// Two clerks save at the same moment: the first save's transaction is open when the second one
// runs. The same plate or file number: one lands, the other gets the database's refusal.
void TestDbServer::savesAtOnce() {
    QFETCH(QString, dano);
    QFETCH(QString, carno);
    QFETCH(bool, meet);
    auto first = m_db->connect();
    auto second = m_db->connect();
    auto watcher = m_db->connect();
    QString refusal = "none";
    {
        Transaction t(*first);
        first->callProcedure("provtblcar_add", named(archive("1", "0", "A001", "京A·10001")));
        std::thread other([&] {
            try {
                second->callProcedure("provtblcar_add", named(archive("1", "0", dano, carno)));
            } catch (const tarvo::Error& e) {
                refusal = e.message();
            }
        });
        if (meet)
            waitForLockWait(*watcher);
        else
            other.join();
        t.commit();
        if (meet)
            other.join();
    }
    QCOMPARE(refusal.startsWith("Cannot insert duplicate key"), meet);
    QCOMPARE(count(*watcher, "1=1"), meet ? 1 : 2);
    QCOMPARE(count(*watcher, "carno='京A·10001' and dano='A001'"), 1);
}

// The reminder check reads committed due dates without waiting for a save in progress.
void TestDbServer::dueCheckBesideASave() {
    auto clerk = m_db->connect();
    auto other = m_db->connect();
    QStringList due = archive("1", "0", "A001", "京A·10001");
    due.replaceInStrings("@nsdt=2024-09-01", "@nsdt=2024-05-12");
    Transaction t(*clerk);
    clerk->callProcedure("provtblcar_add", named(due));
    QCOMPARE(other->callProcedure("provcheck_cardq", {{"@num", qint64(5)}}).returnValue, 0);
    t.commit();
    QCOMPARE(other->callProcedure("provcheck_cardq", {{"@num", qint64(5)}}).returnValue, 1);
}

// A save whose connection is cut before it commits leaves nothing; the next statement of that
// connection reports the loss and the one after works again.
void TestDbServer::connectionCutDuringASave() {
    auto clerk = m_db->connect();
    auto admin = m_db->connect();
    const qint64 pid = serverScalar(*clerk, "SELECT pg_backend_pid()");
    try {
        Transaction t(*clerk);
        clerk->callProcedure("provtblcar_add", named(archive("1", "0", "A001", "京A·10001")));
        serverScalar(*admin, QString("SELECT pg_terminate_backend(%1)::int").arg(pid));
        t.commit();
        QFAIL("the save was committed on a cut connection");
    } catch (const tarvo::Error& e) {
        QVERIFY2(!e.message().isEmpty(), "no message");
    }
    QCOMPARE(count(*admin, "1=1"), 0);
    QCOMPARE(count(*clerk, "1=1"), 0);
}

void TestDbServer::quotesInEveryText_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("quote") << "O'Brien";
    QTest::newRow("two quotes and a backslash") << "it''s \\ 'x'";
    QTest::newRow("statement in a text") << "x'); DROP TABLE tblcar; --";
    QTest::newRow("dollar quote") << "$$ $1 :name @p ?";
}

// Typed text never alters a statement: every text of a save reads back as typed.
void TestDbServer::quotesInEveryText() {
    QFETCH(QString, text);
    auto c = m_db->connect();
    QStringList args = archive("1", "0", "A" + text.left(8), "京" + text.left(10));
    for (QString& a : args) {
        if (a.endsWith('=') || a.startsWith("@dwname=") || a.startsWith("@info="))
            a = a.section('=', 0, 0) + '=' + text;
    }
    c->callProcedure("provtblcar_add", named(args));
    const ResultSet rows =
        c->query("select dano, carno, dwname, info, wlcc from tblcar where dwname = :t", {text});
    QCOMPARE(rows.rowCount(), 1);
    QCOMPARE(rows.text(0, 0), "A" + text.left(8));
    QCOMPARE(rows.text(0, 1), "京" + text.left(10));
    for (int column = 2; column < 5; ++column)
        QCOMPARE(rows.text(0, column), text);
    QCOMPARE(c->query("select count(*) from tblcar where info like :t", {text}).integer(0, 0), 1);
}

// The server stops: the next statement fails at once with the server's message, and once the
// server is back the connection works again.
void TestDbServer::serverGoesAwayAndComesBack() {
    auto c = m_db->connect();
    QCOMPARE(c->query("select count(*) from tblcar").integer(0, 0), 0);
    tarvo::test::testServer().stop();
    QVERIFY_THROWS_EXCEPTION(tarvo::Error, c->query("select count(*) from tblcar"));
    Connection fresh;
    QVERIFY_THROWS_EXCEPTION(tarvo::Error, fresh.open(m_db->params()));
    QVERIFY(tarvo::test::testServer().start());
    QCOMPARE(c->query("select count(*) from tblcar").integer(0, 0), 0);
}

QTEST_GUILESS_MAIN(TestDbServer)
#include "tst_dbserver.moc"
