/*
 * Carries out the starter's start procedure in a fixed order: the autostart entry, Sys.dll's
 * parameters, the cluster when data/pgdata holds none, then the server when none runs. Failures go
 * to the server's log instead of propagating; only a failed initialise ends the procedure before
 * start is tried.
 */
#include "starter/service.h"

#include "platform/text/error.h"
#include "platform/text/paramfile.h"
#include "starter/autostart.h"
#include "starter/privateserver.h"

namespace tarvo::starter {

void startDatabaseService(const QString& starterFile) {
    const PrivateServer server(ServiceFiles::ofStarter(starterFile).program);
    if (registerAutostart(starterFile) == Autostart::Failed)
        server.log(QStringLiteral("无法写入自动启动项 %1").arg(autostartEntryFile()));

    SysParams sys;
    try {
        if (ReadSysParams(server.files().sysFile, sys) != ParamFileStatus::Ok)
            sys = {};
    } catch (const Error& e) {
        server.log(e.message());
    }
    if (!server.isInitialised()) {
        try {
            server.initialise(sys.pwd);
            server.log(QStringLiteral("已建立数据库集群 %1").arg(server.files().cluster));
        } catch (const Error& e) {
            server.log(e.message());
            return;
        }
    }
    if (!server.isRunning())
        server.start(serverPort(sys.dbServer));
}

} // namespace tarvo::starter
