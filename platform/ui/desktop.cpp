/*
 * Starts external programs and opens URLs and files, maps the names "calc" and "notepad" to
 * replacement programs found on the search path, and logs every request. In test mode nothing is
 * started. The result is a value set with `setNextResult`, used for one call only, or else whether
 * the program resolved or the URL is valid. `requests()` returns the log, and `clear()` empties it
 * along with any pending result.
 */
#include "desktop.h"

#include "testmode.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <optional>

namespace tarvo::ui {

namespace {

std::optional<bool> nextResult;
QList<Desktop::Request> requestLog;

// "calc.exe", "CALC" -> "calc"
QString baseName(const QString& program) {
    QString name = program.trimmed().toLower();
    if (name.endsWith(QLatin1String(".exe"))) {
        name.chop(4);
    }
    return name;
}

// Appends before returning, so failed requests are logged too.
bool record(Desktop::Request request, bool realResult) {
    requestLog.append(std::move(request));
    return realResult;
}

// A set result is used by one call and then dropped, so the call after it falls back to
// `foundSomething`.
bool testResult(bool foundSomething) {
    if (nextResult) {
        const bool ok = *nextResult;
        nextResult.reset();
        return ok;
    }
    return foundSomething;
}

} // namespace

QStringList Desktop::replacementsFor(const QString& program) {
    const QString name = baseName(program);
    // Compares the base name, so "CALC.exe" also maps to the calculator list.
    if (name == QLatin1String("calc")) {
        return {"gnome-calculator", "kcalc", "galculator", "mate-calc", "qalculate-gtk", "xcalc"};
    }
    if (name == QLatin1String("notepad")) {
        return {"gedit", "gnome-text-editor", "kate",      "kwrite", "mousepad", "pluma",
                "xed",   "leafpad",           "featherpad"};
    }
    return {};
}

QString Desktop::resolveProgram(const QString& program) {
    const QStringList candidates = replacementsFor(program);
    // For a mapped name, the first replacement found on the search path wins. If none is found the
    // result is empty, and the original name is never looked up.
    if (!candidates.isEmpty()) {
        for (const QString& candidate : candidates) {
            const QString found = QStandardPaths::findExecutable(candidate);
            if (!found.isEmpty()) {
                return found;
            }
        }
        return {};
    }
    // A name containing '/' is taken as a path and used only if it is an executable file; any
    // other name is searched for on the search path.
    if (program.contains(QLatin1Char('/'))) {
        const QFileInfo info(program);
        return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
    }
    return QStandardPaths::findExecutable(program);
}

bool Desktop::startProgram(const QString& program, const QStringList& arguments,
                           const QString& workingDirectory) {
    // The name is resolved before the test-mode check, so the log holds the resolved path in both
    // modes.
    Request request{program, resolveProgram(program), arguments, workingDirectory, {}};
    if (isTestMode()) {
        const bool ok = testResult(!request.resolved.isEmpty());
        return record(request, ok);
    }
    // An empty resolved path means no start is attempted and false is logged.
    const bool ok =
        !request.resolved.isEmpty() && QProcess::startDetached(request.resolved, arguments, workingDirectory);
    return record(request, ok);
}

bool Desktop::openUrl(const QUrl& url) {
    Request request{{}, {}, {}, {}, url};
    if (isTestMode()) {
        return record(request, testResult(url.isValid()));
    }
    return record(request, QDesktopServices::openUrl(url));
}

bool Desktop::openFile(const QString& path) {
    // A relative path is made absolute against the current directory before it becomes a file URL.
    return openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

void Desktop::setNextResult(bool ok) {
    nextResult = ok;
}

QList<Desktop::Request> Desktop::requests() {
    return requestLog;
}

void Desktop::clear() {
    nextResult.reset();
    requestLog.clear();
}

} // namespace tarvo::ui
