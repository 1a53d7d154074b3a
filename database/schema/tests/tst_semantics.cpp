// The answers SQL Server gives to the same statement texts: datetime, int and decimal columns,
// "+" and text comparisons, statement forms and messages, each class a table of statements run
// through the engine on the real schema.

#include "database/testkit/testdatabase.h"

#include "platform/text/error.h"

#include <QTest>

using namespace tarvo::db;
using namespace tarvo::db::testing;

// Each area is a pair of data-driven slots: the _data slot fills rows through addRows, and the
// test slot calls runCase, which QTest runs once per row. All rows share the database and
// connection made in initTestCase.
class TestSemantics : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void datetimeColumns_data();
    void datetimeColumns();
    void numbers_data();
    void numbers();
    void text_data();
    void text();
    void statements_data();
    void statements();

private:
    // Declares the four string columns in a fixed order; every newRow must stream change, query,
    // answer and error in that order.
    void addRows();
    void runCase();

    // m_db is reset after m_c in cleanupTestCase, so the connection never outlives its database.
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<Connection> m_c;
};

// The rows the cases read: vehicle D0/C0 with dtcc 2015-01-01, lc 10 and syxdt 2024-05-01, plus
// one accident row with numsw 1. syxdt is the only due date set, so v_carinfo holds one row for
// C0.
void TestSemantics::initTestCase() {
    m_db = std::make_unique<TestDatabase>();
    m_c = m_db->connect();
    m_c->execute("insert into tblcar (dano, carno, dwname, cz, dtcc, lc, syxdt) values "
                 "('D0', 'C0', 'Unit', '王伟', '2015-01-01', 10, '2024-05-01')");
    m_c->execute("insert into tblcar_sg (carno, numsw) values ('C0', 1)");
}

void TestSemantics::cleanupTestCase() {
    m_c.reset();
    m_db.reset();
}

// Each case: a statement that changes something (or none), a query and the text of the first
// cell it answers; or, when error is set, a part of the refusal of the statement (or the query).
void TestSemantics::addRows() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("error");
}

// Example: in "no such day" the insert throws, the message contains the conversion text, and the
// case passes through the catch.
void TestSemantics::runCase() {
    QFETCH(QString, change);
    QFETCH(QString, query);
    QFETCH(QString, answer);
    QFETCH(QString, error);
    Transaction t(*m_c); // left without commit: every case starts from the same rows
    try {
        if (!change.isEmpty())
            m_c->execute(change);
        const ResultSet rows = m_c->query(query);
        // Getting here with error set means both the change and the query ran although a refusal
        // was expected.
        QVERIFY2(error.isEmpty(), qPrintable("no refusal; expected: " + error));
        // Only the first cell is compared, as text. "numbers add" gives lc 10 + 1 + numsw 1 = 12.
        QCOMPARE(rows.rowCount() > 0 ? rows.value(0, 0).toString() : QStringLiteral("(none)"), answer);
    } catch (const tarvo::Error& e) {
        // Only tarvo::Error is caught here; an unexpected refusal fails with the engine's own
        // message shown.
        QVERIFY2(!error.isEmpty(), qPrintable(e.message()));
        // A substring match, so a row may give only part of the message, such as "caused an
        // overflow".
        QVERIFY2(e.message().contains(error), qPrintable(e.message()));
    }
}

