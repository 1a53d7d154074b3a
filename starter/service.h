#pragma once

#include <QString>

namespace tarvo::starter {

// The starter's start procedure, for the starter file <program folder>/data/binn/Quillet:
//  1. the session's autostart entry (registerAutostart);
//  2. when data/pgdata holds no cluster, one is made for sa with the password of Sys.dll;
//  3. unless a server already runs on the cluster, the server is started on the port of Sys.dll's
//     DBServer, without waiting for it.
// Shows nothing and never throws: what goes wrong is written to the server's log, and Tarvo's
// connection check reports a server that is not there ("打开数据库失败!").
void startDatabaseService(const QString& starterFile);

} // namespace tarvo::starter
