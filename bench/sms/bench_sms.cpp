// Sms_Send, one reminder message after another, to the SMS tests' gateway (testsupport/
// smpp_server.js on Node, over loopback). The reminder screen pauses 100 ms after every message to
// keep its window painting; the library's own cost must stay within 10% of that pause. Prints the
// cost per message (median of the rounds and the slowest message) and, with --pause MS, the wall
// time of a whole run with that pause between messages against messages × (pause + 10%).
// Exits with 1 when a target is missed.

#include "bench/common/commands.h"
#include "platform/sms/smsgateway.h"
#include "testsupport/smppserver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <QThread>

#include <algorithm>

using tarvo::bench::median;

namespace {

constexpr double PauseMs = 100.0;
constexpr double Allowance = 0.10; // of the pause

// The environment ctest gives the tests, for the gateway helper.
void setTestEnvironment() {
    const auto setDefault = [](const char* name, const char* value) {
        if (qEnvironmentVariableIsEmpty(name))
            qputenv(name, value);
    };
    setDefault("TARVO_SOURCE_DIR", TARVO_SOURCE_DIR_PATH);
    setDefault("TARVO_NODE", TARVO_NODE_PATH);
    setDefault("TARVO_NODE_MODULES", TARVO_NODE_MODULES_PATH);
}

struct Round {
    double perMessageMs = 0; // time inside Sms_Send only
    double slowestMs = 0;
    double wallMs = 0; // the whole run, pauses and the gateway's reports included
};

// Sends `messages` reminders in one session; throws nothing, returns -1 figures on a failed send.
Round sendAll(tarvo::sms::SmsGateway& gateway, tarvo::test::SmppTestServer& server, int messages, int pauseMs,
              QTextStream& out) {
    Round round;
    if (const int rc =
            gateway.connect(server.address(), 12345, QStringLiteral("bench"), QStringLiteral("pw"), 3000, 0);
        rc != 0) {
        out << "Sms_Connect returned " << rc << Qt::endl;
        return {-1, -1, -1};
    }
    const int before = int(server.events(QStringLiteral("message")).size());
    QElapsedTimer wall;
    wall.start();
    qint64 inSendNs = 0;
    for (int i = 0; i < messages; ++i) {
        const QString text =
            QStringLiteral("车主%1:您好！您的牌号为：京A·%2的车，其交强险将于2025-03-01到期。"
                           "请对其办理，以免给您带来不便！")
                .arg(i)
                .arg(10000 + i % 90000);
        QElapsedTimer timer;
        timer.start();
        const int rc = gateway.send(QStringLiteral("138%1").arg(i, 8, 10, QLatin1Char('0')), text);
        const qint64 ns = timer.nsecsElapsed();
        if (rc != 0) {
            out << "Sms_Send returned " << rc << " at message " << i + 1 << Qt::endl;
            return {-1, -1, -1};
        }
        inSendNs += ns;
        round.slowestMs = std::max(round.slowestMs, double(ns) / 1e6);
        // Read the gateway's report of the message, so that its output pipe never fills.
        server.events(QStringLiteral("message"), before + i + 1, 3000);
        if (pauseMs > 0)
            QThread::msleep(pauseMs);
    }
    round.wallMs = double(wall.nsecsElapsed()) / 1e6;
    gateway.disconnect();
    round.perMessageMs = double(inSendNs) / 1e6 / messages;
    return round;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    setTestEnvironment();
    int messages = 1000;
    int rounds = 3;
    int pauseMs = 0;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QStringLiteral("--messages"))
            messages = std::max(1, args[i + 1].toInt());
        else if (args[i] == QStringLiteral("--rounds"))
            rounds = std::max(1, args[i + 1].toInt());
        else if (args[i] == QStringLiteral("--pause"))
            pauseMs = std::max(0, args[i + 1].toInt());
    }
    QTextStream out(stdout);
    tarvo::sms::SmsGateway gateway(QStringLiteral(TARVO_APP_DIR_PATH));
    if (!gateway.isLoaded()) {
        out << gateway.errorString() << Qt::endl;
        return 2;
    }
    tarvo::test::SmppTestServer server;
    if (!server.port()) {
        out << server.error() << Qt::endl;
        return 2;
    }
    sendAll(gateway, server, std::min(messages, 50), 0, out); // warm up both ends
    QList<double> perMessage, slowest, wall;
    for (int r = 0; r < rounds; ++r) {
        const Round round = sendAll(gateway, server, messages, pauseMs, out);
        if (round.perMessageMs < 0)
            return 1;
        perMessage.append(round.perMessageMs);
        slowest.append(round.slowestMs);
        wall.append(round.wallMs);
    }
    const double cost = median(perMessage);
    const double limit = PauseMs * Allowance;
    out << QStringLiteral(
               "%1 messages, %2 rounds: Sms_Send %3 ms per message (median), slowest message %4 ms, "
               "limit %5 ms (10% of the %6 ms pause)")
               .arg(messages)
               .arg(rounds)
               .arg(cost, 0, 'f', 3)
               .arg(*std::max_element(slowest.begin(), slowest.end()), 0, 'f', 2)
               .arg(limit, 0, 'f', 0)
               .arg(PauseMs, 0, 'f', 0)
        << Qt::endl;
    out << QStringLiteral("%1 messages with the library's cost and 100 ms pauses: %2 s (limit %3 s)")
               .arg(messages)
               .arg(messages * (PauseMs + cost) / 1000.0, 0, 'f', 2)
               .arg(messages * PauseMs * (1 + Allowance) / 1000.0, 0, 'f', 1)
        << Qt::endl;
    bool ok = cost <= limit;
    if (pauseMs > 0) {
        const double wallLimitMs = messages * pauseMs * (1 + Allowance);
        out << QStringLiteral("Whole run with %1 ms pauses: %2 s (median), limit %3 s")
                   .arg(pauseMs)
                   .arg(median(wall) / 1000.0, 0, 'f', 2)
                   .arg(wallLimitMs / 1000.0, 0, 'f', 1)
            << Qt::endl;
        ok = ok && median(wall) <= wallLimitMs;
    }
    return ok ? 0 : 1;
}
