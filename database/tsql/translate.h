#pragma once
// Rewrites one statement of the system's T-SQL into the dialect of an engine.

#include "catalog.h"

#include <QString>
#include <QStringList>

namespace tarvo::tsql {

struct Translation {
    QString sql;            // the statement for the engine
    QStringList paramNames; // one entry per placeholder, in order of appearance ("" for "?")
};

// SQLite rules: N'..' -> '..'; [x] -> "x"; :Name / @Name / ? -> ?; convert(int,E) ->
// ms_convert('int',E); convert(char(n),E[,style]) -> ms_convert('char(n)',E[,style]);
// dateadd(d,..) -> dateadd('d',..); isnull( -> ifnull(; len( -> ms_len(; "select top N ..." or
// "select top (N) ..." -> "select ... limit N"; a + b -> ms_add(a, b). A trailing ";" is dropped.
// With a catalog, values written to and compared with columns are typed as the columns are
// (see columns.h).
// Throws tarvo::Error for a second statement, a system variable (@@error), a statement of the
// engine (PRAGMA, ATTACH, ...) or an unsupported form.
Translation translateForSqlite(const QString& sql, const Catalog* catalog = nullptr);

} // namespace tarvo::tsql
