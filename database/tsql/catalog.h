#pragma once
// What the translator needs to know of the tables a statement names: the kind of each column.
// The engine supplies it from the database's schema.

#include <QList>
#include <QString>

namespace tarvo::tsql {

struct ColumnInfo {
    enum class Kind { Text, DateTime, Int, Decimal, Bytes, Other };
    QString name;
    Kind kind = Kind::Other;
    bool identity = false; // filled by the engine (autoid); never written by INSERT without a column list
};

class Catalog {
public:
    virtual ~Catalog() = default;
    // The columns of a table or view in their order; empty when there is no such table.
    virtual QList<ColumnInfo> columns(const QString& table) const = 0;
};

} // namespace tarvo::tsql
