#pragma once
// Dispatch of procedure calls to the registry: argument matching, conversion to the declared
// kinds, one transaction (or savepoint) per call.

#include "procedure.h"

namespace tarvo::db {

// The registered procedure; throws tarvo::Error naming it when there is none.
const ProcedureDef* requireProcedure(const QString& name, const QString& statement);

// supplied[i] false: the i-th argument was DEFAULT (all arguments given are supplied when empty).
ProcedureResult callByPosition(Connection& c, const ProcedureDef& def, const QList<Value>& values,
                               const QList<bool>& supplied = {});
ProcedureResult callByName(Connection& c, const ProcedureDef& def, const QList<NamedValue>& values);

// Converts an argument to the declared kind of its parameter (text "1" -> 1, "2024-01-05" ->
// datetime, decimals rounded to 2 places); refuses text longer than the declared width.
Value convertArgument(const ProcedureDef& def, const ProcedureParam& p, const Value& v);

} // namespace tarvo::db
