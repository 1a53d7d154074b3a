// The statement texts the screens send run on the embedded engine, word for word.
#include "collation.h"
#include "connection.h"
#include "fixture.h"

#include <QTest>

using namespace tarvo::db;
using tarvo::db::test::TempDatabase;

namespace {

// Chosen so the seeded data falls on known sides of today. 京A1 was entered on this day, and its
// inspection date of 2024-06-01 lies within 30 days (until 2024-06-19), while 沪B2's 2024-05-01 is
// past.
const QDateTime kNow(QDate(2024, 5, 20), QTime(9, 0));

// Pins the clock to kNow for its lifetime and builds tables, views and a temp table for the
// screens. Every text column except the password and the temp table's columns gets the engine's
// collation, so comparisons ignore case and trailing blanks. It seeds two cars, one maintenance
// and one insurance record, two units, dictionary rows, users with a role right and one popup row.
struct ScreenDatabase : TempDatabase {
    ScreenDatabase() {
        clock::set([] { return kNow; });
        const QString t = QStringLiteral(" COLLATE ") + kTextCollation;
        const QStringList ddl = {
            "create table tblcar (autoid integer primary key, dano varchar(50)" + t + ", carno varchar(50)" +
                t + ", dwname varchar(50)" + t + ", yyno varchar(50)" + t + ", cz varchar(20)" + t +
                ", htele varchar(50)" + t + ", xczno varchar(50)" + t + ", nsdt datetime, lrdt datetime)",
            "create table tcarimg (carno varchar(20)" + t + ", img image)",
            "create table tblcar_wh (autoid integer primary key, carno varchar(20)" + t +
                ", whdt datetime, hgzno varchar(20)" + t + ", lrdt datetime)",
            "create table tblcar_pd (autoid integer primary key, carno varchar(20)" + t +
                ", pddt datetime, lrdt datetime)",
            "create table tblcar_bx (autoid integer primary key, carno varchar(20)" + t +
                ", bdno varchar(50)" + t + ", dtbx datetime, dtdq datetime, lrdt datetime)",
            "create view v_car as select carno, dano, dwname, cz, htele, yyno from tblcar",
            "create view v_carinfo as select carno, cz, '年审' as lb, nsdt as dt, htele, dwname from tblcar",
            "create table tunit (cCode varchar(20)" + t + ", cName varchar(50)" + t +
                ", cPYCode varchar(20)" + t + ", cLB varchar(2)" + t + ", cContact varchar(20)" + t +
                ", cPhone varchar(20)" + t + ", cMobile varchar(20)" + t + ", cKHH varchar(50)" + t +
                ", cZH varchar(50)" + t + ", cAddress varchar(50)" + t + ", cMemo varchar(100)" + t + ")",
            "create table tblbase (autoid integer primary key, dataname varchar(50)" + t +
                ", info varchar(10)" + t + ")",
            "create table tUser (cUCode varchar(20)" + t + ", cUName varchar(20)" + t +
                ", cPYCode varchar(20)" + t + ", cPWD varchar(300), bUsed int, bAdmin int)",
            "create table tUserRole (cUCode varchar(20)" + t + ", cRCode varchar(20)" + t + ")",
            "create table tURAuth (cURCode varchar(20)" + t + ", cACode varchar(20)" + t + ", iFlag int)",
            "create table tBase (cCCode varchar(10)" + t + ", cCode varchar(10)" + t +
                ", cName varchar(100)" + t + ")",
            "create temp table tx (dxiang varchar(20), xxiang varchar(20), Dqdate datetime, beizu "
            "varchar(50))",
        };
        for (const QString& s : ddl) {
            conn.execute(s);
        }
        // Four positional values fill nsdt and lrdt for both rows; 沪B2 was entered three days
        // before kNow.
        conn.execute("insert into tblcar (dano, carno, dwname, yyno, cz, htele, xczno, nsdt, lrdt) values "
                     "('A100', '京A1', '运输公司', 'Y1', '张三', '139', 'X1', ?, ?), "
                     "('B200', '沪B2', '客运站', 'Y2', '李四', '138', 'X2', ?, ?)",
                     {QDate(2024, 6, 1), kNow, QDate(2024, 5, 1), kNow.addDays(-3)});
        conn.execute(
            "insert into tblcar_wh (carno, whdt, hgzno, lrdt) values ('京A1', '2024-03-05 00:00:00.000', "
            "'H1', '2024-03-05 10:00:00.000')");
        // The insured car 粤C3 has no row in tblcar, so a left join still returns it with the car
        // columns null.
        conn.execute("insert into tblcar_bx (carno, bdno, dtbx, dtdq, lrdt) values ('粤C3', 'P1', "
                     "'2024-01-01 00:00:00.000', '2025-01-01 00:00:00.000', '2024-05-20 08:00:00.000')");
        conn.execute(
            "insert into tunit (cCode, cName, cPYCode, cLB, cAddress, cPhone) values "
            "('0001', '运输公司', 'YSGS', '01', '北京', '010'), ('0002', '修理厂', 'XLC', '02', '', '')");
        conn.execute("insert into tblbase (dataname, info) values ('二级维护', 'WXLB'), ('一级', 'PDDJ')");
        conn.execute(
            "insert into tUser values ('Admin', '管理员', 'GLY', '', 1, 1), ('u1', '张三', 'ZS', '', 1, 0)");
        conn.execute("insert into tUserRole values ('u1', 'r1')");
        conn.execute("insert into tURAuth values ('r1', 'a1', 2)");
        conn.execute("insert into tBase values ('18', '0001', '/backup'), ('30', '0001', 'TRUE')");
        conn.execute("insert into tx values ('保养', '二级维护', '2024-05-25 00:00:00.000', '')");
    }
    // Passes an empty function, as FixedClock does, to undo the pin.
    ~ScreenDatabase() { clock::set({}); }
};

} // namespace

