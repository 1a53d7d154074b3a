/*
 * Sends Esc to the form's chosen escape buttons and Enter on a focused button to that button, and
 * hands every other key to QDialog.
 */
#include "core/screen/form.h"

#include "platform/widgets/enterkey.h"
#include "platform/widgets/focusframe.h"

#include <QAbstractButton>
#include <QKeyEvent>

namespace tarvo::screen {

Form::Form(QWidget* parent)
    : QDialog(parent) {
    tarvo::widgets::markKeyboardFocus();
}

void Form::setEscapeButtons(const QList<QAbstractButton*>& buttons) {
    m_escape = buttons;
}

void Form::keyPressEvent(QKeyEvent* event) {
    // Any modifier other than the keypad flag passes the key on unchanged, so Ctrl+Esc or
    // Shift+Enter keep QDialog's handling.
    if (event->modifiers() & ~Qt::KeypadModifier) {
        QDialog::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Escape:
        for (QAbstractButton* button : m_escape) {
            if (button && button->isVisibleTo(this) && button->isEnabled()) {
                button->click();
                break;
            }
        }
        // Esc is accepted even when no button was clicked, which keeps QDialog from rejecting the
        // dialog itself.
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (tarvo::widgets::clickFocusedButton(this, event))
            return;
        break;
    default:
        break;
    }
    QDialog::keyPressEvent(event);
}

} // namespace tarvo::screen
