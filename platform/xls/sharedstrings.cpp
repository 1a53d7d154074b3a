/*
 * Collects distinct strings for the SST record. indexOf gives one stable index per distinct text
 * and stores each new text once in a byte pool already in SST form: character count, flag and
 * characters. Lookup runs through an open-addressing table whose slots hold index plus one, with 0
 * for empty, beside parallel vectors of pool offsets and hashes. write emits the pool as an SST
 * record followed by CONTINUE records, splitting strings where a record fills, and then an EXTSST
 * index; its totals reflect the indexOf calls made so far.
 */
#include "sharedstrings.h"

#include <QChar>
#include <QHashFunctions>

#include <algorithm>
#include <cstring>

namespace tarvo::xls::detail {

namespace {

quint16 unitAt(const char* characters, int index) {
    return qFromLittleEndian<quint16>(characters + 2 * index);
}

} // namespace

quint32 SharedStrings::indexOf(QStringView text) {
    // Each call counts, duplicates included; the total goes into the SST header.
    ++m_references;
    // Keeps the table at most half full so probing always finds an empty slot; the first call
    // grows it from empty to 1024 slots, and at 1024 slots the 512th string triggers doubling.
    if ((m_offsets.size() + 1) * 2 > m_slots.size())
        grow();
    const quint32 hash = quint32(qHash(text));
    const size_t mask = m_slots.size() - 1;
    // Linear probing; the mask works because grow keeps the size a power of two.
    for (size_t s = hash & mask;; s = (s + 1) & mask) {
        const quint32 slot = m_slots[s];
        if (slot == 0) {
            const quint32 index = quint32(m_offsets.size());
            m_offsets.push_back(quint32(m_pool.size()));
            m_hashes.push_back(hash);
            m_slots[s] = index + 1;
            const bool compressed = isCompressible(text);
            // The count is 16-bit little-endian, followed by the flag byte.
            const char head[3] = {char(text.size() & 0xFF), char(text.size() >> 8), char(compressed ? 0 : 1)};
            m_pool.append(head, 3);
            appendCharacters(m_pool, text, compressed);
            return index;
        }
        // Hashes are compared first so the byte comparison runs only on likely matches.
        if (m_hashes[slot - 1] == hash && entryEquals(slot - 1, text))
            return slot - 1;
    }
}

bool SharedStrings::entryEquals(quint32 index, QStringView text) const {
    const char* entry = m_pool.constData() + m_offsets[index];
    const qsizetype count = qFromLittleEndian<quint16>(entry);
    if (count != text.size())
        return false;
    const char* characters = entry + 3;
    const char16_t* units = text.utf16();
    if ((entry[2] & 1) == 0) {
        for (qsizetype i = 0; i < count; ++i) {
            if (units[i] != quint8(characters[i]))
                return false;
        }
        return true;
    }
    for (qsizetype i = 0; i < count; ++i) {
        if (units[i] != unitAt(characters, int(i)))
            return false;
    }
    return true;
}

void SharedStrings::grow() {
    // Rebuilds from the stored hashes, without rehashing any text.
    const size_t size = std::max<size_t>(1024, m_slots.size() * 2);
    m_slots.assign(size, 0);
    const size_t mask = size - 1;
    for (quint32 i = 0; i < m_hashes.size(); ++i) {
        size_t s = m_hashes[i] & mask;
        while (m_slots[s] != 0)
            s = (s + 1) & mask;
        m_slots[s] = i + 1;
    }
}

void SharedStrings::write(BiffBuffer& out) const {
    const quint32 count = uniqueCount();
    // EXTSST holds at most 128 buckets; a bucket covers at least 8 strings.
    const quint32 perBucket = std::max<quint32>(8, (count + 127) / 128);
    struct Bucket {
        quint32 streamPosition;
        quint16 recordOffset;
    };
    std::vector<Bucket> buckets;

    out.begin(record::Sst);
    out.u32(m_references);
    out.u32(count);
    for (quint32 i = 0; i < count; ++i) {
        const char* entry = m_pool.constData() + m_offsets[i];
        int left = qFromLittleEndian<quint16>(entry);
        const bool wide = (entry[2] & 1) != 0;
        const int unitSize = wide ? 2 : 1;
        // The 3-byte string header never splits and carries at least one character with it.
        if (out.recordSpaceLeft() < 3 + (left > 0 ? unitSize : 0)) {
            out.end();
            out.begin(record::Continue);
        }
        if (i % perBucket == 0)
            buckets.push_back({quint32(out.size()), quint16(out.size() - out.recordStart())});
        out.raw(entry, 3);
        const char* characters = entry + 3;
        while (left > 0) {
            int fit = std::min(left, out.recordSpaceLeft() / unitSize);
            // A surrogate pair is never split: its high half moves to the next record.
            if (wide && fit > 0 && fit < left && QChar::isHighSurrogate(unitAt(characters, fit - 1)))
                --fit;
            if (fit == 0) {
                // The rest continues in a new record that starts with the compression flag.
                out.end();
                out.begin(record::Continue);
                out.u8(wide ? 1 : 0);
                continue;
            }
            out.raw(characters, qsizetype(fit) * unitSize);
            characters += qsizetype(fit) * unitSize;
            left -= fit;
        }
    }
    out.end();

    out.begin(record::ExtSst);
    // Strings per bucket, then 8 bytes per bucket: position, offset and a zero reserved field.
    out.u16(quint16(perBucket));
    for (const Bucket& b : buckets) {
        out.u32(b.streamPosition);
        out.u16(b.recordOffset);
        out.u16(0);
    }
    out.end();
}

} // namespace tarvo::xls::detail