class TestStatements : public QObject {
    Q_OBJECT
private slots:
    void screenStatementsRun_data();
    void screenStatementsRun();
    void unitStatementsWithParameters();
};

// Each row is a statement text as a screen sends it and the number of rows it must return. Many
// counts depend on the collation: admin finds Admin, wxlb finds WXLB, and a name with a trailing
// blank finds the unit.
void TestStatements::screenStatementsRun_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("rows");
    const auto row = [](const char* name, const QString& sql, int rows) {
        QTest::newRow(name) << sql << rows;
    };
    row("combo units", "SELECT cname FROM TUNIT WHERE 1=1  and clb='02' order by clb", 1);
    row("combo dictionary, other case", "select dataname from tblbase where 1=1  and info='wxlb'", 1);
    row("in-use check", "SELECT 1 FROM tblcar WHERE dwname='运输公司'", 1);
    row("admin right", "SELECT 1 FROM tUser WHERE bUsed=1 AND bAdmin=1 AND cUCode='admin'", 1);
    row("role right",
        "SELECT 1 FROM tURAuth WHERE iFlag=2 AND cURCode IN (SELECT cRCode FROM tUserRole WHERE cUCode='u1') "
        "AND "
        "cACode='a1'",
        1);
    // cUCode 'zs' matches no user; the row comes from cPYCode ZS.
    row("login", "SELECT * FROM tUser WHERE cUCode='zs' OR cPYCode='zs'", 1);
    row("base row", "SELECT cName FROM tBase WHERE cCCode='30' AND cCode='0001'", 1);
    row("archive list",
        "select * from tblcar where 1=1   and dano  like '%a1%'  and carno like '%京%' order by lrdt desc",
        1);
    row("archive list today",
        "select * from tblcar where convert(char(10),lrdt,120)=convert(char(10),getdate(),120)  order by "
        "lrdt desc",
        1);
    // An aggregate returns one row even when it counts zero.
    row("duplicate check", "select count(dano) as pbs from tblcar where autoid<>2 and carno='京a1'", 1);
    row("photo", "select img from tcarimg where carno='京A1'", 0);
    row("maintenance list",
        "select a.*,b.dwname,b.dano,b.yyno,b.cz,b.htele from tblcar_wh a inner join tblcar b on "
        "a.carno=b.carno where "
        "1=1 and b.dwname like  '%运输%' and convert(char(10),a.whdt,120) between '2024-03-01' and "
        "'2024-03-31' order "
        "by a.lrdt desc",
        1);
    row("insurance list today",
        "select  a.*,b.* from tblcar_bx a  left join v_car b on a.carno=b.carno where "
        "convert(char(10),lrdt,120)=convert(char(10),getdate(),120) and bdno like '%P%' order by lrdt DESC",
        1);
    // Only 京A1 matches: its date 2024-06-01 lies between 2024-05-20 and 2024-06-19.
    row("reminders due",
        "select * from v_carinfo where 1=1 and carno like '%京%' and lb='年审' and convert(char(10),dt,120) "
        "between  "
        "convert(char(10),getdate(),120) and  convert(char(10),dateadd(d,30,getdate()),120) order by "
        "carno,dt",
        1);
    // Only 沪B2's 2024-05-01 lies before today.
    row("reminders overdue",
        "select * from v_carinfo where 1=1 and convert(char(10),dt,120)<convert(char(10),getdate(),120) "
        "order by "
        "carno,dt",
        1);
    // Aliases in Chinese and without AS must be accepted.
    row("popup list", "select dxiang  项目, xxiang  类别, Dqdate  到期日期, beizu  备注 from tx where 1=1  ",
        1);
    row("unit list",
        "SELECT *,CASE cLB WHEN '01' THEN '车辆所属单位' WHEN '02' THEN '二级维护单位' WHEN '03' THEN "
        "'等级评定单位' "
        "WHEN '04' THEN '车辆质检单位' WHEN '05' THEN '保险公司' END cLBName FROM tUnit WHERE 1=1 and cCode "
        "between "
        "'0001' and '0009' ORDER BY cCode",
        2);
    // Both codes are numeric text, so convert succeeds and one row comes back.
    row("next unit code", "SELECT Max(Convert(int,cCode)) FROM tUnit", 1);
    row("unit name taken", "select cName from tUnit where cName='运输公司' and cLB='01' and cCode<>'0002'",
        1);
    row("unit address", "select caddress,cphone from  tunit where cname='运输公司 '", 1);
    row("owner picker", "select * from tunit where clb='01' and cPYcode like '%ys%' and cname like '%运输%'",
        1);
    row("generic picker",
        "SELECT cCode AS 编码,cName AS 名称 FROM tUnit WHERE 1=1  and clb='01' ORDER BY cCode", 1);
    // like '%%' matches every code and name, so both units return.
    row("generic picker search", "SELECT cCode,cName FROM tUnit WHERE cCode LIKE '%%' and cName like '%%'",
        2);
    row("dictionary grid", "select * from tblbase  where info='PDDJ'", 1);
    // Admin is excluded, leaving u1.
    row("user list", "SELECT cUCode,cUName FROM tUser WHERE cUCode<>'Admin' ORDER BY cUCode", 1);
    row("user locate",
        "SELECT cUCode,cUName FROM tUser WHERE cUCode<>'Admin' AND cUName LIKE '%张%' ORDER BY cUCode", 1);
}

