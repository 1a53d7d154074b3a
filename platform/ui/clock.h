#pragma once
// The program's clock. Screens read the time and wait through this seam only.
//
// sleep() keeps the windows painted: it processes events while it waits. In test mode sleep()
// does not wait: it records the duration, moves a set time forward by it and processes pending
// events once.

#include <QDateTime>
#include <QList>

namespace tarvo::ui {

class Clock {
public:
    // Local date and time: the set time when a test set one, otherwise the wall clock.
    static QDateTime now();
    static QDate today() { return now().date(); }
    static void sleep(int milliseconds);

    // ---- tests -------------------------------------------------------------------------------
    static void setNow(const QDateTime& now); // an invalid QDateTime returns to the wall clock
    static QList<int> sleeps();               // durations asked since the last clear
    static void clear();                      // forgets the sleeps and the set time
};

} // namespace tarvo::ui
