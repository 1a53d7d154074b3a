/*
 * Shared DataSet behaviour built only on the pure virtual row and field accessors, so it works the
 * same for every implementation: clamping and signalling the current row, reading the current
 * row's field, searching a field for a value, and resetting the current row after a reload.
 */
#include "dataset.h"

#include <QDateTime>

namespace tarvo::widgets {

void DataSet::setCurrentRow(int row) {
    const int count = isOpen() ? rowCount() : 0;
    // Clamps into the open rows. With 5 rows, 9 becomes 4 and -3 becomes 0. A closed or empty set
    // gives -1.
    const int clamped = count == 0 ? -1 : qBound(0, row, count - 1);
    if (clamped == m_current) {
        return;
    }
    m_current = clamped;
    emit currentRowChanged(m_current);
}

QVariant DataSet::fieldByName(const QString& name) const {
    if (isEmpty() || m_current < 0 || m_current >= rowCount()) {
        return {};
    }
    const int field = fieldIndex(name);
    return field < 0 ? QVariant() : value(m_current, field);
}

namespace {

// Null equals only null. If either side is text, both are compared as trimmed strings, so a stored
// "A123  " matches "A123". Other types go through QVariant::compare.
bool sameValue(const QVariant& stored, const QVariant& wanted) {
    if (stored.isNull() || wanted.isNull()) {
        return stored.isNull() && wanted.isNull();
    }
    const auto isText = [](const QVariant& v) { return v.typeId() == QMetaType::QString; };
    if (isText(stored) || isText(wanted)) {
        return stored.toString().trimmed() == wanted.toString().trimmed();
    }
    return QVariant::compare(stored, wanted) == QPartialOrdering::Equivalent;
}

} // namespace

bool DataSet::locate(const QString& field, const QVariant& value) {
    if (isEmpty()) {
        return false;
    }
    const int index = fieldIndex(field);
    if (index < 0) {
        return false;
    }
    const int count = rowCount();
    for (int row = 0; row < count; ++row) {
        if (sameValue(this->value(row, index), value)) {
            setCurrentRow(row);
            return true;
        }
    }
    return false;
}

void DataSet::notifyReset() {
    // After an open, close or reload the first row is current (none when empty).
    m_current = isEmpty() ? -1 : 0;
    // reset goes out before currentRowChanged so listeners rebuild their rows before mapping the
    // new current row. Unlike setCurrentRow, this emits even when the row number is unchanged.
    emit reset();
    emit currentRowChanged(m_current);
}

} // namespace tarvo::widgets
