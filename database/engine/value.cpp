/*
 * Implements the typed database value. Constructors store one of six kinds, with the payload in
 * the matching member. The to* methods convert from any kind by the database's loose rules: text
 * parses as a number, and null gives 0 or empty. Datetimes are held as their stored text and are
 * parsed back only by toDateTime and toVariant. fromVariant maps Qt variant types onto the same
 * kinds.
 */
#include "value.h"

#include "datetime.h"

#include <cmath>

namespace tarvo::db {

namespace {

// Reads a number the way the database reads text: leading number, else 0.
double textToDouble(const QString& text, bool* whole = nullptr) {
    const QString t = text.trimmed();
    bool ok = false;
    const qint64 i = t.toLongLong(&ok);
    if (whole) {
        *whole = ok;
    }
    if (ok) {
        return double(i);
    }
    const double d = t.toDouble(&ok);
    return ok ? d : 0.0;
}

} // namespace

Value::Value(const QDateTime& v) {
    // An invalid QDateTime leaves the value Null rather than storing a datetime with no text.
    if (v.isValid()) {
        m_type = Type::DateTime;
        m_text = LocalDateTime::from(v).text();
    }
}

Value::Value(const QDate& v) {
    if (v.isValid()) {
        m_type = Type::DateTime;
        m_text = LocalDateTime{v, QTime(0, 0)}.text();
    }
}

Value Value::storedDateTime(QString text) {
    Value v;
    v.m_type = Type::DateTime;
    v.m_text = std::move(text);
    return v;
}

qint64 Value::toInt64() const {
    switch (m_type) {
    case Type::Null:
        return 0;
    case Type::Integer:
        return m_int;
    case Type::Real:
        return qint64(m_real);
    case Type::Text: {
        bool ok = false;
        const qint64 i = m_text.trimmed().toLongLong(&ok);
        // Text that is not a whole number goes through its double and is truncated, so "12.7"
        // gives 12 and "abc" gives 0.
        return ok ? i : qint64(textToDouble(m_text));
    }
    case Type::DateTime:
        // A datetime gives 0 rather than a number taken from its text.
        return 0;
    case Type::Bytes:
        return QString::fromUtf8(m_bytes).trimmed().toLongLong();
    }
    return 0;
}

double Value::toDouble() const {
    switch (m_type) {
    case Type::Integer:
        return double(m_int);
    case Type::Real:
        return m_real;
    case Type::Text:
        return textToDouble(m_text);
    default:
        return 0.0;
    }
}

QString Value::toString() const {
    switch (m_type) {
    case Type::Null:
        return {};
    case Type::Integer:
        return QString::number(m_int);
    case Type::Real:
        // Prints fifteen significant digits, so 0.1 prints as "0.1" and a whole real such as 3.0
        // prints as "3".
        return QString::number(m_real, 'g', 15);
    case Type::Text:
        return m_text;
    case Type::DateTime:
        return m_text;
    case Type::Bytes:
        return QString::fromUtf8(m_bytes);
    }
    return {};
}

QDateTime Value::toDateTime() const {
    if (m_type == Type::DateTime || m_type == Type::Text) {
        // Only datetime and text values are parsed; a failed parse, or any other kind, gives an
        // invalid QDateTime.
        if (const auto dt = parseDateTime(m_text)) {
            return dt->toQDateTime();
        }
    }
    return {};
}

QByteArray Value::toBytes() const {
    if (m_type == Type::Bytes) {
        return m_bytes;
    }
    // Every other kind becomes the UTF-8 of its text, so Null gives empty bytes and Integer 42
    // gives the two bytes "42".
    return toString().toUtf8();
}

QVariant Value::toVariant() const {
    switch (m_type) {
    case Type::Null:
        return {};
    case Type::Integer:
        return QVariant::fromValue(m_int);
    case Type::Real:
        return m_real;
    case Type::Text:
        return m_text;
    case Type::DateTime:
        return toDateTime();
    case Type::Bytes:
        return m_bytes;
    }
    return {};
}

Value Value::fromVariant(const QVariant& v) {
    if (!v.isValid() || v.isNull()) {
        return {};
    }
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::UChar:
        // Every integral type, bool included, becomes Integer, so true is stored as 1.
        return v.toLongLong();
    case QMetaType::Double:
    case QMetaType::Float:
        return v.toDouble();
    case QMetaType::QDateTime:
        return v.toDateTime();
    case QMetaType::QDate:
        // A QDate becomes midnight of that day, through the QDate constructor.
        return v.toDate();
    case QMetaType::QByteArray:
        return v.toByteArray();
    default:
        return v.toString();
    }
}

} // namespace tarvo::db
