#pragma once
// The one order of texts in the program: the database's ORDER BY and comparisons of text columns,
// and a grid's sort after a click on a column header.
//
//   - ASCII letters ignore case ("WXLB" == "wxlb"); trailing blanks are ignored (leading ones count);
//   - ASCII comes first, then every character GBK encodes, in GBK order (so GB2312 level-1 Chinese
//     follows pinyin, level 2 follows by radical), then all other characters (CJK extension A,
//     the supplementary planes, ...) by code point;
//   - a text that is the beginning of another comes first.
//
// compareText reads UTF-8 (the engine's form); textSortKey turns a text into bytes that sort in
// that order byte by byte (memcmp, QByteArray's operator<), for sorting many rows fast.

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>

namespace tarvo {

// <0, 0 or >0 as UTF-8 text a sorts before, with or after b. Malformed bytes sort as themselves
// after every character.
int compareText(QByteArrayView a, QByteArrayView b);

// The sort key of a text: one byte per ASCII character (letters in lower case), two bytes (its GBK
// code) per character GBK encodes, 0xFF and three bytes of the code point for any other.
QByteArray textSortKey(QStringView text);

} // namespace tarvo
