/*
 * Builds and parses SMPP 3.4 PDUs as plain byte strings. encode puts the 16-byte big-endian header
 * (length, command, status, sequence) in front of a body, and lengthOf and decode read it back
 * from a buffer the caller has already checked. The body builders write C-octet strings and
 * single-byte fields in the order bind_transmitter and submit_sm lay them out. submitBodies splits
 * UTF-16BE text into one plain submit_sm or into numbered concatenated parts, each built by
 * submitBody, so the short_message field never exceeds 140 bytes.
 */
#include "pdu.h"

#include <algorithm>

namespace sms::pdu {

namespace {

// Writes the value big-endian, most significant byte first: 0x00000004 becomes 00 00 00 04.
void putU32(std::string& out, std::uint32_t v) {
    out += char(v >> 24);
    out += char(v >> 16);
    out += char(v >> 8);
    out += char(v);
}

std::uint32_t getU32(const char* p) {
    // Reads through unsigned char so bytes of 0x80 and above are not sign-extended into the high
    // bits.
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return std::uint32_t(u[0]) << 24 | std::uint32_t(u[1]) << 16 | std::uint32_t(u[2]) << 8 | u[3];
}

void putCString(std::string& out, const std::string& text) {
    // Text after an embedded NUL is dropped, because the field ends at its first NUL on the wire;
    // an empty text gives the single NUL byte.
    out += text.substr(0, text.find('\0'));
    out += '\0';
}

bool isHighSurrogate(const std::string& utf16be, std::size_t unit) {
    // Looks only at the first, high byte of the big-endian unit: 0xD8 to 0xDB starts a surrogate
    // pair.
    const auto high = static_cast<unsigned char>(utf16be[unit * 2]);
    return high >= 0xD8 && high <= 0xDB;
}

std::string submitBody(const std::string& destination, const std::string& shortMessage, bool withHeader) {
    std::string body;
    putCString(body, "");                   // service_type
    body += '\0';                           // source_addr_ton
    body += '\0';                           // source_addr_npi
    putCString(body, "");                   // source_addr: the gateway's own
    body += '\0';                           // dest_addr_ton: unknown
    body += '\1';                           // dest_addr_npi: ISDN (E.164)
    putCString(body, destination);          // destination_addr
    body += char(withHeader ? 0x40 : 0x00); // esm_class: UDH indicator
    body += '\0';                           // protocol_id
    body += '\0';                           // priority_flag
    putCString(body, "");                   // schedule_delivery_time: now
    putCString(body, "");                   // validity_period: the gateway's default
    body += '\0';                           // registered_delivery
    body += '\0';                           // replace_if_present_flag
    body += '\x08';                         // data_coding: UCS-2
    body += '\0';                           // sm_default_msg_id
    // Both callers keep this within 140: a single message is at most 70 units (140 bytes), and a
    // part is 6 header bytes plus at most 67 units (140 bytes).
    body += char(shortMessage.size());      // sm_length (at most 140)
    body += shortMessage;
    return body;
}

} // namespace

std::string encode(const Pdu& pdu) {
    std::string out;
    out.reserve(HeaderLength + pdu.body.size());
    // command_length counts the header too, so a 10-byte body gives 26.
    putU32(out, std::uint32_t(HeaderLength + pdu.body.size()));
    putU32(out, pdu.command);
    putU32(out, pdu.status);
    putU32(out, pdu.sequence);
    return out + pdu.body;
}

std::uint32_t lengthOf(const char* header) {
    return getU32(header);
}

// Expects a length of at least HeaderLength and that many bytes at data; the length field itself
// is not kept in the Pdu.
Pdu decode(const char* data, std::uint32_t length) {
    Pdu pdu;
    pdu.command = getU32(data + 4);
    pdu.status = getU32(data + 8);
    pdu.sequence = getU32(data + 12);
    pdu.body.assign(data + HeaderLength, length - HeaderLength);
    return pdu;
}

std::string bindTransmitterBody(const std::string& systemId, const std::string& password,
                                const std::string& systemType) {
    std::string body;
    putCString(body, systemId);
    putCString(body, password);
    putCString(body, systemType);
    body += '\x34';       // interface_version 3.4
    body += '\0';         // addr_ton
    body += '\0';         // addr_npi
    putCString(body, ""); // address_range
    return body;
}

std::vector<std::string> submitBodies(const std::string& destination, const std::string& utf16be,
                                      std::uint8_t reference) {
    const std::size_t units = utf16be.size() / 2;
    if (units <= SingleUnits)
        return {submitBody(destination, utf16be, false)};
    std::vector<std::size_t> starts;
    // Each part takes up to 67 units, one less when its last unit would be a high surrogate, so
    // the pair stays together. For example, 150 units give starts 0, 67 and 134 and parts of 67,
    // 67 and 16 units; if unit 66 were a high surrogate, the first part would end at 66 instead.
    for (std::size_t start = 0; start < units;) {
        starts.push_back(start);
        std::size_t end = std::min(units, start + PartUnits);
        if (end < units && isHighSurrogate(utf16be, end - 1))
            --end;
        start = end;
    }
    // The part count and number are single bytes, so a text needing more than 255 parts is refused
    // with an empty result.
    if (starts.size() > MaxParts)
        return {};
    std::vector<std::string> bodies;
    for (std::size_t i = 0; i < starts.size(); ++i) {
        const std::size_t end = i + 1 < starts.size() ? starts[i + 1] : units;
        // The user data header: 05 is its length, 00 marks concatenation with an 8-bit reference,
        // and 03 is that element's length; then come the reference, the part count and this part's
        // number counted from 1.
        std::string message = {'\x05', '\x00', '\x03', char(reference), char(starts.size()), char(i + 1)};
        message += utf16be.substr(starts[i] * 2, (end - starts[i]) * 2);
        bodies.push_back(submitBody(destination, message, true));
    }
    return bodies;
}

std::string leadingCString(const std::string& body) {
    // Without a NUL, the whole body is returned.
    return body.substr(0, body.find('\0'));
}

} // namespace sms::pdu
