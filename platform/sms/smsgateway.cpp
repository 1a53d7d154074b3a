/*
 * Wraps libSmsSdk.so for the program. The constructor loads the library from a folder and resolves
 * its C entry points, keeping a user-facing message in m_error when that fails. connect, send and
 * disconnect convert their QString arguments to GB18030 and forward them, answering -1 while a
 * required function is missing. lastMessageId reads the ids of the last send through the optional
 * Sms_LastMessageId, and ServerAddress reads the gateway address from the settings file on its
 * own.
 */
#include "smsgateway.h"

#include "platform/text/codec.h"
#include "platform/text/inifile.h"

#include <QFileInfo>

namespace tarvo::sms {

QString ServerAddress(const QString& settingsPath) {
    const QString address = IniFile(settingsPath)
                                .value(QString::fromUtf8(SettingsSection), QStringLiteral("服务器地址"))
                                .trimmed();
    // A blank or whitespace-only value counts as missing.
    return address.isEmpty() ? QString::fromLatin1(DefaultServerAddress) : address;
}

SmsGateway::SmsGateway(const QString& folder) {
    const QString path = folder + u'/' + QLatin1String(LibraryFileName);
    const QString prefix = QStringLiteral("短信接口库 %1 无法加载: ").arg(QLatin1String(LibraryFileName));
    // A missing file is reported with its full path before any load is tried.
    if (!QFileInfo::exists(path)) {
        m_error = prefix + path + QStringLiteral(": 文件不存在");
        return;
    }
    m_library.setFileName(path);
    if (!m_library.load()) {
        m_error = prefix + m_library.errorString();
        return;
    }
    m_connect = reinterpret_cast<ConnectFn>(m_library.resolve("Sms_Connect"));
    m_send = reinterpret_cast<SendFn>(m_library.resolve("Sms_Send"));
    m_disconnect = reinterpret_cast<DisconnectFn>(m_library.resolve("Sms_DisConnect"));
    // Not part of isLoaded: without it, lastMessageId simply answers empty.
    m_lastId = reinterpret_cast<LastIdFn>(m_library.resolve("Sms_LastMessageId")); // optional
    if (!isLoaded())
        m_error = prefix + path + QStringLiteral(": 缺少 Sms_Connect / Sms_Send / Sms_DisConnect");
}

SmsGateway::~SmsGateway() = default; // the library stays loaded: its session may still be open

int SmsGateway::connect(const QString& server, int enterpriseId, const QString& user, const QString& password,
                        int timeoutMs, int reserved) {
    if (!isLoaded())
        return -1;
    // Each toGb18030 result is a temporary that lives until the call returns, so the pointers are
    // valid only for the duration of the library call.
    return m_connect(toGb18030(server).constData(), enterpriseId, toGb18030(user).constData(),
                     toGb18030(password).constData(), timeoutMs, reserved);
}

int SmsGateway::send(const QString& mobile, const QString& text, int* messageId) {
    if (!isLoaded())
        return -1;
    int id = 0;
    // id starts at 0 and is copied out even when the send fails, so the caller always gets a
    // defined value.
    const int result = m_send(toGb18030(mobile).constData(), toGb18030(text).constData(), &id);
    if (messageId)
        *messageId = id;
    return result;
}

int SmsGateway::disconnect() {
    return isLoaded() ? m_disconnect() : -1;
}

QString SmsGateway::lastMessageId() const {
    if (!m_lastId)
        return {};
    // The first call, with no buffer, returns the length of the ids; the second fills a buffer one
    // byte longer for the terminator. For example, "12,13" gives 5 and a 6-byte buffer.
    QByteArray ids(m_lastId(nullptr, 0) + 1, '\0');
    m_lastId(ids.data(), int(ids.size()));
    return QString::fromLatin1(ids.constData());
}

} // namespace tarvo::sms
