#pragma once
// Rewrites one statement of the system's T-SQL into the dialect of an engine.

#include <QString>
#include <QStringList>

namespace tarvo::tsql {

struct Translation {
    QString sql;            // the statement for the engine
    QStringList paramNames; // one entry per placeholder, in order of appearance ("" for "?")
};

// SQLite rules: N'..' -> '..'; [x] -> "x"; :Name / @Name / ? -> ?; convert(int,E) ->
// ms_convert('int',E); convert(char(n),E[,style]) -> ms_convert('char(n)',E[,style]);
// dateadd(d,..) -> dateadd('d',..); isnull( -> ifnull(; len( -> ms_len(; "select top N ..." ->
// "select ... limit N". A trailing ";" is dropped.
// Throws tarvo::Error for a second statement, a system variable (@@error) or an unsupported form.
Translation translateForSqlite(const QString& sql);

} // namespace tarvo::tsql
