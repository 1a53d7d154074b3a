/*
 * Turns loosely typed procedure arguments into the values written to tables, and builds the SQL
 * that writes them. declare parses compact declarations. columnValues walks them and converts each
 * argument by its kind through dateArg, decimalArg, intArg or textArg. insertRow, updateRow and
 * moveDueDateForward then bind the results by position. Arguments that cannot be converted are
 * refused through badArgument.
 */
#include "database/procedures/arguments.h"

#include "database/engine/datetime.h"
#include "platform/text/error.h"

#include <cmath>

namespace tarvo::db::procedures {

namespace {

// The message reads: parameter @name has value 'text', which is not a valid date, number or
// integer, as what says.
Error badArgument(const QString& name, const QString& text, const char* what) {
    return Error(QStringLiteral("参数 @%1 的值 '%2' 不是有效的%3").arg(name, text, QString::fromUtf8(what)));
}

QDateTime parseDate(const QString& text) {
    const auto parsed = parseDateTime(text);
    return parsed ? parsed->toQDateTime() : QDateTime();
}

} // namespace

Value dateArg(const ProcedureArgs& args, const QString& name, bool keepTime) {
    const Value& v = args[name];
    QDateTime dt;
    switch (v.type()) {
    case Value::Type::Null:
        return {};
    case Value::Type::DateTime:
        // If the stored text does not parse, dt is invalid and the returned Value is Null, because
        // the Value constructor ignores invalid datetimes.
        dt = v.toDateTime();
        break;
    case Value::Type::Text: {
        const QString text = v.toString().trimmed();
        if (text.isEmpty())
            return {};
        dt = parseDate(text);
        if (!dt.isValid())
            throw badArgument(name, text, "日期");
        break;
    }
    default:
        throw badArgument(name, v.toString(), "日期");
    }
    // Without keepTime the time of day is dropped: a text carrying 14:30 yields the same day at
    // 00:00.
    return keepTime ? dt : QDateTime(dt.date(), QTime(0, 0));
}

Value decimalArg(const ProcedureArgs& args, const QString& name) {
    const Value& v = args[name];
    double number = 0;
    switch (v.type()) {
    case Value::Type::Null:
        break;
    case Value::Type::Integer:
    case Value::Type::Real:
        number = v.toDouble();
        break;
    case Value::Type::Text: {
        const QString text = v.toString().trimmed();
        bool ok = true;
        if (!text.isEmpty())
            number = text.toDouble(&ok);
        if (!ok)
            throw badArgument(name, text, "数值");
        break;
    }
    default:
        throw badArgument(name, v.toString(), "数值");
    }
    // Infinities and NaN are refused even though they came from a number.
    if (!std::isfinite(number))
        throw badArgument(name, v.toString(), "数值");
    // Rounds half away from zero to two places: 1.256 becomes 125.6, then 126, then 1.26.
    return std::round(number * 100.0) / 100.0;
}

qint64 intArg(const ProcedureArgs& args, const QString& name) {
    const Value& v = args[name];
    switch (v.type()) {
    case Value::Type::Null:
        return 0;
    case Value::Type::Integer:
        return v.toInt64();
    case Value::Type::Real: {
        const double d = v.toDouble();
        // Only reals with no fraction pass: 3.0 gives 3, and 3.5 is refused.
        if (d != std::trunc(d))
            throw badArgument(name, v.toString(), "整数");
        return static_cast<qint64>(d);
    }
    case Value::Type::Text: {
        const QString text = v.toString().trimmed();
        if (text.isEmpty())
            return 0;
        bool ok = false;
        // A strict whole-number parse: "12" gives 12, while "12.0" and "12abc" are refused.
        const qint64 n = text.toLongLong(&ok);
        if (!ok)
            throw badArgument(name, text, "整数");
        return n;
    }
    default:
        throw badArgument(name, v.toString(), "整数");
    }
}

Value textArg(const ProcedureArgs& args, const QString& name) {
    const Value& v = args[name];
    if (v.isNull() || v.type() == Value::Type::Text)
        return v;
    // Other kinds become their text, so Integer 7 becomes "7". The declared width is not applied
    // here.
    return v.toString();
}

QString trimmedArg(const ProcedureArgs& args, const QString& name) {
    return args[name].toString().trimmed();
}

QList<ProcedureParam> declare(const QStringList& declarations) {
    QList<ProcedureParam> params;
    for (const QString& declaration : declarations) {
        // Everything before the first '=' is name and kind, and everything after it is the
        // default, kept as text; "autoid:i=0" gives the default "0".
        const QString spec = declaration.section(u'=', 0, 0);
        ProcedureParam p;
        if (declaration.contains(u'=')) {
            p.hasDefault = true;
            p.defaultValue = declaration.section(u'=', 1);
        }
        const qsizetype colon = spec.indexOf(u':');
        p.name = spec.left(colon);
        const QChar kind = spec.at(colon + 1);
        if (kind == u'i')
            p.kind = ProcedureParam::Kind::Int;
        else if (kind == u'n')
            p.kind = ProcedureParam::Kind::Decimal;
        else if (kind == u'd')
            p.kind = ProcedureParam::Kind::DateTime;
        else if (kind == u'b')
            p.kind = ProcedureParam::Kind::Bytes;
        else {
            p.kind = ProcedureParam::Kind::Text;
            // Any letter other than i, n, d or b lands here as text, and the digits after it give
            // the width, so "t50" gives 50.
            p.width = spec.mid(colon + 2).toInt();
        }
        params << p;
    }
    return params;
}

ColumnValues columnValues(const ProcedureArgs& args, const QList<ProcedureParam>& params,
                          const QStringList& skip) {
    ColumnValues out;
    for (const ProcedureParam& param : params) {
        if (skip.contains(param.name))
            continue;
        out.columns << param.name;
        switch (param.kind) {
        case ProcedureParam::Kind::DateTime:
            // Datetime columns keep only the day, because keepTime is not passed.
            out.values << dateArg(args, param.name);
            break;
        case ProcedureParam::Kind::Decimal:
            out.values << decimalArg(args, param.name);
            break;
        case ProcedureParam::Kind::Int:
            out.values << intArg(args, param.name);
            break;
        case ProcedureParam::Kind::Bytes:
            out.values << args[param.name];
            break;
        case ProcedureParam::Kind::Text:
            out.values << textArg(args, param.name);
            break;
        }
    }
    return out;
}

void insertRow(Connection& connection, const QString& table, const QStringList& columns,
               const QList<Value>& values) {
    // Makes one placeholder per column, so three columns give "?,?,?". The table and column names
    // go into the SQL text itself; only the values are bound.
    const QString marks = QStringList(columns.size(), QStringLiteral("?")).join(u',');
    connection.execute(
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, columns.join(u','), marks), values);
}

