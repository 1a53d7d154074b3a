#pragma once
// The order of a grid column's rows after a click on its header: texts as the database orders them
// (ASCII letter case and trailing blanks ignored, Chinese by pinyin: the GB18030 bytes, whose
// level-1 block follows pinyin, Latin before Chinese), numbers as numbers, dates as dates; NULL
// before everything; rows with equal values keep their order. Built for 100,000 rows within about
// a frame: each value becomes a 64-bit key (a text's first eight key bytes) and only rows whose
// keys tie compare their whole texts.

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <functional>
#include <vector>

namespace tarvo::widgets {

// The sort key bytes of a text (see above).
QByteArray textSortKey(QStringView text);

// Row numbers 0..count-1 in the order of their values (value(row) gives the row's value).
std::vector<int> sortedOrder(int count, const std::function<QVariant(int)>& value, bool descending);

} // namespace tarvo::widgets
