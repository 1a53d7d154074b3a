/*
 * Sorts row numbers by reading each value once, choosing one mode for the whole column and
 * reducing each value to a 64-bit key. Any QString puts the column in text mode. Otherwise
 * all-numeric values get number keys, all dates get date keys, and anything else falls back to
 * QVariant::compare. Text keys are the first eight bytes of textSortKey, and the whole sort key is
 * kept to break ties. Nulls come first ascending and last descending, and the row number breaks
 * any remaining ties.
 */
#include "sortorder.h"

#include "platform/text/textorder.h"

#include <QDateTime>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <numeric>

namespace tarvo::widgets {

namespace {

// The first eight bytes, big-endian, zero-padded: ordering the numbers orders the prefixes.
quint64 prefixOf(const QByteArray& key) {
    // "ab" gives 0x6162000000000000. Shorter keys are padded with zeros, so a prefix ties with a
    // longer text and the whole-key compare decides.
    std::array<uchar, 8> b{};
    std::memcpy(b.data(), key.constData(), size_t(std::min<qsizetype>(8, key.size())));
    quint64 v = 0;
    for (uchar c : b)
        v = v << 8 | c;
    return v;
}

// Order-keeping maps of numbers onto unsigned integers.
quint64 keyOf(double d) {
    if (d == 0)
        d = 0; // -0 sorts with 0
    const quint64 bits = std::bit_cast<quint64>(d);
    // Positives get the sign bit set and negatives have every bit inverted. So -1.0 (0xBFF0…) maps
    // to 0x400F…F, below 0.0's 0x8000…0 and 1.0's 0xBFF0…0.
    return bits & (quint64(1) << 63) ? ~bits : bits | (quint64(1) << 63);
}
quint64 keyOf(qint64 v) {
    // Flipping the sign bit maps -1 to 0x7FFF…F and 0 to 0x8000…0.
    return quint64(v) ^ (quint64(1) << 63);
}

bool isNumber(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

struct Entry {
    quint64 key;
    int row;
    bool null;
};

} // namespace

std::vector<int> sortedOrder(int count, const std::function<QVariant(int)>& value, bool descending) {
    // Each value is fetched once and stored, because two passes read it.
    std::vector<QVariant> values(static_cast<size_t>(count));
    bool text = false, numbers = true, dates = true;
    for (int row = 0; row < count; ++row) {
        QVariant& v = values[size_t(row)];
        v = value(row);
        if (v.isNull())
            continue;
        const int type = v.typeId();
        text = text || type == QMetaType::QString;
        numbers = numbers && isNumber(v);
        dates = dates && (type == QMetaType::QDateTime || type == QMetaType::QDate);
    }
    // Mixed kinds with no text, such as numbers with dates, leave all three flags false; zero rows
    // count as numbers.
    const bool other = !text && !numbers && !dates;
    // Texts keep their whole keys for the rows whose prefixes tie.
    std::vector<QByteArray> texts(text ? static_cast<size_t>(count) : 0);
    std::vector<Entry> entries(static_cast<size_t>(count));
    for (int row = 0; row < count; ++row) {
        const QVariant& v = values[size_t(row)];
        Entry& e = entries[size_t(row)];
        e.row = row;
        e.null = v.isNull();
        if (e.null || other) {
            e.key = 0;
        } else if (text) {
            texts[size_t(row)] = tarvo::textSortKey(v.toString());
            e.key = prefixOf(texts[size_t(row)]);
        } else if (numbers) {
            e.key = keyOf(v.toDouble());
        } else {
            const QDateTime dt = v.toDateTime();
            // Milliseconds counted from the Julian day origin, so one day later adds 86,400,000.
            e.key = keyOf(dt.date().toJulianDay() * 86400000 + dt.time().msecsSinceStartOfDay());
        }
    }
    // Values are kept only for the fallback compare; the other modes free them before sorting.
    if (!other)
        values = {};
    // -1, 0, 1 as the values of a and b compare, whatever the direction.
    const auto compare = [&](const Entry& a, const Entry& b) {
        // Nulls compare below everything, so ascending order puts them first and descending order
        // last.
        if (a.null != b.null)
            return a.null ? -1 : 1;
        if (a.null)
            return 0;
        if (a.key != b.key)
            return a.key < b.key ? -1 : 1;
        if (text) {
            const QByteArray& x = texts[size_t(a.row)];
            const QByteArray& y = texts[size_t(b.row)];
            return x < y ? -1 : y < x ? 1 : 0;
        }
        if (other) {
            const QPartialOrdering o = QVariant::compare(values[size_t(a.row)], values[size_t(b.row)]);
            return o == QPartialOrdering::Less ? -1 : o == QPartialOrdering::Greater ? 1 : 0;
        }
        return 0;
    };
    // The row-number tie-break makes std::sort behave like a stable sort.
    std::sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
        const int c = compare(a, b);
        if (c != 0)
            return descending ? c > 0 : c < 0;
        return a.row < b.row; // equal values keep their order
    });
    std::vector<int> order(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        order[size_t(i)] = entries[size_t(i)].row;
    return order;
}

} // namespace tarvo::widgets
