// The stored procedures, called the ways the screens call them, on a real database file.

#include "database/testkit/testdatabase.h"
#include "procedurecalls.h"

#include "database/engine/procedure.h"
#include "platform/text/error.h"

#include <QTest>

using namespace tarvo::db;
using namespace tarvo::db::testing;

namespace {

// Arguments of an insurance save for archive 京A·10001 with the given policy number, kind and end
// date. lrdt is passed in, yet policyKeyIsTheNumber shows that a later save of the same number
// keeps the first one.
QStringList policy(const QString& bdno, const QString& bxlb, const QString& dtdq) {
    QStringList p = {"@carno=京A·10001",
                     "@bdno=" + bdno,
                     "@jbr=李",
                     "@bxlb=" + bxlb,
                     "@bxgs=众诚保险",
                     "@bxje=1500.5",
                     "@ccs=0",
                     "@dtbx=2024-01-01",
                     "@dtdq=" + dtdq,
                     "@info=",
                     "@lrdt=2024-05-10 09:15:00",
                     "@opertor=管理员"};
    // Each of the seven cover items gets its bf and be amounts as 0 and an empty info text.
    for (const char* item : {"cs", "sz", "csry", "bl", "dq", "zr", "mp"})
        p << QString("@%1bf=0").arg(item) << QString("@%1be=0").arg(item) << QString("@%1info=").arg(item);
    return p;
}

} // namespace

// Each test starts from a new database with one connection and one archive, A001 / 京A·10001, saved
// at 2024-05-10 10:00 by the fixed clock; the checks below compare against that archive's values.
class TestProcedures : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void archiveInsertAndUpdate();
    void archiveRefusals_data();
    void archiveRefusals();
    void plateCheckAndPhoto();
    void registerSaves();
    void savesAreListedToday_data();
    void savesAreListedToday();
    void dueDatesMoveForward_data();
    void dueDatesMoveForward();
    void policyKeyIsTheNumber();
    void widthsAreChecked_data();
    void widthsAreChecked();
    void dueCheck_data();
    void dueCheck();
    void reminderTablePerConnection();
    void smsLog();
    void dictionary();

private:
    ProcedureResult call(const QString& name, const QStringList& pairs) {
        return m_c->callProcedure(name, named(pairs));
    }
    // column is pasted into the statement as is, so it may be an expression such as a
    // concatenation of columns; the result comes back as its text.
    QString carValue(const QString& column) {
        return m_c->query("SELECT " + column + " FROM tblcar WHERE carno='京A·10001'").value(0, 0).toString();
    }

    // The procedures stamp times from this clock; a test moves time by replacing it before a call.
    std::unique_ptr<FixedClock> m_clock;
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<Connection> m_c;
};

void TestProcedures::init() {
    // The clock is set before the database and the first save, so the archive's lrdt is 2024-05-10
    // 10:00.
    m_clock = std::make_unique<FixedClock>(at("2024-05-10 10:00"));
    m_db = std::make_unique<TestDatabase>();
    m_c = m_db->connect();
    call("provtblcar_add", archive("1", "0", "A001", "京A·10001"));
}

// Released in the reverse order of init: the connection before its database, the clock last.
void TestProcedures::cleanup() {
    m_c.reset();
    m_db.reset();
    m_clock.reset();
}

void TestProcedures::archiveInsertAndUpdate() {
    ResultSet row = m_c->query("SELECT * FROM tblcar");
    QCOMPARE(row.rowCount(), 1);
    // lrdt comes from the fixed clock, not from any argument.
    QCOMPARE(row.value(0, u"lrdt").toString(), QString("2024-05-10 10:00:00.000"));
    // The value passed as 1234.567 reads back rounded to two decimals.
    QCOMPARE(row.value(0, u"lc").toDouble(), 1234.57);
    QCOMPARE(row.value(0, u"dw").toDouble(), 0.0); // empty number saved as 0
    // A date passed as NULL stays null, and a date given without a time reads back with
    // 00:00:00.000.
    QVERIFY(row.isNull(0, row.columnIndex(u"syxdt")));
    QVERIFY(row.isNull(0, row.columnIndex(u"cyxdt")));
    QCOMPARE(row.value(0, u"jqxdt").toString(), QString("2024-08-01 00:00:00.000"));
    const QString id = row.value(0, u"autoid").toString();

    // Change both keys of the archive in one save; lrdt stays.
    m_clock = std::make_unique<FixedClock>(at("2024-05-11 10:00"));
    // A day later, bs 0 with the row's autoid changes that row instead of adding one, and the lrdt
    // check below shows the entry time is kept.
    call("provtblcar_add", archive("0", id, "A009", "京A·90009"));
    row = m_c->query("SELECT dano,carno,lrdt FROM tblcar");
    QCOMPARE(row.rowCount(), 1);
    QCOMPARE(row.text(0, 0), QString("A009"));
    QCOMPARE(row.text(0, 1), QString("京A·90009"));
    QCOMPARE(row.value(0, 2).toString(), QString("2024-05-10 10:00:00.000"));
}

