// The statement texts the screens send, run on fixture data through the engine and the schema.

#include "database/testkit/testdatabase.h"

#include "database/engine/procedure.h"
#include "database/engine/sqlite_engine.h"
#include "platform/text/error.h"

#include <QTest>

using namespace tarvo::db;
using namespace tarvo::db::testing;

// QTest runs these private slots in declaration order, with initTestCase before them and
// cleanupTestCase after, and all of them use the one fixture on m_c. unitCodes,
// parameterisedWrites and deletes write only inside a Transaction, so later slots still see the
// initial rows. For example, duplicateFileNumberFromSecondConnection counts three tblcar rows
// after deletes has removed A002.
class TestStatements : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void listQueries_data();
    void listQueries();
    void photo();
    void unitCodes();
    void parameterisedWrites();
    void deletes_data();
    void deletes();
    void reminderPopup_data();
    void reminderPopup();
    void duplicateFileNumberFromSecondConnection();
    void schemaTablesAreRequired();

private:
    // Owns the fixture database. cleanupTestCase resets m_c before this member, so the connection
    // never outlives the database it was opened from.
    std::unique_ptr<TestDatabase> m_db;
    // Main connection used by every slot. The second connection in
    // duplicateFileNumberFromSecondConnection is opened separately from m_db.
    std::unique_ptr<Connection> m_c;
    // Kept for the whole run at 2024-05-10 10:00. Every "today", getdate() and dateadd expectation
    // below is worked out from that date.
    std::unique_ptr<FixedClock> m_clock;
};

// Today is 2024-05-10. Three vehicles, register rows with one for a plate that has no archive
// (粤Z·99999), units of every type, two users with rights.
void TestStatements::initTestCase() {
    m_clock = std::make_unique<FixedClock>(at("2024-05-10 10:00"));
    m_db = std::make_unique<TestDatabase>();
    m_c = m_db->connect();
    Connection& c = *m_c;
    // The reminder cases below expect the six due dates after lrdt to map to these labels: nsdt to
    // 行驶证年审, hddt to 等级评定, whdt to 维护保养, jqxdt to 交强险, syxdt to 商业险 and cyxdt to 承运险.
    const QString car = "dano,carno,dwname,cz,htele,yyno,xczno,lrdt,whdt,hddt,nsdt,jqxdt,syxdt,cyxdt";
    // The vehicles are inserted as A001, A002, B003. Later cases filter on autoid<>1 for A001 and
    // autoid<>2 for A002, so they rely on this insert order. A nullptr due date leaves that
    // category out for the vehicle; for example, B003 has no 交强险 or 商业险.
    insert(c, "tblcar", car,
           {"A001", "京A·10001", "顺达运输", "王伟", "13800000001", "YY1", "XS1", at("2024-05-10 09:00"),
            at("2024-05-10 00:00"), at("2024-06-01 00:00"), at("2024-04-01 00:00"), at("2024-05-20 00:00"),
            nullptr, nullptr});
    insert(c, "tblcar", car,
           {"A002", "京B·20002", "通达物流", "李娜", "13800000002", "YY2", "XS2", at("2024-05-01 08:00"),
            at("2025-01-01 00:00"), at("2025-01-01 00:00"), at("2025-01-01 00:00"), at("2024-05-09 00:00"),
            at("2024-05-11 00:00"), nullptr});
    insert(c, "tblcar", car,
           {"B003", "沪C·30003", "顺达运输", "张三", "13800000003", "YY3", "ZZ3", at("2024-05-10 08:00"),
            at("2026-01-01 00:00"), at("2026-01-01 00:00"), at("2026-01-01 00:00"), nullptr, nullptr,
            at("2026-01-01 00:00")});
    // photo() reads these exact bytes back from the blob column.
    insert(c, "tcarimg", "carno,img", {"京A·10001", QByteArray("\xff\xd8\xff\xe0 jpeg")});

    const QString wh = "carno,whdt,lb,hgzno,lrdt";
    // Entry times are 05-02 for 京A, today 08:30 for 京B and today 09:30 for 粤Z. The inner-join
    // lists drop 粤Z, so they show HG2 and then HG1.
    insert(c, "tblcar_wh", wh,
           {"京A·10001", at("2024-03-01 00:00"), "二级维护", "HG1", at("2024-05-02 10:00")});
    insert(c, "tblcar_wh", wh, {"京B·20002", at("2024-04-15 00:00"), "小修", "HG2", at("2024-05-10 08:30")});
    insert(c, "tblcar_wh", wh, {"粤Z·99999", at("2024-04-20 00:00"), "小修", "HG9", at("2024-05-10 09:30")});
    const QString pd = "carno,pddt,dj,lrdt";
    // Two ratings are entered today: 一级 at 09:00 and 二级 at 09:30. A third, for A001, was entered
    // on 05-01 with a 2023 pddt, and only the wide range in "rating: every filter" picks it up.
    insert(c, "tblcar_pd", pd, {"京A·10001", at("2024-05-09 00:00"), "一级", at("2024-05-10 09:00")});
    insert(c, "tblcar_pd", pd, {"京B·20002", at("2024-05-08 00:00"), "二级", at("2024-05-10 09:30")});
    insert(c, "tblcar_pd", pd, {"京A·10001", at("2023-05-09 00:00"), "二级", at("2024-05-01 09:00")});
    const QString sg = "carno,sgdt,address,sgxz,lrdt";
    // 京B's accident is on 02-01 and the unknown plate's on 02-02. A range that starts on 02-02
    // matches only the unknown plate, which the inner join drops.
    insert(c, "tblcar_sg", sg,
           {"京B·20002", at("2024-02-01 00:00"), "环城路", "一般事故", at("2024-05-03 10:00")});
    insert(c, "tblcar_sg", sg,
           {"粤Z·99999", at("2024-02-02 00:00"), "环城路", "轻微事故", at("2024-05-10 09:00")});
    const QString bx = "carno,bdno,bxlb,dtbx,dtdq,lrdt";
    // BD001 is entered today and BD002 (粤Z) on 05-09. The "today" cases therefore find BD001
    // alone, and lrdt DESC lists 京A first.
    insert(c, "tblcar_bx", bx,
           {"京A·10001", "BD001", "交强险", at("2023-05-20 00:00"), at("2024-05-20 00:00"),
            at("2024-05-10 09:00")});
    insert(c, "tblcar_bx", bx,
           {"粤Z·99999", "BD002", "商业险", at("2023-06-01 00:00"), at("2024-06-01 00:00"),
            at("2024-05-09 09:00")});
    const QString ns = "carno,lb,dtns,dtdq,lrdt";
    // Both annual reviews are entered today, 京B at 07:00 and 粤Z at 08:00. lrdt DESC therefore puts
    // the unknown plate first, with empty vehicle columns.
    insert(c, "tblcar_ns", ns,
           {"京B·20002", "年审", at("2023-06-01 00:00"), at("2024-06-01 00:00"), at("2024-05-10 07:00")});
    insert(c, "tblcar_ns", ns,
           {"粤Z·99999", "年审", at("2024-01-10 00:00"), at("2025-01-10 00:00"), at("2024-05-10 08:00")});

    const QString unit = "cCode,cName,cPYCode,cLB,cAddress,cPhone";
    // Codes are zero-padded text, so unitCodes expects Max(Convert(int,cCode)) to be 10, taken
    // from '0010'. The cLB values 01, 02, 05, 05 drive the CASE names in the unit cases.
    insert(c, "tUnit", unit, {"0001", "顺达运输", "SDYS", "01", "北京市顺义路1号", "010-1"});
    insert(c, "tUnit", unit, {"0002", "ABC维修", "ABCWX", "02", "", ""});
    insert(c, "tUnit", unit, {"0003", "安泰保险", "ATBX", "05", "", ""});
    insert(c, "tUnit", unit, {"0010", "众诚保险", "ZCBX", "05", "", ""});

    const QString user = "cUCode,cUName,cPYCode,cPWD,bUsed,bAdmin";
    // Both users have bAdmin 0. The administrator checks below therefore match only the Admin
    // user, which initTestCase never inserts.
    insert(c, "tUser", user, {"u01", "张三", "ZS", "", 1, 0});
    insert(c, "tUser", user, {"u02", "李四", "LS", "", 1, 0});
    insert(c, "tUserRole", "cUCode,cRCode", {"u01", "R1"});
    // u01 gets right 0301 only through role R1, on an iFlag 2 row keyed by role code. u02 gets
    // 0302 only directly, on an iFlag 1 row keyed by user code.
    insert(c, "tURAuth", "cURCode,cACode,iFlag", {"R1", "0301", 2});
    insert(c, "tURAuth", "cURCode,cACode,iFlag", {"u02", "0302", 1});
}

