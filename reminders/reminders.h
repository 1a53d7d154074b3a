#pragma once
// Expiry reminders: registration with the main window.

// Registers the side-bar item "到期提醒" of "◆ 自动提醒" (the due check) and a main window hook
// that gives every main window its ReminderCheck (Timer2 and the popup rule).
void RegisterReminderScreens();
