/*
 * Converts between QString and GBK or GB18030 through iconv, always passing through UTF-8. The
 * encoders turn the QString into UTF-8 and run a UTF-8-to-code-page descriptor. The decoders run
 * the reverse descriptor and read its output with QString::fromUtf8. converter() hands out one of
 * four descriptors kept per thread, and Converter::run drives iconv through a fixed buffer,
 * writing a replacement at each bad spot and going on. decodeLocalText picks UTF-8 when
 * isValidUtf8 accepts the bytes and GB18030 otherwise.
 */
#include "codec.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>

namespace tarvo {
namespace {

// One open iconv descriptor per direction and thread; gconv modules load once.
class Converter {
public:
    // iconv_open returns (iconv_t)-1 when the pair of encodings is not available; valid() tests
    // for that, and run() then returns an empty array.
    Converter(const char* to, const char* from)
        : m_cd(iconv_open(to, from)) {}
    ~Converter() {
        if (valid())
            iconv_close(m_cd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // Converts input; on a sequence that cannot be converted, skipLength(input, remaining) bytes
    // of input are skipped and replacement is written instead.
    template <typename Skip>
    QByteArray run(const QByteArray& input, const QByteArray& replacement, Skip skipLength) const {
        QByteArray out;
        if (!valid() || input.isEmpty())
            return out;
        // Resets the conversion state, since the same thread-local descriptor serves every call on
        // this thread and nothing from an earlier call may carry over.
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        char buffer[1024];
        char* in = const_cast<char*>(input.constData());
        size_t inLeft = static_cast<size_t>(input.size());
        while (inLeft > 0) {
            char* outPtr = buffer;
            size_t outLeft = sizeof buffer;
            const size_t rc = iconv(m_cd, &in, &inLeft, &outPtr, &outLeft);
            out.append(buffer, static_cast<qsizetype>(outPtr - buffer));
            // A result other than -1 means all input was consumed.
            if (rc != static_cast<size_t>(-1))
                break;
            // E2BIG only means the 1024-byte buffer is full; what it holds is already appended, so
            // the loop goes on with an emptied buffer.
            if (errno == E2BIG)
                continue;
            // EILSEQ: an invalid or unconvertible sequence; EINVAL: a sequence cut off at the end.
            const size_t skip = errno == EINVAL ? inLeft : std::min(inLeft, skipLength(in, inLeft));
            out.append(replacement);
            in += skip;
            inLeft -= skip;
            iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        }
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        // A call with no input flushes the descriptor, writing any closing bytes a stateful
        // encoding would need.
        iconv(m_cd, nullptr, nullptr, &outPtr, &outLeft);
        out.append(buffer, static_cast<qsizetype>(outPtr - buffer));
        return out;
    }

private:
    iconv_t m_cd;
};

// Length of the UTF-8 sequence starting at p (the unconvertible character being skipped).
size_t utf8Length(const char* p, size_t left) {
    const auto lead = static_cast<unsigned char>(*p);
    // Continuation bytes (0x80–0xBF) and other stray bytes count as 1, so a skip always moves
    // forward by at least one byte.
    size_t n = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    return std::min(n, left);
}

// Decoding skips a single byte per bad spot, so one broken byte costs one U+FFFD and the next byte
// is tried as a new start.
size_t oneByte(const char*, size_t) {
    return 1;
}

// thread_local gives each thread its own descriptors, so iconv's per-descriptor state is never
// shared between threads; all four open on the first call in a thread.
const Converter& converter(bool encode, bool gb18030) {
    thread_local const Converter toGbkCd("GBK", "UTF-8");
    thread_local const Converter fromGbkCd("UTF-8", "GBK");
    thread_local const Converter toGb18030Cd("GB18030", "UTF-8");
    thread_local const Converter fromGb18030Cd("UTF-8", "GB18030");
    if (encode)
        return gb18030 ? toGb18030Cd : toGbkCd;
    return gb18030 ? fromGb18030Cd : fromGbkCd;
}

const QByteArray kReplacementUtf8 = QByteArrayLiteral("\xEF\xBF\xBD");

} // namespace

QByteArray toGbk(const QString& text) {
    return converter(true, false).run(text.toUtf8(), QByteArrayLiteral("?"), utf8Length);
}

QString fromGbk(const QByteArray& bytes) {
    return QString::fromUtf8(converter(false, false).run(bytes, kReplacementUtf8, oneByte));
}

QByteArray toGb18030(const QString& text) {
    return converter(true, true).run(text.toUtf8(), QByteArrayLiteral("?"), utf8Length);
}

QString fromGb18030(const QByteArray& bytes) {
    return QString::fromUtf8(converter(false, true).run(bytes, kReplacementUtf8, oneByte));
}

bool isGbkCharacter(const QString& character) {
    if (character.isEmpty())
        return false;
    // toGbk writes '?' for whatever it cannot convert, so a literal '?' would otherwise look
    // unconvertible.
    if (character == QLatin1String("?"))
        return true;
    const QByteArray bytes = toGbk(character);
    return !bytes.contains('?');
}

bool isValidUtf8(const QByteArray& bytes) {
    // Strict check: no overlong forms, no surrogates, nothing above U+10FFFF.
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        // lo and hi bound the second byte only; any further bytes must lie in 0x80–0xBF.
        int len = 0;
        unsigned char lo = 0x80, hi = 0xBF;
        // 0xC0 and 0xC1 are left out because they can only start overlong two-byte forms.
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            // E0 with a second byte below A0 would be overlong; ED with one above 9F would encode
            // a surrogate.
            if (c == 0xE0)
                lo = 0xA0;
            else if (c == 0xED)
                hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            // F0 below 90 would be overlong and F4 above 8F would pass U+10FFFF; lead bytes from
            // F5 up fall to the refusal below.
            if (c == 0xF0)
                lo = 0x90;
            else if (c == 0xF4)
                hi = 0x8F;
        } else {
            return false;
        }
        if (i + len > n)
            return false;
        if (p[i + 1] < lo || p[i + 1] > hi)
            return false;
        for (int k = 2; k < len; ++k)
            if (p[i + k] < 0x80 || p[i + k] > 0xBF)
                return false;
        i += len;
    }
    return true;
}

QString decodeLocalText(const QByteArray& bytes) {
    if (isValidUtf8(bytes)) {
        QString text = QString::fromUtf8(bytes);
        // fromUtf8 keeps a byte order mark as U+FEFF, so it is dropped here.
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        return text;
    }
    return fromGb18030(bytes);
}

} // namespace tarvo
