// bench_starter: the time from starting Quillet until its private server accepts connections,
// which has to fit into the 5000 ms Tarvo waits after starting it. See bench/README.md.

#include "bench/common/options.h"
#include "platform/text/paramfile.h"
#include "starter/privateserver.h"
#include "testsupport/loopbackport.h"
#include "testsupport/serverfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTextStream>

#include <algorithm>
#include <cstdio>

using tarvo::starter::PrivateServer;

namespace {

// Starts a copy of Quillet and returns the milliseconds until its server accepts connections
// (-1 when it did not within a minute). Quillet and the server are ended before returning.
qint64 quilletToAccepting(const PrivateServer& server, const QString& starter, int port) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), server.files().program + QStringLiteral("/config"));
    QProcess quillet;
    quillet.setProcessEnvironment(env);
    QElapsedTimer timer;
    timer.start();
    quillet.start(starter, {});
    const qint64 ms = server.waitUntilAccepting(port, 60000) ? timer.elapsed() : -1;
    quillet.kill();
    quillet.waitForFinished();
    server.stop();
    return ms;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const tarvo::bench::Options options = tarvo::bench::parseOptions(app.arguments(), {0, 10, {}});
    QTextStream out(stdout);

    tarvo::test::ServerReachableDir folder;
    const PrivateServer server(options.dir.isEmpty() ? folder.path() : options.dir);
    QDir().mkpath(server.files().binn);
    const QString starter = server.files().binn + QStringLiteral("/Quillet-bench");
    QFile::remove(starter);
    QFile::copy(QStringLiteral(TARVO_QUILLET), starter);
    const int port = tarvo::test::unusedLoopbackPort();
    tarvo::WriteSysParams(server.files().sysFile,
                          {QStringLiteral("127.0.0.1:%1").arg(port), "CLGL", "bench"});

    // The first start makes the cluster (initdb) before it starts the server.
    const qint64 first = server.isInitialised() ? -1 : quilletToAccepting(server, starter, port);
    QList<qint64> starts;
    for (int i = 0; i < options.rounds; ++i)
        starts << quilletToAccepting(server, starter, port);
    std::sort(starts.begin(), starts.end());

    out << "Quillet started until the server accepts connections on 127.0.0.1:" << port << '\n';
    if (first >= 0)
        out << "  first start, cluster made by initdb: " << first << " ms\n";
    out << "  later starts (" << options.rounds << " rounds): fastest " << starts.first() << " ms, median "
        << starts.at(starts.size() / 2) << " ms, slowest " << starts.last() << " ms\n";
    const bool met = starts.first() >= 0 && starts.last() <= 5000;
    out << "  target: every later start within Tarvo's 5000 ms wait: " << (met ? "met" : "MISSED") << '\n';
    return met ? 0 : 1;
}
