#pragma once
// The command-line options the benchmarks share: --vehicles N, --rounds N, --dir FOLDER.

#include <QString>
#include <QStringList>

namespace tarvo::bench {

struct Options {
    int vehicles = 100000;
    int rounds = 5;
    QString dir; // where the fleets and outputs go
};

// Reads the options from the program's arguments (arguments[0] is the program); what is not given
// keeps its default. Rounds are at least 1.
Options parseOptions(const QStringList& arguments, Options defaults);

} // namespace tarvo::bench
