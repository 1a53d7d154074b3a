// Procedures of the five registers. Saving a row with a next due date also moves the vehicle's
// matching due date in tblcar forward (never backwards), so recording a renewal clears its reminder.

#include "database/procedures/arguments.h"
#include "database/procedures/registration.h"

#include "platform/text/error.h"

namespace tarvo::db::procedures {

namespace {

const QString kMissingRow = QStringLiteral("对不起,待修改的记录不存在!");

// Inserts a register row (autoid 0, entry time lrdt) or overwrites row autoid, keeping the entry
// time of its first saving. Returns false when row autoid does not exist.
bool saveRow(Connection& c, const QString& table, ColumnValues row, qint64 autoid, const Value& lrdt) {
    // lrdt is appended only on insert; an update writes just the given columns.
    if (autoid == 0) {
        row.columns << QStringLiteral("lrdt");
        row.values << lrdt;
        insertRow(c, table, row.columns, row.values);
        return true;
    }
    return updateRow(c, table, row.columns, row.values, autoid);
}

const QList<ProcedureParam>& maintenanceParams() {
    static const auto params =
        declare({"carno:t20", "lc:n", "lb:t20", "nr:t500", "pj:t500", "wxdw:t20", "jydw:t20", "info:t100",
                 "whdt:d", "opertor:t10", "bs:i", "autoid:i", "dtnext:d", "hgzno:t20"});
    return params;
}

ProcedureResult saveMaintenance(Connection& c, const ProcedureArgs& args) {
    const qint64 bs = intArg(args, "bs");
    // Unlike the other registers, this one is told explicitly whether to insert (1) or modify (2).
    if (bs != 1 && bs != 2)
        throw Error(QStringLiteral("参数 @bs 只能是 1(新增) 或 2(修改)"));
    const qint64 autoid = bs == 1 ? 0 : intArg(args, "autoid");
    // A modify with autoid 0 is refused before anything is written, since saveRow would take 0 as
    // an insert.
    if (bs == 2 && autoid == 0)
        throw Error(kMissingRow);
    // bs and autoid are skipped so they are not written as columns.
    if (!saveRow(c, "tblcar_wh", columnValues(args, maintenanceParams(), {"bs", "autoid"}), autoid,
                 clock::now()))
        throw Error(kMissingRow);
    const Value next = dateArg(args, "dtnext");
    // Runs only after the row is saved. dtnext moves the archive's whdt forward, while the row's
    // own whdt column records this maintenance. A null dtnext leaves the archive alone.
    moveDueDateForward(c, trimmedArg(args, "carno"), next, {"whdt"}, {next});
    return {};
}

ProcedureResult deleteMaintenance(Connection& c, const ProcedureArgs& args) {
    const QString carno = trimmedArg(args, "carno");
    ProcedureResult result;
    if (carno.isEmpty()) {
        // returnValue is the number of rows deleted. When a plate is given, an autoid belonging to
        // another plate deletes nothing and returns 0.
        result.returnValue = int(c.execute("DELETE FROM tblcar_wh WHERE autoid=?", {intArg(args, "autoid")}));
    } else {
        result.returnValue = int(
            c.execute("DELETE FROM tblcar_wh WHERE autoid=? AND carno=?", {intArg(args, "autoid"), carno}));
    }
    return result;
}

const QList<ProcedureParam>& ratingParams() {
    static const auto params = declare({"autoid:i", "carno:t20", "pddt:d", "lc:n", "dj:t10", "pddw:t20",
                                        "info:t100", "opertor:t10", "dtnext:d"});
    return params;
}

ProcedureResult saveRating(Connection& c, const ProcedureArgs& args) {
    // autoid 0 inserts; any other autoid overwrites that row, or fails with the missing-row error.
    // The next rating date then moves the archive's hddt forward.
    if (!saveRow(c, "tblcar_pd", columnValues(args, ratingParams(), {"autoid"}), intArg(args, "autoid"),
                 clock::now()))
        throw Error(kMissingRow);
    const Value next = dateArg(args, "dtnext");
    moveDueDateForward(c, trimmedArg(args, "carno"), next, {"hddt"}, {next});
    return {};
}

const QList<ProcedureParam>& accidentParams() {
    static const auto params =
        declare({"autoid:i", "carno:t20", "sgdt:d", "address:t50", "sgxz:t20", "sgyy:t200", "shqk:t200",
                 "numsw:i", "numss:i", "info:t100", "opertor:t10", "jjss:i"});
    return params;
}

ProcedureResult saveAccident(Connection& c, const ProcedureArgs& args) {
    if (!saveRow(c, "tblcar_sg", columnValues(args, accidentParams(), {"autoid"}), intArg(args, "autoid"),
                 clock::now()))
        throw Error(kMissingRow);
    return {};
}

bool policyExists(Connection& c, const QString& bdno) {
    return c.query("SELECT 1 FROM tblcar_bx WHERE bdno=? LIMIT 1", {bdno}).rowCount() > 0;
}

ProcedureResult checkPolicyNumber(Connection& c, const ProcedureArgs& args) {
    ProcedureResult result;
    // Answers 1 if the number is recorded for any vehicle; the carno argument is not used.
    result.returnValue = policyExists(c, trimmedArg(args, "bdno")) ? 1 : 0;
    return result;
}

const QList<ProcedureParam>& insuranceParams() {
    // The lambda runs once. Each of the seven prefixes adds three parameters, so "cs" adds csbf:n,
    // csbe:n and csinfo:t50, giving 33 parameters in all.
    static const auto params = [] {
        QStringList declarations = {"carno:t20", "bdno:t50",  "jbr:t10", "bxlb:t50",
                                    "bxgs:t50",  "bxje:n",    "ccs:n",   "dtbx:d",
                                    "dtdq:d",    "info:t100", "lrdt:d",  "opertor:t10"};
        for (const char* item : {"cs", "sz", "csry", "bl", "dq", "zr", "mp"}) {
            const QString prefix = QString::fromLatin1(item);
            declarations << prefix + "bf:n" << prefix + "be:n" << prefix + "info:t50";
        }
        return declare(declarations);
    }();
    return params;
}

// The insurance columns of tblcar that a policy of each category renews.
QStringList archiveInsuranceColumns(const QString& bxlb) {
    // Only the three listed categories map to a prefix. Any other category, blank included, gets
    // no columns and leaves the archive unchanged.
    const char* prefix = bxlb == QStringLiteral("交强险")   ? "jqx"
                         : bxlb == QStringLiteral("商业险") ? "syx"
                         : bxlb == QStringLiteral("承运险") ? "cyx"
                                                            : nullptr;
    if (!prefix)
        return {};
    QStringList columns;
    // dt comes first because moveDueDateForward takes the first column as the due date; jqx gives
    // jqxdt, jqxno, jqxje and jqxgs.
    for (const char* suffix : {"dt", "no", "je", "gs"})
        columns << QLatin1String(prefix) + QLatin1String(suffix);
    return columns;
}

// Saves a policy, keyed by its number alone: a new number inserts, a recorded one is overwritten.
ProcedureResult saveInsurance(Connection& c, const ProcedureArgs& args) {
    ProcedureResult result;
    const QString carno = trimmedArg(args, "carno");
    const QString bdno = trimmedArg(args, "bdno");
    if (carno.isEmpty() || bdno.isEmpty())
        return result; // not saved
    // lrdt is skipped so that an update keeps the recorded entry time; it is added back only on
    // insert.
    ColumnValues row = columnValues(args, insuranceParams(), {"lrdt"});
    const ResultSet existing = c.query("SELECT autoid FROM tblcar_bx WHERE bdno=?", {bdno});
    if (existing.rowCount() > 0) {
        // The first row with this number is overwritten, its carno included, whatever plate it
        // held.
        updateRow(c, "tblcar_bx", row.columns, row.values, existing.integer(0, 0));
    } else {
        // A new policy uses the sent lrdt with its time kept, or the current time when none is
        // sent.
        const Value lrdt = dateArg(args, "lrdt", true);
        saveRow(c, "tblcar_bx", row, 0, lrdt.isNull() ? Value(clock::now()) : lrdt);
    }
    const QStringList columns = archiveInsuranceColumns(trimmedArg(args, "bxlb"));
    if (!columns.isEmpty()) {
        const Value due = dateArg(args, "dtdq");
        moveDueDateForward(c, carno, due, columns,
                           {due, bdno, decimalArg(args, "bxje"), textArg(args, "bxgs")});
    }
    // Set even when the category has no archive columns.
    result.returnValue = 1;
    return result;
}

const QList<ProcedureParam>& reviewParams() {
    static const auto params = declare({"autoid:i", "carno:t20", "lb:t20", "je:n", "jbr:t20", "dtns:d",
                                        "dtdq:d", "info:t100", "opertor:t10"});
    return params;
}

ProcedureResult saveReview(Connection& c, const ProcedureArgs& args) {
    ProcedureResult result;
    const QString carno = trimmedArg(args, "carno");
    // A blank plate writes nothing and does not set returnValue to 1.
    if (carno.isEmpty())
        return result;
    if (!saveRow(c, "tblcar_ns", columnValues(args, reviewParams(), {"autoid"}), intArg(args, "autoid"),
                 clock::now()))
        return result; // the row to change no longer exists
    const Value next = dateArg(args, "dtdq");
    // The review's dtdq moves the archive's nsdt forward.
    moveDueDateForward(c, carno, next, {"nsdt"}, {next});
    result.returnValue = 1;
    return result;
}

} // namespace

void registerRegisterProcedures() {
    // The same function-local parameter lists serve both registration and columnValues, so what a
    // caller may send matches what gets written.
    registerProcedure({"protblcar_wh_add", maintenanceParams(), saveMaintenance});
    registerProcedure({"provcarwh_del", declare({"autoid:i", "carno:t20"}), deleteMaintenance});
    registerProcedure({"provcarpd_add", ratingParams(), saveRating});
    registerProcedure({"provcar_sg_add", accidentParams(), saveAccident});
    registerProcedure({"provcheck_bxno", declare({"bdno:t50", "carno:t20"}), checkPolicyNumber});
    registerProcedure({"provtblcar_bx_add", insuranceParams(), saveInsurance});
    registerProcedure({"provtblcar_ns_add", reviewParams(), saveReview});
}

} // namespace tarvo::db::procedures
