/*
 * Tests the stored-procedure layer, in which procedures registered in C++ with typed,
 * width-limited parameters are called from SQL text in T-SQL forms and through callProcedure. The
 * SQL forms are a bare name, exec, sp_executesql and named arguments. Each test uses ProcDatabase,
 * which registers the procedures and creates tblbase and calls, and checks effects by reading
 * those tables back. Calls whose arguments fail the declared types or widths are refused before
 * anything is written, and each call runs as a unit that is undone if the procedure throws.
 */
#include "connection.h"
#include "fixture.h"
#include "procedure.h"

#include <QTest>

using namespace tarvo::db;
using tarvo::db::test::TempDatabase;
using Kind = ProcedureParam::Kind;

namespace {

// Test procedures: a dictionary save, a plate check returning a result set, a procedure taking a
// number of days, and one that writes and then fails.
void registerTestProcedures() {
    // Parameters are a name and a kind, then an optional width and default; id defaults to 0, text
    // has width 10 and code width 4. Mode 1 inserts a row, any other mode updates the row by
    // autoid, and the call returns 1.
    registerProcedure(
        {"prTdatabase_add",
         {{"mode", Kind::Int}, {"id", Kind::Int, 0, 0}, {"text", Kind::Text, 10}, {"code", Kind::Text, 4}},
         [](Connection& c, const ProcedureArgs& a) {
             if (a["mode"].toInt() == 1) {
                 c.execute("insert into tblbase (dataname, info) values (?, ?)", {a["text"], a["code"]});
             } else {
                 // Arguments are found with or without a leading @, so a["@text"] reads the text
                 // parameter.
                 c.execute("update tblbase set dataname=? where autoid=?", {a["@text"], a["id"]});
             }
             return ProcedureResult{1, {}};
         }});
    registerProcedure(
        {"provcheckcarno", {{"carno", Kind::Text, 20}}, [](Connection& c, const ProcedureArgs& a) {
             return ProcedureResult{
                 0, c.query("select count(*) as Pbs from tblbase where dataname=?", {a["carno"]})};
         }});
    // Records days=N in calls and returns twice the number of days, so callers can check both the
    // effect and the return value.
    registerProcedure({"prTMRTX", {{"days", Kind::Int}}, [](Connection& c, const ProcedureArgs& a) {
                           c.execute("insert into calls (what) values (?)", {"days=" + a["days"].toString()});
                           return ProcedureResult{a["days"].toInt() * 2, {}};
                       }});
    // m and img default to null, so callers may leave them out.
    registerProcedure({"prTypes",
                       {{"d", Kind::DateTime},
                        {"m", Kind::Decimal, 0, Value()},
                        {"n", Kind::Int},
                        {"img", Kind::Bytes, 0, Value()}},
                       [](Connection& c, const ProcedureArgs& a) {
                           c.execute("insert into calls (what, d, m, n) values ('types', ?, ?, ?)",
                                     {a["d"], a["m"], a["n"]});
                           return ProcedureResult{};
                       }});
    // Writes before throwing, so tests can see whether that write was undone.
    registerProcedure({"prFails", {}, [](Connection& c, const ProcedureArgs&) -> ProcedureResult {
                           c.execute("insert into calls (what) values ('fails')");
                           throw tarvo::Error("refused by the procedure");
                       }});
}

struct ProcDatabase : TempDatabase {
    ProcDatabase() {
        registerTestProcedures();
        conn.execute(
            "create table tblbase (autoid integer primary key, dataname varchar(50), info varchar(10))");
        conn.execute("create table calls (seq integer primary key, what varchar(50), d datetime, m "
                     "decimal(18,2), n int)");
    }
    // Lists the what column of calls in insertion order.
    QStringList calls() {
        const ResultSet rs = conn.query("select what from calls order by seq");
        QStringList out;
        for (int r = 0; r < rs.rowCount(); ++r) {
            out << rs.text(r, 0);
        }
        return out;
    }
};

} // namespace

