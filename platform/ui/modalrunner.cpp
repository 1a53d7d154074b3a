/*
 * Runs dialogs through exec, which logs the dialog's class name and then either calls
 * QDialog::exec or, in test mode, hands the dialog to the next queued handler. runInTest checks
 * the handler's class against the dialog's class chain, shows the dialog, lets the handler end it
 * and reads back the result. The handler queue and the executed list are shared by all dialogs
 * until clear.
 */
#include "modalrunner.h"

#include "testmode.h"

#include <QDialog>
#include <QPointer>
#include <QQueue>

namespace tarvo::ui {

namespace {

struct Queued {
    QString className; // empty: any dialog
    ModalRunner::Handler handler;
};

QQueue<Queued> handlers;
QStringList executedDialogs;

bool classMatches(const QDialog& dialog, const QString& wanted) {
    if (wanted.isEmpty()) {
        return true;
    }
    // The loop walks the class and its bases, so a handler queued for a base class also matches.
    // The "::" suffix lets an unqualified name match a qualified one: "TFmcarinfo" matches
    // "ns::TFmcarinfo".
    for (const QMetaObject* meta = dialog.metaObject(); meta; meta = meta->superClass()) {
        const QString name = QString::fromLatin1(meta->className());
        if (name == wanted || name.endsWith(QStringLiteral("::") + wanted)) {
            return true;
        }
    }
    return false;
}

int runInTest(QDialog& dialog, const QString& className) {
    if (handlers.isEmpty()) {
        failUnanswered(QStringLiteral("no handler queued for dialog %1").arg(className));
        return QDialog::Rejected;
    }
    // The handler is dequeued before the class check, so a mismatch still consumes it.
    Queued next = handlers.dequeue();
    if (!classMatches(dialog, next.className)) {
        failUnanswered(QStringLiteral("dialog %1 opened where a handler for %2 was queued")
                           .arg(className, next.className));
        return QDialog::Rejected;
    }
    // Starting from Rejected means a handler that only hides the dialog reports Rejected.
    dialog.setResult(QDialog::Rejected);
    dialog.setModal(true);
    dialog.show();
    // A dialog that deletes itself on close still reports how it ended.
    int result = QDialog::Rejected;
    // The connection writes the result into a local, so the result survives even if the dialog is
    // destroyed when it finishes inside the handler.
    QObject::connect(&dialog, &QDialog::finished, &dialog, [&result](int r) { result = r; });
    const QPointer<QDialog> alive(&dialog);
    next.handler(dialog);
    // If the dialog is gone, only the captured result remains, and the dialog reference must not
    // be touched.
    if (!alive) {
        return result;
    }
    // A dialog still visible was never accepted, rejected or done. It is hidden and the run counts
    // as Rejected.
    if (dialog.isVisible()) {
        dialog.hide();
        failUnanswered(QStringLiteral("the handler of dialog %1 left it open").arg(className));
        return QDialog::Rejected;
    }
    return dialog.result();
}

} // namespace

int ModalRunner::exec(QDialog& dialog) {
    const QString className = QString::fromLatin1(dialog.metaObject()->className());
    executedDialogs.append(className);
    if (isTestMode()) {
        return runInTest(dialog, className);
    }
    return dialog.exec();
}

void ModalRunner::enqueue(Handler handler) {
    handlers.enqueue({QString(), std::move(handler)});
}

void ModalRunner::enqueue(const QString& className, Handler handler) {
    handlers.enqueue({className, std::move(handler)});
}

int ModalRunner::pendingHandlers() {
    return int(handlers.size());
}

QStringList ModalRunner::executed() {
    return executedDialogs;
}

void ModalRunner::clear() {
    handlers.clear();
    executedDialogs.clear();
}

} // namespace tarvo::ui
