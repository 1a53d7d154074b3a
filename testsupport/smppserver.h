#pragma once
// An SMPP 3.4 test server in a child process (smpp_server.py beside this file, python3): listens
// on 127.0.0.1 on a free port, answers as configured and reports what it received as events.
// Stopped (and waited for) when the object goes out of scope. Header only, Qt Core and Qt Test.

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QTest>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tarvo::test {

class SmppTestServer {
public:
    // config: how the server answers (see smpp_server.py), e.g. {{"bind_status", 0x0E}}.
    explicit SmppTestServer(const QJsonObject& config = {}) {
        m_process.start(
            QStringLiteral("/usr/bin/python3"),
            {qEnvironmentVariable("TARVO_SOURCE_DIR") + QStringLiteral("/testsupport/smpp_server.py"),
             QString::fromUtf8(QJsonDocument(config).toJson(QJsonDocument::Compact))});
        if (m_process.waitForStarted(10000) && readEvents(1, QDeadlineTimer(10000)))
            m_port = quint16(m_events.takeFirst()[QStringLiteral("port")].toInt());
        if (!m_port)
            qWarning().noquote() << "SMPP test server did not start:" << m_process.readAllStandardError();
    }
    ~SmppTestServer() {
        m_process.closeWriteChannel(); // the server ends when its input closes
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    quint16 port() const { return m_port; }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }

    // Events of a kind received so far, after waiting up to ms for at least count of them.
    QList<QJsonObject> events(const QString& kind, int count = 0, int ms = 5000) {
        const QDeadlineTimer deadline(ms);
        for (;;) {
            QList<QJsonObject> found;
            for (const QJsonObject& e : m_events) {
                if (e[QStringLiteral("event")].toString() == kind)
                    found.append(e);
            }
            if (found.size() >= count || !readEvents(m_events.size() + 1, deadline))
                return found;
        }
    }

private:
    // Reads event lines until `total` events are held; false at the deadline.
    bool readEvents(qsizetype total, QDeadlineTimer deadline) {
        while (m_events.size() < total) {
            if (m_process.canReadLine()) {
                m_events.append(QJsonDocument::fromJson(m_process.readLine()).object());
            } else if (deadline.hasExpired() || !m_process.waitForReadyRead(int(deadline.remainingTime()))) {
                return false;
            }
        }
        return true;
    }

    QProcess m_process;
    quint16 m_port = 0;
    QList<QJsonObject> m_events;
};

// A loopback port on which nothing listens (taken from the system, then released).
inline quint16 unusedLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    quint16 port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

} // namespace tarvo::test
