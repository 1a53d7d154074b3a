/*
 * Gives the main window its two reminder paths. Timer2 fires every 5 seconds, and the timer and
 * the side-bar item both call RzGroup7Items0Click; when TFrm_tx::CheckDue returns 1, it stops the
 * timer, rings and shows that screen modally. The event filter turns each WindowActivate of the
 * window into one queued FormActivate call. FormActivate shows the TfrmMRTX popup only when the
 * tBase setting, the user's right and the pause since the last close allow it. m_checking,
 * m_popupOpen and m_activationQueued each keep one path from starting again while it is still
 * running.
 */
#include "reminders/remindcheck.h"

#include "core/dm.h"
#include "platform/text/inifile.h"
#include "platform/ui/clock.h"
#include "platform/ui/errorreport.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/modalrunner.h"
#include "platform/ui/sound.h"
#include "reminders/popup.h"
#include "reminders/remindscreen.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace reminders {

using tarvo::ui::MessageBox;

// A missing file or key, or text that is not a whole number, leaves whole false and gives 0; "7"
// gives 7.
int ReminderHorizon() {
    bool whole = false;
    const int days = tarvo::IniFile(ProgramFile(QStringLiteral("提醒参数.ini")))
                         .value(QStringLiteral("SOFT"), QStringLiteral("num"))
                         .toInt(&whole);
    return whole ? days : 0;
}

// Timer2 is parented to the window, not to this object, so both live and die with the window.
ReminderCheck::ReminderCheck(QWidget* mainWindow)
    : QObject(mainWindow)
    , m_main(mainWindow) {
    setObjectName(QStringLiteral("ReminderCheck"));
    Timer2 = new QTimer(mainWindow);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(5000);
    tarvo::ui::connectAction(Timer2, &QTimer::timeout, this, &ReminderCheck::Timer2Timer);
    Timer2->start();
    mainWindow->installEventFilter(this);
}

// Looks up only the window's direct children, by object name. It gives nullptr for a null window
// or a window that has no ReminderCheck.
ReminderCheck* ReminderCheck::of(QWidget* mainWindow) {
    return mainWindow ? mainWindow->findChild<ReminderCheck*>(QStringLiteral("ReminderCheck"),
                                                              Qt::FindDirectChildrenOnly)
                      : nullptr;
}

void ReminderCheck::Timer2Timer() {
    RzGroup7Items0Click();
}

void ReminderCheck::RzGroup7Items0Click() {
    // The timer keeps firing while a check's message box is open: one check at a time.
    if (m_checking)
        return;
    m_checking = true;
    // The custom deleter clears m_checking on every exit, whether an early return or an exception.
    const std::unique_ptr<bool, void (*)(bool*)> done(&m_checking, [](bool* b) { *b = false; });
    // Above whatever dialog is open at the moment.
    QWidget* parent = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : m_main;
    TFrm_tx screen(parent);
    // Only a result of exactly 1 goes on. CheckDue gives 0 after an error, so a failed check shows
    // nothing.
    if (screen.CheckDue(ReminderHorizon()) != 1)
        return;
    Timer2->stop();
    PlayRing(ProgramFile(QStringLiteral("提醒铃声.wav")), parent);
    tarvo::ui::ModalRunner::exec(screen);
}

void ReminderCheck::PlayRing(const QString& wavFile, QWidget* parent) {
    if (!tarvo::ui::Sound::play(wavFile))
        MessageBox::information(parent, QStringLiteral("声音文件（提醒.wav）文件丢失，请检查"));
}

// m_activationQueued folds several activations that arrive before the queued call runs into one.
// With this as the context, the call is dropped if the object is destroyed first.
bool ReminderCheck::eventFilter(QObject* watched, QEvent* event) {
    // The popup opens after the activation has been handled, not inside it.
    if (watched == m_main && event->type() == QEvent::WindowActivate && !m_activationQueued) {
        m_activationQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_activationQueued = false;
            FormActivate();
        });
    }
    return QObject::eventFilter(watched, event);
}

// Activations keep arriving while the modal popup is open, and m_popupOpen turns them away. A
// popup closed 59 minutes ago gives 3540 < 3600 seconds and is skipped. An invalid m_popupClosed
// means it was never shown, so there is no pause. The setting matches TRUE in any case. The
// deleter records the close time even if exec throws.
void ReminderCheck::FormActivate() {
    if (m_popupOpen)
        return;
    if (m_popupClosed.isValid() &&
        m_popupClosed.secsTo(tarvo::ui::Clock::now()) < qint64(PopupPauseMinutes) * 60)
        return;
    try {
        Query setting;
        DM->OpenQuery(QStringLiteral("SELECT cName FROM tBase WHERE cCCode='30' AND cCode='0002'"), setting);
        if (!setting.isOpen() || setting.rowCount() == 0)
            return;
        if (setting.fieldText(QStringLiteral("cName"), true).toUpper() != QStringLiteral("TRUE"))
            return;
        if (!HasRight(CurrentUserCode, QStringLiteral("0301")))
            return;
        TfrmMRTX popup(m_main);
        m_popupOpen = true;
        const std::unique_ptr<ReminderCheck, void (*)(ReminderCheck*)> closed(this, [](ReminderCheck* c) {
            c->m_popupOpen = false;
            c->m_popupClosed = tarvo::ui::Clock::now();
        });
        tarvo::ui::ModalRunner::exec(popup);
    } catch (...) {
        MessageBox::information(m_main, QStringLiteral("其它错误!"));
    }
}

} // namespace reminders
