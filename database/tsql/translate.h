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

// The name under which a translation for PostgreSQL lists the placeholder of getdate(): the engine
// binds the engine clock's time to it, one value per statement.
inline constexpr char kNowParameter[] = "\x01getdate";

// PostgreSQL rules: as for SQLite, but placeholders are numbered ($1, $2, ..); [x] and "x" are
// folded to lower case as the server folds unquoted names; isnull( -> coalesce(; getdate() -> a
// placeholder of the engine clock; convert(int,E) -> ms_int(E), convert(bigint,E) -> ms_bigint(E),
// convert(char(n),E[,style]) -> ms_convert_text(n,E[,style]); ORDER BY puts NULLs first when
// ascending and sorts text columns by ms_key; CREATE TABLE takes the embedded engine's type names.
// Refuses statements and objects of the server (see postgres.h).
Translation translateForPostgres(const QString& sql, const Catalog* catalog = nullptr);

} // namespace tarvo::tsql
