#pragma once
// Conversions of procedure arguments to the values stored in the tables. Callers send dates as
// dates or as text ("yyyy-MM-dd", optionally with a time) and numbers as numbers or as their text;
// anything else is refused with a tarvo::Error naming the parameter.

#include "database/engine/procedure.h"

#include <QDateTime>
#include <QStringList>

namespace tarvo::db::procedures {

// A date argument: null for null or blank text, otherwise the day (midnight) or, with
// keepTime, the full date and time.
Value dateArg(const ProcedureArgs& args, const QString& name, bool keepTime = false);
// A decimal(18,2) argument rounded to two places; null and blank text read as 0.
Value decimalArg(const ProcedureArgs& args, const QString& name);
// An integer argument; null and blank text read as 0.
qint64 intArg(const ProcedureArgs& args, const QString& name);
// A text argument, unchanged (null stays null).
Value textArg(const ProcedureArgs& args, const QString& name);
// A text argument with surrounding blanks removed ("" for null).
QString trimmedArg(const ProcedureArgs& args, const QString& name);

// Parameter declarations in the compact form "name:kind[width]", kinds i (int), n (decimal),
// d (datetime), b (bytes), t (text, width required), e.g. {"bs:i", "carno:t20", "lc:n"}; a
// parameter that calls may leave out has its default after "=" ("autoid:i=0").
QList<ProcedureParam> declare(const QStringList& declarations);

// The columns named like the declared parameters (except those in skip) and their values, each
// converted by the parameter's kind with the functions above.
struct ColumnValues {
    QStringList columns;
    QList<Value> values;
};
ColumnValues columnValues(const ProcedureArgs& args, const QList<ProcedureParam>& params,
                          const QStringList& skip = {});

// Inserts one row; columns and values pair up by position. columns and values pair up by position.
void insertRow(Connection& connection, const QString& table, const QStringList& columns,
               const QList<Value>& values);
// Overwrites the columns of row autoid; returns whether the row exists.
bool updateRow(Connection& connection, const QString& table, const QStringList& columns,
               const QList<Value>& values, qint64 autoid);

// Moves a due date of the vehicle forward: sets the columns (the first one is the due date,
// compared with dueDate) of the tblcar row of carno when dueDate is later than the stored date
// or none is stored. A null dueDate changes nothing.
void moveDueDateForward(Connection& connection, const QString& carno, const Value& dueDate,
                        const QStringList& columns, const QList<Value>& values);

} // namespace tarvo::db::procedures
