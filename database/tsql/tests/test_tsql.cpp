/*
 * Qt Test cases for the T-SQL handling: translation to SQLite and to PostgreSQL, the refusals of
 * both, parameter collection, tokenizing, call and sp_executesql recognition, backup/restore
 * recognition and declaration parsing. Each *_data slot adds columns and named rows, and the slot
 * of the same name reads them with QFETCH and runs once per row. Expected texts are compared
 * exactly, whitespace included, and every refusal is checked by a thrown tarvo::Error.
 */
#include "recognise.h"
#include "tokenizer.h"
#include "translate.h"

#include "platform/text/error.h"

#include <QTest>

using namespace tarvo::tsql;

class TestTsql : public QObject {
    Q_OBJECT
private slots:
    void translates_data();
    void translates();
    void refuses_data();
    void refuses();
    void translatesForPostgres_data();
    void translatesForPostgres();
    void refusesOnPostgres_data();
    void refusesOnPostgres();
    void collectsParameters();
    void tokenizesLiteralsAndComments();
    void recognisesCalls_data();
    void recognisesCalls();
    void recognisesExecuteSql();
    void recognisesBackupAndRestore_data();
    void recognisesBackupAndRestore();
    void parsesDeclarations();
};

// Each row pairs a T-SQL input with the exact SQLite text expected from translateForSqlite.
void TestTsql::translates_data() {
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("plain") << "select * from tblcar where 1=1  order by lrdt desc"
                           << "select * from tblcar where 1=1  order by lrdt desc";
    QTest::newRow("national literal") << "select N'京A' as x"
                                      << "select '京A' as x";
    QTest::newRow("quote escapes kept") << "select 'it''s'"
                                        << "select 'it''s'";
    QTest::newRow("bracket ident") << "select [my col] from [t]"
                                   << "select \"my col\" from \"t\"";
    QTest::newRow("convert int") << "SELECT Max(Convert(int,cCode)) FROM tUnit"
                                 << "SELECT Max(ms_convert('int',cCode)) FROM tUnit";
    // The target type, including its length, becomes a quoted first argument of ms_convert, and
    // the style 120 stays as a third argument.
    QTest::newRow("convert char(10) style")
        << "where convert(char(10),lrdt,120)=convert(char(10),getdate(),120)"
        << "where ms_convert('char(10)',lrdt,120)=ms_convert('char(10)',getdate(),120)";
    QTest::newRow("convert spaced") << "convert ( varchar ( 20 ) , x )"
                                    << "ms_convert('varchar(20)', x )";
    // A bare date part such as d is quoted, while one already quoted is left as it is.
    QTest::newRow("dateadd bare part") << "convert(char(10),dateadd(d,30,getdate()),120)"
                                       << "ms_convert('char(10)',dateadd('d',30,getdate()),120)";
    QTest::newRow("dateadd quoted part") << "dateadd('month',1,x)"
                                         << "dateadd('month',1,x)";
    QTest::newRow("isnull and len") << "select isnull(a,0), len(b)"
                                    << "select ifnull(a,0), ms_len(b)";
    // convert and len are only rewritten as function calls: without a following "(", they are
    // column names and stay.
    QTest::newRow("column named like a function") << "select convert, len from t"
                                                  << "select convert, len from t";
    // TOP n is removed where it stood, leaving a double space, and "limit n" is added at the end
    // of the statement.
    QTest::newRow("top") << "select top 5 * from t order by a"
                         << "select  * from t order by a limit 5";
    QTest::newRow("top distinct") << "select distinct top 1 a from t"
                                  << "select distinct  a from t limit 1";
    QTest::newRow("literal untouched") << "select 'convert(int,x) [a] :p @q -- /*'"
                                       << "select 'convert(int,x) [a] :p @q -- /*'";
    // The comment is kept, and the expected text has a second newline after it.
    QTest::newRow("line comment untouched") << "select 1 -- convert(int,x) :p\nfrom t"
                                            << "select 1 -- convert(int,x) :p\n\nfrom t";
    QTest::newRow("block comment untouched") << "select /* convert(int,x) */ 1"
                                             << "select /* convert(int,x) */ 1";
    QTest::newRow("nested block comment") << "select /* a /* b */ c */ 1"
                                          << "select /* a / * b * / c */ 1";
    QTest::newRow("trailing semicolon") << "delete from t where a=1;"
                                        << "delete from t where a=1";
    // Trailing semicolons and a comment after them are removed, but the space before the first ";"
    // stays.
    QTest::newRow("trailing semicolons and comment") << "select 1 ; ; -- done"
                                                     << "select 1 ";
    QTest::newRow("chinese alias") << "select dxiang  项目 from tx"
                                   << "select dxiang  项目 from tx";
    // All three placeholder styles (":A", "@b", "?") become "?".
    QTest::newRow("params") << "insert into t values(:A,@b,?)"
                            << "insert into t values(?,?,?)";
    QTest::newRow("top in parentheses") << "select top (5) a from t"
                                        << "select  a from t limit 5";
    // "+" becomes ms_add, nesting from the left: a + b + c gives ms_add(ms_add(a , b) , c).
    QTest::newRow("plus") << "select dano + '/' + carno from t"
                          << "select ms_add(ms_add(dano , '/') , carno) from t";
    // "a * 2" binds tighter and stays inside one operand, "- c" applies to the ms_add result, and
    // a "+" inside function arguments or a WHERE comparison is rewritten as well.
    QTest::newRow("plus by precedence")
        << "select a * 2 + b - c + f(d + 1) from t where x + 1 > y"
        << "select ms_add(ms_add(a * 2 , b) - c , f(ms_add(d , 1))) from t where "
           "ms_add(x , 1) > y";
    // A unary minus stays part of its operand, so "-b + 1" gives ms_add(-b , 1).
    QTest::newRow("plus in case and unary")
        << "select case when a = 1 then -b + 1 else 'x' + c end"
        << "select case when a = 1 then ms_add(-b , 1) else ms_add('x' , c) end";
}