void TestProcedures::archiveRefusals_data() {
    QTest::addColumn<QStringList>("args");
    // A plate or file number counts as a duplicate when it differs from a stored one only in
    // letter case or a trailing blank: "京a·10001 " meets 京A·10001, and a001 meets A001.
    QTest::newRow("duplicate plate, other case and trailing blank")
        << archive("1", "0", "A002", "京a·10001 ");
    QTest::newRow("duplicate file number") << archive("1", "0", "a001", "京B·20002");
    // bs 0 with an autoid that no row has is refused, as are a plate of blanks only and a date
    // that does not parse.
    QTest::newRow("update of a missing archive") << archive("0", "999", "A003", "京C·30003");
    QTest::newRow("empty plate") << archive("1", "0", "A004", " ");
    QTest::newRow("bad date")
        << (archive("1", "0", "A005", "京D·1").replaceInStrings("@dtcc=2020-01-01", "@dtcc=xx"));
}

void TestProcedures::archiveRefusals() {
    QFETCH(QStringList, args);
    QVERIFY_THROWS_EXCEPTION(tarvo::Error, call("provtblcar_add", args));
    // A refused save adds nothing; only the archive from init remains.
    QCOMPARE(m_c->query("SELECT COUNT(*) FROM tblcar").integer(0, 0), 1);
}

void TestProcedures::plateCheckAndPhoto() {
    // provcheckcarno is sent as a bare statement with a named parameter; Pbs is 1 for a stored
    // plate and 0 for an unknown one.
    QCOMPARE(m_c->query("provcheckcarno :carno", {"京A·10001"}).value(0, u"Pbs").toInt(), 1);
    QCOMPARE(m_c->query("provcheckcarno :carno", {"京Z·00000"}).value(0, u"Pbs").toInt(), 0);

    m_c->callProcedure("provcarimg_add", {{"@carno", "京A·10001"}, {"@img", QByteArray("first")}});
    // The trailing blank still matches the same plate, so the second photo replaces the first
    // instead of adding a row.
    m_c->callProcedure("provcarimg_add", {{"@carno", "京A·10001 "}, {"@img", QByteArray("second")}});
    const ResultSet img = m_c->query("select img from tcarimg where carno='京A·10001'");
    QCOMPARE(img.rowCount(), 1);
    QCOMPARE(img.value(0, 0).toBytes(), QByteArray("second"));
}

