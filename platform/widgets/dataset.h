#pragma once
// A data set as the screens see it: an open/closed set of rows with named fields and a current
// row ("query" objects of the screens, the in-memory reminder list). Grids show a DataSet and
// follow its current row; DM's queries implement it over the database layer's result sets.

#include <QObject>
#include <QString>
#include <QVariant>

namespace tarvo::widgets {

class DataSet : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~DataSet() override = default;

    virtual bool isOpen() const = 0;
    virtual int rowCount() const = 0;
    virtual int fieldCount() const = 0;
    virtual QString fieldName(int field) const = 0;
    // Case-insensitive; -1 when there is no such field.
    virtual int fieldIndex(const QString& name) const = 0;
    // Null QVariant for NULL; dates as QDateTime, numbers as qint64/double, text as QString.
    virtual QVariant value(int row, int field) const = 0;
    // The value a sort compares: value() unless the data set has a cheaper one that orders the
    // same way (a query gives stored date-times as their fixed-width text).
    virtual QVariant sortValue(int row, int field) const { return value(row, field); }
    // A value as a number, for sums (NULL and text that is no number count 0): value().toDouble()
    // unless the data set can read its numbers without making a QVariant.
    virtual double number(int row, int field) const { return value(row, field).toDouble(); }
    // Only fields that are editable (a tick column of an in-memory table) accept values.
    virtual bool isEditable(int /*field*/) const { return false; }
    virtual bool setValue(int /*row*/, int /*field*/, const QVariant& /*value*/) { return false; }

    int currentRow() const { return m_current; }
    void setCurrentRow(int row);
    bool isEmpty() const { return !isOpen() || rowCount() == 0; }
    // Value of a field of the current row; null when closed, empty or no such field.
    QVariant fieldByName(const QString& name) const;
    // Moves to the first row whose field equals value (text compared trimmed); false if none.
    bool locate(const QString& field, const QVariant& value);

signals:
    void reset(); // opened, closed or reloaded: everything may have changed
    void currentRowChanged(int row);
    void valueChanged(int row, int field);

protected:
    // Implementations call this after opening, closing or reloading.
    void notifyReset();

private:
    int m_current = -1;
};

} // namespace tarvo::widgets
