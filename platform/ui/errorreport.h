#pragma once
// The error policy of the screens. Every handler that a signal starts runs through connectAction
// (or runAction), which catches whatever the handler throws and shows it the way the handler's
// policy says. Exceptions never cross Qt's event loop:
//
//   connectAction(SbDelete, &QToolButton::clicked, this, &TFmdatabase::SbDeleteClick, OnError::OwnText);
//   connectAction(edtLocate, &QLineEdit::returnPressed, this, [this] { edtLocateEnter(); });
//
// Application::notify is only the last resort: an exception that still escapes an event handler
// is written to the log and the program goes on, with no box.

#include <QApplication>
#include <QMetaObject>
#include <QString>
#include <QWidget>

#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

namespace tarvo::ui {

// What a failing handler shows.
enum class OnError {
    OtherError, // "其它错误!" (caption "提示", information icon): the screens' own handlers
    OwnText,    // the error's own text (caption "提示", error icon): the general error report
    Silent,     // nothing
};

// The text an exception shows: tarvo::Error's message, std::exception::what() as UTF-8,
// "其它错误!" for anything else.
QString errorText(std::exception_ptr error);

// Shows the error as the policy says. Never throws.
void reportError(std::exception_ptr error, QWidget* parent, OnError policy = OnError::OwnText);

// Runs fn; an exception is reported by the policy and swallowed. Returns false when fn threw.
template <typename Fn> bool runAction(QWidget* parent, OnError policy, Fn&& fn) {
    try {
        std::forward<Fn>(fn)();
        return true;
    } catch (...) {
        reportError(std::current_exception(), parent, policy);
        return false;
    }
}

namespace detail {
inline QWidget* widgetOf(QObject* object) {
    for (; object; object = object->parent())
        if (object->isWidgetType())
            return static_cast<QWidget*>(object);
    return nullptr;
}
} // namespace detail

// Connects signal to handler, a member function of receiver taking no argument or any callable
// taking none, under the policy. The connection ends with the receiver. Arguments of the signal
// are not passed on.
template <typename Sender, typename Signal, typename Receiver, typename Handler>
QMetaObject::Connection connectAction(Sender* sender, Signal signal, Receiver* receiver, Handler handler,
                                      OnError policy = OnError::OtherError) {
    return QObject::connect(sender, signal, receiver, [receiver, handler, policy] {
        runAction(detail::widgetOf(receiver), policy, [&] {
            if constexpr (std::is_member_function_pointer_v<Handler>)
                std::invoke(handler, receiver);
            else
                handler();
        });
    });
}

// The program's application object. It loads Qt's Simplified Chinese translations, so standard
// buttons and dialogs speak Chinese. An exception that escapes an event handler is logged and
// swallowed: the program stays alive.
class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace tarvo::ui
