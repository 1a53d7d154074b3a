#pragma once
// The reminder list of the reminder screen: an in-memory table rebuilt by every query, fields
// carno, cz, lb, dt, htele, dwname (text, whole values: dt as its date text "yyyy-MM-dd") and the
// tick bs (yes/no, initially no), which is the only field a user can change.
//
// The list holds a fleet's due items (six per vehicle) compactly: each text column keeps every
// distinct value once and the rows keep numbers into those pools, so the rows of one vehicle and
// the few category texts and due dates cost four bytes a cell.

#include "platform/widgets/dataset.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVector>

#include <array>

class Query;

namespace reminders {

class ReminderList : public tarvo::widgets::DataSet {
    Q_OBJECT
public:
    enum Field { Carno, Cz, Lb, Dt, Htele, Dwname, Bs, FieldCount };
    static constexpr int TextFields = Bs;

    using DataSet::DataSet;

    // Empties the list (it stays open) and signals a reset.
    void clear();
    // Replaces the rows by those of an open query (fields by name, in order), ticks cleared.
    void load(const Query& rows);
    // Appends one row of texts in field order (Carno .. Dwname), untick; call finish() after a batch.
    void append(const std::array<QString, TextFields>& texts);
    void finish();

    // A text field of a row (whole value, as stored).
    QString text(int row, Field field) const;
    bool ticked(int row) const;

    // Bytes the list holds for its rows and pools (for the benchmark).
    qint64 heldBytes() const;

    bool isOpen() const override { return true; }
    int rowCount() const override { return int(m_ticks.size()); }
    int fieldCount() const override { return FieldCount; }
    QString fieldName(int field) const override;
    int fieldIndex(const QString& name) const override;
    QVariant value(int row, int field) const override;
    bool isEditable(int field) const override { return field == Bs; }
    bool setValue(int row, int field, const QVariant& value) override;

private:
    // The distinct texts of one column and, while rows are appended, where each one is.
    struct Pool {
        QList<QString> texts;
        QHash<QString, qint32> index;
        qint32 intern(const QString& text);
    };
    std::array<Pool, TextFields> m_pools;
    std::array<QVector<qint32>, TextFields> m_cells;
    QVector<bool> m_ticks;
};

// The date text a due date shows in the list, from the cell's text (a stored date-time reads
// "yyyy-MM-dd HH:mm:ss.zzz"): "yyyy-MM-dd", with the time to the second only when it has one.
QString DueDateText(const QString& cell);

} // namespace reminders
