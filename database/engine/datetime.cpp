/*
 * Parses datetime text into a LocalDateTime and writes it back in the fixed 23-character stored
 * form. parse() works on a byte range. It trims blanks and reads the date in separated or
 * eight-digit form, then checks that date against the datetime range before reading an optional
 * time after blanks or 'T'. The QStringView overload maps each UTF-16 unit to one byte, so both
 * overloads share the one parser. normalizeDateTime() combines parsing and text() to turn accepted
 * text into the stored form, or throws SQL Server's conversion error.
 */
#include "datetime.h"

#include "platform/text/error.h"

#include <QVarLengthArray>

namespace tarvo::db {

namespace {

// Writes v as exactly two digits, so callers keep v within 0..99; a year from 1753 to 9999 gives
// 17..99 for its first half.
void put2(char* out, int v) {
    out[0] = char('0' + v / 10);
    out[1] = char('0' + v % 10);
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads 1 to maxDigits digits at p; false when there is none.
bool number(const char*& p, const char* end, int maxDigits, int* out) {
    // Stops after maxDigits digits even when more follow: with maxDigits 4, "20240" leaves p at
    // the last '0'. Callers compare p - start when they need an exact count.
    int v = 0;
    int n = 0;
    while (p < end && n < maxDigits && isDigit(*p)) {
        v = v * 10 + (*p++ - '0');
        ++n;
    }
    *out = v;
    return n > 0;
}

std::optional<LocalDateTime> parse(const char* p, const char* end) {
    while (p < end && isBlank(*p)) {
        ++p;
    }
    while (end > p && isBlank(end[-1])) {
        --end;
    }
    int year = 0;
    int month = 0;
    int day = 0;
    const char* start = p;
    // The year must be exactly four digits, so "024-01-01" is refused because only three are read.
    if (!number(p, end, 4, &year) || p - start != 4) {
        return std::nullopt;
    }
    // Separated form: month and day take one or two digits each, and both separators must be the
    // same character, so "2024-1-5" is accepted but "2024-01/05" is not.
    if (p < end && (*p == '-' || *p == '/' || *p == '.')) {
        const char sep = *p++;
        if (!number(p, end, 2, &month) || p >= end || *p++ != sep || !number(p, end, 2, &day)) {
            return std::nullopt;
        }
    } else {
        // Eight-digit form yyyyMMdd: the next four digits are read as one number and split, e.g.
        // 0315 gives month 3, day 15.
        start = p;
        if (!number(p, end, 4, &month) || p - start != 4) {
            return std::nullopt;
        }
        day = month % 100;
        month /= 100;
    }
    LocalDateTime dt;
    // QDate gives an invalid date for 2023-02-29 or month 13, and inRange() refuses that as well
    // as years outside 1753..9999.
    dt.date = QDate(year, month, day);
    if (!dt.inRange()) {
        return std::nullopt;
    }
    if (p == end) {
        return dt;
    }
    // After a date, only a blank or 'T' may start the time; any run of blanks and 'T's is then
    // skipped.
    if (*p != ' ' && *p != 'T') {
        return std::nullopt;
    }
    while (p < end && (*p == ' ' || *p == 'T')) {
        ++p;
    }
    int hour = 0;
    int minute = 0;
    int second = 0;
    int msec = 0;
    start = p;
    // The hour may have one or two digits ("9:05" works) and must be followed by ':', while
    // minutes and seconds need exactly two.
    if (!number(p, end, 2, &hour) || p >= end || *p++ != ':') {
        return std::nullopt;
    }
    start = p;
    if (!number(p, end, 2, &minute) || p - start != 2) {
        return std::nullopt;
    }
    if (p < end && *p == ':') {
        ++p;
        start = p;
        if (!number(p, end, 2, &second) || p - start != 2) {
            return std::nullopt;
        }
        if (p < end && *p == '.') {
            ++p;
            int digits = 0;
            // Up to nine fraction digits are consumed but only the first three count, so
            // ".1234567" gives 123 ms without rounding; fewer digits are scaled up, so ".5" gives
            // 500 ms.
            while (p < end && isDigit(*p) && digits < 9) {
                if (digits < 3) {
                    msec = msec * 10 + (*p - '0');
                }
                ++digits;
                ++p;
            }
            if (digits == 0) {
                return std::nullopt;
            }
            for (int k = digits; k < 3; ++k) {
                msec *= 10;
            }
        }
    }
    // Leftover characters, hour 24, minute 60 or second 60 refuse the whole text.
    if (p != end || hour > 23 || minute > 59 || second > 59) {
        return std::nullopt;
    }
    dt.time = QTime(hour, minute, second, msec);
    return dt;
}

} // namespace

// Writes exactly kDateTimeLength characters with no terminator, so out needs room for 23.
// Milliseconds are zero-padded: 42 ms writes '0' and then "42", giving ".042".
void LocalDateTime::write(char* out) const {
    const int y = date.year();
    put2(out, y / 100);
    put2(out + 2, y % 100);
    out[4] = '-';
    put2(out + 5, date.month());
    out[7] = '-';
    put2(out + 8, date.day());
    out[10] = ' ';
    put2(out + 11, time.hour());
    out[13] = ':';
    put2(out + 14, time.minute());
    out[16] = ':';
    put2(out + 17, time.second());
    out[19] = '.';
    const int ms = time.msec();
    out[20] = char('0' + ms / 100);
    put2(out + 21, ms % 100);
}

QString LocalDateTime::text() const {
    char buffer[kDateTimeLength];
    write(buffer);
    return QString::fromLatin1(buffer, kDateTimeLength);
}

LocalDateTime LocalDateTime::from(const QDateTime& dt) {
    // Converts to local time unless the value already is local, so a UTC input is stored as the
    // local wall-clock reading.
    const QDateTime local = dt.timeSpec() == Qt::LocalTime ? dt : dt.toLocalTime();
    return {local.date(), local.time()};
}

std::optional<LocalDateTime> parseDateTime(const char* utf8, qsizetype length) {
    return parse(utf8, utf8 + length);
}

std::optional<LocalDateTime> parseDateTime(QStringView text) {
    // One byte per UTF-16 unit keeps positions aligned with the input; the buffer holds 64
    // characters inline before it allocates.
    QVarLengthArray<char, 64> latin(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        latin[i] = c < 0x80 ? char(c) : '\x7f'; // anything else is refused by the parser
    }
    return parse(latin.constData(), latin.constData() + latin.size());
}

QString dateTimeConversionError(QStringView text) {
    return QStringLiteral("Conversion failed when converting date and/or time from character string '%1'.")
        .arg(text);
}

// Always returns the full 23-character form, even when the input had no time: "20240315" becomes
// "2024-03-15 00:00:00.000".
QString normalizeDateTime(QStringView text) {
    const auto dt = parseDateTime(text);
    if (!dt) {
        throw Error(dateTimeConversionError(text));
    }
    return dt->text();
}

} // namespace tarvo::db