// Releases in reverse order of creation: the connection first, then the database it came from,
// then the clock.
void TestStatements::cleanupTestCase() {
    m_c.reset();
    m_db.reset();
    m_clock.reset();
}

// Each row pairs a statement with one column and that column's expected texts in result order, so
// a row checks both filtering and ordering. The statements keep the screens' text as sent, with
// doubled blanks, "where 1=1" prefixes, convert(char(10),x,120), getdate() and dateadd, and
// comparisons that ignore letter case and trailing blanks.
void TestStatements::listQueries_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QStringList>("expected");

    const QString car = "select * from tblcar where 1=1 ";
    // Entry times sort A001 (today 09:00) before B003 (today 08:00) before A002 (05-01).
    QTest::newRow("archives, newest first") << car + " order by lrdt desc"
                                            << "dano" << QStringList{"A001", "B003", "A002"};
    // '%a%' matches the upper-case A in all three file numbers. '%京%' then drops B003 (沪).
    QTest::newRow("archive filters, LIKE ignores case")
        << car + "  and dano  like '%a%'" + "  and carno like '%京%'" + " order by lrdt desc"
        << "dano" << QStringList{"A001", "A002"};
    // '%XS%' matches A001 and A002. B003's xczno is ZZ3.
    QTest::newRow("archive filter on xczno") << car + " and xczno  like '%XS%'" + " order by lrdt desc"
                                             << "carno" << QStringList{"京A·10001", "京B·20002"};
    // Style 120 cut to 10 characters gives yyyy-mm-dd, so only rows entered on 2024-05-10 match.
    // A002 (05-01) fails, and 顺达 keeps A001 and B003.
    QTest::newRow("archives registered today")
        << "select * from tblcar where convert(char(10),lrdt,120)=convert(char(10),getdate(),120)  and "
           "dwname like "
           "'%顺达%' order by lrdt desc"
        << "dano" << QStringList{"A001", "B003"};
    // 'a001 ' matches A001 despite its lower case and trailing blank, which gives a count of 1.
    QTest::newRow("card duplicate file number") << "select count(dano) as pbs from tblcar where dano='a001 '"
                                                << "pbs" << QStringList{"1"};
    // With A001 as autoid 1 excluded, no other row carries its plate, so the count is 0.
    QTest::newRow("card duplicate plate, itself excluded")
        << "select count(dano) as pbs from tblcar where autoid<>1 and carno='京A·10001'"
        << "pbs" << QStringList{"0"};

    const QString wh = "select a.*,b.dwname,b.dano,b.yyno,b.cz,b.htele from tblcar_wh a inner join tblcar b "
                       "on a.carno=b.carno where 1=1";
    // The 粤Z row has the newest entry (09:30) but no tblcar row, so the inner join removes it.
    QTest::newRow("maintenance: register entry time order, unknown plate hidden")
        << wh + " order by a.lrdt desc"
        << "hgzno" << QStringList{"HG2", "HG1"};
    // Of the two rows that survive the join, only A001 belongs to 顺达.
    QTest::newRow("maintenance: unit filter with two blanks")
        << wh + " and b.dwname like  '%顺达%'" + " order by a.lrdt desc"
        << "hgzno" << QStringList{"HG1"};
    // A001's whdt (03-01) falls outside April, which leaves only HG2 (04-15).
    QTest::newRow("maintenance: date range")
        << wh + " and convert(char(10),a.whdt,120) between '2024-04-01' and '2024-04-30'" +
               " order by a.lrdt desc"
        << "hgzno" << QStringList{"HG2"};

    // The unqualified lrdt sorts by tblcar_pd's entry time, because the select list takes no lrdt
    // from tblcar. A002's 09:30 row comes before A001's 09:00 row, and the 05-01 row is not from
    // today.
    QTest::newRow("rating: today, order by lrdt is the register's")
        << "select a.*,b.dano,b.dwname,b.yyno,b.htele,b.cz  from tblcar_pd a inner join tblcar b on "
           "a.carno=b.carno "
           "where convert(char(10),a.lrdt,120)=convert(char(10),getdate(),120) order by lrdt desc"
        << "dj" << QStringList{"二级", "一级"};
    // Both May ratings are kept: A002's (pddt 05-08, entered 09:30) ahead of A001's (05-09,
    // entered 09:00). The 2023 row falls outside the range.
    QTest::newRow("rating: date range") << "select a.*,b.dano,b.dwname,b.yyno,b.htele,b.cz from tblcar_pd a "
                                           "inner join tblcar b on a.carno=b.carno "
                                           "where 1=1  and  convert(char(10),pddt,120) between '2024-05-01'  "
                                           "and  '2024-05-31' order by a.lrdt desc"
                                        << "dano" << QStringList{"A002", "A001"};
    QTest::newRow("accident: inner join hides the unknown plate")
        << "select a.*,b.dano,b.dwname,b.yyno,b.htele,b.cz  from tblcar_sg a inner join tblcar b on "
           "a.carno=b.carno "
           "where 1=1 order by a.lrdt desc"
        << "sgxz" << QStringList{"一般事故"};

    // The left join on v_car keeps insurance rows whose plate has no vehicle.
    const QString bx = "select a.*,b.* from tblcar_bx a  left join v_car b on a.carno=b.carno where 1=1";
    // 粤Z has no vehicle, so its dano is expected as the text NULL.
    QTest::newRow("insurance: left join shows the unknown plate with empty vehicle columns")
        << bx + " order by lrdt DESC"
        << "dano" << QStringList{"A001", "NULL"};
    // Only BD001 has dtbx in 2023 and dtdq in May 2024. BD002's dtdq is 06-01.
    QTest::newRow("insurance: date ranges")
        << bx + " and convert(char(10),a.dtbx,120) between  '2023-01-01' and '2023-12-31'" +
               " and convert(char(10),a.dtdq,120) between  '2024-05-01' and '2024-05-31'" +
               " order by lrdt DESC"
        << "bdno" << QStringList{"BD001"};
    // 'bd' matches BD001 regardless of case. BD002 was entered on 05-09, not today.
    QTest::newRow("insurance: today")
        << "select  a.*,b.* from tblcar_bx a  left join v_car b on a.carno=b.carno where "
           "convert(char(10),lrdt,120)=convert(char(10),getdate(),120) and bdno like '%bd%' order by lrdt "
           "DESC"
        << "bdno" << QStringList{"BD001"};
    // 粤Z (08:00) comes before 京B (07:00) under DESC. The unmatched plate's cz reads NULL.
    QTest::newRow("annual review: left join")
        << "select a.*,b.* from tblcar_ns a left join v_car b on a.carno=b.carno where 1=1 order by lrdt DESC"
        << "cz" << QStringList{"NULL", "李娜"};
    // dtdq comes back as text with milliseconds: yyyy-mm-dd hh:mm:ss.000.
    QTest::newRow("annual review: range and owner filter")
        << "select a.*,b.* from tblcar_ns a left join v_car b on a.carno=b.carno where 1=1 and b.cz like "
           "'%李%' and "
           "convert(char(10),dtns,120) between '2023-01-01' and '2023-12-31' order by lrdt DESC"
        << "dtdq" << QStringList{"2024-06-01 00:00:00.000"};

    const QString tx = "select * from v_carinfo where 1=1";
    // dateadd(d,0,getdate()) is today, so <= keeps overdue dates and today's. That gives A001 nsdt
    // 04-01 and whdt 05-10, then A002 jqxdt 05-09, ordered by plate and then date. B003 has
    // nothing before 2026.
    QTest::newRow("reminders 全部, horizon 0: overdue and today")
        << tx +
               " and convert(char(10),dt,120)<=convert(char(10),dateadd(d,0,getdate()),120) order by carno,dt"
        << "lb" << QStringList{"行驶证年审", "维护保养", "交强险"};
    // The strict < drops A001's whdt, which falls due today.
    QTest::newRow("reminders 已过期: today is not overdue")
        << tx + " and convert(char(10),dt,120)<convert(char(10),getdate(),120) order by carno,dt"
        << "lb" << QStringList{"行驶证年审", "交强险"};
    // The window runs from 05-10 to 06-09. A001 gives whdt 05-10, jqxdt 05-20 and hddt 06-01, then
    // A002 gives syxdt 05-11. A002's jqxdt (05-09) is already past.
    QTest::newRow("reminders 未过期, 30 days")
        << tx + " and convert(char(10),dt,120) between  convert(char(10),getdate(),120) and  "
                "convert(char(10),dateadd(d,30,getdate()),120) order by carno,dt"
        << "lb" << QStringList{"维护保养", "交强险", "等级评定", "商业险"};
    // '%京b%' matches 京B regardless of case. The cutoff of 05-17 covers A002's jqxdt of 05-09.
    QTest::newRow("reminders by plate and category")
        << tx + " and carno like '%京b%' and lb='交强险'" +
               " and convert(char(10),dt,120)<=convert(char(10),dateadd(d,7,getdate()),120) order by carno,dt"
        << "htele" << QStringList{"13800000002"};

    // The four units carry cLB 01, 02, 05 and 05. No unit uses 03 or 04.
    QTest::newRow("unit list with its CASE")
        << "SELECT *,CASE cLB WHEN '01' THEN '车辆所属单位' WHEN '02' THEN '二级维护单位' WHEN '03' THEN "
           "'等级评定单位' "
           "WHEN '04' THEN '车辆质检单位' WHEN '05' THEN '保险公司' END cLBName FROM tUnit WHERE 1=1  ORDER "
           "BY cCode"
        << "cLBName" << QStringList{"车辆所属单位", "二级维护单位", "保险公司", "保险公司"};
    // BETWEEN on the text codes keeps 0002 and 0003, and only 0003 contains 保险.
    QTest::newRow("unit filter") << "SELECT *,CASE cLB WHEN '01' THEN '车辆所属单位' WHEN '02' THEN "
                                    "'二级维护单位' WHEN '03' THEN '等级评定单位' "
                                    "WHEN '04' THEN '车辆质检单位' WHEN '05' THEN '保险公司' END cLBName "
                                    "FROM tUnit WHERE 1=1 AND cCode BETWEEN "
                                    "'0002' AND '0003' AND cName like '%保险%' ORDER BY cCode"
                                 << "cName" << QStringList{"安泰保险"};
    // 'abc维修' equals ABC维修 ignoring case. cCode<>'0009' excludes no row.
    QTest::newRow("unit duplicate name")
        << "select cName from tUnit where cName='abc维修' and cLB='02' and cCode<>'0009'"
        << "cName" << QStringList{"ABC维修"};
    // The lower-case table and column names must resolve to tUnit, cName and cLB.
    QTest::newRow("unit combo") << "SELECT cname FROM TUNIT WHERE 1=1  and clb='05' order by clb"
                                << "cname" << QStringList{"安泰保险", "众诚保险"};
    // The trailing blank in '顺达运输 ' is ignored by the equality.
    QTest::newRow("owner unit address") << "select caddress,cphone from  tunit where cname='顺达运输 '"
                                        << "cphone" << QStringList{"010-1"};
    QTest::newRow("owner-unit picker") << "select * from tunit where clb='01'"
                                       << "cCode" << QStringList{"0001"};
    // An empty expected list is checked as zero rows. tJYB holds no rows here, so the unit counts
    // as unused.
    QTest::newRow("unit in use check") << "SELECT 1 FROM tJYB WHERE cDWBH='0001'"
                                       << "1" << QStringList{};

    // initTestCase never inserts these dictionary rows. 'wxlb' must still find the rows stored
    // under WXLB.
    QTest::newRow("dictionary combo, code in lower case finds WXLB")
        << "select dataname from tblbase where 1=1  and info='wxlb'"
        << "dataname" << QStringList{"二级维护", "一级维护", "小修", "大修", "总成修理"};
    QTest::newRow("dictionary screen") << "select * from tblbase  where info='PDDJ'"
                                       << "dataname" << QStringList{"一级", "二级", "三级"};

    // The aliases become the result's column names, and columnTexts looks the column up by 名称.
    QTest::newRow("picker list with Chinese aliases")
        << "SELECT dano AS 编码,carno AS 名称 FROM tblCar WHERE 1=1  ORDER BY dano"
        << "名称" << QStringList{"京A·10001", "京B·20002", "沪C·30003"};
    QTest::newRow("picker search")
        << "SELECT dano,carno FROM tblCar WHERE dano LIKE '%0%' and carno like '%京%'"
        << "dano" << QStringList{"A001", "A002"};

    // 'zs' matches cPYCode ZS ignoring case. No cUCode is zs.
    QTest::newRow("login by pinyin code") << "SELECT * FROM tUser WHERE cUCode='zs' OR cPYCode='zs'"
                                          << "cUName" << QStringList{"张三"};
    // This value depends on where the test database lives, so it is built from m_db->folder()
    // rather than written as fixed text.
    QTest::newRow("login base row 18") << "SELECT cName FROM tBase WHERE cCCode='18'"
                                       << "cName" << QStringList{m_db->folder() + "/backup"};
    QTest::newRow("popup setting") << "SELECT cName FROM tBase WHERE cCCode='30' AND cCode='0002'"
                                   << "cName" << QStringList{"FALSE"};
    const QString ownerListAfterChange = "select * from tblcar where 1=1  ";
    // %00%, %·%, %yy% and %xs% each keep every vehicle they are tested on. %王% and 顺达 then narrow
    // the result to A001.
    QTest::newRow("archive list after a change: every query field")
        << ownerListAfterChange + "  and dano  like '%00%'" + "  and carno like '%·%'" +
               "  and yyno  like '%yy%'" + "  and cz    like '%王%'" + "  and dwname like '%顺达%'" +
               " and xczno  like '%xs%'" + " order by lrdt desc"
        << "dano" << QStringList{"A001"};
    // A002 is assumed to be autoid 2. Excluding it, no row has file number a002 in any letter
    // case.
    QTest::newRow("archive delete check by file number, other case")
        << "select count(dano) as pbs from tblcar where autoid<>2 and dano='a002'"
        << "pbs" << QStringList{"0"};

    // %A0% keeps A001 and A002, and %通% keeps only A002. Its whdt of 04-15 lies in April.
    QTest::newRow("maintenance: every filter and the range")
        << wh + " and b.dano like '%A0%'" + " and a.carno like '%京%'" + " and b.dwname like  '%通%'" +
               " and b.yyno like '%yy%'" + " and a.hgzno like '%hg%'" + " and b.cz like '%李%'" +
               " and convert(char(10),a.whdt,120) between '2024-04-01' and '2024-04-30'" +
               " order by a.lrdt desc"
        << "dwname" << QStringList{"通达物流"};
    const QString pd =
        "select a.*,b.dano,b.dwname,b.yyno,b.htele,b.cz from tblcar_pd a inner join tblcar b on "
        "a.carno=b.carno where 1=1";
    // The pddt range from 2023-01-01 to 2024-05-31 covers both A001 ratings. The newer entry
    // (today, 一级) comes before the 05-01 entry (二级).
    QTest::newRow("rating: every filter and the range")
        << pd + " and b.dano like '%A%'" + " and a.carno like '%京A%'" + " and b.dwname  like '%顺达%'" +
               " and b.yyno like '%1%'" + " and b.cz like '%王%'" +
               "  and  convert(char(10),pddt,120) between '2023-01-01'  and  '2024-05-31'" +
               " order by a.lrdt desc"
        << "dj" << QStringList{"一级", "二级"};
    // %李% matches 李娜, which keeps only A002's rating entered today.
    QTest::newRow("rating: today with a filter")
        << "select a.*,b.dano,b.dwname,b.yyno,b.htele,b.cz  from tblcar_pd a inner join tblcar b on "
           "a.carno=b.carno where convert(char(10),a.lrdt,120)=convert(char(10),getdate(),120) and b.cz like "
           "'%李%' order by lrdt desc"
        << "htele" << QStringList{"13800000002"};
    const QString sg =
        "select a.*,b.dano,b.dwname,b.yyno,b.htele,b.cz  from tblcar_sg a inner join tblcar b on "
        "a.carno=b.carno where 1=1";
    // Every filter matches A002, and its sgdt of 02-01 lies in February.
    QTest::newRow("accident: every filter and the range")
        << sg + " and b.dano  like '%2%'" + " and a.carno like '%京B%'" + " and b.dwname like  '%通达%'" +
               " and b.yyno  like '%2%'" + " and b.cz like '%娜%'" +
               "  and  convert(char(10),sgdt,120) between '2024-02-01'  and  '2024-02-29'" +
               " order by a.lrdt desc"
        << "address" << QStringList{"环城路"};
    // The range excludes 京B's 02-01. The 粤Z row it does match is lost to the inner join, so the
    // result is empty.
    QTest::newRow("accident: a range that excludes the row")
        << sg + "  and  convert(char(10),sgdt,120) between '2024-02-02'  and  '2024-02-29'" +
               " order by a.lrdt desc"
        << "sgxz" << QStringList{};
    // This is the same order as the NULL case above, checked by plate this time.
    QTest::newRow("insurance: the register's plate comes first")
        << bx + " order by lrdt DESC"
        << "carno" << QStringList{"京A·10001", "粤Z·99999"};
    // All four filters keep BD001 alone, and htele comes from the joined vehicle.
    QTest::newRow("insurance: every filter")
        << bx + " and a.bdno like '%bd%'" + " and a.carno like '%京%'" + " and b.cz like '%王%'" +
               " and b.dwname like '%顺达%'" + " order by lrdt DESC"
        << "htele" << QStringList{"13800000001"};
    // Entered today, with dtbx 2023-05-20 and dtdq 2024-05-20 both inside their ranges.
    QTest::newRow("insurance: today with unqualified ranges")
        << "select  a.*,b.* from tblcar_bx a  left join v_car b on a.carno=b.carno where "
           "convert(char(10),lrdt,120)=convert(char(10),getdate(),120)" +
               QString(" and bdno like '%BD%'") + " and a.carno like '%京%'" +
               " and convert(char(10),dtbx,120) between  '2023-05-01' and '2023-05-31'" +
               " and convert(char(10),dtdq,120) between  '2024-05-01' and '2024-05-31'" +
               " order by lrdt DESC"
        << "bdno" << QStringList{"BD001"};
    const QString ns = "select a.*,b.* from tblcar_ns a left join v_car b on a.carno=b.carno where 1=1";
    // A002 matches all filters, with dtns 2023-06-01 and dtdq 2024-06-01.
    QTest::newRow("annual review: every filter and both ranges")
        << ns + " and a.carno like '%京%'" + " and b.cz like '%李%'" + " and b.dwname like '%通达%'" +
               " and convert(char(10),dtns,120) between '2023-01-01' and '2023-12-31'" +
               " and convert(char(10),dtdq,120) between '2024-01-01' and '2024-12-31'" + " order by lrdt DESC"
        << "dano" << QStringList{"A002"};
    // Both reviews were entered today: 粤Z at 08:00 sorts before 京B at 07:00.
    QTest::newRow("annual review: today")
        << "select a.*,b.* from tblcar_ns a left join v_car b on a.carno=b.carno where "
           "convert(char(10),lrdt,120)=convert(char(10),getdate(),120) order by lrdt DESC"
        << "carno" << QStringList{"粤Z·99999", "京B·20002"};

    // Every reminder category over a long horizon; plates in pinyin order (沪 hu before 京 jing).
    const QString horizon = " and convert(char(10),dt,120)<=convert(char(10),dateadd(d,1000,getdate()),120)";
    // Every vehicle has nsdt, hddt and whdt. The 1000-day horizon reaches 2027-02-04, past the
    // latest due date of 2026-01-01.
    const QStringList allThree = {"沪C·30003", "京A·10001", "京B·20002"};
    // Only A001 and A002 have jqxdt, only A002 has syxdt and only B003 has cyxdt.
    const QList<std::pair<const char*, QStringList>> categories = {
        {"行驶证年审", allThree},  {"等级评定", allThree},
        {"维护保养", allThree},    {"交强险", {"京A·10001", "京B·20002"}},
        {"商业险", {"京B·20002"}}, {"承运险", {"沪C·30003"}},
    };
    // This adds one data row per category, named after it. qPrintable turns the name into the
    // const char* that newRow takes.
    for (const auto& [category, plates] : categories) {
        QTest::newRow(qPrintable(QString("reminders of category ") + category))
            << tx + " and lb='" + category + "'" + horizon + " order by carno,dt"
            << "carno" << plates;
    }
    // '%a%' matches only 京A·10001. Its only date before today is nsdt 04-01, because whdt falls
    // due today.
    QTest::newRow("reminders 已过期 with a plate, vehicle columns")
        << tx + " and carno like '%a%'" + " and convert(char(10),dt,120)<convert(char(10),getdate(),120)" +
               " order by carno,dt"
        << "dwname" << QStringList{"顺达运输"};
    // A002's syxdt of 05-11 lies inside the window from 05-10 to 05-24.
    QTest::newRow("reminders 未过期 of 2 weeks, owner column")
        << tx + " and lb='商业险'" +
               " and convert(char(10),dt,120) between  convert(char(10),getdate(),120) and  "
               "convert(char(10),dateadd(d,14,getdate()),120) order by carno,dt"
        << "cz" << QStringList{"李娜"};
    // B003's cyxdt comes back as text with milliseconds.
    QTest::newRow("reminders: due date text") << tx + " and lb='承运险'" + horizon + " order by carno,dt"
                                              << "dt" << QStringList{"2026-01-01 00:00:00.000"};

    // Text comparison keeps '0001' and '0002' as <= '0002'.
    QTest::newRow("unit filter: code up to")
        << "SELECT *,CASE cLB WHEN '01' THEN '车辆所属单位' WHEN '02' THEN "
           "'二级维护单位' WHEN '03' THEN '等级评定单位' WHEN '04' THEN "
           "'车辆质检单位' WHEN '05' THEN '保险公司' END cLBName FROM tUnit "
           "WHERE 1=1 AND cCode<='0002' ORDER BY cCode"
        << "cCode" << QStringList{"0001", "0002"};
    // >='0003' keeps 0003 and 0010, and both ATBX and ZCBX contain bx ignoring case.
    QTest::newRow("unit filter: code from, pinyin code")
        << "SELECT *,CASE cLB WHEN '01' THEN '车辆所属单位' WHEN '02' THEN '二级维护单位' WHEN '03' THEN "
           "'等级评定单位' WHEN '04' THEN '车辆质检单位' WHEN '05' THEN '保险公司' END cLBName FROM tUnit "
           "WHERE "
           "1=1 AND cCode>='0003' AND cPYCode like '%bx%' ORDER BY cCode"
        << "cName" << QStringList{"安泰保险", "众诚保险"};
    // A SELECT 1 row is read through the column named "1".
    QTest::newRow("unit code exists") << "SELECT 1 FROM tUnit WHERE cCode='0003'"
                                      << "1" << QStringList{"1"};
    QTest::newRow("owner-unit picker with both filters")
        << "select * from tunit where clb='01' and cPYcode like '%sd%' and cname like '%顺达%'"
        << "cName" << QStringList{"顺达运输"};
    // tBXB holds no rows, so unit 0003 counts as unused.
    QTest::newRow("unit in use, every check table") << "SELECT 1 FROM tBXB WHERE cDWBH='0003'"
                                                    << "1" << QStringList{};
    QTest::newRow("base row 30/0001") << "SELECT cName FROM tBase WHERE cCCode='30' AND cCode='0001'"
                                      << "cName" << QStringList{"Vardel"};
    QTest::newRow("popup horizon") << "SELECT cName FROM tBase WHERE cCCode='19'"
                                   << "cName" << QStringList{"30"};
    QTest::newRow("user detail")
        << "SELECT * FROM tUser WHERE cUCode<>'Admin' AND cUCode='u02' ORDER BY cUCode"
        << "cPYCode" << QStringList{"LS"};
    // 'admin' equals Admin ignoring case, so cUCode<>'Admin' rejects the row.
    QTest::newRow("user detail hides Admin")
        << "SELECT * FROM tUser WHERE cUCode<>'Admin' AND cUCode='admin' ORDER BY cUCode"
        << "cUName" << QStringList{};
    // This matches the Admin user, which exists even though initTestCase never inserts it.
    QTest::newRow("user code taken, other case") << "SELECT 1 FROM tUser WHERE cUCode='ADMIN'"
                                                 << "1" << QStringList{"1"};
    QTest::newRow("HasRight: enabled administrator")
        << "SELECT 1 FROM tUser WHERE bUsed=1 AND bAdmin=1 AND cUCode='Admin'"
        << "1" << QStringList{"1"};
    // u01 exists and is enabled, but its bAdmin is 0.
    QTest::newRow("HasRight: no administrator")
        << "SELECT 1 FROM tUser WHERE bUsed=1 AND bAdmin=1 AND cUCode='u01'"
        << "1" << QStringList{};
    QTest::newRow("HasRight: user right")
        << "SELECT 1 FROM tURAuth WHERE iFlag=1 AND cURCode='u02' AND cACode='0302'"
        << "1" << QStringList{"1"};
    // u01 holds role R1, and R1 carries 0301 with iFlag 2.
    QTest::newRow("HasRight: role right") << "SELECT 1 FROM tURAuth WHERE iFlag=2 AND cURCode IN (SELECT "
                                             "cRCode FROM tUserRole WHERE cUCode='u01') AND "
                                             "cACode='0301'"
                                          << "1" << QStringList{"1"};
    // u02 has no tUserRole row, so the subquery is empty.
    QTest::newRow("HasRight: role right of another user")
        << "SELECT 1 FROM tURAuth WHERE iFlag=2 AND cURCode IN (SELECT cRCode FROM tUserRole WHERE "
           "cUCode='u02') AND "
           "cACode='0301'"
        << "1" << QStringList{};
    // Admin is excluded, which leaves u01 and u02 in code order.
    QTest::newRow("user list") << "SELECT cUCode,cUName FROM tUser WHERE cUCode<>'Admin' ORDER BY cUCode"
                               << "cUCode" << QStringList{"u01", "u02"};
    QTest::newRow("user locate")
        << "SELECT cUCode,cUName FROM tUser WHERE cUCode<>'Admin' AND cUName LIKE '%李%' ORDER "
           "BY cUCode"
        << "cUName" << QStringList{"李四"};
}

