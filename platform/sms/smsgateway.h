#pragma once
// SmsGateway: the program's way to the SMS gateway library libSmsSdk.so, loaded at run time by
// name from the program folder (as the vendor's library was). Texts go to the library as GB18030
// bytes.
//
//   tarvo::sms::SmsGateway gateway(ProgramDir());
//   if (!gateway.isLoaded()) { show gateway.errorString(); return; }   // nothing is sent
//   int rc = gateway.connect(settings.server, enterpriseId, user, password, 3000, 0);
//   rc = gateway.send(mobile, text, &messageId);  ...  gateway.disconnect();
//
// Result codes are the library's (smssdk.h): connect 0 / -1 failed / -2 timeout / -3 refused /
// -4 already bound / -5 throttled; send 0 or above sent, below 0 failed.

#include <QLibrary>
#include <QString>

namespace tarvo::sms {

// The file name of the library in the program folder.
inline constexpr char LibraryFileName[] = "libSmsSdk.so";

// The settings file of the gateway account, its section and keys. "服务器地址" (host:port) is
// optional; without it the gateway is DefaultServerAddress.
inline constexpr char SettingsFileName[] = "短信通信参数.ini";
inline constexpr char SettingsSection[] = "短信通信参数";
inline constexpr char DefaultServerAddress[] = "127.0.0.1:2775";

// The gateway address of the settings file at path: its "服务器地址" trimmed, or
// DefaultServerAddress when the file or the key is missing or empty.
QString ServerAddress(const QString& settingsPath);

class SmsGateway {
public:
    // Loads <folder>/libSmsSdk.so and finds its three functions.
    explicit SmsGateway(const QString& folder);
    ~SmsGateway();
    SmsGateway(const SmsGateway&) = delete;
    SmsGateway& operator=(const SmsGateway&) = delete;

    bool isLoaded() const { return m_connect && m_send && m_disconnect; }
    // Why the library could not be used (empty when loaded), for the user:
    // "短信接口库 libSmsSdk.so 无法加载: <path>: <reason>".
    QString errorString() const { return m_error; }

    // The library's functions; -1 when the library is not loaded.
    int connect(const QString& server, int enterpriseId, const QString& user, const QString& password,
                int timeoutMs, int reserved);
    int send(const QString& mobile, const QString& text, int* messageId = nullptr);
    int disconnect();
    // The gateway's message ids of the last send, comma-separated (empty when none).
    QString lastMessageId() const;

private:
    using ConnectFn = int (*)(const char*, int, const char*, const char*, int, int);
    using SendFn = int (*)(const char*, const char*, int*);
    using DisconnectFn = int (*)();
    using LastIdFn = int (*)(char*, int);

    QLibrary m_library;
    QString m_error;
    ConnectFn m_connect = nullptr;
    SendFn m_send = nullptr;
    DisconnectFn m_disconnect = nullptr;
    LastIdFn m_lastId = nullptr;
};

} // namespace tarvo::sms