void TestTsql::translates() {
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(translateForSqlite(in).sql, out);
}

void TestTsql::refuses_data() {
    QTest::addColumn<QString>("in");
    QTest::newRow("second statement") << "delete from t; drop table t";
    QTest::newRow("second statement after comment") << "select 1; /* x */ select 2";
    QTest::newRow("system variable") << "select @@error";
    QTest::newRow("convert to datetime") << "select convert(datetime,x)";
    QTest::newRow("convert char without length") << "select convert(char,x)";
    QTest::newRow("convert decimal") << "select convert(decimal(18,2),x)";
    QTest::newRow("top in subquery") << "select * from (select top 1 a from t)";
    QTest::newRow("top without number") << "select top (a) a from t";
    QTest::newRow("pragma") << "pragma table_info(t)";
    QTest::newRow("attach") << "ATTACH DATABASE 'x' AS y";
    QTest::newRow("unterminated literal") << "select 'abc";
    QTest::newRow("unterminated comment") << "select /* abc";
    QTest::newRow("unterminated bracket") << "select [abc";
}

void TestTsql::refuses() {
    QFETCH(QString, in);
    QVERIFY_THROWS_EXCEPTION(tarvo::Error, translateForSqlite(in));
}

// A catalog of one table: carno text, lrdt datetime.
class OneTable : public Catalog {
public:
    // The table name is matched without case. Any other table gives an empty column list.
    QList<ColumnInfo> columns(const QString& table) const override {
        if (table.compare(QStringLiteral("tblcar"), Qt::CaseInsensitive) != 0)
            return {};
        return {{QStringLiteral("autoid"), ColumnInfo::Kind::Int, true},
                {QStringLiteral("carno"), ColumnInfo::Kind::Text},
                {QStringLiteral("lrdt"), ColumnInfo::Kind::DateTime}};
    }
};

