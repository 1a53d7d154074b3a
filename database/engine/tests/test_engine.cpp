/*
 * Unit tests of the embedded database engine as seen through Connection and ResultSet. They cover
 * typed values and their conversions, the text collation, date functions under a pinned clock,
 * strict convert, parameter binding, refusal of multi-statement text, open failures, password
 * change, nested transactions and the statement log. Most tests build a fresh TempDatabase and
 * drive it through SQL text, so each checks behaviour a caller relies on. Tests that depend on the
 * time install a fixed clock and clear it afterwards.
 */
#include "collation.h"
#include "connection.h"
#include "fixture.h"
#include "procedure.h"

#include <QFile>
#include <QTest>

using namespace tarvo::db;
using tarvo::db::test::TempDatabase;

namespace {

// Chosen so that adding a month must clamp (31 January to 29 February in a leap year) and adding
// thirty days crosses into March: 2024-01-31 plus 30 days is 2024-03-01.
const QDateTime kNow(QDate(2024, 1, 31), QTime(10, 15, 30, 250));

// Pins clock::set to one instant for the lifetime of the object and passes an empty function on
// destruction, so a failing check that leaves the test early still unpins the clock.
struct FixedClock {
    explicit FixedClock(const QDateTime& t) {
        clock::set([t] { return t; });
    }
    ~FixedClock() { clock::set({}); }
};

// Maps any int to -1, 0 or 1, because only the sign of a comparison is tested; for example
// sign(-7) is 0 - 1 = -1.
int sign(int v) {
    return (v > 0) - (v < 0);
}

} // namespace

class TestEngine : public QObject {
    Q_OBJECT
private slots:
    void typedValues();
    void valueConversions_data();
    void valueConversions();
    void collationCompares_data();
    void collationCompares();
    void collationInStatements();
    void dateFunctions_data();
    void dateFunctions();
    void getdateIsOneValuePerStatement();
    void convertIsStrict_data();
    void convertIsStrict();
    void dateComparisonByConvert();
    void datetimeNormalisedOnWrite();
    void parameters();
    void parameterErrors_data();
    void parameterErrors();
    void refusesSecondStatement();
    void openFailures_data();
    void openFailures();
    void changePassword();
    void transactionsRollBack();
    void statementLog();
};

// Round-trips one value of each storage type through insert and select, including the largest
// 32-bit int, a leap-day time with 7 ms, and bytes holding a NUL. Datetimes come back as text in
// the fixed yyyy-MM-dd HH:mm:ss.zzz form, so 7 ms reads as .007.
void TestEngine::typedValues() {
    TempDatabase db;
    db.conn.execute("create table t (i int, r real, s varchar(20), d datetime, b image, n int)");
    db.conn.execute("insert into t values (?,?,?,?,?,?)",
                    {Value(qint64(2147483647)), 2.5, "京A 1",
                     QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58, 7)), QByteArray("\0\1\2", 3), Value()});
    const ResultSet rs = db.conn.query("select * from t");
    QCOMPARE(rs.rowCount(), 1);
    QCOMPARE(rs.columnCount(), 6);
    QCOMPARE(rs.type(0, 0), Value::Type::Integer);
    QCOMPARE(rs.integer(0, 0), qint64(2147483647));
    QCOMPARE(rs.type(0, 1), Value::Type::Real);
    QCOMPARE(rs.real(0, 1), 2.5);
    QCOMPARE(rs.type(0, 2), Value::Type::Text);
    QCOMPARE(rs.text(0, 2), QString("京A 1"));
    QCOMPARE(rs.type(0, 3), Value::Type::DateTime);
    QCOMPARE(rs.text(0, 3), QString("2024-02-29 23:59:58.007"));
    QCOMPARE(rs.value(0, 3).toDateTime(), QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58, 7)));
    QCOMPARE(rs.type(0, 4), Value::Type::Bytes);
    QCOMPARE(rs.value(0, 4).toBytes(), QByteArray("\0\1\2", 3));
    QVERIFY(rs.isNull(0, 5));
    // Column names are looked up without regard to case: S finds s and D gives index 3. An unknown
    // name gives -1 from columnIndex but throws from value, and so does a row past the end.
    QCOMPARE(rs.value(0, u"S").toString(), QString("京A 1"));
    QCOMPARE(rs.columnIndex(u"D"), 3);
    QCOMPARE(rs.columnIndex(u"nope"), -1);
    QVERIFY_THROWS_EXCEPTION(tarvo::Error, rs.value(0, u"nope"));
    QVERIFY_THROWS_EXCEPTION(tarvo::Error, rs.value(1, 0));
    QVERIFY(rs.memoryBytes() > 0);

    // A query with no rows still reports its column names.
    const ResultSet empty = db.conn.query("select i, s from t where 1=0");
    QCOMPARE(empty.rowCount(), 0);
    QCOMPARE(empty.columnNames(), (QStringList{"i", "s"}));
}