// Runs each statement on the shared connection. An empty expected list is checked by row count, so
// no column lookup is needed when nothing comes back.
void TestStatements::listQueries() {
    QFETCH(QString, sql);
    QFETCH(QString, column);
    QFETCH(QStringList, expected);
    const ResultSet rows = m_c->query(sql);
    if (expected.isEmpty())
        QCOMPARE(rows.rowCount(), 0);
    else
        QCOMPARE(columnTexts(rows, column), expected);
}

// The blob inserted as a QByteArray must come back byte for byte through toBytes.
void TestStatements::photo() {
    const ResultSet rows = m_c->query("select img from tcarimg where carno='京A·10001'");
    QCOMPARE(rows.rowCount(), 1);
    QCOMPARE(rows.value(0, 0).toBytes(), QByteArray("\xff\xd8\xff\xe0 jpeg"));
}

// '0010' converts to 10, which is the highest of the four codes.
void TestStatements::unitCodes() {
    Connection& c = *m_c;
    QCOMPARE(c.query("SELECT Max(Convert(int,cCode)) FROM tUnit").integer(0, 0), 10);
    Transaction t(c); // rolled back at the end
    insert(c, "tUnit", "cCode,cName,cLB", {"X01", "坏编码", "02"});
    // Inside the transaction, the code X01 cannot convert to int, so the whole statement throws
    // instead of skipping the row.
    QVERIFY_THROWS_EXCEPTION(tarvo::Error, c.query("SELECT Max(Convert(int,cCode)) FROM tUnit"));
}

