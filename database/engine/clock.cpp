/*
 * Gives the engine's current time from the source installed by set(), or from the system clock
 * when none is set.
 */
#include "connection.h"

#include <QMutex>

namespace tarvo::db::clock {

namespace {

QMutex& mutex() {
    static QMutex m;
    return m;
}

std::function<QDateTime()>& source() {
    static std::function<QDateTime()> s;
    return s;
}

} // namespace

QDateTime now() {
    std::function<QDateTime()> s;
    {
        QMutexLocker lock(&mutex());
        s = source();
    }
    // The source runs outside the lock, so it may itself call set().
    return s ? s() : QDateTime::currentDateTime();
}

void set(std::function<QDateTime()> s) {
    QMutexLocker lock(&mutex());
    source() = std::move(s);
}

} // namespace tarvo::db::clock