// Text converts to an int by its leading number (' 7 ' gives 7, '3.75' gives 3, 'abc' gives 0), a
// real is truncated (2.5 gives 2), and null gives 0 and empty text. A datetime gives 0 as an int
// while its text is the fixed datetime form; text keeps its blanks when read as text.
void TestEngine::valueConversions_data() {
    QTest::addColumn<Value>("v");
    QTest::addColumn<qint64>("asInt");
    QTest::addColumn<QString>("asText");
    QTest::newRow("text number") << Value("12") << qint64(12) << "12";
    QTest::newRow("text padded") << Value(" 7 ") << qint64(7) << " 7 ";
    QTest::newRow("text decimal") << Value("3.75") << qint64(3) << "3.75";
    QTest::newRow("text word") << Value("abc") << qint64(0) << "abc";
    QTest::newRow("real") << Value(2.5) << qint64(2) << "2.5";
    QTest::newRow("null") << Value() << qint64(0) << "";
    QTest::newRow("datetime") << Value(QDateTime(QDate(2024, 1, 5), QTime(8, 0))) << qint64(0)
                              << "2024-01-05 08:00:00.000";
}

void TestEngine::valueConversions() {
    QFETCH(Value, v);
    QFETCH(qint64, asInt);
    QFETCH(QString, asText);
    QCOMPARE(v.toInt64(), asInt);
    QCOMPARE(v.toString(), asText);
    // A round trip through QVariant must keep the Value's type.
    QCOMPARE(Value::fromVariant(v.toVariant()).type(), v.type());
}

// Rows give the expected sign of compare(a, b): case and trailing blanks are ignored, leading
// blanks count, and a prefix sorts first. Latin letters sort before Chinese, and Chinese sorts by
// pinyin (an, li, wang, zhang, zhao).
void TestEngine::collationCompares_data() {
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("expected");
    QTest::newRow("case") << "WXLB"
                          << "wxlb" << 0;
    QTest::newRow("trailing blanks") << "WXLB  "
                                     << "wxlb" << 0;
    QTest::newRow("leading blanks count") << " WXLB"
                                          << "WXLB" << -1;
    QTest::newRow("prefix") << "abc"
                            << "abcd" << -1;
    QTest::newRow("letters before chinese") << "z"
                                            << "阿" << -1;
    QTest::newRow("pinyin an < li") << "安"
                                    << "李" << -1;
    QTest::newRow("pinyin wang < zhang") << "王"
                                         << "张" << -1;
    QTest::newRow("pinyin zhao > li") << "赵"
                                      << "李" << 1;
    QTest::newRow("same chinese, case of suffix") << "京A"
                                                  << "京a " << 0;
    QTest::newRow("empty vs blanks") << ""
                                     << "   " << 0;
}

// Checks both argument orders, so the comparison must also be antisymmetric; the strings are
// passed as UTF-8 bytes.
void TestEngine::collationCompares() {
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, expected);
    QCOMPARE(sign(compareText(a.toUtf8(), b.toUtf8())), expected);
    QCOMPARE(sign(compareText(b.toUtf8(), a.toUtf8())), -expected);
}

