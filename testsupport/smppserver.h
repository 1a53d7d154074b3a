#pragma once
// An SMPP 3.4 test gateway in a child process: smpp_server.js beside this file, run by Node on the
// `smpp` package of the npm registry (scripts/install-deps installs it into the folder named by
// TARVO_NODE_MODULES). Listens on 127.0.0.1 on a free port, answers as configured and reports what
// it received as events (see smpp_server.js). A missing Node or package is no reason to skip: the
// server then has no port and error() says why. Stopped (and waited for) when the object goes out
// of scope. Header only, Qt Core and Qt Test.

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QTest>

#include "testsupport/loopbackport.h"

namespace tarvo::test {

class SmppTestServer {
public:
    // config: how the server answers (see smpp_server.js), e.g. {{"bind_status", 0x0E}}.
    explicit SmppTestServer(const QJsonObject& config = {}) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("NODE_PATH"), nodeModules());
        m_process.setProcessEnvironment(environment);
        m_process.start(
            node(), {qEnvironmentVariable("TARVO_SOURCE_DIR") + QStringLiteral("/testsupport/smpp_server.js"),
                     QString::fromUtf8(QJsonDocument(config).toJson(QJsonDocument::Compact))});
        if (m_process.waitForStarted(10000) && readEvents(1, QDeadlineTimer(10000)))
            m_port = quint16(m_events.takeFirst()[QStringLiteral("port")].toInt());
        if (!m_port) {
            m_process.waitForFinished(2000);
            const bool ran = m_process.error() != QProcess::FailedToStart;
            m_error = QStringLiteral("SMPP test server did not start (%1, modules in %2): %3")
                          .arg(node(), nodeModules(),
                               ran ? QString::fromLocal8Bit(m_process.readAllStandardError()).trimmed()
                                   : m_process.errorString());
            qWarning().noquote() << m_error;
        }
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
    // Why the server did not start; empty when it did.
    QString error() const { return m_error; }

    // Events of a kind received so far, after waiting up to ms for at least count of them.
    QList<QJsonObject> events(const QString& kind, int count = 0, int ms = 5000) {
        const QDeadlineTimer deadline(ms);
        while (m_process.waitForReadyRead(0)) { // whatever the server has written already
        }
        while (m_process.canReadLine())
            m_events.append(QJsonDocument::fromJson(m_process.readLine()).object());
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

    // The Node program: TARVO_NODE when set, otherwise node on the PATH.
    static QString node() {
        const QString configured = qEnvironmentVariable("TARVO_NODE");
        return configured.isEmpty() || configured.endsWith(QStringLiteral("NOTFOUND"))
                   ? QStringLiteral("node")
                   : configured;
    }
    // The node_modules folder that holds the smpp package.
    static QString nodeModules() {
        const QString configured = qEnvironmentVariable("TARVO_NODE_MODULES");
        return configured.isEmpty() ? QStringLiteral("/opt/vardel-node/node_modules") : configured;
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
    QString m_error;
    QList<QJsonObject> m_events;
};

} // namespace tarvo::test
