#pragma once
// SMPP 3.4 protocol data units as the SMS library sends and reads them (internal to libSmsSdk.so:
// plain C++, no Qt).

#include <cstdint>
#include <string>
#include <vector>

namespace sms::pdu {

namespace command {
inline constexpr std::uint32_t GenericNack = 0x80000000;
inline constexpr std::uint32_t BindTransmitter = 0x00000002;
inline constexpr std::uint32_t SubmitSm = 0x00000004;
inline constexpr std::uint32_t Unbind = 0x00000006;
inline constexpr std::uint32_t EnquireLink = 0x00000015;
inline constexpr std::uint32_t ResponseBit = 0x80000000;
} // namespace command

namespace status {
inline constexpr std::uint32_t Ok = 0x00;
inline constexpr std::uint32_t InvalidCommandId = 0x03;
inline constexpr std::uint32_t AlreadyBound = 0x05;
inline constexpr std::uint32_t Throttled = 0x58;
} // namespace status

inline constexpr std::uint32_t HeaderLength = 16;
// Longest PDU accepted from a gateway; a longer length field means a garbled stream.
inline constexpr std::uint32_t MaxLength = 64 * 1024;

// UTF-16 units of a message that fits one short message, and of each part of a longer one (the
// 6-byte concatenation header takes the room of 3 units).
inline constexpr std::size_t SingleUnits = 70;
inline constexpr std::size_t PartUnits = 67;
inline constexpr std::size_t MaxParts = 255;

struct Pdu {
    std::uint32_t command = 0;
    std::uint32_t status = 0;
    std::uint32_t sequence = 0;
    std::string body;
};

// Header and body as sent on the wire.
std::string encode(const Pdu& pdu);
// Reads the length field of a header (at least 16 bytes available).
std::uint32_t lengthOf(const char* header);
// A whole PDU of that length.
Pdu decode(const char* data, std::uint32_t length);

std::string bindTransmitterBody(const std::string& systemId, const std::string& password,
                                const std::string& systemType);

// submit_sm bodies for a text given as UTF-16BE bytes: one without a user data header when it
// fits, otherwise parts with the concatenation header (reference, total, number) that never split
// a surrogate pair. Empty when the text needs more than MaxParts parts.
std::vector<std::string> submitBodies(const std::string& destination, const std::string& utf16be,
                                      std::uint8_t reference);

// The C-octet string at the start of a body (the message id of submit_sm_resp).
std::string leadingCString(const std::string& body);

} // namespace sms::pdu
