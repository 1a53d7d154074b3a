/*
 * Converts integers, floats and text into the int and decimal(18,2) ranges, giving either the
 * value or SQL Server's error text. Float and text decimals both pass through roundDigits, which
 * rounds on the written digits rather than on the binary value, so decimalFromReal first renders
 * the float in its shortest form.
 */
#include "numbers.h"

#include <QLocale>

#include <cmath>

namespace tarvo::db {

namespace {

constexpr int kDecimalIntegerDigits = 16;

QString intOverflow() {
    return QStringLiteral("Arithmetic overflow error converting expression to data type int.");
}

QString decimalOverflow() {
    return QStringLiteral("Arithmetic overflow error converting numeric to data type numeric.");
}

// Rounds "[+-]digits[.digits][e[+-]digits]" to two decimals, half away from zero.
DecimalResult roundDigits(QStringView text, bool exponentAllowed) {
    const QString conversion = QStringLiteral("Error converting data type varchar to numeric.");
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i++] == u'-';
    }
    QString digits; // integer digits then the decimals, without the point
    qsizetype point = -1;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        // Only ASCII digits count, because QChar::isDigit also accepts the digits of other
        // scripts.
        if (c.isDigit() && c.unicode() < 0x80) {
            digits += c;
        } else if (c == u'.' && point < 0) {
            point = digits.size();
        } else {
            break;
        }
    }
    if (digits.isEmpty()) {
        return conversion;
    }
    int exponent = 0;
    // Only float text may carry an exponent, since QString::number can write one (1e+20), and an
    // exponent such as "1e" fails toInt and becomes a conversion error.
    if (i < text.size() && exponentAllowed && (text[i] == u'e' || text[i] == u'E')) {
        bool ok = false;
        exponent = text.mid(i + 1).toInt(&ok);
        if (!ok) {
            return conversion;
        }
        i = text.size();
    }
    if (i != text.size()) {
        return conversion;
    }
    // The exponent moves the point: "1.5e2" has digits "15" and two integer digits, 150.
    qsizetype integerDigits = (point < 0 ? digits.size() : point) + exponent;
    if (integerDigits < 0) { // 1e-5: all decimals
        digits = QString(-integerDigits, u'0') + digits;
        integerDigits = 0;
    }
    // Pads so that a rounding digit always follows the two decimals: "12" becomes "12000", 12.00
    // with 0 to round on.
    while (digits.size() < integerDigits + 3) {
        digits += u'0';
    }
    qsizetype firstSignificant = 0;
    // Leading zeros do not count towards the 16 integer digits.
    while (firstSignificant < integerDigits && digits[firstSignificant] == u'0') {
        ++firstSignificant;
    }
    if (integerDigits - firstSignificant > kDecimalIntegerDigits) {
        return decimalOverflow();
    }
    qint64 cents = 0;
    for (qsizetype k = firstSignificant; k < integerDigits + 2; ++k) {
        cents = cents * 10 + (digits[k].unicode() - u'0');
    }
    // Trace "1.005": digits "1005", cents 100, the fourth digit is 5, so the result is 1.01.
    if (digits[integerDigits + 2] >= u'5') {
        ++cents;
    }
    // 10^18 cents is the first value with 17 integer digits.
    if (cents >= 100000000000000000LL * 10) { // 9999999999999999.995 rounds past 16 digits
        return decimalOverflow();
    }
    return (negative ? -double(cents) : double(cents)) / 100.0;
}

} // namespace

IntResult intFromInteger(qint64 v) {
    if (v < kIntMin || v > kIntMax) {
        return intOverflow();
    }
    return v;
}

IntResult intFromReal(double v) {
    if (!std::isfinite(v) || std::trunc(v) < double(kIntMin) || std::trunc(v) > double(kIntMax)) {
        return intOverflow();
    }
    return qint64(std::trunc(v));
}

IntResult intFromText(QStringView text) {
    const QStringView t = text.trimmed();
    if (t.isEmpty()) {
        return qint64(0);
    }
    qsizetype i = (t[0] == u'+' || t[0] == u'-') ? 1 : 0;
    // A lone sign has no digits and is a conversion error; the message quotes the untrimmed text.
    bool digits = i < t.size();
    for (qsizetype k = i; k < t.size(); ++k) {
        digits = digits && t[k].unicode() >= u'0' && t[k].unicode() <= u'9';
    }
    if (!digits) {
        return QStringLiteral("Conversion failed when converting the varchar value '%1' to data type int.")
            .arg(text);
    }
    bool ok = false;
    const qint64 v = t.toLongLong(&ok);
    // Digits beyond 64 bits fail toLongLong and report overflow, not a conversion error.
    if (!ok) {
        return intOverflow();
    }
    return intFromInteger(v);
}

DecimalResult decimalFromInteger(qint64 v) {
    // The same 16-digit limit as kDecimalIntegerDigits.
    if (v > 9999999999999999LL || v < -9999999999999999LL) {
        return decimalOverflow();
    }
    return double(v);
}

DecimalResult decimalFromReal(double v) {
    if (!std::isfinite(v)) {
        return decimalOverflow();
    }
    return roundDigits(QString::number(v, 'g', QLocale::FloatingPointShortest), true);
}

DecimalResult decimalFromText(QStringView text) {
    return roundDigits(text.trimmed(), false);
}

} // namespace tarvo::db