// Maintenance saves are sent positionally through exec, in the order of the wh list in
// dueDatesMoveForward_data; bs 1 with autoid 0 inserts. Accident and annual review saves use named
// pairs.
void TestProcedures::registerSaves() {
    // Maintenance: insert, overwrite by autoid, delete by autoid and plate.
    m_c->execute(
        "exec protblcar_wh_add '京A·10001',0,'小修','换机油','','厂','站','', '2024-05-01','管理员',1,0,"
        "'1899-12-30','HG1'");
    const qint64 wh = m_c->query("SELECT autoid FROM tblcar_wh").integer(0, 0);
    // The clock moves a day so that the lrdt check below shows an overwrite keeps the first entry
    // time.
    m_clock = std::make_unique<FixedClock>(at("2024-05-11 08:00"));
    // bs 2 with the row's autoid overwrites that row.
    m_c->execute(
        QString("exec protblcar_wh_add '京A·10001',100,'大修','','','厂','站','', '2024-05-02','管理员',2,%1,"
                "'1899-12-30','HG2'")
            .arg(wh));
    ResultSet row = m_c->query("SELECT lb,lc,hgzno,lrdt FROM tblcar_wh");
    QCOMPARE(row.rowCount(), 1);
    QCOMPARE(row.text(0, 0), QString("大修"));
    QCOMPARE(row.value(0, 3).toString(),
             QString("2024-05-10 10:00:00.000")); // entry time of the first saving
    // bs 2 with an autoid that no row has throws instead of inserting.
    QVERIFY_THROWS_EXCEPTION(tarvo::Error,
                             m_c->execute("exec protblcar_wh_add '京A·10001',0,'小修','','','','','',"
                                          "'2024-05-01','管理员',2,999,NULL,''"));
    // The delete needs both the autoid and the row's plate: a wrong plate returns 0 and deletes
    // nothing, the right one returns 1.
    QCOMPARE(m_c->callProcedure("provcarwh_del", {{"@autoid", wh}, {"@carno", "京B·20002"}}).returnValue, 0);
    QCOMPARE(m_c->callProcedure("provcarwh_del", {{"@autoid", wh}, {"@carno", "京A·10001"}}).returnValue, 1);
    QCOMPARE(m_c->query("SELECT COUNT(*) FROM tblcar_wh").integer(0, 0), 0);

    // Accident: insert with empty numbers, then overwrite.
    call("provcar_sg_add",
         {"@autoid=0", "@carno=京A·10001", "@sgdt=NULL", "@address=环城路", "@sgxz=一般事故",
          "@sgyy=", "@shqk=", "@numsw=NULL", "@numss=2", "@info=", "@opertor=管理员", "@jjss=NULL"});
    row = m_c->query("SELECT autoid,numsw,numss,jjss,sgdt FROM tblcar_sg");
    // numsw passed as NULL is saved as 0, while a NULL sgdt stays null.
    QCOMPARE(row.value(0, 1).toInt(), 0);
    QCOMPARE(row.value(0, 2).toInt(), 2);
    QVERIFY(row.isNull(0, 4));
    // A nonzero autoid overwrites the accident row it names.
    call("provcar_sg_add", {"@autoid=" + row.value(0, 0).toString(), "@carno=京A·10001", "@sgdt=2024-05-01",
                            "@address=新地点", "@sgxz=轻微事故", "@sgyy=", "@shqk=", "@numsw=0", "@numss=0",
                            "@info=", "@opertor=管理员", "@jjss=300"});
    QCOMPARE(m_c->query("SELECT address FROM tblcar_sg").text(0, 0), QString("新地点"));

    // Annual review: 1 when saved, 0 when the row to change is gone.
    const QStringList review = {"@carno=京A·10001", "@lb=年审",         "@je=NULL", "@jbr=李",
                                "@dtns=2024-05-01", "@dtdq=2025-05-01", "@info=",   "@opertor=管理员"};
    // An annual review with an autoid that no row has returns 0 and adds nothing; it does not
    // throw like the maintenance save.
    QCOMPARE(call("provtblcar_ns_add", QStringList{"@autoid=0"} + review).returnValue, 1);
    QCOMPARE(call("provtblcar_ns_add", QStringList{"@autoid=999"} + review).returnValue, 0);
    QCOMPARE(m_c->query("SELECT COUNT(*) FROM tblcar_ns").integer(0, 0), 1);
}

