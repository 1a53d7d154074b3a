/*
 * Query is a data set that runs its SQL with bound parameters and keeps the result rows in memory
 * while open. It uses a connection bound through EngineDoor, or EngineDoor::adoCon when none is
 * bound. Its cursor (first, next, eof) is the data set's current row plus a past-end flag. Open,
 * loadRows and close reset both and notify attached views.
 */
#include "dm.h"

#include "core/dmengine.h"
#include "platform/text/error.h"

#include <optional>

struct Query::Impl {
    tarvo::db::Connection* connection = nullptr; // null: DM's
    QString sql;
    QVariantList parameters;
    std::optional<tarvo::db::ResultSet> rows; // set while open
    // Lets eof() turn true at the last row while the current row, and with it the field values,
    // stays on that row.
    bool pastEnd = false;                     // next() moved beyond the last row
};

Query::Query(QObject* parent)
    : DataSet(parent)
    , d(std::make_unique<Impl>()) {
    // Any move of the current row (grid, locate, setCurrentRow) ends an eof() state.
    connect(this, &DataSet::currentRowChanged, this, [this] { d->pastEnd = false; });
}

Query::~Query() = default;

tarvo::db::Connection* tarvo::core::EngineDoor::connection(const Query& q) {
    return q.d->connection;
}
void tarvo::core::EngineDoor::bind(Query& q, tarvo::db::Connection* connection) {
    q.d->connection = connection;
}

QString Query::sql() const {
    return d->sql;
}
// Parameters are dropped with every new SQL text, so setParameters has to follow setSql.
void Query::setSql(const QString& sql) {
    d->sql = sql;
    d->parameters.clear();
}
void Query::clearSql() {
    setSql(QString());
}
QVariantList Query::parameters() const {
    return d->parameters;
}
void Query::setParameters(const QVariantList& values) {
    d->parameters = values;
}

static QList<tarvo::db::Value> toValues(const QVariantList& values) {
    QList<tarvo::db::Value> result;
    result.reserve(values.size());
    for (const QVariant& v : values)
        result.append(tarvo::db::Value::fromVariant(v));
    return result;
}

void Query::open() {
    // Closing first means that if c.query throws, the query is left closed with no stale rows.
    close();
    if (!d->connection && !DM)
        throw tarvo::Error(QStringLiteral("查询未连接数据库"), d->sql);
    tarvo::db::Connection& c = d->connection ? *d->connection : tarvo::core::EngineDoor::adoCon();
    d->rows = c.query(d->sql, toValues(d->parameters));
    d->pastEnd = false;
    // Cursor on the first row, or -1 when the result is empty.
    setCurrentRow(d->rows->rowCount() > 0 ? 0 : -1);
    notifyReset();
}

void Query::loadRows(const tarvo::db::ResultSet& rows) {
    close();
    d->rows = rows;
    d->pastEnd = false;
    setCurrentRow(rows.rowCount() > 0 ? 0 : -1);
    notifyReset();
}

void Query::close() {
    if (!d->rows)
        return;
    d->rows.reset();
    d->pastEnd = false;
    setCurrentRow(-1);
    notifyReset();
}

// Keeps the cursor position, clamped to the new result; current row 7 with 5 rows after reopening
// lands on row 4.
void Query::requery() {
    const int row = currentRow();
    open();
    if (row >= 0 && rowCount() > 0)
        setCurrentRow(qMin(row, rowCount() - 1));
}

void Query::first() {
    d->pastEnd = false;
    // pastEnd is cleared here as well, since setCurrentRow may not emit a change when the row
    // stays the same.
    setCurrentRow(rowCount() > 0 ? 0 : -1);
}

// At the last row only the flag is set; moving the row would emit currentRowChanged and clear it
// again.
void Query::next() {
    if (currentRow() + 1 < rowCount())
        setCurrentRow(currentRow() + 1);
    else
        d->pastEnd = true;
}

bool Query::eof() const {
    // True also for an empty or unpositioned query, so a loop of first, eof and next runs zero
    // times on no rows.
    return isEmpty() || d->pastEnd || currentRow() < 0;
}

QString Query::fieldText(const QString& name, bool trimmed) const {
    const QString text = fieldByName(name).toString();
    return trimmed ? text.trimmed() : text;
}

bool Query::isOpen() const {
    return d->rows.has_value();
}
int Query::rowCount() const {
    return d->rows ? d->rows->rowCount() : 0;
}
int Query::fieldCount() const {
    return d->rows ? d->rows->columnCount() : 0;
}
QString Query::fieldName(int field) const {
    return d->rows ? d->rows->columnName(field) : QString();
}
int Query::fieldIndex(const QString& name) const {
    return d->rows ? d->rows->columnIndex(name) : -1;
}

// Any index outside the result, or a closed query, gives an invalid QVariant.
QVariant Query::value(int row, int field) const {
    if (!d->rows || row < 0 || row >= d->rows->rowCount() || field < 0 || field >= d->rows->columnCount())
        return {};
    return d->rows->value(row, field).toVariant();
}

// NULL cells read as an empty string, the same as a closed query or an index outside the result.
QString Query::text(int row, int field) const {
    if (!d->rows || row < 0 || row >= d->rows->rowCount() || field < 0 || field >= d->rows->columnCount() ||
        d->rows->isNull(row, field))
        return {};
    return d->rows->text(row, field);
}

double Query::number(int row, int field) const {
    if (d->rows && row >= 0 && row < d->rows->rowCount() && field >= 0 && field < d->rows->columnCount()) {
        switch (d->rows->type(row, field)) {
        case tarvo::db::Value::Type::Null:
            return 0;
        case tarvo::db::Value::Type::Integer:
            return double(d->rows->integer(row, field));
        case tarvo::db::Value::Type::Real:
            return d->rows->real(row, field);
        default:
            break;
        }
    }
    return value(row, field).toDouble();
}

// Date-time cells yield their text instead of the variant; every other cell yields value().
QVariant Query::sortValue(int row, int field) const {
    if (d->rows && row >= 0 && row < d->rows->rowCount() && field >= 0 && field < d->rows->columnCount() &&
        d->rows->type(row, field) == tarvo::db::Value::Type::DateTime)
        return d->rows->text(row, field);
    return value(row, field);
}
