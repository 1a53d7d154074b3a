/*
 * Keeps a process-wide registry of procedure definitions and the required schema shape behind one
 * mutex, and runs procedures on a Connection. callByPosition and callByName map the caller's
 * arguments onto the definition's parameters with a flag per parameter. run fills defaults for
 * unflagged ones and converts the rest with convertArgument. Each body runs inside its own
 * Connection transaction level, committed when it returns and rolled back when it throws.
 * ProcedureArgs then lets the body read values by parameter name.
 */
#include "procedure.h"

#include "datetime.h"
#include "numbers.h"
#include "procedure_call.h"
#include "sqlite_engine.h"

#include "platform/text/error.h"

#include <QMutex>

#include <cmath>
#include <map>

namespace tarvo::db {

namespace {

struct Registry {
    QMutex mutex;
    // Map nodes keep their address when other names are added, so a pointer from findProcedure
    // stays valid after the lock is released.
    std::map<QString, ProcedureDef> defs; // key: lower-case name; nodes never move
    SchemaShape schema;
};

Registry& registry() {
    // A function-local static is constructed once, on first use, even with several threads.
    static Registry r;
    return r;
}

QStringView bare(QStringView name) {
    // Only one leading '@' or ':' is removed.
    return (name.startsWith(u'@') || name.startsWith(u':')) ? name.mid(1) : name;
}

int paramIndex(const QList<ProcedureParam>& params, QStringView name) {
    const QStringView n = bare(name);
    for (int i = 0; i < params.size(); ++i) {
        // The comparison ignores case: "@CustId" matches a parameter named "custid".
        if (n.compare(params[i].name, Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    return -1;
}

[[noreturn]] void conversionFailed(const ProcedureDef& def, const ProcedureParam& p, const Value& v,
                                   const char* to) {
    throw Error(QStringLiteral("Procedure %1: the value '%2' of @%3 cannot be converted to %4")
                    .arg(def.name, v.toString(), p.name, QString::fromLatin1(to)));
}

ProcedureResult run(Connection& c, const ProcedureDef& def, const QList<Value>& values,
                    const QList<bool>& supplied) {
    if (!def.body) {
        throw Error(QStringLiteral("Procedure %1 has no body").arg(def.name));
    }
    QList<Value> converted;
    converted.reserve(def.params.size());
    for (int i = 0; i < def.params.size(); ++i) {
        const ProcedureParam& p = def.params[i];
        // QList::value gives false past the end, so a short flag list leaves the trailing
        // parameters unsupplied.
        if (!supplied.value(i)) {
            if (!p.hasDefault) {
                throw Error(QStringLiteral(
                                "Procedure or function '%1' expects parameter '@%2', which was not supplied.")
                                .arg(def.name, p.name));
            }
            converted.append(p.defaultValue);
            continue;
        }
        converted.append(convertArgument(def, p, values.value(i)));
    }
    const ProcedureArgs args(def.params, converted);
    Connection::Impl& d = *c.impl();
    // The transaction level is opened before procDepth rises and closed after it falls, so the
    // depth is raised only while the body runs.
    c.begin();
    ++d.procDepth;
    try {
        ProcedureResult r = def.body(c, args);
        --d.procDepth;
        c.commit();
        return r;
    } catch (...) {
        --d.procDepth;
        // A failing rollback is swallowed so that the body's own exception is the one rethrown.
        try {
            c.rollback();
        } catch (...) {
        }
        throw;
    }
}

} // namespace

const Value& ProcedureArgs::operator[](QStringView name) const {
    const int i = paramIndex(m_params, name);
    // An unknown name, and an index past the values given, both throw instead of reading out of
    // range.
    if (i < 0 || i >= m_values.size()) {
        throw Error(QStringLiteral("@%1 is not a parameter of this procedure").arg(bare(name)));
    }
    return m_values[i];
}

void registerProcedure(ProcedureDef def) {
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    const QString key = def.name.toLower();
    // A name registered again, in any case, replaces the earlier definition.
    r.defs[key] = std::move(def);
}

const ProcedureDef* findProcedure(QStringView name) {
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    const auto it = r.defs.find(name.toString().toLower());
    return it == r.defs.end() ? nullptr : &it->second;
}

void setRequiredSchema(const SchemaShape& shape) {
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    // The shape is copied under the lock, and requiredSchema returns a copy, so readers never see
    // it half-written.
    r.schema = shape;
}

SchemaShape requiredSchema() {
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    return r.schema;
}

const ProcedureDef* requireProcedure(const QString& name, const QString& statement) {
    const ProcedureDef* def = findProcedure(name);
    if (!def) {
        throw Error(QStringLiteral("Could not find stored procedure '%1'.").arg(name), statement);
    }
    return def;
}

Value convertArgument(const ProcedureDef& def, const ProcedureParam& p, const Value& v) {
    // NULL passes through unchanged whatever the parameter's kind.
    if (v.isNull()) {
        return v;
    }
    switch (p.kind) {
    case ProcedureParam::Kind::Int: {
        IntResult r;
        if (v.type() == Value::Type::Integer) {
            r = intFromInteger(v.toInt64());
        } else if (v.type() == Value::Type::Real) {
            r = intFromReal(v.toDouble());
        } else if (v.type() == Value::Type::Text) {
            r = intFromText(v.toString()); // an empty text reads as 0
        } else {
            conversionFailed(def, p, v, "int");
        }
        // The numeric helpers return either the value or an error text, and the text is rethrown
        // with the procedure and parameter names.
        if (const QString* error = std::get_if<QString>(&r)) {
            throw Error(QStringLiteral("Procedure %1, parameter @%2: %3").arg(def.name, p.name, *error));
        }
        return std::get<qint64>(r);
    }
    case ProcedureParam::Kind::Decimal: {
        DecimalResult r;
        if (v.type() == Value::Type::Integer) {
            r = decimalFromInteger(v.toInt64());
        } else if (v.type() == Value::Type::Real) {
            r = decimalFromReal(v.toDouble());
        } else if (v.type() == Value::Type::Text) {
            r = decimalFromText(v.toString());
        } else {
            conversionFailed(def, p, v, "decimal");
        }
        if (const QString* error = std::get_if<QString>(&r)) {
            throw Error(QStringLiteral("Procedure %1, parameter @%2: %3").arg(def.name, p.name, *error));
        }
        return std::get<double>(r);
    }
    case ProcedureParam::Kind::Text: {
        if (v.type() == Value::Type::Bytes) {
            conversionFailed(def, p, v, "text");
        }
        const QString t = v.toString();
        // A width of 0 or less means unlimited. With width 10, a 12-character text is refused.
        if (p.width > 0 && t.size() > p.width) {
            throw Error(QStringLiteral("Procedure %1: the text for @%2 is %3 characters long; the column %2 "
                                       "holds at most %4")
                            .arg(def.name, p.name)
                            .arg(t.size())
                            .arg(p.width));
        }
        return t;
    }
    case ProcedureParam::Kind::DateTime: {
        if (v.type() == Value::Type::DateTime) {
            return v;
        }
        if (v.type() != Value::Type::Text) {
            conversionFailed(def, p, v, "datetime");
        }
        // A blank text gives a NULL value instead of a parse failure.
        if (v.toString().trimmed().isEmpty()) {
            return {}; // a blank date field means no date
        }
        const auto dt = parseDateTime(v.toString());
        if (!dt) {
            conversionFailed(def, p, v, "datetime");
        }
        return Value::storedDateTime(dt->text());
    }
    case ProcedureParam::Kind::Bytes:
        // Any other type is turned into bytes by Value::toBytes.
        return v.type() == Value::Type::Bytes ? v : Value(v.toBytes());
    }
    return v;
}

ProcedureResult callByPosition(Connection& c, const ProcedureDef& def, const QList<Value>& values,
                               const QList<bool>& supplied) {
    // Fewer values than parameters is allowed; the rest fall back to their defaults.
    if (values.size() > def.params.size()) {
        throw Error(
            QStringLiteral("Procedure or function %1 has too many arguments specified.").arg(def.name));
    }
    QList<bool> given(def.params.size(), false);
    for (int i = 0; i < values.size(); ++i) {
        // An empty supplied list marks every passed value as given.
        given[i] = supplied.isEmpty() || supplied[i];
    }
    return run(c, def, values, given);
}

ProcedureResult callByName(Connection& c, const ProcedureDef& def, const QList<NamedValue>& values) {
    QList<Value> byIndex(def.params.size());
    QList<bool> given(def.params.size(), false);
    for (const NamedValue& nv : values) {
        const int i = paramIndex(def.params, nv.first);
        if (i < 0) {
            throw Error(
                QStringLiteral("@%1 is not a parameter for procedure %2.").arg(bare(nv.first), def.name));
        }
        // A parameter named twice, even with different case or prefix, is refused.
        if (given[i]) {
            throw Error(QStringLiteral("Procedure %1: @%2 was given more than once")
                            .arg(def.name, def.params[i].name));
        }
        given[i] = true;
        byIndex[i] = nv.second;
    }
    return run(c, def, byIndex, given);
}

} // namespace tarvo::db
