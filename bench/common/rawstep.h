#pragma once
// Stepping a statement with the raw sqlite3 API, touching every cell as a reader of the result
// would: the yardstick the benchmarks compare the program's own reading with.

#include <QString>
#include <QtGlobal>

struct sqlite3;

namespace tarvo::bench {

struct RawPass {
    qint64 rows = 0;
    qint64 payloadBytes = 0; // texts and blobs as stored, 8 bytes per number
    quint64 checksum = 0;
};

// Steps the (already translated) statement to its end. Throws tarvo::Error when it fails to prepare.
RawPass rawPass(sqlite3* db, const QString& sql);

} // namespace tarvo::bench
