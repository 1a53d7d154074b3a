#pragma once

#include "catalog.h"
#include "tokenizer.h"

namespace tarvo::tsql {

// Gives the columns of the named tables SQL Server's typing:
// - every value written to a datetime, int or decimal column by INSERT or UPDATE passes through
//   ms_datetime, ms_int or ms_decimal, which store the column's form or fail as SQL Server would;
//   INSERT without a column list writes every column but the identity;
// - a text literal or parameter compared with a datetime column (=, <>, <, BETWEEN, IN, ...) is
//   read as a datetime, so '2015-01-01' finds the row stored at midnight.
// Throws tarvo::Error (SQL Server's conversion error) for a literal that is no datetime.
QList<Token> rewriteForColumns(const QList<Token>& tokens, const Catalog& catalog, const QString& sql);

} // namespace tarvo::tsql