// Named placeholders are matched to values in the order they appear in the text. The transaction
// removes unit 0011 and user u03 afterwards.
void TestStatements::parameterisedWrites() {
    Connection& c = *m_c;
    Transaction t(c);
    c.execute(
        "INSERT INTO tUnit (cCode,cName,cPYCode,cLB,cContact,cPhone,cMobile,cKHH,cZH,cAddress,cMemo) VALUES "
        "(:CodeVAR,:NameVAR,:PYCodeVAR,:LBVAR,:ContactVAR,:PhoneVAR,:MobileVAR,:KHHVAR,:ZHVAR,:AddressVAR,:"
        "MemoVAR)",
        {"0011", "长风维修", "CFWX", "02", "赵六", "010-2", "139", "银行", "6222", "地址", "备注"});
    // :CodeVAR comes last in this text, so '0011' comes last in the list. An empty string is
    // written to cMemo.
    c.execute(
        "UPDATE tUnit SET cName=:NameVAR,cPYCode=:PYCodeVAR,cLB=:LBVAR,cContact=:ContactVAR,cPhone=:PhoneVAR,"
        "cMobile=:MobileVAR,cKHH=:KHHVAR,cZH=:ZHVAR,cAddress=:AddressVAR,cMemo=:MemoVAR WHERE cCode=:CodeVAR",
        {"长风汽修", "CFQX", "02", "赵六", "010-3", "139", "银行", "6222", "新地址", "", "0011"});
    const ResultSet unit = c.query("SELECT cName,cPhone,cAddress FROM tUnit WHERE cCode='0011'");
    QCOMPARE(unit.text(0, 0), QString("长风汽修"));
    QCOMPARE(unit.text(0, 1), QString("010-3"));

    // true and false are written so that bUsed=1 and bAdmin=0 match. The query below then finds
    // u03 through 'U03' ignoring case.
    c.execute("INSERT INTO tUser (cUCode,cUName,cPYCode,cPWD,bUsed,bAdmin) VALUES "
              "(:UCodeVAR,:UNameVAR,:PYCodeVAR,:PWDVAR,:UsedVAR,:AdminVAR)",
              {"u03", "王五", "WW", "", true, false});
    QCOMPARE(c.query("SELECT 1 FROM tUser WHERE bUsed=1 AND bAdmin=0 AND cUCode='U03'").rowCount(), 1);
    // cUCode is unique, whatever the letter case.
    QVERIFY_THROWS_EXCEPTION(tarvo::Error,
                             c.execute("INSERT INTO tUser (cUCode,cUName) VALUES ('ADMIN','x')"));
}

