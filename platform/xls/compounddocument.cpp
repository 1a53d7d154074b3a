/*
 * Lays out a version-3 compound document with a single stream and writes it in one forward pass:
 * header, stream content padded to whole sectors, FAT sectors, DIFAT sectors, then one directory
 * sector. All sector counts are settled before anything is written, because the FAT must also map
 * its own sectors, the DIFAT and the directory, and the header points at them by index. Content
 * below the mini-stream cutoff is padded up to it so only regular sectors are used. A failing
 * write throws tarvo::Error.
 */
#include "compounddocument.h"

#include "platform/text/error.h"

#include <QIODevice>
#include <QtEndian>

#include <algorithm>
#include <vector>

namespace tarvo::xls::detail {

namespace {

constexpr int SectorSize = 512;
// A 512-byte sector holds 128 four-byte sector ids.
constexpr quint32 EntriesPerSector = SectorSize / 4;
// The header itself lists up to 109 FAT sectors; more need DIFAT sectors.
constexpr quint32 HeaderFatSlots = 109;
constexpr quint32 MiniStreamCutoff = 4096;

// Special FAT values that mark DIFAT, FAT, the end of a chain and free sectors.
constexpr quint32 DifSect = 0xFFFFFFFC;
constexpr quint32 FatSect = 0xFFFFFFFD;
constexpr quint32 EndOfChain = 0xFFFFFFFE;
constexpr quint32 FreeSect = 0xFFFFFFFF;
constexpr quint32 NoStream = 0xFFFFFFFF;

void writeAll(QIODevice& device, const char* data, qint64 size) {
    // device.write may accept only part of the data, so the loop continues from where it stopped;
    // a result of zero or less is a failure.
    while (size > 0) {
        const qint64 written = device.write(data, size);
        if (written <= 0)
            throw tarvo::Error(QStringLiteral("写入文件失败: %1").arg(device.errorString()));
        data += written;
        size -= written;
    }
}

void put32(QByteArray& bytes, int offset, quint32 v) {
    qToLittleEndian(v, bytes.data() + offset);
}

void put16(QByteArray& bytes, int offset, quint16 v) {
    qToLittleEndian(v, bytes.data() + offset);
}

QByteArray sectorOfIds(const quint32* ids, quint32 count) {
    // Filling with 0xFF leaves every unused id as FreeSect.
    QByteArray sector(SectorSize, '\xFF');
    for (quint32 i = 0; i < count; ++i)
        put32(sector, int(4 * i), ids[i]);
    return sector;
}

// One 128-byte directory entry.
void putDirectoryEntry(QByteArray& sector, int index, const QString& name, quint8 type, quint32 child,
                       quint32 start, quint32 size) {
    // Entries are 128 bytes, four to a sector; the name is UTF-16LE and its terminator comes from
    // the zeroed sector.
    const int base = index * 128;
    for (int i = 0; i < name.size(); ++i)
        put16(sector, base + 2 * i, name.at(i).unicode());
    // The name length counts the terminator in bytes: "Root Entry", 10 characters, gives 22.
    put16(sector, base + 0x40, quint16(2 * (name.size() + 1)));
    sector[base + 0x42] = char(type);
    sector[base + 0x43] = 1; // black
    // Left and right siblings are empty; only the child link is set.
    put32(sector, base + 0x44, NoStream);
    put32(sector, base + 0x48, NoStream);
    put32(sector, base + 0x4C, child);
    put32(sector, base + 0x74, start);
    put32(sector, base + 0x78, size);
}

} // namespace

void writeCompoundDocument(QIODevice& device, const QString& streamName, const QList<QByteArray>& parts) {
    Q_ASSERT(streamName.size() < 32);
    qint64 contentSize = 0;
    for (const QByteArray& part : parts)
        contentSize += part.size();
    // E.g. 100 bytes of content give a 4096-byte stream and 5000 bytes stay 5000.
    const qint64 streamSize = std::max<qint64>(contentSize, MiniStreamCutoff);
    if (streamSize > 0x7FFFFE00)
        throw tarvo::Error(QStringLiteral("导出的数据太多, 超出了文件格式的容量"));

    // Sector layout: stream, FAT, DIFAT, directory. The FAT must also map its own sectors and
    // those of the DIFAT, hence the fixed-point search.
    const quint32 streamSectors = quint32((streamSize + SectorSize - 1) / SectorSize);
    // E.g. a 4096-byte stream needs 8 sectors; total 8+1+0+1 = 10 gives needFat 1 and needDifat 0,
    // equal to the guesses, so the loop stops at once.
    quint32 fatSectors = 1;
    quint32 difatSectors = 0;
    for (;;) {
        const quint32 total = streamSectors + fatSectors + difatSectors + 1;
        const quint32 needFat = (total + EntriesPerSector - 1) / EntriesPerSector;
        // Each DIFAT sector lists 127 FAT sectors and keeps its last slot for the link, hence the
        // rounding up by 126 over 127.
        const quint32 needDifat =
            needFat > HeaderFatSlots
                ? (needFat - HeaderFatSlots + EntriesPerSector - 2) / (EntriesPerSector - 1)
                : 0;
        if (needFat == fatSectors && needDifat == difatSectors)
            break;
        fatSectors = needFat;
        difatSectors = needDifat;
    }
    const quint32 firstFat = streamSectors;
    const quint32 firstDifat = firstFat + fatSectors;
    const quint32 directorySector = firstDifat + difatSectors;

    // FAT entries beyond the last used sector stay FreeSect.
    std::vector<quint32> fat(size_t(fatSectors) * EntriesPerSector, FreeSect);
    for (quint32 s = 0; s < streamSectors; ++s)
        fat[s] = s + 1 < streamSectors ? s + 1 : EndOfChain;
    for (quint32 s = 0; s < fatSectors; ++s)
        fat[firstFat + s] = FatSect;
    for (quint32 s = 0; s < difatSectors; ++s)
        fat[firstDifat + s] = DifSect;
    fat[directorySector] = EndOfChain;

    QByteArray header(SectorSize, '\0');
    static const unsigned char signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::copy(signature, signature + 8, header.begin());
    put16(header, 0x18, 0x003E); // minor version
    put16(header, 0x1A, 0x0003); // major version 3
    put16(header, 0x1C, 0xFFFE); // little-endian
    put16(header, 0x1E, 9);      // 2^9 = 512-byte sectors
    put16(header, 0x20, 6);      // 2^6 = 64-byte mini sectors
    put32(header, 0x2C, fatSectors);
    put32(header, 0x30, directorySector);
    put32(header, 0x38, MiniStreamCutoff);
    // Offset 0x3C holds the first mini FAT sector, of which there is none.
    put32(header, 0x3C, EndOfChain); // no mini FAT
    put32(header, 0x44, difatSectors ? firstDifat : EndOfChain);
    put32(header, 0x48, difatSectors);
    for (quint32 i = 0; i < HeaderFatSlots; ++i)
        put32(header, int(0x4C + 4 * i), i < fatSectors ? firstFat + i : FreeSect);
    writeAll(device, header.constData(), header.size());

    for (const QByteArray& part : parts)
        writeAll(device, part.constData(), part.size());
    // Pads to the sector boundary: 5000 bytes in 10 sectors get 120 zero bytes, 100 bytes in 8
    // sectors get 3996.
    const QByteArray padding(int(qint64(streamSectors) * SectorSize - contentSize), '\0');
    writeAll(device, padding.constData(), padding.size());

    for (quint32 s = 0; s < fatSectors; ++s) {
        const QByteArray sector = sectorOfIds(fat.data() + size_t(s) * EntriesPerSector, EntriesPerSector);
        writeAll(device, sector.constData(), sector.size());
    }
    // Each DIFAT sector lists the next 127 FAT sectors and links to the next DIFAT sector.
    for (quint32 d = 0; d < difatSectors; ++d) {
        std::vector<quint32> ids(EntriesPerSector, FreeSect);
        for (quint32 i = 0; i < EntriesPerSector - 1; ++i) {
            // Numbering continues after the 109 FAT sectors already named in the header, 127 per
            // DIFAT sector.
            const quint32 fatIndex = HeaderFatSlots + d * (EntriesPerSector - 1) + i;
            if (fatIndex < fatSectors)
                ids[i] = firstFat + fatIndex;
        }
        ids.back() = d + 1 < difatSectors ? firstDifat + d + 1 : EndOfChain;
        const QByteArray sector = sectorOfIds(ids.data(), EntriesPerSector);
        writeAll(device, sector.constData(), sector.size());
    }

    QByteArray directory(SectorSize, '\0');
    // All four entries first get empty sibling and child links, so entries 2 and 3 stay unused.
    for (int i = 0; i < 4; ++i) {
        put32(directory, i * 128 + 0x44, NoStream);
        put32(directory, i * 128 + 0x48, NoStream);
        put32(directory, i * 128 + 0x4C, NoStream);
    }
    // The root entry has type 5 and child 1; its start is EndOfChain because there is no mini
    // stream.
    putDirectoryEntry(directory, 0, QStringLiteral("Root Entry"), 5, 1, EndOfChain, 0);
    // The stream entry, type 2, starts at sector 0 and records the padded size, not contentSize.
    putDirectoryEntry(directory, 1, streamName, 2, NoStream, 0, quint32(streamSize));
    writeAll(device, directory.constData(), directory.size());
}

} // namespace tarvo::xls::detail
