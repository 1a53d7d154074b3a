/*
 * Stores the reminder rows column by column. Each text column keeps a pool of distinct strings,
 * and the row cells hold indexes into that pool. A tick vector holds bs, and its size is the row
 * count. load, or append per row followed by finish, fills the columns; finish then drops the
 * lookup hashes and signals a reset. value and setValue serve the DataSet interface, and only bs
 * can be written.
 */
#include "reminders/reminderlist.h"

#include "core/dm.h"

#include <QDateTime>

namespace reminders {

namespace {
// The order must match the Field enum, because both the columns and the names are indexed by enum
// value.
const char* const kFieldNames[ReminderList::FieldCount] = {"carno", "cz",     "lb", "dt",
                                                           "htele", "dwname", "bs"};
} // namespace

// Checks the last text first, then the hash, then appends. With texts [A, B], B gives 1 at the
// first check, A gives 0 from the hash, and C is appended as 2.
qint32 ReminderList::Pool::intern(const QString& text) {
    // Rows come ordered by plate: a vehicle's texts repeat on its next rows.
    if (!texts.isEmpty() && texts.constLast() == text)
        return qint32(texts.size() - 1);
    const auto found = index.constFind(text);
    if (found != index.constEnd())
        return found.value();
    const qint32 at = qint32(texts.size());
    texts.append(text);
    index.insert(text, at);
    return at;
}

// rowCount is the size of m_ticks, so emptying it makes the list report 0 rows.
void ReminderList::clear() {
    for (Pool& pool : m_pools)
        pool = Pool();
    for (QVector<qint32>& column : m_cells)
        column = QVector<qint32>();
    m_ticks = QVector<bool>();
    notifyReset();
}

// A field the query lacks (index < 0) gives empty text. A closed query gives zero rows, but finish
// still signals a reset. The texts array is reused from row to row.
void ReminderList::load(const Query& rows) {
    for (Pool& pool : m_pools)
        pool = Pool();
    m_ticks = QVector<bool>();
    const int count = rows.isOpen() ? rows.rowCount() : 0;
    std::array<int, TextFields> fields{};
    for (int f = 0; f < TextFields; ++f)
        fields[f] = rows.fieldIndex(QLatin1String(kFieldNames[f]));
    for (int f = 0; f < TextFields; ++f) {
        m_cells[f] = QVector<qint32>();
        m_cells[f].reserve(count);
    }
    std::array<QString, TextFields> texts;
    for (int r = 0; r < count; ++r) {
        for (int f = 0; f < TextFields; ++f) {
            if (fields[f] < 0)
                texts[f].clear();
            else if (f == Dt)
                texts[f] = DueDateText(rows.text(r, fields[f]));
            else
                texts[f] = rows.text(r, fields[f]);
        }
        append(texts);
    }
    finish();
}

// The tick is appended last. Since rowCount counts ticks, the row counts only once all its cells
// are in.
void ReminderList::append(const std::array<QString, TextFields>& texts) {
    for (int f = 0; f < TextFields; ++f)
        m_cells[f].append(m_pools[f].intern(texts[f]));
    m_ticks.append(false);
}

// Assigning an empty hash releases the table, and squeeze trims the spare capacity.
void ReminderList::finish() {
    // The lookup tables are needed only while rows come in.
    for (Pool& pool : m_pools) {
        pool.index = QHash<QString, qint32>();
        pool.texts.squeeze();
    }
    for (QVector<qint32>& column : m_cells)
        column.squeeze();
    m_ticks.squeeze();
    notifyReset();
}

// Gives an empty string for any row or field out of range.
QString ReminderList::text(int row, Field field) const {
    if (row < 0 || row >= rowCount() || field < 0 || field >= TextFields)
        return {};
    return m_pools[field].texts.at(m_cells[field].at(row));
}

bool ReminderList::ticked(int row) const {
    return row >= 0 && row < rowCount() && m_ticks.at(row);
}

// An estimate: one byte per tick, four per cell, the QString objects, and 2 bytes per UTF-16
// character plus 16 for each pooled string. A pooled 10-character string adds 36 on top of its
// QString slot.
qint64 ReminderList::heldBytes() const {
    qint64 bytes = qint64(m_ticks.capacity());
    for (int f = 0; f < TextFields; ++f) {
        bytes += qint64(m_cells[f].capacity()) * qint64(sizeof(qint32));
        bytes += qint64(m_pools[f].texts.capacity()) * qint64(sizeof(QString));
        for (const QString& t : m_pools[f].texts)
            bytes += qint64(t.capacity()) * 2 + 16; // characters and the string's header
    }
    return bytes;
}

QString ReminderList::fieldName(int field) const {
    return field >= 0 && field < FieldCount ? QLatin1String(kFieldNames[field]) : QString();
}

// The match ignores case, so "CARNO" gives 0. Any other name gives -1.
int ReminderList::fieldIndex(const QString& name) const {
    for (int f = 0; f < FieldCount; ++f)
        if (name.compare(QLatin1String(kFieldNames[f]), Qt::CaseInsensitive) == 0)
            return f;
    return -1;
}

QVariant ReminderList::value(int row, int field) const {
    if (row < 0 || row >= rowCount() || field < 0 || field >= FieldCount)
        return {};
    if (field == Bs)
        return m_ticks.at(row);
    return text(row, Field(field));
}

// Any in-range write to bs returns true, even when the value is unchanged, but valueChanged fires
// only on a real change. Writes to other fields are refused with false.
bool ReminderList::setValue(int row, int field, const QVariant& value) {
    if (field != Bs || row < 0 || row >= rowCount())
        return false;
    const bool tick = value.toBool();
    if (m_ticks.at(row) != tick) {
        m_ticks[row] = tick;
        emit valueChanged(row, field);
    }
    return true;
}

// The separators are checked at positions 4, 7, 10, 13, 16 and 19 of a 23-character text. A
// "yyyy-MM-dd 00:00:00.000" text keeps its first 10 characters. A nonzero time keeps 19 characters
// and drops the milliseconds. Any other text is only trimmed.
QString DueDateText(const QString& cell) {
    const bool stored = cell.size() == 23 && cell[4] == u'-' && cell[7] == u'-' && cell[10] == u' ' &&
                        cell[13] == u':' && cell[16] == u':' && cell[19] == u'.';
    if (!stored)
        return cell.trimmed();
    return QStringView(cell).sliced(10) == u" 00:00:00.000" ? cell.left(10) : cell.left(19);
}

} // namespace reminders
