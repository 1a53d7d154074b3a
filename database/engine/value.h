#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>

#include <cstdint>

namespace tarvo::db {

// A typed database value: null, integer, real, text, datetime or bytes.
class Value {
public:
    enum class Type : std::uint8_t { Null, Integer, Real, Text, DateTime, Bytes };

    Value() = default;
    Value(std::nullptr_t) {}
    Value(int v)
        : m_type(Type::Integer)
        , m_int(v) {}
    Value(qint64 v)
        : m_type(Type::Integer)
        , m_int(v) {}
    Value(double v)
        : m_type(Type::Real)
        , m_real(v) {}
    Value(const QString& v)
        : m_type(Type::Text)
        , m_text(v) {}
    Value(const char* v)
        : m_type(Type::Text)
        , m_text(QString::fromUtf8(v)) {}
    Value(const QDateTime& v);
    Value(const QDate& v); // midnight of the day
    Value(const QByteArray& v)
        : m_type(Type::Bytes)
        , m_bytes(v) {}

    Type type() const { return m_type; }
    bool isNull() const { return m_type == Type::Null; }

    // Conversions follow the database: text "12" reads as 12, a datetime reads as its text
    // "yyyy-MM-dd HH:mm:ss.zzz" (a local time), null reads as 0 / empty.
    qint64 toInt64() const;
    int toInt() const { return static_cast<int>(toInt64()); }
    double toDouble() const;
    QString toString() const;
    QDateTime toDateTime() const;
    QByteArray toBytes() const;
    bool toBool() const { return toInt64() != 0; }
    QVariant toVariant() const;
    static Value fromVariant(const QVariant& v);
    // A datetime from its stored text "yyyy-MM-dd HH:mm:ss.zzz" (taken as it is).
    static Value storedDateTime(QString text);

private:
    Type m_type = Type::Null;
    qint64 m_int = 0;
    double m_real = 0;
    QString m_text; // also a datetime, in its stored form
    QByteArray m_bytes;
};

} // namespace tarvo::db