void TestTsql::translatesForPostgres_data() {
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QStringList>("params");
    // getdate() becomes a parameter named by kNowParameter, one numbered placeholder for each
    // occurrence, which is why the getdate row expects two names.
    const QString now = QString::fromLatin1(kNowParameter);
    QTest::newRow("numbered placeholders") << "insert into t values(:A,@b,?)"
                                           << "insert into t values($1,$2,$3)" << QStringList{"A", "b", ""};
    QTest::newRow("quoted names folded") << "select [cUCode] from \"tUser\""
                                         << "select \"cucode\" from \"tuser\"" << QStringList{};
    QTest::newRow("getdate is the engine clock")
        << "select convert(char(10),getdate(),120), getdate()"
        << "select ms_convert_text(10,CAST($1 AS vdatetime),120), CAST($2 AS vdatetime)"
        << QStringList{now, now};
    QTest::newRow("convert int and isnull")
        << "select convert(int, isnull(a, '0')), convert(bigint, b)"
        << "select ms_int( coalesce(a, '0')), ms_bigint( b)" << QStringList{};
    // Only the text column carno is wrapped in ms_key. An ascending key gets NULLS FIRST and a
    // descending one gets NULLS LAST.
    QTest::newRow("order by text column and nulls")
        << "select * from tblcar order by carno, lrdt desc"
        << "select * from tblcar order by ms_key(carno) NULLS FIRST, lrdt desc NULLS LAST" << QStringList{};
    // A column written as alias.column inside a subquery is still found as text through the alias
    // of tblcar.
    QTest::newRow("order by alias.column in a subquery")
        << "select * from (select a.carno from tblcar a order by a.carno asc) x"
        << "select * from (select a.carno from tblcar a order by ms_key(a.carno) asc NULLS FIRST) x"
        << QStringList{};
    // Placeholders are numbered in output order: the TOP parameter moves to the limit at the end,
    // so p is $1 and n is $2.
    QTest::newRow("top of a parameter with order")
        << "select top (@n) carno from tblcar where carno like @p order by carno"
        << "select  carno from tblcar where carno like $1 order by ms_key(carno) NULLS FIRST limit $2"
        << QStringList{"p", "n"};
    // Checks the type rewrites of rewriteCreateTable, including the COLLATE clause being dropped
    // and the autoincrement key becoming an identity column.
    QTest::newRow("create table of the embedded types")
        << "create temp table tx (id integer primary key autoincrement, a varchar(20) collate tarvo_ci, "
           "d datetime, p image, r real)"
        << "create temp table tx (id integer GENERATED BY DEFAULT AS IDENTITY primary key , a vtext  , d "
           "vdatetime, p bytea, r double precision)"
        << QStringList{};
}

void TestTsql::translatesForPostgres() {
    QFETCH(QString, in);
    QFETCH(QString, out);
    QFETCH(QStringList, params);
    OneTable catalog;
    const Translation t = translateForPostgres(in, &catalog);
    QCOMPARE(t.sql, out);
    QCOMPARE(t.paramNames, params);
}

void TestTsql::refusesOnPostgres_data() {
    QTest::addColumn<QString>("in");
    QTest::newRow("server catalog") << "select * from pg_authid";
    QTest::newRow("schema views") << "select * from information_schema.tables";
    QTest::newRow("engine table") << "delete from tarvo_marker";
    QTest::newRow("settings") << "set role postgres";
    QTest::newRow("setting function") << "select set_config('a', 'b', false)";
    QTest::newRow("copy to a file") << "copy tblcar to '/tmp/x'";
    QTest::newRow("large object") << "select lo_import('/etc/passwd')";
    QTest::newRow("transaction control") << "commit";
    QTest::newRow("second statement") << "delete from t; drop table t";
}

void TestTsql::refusesOnPostgres() {
    QFETCH(QString, in);
    // These rows are run without a catalog.
    QVERIFY_THROWS_EXCEPTION(tarvo::Error, translateForPostgres(in));
}

void TestTsql::collectsParameters() {
    // A ":NotAParam" inside a line comment and ':no' inside a literal are not collected, and "?"
    // adds an empty name.
    const Translation t = translateForSqlite("INSERT INTO tUnit (cCode,cName) VALUES (:CodeVAR,:NameVAR) -- "
                                             ":NotAParam\n and x=@P1 and y=? and z=':no'");
    QCOMPARE(t.paramNames, (QStringList{"CodeVAR", "NameVAR", "P1", ""}));
}

