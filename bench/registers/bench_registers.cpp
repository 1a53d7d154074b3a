// The five register lists on a large fleet: for each list, 查询 with no filter and with a plate
// filter, timed as the user gets it (the list's statement through DM into Qry1, the grid and its
// footer brought up to date), against stepping the same translated statement with the raw sqlite3
// API (touching every cell). Prints the best of the rounds for each, their ratio and the rows, and
// for the breakdown the time of the bare DM->OpenQuery of the statement.
// Exits with 1 when a list takes more than 1.3 times the raw stepping.

#include "bench/common/fleet.h"
#include "bench/common/rawstep.h"
#include "core/dm.h"
#include "core/dmengine.h"
#include "database/engine/sqlite_engine.h"
#include "database/tsql/translate.h"
#include "platform/text/error.h"
#include "platform/ui/testmode.h"
#include "registers/registerlist.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTextStream>
#include <QToolButton>

#include <sqlite3.h>

#include <algorithm>
#include <limits>
#include <memory>

using namespace tarvo;

namespace {

const QString kDatabase = QStringLiteral("REGISTERS");
quint64 g_checksum = 0; // keeps the cells read

qint64 count(db::Connection& c, const QString& table) {
    return c.query(QStringLiteral("select count(*) from ") + table).integer(0, 0);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int vehicles = 100000;
    int rounds = 5;
    QString dir = QDir::temp().filePath(QStringLiteral("tarvo-bench-registers"));
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QStringLiteral("--vehicles"))
            vehicles = args[i + 1].toInt();
        else if (args[i] == QStringLiteral("--rounds"))
            rounds = std::max(1, args[i + 1].toInt());
        else if (args[i] == QStringLiteral("--dir"))
            dir = args[i + 1];
    }
    QTextStream out(stdout);
    ui::setTestMode(true);
    TDM dm;
    SetProgramDir(dir);
    QDir().mkpath(ProgramFile(QStringLiteral("data")));
    bool ok = true;
    try {
        QString plate;
        {
            db::Connection fleet;
            bench::openDemoFleet(fleet, ProgramFile(QStringLiteral("data")),
                                 kDatabase + QString::number(vehicles), vehicles, 20240612u, out);
            qint64 registerRows = 0;
            for (const registers::Register kind : registers::allRegisters())
                registerRows += count(fleet, registers::listMember(kind).table);
            out << "fleet: " << count(fleet, QStringLiteral("tblcar")) << " vehicles, " << registerRows
                << " register rows\n";
            plate = fleet
                        .query(QStringLiteral("select carno from tblcar order by dano limit 1 offset ") +
                               QString::number(vehicles / 2))
                        .text(0, 0);
        }
        DM->OpenConnection(QStringLiteral("(local)"), kDatabase + QString::number(vehicles),
                           QStringLiteral("bench"));
        sqlite3* raw = db::sqliteHandle(tarvo::core::EngineDoor::adoCon());
        out << "member          filter        rows     raw ms  query ms   list ms   ratio\n";
        for (const registers::Register kind : registers::allRegisters()) {
            std::unique_ptr<registers::RegisterList> list(registers::createRegisterList(kind));
            auto* plateField = list->findChild<QLineEdit*>(QStringLiteral("edtcarno"));
            for (const QString& filter : {QString(), plate}) {
                plateField->setText(filter);
                list->toolButton(tarvo::screen::Tool::Query)->click(); // warms the page cache
                const QString translated = tsql::translateForSqlite(list->lastStatement()).sql;
                qint64 bestRaw = std::numeric_limits<qint64>::max();
                qint64 bestQuery = std::numeric_limits<qint64>::max();
                qint64 bestList = std::numeric_limits<qint64>::max();
                qint64 rows = 0;
                QElapsedTimer t;
                for (int r = 0; r < rounds; ++r) {
                    t.start();
                    const bench::RawPass pass = bench::rawPass(raw, translated);
                    rows = pass.rows;
                    g_checksum += pass.checksum;
                    bestRaw = std::min(bestRaw, t.nsecsElapsed());
                    {
                        Query bare; // the same statement without the screen, for the breakdown
                        t.start();
                        DM->OpenQuery(list->lastStatement(), bare);
                        bestQuery = std::min(bestQuery, t.nsecsElapsed());
                    }
                    t.start();
                    list->toolButton(tarvo::screen::Tool::Query)->click();
                    bestList = std::min(bestList, t.nsecsElapsed());
                }
                if (list->Qry1->rowCount() != rows)
                    throw Error(QStringLiteral("the list shows %1 rows, the statement gives %2")
                                    .arg(list->Qry1->rowCount())
                                    .arg(rows),
                                list->lastStatement());
                const double ratio = double(bestList) / double(bestRaw);
                ok = ok && ratio <= 1.3;
                out << qSetFieldWidth(16) << Qt::left << list->member().className
                    << (filter.isEmpty() ? QStringLiteral("none") : QStringLiteral("plate"))
                    << qSetFieldWidth(9) << Qt::right << rows << bestRaw / 1e6 << bestQuery / 1e6
                    << bestList / 1e6 << ratio << qSetFieldWidth(0) << "\n";
            }
        }
        out << "target: list time <= 1.3 x raw stepping\n" << (ok ? "OK" : "TARGET MISSED") << Qt::endl;
    } catch (const Error& e) {
        out << "error: " << e.message() << " " << e.statement() << Qt::endl;
        return 2;
    }
    return ok ? 0 : 1;
}
