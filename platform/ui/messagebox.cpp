/*
 * Every box goes through show. It gets the answer from testAnswer, which pops the answers queue,
 * or from realAnswer, which builds a QMessageBox, and then appends a Shown record to shownBoxes.
 * buttonMap links the Button flags to Qt's standard buttons in both directions: it adds the
 * buttons and translates the pressed one back. The queue and the record are shared by every box
 * until clear.
 */
#include "messagebox.h"

#include "testmode.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QQueue>

namespace tarvo::ui {

namespace {

QQueue<MessageBox::Button> answers;
QList<MessageBox::Shown> shownBoxes;

QMessageBox::Icon toQt(MessageBox::Icon icon) {
    switch (icon) {
    case MessageBox::Information:
        return QMessageBox::Information;
    case MessageBox::Question:
        return QMessageBox::Question;
    case MessageBox::Warning:
        return QMessageBox::Warning;
    case MessageBox::Critical:
        return QMessageBox::Critical;
    case MessageBox::NoIcon:
        break;
    }
    return QMessageBox::NoIcon;
}

// NoButton has no entry here, so it is never added as a Qt button and is never the result of this
// lookup.
const QList<QPair<MessageBox::Button, QMessageBox::StandardButton>>& buttonMap() {
    static const QList<QPair<MessageBox::Button, QMessageBox::StandardButton>> map = {
        {MessageBox::Ok, QMessageBox::Ok},
        {MessageBox::Cancel, QMessageBox::Cancel},
        {MessageBox::Yes, QMessageBox::Yes},
        {MessageBox::No, QMessageBox::No},
    };
    return map;
}

QString describe(const MessageBox::Shown& box) {
    return QStringLiteral("message box \"%1\": \"%2\"").arg(box.caption, box.text);
}

// The answer of a box in test mode: the queued one, or OK for a box that offers nothing else.
MessageBox::Button testAnswer(const MessageBox::Shown& box) {
    if (answers.isEmpty()) {
        // Only a box whose buttons are exactly Ok gets the implicit answer. For example, Ok|Cancel
        // with nothing queued fails.
        if (box.buttons == MessageBox::Buttons(MessageBox::Ok)) {
            return MessageBox::Ok;
        }
        failUnanswered(QStringLiteral("no answer queued for ") + describe(box));
        return MessageBox::NoButton;
    }
    const MessageBox::Button answer = answers.dequeue();
    // The answer is consumed even when it is refused, so a wrong answer does not shift onto the
    // next box. A queued NoButton is refused outright.
    if (!box.buttons.testFlag(answer) || answer == MessageBox::NoButton) {
        failUnanswered(QStringLiteral("queued answer %1 is not a button of ").arg(int(answer)) +
                       describe(box));
        // This is reached only when a custom unanswered handler returns. The screen then sees none
        // of its buttons pressed.
        return MessageBox::NoButton;
    }
    return answer;
}

MessageBox::Button realAnswer(QWidget* parent, const MessageBox::Shown& box,
                              MessageBox::Button defaultButton) {
    // The box is created with no buttons, so only those in box.buttons are added below.
    QMessageBox dialog(toQt(box.icon), box.caption, box.text, QMessageBox::NoButton, parent);
    for (const auto& [ours, qt] : buttonMap()) {
        if (box.buttons.testFlag(ours)) {
            dialog.addButton(qt);
        }
    }
    for (const auto& [ours, qt] : buttonMap()) {
        // A defaultButton of NoButton matches no entry, so no default is set here.
        if (ours == defaultButton) {
            dialog.setDefaultButton(qt);
        }
    }
    // A result that matches no entry in buttonMap falls through to the refusal search below.
    const int result = dialog.exec();
    for (const auto& [ours, qt] : buttonMap()) {
        if (result == qt) {
            return ours;
        }
    }
    // Closed without a button: the refusing button when there is one.
    for (MessageBox::Button refusal : {MessageBox::Cancel, MessageBox::No, MessageBox::Ok}) {
        if (box.buttons.testFlag(refusal)) {
            return refusal;
        }
    }
    return defaultButton;
}

} // namespace

MessageBox::Button MessageBox::show(QWidget* parent, const QString& caption, const QString& text, Icon icon,
                                    Buttons buttons, Button defaultButton) {
    // An empty button set would leave no way to answer. It becomes Ok alone, which also lets test
    // mode answer the box without a queued answer.
    if (buttons == NoButton) {
        buttons = Ok;
    }
    Shown box{caption, text, icon, buttons, NoButton};
    // The box is recorded after it is answered, so shown() includes the answer. If a custom
    // unanswered handler throws, the box is never recorded.
    box.answer = isTestMode() ? testAnswer(box) : realAnswer(parent, box, defaultButton);
    shownBoxes.append(box);
    return box.answer;
}

void MessageBox::information(QWidget* parent, const QString& text, const QString& caption) {
    show(parent, caption, text, Information, Ok);
}

void MessageBox::error(QWidget* parent, const QString& text, const QString& caption) {
    show(parent, caption, text, Critical, Ok);
}

// question takes its parameters in a different order from show (text before caption, icon last)
// and passes no default button.
MessageBox::Button MessageBox::question(QWidget* parent, const QString& text, const QString& caption,
                                        Buttons buttons, Icon icon) {
    return show(parent, caption, text, icon, buttons);
}

namespace {
QString g_applicationTitle;
} // namespace

void MessageBox::setApplicationTitle(const QString& title) {
    g_applicationTitle = title;
}

QString MessageBox::applicationTitle() {
    // An empty title falls back to Qt's application name.
    return g_applicationTitle.isEmpty() ? QGuiApplication::applicationName() : g_applicationTitle;
}

void MessageBox::plain(QWidget* parent, const QString& text) {
    show(parent, applicationTitle(), text, NoIcon, Ok);
}

void MessageBox::setNextAnswer(Button answer) {
    answers.enqueue(answer);
}

int MessageBox::pendingAnswers() {
    return int(answers.size());
}

QList<MessageBox::Shown> MessageBox::shown() {
    return shownBoxes;
}

MessageBox::Shown MessageBox::lastShown() {
    // With no boxes shown, this returns a default Shown: empty caption and text, NoIcon, no
    // buttons and NoButton.
    return shownBoxes.isEmpty() ? Shown{} : shownBoxes.last();
}

void MessageBox::clear() {
    answers.clear();
    shownBoxes.clear();
}

} // namespace tarvo::ui