// Each row gets a fresh ScreenDatabase, so no statement sees another's effects.
void TestStatements::screenStatementsRun() {
    QFETCH(QString, sql);
    QFETCH(int, rows);
    ScreenDatabase db;
    QCOMPARE(db.conn.query(sql).rowCount(), rows);
}

// The insert binds its eleven named placeholders by position, and the update through queryNamed
// binds them by name and yields an empty result set. execute then reports 1 row deleted, and 0 for
// a delete that matches nothing.
void TestStatements::unitStatementsWithParameters() {
    ScreenDatabase db;
    const QString insert =
        "INSERT INTO tUnit (cCode,cName,cPYCode,cLB,cContact,cPhone,cMobile,cKHH,cZH,cAddress,cMemo) VALUES "
        "(:CodeVAR,:NameVAR,:PYCodeVAR,:LBVAR,:ContactVAR,:PhoneVAR,:MobileVAR,:KHHVAR,:ZHVAR,:AddressVAR,:"
        "MemoVAR)";
    // The quote in it's is carried through a parameter without escaping.
    db.conn.execute(insert, {"0003", "保险公司", "BXGS", "05", "", "", "", "", "", "", "it's"});
    const QString update =
        "UPDATE tUnit SET cName=:NameVAR,cPYCode=:PYCodeVAR,cLB=:LBVAR,cContact=:ContactVAR,"
        "cPhone=:PhoneVAR,cMobile=:MobileVAR,cKHH=:KHHVAR,cZH=:ZHVAR,cAddress=:AddressVAR,"
        "cMemo=:MemoVAR WHERE cCode=:CodeVAR";
    QCOMPARE(db.conn
                 .queryNamed(update, {{"CodeVAR", "0003"},
                                      {"NameVAR", "人保"},
                                      {"PYCodeVAR", "RB"},
                                      {"LBVAR", "05"},
                                      {"ContactVAR", ""},
                                      {"PhoneVAR", ""},
                                      {"MobileVAR", ""},
                                      {"KHHVAR", ""},
                                      {"ZHVAR", ""},
                                      {"AddressVAR", ""},
                                      {"MemoVAR", ""}})
                 .rowCount(),
             0);
    QCOMPARE(db.conn.query("select cName from tUnit where cCode='0003'").text(0, 0), QString("人保"));
    QCOMPARE(db.conn.execute("DELETE FROM tUnit WHERE cCode='0003'"), qint64(1));
    QCOMPARE(db.conn.execute("delete from tblcar_pd where autoid=5"), qint64(0));
}

QTEST_GUILESS_MAIN(TestStatements)
#include "test_statements.moc"
