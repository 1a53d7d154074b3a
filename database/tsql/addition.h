#pragma once

#include "tokenizer.h"

namespace tarvo::tsql {

// Turns every binary "+" into ms_add(a, b), which decides from the values whether to
// concatenate (two texts) or to add.
QList<Token> rewriteAddition(const QList<Token>& tokens);

} // namespace tarvo::tsql