// Runs the collation inside SQL: info='wxlb' matches all five WXLB rows, dataname='wxlb' matches
// only 'WXLB  ' despite its trailing blanks, and like 'wx%' ignores case too. The N'' prefix is
// accepted, and the four Chinese names order by pinyin.
void TestEngine::collationInStatements() {
    TempDatabase db;
    db.conn.execute(
        QString("create table tblbase (info varchar(20) collate %1, dataname varchar(50) collate %1)")
            .arg(kTextCollation));
    for (const char* row : {"张三", "李四", "王五", "安六", "WXLB  "}) {
        db.conn.execute("insert into tblbase values ('WXLB', ?)", {row});
    }
    db.conn.execute("insert into tblbase values ('PDDJ', 'x')");
    QCOMPARE(db.conn.query("select dataname from tblbase where 1=1  and info='wxlb'").rowCount(), 5);
    QCOMPARE(db.conn.query("select dataname from tblbase where dataname='wxlb'").rowCount(), 1);
    QCOMPARE(db.conn.query("select dataname from tblbase where dataname like 'wx%'").rowCount(), 1);
    const ResultSet rs = db.conn.query(
        "select dataname from tblbase where info=N'WXLB' and dataname<>'wxlb' order by dataname");
    QStringList order;
    for (int r = 0; r < rs.rowCount(); ++r) {
        order << rs.text(r, 0);
    }
    QCOMPARE(order, (QStringList{"安六", "李四", "王五", "张三"}));
}

// Each expression is evaluated against kNow (2024-01-31 10:15:30.250). Adding months clamps to the
// month's last day, so January 31 plus one month is February 29 and plus three is April 30, and a
// year from February 29 gives February 28. Negative counts go back across month and year ends, the
// count may be text, a week is seven days, and null gives null.
void TestEngine::dateFunctions_data() {
    QTest::addColumn<QString>("expr");
    QTest::addColumn<QString>("expected");
    QTest::newRow("getdate") << "getdate()"
                             << "2024-01-31 10:15:30.250";
    QTest::newRow("month end clamps") << "dateadd(m,1,getdate())"
                                      << "2024-02-29 10:15:30.250";
    QTest::newRow("month name") << "dateadd(month,3,'2024-01-31')"
                                << "2024-04-30 00:00:00.000";
    QTest::newRow("leap year") << "dateadd(yy,1,'2024-02-29')"
                               << "2025-02-28 00:00:00.000";
    QTest::newRow("days back") << "dateadd(d,-31,getdate())"
                               << "2023-12-31 10:15:30.250";
    QTest::newRow("days as text n") << "dateadd(dd,'2','2024-01-05')"
                                    << "2024-01-07 00:00:00.000";
    QTest::newRow("hours carry") << "dateadd(hh,-11,'2024-03-01 10:00')"
                                 << "2024-02-29 23:00:00.000";
    QTest::newRow("week") << "dateadd(wk,1,'2024-12-28')"
                          << "2025-01-04 00:00:00.000";
    QTest::newRow("null") << "case when dateadd(d,1,null) is null then 'N' end"
                          << "N";
    // Style 120 with char(10) keeps only yyyy-mm-dd: 2024-01-31 plus 30 days passes the 29 days of
    // February and lands on 2024-03-01.
    QTest::newRow("reminder horizon") << "convert(char(10),dateadd(d,30,getdate()),120)"
                                      << "2024-03-01";
}

// The clock is pinned before the database is opened and stays pinned until the end of each row.
void TestEngine::dateFunctions() {
    QFETCH(QString, expr);
    QFETCH(QString, expected);
    FixedClock fixed(kNow);
    TempDatabase db;
    QCOMPARE(db.conn.query("select " + expr).text(0, 0), expected);
}

// The clock advances one second per read, so equal values in the first and the last cell of a
// two-row, two-column result show that getdate() reads the clock once per statement. The next
// statement reads it again and gets a later time.
void TestEngine::getdateIsOneValuePerStatement() {
    TempDatabase db;
    int calls = 0;
    clock::set([&calls] { return kNow.addSecs(++calls); });
    const ResultSet rs =
        db.conn.query("select getdate(), getdate() from (select 1 as n union all select 2) t");
    QCOMPARE(rs.text(0, 0), rs.text(1, 1));
    const ResultSet next = db.conn.query("select getdate()");
    // Unpinned before the final check; the texts compare chronologically because the datetime form
    // has a fixed width.
    clock::set({});
    QVERIFY(next.text(0, 0) > rs.text(0, 0));
}

