/*
 * Runs one SQL statement through the raw sqlite3 API and reads every cell of every row. It counts
 * rows and payload bytes and folds each cell into a checksum, so a benchmark can time it as the
 * baseline for its own readers.
 */
#include "rawstep.h"

#include "platform/text/error.h"

#include <sqlite3.h>

namespace tarvo::bench {

RawPass rawPass(sqlite3* db, const QString& sql) {
    RawPass r;
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &st, nullptr) != SQLITE_OK) {
        throw Error(QString::fromUtf8(sqlite3_errmsg(db)), sql);
    }
    const int columns = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW) {
        ++r.rows;
        for (int c = 0; c < columns; ++c) {
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_INTEGER:
                r.checksum += quint64(sqlite3_column_int64(st, c));
                r.payloadBytes += 8;
                break;
            case SQLITE_FLOAT:
                r.checksum += quint64(sqlite3_column_double(st, c));
                r.payloadBytes += 8;
                break;
            case SQLITE_TEXT: {
                const unsigned char* p = sqlite3_column_text(st, c);
                const int n = sqlite3_column_bytes(st, c);
                // Text adds its byte length to the payload and its first byte to the checksum;
                // empty text adds nothing to either.
                r.checksum += n > 0 ? p[0] : 0;
                r.payloadBytes += n;
                break;
            }
            case SQLITE_BLOB: {
                const void* p = sqlite3_column_blob(st, c);
                const int n = sqlite3_column_bytes(st, c);
                // A blob adds its length to the checksum only when a pointer came back; NULL cells
                // fall to default and add nothing.
                r.checksum += p ? quint64(n) : 0;
                r.payloadBytes += n;
                break;
            }
            default:
                break;
            }
        }
    }
    sqlite3_finalize(st);
    return r;
}

} // namespace tarvo::bench