void TestSemantics::datetimeColumns_data() {
    addRows();
    // Reads back the row D9 that the change writes; "update" renames D0 to D9 so this same query
    // works for it.
    const QString dtcc = "select dtcc from tblcar where dano='D9'";
    const QString conversion = "Conversion failed when converting date and/or time from character string";
    // Short, slashed and compact date texts are all stored in the full "YYYY-MM-DD HH:MM:SS.SSS"
    // form.
    QTest::newRow("insert short date")
        << "insert into tblcar (dano, carno, dtcc) values ('D9', 'C9', '2030-1-5')" << dtcc
        << "2030-01-05 00:00:00.000"
        << "";
    QTest::newRow("insert from select")
        << "insert into tblcar (dano, carno, dtcc) select 'D9', 'C9', '2030/1/5 8:05'" << dtcc
        << "2030-01-05 08:05:00.000"
        << "";
    QTest::newRow("update") << "update tblcar set dtcc = '20300105', dano = 'D9' where dano = 'D0'" << dtcc
                            << "2030-01-05 00:00:00.000"
                            << "";
    // 2024 is a leap year, but February still ends at the 29th; 1752-12-31 is one day before
    // 1753-01-01, the lower bound the dateadd rows also test.
    QTest::newRow("no such day") << "insert into tblcar (dano, carno, dtcc) values ('D9', 'C9', '2024-02-30')"
                                 << dtcc << "" << conversion;
    QTest::newRow("no date") << "update tblcar set dtcc = 'hello' where dano = 'D0'" << dtcc << ""
                             << conversion;
    QTest::newRow("before the range")
        << "insert into tblcar (dano, carno, dtcc) values ('D9', 'C9', '1752-12-31')" << dtcc << ""
        << conversion;
    // The text side converts to a datetime, so '2015-1-1' on either side equals the stored
    // 2015-01-01 00:00:00.000.
    QTest::newRow("equal to a day") << ""
                                    << "select dano from tblcar where dtcc='2015-01-01'"
                                    << "D0"
                                    << "";
    QTest::newRow("day on the left") << ""
                                     << "select dano from tblcar where '2015-1-1' = dtcc"
                                     << "D0"
                                     << "";
    QTest::newRow("between") << ""
                             << "select dano from tblcar where dtcc between '2014-12-31' and '2015/1/1'"
                             << "D0"
                             << "";
    QTest::newRow("in") << ""
                        << "select dano from tblcar t where t.dtcc in ('2016-01-01', '2015-01-01')"
                        << "D0"
                        << "";
    // dt here comes from syxdt, 2024-05-01, the only due date set on C0.
    QTest::newRow("view column") << ""
                                 << "select carno from v_carinfo where dt >= '2024-5-1'"
                                 << "C0"
                                 << "";
    // 'soon' is not a date, so the comparison is refused, not done as text.
    QTest::newRow("compared with no date") << ""
                                           << "select dano from tblcar where dtcc < 'soon'"
                                           << "" << conversion;
    // One year past 9999-03-01 leaves the range at the top; one day before 1753-01-01 leaves it at
    // the bottom.
    QTest::newRow("dateadd past the range") << ""
                                            << "select dateadd(yy, 1, '9999-03-01')"
                                            << ""
                                            << "Adding a value to a 'datetime' column caused an overflow.";
    QTest::newRow("dateadd before the range") << ""
                                              << "select dateadd(d, -1, '1753-01-01')"
                                              << ""
                                              << "caused an overflow";
}

void TestSemantics::datetimeColumns() {
    runCase();
}