// convert refuses what it cannot represent instead of guessing: text must be a whole number, and
// 3000000000 is beyond the int maximum of 2147483647 but fits bigint. Only style 120 is accepted
// for datetimes. char(n) and varchar(n) cut text to n characters, so varchar(19) drops the
// milliseconds.
void TestEngine::convertIsStrict_data() {
    QTest::addColumn<QString>("expr");
    QTest::addColumn<QString>("expected"); // empty: must fail
    QTest::newRow("int from text") << "convert(int,'12')"
                                   << "12";
    QTest::newRow("int from padded text") << "convert(int,' -7 ')"
                                          << "-7";
    QTest::newRow("int from real truncates") << "convert(int,2.9)"
                                             << "2";
    QTest::newRow("int from word fails") << "convert(int,'A1')"
                                         << "";
    QTest::newRow("int from decimal text fails") << "convert(int,'1.5')"
                                                 << "";
    QTest::newRow("int overflow fails") << "convert(int,'3000000000')"
                                        << "";
    QTest::newRow("bigint") << "convert(bigint,'3000000000')"
                            << "3000000000";
    QTest::newRow("int of null") << "case when convert(int,null) is null then 'N' end"
                                 << "N";
    QTest::newRow("char(10) of datetime") << "convert(char(10),'2024-01-05 13:14:15.000',120)"
                                          << "2024-01-05";
    QTest::newRow("varchar(19) of datetime") << "convert(varchar(19),'2024-01-05 13:14:15.678',120)"
                                             << "2024-01-05 13:14:15";
    QTest::newRow("char cuts text") << "convert(char(3),'abcdef')"
                                    << "abc";
    QTest::newRow("unsupported style") << "convert(char(10),'2024-01-05',101)"
                                       << "";
}

void TestEngine::convertIsStrict() {
    QFETCH(QString, expr);
    QFETCH(QString, expected);
    TempDatabase db;
    // An empty expected value means the statement must throw.
    if (expected.isEmpty()) {
        QVERIFY_THROWS_EXCEPTION(tarvo::Error, db.conn.query("select " + expr));
    } else {
        QCOMPARE(db.conn.query("select " + expr).text(0, 0), expected);
    }

    // Runs for every data row on that row's fresh database. Max over convert succeeds on '0001'
    // and '0012' and gives 12, but one non-numeric code makes the whole statement fail instead of
    // being skipped.
    db.conn.execute("create table tUnit (cCode varchar(20))");
    db.conn.execute("insert into tUnit values ('0001'), ('0012')");
    QCOMPARE(db.conn.query("SELECT Max(Convert(int,cCode)) FROM tUnit").integer(0, 0), qint64(12));
    db.conn.execute("insert into tUnit values ('X01')");
    QVERIFY_THROWS_EXCEPTION(tarvo::Error, db.conn.query("SELECT Max(Convert(int,cCode)) FROM tUnit"));
}

// Matches rows by comparing the yyyy-mm-dd text of two datetimes. With kNow on January 31, A at
// midnight and B at 23:59:59.999 count as today while C and D fall on either side, and the between
// range over the text takes A, B and C, including C's last millisecond.
void TestEngine::dateComparisonByConvert() {
    FixedClock fixed(kNow);
    TempDatabase db;
    db.conn.execute("create table tblcar (carno varchar(20), lrdt datetime)");
    const QList<QPair<QString, QDateTime>> rows = {
        {"A", QDateTime(QDate(2024, 1, 31), QTime(0, 0))},
        {"B", QDateTime(QDate(2024, 1, 31), QTime(23, 59, 59, 999))},
        {"C", QDateTime(QDate(2024, 1, 30), QTime(23, 59, 59, 999))},
        {"D", QDateTime(QDate(2024, 2, 1), QTime(0, 0))},
    };
    for (const auto& [carno, lrdt] : rows) {
        db.conn.execute("insert into tblcar values (?, ?)", {carno, lrdt});
    }
    const ResultSet today =
        db.conn.query("select * from tblcar where convert(char(10),lrdt,120)=convert(char(10),"
                      "getdate(),120)  order by lrdt desc");
    QCOMPARE(today.rowCount(), 2);
    QCOMPARE(today.text(0, 0), QString("B"));
    QCOMPARE(today.text(1, 0), QString("A"));
    const ResultSet range = db.conn.query("select carno from tblcar where 1=1 and convert(char(10),lrdt,120) "
                                          "between '2024-01-30' and '2024-01-31'");
    QCOMPARE(range.rowCount(), 3);
}

