#pragma once
// Ending the program. The login window's cancel button, the main window's exit and the failed
// start-up all end the application through TerminateApplication, which tests replace.

#include <functional>

// Ends the application's message loop (QCoreApplication::exit(0)), or runs the test handler.
void TerminateApplication();
// Replaces what TerminateApplication does; an empty function restores the default.
void SetTerminateHandler(std::function<void()> handler);
