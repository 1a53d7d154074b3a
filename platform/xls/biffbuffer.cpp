/*
 * Serializes BIFF records as little-endian bytes spread over reserved chunks. begin writes the
 * type and a zero length and remembers where that header sits; end measures the bytes appended
 * since and writes the real length into it, so begin and end must alternate without nesting. A new
 * chunk starts only in startChunkIfFull. patchU32 reaches earlier bytes by absolute position
 * across chunks. Strings carry a flag byte that selects one or two bytes per character.
 */
#include "biffbuffer.h"

#include <algorithm>

namespace tarvo::xls::detail {

void BiffBuffer::begin(quint16 type) {
    Q_ASSERT(m_recordStart < 0);
    m_recordStart = m_bytes.size();
    u16(type);
    u16(0);
}

void BiffBuffer::end() {
    Q_ASSERT(m_recordStart >= 0);
    const int body = recordBodySize();
    Q_ASSERT(body <= MaxRecordBody);
    // The length sits 2 bytes after the header start, behind the type; a 10-byte body becomes 0A
    // 00.
    qToLittleEndian<quint16>(quint16(body), m_bytes.data() + m_recordStart + 2);
    m_recordStart = -1;
}

void BiffBuffer::startChunkIfFull() {
    if (m_bytes.size() < ChunkSize)
        return;
    // m_base adds up the sizes of the full chunks, so an absolute position equals m_base plus the
    // offset inside the current chunk.
    m_base += m_bytes.size();
    m_chunks.append(std::move(m_bytes));
    m_bytes = QByteArray();
    m_bytes.reserve(ChunkCapacity);
}

void BiffBuffer::patchU32(qsizetype position, quint32 v) {
    // Positions in the current chunk are direct; older ones walk the full chunks, subtracting each
    // chunk's size until the position falls inside one.
    if (position >= m_base) {
        qToLittleEndian(v, m_bytes.data() + (position - m_base));
        return;
    }
    for (QByteArray& chunk : m_chunks) {
        if (position < chunk.size()) {
            qToLittleEndian(v, chunk.data() + position);
            return;
        }
        position -= chunk.size();
    }
}

void BiffBuffer::shortString(QStringView text) {
    Q_ASSERT(text.size() <= 255);
    u8(quint8(text.size()));
    characters(text);
}

void BiffBuffer::longString(QStringView text) {
    Q_ASSERT(text.size() <= 0xFFFF);
    u16(quint16(text.size()));
    characters(text);
}

void BiffBuffer::characters(QStringView text) {
    const bool compressed = isCompressible(text);
    // Flag 0 means one byte per character and 1 means UTF-16LE.
    u8(compressed ? 0x00 : 0x01);
    appendCharacters(m_bytes, text, compressed);
}

bool isCompressible(QStringView text) {
    // An empty text counts as compressible.
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x100; });
}

void appendCharacters(QByteArray& out, QStringView text, bool compressed) {
    const qsizetype start = out.size();
    const qsizetype n = text.size();
    // Resizes once: n bytes when compressed, 2n otherwise, so "ab" takes 2 or 4 bytes.
    out.resize(start + (compressed ? n : 2 * n));
    char* dst = out.data() + start;
    const char16_t* src = text.utf16();
    if (compressed) {
        for (qsizetype i = 0; i < n; ++i)
            dst[i] = char(src[i]);
    } else {
        qToLittleEndian<quint16>(src, n, dst);
    }
}

} // namespace tarvo::xls::detail
