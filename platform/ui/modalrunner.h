#pragma once
// Runs dialogs modally. Screens call ModalRunner::exec(dialog) instead of QDialog::exec, so tests
// can drive the dialog without a nested event loop.
//
//   TFmcarinfo card(this);
//   card.PrepareNewArchive();
//   if (ModalRunner::exec(card) == QDialog::Accepted) ...
//
// In a test, queue one handler per dialog the action will open. The runner shows the dialog
// (so its show handlers run), calls the handler, which fills fields, clicks buttons and ends the
// dialog with accept(), reject() or done(); then exec returns the dialog's result:
//
//   ModalRunner::enqueue("TFmcarinfo", [](QDialog& d) { ...; d.accept(); });
//
// In test mode a dialog with no queued handler, a handler queued for another class, or a handler
// that leaves the dialog open fails the test (failUnanswered).

#include <QString>
#include <QStringList>

#include <functional>

class QDialog;

namespace tarvo::ui {

class ModalRunner {
public:
    using Handler = std::function<void(QDialog& dialog)>;

    // Shows the dialog modally and returns its result (QDialog::Accepted / Rejected / done(r)).
    static int exec(QDialog& dialog);

    // ---- tests -------------------------------------------------------------------------------
    // Handler for the next dialog, whatever its class.
    static void enqueue(Handler handler);
    // Handler for the next dialog, which must be of the given class (metaObject()->className(),
    // e.g. "TFmcarinfo"; a class name with namespace works as well).
    static void enqueue(const QString& className, Handler handler);
    static int pendingHandlers();
    // Class names of the dialogs run since the last clear, in order.
    static QStringList executed();
    static void clear();
};

} // namespace tarvo::ui
