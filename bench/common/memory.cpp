/*
 * Reads memory figures of the process from Linux /proc/self files, giving -1 or false when they
 * cannot be read.
 */
#include "memory.h"

#include <QFile>

namespace tarvo::bench {

qint64 statusKiB(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

bool resetPeak() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    // Writing "5" resets the peak mark; this returns true only when that one byte is written.
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

} // namespace tarvo::bench
