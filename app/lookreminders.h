#pragma once
// tarvo-look's pictures of the reminders: the reminder screen with ticked rows, the same screen
// while messages go out (its progress bar under the strip), and the reminder popup.
#include <QString>

#include <functional>

class TfrmMain;
class QWidget;

// Stops the main window's automatic check, so that no reminder opens by itself while pictures
// are taken.
void holdReminderCheck(TfrmMain* main);
void lookReminders(TfrmMain* main, const std::function<void(QWidget*, const QString&)>& snap);
