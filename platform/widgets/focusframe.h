#pragma once
// Where the keyboard focus is, made visible on the buttons the style draws no focus on: tool
// buttons (the side bar's headers and items, tool strips, the login's picture buttons, the grid's
// navigator). A frame in the highlight colour is laid over the focused tool button and follows it;
// other widgets show their focus themselves.
//
//   tarvo::widgets::markKeyboardFocus();   // in the constructor of a window; once is enough

class QWidget;

namespace tarvo::widgets {

// Starts marking the focus in every window of the application. Later calls do nothing.
void markKeyboardFocus();

// The button the frame is shown on, null while none is marked.
QWidget* focusMarkedWidget();

} // namespace tarvo::widgets
