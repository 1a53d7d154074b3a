// Procedures of the reminders: the due check of the main window and the popup's table tx (both
// read the six due dates of tblcar through their indexes, so their cost does not grow with the
// fleet), and the SMS sent log.

#include "database/engine/collation.h"
#include "database/procedures/arguments.h"
#include "database/procedures/registration.h"
#include "database/schema/schema.h"

namespace tarvo::db::procedures {

namespace {

struct DueDate {
    const char* column;
    const char* item;     // dxiang of tx
    const char* category; // xxiang of tx
};

constexpr DueDate kDueDates[] = {
    {"nsdt", "年审", "年检到期"},  {"hddt", "等级核定", "等级评定到期"}, {"whdt", "保养", "保养到期(周期)"},
    {"jqxdt", "保险", "保险到期"}, {"syxdt", "保险", "商业险"},          {"cyxdt", "保险", "承运人险"},
};

// Start of the first day after the horizon: a due date before it falls within today + days.
Value horizonEnd(qint64 days) {
    return QDateTime(clock::now().date().addDays(days + 1), QTime(0, 0));
}

ProcedureResult checkDue(Connection& c, const ProcedureArgs& args) {
    const Value end = horizonEnd(intArg(args, "num"));
    ProcedureResult result;
    for (const DueDate& due : kDueDates) {
        const QString sql =
            QStringLiteral("SELECT 1 FROM tblcar WHERE %1<? LIMIT 1").arg(QLatin1String(due.column));
        if (c.query(sql, {end}).rowCount() > 0) {
            result.returnValue = 1;
            break;
        }
    }
    return result;
}

// tx is a temporary table: every connection (workstation) has its own rows.
ProcedureResult fillReminderTable(Connection& c, const ProcedureArgs& args) {
    const QString text = QStringLiteral("TEXT COLLATE ") + QLatin1String(kTextCollation);
    c.execute(
        QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS tx (carno %1, dxiang %1, xxiang %1, Dqdate DATETIME, "
                       "beizu %1)")
            .arg(text));
    c.execute(QStringLiteral("DELETE FROM tx"));
    const Value end = horizonEnd(intArg(args, "days"));
    for (const DueDate& due : kDueDates) {
        c.execute(
            QStringLiteral("INSERT INTO tx (carno,dxiang,xxiang,Dqdate,beizu) "
                           "SELECT carno,?,?,%1,carno || '  ' || coalesce(dwname,'') || '  ' || "
                           "coalesce(cz,'') || '  ' || coalesce(htele,'') FROM tblcar WHERE %1<? ORDER BY %1")
                .arg(QLatin1String(due.column)),
            {QString::fromUtf8(due.item), QString::fromUtf8(due.category), end});
    }
    return {};
}

const QList<ProcedureParam>& smsLogParams() {
    static const auto params = declare(
        {"opertor:t10", "carno:t20", "htele:t20", "lb:t20", "dt:d", "nr:t1000", "jg:i", "msgid:t2000"});
    return params;
}

// One row of tsmslog per send attempt, stamped with the engine's clock.
ProcedureResult logSms(Connection& c, const ProcedureArgs& args) {
    ensureSmsLog(c);
    ColumnValues row = columnValues(args, smsLogParams());
    row.columns.prepend(QStringLiteral("fsdt"));
    row.values.prepend(clock::now());
    insertRow(c, QStringLiteral("tsmslog"), row.columns, row.values);
    return {};
}

} // namespace

void registerReminderProcedures() {
    registerProcedure({QStringLiteral("provcheck_cardq"), declare({"num:i"}), checkDue});
    registerProcedure({QStringLiteral("prTMRTX"), declare({"days:i"}), fillReminderTable});
    registerProcedure({QStringLiteral("protsmslog_add"), smsLogParams(), logSms});
}

} // namespace tarvo::db::procedures
