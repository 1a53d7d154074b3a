#pragma once
// Local-time datetimes as the database stores them: always "yyyy-MM-dd HH:mm:ss.zzz", within the
// range of SQL Server's datetime (1753-01-01 to 9999-12-31). The stored text is already local
// time, so reading and writing it never consults the time zone.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include <optional>

namespace tarvo::db {

inline constexpr int kFirstYear = 1753;
inline constexpr int kLastYear = 9999;
inline constexpr int kDateTimeLength = 23; // "yyyy-MM-dd HH:mm:ss.zzz"

struct LocalDateTime {
    QDate date;
    QTime time{0, 0};
    QString text() const; // "yyyy-MM-dd HH:mm:ss.zzz"
    // Writes the 23 characters of text() to out.
    void write(char* out) const;
    QDateTime toQDateTime() const { return QDateTime(date, time); }
    bool inRange() const { return date.isValid() && date.year() >= kFirstYear && date.year() <= kLastYear; }
    static LocalDateTime from(const QDateTime& dt);
};

// Reads "yyyy-MM-dd", "yyyy-M-d", "yyyy/MM/dd", "yyyy.MM.dd", "yyyyMMdd", each optionally followed
// by " " or "T" and "HH:mm", "HH:mm:ss" or "HH:mm:ss.z..". Surrounding blanks are ignored. Dates
// that do not exist or fall outside the datetime range are refused.
std::optional<LocalDateTime> parseDateTime(QStringView text);
std::optional<LocalDateTime> parseDateTime(const char* utf8, qsizetype length);

// The stored form of a datetime text; throws tarvo::Error (SQL Server's conversion error) when
// the text is not a datetime.
QString normalizeDateTime(QStringView text);

// SQL Server's message for a text that is no datetime.
QString dateTimeConversionError(QStringView text);

} // namespace tarvo::db
