/*
 * Places a find button inside the field's right edge and turns its clicks, F4, Alt+Down and
 * double-clicks into signals. A right text margin as wide as the button keeps the text from
 * running under it, and resizeEvent keeps the button pinned to that edge.
 */
#include "buttonedit.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QToolButton>

namespace tarvo::widgets {

ButtonEdit::ButtonEdit(QWidget* parent)
    : QLineEdit(parent)
    , m_button(new QToolButton(this)) {
    m_button->setObjectName(QStringLiteral("findButton"));
    m_button->setText(QStringLiteral("…"));
    m_button->setCursor(Qt::ArrowCursor);
    // With no focus of its own, clicking the button leaves focus, and so the key handling, in the
    // field.
    m_button->setFocusPolicy(Qt::NoFocus);
    m_button->setAutoRaise(true);
    connect(m_button, &QToolButton::clicked, this, &ButtonEdit::buttonClicked);
    setTextMargins(0, 0, m_button->sizeHint().width(), 0);
}

void ButtonEdit::setTypingAllowed(bool allowed) {
    // Read-only blocks typing only; the button and the key signals keep working.
    setReadOnly(!allowed);
}

void ButtonEdit::keyPressEvent(QKeyEvent* event) {
    const bool altDown = event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier);
    if (event->key() == Qt::Key_F4 || altDown) {
        // The key is accepted and not passed to QLineEdit, so it is used only to open the picker.
        event->accept();
        emit buttonClicked();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void ButtonEdit::mouseDoubleClickEvent(QMouseEvent* event) {
    QLineEdit::mouseDoubleClickEvent(event);
    emit doubleClicked();
}

void ButtonEdit::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    const int w = m_button->sizeHint().width();
    // The button keeps a one-pixel inset: for a field 200 wide and 22 high with a button hint of
    // 24, it sits at x 175, y 1, with size 24 by 20.
    m_button->setGeometry(width() - w - 1, 1, w, height() - 2);
}

} // namespace tarvo::widgets
