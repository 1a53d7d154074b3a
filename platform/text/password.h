#pragma once

#include <QString>
#include <QtGlobal>

// One-way password encoding. Each byte of the text (GBK; characters outside GBK take their
// GB18030 bytes, so no two texts share their bytes) is XORed with a 16-bit running key and
// written in decimal; the key then moves on: k = ((k + i) * M + A - i) mod 65536 for byte i
// (counted from 1). The result holds decimal digits only.
namespace tarvo {

inline constexpr quint16 PasswordKey = 27183;
inline constexpr quint16 EncryptMultiplier = 40503;
inline constexpr quint16 EncryptAddend = 9973;

// The byte counter is 8 bits wide: a text of more than 255 bytes is refused with tarvo::Error.
// The empty text gives the empty text.
QString Encrypt(const QString& text, quint16 key);

// Encrypt with PasswordKey: what login and account maintenance store and compare.
QString EncryptPassword(const QString& text);

} // namespace tarvo
