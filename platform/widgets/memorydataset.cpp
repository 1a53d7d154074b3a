/*
 * Keeps declared fields and rows of QVariant values in memory, and convert turns each value into
 * its field's type as it comes in. setFields, clear, open, close and endAppend all end with the
 * reset notice. appendRow adds rows without any notice, and setValue emits valueChanged for a
 * single cell. While the set is closed its rows are dropped and it reads as empty, but its fields
 * remain.
 */
#include "memorydataset.h"

#include <QDateTime>

namespace tarvo::widgets {

void MemoryDataSet::setFields(const QList<Field>& fields) {
    m_fields = fields;
    m_rows.clear();
    m_open = true;
    notifyReset();
}

int MemoryDataSet::appendRow(const QVariantList& values) {
    QVariantList row;
    row.reserve(m_fields.size());
    for (int f = 0; f < m_fields.size(); ++f) {
        // Values past the field count are dropped, so each appended row holds exactly one value
        // per field.
        row.append(convert(f, f < values.size() ? values[f] : QVariant()));
    }
    m_rows.append(row);
    return int(m_rows.size()) - 1;
}

void MemoryDataSet::endAppend() {
    notifyReset();
}

void MemoryDataSet::clear() {
    m_rows.clear();
    m_open = true;
    notifyReset();
}

void MemoryDataSet::open() {
    m_open = true;
    notifyReset();
}

void MemoryDataSet::close() {
    // close also drops the rows, so a later open() shows an empty set rather than the former rows.
    m_rows.clear();
    m_open = false;
    notifyReset();
}

QString MemoryDataSet::fieldName(int field) const {
    return field >= 0 && field < m_fields.size() ? m_fields[field].name : QString();
}

int MemoryDataSet::fieldIndex(const QString& name) const {
    for (int f = 0; f < m_fields.size(); ++f) {
        // The match ignores case, so "Amount" finds a field declared as "amount"; the first match
        // wins.
        if (m_fields[f].name.compare(name, Qt::CaseInsensitive) == 0) {
            return f;
        }
    }
    return -1;
}

QVariant MemoryDataSet::value(int row, int field) const {
    if (!m_open || row < 0 || row >= m_rows.size() || field < 0 || field >= m_fields.size()) {
        return {};
    }
    return m_rows[row][field];
}

bool MemoryDataSet::isEditable(int field) const {
    return field >= 0 && field < m_fields.size() && m_fields[field].editable;
}

bool MemoryDataSet::setValue(int row, int field, const QVariant& value) {
    // rowCount() is 0 while the set is closed, so a closed set refuses every write.
    if (!isEditable(field) || row < 0 || row >= rowCount()) {
        return false;
    }
    const QVariant converted = convert(field, value);
    // Setting an equal value still succeeds, but emits no valueChanged.
    if (m_rows[row][field] == converted) {
        return true;
    }
    m_rows[row][field] = converted;
    emit valueChanged(row, field);
    return true;
}

QVariant MemoryDataSet::convert(int field, const QVariant& value) const {
    if (value.isNull()) {
        return {};
    }
    QVariant converted = value;
    const QMetaType target(m_fields[field].type);
    // A value that cannot be converted, such as "abc" for a LongLong field, is stored as null
    // instead of being kept in its own type.
    if (converted.metaType() != target && !converted.convert(target)) {
        return {};
    }
    return converted;
}

} // namespace tarvo::widgets
