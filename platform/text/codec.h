#pragma once

#include <QByteArray>
#include <QString>

// Conversions between QString and the Chinese code pages, done with the C library's iconv.
// Inside the program all text is QString; bytes in these code pages matter only for pinyin
// initials, byte-counted field cuts, password encoding and files carried over from old installations.
namespace tarvo {

// GBK (code page 936). A character that GBK cannot hold becomes '?'.
QByteArray toGbk(const QString& text);
// An invalid or truncated byte sequence becomes U+FFFD; decoding then goes on with the next byte.
QString fromGbk(const QByteArray& bytes);

// GB18030 holds every Unicode character; for GBK characters its bytes equal the GBK bytes.
QByteArray toGb18030(const QString& text);
QString fromGb18030(const QByteArray& bytes);

// Whether a single character (one code point, given as one or two UTF-16 units) exists in GBK.
bool isGbkCharacter(const QString& character);

bool isValidUtf8(const QByteArray& bytes);

// Text of a local file: UTF-8 when the bytes are valid UTF-8 (a leading byte order mark is dropped),
// otherwise GB18030, so files written by an old installation still read correctly.
QString decodeLocalText(const QByteArray& bytes);

} // namespace tarvo
