/*
 * Defines one order for text from a table of GBK codes that is read once through iconv, and
 * applies it in two ways. `compareText` walks two UTF-8 byte strings character by character, while
 * `textSortKey` turns UTF-16 text into bytes whose plain byte order is that same order. Both drop
 * trailing spaces and map each character through `charKey`, so they agree whenever both decode a
 * character to the same code point. The table is filled on first use under `std::call_once` and
 * afterwards only read.
 */
#include "textorder.h"

#include <iconv.h>

#include <array>
#include <memory>
#include <mutex>

namespace tarvo {

namespace {

// GBK code of every BMP character that GBK encodes (0 when none), read from the system's codec
// once. GBK keeps GB2312 level-1 characters in pinyin order.
const std::array<quint16, 0x10000>& gbkCodes() {
    // A 128 KiB table kept on the heap and filled inside `call_once`, so callers that arrive
    // together wait for a single fill.
    static std::unique_ptr<std::array<quint16, 0x10000>> table;
    static std::once_flag once;
    std::call_once(once, [] {
        table = std::make_unique<std::array<quint16, 0x10000>>();
        table->fill(0);
        iconv_t cd = iconv_open("UCS-2LE", "GBK");
        // When iconv offers no GBK converter, the table stays all zero. Every non-ASCII character
        // then falls back to ordering by code point.
        if (cd == iconv_t(-1))
            return;
        // Lead bytes 0x81 to 0xFE and trail bytes 0x40 to 0xFE, without 0x7F, span every two-byte
        // GBK code.
        for (int lead = 0x81; lead <= 0xFE; ++lead) {
            for (int trail = 0x40; trail <= 0xFE; ++trail) {
                if (trail == 0x7F)
                    continue;
                char in[2] = {char(lead), char(trail)};
                unsigned char out[4] = {};
                char* ip = in;
                char* op = reinterpret_cast<char*>(out);
                size_t il = 2;
                size_t ol = sizeof out;
                // Resets the converter's state before each pair, so a failed pair cannot affect
                // the next one.
                iconv(cd, nullptr, nullptr, nullptr, nullptr);
                // `ol == 2` keeps only pairs that convert to exactly one UTF-16 unit.
                if (iconv(cd, &ip, &il, &op, &ol) != size_t(-1) && ol == 2) {
                    const quint16 cp = quint16(out[0] | (out[1] << 8));
                    // ASCII is left out of the table. Codes are scanned in rising order, so when
                    // two codes give the same character, the smaller one stays.
                    if (cp >= 0x80 && (*table)[cp] == 0)
                        (*table)[cp] = quint16((lead << 8) | trail);
                }
            }
        }
        iconv_close(cd);
    });
    return *table;
}

// The order of one character: ASCII (case folded) < GBK codes < 0x10000 + code point.
quint32 charKey(char32_t cp, const std::array<quint16, 0x10000>& gbk) {
    // 'A' to 'Z' fold to lower case: 'W' (0x57) becomes 0x77. Any key below 0x80 is therefore
    // ASCII, GBK codes (0x8140 and up) all lie below 0x10000, and other characters start at
    // 0x10000, so the three bands never overlap.
    if (cp < 0x80)
        return (cp >= 'A' && cp <= 'Z') ? cp + 32 : cp;
    if (cp < 0x10000) {
        if (const quint16 g = gbk[cp])
            return g;
    }
    // For example, U+3400 is not in the table, so its key is 0x13400, above every GBK code.
    return 0x10000 + cp;
}

// Decodes one UTF-8 character at p (advancing it); a malformed byte reads as 0x110000 + byte.
char32_t nextCodePoint(const unsigned char*& p, const unsigned char* end) {
    const unsigned char c = *p++;
    if (c < 0x80)
        return c;
    // The lead byte sets how many continuation bytes follow. A stray continuation byte (0x80 to
    // 0xBF) gets `extra` 0 and reads as malformed.
    const int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    char32_t cp = extra == 3 ? (c & 0x07) : extra == 2 ? (c & 0x0F) : (c & 0x1F);
    // A sequence cut short by the end is malformed too. On every malformed path `p` has moved past
    // the lead byte only.
    if (extra == 0 || end - p < extra)
        return 0x110000 + c;
    for (int k = 0; k < extra; ++k) {
        if ((p[k] & 0xC0) != 0x80)
            return 0x110000 + c;
        cp = (cp << 6) | (p[k] & 0x3F);
    }
    p += extra;
    return cp;
}

// Only ' ' is trimmed; tabs and other blanks still count.
template <typename Char> qsizetype trimmedLength(const Char* s, qsizetype n) {
    while (n > 0 && s[n - 1] == Char(' '))
        --n;
    return n;
}

} // namespace

int compareText(QByteArrayView a, QByteArrayView b) {
    const auto& gbk = gbkCodes();
    auto pa = reinterpret_cast<const unsigned char*>(a.data());
    auto pb = reinterpret_cast<const unsigned char*>(b.data());
    // Trailing spaces are dropped before comparing, so "WXLB  " equals "wxlb".
    const auto ea = pa + trimmedLength(pa, a.size());
    const auto eb = pb + trimmedLength(pb, b.size());
    while (pa < ea && pb < eb) {
        // An ASCII byte is taken directly, without decoding. `nextCodePoint` is bounded by the
        // trimmed end.
        const quint32 ka = *pa < 0x80 ? charKey(*pa++, gbk) : charKey(nextCodePoint(pa, ea), gbk);
        const quint32 kb = *pb < 0x80 ? charKey(*pb++, gbk) : charKey(nextCodePoint(pb, eb), gbk);
        if (ka != kb)
            return ka < kb ? -1 : 1;
    }
    // Once one text runs out, the longer one sorts after: "abc" comes before "abcd".
    if (pa < ea)
        return 1;
    return pb < eb ? -1 : 0;
}

QByteArray textSortKey(QStringView text) {
    const auto& gbk = gbkCodes();
    const QChar* p = text.data();
    const QChar* end = p + trimmedLength(text.utf16(), text.size());
    QByteArray key(2 * (end - p), Qt::Uninitialized); // 4 bytes only for a 2-unit surrogate pair
    char* out = key.data();
    while (p < end) {
        char32_t cp = p->unicode();
        ++p;
        // A surrogate pair is joined into one code point. A lone surrogate stays as its own 16-bit
        // value.
        if (QChar::isHighSurrogate(cp) && p < end && p->isLowSurrogate())
            cp = QChar::surrogateToUcs4(char16_t(cp), (p++)->unicode());
        // Keys below 0x80 take one byte and GBK codes take two, high byte first. A GBK lead byte
        // (0x81 or more) is above every ASCII byte, and the 0xFF prefix below is above both, which
        // keeps the three bands in order.
        const quint32 k = charKey(cp, gbk);
        if (k < 0x80) {
            *out++ = char(k);
        } else if (k < 0x10000) {
            *out++ = char(k >> 8);
            *out++ = char(k);
        } else {
            const qsizetype at = out - key.data(); // a lone surrogate takes 4 bytes for 1 unit
            // Grows the key only when these 4 bytes plus 2 bytes for each unit still to come would
            // not fit.
            if (at + 4 > key.size() - 2 * (end - p)) {
                key.resize(at + 4 + 2 * (end - p));
                out = key.data() + at;
            }
            *out++ = char(0xFF);
            *out++ = char(cp >> 16);
            *out++ = char(cp >> 8);
            *out++ = char(cp);
        }
    }
    // Cuts off the bytes that were reserved but not used, for example the 1 spare byte left by
    // each ASCII character.
    key.truncate(out - key.data());
    return key;
}

} // namespace tarvo
