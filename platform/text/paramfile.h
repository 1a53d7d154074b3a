#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>

// The enciphered parameter file (Sys.dll): the plain text "Name=Value" lines, every byte XORed with
// a fixed 15-byte key (repeated from the first byte), followed by a fixed 4-byte tag.
//
// The functions work on the whole file held in a QByteArray (the in-memory stream); there is no
// stream position to reset. Plain text is written in UTF-8 with CR LF line ends and read as UTF-8,
// or as GB18030 when its bytes are not valid UTF-8 (files of old installations).
//
// A line belongs to a name when the text before its first "=" (the whole line when it has none),
// trimmed, equals the name case-insensitively. Matching on the whole name rather than on any line
// that contains it keeps values intact that happen to contain another name (a server called "pwdhost").
namespace tarvo {

inline constexpr std::array<std::uint8_t, 15> ParamFileKey{0x5A, 0xC3, 0x17, 0x9E, 0x4D, 0xB2, 0x68, 0xF1,
                                                           0x2B, 0x86, 0x3E, 0xD9, 0x74, 0xA5, 0x0F};
inline constexpr std::array<std::uint8_t, 4> ParamFileTag{0x54, 0x56, 0xD5, 0x1A};

// Whether the data ends with the tag; false for anything shorter than the tag.
bool HasParamFileTag(const QByteArray& data);
// XORs every byte in place with the key byte at the same position modulo the key length.
void XorParamStream(QByteArray& data, const QByteArray& key);
// Plain text -> file bytes: XOR with ParamFileKey, then the tag appended.
void EncodeParamFile(QByteArray& data);
// File bytes -> plain text: tag removed, XOR with ParamFileKey. Returns false and leaves data as it
// was when it does not end with the tag.
bool DecodeParamFile(QByteArray& data);

// Everything after the first "=" of the first line of that name, untrimmed; empty when there is
// no such line or it has no "=".
QString GetParamValue(const QByteArray& plain, const QString& name);
// New plain text: the lines of plain (none when empty), the first line of that name replaced by
// the trimmed name, "=" and value, or that line appended when there is none. Every line ends in CR LF.
// Throws tarvo::Error when name or value holds a line break.
QByteArray SetParamValue(const QByteArray& plain, const QString& name, const QString& value);

// The connection parameters of Sys.dll.
struct SysParams {
    QString dbServer; // DBServer
    QString dbName;   // DBName
    QString pwd;      // PWD
};

enum class ParamFileStatus { Ok, Missing, Malformed };

// Reads path. Missing: no such file; Malformed: no tag (including files shorter than the tag).
// The three values are returned as read (untrimmed). Throws tarvo::Error when the file exists but
// cannot be read.
ParamFileStatus ReadSysParams(const QString& path, SysParams& params);
// Writes the three values (as given, in the order DBServer, DBName, PWD for a new file) to path,
// keeping all other lines of an existing tagged file in place; a file without the tag is not reused.
// The file is replaced atomically and readable by its owner only (and the group where the
// program folder is group-shared). Throws tarvo::Error when it cannot be written.
void WriteSysParams(const QString& path, const SysParams& params);

} // namespace tarvo
