/*
 * Turns stored values into the text the grid shows. A number format is parsed into a prefix, a
 * digit pattern of 0, #, . and , and a suffix. Numbers are then rounded on their decimal digits,
 * trimmed, padded, grouped and wrapped in that text. formatValue chooses by the value's type:
 * dates use the format as a date format; numbers use the number format when one is given;
 * everything else shows as QVariant's own text.
 */
#include "displayformat.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>

#include <cmath>

namespace tarvo::widgets {

namespace {

bool isPatternChar(QChar c) {
    return c == QLatin1Char('0') || c == QLatin1Char('#') || c == QLatin1Char('.') || c == QLatin1Char(',');
}

} // namespace

// Text before the first pattern character is prefix. A quoted run or any other character ends the
// pattern, and everything after that is suffix, pattern characters included. For example, "条目数：0条"
// gives prefix "条目数：", pattern "0" and suffix "条".
NumberPattern parseNumberFormat(const QString& format) {
    NumberPattern p;
    QString pattern;
    bool inPattern = false;
    bool afterPattern = false;
    for (int i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const int end = format.indexOf(c, i + 1);
            const QString quoted = format.mid(i + 1, end < 0 ? -1 : end - i - 1);
            (inPattern || afterPattern ? p.suffix : p.prefix) += quoted;
            if (inPattern) {
                inPattern = false;
                afterPattern = true;
            }
            // Skips past the closing quote. An unclosed quote takes the rest of the format as
            // text.
            i = end < 0 ? format.size() : end;
        } else if (isPatternChar(c) && !afterPattern) {
            inPattern = true;
            pattern += c;
        } else {
            if (inPattern) {
                inPattern = false;
                afterPattern = true;
            }
            (afterPattern ? p.suffix : p.prefix) += c;
        }
    }
    const int point = pattern.indexOf(QLatin1Char('.'));
    const QString intPart = point < 0 ? pattern : pattern.left(point);
    const QString fracPart = point < 0 ? QString() : pattern.mid(point + 1);
    p.thousands = pattern.contains(QLatin1Char(','));
    // minInt counts the digits from the first 0 onward, # included. So "#,##0.00" and
    // "#########0.####" both force one integer digit.
    const int firstZero = intPart.indexOf(QLatin1Char('0'));
    if (firstZero >= 0) {
        p.minInt = int(intPart.mid(firstZero).count(QLatin1Char('0')) +
                       intPart.mid(firstZero).count(QLatin1Char('#')));
    }
    p.maxFrac = int(fracPart.count(QLatin1Char('0')) + fracPart.count(QLatin1Char('#')));
    // minFrac counts the fraction digits up to the last 0. So "0.00" always keeps two decimals,
    // while "0.####" keeps up to four and drops trailing zeros.
    const int lastZero = fracPart.lastIndexOf(QLatin1Char('0'));
    p.minFrac = lastZero < 0 ? 0
                             : int(fracPart.left(lastZero + 1).count(QLatin1Char('0')) +
                                   fracPart.left(lastZero + 1).count(QLatin1Char('#')));
    return p;
}

