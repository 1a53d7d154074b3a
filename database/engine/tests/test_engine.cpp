#include "connection.h"

#include <QTemporaryDir>
#include <QTest>

using namespace tarvo::db;

class TestEngine : public QObject {
    Q_OBJECT
private slots:
    void smoke();
};

void TestEngine::smoke() {
    QTemporaryDir dir;
    const ConnectionParams p{"(local)", "CLGL", "pw", dir.path()};
    Connection::createDatabase(p);
    Connection c;
    c.open(p);
    c.execute("create table t (a int, b varchar(20) collate tarvo_ci, d datetime)");
    c.execute("insert into t values (?, ?, ?)", {1, "WXLB", QDateTime(QDate(2024, 1, 5), QTime(1, 2))});
    const ResultSet rs = c.query("select * from t where b='wxlb'");
    QCOMPARE(rs.rowCount(), 1);
    QCOMPARE(rs.text(0, 2), QString("2024-01-05 01:02:00.000"));
}

QTEST_GUILESS_MAIN(TestEngine)
#include "test_engine.moc"
