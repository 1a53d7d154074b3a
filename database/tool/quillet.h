#pragma once
// tarvo-db quillet install | remove: the private database server of a program folder, started by
// Quillet (see starter/privateserver.h for where its pieces live).

#include "database/tool/dbtool.h"

#include <QString>

namespace tarvo::dbtool {

// The port a private server listens on unless --port says otherwise (not PostgreSQL's 5432, which
// a system-wide server may hold).
inline constexpr int DefaultPrivatePort = 15432;

struct QuilletInstall {
    QString folder;      // the program folder
    QString quilletFile; // the built starter, copied to data/binn/Quillet
    int port = DefaultPrivatePort;
    QString database;
    QString saPassword; // not empty
    QString adminPassword;
    QString listen; // listen_addresses of the server; empty: keep what the cluster has ("localhost" for a new
                    // one)
};

// Copies Quillet into data/binn/, makes the cluster data/pgdata unless it is there, starts the
// server and waits until it accepts connections, creates the database with `init --server`
// 127.0.0.1:port (an existing database of that name is kept and used) and points Sys.dll at it.
int installQuillet(const QuilletInstall& install, Streams io);

// Ends Quillet and the server of the program folder, removes data/binn/Quillet and its autostart
// entry and points Sys.dll back at the embedded engine ("(local)"). data/pgdata stays as it is.
int removeQuillet(const QString& folder, Streams io);

} // namespace tarvo::dbtool
