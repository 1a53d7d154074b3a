#pragma once
// The collation of every text column: the program's one order of texts (platform/text/textorder.h:
// ASCII letter case and trailing blanks ignored, Chinese in GBK order, so level-1 by pinyin).
// Text columns are declared "... COLLATE " + kTextCollation.

#include "platform/text/textorder.h"

namespace tarvo::db {

inline constexpr char kTextCollation[] = "tarvo_ci";

using tarvo::compareText;

} // namespace tarvo::db