// Each row saves one record and then runs the screen's list statement for today. These statements
// are written in the SQL Server dialect the screens send, with convert(char(10),...,120) and
// getdate().
void TestProcedures::savesAreListedToday_data() {
    QTest::addColumn<QString>("procedure");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("today"); // the list's statement for today's entries, as the screen sends it
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("expected");
    QTest::newRow("archive")
        << "provtblcar_add" << archive("1", "0", "B002", "京B·20002")
        << "select * from tblcar where convert(char(10),lrdt,120)=convert(char(10),getdate(),"
           "120)   and dano  like '%B%' order by lrdt desc"
        << "carno"
        << "京B·20002";
    QTest::newRow("rating") << "provcarpd_add"
                            << QStringList{"@autoid=0", "@carno=京A·10001", "@pddt=2024-05-10",
                                           "@lc= 12 ",  "@dj=一级",         "@pddw=站",
                                           "@info=",    "@opertor=管理员",  "@dtnext=2025-05-10"}
                            << "select a.*,b.dano,b.dwname,b.yyno,b.htele,b.cz  from tblcar_pd a inner join "
                               "tblcar b on a.carno=b.carno where "
                               "convert(char(10),a.lrdt,120)=convert(char(10),getdate(),120) and b.dano like "
                               "'%A%' order by lrdt desc"
                            << "dj"
                            << "一级";
    QTest::newRow("accident")
        << "provcar_sg_add"
        << QStringList{"@autoid=0",      "@carno=京A·10001", "@sgdt=1899-12-30", "@address=桥头",
                       "@sgxz=一般事故", "@sgyy=",           "@shqk=",           "@numsw=0",
                       "@numss=0",       "@info=",           "@opertor=管理员",  "@jjss=0"}
        << "select a.*,b.dano,b.dwname,b.yyno,b.htele,b.cz  from tblcar_sg a inner join "
           "tblcar b on a.carno=b.carno where "
           "convert(char(10),a.lrdt,120)=convert(char(10),getdate(),120) order by lrdt desc"
        << "address"
        << "桥头";
    // like '%bd%' finds BD7, so the match ignores letter case; the left join to v_car brings in
    // the archive's dano.
    QTest::newRow("insurance")
        << "provtblcar_bx_add" << policy("BD7", "交强险", "2025-01-01")
        << "select  a.*,b.* from tblcar_bx a  left join v_car b on a.carno=b.carno where "
           "convert(char(10),lrdt,120)=convert(char(10),getdate(),120) and bdno like "
           "'%bd%' order by lrdt DESC"
        << "dano"
        << "A001";
    // The due date was given without a time and reads back with a zero time.
    QTest::newRow("annual review")
        << "provtblcar_ns_add"
        << QStringList{"@autoid=0",        "@carno=京A·10001", "@lb=年审", "@je=0",          "@jbr=李",
                       "@dtns=2024-05-10", "@dtdq=2025-05-10", "@info=",   "@opertor=管理员"}
        << "select a.*,b.* from tblcar_ns a left join v_car b on a.carno=b.carno where "
           "convert(char(10),lrdt,120)=convert(char(10),getdate(),120) order by lrdt DESC"
        << "dtdq"
        << "2025-05-10 00:00:00.000";
}

// A row saved through its procedure is the first row of its list's statement for today.
void TestProcedures::savesAreListedToday() {
    QFETCH(QString, procedure);
    QFETCH(QStringList, args);
    QFETCH(QString, today);
    QFETCH(QString, column);
    QFETCH(QString, expected);
    // The clock stays on 2024-05-10, the same day as the new row's lrdt, so the row passes the
    // statement's filter for today.
    m_clock = std::make_unique<FixedClock>(at("2024-05-10 11:00"));
    call(procedure, args);
    const ResultSet rows = m_c->query(today);
    QVERIFY(rows.rowCount() > 0);
    QCOMPARE(rows.value(0, column).toString(), expected);
}

