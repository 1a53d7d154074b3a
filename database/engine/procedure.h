#pragma once
// Registry of stored procedures. Bodies live in database/procedures and register themselves here;
// the engine dispatches every call form ("exec name args", a bare "name args", sp_executesql,
// callProcedure) to the registry, case-insensitively, inside one transaction per call.

#include "connection.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace tarvo::db {

struct ProcedureParam {
    enum class Kind { Int, Decimal, Text, DateTime, Bytes };
    ProcedureParam() = default;
    ProcedureParam(QString name, Kind kind, int width = 0)
        : name(std::move(name))
        , kind(kind)
        , width(width) {}
    // A parameter that calls may leave out.
    ProcedureParam(QString name, Kind kind, int width, Value defaultValue)
        : ProcedureParam(std::move(name), kind, width) {
        hasDefault = true;
        this->defaultValue = std::move(defaultValue);
    }

    QString name; // without "@", e.g. "carno"
    Kind kind = Kind::Text;
    int width = 0;           // declared width of text parameters; longer text is refused with an error
    bool hasDefault = false; // a call may leave it out (or pass DEFAULT) and gets defaultValue
    Value defaultValue;
};

// Arguments of one call, already matched to the declared parameters (positional calls by order,
// named calls by name, case-insensitively). A parameter left out has its default value; leaving
// out one without a default fails the call.
class ProcedureArgs {
public:
    ProcedureArgs() = default;
    ProcedureArgs(QList<ProcedureParam> params, QList<Value> values)
        : m_params(std::move(params))
        , m_values(std::move(values)) {}
    // Throws tarvo::Error for an undeclared name.
    const Value& operator[](QStringView name) const;
    const Value& operator[](const char* name) const {
        return (*this)[QStringView(QString::fromLatin1(name))];
    }
    const QList<Value>& values() const { return m_values; }

private:
    QList<ProcedureParam> m_params;
    QList<Value> m_values;
};

using ProcedureBody = std::function<ProcedureResult(Connection&, const ProcedureArgs&)>;

struct ProcedureDef {
    QString name;
    QList<ProcedureParam> params;
    ProcedureBody body;
};

// Registers (or replaces) a procedure for every connection of the process.
void registerProcedure(ProcedureDef def);
// Null when there is no such procedure (lookup is case-insensitive).
const ProcedureDef* findProcedure(QStringView name);

// The schema this program uses (set by the schema): its version (PRAGMA user_version), the
// columns of every table and the views. RESTORE accepts only files of this shape; databases of a
// later version are refused at open.
struct SchemaShape {
    int version = 0;
    QList<std::pair<QString, QStringList>> tables; // table -> its columns
    QStringList views;
    bool isEmpty() const { return tables.isEmpty(); }
};
void setRequiredSchema(const SchemaShape& shape);
SchemaShape requiredSchema();

} // namespace tarvo::db
