/*
 * Reads benchmark options as flag–value pairs, laid over the given defaults.
 */
#include "options.h"

#include <algorithm>

namespace tarvo::bench {

Options parseOptions(const QStringList& arguments, Options defaults) {
    Options o = std::move(defaults);
    // The loop starts after the program name and steps by two. An unknown flag skips its value
    // too, and a trailing lone flag is ignored. Rounds are raised to at least 1.
    for (int i = 1; i + 1 < arguments.size(); i += 2) {
        const QString& value = arguments[i + 1];
        if (arguments[i] == QStringLiteral("--vehicles"))
            o.vehicles = value.toInt();
        else if (arguments[i] == QStringLiteral("--rounds"))
            o.rounds = std::max(1, value.toInt());
        else if (arguments[i] == QStringLiteral("--dir"))
            o.dir = value;
    }
    return o;
}

} // namespace tarvo::bench