void TestTsql::tokenizesLiteralsAndComments() {
    // Five significant tokens remain: N'' text unescaped, a bracket identifier with "]]" read as
    // "]", @@error as a word, :p as a parameter named p, and the number with its text kept. The
    // nested comment is dropped.
    const QList<Token> t = significant(tokenize("N'a''b' [x]]y] @@error :p /* a /* b */ */ 1.5e3"));
    QCOMPARE(t.size(), 5);
    QCOMPARE(t[0].kind, Token::Kind::String);
    QCOMPARE(t[0].value, QString("a'b"));
    QCOMPARE(t[1].kind, Token::Kind::QuotedIdent);
    QCOMPARE(t[1].value, QString("x]y"));
    QCOMPARE(t[2].kind, Token::Kind::Word);
    QCOMPARE(t[3].kind, Token::Kind::Param);
    QCOMPARE(t[3].value, QString("p"));
    QCOMPARE(t[4].kind, Token::Kind::Number);
    QCOMPARE(t[4].text, QString("1.5e3"));
}

void TestTsql::recognisesCalls_data() {
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("name");
    // Each argument is encoded as kind letter, name and value joined by ":". '0' stands for both
    // Null and Default.
    QTest::addColumn<QStringList>("args"); // kind:name:value
    QTest::newRow("bare with literals")
        << "prTdatabase_add '1','1','x','RYLB'"
        << "prTdatabase_add" << QStringList{"T::1", "T::1", "T::x", "T::RYLB"};
    QTest::newRow("bare with param") << "provcheckcarno :carno"
                                     << "provcheckcarno" << QStringList{"P::carno"};
    QTest::newRow("bare without args") << "prTest"
                                       << "prTest" << QStringList{};
    QTest::newRow("exec with numbers") << "exec prTMRTX 5"
                                       << "prTMRTX" << QStringList{"N::5"};
    // Named arguments with a signed number, a national literal, null and a parameter, with the
    // trailing ";" ignored.
    QTest::newRow("execute named") << "EXECUTE p @a = -2, @b=N'x', @c=null, @d=:v;"
                                   << "p" << QStringList{"N:a:-2", "T:b:x", "0:c:", "P:d:v"};
    QTest::newRow("quote in literal") << "prTdatabase_del 'o''k'"
                                      << "prTdatabase_del" << QStringList{"T::o'k"};
}

void TestTsql::recognisesCalls() {
    QFETCH(QString, in);
    QFETCH(QString, name);
    QFETCH(QStringList, args);
    const Recognised r = recognise(in);
    QCOMPARE(r.kind, Recognised::Kind::Call);
    QCOMPARE(r.name, name);
    QStringList got;
    for (const CallArg& a : r.args) {
        const char k = a.kind == CallArg::Kind::Text     ? 'T'
                       : a.kind == CallArg::Kind::Number ? 'N'
                       : a.kind == CallArg::Kind::Param  ? 'P'
                                                         : '0';
        got << QString("%1:%2:%3").arg(QChar(k), a.name, a.value);
    }
    QCOMPARE(got, args);
}

void TestTsql::recognisesExecuteSql() {
    // The statement and declaration texts are taken out of args, leaving the single value 5.
    const Recognised r = recognise("exec sp_executesql N'exec prTMRTX @P1', N'@P1 int ', 5");
    QCOMPARE(r.kind, Recognised::Kind::ExecuteSql);
    QCOMPARE(r.statement, QString("exec prTMRTX @P1"));
    QCOMPARE(r.declarations, QString("@P1 int "));
    QCOMPARE(r.args.size(), 1);
    QCOMPARE(r.args[0].value, QString("5"));

    // These stay Kind::Sql without throwing, including an ALTER that is not the batch and a
    // whitespace-only text.
    for (const char* plain :
         {"select * from t", "update t set a=1", "insert into t values(1)",
          "with x as (select 1) select * from x", "alter table t add c int", "  ", "delete from t"}) {
        QCOMPARE(recognise(plain).kind, Recognised::Kind::Sql);
    }
    // Two arguments without a comma, an expression, a trailing comma and exec without a name each
    // throw.
    QVERIFY_THROWS_EXCEPTION(tarvo::Error, recognise("prX 'a' 'b'"));
    QVERIFY_THROWS_EXCEPTION(tarvo::Error, recognise("prX a+1"));
    QVERIFY_THROWS_EXCEPTION(tarvo::Error, recognise("prX 'a',"));
    QVERIFY_THROWS_EXCEPTION(tarvo::Error, recognise("exec"));
}

