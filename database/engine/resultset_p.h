#pragma once
// Storage of a ResultSet: one type byte and one offset per cell, all payloads in one byte buffer
// (integers and reals as 8 bytes, texts as UTF-8, bytes as they are). A payload ends where the
// next cell's begins.

#include "resultset.h"

#include <QStringList>

#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

namespace tarvo::db {

// A growable array of plain values on malloc/realloc: large blocks grow by remapping, without a
// copy, and unused capacity is never touched.
template <typename T> class RawArray {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    RawArray() = default;
    RawArray(const RawArray&) = delete;
    RawArray& operator=(const RawArray&) = delete;
    ~RawArray() { std::free(m_data); }

    qsizetype size() const { return m_size; }
    qsizetype capacity() const { return m_capacity; }
    const T* data() const { return m_data; }
    const T& operator[](qsizetype i) const { return m_data[i]; }

    T* grow(qsizetype n) { // appends n uninitialised elements, returns the first
        if (m_size + n > m_capacity) {
            reserve(std::max(m_size + n, m_capacity + m_capacity / 2 + 64));
        }
        T* p = m_data + m_size;
        m_size += n;
        return p;
    }
    void append(const T& v) { *grow(1) = v; }
    void shrinkToFit() {
        if (m_capacity > m_size && m_size > 0) {
            reserve(m_size, true);
        }
    }

private:
    void reserve(qsizetype n, bool exact = false) {
        if (!exact && n <= m_capacity) {
            return;
        }
        void* p = std::realloc(m_data, size_t(n) * sizeof(T));
        if (!p) {
            throw std::bad_alloc();
        }
        m_data = static_cast<T*>(p);
        m_capacity = n;
    }

    T* m_data = nullptr;
    qsizetype m_size = 0;
    qsizetype m_capacity = 0;
};

struct ResultSet::Data {
    QStringList names;
    int columns = 0;
    int rows = 0;
    RawArray<quint8> types;
    RawArray<quint32> offsets;
    RawArray<char> bytes;

    qsizetype cell(int row, int column) const;
    const char* payload(qsizetype cell, qsizetype* length) const {
        const qsizetype begin = offsets[cell];
        const qsizetype end = cell + 1 < offsets.size() ? qsizetype(offsets[cell + 1]) : bytes.size();
        *length = end - begin;
        return bytes.data() + begin;
    }
};

// Builds a ResultSet row by row, cell by cell.
class ResultSetBuilder {
public:
    explicit ResultSetBuilder(QStringList names);
    void addNull() { start(Value::Type::Null); }
    void addInteger(qint64 v) { std::memcpy(start(Value::Type::Integer, 8), &v, 8); }
    void addReal(double v) { std::memcpy(start(Value::Type::Real, 8), &v, 8); }
    void addText(const char* utf8, qsizetype length, Value::Type type = Value::Type::Text) {
        if (length > 0) {
            std::memcpy(start(type, length), utf8, size_t(length));
        } else {
            start(type);
        }
    }
    void addBytes(const void* data, qsizetype length) {
        if (length > 0) {
            std::memcpy(start(Value::Type::Bytes, length), data, size_t(length));
        } else {
            start(Value::Type::Bytes);
        }
    }
    void addValue(const Value& v);
    ResultSet finish();

private:
    char* start(Value::Type type, qsizetype payload = 0);
    std::shared_ptr<ResultSet::Data> m_d;
};

} // namespace tarvo::db
