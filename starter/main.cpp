// Quillet: starts the private database server of its program folder and stays resident, without
// a window, until the session ends. Installed as <program folder>/data/binn/Quillet by
// `tarvo-db quillet install`; Tarvo starts it when it is there and not running.

#include "platform/process/processes.h"
#include "platform/text/error.h"
#include "starter/fmmysql.h"

#include <QApplication>
#include <QFileInfo>

int main(int argc, char* argv[]) {
    // The window is never shown: without a display (started from a console or a service) there is
    // nothing to connect to, and the program still has to run.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);

    // One copy at a time: a second one ends at once. Copies are known by the program's file name.
    const QString self = QApplication::applicationFilePath();
    try {
        if (tarvo::GetProcessList(QFileInfo(self).fileName()))
            return 0;
    } catch (const tarvo::Error&) {
        // No process table to read: go on; a second server on the same cluster refuses to start.
    }
    TFmmysql form(self);
    return QApplication::exec();
}