void TestSemantics::numbers_data() {
    addRows();
    const QString numsw = "select numsw from tblcar_sg where carno='C0'";
    const QString lc = "select lc from tblcar where dano='D0'";
    const QString intOverflow = "Arithmetic overflow error converting expression to data type int.";
    // 2147483648 is one above the largest 32-bit int, and -2147483649 one below the smallest.
    QTest::newRow("int beyond 32 bits")
        << "update tblcar_sg set numsw = 2147483648" << numsw << "" << intOverflow;
    QTest::newRow("int below 32 bits")
        << "insert into tblcar_sg (carno, numsw) values ('C0', -2147483649)" << numsw << "" << intOverflow;
    // Text converts after its blanks are trimmed; blank text becomes 0 and a word is refused.
    QTest::newRow("int from text") << "update tblcar_sg set numsw = ' 12 '" << numsw << "12"
                                   << "";
    QTest::newRow("int from blank text") << "update tblcar_sg set numsw = ''" << numsw << "0"
                                         << "";
    QTest::newRow("int from a word")
        << "update tblcar_sg set numsw = 'x'" << numsw << ""
        << "Conversion failed when converting the varchar value 'x' to data type int.";
    // Two places, halves away from zero: 1.005 → 1.01, '2.675' → 2.68, -0.125 → -0.13. A plain
    // binary double holds 1.005 slightly below it, so naive rounding would give 1.00.
    QTest::newRow("decimal half away from zero") << "update tblcar set lc = 1.005" << lc << "1.01"
                                                 << "";
    QTest::newRow("decimal text") << "update tblcar set lc = '2.675'" << lc << "2.68"
                                  << "";
    QTest::newRow("decimal negative") << "update tblcar set lc = -0.125" << lc << "-0.13"
                                      << "";
    // decimal(18,2) leaves 16 digits before the point: 16 nines fit and read back in REAL's text
    // form 1e+16, while 17 digits overflow.
    QTest::newRow("decimal of 16 digits") << "update tblcar set lc = 9999999999999999" << lc << "1e+16"
                                          << "";
    QTest::newRow("decimal of 17 digits") << "update tblcar set lc = 12345678901234567" << lc << ""
                                          << "Arithmetic overflow error";
    QTest::newRow("convert blank to int") << ""
                                          << "select convert(int, '')"
                                          << "0"
                                          << "";
    QTest::newRow("convert beyond int") << ""
                                        << "select convert(int, '3000000000')"
                                        << "" << intOverflow;
    // 3000000000 is above the int range, so the int parameter is refused like a column.
    QTest::newRow("int procedure parameter") << ""
                                             << "exec provcheck_cardq 3000000000"
                                             << "" << intOverflow;
    // The amount 1.005 reaches tblcar_ns.je as 1.01, the same rounding as a direct column write.
    QTest::newRow("decimal procedure parameter")
        << "exec provtblcar_ns_add 0, 'C0', '年审', 1.005, 'x', '2024-01-01', '2025-01-01', '', 'op'"
        << "select je from tblcar_ns where carno='C0'"
        << "1.01"
        << "";
    // Two values fill info and dataname; the identity column autoid is skipped.
    QTest::newRow("insert without a column list") << "insert into tblbase values ('TEST', 'x')"
                                                  << "select dataname from tblbase where info='TEST'"
                                                  << "x"
                                                  << "";
}

void TestSemantics::numbers() {
    runCase();
}

void TestSemantics::text_data() {
    addRows();
    // "+" joins two texts.
    QTest::newRow("texts concatenate") << ""
                                       << "select dano + '/' + carno from tblcar"
                                       << "D0/C0"
                                       << "";
    // The cross join of one row each gives one row: 10 + 1 + 1 = 12.
    QTest::newRow("numbers add") << ""
                                 << "select lc + 1 + numsw from tblcar, tblcar_sg"
                                 << "12"
                                 << "";
    // Multiplication binds first, so the query is '2' + 6; the text converts to int, giving 8.
    QTest::newRow("text and number add") << ""
                                         << "select '2' + 3 * 2"
                                         << "8"
                                         << "";
    QTest::newRow("word and number")
        << ""
        << "select 'a' + 1"
        << ""
        << "Conversion failed when converting the varchar value 'a' to data type int.";
    // Evaluated left to right: (10 − 2) + 3 = 11, not 10 − 5.
    QTest::newRow("minus then plus") << ""
                                     << "select 10 - 2 + 3"
                                     << "11"
                                     << "";
    // Any operand NULL makes the sum NULL, and isnull replaces it.
    QTest::newRow("null") << ""
                          << "select isnull(dano + null, 'none') from tblcar"
                          << "none"
                          << "";
    // The literal in the view carries the text collation, so trailing blanks and case do not
    // count.
    QTest::newRow("view category ignores case and trailing blanks")
        << ""
        << "select carno from v_carinfo where lb = N'商业险   '"
        << "C0"
        << "";
    // 'UNIT ' equals the stored 'Unit' through the column's collation.
    QTest::newRow("column ignores case") << ""
                                         << "select dano from tblcar where dwname = 'UNIT '"
                                         << "D0"
                                         << "";
    // Bracket patterns follow the same collation: [a-c] matches 'C', and [^d] rejects 'D0', which
    // gives count 0. With escape '!', '!%' matches a literal %.
    QTest::newRow("like range") << ""
                                << "select dano from tblcar where carno like '[a-c][0-9]'"
                                << "D0"
                                << "";
    QTest::newRow("like set") << ""
                              << "select dano from tblcar where dano like '[xd]%'"
                              << "D0"
                              << "";
    QTest::newRow("like negated") << ""
                                  << "select count(*) from tblcar where dano like '[^d]%'"
                                  << "0"
                                  << "";
    QTest::newRow("like escape") << ""
                                 << "select count(*) from tblcar where 'a%b' like 'a!%b' escape '!'"
                                 << "1"
                                 << "";
}

