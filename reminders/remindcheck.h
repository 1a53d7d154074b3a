#pragma once
// What the main window does about due items, living with the window: the automatic due check
// (the side-bar item "到期提醒" and the timer Timer2 every 5 seconds) with its ring, and the popup
// rule on the window's activation.
//
// The check reads the horizon from "提醒参数.ini" ([SOFT] num, 0 when missing), asks the reminder
// screen's CheckDue and, when something is due, stops Timer2 for the rest of the run, plays
// "提醒铃声.wav" and shows the reminder screen modally, above any dialog that is open.
//
// The popup TfrmMRTX shows when the window becomes active, the setting tBase '30'/'0002' reads
// TRUE and the user holds the right "0301": on the first activation, and afterwards only once an
// hour has passed since it was closed, so closing it never brings it back at once.

#include <QDateTime>
#include <QObject>
#include <QString>

class QTimer;
class QWidget;

namespace reminders {

class ReminderCheck : public QObject {
    Q_OBJECT
public:
    // Lives as a child of the main window; creates Timer2 (a child of the window too) and starts it.
    explicit ReminderCheck(QWidget* mainWindow);

    // The check of the window, when one was created for it.
    static ReminderCheck* of(QWidget* mainWindow);

    QTimer* Timer2;

    void RzGroup7Items0Click();
    void Timer2Timer();
    void FormActivate();
    // Starts playing the ring file; a missing file is told (and the caller goes on).
    static void PlayRing(const QString& wavFile, QWidget* parent);

    // Minutes that must pass after the popup closed before it shows again.
    static constexpr int PopupPauseMinutes = 60;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_main;
    bool m_checking = false; // a check is running (its message box may be open)
    bool m_popupOpen = false;
    bool m_activationQueued = false;
    QDateTime m_popupClosed; // invalid until the popup was shown once
};

// The horizon of the automatic check: [SOFT] num of "提醒参数.ini" in the program folder; 0 when the
// file, the key or a whole number is missing.
int ReminderHorizon();

} // namespace reminders
