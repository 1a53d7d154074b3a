#pragma once
// Display formats of numbers and dates as the grids and number edits use them.
//
// A number format is a digit pattern with optional text before and after it: "0", "0.00",
// "#########0.####", "#,##0.00", "条目数：0条". '0' is a digit that is always shown, '#' one shown
// only when needed, '.' the decimal point, ',' anywhere in the pattern groups thousands. Text in
// single or double quotes is copied as it is. Values are rounded half away from zero.

#include <QString>
#include <QVariant>

namespace tarvo::widgets {

QString formatNumber(double value, const QString& format);

// A number format taken apart: literal text around one digit pattern, the least number of
// integer digits shown, the least and most decimals, and whether thousands are grouped.
// "#,##0.0#" -> minInt 1, minFrac 1, maxFrac 2, thousands.
struct NumberPattern {
    QString prefix;
    QString suffix;
    int minInt = 0;
    int minFrac = 0;
    int maxFrac = 0;
    bool thousands = false;
};
NumberPattern parseNumberFormat(const QString& format);

// A cell value as shown: dates and datetimes with the date format ("yyyy-MM-dd" when empty),
// numbers with the number format when one is given, otherwise the shortest exact text
// (12.5 -> "12.5", 3.0 -> "3"), booleans as "True"/"False", text as it is, null as "".
QString formatValue(const QVariant& value, const QString& format = {});

} // namespace tarvo::widgets