bool updateRow(Connection& connection, const QString& table, const QStringList& columns,
               const QList<Value>& values, qint64 autoid) {
    QStringList assignments;
    for (const QString& column : columns)
        assignments << column + QStringLiteral("=?");
    QList<Value> params = values;
    params << autoid;
    return connection.execute(
               QStringLiteral("UPDATE %1 SET %2 WHERE autoid=?").arg(table, assignments.join(u',')), params) >
           0;
}

void moveDueDateForward(Connection& connection, const QString& carno, const Value& dueDate,
                        const QStringList& columns, const QList<Value>& values) {
    if (dueDate.isNull())
        return;
    QStringList assignments;
    for (const QString& column : columns)
        assignments << column + QStringLiteral("=?");
    QList<Value> params = values;
    params << carno << dueDate;
    const QString& due = columns.first();
    // With columns {"whdt"} this runs UPDATE tblcar SET whdt=? WHERE carno=? AND (whdt IS NULL OR
    // whdt<?). An earlier or equal dueDate therefore leaves the row unchanged.
    connection.execute(QStringLiteral("UPDATE tblcar SET %1 WHERE carno=? AND (%2 IS NULL OR %2<?)")
                           .arg(assignments.join(u','), due),
                       params);
}

} // namespace tarvo::db::procedures
