#pragma once
// Local-time datetimes as the database stores them: always "yyyy-MM-dd HH:mm:ss.zzz".

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include <optional>

namespace tarvo::db {

struct LocalDateTime {
    QDate date;
    QTime time{0, 0};
    QString text() const; // "yyyy-MM-dd HH:mm:ss.zzz"
    QDateTime toQDateTime() const { return QDateTime(date, time); }
    static LocalDateTime from(const QDateTime& dt);
};

// Reads "yyyy-MM-dd", "yyyy-M-d", "yyyy/MM/dd", "yyyyMMdd", each optionally followed by " " or "T"
// and "HH:mm", "HH:mm:ss" or "HH:mm:ss.z..". Surrounding blanks are ignored.
std::optional<LocalDateTime> parseDateTime(QStringView text);

// The stored form of a datetime text; throws tarvo::Error when the text is not a datetime.
QString normalizeDateTime(QStringView text);

} // namespace tarvo::db
