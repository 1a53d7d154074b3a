/*
 * Stops the automatic reminder check, then pictures the reminder screen, the same screen posed as
 * if sending, and the popup.
 */
#include "lookreminders.h"

#include "core/mainwindow.h"
#include "platform/widgets/datagrid.h"
#include "reminders/popup.h"
#include "reminders/remindcheck.h"
#include "reminders/reminderlist.h"
#include "reminders/remindscreen.h"

#include <QProgressBar>
#include <QTimer>

using namespace reminders;

void holdReminderCheck(TfrmMain* main) {
    // A main window with no reminder check attached is left alone.
    if (ReminderCheck* check = ReminderCheck::of(main))
        check->Timer2->stop();
}

void lookReminders(TfrmMain* main, const std::function<void(QWidget*, const QString&)>& snap) {
    {
        TFrm_tx screen(main);
        screen.CheckDue(30);
        screen.show();
        // Ticks the Bs column of rows 0, 2 and 3 so the picture shows ticked and unticked rows.
        for (int row : {0, 2, 3})
            screen.qry1->setValue(row, ReminderList::Bs, true);
        snap(&screen, QStringLiteral("reminders-screen.png"));
        // As during a send: the bar under the strip, the strip and the list taking no input.
        screen.ProgressBar1->setRange(0, 3);
        // A value of 2 in a range of 0 to 3 shows a part-filled bar.
        screen.ProgressBar1->setValue(2);
        screen.ProgressBar1->show();
        screen.pnlQuery->findChild<QWidget*>(QStringLiteral("pnlControls"))->setEnabled(false);
        screen.cxGrid1->setEnabled(false);
        snap(&screen, QStringLiteral("reminders-sending.png"));
    }
    TfrmMRTX popup(main);
    popup.show();
    snap(&popup, QStringLiteral("reminders-popup.png"));
}