void TestSemantics::text() {
    runCase();
}

void TestSemantics::statements_data() {
    addRows();
    // A text may hold only one statement, with or without a semicolon between two.
    const QString one = "Only one statement per text is allowed";
    QTest::newRow("top in parentheses") << ""
                                        << "select top (1) dano from tblcar"
                                        << "D0"
                                        << "";
    // sp_executesql binds @p = 'D%' and @n = 1, so top (@n) returns D0.
    QTest::newRow("top of a parameter") << ""
                                        << "exec sp_executesql N'select top (@n) dano from tblcar "
                                           "where dano like @p order by dano', N'@p varchar(20), @n int', "
                                           "'D%', 1"
                                        << "D0"
                                        << "";
    // @num has no declared default, so leaving it out and passing "default" both give the same
    // refusal.
    QTest::newRow("parameter not supplied") << ""
                                            << "exec provcheck_cardq"
                                            << ""
                                            << "Procedure or function 'provcheck_cardq' expects parameter "
                                               "'@num', which was not supplied.";
    QTest::newRow("default not declared") << ""
                                          << "exec provcheck_cardq default"
                                          << ""
                                          << "expects parameter '@num'";
    QTest::newRow("two selects") << ""
                                 << "select 1 select 2"
                                 << "" << one;
    QTest::newRow("exec then select") << ""
                                      << "exec provcheck_cardq 30 select 2"
                                      << "" << one;
    QTest::newRow("exec, semicolon, select") << ""
                                             << "exec provcheck_cardq 30; select 2"
                                             << "" << one;
    QTest::newRow("update then delete") << ""
                                        << "update tblcar set cz = 'x' delete from tblcar"
                                        << "" << one;
    QTest::newRow("pragma") << ""
                            << "PRAGMA table_info(tblcar)"
                            << ""
                            << "PRAGMA is not a statement";
    QTest::newRow("attach") << ""
                            << "attach database 'x.db' as x"
                            << ""
                            << "ATTACH is not a statement";
    QTest::newRow("detach") << ""
                            << "detach database x"
                            << ""
                            << "DETACH is not a statement";
    QTest::newRow("vacuum") << ""
                            << "vacuum"
                            << ""
                            << "VACUUM is not a statement";
    QTest::newRow("pragma function") << ""
                                     << "select name from pragma_table_info('tblcar')"
                                     << ""
                                     << "not authorized";
    // The engine's own table refuses reads with "is prohibited" and writes with "not authorized".
    QTest::newRow("engine table read") << ""
                                       << "select * from tarvo_restore"
                                       << ""
                                       << "is prohibited";
    QTest::newRow("engine table write") << "delete from tarvo_restore"
                                        << "select 1"
                                        << ""
                                        << "not authorized";
    // 'C' plus 30 digits is 31 characters against carno's 20, and the message names both widths.
    QTest::newRow("text too long names the widths")
        << "exec provcheck_bxno 'B', 'C012345678901234567890123456789'"
        << "select 1"
        << ""
        << "the text for @carno is 31 characters long; the column carno holds at most 20";
}

void TestSemantics::statements() {
    runCase();
}

// Runs without a GUI; the moc include is needed because Q_OBJECT sits in this .cpp.
QTEST_GUILESS_MAIN(TestSemantics)
#include "tst_semantics.moc"
