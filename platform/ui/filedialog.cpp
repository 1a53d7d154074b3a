/*
 * Sends every file dialog through run. In test mode run takes the answer from a queue filled by
 * setNextFileName; otherwise it opens the matching QFileDialog. Either way the request and its
 * result are appended to the log that requests returns. All three dialog kinds share fileNames and
 * requestLog, and only clear empties them.
 */
#include "filedialog.h"

#include "testmode.h"

#include <QFileDialog>
#include <QQueue>

namespace tarvo::ui {

namespace {

// This is a first-in, first-out queue of test answers. Each dialog consumes one name, whatever its
// kind, so queue the names in the order the dialogs open.
QQueue<QString> fileNames;
QList<FileDialog::Request> requestLog;

QString run(FileDialog::Kind kind, QWidget* parent, const QString& caption, const QString& directory,
            const QString& filter) {
    FileDialog::Request request{kind, caption, directory, filter, {}};
    if (isTestMode()) {
        // With no queued name the test fails. If a custom unanswered handler returns, the result
        // stays empty, which callers read as a cancel, and the request is still logged.
        if (fileNames.isEmpty()) {
            failUnanswered(QStringLiteral("no file name queued for file dialog \"%1\"").arg(caption));
        } else {
            request.result = fileNames.dequeue();
        }
    } else {
        switch (kind) {
        case FileDialog::Open:
            request.result = QFileDialog::getOpenFileName(parent, caption, directory, filter);
            break;
        case FileDialog::Save:
            // Overwrite confirmation is off so that screens ask their own question. The nullptr is
            // the selected-filter output, which is not wanted here.
            request.result = QFileDialog::getSaveFileName(parent, caption, directory, filter, nullptr,
                                                          QFileDialog::DontConfirmOverwrite);
            break;
        case FileDialog::Directory:
            request.result = QFileDialog::getExistingDirectory(parent, caption, directory);
            break;
        }
    }
    requestLog.append(request);
    return request.result;
}

} // namespace

QString FileDialog::getOpenFileName(QWidget* parent, const QString& caption, const QString& directory,
                                    const QString& filter) {
    return run(Open, parent, caption, directory, filter);
}

QString FileDialog::getSaveFileName(QWidget* parent, const QString& caption, const QString& directory,
                                    const QString& filter) {
    return run(Save, parent, caption, directory, filter);
}

QString FileDialog::getExistingDirectory(QWidget* parent, const QString& caption, const QString& directory) {
    // Folder dialogs take no filter, so the logged Request has an empty filter.
    return run(Directory, parent, caption, directory, {});
}

void FileDialog::setNextFileName(const QString& fileName) {
    fileNames.enqueue(fileName);
}

int FileDialog::pendingFileNames() {
    return int(fileNames.size());
}

QList<FileDialog::Request> FileDialog::requests() {
    return requestLog;
}

void FileDialog::clear() {
    fileNames.clear();
    requestLog.clear();
}

} // namespace tarvo::ui
