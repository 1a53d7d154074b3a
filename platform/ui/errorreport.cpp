#include "errorreport.h"

#include "messagebox.h"
#include "platform/text/error.h"

#include <exception>

namespace tarvo::ui {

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

void reportError(std::exception_ptr error, QWidget* parent) {
    try {
        MessageBox::error(parent, errorText(error));
    } catch (...) {
        // The report itself must never bring the program down.
    }
}

Application::Application(int& argc, char** argv)
    : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        reportError(std::current_exception());
        return false;
    }
}

} // namespace tarvo::ui