namespace {

// |value| rounded half away from zero to `decimals` places, as integer and fraction digits.
// Works on the 15 significant decimal digits of the value, so 2.675 rounds to 2.68.
void roundDecimal(double value, int decimals, QString& intDigits, QString& fracDigits) {
    // For 2.675 the digits are "267500000000000" and the exponent is 0, so intLen is 1.
    const QString e = QString::number(std::fabs(value), 'e', 14); // d.dddddddddddddde±xx
    QString digits = e.left(1) + e.mid(2, 14);
    const int exponent = e.mid(e.indexOf(QLatin1Char('e')) + 1).toInt();
    int intLen = exponent + 1; // digits before the point
    // Values below 1 get leading zeros so the digits line up after the point. For 0.05 (exponent
    // -2), one "0" is prepended and intLen becomes 0.
    if (intLen <= 0) {
        digits = QString(-intLen, QLatin1Char('0')) + digits;
        intLen = 0;
    }
    const int keep = intLen + decimals;
    if (digits.size() < keep) {
        digits += QString(keep - digits.size(), QLatin1Char('0'));
    }
    // Rounds on the first dropped digit, carrying through nines. A carry out of the top prepends
    // 1. For example, 9.996 to two places: "999" becomes "1000" with intLen 2, giving "10.00".
    const bool roundUp = digits.size() > keep && digits[keep] >= QLatin1Char('5');
    digits.truncate(keep);
    if (roundUp) {
        int i = keep - 1;
        while (i >= 0 && digits[i] == QLatin1Char('9')) {
            digits[i] = QLatin1Char('0');
            --i;
        }
        if (i >= 0) {
            digits[i] = QChar(digits[i].unicode() + 1);
        } else {
            digits.prepend(QLatin1Char('1'));
            ++intLen;
        }
    }
    intDigits = digits.left(intLen);
    fracDigits = digits.mid(intLen);
    // Strips leading zeros but keeps one digit; an empty integer part stays empty.
    while (intDigits.size() > 1 && intDigits.startsWith(QLatin1Char('0'))) {
        intDigits.remove(0, 1);
    }
}

} // namespace

QString formatNumber(double value, const QString& format) {
    if (!std::isfinite(value)) {
        return QString::number(value);
    }
    const NumberPattern p = parseNumberFormat(format);
    QString intDigits;
    QString fracDigits;
    roundDecimal(value, p.maxFrac, intDigits, fracDigits);
    // Drops trailing zeros beyond minFrac. For example, 1.5 with "0.####" keeps the fraction "5".
    while (fracDigits.size() > p.minFrac && fracDigits.endsWith(QLatin1Char('0'))) {
        fracDigits.chop(1);
    }
    // A lone 0 is cleared so that minInt alone decides whether a 0 appears. "#.##" shows 0.5 as
    // ".5"; "0.00" shows it as "0.50".
    if (intDigits == QLatin1String("0") || intDigits.isEmpty()) {
        intDigits.clear();
    }
    if (intDigits.size() < p.minInt) {
        intDigits = QString(p.minInt - intDigits.size(), QLatin1Char('0')) + intDigits;
    }
    if (p.thousands) {
        // Inserts commas every three digits from the right: "1234567" becomes "1,234,567".
        for (int i = int(intDigits.size()) - 3; i > 0; i -= 3) {
            intDigits.insert(i, QLatin1Char(','));
        }
    }
    QString number = intDigits;
    if (!fracDigits.isEmpty()) {
        number += QLatin1Char('.') + fracDigits;
    }
    // The sign is kept only if some digit is non-zero, so -0.004 with "0.00" shows "0.00".
    const bool zero = !std::any_of(number.begin(), number.end(),
                                   [](QChar c) { return c >= QLatin1Char('1') && c <= QLatin1Char('9'); });
    if (value < 0 && !zero) {
        number.prepend(QLatin1Char('-'));
    }
    return p.prefix + number + p.suffix;
}

QString formatValue(const QVariant& value, const QString& format) {
    if (!value.isValid() || value.isNull()) {
        return {};
    }
    // One format string serves both dates and numbers; for dates an empty format means yyyy-MM-dd.
    const QString dateFormat = format.isEmpty() ? QStringLiteral("yyyy-MM-dd") : format;
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        return value.toDateTime().toString(dateFormat);
    case QMetaType::QDate:
        return value.toDate().toString(dateFormat);
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float:
        if (!format.isEmpty()) {
            return formatNumber(value.toDouble(), format);
        }
        // Without a format, doubles print in the C locale in fixed notation, with the fewest
        // digits that read back as the same value.
        return QLocale::c().toString(value.toDouble(), 'f', QLocale::FloatingPointShortest);
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
        if (!format.isEmpty()) {
            // Integers with a format take the same double path, so 5 with "0.00" shows "5.00".
            return formatNumber(value.toDouble(), format);
        }
        return value.toString();
    default:
        return value.toString();
    }
}

} // namespace tarvo::widgets
