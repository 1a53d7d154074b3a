#pragma once
// Passes of the PostgreSQL dialect that the SQLite one does not need.

#include "catalog.h"
#include "tokenizer.h"

namespace tarvo::tsql {

// ORDER BY as SQL Server orders: NULLs first when ascending and last when descending, and a text
// column by ms_key (the order of the embedded engine's collation).
QList<Token> rewriteOrderBy(const QList<Token>& tokens, const Catalog* catalog);

// CREATE TABLE with the embedded engine's type names: text and varchar(n) columns become vtext
// (COLLATE dropped), datetime vdatetime, image/blob bytea, real/float double precision,
// decimal(p,s) numeric(p,s), and "integer primary key [autoincrement]" an identity column.
QList<Token> rewriteCreateTable(const QList<Token>& tokens);

// Refuses what reaches past the system's own tables on the server: its catalogs
// (pg_*, information_schema), the engine's tables (tarvo_*), large objects and settings.
void refuseServerObjects(const QList<Token>& tokens, const QString& sql);

} // namespace tarvo::tsql
