#pragma once
// Enter on a focused button clicks it, as Space does. Tool buttons, and push buttons that are not
// a dialog's default, ignore Enter themselves; the key reaches their window, which passes it here:
//
//   void TfrmLogin::keyPressEvent(QKeyEvent* event) {
//       if (!tarvo::widgets::clickFocusedButton(this, event))
//           QWidget::keyPressEvent(event);
//   }

class QKeyEvent;
class QWidget;

namespace tarvo::widgets {

// For Enter or Return without modifiers (keypad allowed): clicks the enabled push or tool button
// that has the focus inside within, accepts the event and returns true. Otherwise returns false.
bool clickFocusedButton(QWidget* within, QKeyEvent* event);

} // namespace tarvo::widgets
