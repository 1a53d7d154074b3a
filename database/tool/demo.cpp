// The demo fleet: counterparty units, vehicles with owners and due dates, register histories.

#include "database/engine/connection.h"
#include "database/engine/sqlite_engine.h"
#include "database/tool/dbtool.h"
#include "platform/text/error.h"
#include "platform/text/pinyin.h"

#include <QHash>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QStringList>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>

namespace tarvo::dbtool {

namespace {

using db::Value;

// Splitting on an empty separator with SkipEmptyParts yields one entry per character, so the list
// holds the 31 single-character province abbreviations that plate() indexes.
const QStringList kProvinces =
    QString::fromUtf8("京津冀晋蒙辽吉黑沪苏浙皖闽赣鲁豫鄂湘粤桂琼渝川贵云藏陕甘青宁新")
        .split(QString(), Qt::SkipEmptyParts);
// With 31 provinces and kPlateNumbers this gives 31 × 24 × 100000 = 74,400,000 distinct plates.
// That is also the largest vehicle count generateDemoFleet accepts.
const QString kPlateLetters = QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZ"); // no I or O
// Five-digit plate numbers 00000 to 99999; also the range of the random plate offset.
constexpr qint64 kPlateNumbers = 100000;

const QStringList kCities = {"北京", "天津", "石家庄", "太原",     "沈阳", "长春", "哈尔滨", "上海",
                             "南京", "杭州", "合肥",   "福州",     "南昌", "济南", "郑州",   "武汉",
                             "长沙", "广州", "南宁",   "重庆",     "成都", "贵阳", "昆明",   "西安",
                             "兰州", "西宁", "银川",   "乌鲁木齐", "厦门", "青岛"};
// The 30 cities times these 16 words give 480 distinct owner names before a branch suffix is
// needed.
const QStringList kFirmWords = {"顺达", "通达", "安运", "恒通", "宏远", "金路", "长运", "畅行",
                                "联运", "鑫源", "远航", "平安", "捷运", "华通", "新路", "永盛"};
const QStringList kSurnames = {"王", "李", "张", "刘", "陈", "杨", "黄", "赵", "吴", "周",
                               "徐", "孙", "马", "朱", "胡", "郭", "何", "高", "林", "罗"};
const QStringList kGivenNames = {"伟",   "芳",   "娜",   "敏",   "静",   "强",  "磊", "军",
                                 "洋",   "勇",   "艳",   "杰",   "涛",   "明",  "超", "秀英",
                                 "建华", "志强", "海燕", "国庆", "红梅", "立新"};
const QStringList kModels = {"远航牌 YH1250", "长风牌 CF6120", "骏马牌 JM5160", "飞鹰牌 FY1310",
                             "星河牌 XH6850", "大道牌 DD4250", "山岳牌 SY3310"};
const QStringList kColours = {"白色", "红色", "蓝色", "黄色", "银灰色", "绿色"};
// One type 05 unit is made per entry; policies then pick their insurer from those units.
const QStringList kInsurers = {"安泰财产保险公司", "众诚保险公司", "永安财产保险公司", "锦程保险公司",
                               "中联财产保险公司"};

// An INSERT prepared once and run for every row (the demo writes hundreds of thousands of rows);
// on a server it goes through the connection.
class PreparedInsert {
public:
    // The placeholder count follows the commas: "carno,pddt,lc" has two commas and gives "?,?,?".
    // Columns must be comma-separated with no trailing comma.
    PreparedInsert(db::Connection& c, const QString& table, const QString& columns)
        : m_c(c)
        , m_sql(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                    .arg(table, columns,
                         QStringList(columns.count(u',') + 1, QStringLiteral("?")).join(u','))) {
        // Only a local SQLite connection gets a prepared statement; on a server m_stmt stays empty
        // and run() sends the SQL text every time.
        if (!db::isServerConnection(c))
            m_stmt = std::make_unique<db::Statement>(db::sqliteHandle(c), m_sql);
    }
    // Values bind by position, so they must follow the column order given to the constructor, one
    // per column.
    void run(const QList<Value>& values) {
        if (!m_stmt) {
            m_c.execute(m_sql, values);
            return;
        }
        // Reset lets the statement that finished the previous row run again; the new bindings
        // replace that row's values.
        sqlite3_reset(m_stmt->get());
        for (int i = 0; i < values.size(); ++i)
            m_stmt->bind(i + 1, values.at(i));
        m_stmt->step();
    }

private:
    db::Connection& m_c;
    QString m_sql;
    std::unique_ptr<db::Statement> m_stmt;
};

// Every random value comes from one generator seeded once. The same seed and call order (addUnits,
// then addVehicle for 0 to n-1) therefore give the same rows, and moving any draw changes every
// later row.
class DemoBuilder {
public:
    // Number of distinct plates the generator can make.
    static qint64 plateCount() { return qint64(kProvinces.size()) * kPlateLetters.size() * kPlateNumbers; }

