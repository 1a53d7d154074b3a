#pragma once
// The number types of the columns and parameters as SQL Server has them: int (32 bits) and
// decimal(18,2) (16 integer digits, two decimals rounded half away from zero on the digits as
// written; stored as a REAL). Each conversion yields the value or SQL Server's error message.

#include <QString>

#include <variant>

namespace tarvo::db {

using IntResult = std::variant<qint64, QString>;     // the value, or the error message
using DecimalResult = std::variant<double, QString>; // the value, or the error message

inline constexpr qint64 kIntMin = -2147483648LL;
inline constexpr qint64 kIntMax = 2147483647LL;

// An integer checked against the int range.
IntResult intFromInteger(qint64 v);
// A float cut towards zero, as SQL Server converts it to int.
IntResult intFromReal(double v);
// A whole number as text; blank text is 0, as convert(int, '') is.
IntResult intFromText(QStringView text);

DecimalResult decimalFromInteger(qint64 v);
// A float read as its shortest decimal text (1.005 stays 1.005 and rounds to 1.01).
DecimalResult decimalFromReal(double v);
DecimalResult decimalFromText(QStringView text);

} // namespace tarvo::db
