#pragma once
// A one-line text field with a find button at its end. Pressing the button, F4 or Alt+Down in
// the field, or double-clicking the field, emits a signal; the screen opens its picker. With typing
// disallowed the text comes only from the program (the picker, the caller), yet the button still works.

#include <QLineEdit>

class QToolButton;

namespace tarvo::widgets {

class ButtonEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit ButtonEdit(QWidget* parent = nullptr);

    void setTypingAllowed(bool allowed);
    bool isTypingAllowed() const { return !isReadOnly(); }
    QToolButton* button() const { return m_button; }

signals:
    void buttonClicked();
    void doubleClicked();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QToolButton* m_button;
};

} // namespace tarvo::widgets
