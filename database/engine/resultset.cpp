/*
 * Builds and reads the compact cell storage of a ResultSet. ResultSetBuilder::start appends one
 * type byte and one offset per cell and hands back room in the shared byte buffer for the payload.
 * finish() derives the row count, trims spare capacity and passes the data to a ResultSet as
 * shared const Data. Every reader finds its cell with Data::cell, which checks bounds, and
 * Data::payload, which takes the length from the next cell's offset. The typed reads copy bytes
 * directly when the stored type matches and otherwise convert through value().
 */
#include "resultset_p.h"

#include "datetime.h"

#include "platform/text/error.h"

#include <limits>

namespace tarvo::db {

qsizetype ResultSet::Data::cell(int row, int column) const {
    if (row < 0 || row >= rows || column < 0 || column >= columns) {
        throw Error(QStringLiteral("Cell (%1, %2) is outside the result of %3 rows and %4 columns")
                        .arg(row)
                        .arg(column)
                        .arg(rows)
                        .arg(columns));
    }
    // Cells are stored row after row, so with 3 columns the cell at row 2, column 1 has index 2 *
    // 3 + 1 = 7.
    return qsizetype(row) * columns + column;
}

ResultSetBuilder::ResultSetBuilder(QStringList names)
    : m_d(std::make_shared<ResultSet::Data>()) {
    m_d->columns = int(names.size());
    m_d->names = std::move(names);
}

// The offset is recorded before the payload is written. A zero payload, as for Null or empty text,
// appends no bytes, so that cell's length comes out as 0 because the next offset is the same.
char* ResultSetBuilder::start(Value::Type type, qsizetype payload) {
    const qsizetype offset = m_d->bytes.size();
    // Offsets are quint32, so the whole buffer must stay within 4 GB. The check runs before
    // anything is appended, which leaves a failed cell with no type or offset recorded.
    if (offset + payload > qsizetype(std::numeric_limits<quint32>::max())) {
        throw Error(QStringLiteral("The result is too large (more than 4 GB)"));
    }
    m_d->types.append(quint8(type));
    m_d->offsets.append(quint32(offset));
    // The pointer is only valid until the next grow, which may realloc the buffer, so callers must
    // copy their bytes into it immediately.
    return payload > 0 ? m_d->bytes.grow(payload) : nullptr;
}

void ResultSetBuilder::addValue(const Value& v) {
    switch (v.type()) {
    case Value::Type::Null:
        addNull();
        break;
    case Value::Type::Integer:
        addInteger(v.toInt64());
        break;
    case Value::Type::Real:
        addReal(v.toDouble());
        break;
    case Value::Type::Text:
    // A datetime is stored as the text of its string form but keeps its own type byte, so value()
    // can parse it back.
    case Value::Type::DateTime: {
        const QByteArray utf8 = v.toString().toUtf8();
        addText(utf8.constData(), utf8.size(), v.type());
        break;
    }
    case Value::Type::Bytes: {
        const QByteArray b = v.toBytes();
        addBytes(b.constData(), b.size());
        break;
    }
    }
}

// The row count is the number of cells divided by the number of columns, so 7 cells under 3
// columns give 2 rows. Moving m_d out leaves the builder empty, so it must not take cells after
// this call.
ResultSet ResultSetBuilder::finish() {
    if (m_d->columns > 0) {
        m_d->rows = int(m_d->types.size() / m_d->columns);
    }
    m_d->types.shrinkToFit();
    m_d->offsets.shrinkToFit();
    m_d->bytes.shrinkToFit();
    return ResultSet(std::shared_ptr<const ResultSet::Data>(std::move(m_d)));
}

ResultSet::ResultSet()
    : d(std::make_shared<const Data>()) {}
ResultSet::~ResultSet() = default;
ResultSet::ResultSet(const ResultSet&) = default;
ResultSet& ResultSet::operator=(const ResultSet&) = default;
// The source gets a fresh empty Data because every member dereferences d, so a moved-from
// ResultSet still reports 0 rows.
ResultSet::ResultSet(ResultSet&& o) noexcept
    : d(std::move(o.d)) {
    o.d = std::make_shared<const Data>();
}
// Swapping hands the old data to the source, which keeps d non-null there too.
ResultSet& ResultSet::operator=(ResultSet&& o) noexcept {
    std::swap(d, o.d);
    return *this;
}
ResultSet::ResultSet(std::shared_ptr<const Data> data)
    : d(std::move(data)) {}

int ResultSet::rowCount() const {
    return d->rows;
}
int ResultSet::columnCount() const {
    return d->columns;
}
// QStringList::value returns an empty string for a column out of range rather than failing.
QString ResultSet::columnName(int column) const {
    return d->names.value(column);
}
QStringList ResultSet::columnNames() const {
    return d->names;
}

// The scan is linear and the first match wins when names differ only in case.
int ResultSet::columnIndex(QStringView name) const {
    for (int i = 0; i < d->columns; ++i) {
        if (name.compare(d->names[i], Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    return -1;
}

Value::Type ResultSet::type(int row, int column) const {
    return Value::Type(d->types[d->cell(row, column)]);
}

bool ResultSet::isNull(int row, int column) const {
    return type(row, column) == Value::Type::Null;
}

// Integer and real cells go through the typed reads. A datetime whose stored text does not parse
// is returned as plain text.
Value ResultSet::value(int row, int column) const {
    const qsizetype c = d->cell(row, column);
    qsizetype n = 0;
    const char* p = d->payload(c, &n);
    switch (Value::Type(d->types[c])) {
    case Value::Type::Null:
        return {};
    case Value::Type::Integer:
        return integer(row, column);
    case Value::Type::Real:
        return real(row, column);
    case Value::Type::Text:
        return QString::fromUtf8(p, n);
    case Value::Type::DateTime: {
        if (const auto dt = parseDateTime(p, n)) {
            return Value::storedDateTime(dt->text());
        }
        return QString::fromUtf8(p, n);
    }
    case Value::Type::Bytes:
        return QByteArray(p, n);
    }
    return {};
}

Value ResultSet::value(int row, QStringView column) const {
    const int c = columnIndex(column);
    if (c < 0) {
        throw Error(QStringLiteral("The result has no column \"%1\"").arg(column));
    }
    return value(row, c);
}

// Text and datetime cells are decoded straight from their UTF-8 bytes; every other type converts
// through a Value.
QString ResultSet::text(int row, int column) const {
    const qsizetype c = d->cell(row, column);
    const auto t = Value::Type(d->types[c]);
    if (t == Value::Type::Text || t == Value::Type::DateTime) {
        qsizetype n = 0;
        const char* p = d->payload(c, &n);
        return QString::fromUtf8(p, n);
    }
    return value(row, column).toString();
}

// The view points into the shared Data, so it outlives this ResultSet object only while some copy
// still holds that data.
QByteArrayView ResultSet::utf8(int row, int column) const {
    const qsizetype c = d->cell(row, column);
    const auto t = Value::Type(d->types[c]);
    if (t != Value::Type::Text && t != Value::Type::DateTime && t != Value::Type::Bytes) {
        return {};
    }
    qsizetype n = 0;
    const char* p = d->payload(c, &n);
    return QByteArrayView(p, n);
}

// The 8 bytes are copied with memcpy because offsets carry no alignment. A Null cell reads as 0,
// and other types convert through value().
qint64 ResultSet::integer(int row, int column) const {
    const qsizetype c = d->cell(row, column);
    if (Value::Type(d->types[c]) == Value::Type::Integer) {
        qint64 v;
        qsizetype n = 0;
        std::memcpy(&v, d->payload(c, &n), 8);
        return v;
    }
    return Value::Type(d->types[c]) == Value::Type::Null ? 0 : value(row, column).toInt64();
}

double ResultSet::real(int row, int column) const {
    const qsizetype c = d->cell(row, column);
    if (Value::Type(d->types[c]) == Value::Type::Real) {
        double v;
        qsizetype n = 0;
        std::memcpy(&v, d->payload(c, &n), 8);
        return v;
    }
    return Value::Type(d->types[c]) == Value::Type::Null ? 0.0 : value(row, column).toDouble();
}

// Capacities are counted rather than sizes, and column names are left out.
qsizetype ResultSet::memoryBytes() const {
    return d->types.capacity() * qsizetype(sizeof(quint8)) +
           d->offsets.capacity() * qsizetype(sizeof(quint32)) + d->bytes.capacity();
}

} // namespace tarvo::db
