#pragma once
// The collation of every text column: ASCII letter case ignored, trailing blanks ignored, Chinese
// characters ordered by pinyin (GB2312 level-1 order; other characters follow in GBK order).
// Text columns are declared "... COLLATE " + kTextCollation.

#include <QByteArrayView>

namespace tarvo::db {

inline constexpr char kTextCollation[] = "tarvo_ci";

// Compares two UTF-8 texts as the collation does: <0, 0 or >0.
int compareText(QByteArrayView a, QByteArrayView b);

} // namespace tarvo::db
