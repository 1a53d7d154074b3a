#pragma once
// Little-endian record writer for the BIFF8 workbook stream (internal to tarvo_xls).

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>
#include <QtEndian>

#include <cstring>

namespace tarvo::xls::detail {

// Largest record body; longer data continues in CONTINUE records.
inline constexpr int MaxRecordBody = 8224;

namespace record {
inline constexpr quint16 Bof = 0x0809;
inline constexpr quint16 Eof = 0x000A;
inline constexpr quint16 Continue = 0x003C;
inline constexpr quint16 CodePage = 0x0042;
inline constexpr quint16 Window1 = 0x003D;
inline constexpr quint16 DateMode = 0x0022;
inline constexpr quint16 Font = 0x0031;
inline constexpr quint16 Format = 0x041E;
inline constexpr quint16 Xf = 0x00E0;
inline constexpr quint16 Style = 0x0293;
inline constexpr quint16 BoundSheet = 0x0085;
inline constexpr quint16 Sst = 0x00FC;
inline constexpr quint16 ExtSst = 0x00FF;
inline constexpr quint16 ColInfo = 0x007D;
inline constexpr quint16 Dimensions = 0x0200;
inline constexpr quint16 Number = 0x0203;
inline constexpr quint16 LabelSst = 0x00FD;
inline constexpr quint16 Blank = 0x0201;
inline constexpr quint16 Window2 = 0x023E;
} // namespace record

// Bytes are kept in chunks of about 1 MB that are never reallocated, so a large sheet costs its
// own size in memory and no more. A record never straddles two chunks.
class BiffBuffer {
public:
    BiffBuffer() { m_bytes.reserve(ChunkCapacity); }

    // The content, as consecutive pieces.
    QList<QByteArray> chunks() const { return m_chunks + QList<QByteArray>{m_bytes}; }
    qsizetype size() const { return m_base + m_bytes.size(); }

    // Opens a record; its length is filled in by end().
    void begin(quint16 type);
    void end();
    // Bytes written into the open record so far, header excluded.
    int recordBodySize() const { return int(m_bytes.size() - m_recordStart - 4); }
    int recordSpaceLeft() const { return MaxRecordBody - recordBodySize(); }
    // Position of the open record's header inside the buffer.
    qsizetype recordStart() const { return m_base + m_recordStart; }

    void u8(quint8 v) { m_bytes.append(char(v)); }
    void u16(quint16 v) { append<quint16>(v); }
    void u32(quint32 v) { append<quint32>(v); }
    void f64(double v) {
        quint64 bits;
        std::memcpy(&bits, &v, sizeof bits);
        append<quint64>(bits);
    }
    void raw(const char* data, qsizetype size) { m_bytes.append(data, size); }
    void zeros(int count) { m_bytes.append(count, '\0'); }
    // Overwrites 4 bytes written earlier, at a position as given by size().
    void patchU32(qsizetype position, quint32 v);

    // Unicode strings with a 1-byte (short) or 2-byte character count and the compression flag;
    // characters are stored as single bytes when every one of them is below U+0100.
    void shortString(QStringView text);
    void longString(QStringView text);

    // A whole record with a fixed-size body, written in one go (cells).
    template <int BodySize> void fixedRecord(quint16 type, const unsigned char (&body)[BodySize]) {
        startChunkIfFull();
        unsigned char head[4];
        qToLittleEndian<quint16>(type, head);
        qToLittleEndian<quint16>(BodySize, head + 2);
        m_bytes.append(reinterpret_cast<const char*>(head), 4);
        m_bytes.append(reinterpret_cast<const char*>(body), BodySize);
    }

private:
    template <typename T> void append(T v) {
        unsigned char le[sizeof(T)];
        qToLittleEndian<T>(v, le);
        m_bytes.append(reinterpret_cast<const char*>(le), sizeof(T));
    }
    void characters(QStringView text);
    void startChunkIfFull();

    static constexpr qsizetype ChunkSize = 1 << 20;
    static constexpr qsizetype ChunkCapacity = ChunkSize + 4 + MaxRecordBody;

    QList<QByteArray> m_chunks; // full chunks
    QByteArray m_bytes;         // the chunk being filled
    qsizetype m_base = 0;       // size of the full chunks
    qsizetype m_recordStart = -1;
};

// True when every UTF-16 unit fits one byte, so the text can be stored compressed.
bool isCompressible(QStringView text);
// Appends text as compressed bytes or UTF-16LE units.
void appendCharacters(QByteArray& out, QStringView text, bool compressed);

} // namespace tarvo::xls::detail