    // Today is read once, so all dates in one load count from the same day.
    DemoBuilder(db::Connection& c, quint32 seed)
        : m_c(c)
        , m_rng(seed)
        , m_today(db::clock::now().date())
        , m_vehicle(
              c, "tblcar",
              "dano,carno,dwname,address,tele,yyno,cxcp,dtcc,dtyx,lc,dw,fullzl,nullzl,wlcc,qdfs,rylb,edgl,"
              "dpno,fdjno,fdjxh,ys,bglyh,whdt,hddt,info,opertor,syxno,syxje,syxgs,syxdt,jqxno,jqxje,jqxgs,"
              "jqxdt,cyxno,cyxje,cyxgs,cyxdt,xczno,hgzno,nsdt,ccs,cz,htele,lrdt")
        , m_maintenance(c, "tblcar_wh", "carno,whdt,lb,nr,lc,pj,wxdw,jydw,dtnext,hgzno,info,opertor,lrdt")
        , m_rating(c, "tblcar_pd", "carno,pddt,lc,dj,pddw,dtnext,info,opertor,lrdt")
        , m_review(c, "tblcar_ns", "carno,lb,je,jbr,dtns,dtdq,info,opertor,lrdt")
        , m_accident(c, "tblcar_sg", "carno,sgdt,address,sgxz,sgyy,shqk,numsw,numss,jjss,info,opertor,lrdt")
        , m_policy(
              c, "tblcar_bx",
              "carno,bdno,jbr,bxlb,bxgs,bxje,ccs,dtbx,dtdq,info,lrdt,opertor,csbf,csbe,csinfo,szbf,szbe,"
              "szinfo,csrybf,csrybe,csryinfo,blbf,blbe,blinfo,dqbf,dqbe,dqinfo,zrbf,zrbe,zrinfo,mpbf,mpbe,"
              "mpinfo") {
        // A seed-dependent start in [0, 100000) for the plate sequence.
        m_plateOffset = qint64(m_rng.bounded(quint32(kPlateNumbers)));
    }

