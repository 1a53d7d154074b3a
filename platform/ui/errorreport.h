#pragma once
// The application's general error report. An error that a handler does not catch itself is shown
// with its own text in one message box (caption "提示", error icon) and the program goes on.
//
// Application catches exceptions that escape event handlers (notify). Handlers that run outside
// an event, or that want the report without unwinding through the toolkit, use guarded():
//
//   connect(btn, &QPushButton::clicked, this, [this] { guarded(this, [&] { SbDeleteClick(); }); });

#include <QApplication>
#include <QString>

#include <exception>
#include <utility>

namespace tarvo::ui {

// The text an exception shows: tarvo::Error's message, std::exception::what() as UTF-8,
// "其它错误!" for anything else.
QString errorText(std::exception_ptr error);

// Shows the error in the general error report box. Never throws.
void reportError(std::exception_ptr error, QWidget* parent = nullptr);

// Runs fn; an exception is reported and swallowed. Returns false when fn threw.
template <typename Fn> bool guarded(QWidget* parent, Fn&& fn) {
    try {
        std::forward<Fn>(fn)();
        return true;
    } catch (...) {
        reportError(std::current_exception(), parent);
        return false;
    }
}

// The program's application object: exceptions that escape an event handler reach reportError.
class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace tarvo::ui
