// Procedures of the data dictionary tblbase. The screen sends every argument as quoted text.

#include "database/procedures/arguments.h"
#include "database/procedures/registration.h"

#include "platform/text/error.h"

namespace tarvo::db::procedures {

namespace {

ProcedureResult saveEntry(Connection& c, const ProcedureArgs& args) {
    const QString mode = trimmedArg(args, "mode");
    const QString text = trimmedArg(args, "dataname");
    if (text.isEmpty())
        throw Error(QStringLiteral("名称不能为空"));
    // Mode is compared after trimming, so " 1 " also adds. '1' inserts a new entry under category
    // info, '0' renames entry autoid, and anything else is refused.
    if (mode == u"1") {
        const QString category = trimmedArg(args, "info");
        if (category.isEmpty())
            throw Error(QStringLiteral("字典类别不能为空"));
        c.execute(QStringLiteral("INSERT INTO tblbase (info,dataname) VALUES (?,?)"), {category, text});
    } else if (mode == u"0") {
        // autoid arrives as text, and intArg parses it strictly: a non-integer text is refused and
        // blank text reads as 0.
        const qint64 id = intArg(args, "autoid");
        if (c.execute(QStringLiteral("UPDATE tblbase SET dataname=? WHERE autoid=?"), {text, id}) == 0)
            throw Error(QStringLiteral("对不起,待修改的字典项不存在!"));
    } else {
        throw Error(QStringLiteral("参数 @mode 只能是 '1'(新增) 或 '0'(修改)"));
    }
    return {};
}

ProcedureResult deleteEntry(Connection& c, const ProcedureArgs& args) {
    // The row's existence is not checked; an unknown autoid deletes nothing and the call still
    // succeeds.
    c.execute(QStringLiteral("DELETE FROM tblbase WHERE autoid=?"), {intArg(args, "autoid")});
    return {};
}

} // namespace

void registerDictionaryProcedures() {
    registerProcedure({QStringLiteral("prTdatabase_add"),
                       declare({"mode:t10", "autoid:t20", "dataname:t50", "info:t20"}), saveEntry});
    registerProcedure({QStringLiteral("prTdatabase_del"), declare({"autoid:t20"}), deleteEntry});
}

} // namespace tarvo::db::procedures
