#pragma once
// The workbook's shared string table (internal to tarvo_xls): every text cell refers to an entry
// by index, each distinct text is stored once.

#include "biffbuffer.h"

#include <QByteArray>
#include <QStringView>

#include <vector>

namespace tarvo::xls::detail {

class SharedStrings {
public:
    // Index of the text in the table, adding it when new. Counts one reference.
    quint32 indexOf(QStringView text);
    quint32 uniqueCount() const { return quint32(m_offsets.size()); }

    // Writes the SST record, CONTINUE records where it outgrows one record, and EXTSST. Strings
    // are split across records only between characters, never inside a surrogate pair. The
    // buffer must start at the beginning of the workbook stream (EXTSST holds stream positions).
    void write(BiffBuffer& out) const;

private:
    bool entryEquals(quint32 index, QStringView text) const;
    void grow();

    // Entries stored ready to write: character count (2 bytes), flags (1 byte), characters.
    QByteArray m_pool;
    std::vector<quint32> m_offsets;
    std::vector<quint32> m_hashes;
    // Open-addressing table of entry index + 1; 0 marks a free slot.
    std::vector<quint32> m_slots;
    quint32 m_references = 0;
};

} // namespace tarvo::xls::detail