    // Creates ownerUnits owner companies, then 8 workshops, 3 rating stations, 3 inspection
    // stations and one unit per insurer. The names are kept per type for addVehicle to pick from.
    void addUnits(int ownerUnits) {
        // Numbering continues after the highest numeric cCode, and non-numeric codes count as 0.
        // With a highest code of 7, the first new code is "0008".
        qint64 code = 0;
        const db::ResultSet codes = m_c.query(QStringLiteral("SELECT cCode FROM tUnit"));
        for (int r = 0; r < codes.rowCount(); ++r)
            code = std::max(code, codes.text(r, 0).trimmed().toLongLong());
        auto add = [&](const QString& type, const QString& name, QStringList* names) {
            // The bank branch and the street address take the first two characters of the name.
            const QString city = name.left(2);
            m_c.execute(
                QStringLiteral("INSERT INTO tUnit (cCode,cName,cPYCode,cLB,cContact,cPhone,cMobile,cKHH,cZH,"
                               "cAddress,cMemo) VALUES (?,?,?,?,?,?,?,?,?,?,?)"),
                {QStringLiteral("%1").arg(++code, 4, 10, QLatin1Char('0')), name, PyHead(name), type,
                 person(), phone(), mobile(), city + QStringLiteral("银行营业部"), digits(16),
                 city + QStringLiteral("市%1路%2号").arg(pick(kFirmWords)).arg(int(m_rng.bounded(1, 300))),
                 QString()});
            names->append(name);
        };
        // Names are unique within the type, as the unit screen requires.
        const qsizetype combinations = kCities.size() * kFirmWords.size();
        for (int i = 0; i < ownerUnits; ++i) {
            const QString branch =
                i >= combinations ? QStringLiteral("第%1分公司").arg(i / combinations) : QString();
            add(QStringLiteral("01"),
                kCities.at(i % kCities.size()) + kFirmWords.at(i / kCities.size() % kFirmWords.size()) +
                    QStringLiteral("运输有限公司") + branch,
                &m_owners);
        }
        for (int i = 0; i < 8; ++i)
            add(QStringLiteral("02"), kCities.at(i) + QStringLiteral("%1汽车维修厂").arg(kFirmWords.at(i)),
                &m_workshops);
        for (int i = 0; i < 3; ++i)
            add(QStringLiteral("03"), kCities.at(i) + QStringLiteral("机动车综合性能检测站"), &m_raters);
        for (int i = 0; i < 3; ++i)
            add(QStringLiteral("04"), kCities.at(i) + QStringLiteral("机动车质量检验站"), &m_inspectors);
        for (const QString& insurer : kInsurers)
            add(QStringLiteral("05"), insurer, &m_insurers);
        // Reads back every type 01 unit, including ones that existed before the load. addVehicle
        // copies the owner's address and phone into the vehicle row.
        const db::ResultSet units =
            m_c.query(QStringLiteral("SELECT cName,cAddress,cPhone FROM tUnit WHERE cLB='01'"));
        for (int r = 0; r < units.rowCount(); ++r)
            m_ownerContact.insert(units.text(r, 0), {units.text(r, 1), units.text(r, 2)});
    }

