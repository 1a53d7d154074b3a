/*
 * Turns a captured exception into the text a screen shows and shows it under the chosen policy.
 * runAction and connectAction in the header call reportError, and Application::notify uses
 * errorText to log whatever still escapes an event handler.
 */
#include "errorreport.h"

#include "messagebox.h"
#include "platform/text/error.h"

#include <QDebug>
#include <QLibraryInfo>
#include <QTranslator>

#include <exception>

namespace tarvo::ui {

// A null pointer skips the rethrow and falls through to the fallback text, the same way an
// exception of an unknown type does.
QString errorText(std::exception_ptr error) {
    try {
        if (error) {
            std::rethrow_exception(error);
        }
    } catch (const tarvo::Error& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("其它错误!");
}

void reportError(std::exception_ptr error, QWidget* parent, OnError policy) {
    try {
        switch (policy) {
        // OtherError ignores the exception and shows the fixed text with the information icon,
        // even when the error carries its own message.
        case OnError::OtherError:
            MessageBox::information(parent, QStringLiteral("其它错误!"));
            break;
        case OnError::OwnText:
            MessageBox::error(parent, errorText(error));
            break;
        case OnError::Silent:
            break;
        }
    } catch (...) {
        // The report itself must never bring the program down.
    }
}

Application::Application(int& argc, char** argv)
    : QApplication(argc, argv) {
    // Qt's own texts (standard buttons, file and print dialogs) in Simplified Chinese, whatever
    // the system's language.
    auto* translator = new QTranslator(this);
    // The translator is a child of the application, so the application owns it; after a failed
    // load it stays parented but is never installed.
    if (translator->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(translator);
    else
        qWarning()
            << "Qt's Chinese translations (qtbase_zh_CN.qm) are missing: standard buttons stay English";
}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        qCritical().noquote() << "unhandled error in an event handler of"
                              << (receiver ? receiver->metaObject()->className() : "?") << ":"
                              << errorText(std::current_exception());
        // Returning false reports the event as not handled, and the event loop goes on with the
        // next event.
        return false;
    }
}

} // namespace tarvo::ui