// Datetimes are stored in one fixed text form whatever form they were given in. A QDate parameter
// becomes midnight, and ms_datetime accepts unpadded parts, slashes and a one-digit hour. A date
// that does not exist (February 30) is refused, and the stored text makes order by d
// chronological.
void TestEngine::datetimeNormalisedOnWrite() {
    TempDatabase db;
    db.conn.execute("create table t (d datetime)");
    db.conn.execute("insert into t values (?)", {QDate(2024, 1, 5)});
    db.conn.execute("insert into t values (ms_datetime('2024-1-6'))");
    // A named placeholder here takes its value by position from the list.
    db.conn.execute("insert into t values (ms_datetime(:d))", {"2024/01/07 8:05"});
    const ResultSet rs = db.conn.query("select d from t order by d");
    QCOMPARE(rs.text(0, 0), QString("2024-01-05 00:00:00.000"));
    QCOMPARE(rs.text(1, 0), QString("2024-01-06 00:00:00.000"));
    QCOMPARE(rs.text(2, 0), QString("2024-01-07 08:05:00.000"));
    QVERIFY_THROWS_EXCEPTION(tarvo::Error,
                             db.conn.execute("insert into t values (ms_datetime('2024-02-30'))"));
}

// Placeholders in :name, ? and @Pn form bind by position from a list, while queryNamed matches
// names without regard to case and with or without a leading @ or :. execute returns the number of
// rows changed: 1 for the insert, 2 for the update and 0 for a select.
void TestEngine::parameters() {
    TempDatabase db;
    db.conn.execute("create table tUnit (cCode varchar(20), cName varchar(50), cLB varchar(2))");
    QCOMPARE(db.conn.execute("INSERT INTO tUnit (cCode,cName,cLB) VALUES (:CodeVAR,:NameVAR,:LBVAR)",
                             {"0001", "it's", "01"}),
             qint64(1));
    db.conn.queryNamed("INSERT INTO tUnit (cCode,cName,cLB) VALUES (:CodeVAR,:NameVAR,:LBVAR)",
                       {{"@codevar", "0002"}, {"NAMEVAR", "b"}, {":LBVar", "02"}});
    // The same name twice is two positions.
    QCOMPARE(
        db.conn.query("select cName from tUnit where cCode=:c or cCode=:c order by cCode", {"0001", "0002"})
            .rowCount(),
        2);
    QCOMPARE(db.conn.query("select cName from tUnit where cCode=? and cLB=@P2", {"0001", "01"}).text(0, 0),
             QString("it's"));
    QCOMPARE(db.conn.execute("update tUnit set cLB='05'"), qint64(2));
    QCOMPARE(db.conn.execute("select * from tUnit"), qint64(0));
}

// Each row gives a value count that does not match the placeholders; a named call that lacks a
// used name also fails.
void TestEngine::parameterErrors_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("given");
    QTest::newRow("too few") << "select :a, :b" << 1;
    QTest::newRow("too many") << "select :a" << 2;
    QTest::newRow("none expected") << "select 1" << 1;
}

void TestEngine::parameterErrors() {
    QFETCH(QString, sql);
    QFETCH(int, given);
    TempDatabase db;
    // Fills the list with the given number of copies of the value 1.
    QList<Value> values(given, Value(1));
    QVERIFY_THROWS_EXCEPTION(tarvo::Error, db.conn.query(sql, values));
    QVERIFY_THROWS_EXCEPTION(tarvo::Error, db.conn.queryNamed("select :missing", {{"other", 1}}));
}

