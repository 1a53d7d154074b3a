// 发短信 of the reminder screen: one message per ticked row with a mobile number, through the
// gateway library, each attempt written to the sent log tsmslog.

#include "core/dm.h"
#include "platform/sms/smsgateway.h"
#include "platform/text/error.h"
#include "platform/text/inifile.h"
#include "platform/ui/clock.h"
#include "platform/ui/desktop.h"
#include "platform/ui/messagebox.h"
#include "reminders/reminderlist.h"
#include "reminders/remindscreen.h"

#include <QDate>
#include <QFileInfo>
#include <QProgressBar>

#include <memory>

namespace reminders {

using tarvo::ui::MessageBox;

namespace {

// SpeedButton1Click reads back the section and the three keys that createSettings writes empty.
// Each value is trimmed when it is read.
const QString kSection = QString::fromUtf8(tarvo::sms::SettingsSection);
const QString kEnterprise = QStringLiteral("企业ID");
const QString kUser = QStringLiteral("用户ID");
const QString kPassword = QStringLiteral("用户密码");

// Turns the gateway's negative connect codes -1 to -5 into the text shown to the user. Any other
// nonzero code gives an empty string, and the caller then ends the action without a box.
QString connectMessage(int code) {
    switch (code) {
    case -1:
        return QStringLiteral("连接服务器失败");
    case -2:
        return QStringLiteral("连接服务器超时");
    case -3:
        return QStringLiteral("登录失败，帐号有误");
    case -4:
        return QStringLiteral("登录失败，相同帐号已在别处登录");
    case -5:
        return QStringLiteral("登录失败，帐号过于频繁登录，请稍后再试");
    default:
        return {};
    }
}

// The settings file with its section and three empty keys, for the user to fill in.
void createSettings(const QString& path) {
    tarvo::IniFile ini;
    for (const QString& key : {kEnterprise, kUser, kPassword})
        ini.setValue(kSection, key, QString());
    ini.saveAs(path);
}

// The enterprise number as a whole number; anything else ends the action as a conversion error.
int enterpriseNumber(const QString& text) {
    bool ok = false;
    // An empty key, as createSettings leaves it, fails this conversion too. So a settings file
    // that was never filled in stops at the throw.
    const int number = text.toInt(&ok);
    if (!ok)
        throw tarvo::Error(QStringLiteral("“%1”不是有效的整数").arg(text));
    return number;
}

void logAttempt(const ReminderList& list, int row, const QString& mobile, const QString& text, int result,
                const QString& messageIds) {
    // The due date is the first ten characters of the Dt text, read as yyyy-MM-dd. When they don't
    // parse, @dt goes as a null QVariant rather than an invalid date.
    const QString due = list.text(row, ReminderList::Dt).trimmed();
    const QDate dueDate = QDate::fromString(due.left(10), QStringLiteral("yyyy-MM-dd"));
    DM->CallProcedure(QStringLiteral("protsmslog_add"),
                      {{QStringLiteral("@opertor"), CurrentUserName},
                       {QStringLiteral("@carno"), list.text(row, ReminderList::Carno).trimmed()},
                       {QStringLiteral("@htele"), mobile},
                       {QStringLiteral("@lb"), list.text(row, ReminderList::Lb).trimmed()},
                       {QStringLiteral("@dt"), dueDate.isValid() ? QVariant(dueDate) : QVariant()},
                       {QStringLiteral("@nr"), text},
                       {QStringLiteral("@jg"), result},
                       {QStringLiteral("@msgid"), messageIds}});
}

} // namespace

void TFrm_tx::SpeedButton1Click() {
    // Only rows that are both ticked and have a non-blank mobile are sent. Ticked rows without a
    // number are skipped without a word.
    QList<int> targets;
    for (int row = 0; row < qry1->rowCount(); ++row)
        if (qry1->ticked(row) && !qry1->text(row, ReminderList::Htele).trimmed().isEmpty())
            targets.append(row);
    if (targets.isEmpty()) {
        MessageBox::information(this,
                                QStringLiteral("对不起没有可以发送的数据，请选择有手机号码的记录，进行发送"
                                               "（需要选中记录并打上√）"));
        return;
    }

    // The bar's maximum is the number of targets, and each attempt advances it by one. It is shown
    // before the settings are checked, so the restore guard below covers those exits too.
    showProgress(int(targets.size()));
    // Every way out of the run puts the strip back.
    const std::unique_ptr<TFrm_tx, void (*)(TFrm_tx*)> restore(this, [](TFrm_tx* s) { s->hideProgress(); });

    const QString path = ProgramFile(QString::fromUtf8(tarvo::sms::SettingsFileName));
    // A missing settings file is created empty and may be opened for editing. The action ends
    // either way, so a first click never sends anything.
    if (!QFileInfo::exists(path)) {
        createSettings(path);
        if (MessageBox::show(this, QStringLiteral("提示"),
                             QStringLiteral("短信通信参数未设置，是否现在进行设置"), MessageBox::Information,
                             MessageBox::Ok | MessageBox::Cancel) == MessageBox::Ok)
            tarvo::ui::Desktop::openFile(path);
        return;
    }
    const tarvo::IniFile settings(path);
    // A non-numeric enterprise number throws here, before the gateway loads; the restore guard
    // still hides the bar.
    const int enterprise = enterpriseNumber(settings.value(kSection, kEnterprise).trimmed());
    const QString user = settings.value(kSection, kUser).trimmed();
    const QString password = settings.value(kSection, kPassword).trimmed();

    tarvo::sms::SmsGateway gateway(ProgramDir());
    if (!gateway.isLoaded()) {
        MessageBox::information(this, gateway.errorString());
        return;
    }
    // Any nonzero answer ends the action. Only the five known codes are told to the user.
    const int connected =
        gateway.connect(tarvo::sms::ServerAddress(path), enterprise, user, password, 3000, 0);
    if (connected != 0) {
        if (const QString message = connectMessage(connected); !message.isEmpty())
            MessageBox::plain(this, message);
        return;
    }

    for (const int row : targets) {
        const QString mobile = qry1->text(row, ReminderList::Htele).trimmed();
        // The fields go in untrimmed; SmsText trims them itself.
        const QString text = SmsText(qry1->text(row, ReminderList::Cz), qry1->text(row, ReminderList::Carno),
                                     qry1->text(row, ReminderList::Lb), qry1->text(row, ReminderList::Dt));
        const int result = gateway.send(mobile, text);
        // The attempt is logged before its result is checked, so a failed send is recorded as
        // well.
        logAttempt(*qry1, row, mobile, text, result, gateway.lastMessageId());
        ProgressBar1->setValue(ProgressBar1->value() + 1);
        tarvo::ui::Clock::sleep(100); // keeps the window painting between messages
        if (result < 0) {
            // The connection stays as it is; the rows after this one are not sent.
            if (result == -2)
                MessageBox::show(nullptr, QString(), QStringLiteral("连接服务器超时"), MessageBox::NoIcon,
                                 MessageBox::Ok);
            else if (result == -1)
                MessageBox::show(nullptr, QString(), QStringLiteral("连接服务器失败"), MessageBox::NoIcon,
                                 MessageBox::Ok);
            return;
        }
    }
    // This point is reached only after every target was tried. The closing SbQueryClick reloads
    // the list, which clears all ticks.
    gateway.disconnect();
    MessageBox::information(this, QStringLiteral("短信发送完成"));
    hideProgress();
    SbQueryClick();
}

} // namespace reminders