// Each case deletes one fixture row. The autoid cases assume ids follow insert order; for example,
// tblcar_bx autoid 2 is BD002 and tblcar_sg autoid 1 is 京B's accident.
void TestStatements::deletes_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("remaining"); // a query that counts what must be gone
    QTest::newRow("archive by file number") << "delete from tblcar where dano='A002'"
                                            << "SELECT COUNT(*) FROM tblcar WHERE dano='A002'";
    QTest::newRow("rating") << "delete from tblcar_pd where autoid=2"
                            << "SELECT COUNT(*) FROM tblcar_pd WHERE autoid=2";
    QTest::newRow("accident") << "delete from tblcar_sg where autoid=1"
                              << "SELECT COUNT(*) FROM tblcar_sg WHERE autoid=1";
    QTest::newRow("insurance") << "delete from tblcar_bx where autoid=2"
                               << "SELECT COUNT(*) FROM tblcar_bx WHERE autoid=2";
    QTest::newRow("annual review") << "delete from tblcar_ns where autoid=1"
                                   << "SELECT COUNT(*) FROM tblcar_ns WHERE autoid=1";
    QTest::newRow("unit") << "DELETE FROM tUnit WHERE cCode='0002'"
                          << "SELECT COUNT(*) FROM tUnit WHERE cCode='0002'";
    QTest::newRow("user") << "DELETE FROM tUser WHERE cUCode='u02'"
                          << "SELECT COUNT(*) FROM tUser WHERE cUCode='u02'";
    QTest::newRow("user roles") << "DELETE FROM tUserRole WHERE cUCode='u01'"
                                << "SELECT COUNT(*) FROM tUserRole WHERE cUCode='u01'";
}

