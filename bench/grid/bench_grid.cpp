// The archive list over a large fleet, as the user meets it: "查询" until the grid has painted its
// first rows, compared with stepping the same statement with the raw sqlite3 API; then a click on
// a column header until the sorted rows are painted, a jump to the last row, a page down; and the
// card showing a 20-megapixel photo. Best of several rounds each.
#include "archive/carnew.h"
#include "archive/carphoto.h"
#include "bench/common/fleet.h"
#include "bench/common/rawstep.h"
#include "core/dm.h"
#include "core/dmengine.h"
#include "database/engine/sqlite_engine.h"
#include "database/tsql/translate.h"
#include "platform/text/error.h"
#include "platform/widgets/datagrid.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QImage>
#include <QTableView>
#include <QTest>
#include <QTextStream>
#include <QToolButton>

#include <algorithm>
#include <functional>
#include <limits>

using namespace tarvo;

namespace {

// The statement is in the program's own SQL dialect: the raw pass runs its SQLite translation,
// while the screen and DM receive it as written.
const QString kStatement = QStringLiteral("select * from tblcar where 1=1  order by lrdt desc");

// Best time of rounds runs of step, in milliseconds; prepare runs untimed before each.
double best(int rounds, const std::function<void()>& step, const std::function<void()>& prepare = {}) {
    qint64 best = std::numeric_limits<qint64>::max();
    QElapsedTimer t;
    for (int r = 0; r < rounds; ++r) {
        if (prepare)
            prepare();
        // The timer restarts after prepare, so only step is measured, and the smallest round wins:
        // rounds of 12.4, 11.9 and 13.0 ms give 11.9.
        t.start();
        step();
        best = std::min(best, t.nsecsElapsed());
    }
    return best / 1e6;
}

// Repaints the cells and the row header synchronously, so a timed step includes the painting
// instead of leaving it queued for the event loop.
void paint(widgets::DataGrid* grid) {
    grid->view()->viewport()->repaint();
    grid->view()->verticalHeader()->viewport()->repaint();
}

// Builds a 5472 by 3648 image, about 20 million pixels, with a pattern made from x and y, and
// encodes it as a JPEG at quality 90.
QByteArray bigPhoto() {
    QImage image(5472, 3648, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgb((x * 7 + y) & 255, (y * 3) & 255, (x ^ y) & 255);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 90);
    return bytes;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    int vehicles = 100000;
    int rounds = 5;
    QString dir = QDir::temp().filePath(QStringLiteral("tarvo-bench-grid"));
    const QStringList args = app.arguments();
    // Arguments are read as flag and value pairs from index 1; an unknown flag skips its value,
    // and a trailing flag with no value is ignored.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QStringLiteral("--vehicles"))
            vehicles = args[i + 1].toInt();
        else if (args[i] == QStringLiteral("--rounds"))
            rounds = std::max(1, args[i + 1].toInt());
        else if (args[i] == QStringLiteral("--dir"))
            dir = args[i + 1];
    }
    QTextStream out(stdout);
    try {
        const QString name = QStringLiteral("BENCH%1").arg(vehicles);
        {
            db::Connection fleet;
            bench::openDemoFleet(fleet, dir + QStringLiteral("/data"), name, vehicles, 20240131u, out);
        }
        TDM dm;
        SetProgramDir(dir);
        dm.OpenConnection(QStringLiteral("(local)"), name, QStringLiteral("bench"));
        // The raw handle comes from DM's connection, so the baseline and the screen read the same
        // database.
        sqlite3* raw = db::sqliteHandle(tarvo::core::EngineDoor::adoCon(dm));
        const QString translated = tsql::translateForSqlite(kStatement).sql;

        TFmCarnew list;
        list.resize(1280, 720);
        list.show();
        QApplication::processEvents();
        widgets::DataGrid* grid = list.grid();
        QTableView* view = grid->view();

        bench::RawPass pass = bench::rawPass(raw, translated); // warm the page cache
        list.toolButton(QStringLiteral("SbQuery"))->click();
        const double rawMs = best(rounds, [&] { pass = bench::rawPass(raw, translated); });
        const double queryMs = best(rounds, [&] {
            QTest::mouseClick(list.toolButton(QStringLiteral("SbQuery")), Qt::LeftButton);
            paint(grid);
        });
        // The grid's row count is checked against the raw count at the end, and a mismatch fails
        // the run even when the ratio is met.
        const int rows = grid->viewRowCount();
        // This is the best screen time over the best raw time: 130 ms against 100 ms gives 1.3,
        // the highest ratio that still passes.
        const double ratio = queryMs / rawMs;
        // Where the time goes: the database layer alone, then its rows opened in a query no grid shows.
        const double resultMs =
            best(rounds, [&] { (void)tarvo::core::EngineDoor::adoCon(dm).query(kStatement); });
        Query alone;
        // Each round opens into the same Query, replacing the previous round's rows, so freeing
        // them is part of the timing.
        const double openMs = best(rounds, [&] { DM->OpenQuery(kStatement, alone); });
        alone.close();

        out << "statement: " << kStatement << "\n";
        out << "rows: " << rows << " (raw " << pass.rows << ")\n";
        out << "raw sqlite3 stepping: " << rawMs << " ms (best of " << rounds << ")\n";
        out << "查询 to the first rows painted: " << queryMs << " ms, ratio " << ratio
            << " (target <= 1.3)\n";
        out << "  of which: Connection::query into a ResultSet " << resultMs << " ms, DM->OpenQuery into a "
            << "query no grid shows " << openMs << " ms (freeing the previous rows included)\n";

        QHeaderView* header = view->horizontalHeader();
        for (const char* field : {"dwname", "carno", "lc", "lrdt", "jqxdt"}) {
            int column = 0;
            // Looks up the view column that shows the field by scanning from column 0.
            while (grid->viewColumn(column).field != QLatin1String(field))
                ++column;
            // Clicks 4 pixels inside the section's left edge at half the header height, so the
            // click lands on that column's header rather than its border.
            const QPoint at(header->sectionViewportPosition(column) + 4, header->height() / 2);
            const double ms = best(
                rounds,
                [&] {
                    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
                    paint(grid);
                },
                [&] { grid->sortByColumn(-1, Qt::AscendingOrder); });
            out << "header click on " << grid->viewColumn(column).caption << " (" << field
                << "): sorted and painted in " << ms << " ms\n";
        }
        view->setFocus();
        const double lastMs = best(
            rounds,
            [&] {
                QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
                paint(grid);
            },
            [&] { QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier); });
        // Page Down has no reset, so each round moves one page on from where the last one stopped.
        const double pageMs = best(rounds, [&] {
            QTest::keyClick(view, Qt::Key_PageDown);
            paint(grid);
        });
        grid->move(widgets::DataGrid::First);
        const double navMs = best(
            rounds,
            [&] {
                grid->navigatorButton(widgets::DataGrid::Last)->click();
                paint(grid);
            },
            [&] { grid->move(widgets::DataGrid::First); });
        out << "Ctrl+End to the last row, painted: " << lastMs << " ms\n";
        out << "navigator 尾记录, painted: " << navMs << " ms\n";
        out << "Page Down, painted: " << pageMs << " ms (a frame is 16.7 ms)\n";

        const QByteArray photo = bigPhoto();
        archive::PhotoBox box;
        box.setFixedSize(270, 180);
        const double photoMs = best(rounds, [&] { box.showBytes(photo); });
        out << "20-megapixel photo (" << photo.size() / 1048576.0
            << " MB) decoded and shown in the card's box: " << photoMs << " ms\n";

        // The exit code depends only on the 1.3 ratio and the row count; sort, navigation and
        // photo times are printed but never fail the run.
        const bool ok = ratio <= 1.3 && rows == pass.rows;
        out << (ok ? "OK" : "TARGET MISSED") << Qt::endl;
        return ok ? 0 : 1;
    } catch (const Error& e) {
        out << "error: " << e.message() << " " << e.statement() << Qt::endl;
        return 2;
    }
}
