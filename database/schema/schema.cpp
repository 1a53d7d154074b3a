#include "database/schema/schema.h"

#include "database/engine/collation.h"
#include "database/engine/connection.h"
#include "database/engine/sqlite_engine.h"
#include "platform/text/error.h"

#include <QStringList>

namespace tarvo::db {

namespace {

// Column lists are written as "name type" pairs: T text, D datetime, N decimal(18,2), I integer,
// B bytes. Record tables start with the identity column autoid.
struct TableDef {
    // Pasted unquoted into the DDL, index names and schemaTables.
    const char* name;
    // When true, createTable writes autoid before the listed columns and schemaShape lists it
    // first.
    bool identity;
    // Comma-separated; spaces around each pair are removed with simplified(), so how the literals
    // are split across lines does not matter.
    const char* columns;
};

// Appended to the tblcar_bx columns: seven groups of two decimals and one text column each, 21
// columns in all.
constexpr char kCoverage[] =
    "csbf N, csbe N, csinfo T, szbf N, szbe N, szinfo T, csrybf N, csrybe N, csryinfo T, "
    "blbf N, blbe N, blinfo T, dqbf N, dqbe N, dqinfo T, zrbf N, zrbe N, zrinfo T, "
    "mpbf N, mpbe N, mpinfo T";

// The statics are built once, on the first call. bxColumns is declared before defs, so it is
// constructed first and destroyed last, which keeps the pointer defs holds into its buffer valid.
const QList<TableDef>& tables() {
    // Joined at run time because kCoverage is an array variable, not a literal that
    // adjacent-literal concatenation could join.
    static const QString bx =
        QStringLiteral("carno T, bdno T, jbr T, bxlb T, bxgs T, bxje N, ccs N, dtbx D, dtdq D, "
                       "info T, lrdt D, opertor T, ") +
        QLatin1String(kCoverage);
    // TableDef takes a const char*, so the QString is kept as a UTF-8 byte array that lives as
    // long as defs.
    static const QByteArray bxColumns = bx.toUtf8();
    static const QList<TableDef> defs = {
        {"tUser", false, "cUCode T, cUName T, cPYCode T, cPWD T, bUsed I, bAdmin I"},
        {"tUserRole", false, "cUCode T, cRCode T"},
        {"tURAuth", false, "cURCode T, cACode T, iFlag I"},
        {"tBase", false, "cCCode T, cCode T, cName T, cPYCode T"},
        {"tblcar", true,
         "dano T, carno T, dwname T, address T, tele T, yyno T, cxcp T, dtcc D, dtyx D, lc N, dw N, fullzl "
         "N, "
         "nullzl N, wlcc T, qdfs T, rylb T, edgl T, dpno T, fdjno T, fdjxh T, ys T, bglyh T, whdt D, hddt D, "
         "info T, opertor T, syxno T, syxje N, syxgs T, syxdt D, jqxno T, jqxje N, jqxgs T, jqxdt D, cyxno "
         "T, "
         "cyxje N, cyxgs T, cyxdt D, xczno T, hgzno T, nsdt D, ccs N, cz T, htele T, lrdt D"},
        {"tcarimg", false, "carno T, img B"},
        {"tblcar_wh", true,
         "carno T, whdt D, lb T, nr T, lc N, pj T, wxdw T, jydw T, dtnext D, hgzno T, info T, opertor T, "
         "lrdt D"},
        {"tblcar_pd", true, "carno T, pddt D, lc N, dj T, pddw T, dtnext D, info T, opertor T, lrdt D"},
        {"tblcar_sg", true,
         "carno T, sgdt D, address T, sgxz T, sgyy T, shqk T, numsw I, numss I, jjss I, info T, opertor T, "
         "lrdt D"},
        {"tblcar_bx", true, bxColumns.constData()},
        {"tblcar_ns", true, "carno T, lb T, je N, jbr T, dtns D, dtdq D, info T, opertor T, lrdt D"},
        {"tblbase", true, "info T, dataname T"},
        {"tUnit", false,
         "cCode T, cName T, cPYCode T, cLB T, cContact T, cPhone T, cMobile T, cKHH T, cZH T, cAddress T, "
         "cMemo T"},
        // Tables of the unit delete check: nothing in the program writes them.
        {"tJYB", true, "cDWBH T"},
        {"tGFB", true, "cDWBH T"},
        {"tWXB", true, "cDWBH T"},
        {"tBYB", true, "cDWBH T"},
        {"tNJB", true, "cDWBH T"},
        {"tBXB", true, "cDWBH T"},
    };
    // The order here is the order of CREATE TABLE and of the names that schemaTables and
    // schemaShape report.
    return defs;
}

// Text columns carry the engine's collation, so every comparison on them follows it without a
// COLLATE in each query.
QString columnType(QStringView code) {
    if (code == u"T")
        return QStringLiteral("TEXT COLLATE ") + QLatin1String(kTextCollation);
    if (code == u"D")
        return QStringLiteral("DATETIME");
    if (code == u"N")
        return QStringLiteral("REAL");
    if (code == u"I")
        return QStringLiteral("INTEGER");
    if (code == u"B")
        return QStringLiteral("BLOB");
    // Any other code throws, so a typo in a column string makes schema creation fail. schemaShape
    // does not call this, so it does not catch the typo.
    throw Error(QStringLiteral("unknown column type code %1").arg(code));
}

// Example: tcarimg gives "CREATE TABLE tcarimg (carno TEXT COLLATE …, img BLOB)"; an identity
// table gains "autoid INTEGER PRIMARY KEY AUTOINCREMENT" first.
QString createTable(const TableDef& def, bool ifNotExists = false) {
    QStringList columns;
    if (def.identity)
        columns << QStringLiteral("autoid INTEGER PRIMARY KEY AUTOINCREMENT");
    const QStringList pairs = QString::fromUtf8(def.columns).split(u',');
    for (const QString& pair : pairs) {
        // simplified() trims the pair and collapses inner runs of blanks to one, so " img  B"
        // splits into exactly "img" and "B".
        const QStringList parts = pair.simplified().split(u' ');
        columns << parts.at(0) + u' ' + columnType(parts.at(1));
    }
    return QStringLiteral("CREATE TABLE %1%2 (%3)")
        .arg(ifNotExists ? QStringLiteral("IF NOT EXISTS ") : QString(), QLatin1String(def.name),
             columns.join(QStringLiteral(", ")));
}

// Kept out of tables(), so schemaTables and schemaShape leave tsmslog out of what a restored file
// must hold.
constexpr TableDef kSmsLog = {"tsmslog", true,
                              "fsdt D, opertor T, carno T, htele T, lb T, dt D, nr T, jg I, msgid T"};

// The guard goes on the table and both indexes, so ensureSmsLog can rerun on a database that
// already has them all. createSchema passes false.
QStringList smsLogStatements(bool ifNotExists) {
    const QString guard = ifNotExists ? QStringLiteral("IF NOT EXISTS ") : QString();
    return {createTable(kSmsLog, ifNotExists),
            QStringLiteral("CREATE INDEX %1ix_tsmslog_fsdt ON tsmslog (fsdt)").arg(guard),
            QStringLiteral("CREATE INDEX %1ix_tsmslog_carno ON tsmslog (carno)").arg(guard)};
}

// One row per vehicle and due date that is set; the six categories of the reminder screen. The
// category compares as every text column does.
QString reminderView() {
    // Each due-date column of tblcar is paired with the category text the view reports for it; the
    // list order is the order of the UNION ALL branches.
    const QList<std::pair<const char*, QString>> dueDates = {
        {"nsdt", QStringLiteral("行驶证年审")}, {"hddt", QStringLiteral("等级评定")},
        {"whdt", QStringLiteral("维护保养")},   {"jqxdt", QStringLiteral("交强险")},
        {"syxdt", QStringLiteral("商业险")},    {"cyxdt", QStringLiteral("承运险")},
    };
    QStringList parts;
    // %1 is the column, %2 the category literal and %3 the collation. A car with two due dates set
    // gives two rows, one per branch, and a branch skips cars whose date is NULL.
    for (const auto& [column, category] : dueDates) {
        parts
            << QStringLiteral(
                   "SELECT carno, cz, '%2' COLLATE %3 AS lb, %1 AS dt, htele, dwname FROM tblcar WHERE %1 IS "
                   "NOT NULL")
                   .arg(QLatin1String(column), category, QLatin1String(kTextCollation));
    }
    // UNION ALL keeps every branch row; the branches differ in lb anyway, so a dedupe would change
    // nothing but cost.
    return QStringLiteral("CREATE VIEW v_carinfo AS ") + parts.join(QStringLiteral(" UNION ALL "));
}

// The order is needed: indexes and views name tables that must already exist.
QStringList schemaStatements() {
    QStringList statements;
    for (const TableDef& def : tables())
        statements << createTable(def);
    statements << smsLogStatements(false);

    statements << QStringLiteral("CREATE UNIQUE INDEX ux_tUser_cUCode ON tUser (cUCode)")
               << QStringLiteral("CREATE INDEX ix_tUser_cPYCode ON tUser (cPYCode)")
               << QStringLiteral("CREATE INDEX ix_tUserRole_cUCode ON tUserRole (cUCode)")
               << QStringLiteral("CREATE INDEX ix_tURAuth_cURCode ON tURAuth (cURCode, cACode)")
               << QStringLiteral("CREATE INDEX ix_tBase_cCCode ON tBase (cCCode, cCode)")
               << QStringLiteral("CREATE UNIQUE INDEX ux_tblcar_dano ON tblcar (dano)")
               << QStringLiteral("CREATE UNIQUE INDEX ux_tblcar_carno ON tblcar (carno)")
               << QStringLiteral("CREATE UNIQUE INDEX ux_tcarimg_carno ON tcarimg (carno)")
               << QStringLiteral("CREATE UNIQUE INDEX ux_tblcar_bx_bdno ON tblcar_bx (bdno)")
               << QStringLiteral("CREATE INDEX ix_tblbase_info ON tblbase (info)")
               << QStringLiteral("CREATE UNIQUE INDEX ux_tUnit_cCode ON tUnit (cCode)")
               << QStringLiteral("CREATE INDEX ix_tUnit_cLB ON tUnit (cLB, cName)");
    // Indexes on the six due dates that v_carinfo filters on, plus the entry time lrdt.
    for (const char* column : {"nsdt", "hddt", "whdt", "jqxdt", "syxdt", "cyxdt", "lrdt"})
        statements << QStringLiteral("CREATE INDEX ix_tblcar_%1 ON tblcar (%1)").arg(QLatin1String(column));
    // Each record table gets carno and lrdt indexes, named for example ix_tblcar_wh_carno.
    for (const char* reg : {"tblcar_wh", "tblcar_pd", "tblcar_sg", "tblcar_bx", "tblcar_ns"}) {
        statements << QStringLiteral("CREATE INDEX ix_%1_carno ON %1 (carno)").arg(QLatin1String(reg))
                   << QStringLiteral("CREATE INDEX ix_%1_lrdt ON %1 (lrdt)").arg(QLatin1String(reg));
    }
    for (const char* check : {"tJYB", "tGFB", "tWXB", "tBYB", "tNJB", "tBXB"})
        statements << QStringLiteral("CREATE INDEX ix_%1_cDWBH ON %1 (cDWBH)").arg(QLatin1String(check));

    // At most one row per plate: carno is unique in tblcar.
    statements << QStringLiteral(
        "CREATE VIEW v_car AS SELECT carno, dano, dwname, cz, htele, yyno FROM tblcar");
    // Built from tblcar, so it comes after the tables.
    statements << reminderView();
    return statements;
}

} // namespace

// The statements and the version stamp run before the single commit.
void createSchema(Connection& connection) {
    Transaction transaction(connection);
    for (const QString& statement : schemaStatements())
        connection.execute(statement);
    execSqlite(sqliteHandle(connection), QStringLiteral("PRAGMA user_version=%1").arg(kSchemaVersion));
    transaction.commit();
}

// There is no transaction here; the IF NOT EXISTS guards make repeat calls do nothing.
void ensureSmsLog(Connection& connection) {
    for (const QString& statement : smsLogStatements(true))
        connection.execute(statement);
}

QStringList schemaTables() {
    QStringList names;
    for (const TableDef& def : tables())
        names << QLatin1String(def.name);
    return names;
}

// Column names come out in createTable's order, autoid first. The view names are written by hand
// and must match schemaStatements.
SchemaShape schemaShape() {
    SchemaShape shape;
    shape.version = kSchemaVersion;
    for (const TableDef& def : tables()) {
        QStringList columns;
        if (def.identity)
            columns << QStringLiteral("autoid");
        // This is the same split as createTable, without the type check.
        for (const QString& pair : QString::fromUtf8(def.columns).split(u','))
            columns << pair.simplified().split(u' ').at(0);
        shape.tables.append({QLatin1String(def.name), columns});
    }
    shape.views = {QStringLiteral("v_car"), QStringLiteral("v_carinfo")};
    return shape;
}

// Both the display name and the password code are bound as parameters, and all rows commit
// together.
void seedDatabase(Connection& connection, const SeedOptions& options) {
    Transaction transaction(connection);
    connection.execute(QStringLiteral("INSERT INTO tUser (cUCode,cUName,cPYCode,cPWD,bUsed,bAdmin) "
                                      "VALUES ('Admin',?,'ADMIN',?,1,1)"),
                       {QStringLiteral("系统管理员"), options.adminPasswordCode});

    // The rows are keyed by (cCCode, cCode): 18/0001 holds the backup folder, 19/0001 "30",
    // 30/0001 the product name and 30/0002 the reminder switch.
    const QString base = QStringLiteral("INSERT INTO tBase (cCCode,cCode,cName,cPYCode) VALUES (?,?,?,?)");
    connection.execute(base, {"18", "0001", options.backupFolder, "BFML"});
    connection.execute(base, {"19", "0001", "30", "TXTS"});
    connection.execute(base, {"30", "0001", QStringLiteral("Vardel"), ""});
    // The reminder popup is switched off in a new database; the administrator switches it on.
    connection.execute(base, {"30", "0002", "FALSE", ""});

    // Each category code goes into tblbase.info, and each entry into dataname, one row per entry:
    // 25 rows in all.
    const QList<std::pair<const char*, QStringList>> dictionary = {
        {"QDXS", {"4×2", "4×4", "6×2", "6×4", "8×4"}},
        {"RYLB", {"汽油", "柴油", "天然气", "液化石油气", "电"}},
        {"WXLB", {"二级维护", "一级维护", "小修", "大修", "总成修理"}},
        {"PDDJ", {"一级", "二级", "三级"}},
        {"SGXZ", {"轻微事故", "一般事故", "重大事故", "特大事故"}},
        {"FDJXH", {"YC6L280-30", "WP10.336", "CA6DM2-39"}},
    };
    for (const auto& [category, entries] : dictionary) {
        for (const QString& entry : entries) {
            connection.execute(QStringLiteral("INSERT INTO tblbase (info,dataname) VALUES (?,?)"),
                               {QString::fromLatin1(category), entry});
        }
    }
    transaction.commit();
}

} // namespace tarvo::db
