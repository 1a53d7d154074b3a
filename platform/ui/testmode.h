#pragma once
// Test mode of the seams. In test mode no seam shows a real modal window, starts a program, plays
// a sound or sleeps: each records what was asked and answers from what the test queued. A seam
// that is asked for an answer nobody queued fails loudly (see failUnanswered) instead of
// blocking on a window no one can close.
//
// Test mode is on when a test switched it on, or when the program runs on the "offscreen"
// platform (where a real modal box could never be answered).

#include <QString>

#include <functional>

namespace tarvo::ui {

bool isTestMode();
// Forces test mode on or off; resetTestMode() returns to the automatic choice.
void setTestMode(bool on);
void resetTestMode();

// Called by a seam in test mode when a question has no queued answer. The default handler
// prints the message and aborts the program, so the test fails at once and says why. A test of
// the seams themselves may install its own handler (an empty function restores the default).
using UnansweredHandler = std::function<void(const QString& message)>;
void setUnansweredHandler(UnansweredHandler handler);
void failUnanswered(const QString& message);

} // namespace tarvo::ui
