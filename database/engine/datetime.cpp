#include "datetime.h"

#include "platform/text/error.h"

#include <QRegularExpression>

namespace tarvo::db {

QString LocalDateTime::text() const {
    return QStringLiteral("%1-%2-%3 %4:%5:%6.%7")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(time.hour(), 2, 10, QLatin1Char('0'))
        .arg(time.minute(), 2, 10, QLatin1Char('0'))
        .arg(time.second(), 2, 10, QLatin1Char('0'))
        .arg(time.msec(), 3, 10, QLatin1Char('0'));
}

LocalDateTime LocalDateTime::from(const QDateTime& dt) {
    const QDateTime local = dt.timeSpec() == Qt::LocalTime ? dt : dt.toLocalTime();
    return {local.date(), local.time()};
}

std::optional<LocalDateTime> parseDateTime(QStringView text) {
    static const QRegularExpression re(QStringLiteral(
        R"(^\s*(\d{4})(?:([-/.])(\d{1,2})\2(\d{1,2})|(\d{2})(\d{2}))(?:[ T]+(\d{1,2}):(\d{2})(?::(\d{2})(?:\.(\d{1,9}))?)?)?\s*$)"));
    const QRegularExpressionMatch m = re.match(text.toString());
    if (!m.hasMatch()) {
        return std::nullopt;
    }
    const bool separated = m.capturedLength(2) > 0;
    const QDate date(m.captured(1).toInt(), (separated ? m.captured(3) : m.captured(5)).toInt(),
                     (separated ? m.captured(4) : m.captured(6)).toInt());
    if (!date.isValid()) {
        return std::nullopt;
    }
    QTime time(0, 0);
    if (m.capturedLength(7) > 0) {
        const QString frac = (m.captured(10) + QStringLiteral("000")).left(3);
        time = QTime(m.captured(7).toInt(), m.captured(8).toInt(), m.captured(9).toInt(), frac.toInt());
        if (!time.isValid()) {
            return std::nullopt;
        }
    }
    return LocalDateTime{date, time};
}

QString normalizeDateTime(QStringView text) {
    const auto dt = parseDateTime(text);
    if (!dt) {
        throw Error(
            QStringLiteral("Conversion failed when converting date and/or time from character string '%1'.")
                .arg(text));
    }
    return dt->text();
}

} // namespace tarvo::db