// Each row makes one save against the init archive and checks one of its columns. The archive's
// due dates are whdt 2024-06-01, hddt 2024-07-01, jqxdt 2024-08-01 and nsdt 2024-09-01, with syxdt
// null.
void TestProcedures::dueDatesMoveForward_data() {
    QTest::addColumn<QString>("procedure");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("expected");

    // A new maintenance record (bs 1, autoid 0) whose next due date is the argument.
    const auto wh = [](const QString& next) {
        return QStringList{"@carno=京A·10001",
                           "@lc=0",
                           "@lb=二级维护",
                           "@nr=",
                           "@pj=",
                           "@wxdw=",
                           "@jydw=",
                           "@info=",
                           "@whdt=2024-05-01",
                           "@opertor=管理员",
                           "@bs=1",
                           "@autoid=0",
                           "@dtnext=" + next,
                           "@hgzno="};
    };
    QTest::newRow("maintenance later") << "protblcar_wh_add" << wh("2024-08-30") << "whdt"
                                       << "2024-08-30 00:00:00.000";
    // 2024-05-15 is before the stored whdt 2024-06-01, so whdt keeps the later value.
    QTest::newRow("maintenance earlier: no move backwards")
        << "protblcar_wh_add" << wh("2024-05-15") << "whdt"
        << "2024-06-01 00:00:00.000";
    // A next date of 1899-12-30 leaves whdt at 2024-06-01.
    QTest::newRow("maintenance without a next date") << "protblcar_wh_add" << wh("1899-12-30") << "whdt"
                                                     << "2024-06-01 00:00:00.000";
    QTest::newRow("rating") << "provcarpd_add"
                            << QStringList{"@autoid=0", "@carno=京A·10001", "@pddt=2024-07-01",
                                           "@lc=NULL",  "@dj=一级",         "@pddw=站",
                                           "@info=",    "@opertor=管理员",  "@dtnext=2025-07-01"}
                            << "hddt"
                            << "2025-07-01 00:00:00.000";
    // The plate has a trailing blank and still finds the archive, moving nsdt from 2024-09-01 to
    // the new end date.
    QTest::newRow("annual review")
        << "provtblcar_ns_add"
        << QStringList{"@autoid=0",        "@carno=京A·10001 ", "@lb=年审", "@je=300",        "@jbr=李",
                       "@dtns=2024-09-01", "@dtdq=2025-09-01",  "@info=",   "@opertor=管理员"}
        << "nsdt"
        << "2025-09-01 00:00:00.000";
    // 2025-08-01 is after jqxdt 2024-08-01, so the end date moves forward.
    QTest::newRow("compulsory insurance: date")
        << "provtblcar_bx_add" << policy("JQ2", "交强险", "2025-08-01") << "jqxdt"
        << "2025-08-01 00:00:00.000";
    // The same save also copies the policy's number, amount and company into the archive's
    // compulsory block.
    QTest::newRow("compulsory insurance: policy block")
        << "provtblcar_bx_add" << policy("JQ2", "交强险", "2025-08-01")
        << "jqxno || '/' || jqxje || '/' || jqxgs"
        << "JQ2/1500.5/众诚保险";
    // syxdt is null in the archive, so the commercial policy fills it along with the policy
    // number.
    QTest::newRow("commercial insurance fills an empty date")
        << "provtblcar_bx_add" << policy("SY1", "商业险", "2024-12-01") << "syxno"
        << "SY1";
    // 2024-07-01 is before jqxdt 2024-08-01, so the whole block stays as saved by init, number JQ1
    // included.
    QTest::newRow("compulsory insurance earlier: unchanged")
        << "provtblcar_bx_add" << policy("JQ0", "交强险", "2024-07-01") << "jqxno"
        << "JQ1";
}

void TestProcedures::dueDatesMoveForward() {
    QFETCH(QString, procedure);
    QFETCH(QStringList, args);
    QFETCH(QString, column);
    QFETCH(QString, expected);
    // Every row is one call on the freshly saved archive followed by a read of the checked column.
    call(procedure, args);
    QCOMPARE(carValue(column), expected);
}

// provcheck_bxno finds a policy by its number alone: "sy7 " with another plate still returns 1, so
// letter case and a trailing blank are ignored.
void TestProcedures::policyKeyIsTheNumber() {
    QCOMPARE(call("provcheck_bxno", {"@bdno=SY7", "@carno=京A·10001"}).returnValue, 0);
    QCOMPARE(call("provtblcar_bx_add", policy("SY7", "商业险", "2025-01-01")).returnValue, 1);
    QCOMPARE(call("provcheck_bxno", {"@bdno=sy7 ", "@carno=京B·20002"}).returnValue, 1);

    // A second save of SY7 a month later changes dtdq but keeps the first lrdt, although the new
    // arguments carry a new one.
    m_clock = std::make_unique<FixedClock>(at("2024-06-01 10:00"));
    QStringList changed = policy("SY7", "商业险", "2025-02-01");
    changed.replaceInStrings("@lrdt=2024-05-10 09:15:00", "@lrdt=2024-06-01 10:00:00");
    QCOMPARE(call("provtblcar_bx_add", changed).returnValue, 1);
    const ResultSet rows = m_c->query("SELECT dtdq,lrdt FROM tblcar_bx");
    QCOMPARE(rows.rowCount(), 1);
    QCOMPARE(rows.value(0, 0).toString(), QString("2025-02-01 00:00:00.000"));
    QCOMPARE(rows.value(0, 1).toString(), QString("2024-05-10 09:15:00.000"));

    // A blank policy number is not saved; the call returns 0 instead of throwing.
    QCOMPARE(call("provtblcar_bx_add", policy(" ", "商业险", "2025-01-01")).returnValue, 0);
}

