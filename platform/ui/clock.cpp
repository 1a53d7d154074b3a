/*
 * Holds the test-time state behind Clock in two file-level globals: a set time, which `now()`
 * returns while it is valid, and a log of sleep durations, kept only in test mode. `setNow` and
 * `clear` change these globals with no locking.
 */
#include "clock.h"

#include "testmode.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

namespace tarvo::ui {

namespace {
QDateTime fixedNow;
QList<int> sleepLog;
} // namespace

QDateTime Clock::now() {
    return fixedNow.isValid() ? fixedNow : QDateTime::currentDateTime();
}

void Clock::sleep(int milliseconds) {
    if (isTestMode()) {
        sleepLog.append(milliseconds);
        if (fixedNow.isValid()) {
            fixedNow = fixedNow.addMSecs(milliseconds);
        }
        QCoreApplication::processEvents();
        return;
    }
    // Outside test mode, waits by polling until the deadline: it processes events for at most 50
    // ms, then sleeps at most 10 ms. A negative duration becomes zero, so the loop ends at once.
    QDeadlineTimer deadline(qMax(0, milliseconds));
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents,
                                        int(qMin<qint64>(deadline.remainingTime(), 50)));
        QThread::msleep(qMin<qint64>(deadline.remainingTime(), 10));
    }
}

void Clock::setNow(const QDateTime& now) {
    fixedNow = now;
}

QList<int> Clock::sleeps() {
    return sleepLog;
}

void Clock::clear() {
    sleepLog.clear();
    fixedNow = QDateTime();
}

} // namespace tarvo::ui