void TestTsql::recognisesBackupAndRestore_data() {
    QTest::addColumn<QString>("in");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("db");
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("option");
    // The batch spans \r\n line breaks and contains an escaped quote in the file name. Since
    // matching is by tokens, spacing such as "id=-1" does not matter.
    const QString batch = " ALTER DATABASE CLGL SET OFFLINE WITH ROLLBACK IMMEDIATE\r\n"
                          " if @@error<>0 begin select id=-1  end \r\n"
                          " RESTORE DATABASE CLGL FROM DISK='/tmp/a''b.bak' WITH REPLACE\r\n"
                          " if @@error<>0 begin select id=-1  end \r\n"
                          " ALTER DATABASE CLGL SET ONLINE WITH ROLLBACK IMMEDIATE\r\n"
                          " if @@error<>0 begin select id=-1  end \r\n"
                          " select id=0 \r\n";
    QTest::newRow("backup") << "Backup database CLGL to disk='/tmp/x.bak' with init"
                            << int(Recognised::Kind::Backup) << "CLGL"
                            << "/tmp/x.bak" << true;
    // A bracketed name and an N'' literal give the same database and file as the plain form.
    QTest::newRow("backup without init")
        << "BACKUP DATABASE [CLGL] TO DISK = N'/tmp/x'" << int(Recognised::Kind::Backup) << "CLGL"
        << "/tmp/x" << false;
    QTest::newRow("restore") << "restore database CLGL from disk='f' with replace"
                             << int(Recognised::Kind::Restore) << "CLGL"
                             << "f" << true;
    QTest::newRow("batch") << batch << int(Recognised::Kind::RestoreBatch) << "CLGL"
                           << "/tmp/a'b.bak" << true;
    QString other = batch;
    // Renaming the database of the third statement makes the three names differ, so the batch
    // pattern fails and the ALTER text is plain SQL.
    other.replace(other.indexOf("CLGL SET ONLINE"), 4, "XXXX");
    QTest::newRow("batch naming two databases is not the batch") << other << int(Recognised::Kind::Sql) << ""
                                                                 << "" << false;
}

void TestTsql::recognisesBackupAndRestore() {
    QFETCH(QString, in);
    QFETCH(int, kind);
    QFETCH(QString, db);
    QFETCH(QString, file);
    QFETCH(bool, option);
    const Recognised r = recognise(in);
    QCOMPARE(int(r.kind), kind);
    // database, file and option are only meaningful, and only checked, when the text was
    // recognised.
    if (r.kind != Recognised::Kind::Sql) {
        QCOMPARE(r.database, db);
        QCOMPARE(r.file, file);
        QCOMPARE(r.option, option);
    }
    // This runs once per row: BACKUP LOG has no supported form, so it throws.
    QVERIFY_THROWS_EXCEPTION(tarvo::Error, recognise("backup log CLGL to disk='x'"));
}

void TestTsql::parsesDeclarations() {
    QCOMPARE(parseParamDeclarations("@P1 int "), QStringList{"P1"});
    QCOMPARE(parseParamDeclarations("@a decimal(18,2), @b varchar(20)"), (QStringList{"a", "b"}));
    // An empty declaration text gives an empty list, while a missing "@" or a trailing comma
    // throws.
    QCOMPARE(parseParamDeclarations(""), QStringList{});
    QVERIFY_THROWS_EXCEPTION(tarvo::Error, parseParamDeclarations("P1 int"));
    QVERIFY_THROWS_EXCEPTION(tarvo::Error, parseParamDeclarations("@P1 int,"));
}

QTEST_GUILESS_MAIN(TestTsql)
#include "test_tsql.moc"
