#pragma once
// The keyboard behaviour every screen shares, in one base (a screen is a dialog, shown modally or
// placed in a tab of the workspace):
// - Esc clicks the first of the form's escape buttons (退出, 取消, or 放弃 while editing) that is
//   visible and enabled, and is otherwise ignored: Esc never does what a disabled 退出 refuses.
//   Without escape buttons Esc does nothing (a list in a tab stays open).
// - Enter on a focused button clicks it, as Space does; elsewhere it goes to the dialog's default
//   push button, if any.
// - The focus shows on tool buttons too (tarvo::widgets::markKeyboardFocus).

#include <QDialog>
#include <QList>

class QAbstractButton;

namespace tarvo::screen {

class Form : public QDialog {
    Q_OBJECT
public:
    explicit Form(QWidget* parent = nullptr);

    // Buttons Esc may click, in order of preference (e.g. {放弃, 退出}).
    void setEscapeButtons(const QList<QAbstractButton*>& buttons);
    QList<QAbstractButton*> escapeButtons() const { return m_escape; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QList<QAbstractButton*> m_escape;
};

} // namespace tarvo::screen