// Each delete removes exactly its row; the transaction is rolled back for the next case.
void TestStatements::deletes() {
    QFETCH(QString, sql);
    QFETCH(QString, remaining);
    Connection& c = *m_c;
    Transaction t(c);
    // execute returns the number of affected rows, which must be exactly 1.
    QCOMPARE(c.execute(sql), qint64(1));
    QCOMPARE(c.query(remaining).integer(0, 0), 0);
}

// days is passed to the procedure. filter is appended to the list statement, and items are the
// distinct 项目 values in first-seen order.
void TestStatements::reminderPopup_data() {
    QTest::addColumn<int>("days");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("today, no filter") << 0 << "" << QStringList{"年审", "保养", "保险"};
    QTest::newRow("item 保养") << 30 << " and dxiang ='保养'" << QStringList{"保养"};
    QTest::newRow("item and category")
        << 30 << " and dxiang ='保养' and xxiang ='保养到期(周期)'" << QStringList{"保养"};
    QTest::newRow("category 商业险") << 1 << " and xxiang ='商业险'" << QStringList{"保险"};
    // Even a 365-day horizon returns no rows for this category.
    QTest::newRow("category without rows") << 365 << " and xxiang ='驾驶证号'" << QStringList{};
}

// The popup's two statements, as sent: the procedure through sp_executesql, then the list with its
// Chinese column names.
void TestStatements::reminderPopup() {
    QFETCH(int, days);
    QFETCH(QString, filter);
    QFETCH(QStringList, items);
    Connection& c = *m_c;
    // days is written into the text as an int literal matching the declared @P1 int.
    c.execute("exec sp_executesql N'exec prTMRTX @P1', N'@P1 int ', " + QString::number(days));
    // "where 1=1" is followed by the filter, which is either empty or starts with " and".
    const ResultSet rows = c.query(
        "select dxiang  项目, xxiang  类别, Dqdate  到期日期, beizu  备注 from tx where 1=1  " + filter);
    // Exactly the four aliased columns come back, each found by its Chinese name.
    QCOMPARE(rows.columnCount(), 4);
    for (const char* column : {"项目", "类别", "到期日期", "备注"})
        QVERIFY2(rows.columnIndex(QString::fromUtf8(column)) >= 0, column);
    QStringList got = columnTexts(rows, "项目");
    // removeDuplicates keeps the first occurrence of each value, so the order follows the result
    // rows.
    got.removeDuplicates();
    QCOMPARE(got, items);
}

