/*
 * Puts a ReminderCheck on every main window through the hook. The side-bar item runs that window's
 * check under runAction and does nothing when the window has no ReminderCheck.
 */
#include "reminders/reminders.h"

#include "core/screens.h"
#include "platform/ui/errorreport.h"
#include "reminders/remindcheck.h"

#include <QWidget>

void RegisterReminderScreens() {
    RegisterMainWindowHook([](QWidget* mainWindow) { new reminders::ReminderCheck(mainWindow); });
    RegisterSideBarDialog(QStringLiteral("到期提醒"), [](QWidget* mainWindow) {
        if (reminders::ReminderCheck* check = reminders::ReminderCheck::of(mainWindow))
            tarvo::ui::runAction(mainWindow, tarvo::ui::OnError::OtherError,
                                 [check] { check->RzGroup7Items0Click(); });
    });
}
