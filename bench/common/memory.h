#pragma once
// Memory figures of the running process, read from /proc/self.

#include <QtGlobal>

namespace tarvo::bench {

// A "Vm…:" field of /proc/self/status in KiB (e.g. "VmRSS:", "VmHWM:"); -1 when unreadable.
qint64 statusKiB(const char* field);

// Resets the peak-memory mark (VmHWM) to the current resident size; false when not allowed.
bool resetPeak();

} // namespace tarvo::bench