    // Writes one archive row, plus one maintenance, rating and review record, one policy row per
    // valid policy, and sometimes an accident. The index fixes the archive number DA000001… and
    // the plate.
    void addVehicle(int index) {
        const QString carno = plate(index);
        const QString owner = pick(m_owners);
        const auto contact = m_ownerContact.value(owner);
        // Registration falls 365 to 4379 days back, since the upper bound is exclusive; the next
        // date falls 10 to 89 days after it.
        const QDate dtcc = m_today.addDays(-int(m_rng.bounded(365, 365 * 12)));
        const QDate dtyx = dtcc.addDays(int(m_rng.bounded(10, 90)));
        const QDate whdt = dueDate(), hddt = dueDate(), nsdt = dueDate();
        const double lc = m_rng.bounded(10000, 800000);
        // The compulsory policy always has a due date, commercial in 7 of 10 cases and carrier in
        // 3 of 10. An invalid date means no policy.
        Policy jqx{"交强险", QStringLiteral("JQ"), dueDate(), 950, pick(m_insurers), {}};
        Policy syx{"商业险", QStringLiteral("SY"), m_rng.bounded(10) < 7 ? dueDate() : QDate(),
                   0,        pick(m_insurers),     {}};
        Policy cyx{"承运险", QStringLiteral("CY"), m_rng.bounded(10) < 3 ? dueDate() : QDate(),
                   600,      pick(m_insurers),     {}};
        syx.amount = syx.due.isValid() ? double(m_rng.bounded(2000, 9000)) : 0;
        const QString cz = person();
        const QDateTime lrdt(m_today.addDays(-int(m_rng.bounded(0, 1000))),
                             QTime(int(m_rng.bounded(8, 18)), 0));

        // The order must follow m_vehicle's columns: 26 values through opertor, then 12 policy
        // fields, then 7 more, 45 in all.
        QList<Value> v = {QStringLiteral("DA%1").arg(index + 1, 6, 10, QLatin1Char('0')),
                          carno,
                          owner,
                          contact.first,
                          contact.second,
                          QStringLiteral("YY%1").arg(digits(8)),
                          pick(kModels),
                          day(dtcc),
                          day(dtyx),
                          lc,
                          double(m_rng.bounded(2, 40)),
                          18000.0,
                          8500.0,
                          QStringLiteral("9000×2500×3500"),
                          pick({"4×2", "6×4"}),
                          pick({"柴油", "汽油", "天然气"}),
                          QStringLiteral("%1kW").arg(m_rng.bounded(90, 300)),
                          QStringLiteral("L") + digits(16),
                          digits(10),
                          pick({"YC6L280-30", "WP10.336", "CA6DM2-39"}),
                          pick(kColours),
                          QString::number(m_rng.bounded(12, 40)),
                          day(whdt),
                          day(hddt),
                          QString(),
                          QStringLiteral("系统管理员")};
        // The syx, jqx, cyx order matches the column groups. The number set here is what addPolicy
        // later stores, so this loop must run first. A missing policy gives an empty number, 0, an
        // empty insurer and NULL.
        for (Policy* p : {&syx, &jqx, &cyx}) {
            p->number = p->due.isValid() ? p->prefix + digits(12) : QString();
            v << p->number << (p->due.isValid() ? p->amount : 0.0)
              << (p->due.isValid() ? p->insurer : QString()) << day(p->due);
        }
        v << QStringLiteral("XS%1").arg(digits(10)) << QStringLiteral("HG%1").arg(digits(8)) << day(nsdt)
          << 480.0 << cz << mobile() << lrdt;
        m_vehicle.run(v);

        const QString lb = QStringLiteral("二级维护");
        // The last maintenance is dated 121 days before the next one, at 5000 less mileage. With a
        // due date up to 365 days ahead it can lie in the future, and entered() caps its entry
        // time at today.
        m_maintenance.run({carno, day(whdt.addDays(-121)), lb,
                           QStringLiteral("发动机、底盘、电气系统检查调整"), lc - 5000,
                           QStringLiteral("机油滤清器、空气滤清器"), pick(m_workshops), pick(m_inspectors),
                           day(whdt), QStringLiteral("WH") + digits(8), QString(),
                           QStringLiteral("系统管理员"), entered(whdt.addDays(-121))});
        // The rating lies a year before its next due date, at 20000 less mileage.
        m_rating.run({carno, day(hddt.addDays(-365)), lc - 20000, pick({"一级", "二级", "三级"}),
                      pick(m_raters), day(hddt), QString(), QStringLiteral("系统管理员"),
                      entered(hddt.addDays(-365))});
        m_review.run({carno, QStringLiteral("年审"), 300.0, person(), day(nsdt.addDays(-365)), day(nsdt),
                      QString(), QStringLiteral("系统管理员"), entered(nsdt.addDays(-365))});
        for (const Policy* p : {&jqx, &syx, &cyx}) {
            if (p->due.isValid())
                addPolicy(carno, *p);
        }
        // About 5 vehicles in 100 get one accident within the last 699 days.
        if (m_rng.bounded(100) < 5) {
            const QDate sgdt = m_today.addDays(-int(m_rng.bounded(1, 700)));
            m_accident.run(
                {carno, day(sgdt), pick(kCities) + QStringLiteral("环城路"), pick({"轻微事故", "一般事故"}),
                 QStringLiteral("追尾"), QStringLiteral("前保险杠受损"), 0, int(m_rng.bounded(0, 3)),
                 int(m_rng.bounded(500, 20000)), QString(), QStringLiteral("系统管理员"), entered(sgdt)});
        }
    }

private:
    // category is UTF-8 text; addPolicy compares it to choose the fees and premium split.
    struct Policy {
        const char* category;
        QString prefix;
        QDate due;
        double amount;
        QString insurer;
        QString number;
    };

