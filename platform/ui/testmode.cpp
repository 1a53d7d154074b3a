/*
 * Decides test mode from a forced value or, failing that, the offscreen platform. Unanswered
 * questions go to an installed handler, or else to an abort.
 */
#include "testmode.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <optional>

namespace tarvo::ui {

namespace {
std::optional<bool> forcedTestMode;
UnansweredHandler unansweredHandler;
} // namespace

bool isTestMode() {
    // A forced value wins, so setTestMode(false) turns test mode off even on offscreen.
    if (forcedTestMode) {
        return *forcedTestMode;
    }
    return QGuiApplication::platformName() == QLatin1String("offscreen");
}

void setTestMode(bool on) {
    forcedTestMode = on;
}

void resetTestMode() {
    forcedTestMode.reset();
}

void setUnansweredHandler(UnansweredHandler handler) {
    unansweredHandler = std::move(handler);
}

void failUnanswered(const QString& message) {
    // If the installed handler returns, the calling seam goes on with its fallback answer.
    if (unansweredHandler) {
        unansweredHandler(message);
        return;
    }
    std::fprintf(stderr, "FAIL! unanswered in test mode: %s\n", message.toUtf8().constData());
    std::fflush(stderr);
    std::abort();
}

} // namespace tarvo::ui
