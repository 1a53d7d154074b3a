// Procedures of the vehicle archive: saving an archive, the plate check and the photo.

#include "database/procedures/arguments.h"
#include "database/procedures/registration.h"

#include "platform/text/error.h"

namespace tarvo::db::procedures {

namespace {

// Parameters of provtblcar_add between @bs and @autoid, in call order; each names its column.
const QStringList& archiveColumns() {
    // Built once, on the first call. Each entry is name:kind as read by declare, and the order
    // fixes both the argument order of provtblcar_add and the column order written to tblcar.
    static const QStringList declarations = {
        "dano:t50",  "carno:t50", "dwname:t50", "address:t50", "tele:t50",    "yyno:t50",  "cxcp:t50",
        "dtcc:d",    "dtyx:d",    "lc:n",       "dw:n",        "fullzl:n",    "nullzl:n",  "wlcc:t50",
        "qdfs:t50",  "rylb:t50",  "edgl:t50",   "dpno:t50",    "fdjno:t50",   "fdjxh:t50", "ys:t50",
        "bglyh:t50", "whdt:d",    "hddt:d",     "info:t500",   "opertor:t10", "syxno:t50", "syxje:n",
        "syxgs:t50", "syxdt:d",   "jqxno:t50",  "jqxje:n",     "jqxgs:t50",   "jqxdt:d",   "cyxno:t50",
        "cyxje:n",   "cyxgs:t50", "cyxdt:d",    "xczno:t50",   "hgzno:t50",   "nsdt:d",    "ccs:n",
        "cz:t20",    "htele:t50"};
    return declarations;
}

// Counts the other rows holding the value. Excluding autoid lets an edited archive keep its own
// plate and number. For a new archive autoid is 0, so every existing row counts.
void refuseDuplicate(Connection& c, const char* column, const QString& value, qint64 autoid,
                     const char* message) {
    const ResultSet rows = c.query(
        QStringLiteral("SELECT COUNT(*) FROM tblcar WHERE %1=? AND autoid<>?").arg(QLatin1String(column)),
        {value, autoid});
    if (rows.integer(0, 0) > 0)
        throw Error(QString::fromUtf8(message));
}

ProcedureResult saveArchive(Connection& c, const ProcedureArgs& args) {
    const qint64 bs = intArg(args, "bs");
    // A new archive ignores any autoid sent and uses 0.
    const qint64 autoid = bs == 1 ? 0 : intArg(args, "autoid");
    if (bs != 0 && bs != 1)
        throw Error(QStringLiteral("参数 @bs 只能是 1(新增) 或 0(修改)"));
    const QString dano = trimmedArg(args, "dano");
    const QString carno = trimmedArg(args, "carno");
    if (dano.isEmpty())
        throw Error(QStringLiteral("档案号不能为空"));
    if (carno.isEmpty())
        throw Error(QStringLiteral("车牌号不能为空"));
    // The unique indexes guard against concurrent saves; these checks give the card's messages.
    refuseDuplicate(c, "carno", carno, autoid, "车牌号重复，请重新输入");
    refuseDuplicate(c, "dano", dano, autoid, "档案号重复，请重新输入");

    // Declared once, from the same list that registration uses, so bs and autoid are never among
    // the written columns.
    static const QList<ProcedureParam> params = declare(archiveColumns());
    ColumnValues row = columnValues(args, params);
    if (bs == 1) {
        row.columns << QStringLiteral("lrdt");
        // Only a new archive gets lrdt, so an update keeps the entry time of its first saving.
        row.values << clock::now();
        insertRow(c, QStringLiteral("tblcar"), row.columns, row.values);
    } else if (!updateRow(c, QStringLiteral("tblcar"), row.columns, row.values, autoid)) {
        throw Error(QStringLiteral("对不起,待修改的车辆档案不存在!"));
    }
    return {};
}

ProcedureResult checkCarno(Connection& c, const ProcedureArgs& args) {
    ProcedureResult result;
    result.rows =
        c.query(QStringLiteral("SELECT COUNT(*) AS Pbs FROM tblcar WHERE carno=?"), {textArg(args, "carno")});
    return result;
}

ProcedureResult savePhoto(Connection& c, const ProcedureArgs& args) {
    const QString carno = trimmedArg(args, "carno");
    if (carno.isEmpty())
        throw Error(QStringLiteral("车牌号不能为空"));
    // Deleting first leaves at most one photo row per plate from this procedure.
    c.execute(QStringLiteral("DELETE FROM tcarimg WHERE carno=?"), {carno});
    const Value& img = args[u"img"];
    c.execute(QStringLiteral("INSERT INTO tcarimg (carno,img) VALUES (?,?)"),
              {carno, img.isNull() ? Value() : Value(img.toBytes())});
    return {};
}

} // namespace

void registerArchiveProcedures() {
    // autoid comes last, with default 0, so callers adding an archive may leave it out.
    registerProcedure({QStringLiteral("provtblcar_add"),
                       declare(QStringList{"bs:i"} + archiveColumns() + QStringList{"autoid:i=0"}),
                       saveArchive});
    registerProcedure({QStringLiteral("provcheckcarno"), declare({"carno:t50"}), checkCarno});
    registerProcedure({QStringLiteral("provcarimg_add"), declare({"carno:t20", "img:b"}), savePhoto});
}

} // namespace tarvo::db::procedures