    // Writes twelve policy fields, then seven triplets of premium, insured sum and note, matching
    // csbf through mpinfo.
    void addPolicy(const QString& carno, const Policy& p) {
        const QString category = QString::fromUtf8(p.category);
        const bool commercial = category == QStringLiteral("商业险");
        QList<Value> v = {carno,
                          p.number,
                          person(),
                          category,
                          p.insurer,
                          p.amount,
                          commercial ? 0.0 : (category == QStringLiteral("交强险") ? 480.0 : 0.0),
                          day(p.due.addDays(-365)),
                          day(p.due),
                          QString(),
                          entered(p.due.addDays(-365)),
                          QStringLiteral("系统管理员")};
        // A commercial policy's amount is the sum of its premiums: own damage and third party share it.
        const double own = commercial ? std::round(p.amount * 0.6) : 0;
        // For an amount of 5000, own damage is 3000 and third party 2000, which sum back to 5000.
        // Compulsory and carrier rows keep all seven pairs at zero.
        const double premiums[7] = {own, commercial ? p.amount - own : 0, 0, 0, 0, 0, 0};
        const double insured[7] = {commercial ? 200000.0 : 0, commercial ? 500000.0 : 0, 0, 0, 0, 0, 0};
        for (int i = 0; i < 7; ++i)
            v << premiums[i] << insured[i] << QString();
        m_policy.run(v);
    }

    // Unique plates for every index below the number of plates: index -> a permuted number in
    // [0, provinces * letters * 100000), decoded into province, letter and five digits.
    QString plate(int index) const {
        const qint64 space = plateCount();
        constexpr qint64 stride = 7919; // prime, coprime with the size of the space
        // 7919 shares no factor with 74,400,000 (2, 3, 5, 31), so indices below the space map to
        // distinct n. Index 0 with offset 12345 gives number 12345, rest 0, and the plate
        // 京A·12345; index 1 gives 京A·20264.
        const qint64 n = (qint64(index) * stride + m_plateOffset) % space;
        const qint64 number = n % kPlateNumbers;
        const qint64 rest = n / kPlateNumbers;
        return kProvinces.at(rest / kPlateLetters.size() % kProvinces.size()) +
               kPlateLetters.at(rest % kPlateLetters.size()) +
               QStringLiteral("·%1").arg(number, 5, 10, QLatin1Char('0'));
    }

    // From 60 days overdue to 365 days ahead.
    QDate dueDate() { return m_today.addDays(int(m_rng.bounded(-60, 366))); }
    // An invalid date becomes NULL, and a valid one becomes midnight of that day.
    static Value day(const QDate& d) { return d.isValid() ? Value(QDateTime(d, QTime(0, 0))) : Value(); }
    // A random time from 08:00:00 to 17:59:59 on d, or on today when d is later.
    Value entered(const QDate& d) {
        const QDate when = std::min(d, m_today);
        return QDateTime(
            when, QTime(int(m_rng.bounded(8, 18)), int(m_rng.bounded(0, 60)), int(m_rng.bounded(0, 60))));
    }
    // The exclusive bound reaches every element; the list must not be empty.
    QString pick(const QStringList& list) { return list.at(int(m_rng.bounded(qsizetype(list.size())))); }
    QString person() { return pick(kSurnames) + pick(kGivenNames); }
    QString digits(int count) {
        QString s;
        for (int i = 0; i < count; ++i)
            s += QChar(u'0' + int(m_rng.bounded(10)));
        return s;
    }
    // Eleven digits starting with 13, 15 or 18.
    QString mobile() { return QStringLiteral("1%1%2").arg(pick({"3", "5", "8"})).arg(digits(9)); }
    // A "0", two digits from 10 to 98, a dash and eight digits.
    QString phone() { return QStringLiteral("0%1-%2").arg(m_rng.bounded(10, 99)).arg(digits(8)); }

