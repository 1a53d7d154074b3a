#pragma once
// The order of a grid column's rows after a click on its header: texts in the database's order
// (platform/text/textorder.h, the same comparison as ORDER BY), numbers as numbers, dates as dates;
// NULL before everything; rows with equal values keep their order. Built for 100,000 rows within
// about a frame: each value becomes a 64-bit key (a text's first eight sort-key bytes) and only
// rows whose keys tie compare their whole sort keys.

#include <QVariant>

#include <functional>
#include <vector>

namespace tarvo::widgets {

// Row numbers 0..count-1 in the order of their values (value(row) gives the row's value).
std::vector<int> sortedOrder(int count, const std::function<QVariant(int)>& value, bool descending);

} // namespace tarvo::widgets
