/*
 * Turns Enter or Return into a click on the focused push or tool button inside a given widget;
 * every other key or target returns false to the caller.
 */
#include "enterkey.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>

namespace tarvo::widgets {

bool clickFocusedButton(QWidget* within, QKeyEvent* event) {
    // The keypad flag is masked out so the numeric pad's Enter counts; Ctrl, Shift or Alt with
    // Enter returns false.
    if ((event->modifiers() & ~Qt::KeypadModifier) ||
        (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter))
        return false;
    QWidget* focus = within->window()->focusWidget();
    auto* button = qobject_cast<QAbstractButton*>(focus);
    if (!button || !(qobject_cast<QPushButton*>(focus) || qobject_cast<QToolButton*>(focus)) ||
        !button->isEnabled() || !within->isAncestorOf(button))
        return false;
    button->click();
    event->accept();
    return true;
}

} // namespace tarvo::widgets