    db::Connection& m_c;
    QRandomGenerator m_rng;
    QDate m_today;
    qint64 m_plateOffset = 0;
    // Filled by addUnits, which must therefore run before addVehicle.
    QStringList m_owners, m_workshops, m_raters, m_inspectors, m_insurers;
    // Maps an owner name to its (address, phone).
    QHash<QString, std::pair<QString, QString>> m_ownerContact;
    PreparedInsert m_vehicle, m_maintenance, m_rating, m_review, m_accident, m_policy;
};

// Drops the indexes of the vehicle and register tables; returns the statements that make them.
QStringList dropIndexes(sqlite3* handle) {
    QStringList names;
    QStringList statements;
    {
        // sql IS NOT NULL leaves out the indexes SQLite makes for UNIQUE and PRIMARY KEY
        // constraints, which DROP INDEX cannot remove.
        db::Statement st(
            handle,
            QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type='index' AND sql IS NOT NULL "
                           "AND tbl_name IN ('tblcar','tblcar_wh','tblcar_pd','tblcar_sg','tblcar_bx',"
                           "'tblcar_ns')"));
        while (st.step()) {
            names << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0)));
            statements << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 1)));
        }
    }
    // The drops run after the reading statement has gone out of scope, so sqlite_master is not
    // read while it changes.
    for (const QString& name : names)
        db::execSqlite(handle, QStringLiteral("DROP INDEX \"%1\"").arg(name));
    return statements;
}

} // namespace

void generateDemoFleet(db::Connection& connection, int vehicles, quint32 seed) {
    // A page cache large enough for the whole load keeps the transaction from spilling pages early.
    sqlite3* handle = db::sqliteHandle(connection);
    // Without a SQLite handle, both the cache and the indexes are left alone. The saved size is
    // put back by the guard on return or throw.
    const qint64 cacheSize = handle ? db::scalarInt(handle, QStringLiteral("PRAGMA cache_size")) : 0;
    if (handle)
        db::execSqlite(handle, QStringLiteral("PRAGMA cache_size=-262144"));
    const auto restoreCache = qScopeGuard([&] {
        try {
            if (handle)
                db::execSqlite(handle, QStringLiteral("PRAGMA cache_size=%1").arg(cacheSize));
        } catch (const Error&) {
            // Only the cache size of this connection stays larger.
        }
    });
    // The emptiness check, the load and the index rebuild all sit in one transaction, committed
    // only at the end.
    db::Transaction transaction(connection);
    if (connection.query(QStringLiteral("SELECT COUNT(*) FROM tblcar")).integer(0, 0) > 0)
        throw Error(QStringLiteral("数据库中已有车辆档案,演示数据只装入空的数据库"));
    // Keeping the count within plateCount keeps every index inside the plate space, so no two
    // vehicles share a plate.
    if (vehicles < 0 || vehicles > DemoBuilder::plateCount())
        throw Error(QStringLiteral("演示车辆数必须在 0 到 %1 之间").arg(DemoBuilder::plateCount()));
    // The indexes of the loaded tables are made again after the load: one sort each instead of a
    // random insert per row, so the cost per vehicle does not grow with the fleet.
    const QStringList indexes = handle ? dropIndexes(handle) : QStringList();
    DemoBuilder builder(connection, seed);
    // 1000 vehicles give 20 owner companies, 100 give the minimum of 5, and 50000 the maximum of
    // 300.
    builder.addUnits(std::clamp(vehicles / 50, 5, 300));
    for (int i = 0; i < vehicles; ++i)
        builder.addVehicle(i);
    // The indexes are rebuilt from their saved CREATE statements before the commit.
    for (const QString& index : indexes)
        db::execSqlite(handle, index);
    transaction.commit();
}

} // namespace tarvo::dbtool
