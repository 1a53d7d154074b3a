#pragma once
// The desktop and the shell: starting programs and opening files or addresses with the desktop's
// default application. Screens call these functions only (never QProcess or QDesktopServices).
//
// The Windows-era program names "calc.exe" and "notepad.exe" (any case, with or without ".exe")
// stand for the desktop's calculator and text editor: the first one installed of a short list.
//
// In test mode nothing is started or opened: the requests are recorded and succeed, unless the
// test said otherwise with setNextResult.

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace tarvo::ui {

class Desktop {
public:
    struct Request {
        QString program;  // as asked ("calc.exe", a path); empty for openUrl
        QString resolved; // executable that runs (or would run); empty when none was found
        QStringList arguments;
        QString workingDirectory;
        QUrl url; // openUrl / openFile
    };

    // Starts a program detached from this one. Returns false when the program cannot be found
    // or started.
    static bool startProgram(const QString& program, const QStringList& arguments = {},
                             const QString& workingDirectory = {});
    // Opens a file or an address with the desktop's default application.
    static bool openUrl(const QUrl& url);
    static bool openFile(const QString& path);

    // The executable that runs for a program name: the desktop replacement of calc.exe and
    // notepad.exe, otherwise the name itself looked up on PATH (or a path as it is).
    // Empty when nothing is installed.
    static QString resolveProgram(const QString& program);
    // The candidates tried, in order, for calc.exe / notepad.exe (empty list for other names).
    static QStringList replacementsFor(const QString& program);

    // ---- tests -------------------------------------------------------------------------------
    static void setNextResult(bool ok);
    static QList<Request> requests();
    static void clear();
};

} // namespace tarvo::ui