// Each statement passes one text one character longer than its parameter allows: 21 for the plate,
// 11 for the operator, 51 for the dictionary name.
void TestProcedures::widthsAreChecked_data() {
    QTest::addColumn<QString>("sql");
    QTest::newRow("rating plate of 21 characters")
        << "exec provcarpd_add 0,'" + QString(21, u'京') +
               "','2024-05-01',0,'一级','站','','管理员','2025-05-01'";
    QTest::newRow("operator of 11 characters")
        << "exec provcarpd_add 0,'京A·1','2024-05-01',0,'一级','站','','" + QString(11, u'x') +
               "','2025-05-01'";
    // prTdatabase_add is sent without exec, the way the screens send it.
    QTest::newRow("dictionary entry of 51 characters")
        << "prTdatabase_add '1','1','" + QString(51, u'名') + "','WXLB'";
}

void TestProcedures::widthsAreChecked() {
    QFETCH(QString, sql);
    QVERIFY_THROWS_EXCEPTION(tarvo::Error, m_c->execute(sql));
    // The refused call writes nothing: no rating row, and no dictionary name longer than 50.
    QCOMPARE(m_c->query("SELECT COUNT(*) FROM tblcar_pd").integer(0, 0), 0);
    QCOMPARE(m_c->query("SELECT COUNT(*) FROM tblbase WHERE length(dataname)>50").integer(0, 0), 0);
}

void TestProcedures::dueCheck_data() {
    QTest::addColumn<int>("days");
    QTest::addColumn<int>("expected");
    // The earliest due date of the archive is whdt 2024-06-01, 22 days after today.
    QTest::newRow("21 days") << 21 << 0;
    // A date is due when it is before the start of the day after today plus days. With 21 days
    // that start is 2024-06-01 00:00, which whdt equals, so nothing is due. With 22 days it is
    // 2024-06-02 00:00, and whdt is due.
    QTest::newRow("22 days: due on the last day") << 22 << 1;
    QTest::newRow("a year") << 365 << 1;
}

void TestProcedures::dueCheck() {
    QFETCH(int, days);
    QFETCH(int, expected);
    QCOMPARE(m_c->callProcedure("provcheck_cardq", {{"@num", days}}).returnValue, expected);
}

// tx is a temporary table, so each connection's prTMRTX run fills and clears only that
// connection's rows.
void TestProcedures::reminderTablePerConnection() {
    auto other = m_db->connect();
    // With 60 days the horizon is 2024-07-10 00:00: whdt 2024-06-01 and hddt 2024-07-01 fall
    // before it, and jqxdt 2024-08-01 does not.
    m_c->execute("exec sp_executesql N'exec prTMRTX @P1', N'@P1 int ', 60");    // hddt and whdt
    // The null syxdt and cyxdt never compare below the horizon, so only four of the six due dates
    // can appear.
    other->execute("exec sp_executesql N'exec prTMRTX @P1', N'@P1 int ', 365"); // all four dates
    const QString popup =
        "select dxiang  项目, xxiang  类别, Dqdate  到期日期, beizu  备注 from tx where 1=1  ";
    // The popup statement has no ORDER BY; the expected order is the order of the inserts, hddt
    // before whdt.
    QCOMPARE(columnTexts(m_c->query(popup), "项目"), (QStringList{"等级核定", "保养"}));
    QCOMPARE(m_c->query(popup + " and dxiang ='保养'").value(0, u"到期日期").toString(),
             QString("2024-06-01 00:00:00.000"));
    QCOMPARE(other->query(popup).rowCount(), 4);
    // beizu starts with the plate, followed by dwname, cz and htele, each separated by two blanks.
    QVERIFY(other->query(popup).value(0, u"备注").toString().contains("京A·10001"));
    // With 0 days the horizon is 2024-05-11 00:00, so nothing is due. The DELETE at the start of
    // the run empties this connection's tx, while the other connection keeps its four rows.
    m_c->execute("exec sp_executesql N'exec prTMRTX @P1', N'@P1 int ', 0");
    QCOMPARE(m_c->query(popup).rowCount(), 0);
    QCOMPARE(other->query(popup).rowCount(), 4);
}