class TestProcedures : public QObject {
    Q_OBJECT
private slots:
    void callForms_data();
    void callForms();
    void resultSetOfCall();
    void namedCalls();
    void refusals_data();
    void refusals();
    void argumentConversion();
    void oneTransactionPerCall();
};

// Each row gives a call and the single effect expected, read from calls and tblbase. The forms
// cover quoted numbers converted to int, N'' text with a doubled quote, a trailing semicolon, and
// placeholders. They also cover sp_executesql with its parameter declaration (even with a trailing
// blank), a case-insensitive name with a named argument, and a named argument bound from the
// parameter list.
void TestProcedures::callForms_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QList<Value>>("params");
    QTest::addColumn<QString>("effect"); // calls row or tblbase row "text/code"
    QTest::newRow("bare with literals") << "prTdatabase_add '1','1','x','RYLB'" << QList<Value>{} << "x/RYLB";
    QTest::newRow("exec with numbers")
        << "exec prTdatabase_add 1, 1, N'y''s', 'WXLB';" << QList<Value>{} << "y's/WXLB";
    QTest::newRow("bare with parameters")
        << "prTdatabase_add :m, :i, :t, :c" << QList<Value>{"1", 0, "z", "PDDJ"} << "z/PDDJ";
    QTest::newRow("sp_executesql") << "exec sp_executesql N'exec prTMRTX @P1', N'@P1 int ', 5"
                                   << QList<Value>{} << "days=5";
    QTest::newRow("case-insensitive name") << "EXEC prtmrtx @days=7" << QList<Value>{} << "days=7";
    QTest::newRow("sp_executesql named value")
        << "exec sp_executesql N'prTMRTX @P1', N'@P1 int', @P1=:n" << QList<Value>{9} << "days=9";
}

void TestProcedures::callForms() {
    QFETCH(QString, sql);
    QFETCH(QList<Value>, params);
    QFETCH(QString, effect);
    ProcDatabase db;
    db.conn.query(sql, params);
    const ResultSet rs = db.conn.query("select dataname || '/' || info from tblbase");
    QStringList effects = db.calls();
    for (int r = 0; r < rs.rowCount(); ++r) {
        effects << rs.text(r, 0);
    }
    // Exactly one effect is allowed, so a call that wrote two rows also fails.
    QCOMPARE(effects, QStringList{effect});
}

// query returns a procedure's result set, and its column names match without regard to case.
void TestProcedures::resultSetOfCall() {
    ProcDatabase db;
    db.conn.query("prTdatabase_add '1','1','京A1','RYLB'");
    const ResultSet rs = db.conn.query("provcheckcarno :carno", {"京A1"});
    QCOMPARE(rs.value(0, u"Pbs").toInt(), 1);
    QCOMPARE(db.conn.query("provcheckcarno :carno", {"京A2"}).value(0, u"pbs").toInt(), 0);
}

// Named arguments may come in any order, in any case and with a leading @. The id '1' is converted
// to int, and the update rewrites the row the earlier call inserted.
void TestProcedures::namedCalls() {
    ProcDatabase db;
    const ProcedureResult r = db.conn.callProcedure("prTMRTX", {{"@days", 4}});
    QCOMPARE(r.returnValue, 8);
    db.conn.callProcedure("prTdatabase_add", {{"code", "RYLB"}, {"@TEXT", "a"}, {"mode", 1}});
    db.conn.callProcedure("prTdatabase_add", {{"mode", 0}, {"id", "1"}, {"text", "b"}, {"code", "RYLB"}});
    QCOMPARE(db.conn.query("select dataname from tblbase").text(0, 0), QString("b"));
}

