#pragma once

#include <QByteArray>
#include <QString>

namespace tarvo {

// Pinyin initials over GB2312 bytes, by the zone table of the first-level characters (zones 16 to 55,
// ordered by reading). Walking the bytes: when the current byte or the one after it (0 at the end) is
// below 0xA0, the current byte is copied unchanged and the walk moves one byte on; otherwise the pair's
// zone-position number (zone * 100 + position) gives a capital, or nothing when no range holds it
// (second-level characters, full-width symbols), and the walk moves two bytes on.
QByteArray GetPinyinInitials(const QByteArray& gb2312);

// The same for text. Each character is taken by itself: a GB2312 pair gives its capital or nothing as
// above; any other character (ASCII, a GBK or GB18030 character outside GB2312's pair range) is copied
// as the original character, so nothing is lost and one character never eats into the next. For text
// of ASCII and GB2312 characters the result equals the byte walk over its GBK bytes.
QString GetPinyinInitials(const QString& text);

// Capital initial of a GB2312 first-level zone-position number (1601..5589), or 0 when none.
char pinyinInitialOfZonePosition(int zonePosition);

// Full pinyin code of a name, in capitals, as the counterparty units store it:
// - a few place and trade names read differently from their characters' usual readings are taken
//   whole (长沙 CS, 重庆 CQ, 厦门 XM, 银行 YH, 六安 LA, 蚌埠 BB, ...);
// - GB2312 first-level characters by the zone table;
// - every other Chinese character by the first letter of its customary Mandarin reading (Unihan);
// - ASCII letters in capitals, digits and ASCII punctuation as they are;
// - any other character (full-width symbols, characters without a reading) gives nothing.
QString PyHead(const QString& text);

} // namespace tarvo
