#pragma once
// The engine the database tests run on: the embedded one, or, when TARVO_TEST_ENGINE=postgres
// (ctest's *_pg tests), a throw-away PostgreSQL server that the test program starts once. On the
// server every new database gets a name of its own. Header only.

#include "database/engine/connection.h"
#include "platform/text/error.h"
#include "testsupport/pgserver.h"

namespace tarvo::test {

inline bool onServerEngine() {
    return qEnvironmentVariable("TARVO_TEST_ENGINE") == QLatin1String("postgres");
}

// The server of this test program (started on first use); throws when it cannot start, so that a
// test that needs it fails.
inline PgTestServer& testServer() {
    static PgTestServer server;
    static const bool started = server.ok(); // a test may stop and start it later
    if (!started)
        throw Error(QStringLiteral("The PostgreSQL test server did not start: ") + server.error());
    return server;
}

// Parameters of a database to create: "name" in dataDir on the embedded engine, a fresh
// "name_<n>" on the server (dataDir still receives what the program keeps in its data folder).
inline db::ConnectionParams newDatabaseParams(const QString& dataDir, const QString& name,
                                              const QString& password) {
    if (!onServerEngine())
        return {QStringLiteral("(local)"), name, password, dataDir};
    static int count = 0;
    return {testServer().server(), QStringLiteral("%1_%2").arg(name).arg(++count), testServer().password(),
            dataDir};
}

} // namespace tarvo::test
