/*
 * Encodes text one way. Each of its GB18030 bytes is XORed with a running 16-bit key and written
 * in unsigned decimal with no separator, so each byte adds a variable number of digits.
 */
#include "password.h"

#include "platform/text/codec.h"
#include "platform/text/error.h"

namespace tarvo {

QString Encrypt(const QString& text, quint16 key) {
    const QByteArray bytes = toGb18030(text);
    if (bytes.size() > 255)
        throw Error(QStringLiteral("密码过长: 最多 255 个字节"));
    QString out;
    quint16 k = key;
    for (qsizetype n = 0; n < bytes.size(); ++n) {
        // n stays below 255 here, so i runs from 1 to 255 without wrapping.
        const quint32 i = static_cast<quint8>(n + 1);
        const quint16 v = k ^ static_cast<quint8>(bytes[n]);
        out += QString::number(v);
        // Unsigned 32-bit arithmetic: (65535 + 255) * 65535 still fits, and the remainder mod 65536 is exact.
        k = static_cast<quint16>((k + i) * EncryptMultiplier + EncryptAddend - i);
    }
    return out;
}

QString EncryptPassword(const QString& text) {
    return Encrypt(text, PasswordKey);
}

} // namespace tarvo
