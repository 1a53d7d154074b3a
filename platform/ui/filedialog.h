#pragma once
// File dialogs. Screens call these functions only (never QFileDialog). An empty result means the
// user cancelled.
//
// In a test, queue the file name the user "chooses" (an empty name cancels) and read back what the
// dialog was asked with. In test mode a dialog with no queued name fails the test.

#include <QList>
#include <QString>

class QWidget;

namespace tarvo::ui {

class FileDialog {
public:
    enum Kind { Open, Save, Directory };

    // What a dialog was asked with.
    struct Request {
        Kind kind = Open;
        QString caption;
        QString directory; // initial folder (or file) passed by the screen
        QString filter;    // e.g. "Excel文档 (*.xls)"
        QString result;
    };

    static QString getOpenFileName(QWidget* parent, const QString& caption, const QString& directory,
                                   const QString& filter = {});
    // The save dialog does not ask about replacing an existing file: screens ask their own question.
    static QString getSaveFileName(QWidget* parent, const QString& caption, const QString& directory,
                                   const QString& filter = {});
    static QString getExistingDirectory(QWidget* parent, const QString& caption, const QString& directory);

    // ---- tests -------------------------------------------------------------------------------
    static void setNextFileName(const QString& fileName);
    static int pendingFileNames();
    static QList<Request> requests();
    static void clear();
};

} // namespace tarvo::ui
