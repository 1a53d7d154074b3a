/*
 * Turns Chinese text into capital pinyin initials. Every path takes a character's GBK or GB2312
 * bytes, turns a pair of bytes at or above 0xA0 into a zone-position number and looks that number
 * up in the ordered zone ranges. PyHead first tries whole-word overrides at each position. It
 * falls back to a sorted Unihan table for characters the zone table leaves unresolved. ASCII
 * passes through, and only PyHead upper-cases it.
 */
#include "pinyin.h"

#include "codec.h"

#include <QStringView>
#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>

namespace tarvo {
namespace {

struct ZoneRange {
    int from;
    int to;
    char letter;
};

// GB2312 first-level characters are ordered by reading; I, U and V start no syllable.
constexpr std::array<ZoneRange, 23> kZoneTable{{
    {1601, 1636, 'A'}, {1637, 1832, 'B'}, {1833, 2077, 'C'}, {2078, 2273, 'D'}, {2274, 2301, 'E'},
    {2302, 2432, 'F'}, {2433, 2593, 'G'}, {2594, 2786, 'H'}, {2787, 3105, 'J'}, {3106, 3211, 'K'},
    {3212, 3471, 'L'}, {3472, 3634, 'M'}, {3635, 3722, 'N'}, {3723, 3729, 'O'}, {3730, 3857, 'P'},
    {3858, 4026, 'Q'}, {4027, 4085, 'R'}, {4086, 4389, 'S'}, {4390, 4557, 'T'}, {4558, 4683, 'W'},
    {4684, 4924, 'X'}, {4925, 5248, 'Y'}, {5249, 5589, 'Z'},
}};

// (code point << 8) | letter, ascending; generated at build time from the Unihan readings.
constexpr std::uint32_t kUnihanInitials[] = {
#include "unihan_initials.inc"
};

// The probe puts 0xFF in the letter byte, so upper_bound lands on the first entry of a larger code
// point. The entry before it is the last one at or below cp, and it is accepted only when its code
// point equals cp.
char unihanInitial(char32_t cp) {
    const std::uint32_t probe = (static_cast<std::uint32_t>(cp) << 8) | 0xFFu;
    const auto* it = std::upper_bound(std::begin(kUnihanInitials), std::end(kUnihanInitials), probe);
    if (it == std::begin(kUnihanInitials))
        return 0;
    --it;
    return (*it >> 8) == cp ? static_cast<char>(*it & 0xFFu) : 0;
}

struct Override {
    const char16_t* word;
    const char* code;
};

// Names whose customary reading differs from the usual reading of a character in them.
constexpr Override kOverrides[] = {
    {u"长沙", "CS"}, {u"重庆", "CQ"}, {u"厦门", "XM"}, {u"银行", "YH"}, {u"六安", "LA"},
    {u"蚌埠", "BB"}, {u"番禺", "PY"}, {u"洪洞", "HT"}, {u"单县", "SX"}, {u"蔚县", "YX"},
    {u"铅山", "YS"}, {u"东阿", "DE"}, {u"涡阳", "GY"}, {u"车行", "CH"},
};

// A second byte of 0, used at the end of input, never qualifies, so a lone trailing lead byte is
// not treated as a pair.
bool isPair(unsigned char b1, unsigned char b2) {
    return b1 >= 0xA0 && b2 >= 0xA0;
}

// Example: 车 is B3 B5, which gives 19 * 100 + 21 = 1921. That lies inside 1833..2077, so the
// letter is 'C'.
int zonePosition(unsigned char b1, unsigned char b2) {
    return (b1 - 0xA0) * 100 + (b2 - 0xA0);
}

} // namespace

// Linear scan over the ranges; numbers below 1601 or above 5589 give 0.
char pinyinInitialOfZonePosition(int zp) {
    for (const ZoneRange& r : kZoneTable)
        if (zp >= r.from && zp <= r.to)
            return r.letter;
    return 0;
}

QByteArray GetPinyinInitials(const QByteArray& gb2312) {
    QByteArray out;
    const qsizetype n = gb2312.size();
    for (qsizetype i = 0; i < n;) {
        const auto b1 = static_cast<unsigned char>(gb2312[i]);
        // At the last byte the partner is taken as 0, so a trailing lead byte is copied as it is
        // instead of reading past the end.
        const auto b2 = i + 1 < n ? static_cast<unsigned char>(gb2312[i + 1]) : 0;
        if (!isPair(b1, b2)) {
            out.append(static_cast<char>(b1));
            ++i;
            continue;
        }
        if (const char letter = pinyinInitialOfZonePosition(zonePosition(b1, b2)))
            out.append(letter);
        i += 2;
    }
    return out;
}

QString GetPinyinInitials(const QString& text) {
    QString out;
    for (qsizetype i = 0; i < text.size();) {
        // A surrogate pair is taken as one character, so its halves are never encoded separately.
        const qsizetype len =
            text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
        const QString ch = text.mid(i, len);
        i += len;
        // For a surrogate pair, ch[0] is a high surrogate, so only real ASCII is copied on this
        // path.
        if (ch[0].unicode() < 0x80) {
            out += ch;
            continue;
        }
        const QByteArray bytes = toGbk(ch); // "?" for a character outside GBK
        // A one-byte result ("?") or a GBK pair with a second byte below 0xA0 falls through, and
        // the original character is copied.
        if (bytes.size() == 2 &&
            isPair(static_cast<unsigned char>(bytes[0]), static_cast<unsigned char>(bytes[1]))) {
            if (const char letter = pinyinInitialOfZonePosition(
                    zonePosition(static_cast<unsigned char>(bytes[0]), static_cast<unsigned char>(bytes[1]))))
                out += QLatin1Char(letter);
            continue;
        }
        out += ch;
    }
    return out;
}

QString PyHead(const QString& text) {
    QString out;
    for (qsizetype i = 0; i < text.size();) {
        const QStringView rest = QStringView(text).mid(i);
        const Override* matched = nullptr;
        // Overrides are tried in table order; the first whose word starts the remaining text is
        // taken whole, and the walk resumes after it.
        for (const Override& o : kOverrides)
            if (rest.startsWith(QStringView(o.word))) {
                matched = &o;
                break;
            }
        if (matched) {
            out += QLatin1String(matched->code);
            i += QStringView(matched->word).size();
            continue;
        }
        const bool pair = rest[0].isHighSurrogate() && rest.size() > 1 && rest[1].isLowSurrogate();
        const char32_t cp = pair ? QChar::surrogateToUcs4(rest[0], rest[1]) : rest[0].unicode();
        const qsizetype len = pair ? 2 : 1;
        i += len;
        if (cp < 0x80) {
            out += QChar(cp).toUpper();
            continue;
        }
        const QByteArray bytes = toGbk(text.mid(i - len, len));
        char letter = 0;
        if (bytes.size() == 2) {
            const auto b1 = static_cast<unsigned char>(bytes[0]);
            const auto b2 = static_cast<unsigned char>(bytes[1]);
            // Zones 16 to 55 form the first-level block. Other pairs, including second-level
            // characters, are left to the Unihan lookup.
            if (isPair(b1, b2) && b1 - 0xA0 >= 16 && b1 - 0xA0 <= 55)
                letter = pinyinInitialOfZonePosition(zonePosition(b1, b2));
        }
        // The lookup uses the full code point; a character with no entry adds nothing.
        if (!letter)
            letter = unihanInitial(cp);
        if (letter)
            out += QLatin1Char(letter);
    }
    return out;
}

} // namespace tarvo
