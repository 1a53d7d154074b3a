#pragma once

#include "value.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <memory>

namespace tarvo::db {

// Rows returned by a statement. Cells are stored compactly (one buffer, typed offsets), not as
// a QVariant per cell. Copies share the data.
class ResultSet {
public:
    ResultSet();
    ~ResultSet();
    ResultSet(const ResultSet&);
    ResultSet& operator=(const ResultSet&);
    ResultSet(ResultSet&&) noexcept;
    ResultSet& operator=(ResultSet&&) noexcept;

    int rowCount() const;
    int columnCount() const;
    QString columnName(int column) const;
    QStringList columnNames() const;
    // Case-insensitive; -1 when there is no such column.
    int columnIndex(QStringView name) const;

    Value::Type type(int row, int column) const;
    bool isNull(int row, int column) const;
    Value value(int row, int column) const;
    // Throws tarvo::Error when there is no such column.
    Value value(int row, QStringView column) const;

    // Fast typed reads without building a Value.
    QString text(int row, int column) const;
    // The bytes of a text, datetime or bytes cell as stored (UTF-8 for texts); empty for other cells.
    // Valid while the result lives.
    QByteArrayView utf8(int row, int column) const;
    qint64 integer(int row, int column) const;
    double real(int row, int column) const;

    // Approximate bytes held by the cells (for benchmarks).
    qsizetype memoryBytes() const;

    struct Data;
    explicit ResultSet(std::shared_ptr<const Data> data);

private:
    std::shared_ptr<const Data> d;
};

} // namespace tarvo::db
