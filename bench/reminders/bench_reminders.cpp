// The reminder screen on a large fleet: 查询 with "全部" in every list and a horizon of 30 days,
// timed as the user gets it (the statement through DM, the reminder list rebuilt, the grid and
// its footer brought up to date), against stepping the same translated statement with the raw
// sqlite3 API (touching every cell). Then the memory the reminder list keeps against the row data
// (texts as stored). Prints the best of the rounds; exits with 1 when the list takes more than
// 1.3 times the raw stepping or more than twice the row data.

#include "bench/common/fleet.h"
#include "bench/common/memory.h"
#include "bench/common/options.h"
#include "bench/common/rawstep.h"
#include "core/dm.h"
#include "database/engine/connection.h"
#include "database/engine/sqlite_engine.h"
#include "database/tsql/translate.h"
#include "platform/text/error.h"
#include "platform/ui/testmode.h"
#include "platform/widgets/numberedit.h"
#include "reminders/reminderlist.h"
#include "reminders/remindscreen.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTextStream>
#include <QToolButton>

#include <malloc.h>

#include <algorithm>
#include <limits>

using namespace tarvo;

namespace {
const QString kDatabase = QStringLiteral("REMINDERS");

// Resident memory with freed blocks handed back to the system, in KiB.
qint64 residentKiB() {
    malloc_trim(0);
    return bench::statusKiB("VmRSS:");
}
} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bench::Options options = bench::parseOptions(
        app.arguments(), {100000, 5, QDir::temp().filePath(QStringLiteral("tarvo-bench-reminders"))});
    const int vehicles = options.vehicles;
    const int rounds = options.rounds;
    QTextStream out(stdout);
    ui::setTestMode(true);
    TDM dm;
    SetProgramDir(options.dir);
    QDir().mkpath(ProgramFile(QStringLiteral("data")));
    bool ok = true;
    try {
        const QString name = kDatabase + QString::number(vehicles);
        db::Connection fleet; // the yardstick's own connection to the same database
        bench::openDemoFleet(fleet, ProgramFile(QStringLiteral("data")), name, vehicles, 20240612u, out);
        out << "fleet: " << fleet.query(QStringLiteral("select count(*) from tblcar")).integer(0, 0)
            << " vehicles, " << fleet.query(QStringLiteral("select count(*) from v_carinfo")).integer(0, 0)
            << " reminder rows\n";
        DM->OpenConnection(QStringLiteral("(local)"), name, QStringLiteral("bench"));
        sqlite3* raw = db::sqliteHandle(fleet);

        reminders::TFrm_tx screen;
        screen.numday->setValue(30); // queries once: warms the page cache
        const QString statement = screen.QueryStatement();
        const QString translated = tsql::translateForSqlite(statement).sql;
        qint64 bestRaw = std::numeric_limits<qint64>::max();
        qint64 bestList = std::numeric_limits<qint64>::max();
        bench::RawPass pass;
        QElapsedTimer t;
        for (int r = 0; r < rounds; ++r) {
            t.start();
            pass = bench::rawPass(raw, translated);
            bestRaw = std::min(bestRaw, t.nsecsElapsed());
            t.start();
            screen.SbQuery->click();
            bestList = std::min(bestList, t.nsecsElapsed());
        }
        if (screen.qry1->rowCount() != pass.rows)
            throw Error(QStringLiteral("the list shows %1 rows, the statement gives %2")
                            .arg(screen.qry1->rowCount())
                            .arg(pass.rows),
                        statement);
        const double ratio = double(bestList) / double(bestRaw);
        ok = ratio <= 1.3;
        out << "statement: " << statement << "\n";
        out << "rows: " << pass.rows << "\n";
        out << "raw sqlite3 stepping: " << bestRaw / 1e6
            << " ms; 查询 into the reminder list: " << bestList / 1e6 << " ms (best of " << rounds
            << "), ratio " << ratio << " (target <= 1.3)\n";

        // The list's memory: what it holds by its own count, and the resident memory it keeps
        // (the query's rows are gone by then).
        screen.qry1->clear();
        const qint64 before = residentKiB();
        screen.SbQuery->click();
        const qint64 kept = (residentKiB() - before) * 1024;
        const qint64 held = screen.qry1->heldBytes();
        const double heldRatio = double(held) / double(pass.payloadBytes);
        const double keptRatio = double(kept) / double(pass.payloadBytes);
        ok = ok && heldRatio <= 2.0 && keptRatio <= 2.0;
        out << "row data: " << pass.payloadBytes / 1048576.0 << " MB; the list holds " << held / 1048576.0
            << " MB (" << heldRatio << "x), resident memory kept " << kept / 1048576.0 << " MB (" << keptRatio
            << "x) (target <= 2x)\n";
        out << (ok ? "OK" : "TARGET MISSED") << Qt::endl;
    } catch (const Error& e) {
        out << "error: " << e.message() << " " << e.statement() << Qt::endl;
        return 2;
    }
    return ok ? 0 : 1;
}