// Statement text holding more than one statement is refused before anything runs, and the error
// keeps the caller's text exactly as passed.
void TestEngine::refusesSecondStatement() {
    TempDatabase db;
    db.conn.execute("create table t (a int)");
    const QString sql = "insert into t values (1); delete from t";
    try {
        db.conn.execute(sql);
        QFAIL("a second statement was run");
    } catch (const tarvo::Error& e) {
        QCOMPARE(e.statement(), sql);
    }
    // Errors name the caller's text, not the translated one.
    const QString bad = "select [no such] from t where x=N'a'";
    try {
        db.conn.query(bad);
        QFAIL("a missing column was accepted");
    } catch (const tarvo::Error& e) {
        QCOMPARE(e.statement(), bad);
    }
    // No separator: T-SQL would run both; here it is refused, nothing is written.
    QVERIFY_THROWS_EXCEPTION(tarvo::Error, db.conn.execute("insert into t values (2) delete from t"));
    QCOMPARE(db.conn.query("select count(*) from t").integer(0, 0), qint64(0));
    // One statement followed by a semicolon and a line comment counts as a single statement.
    db.conn.execute("insert into t values (3); -- done\n");
    QCOMPARE(db.conn.query("select count(*) from t").integer(0, 0), qint64(1));
}

// On a server engine the rows name the test server; otherwise the server is (local) and each
// database is a file in the test directory. The wrong password differs from the password of the
// other rows only by a trailing blank.
void TestEngine::openFailures_data() {
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("password");
    if (tarvo::test::onServerEngine()) {
        const QString server = tarvo::test::testServer().server();
        QTest::newRow("wrong password") << server << "CLGL_1"
                                        << "sa pw ";
        QTest::newRow("empty password") << server << "CLGL_1"
                                        << "";
        QTest::newRow("missing database") << server << "NOPE" << tarvo::test::testServer().password();
        QTest::newRow("server down") << "127.0.0.1:1"
                                     << "CLGL_1" << tarvo::test::testServer().password();
        QTest::newRow("not a database of the system")
            << server << "postgres" << tarvo::test::testServer().password();
        return;
    }
    QTest::newRow("wrong password") << "(local)"
                                    << "CLGL"
                                    << "sa pw ";
    QTest::newRow("empty password") << "(local)"
                                    << "CLGL"
                                    << "";
    QTest::newRow("missing database") << "(local)"
                                      << "NOPE"
                                      << "sa pw";
    QTest::newRow("other server") << "db.example"
                                  << "CLGL"
                                  << "sa pw";
    QTest::newRow("foreign file") << "(local)"
                                  << "FOREIGN"
                                  << "sa pw";
}

