/*
 * Holds one replaceable end-of-program action in a function-local static, falling back to
 * QCoreApplication::exit(0) when none is set.
 */
#include "application.h"

#include <QCoreApplication>

static std::function<void()>& terminateHandler() {
    static std::function<void()> handler;
    return handler;
}

void TerminateApplication() {
    if (terminateHandler())
        terminateHandler()();
    else
        QCoreApplication::exit(0);
}

void SetTerminateHandler(std::function<void()> handler) {
    terminateHandler() = std::move(handler);
}
