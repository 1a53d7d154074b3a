/*
 * Orders UTF-8 texts for the text collation: trailing blanks are dropped, ASCII letters compare
 * without case, BMP characters that GBK encodes compare by their GBK code, and all others come
 * after them by code point. A GBK table, built once on first use, supplies those codes.
 * nextCodePoint decodes each character, sortKey maps it to a number, and compareText compares the
 * two texts key by key.
 */
#include "collation.h"

#include <iconv.h>

#include <array>
#include <memory>
#include <mutex>

namespace tarvo::db {

namespace {

// GBK code of every BMP character that GBK encodes (0 when none). Level-1 GB2312 characters are
// in pinyin order in GBK, which gives the order of Chinese text.
const std::array<quint16, 0x10000>& gbkCodes() {
    // Built once under call_once, so concurrent first callers wait for a single fill.
    static std::unique_ptr<std::array<quint16, 0x10000>> table;
    static std::once_flag once;
    std::call_once(once, [] {
        table = std::make_unique<std::array<quint16, 0x10000>>();
        table->fill(0);
        iconv_t cd = iconv_open("UCS-2LE", "GBK");
        // Without the converter the table stays zero, and every non-ASCII character sorts by code
        // point.
        if (cd == iconv_t(-1)) {
            return;
        }
        // Walks every GBK double-byte pair; 0x7F is never a trail byte.
        for (int lead = 0x81; lead <= 0xFE; ++lead) {
            for (int trail = 0x40; trail <= 0xFE; ++trail) {
                if (trail == 0x7F) {
                    continue;
                }
                char in[2] = {char(lead), char(trail)};
                unsigned char out[4] = {};
                char* ip = in;
                char* op = reinterpret_cast<char*>(out);
                size_t il = 2;
                size_t ol = sizeof out;
                iconv(cd, nullptr, nullptr, nullptr, nullptr);
                // A pair is accepted only when exactly one UTF-16 unit (two bytes) came out.
                if (iconv(cd, &ip, &il, &op, &ol) != size_t(-1) && ol == 2) {
                    const quint16 cp = quint16(out[0] | (out[1] << 8));
                    // When two pairs decode to the same character, the first one keeps it.
                    if ((*table)[cp] == 0) {
                        (*table)[cp] = quint16((lead << 8) | trail);
                    }
                }
            }
        }
        iconv_close(cd);
    });
    return *table;
}

// Decodes one UTF-8 character at p (advancing it); malformed bytes read as themselves.
char32_t nextCodePoint(const unsigned char*& p, const unsigned char* end) {
    const unsigned char c = *p++;
    if (c < 0x80) {
        return c;
    }
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    char32_t cp = extra == 3 ? (c & 0x07) : extra == 2 ? (c & 0x0F) : (c & 0x1F);
    if (extra == 0 || end - p < extra) {
        // These keys lie above every Unicode code point, so a malformed byte sorts after all
        // characters; only that one byte is consumed.
        return 0x110000 + c;
    }
    for (int k = 0; k < extra; ++k) {
        if ((p[k] & 0xC0) != 0x80) {
            return 0x110000 + c;
        }
        cp = (cp << 6) | (p[k] & 0x3F);
    }
    p += extra;
    return cp;
}

quint32 sortKey(char32_t cp) {
    if (cp < 0x80) {
        return (cp >= 'A' && cp <= 'Z') ? cp + 32 : cp;
    }
    if (cp < 0x10000) {
        if (const quint16 g = gbkCodes()[cp]) {
            return g;
        }
    }
    return 0x10000 + cp; // after every GBK character
}

qsizetype trimmedLength(QByteArrayView s) {
    qsizetype n = s.size();
    while (n > 0 && s[n - 1] == ' ') {
        --n;
    }
    return n;
}

} // namespace

int compareText(QByteArrayView a, QByteArrayView b) {
    auto pa = reinterpret_cast<const unsigned char*>(a.data());
    auto pb = reinterpret_cast<const unsigned char*>(b.data());
    const auto ea = pa + trimmedLength(a);
    const auto eb = pb + trimmedLength(b);
    while (pa < ea && pb < eb) {
        // Plain ASCII bytes skip UTF-8 decoding.
        if (*pa < 0x80 && *pb < 0x80) {
            const quint32 ka = sortKey(*pa++);
            const quint32 kb = sortKey(*pb++);
            if (ka != kb) {
                return ka < kb ? -1 : 1;
            }
            continue;
        }
        const quint32 ka = sortKey(nextCodePoint(pa, ea));
        const quint32 kb = sortKey(nextCodePoint(pb, eb));
        if (ka != kb) {
            return ka < kb ? -1 : 1;
        }
    }
    // With equal prefixes the longer trimmed text sorts after, so "ab" is after "a", while "a  "
    // equals "A".
    if (pa < ea) {
        return 1;
    }
    return pb < eb ? -1 : 0;
}

} // namespace tarvo::db
