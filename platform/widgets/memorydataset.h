#pragma once
// An in-memory DataSet: fields are declared, rows appended. Fields declared editable (the tick-box
// column of a reminder list) accept values through setValue; the others are read-only to users.

#include "dataset.h"

#include <QList>
#include <QMetaType>
#include <QVector>

namespace tarvo::widgets {

class MemoryDataSet : public DataSet {
    Q_OBJECT
public:
    struct Field {
        QString name;
        QMetaType::Type type = QMetaType::QString; // QString, Bool, LongLong, Double, QDateTime
        bool editable = false;
    };

    using DataSet::DataSet;

    // Declares the fields and empties the set; the set is open and empty afterwards.
    void setFields(const QList<Field>& fields);
    QList<Field> fields() const { return m_fields; }

    // Appends a row; values are given in field order (missing ones are null) and converted to
    // their field's type. Returns the new row's number. Does not signal a reset: call
    // endAppend() after a batch (or use the open/close functions, which do).
    int appendRow(const QVariantList& values);
    void endAppend();
    // Empties the set (stays open) and signals a reset.
    void clear();
    void open();
    void close();

    bool isOpen() const override { return m_open; }
    int rowCount() const override { return m_open ? int(m_rows.size()) : 0; }
    int fieldCount() const override { return int(m_fields.size()); }
    QString fieldName(int field) const override;
    int fieldIndex(const QString& name) const override;
    QVariant value(int row, int field) const override;
    bool isEditable(int field) const override;
    // Sets an editable field's value (converted to its type); emits valueChanged.
    bool setValue(int row, int field, const QVariant& value) override;

private:
    QVariant convert(int field, const QVariant& value) const;

    QList<Field> m_fields;
    QVector<QVariantList> m_rows;
    bool m_open = false;
};

} // namespace tarvo::widgets