// The second connection is released when this slot returns.
void TestStatements::duplicateFileNumberFromSecondConnection() {
    auto second = m_db->connect();
    // dano is unique regardless of letter case, so 'a001' clashes with A001 across connections.
    QVERIFY_THROWS_EXCEPTION(tarvo::Error, insert(*second, "tblcar", "dano,carno",
                                                  {"a001", "新Z·00001"})); // same dano, other case
    // The plate with a trailing blank equals 京A·10001, so this insert fails as well.
    QVERIFY_THROWS_EXCEPTION(tarvo::Error, insert(*second, "tblcar", "dano,carno", {"Z999", "京A·10001 "}));
    // The main connection still counts three rows. Neither failed insert left a row, and A002's
    // delete in deletes was rolled back.
    QCOMPARE(m_c->query("SELECT COUNT(*) FROM tblcar").integer(0, 0), 3);
}

void TestStatements::schemaTablesAreRequired() {
    // Every listed table must accept a count, which fails the test if any table is absent.
    for (const QString& table : schemaTables())
        QCOMPARE(m_c->query("SELECT COUNT(*) FROM " + table).columnCount(), 1);
    // The declared shape must agree with the live database: same version, same number of tables,
    // and tblcar present with htele.
    const tarvo::db::SchemaShape shape = tarvo::db::requiredSchema();
    QCOMPARE(shape.version, tarvo::db::kSchemaVersion);
    QCOMPARE(shape.tables.size(), schemaTables().size());
    const auto tblcar = std::find_if(shape.tables.cbegin(), shape.tables.cend(),
                                     [](const auto& t) { return t.first == "tblcar"; });
    QVERIFY(tblcar != shape.tables.cend());
    QCOMPARE(tblcar->second.size(), 46); // autoid and the 45 saved fields
    QVERIFY(tblcar->second.contains("htele"));
    // The views are compared as an ordered list.
    QCOMPARE(shape.views, (QStringList{"v_car", "v_carinfo"}));
    // The version stored in the opened database must equal the compiled constant.
    QCOMPARE(tarvo::db::schemaVersion(*m_c), qint64(tarvo::db::kSchemaVersion));
}

// Builds a main that runs the suite under a QCoreApplication, without a GUI. The .moc include is
// needed because the Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestStatements)
#include "tst_statements.moc"