// Before each row the test writes a file FOREIGN.db holding only the text SQLite format 3, so the
// foreign file row names a file that exists but must still be refused.
void TestEngine::openFailures() {
    QFETCH(QString, server);
    QFETCH(QString, database);
    QFETCH(QString, password);
    TempDatabase db;
    {
        QFile f(db.dir.filePath("FOREIGN.db"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("SQLite format 3");
    }
    Connection c;
    QVERIFY_THROWS_EXCEPTION(tarvo::Error, c.open({server, database, password, db.dir.path()}));
    // A failed open leaves the connection closed.
    QVERIFY(!c.isOpen());
    // Names of the server and the database are trimmed and matched without regard to case.
    ConnectionParams same = db.params;
    same.server =
        tarvo::test::onServerEngine() ? u' ' + db.params.server + u' ' : QStringLiteral(" (LOCAL) ");
    same.database = u' ' + db.params.database.toLower() + u' ';
    c.open(same);
    QVERIFY(c.isOpen());
    // Creating a database that already exists is refused.
    QVERIFY_THROWS_EXCEPTION(tarvo::Error, Connection::createDatabase(db.params));
}

// Changing the login password needs the current password, and the callback runs midway through the
// change. Afterwards only the new password opens; on a server the old one is set back so later
// tests can still log in.
void TestEngine::changePassword() {
    TempDatabase db;
    ConnectionParams wrong = db.params;
    wrong.password = "not it";
    QVERIFY_THROWS_EXCEPTION(tarvo::Error, Connection::changeLoginPassword(wrong, "new"));
    bool halfway = false;
    Connection::changeLoginPassword(db.params, "new", [&] {
        // Halfway (where Sys.dll is rewritten) the old password still opens, and on the embedded
        // engine the new one as well. (A server's role has one password: the change is committed
        // after this step.)
        Connection c;
        c.open(db.params);
        if (!tarvo::test::onServerEngine()) {
            ConnectionParams next = db.params;
            next.password = "new";
            c.open(next);
        }
        halfway = true;
    });
    QVERIFY(halfway);
    db.conn.close();
    QVERIFY_THROWS_EXCEPTION(tarvo::Error, db.conn.open(db.params));
    const QString old = db.params.password;
    db.params.password = "new";
    db.conn.open(db.params);
    QVERIFY(db.conn.isOpen());
    if (tarvo::test::onServerEngine()) { // the other tests of this program use the server's sa
        Connection::changeLoginPassword(db.params, old);
        return;
    }
    // The login is the installation's, kept outside the database file.
    QVERIFY(QFile::exists(db.dir.filePath("sa.login")));
    // Checked directly on the SQLite handle through sqlite_master.
    QCOMPARE(
        scalarInt(sqliteHandle(db.conn), "select count(*) from sqlite_master where name like 'tarvo_login'"),
        qint64(0));
}

// A Transaction that leaves scope without commit rolls back. A nested Transaction that is not
// committed undoes only its own work: the outer commit keeps the 1 and drops the 2, so sum(a) is
// 1. An exception thrown mid-transaction unwinds it and undoes the delete.
void TestEngine::transactionsRollBack() {
    TempDatabase db;
    db.conn.execute("create table t (a int)");
    {
        Transaction t(db.conn);
        db.conn.execute("insert into t values (1)");
    }
    QCOMPARE(db.conn.query("select count(*) from t").integer(0, 0), qint64(0));
    QVERIFY(!db.conn.inTransaction());
    {
        Transaction outer(db.conn);
        db.conn.execute("insert into t values (1)");
        {
            Transaction inner(db.conn);
            db.conn.execute("insert into t values (2)");
        }
        outer.commit();
    }
    QCOMPARE(db.conn.query("select sum(a) from t").integer(0, 0), qint64(1));
    try {
        Transaction t(db.conn);
        db.conn.execute("delete from t");
        db.conn.execute("insert into nosuchtable values (1)");
        t.commit();
    } catch (const tarvo::Error&) {
    }
    QCOMPARE(db.conn.query("select count(*) from t").integer(0, 0), qint64(1));
    // A second connection sees only committed rows.
    Connection other;
    other.open(db.params);
    // While t is open the insert of 5 stays invisible to other; after the commit other counts 2.
    Transaction t(db.conn);
    db.conn.execute("insert into t values (5)");
    QCOMPARE(other.query("select count(*) from t").integer(0, 0), qint64(1));
    t.commit();
    QCOMPARE(other.query("select count(*) from t").integer(0, 0), qint64(2));
}

// Subscribers receive each statement text as the caller passed it, including a bare procedure
// name, exec prLogged for callProcedure, and a statement that fails. They do not receive
// statements a procedure runs itself, and nothing is delivered after unsubscribe.
void TestEngine::statementLog() {
    TempDatabase db;
    registerProcedure({"prLogged", {}, [](Connection& c, const ProcedureArgs&) {
                           c.query("select 1");
                           return ProcedureResult{};
                       }});
    QStringList seen;
    const int id = db.conn.subscribe([&seen](const QString& sql) { seen << sql; });
    db.conn.query("select 2");
    db.conn.query("prLogged");
    db.conn.callProcedure("prLogged", {});
    try {
        db.conn.query("select nosuchcolumn");
    } catch (const tarvo::Error&) {
    }
    db.conn.unsubscribe(id);
    db.conn.query("select 3");
    QCOMPARE(seen, (QStringList{"select 2", "prLogged", "exec prLogged", "select nosuchcolumn"}));
}

QTEST_GUILESS_MAIN(TestEngine)
#include "test_engine.moc"