// One row per send attempt, stamped with the engine's clock; a database made before the log
// gets the table on its first send.
void TestProcedures::smsLog() {
    const QString text =
        "王伟:您好！您的牌号为：京A·10001的车，其交强险将于2024-08-01到期。请对其办理，以免给您带来不便！";
    const QStringList attempt = {"@opertor=管理员", "@carno=京A·10001", "@htele=13800000001",
                                 "@lb=交强险",      "@dt=2024-08-01",   "@nr=" + text,
                                 "@jg=0",           "@msgid=1001"};
    call("protsmslog_add", attempt);
    // 61250 ms later, so the second fsdt reads 10:01:01.250, which shows the stamp keeps
    // milliseconds.
    m_clock = std::make_unique<FixedClock>(at("2024-05-10 10:00").addMSecs(61250));
    // The first six pairs, then a result of -2 and a null msgid.
    call("protsmslog_add", QStringList(attempt.mid(0, 6)) << "@jg=-2"
                                                          << "@msgid=NULL");
    const ResultSet log = m_c->query("select * from tsmslog order by autoid");
    QCOMPARE(log.rowCount(), 2);
    QCOMPARE(log.value(0, u"fsdt").toString(), QString("2024-05-10 10:00:00.000"));
    QCOMPARE(log.value(1, u"fsdt").toString(), QString("2024-05-10 10:01:01.250"));
    QCOMPARE(log.value(0, u"opertor").toString(), QString("管理员"));
    QCOMPARE(log.value(0, u"carno").toString(), QString("京A·10001"));
    QCOMPARE(log.value(0, u"htele").toString(), QString("13800000001"));
    QCOMPARE(log.value(0, u"lb").toString(), QString("交强险"));
    QCOMPARE(log.value(0, u"dt").toString(), QString("2024-08-01 00:00:00.000"));
    QCOMPARE(log.value(0, u"nr").toString(), text);
    QCOMPARE(log.value(0, u"jg").toString(), QString("0"));
    QCOMPARE(log.value(0, u"msgid").toString(), QString("1001"));
    QCOMPARE(log.value(1, u"jg").toString(), QString("-2"));
    QVERIFY(log.value(1, u"msgid").isNull());

    // After the table is dropped, the next send creates it again, so the log holds only that one
    // row.
    m_c->execute("DROP TABLE tsmslog");
    call("protsmslog_add", attempt);
    QCOMPARE(m_c->query("select count(*) from tsmslog").integer(0, 0), 1);
    QVERIFY(!schemaTables().contains("tsmslog")); // older backups still restore
}

void TestProcedures::dictionary() {
    // The first argument '1' adds an entry; the doubled quote in the SQL literal saves the name
    // O'Brien 型.
    m_c->execute("prTdatabase_add '1','1','O''Brien 型','RYLB'");
    const ResultSet added = m_c->query("select * from tblbase  where info='RYLB' and dataname like 'O''%'");
    QCOMPARE(added.rowCount(), 1);
    const QString id = added.value(0, u"autoid").toString();
    // '0' with an existing autoid renames that entry.
    m_c->execute("prTdatabase_add '0','" + id + "','新名称','RYLB'");
    QCOMPARE(m_c->query("select dataname from tblbase where autoid=" + id).text(0, 0), QString("新名称"));
    // '0' with an autoid that no entry has is refused, and so is a name of blanks only.
    QVERIFY_THROWS_EXCEPTION(tarvo::Error, m_c->execute("prTdatabase_add '0','99999','x','RYLB'"));
    QVERIFY_THROWS_EXCEPTION(tarvo::Error, m_c->execute("prTdatabase_add '1','1','  ','RYLB'"));
    // prTdatabase_del removes the entry with the given autoid.
    m_c->execute("prTdatabase_del '" + id + "'");
    QCOMPARE(m_c->query("select * from tblbase where autoid=" + id).rowCount(), 0);
}

QTEST_GUILESS_MAIN(TestProcedures)
#include "tst_procedures.moc"