// Every refusal happens before the procedure writes. The cases are unknown names, text of 11
// characters for a width of 10, a non-numeric int, and excess, unknown, repeated or mixed named
// and positional arguments. The last two are an impossible date and a non-numeric decimal.
void TestProcedures::refusals_data() {
    QTest::addColumn<QString>("sql");
    QTest::newRow("unknown procedure") << "prNoSuch '1'";
    QTest::newRow("unknown via exec") << "exec prNoSuch";
    QTest::newRow("unknown via sp_executesql") << "exec sp_executesql N'exec prNoSuch @P1', N'@P1 int', 1";
    QTest::newRow("text wider than declared") << "prTdatabase_add '1','1','12345678901','RYLB'";
    QTest::newRow("chinese wider than declared") << "prTdatabase_add '1','1','一二三四五六七八九十一','RYLB'";
    QTest::newRow("int from word") << "prTdatabase_add 'x','1','a','RYLB'";
    QTest::newRow("too many arguments") << "prTMRTX 1, 2";
    QTest::newRow("unknown named parameter") << "exec prTMRTX @weeks=1";
    QTest::newRow("named twice") << "exec prTMRTX @days=1, @days=2";
    QTest::newRow("mixed named and positional") << "exec prTdatabase_add @mode=1, 1";
    QTest::newRow("bad datetime") << "prTypes '2024-02-30'";
    QTest::newRow("bad decimal") << "prTypes null, 'abc'";
}

// Afterwards tblbase must still be empty.
void TestProcedures::refusals() {
    QFETCH(QString, sql);
    ProcDatabase db;
    try {
        db.conn.query(sql);
        QFAIL("the call was accepted");
    } catch (const tarvo::Error& e) {
        QVERIFY(!e.message().isEmpty());
    }
    QCOMPARE(db.conn.query("select count(*) from tblbase").integer(0, 0), qint64(0));
    QVERIFY_THROWS_EXCEPTION(tarvo::Error, db.conn.callProcedure("prNoSuch", {}));
}

// Text arguments are converted to the declared kinds: '12.3456' comes back as 12.35 and '42' as an
// integer, and a blank date becomes null. 2.9 is truncated to 2, an empty int becomes 0, and an
// omitted decimal becomes null.
void TestProcedures::argumentConversion() {
    ProcDatabase db;
    db.conn.query("prTypes '2024-01-05', '12.3456', '42'");
    db.conn.query("prTypes ' ', 7, 2.9");
    db.conn.callProcedure("prTypes", {{"d", QDateTime(QDate(2024, 3, 1), QTime(9, 30))}, {"n", ""}});
    const ResultSet rs = db.conn.query("select d, m, n from calls order by seq");
    QCOMPARE(rs.text(0, 0), QString("2024-01-05 00:00:00.000"));
    QCOMPARE(rs.real(0, 1), 12.35);
    QCOMPARE(rs.type(0, 2), Value::Type::Integer);
    QCOMPARE(rs.integer(0, 2), qint64(42));
    QVERIFY(rs.isNull(1, 0)); // a blank date is no date
    QCOMPARE(rs.real(1, 1), 7.0);
    QCOMPARE(rs.integer(1, 2), qint64(2));
    QCOMPARE(rs.text(2, 0), QString("2024-03-01 09:30:00.000"));
    QVERIFY(rs.isNull(2, 1));
    QCOMPARE(rs.integer(2, 2), qint64(0));
}

// A failing call leaves no write and no open transaction. Inside a caller's transaction the failed
// call undoes only its own write, so the calls before and after it are kept on commit.
void TestProcedures::oneTransactionPerCall() {
    ProcDatabase db;
    QVERIFY_THROWS_EXCEPTION(tarvo::Error, db.conn.query("prFails"));
    QCOMPARE(db.calls(), QStringList{});
    QVERIFY(!db.conn.inTransaction());
    {
        Transaction t(db.conn);
        db.conn.query("prTMRTX 1");
        QVERIFY_THROWS_EXCEPTION(tarvo::Error, db.conn.callProcedure("prFails", {}));
        db.conn.query("prTMRTX 2");
        t.commit();
    }
    QCOMPARE(db.calls(), (QStringList{"days=1", "days=2"}));
}

QTEST_GUILESS_MAIN(TestProcedures)
#include "test_procedures.moc"
